// A snapping polyline editor over 100,000 lines of 30 vertices: one mouse move (hit test, snap,
// cursor) and one drag step (snap circle, snap, XOR feedback) as the map window hands them on,
// with the median and 99th percentile of single events; one mouse move posted to the map window
// "GW" and routed by it to its active editor; and the snap query beside GEOS's STRtree nearest
// query on the same lines and points.
#include "bench/bench_support.h"
#include "bench/random_lines.h"
#include "drawing/bitmap_devices.h"
#include "drawing/input_events.h"
#include "drawing/page.h"
#include "editing/editor_window.h"
#include "editing/graphic_form.h"
#include "editing/polyline_editor.h"
#include "editing/register_classes.h"
#include "editing/snapping.h"
#include "geometry/geometry_elements.h"
#include "geometry/quad_tree.h"
#include "geometry/register_classes.h"
#include "model/register_classes.h"
#include "model/technologies.h"
#include "platform/application.h"
#include "platform/graphics/bitmap.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

constexpr int kLines = 100'000;
constexpr int kVertices = 30;
constexpr int kPoints = 4'000;
constexpr double kSide = 10'000;        // metres: the block the lines lie in
constexpr double kStep = 5;             // metres between vertices
constexpr double kMetresPerPixel = 0.5; // the view
constexpr double kSnapDistance = 5;

using Line = kuv::bench::TRandomLine;

const std::vector<Line>& lines() {
  static const std::vector<Line> made =
      kuv::bench::MakeRandomWalkLines(kLines, kVertices, kSide, kStep, 4242);
  return made;
}

// Page pixels of the 1000 x 800 view whose centre is the block's centre.
const std::vector<std::pair<int, int>>& pixels() {
  static const std::vector<std::pair<int, int>> made =
      kuv::bench::MakeRandomPixels(kPoints, 1000, 800, 777);
  return made;
}

struct Scene {
  kuv::TNameEntity* layer = new kuv::TNameEntity;
  kuv::TRectEntityQTree* tree = new kuv::TRectEntityQTree;
  kuv::TBitmap bitmap{1000, 800};
  kuv::TBitmapDevice* device = new kuv::TBitmapDevice;
  kuv::TTechnology* window = new kuv::TTechnology;
  kuv::TPolyLineEditor* editor = new kuv::TPolyLineEditor;
  kuv::TPointLineSnapTool* snap = new kuv::TPointLineSnapTool;

  Scene() {
    kuv::RegisterModelClasses();
    kuv::RegisterGeometryClasses();
    kuv::RegisterEditingClasses();
    kuv::SetMainThread();
    for (const Line& l : lines()) {
      auto* line = new kuv::TPolyLineElement;
      for (size_t i = 0; i < l.xy.size(); i += 2) line->AddXY(l.xy[i], l.xy[i + 1]);
      layer->AddElement(line);
    }
    tree->ExtendAll(layer->Elements().begin(), static_cast<size_t>(layer->Count()));
    bitmap.Clear(kuv::clWhite);
    device->SetBitmap(&bitmap);
    device->GetProjection()->ChangeProjection(
        {kSide / 2, kSide / 2}, device->GetPage()->GetHRes() * kMetresPerPixel, device->GetPage());
    window->AddElement(editor);
    editor->SetDevice(device);
    snap->SetFrameQT(tree);
    snap->SetSnapToLine(true);
    snap->SetSnapToLinePoint(true);
    snap->SetSnapToLineBody(true);
    snap->SetSnapDistance(kSnapDistance);
    editor->SetSnapTool(snap);
    editor->On_Activate();
    // The edited line: ten vertices across the view.
    for (int i = 0; i < 10; ++i) {
      editor->SetActX(kSide / 2 - 200 + i * 40);
      editor->SetActY(kSide / 2 + (i % 2) * 30);
      editor->AddCrdToActualEnd();
    }
    kuv::ProcessMessages();
  }
};

Scene& scene() {
  static Scene* s = new Scene; // lives for the whole run
  return *s;
}

// Times single events; reports the median and the 99th percentile in ms.
template <class Event> void timeEvents(benchmark::State& state, Event event) {
  std::vector<double> ms;
  size_t i = 0;
  for (auto _ : state) {
    const auto& [x, y] = pixels()[i++ % pixels().size()];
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

void deliver(int32_t number, int x, int y) {
  Scene& s = scene();
  kuv::TNelpaMessage* m =
      kuv::TNelpaMouseEvent::CreateAll(number, s.window, s.editor, 0, kuv::mbLeft, x, y, true);
  bool handled = false;
  s.editor->HandleMessage(m, handled);
  kuv::DestroyElement(m);
}

void BM_MouseMove(benchmark::State& state) {
  scene();
  timeEvents(state, [](int x, int y) { deliver(kuv::tm_MouseMove, x, y); });
}
BENCHMARK(BM_MouseMove)->Iterations(kPoints)->Unit(benchmark::kMillisecond);

void BM_DragStep(benchmark::State& state) {
  Scene& s = scene();
  // A drag of the line's sixth vertex: every step moves it with its feedback.
  deliver(kuv::tm_MouseMove, 500, 400);
  s.editor->SetActX(kSide / 2);
  s.editor->SetActY(kSide / 2 + 30);
  deliver(kuv::tm_StartDrag, 500, 400);
  timeEvents(state, [](int x, int y) { deliver(kuv::tm_DragOver, x, y); });
  deliver(kuv::tm_DragDrop, 500, 400);
}
BENCHMARK(BM_DragStep)->Iterations(kPoints)->Unit(benchmark::kMillisecond);

// The map window with the snapping editor as its active tool, over the same lines; its events
// are posted to the window and come back through the message queue and its routing.
struct WindowScene {
  kuv::TBitmap bitmap{1000, 800};
  kuv::TGraphicForm* gw = new kuv::TGraphicForm;
  kuv::TPolyLineEditor* editor = new kuv::TPolyLineEditor;
  kuv::TPointLineSnapTool* snap = new kuv::TPointLineSnapTool;

  WindowScene() {
    Scene& s = scene();
    bitmap.Clear(kuv::clWhite);
    auto* device = kuv::As<kuv::TBitmapDevice>(gw->GetDevice());
    device->SetBitmap(&bitmap);
    device->SetupPage(nullptr);
    device->GetProjection()->ChangeProjection(
        {kSide / 2, kSide / 2}, device->GetPage()->GetHRes() * kMetresPerPixel, device->GetPage());
    gw->SetNewGroupName("EDIT");
    auto* group = kuv::As<kuv::TExtendedToolGroup>(gw->GetToolByName("EDIT"));
    group->AddToolByModel(editor);
    editor->SetDevice(device);
    snap->SetFrameQT(s.tree);
    snap->SetSnapToLine(true);
    snap->SetSnapToLinePoint(true);
    snap->SetSnapToLineBody(true);
    snap->SetSnapDistance(kSnapDistance);
    editor->SetSnapTool(snap);
    gw->PostMsg(kuv::tm_ToolSelected, gw, editor, false);
    kuv::ProcessMessages();
    for (int i = 0; i < 10; ++i) {
      editor->SetActX(kSide / 2 - 200 + i * 40);
      editor->SetActY(kSide / 2 + (i % 2) * 30);
      editor->AddCrdToActualEnd();
    }
    kuv::ProcessMessages();
  }
};

void BM_MouseMoveThroughWindow(benchmark::State& state) {
  static WindowScene* w = new WindowScene; // lives for the whole run
  if (w->gw->GetActiveTool() != w->editor) {
    state.SkipWithError("the editor is not the window's active tool");
    return;
  }
  timeEvents(state, [](int x, int y) {
    w->gw->PostMouseEvent(kuv::tm_MouseMove, w->gw, kuv::mbLeft, 0, x, y, true);
  });
}
BENCHMARK(BM_MouseMoveThroughWindow)->Iterations(kPoints)->Unit(benchmark::kMillisecond);

// The model points of the pixels, for both query sides.
const std::vector<std::pair<double, double>>& points() {
  static const std::vector<std::pair<double, double>> made = [] {
    kuv::TPageProjection* p = scene().device->GetProjection();
    std::vector<std::pair<double, double>> all;
    for (auto [x, y] : pixels()) all.emplace_back(p->GetModelX(x), p->GetModelY(y));
    return all;
  }();
  return made;
}

void BM_SnapQuery(benchmark::State& state) {
  kuv::TPointLineSnapTool* snap = scene().snap;
  int64_t snapped = 0;
  for (auto _ : state)
    for (auto [x, y] : points()) {
      snap->SetX(x);
      snap->SetY(y);
      snap->DoIt();
      snapped += snap->GetSnapped();
    }
  state.counters["queries"] = static_cast<double>(points().size());
  state.counters["snapped"] =
      static_cast<double>(snapped) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SnapQuery)->Unit(benchmark::kMillisecond);

struct GeosLines {
  GEOSContextHandle_t ctx = GEOS_init_r();
  std::vector<GEOSGeometry*> geometries;
  std::vector<GEOSGeometry*> queries;
  GEOSSTRtree* tree = GEOSSTRtree_create_r(ctx, 10);

  GeosLines() {
    for (const Line& l : lines()) {
      GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx, kVertices, 2);
      for (int v = 0; v < kVertices; ++v)
        GEOSCoordSeq_setXY_r(ctx, seq, v, l.xy[2 * v], l.xy[2 * v + 1]);
      GEOSGeometry* g = GEOSGeom_createLineString_r(ctx, seq);
      geometries.push_back(g);
      GEOSSTRtree_insert_r(ctx, tree, g, g);
    }
    for (auto [x, y] : points()) queries.push_back(GEOSGeom_createPointFromXY_r(ctx, x, y));
    GEOSSTRtree_nearest_r(ctx, tree, queries[0]); // builds the tree
  }
};

void BM_GeosNearest(benchmark::State& state) {
  static GeosLines* g = new GeosLines; // lives for the whole run
  int64_t found = 0;
  for (auto _ : state)
    for (GEOSGeometry* q : g->queries)
      found += GEOSSTRtree_nearest_r(g->ctx, g->tree, q) != nullptr;
  state.counters["queries"] = static_cast<double>(g->queries.size());
  benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_GeosNearest)->Unit(benchmark::kMillisecond);

} // namespace
