// The check technology with the vertex-angle, segment-length and label-point checks over 100,000
// areas of 8 vertices (1 % with a spike folded back onto itself), beside GEOS validating the same
// polygons. Before the times, both sides must find the same failing polygons.
#include "bench/bench_support.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/register_classes.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "processing/checks/check_framework.h"
#include "processing/checks/geometric_checks.h"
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

struct Shape {
  Ring outer;
  double cx, cy;
  bool spiked;
};

// Star-shaped octagons on a grid of 100 m cells, each vertex at its own
// distance from the centre; every 100th has, after its third vertex, a spike
// that runs out 30 m and back to that vertex (a zero angle at its tip, a
// self-touching ring for GEOS).
const std::vector<Shape>& shapes() {
  static const std::vector<Shape> all = [] {
    bench::TUnitRandom random(20261216);
    std::vector<Shape> result(kAreas);
    const int perRow = static_cast<int>(std::sqrt(double(kAreas))) + 1;
    for (int i = 0; i < kAreas; ++i) {
      Shape& s = result[static_cast<size_t>(i)];
      s.cx = (i % perRow) * kCell + kCell / 2;
      s.cy = (i / perRow) * kCell + kCell / 2;
      s.spiked = i % 100 == 37;
      for (int k = 0; k < kVertices; ++k) {
        // Clockwise, as the areas of the system run.
        const double angle = -2 * M_PI * (k + 0.4 * random()) / kVertices;
        const double r = 20 + 25 * random();
        s.outer.push_back({s.cx + r * std::cos(angle), s.cy + r * std::sin(angle)});
        if (s.spiked && k == 2) {
          const auto [x, y] = s.outer.back();
          s.outer.push_back({x + 30 * std::cos(angle), y + 30 * std::sin(angle)});
          s.outer.push_back({x, y});
        }
      }
    }
    return result;
  }();
  return all;
}

struct Ours {
  Ours() {
    RegisterModelClasses();
    RegisterProcessingClasses();
    SetMainThread();
    world = new TWorld;
    SetWorld(world);
    world->AttachToApplication();
    layer = new TAreaCollection;
    for (const Shape& s : shapes()) {
      auto* area = new TAreaElement;
      for (auto [x, y] : s.outer) area->AddXY(x, y);
      area->SetAbsRefX(s.cx);
      area->SetAbsRefY(s.cy);
      auto* feature = new TGeometryElement;
      feature->SetGeometry(area);
      layer->AddElement(feature);
    }
  }
  TWorld* world;
  TAreaCollection* layer;
};

Ours& ours() {
  static Ours o;
  return o;
}

// One run of the technology with its three checks; the indexes of the
// features that got an error element.
std::set<int> checkAll(bool collect) {
  auto* technology = new TCheckAndCreateErrorElements;
  technology->SetNoProgress(true);
  technology->SetComment("bench");
  auto* angles = new TCheckPolyAngle;
  angles->SetName("ANGLES");
  angles->SetMinValue(0.01);
  angles->SetMaxValue(M_PI + 1);
  auto* lengths = new TCheckPolyDistance;
  lengths->SetName("LENGTHS");
  lengths->SetMinValue(0.5);
  lengths->SetMaxValue(1e9);
  auto* inside = new TCheckAreaPointInside;
  inside->SetName("INSIDE");
  technology->AddTool(angles);
  technology->AddTool(lengths);
  technology->AddTool(inside);
  technology->SetInput(ours().layer);
  technology->DoIt();
  std::set<int> failing;
  if (collect) {
    TEntity* layer = ours().layer;
    for (int i = 0; i < layer->Count(); ++i) {
      TGeometry* g = static_cast<TGeometryElement*>(layer->At(i))->GetGeometry();
      for (int k = 0; k < g->GetOwnersCount(); ++k)
        if (As<TErrorGeometryElement>(g->GetOwnerEntity(k))) failing.insert(i);
    }
  }
  DestroyElement(technology);
  return failing;
}

struct Peer {
  Peer() {
    context = GEOS_init_r();
    for (const Shape& s : shapes()) {
      GEOSCoordSequence* sequence =
          GEOSCoordSeq_create_r(context, static_cast<unsigned>(s.outer.size() + 1), 2);
      for (size_t i = 0; i <= s.outer.size(); ++i) {
        const auto [x, y] = s.outer[i % s.outer.size()];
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

std::set<int> validateAll(bool collect) {
  Peer& p = peer();
  std::set<int> failing;
  for (size_t i = 0; i < p.polygons.size(); ++i) {
    char* reason = nullptr;
    GEOSGeometry* location = nullptr;
    const char valid = GEOSisValidDetail_r(p.context, p.polygons[i], 0, &reason, &location);
    if (valid != 1 && collect) failing.insert(static_cast<int>(i));
    GEOSFree_r(p.context, reason);
    GEOSGeom_destroy_r(p.context, location);
  }
  return failing;
}

// Both sides find the same failing polygons: the spiked ones.
bool sameFindings() {
  static const bool same = [] {
    std::set<int> spiked;
    for (int i = 0; i < kAreas; ++i)
      if (shapes()[static_cast<size_t>(i)].spiked) spiked.insert(i);
    const std::set<int> mine = checkAll(true), theirs = validateAll(true);
    std::printf("failing: %zu spiked, %zu by the checks, %zu by GEOS\n", spiked.size(), mine.size(),
                theirs.size());
    return mine == spiked && theirs == spiked;
  }();
  return same;
}

void BM_CheckAndCreateErrorElements(benchmark::State& state) {
  if (!sameFindings()) return state.SkipWithError("the two sides find different polygons");
  for (auto _ : state) checkAll(false);
  ProcessMessages();
}
BENCHMARK(BM_CheckAndCreateErrorElements)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_GeosIsValidDetail(benchmark::State& state) {
  if (!sameFindings()) return state.SkipWithError("the two sides find different polygons");
  for (auto _ : state) validateAll(false);
}
BENCHMARK(BM_GeosIsValidDetail)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace
} // namespace kuv
