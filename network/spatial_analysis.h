// Spatial relations between geometries, as the checks, filters and selectors ask for them.
#pragma once

#include "model/technologies.h"

namespace kuv {

class TAreaElement;
class TGeometry;
class TPolyElement;
class TPolyLineElement;

// Answers whether two geometries meet or overlap. Callers create one, set
// Tolerance (and NotEnds) and ask it for many pairs; it keeps nothing between
// calls but its four flags. Areas made of shared lines are tested through a
// plain copy that lives for one pair.
class TSpatialAnalysisTool : public TTechnology {
  KUV_CLASS(TSpatialAnalysisTool)
public:
  // Dispatches by class: any pair with a point gives false; line with line,
  // line with area (either order) and area with area go to their tests.
  bool Relate(TGeometry* geometry1, TGeometry* geometry2);
  // Vertices within Tolerance of each other or of the other line's
  // segments, or crossing segments.
  bool Relate_Line_Line(TPolyLineElement* line1, TPolyLineElement* line2);
  // A vertex or a segment midpoint of the line lies in the area (sets
  // Inside). Crossings are not looked at.
  bool Relate_Line_Area(TPolyLineElement* line, TAreaElement* area);
  // A reference point, vertex or edge midpoint of one lies in the other, or
  // two edges cross properly. A shared border alone does not relate.
  bool Relate_Area_Area(TAreaElement* area1, TAreaElement* area2);
  // Proper crossings of the segments of two vertex chains; with Ends a
  // shared stretch counts too (and sets Inside).
  bool Relate_2PolyElements(TPolyElement* p1, TPolyElement* p2, bool p1Closed, bool p2Closed,
                            bool ends);
  bool Relate_Point_Point(TGeometry*, TGeometry*) { return false; }
  bool Relate_Point_Line(TGeometry*, TGeometry*) { return false; }
  bool Relate_Point_Area(TGeometry*, TGeometry*) { return false; }

  double GetTolerance() const { return FTolerance; }
  void SetTolerance(double value) { FTolerance = value; }
  bool GetNotEnds() const { return FNotEnds; }
  void SetNotEnds(bool value) { FNotEnds = value; }
  bool GetInside() const { return FInside; }
  void SetInside(bool value) { FInside = value; }
  bool GetOver() const { return FOver; }
  void SetOver(bool value) { FOver = value; }

private:
  bool relateAreaPair(TAreaElement* a, TAreaElement* b);
  bool relateLinePart(TPolyLineElement* line, TAreaElement* area);

  double FTolerance = 0;
  bool FNotEnds = false;
  bool FInside = false;
  bool FOver = false;
};

void RegisterSpatialAnalysisClasses();

} // namespace kuv
