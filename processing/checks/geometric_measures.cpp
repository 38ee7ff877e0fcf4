// What the geometric checks measure on one geometry.
#include "processing/checks/geometric_measures.h"

#include "geometry/composite_geometries.h"
#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "geometry/plane_geometry.h"
#include "geometry/quad_tree.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kuv {

// Takes single geometries apart into plain coordinates and measures them, and holds the range rule
// that judges a measured value. The angle walk first lists the rings of a shape, then copies each
// ring's vertices and hands every angle to a visitor, whose answer steers the walk; the length
// walk does the same on one vertex list. Both walks borrow their working lists from a store kept
// per thread, so repeated calls reuse the memory. The point tests and the clearing of orphans from
// a quad tree stand apart and keep no state between calls.
int RangeState(double value, double minValue, double maxValue, bool outSide) {
  if (outSide) return (minValue <= value && value <= maxValue) ? 3 : 0;
  if (value < minValue) return 1;
  if (value > maxValue) return 2;
  return 0;
}

double RayAngle(double ax, double ay, double vx, double vy, double bx, double by) {
  const double ux = ax - vx, uy = ay - vy, wx = bx - vx, wy = by - vy;
  auto isNull = [](double x, double y) { return std::fabs(x) < 1e-10 && std::fabs(y) < 1e-10; };
  if (isNull(ux, uy) || isNull(wx, wy)) return 0;
  // Neither ray is null here, so the divisor is not zero. Rays (1, 0) and (0, 2) give 0 / sqrt(1 *
  // 4) = 0, hence pi/2; rays (1, 0) and (-2, 0) give -2 / sqrt(4) = -1, hence pi.
  const double cosine = (ux * wx + uy * wy) / std::sqrt((ux * ux + uy * uy) * (wx * wx + wy * wy));
  // Rounding may carry the cosine of a straight or folded vertex past +-1.
  if (!(cosine > -1)) return std::isnan(cosine) ? cosine : M_PI;
  if (!(cosine < 1)) return 0;
  return std::acos(cosine);
}

namespace {

struct TRing {
  TPolyElement* poly;
  bool closed;
};

// The vertices of a ring as plain coordinates (missing vertices passed over).
void ringVertices(TPolyElement* poly, std::vector<TDoubleCoord>& out) {
  out.clear();
  const int n = poly->GetCoordsCount();
  if (n <= 0) return;
  out.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    if (T2DCoordinate* c = poly->GetCoordElement(i)) out.push_back({c->GetX(), c->GetY()});
}

void addHoles(TAreaElement* area, std::vector<TRing>& rings) {
  TRectEntity* holes = area->GetHoles();
  if (!holes) return;
  for (int i = 0; i < holes->Count(); ++i)
    if (auto* hole = As<TAreaElement>(holes->At(i))) rings.push_back({hole, true});
}

// The rings of the geometry in examination order: parts of multi-part areas
// (nested ones too) in place, each part once.
void anglesRings(TPolyElement* geometry, std::vector<TRing>& rings) {
  rings.clear();
  auto* multi = As<TMultiAreaElement>(geometry);
  if (!multi) {
    auto* area = As<TAreaElement>(geometry);
    rings.push_back({geometry, area != nullptr});
    if (area) addHoles(area, rings);
    return;
  }
  // Starting with the outermost area keeps a part that leads back to it from being walked again
  // without end.
  std::vector<TElement*> seen{multi};
  // Each entry: a multi-part area and the index of its next part.
  std::vector<std::pair<TMultiAreaElement*, int>> stack{{multi, 0}};
  while (!stack.empty()) {
    // Both names refer into the stack, and the push below may move its storage. The index is
    // therefore advanced before the push, and neither name is used after it.
    auto& [owner, next] = stack.back();
    if (next >= owner->Count()) {
      stack.pop_back();
      continue;
    }
    TElement* child = owner->At(next++);
    auto* part = As<TAreaElement>(child);
    if (!part || std::find(seen.begin(), seen.end(), child) != seen.end()) continue;
    seen.push_back(child);
    if (auto* inner = As<TMultiAreaElement>(part)) {
      // The nested area is now on top, so its parts come before the remaining parts of its owner:
      // M{A, N{B}, C} gives A, B, C.
      stack.push_back({inner, 0});
      continue;
    }
    rings.push_back({part, true});
    addHoles(part, rings);
  }
}

// The lists a walk fills, kept between calls (checks walk layers of many
// small geometries); a walk started from inside a visitor gets lists of its own.
struct TScratch {
  std::vector<TDoubleCoord> vertices;
  std::vector<TRing> rings;
};

// Lends the thread's shared lists to the outermost walk and its own lists to a walk nested in it,
// which would otherwise overwrite the vertices still being read.
class TScratchUse {
public:
  // Members are initialised in declaration order, and both scratch and FFirst read busy before the
  // body sets it.
  TScratchUse() : scratch(busy ? FOwn : shared), FFirst(!busy) { busy = true; }
  // Only the outermost use clears the mark, also when a visitor throws; a nested one leaves it set
  // for the walk around it.
  ~TScratchUse() {
    if (FFirst) busy = false;
  }
  TScratchUse(const TScratchUse&) = delete;
  TScratchUse& operator=(const TScratchUse&) = delete;

private:
  static thread_local TScratch shared;
  static thread_local bool busy;
  TScratch FOwn;

public:
  TScratch& scratch;

private:
  bool FFirst;
};

thread_local TScratch TScratchUse::shared;
thread_local bool TScratchUse::busy = false;

} // namespace

void WalkVertexAngles(TPolyElement* geometry, const TShapeVisitor& visit) {
  if (!geometry) return;
  TScratchUse use;
  std::vector<TDoubleCoord>& v = use.scratch.vertices;
  std::vector<TRing>& rings = use.scratch.rings;
  anglesRings(geometry, rings);
  for (const TRing& ring : rings) {
    ringVertices(ring.poly, v);
    const int n = static_cast<int>(v.size());
    if (n < 3) continue;
    // With 4 vertices a closed ring runs k = 1..4, giving i = 1, 2, 3, 0; an open one runs k =
    // 1..2, leaving out both ends.
    const int first = 1, last = ring.closed ? n : n - 2;
    for (int k = first; k <= last; ++k) {
      const int i = k % n;
      const TDoubleCoord& a = v[static_cast<size_t>((i + n - 1) % n)];
      const TDoubleCoord& p = v[static_cast<size_t>(i)];
      const TDoubleCoord& b = v[static_cast<size_t>((i + 1) % n)];
      if (!visit({RayAngle(a.X, a.Y, p.X, p.Y, b.X, b.Y), p.X, p.Y})) break;
    }
  }
}

void WalkSegmentLengths(TPolyElement* geometry, const TShapeVisitor& visit) {
  if (!geometry) return;
  TScratchUse use;
  std::vector<TDoubleCoord>& v = use.scratch.vertices;
  ringVertices(geometry, v);
  // Written as i + 1 < size because size - 1 would wrap round to a huge number on an empty list.
  for (size_t i = 0; i + 1 < v.size(); ++i) {
    const double dx = v[i + 1].X - v[i].X, dy = v[i + 1].Y - v[i].Y;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (!visit({length, v[i].X, v[i].Y})) return;
  }
}

bool AreaHoldsPoint(TAreaElement* area, double x, double y) {
  return area && area->XYIsInside(x, y);
}

bool LineHitByPoint(TPolyElement* line, double x, double y, double tolerance) {
  if (!line) return false;
  std::vector<TDoubleCoord> v;
  ringVertices(line, v);
  // The vertices are tried as well because a point just past an end has its foot off the segment:
  // (10.5, 0) against (0, 0)-(10, 0) with tolerance 1 is found only here.
  for (const TDoubleCoord& p : v)
    if (PointsAreNear(x, y, p.X, p.Y, tolerance)) return true;
  for (size_t i = 0; i + 1 < v.size(); ++i) {
    bool onSegment = false;
    double fx = 0, fy = 0, distance = 0;
    ProjectPointOnLine(x, y, v[i].X, v[i].Y, v[i + 1].X, v[i + 1].Y, onSegment, fx, fy, distance);
    if (onSegment && distance < tolerance) return true;
  }
  return false;
}

void DropOrphansOfTree(TQTree* tree, double xmin, double ymin, double xmax, double ymax) {
  if (!tree) return;
  // Owners are judged by type alone: a node of any quad tree counts as a tree owner, and one owner
  // of another kind keeps the element.
  auto orphaned = [](TElement* element) {
    const int n = element->GetOwnersCount();
    for (int i = 0; i < n; ++i)
      if (!As<TQTree>(element->GetOwnerEntity(i))) return false;
    return true;
  };
  // Orphans are collected first and released after the walk, so the tree does not change under the
  // walker. An element lying in several leaves is listed once, since a second round would touch it
  // after it was freed.
  std::vector<TElement*> orphans;
  TQTreeWalker walk;
  for (TElement* e = walk.GetFirstElementForRectangle(tree, xmin, ymin, xmax, ymax, 0); e;
       e = walk.GetNextElement())
    if (orphaned(e) && std::find(orphans.begin(), orphans.end(), e) == orphans.end())
      orphans.push_back(e);
  for (TElement* e : orphans) {
    // The last leaf to let go frees it; collect the leaves first, as each
    // release shortens the owner list.
    std::vector<TEntity*> leaves;
    for (int i = 0; i < e->GetOwnersCount(); ++i) leaves.push_back(e->GetOwnerEntity(i));
    for (TEntity* leaf : leaves) leaf->FreeElement(e);
  }
}

} // namespace kuv
