// The selection of 100,000 features (points, lines of 4 vertices and small polygons) by the
// 10,000 polygons of an area layer, beside a GEOS STRtree walk with prepared polygons making the
// same selection by the same rule: a point inside, a line with a vertex or a segment midpoint
// inside, a polygon whose interior meets the area's. The data lie in general position, so
// touching has no weight. Before the times, both sides must select the same features; the
// program ends with a failure when they do not.
#include "bench/bench_support.h"

#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "processing/areas/spatial_selection.h"
#include "processing/register_classes.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace kuv {
namespace {

constexpr int kAreas = 10000;
constexpr int kFeatures = 100000;
constexpr double kCell = 100;
constexpr int kPerRow = 100;

using Points = std::vector<std::pair<double, double>>;

// A star-shaped polygon around (cx, cy) whose radii lie between r0 and r1.
Points star(bench::TUnitRandom& random, double cx, double cy, int vertices, double r0, double r1) {
  Points p;
  for (int k = 0; k < vertices; ++k) {
    // Angles grow by 0.6 to 1.4 steps from one vertex to the next when the random values run from
    // 0 to 1: 27 to 63 degrees for 8 vertices, 36 to 84 for 6. No gap reaches 180 degrees, so the
    // ring does not cross itself and its centre lies inside.
    const double angle = 2 * M_PI * (k + 0.4 * random()) / vertices;
    const double r = r0 + (r1 - r0) * random();
    p.push_back({cx + r * std::cos(angle), cy + r * std::sin(angle)});
  }
  return p;
}

struct TData {
  std::vector<Points> areas;    // one octagon per cell, half of the cell's width across
  std::vector<Points> features; // kind by index: point, line, polygon
  // The reference points (inside) of the areas and of the polygon features.
  std::vector<std::pair<double, double>> areaCentres, featureCentres;
};

const TData& data() {
  static const TData all = [] {
    bench::TUnitRandom random(20261217);
    TData d;
    for (int i = 0; i < kAreas; ++i) {
      const double cx = (i % kPerRow + 0.5) * kCell, cy = (i / kPerRow + 0.5) * kCell;
      // The radii stay below 45, under the half cell of 50, so the octagons never reach into a
      // neighbouring cell or overlap.
      d.areas.push_back(star(random, cx, cy, 8, 15, 45));
      d.areaCentres.push_back({cx, cy});
    }
    const double extent = kPerRow * kCell;
    for (int i = 0; i < kFeatures; ++i) {
      const double x = extent * random(), y = extent * random();
      d.featureCentres.push_back({x, y});
      // The index alone decides the kind: 33,334 points, 33,333 lines and 33,333 polygons. Both
      // sides repeat this remainder test when they build their features, so the three places must
      // stay in step.
      if (i % 3 == 0) {
        d.features.push_back({{x, y}});
      } else if (i % 3 == 1) {
        Points line{{x, y}};
        // Each further vertex lies at most 15 from the one before in x and in y, which keeps a
        // line short against the 100 of a cell.
        for (int k = 0; k < 3; ++k)
          line.push_back(
              {line.back().first + 30 * random() - 15, line.back().second + 30 * random() - 15});
        d.features.push_back(line);
      } else {
        d.features.push_back(star(random, x, y, 6, 3, 12));
      }
    }
    return d;
  }();
  return all;
}

struct Ours {
  Ours() {
    RegisterProcessingClasses();
    SetMainThread();
    world = new TWorld;
    SetWorld(world);
    world->AttachToApplication();
    areas = new TAreaCollection;
    for (size_t i = 0; i < data().areas.size(); ++i) {
      auto* area = new TAreaElement;
      for (auto [x, y] : data().areas[i]) area->AddXY(x, y);
      area->SetAbsRef(data().areaCentres[i].first, data().areaCentres[i].second);
      auto* feature = new TGeometryElement;
      feature->SetGeometry(area);
      areas->AddElement(feature);
    }
    areas->ResetAndUpdate();
    layer = new TGeometryElementCollection;
    // The features vector keeps the insertion order, so position i here is feature i of the data
    // and of the peer.
    for (size_t i = 0; i < data().features.size(); ++i) {
      const Points& p = data().features[i];
      TGeometry* geometry = nullptr;
      if (i % 3 == 0) {
        auto* point = new TPointElement;
        point->SetMinX(p[0].first);
        point->SetMinY(p[0].second);
        geometry = point;
      } else {
        // The cast gives both branches the common base type; without it the conditional would have
        // two unrelated pointer types.
        TPolyElement* poly =
            i % 3 == 1 ? static_cast<TPolyElement*>(new TPolyLineElement) : new TAreaElement;
        for (auto [x, y] : p) poly->AddXY(x, y);
        // Polygons get the centre they were drawn around as their reference point, which is known
        // to lie inside. A line has no such point in the data and works out its own label values.
        if (i % 3 == 1)
          static_cast<TPolyLineElement*>(poly)->CalculateLabelProps();
        else
          poly->SetAbsRef(data().featureCentres[i].first, data().featureCentres[i].second);
        geometry = poly;
      }
      auto* feature = new TGeometryElement;
      feature->SetGeometry(geometry);
      layer->AddElement(feature);
      features.push_back(feature);
    }
  }
  TWorld* world;
  TAreaCollection* areas;
  TGeometryElementCollection* layer;
  std::vector<TElement*> features;
};

Ours& ours() {
  static Ours o;
  return o;
}

// One run of the filter; whether each feature was selected.
std::vector<char> runOurs() {
  // The layers are shared by all runs, while the filter and its result are made and destroyed in
  // each, so both belong to the measured time.
  Ours& o = ours();
  auto* result = new TOwnerEntity;
  auto* filter = new TSelectGeometryElementsByAreas;
  filter->SetNoProgress(true);
  filter->SetComment("bench");
  filter->SetAreas(o.areas);
  filter->SetOutput(result);
  filter->SetInput(o.layer);
  filter->DoIt();
  std::vector<char> selected(kFeatures, 0);
  std::vector<TElement*> chosen;
  for (int i = 0; i < result->Count(); ++i) chosen.push_back(result->At(i));
  size_t at = 0;
  // One pass suffices because the chosen features are expected in input order. With f1 and f3
  // chosen, the cursor moves on at i = 1 and i = 3 and the loop ends. An element out of order
  // would hold the cursor and leave later features unmarked, which main would report as a
  // difference.
  for (size_t i = 0; i < o.features.size() && at < chosen.size(); ++i)
    if (o.features[i] == chosen[at]) {
      selected[i] = 1;
      ++at;
    }
  // The selection has been copied into flags by now, so the filter and its result can go.
  DestroyElement(filter);
  DestroyElement(result);
  return selected;
}

struct Peer {
  Peer() {
    context = GEOS_init_r();
    // GEOS wants a ring's last coordinate to equal its first, so closing adds one place and the
    // remainder wraps it to vertex 0: 8 vertices give 9 coordinates.
    auto sequence = [this](const Points& p, bool close) {
      const unsigned n = static_cast<unsigned>(p.size() + (close ? 1 : 0));
      GEOSCoordSequence* s = GEOSCoordSeq_create_r(context, n, 2);
      for (unsigned i = 0; i < n; ++i)
        GEOSCoordSeq_setXY_r(context, s, i, p[i % p.size()].first, p[i % p.size()].second);
      return s;
    };
    for (const Points& ring : data().areas)
      areas.push_back(GEOSGeom_createPolygon_r(
          context, GEOSGeom_createLinearRing_r(context, sequence(ring, true)), nullptr, 0));
    for (size_t i = 0; i < data().features.size(); ++i) {
      const Points& p = data().features[i];
      if (i % 3 == 0) {
        features.push_back(GEOSGeom_createPointFromXY_r(context, p[0].first, p[0].second));
      } else if (i % 3 == 1) {
        // The vertices and the segment midpoints the rule looks at.
        Points probes;
        // A line of 4 vertices gives 4 + 3 = 7 probes. They become a multipoint, not a line
        // string, because a line string could cross an area's corner with no probe inside and
        // would then count as selected against the rule.
        for (size_t k = 0; k < p.size(); ++k) {
          probes.push_back(p[k]);
          if (k + 1 < p.size())
            probes.push_back(
                {(p[k].first + p[k + 1].first) / 2, (p[k].second + p[k + 1].second) / 2});
        }
        std::vector<GEOSGeometry*> points;
        for (auto [x, y] : probes) points.push_back(GEOSGeom_createPointFromXY_r(context, x, y));
        features.push_back(GEOSGeom_createCollection_r(context, GEOS_MULTIPOINT, points.data(),
                                                       static_cast<unsigned>(points.size())));
      } else {
        features.push_back(GEOSGeom_createPolygon_r(
            context, GEOSGeom_createLinearRing_r(context, sequence(p, true)), nullptr, 0));
      }
    }
  }
  GEOSContextHandle_t context;
  std::vector<GEOSGeometry*> areas;
  std::vector<GEOSGeometry*> features;
};

Peer& peer() {
  static Peer p;
  return p;
}

void collectHit(void* item, void* data) {
  static_cast<std::vector<int>*>(data)->push_back(
      static_cast<int>(reinterpret_cast<intptr_t>(item)));
}

// The same selection: the tree and the prepared polygons are made by every
// run, as the filter makes its quad tree.
std::vector<char> runPeer() {
  // The source geometries are kept between runs; the tree and the prepared polygons are not, so
  // their cost is part of the time.
  Peer& p = peer();
  GEOSSTRtree* tree = GEOSSTRtree_create_r(p.context, 10);
  for (int i = 0; i < kAreas; ++i)
    GEOSSTRtree_insert_r(p.context, tree, p.areas[static_cast<size_t>(i)],
                         reinterpret_cast<void*>(static_cast<intptr_t>(i)));
  // Slots stay null until a query first offers the area, so only areas near some feature are
  // prepared, and each of them once.
  std::vector<const GEOSPreparedGeometry*> prepared(kAreas, nullptr);
  std::vector<char> selected(kFeatures, 0);
  std::vector<int> hits;
  for (int i = 0; i < kFeatures; ++i) {
    GEOSGeometry* feature = p.features[static_cast<size_t>(i)];
    // The callback only appends, so the hits of the previous feature have to be cleared first.
    hits.clear();
    GEOSSTRtree_query_r(p.context, tree, feature, collectHit, &hits);
    for (int a : hits) {
      // The reference to the slot lets the next line store the prepared polygon for later
      // features. It depends on the source polygon, which the peer keeps alive.
      const GEOSPreparedGeometry*& area = prepared[static_cast<size_t>(a)];
      if (!area) area = GEOSPrepare_r(p.context, p.areas[static_cast<size_t>(a)]);
      if (GEOSPreparedIntersects_r(p.context, area, feature) == 1) {
        selected[static_cast<size_t>(i)] = 1;
        // One area is enough to select a feature, so the remaining candidates need no test.
        break;
      }
    }
  }
  for (const GEOSPreparedGeometry* area : prepared)
    if (area) GEOSPreparedGeom_destroy_r(p.context, area);
  GEOSSTRtree_destroy_r(p.context, tree);
  return selected;
}

size_t count(const std::vector<char>& selected) {
  size_t n = 0;
  for (char c : selected) n += c != 0;
  return n;
}

void BM_SelectByAreas(benchmark::State& state) {
  // Counting the flags uses the result of the run, and the counter shows the figure of the last
  // iteration beside the time.
  size_t found = 0;
  for (auto _ : state) found = count(runOurs());
  state.counters["selected"] = static_cast<double>(found);
}
BENCHMARK(BM_SelectByAreas)->Unit(benchmark::kMillisecond)->Repetitions(3);

void BM_GeosPreparedTreeSelection(benchmark::State& state) {
  size_t found = 0;
  for (auto _ : state) found = count(runPeer());
  state.counters["selected"] = static_cast<double>(found);
}
BENCHMARK(BM_GeosPreparedTreeSelection)->Unit(benchmark::kMillisecond)->Repetitions(3);

} // namespace
} // namespace kuv

int main(int argc, char** argv) {
  // Running both sides here also builds their static data, so the benchmarks do not pay for it in
  // their first iteration.
  const std::vector<char> ours = kuv::runOurs();
  const std::vector<char> peer = kuv::runPeer();
  std::printf("selected: ours %zu, peer %zu of %d\n", kuv::count(ours), kuv::count(peer),
              kuv::kFeatures);
  // The flags are compared feature by feature, so equal totals with different features still fail.
  // Two empty selections would match, hence the test for zero.
  if (ours != peer || kuv::count(ours) == 0) {
    std::fprintf(stderr, "the filter and the peer select different features\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  // Initialize removes the options it knows from argv; anything left besides the program name is
  // reported and ends the program.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
