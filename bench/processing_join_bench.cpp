// Joining lines at pseudo-nodes over a grid of 300 x 300 cells of 100 m whose every cell side is
// cut in three (541,800 pieces), against GEOS merging the same lines. Before the times, both
// sides run once and their lines are compared (count, rings, total length).
#include "bench/bench_support.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/register_classes.h"
#include "model/worlds.h"
#include "network/pseudo_node_joining.h"
#include "network/register_classes.h"
#include "platform/application.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

using JoinBenchPoints = std::vector<std::pair<double, double>>;
using JoinBenchLines = std::vector<JoinBenchPoints>;

constexpr double kCell = 100;

// 300 cells a side; KUV_JOIN_BENCH_CELLS sets another count for trials.
const int kCells = [] {
  const char* text = std::getenv("KUV_JOIN_BENCH_CELLS");
  // atoi yields 0 for text that does not begin with a number, so an unset, empty, zero or negative
  // setting falls back to 300. A setting of 2 gives 6 * 2 * 3 = 36 pieces.
  const int cells = text ? std::atoi(text) : 0;
  return cells > 0 ? cells : 300;
}();

// Every cell side cut in three two-point pieces.
const JoinBenchLines& pieces() {
  static const JoinBenchLines lines = [] {
    JoinBenchLines result;
    result.reserve(static_cast<size_t>(6) * kCells * (kCells + 1));
    // The end of one piece and the start of the next come from the same expression with the same
    // integer, so their coordinates are identical to the last bit and the pieces really meet. From
    // 0 to 100 the cuts fall at 0, 33.33, 66.67 and 100.
    auto side = [&](double x0, double y0, double dx, double dy) {
      for (int k = 0; k < 3; ++k)
        result.push_back(
            {{x0 + dx * k / 3, y0 + dy * k / 3}, {x0 + dx * (k + 1) / 3, y0 + dy * (k + 1) / 3}});
    };
    // j numbers the kCells + 1 grid lines and i the sides along one of them; swapping them for the
    // vertical call draws every side once, although inner sides belong to two cells.
    for (int j = 0; j <= kCells; ++j)
      for (int i = 0; i < kCells; ++i) {
        side(i * kCell, j * kCell, kCell, 0);
        side(j * kCell, i * kCell, 0, kCell);
      }
    return result;
  }();
  return lines;
}

struct JoinResult {
  size_t count = 0;
  size_t rings = 0;
  double length = 0;
};

// The local static makes the setup run once however often this is called. It has to come before
// the first kuvRun, and joinChecked sees to that.
void session() {
  static const bool ready = [] {
    kuv::RegisterModelClasses();
    kuv::RegisterGeometryClasses();
    kuv::RegisterNetworkClasses();
    kuv::SetMainThread();
    auto* world = new kuv::TWorld;
    kuv::SetWorld(world);
    world->AttachToApplication();
    return true;
  }();
  (void)ready;
}

// A caller with a state hands the timer over paused and gets it back paused; it runs only during
// DoIt, so building, measuring and freeing the lines stay out of the time. The joined lines are
// read back from the input layer itself, so each run needs a fresh one.
JoinResult kuvRun(benchmark::State* state) {
  auto* layer = new kuv::TPolyLineString;
  for (const JoinBenchPoints& p : pieces()) {
    auto* line = new kuv::TPolyLineElement;
    for (auto [x, y] : p) line->AddXY(x, y);
    layer->AddAndUpdateRect(line);
  }
  auto* tool = new kuv::TJoinSimpleLines;
  tool->SetInput(layer);
  if (state) state->ResumeTiming();
  tool->DoIt();
  if (state) state->PauseTiming();
  JoinResult r;
  for (kuv::TElement* e : layer->Elements()) {
    auto* line = static_cast<kuv::TPolyLineElement*>(e);
    ++r.count;
    r.length += line->GetLength();
    const int last = line->GetCoordsCount() - 1;
    r.rings += line->GetX(0) == line->GetX(last) && line->GetY(0) == line->GetY(last);
  }
  delete tool;
  delete layer;
  kuv::ProcessMessages();
  return r;
}

JoinResult geosRun(benchmark::State* state) {
  GEOSContextHandle_t ctx = GEOS_init_r();
  std::vector<GEOSGeometry*> geoms;
  geoms.reserve(pieces().size());
  for (const JoinBenchPoints& p : pieces()) {
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(ctx, static_cast<unsigned>(p.size()), 2);
    for (unsigned i = 0; i < p.size(); ++i)
      GEOSCoordSeq_setXY_r(ctx, s, i, p[i].first, p[i].second);
    geoms.push_back(GEOSGeom_createLineString_r(ctx, s));
  }
  // The collection takes over the line strings, so destroying it later frees them too.
  GEOSGeometry* all = GEOSGeom_createCollection_r(ctx, GEOS_MULTILINESTRING, geoms.data(),
                                                  static_cast<unsigned>(geoms.size()));
  if (state) state->ResumeTiming();
  GEOSGeometry* merged = GEOSLineMerge_r(ctx, all);
  if (state) state->PauseTiming();
  JoinResult r;
  for (int i = 0; i < GEOSGetNumGeometries_r(ctx, merged); ++i) {
    // This pointer belongs to the merged geometry and must not be destroyed by itself.
    const GEOSGeometry* g = GEOSGetGeometryN_r(ctx, merged, i);
    double length = 0;
    GEOSLength_r(ctx, g, &length);
    ++r.count;
    r.length += length;
    r.rings += GEOSisClosed_r(ctx, g) == 1;
  }
  GEOSGeom_destroy_r(ctx, merged);
  GEOSGeom_destroy_r(ctx, all);
  GEOS_finish_r(ctx);
  return r;
}

bool joinChecked() {
  static const bool same = [] {
    session();
    const JoinResult k = kuvRun(nullptr), g = geosRun(nullptr);
    // On the full grid two lines meet only at the cut points and the four corners, so the 180,600
    // sides should merge into 180,596 lines with no ring, 18,060,000 m in all. Lengths are summed
    // in different orders, hence the tolerance.
    const bool equal =
        k.count == g.count && k.rings == g.rings && std::fabs(k.length - g.length) < 1e-3;
    std::printf("%zu pieces: %zu lines (%zu rings), %.3f m here; %zu lines (%zu rings), %.3f m "
                "by GEOS%s\n",
                pieces().size(), k.count, k.rings, k.length, g.count, g.rings, g.length,
                equal ? "" : "  DIFFERENT");
    return equal;
  }();
  return same;
}

void BM_JoinSimpleLines(benchmark::State& state) {
  if (!joinChecked()) return state.SkipWithError("the lines differ from GEOS's");
  for (auto _ : state) {
    // The library enters the loop body with the timer running, while geosRun and kuvRun expect it
    // paused; the matching resume restores the state the next round starts from.
    state.PauseTiming();
    kuvRun(&state);
    state.ResumeTiming();
  }
}
// The iteration count is fixed because the library otherwise repeats until enough timed seconds
// add up, and the untimed building of the layer would be repeated with it.
BENCHMARK(BM_JoinSimpleLines)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GeosLineMerge(benchmark::State& state) {
  if (!joinChecked()) return state.SkipWithError("the lines differ from GEOS's");
  for (auto _ : state) {
    state.PauseTiming();
    geosRun(&state);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_GeosLineMerge)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
