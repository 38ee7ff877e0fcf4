// The map window's hover: the feature under a point, found in a quad tree of polyline features,
// against GEOS's STRtree asked for the envelopes around the point and an exact distance test of
// the lines it returns. Half of the points lie on a vertex of a feature, the rest anywhere.
#include "bench/bench_support.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/quad_tree.h"
#include "geometry/register_classes.h"
#include "model/register_classes.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kVertices = 30;
constexpr int kPoints = 4096; // a power of two: the lookups take them in turn
constexpr double kTolerance = 2;

struct Point {
  double x, y;
};

// Polyline features of 30 vertices scattered over a 200 x 150 km block of S-JTSK and the
// points looked up among them, on both sides.
struct PointLookupWorld {
  std::vector<kuv::TElement*> features;
  kuv::TRectEntityQTree* tree = nullptr;
  std::vector<Point> points;

  GEOSContextHandle_t ctx = GEOS_init_r();
  std::vector<GEOSGeometry*> lines;
  std::vector<GEOSGeometry*> pointGeometries;
  std::vector<GEOSGeometry*> pointWindows; // each point's square grown by the tolerance
  GEOSSTRtree* strtree = nullptr;

  explicit PointLookupWorld(int count) {
    kuv::RegisterModelClasses();
    kuv::RegisterGeometryClasses();
    auto* collection = new kuv::TPolyLineCollection; // lives for the whole run
    tree = new kuv::TRectEntityQTree;
    strtree = GEOSSTRtree_create_r(ctx, 10);
    kuv::bench::TUnitRandom next(4242);
    std::vector<Point> vertices(static_cast<size_t>(count) * kVertices);
    for (int f = 0; f < count; ++f) {
      double x = -700000 - next() * 200000, y = -1100000 - next() * 150000;
      auto* line = new kuv::TPolyLineElement;
      GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(ctx, kVertices, 2);
      for (int i = 0; i < kVertices; ++i) {
        x += next() * 20 - 10;
        y += next() * 20 - 10;
        line->AddXY(x, y);
        GEOSCoordSeq_setXY_r(ctx, sequence, static_cast<unsigned>(i), x, y);
        vertices[static_cast<size_t>(f) * kVertices + static_cast<size_t>(i)] = {x, y};
      }
      auto* feature = new kuv::TGeometryElement;
      feature->SetGeometry(line);
      collection->AddElement(feature);
      tree->SetNextRectEntity(feature);
      features.push_back(feature);
      GEOSGeometry* geometry = GEOSGeom_createLineString_r(ctx, sequence);
      lines.push_back(geometry);
      GEOSSTRtree_insert_r(ctx, strtree, geometry,
                           reinterpret_cast<void*>(static_cast<intptr_t>(f)));
    }
    kuv::bench::TUnitRandom pick(777);
    for (int p = 0; p < kPoints; ++p) {
      Point at{-700000 - pick() * 200000, -1100000 - pick() * 150000};
      if (p % 2 == 0)
        at = vertices[static_cast<size_t>(pick() * static_cast<double>(vertices.size()))];
      points.push_back(at);
      pointGeometries.push_back(GEOSGeom_createPointFromXY_r(ctx, at.x, at.y));
      pointWindows.push_back(GEOSGeom_createRectangle_r(ctx, at.x - kTolerance, at.y - kTolerance,
                                                        at.x + kTolerance, at.y + kTolerance));
    }
    // The STRtree is built on its first query, the quad tree's boxes on its first walk: both
    // before anything is timed.
    GEOSSTRtree_query_r(
        ctx, strtree, pointWindows[0], [](void*, void*) {}, nullptr);
  }

  // The feature the quad tree finds at the point.
  kuv::TElement* ours(kuv::TFindRectEntityInQTreeByXY& finder, size_t point) const {
    finder.SetX(points[point].x);
    finder.SetY(points[point].y);
    finder.DoIt();
    return finder.GetOutput();
  }

  // The number of a feature (-1 for none, -2 for an element that is no feature).
  int featureNumber(const kuv::TElement* found) {
    if (!found) return -1;
    if (numbers.empty())
      for (size_t f = 0; f < features.size(); ++f) numbers[features[f]] = static_cast<int>(f);
    const auto at = numbers.find(found);
    return at == numbers.end() ? -2 : at->second;
  }
  std::unordered_map<const kuv::TElement*, int> numbers;

  // Every feature within the tolerance of the point, by GEOS.
  std::vector<int> theirs(size_t point) const {
    struct Walk {
      const PointLookupWorld* world;
      const GEOSGeometry* point;
      std::vector<int> hits;
    } walk{this, pointGeometries[point], {}};
    GEOSSTRtree_query_r(
        ctx, strtree, pointWindows[point],
        [](void* item, void* data) {
          auto* w = static_cast<Walk*>(data);
          const int f = static_cast<int>(reinterpret_cast<intptr_t>(item));
          if (GEOSDistanceWithin_r(w->world->ctx, w->point, w->world->lines[static_cast<size_t>(f)],
                                   kTolerance) == 1)
            w->hits.push_back(f);
        },
        &walk);
    return walk.hits;
  }

  // Whether GEOS finds a feature at the point: the window's candidates tested until one is hit.
  bool theirsFound(size_t point) const {
    struct Walk {
      const PointLookupWorld* world;
      const GEOSGeometry* point;
      bool found;
    } walk{this, pointGeometries[point], false};
    GEOSSTRtree_query_r(
        ctx, strtree, pointWindows[point],
        [](void* item, void* data) {
          auto* w = static_cast<Walk*>(data);
          if (w->found) return; // the query cannot be stopped; the rest is not tested
          const int f = static_cast<int>(reinterpret_cast<intptr_t>(item));
          w->found = GEOSDistanceWithin_r(w->world->ctx, w->point,
                                          w->world->lines[static_cast<size_t>(f)], kTolerance) == 1;
        },
        &walk);
    return walk.found;
  }
};

PointLookupWorld& world(int count) {
  static std::map<int, PointLookupWorld*> made; // each lives for the whole run
  PointLookupWorld*& w = made[count];
  if (!w) w = new PointLookupWorld(count);
  return *w;
}

// Both sides find a feature at the same points, the quad tree one of those GEOS finds: checked
// once per size before anything of that size is timed. A difference ends the program.
void requireSameHits(int count) {
  static std::map<int, bool> checked;
  if (!checked.try_emplace(count, true).second) return;
  PointLookupWorld& w = world(count);
  kuv::TFindRectEntityInQTreeByXY finder;
  finder.SetInput(w.tree);
  finder.SetTolerance(kTolerance);
  int found = 0;
  for (size_t p = 0; p < w.points.size(); ++p) {
    const int ours = w.featureNumber(w.ours(finder, p));
    const std::vector<int> theirs = w.theirs(p);
    bool same = ours == -1 ? theirs.empty() : false;
    for (int f : theirs) same = same || f == ours;
    found += ours >= 0;
    if (!same)
      std::fprintf(stderr,
                   "%d features, point %zu (%.3f, %.3f): the quad tree finds %d, GEOS %zu\n", count,
                   p, w.points[p].x, w.points[p].y, ours, theirs.size());
    kuv::bench::RequireSame(same, "the features found at the points");
    same = w.theirsFound(p) == (ours >= 0);
    kuv::bench::RequireSame(same, "whether GEOS's first test finds a feature");
  }
  // At least the points on vertices are hits.
  kuv::bench::RequireSame(found >= kPoints / 2, "a feature at every vertex");
  finder.SetInput(nullptr);
  finder.SetOutput(nullptr);
}

void BM_KuvPointLookupOverPolylineFeatures(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  requireSameHits(count);
  PointLookupWorld& w = world(count);
  kuv::TFindRectEntityInQTreeByXY finder;
  finder.SetInput(w.tree);
  finder.SetTolerance(kTolerance);
  size_t at = 0;
  int64_t found = 0;
  for (auto _ : state) found += w.ours(finder, at++ & (kPoints - 1)) != nullptr;
  state.counters["found"] = static_cast<double>(found);
  finder.SetInput(nullptr);
  finder.SetOutput(nullptr);
}

void BM_GeosSTRtreePointLookupOverLines(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  requireSameHits(count);
  PointLookupWorld& w = world(count);
  size_t at = 0;
  int64_t found = 0;
  for (auto _ : state) found += w.theirsFound(at++ & (kPoints - 1));
  state.counters["found"] = static_cast<double>(found);
}

BENCHMARK(BM_KuvPointLookupOverPolylineFeatures)
    ->Apply(kuv::bench::TenThousandToMillion)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GeosSTRtreePointLookupOverLines)
    ->Apply(kuv::bench::TenThousandToMillion)
    ->Unit(benchmark::kMicrosecond);

} // namespace
