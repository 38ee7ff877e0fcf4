// Layer checks of lines against areas: lines outside every area (or inside one), and areas that a
// line network encloses or a second layer has but the area layer lacks.
#pragma once

#include "processing/checks/check_framework.h"

#include <string>

namespace kuv {

class TAreaString;
class TFindRectEntityInQTreeByXY;
class TRectEntityQTree;

// Lines of Lines that lie in no area of Areas (with Inside, those that lie
// inside one). A line that borders an area of Areas is never judged. One
// DoIt walks the whole layer; the error elements bear ErrorCode and no name.
class TCheck_LIN_ARE : public TCheckTool {
  KUV_CLASS(TCheck_LIN_ARE)
public:
  void DoIt() override;

  TEntity* GetLines() const { return FLines; }
  void SetLines(TEntity* value) { FLines = value; }
  TEntity* GetAreas() const { return FAreas; }
  void SetAreas(TEntity* value) { FAreas = value; }
  bool GetInside() const { return FInside; }
  void SetInside(bool value) { FInside = value; }
  TRectEntityQTree* GetLevelQT() const { return FLevelQT; }
  // Frees the present tree and adopts the given one as a child.
  void SetLevelQT(TRectEntityQTree* value);

private:
  void judge(TGeometryElement* feature);

  TElementRef<TEntity> FLines;
  TElementRef<TEntity> FAreas;
  bool FInside = false;
  TElementRef<TRectEntityQTree> FLevelQT;
};

// Missing areas. First mode: the faces of the Lines network that Areas does
// not have at their label point (only where RefAreas has one, when given;
// only those of at most MaxArea, when above 0). Second mode
// (RefCompareOnly): the areas of each of Areas and RefAreas that the other
// layer has nothing at. Each is recorded through the carrier feature "G_E".
class TCHeckAreaExists : public TCheckTool {
  KUV_CLASS(TCHeckAreaExists)
public:
  void DoIt() override;
  std::string GetErrorMsg() override;

  TEntity* GetLines() const { return FLines; }
  void SetLines(TEntity* value) { FLines = value; }
  TEntity* GetAreas() const { return FAreas; }
  void SetAreas(TEntity* value) { FAreas = value; }
  TEntity* GetRefAreas() const { return FRefAreas; }
  void SetRefAreas(TEntity* value) { FRefAreas = value; }
  double GetMaxArea() const { return FMaxArea; }
  void SetMaxArea(double value) { FMaxArea = value; }
  bool GetRefCompareOnly() const { return FRefCompareOnly; }
  void SetRefCompareOnly(bool value) { FRefCompareOnly = value; }

  TRectEntityQTree* GetLevelQT() const { return FLevelQT; }
  void SetLevelQT(TRectEntityQTree* value);
  TRectEntityQTree* GetRefQT() const { return FRefQT; }
  void SetRefQT(TRectEntityQTree* value);
  TAreaString* GetNewAreas() const { return FNewAreas; }
  void SetNewAreas(TAreaString* value);
  TFindRectEntityInQTreeByXY* GetQTFinder();
  TGeometryElement* GetGE();

private:
  // The feature of the tree hit at the point; nil without a tree.
  TElement* hit(TRectEntityQTree* tree, double x, double y);
  void examine(TGeometry* area);
  void compare(TEntity* layer, TRectEntityQTree* tree);
  void record();

  TElementRef<TEntity> FLines;
  TElementRef<TEntity> FAreas;
  TElementRef<TEntity> FRefAreas;
  double FMaxArea = 0;
  bool FRefCompareOnly = false;
  TElementRef<TRectEntityQTree> FLevelQT;
  TElementRef<TRectEntityQTree> FRefQT;
  TElementRef<TAreaString> FNewAreas;
  TElementRef<TFindRectEntityInQTreeByXY> FQTFinder;
  TElementRef<TGeometryElement> FGE;
  std::string FNote;
};

void RegisterAreaPresenceCheckClasses();

} // namespace kuv
