// The generalisation of 100,000 lines of 100 vertices (noisy contours: a wandering course with
// jitter, about two thirds of the vertices removed) beside GEOS simplifying the same lines with
// GEOSSimplify_r at the same tolerance. The rules differ (a walk back from the end against
// Douglas-Peucker), so before the times our result is checked against a plain reading of our
// rule on arrays, and the share of vertices each side removes is printed; the program ends with
// a failure when the result differs.
#include "bench/bench_support.h"

#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "processing/lines/generalize_lines.h"
#include "processing/register_classes.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace kuv {
namespace {

constexpr int kLines = 100000;
constexpr int kVertices = 100;
constexpr double kTolerance = 0.16;

using Points = std::vector<std::pair<double, double>>;

const std::vector<Points>& lines() {
  static const std::vector<Points> all = [] {
    bench::TUnitRandom random(20261218);
    std::vector<Points> result(kLines);
    for (int i = 0; i < kLines; ++i) {
      double x = (i % 300) * 150.0, y = (i / 300) * 150.0, heading = 2 * M_PI * random();
      for (int k = 0; k < kVertices; ++k) {
        result[i].push_back({x + 0.3 * (random() - 0.5), y + 0.3 * (random() - 0.5)});
        heading += 0.25 * (random() - 0.5);
        x += std::cos(heading);
        y += std::sin(heading);
      }
    }
    return result;
  }();
  return all;
}

// The rule on plain arrays: from the end back, the farthest vertex up to which
// every skipped vertex stays within the tolerance of the chord's line.
Points reference(const Points& p) {
  const int n = static_cast<int>(p.size());
  if (n < 3) return p;
  auto holds = [&](int from, int to) {
    const double dx = p[to].first - p[from].first, dy = p[to].second - p[from].second;
    const double length = std::hypot(dx, dy);
    for (int j = from + 1; j < to; ++j) {
      const double px = p[j].first - p[from].first, py = p[j].second - p[from].second;
      const double d = length > 0 ? std::abs(dx * py - dy * px) / length : std::hypot(px, py);
      if (!(d <= kTolerance)) return false;
    }
    return true;
  };
  std::vector<int> kept{n - 1};
  int anchor = n - 1;
  while (anchor > 0) {
    int k = anchor - 1;
    while (k - 1 >= 0 && holds(k - 1, anchor)) --k;
    kept.push_back(k);
    anchor = k;
  }
  Points result;
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) result.push_back(p[*it]);
  return result;
}

struct Ours {
  Ours() {
    RegisterProcessingClasses();
    SetMainThread();
    world = new TWorld;
    SetWorld(world);
    world->AttachToApplication();
  }
  TPolyLineCollection* build() {
    auto* layer = new TPolyLineCollection;
    for (const Points& p : lines()) {
      auto* line = new TPolyLineElement;
      for (auto [x, y] : p) line->AddXY(x, y);
      layer->AddElement(line);
    }
    return layer;
  }
  TWorld* world;
};

Ours& ours() {
  static Ours o;
  return o;
}

void generalize(TPolyLineCollection* layer) {
  auto* tool = new TGeneralizeLines;
  tool->SetNoProgress(true);
  tool->SetComment("bench");
  tool->SetTolerance(kTolerance);
  tool->SetInput(layer);
  tool->DoIt();
  DestroyElement(tool);
}

struct Peer {
  Peer() {
    context = GEOS_init_r();
    for (const Points& p : lines()) {
      GEOSCoordSequence* s = GEOSCoordSeq_create_r(context, kVertices, 2);
      for (unsigned i = 0; i < kVertices; ++i)
        GEOSCoordSeq_setXY_r(context, s, i, p[i].first, p[i].second);
      geometries.push_back(GEOSGeom_createLineString_r(context, s));
    }
  }
  GEOSContextHandle_t context;
  std::vector<GEOSGeometry*> geometries;
};

Peer& peer() {
  static Peer p;
  return p;
}

// The vertices GEOS keeps over all lines.
size_t runPeer() {
  Peer& p = peer();
  size_t kept = 0;
  for (GEOSGeometry* line : p.geometries) {
    GEOSGeometry* simple = GEOSSimplify_r(p.context, line, kTolerance);
    kept += static_cast<size_t>(GEOSGetNumCoordinates_r(p.context, simple));
    GEOSGeom_destroy_r(p.context, simple);
  }
  return kept;
}

void BM_GeneralizeLines(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    TPolyLineCollection* layer = ours().build();
    state.ResumeTiming();
    generalize(layer);
    state.PauseTiming();
    DestroyElement(layer);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_GeneralizeLines)->Unit(benchmark::kMillisecond)->Repetitions(3);

void BM_GeosSimplify(benchmark::State& state) {
  size_t kept = 0;
  for (auto _ : state) kept = runPeer();
  state.counters["kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_GeosSimplify)->Unit(benchmark::kMillisecond)->Repetitions(3);

} // namespace
} // namespace kuv

int main(int argc, char** argv) {
  using namespace kuv;
  TPolyLineCollection* layer = ours().build();
  generalize(layer);
  size_t kept = 0;
  bool same = true;
  for (int i = 0; i < layer->Count(); ++i) {
    auto* line = As<TPolyLineElement>(layer->At(i));
    Points got;
    for (int k = 0; k < line->GetCoordsCount(); ++k) got.push_back({line->GetX(k), line->GetY(k)});
    same = same && got == reference(lines()[static_cast<size_t>(i)]);
    kept += got.size();
  }
  DestroyElement(layer);
  const double all = double(kLines) * kVertices;
  std::printf("vertices removed: ours %.1f %%, GEOS %.1f %%\n", 100 * (1 - kept / all),
              100 * (1 - runPeer() / all));
  if (!same) {
    std::fprintf(stderr, "the generalised lines differ from the rule\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
