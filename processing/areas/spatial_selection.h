// Selection of the features of a layer by location: those meeting the areas of an area layer,
// and the elements whose extent meets a rectangle.
#pragma once

#include "model/technologies.h"

#include <string>

namespace kuv {

class TGeometry;
class TSpatialAnalysisTool;

// Adds to ResultElements (the Output; without one, a new owner entity that
// belongs to the caller, as a script takes it) every feature of Input that meets an area feature of
// Areas: an area by the area-with-area relation, a line by the line-with-area relation, a point or
// text by its reference point. With StrictlyInside, lines and areas are
// judged by their reference points too (every part's for a multi-area).
// Each run adds its quad tree "Filter QT" as a child; the result is not
// cleared between runs.
class TSelectGeometryElementsByAreas : public TTool {
  KUV_CLASS(TSelectGeometryElementsByAreas)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;

  TEntity* GetAreas() const { return FAreas; }
  void SetAreas(TEntity* value) { FAreas = value; }
  const std::string& GetComment() const { return FComment; }
  void SetComment(const std::string& value) { FComment = value; }
  bool GetStrictlyInside() const { return FStrictlyInside; }
  void SetStrictlyInside(bool value) { FStrictlyInside = value; }
  TEntity* GetResultElements();

private:
  bool meets(TGeometry* geometry, TGeometry* area, TSpatialAnalysisTool& relation);

  TElementRef<TEntity> FAreas;
  std::string FComment;
  bool FStrictlyInside = false;
};

// Adds to ResultElements (as above) every rectangle entity of Input whose extent
// overlaps or touches the rectangle (MinX..MaxX, MinY..MaxY, or the extent
// of RectElement when that is set). All four bounds 0 select nothing.
class TSelectGeometryElementsByRect : public TTool {
  KUV_CLASS(TSelectGeometryElementsByRect)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;

  TElement* GetRectElement() const { return FRectElement; }
  void SetRectElement(TElement* value) { FRectElement = value; }
  double GetMinX() const { return FMinX; }
  void SetMinX(double value) { FMinX = value; }
  double GetMinY() const { return FMinY; }
  void SetMinY(double value) { FMinY = value; }
  double GetMaxX() const { return FMaxX; }
  void SetMaxX(double value) { FMaxX = value; }
  double GetMaxY() const { return FMaxY; }
  void SetMaxY(double value) { FMaxY = value; }
  const std::string& GetComment() const { return FComment; }
  void SetComment(const std::string& value) { FComment = value; }
  TEntity* GetResultElements();

private:
  TElementRef<TElement> FRectElement;
  double FMinX = 0;
  double FMinY = 0;
  double FMaxX = 0;
  double FMaxY = 0;
  std::string FComment;
};

void RegisterSpatialSelectionClasses();

} // namespace kuv
