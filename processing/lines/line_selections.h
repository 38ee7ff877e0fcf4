// Queries of line layers through the geometry they share with areas and other layers: the
// lines bordering the areas of a layer, the area of a layer that a line bounds, and the lines
// shared with features of named layers.
#pragma once

#include "model/technologies.h"

#include <string>

namespace kuv {

class TAreaElement;
class TElement;

// The area that an owner of a line stands for in the layer: the owner when it
// is an area (a hole stands for the area holding it) that is, or lies under,
// a feature of the layer; nil otherwise.
TAreaElement* AreaOfLineInLayer(TElement* owner, const TEntity* layer);

// Lists in ResultLines the DireD line features of Lines whose geometry
// bounds an area of Areas; with Outer, only those that bound exactly one
// (the outer border of the layer). Output is owned: setting it frees the
// previous one and adopts the new one as a child.
class TSelectAreasBorders : public TTool {
  KUV_CLASS(TSelectAreasBorders)
public:
  void DoIt() override;
  void SetOutput(TElement* element) override;

  TEntity* GetLines() const { return FLines; }
  void SetLines(TEntity* value) { FLines = value; }
  TEntity* GetAreas() const { return FAreas; }
  void SetAreas(TEntity* value) { FAreas = value; }
  bool GetOuter() const { return FOuter; }
  void SetOuter(bool value) { FOuter = value; }
  const std::string& GetComment() const { return FComment; }
  void SetComment(const std::string& value) { FComment = value; }
  // The Output, a new owner entity when none is set.
  TEntity* GetResultLines();

private:
  TElementRef<TEntity> FLines;
  TElementRef<TEntity> FAreas;
  bool FOuter = false;
  std::string FComment;
};

// Output := the first area of Layer that the line (Input) bounds; nil when none.
class TLineFindAreaForLayer : public TTool {
  KUV_CLASS(TLineFindAreaForLayer)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;

  TEntity* GetLayer() const { return FLayer; }
  void SetLayer(TEntity* value) { FLayer = value; }

private:
  TElementRef<TEntity> FLayer;
};

// Adds to Output (a new polyline collection, the caller's, when none is set)
// the line features of Input whose geometry is shared with a feature lying
// directly in a layer named in LayerName and with none of a layer named in
// NotLayerName (comma texts; names compared exactly).
class TFindLinesForLayerName : public TTool {
  KUV_CLASS(TFindLinesForLayerName)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;

  const std::string& GetLayerName() const { return FLayerName; }
  void SetLayerName(const std::string& value) { FLayerName = value; }
  const std::string& GetNotLayerName() const { return FNotLayerName; }
  void SetNotLayerName(const std::string& value) { FNotLayerName = value; }

private:
  std::string FLayerName;
  std::string FNotLayerName;
};

void RegisterLineSelectionClasses();

} // namespace kuv
