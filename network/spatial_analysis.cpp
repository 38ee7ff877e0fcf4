// Spatial relations between geometries.
#include "network/spatial_analysis.h"

#include "geometry/composite_geometries.h"
#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace kuv {

// Relate picks a test by the runtime classes of the two geometries, and the tests work on plain
// vertex copies or on the areas' own hit tests. Area relations split multi-areas into parts,
// replace line-bounded parts by temporary copies, and try containment before edge crossings.
// Tolerance and NotEnds affect only the line with line test; the area tests use fixed small
// margins. Inside and Over are results kept in the tool: Relate and Relate_Line_Area clear them
// first, while the other tests called directly leave earlier values standing.
KUV_IMPLEMENT_CLASS(TSpatialAnalysisTool, TTechnology, "t_SpatialAnalysis") {}

namespace {

struct TPt {
  double x, y;
};

// Copies the coordinates by value, so the pair loops need no further element lookups. Null
// coordinates are skipped, so the result can be shorter than GetCoordsCount.
std::vector<TPt> chainOf(TPolyElement* poly) {
  std::vector<TPt> out;
  const int n = poly->GetCoordsCount();
  out.reserve(static_cast<size_t>(std::max(n, 0)));
  for (int i = 0; i < n; ++i)
    if (T2DCoordinate* c = poly->GetCoordElement(i)) out.push_back({c->GetX(), c->GetY()});
  return out;
}

// Closed comparison: boxes that only touch along a side or at a corner still meet.
bool rectsMeet(TRectEntity* a, TRectEntity* b) {
  return a->GetMinX() <= b->GetMaxX() && b->GetMinX() <= a->GetMaxX() &&
         a->GetMinY() <= b->GetMaxY() && b->GetMinY() <= a->GetMaxY();
}

// The perpendicular foot of p on the line through a and b lies within the
// segment's box (grown by 1e-4) at distance at most t from p. The box of the
// segment grown by t must first meet the box p +- 1.
bool vertexNearSegment(const TPt& p, const TPt& a, const TPt& b, double t) {
  const double minX = std::min(a.x, b.x), maxX = std::max(a.x, b.x);
  const double minY = std::min(a.y, b.y), maxY = std::max(a.y, b.y);
  if (minX - t > p.x + 1 || maxX + t < p.x - 1 || minY - t > p.y + 1 || maxY + t < p.y - 1)
    return false;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  // A zero-length segment has no direction to project on; the negated test also turns away a NaN
  // length.
  if (!(len2 > 0)) return false;
  // Position of the foot along the segment, 0 at a and 1 at b. For p (5, 1), a (0, 0), b (10, 0)
  // it is 50 / 100 = 0.5, so the foot is (5, 0) and the distance 1, near for any t from 1 up.
  const double s = ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2;
  const double fx = a.x + s * dx, fy = a.y + s * dy;
  const double eps = 1e-4;
  // The box test stands in for 0 <= s <= 1 and lets the foot overshoot an end by a hair.
  if (fx < minX - eps || fx > maxX + eps || fy < minY - eps || fy > maxY + eps) return false;
  return std::hypot(p.x - fx, p.y - fy) <= t;
}

// A single intersection point lying on both segments; parallel segments never intersect.
bool segmentsIntersect(const TPt& a, const TPt& b, const TPt& c, const TPt& d) {
  const double rx = b.x - a.x, ry = b.y - a.y, sx = d.x - c.x, sy = d.y - c.y;
  // Cross product of the two directions; 0 means parallel or collinear, where the divisions below
  // would fail.
  const double denom = rx * sy - ry * sx;
  if (denom == 0 || !std::isfinite(denom)) return false;
  const double qx = c.x - a.x, qy = c.y - a.y;
  // t and u are the positions of the crossing along a-b and c-d. For (0, 0)-(10, 0) and (5,
  // -5)-(5, 5) denom is 100 and both come out as 0.5; closed ranges let a touch at an end count.
  const double t = (qx * sy - qy * sx) / denom;
  const double u = (qx * ry - qy * rx) / denom;
  return t >= 0 && t <= 1 && u >= 0 && u <= 1;
}

// Inside the segment's box grown by 1e-4 and off its line by less than 1e-9.
bool pointOnSegment(const TPt& p, const TPt& a, const TPt& b) {
  const double eps = 1e-4;
  if (p.x < std::min(a.x, b.x) - eps || p.x > std::max(a.x, b.x) + eps ||
      p.y < std::min(a.y, b.y) - eps || p.y > std::max(a.y, b.y) + eps)
    return false;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len = std::hypot(dx, dy);
  if (!(len > 0)) return false;
  // The cross product divided by the segment's length is the distance of p from the line.
  return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / len < 1e-9;
}

// Exact comparison without tolerance: ends that differ by rounding count as different points.
bool samePoint(const TPt& a, const TPt& b) { return a.x == b.x && a.y == b.y; }

// Strict crossing: each segment's ends lie on opposite sides of the other's line.
bool properCrossing(const TPt& a, const TPt& b, const TPt& c, const TPt& d) {
  auto side = [](const TPt& o, const TPt& p, const TPt& q) {
    const double v = (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x);
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
  };
  // A product is negative only when both sides are nonzero and opposite, so an end lying exactly
  // on the other line is no crossing.
  return side(a, b, c) * side(a, b, d) < 0 && side(c, d, a) * side(c, d, b) < 0;
}

// The parts a relation walks: a multi-area's areas, or the area itself.
std::vector<TAreaElement*> partsOf(TAreaElement* area) {
  std::vector<TAreaElement*> parts;
  // A multi-area nested in another, or listing itself, is left out, so the parts are single areas
  // and no recursion is needed. An empty multi-area gives no parts and therefore relates to
  // nothing.
  if (auto* multi = As<TMultiAreaElement>(area)) {
    for (TElement* e : multi->Elements())
      if (auto* part = As<TAreaElement>(e); part && part != area && !As<TMultiAreaElement>(e))
        parts.push_back(part);
  } else {
    parts.push_back(area);
  }
  return parts;
}

// A plain area to test: line-bounded areas are copied for one test.
struct TPlainArea {
  // The caller's area is used as it is unless it is line-bounded; then `area` points to the copy,
  // which dies with this object. Users test `area` for null before they use it.
  explicit TPlainArea(TAreaElement* area) : area(area) {
    if (auto* chain = As<TPolyLineAreaElement>(area)) {
      copy.reset(chain->CreateAreaElement());
      this->area = copy.get();
    }
  }
  struct TFree {
    void operator()(TAreaElement* a) const { delete a; }
  };
  TAreaElement* area;
  std::unique_ptr<TAreaElement, TFree> copy;
};

// A vertex or the midpoint of two consecutive vertices of `chain` lies in `area`.
bool vertexOrMidpointIn(TPolyElement* chain, TAreaElement* area, bool coordChildren) {
  // Midpoints catch a segment that passes through the area with both ends outside: from (-10, 5)
  // to (20, 5) over the square 0..10 neither vertex hits, but the midpoint (5, 5) does.
  bool havePrevious = false;
  double px = 0, py = 0;
  auto visit = [&](T2DCoordinate* c) {
    const double x = c->GetX(), y = c->GetY();
    if (area->IsHit(c, 0)) return true;
    if (havePrevious && area->IsHitByXY((px + x) / 2, (py + y) / 2, 0)) return true;
    havePrevious = true;
    px = x;
    py = y;
    return false;
  };
  // Two ways to walk the same kind of chain: the direct coordinate children in list order, or the
  // coordinates by index through GetOrientedCoordElement. Lines use the first, areas the second.
  if (coordChildren) {
    for (TElement* e : chain->Elements())
      if (auto* c = As<T2DCoordinate>(e); c && visit(c)) return true;
  } else {
    const int n = chain->GetCoordsCount();
    for (int i = 0; i < n; ++i)
      if (T2DCoordinate* c = chain->GetOrientedCoordElement(i, true); c && visit(c)) return true;
  }
  return false;
}

} // namespace

bool TSpatialAnalysisTool::Relate(TGeometry* geometry1, TGeometry* geometry2) {
  FInside = false;
  FOver = false;
  if (!geometry1 || !geometry2) return false;
  if (As<TPointElement>(geometry1) || As<TPointElement>(geometry2)) {
    if (As<TPointElement>(geometry1) && As<TPointElement>(geometry2))
      return Relate_Point_Point(geometry1, geometry2);
    return Relate_Point_Line(geometry1, geometry2);
  }
  auto* line1 = As<TPolyLineElement>(geometry1);
  auto* line2 = As<TPolyLineElement>(geometry2);
  auto* area1 = As<TAreaElement>(geometry1);
  auto* area2 = As<TAreaElement>(geometry2);
  if (line1 && line2) return Relate_Line_Line(line1, line2);
  if (line1 && area2) return Relate_Line_Area(line1, area2);
  // The arguments are swapped because Relate_Line_Area takes the line first.
  if (area1 && line2) return Relate_Line_Area(line2, area1);
  if (area1 && area2) return Relate_Area_Area(area1, area2);
  return false;
}

bool TSpatialAnalysisTool::Relate_Line_Line(TPolyLineElement* line1, TPolyLineElement* line2) {
  if (!line1 || !line2) return false;
  const std::vector<TPt> v1 = chainOf(line1), v2 = chainOf(line2);
  const double t = FTolerance;
  const size_t n1 = v1.size(), n2 = v2.size();
  auto isEnd = [](size_t i, size_t n) { return i == 0 || i + 1 == n; };
  for (size_t i = 0; i < n1; ++i)
    for (size_t j = 0; j < n2; ++j) {
      if (FNotEnds && isEnd(i, n1) && isEnd(j, n2)) continue;
      const double dx = v1[i].x - v2[j].x, dy = v1[i].y - v2[j].y;
      // The two coordinate differences reject distant pairs before the costlier hypot.
      if (std::fabs(dx) <= t && std::fabs(dy) <= t && std::hypot(dx, dy) <= t) return true;
    }
  // Second pass, reached when no vertex pair was close enough. The last vertex of a chain starts
  // no segment but is still tested against the other line's segments, hence the separate segI and
  // segJ.
  for (size_t i = 0; i < n1; ++i)
    for (size_t j = 0; j < n2; ++j) {
      const bool segI = i + 1 < n1, segJ = j + 1 < n2;
      if (segJ && vertexNearSegment(v1[i], v2[j], v2[j + 1], t)) return true;
      if (segI && vertexNearSegment(v2[j], v1[i], v1[i + 1], t)) return true;
      // Finds crossings far from any vertex; parallel stretches are left to the two vertex tests
      // above.
      if (segI && segJ && segmentsIntersect(v1[i], v1[i + 1], v2[j], v2[j + 1])) return true;
    }
  return false;
}

bool TSpatialAnalysisTool::relateLinePart(TPolyLineElement* line, TAreaElement* area) {
  TPlainArea plain(area);
  if (!plain.area) return false;
  return vertexOrMidpointIn(line, plain.area, true);
}

bool TSpatialAnalysisTool::Relate_Line_Area(TPolyLineElement* line, TAreaElement* area) {
  FInside = false;
  FOver = false;
  // Cheap rejection before line-bounded parts are copied; it also means a line outside the area's
  // rectangle is never hit-tested.
  if (!line || !area || !rectsMeet(line, area)) return false;
  for (TAreaElement* part : partsOf(area))
    if (relateLinePart(line, part)) {
      FInside = true;
      return true;
    }
  return false;
}

bool TSpatialAnalysisTool::relateAreaPair(TAreaElement* a, TAreaElement* b) {
  // Both copies must outlive the tests below, since a and b are pointed at them.
  TPlainArea plainA(a), plainB(b);
  a = plainA.area;
  b = plainB.area;
  if (!a || !b || !rectsMeet(a, b)) return false;
  // The reference points come first: one hit settles many overlaps, including one area lying
  // wholly within the other, without walking the vertices.
  if (a->IsHitByXY(b->GetX(), b->GetY(), 0)) return true;
  if (b->IsHitByXY(a->GetX(), a->GetY(), 0)) return true;
  if (vertexOrMidpointIn(a, b, false)) return true;
  if (vertexOrMidpointIn(b, a, false)) return true;
  // Last resort for areas whose edges cross though no tested point lies inside the other. Both
  // chains are closed, and `ends` is false so that neighbours with a common border stay unrelated.
  return Relate_2PolyElements(a, b, true, true, false);
}

bool TSpatialAnalysisTool::Relate_Area_Area(TAreaElement* area1, TAreaElement* area2) {
  if (!area1 || !area2) return false;
  const std::vector<TAreaElement*> parts1 = partsOf(area1), parts2 = partsOf(area2);
  for (TAreaElement* a : parts1)
    for (TAreaElement* b : parts2)
      if (relateAreaPair(a, b)) return true;
  return false;
}

bool TSpatialAnalysisTool::Relate_2PolyElements(TPolyElement* p1, TPolyElement* p2, bool p1Closed,
                                                bool p2Closed, bool ends) {
  if (!p1 || !p2) return false;
  const std::vector<TPt> c1 = chainOf(p1), c2 = chainOf(p2);
  if (c1.size() < 2 || c2.size() < 2) return false;
  auto test = [&](const TPt& a, const TPt& b, const TPt& c, const TPt& d) {
    // Drops zero-length segments, among them the closing one of a chain that repeats its first
    // vertex at the end.
    if (samePoint(a, b) || samePoint(c, d)) return false;
    const bool aOn = pointOnSegment(a, c, d), bOn = pointOnSegment(b, c, d);
    const bool cOn = pointOnSegment(c, a, b), dOn = pointOnSegment(d, a, b);
    const bool shareEnd = samePoint(a, c) || samePoint(a, d) || samePoint(b, c) || samePoint(b, d);
    // The segments share a stretch, not just a point. (0, 0)-(10, 0) and (5, 0)-(15, 0) overlap,
    // as b and c each lie on the other segment; (0, 0)-(10, 0) and (10, 0)-(20, 0) do not, as they
    // only share an end.
    const bool overlap =
        (aOn && bOn) || (cOn && dOn) || ((aOn || bOn) && (cOn || dOn) && !shareEnd);
    if (overlap) {
      if (!ends) return false;
      FInside = true;
      return true;
    }
    // An end resting on the other segment is a touch, not a crossing, so a T-junction does not
    // relate.
    if (aOn || bOn || cOn || dOn) return false;
    return properCrossing(a, b, c, d);
  };
  const size_t n1 = c1.size(), n2 = c2.size();
  for (size_t i = 0; i + 1 < n1; ++i)
    for (size_t j = 0; j + 1 < n2; ++j)
      if (test(c1[i], c1[i + 1], c2[j], c2[j + 1])) return true;
  // The loops above cover consecutive vertices only; a closed chain also has the edge from its
  // last vertex back to its first.
  if (p1Closed)
    for (size_t j = 0; j + 1 < n2; ++j)
      if (test(c1[n1 - 1], c1[0], c2[j], c2[j + 1])) return true;
  if (p2Closed)
    for (size_t i = 0; i + 1 < n1; ++i)
      if (test(c2[n2 - 1], c2[0], c1[i], c1[i + 1])) return true;
  return false;
}

void RegisterSpatialAnalysisClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TSpatialAnalysisTool::StaticClass());
}

} // namespace kuv
