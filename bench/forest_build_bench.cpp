// The forest model built from border lines and label points on a generated map of 50,000 stand
// groups (the lines from node to node, one label point inside each group with the path of its
// group as attributes), beside GEOS doing the same work its fastest public way: noding and
// polygonizing the same lines, and the face of each point found through an STRtree of the faces
// with a contains test per candidate, its area taken. Both sides are warm: the lines layer, the
// points and GEOS's lines and points are made before the timing, and each side has run once.
// Before the timing both sides must agree: the area of the group built for each point is the
// area of the GEOS face holding the point.
#include "bench/bench_support.h"
#include "bench/stand_group_grid.h"
#include "forest/create_forest_model.h"
#include "forest/forest_model.h"
#include "forest/forest_units.h"
#include "forest/tests/forest_build_support.h"
#include "forest/tests/forest_test_world.h"
#include "geometry/geometry_elements.h"
#include "geometry/rect_entity.h"
#include "model/class_registry.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kuv {
namespace {

using bench::kGridCell;
using bench::kGridColumns;
using bench::kGridRows;
using bench::TRing;

constexpr int32_t kGroupKind = 110, kStandKind = 100;

// The map both sides work on: the border lines and the label points, one per cell in row order,
// each with the path of its cell.
struct TMap {
  std::vector<TRing> lines;
  std::vector<std::pair<double, double>> points;
  std::vector<bench::TGridPath> paths;

  TMap() {
    for (int j = 0; j <= kGridRows; ++j)
      for (int i = 0; i <= kGridColumns; ++i) {
        if (i < kGridColumns) lines.push_back(bench::gridEdge(i, j, true));
        if (j < kGridRows) lines.push_back(bench::gridEdge(i, j, false));
      }
    // Near the cell's middle: the corners move by 20 m at most and the sides by 10 m.
    for (int j = 0; j < kGridRows; ++j)
      for (int i = 0; i < kGridColumns; ++i) {
        const uint64_t key = uint64_t(i) * 1000003u + uint64_t(j) + 9'000'000'000ull;
        points.push_back({(i + 0.5) * kGridCell + 5 * bench::gridJitter(key * 2),
                          (j + 0.5) * kGridCell + 5 * bench::gridJitter(key * 2 + 1)});
        paths.push_back(bench::gridPath(i, j));
      }
  }
};

const TMap& map() {
  static const TMap m;
  return m;
}

// Our side: the builder with its lines layer and its data of label points, made once; each run
// builds into a model and an areas layer of its own.
struct TOurSide {
  TForestTestWorld world;
  TRectEntity* lines = new TRectEntity;
  TCreateForestModel* tool = nullptr;
  Tgis_ForestModel* model = nullptr;
  TRectEntity* areas = nullptr;

  TOurSide() {
    for (const TRing& points : map().lines) {
      auto* line = new TPolyLineElement;
      for (auto [x, y] : points) line->AddXY(x, y);
      auto* feature = As<TGeometryElement>(CreateElementByClassName("TDiredLineElement"));
      feature->SetGeometry(line);
      lines->AddAndUpdateRect(feature);
    }
    tool = As<TCreateForestModel>(CreateElementByClassName("TCreateForestModel"));
    tool->SetComment("Mapa");
    tool->SetLinesLayer(lines);
    tool->SetSkupinaGroup(kGroupKind);
    tool->SetPorostGroup(kStandKind);
    tool->FCreateByLinesAndPoints = true;
    nameStandMapAttributes(tool);
    tool->SetData(new TRectEntity);
    TEntity* layer = dataCollection(tool, "PNT", "TPointCollection");
    for (size_t k = 0; k < map().points.size(); ++k) {
      const bench::TGridPath& p = map().paths[k];
      auto* point = new TPointElement;
      point->SetMinX(map().points[k].first);
      point->SetMinY(map().points[k].second);
      layer->AddElement(newAttributedFeature("TDiredPointElement", kGroupKind,
                                             {{"LHC", "1"},
                                              {"LS", std::to_string(p.ls)},
                                              {"ODD", std::to_string(p.odd)},
                                              {"DIL", p.dil},
                                              {"POR", p.por},
                                              {"PSK", p.sk}},
                                             point));
    }
  }
  ~TOurSide() {
    clear();
    DestroyElement(tool);
    DestroyElement(lines);
  }
  TOurSide(const TOurSide&) = delete;
  TOurSide& operator=(const TOurSide&) = delete;

  // A new model and areas layer for the next build.
  void prepare() {
    clear();
    model = new Tgis_ForestModel;
    areas = new TRectEntity;
    tool->SetForestModel(model);
    tool->SetAreasLayer(areas);
  }
  void build() { tool->CreateModel(); }
  void clear() {
    if (!model) return;
    tool->SetForestModel(nullptr);
    tool->SetAreasLayer(nullptr);
    DestroyElement(areas);
    DestroyElement(model);
    model = nullptr;
    areas = nullptr;
  }
  // The area of the group built for point k, in square metres; -1 without the group.
  double area(size_t k) const {
    const bench::TGridPath& p = map().paths[k];
    Tgis_PorostniSkupina* group = forestGroupAt(model, 1, p.ls, p.odd, p.dil, p.por, p.sk);
    return group ? group->GetPlocha() * 10000 : -1;
  }
};

TOurSide& ours() {
  static TOurSide side;
  return side;
}

// GEOS's side: the lines in one collection and the points, made once; each run nodes and
// polygonizes the lines, puts the faces into an STRtree and finds the face of every point, whose
// area it takes.
struct TGeosSide {
  GEOSContextHandle_t ctx = GEOS_init_r();
  GEOSGeometry* lines = nullptr;
  std::vector<GEOSGeometry*> points;
  GEOSGeometry* faces = nullptr; // the result of the last run
  std::vector<double> areas;     // of the face of each point, -1 for none

  TGeosSide() {
    std::vector<GEOSGeometry*> strings;
    for (const TRing& line : map().lines) {
      std::vector<double> xy;
      for (auto [x, y] : line) xy.insert(xy.end(), {x, y});
      strings.push_back(GEOSGeom_createLineString_r(
          ctx, GEOSCoordSeq_copyFromBuffer_r(ctx, xy.data(), unsigned(line.size()), 0, 0)));
    }
    lines = GEOSGeom_createCollection_r(ctx, GEOS_MULTILINESTRING, strings.data(),
                                        unsigned(strings.size()));
    for (auto [x, y] : map().points) points.push_back(GEOSGeom_createPointFromXY_r(ctx, x, y));
  }
  ~TGeosSide() {
    clear();
    for (GEOSGeometry* p : points) GEOSGeom_destroy_r(ctx, p);
    GEOSGeom_destroy_r(ctx, lines);
    GEOS_finish_r(ctx);
  }
  TGeosSide(const TGeosSide&) = delete;
  TGeosSide& operator=(const TGeosSide&) = delete;

  void clear() {
    if (faces) GEOSGeom_destroy_r(ctx, faces);
    faces = nullptr;
  }
  struct TQuery {
    GEOSContextHandle_t ctx;
    const GEOSGeometry* point;
    const GEOSGeometry* found;
  };
  static void test(void* item, void* data) {
    auto* q = static_cast<TQuery*>(data);
    const auto* face = static_cast<const GEOSGeometry*>(item);
    if (!q->found && GEOSContains_r(q->ctx, face, q->point) == 1) q->found = face;
  }
  void build() {
    GEOSGeometry* noded = GEOSNode_r(ctx, lines);
    const GEOSGeometry* input[] = {noded};
    faces = GEOSPolygonize_r(ctx, input, 1);
    GEOSGeom_destroy_r(ctx, noded);
    GEOSSTRtree* tree = GEOSSTRtree_create_r(ctx, 10);
    const int count = GEOSGetNumGeometries_r(ctx, faces);
    for (int n = 0; n < count; ++n) {
      const GEOSGeometry* face = GEOSGetGeometryN_r(ctx, faces, n);
      GEOSSTRtree_insert_r(ctx, tree, face, const_cast<GEOSGeometry*>(face));
    }
    areas.assign(points.size(), -1);
    for (size_t k = 0; k < points.size(); ++k) {
      TQuery q{ctx, points[k], nullptr};
      GEOSSTRtree_query_r(ctx, tree, points[k], &TGeosSide::test, &q);
      if (q.found) GEOSArea_r(ctx, q.found, &areas[k]);
    }
    GEOSSTRtree_destroy_r(ctx, tree);
  }
};

TGeosSide& geos() {
  static TGeosSide side;
  return side;
}

// Every point finds a face on GEOS's side, and the group built for it has the face's area.
void checkSame() {
  static const bool checked = [] {
    TOurSide& our = ours();
    our.prepare();
    our.build();
    bench::RequireSame(our.tool->GetError() == 0, "the build ran through");
    TGeosSide& their = geos();
    their.build();
    bool same = true;
    for (size_t k = 0; k < map().points.size() && same; ++k)
      same = their.areas[k] > 0 && std::fabs(our.area(k) - their.areas[k]) <= 0.01;
    bench::RequireSame(same, "the area of the group of each point");
    return true;
  }();
  (void)checked;
}

void BM_ForestModelFromLinesAndPoints(benchmark::State& state) {
  checkSame();
  TOurSide& side = ours();
  for (auto _ : state) {
    state.PauseTiming();
    side.prepare();
    state.ResumeTiming();
    side.build();
    benchmark::DoNotOptimize(side.model);
  }
  side.clear(); // outside the timed loop
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(map().points.size()));
}
BENCHMARK(BM_ForestModelFromLinesAndPoints)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_GeosNodePolygonizeTreeContains(benchmark::State& state) {
  checkSame();
  TGeosSide& side = geos();
  for (auto _ : state) {
    state.PauseTiming();
    side.clear();
    state.ResumeTiming();
    side.build();
    benchmark::DoNotOptimize(side.areas.data());
  }
  side.clear(); // outside the timed loop
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(map().points.size()));
}
BENCHMARK(BM_GeosNodePolygonizeTreeContains)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace
} // namespace kuv
