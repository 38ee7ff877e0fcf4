// The clean-up of duplicate areas over 100,000 polygons of 8 vertices, 10,000 of them repeating
// an earlier one, beside a GEOS STRtree walk with prepared polygons asking whether each
// candidate's reference point lies properly inside. Before the times, both sides must find the
// same duplicates; the program ends with a failure when they do not.
#include "bench/bench_support.h"
#include "bench/geos_tree_walk.h"

#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "processing/areas/duplicate_cleanup.h"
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
constexpr int kRepeats = 10000;
constexpr int kVertices = 8;
constexpr double kCell = 100;

struct Shape {
  std::vector<std::pair<double, double>> ring;
  double cx = 0, cy = 0;
};

// Star-shaped octagons around the centres of 100 m cells; every tenth polygon repeats the one
// before it, vertex for vertex.
const std::vector<Shape>& shapes() {
  static const std::vector<Shape> all = [] {
    bench::TUnitRandom random(20261217);
    std::vector<Shape> result(kAreas);
    const int perRow = static_cast<int>(std::sqrt(double(kAreas))) + 1;
    for (int i = 0; i < kAreas; ++i) {
      if (i % (kAreas / kRepeats) == 9) {
        result[i] = result[i - 1];
        continue;
      }
      Shape& s = result[i];
      s.cx = (i % perRow) * kCell + kCell / 2;
      s.cy = (i / perRow) * kCell + kCell / 2;
      for (int k = 0; k < kVertices; ++k) {
        const double angle = 2 * M_PI * (k + 0.4 * random()) / kVertices;
        const double r = 12 + 36 * random();
        s.ring.push_back({s.cx + r * std::cos(angle), s.cy + r * std::sin(angle)});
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
  }
  TWorld* world;
};

// A fresh layer of the shapes (the clean-up destroys what it finds).
TAreaCollection* makeLayer(std::vector<TElementRef<TElement>>& features) {
  static Ours o;
  auto* layer = new TAreaCollection;
  layer->SetName("bench");
  features.clear();
  for (const Shape& s : shapes()) {
    auto* area = new TAreaElement;
    for (auto [x, y] : s.ring) area->AddXY(x, y);
    area->SetAbsRef(s.cx, s.cy);
    auto* feature = new TGeometryElement;
    feature->SetGeometry(area);
    layer->AddElement(feature);
    features.emplace_back(feature);
  }
  return layer;
}

std::set<int> gone(const std::vector<TElementRef<TElement>>& features) {
  std::set<int> found;
  for (size_t i = 0; i < features.size(); ++i)
    if (!features[i]) found.insert(static_cast<int>(i));
  return found;
}

void runOurs(TAreaCollection* layer) {
  TFreeDuplicateGeometryAreas tool;
  tool.SetNoProgress(true);
  tool.SetWithoutPrompt(true);
  tool.SetInput(layer);
  tool.DoIt();
}

struct Peer {
  Peer() {
    context = GEOS_init_r();
    for (const Shape& s : shapes()) {
      GEOSCoordSequence* sequence =
          GEOSCoordSeq_create_r(context, static_cast<unsigned>(s.ring.size() + 1), 2);
      for (size_t i = 0; i <= s.ring.size(); ++i) {
        const auto [x, y] = s.ring[i % s.ring.size()];
        GEOSCoordSeq_setXY_r(context, sequence, static_cast<unsigned>(i), x, y);
      }
      polygons.push_back(GEOSGeom_createPolygon_r(
          context, GEOSGeom_createLinearRing_r(context, sequence), nullptr, 0));
      points.push_back(GEOSGeom_createPointFromXY_r(context, s.cx, s.cy));
    }
  }
  GEOSContextHandle_t context;
  std::vector<GEOSGeometry*> polygons;
  std::vector<GEOSGeometry*> points;
};

Peer& peer() {
  static Peer p;
  return p;
}

// The same walk: each polygon not yet marked is the reference, and every candidate of its
// extent grown by 1 whose reference point lies properly inside it is marked.
std::set<int> runPeer() {
  Peer& p = peer();
  return bench::GeosPreparedTreeWalk(
      p.context, p.polygons, [&p](const GEOSPreparedGeometry* prepared, int j) {
        return GEOSPreparedContainsProperly_r(p.context, prepared,
                                              p.points[static_cast<size_t>(j)]) == 1;
      });
}

void BM_FreeDuplicateGeometryAreas(benchmark::State& state) {
  std::vector<TElementRef<TElement>> features;
  size_t found = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TAreaCollection* layer = makeLayer(features);
    state.ResumeTiming();
    runOurs(layer);
    state.PauseTiming();
    found = gone(features).size();
    DestroyElement(layer);
    state.ResumeTiming();
  }
  state.counters["duplicates"] = static_cast<double>(found);
}
BENCHMARK(BM_FreeDuplicateGeometryAreas)->Unit(benchmark::kMillisecond)->Repetitions(3);

void BM_GeosPreparedContainsProperly(benchmark::State& state) {
  size_t found = 0;
  for (auto _ : state) found = runPeer().size();
  state.counters["duplicates"] = static_cast<double>(found);
}
BENCHMARK(BM_GeosPreparedContainsProperly)->Unit(benchmark::kMillisecond)->Repetitions(3);

} // namespace
} // namespace kuv

int main(int argc, char** argv) {
  std::vector<kuv::TElementRef<kuv::TElement>> features;
  kuv::TAreaCollection* layer = kuv::makeLayer(features);
  kuv::runOurs(layer);
  const std::set<int> ours = kuv::gone(features);
  kuv::DestroyElement(layer);
  const std::set<int> peer = kuv::runPeer();
  std::printf("duplicates: ours %zu, peer %zu\n", ours.size(), peer.size());
  if (ours != peer || ours.size() != static_cast<size_t>(kuv::kRepeats)) {
    std::fprintf(stderr, "the clean-up and the peer find different duplicates\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
