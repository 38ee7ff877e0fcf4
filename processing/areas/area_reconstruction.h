// Area layers rebuilt from their lines: a layer's features given the new areas at their old
// reference points, two layers integrated into one partition, and features made for the areas
// that hold a label point.
#pragma once

#include "model/element_ref.h"
#include "model/tools.h"

#include <string>

namespace kuv {

class TAreaElement;
class TClass;
class TFindRectEntityInQTreeByXY;
class TGeometryElement;
class TRectEntityQTree;
class TStringListElement;

// Cleans Lines and gives every feature of Areas, part by part, the new area
// found at the old part's reference point. A part whose new area an earlier
// feature took, or that finds none, stays and is reported ("NewArea lost: ").
class TAreaLayerReconstruction : public TTool {
  KUV_CLASS(TAreaLayerReconstruction)
public:
  void DoIt() override;
  bool ReconstructLines();
  bool ReconstructAreas();

  TEntity* GetLines() const { return FLines; }
  void SetLines(TEntity* value) { FLines = value; }
  TEntity* GetAreas() const { return FAreas; }
  void SetAreas(TEntity* value) { FAreas = value; }
  const std::string& GetComment() const { return FComment; }
  void SetComment(const std::string& value) { FComment = value; }

private:
  // The new area of the old part, handed over when still free; false when
  // the part stays.
  bool replacePart(TGeometryElement* feature, TAreaElement* part, TAreaElement*& found);

  TElementRef<TEntity> FLines;
  TElementRef<TEntity> FAreas;
  std::string FComment;
  TElementRef<TFindRectEntityInQTreeByXY> FFinder;
};

// Builds one partition from the boundaries of Areas1 and Areas2 and gives
// each new area (in Output) a copy of the feature found at its reference
// point, Areas2 first.
class TIntegrateAreaLayers : public TTool {
  KUV_CLASS(TIntegrateAreaLayers)
public:
  void DoIt() override;

  TEntity* GetAreas1() const { return FAreas1; }
  void SetAreas1(TEntity* value) { FAreas1 = value; }
  TEntity* GetAreas2() const { return FAreas2; }
  void SetAreas2(TEntity* value) { FAreas2 = value; }
  TEntity* GetLines1() const { return FLines1; }
  void SetLines1(TEntity* value) { FLines1 = value; }
  TEntity* GetLines2() const { return FLines2; }
  void SetLines2(TEntity* value) { FLines2 = value; }
  bool GetCHangeGeometryOnly() const { return FCHangeGeometryOnly; }
  void SetCHangeGeometryOnly(bool value) { FCHangeGeometryOnly = value; }
  const std::string& GetComment() const { return FComment; }
  void SetComment(const std::string& value) { FComment = value; }
  bool GetNoLines() const { return FNoLines; }
  TEntity* GetLines() const { return FLines; }
  void SetLines(TEntity* value) { FLines = value; }
  TEntity* GetAreas() const { return FAreas; }
  // Frees the present list and adopts the given one as a child.
  void SetAreas(TEntity* value);

private:
  // Lines := copies of the polylines under the two entities.
  void copyLines(TEntity* first, TEntity* second);
  void makeAreas();

  TElementRef<TEntity> FAreas1;
  TElementRef<TEntity> FAreas2;
  TElementRef<TEntity> FLines1;
  TElementRef<TEntity> FLines2;
  bool FCHangeGeometryOnly = false;
  std::string FComment;
  bool FNoLines = false;
  TElementRef<TEntity> FLines;
  TElementRef<TEntity> FAreas;
};

// Builds areas from the lines of Input and creates a feature of AreaClass
// for each area that holds a point of PointsEntity, with the properties of
// TransferModel copied from the point. Error: 0 done, 1 no lines, 2 no
// points, 3 no feature class, 4 Output is no entity.
class TCreateAreasFromLinesAndPoints : public TTool {
  KUV_CLASS(TCreateAreasFromLinesAndPoints)
public:
  void DoIt() override;

  const std::string& GetAreaClassName() const { return FAreaClassName; }
  void SetAreaClassName(const std::string& value) { FAreaClassName = value; }
  TEntity* GetPointsEntity() const { return FPointsEntity; }
  void SetPointsEntity(TEntity* value) { FPointsEntity = value; }
  TStringListElement* GetTransferModel();
  const std::string& GetComment() const { return FComment; }
  void SetComment(const std::string& value) { FComment = value; }
  const std::string& GetCommentAreas() const { return FCommentAreas; }
  void SetCommentAreas(const std::string& value) { FCommentAreas = value; }
  const std::string& GetCommentModel() const { return FCommentModel; }
  void SetCommentModel(const std::string& value) { FCommentModel = value; }
  bool GetNoLines() const { return FNoLines; }
  void SetNoLines(bool value) { FNoLines = value; }
  const TClass* GetAreaClass() const { return FAreaClass; }
  TEntity* GetLines() const { return FLines; }
  TEntity* GetAreas() const { return FAreas; }
  void SetAreas(TEntity* value);
  TEntity* GetAreasEntity() const { return As<TEntity>(GetOutput()); }
  void SetAreasEntity(TEntity* value) { SetOutput(value); }

private:
  std::string FAreaClassName;
  TElementRef<TEntity> FPointsEntity;
  TElementRef<TStringListElement> FTransferModel;
  std::string FComment;
  std::string FCommentAreas;
  std::string FCommentModel;
  bool FNoLines = false;
  const TClass* FAreaClass = nullptr;
  TElementRef<TEntity> FLines;
  TElementRef<TEntity> FAreas;
};

void RegisterAreaReconstructionClasses();

} // namespace kuv
