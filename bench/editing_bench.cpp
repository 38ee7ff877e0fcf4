// A snapping polyline editor over 100,000 lines of 30 vertices: one mouse move (hit test, snap,
// cursor) and one drag step (snap circle, snap, XOR feedback) as the map window hands them on,
// with the median and 99th percentile of single events; one mouse move posted to the map window
// "GW" and routed by it to its active editor; and the snap query beside the same snap through GEOS
// (the lines whose envelopes meet the square of the snap distance around the point, the nearest
// of their vertices within the distance, else the nearest point of their bodies within it), both
// with the same distance and checked first to snap alike at every point.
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
#include <cmath>
#include <string>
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

// One snap by the tool at the point: whether it snapped, how (1 to a vertex, 2 to a line's
// body), and where.
struct SnapResult {
  int status = 0;
  double x = 0, y = 0;
};

SnapResult toolSnap(double x, double y) {
  kuv::TPointLineSnapTool* snap = scene().snap;
  snap->SetX(x);
  snap->SetY(y);
  snap->DoIt();
  if (!snap->GetSnapped()) return {};
  return {snap->GetSnapStatus(), snap->GetSnapX(), snap->GetSnapY()};
}

struct GeosLines {
  GEOSContextHandle_t ctx = GEOS_init_r();
  std::vector<GEOSGeometry*> geometries;
  std::vector<GEOSGeometry*> queries;
  GEOSSTRtree* tree = GEOSSTRtree_create_r(ctx, 10);
  std::vector<const GEOSGeometry*> candidates;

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

  // The snap at query i, as the tool snaps with the same distance.
  SnapResult snap(size_t i) {
    const auto [x, y] = points()[i];
    GEOSGeometry* square = GEOSGeom_createRectangle_r(ctx, x - kSnapDistance, y - kSnapDistance,
                                                      x + kSnapDistance, y + kSnapDistance);
    candidates.clear();
    GEOSSTRtree_query_r(
        ctx, tree, square,
        [](void* item, void* data) {
          static_cast<std::vector<const GEOSGeometry*>*>(data)->push_back(
              static_cast<const GEOSGeometry*>(item));
        },
        &candidates);
    GEOSGeom_destroy_r(ctx, square);
    SnapResult result;
    double best = kSnapDistance;
    for (const GEOSGeometry* line : candidates) {
      const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(ctx, line);
      unsigned size = 0;
      GEOSCoordSeq_getSize_r(ctx, seq, &size);
      for (unsigned v = 0; v < size; ++v) {
        double a = 0, b = 0;
        GEOSCoordSeq_getXY_r(ctx, seq, v, &a, &b);
        const double d = std::hypot(a - x, b - y);
        if (d <= best && (result.status == 0 || d < best)) {
          best = d;
          result = {1, a, b};
        }
      }
    }
    if (result.status != 0) return result;
    const GEOSGeometry* nearest = nullptr;
    for (const GEOSGeometry* line : candidates) {
      double d = 0;
      if (GEOSDistance_r(ctx, line, queries[i], &d) && d <= best && (!nearest || d < best)) {
        best = d;
        nearest = line;
      }
    }
    if (!nearest) return result;
    GEOSCoordSequence* pair = GEOSNearestPoints_r(ctx, nearest, queries[i]);
    if (!pair) return result;
    result.status = 2;
    GEOSCoordSeq_getXY_r(ctx, pair, 0, &result.x, &result.y);
    GEOSCoordSeq_destroy_r(ctx, pair);
    return result;
  }
};

GeosLines& geosLines() {
  static GeosLines* g = new GeosLines; // lives for the whole run
  return *g;
}

// Whether the tool and GEOS snap alike at every point: both or neither, in the same way, to the
// same place (to rounding). Checked once, before either side is timed.
void checkSnaps() {
  static bool checked = false;
  if (checked) return;
  GeosLines& g = geosLines();
  size_t snapped = 0;
  for (size_t i = 0; i < points().size(); ++i) {
    const auto [x, y] = points()[i];
    const SnapResult ours = toolSnap(x, y), theirs = g.snap(i);
    if (ours.status != theirs.status || std::fabs(ours.x - theirs.x) > 1e-6 ||
        std::fabs(ours.y - theirs.y) > 1e-6)
      kuv::bench::RequireSame(false, "the tool and GEOS snap differently at point " +
                                         std::to_string(i) + " (" + std::to_string(ours.status) +
                                         " against " + std::to_string(theirs.status) + ")");
    snapped += ours.status != 0;
  }
  kuv::bench::RequireSame(snapped > 0, "no point snapped");
  checked = true;
}

void BM_SnapQuery(benchmark::State& state) {
  checkSnaps();
  int64_t snapped = 0;
  for (auto _ : state)
    for (auto [x, y] : points()) snapped += toolSnap(x, y).status != 0;
  state.counters["queries"] = static_cast<double>(points().size());
  state.counters["snapped"] =
      static_cast<double>(snapped) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SnapQuery)->Unit(benchmark::kMillisecond);

void BM_GeosSnap(benchmark::State& state) {
  checkSnaps();
  GeosLines& g = geosLines();
  int64_t snapped = 0;
  for (auto _ : state)
    for (size_t i = 0; i < g.queries.size(); ++i) snapped += g.snap(i).status != 0;
  state.counters["queries"] = static_cast<double>(g.queries.size());
  state.counters["snapped"] =
      static_cast<double>(snapped) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GeosSnap)->Unit(benchmark::kMillisecond);

} // namespace
