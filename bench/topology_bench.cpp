// Areas from lines over a grid of 300 x 300 cells of 100 m, against GEOS doing the same work:
// (a) areas from clean two-point lines against polygonizing them; (b) cleaning and areas from
// the grid's long overshooting lines against noding and polygonizing them. Before the times,
// each pair is run once and its areas compared (count and sum).
#include "bench/bench_support.h"
#include "geometry/areas_from_lines.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "geometry/tests/geos_faces.h"
#include "model/register_classes.h"
#include "model/worlds.h"
#include "platform/application.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using kuv::test::LinePoints;
using Lines = std::vector<LinePoints>;

constexpr double kCell = 100;

// 300 cells a side; KUV_TOPOLOGY_BENCH_CELLS sets another count for trials.
const int kCells = [] {
  const char* text = std::getenv("KUV_TOPOLOGY_BENCH_CELLS");
  const int cells = text ? std::atoi(text) : 0;
  return cells > 0 ? cells : 300;
}();

// Every cell side as a line of its own: 2 x 300 x 301 lines.
const Lines& cellSides() {
  static const Lines lines = [] {
    Lines result;
    for (int j = 0; j <= kCells; ++j)
      for (int i = 0; i < kCells; ++i) {
        result.push_back({{i * kCell, j * kCell}, {(i + 1) * kCell, j * kCell}});
        result.push_back({{j * kCell, i * kCell}, {j * kCell, (i + 1) * kCell}});
      }
    return result;
  }();
  return lines;
}

// The grid's 602 long lines, each overshooting by 5 cm at both ends.
const Lines& gridLines() {
  static const Lines lines = [] {
    Lines result;
    const double end = kCells * kCell + 0.05;
    for (int j = 0; j <= kCells; ++j) {
      result.push_back({{-0.05, j * kCell}, {end, j * kCell}});
      result.push_back({{j * kCell, -0.05}, {j * kCell, end}});
    }
    return result;
  }();
  return lines;
}

struct Result {
  size_t count = 0;
  double sum = 0;
};

class Session {
public:
  Session() {
    kuv::RegisterModelClasses();
    kuv::RegisterGeometryClasses();
    kuv::SetMainThread();
    world = new kuv::TWorld;
    kuv::SetWorld(world);
    world->AttachToApplication();
  }
  kuv::TWorld* world;
};

void session() { static Session s; }

kuv::TPolyLineString* layerOf(const Lines& lines) {
  auto* layer = new kuv::TPolyLineString;
  for (const LinePoints& points : lines) {
    auto* line = new kuv::TPolyLineElement;
    for (auto [x, y] : points) line->AddXY(x, y);
    layer->AddAndUpdateRect(line);
  }
  return layer;
}

Result resultOf(kuv::TEntity* list) {
  Result r;
  if (!list) return r;
  for (kuv::TElement* e : list->Elements()) {
    ++r.count;
    r.sum += static_cast<kuv::TAreaElement*>(e)->GetArea();
  }
  return r;
}

// Runs a tool over a fresh layer of the lines; only the tool's run is timed.
template <class Tool> Result kuvRun(const Lines& lines, benchmark::State* state) {
  kuv::TPolyLineString* layer = layerOf(lines);
  auto* tool = new Tool;
  tool->SetInput(layer);
  if (state) state->ResumeTiming();
  tool->DoIt();
  if (state) state->PauseTiming();
  auto* list = kuv::As<kuv::TEntity>(tool->GetOutput());
  Result r = resultOf(list);
  delete list;
  delete tool;
  delete layer;
  kuv::ProcessMessages();
  return r;
}

Result geosRun(const Lines& lines, bool node, benchmark::State* state) {
  GEOSContextHandle_t ctx = GEOS_init_r();
  std::vector<GEOSGeometry*> geoms = kuv::test::GeosLines(ctx, lines);
  if (state) state->ResumeTiming();
  GEOSGeometry* polygons =
      node ? kuv::test::GeosNodeAndPolygonize(ctx, geoms) : kuv::test::GeosPolygonize(ctx, geoms);
  if (state) state->PauseTiming();
  std::vector<double> areas = kuv::test::GeosPolygonAreas(ctx, polygons);
  for (GEOSGeometry* g : geoms) GEOSGeom_destroy_r(ctx, g);
  GEOS_finish_r(ctx);
  Result r;
  r.count = areas.size();
  for (double a : areas) r.sum += a;
  return r;
}

// Both sides once: the same number of areas and the same total.
bool sameResults(const char* name, Result kuv, Result geos) {
  const bool same = kuv.count == geos.count && std::fabs(kuv.sum - geos.sum) < 1;
  std::printf("%s: %zu areas, %.1f m2 here; %zu areas, %.1f m2 by GEOS%s\n", name, kuv.count,
              kuv.sum, geos.count, geos.sum, same ? "" : "  DIFFERENT");
  return same;
}

bool cleanChecked() {
  static const bool same = [] {
    session();
    return sameResults("clean sides", kuvRun<kuv::TAreasFromClearLines>(cellSides(), nullptr),
                       geosRun(cellSides(), false, nullptr));
  }();
  return same;
}

bool gridChecked() {
  static const bool same = [] {
    session();
    return sameResults("long lines", kuvRun<kuv::TCreateAreasFromLinesTool>(gridLines(), nullptr),
                       geosRun(gridLines(), true, nullptr));
  }();
  return same;
}

void BM_AreasFromClearLines(benchmark::State& state) {
  if (!cleanChecked()) return state.SkipWithError("the areas differ from GEOS's");
  for (auto _ : state) {
    state.PauseTiming();
    kuvRun<kuv::TAreasFromClearLines>(cellSides(), &state);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AreasFromClearLines)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GeosPolygonize(benchmark::State& state) {
  if (!cleanChecked()) return state.SkipWithError("the areas differ from GEOS's");
  for (auto _ : state) {
    state.PauseTiming();
    geosRun(cellSides(), false, &state);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_GeosPolygonize)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CreateAreasFromLines(benchmark::State& state) {
  if (!gridChecked()) return state.SkipWithError("the areas differ from GEOS's");
  for (auto _ : state) {
    state.PauseTiming();
    kuvRun<kuv::TCreateAreasFromLinesTool>(gridLines(), &state);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CreateAreasFromLines)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GeosNodeAndPolygonize(benchmark::State& state) {
  if (!gridChecked()) return state.SkipWithError("the areas differ from GEOS's");
  for (auto _ : state) {
    state.PauseTiming();
    geosRun(gridLines(), true, &state);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_GeosNodeAndPolygonize)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
