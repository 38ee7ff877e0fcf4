// Spatial relations between geometries.
#include "processing/network/spatial_analysis.h"

#include "geometry/composite_geometries.h"
#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kuv {

// Answers whether two geometries share at least one point. Relate flattens each one into plain
// vertex lists with a bounding box, rejects pairs whose boxes lie apart, then looks for segments
// that meet, and only if there are none asks whether a component of one lies inside a polygon of
// the other. That order matters: the containment step tests a single vertex per component, which
// is enough only once no segments are known to meet. Coordinates are compared exactly, without a
// tolerance.
KUV_IMPLEMENT_CLASS(TSpatialAnalysisTool, TTool, "t_SpatialAnalysis") {}

namespace {

struct TPt {
  double x, y;
};

// A geometry as plain point sequences: open lines, and polygons whose first
// ring is the outer one and the others holes. Filled with an explicit stack
// of parts, so nesting costs no recursion.
struct TFlat {
  std::vector<std::vector<TPt>> lines;
  std::vector<std::vector<std::vector<TPt>>> polygons;
  // The box starts inverted, so the first point passed to grow sets all four sides.
  double xmin = INFINITY, ymin = INFINITY, xmax = -INFINITY, ymax = -INFINITY;
  bool empty() const { return lines.empty() && polygons.empty(); }
};

std::vector<TPt> vertices(TPolyElement* poly) {
  std::vector<TPt> out;
  const int n = poly->GetCoordsCount();
  out.reserve(static_cast<size_t>(std::max(n, 0)));
  for (int i = 0; i < n; ++i)
    if (T2DCoordinate* c = poly->GetCoordElement(i)) {
      const double x = c->GetX(), y = c->GetY();
      // A NaN or infinite vertex is dropped and its neighbours become joined directly, so the
      // result can be shorter than GetCoordsCount.
      if (std::isfinite(x) && std::isfinite(y)) out.push_back({x, y});
    }
  return out;
}

void grow(TFlat& flat, const std::vector<TPt>& points) {
  for (const TPt& p : points) {
    flat.xmin = std::min(flat.xmin, p.x);
    flat.ymin = std::min(flat.ymin, p.y);
    flat.xmax = std::max(flat.xmax, p.x);
    flat.ymax = std::max(flat.ymax, p.y);
  }
}

void flatten(TGeometry* top, TFlat& flat) {
  std::vector<TGeometry*> stack{top};
  // A part reached twice (shared, or a loop of composites) is taken once.
  std::vector<TGeometry*> seen;
  while (!stack.empty()) {
    TGeometry* g = stack.back();
    stack.pop_back();
    if (!g || std::find(seen.begin(), seen.end(), g) != seen.end()) continue;
    seen.push_back(g);
    if (auto* multiArea = As<TMultiAreaElement>(g)) {
      for (int i = multiArea->Count() - 1; i >= 0; --i)
        if (auto* part = As<TAreaElement>(multiArea->At(i))) stack.push_back(part);
    } else if (auto* area = As<TAreaElement>(g)) {
      std::vector<std::vector<TPt>> rings;
      rings.push_back(vertices(area));
      // An outer ring with fewer than three usable vertices drops the area together with its
      // holes.
      if (rings.front().size() < 3) continue;
      if (TRectEntity* holes = area->GetHoles())
        for (int i = 0; i < holes->Count(); ++i)
          if (auto* hole = As<TAreaElement>(holes->At(i)); hole && hole != area) {
            std::vector<TPt> ring = vertices(hole);
            if (ring.size() >= 3) rings.push_back(std::move(ring));
          }
      // Only the outer ring widens the box; holes are taken to lie within it.
      grow(flat, rings.front());
      flat.polygons.push_back(std::move(rings));
    } else if (auto* multiLine = As<TMultiPolyLineElement>(g)) {
      // The chain's own vertex list lacks its final vertex: the parts are whole.
      for (int i = multiLine->Count() - 1; i >= 0; --i)
        if (auto* part = As<TPolyLineElement>(multiLine->At(i))) stack.push_back(part);
    } else if (auto* line = As<TPolyLineElement>(g)) {
      std::vector<TPt> points = vertices(line);
      if (points.empty()) continue;
      grow(flat, points);
      flat.lines.push_back(std::move(points));
    }
  }
}

// Positive when b lies left of the direction from o to a: o (0, 0), a (10, 0), b (0, 5) gives 10 *
// 5 - 0 * 0 = 50.
double cross(const TPt& o, const TPt& a, const TPt& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// A box test only, so it is right just for a p already known to be collinear with a and b.
bool onSegment(const TPt& p, const TPt& a, const TPt& b) {
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
         p.y <= std::max(a.y, b.y);
}

int sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Closed segments: touching counts.
bool segmentsMeet(const TPt& a, const TPt& b, const TPt& c, const TPt& d) {
  if (std::max(a.x, b.x) < std::min(c.x, d.x) || std::max(c.x, d.x) < std::min(a.x, b.x) ||
      std::max(a.y, b.y) < std::min(c.y, d.y) || std::max(c.y, d.y) < std::min(a.y, b.y))
    return false;
  const int d1 = sign(cross(c, d, a)), d2 = sign(cross(c, d, b));
  const int d3 = sign(cross(a, b, c)), d4 = sign(cross(a, b, d));
  // A proper crossing has each segment's ends on opposite sides of the other: (0,0)-(10,10) and
  // (0,10)-(10,0) give the signs -1, 1 and 1, -1.
  if (d1 * d2 < 0 && d3 * d4 < 0) return true;
  // A zero sign means an end on the other's line. This covers touching, collinear overlap and
  // segments of zero length.
  return (d1 == 0 && onSegment(a, c, d)) || (d2 == 0 && onSegment(b, c, d)) ||
         (d3 == 0 && onSegment(c, a, b)) || (d4 == 0 && onSegment(d, a, b));
}

// Every segment of the geometry: line pieces and ring edges (rings closed).
template <class F> bool anySegment(const TFlat& flat, F f) {
  for (const auto& line : flat.lines) {
    // A line left with one vertex is passed as a segment of zero length, so it can still touch
    // something.
    if (line.size() == 1 && f(line[0], line[0])) return true;
    for (size_t i = 1; i < line.size(); ++i)
      if (f(line[i - 1], line[i])) return true;
  }
  for (const auto& polygon : flat.polygons)
    for (const auto& ring : polygon)
      for (size_t i = 0; i < ring.size(); ++i)
        if (f(ring[i], ring[(i + 1) % ring.size()])) return true;
  return false;
}

bool inRing(const std::vector<TPt>& ring, const TPt& p) {
  bool inside = false;
  for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const TPt& a = ring[i];
    const TPt& b = ring[j];
    // The half-open comparison of y counts a vertex shared by two edges once and skips horizontal
    // edges, so the division never has a zero divisor.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
      inside = !inside;
  }
  return inside;
}

// Strictly inside a polygon of the geometry (its holes excluded); the
// border is left to the segment test.
bool inAnyPolygon(const TFlat& flat, const TPt& p) {
  for (const auto& polygon : flat.polygons) {
    if (!inRing(polygon.front(), p)) continue;
    bool inHole = false;
    for (size_t i = 1; i < polygon.size() && !inHole; ++i) inHole = inRing(polygon[i], p);
    // A point in a hole does not end the search, since a later polygon may still contain it.
    if (!inHole) return true;
  }
  return false;
}

// One vertex of each component of `inner` lies inside a polygon of `outer`.
bool someComponentInside(const TFlat& inner, const TFlat& outer) {
  if (outer.polygons.empty()) return false;
  // The front() calls rely on flatten, which stores no empty line and no ring below three
  // vertices.
  for (const auto& line : inner.lines)
    if (inAnyPolygon(outer, line.front())) return true;
  for (const auto& polygon : inner.polygons)
    if (inAnyPolygon(outer, polygon.front().front())) return true;
  return false;
}

} // namespace

bool TSpatialAnalysisTool::Relate(TGeometry* a, TGeometry* b) {
  if (!a || !b) return false;
  TFlat fa, fb;
  flatten(a, fa);
  flatten(b, fb);
  if (fa.empty() || fb.empty()) return false;
  // Strict comparisons let boxes that merely touch go on to the segment test.
  if (fa.xmax < fb.xmin || fb.xmax < fa.xmin || fa.ymax < fb.ymin || fb.ymax < fa.ymin)
    return false;
  const bool crossing = anySegment(fa, [&](const TPt& p, const TPt& q) {
    // A segment of a that misses the box of b is spared the walk over all segments of b.
    if (std::max(p.x, q.x) < fb.xmin || std::min(p.x, q.x) > fb.xmax ||
        std::max(p.y, q.y) < fb.ymin || std::min(p.y, q.y) > fb.ymax)
      return false;
    return anySegment(fb, [&](const TPt& r, const TPt& s) { return segmentsMeet(p, q, r, s); });
  });
  // Containment is asked both ways, because either geometry may be the outer one.
  return crossing || someComponentInside(fa, fb) || someComponentInside(fb, fa);
}

void RegisterSpatialAnalysisClasses() {
  // Later calls return early, so the class is registered once.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TSpatialAnalysisTool::StaticClass());
}

} // namespace kuv
