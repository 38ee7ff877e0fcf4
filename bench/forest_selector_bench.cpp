// The forest model selector finding the stand group under 1,000,000 points of a generated map of
// 50,000 stand groups, beside GEOS doing the same work: an STRtree query at each point and
// prepared point-in-polygon tests (GEOSPreparedContains_r) of the polygons it returns. Both sides
// are warm: the model's extents, the tree and the prepared polygons are made before the timing,
// and so are GEOS's points.
#include "bench/bench_support.h"
#include "bench/stand_group_grid.h"
#include "forest/forest_model.h"
#include "forest/forest_model_selector.h"
#include "forest/forest_units.h"
#include "forest/register_classes.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/register_classes.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kuv {
namespace {

using bench::kGridCell;
using bench::kGridColumns;
using bench::kGridRows;
using bench::TRing;
// Probes per pass over the map; both benchmarks report their item rate from it, and checkSame
// takes its required share of hits from it.
constexpr int kProbes = 1'000'000;

void registerAll() {
  static const bool done = [] {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterForestClasses();
    return true;
  }();
  (void)done;
}

// Everything both sides work on, made once: the cells' rings, the probe points and the index of
// the cell holding each (-1 for none), as the forest model answers it.
struct TSelectorWorld {
  // The position in this vector is the cell's number, used as the common answer of both sides:
  // cellOf leads from a group to it, and the GEOS tree returns it through ids. Cells are added row
  // by row, so cell (i, j) has the number j * kGridColumns + i.
  std::vector<TRing> rings;
  std::vector<std::pair<double, double>> probes;
  std::unique_ptr<Tgis_ForestModel> model;
  std::unordered_map<const Tgis_ForestUnit*, int> cellOf;

  TSelectorWorld() {
    registerAll();
    model = std::make_unique<Tgis_ForestModel>();
    for (int j = 0; j < kGridRows; ++j)
      for (int i = 0; i < kGridColumns; ++i) {
        const bench::TGridPath p = bench::gridPath(i, j);
        Tgis_PorostniSkupina* group = model->CreateSkupina(1, p.ls, p.odd, p.dil, p.por, p.sk);
        rings.push_back(bench::gridCellRing(i, j));
        auto* area = new TAreaElement;
        for (auto [x, y] : rings.back()) area->AddXY(x, y);
        group->AddGeometry(area);
        // The ring has already been appended, so its index is the size less one: the first group
        // gets 0.
        cellOf[group] = int(rings.size()) - 1;
      }
    // Comes after the last group has its geometry, so that the update covers them all.
    model->UpdateAllUnits();
    bench::TUnitRandom random(20261217);
    // The range is widened by 100 and shifted by -50, which leaves a 50 m margin around the grid
    // where a probe may hit no group. A random value of 0.5 still lands in the middle of the map.
    // Braces evaluate left to right, so x is drawn before y.
    for (int k = 0; k < kProbes; ++k)
      probes.push_back({-50 + random() * (kGridColumns * kGridCell + 100),
                        -50 + random() * (kGridRows * kGridCell + 100)});
  }
};

TSelectorWorld& world() {
  static TSelectorWorld w;
  return w;
}

// The stand group under each probe by the selector.
void selectorAnswers(TForestModelSelector& selector, std::vector<Tgis_ForestUnit*>& answers) {
  TSelectorWorld& w = world();
  // After the first pass the vector already has its full size, so timed passes do not allocate
  // here.
  answers.resize(w.probes.size());
  for (size_t k = 0; k < w.probes.size(); ++k) {
    // Both coordinates must be set before DoIt, and the answer is read before the next probe
    // replaces them. A null frame means no group, which checkSame turns into -1.
    selector.SetX(w.probes[k].first);
    selector.SetY(w.probes[k].second);
    selector.DoIt();
    answers[k] = selector.GetActualFrame();
  }
}

struct TGeosSide {
  GEOSContextHandle_t ctx = GEOS_init_r();
  std::vector<GEOSGeometry*> polygons;
  std::vector<const GEOSPreparedGeometry*> prepared;
  std::vector<int> ids;
  std::vector<GEOSGeometry*> points;
  GEOSSTRtree* tree = nullptr;

  TGeosSide() {
    TSelectorWorld& w = world();
    // Sized in full before the loop because the tree stores the address of each element; growing
    // the vector later would leave those pointers dangling.
    ids.resize(w.rings.size());
    tree = GEOSSTRtree_create_r(ctx, 10);
    for (size_t n = 0; n < w.rings.size(); ++n) {
      std::vector<double> xy;
      for (auto [x, y] : w.rings[n]) xy.insert(xy.end(), {x, y});
      // Repeats the first vertex at the end, since a GEOS linear ring has to be closed.
      xy.insert(xy.end(), {w.rings[n].front().first, w.rings[n].front().second});
      GEOSCoordSequence* seq =
          GEOSCoordSeq_copyFromBuffer_r(ctx, xy.data(), unsigned(xy.size() / 2), 0, 0);
      polygons.push_back(
          GEOSGeom_createPolygon_r(ctx, GEOSGeom_createLinearRing_r(ctx, seq), nullptr, 0));
      prepared.push_back(GEOSPrepare_r(ctx, polygons.back()));
      ids[n] = int(n);
      // The tree files the item under the polygon's envelope and hands back just the pointer to
      // its number, from which test finds the prepared polygon.
      GEOSSTRtree_insert_r(ctx, tree, polygons.back(), &ids[n]);
    }
    for (auto [x, y] : w.probes) points.push_back(GEOSGeom_createPointFromXY_r(ctx, x, y));
  }
  ~TGeosSide() {
    // The tree and the prepared geometries refer to the polygons and therefore go first. The
    // context is finished last, as every destroy call needs it.
    GEOSSTRtree_destroy_r(ctx, tree);
    for (auto* p : prepared) GEOSPreparedGeom_destroy_r(ctx, p);
    for (auto* g : polygons) GEOSGeom_destroy_r(ctx, g);
    for (auto* g : points) GEOSGeom_destroy_r(ctx, g);
    GEOS_finish_r(ctx);
  }
  TGeosSide(const TGeosSide&) = delete;
  TGeosSide& operator=(const TGeosSide&) = delete;

  struct TQuery {
    TGeosSide* side;
    const GEOSGeometry* point;
    int found;
  };
  // Called by the tree for each polygon whose envelope meets the point. The query offers no way to
  // stop early, so once a cell is found the remaining candidates return at once.
  static void test(void* item, void* data) {
    auto* q = static_cast<TQuery*>(data);
    if (q->found >= 0) return;
    const int id = *static_cast<int*>(item);
    // Compared with 1 because GEOS returns 2 for an error, which must not count as a hit. Contains
    // is false for a point exactly on the border.
    if (GEOSPreparedContains_r(q->side->ctx, q->side->prepared[size_t(id)], q->point) == 1)
      q->found = id;
  }
  void answers(std::vector<int>& result) {
    result.resize(points.size());
    for (size_t k = 0; k < points.size(); ++k) {
      TQuery q{this, points[k], -1};
      GEOSSTRtree_query_r(ctx, tree, points[k], &TGeosSide::test, &q);
      result[k] = q.found;
    }
  }
};

TGeosSide& geos() {
  static TGeosSide side;
  return side;
}

// Both sides give the same cell at every probe, and most probes find one.
void checkSame() {
  // The static runs the comparison once, however many benchmarks and repetitions ask for it.
  static const bool checked = [] {
    TForestModelSelector selector;
    selector.SetForestModel(world().model.get());
    selector.SetFrameClassName("Tgis_PorostniSkupina");
    std::vector<Tgis_ForestUnit*> groups;
    selectorAnswers(selector, groups);
    std::vector<int> ours, theirs;
    // The lookup with at() throws for a unit that is not one of the grid's groups, so a wrong kind
    // of answer cannot pass as a cell.
    for (Tgis_ForestUnit* group : groups) ours.push_back(group ? world().cellOf.at(group) : -1);
    geos().answers(theirs);
    bench::RequireSame(ours == theirs, "the stand group under each probe");
    size_t found = 0;
    for (int a : ours) found += a >= 0;
    // Two sides that found nothing would also agree, so more than 900,000 of the 1,000,000 probes
    // must hit a group.
    bench::RequireSame(found > size_t(kProbes) * 9 / 10, "a stand group under most probes");
    return true;
  }();
  (void)checked;
}

void BM_ForestSelectorProbes(benchmark::State& state) {
  checkSame();
  TForestModelSelector selector;
  selector.SetForestModel(world().model.get());
  selector.SetFrameClassName("Tgis_PorostniSkupina");
  selector.SetReferenceFrameClassName("Tgis_Oddeleni");
  std::vector<Tgis_ForestUnit*> answers;
  selectorAnswers(selector, answers); // warm
  for (auto _ : state) {
    selectorAnswers(selector, answers);
    benchmark::DoNotOptimize(answers.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kProbes);
}
BENCHMARK(BM_ForestSelectorProbes)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_GeosTreePreparedContains(benchmark::State& state) {
  checkSame();
  std::vector<int> answers;
  // The untimed pass gives the answers their full size and warms the tree and the prepared
  // polygons, as the selector's benchmark does for its side.
  geos().answers(answers); // warm
  for (auto _ : state) {
    geos().answers(answers);
    benchmark::DoNotOptimize(answers.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kProbes);
}
BENCHMARK(BM_GeosTreePreparedContains)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace
} // namespace kuv
