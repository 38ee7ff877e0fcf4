// Plane geometry on double coordinates.
#include "geometry/plane_geometry.h"

#include "geometry/composite_geometries.h"
#include "geometry/coordinates.h"
#include "platform/clamped_int.h"
#include "platform/exceptions.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace kuv {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;

// Round of Delphi (ties to even), clamped to the 32-bit range.
int32_t roundToInt32(double x) {
  double r = std::nearbyint(x);
  if (std::isnan(r)) return 0;
  if (r >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (r <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

// The sign of the exact determinant (bx - ax)(cy - ay) - (by - ay)(cx - ax), from the six
// products of the given coordinates, each split exactly into two doubles, summed without
// rounding as an expansion; the sign is that of its largest component.
int exactOrientation(double ax, double ay, double bx, double by, double cx, double cy) {
  double terms[12];
  int k = 0;
  auto product = [&](double a, double b, bool negative) {
    double p = a * b;
    double e = std::fma(a, b, -p);
    terms[k++] = negative ? -p : p;
    terms[k++] = negative ? -e : e;
  };
  product(bx, cy, false);
  product(bx, ay, true);
  product(ax, cy, true);
  product(by, cx, true);
  product(by, ax, false);
  product(ay, cx, false);
  double expansion[12];
  int n = 0;
  for (double term : terms) {
    double q = term;
    for (int i = 0; i < n; ++i) {
      double sum = q + expansion[i];
      double virtualB = sum - q;
      expansion[i] = (q - (sum - virtualB)) + (expansion[i] - virtualB);
      q = sum;
    }
    expansion[n++] = q;
  }
  for (int i = n - 1; i >= 0; --i)
    if (expansion[i] != 0) return expansion[i] > 0 ? 1 : -1;
  return 0;
}

// The side of the directed line a->b on which c lies: 1 left, -1 right, 0 on the line, decided
// exactly. The rounded determinant decides when it is clearly away from 0.
int orientation(double ax, double ay, double bx, double by, double cx, double cy) {
  const double left = (ax - cx) * (by - cy);
  const double right = (ay - cy) * (bx - cx);
  const double det = left - right;
  double magnitude;
  if (left > 0) {
    if (right <= 0) return det > 0 ? 1 : (det < 0 ? -1 : 0);
    magnitude = left + right;
  } else if (left < 0) {
    if (right >= 0) return det > 0 ? 1 : (det < 0 ? -1 : 0);
    magnitude = -left - right;
  } else {
    return det > 0 ? 1 : (det < 0 ? -1 : 0);
  }
  // (3 + 16 eps) eps: the largest relative error of the rounded determinant.
  const double bound = 3.3306690738754716e-16 * magnitude;
  if (det > bound) return 1;
  if (-det > bound) return -1;
  return exactOrientation(ax, ay, bx, by, cx, cy);
}

// The side of the segment's line on which the point lies; the line of a segment that is a
// single point is the horizontal through it, as LineIntersection takes it.
int sideOf(double ax, double ay, double bx, double by, double px, double py) {
  if (ax == bx && ay == by) return py > ay ? 1 : (py < ay ? -1 : 0);
  return orientation(ax, ay, bx, by, px, py);
}

// The segment p->q reaches the line of a->b: its ends are not strictly on one side.
bool reachesLine(double ax, double ay, double bx, double by, double px, double py, double qx,
                 double qy) {
  return sideOf(ax, ay, bx, by, px, py) * sideOf(ax, ay, bx, by, qx, qy) <= 0;
}

TDoubleCoord coordOf(TCoordinate* c) { return {c->GetX(), c->GetY()}; }

} // namespace

// --- the 6-byte real -----------------------------------------------------------------------------

TReal48 DoubleToReal48(double value) {
  TReal48 r;
  if (value == 0 || std::isnan(value)) return r;
  if (std::isinf(value)) throw EOverflow("Floating point overflow");
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  bool negative = bits >> 63;
  int exponent = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
  uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  if (exponent == -1023) return r; // subnormal doubles lie far below the 6-byte range
  // Keep 39 of the 52 fraction bits, rounding to nearest, ties to even.
  uint64_t kept = fraction >> 13;
  uint64_t rest = fraction & 0x1FFF;
  if (rest > 0x1000 || (rest == 0x1000 && (kept & 1))) ++kept;
  if (kept >> 39) {
    kept = 0;
    ++exponent;
  }
  int biased = exponent + 129;
  if (biased <= 0) return r;
  if (biased > 255) throw EOverflow("Floating point overflow");
  r.Bytes[0] = static_cast<uint8_t>(biased);
  for (int i = 1; i <= 4; ++i) r.Bytes[i] = static_cast<uint8_t>(kept >> (8 * (i - 1)));
  r.Bytes[5] = static_cast<uint8_t>(((kept >> 32) & 0x7F) | (negative ? 0x80 : 0));
  return r;
}

double Real48ToDouble(const TReal48& value) {
  if (value.Bytes[0] == 0) return 0;
  uint64_t fraction = 0;
  for (int i = 1; i <= 4; ++i) fraction |= uint64_t{value.Bytes[i]} << (8 * (i - 1));
  fraction |= uint64_t{value.Bytes[5] & 0x7Fu} << 32;
  double magnitude =
      std::ldexp(1.0 + std::ldexp(static_cast<double>(fraction), -39), value.Bytes[0] - 129);
  return value.Bytes[5] & 0x80 ? -magnitude : magnitude;
}

// --- angles and bearings -------------------------------------------------------------------------

double NormalizeAngle(double a) {
  double m = std::fabs(a);
  if (m > kTwoPi) m -= std::trunc(m / kTwoPi) * kTwoPi;
  return a < 0 ? kTwoPi - m : m;
}

TReal48 NormalizeAngleReal48(TReal48 a) {
  double v = Real48ToDouble(a);
  double r = v - std::trunc(v / kTwoPi) * kTwoPi;
  if (r < 0) r += kTwoPi;
  return DoubleToReal48(r);
}

TReal48 DegToRadReal48(TReal48 degrees) {
  return NormalizeAngleReal48(DoubleToReal48(Real48ToDouble(degrees) * kPi / 180));
}

double DirectionAngle(double dx, double dy) {
  double base;
  if (dx != 0)
    base = std::atan(dy / dx);
  else if (dy != 0)
    base = dy > 0 ? kPi / 2 : -kPi / 2;
  else
    base = 0;
  double angle = base + (dx < 0 ? kPi : kTwoPi);
  if (angle > kTwoPi) angle -= kTwoPi;
  return angle;
}

void DistanceAndAngle(TDoubleCoord a, TDoubleCoord b, double& distance, double& angle) {
  double dx = b.X - a.X, dy = b.Y - a.Y;
  if (dx == 0) {
    angle = dy < 0 ? 3 * kPi / 2 : kPi / 2;
    distance = std::fabs(dy);
    return;
  }
  angle = std::atan(dy / dx);
  if (dx < 0) angle += kPi;
  distance = std::sqrt(dx * dx + dy * dy);
}

TReal48 ArcCosReal48(TReal48 x) {
  double v = Real48ToDouble(x);
  if (v >= 1) return DoubleToReal48(0);
  if (v <= -1) return DoubleToReal48(kPi);
  return DoubleToReal48(kPi / 2 - std::atan(v / std::sqrt(1 - v * v)));
}

double VertexAngle(TDoubleCoord a, TDoubleCoord v, TDoubleCoord b) {
  double ax = a.X - v.X, ay = a.Y - v.Y, bx = b.X - v.X, by = b.Y - v.Y;
  auto isNull = [](double x, double y) { return std::fabs(x) < 1e-10 && std::fabs(y) < 1e-10; };
  if (isNull(ax, ay) || isNull(bx, by)) return 0;
  double cosine =
      (ax * bx + ay * by) / (std::sqrt(ax * ax + ay * ay) * std::sqrt(bx * bx + by * by));
  return Real48ToDouble(ArcCosReal48(DoubleToReal48(cosine)));
}

double VertexAngleCoord(TCoordinate* a, TCoordinate* v, TCoordinate* b) {
  return VertexAngle(coordOf(a), coordOf(v), coordOf(b));
}

void PolarPoint(TDoubleCoord start, double angle, double distance, TDoubleCoord& p) {
  if (distance < 1e-20) {
    p = start;
    return;
  }
  p = {start.X + distance * std::cos(angle), start.Y + distance * std::sin(angle)};
}

// --- sides ---------------------------------------------------------------------------------------

bool IsRightOfLine(TDoubleCoord a, TDoubleCoord b, TDoubleCoord c) {
  double theta = DirectionAngle(b.X - a.X, b.Y - a.Y);
  return (a.X - c.X) * std::sin(theta) - (a.Y - c.Y) * std::cos(theta) < 0;
}

bool IsRightOfLineCoord(TCoordinate* a, TCoordinate* b, TCoordinate* c) {
  return IsRightOfLine(coordOf(a), coordOf(b), coordOf(c));
}

bool IsLeftOfLine(double x1, double y1, double x2, double y2, double x, double y) {
  return (y1 - y2) * x + (x2 - x1) * y + (x1 * y2 - x2 * y1) > 0;
}

int QuadCornerOrder(int corner) {
  switch (corner) {
  case 1:
    return 1;
  case 2:
    return 2;
  case 3:
    return 4;
  case 4:
    return 3;
  default:
    return 0;
  }
}

bool PointInQuadrangle(double x, double y, const TDoubleCoord corners[4]) {
  for (int i = 1; i <= 4; ++i) {
    const TDoubleCoord& a = corners[QuadCornerOrder(i) - 1];
    const TDoubleCoord& b = corners[QuadCornerOrder(i % 4 + 1) - 1];
    if (IsLeftOfLine(a.X, a.Y, b.X, b.Y, x, y)) return false;
  }
  return true;
}

// --- distances and simple tests ------------------------------------------------------------------

double PointDistance(double x1, double y1, double x2, double y2) {
  return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
}

bool PointsAreNear(double x1, double y1, double x2, double y2, double tolerance) {
  return tolerance >= std::fabs(x1 - x2) && tolerance >= std::fabs(y1 - y2) &&
         tolerance >= PointDistance(x1, y1, x2, y2);
}

bool PointsEqual(double x1, double y1, double x2, double y2) { return x1 == x2 && y1 == y2; }

bool SegmentBoxesOverlap(double x1, double y1, double x2, double y2, double x3, double y3,
                         double x4, double y4, double tolerance) {
  if (std::fmin(y3, y4) > std::fmax(y1, y2) + tolerance) return false;
  if (std::fmin(y1, y2) > std::fmax(y3, y4) + tolerance) return false;
  if (std::fmin(x3, x4) > std::fmax(x1, x2) + tolerance) return false;
  if (std::fmin(x1, x2) > std::fmax(x3, x4) + tolerance) return false;
  return true;
}

bool SegmentBoxesOverlapCoord(TCoordinate* p1, TCoordinate* p2, TDoubleCoord q1, TDoubleCoord q2,
                              double tolerance) {
  return SegmentBoxesOverlap(p1->GetX(), p1->GetY(), p2->GetX(), p2->GetY(), q1.X, q1.Y, q2.X, q2.Y,
                             tolerance);
}

bool PointInSegmentBox(double x, double y, double x1, double y1, double x2, double y2) {
  SortDoublePair(x1, x2);
  SortDoublePair(y1, y2);
  auto notBelow = [](double v, double min) { return v >= min || std::fabs(v - min) < 1e-4; };
  auto notAbove = [](double v, double max) { return v <= max || std::fabs(v - max) < 1e-4; };
  return notBelow(x, x1) && notAbove(x, x2) && notBelow(y, y1) && notAbove(y, y2);
}

bool PointOnSegment(double x, double y, double x1, double y1, double x2, double y2) {
  if (!PointInSegmentBox(x, y, x1, y1, x2, y2)) return false;
  if (std::fabs(x2 - x1) < 1e-9) return std::fabs(x - x1) < 1e-9;
  return std::fabs((y - y1) - (y2 - y1) * (x - x1) / (x2 - x1)) < 1e-9;
}

void StepTowardsPoint(double x1, double y1, double x2, double y2, double distance, double grid,
                      double& x, double& y) {
  double g = PointDistance(x1, y1, x2, y2);
  if (g > 0 && distance < g) {
    x = x1 + distance * (x2 - x1) / g;
    y = y1 + distance * (y2 - y1) / g;
  } else {
    x = x2;
    y = y2;
  }
  if (grid != 0) {
    x = std::nearbyint(x / grid) * grid;
    y = std::nearbyint(y / grid) * grid;
  }
}

void PerpendicularFoot(double ax, double ay, double bx, double by, double px, double py, double& x,
                       double& y) {
  if (std::fabs(bx - ax) < 1e-9) {
    x = ax;
    y = py;
  } else if (std::fabs(by - ay) < 1e-9) {
    x = px;
    y = ay;
  } else {
    double m = (by - ay) / (bx - ax);
    double h = -1 / m;
    x = (ay - py + px * h - ax * m) / (h - m);
    y = (ax - px - py * m + ay * h) / (h - m);
  }
}

void ProjectPointOnLine(double x, double y, double x1, double y1, double x2, double y2,
                        bool& onSegment, double& fx, double& fy, double& distance) {
  PerpendicularFoot(x1, y1, x2, y2, x, y, fx, fy);
  onSegment = PointInSegmentBox(fx, fy, x1, y1, x2, y2);
  distance = PointDistance(x, y, fx, fy);
}

void SwapDouble(double& a, double& b) { std::swap(a, b); }
void SwapInteger(int32_t& a, int32_t& b) { std::swap(a, b); }
void SortDoublePair(double& a, double& b) {
  if (a > b) std::swap(a, b);
}
void SortIntegerPair(int32_t& a, int32_t& b) {
  if (a > b) std::swap(a, b);
}

// --- line intersection ---------------------------------------------------------------------------

void SolveLinePair(double k1, double q1, double k2, double q2, double& x, double& y,
                   bool& parallel) {
  double delta = k1 - k2;
  x = 0;
  y = 0;
  if (std::fabs(delta) > 1e17) {
    parallel = true;
    return;
  }
  double limit = std::fabs(delta * 1e20);
  if (std::fabs(q2 - q1) >= limit || std::fabs(k1 * q2 - k2 * q1) >= limit) {
    parallel = true;
    return;
  }
  x = (k1 * q2 - k2 * q1) / delta;
  y = (q2 - q1) / delta;
  parallel = false;
}

void LineIntersection(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                      double y4, double& x, double& y, bool& parallel, bool& onFirst,
                      bool& onSecond) {
  onFirst = false;
  onSecond = false;
  parallel = false;
  double c = x2 - x1, d = y2 - y1;
  double e = x3 - x1, f = y3 - y1, g = x4 - x1, h = y4 - y1;
  bool firstHorizontal = std::fabs(d) <= 1e-20;
  bool secondHorizontal = std::fabs(f - h) <= 1e-20;
  double k1 = 0, q1 = 0, k2 = 0, q2 = 0;
  if (!firstHorizontal) k1 = c / d;
  if (!secondHorizontal) {
    k2 = (e - g) / (f - h);
    q2 = (f * g - h * e) / (f - h);
  }
  x = 0;
  y = 0;
  if (firstHorizontal && secondHorizontal) {
    parallel = true;
  } else if (firstHorizontal) {
    x = q2;
    y = 0;
  } else if (secondHorizontal) {
    x = k1 * f + q1;
    y = f;
  } else {
    SolveLinePair(k1, q1, k2, q2, x, y, parallel);
  }
  // Whether the crossing lies on a segment is decided on the given coordinates: rounding the
  // crossing point would miss a touch at a segment's end.
  const bool firstIsPoint = x1 == x2 && y1 == y2, secondIsPoint = x3 == x4 && y3 == y4;
  if (!parallel && !firstIsPoint && !secondIsPoint && orientation(x1, y1, x2, y2, x3, y3) == 0 &&
      orientation(x1, y1, x2, y2, x4, y4) == 0)
    parallel = true; // one line: rounding made the two slopes differ
  if (!parallel) {
    onFirst = reachesLine(x3, y3, x4, y4, x1, y1, x2, y2);
    onSecond = reachesLine(x1, y1, x2, y2, x3, y3, x4, y4);
  }
  x += x1;
  y += y1;
}

bool SegmentsIntersect(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                       double y4) {
  double x, y;
  bool parallel, onFirst, onSecond;
  LineIntersection(x1, y1, x2, y2, x3, y3, x4, y4, x, y, parallel, onFirst, onSecond);
  return onFirst && onSecond;
}

// --- ray crossings -------------------------------------------------------------------------------

namespace {

constexpr double kFar = 1e20;

using Ring = std::vector<TDoubleCoord>;

void addRing(std::vector<Ring>& rings, Ring&& ring) {
  if (ring.size() >= 3) rings.push_back(std::move(ring));
}

// The outlines of a polygon, each its vertices in order. A geometry gives its vertices through
// its vertex operations (a chain of lines the chain's, children that are no vertices passed
// over), a multi-part area the outlines of its parts, any other entity its children that are
// coordinates. Outlines of fewer than three vertices are left out.
Ring verticesOf(TPolyElement* poly) {
  Ring ring;
  const int n = poly->GetCoordsCount();
  ring.reserve(n > 0 ? static_cast<size_t>(n) : 0);
  for (int i = 0; i < n; ++i)
    if (T2DCoordinate* vertex = poly->GetCoordElement(i))
      ring.push_back({vertex->GetX(), vertex->GetY()});
  return ring;
}

std::vector<Ring> ringsOf(TEntity* polygon) {
  std::vector<Ring> rings;
  // A single geometry, the common case, has one outline.
  if (!As<TMultiAreaElement>(polygon))
    if (auto* poly = As<TPolyElement>(polygon)) {
      addRing(rings, verticesOf(poly));
      return rings;
    }
  std::vector<TEntity*> pending{polygon};
  std::vector<const TEntity*> seen;
  while (!pending.empty()) {
    TEntity* entity = pending.back();
    pending.pop_back();
    if (std::find(seen.begin(), seen.end(), entity) != seen.end()) continue;
    seen.push_back(entity);
    Ring ring;
    if (auto* multi = As<TMultiAreaElement>(entity)) {
      for (int i = multi->Count() - 1; i >= 0; --i)
        if (auto* part = As<TAreaElement>(multi->At(i))) pending.push_back(part);
    } else if (auto* poly = As<TPolyElement>(entity)) {
      ring = verticesOf(poly);
    } else {
      for (TElement* child : entity->Elements())
        if (child && (child->Flags() & TCoordinate::flagCoordinate)) {
          auto* vertex = static_cast<TCoordinate*>(child);
          ring.push_back({vertex->GetX(), vertex->GetY()});
        }
    }
    addRing(rings, std::move(ring));
  }
  return rings;
}

// Whether y lies within the rows of a segment from y1 to y2 as PointOnSegment
// takes them (with its tolerance): most edges of a ring are told apart here.
inline bool nearSegmentRows(double y, double y1, double y2) {
  const double low = y1 < y2 ? y1 : y2, high = y1 < y2 ? y2 : y1;
  return (y >= low || std::fabs(y - low) < 1e-4) && (y <= high || std::fabs(y - high) < 1e-4);
}

template <class OnCrossing>
bool walkRay(const Ring& ring, double x, double y, bool stopOnOutline, int32_t& count,
             OnCrossing onCrossing);

// The receiver of crossings of a walk that only counts them.
struct TCountOnly {
  void operator()(double) const {}
};

// Whether a coordinate is 0 or of a magnitude from 2^-300 to below 2^300:
// the products and sums of orientation() then neither overflow nor lose
// digits below the smallest normal numbers, and its sign is exact for every
// point of such coordinates and of kFar.
inline bool exactRange(double v) {
  const uint64_t magnitude = std::bit_cast<uint64_t>(v) << 1; // the exponent on top
  constexpr uint64_t low = uint64_t(1023 - 300) << 53, span = uint64_t(600) << 53;
  return magnitude == 0 || magnitude - low < span;
}

// Whether the edge from (sx, sy) to (ex, ey) meets the ray from (x, y) to
// (kFar, y), as LineIntersection answers it, without the crossing point: the
// ray is horizontal, so the lines are parallel only when the edge is
// horizontal too, and the two segments meet when each reaches the other's
// line. Values that are not finite take LineIntersection's own way.
// The walk asks only for edges whose ends are not both above the ray's
// line nor both below it: where the signs are exact, such an edge reaches
// that line without asking.
bool edgeMeetsRay(double sx, double sy, double ex, double ey, double x, double y) {
  if (!std::isfinite(sx) || !std::isfinite(ex) || !std::isfinite(x) || !std::isfinite(y - sy) ||
      !std::isfinite(ey) || x == kFar) {
    double px, py;
    bool parallel, onEdge, onRay;
    LineIntersection(sx, sy, ex, ey, x, y, kFar, y, px, py, parallel, onEdge, onRay);
    return onEdge && onRay;
  }
  if (std::fabs(ey - sy) <= 1e-20) return false;
  const int near = orientation(sx, sy, ex, ey, x, y), far = orientation(sx, sy, ex, ey, kFar, y);
  if (near == 0 && far == 0) return false; // one line
  if (near * far > 0) return false;
  if (exactRange(sx) && exactRange(sy) && exactRange(ex) && exactRange(ey) && exactRange(x) &&
      exactRange(y))
    return true;
  return reachesLine(x, y, kFar, y, sx, sy, ex, ey);
}

// One walk of a ring's edges with a ray from (x, y) towards +X, counting
// crossings the way PointInPolygon and HorizontalRayCrossings do. With
// stopOnOutline the walk ends (answering false) at an edge through (x, y).
// onCrossing receives the X of each counted crossing.
template <class Point, class OnCrossing>
bool walkRay(const Point* ring, int n, double x, double y, bool stopOnOutline, int32_t& count,
             OnCrossing onCrossing) {
  const double c0x = ring[0].X, c0y = ring[0].Y;
  bool deferred = c0y == y && !(c0x < x); // the crossing at C0 is decided at the end
  bool awaitingFirstLeave = deferred;     // the first edge leaving the ray counts nothing
  double firstLeaveY = 0, lastOffY = 0;
  bool sawFirstLeave = false;
  bool onRay = deferred;
  bool cameFromAbove = false;
  double sx = c0x, sy = c0y;
  for (int i = 0; i < n; ++i) {
    const Point& end = ring[i + 1 < n ? i + 1 : 0];
    double ex = end.X, ey = end.Y;
    double startX = sx, startY = sy;
    sx = ex;
    sy = ey;
    if (stopOnOutline && nearSegmentRows(y, startY, ey) &&
        PointOnSegment(x, y, startX, startY, ex, ey))
      return false;
    if (ey != y) lastOffY = ey;
    if (awaitingFirstLeave && ey != y) {
      awaitingFirstLeave = false;
      sawFirstLeave = true;
      firstLeaveY = ey;
      onRay = false;
      continue;
    }
    if ((startX < x && ex < x) || (startY > y && ey > y) || (startY < y && ey < y)) {
      onRay = false;
      continue;
    }
    if (ey == y) {
      if (!onRay) {
        cameFromAbove = startY > y;
        onRay = true;
      }
      continue;
    }
    if (onRay) {
      onRay = false;
      if ((ey > y) == cameFromAbove) continue; // the outline only touched the ray
    }
    if constexpr (std::is_same_v<OnCrossing, TCountOnly>) {
      if (edgeMeetsRay(startX, startY, ex, ey, x, y)) ++count;
    } else {
      double px, py;
      bool parallel, onEdge, onRayPart;
      LineIntersection(startX, startY, ex, ey, x, y, kFar, y, px, py, parallel, onEdge, onRayPart);
      if (onEdge && onRayPart) {
        ++count;
        onCrossing(px);
      }
    }
  }
  if (deferred && sawFirstLeave && (firstLeaveY > y) != (lastOffY > y)) {
    ++count;
    onCrossing(c0x);
  }
  return true;
}

template <class OnCrossing>
bool walkRay(const Ring& ring, double x, double y, bool stopOnOutline, int32_t& count,
             OnCrossing onCrossing) {
  return walkRay(ring.data(), static_cast<int>(ring.size()), x, y, stopOnOutline, count,
                 onCrossing);
}

// Where a walk that counts crossings and stops on the outline ended.
enum class TWalkEnd { Counted, OnOutline, VertexOnRow };

// The walk of walkRay (stopping on the outline, only counting) for a ring
// none of whose vertices lies on the ray's row, the common case: no vertex
// is then met and the outline never runs along the ray, so each edge is
// either passed by or crossed. At the first vertex on the row it gives up
// (VertexOnRow, the count unfinished), and the ring is to be walked in full.
template <class Point>
TWalkEnd walkRayOffVertices(const Point* ring, int n, double x, double y, int32_t& count) {
  double sx = ring[0].X, sy = ring[0].Y;
  if (sy == y) return TWalkEnd::VertexOnRow;
  for (int i = 0; i < n; ++i) {
    const Point& end = ring[i + 1 < n ? i + 1 : 0];
    const double ex = end.X, ey = end.Y;
    const double startX = sx, startY = sy;
    sx = ex;
    sy = ey;
    if (nearSegmentRows(y, startY, ey) && PointOnSegment(x, y, startX, startY, ex, ey))
      return TWalkEnd::OnOutline;
    if (ey == y) return TWalkEnd::VertexOnRow;
    if ((startX < x && ex < x) || (startY > y && ey > y) || (startY < y && ey < y)) continue;
    if (edgeMeetsRay(startX, startY, ex, ey, x, y)) ++count;
  }
  return TWalkEnd::Counted;
}

// Whether (x, y) lies inside the ring of n points and off its outline: the
// walk off the vertices, else the full one.
template <class Point> bool insideRing(const Point* ring, int n, double x, double y) {
  int32_t count = 0;
  switch (walkRayOffVertices(ring, n, x, y, count)) {
  case TWalkEnd::Counted:
    return count % 2 == 1;
  case TWalkEnd::OnOutline:
    return false;
  case TWalkEnd::VertexOnRow:
    break;
  }
  count = 0;
  return walkRay(ring, n, x, y, true, count, TCountOnly{}) && count % 2 == 1;
}

} // namespace

bool PointInPolygon(TEntity* polygon, T2DCoordinate* p) {
  if (!polygon || !p) return false;
  int32_t count = 0;
  // A single geometry of a few vertices, the common case: its outline is read
  // onto the stack.
  if (!As<TMultiAreaElement>(polygon))
    if (auto* poly = As<TPolyElement>(polygon)) {
      constexpr int kOnStack = 32;
      const int n = poly->GetCoordsCount();
      if (n <= kOnStack) {
        struct {
          double X, Y;
        } ring[kOnStack]; // filled below as far as used
        int vertices = 0;
        for (int i = 0; i < n; ++i)
          if (T2DCoordinate* vertex = poly->GetCoordElement(i))
            ring[vertices++] = {vertex->GetX(), vertex->GetY()};
        if (vertices < 3) return false;
        return insideRing(ring, vertices, p->GetX(), p->GetY());
      }
    }
  for (const Ring& ring : ringsOf(polygon))
    if (!walkRay(ring, p->GetX(), p->GetY(), true, count, TCountOnly{})) return false;
  return count % 2 == 1;
}

bool PointInRing(const TDoubleCoord* ring, int n, double x, double y) {
  if (!ring || n < 3) return false;
  return insideRing(ring, n, x, y);
}

void HorizontalRayCrossings(TEntity* polygon, double x, double y, double& nearest, double& second,
                            int32_t& count) {
  nearest = kFar;
  second = kFar;
  count = 0;
  if (!polygon) return;
  for (const Ring& ring : ringsOf(polygon))
    walkRay(ring, x, y, false, count, [&](double cx) {
      double distance = std::fabs(cx - x);
      if (distance < std::fabs(nearest - x)) {
        second = nearest;
        nearest = cx;
      } else if (distance < std::fabs(second - x)) {
        second = cx;
      }
    });
}

void TwoSidedRayCrossings(TEntity* polygon, double x, double y, double& nearestLeft,
                          double& nearestRight, int32_t& count) {
  nearestLeft = kFar;
  nearestRight = kFar;
  count = 0;
  if (!polygon) return;
  for (const Ring& ring : ringsOf(polygon)) {
    const int n = static_cast<int>(ring.size());
    for (int i = 0; i < n; ++i) {
      const TDoubleCoord& a = ring[i];
      const TDoubleCoord& b = ring[(i + 1) % n];
      double ax = a.X, ay = a.Y, bx = b.X, by = b.Y;
      if ((ay > y && by > y) || (ay < y && by < y)) continue;
      double px, py;
      bool parallel, onEdge, onRay;
      LineIntersection(ax, ay, bx, by, x, y, kFar, y, px, py, parallel, onEdge, onRay);
      if (onEdge && onRay) {
        ++count;
        if (std::fabs(px - x) < std::fabs(nearestRight - x)) nearestRight = px;
        continue;
      }
      LineIntersection(ax, ay, bx, by, x, y, -kFar, y, px, py, parallel, onEdge, onRay);
      if (onEdge && onRay) {
        ++count;
        if (std::fabs(px - x) < std::fabs(nearestLeft - x)) nearestLeft = px;
      }
    }
  }
}

// --- clipping ------------------------------------------------------------------------------------

int OutCode(const TRect& rect, int32_t x, int32_t y) {
  int code = 0;
  if (x < rect.Left)
    code = 1;
  else if (x > rect.Right)
    code = 2;
  if (y > rect.Bottom)
    code += 4;
  else if (y < rect.Top)
    code += 8;
  return code;
}

void CheckSegmentInRect(const TRect& rect, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                        bool& inside, bool& needsClip) {
  int c1 = OutCode(rect, x1, y1), c2 = OutCode(rect, x2, y2);
  inside = (c1 | c2) == 0;
  needsClip = !inside && (c1 & c2) == 0;
}

void ClipSegmentToRect(const TRect& rect, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                       int32_t& outX1, int32_t& outY1, int32_t& outX2, int32_t& outY2,
                       bool& visible) {
  visible = false;
  double ax = x1, ay = y1, bx = x2, by = y2;
  for (;;) {
    int c1 = OutCode(rect, roundToInt32(ax), roundToInt32(ay));
    int c2 = OutCode(rect, roundToInt32(bx), roundToInt32(by));
    if ((c1 | c2) == 0) {
      visible = true;
      break;
    }
    if (c1 & c2) break;
    if (c1 == 0) {
      std::swap(ax, bx);
      std::swap(ay, by);
      std::swap(c1, c2);
    }
    if (ax != bx) {
      double s = (by - ay) / (bx - ax);
      if (c1 & 1) {
        ay += (rect.Left - ax) * s;
        ax = rect.Left;
      } else if (c1 & 2) {
        ay += (rect.Right - ax) * s;
        ax = rect.Right;
      } else if (c1 & 4) {
        ax += (rect.Bottom - ay) / s;
        ay = rect.Bottom;
      } else if (c1 & 8) {
        ax += (rect.Top - ay) / s;
        ay = rect.Top;
      }
    } else if (c1 & 4) {
      ay = rect.Bottom;
    } else if (c1 & 8) {
      ay = rect.Top;
    }
  }
  outX1 = roundToInt32(ax);
  outY1 = roundToInt32(ay);
  outX2 = roundToInt32(bx);
  outY2 = roundToInt32(by);
}

// --- quad-tree cell arithmetic -------------------------------------------------------------------

int64_t FloorInt(double x) {
  return x < 0 ? TruncClamped<int64_t>(x) - 1 : TruncClamped<int64_t>(x);
}

int64_t CeilInt(double x) {
  return x > 0 ? TruncClamped<int64_t>(x) + 1 : TruncClamped<int64_t>(x);
}

int64_t NextPowerOfTwo(int64_t n) {
  if (n <= 0) return 1;
  int64_t p = 1;
  while (n > 0 && p < (int64_t{1} << 62)) {
    p <<= 1;
    n >>= 1;
  }
  return p;
}

int64_t PowerOfTwoSpan(double x) { return NextPowerOfTwo(CeilInt(x)); }

int64_t AlignToStep(int64_t step, double x) {
  if (step <= 0) return TruncClamped<int64_t>(std::nearbyint(x));
  if (x > 0) return step * (TruncClamped<int64_t>(x) / step);
  return step * (FloorInt(x) / step - 1);
}

void SpanCell(double a, double b, int64_t& origin, int64_t& size) {
  size = PowerOfTwoSpan(std::fabs(b - a));
  origin = AlignToStep(size, a);
  if (b > static_cast<double>(origin + size)) size *= 2;
}

void QuadSquareForRect(double x1, double y1, double x2, double y2, int64_t& ox, int64_t& oy,
                       int64_t& size) {
  SortDoublePair(x1, x2);
  SortDoublePair(y1, y2);
  int64_t sizeY;
  SpanCell(x1, x2, ox, size);
  SpanCell(y1, y2, oy, sizeY);
  if (sizeY > size) size = sizeY;
}

void ExtendQuadSpan(int64_t origin, int64_t size, double min, double max, int64_t& newOrigin,
                    int64_t& newSize) {
  if (origin == 0 && size == 0) {
    origin = FloorInt(min);
    size = CeilInt(std::fabs(max - min));
  } else if (min >= static_cast<double>(origin) && max <= static_cast<double>(origin + size)) {
    newOrigin = origin;
    newSize = size;
    return;
  }
  // A span of one point has no size to divide by: it counts as one unit.
  if (size <= 0) size = 1;
  newOrigin = origin;
  if (min < static_cast<double>(origin))
    newOrigin = origin - size * ((origin - FloorInt(min)) / size + 1);
  int64_t top = CeilInt(std::fmax(max, static_cast<double>(origin + size)));
  newSize = size * NextPowerOfTwo((top - newOrigin) / size + 1);
}

// --- rounding ------------------------------------------------------------------------------------

double RoundToDigit(double x, int8_t n) {
  double s = static_cast<float>(std::pow(10.0, n));
  if (x >= 0) return static_cast<double>(TruncClamped<int64_t>(x / s + 0.500000001)) * s;
  return static_cast<double>(TruncClamped<int64_t>(x / s - 0.500000001)) * s;
}

} // namespace kuv
