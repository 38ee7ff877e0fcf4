// The layer line editor over a layer of 100,000 lines of 30 vertices: the level and snap trees
// built at activation beside GEOS STRtree builds of the same lines (one, and two with the previous
// two freed, as activation builds two and frees two); the trees are checked first to hold every
// line of the layer, each under its own extent, as the GEOS tree does. Single mouse moves while
// picking (hover pick), median and 99th percentile, beside the same bounded pick through GEOS (the
// lines whose envelopes meet the tolerance square around the point, the first within the
// tolerance), the hits of both checked equal point by point first; and the moves while editing
// (cursor tracking and snap), which have no peer.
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
#include "geometry/quad_tree.h"
#include "geometry/rect_entity.h"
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
#include <cmath>
#include <string>
#include <unordered_map>
#include <unordered_set>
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

// The editor's pick tolerance in model units: its pixel tolerance through the device.
double pickTolerance() {
  LayerScene& s = layerScene();
  kuv::TPageProjection* p = s.device->GetProjection();
  return std::fabs(p->GetModelX(s.editor->GetPixelTolerance()) - p->GetModelX(0));
}

// The index of every line of the layer, by the line.
const std::unordered_map<const kuv::TElement*, size_t>& lineIndexes() {
  static const std::unordered_map<const kuv::TElement*, size_t> made = [] {
    std::unordered_map<const kuv::TElement*, size_t> m;
    kuv::TPolyLineCollection* layer = layerScene().layer;
    for (int i = 0; i < layer->Count(); ++i)
      if (auto* feature = kuv::As<kuv::TGeometryElement>(layer->At(i)))
        m.emplace(feature->GetGeometry(), static_cast<size_t>(i));
    return m;
  }();
  return made;
}

// The line a tree entry stands for: the feature's geometry, or the line itself.
const kuv::TElement* lineOfEntry(kuv::TElement* entry) {
  if (auto* feature = kuv::As<kuv::TGeometryElement>(entry)) return feature->GetGeometry();
  return entry;
}

// The lines (by their index in the layer) a tree holds, each once, with the extent it is held
// under; false when it holds anything else or an extent differs from the one GEOS takes.
bool treeHoldsLayer(kuv::TRectEntityQTree* tree, const char* which) {
  LayerGeos& g = layerGeos();
  if (!tree) kuv::bench::RequireSame(false, std::string("the editor has no ") + which);
  std::vector<char> held(layerLines().size(), 0);
  kuv::TQTreeWalker walk;
  for (kuv::TElement* e = walk.GetFirstElementForRectangle(tree, -1e9, -1e9, 1e9, 1e9, 0); e;
       e = walk.GetNextElement()) {
    const kuv::TElement* line = lineOfEntry(e);
    const auto at = lineIndexes().find(line);
    if (at == lineIndexes().end()) return false;
    if (held[at->second]) continue; // held in several leaves
    held[at->second] = 1;
    auto* rect = kuv::As<kuv::TRectEntity>(const_cast<kuv::TElement*>(line));
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    GEOSGeom_getExtent_r(g.ctx, g.geometries[at->second], &xmin, &ymin, &xmax, &ymax);
    if (!rect || rect->GetMinX() != xmin || rect->GetMinY() != ymin || rect->GetMaxX() != xmax ||
        rect->GetMaxY() != ymax)
      return false;
  }
  return std::find(held.begin(), held.end(), 0) == held.end();
}

// Whether the GEOS tree holds every line once.
bool geosTreeHoldsLayer(GEOSSTRtree* tree) {
  LayerGeos& g = layerGeos();
  struct Seen {
    std::unordered_set<void*> items;
    size_t again = 0;
  } seen;
  GEOSSTRtree_iterate_r(
      g.ctx, tree,
      [](void* item, void* data) {
        auto* s = static_cast<Seen*>(data);
        if (!s->items.insert(item).second) ++s->again;
      },
      &seen);
  if (seen.again != 0 || seen.items.size() != g.geometries.size()) return false;
  for (GEOSGeometry* line : g.geometries)
    if (!seen.items.count(line)) return false;
  return true;
}

// The editor activated anew, in its pick state, with both trees holding every line of the layer
// as the GEOS tree does (checked once, before the activation is timed).
void activateChecked() {
  LayerScene& s = layerScene();
  if (s.editor->GetActive()) {
    s.editor->On_DeActivate();
    kuv::ProcessMessages();
  }
  s.editor->On_Activate();
  kuv::ProcessMessages();
  if (s.layer->Count() != kLayerLines || s.editor->GetEditorStatus() != kuv::gesSelect)
    kuv::bench::RequireSame(false, "the editor did not start picking over the whole layer");
  static bool checked = false;
  if (checked) return;
  LayerGeos& g = layerGeos();
  GEOSSTRtree* tree = g.build();
  const bool geosHolds = geosTreeHoldsLayer(tree);
  GEOSSTRtree_destroy_r(g.ctx, tree);
  kuv::bench::RequireSame(geosHolds, "the GEOS tree does not hold every line once");
  kuv::bench::RequireSame(treeHoldsLayer(s.editor->GetLevelQT(), "level tree"),
                          "the level tree does not hold the lines the GEOS tree holds");
  kuv::bench::RequireSame(treeHoldsLayer(s.editor->GetSnapQT(), "snap tree"),
                          "the snap tree does not hold the lines the GEOS tree holds");
  checked = true;
}

void BM_LayerActivation(benchmark::State& state) {
  LayerScene& s = layerScene();
  activateChecked();
  for (auto _ : state) {
    state.PauseTiming();
    s.editor->On_DeActivate();
    kuv::ProcessMessages();
    state.ResumeTiming();
    s.editor->On_Activate(); // both trees built anew, the earlier ones freed
    kuv::ProcessMessages();
  }
}
BENCHMARK(BM_LayerActivation)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_LayerGeosSTRtreeBuild(benchmark::State& state) {
  LayerGeos& g = layerGeos();
  activateChecked();
  for (auto _ : state) GEOSSTRtree_destroy_r(g.ctx, g.build());
}
BENCHMARK(BM_LayerGeosSTRtreeBuild)->Iterations(20)->Unit(benchmark::kMillisecond);

// What activation does in tree builds: two trees of the lines (the level and the snap tree), the
// two of the previous activation freed inside the timing.
void BM_LayerGeosTwoSTRtreesBuild(benchmark::State& state) {
  LayerGeos& g = layerGeos();
  activateChecked();
  GEOSSTRtree* trees[2] = {g.build(), g.build()};
  for (auto _ : state)
    for (GEOSSTRtree*& tree : trees) {
      GEOSSTRtree_destroy_r(g.ctx, tree);
      tree = g.build();
    }
  for (GEOSSTRtree*& tree : trees) GEOSSTRtree_destroy_r(g.ctx, tree);
}
BENCHMARK(BM_LayerGeosTwoSTRtreesBuild)->Iterations(20)->Unit(benchmark::kMillisecond);

// The pick through GEOS: the first line (in the tree's order) whose envelope meets the tolerance
// square around the point and which lies within the tolerance of it; nil when none does.
struct GeosPick {
  GEOSContextHandle_t ctx;
  const GEOSGeometry* point;
  double tolerance;
  const GEOSGeometry* found = nullptr;
};

const GEOSGeometry* geosPick(GEOSSTRtree* tree, size_t query, double tolerance) {
  LayerGeos& g = layerGeos();
  double x = 0, y = 0;
  GEOSGeomGetX_r(g.ctx, g.queries[query], &x);
  GEOSGeomGetY_r(g.ctx, g.queries[query], &y);
  GEOSGeometry* square =
      GEOSGeom_createRectangle_r(g.ctx, x - tolerance, y - tolerance, x + tolerance, y + tolerance);
  GeosPick pick{g.ctx, g.queries[query], tolerance};
  GEOSSTRtree_query_r(
      g.ctx, tree, square,
      [](void* item, void* data) {
        auto* p = static_cast<GeosPick*>(data);
        if (p->found) return;
        double d = 0;
        auto* line = static_cast<const GEOSGeometry*>(item);
        if (GEOSDistance_r(p->ctx, line, p->point, &d) && d <= p->tolerance) p->found = line;
      },
      &pick);
  GEOSGeom_destroy_r(g.ctx, square);
  return pick.found;
}

// One pick by the editor: a mouse move in its pick state; the feature it found, or nil.
kuv::TElement* editorPick(int x, int y) {
  LayerScene& s = layerScene();
  deliverToLayerEditor(kuv::tm_MouseMove, x, y);
  return s.editor->GetCursorIndex() == 0 ? s.editor->GetQTFinder()->GetOutput() : nullptr;
}

// Whether the leaves of the level tree at the pixel's point hold the GEOS line.
bool pointLeafHolds(int x, int y, const GEOSGeometry* line) {
  LayerScene& s = layerScene();
  LayerGeos& g = layerGeos();
  kuv::TPageProjection* p = s.device->GetProjection();
  const double mx = p->GetModelX(x), my = p->GetModelY(y);
  const size_t index = static_cast<size_t>(
      std::find(g.geometries.begin(), g.geometries.end(), line) - g.geometries.begin());
  kuv::TQTreeWalker walk;
  for (kuv::TElement* e =
           walk.GetFirstElementForRectangle(s.editor->GetLevelQT(), mx, my, mx, my, 0);
       e; e = walk.GetNextElement()) {
    const auto at = lineIndexes().find(lineOfEntry(e));
    if (at != lineIndexes().end() && at->second == index) return true;
  }
  return false;
}

// Whether the editor and GEOS pick alike at every point: both find a line or neither does, and
// the line the editor found lies within the tolerance by GEOS's distance. The editor looks in the
// leaf of its tree that holds the point only: a line GEOS finds that lies in a neighbouring leaf
// alone is a miss it is meant to make (counted in neighbourMisses).
size_t neighbourMisses = 0;
bool sameHoverPicks(GEOSSTRtree* tree) {
  LayerGeos& g = layerGeos();
  const double tolerance = pickTolerance();
  for (size_t i = 0; i < layerPixels().size(); ++i) {
    const auto& [x, y] = layerPixels()[i];
    kuv::TElement* ours = editorPick(x, y);
    const GEOSGeometry* theirs = geosPick(tree, i, tolerance);
    if (!ours && theirs && !pointLeafHolds(x, y, theirs)) {
      ++neighbourMisses; // held only in a neighbouring leaf, which the editor does not search
      continue;
    }
    if ((ours != nullptr) != (theirs != nullptr)) return false;
    if (!ours) continue;
    const auto at = lineIndexes().find(lineOfEntry(ours));
    double d = 0;
    if (at == lineIndexes().end() ||
        !GEOSDistance_r(g.ctx, g.geometries[at->second], g.queries[i], &d) || d > tolerance)
      return false;
  }
  return true;
}

GEOSSTRtree* geosPickTree() {
  static GEOSSTRtree* tree = layerGeos().build();
  return tree;
}

void checkHoverPicks() {
  static bool checked = false;
  if (checked) return;
  activateChecked();
  kuv::bench::RequireSame(sameHoverPicks(geosPickTree()),
                          "the editor and GEOS pick different lines at a point");
  checked = true;
}

void BM_LayerHoverSelect(benchmark::State& state) {
  checkHoverPicks();
  activateChecked(); // each run starts picking, over the whole layer
  int64_t hits = 0;
  timeLayerEvents(state, [&](int x, int y) { hits += editorPick(x, y) != nullptr; });
  state.counters["hits"] = static_cast<double>(hits);
  state.counters["neighbour_misses"] = static_cast<double>(neighbourMisses);
}
BENCHMARK(BM_LayerHoverSelect)->Iterations(kLayerPoints)->Unit(benchmark::kMillisecond);

void BM_LayerGeosHoverPick(benchmark::State& state) {
  checkHoverPicks();
  GEOSSTRtree* tree = geosPickTree();
  const double tolerance = pickTolerance();
  std::vector<double> ms;
  int64_t hits = 0;
  size_t i = 0;
  for (auto _ : state) {
    const size_t query = i++ % layerGeos().queries.size();
    const auto t0 = std::chrono::steady_clock::now();
    hits += geosPick(tree, query, tolerance) != nullptr;
    ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_LayerGeosHoverPick)->Iterations(kLayerPoints)->Unit(benchmark::kMillisecond);

// Last: the line it picks is taken out of the layer while it is edited.
void BM_LayerHoverEdit(benchmark::State& state) {
  LayerScene& s = layerScene();
  activateChecked();
  // Picks the first line under one of the points, then tracks the cursor while editing.
  for (const auto& [x, y] : layerPixels()) {
    if (!editorPick(x, y)) continue;
    deliverToLayerEditor(kuv::tm_MouseUp, x, y);
    break;
  }
  if (s.editor->GetEditorStatus() != kuv::gesEdit)
    kuv::bench::RequireSame(false, "the editor picked no line to edit");
  timeLayerEvents(state, [](int x, int y) { deliverToLayerEditor(kuv::tm_MouseMove, x, y); });
}
BENCHMARK(BM_LayerHoverEdit)->Iterations(kLayerPoints)->Unit(benchmark::kMillisecond);

} // namespace
