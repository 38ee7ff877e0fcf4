// The area overlay check with the relation test over 100,000 polygons of 8 vertices, 5 % of them
// lying on a neighbour, beside a GEOS STRtree walk with prepared polygons finding the same
// overlaps in the same walking order. Before the times, both sides must report the same
// features; the program ends with a failure when they do not.
#include "bench/bench_support.h"
#include "bench/geos_tree_walk.h"

#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "processing/checks/overlay_check.h"
#include "processing/register_classes.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

namespace kuv {
namespace {

constexpr int kAreas = 100000;
constexpr int kVertices = 8;
constexpr double kCell = 100;

using Ring = std::vector<std::pair<double, double>>;

// Star-shaped octagons, one per 100 m cell; every 20th lies with its centre
// 10 m beside the centre of the polygon before it instead of in its own cell.
const std::vector<Ring>& rings() {
  static const std::vector<Ring> all = [] {
    bench::TUnitRandom random(20261216);
    std::vector<Ring> result(kAreas);
    const int perRow = static_cast<int>(std::sqrt(double(kAreas))) + 1;
    for (int i = 0; i < kAreas; ++i) {
      const int cell = i % 20 == 10 ? i - 1 : i;
      const double shift = cell == i ? 0 : 10;
      const double cx = (cell % perRow) * kCell + kCell / 2 + shift;
      const double cy = (cell / perRow) * kCell + kCell / 2;
      for (int k = 0; k < kVertices; ++k) {
        const double angle = 2 * M_PI * (k + 0.4 * random()) / kVertices;
        const double r = 12 + 36 * random();
        result[i].push_back({cx + r * std::cos(angle), cy + r * std::sin(angle)});
      }
    }
    return result;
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
    layer = new TAreaCollection;
    for (const Ring& ring : rings()) {
      auto* area = new TAreaElement;
      for (auto [x, y] : ring) area->AddXY(x, y);
      auto* feature = new TGeometryElement;
      feature->SetGeometry(area);
      layer->AddElement(feature);
      geometries.push_back(area);
    }
  }
  TWorld* world;
  TAreaCollection* layer;
  std::vector<TGeometry*> geometries;
};

Ours& ours() {
  static Ours o;
  return o;
}

// One run of the check; the indexes of the features reported.
std::set<int> runOurs() {
  Ours& o = ours();
  auto* check = new TCheck_ARE_Overlay;
  check->SetNoProgress(true);
  check->SetAreas(o.layer);
  check->SetRelations(true);
  check->SetCreateErrorElements(true);
  check->DoIt();
  std::set<int> found;
  if (check->GetHasErrors()) {
    std::vector<TGeometry*> reported;
    TErrorElementCollection* errors = check->GetErrors();
    for (int i = 0; i < errors->Count(); ++i)
      reported.push_back(As<TGeometryElement>(errors->At(i))->GetGeometry());
    std::set<TGeometry*> lookup(reported.begin(), reported.end());
    for (int i = 0; i < kAreas; ++i)
      if (lookup.count(o.geometries[static_cast<size_t>(i)])) found.insert(i);
  }
  DestroyElement(check);
  return found;
}

struct Peer {
  Peer() {
    context = GEOS_init_r();
    for (const Ring& points : rings()) {
      GEOSCoordSequence* sequence =
          GEOSCoordSeq_create_r(context, static_cast<unsigned>(points.size() + 1), 2);
      for (size_t i = 0; i <= points.size(); ++i) {
        const auto [x, y] = points[i % points.size()];
        GEOSCoordSeq_setXY_r(context, sequence, static_cast<unsigned>(i), x, y);
      }
      polygons.push_back(GEOSGeom_createPolygon_r(
          context, GEOSGeom_createLinearRing_r(context, sequence), nullptr, 0));
    }
  }
  GEOSContextHandle_t context;
  std::vector<GEOSGeometry*> polygons;
};

Peer& peer() {
  static Peer p;
  return p;
}

// The same walk: each feature not yet reported is the reference, and every
// other feature not yet reported whose polygon meets it is reported. Touching
// pairs are counted apart.
std::set<int> runPeer(int* touching = nullptr) {
  Peer& p = peer();
  return bench::GeosPreparedTreeWalk(
      p.context, p.polygons, [&p, touching](const GEOSPreparedGeometry* prepared, int j) {
        GEOSGeometry* other = p.polygons[static_cast<size_t>(j)];
        if (GEOSPreparedIntersects_r(p.context, prepared, other) != 1) return false;
        if (touching && GEOSPreparedTouches_r(p.context, prepared, other) == 1) ++*touching;
        return true;
      });
}

void BM_OverlayCheckRelations(benchmark::State& state) {
  size_t found = 0;
  for (auto _ : state) found = runOurs().size();
  state.counters["overlaps"] = static_cast<double>(found);
}
BENCHMARK(BM_OverlayCheckRelations)->Unit(benchmark::kMillisecond)->Repetitions(3);

void BM_GeosPreparedTreeWalk(benchmark::State& state) {
  size_t found = 0;
  for (auto _ : state) found = runPeer().size();
  state.counters["overlaps"] = static_cast<double>(found);
}
BENCHMARK(BM_GeosPreparedTreeWalk)->Unit(benchmark::kMillisecond)->Repetitions(3);

} // namespace
} // namespace kuv

int main(int argc, char** argv) {
  int touching = 0;
  const std::set<int> ours = kuv::runOurs();
  const std::set<int> peer = kuv::runPeer(&touching);
  std::printf("overlaps: ours %zu, peer %zu (of them touching only %d)\n", ours.size(), peer.size(),
              touching);
  if (ours != peer || ours.empty()) {
    std::fprintf(stderr, "the overlay check and the peer report different features\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
