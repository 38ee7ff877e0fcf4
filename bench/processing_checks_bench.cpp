// The area overlay check with the relation test over 100,000 polygons of 8 vertices, each moved
// at random from the centre of its cell so that neighbours overlap in runs and clusters, each
// with its reference point inside it (as a placed layer's label points are), beside a
// GEOS STRtree walk with prepared polygons finding the same overlaps in the same walking order.
// Before the times, both sides must report the same features; the program ends with a failure when
// they do not.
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

// Star-shaped octagons, one per 100 m cell, each moved from the cell's centre
// by up to 30 m either way: neighbours overlap in runs and clusters of their
// own, touching or not, rather than in pairs laid out for the check.
const std::vector<Ring>& rings() {
  static const std::vector<Ring> all = [] {
    bench::TUnitRandom random(20261216);
    std::vector<Ring> result(kAreas);
    const int perRow = static_cast<int>(std::sqrt(double(kAreas))) + 1;
    for (int i = 0; i < kAreas; ++i) {
      const double cx = (i % perRow) * kCell + kCell / 2 + 60 * random() - 30;
      const double cy = (i / perRow) * kCell + kCell / 2 + 60 * random() - 30;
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
      // The reference point inside the area, where a placed layer has its label points (the
      // relation test asks whether it lies in the other area).
      GEOSGeometry* inside =
          GEOSPointOnSurface_r(peer().context, peer().polygons[geometries.size()]);
      double x = 0, y = 0;
      GEOSGeomGetX_r(peer().context, inside, &x);
      GEOSGeomGetY_r(peer().context, inside, &y);
      GEOSGeom_destroy_r(peer().context, inside);
      area->SetAbsRef(x, y);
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
