// The checks of the boundary lines of areas built from shared lines: lost lines, lines with one
// area on both sides, lines of more than two areas, and open boundary chains.
#pragma once

#include "processing/checks/geometric_checks.h"

namespace kuv {

class TAreaElement;
class TEntity;

// The area itself, or the area whose hole it is; nil for anything else.
TAreaElement* OwningArea(TElement* element);

// Layer checks: one DoIt examines a whole layer; Input is not read. Each
// failure is recorded through a carrier feature (made by every run as a
// child of the check, and its Input) that takes the failing line or area,
// so the error element shares it. The line checks also keep the entity of
// the boundary lines each run collected as a child. Nothing is recorded
// without CreateErrorElements; Error is not set.

// Boundary lines of the areas of Areas that belong to no feature of Lines.
class TCheck_ARE_LIN_LostLines : public TCheckTool {
  KUV_CLASS(TCheck_ARE_LIN_LostLines)
public:
  void DoIt() override;
  virtual void ProcessLine(TElement* line);

  TEntity* GetLines() const { return FLines; }
  void SetLines(TEntity* value) { FLines = value; }
  TEntity* GetAreas() const { return FAreas; }
  void SetAreas(TEntity* value) { FAreas = value; }

protected:
  // The carrier takes the geometry and the failure is recorded.
  void record(TElement* geometry);
  // The feature of Areas that the area leads to, nil when none.
  TElement* areaFeature(TElement* area);

  TElementRef<TEntity> FLines;
  TElementRef<TEntity> FAreas;
  TElementRef<TGeometryElement> FCarrier;
};

// Boundary lines with the same area on both sides (a line one area uses
// twice, or that parts an area from its own hole).
class TCheck_ARE_LIN_SameAre : public TCheck_ARE_LIN_LostLines {
  KUV_CLASS(TCheck_ARE_LIN_SameAre)
public:
  void ProcessLine(TElement* line) override;
};

// Boundary lines used by more than two areas of Areas.
class TCheck_ARE_LIN_TooManyAres : public TCheck_ARE_LIN_LostLines {
  KUV_CLASS(TCheck_ARE_LIN_TooManyAres)
public:
  void ProcessLine(TElement* line) override;
};

// Areas of lines whose chain does not close: every gap between the end of
// one line and the start of the next is recorded at that end.
class TCheck_ARE_LIN_OpenShape : public TCheckSpaceEntity {
  KUV_CLASS(TCheck_ARE_LIN_OpenShape)
public:
  void DoIt() override;
  virtual void ProcessArea(TElement* area);

  TEntity* GetAreas() const { return FAreas; }
  void SetAreas(TEntity* value) { FAreas = value; }

private:
  TElementRef<TEntity> FAreas;
  TElementRef<TGeometryElement> FCarrier;
};

void RegisterAreaBoundaryCheckClasses();

} // namespace kuv
