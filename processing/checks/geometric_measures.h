// What the geometric checks measure on one geometry: vertex angles, segment lengths, the label
// point inside its area, a point on a line, and the range rule that judges a measured value.
#pragma once

#include <functional>

namespace kuv {

class TAreaElement;
class TGeometry;
class TPolyElement;
class TQTree;

// The state of a measured value against a range. With outSide clear the range
// is the allowed one, bounds included: 1 below minValue, 2 above maxValue,
// else 0. With outSide set it is the forbidden one, bounds included: 3 inside
// it, else 0. A value that is not a number lies in no range: 0 either way.
int RangeState(double value, double minValue, double maxValue, bool outSide);

// The unsigned angle at V between the rays to A and B, from 0 to pi; 0 when
// either ray is shorter than 1e-10 on both axes.
double RayAngle(double ax, double ay, double vx, double vy, double bx, double by);

// One measured part of a geometry: the value and the vertex it belongs to.
struct TShapeMeasure {
  double value;
  double x;
  double y;
};

// Answers true to go on, false to stop (see each walk).
using TShapeVisitor = std::function<bool(const TShapeMeasure&)>;

// The vertex angles of a line, an area or a multi-part area, in the order the
// angle check examines them. A line is one open ring: the angles at vertices
// 1 to N - 2. An area is its outline followed by each of its holes; a
// multi-part area, part by part, each part's outline and holes. A closed ring
// of N vertices gives the angles at 1, 2, ..., N - 1, 0, its neighbours taken
// with wrap-around. Rings of fewer than 3 vertices are passed over. When the
// visitor answers false the rest of that ring is passed over; the following
// rings are still walked. Nested parts are walked without recursion, each once.
void WalkVertexAngles(TPolyElement* geometry, const TShapeVisitor& visit);

// The lengths of the segments from vertex i to i + 1, i from 0 to N - 2, at
// vertex i; the closing segment of an area is not among them. The walk ends
// when the visitor answers false.
void WalkSegmentLengths(TPolyElement* geometry, const TShapeVisitor& visit);

// The point lies inside the area's outline (any part of a multi-part area)
// and in none of its holes; line-bounded areas included.
bool AreaHoldsPoint(TAreaElement* area, double x, double y);

// The point is hit by the line within the tolerance: within it of a vertex,
// or its perpendicular distance to a segment below it with the foot on the segment.
bool LineHitByPoint(TPolyElement* line, double x, double y, double tolerance);

// Takes out of the tree the elements stored over the rectangle that no owner
// outside the tree holds any more (their features were freed): a tree that
// outlives a run must not hand them to the next one. They are freed with the
// last leaf that lets them go.
void DropOrphansOfTree(TQTree* tree, double xmin, double ymin, double xmax, double ymax);

} // namespace kuv
