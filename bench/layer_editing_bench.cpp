// The layer line editor over a layer of 100,000 lines of 30 vertices: the level and snap trees
// built at activation beside a GEOS STRtree build of the same lines (and beside two of them, the
// previous two freed, as activation builds two and frees two); single mouse moves while
// picking (hover pick) and while editing (cursor tracking and snap), median and 99th
// percentile, beside GEOS STRtree nearest queries at the same points.
#include "bench/bench_support.h"
#include "bench/random_lines.h"
#include "drawing/bitmap_devices.h"
#include "drawing/input_events.h"
#include "drawing/page.h"
#include "editing/layer_line_editor.h"
#include "editing/register_classes.h"
#include "editing/snapping.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/register_classes.h"
#include "model/technologies.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/graphics/bitmap.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

constexpr int kLayerLines = 100'000;
constexpr int kLayerVertices = 30;
constexpr int kLayerPoints = 4'000;
constexpr double kLayerSide = 10'000;
constexpr double kLayerStep = 5;
constexpr double kLayerMetresPerPixel = 0.5;

using LayerLine = kuv::bench::TRandomLine;

const std::vector<LayerLine>& layerLines() {
  static const std::vector<LayerLine> made =
      kuv::bench::MakeRandomWalkLines(kLayerLines, kLayerVertices, kLayerSide, kLayerStep, 4242);
  return made;
}

const std::vector<std::pair<int, int>>& layerPixels() {
  static const std::vector<std::pair<int, int>> made =
      kuv::bench::MakeRandomPixels(kLayerPoints, 1000, 800, 777);
  return made;
}

struct LayerScene {
  kuv::TWorld* world = new kuv::TWorld;
  kuv::TPolyLineCollection* layer = new kuv::TPolyLineCollection;
  kuv::TBitmap bitmap{1000, 800};
  kuv::TBitmapDevice* device = new kuv::TBitmapDevice;
  kuv::TTechnology* window = new kuv::TTechnology;
  kuv::TPolyLineEditorNoFrame* editor = new kuv::TPolyLineEditorNoFrame;
  kuv::TPointLineSnapTool* snap = new kuv::TPointLineSnapTool;

  LayerScene() {
    kuv::RegisterModelClasses();
    kuv::RegisterGeometryClasses();
    kuv::RegisterEditingClasses();
    kuv::SetMainThread();
    kuv::SetWorld(world);
    world->AttachToApplication();
    world->SetMainTool(new kuv::TTechnology);
    layer->SetName("LIN");
    world->GetObjectModel()->AddElement(layer);
    for (const LayerLine& l : layerLines()) {
      auto* line = new kuv::TPolyLineElement;
      for (size_t i = 0; i < l.xy.size(); i += 2) line->AddXY(l.xy[i], l.xy[i + 1]);
      line->RecalculateRect();
      auto* feature = new kuv::TGeometryElement;
      feature->SetGeometry(line);
      layer->AddAndUpdateRect(feature);
    }
    bitmap.Clear(kuv::clWhite);
    device->SetBitmap(&bitmap);
    device->GetProjection()->ChangeProjection({kLayerSide / 2, kLayerSide / 2},
                                              device->GetPage()->GetHRes() * kLayerMetresPerPixel,
                                              device->GetPage());
    world->GetObjectModel()->AddElement(window);
    window->AddElement(editor);
    editor->SetDevice(device);
    snap->SetSnapToLine(true);
    snap->SetSnapToLinePoint(true);
    snap->SetSnapToLineBody(true);
    snap->SetSnapDistance(5);
    editor->SetSnapTool(snap);
    editor->SetPixelTolerance(5);
    editor->SetLevelName("ObjectModel.LIN");
    editor->SetSnapLevels("ObjectModel.LIN");
  }
};

LayerScene& layerScene() {
  static LayerScene* s = new LayerScene; // lives for the whole run
  return *s;
}

template <class Event> void timeLayerEvents(benchmark::State& state, Event event) {
  std::vector<double> ms;
  size_t i = 0;
  for (auto _ : state) {
    const auto& [x, y] = layerPixels()[i++ % layerPixels().size()];
    const auto t0 = std::chrono::steady_clock::now();
    event(x, y);
    kuv::ProcessMessages();
    ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

void deliverToLayerEditor(int32_t number, int x, int y, kuv::TMouseButton button = kuv::mbLeft) {
  LayerScene& s = layerScene();
  kuv::TNelpaMessage* m =
      kuv::TNelpaMouseEvent::CreateAll(number, s.window, s.editor, 0, button, x, y, true);
  bool handled = false;
  s.editor->HandleMessage(m, handled);
  kuv::DestroyElement(m);
}

void BM_LayerActivation(benchmark::State& state) {
  LayerScene& s = layerScene();
  for (auto _ : state) {
    state.PauseTiming();
    s.editor->On_DeActivate();
    kuv::ProcessMessages();
    state.ResumeTiming();
    s.editor->On_Activate(); // both trees built anew, the earlier ones freed
    kuv::ProcessMessages();
  }
}
BENCHMARK(BM_LayerActivation)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_LayerHoverSelect(benchmark::State& state) {
  LayerScene& s = layerScene();
  if (!s.editor->GetActive()) s.editor->On_Activate();
  int64_t hits = 0;
  timeLayerEvents(state, [&](int x, int y) {
    deliverToLayerEditor(kuv::tm_MouseMove, x, y);
    hits += s.editor->GetCursorIndex() == 0;
  });
  state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_LayerHoverSelect)->Iterations(kLayerPoints)->Unit(benchmark::kMillisecond);

void BM_LayerHoverEdit(benchmark::State& state) {
  LayerScene& s = layerScene();
  if (!s.editor->GetActive()) s.editor->On_Activate();
  // Picks the first line under one of the points, then tracks the cursor while editing.
  for (const auto& [x, y] : layerPixels()) {
    deliverToLayerEditor(kuv::tm_MouseMove, x, y);
    if (s.editor->GetCursorIndex() != 0) continue;
    deliverToLayerEditor(kuv::tm_MouseUp, x, y);
    break;
  }
  timeLayerEvents(state, [](int x, int y) { deliverToLayerEditor(kuv::tm_MouseMove, x, y); });
  state.counters["editing"] = s.editor->GetEditorStatus() == kuv::gesEdit;
}
BENCHMARK(BM_LayerHoverEdit)->Iterations(kLayerPoints)->Unit(benchmark::kMillisecond);

struct LayerGeos {
  GEOSContextHandle_t ctx = GEOS_init_r();
  std::vector<GEOSGeometry*> geometries;
  std::vector<GEOSGeometry*> queries;

  LayerGeos() {
    for (const LayerLine& l : layerLines()) {
      GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx, kLayerVertices, 2);
      for (int v = 0; v < kLayerVertices; ++v)
        GEOSCoordSeq_setXY_r(ctx, seq, v, l.xy[2 * v], l.xy[2 * v + 1]);
      geometries.push_back(GEOSGeom_createLineString_r(ctx, seq));
    }
    kuv::TPageProjection* p = layerScene().device->GetProjection();
    for (auto [x, y] : layerPixels())
      queries.push_back(GEOSGeom_createPointFromXY_r(ctx, p->GetModelX(x), p->GetModelY(y)));
  }
  GEOSSTRtree* build() {
    GEOSSTRtree* tree = GEOSSTRtree_create_r(ctx, 10);
    for (GEOSGeometry* g : geometries) GEOSSTRtree_insert_r(ctx, tree, g, g);
    GEOSSTRtree_nearest_r(ctx, tree, queries[0]); // builds the tree
    return tree;
  }
};

LayerGeos& layerGeos() {
  static LayerGeos* g = new LayerGeos;
  return *g;
}

void BM_LayerGeosSTRtreeBuild(benchmark::State& state) {
  LayerGeos& g = layerGeos();
  for (auto _ : state) GEOSSTRtree_destroy_r(g.ctx, g.build());
}
BENCHMARK(BM_LayerGeosSTRtreeBuild)->Iterations(3)->Unit(benchmark::kMillisecond);

// What activation does in tree builds: two trees of the lines (the level and the snap tree), the
// two of the previous activation freed inside the timing.
void BM_LayerGeosTwoSTRtreesBuild(benchmark::State& state) {
  LayerGeos& g = layerGeos();
  GEOSSTRtree* trees[2] = {g.build(), g.build()};
  for (auto _ : state)
    for (GEOSSTRtree*& tree : trees) {
      GEOSSTRtree_destroy_r(g.ctx, tree);
      tree = g.build();
    }
  for (GEOSSTRtree* tree : trees) GEOSSTRtree_destroy_r(g.ctx, tree);
}
BENCHMARK(BM_LayerGeosTwoSTRtreesBuild)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_LayerGeosNearest(benchmark::State& state) {
  LayerGeos& g = layerGeos();
  static GEOSSTRtree* tree = g.build();
  std::vector<double> ms;
  size_t i = 0;
  for (auto _ : state) {
    GEOSGeometry* q = g.queries[i++ % g.queries.size()];
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(GEOSSTRtree_nearest_r(g.ctx, tree, q));
    ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}
BENCHMARK(BM_LayerGeosNearest)->Iterations(kLayerPoints)->Unit(benchmark::kMillisecond);

} // namespace
