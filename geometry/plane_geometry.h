// Plane geometry on double coordinates: angles, distances, sides, intersections, ray crossings,
// integer clipping, the quad tree's power-of-two cell arithmetic and decimal rounding.
#pragma once

#include "geometry/geometry_types.h"
#include "platform/pixel_types.h"

#include <cstdint>

namespace kuv {

class TCoordinate;
class T2DCoordinate;
class TEntity;

// --- the 6-byte real of older code ---------------------------------------------------------------

// A 6-byte real: byte 0 the exponent biased by 129 (0 for zero), bytes 1..5 a
// 39-bit fraction with its top bits in byte 5, the sign in bit 7 of byte 5.
struct TReal48 {
  uint8_t Bytes[6] = {};
};

// The nearest 6-byte real; values beyond its range raise EOverflow, values
// below it give zero.
TReal48 DoubleToReal48(double value);
double Real48ToDouble(const TReal48& value);

// --- angles and bearings -------------------------------------------------------------------------

double NormalizeAngle(double a);
TReal48 NormalizeAngleReal48(TReal48 a);
TReal48 DegToRadReal48(TReal48 degrees);
// The direction of (dx, dy) in (0, 2*pi]: +X and the zero vector give 2*pi.
double DirectionAngle(double dx, double dy);
// The distance from A to B and the angle of A->B, in (-pi/2, 3*pi/2).
void DistanceAndAngle(TDoubleCoord a, TDoubleCoord b, double& distance, double& angle);
TReal48 ArcCosReal48(TReal48 x);
// The unsigned angle at V between V->A and V->B (0..pi); 0 for a null vector.
double VertexAngle(TDoubleCoord a, TDoubleCoord v, TDoubleCoord b);
double VertexAngleCoord(TCoordinate* a, TCoordinate* v, TCoordinate* b);
// The point at Distance along Angle from Start; Start itself below 1e-20.
void PolarPoint(TDoubleCoord start, double angle, double distance, TDoubleCoord& p);

// --- sides ---------------------------------------------------------------------------------------

// C lies strictly to the right of the directed line A->B.
bool IsRightOfLine(TDoubleCoord a, TDoubleCoord b, TDoubleCoord c);
bool IsRightOfLineCoord(TCoordinate* a, TCoordinate* b, TCoordinate* c);
// (x, y) lies strictly to the left of the directed line (x1, y1)->(x2, y2).
bool IsLeftOfLine(double x1, double y1, double x2, double y2, double x, double y);
// The corner that the closed path 1, 2, 4, 3 visits in place of a corner number; 0 for others.
int QuadCornerOrder(int corner);
// (X, Y) lies inside or on the quadrangle of corners 1..4 (corners[0] is corner 1),
// whose path 1, 2, 4, 3 runs clockwise.
bool PointInQuadrangle(double x, double y, const TDoubleCoord corners[4]);

// --- distances and simple tests ------------------------------------------------------------------

double PointDistance(double x1, double y1, double x2, double y2);
bool PointsAreNear(double x1, double y1, double x2, double y2, double tolerance);
bool PointsEqual(double x1, double y1, double x2, double y2);
bool SegmentBoxesOverlap(double x1, double y1, double x2, double y2, double x3, double y3,
                         double x4, double y4, double tolerance);
bool SegmentBoxesOverlapCoord(TCoordinate* p1, TCoordinate* p2, TDoubleCoord q1, TDoubleCoord q2,
                              double tolerance);
bool PointInSegmentBox(double x, double y, double x1, double y1, double x2, double y2);
bool PointOnSegment(double x, double y, double x1, double y1, double x2, double y2);
void StepTowardsPoint(double x1, double y1, double x2, double y2, double distance, double grid,
                      double& x, double& y);
void PerpendicularFoot(double ax, double ay, double bx, double by, double px, double py, double& x,
                       double& y);
void ProjectPointOnLine(double x, double y, double x1, double y1, double x2, double y2,
                        bool& onSegment, double& fx, double& fy, double& distance);
void SwapDouble(double& a, double& b);
void SwapInteger(int32_t& a, int32_t& b);
void SortDoublePair(double& a, double& b);
void SortIntegerPair(int32_t& a, int32_t& b);

// --- line intersection ---------------------------------------------------------------------------

// The crossing of the line through the first segment with the line through
// the second. OnFirst and OnSecond tell whether it lies on each segment, ends
// included, decided exactly on the given coordinates (a touch at an end is a
// touch, however the crossing point rounds); with Parallel set (also for two
// segments on one line) the point means nothing and both flags are false.
void LineIntersection(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                      double y4, double& x, double& y, bool& parallel, bool& onFirst,
                      bool& onSecond);
// The crossing of x = k1*y + q1 and x = k2*y + q2.
void SolveLinePair(double k1, double q1, double k2, double q2, double& x, double& y,
                   bool& parallel);
// The segments meet (OnFirst and OnSecond); parallel ones never do.
bool SegmentsIntersect(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                       double y4);

// --- ray crossings -------------------------------------------------------------------------------
// The polygon's outline is its vertices in order, closed back to the first: a
// geometry's vertices as its vertex operations give them (a line-bounded
// area's chain), the outlines of a multi-part area's parts, or the children
// of any other entity that are coordinates. Children that are no vertices are
// passed over; an outline of fewer than three vertices counts nothing.

// P lies strictly inside the polygon; a point on the outline is outside.
bool PointInPolygon(TEntity* polygon, T2DCoordinate* p);
// (X, Y) lies strictly inside the outline of n vertices, as PointInPolygon
// answers for a geometry with these vertices.
bool PointInRing(const TDoubleCoord* ring, int n, double x, double y);
// Crossings of the ray from (X, Y) towards +X, and the X of the two nearest (1e20 for none).
void HorizontalRayCrossings(TEntity* polygon, double x, double y, double& nearest, double& second,
                            int32_t& count);
// Crossings of the whole horizontal line through (X, Y), and the X of the
// nearest on each side (1e20 for none).
void TwoSidedRayCrossings(TEntity* polygon, double x, double y, double& nearestLeft,
                          double& nearestRight, int32_t& count);

// --- clipping to an integer rectangle ------------------------------------------------------------

int OutCode(const TRect& rect, int32_t x, int32_t y);
void CheckSegmentInRect(const TRect& rect, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                        bool& inside, bool& needsClip);
// Cohen-Sutherland clipping; the ends may come out exchanged.
void ClipSegmentToRect(const TRect& rect, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                       int32_t& outX1, int32_t& outY1, int32_t& outX2, int32_t& outY2,
                       bool& visible);

// --- quad-tree cell arithmetic -------------------------------------------------------------------

int64_t FloorInt(double x);
int64_t CeilInt(double x);
int64_t NextPowerOfTwo(int64_t n);
int64_t PowerOfTwoSpan(double x);
int64_t AlignToStep(int64_t step, double x);
void SpanCell(double a, double b, int64_t& origin, int64_t& size);
void QuadSquareForRect(double x1, double y1, double x2, double y2, int64_t& ox, int64_t& oy,
                       int64_t& size);
void ExtendQuadSpan(int64_t origin, int64_t size, double min, double max, int64_t& newOrigin,
                    int64_t& newSize);

// --- rounding ------------------------------------------------------------------------------------

// x rounded half away from zero to a multiple of the single-precision 10^n.
double RoundToDigit(double x, int8_t n);

} // namespace kuv
