// The pick-up tools: the first point, polyline, area or feature that lies under a model point,
// found by a depth-first walk of the elements under Input.
#pragma once

#include "geometry/geometry_elements.h"
#include "model/element_ref.h"
#include "model/recursors.h"

#include <string>

namespace kuv {

class TClass;
class TGeometry;

// Walks the tree under Input depth-first and stops testing at the first
// element of its kind that IsHitByXY(X, Y, Tolerance) accepts: that element
// becomes Output and Found is set. Each run starts afresh, so a run that
// misses leaves Output nil. This base accepts nothing; its descendants say
// where they descend and what they test. Output and MultiElement are plain
// references to elements of the model (a freed one reads nil).
class TPickUpGeometry : public TRecursor {
  KUV_CLASS(TPickUpGeometry)
public:
  void DoIt() override;
  void Process(TElement* element) override;

  bool GetFound() const { return FFound; }
  void SetFound(bool value) { FFound = value; }
  double GetX() const { return FX; }
  void SetX(double value) { FX = value; }
  double GetY() const { return FY; }
  void SetY(double value) { FY = value; }
  double GetTolerance() const { return FTolerance; }
  void SetTolerance(double value) { FTolerance = value; }
  bool GetMulti() const { return FMulti; }
  void SetMulti(bool value) { FMulti = value; }
  TGeometry* GetMultiElement() const { return FMultiElement.Get(); }
  void SetMultiElement(TGeometry* value) { FMultiElement = value; }

protected:
  bool FFound = false;
  double FTolerance = 0;
  bool FMulti = false;
  TElementRef<TGeometry> FMultiElement;
  double FY = 0;
  double FX = 0;
};

// Point geometries; does not descend into areas, polylines or strings of
// lines and areas.
class TPickUpPointElement : public TPickUpGeometry {
  KUV_CLASS(TPickUpPointElement)
public:
  bool QGoInside(TElement* element) override;
  bool QProcessBefore(TElement* element) override;
};

// Polyline geometries (and their descendants); does not descend into
// polylines, areas or strings of areas and points, so the boundary lines of a
// line-built area are not found through it.
class TPickUpPolyLineElement : public TPickUpGeometry {
  KUV_CLASS(TPickUpPolyLineElement)
public:
  bool QGoInside(TElement* element) override;
  bool QProcessBefore(TElement* element) override;
};

// Area geometries; the parts of a multi-area are tested one by one, and a
// part hit gives Multi and the multi-area as MultiElement.
class TPickUpAreaElement : public TPickUpGeometry {
  KUV_CLASS(TPickUpAreaElement)
public:
  bool QGoInside(TElement* element) override;
  bool QProcessBefore(TElement* element) override;
  void Process(TElement* element) override;
};

// Features (TGeometryElement), or only elements of exactly the class named
// by ElementClassName; descends into every entity that is no geometry.
class TPickUpGeometryElement : public TPickUpGeometry {
  KUV_CLASS(TPickUpGeometryElement)
public:
  bool QGoInside(TElement* element) override;
  bool QProcessBefore(TElement* element) override;
  void Process(TElement* element) override;

  // Empty without a class; a name the registry does not know sets none.
  std::string GetElementClassName() const;
  void SetElementClassName(const std::string& value);

private:
  const TClass* FElementClass = nullptr;
};

void RegisterPickUpClasses();

} // namespace kuv
