// The layer area editor's activation over a line layer of 100,000 stands (a grid of 400 x 250
// cells of 40 m whose nodes are shifted a little and whose sides bend at two inner vertices):
// building the areas of the lines in view, beside GEOS polygonizing the same lines. Before the
// times both are run once and their areas compared (count and sum); both are warm.
#include "bench/bench_support.h"
#include "drawing/bitmap_devices.h"
#include "drawing/page.h"
#include "editing/area_editors.h"
#include "editing/register_classes.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "geometry/tests/geos_faces.h"
#include "model/register_classes.h"
#include "model/technologies.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/graphics/bitmap.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

using kuv::test::LinePoints;

constexpr int kAreaColumns = 400;
constexpr int kAreaRows = 250;
constexpr double kAreaCell = 40;

// A fixed shift in [-range, range] for a pair of indices.
double areaJitter(int i, int j, int salt, double range) {
  uint32_t h = static_cast<uint32_t>(i) * 73856093u ^ static_cast<uint32_t>(j) * 19349663u ^
               static_cast<uint32_t>(salt) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return (static_cast<double>(h % 20001) / 10000.0 - 1.0) * range;
}

std::pair<double, double> areaNode(int i, int j) {
  return {i * kAreaCell + areaJitter(i, j, 1, 6), j * kAreaCell + areaJitter(i, j, 2, 6)};
}

// A side from node to node with two inner vertices pushed off the straight line.
LinePoints areaSide(int i0, int j0, int i1, int j1, int salt) {
  auto [x0, y0] = areaNode(i0, j0);
  auto [x1, y1] = areaNode(i1, j1);
  LinePoints side{{x0, y0}};
  for (int k = 1; k <= 2; ++k) {
    const double t = k / 3.0;
    side.emplace_back(x0 + (x1 - x0) * t + areaJitter(i0 * 7 + k, j0, salt, 3),
                      y0 + (y1 - y0) * t + areaJitter(i0, j0 * 7 + k, salt + 1, 3));
  }
  side.emplace_back(x1, y1);
  return side;
}

const std::vector<LinePoints>& areaLines() {
  static const std::vector<LinePoints> lines = [] {
    std::vector<LinePoints> made;
    for (int j = 0; j <= kAreaRows; ++j)
      for (int i = 0; i < kAreaColumns; ++i) made.push_back(areaSide(i, j, i + 1, j, 3));
    for (int i = 0; i <= kAreaColumns; ++i)
      for (int j = 0; j < kAreaRows; ++j) made.push_back(areaSide(i, j, i, j + 1, 5));
    return made;
  }();
  return lines;
}

struct AreaScene {
  kuv::TWorld* world = new kuv::TWorld;
  kuv::TPolyLineCollection* lines = new kuv::TPolyLineCollection;
  kuv::TAreaCollection* old = new kuv::TAreaCollection;
  kuv::TBitmap bitmap{1000, 700};
  kuv::TBitmapDevice* device = new kuv::TBitmapDevice;
  kuv::TTechnology* window = new kuv::TTechnology;
  kuv::TPolyLineAreaEditorNoFrame* editor = new kuv::TPolyLineAreaEditorNoFrame;

  AreaScene() {
    kuv::RegisterModelClasses();
    kuv::RegisterGeometryClasses();
    kuv::RegisterEditingClasses();
    kuv::SetMainThread();
    kuv::SetWorld(world);
    world->AttachToApplication();
    world->SetMainTool(new kuv::TTechnology);
    lines->SetName("LIN");
    old->SetName("OLD");
    world->GetObjectModel()->AddElement(lines);
    world->GetObjectModel()->AddElement(old);
    for (const LinePoints& points : areaLines()) {
      auto* line = new kuv::TPolyLineElement;
      for (auto [x, y] : points) line->AddXY(x, y);
      line->RecalculateRect();
      auto* feature = new kuv::TGeometryElement;
      feature->SetGeometry(line);
      lines->AddAndUpdateRect(feature);
    }
    bitmap.Clear(kuv::clWhite);
    device->SetBitmap(&bitmap);
    // The whole grid in view, with a margin.
    kuv::TDoubleRect all;
    all.MinX = -50;
    all.MinY = -50;
    all.MaxX = kAreaColumns * kAreaCell + 50;
    all.MaxY = kAreaRows * kAreaCell + 50;
    device->GetProjection()->ChangeProjectionByRect(all, device->GetPage());
    world->GetObjectModel()->AddElement(window);
    window->AddElement(editor);
    editor->SetDevice(device);
    editor->SetLinesLevel("ObjectModel.LIN");
    editor->SetOldAreasLevel("ObjectModel.OLD");
  }

  // Activates the editor; the areas of the previous activation go first, untimed.
  void activate(benchmark::State* state) {
    editor->SetNewAreas(nullptr);
    kuv::ProcessMessages();
    if (state) state->ResumeTiming();
    editor->On_Activate();
    if (state) state->PauseTiming();
  }
};

AreaScene& areaScene() {
  static AreaScene* s = new AreaScene; // lives for the whole run
  return *s;
}

struct AreaTotals {
  size_t count = 0;
  double sum = 0;
};

AreaTotals kuvAreas() {
  AreaTotals t;
  if (kuv::TEntity* areas = areaScene().editor->GetNewAreas())
    for (kuv::TElement* e : areas->Elements()) {
      ++t.count;
      t.sum += std::fabs(static_cast<kuv::TAreaElement*>(e)->GetArea());
    }
  return t;
}

// GEOS over line strings of the same lines, made before the clock starts.
AreaTotals geosRun(benchmark::State* state) {
  GEOSContextHandle_t ctx = GEOS_init_r();
  std::vector<GEOSGeometry*> geoms = kuv::test::GeosLines(ctx, areaLines());
  if (state) state->ResumeTiming();
  GEOSGeometry* polygons = kuv::test::GeosPolygonize(ctx, geoms);
  if (state) state->PauseTiming();
  AreaTotals t;
  for (double a : kuv::test::GeosPolygonAreas(ctx, polygons)) {
    ++t.count;
    t.sum += a;
  }
  for (GEOSGeometry* g : geoms) GEOSGeom_destroy_r(ctx, g);
  GEOS_finish_r(ctx);
  return t;
}

bool areasChecked() {
  static const bool same = [] {
    areaScene().activate(nullptr);
    const AreaTotals here = kuvAreas();
    const AreaTotals geos = geosRun(nullptr);
    const bool equal = here.count == geos.count && std::fabs(here.sum - geos.sum) < 1;
    std::printf("%zu areas, %.1f m2 here; %zu areas, %.1f m2 by GEOS%s\n", here.count, here.sum,
                geos.count, geos.sum, equal ? "" : "  DIFFERENT");
    return equal;
  }();
  return same;
}

void BM_AreaEditorActivation(benchmark::State& state) {
  if (!areasChecked()) return state.SkipWithError("the areas differ from GEOS's");
  for (auto _ : state) {
    state.PauseTiming();
    areaScene().activate(&state);
    state.ResumeTiming();
  }
  state.counters["areas"] = static_cast<double>(kuvAreas().count);
}
BENCHMARK(BM_AreaEditorActivation)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GeosPolygonizeSameLines(benchmark::State& state) {
  if (!areasChecked()) return state.SkipWithError("the areas differ from GEOS's");
  for (auto _ : state) {
    state.PauseTiming();
    geosRun(&state);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_GeosPolygonizeSameLines)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
