// Two forest tools beside GEOS doing the same work, in one run:
// - the district divider selecting, out of 100,000 features (50,000 stand-group areas by their
//   reference points and 50,000 points) of a generated map, those in one district of 15,000
//   cells whose outline follows the jittered cell borders, beside a prepared GEOS polygon
//   (GEOSPrepare_r) tested against the same reference points (GEOSPreparedIntersects_r);
// - the typology inventory overlaying 20,000 stand groups with 2,000 typology areas from their
//   border lines, beside an STRtree of the typology polygons and GEOSIntersection_r areas of
//   every stand group with the polygons the tree gives.
// Both sides are warm: the features, the district and the GEOS geometries are made before the
// timing; the inventory's own line merging and quad trees are part of its time.
#include "bench/bench_support.h"
#include "bench/stand_group_grid.h"
#include "exchange/dired_elements.h"
#include "exchange/register_classes.h"
#include "forest/forest_areas.h"
#include "forest/lhc_divider.h"
#include "forest/register_classes.h"
#include "forest/typology_inventory.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/class_registry.h"
#include "model/register_classes.h"
#include "model/typed_values.h"
#include "platform/application.h"
#include "script/register_classes.h"
#include "symbology/register_classes.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kuv {
namespace {

using bench::kGridColumns;
using bench::kGridRows;
using bench::TRing;

// Runs the registrations once, however many worlds call it: the static's initialiser is the guard.
// It has to come before the first CreateElementByClassName, so both world constructors call it as
// their first step.
void registerAll() {
  static const bool done = [] {
    RegisterModelClasses();
    RegisterScriptClasses();
    RegisterGeometryClasses();
    RegisterExchangeClasses();
    RegisterForestClasses();
    RegisterSymbologyClasses(); // the label points of the areas the inventory builds
    SetMainThread();
    return true;
  }();
  (void)done;
}

// Rings here are open, while GEOS wants a linear ring closed, so the first vertex is repeated at
// the end: four corners become five coordinates, ten doubles. The ring must not be empty, as
// front() is read. The linear ring takes over the sequence and the polygon takes over the ring, so
// the caller destroys only the polygon.
GEOSGeometry* geosPolygon(GEOSContextHandle_t ctx, const TRing& ring) {
  std::vector<double> xy;
  for (auto [x, y] : ring) xy.insert(xy.end(), {x, y});
  xy.insert(xy.end(), {ring.front().first, ring.front().second});
  GEOSCoordSequence* seq =
      GEOSCoordSeq_copyFromBuffer_r(ctx, xy.data(), unsigned(xy.size() / 2), 0, 0);
  return GEOSGeom_createPolygon_r(ctx, GEOSGeom_createLinearRing_r(ctx, seq), nullptr, 0);
}

TAreaElement* areaOf(const TRing& ring) {
  auto* area = new TAreaElement;
  for (auto [x, y] : ring) area->AddXY(x, y);
  return area;
}

// --- the divider ---

constexpr int kDistrictI0 = 60, kDistrictI1 = 185, kDistrictJ0 = 40, kDistrictJ1 = 160;

// The outline of the district's cells, along their shared borders, counter-clockwise.
TRing districtRing() {
  // Neighbouring edges share a vertex, so each edge gives all its vertices but the last one
  // walked, which the next edge brings. For a reversed edge that is its front, hence rend() - 1.
  // The last edge leaves out the starting vertex too, so the ring stays open, as geosPolygon and
  // areaOf take it.
  TRing ring;
  auto add = [&ring](const TRing& edge, bool reversed) {
    if (reversed)
      ring.insert(ring.end(), edge.rbegin(), edge.rend() - 1);
    else
      ring.insert(ring.end(), edge.begin(), edge.end() - 1);
  };
  // Bottom side, then right side, both in the direction in which the edges are stored.
  for (int i = kDistrictI0; i < kDistrictI1; ++i) add(bench::gridEdge(i, kDistrictJ0, true), false);
  for (int j = kDistrictJ0; j < kDistrictJ1; ++j)
    add(bench::gridEdge(kDistrictI1, j, false), false);
  // The top side starts at the right corner, so the cells run from 184 down to 60 and each edge is
  // turned round; the left side below does the same downwards.
  for (int i = kDistrictI1 - 1; i >= kDistrictI0; --i)
    add(bench::gridEdge(i, kDistrictJ1, true), true);
  for (int j = kDistrictJ1 - 1; j >= kDistrictJ0; --j)
    add(bench::gridEdge(kDistrictI0, j, false), true);
  return ring;
}

// The divider's input and the plain data for GEOS, made together so that both sides work on the
// same numbers. The divider keeps working on source, work and district between calls, so they live
// as long as the world does.
struct TDividerWorld {
  TOwnerEntity* source = nullptr;
  TOwnerEntity* work = nullptr;
  TLHCDivider* divider = nullptr;
  TAreaElement* district = nullptr;
  TRing outline;
  std::vector<std::pair<double, double>> refPoints; // of every feature, in layer order

  TDividerWorld() {
    registerAll();
    source = new TOwnerEntity;
    work = new TOwnerEntity;
    auto* areas = As<TRectEntity>(CreateElementByClassName("TAreaCollection"));
    areas->SetName("ARE_DET");
    auto* points = As<TRectEntity>(CreateElementByClassName("TPointCollection"));
    points->SetName("BOD");
    for (int j = 0; j < kGridRows; ++j)
      for (int i = 0; i < kGridColumns; ++i) {
        const TRing ring = bench::gridCellRing(i, j);
        // The reference point is the mean of the ring's vertices, set explicitly on the area.
        double cx = 0, cy = 0;
        for (auto [x, y] : ring) cx += x, cy += y;
        cx /= double(ring.size()), cy /= double(ring.size());
        TAreaElement* area = areaOf(ring);
        area->SetAbsRef(cx, cy);
        auto* feature = new TDiredAreaElement;
        feature->SetGeometry(area);
        areas->AddAndUpdateRect(feature);
        // Taken back from the element rather than from cx and cy, so that GEOS tests exactly the
        // position the area reports.
        refPoints.push_back({area->GetX(), area->GetY()});
      }
    // One point for each cell, shifted from the cell's corner. These follow all the areas in
    // refPoints, so with 50,000 cells the indices from 50,000 on are points.
    for (int j = 0; j < kGridRows; ++j)
      for (int i = 0; i < kGridColumns; ++i) {
        auto [x, y] = bench::gridCorner(i, j);
        auto* point = new TPointElement;
        point->SetMinX(x + 30);
        point->SetMinY(y + 40);
        auto* feature = new TDiredPointElement;
        feature->SetGeometry(point);
        points->AddAndUpdateRect(feature);
        refPoints.push_back({point->GetX(), point->GetY()});
      }
    source->AddElement(areas);
    source->AddElement(points);
    outline = districtRing();
    district = areaOf(outline);
    divider = As<TLHCDivider>(CreateElementByClassName("TLHCDivider"));
    divider->SetNoProgress(true);
    divider->SetSourceEntity(source);
    divider->SetWorkEntity(work);
    divider->SetActualName("1");
  }
};

TDividerWorld& dividerWorld() {
  static TDividerWorld w;
  return w;
}

// The features the divider takes: their count in the work layers.
size_t divide() {
  // Needs a work model made by CreateWorkModel since the last FreeWorkModel. The count is read
  // from the work entity itself, so features left from an earlier selection would be counted
  // again.
  TDividerWorld& w = dividerWorld();
  w.divider->SelectByArea(w.district);
  size_t taken = 0;
  for (int l = 0; l < w.work->Count(); ++l) taken += size_t(As<TEntity>(w.work->At(l))->Count());
  return taken;
}

// The GEOS side of the district test: one prepared polygon and a point geometry for each reference
// point, in the same order as refPoints.
struct TGeosDistrict {
  GEOSContextHandle_t ctx = GEOS_init_r();
  GEOSGeometry* polygon = nullptr;
  const GEOSPreparedGeometry* prepared = nullptr;
  std::vector<GEOSGeometry*> points;

  TGeosDistrict() {
    TDividerWorld& w = dividerWorld();
    polygon = geosPolygon(ctx, w.outline);
    prepared = GEOSPrepare_r(ctx, polygon);
    for (auto [x, y] : w.refPoints) points.push_back(GEOSGeom_createPointFromXY_r(ctx, x, y));
  }
  ~TGeosDistrict() {
    // The prepared geometry refers to the polygon, so it goes first; the context goes last because
    // every destroy call needs it.
    GEOSPreparedGeom_destroy_r(ctx, prepared);
    GEOSGeom_destroy_r(ctx, polygon);
    for (GEOSGeometry* p : points) GEOSGeom_destroy_r(ctx, p);
    GEOS_finish_r(ctx);
  }
  // The destructor frees raw handles, so a copy would free them a second time.
  TGeosDistrict(const TGeosDistrict&) = delete;
  TGeosDistrict& operator=(const TGeosDistrict&) = delete;

  // Leaves the indices of the features taken in the caller's vector. clear() keeps the capacity,
  // so repeated calls with one vector need not allocate. GEOS answers 1 for true, 0 for false and
  // 2 for an error, so comparing with 1 keeps an error from counting as a hit.
  size_t select(std::vector<int>& taken) const {
    taken.clear();
    for (size_t k = 0; k < points.size(); ++k)
      if (GEOSPreparedIntersects_r(ctx, prepared, points[k]) == 1) taken.push_back(int(k));
    return taken.size();
  }
};

TGeosDistrict& geosDistrict() {
  static TGeosDistrict side;
  return side;
}

// Both divider benchmarks call this first, and the static makes the comparison run once. It also
// builds both worlds and runs one selection on each side, so what GEOS prepares lazily on the
// first query is there before the timing. The numbers of features are compared, not which ones
// they are.
void checkDividerSame() {
  static const bool checked = [] {
    TDividerWorld& w = dividerWorld();
    w.divider->CreateWorkModel();
    const size_t ours = divide();
    w.divider->FreeWorkModel();
    std::vector<int> taken;
    const size_t theirs = geosDistrict().select(taken);
    bench::RequireSame(ours == theirs, "the features in the district");
    // 125 columns by 120 rows, 15,000 cells.
    const size_t cells = size_t(kDistrictI1 - kDistrictI0) * size_t(kDistrictJ1 - kDistrictJ0);
    // Equal counts alone would also pass if both sides took nothing. Each cell brings one area and
    // one point, so about 30,000 are expected; 15,000 to 31,000 is accepted, as points near the
    // jittered outline may fall on either side.
    bench::RequireSame(ours >= cells && ours <= 2 * cells + 1000, "about the district's cells");
    return true;
  }();
  (void)checked;
}

void BM_DividerSelectByDistrict(benchmark::State& state) {
  checkDividerSame();
  TDividerWorld& w = dividerWorld();
  size_t taken = 0;
  for (auto _ : state) {
    // Each selection needs an empty work model; making and freeing it stays outside the measured
    // time.
    state.PauseTiming();
    w.divider->CreateWorkModel();
    state.ResumeTiming();
    taken = divide();
    state.PauseTiming();
    w.divider->FreeWorkModel();
    state.ResumeTiming();
  }
  state.counters["taken"] = double(taken);
  // Counts the features tested, not those taken, so the rate compares directly with the GEOS
  // benchmark below.
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(w.refPoints.size()));
}
BENCHMARK(BM_DividerSelectByDistrict)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_GeosPreparedIntersectsByDistrict(benchmark::State& state) {
  checkDividerSame();
  std::vector<int> taken;
  // Room for every feature, so the vector never grows inside the timed loop.
  taken.reserve(geosDistrict().points.size());
  for (auto _ : state) {
    geosDistrict().select(taken);
    benchmark::DoNotOptimize(taken.data());
  }
  state.counters["taken"] = double(taken.size());
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(geosDistrict().points.size()));
}
BENCHMARK(BM_GeosPreparedIntersectsByDistrict)->Unit(benchmark::kMillisecond)->Repetitions(5);

// --- the typology inventory ---

constexpr int kStandColumns = 200, kStandRows = 100; // 20,000 stand groups
constexpr int kTypColumns = 50, kTypRows = 40;       // 2,000 typology areas
constexpr double kTypWidth = 400, kTypHeight = 250;  // over 20,000 x 10,000 m
constexpr double kTypOffsetX = 33, kTypOffsetY = 47; // across the stand borders

TPolyLineElement* segment(double x0, double y0, double x1, double y1) {
  auto* line = new TPolyLineElement;
  line->AddXY(x0, y0);
  line->AddXY(x1, y1);
  return line;
}

// Corners run counter-clockwise from the lower left: typRing(0, 0) is (33, 47), (433, 47), (433,
// 297), (33, 297). The border loops in TOverlayWorld rely on this order. All values are whole
// numbers, so neighbours get exactly equal shared corners.
TRing typRing(int i, int j) {
  const double x0 = kTypOffsetX + i * kTypWidth, y0 = kTypOffsetY + j * kTypHeight;
  return {{x0, y0}, {x0 + kTypWidth, y0}, {x0 + kTypWidth, y0 + kTypHeight}, {x0, y0 + kTypHeight}};
}

// Each layer comes in two forms, areas and their border lines, because the inventory takes both.
// The rings are kept as well, for TGeosOverlay to build its polygons from the same coordinates.
struct TOverlayWorld {
  TEntity *stands = nullptr, *standLines = nullptr, *types = nullptr, *typeLines = nullptr;
  std::vector<TRing> standRings, typRings;

  TOverlayWorld() {
    registerAll();
    stands = As<TEntity>(CreateElementByClassName("TAreaCollection"));
    standLines = As<TEntity>(CreateElementByClassName("TPolyLineCollection"));
    types = As<TEntity>(CreateElementByClassName("TAreaCollection"));
    typeLines = As<TEntity>(CreateElementByClassName("TPolyLineCollection"));
    auto addLine = [](TEntity* layer, TPolyLineElement* line) {
      auto* feature = new TGeometryElement;
      feature->SetGeometry(line);
      As<TRectEntity>(layer)->AddAndUpdateRect(feature);
    };
    for (int j = 0; j < kStandRows; ++j)
      for (int i = 0; i < kStandColumns; ++i) {
        standRings.push_back(bench::gridCellRing(i, j));
        auto* feature = new TGeometryElement;
        feature->SetGeometry(areaOf(standRings.back()));
        As<TRectEntity>(stands)->AddAndUpdateRect(feature);
      }
    auto edgeLine = [](const TRing& edge) {
      auto* line = new TPolyLineElement;
      for (auto [x, y] : edge) line->AddXY(x, y);
      return line;
    };
    // Each border goes in once, though two cells share it: 200 x 101 horizontal and 201 x 100
    // vertical edges, 40,300 lines. The <= adds the outer border after the last row or column.
    for (int j = 0; j <= kStandRows; ++j)
      for (int i = 0; i < kStandColumns; ++i)
        addLine(standLines, edgeLine(bench::gridEdge(i, j, true)));
    for (int i = 0; i <= kStandColumns; ++i)
      for (int j = 0; j < kStandRows; ++j)
        addLine(standLines, edgeLine(bench::gridEdge(i, j, false)));
    // Attributes vary by position so that neighbours fall in different groups. Cell (1, 0) gets
    // FSLT "2B", FLT "2B8" (7 % 9 + 1) and FCHS 11.
    const char* groups[] = {"1A", "2B", "3K", "4S", "5A", "6B", "7K"};
    for (int j = 0; j < kTypRows; ++j)
      for (int i = 0; i < kTypColumns; ++i) {
        typRings.push_back(typRing(i, j));
        auto* lt = new Tgis_LT;
        lt->SetGeometry(areaOf(typRings.back()));
        lt->FSLT = groups[(i + j) % 7];
        lt->FLT = lt->FSLT + std::to_string((i * 7 + j) % 9 + 1);
        lt->FCHS = 10 + (i + 3 * j) % 50;
        As<TRectEntity>(types)->AddAndUpdateRect(lt);
      }
    // Each ring gives only its bottom edge, r[0] to r[1]. At j == kTypRows the ring lies above the
    // last row, and its bottom edge is the layer's top border.
    for (int j = 0; j <= kTypRows; ++j)
      for (int i = 0; i < kTypColumns; ++i) {
        const TRing r = typRing(i, j);
        addLine(typeLines, segment(r[0].first, r[0].second, r[1].first, r[1].second));
      }
    // The same with left edges, r[0] to r[3]; the ring past the last column gives the right
    // border.
    for (int i = 0; i <= kTypColumns; ++i)
      for (int j = 0; j < kTypRows; ++j) {
        const TRing r = typRing(i, j);
        addLine(typeLines, segment(r[0].first, r[0].second, r[3].first, r[3].second));
      }
  }
};

TOverlayWorld& overlayWorld() {
  static TOverlayWorld w;
  return w;
}

// The inventory's sums: the total of the typology areas covered and of the rest ("?"), m².
std::pair<double, double> inventory() {
  // A new tool for each call, so no run profits from the trees or merged lines of the one before;
  // only the input layers are shared. All four layers are set before prepareQTree, and that runs
  // before Process.
  TOverlayWorld& w = overlayWorld();
  auto* tool = As<TSoupisTyp>(CreateElementByClassName("TSoupisTyp"));
  tool->SetNoProgress(true);
  tool->SetAreTYP(w.types);
  tool->SetLinTYP(w.typeLines);
  tool->SetARE_(w.stands);
  tool->SetLIN_(w.standLines);
  tool->prepareQTree();
  tool->Process();
  // Each child of the result carries its area under "ARE"; the child named "?" goes to the rest,
  // the others to the covered sum. Without a result both stay 0. The sums must be read before the
  // tool is destroyed.
  double covered = 0, rest = 0;
  if (TEntity* lt = tool->GetLT())
    for (int i = 0; i < lt->Count(); ++i)
      if (auto* node = As<TEntity>(lt->At(i)))
        if (auto* area = As<TFloatElement>(node->FindElementName("ARE")))
          (node->GetName() == "?" ? rest : covered) += area->GetAsFloat();
  DestroyElement(tool);
  return {covered, rest};
}

// The GEOS side of the overlay: the tree proposes typology polygons for a stand, overlap()
// measures each cut, and sums() gathers the areas.
struct TGeosOverlay {
  GEOSContextHandle_t ctx = GEOS_init_r();
  std::vector<GEOSGeometry*> stands, types;
  std::vector<int> ids;
  GEOSSTRtree* tree = nullptr;

  TGeosOverlay() {
    TOverlayWorld& w = overlayWorld();
    for (const TRing& r : w.standRings) stands.push_back(geosPolygon(ctx, r));
    tree = GEOSSTRtree_create_r(ctx, 10);
    // The tree stores pointers to these elements, so the vector gets its full size before the
    // first insert and must not be resized afterwards.
    ids.resize(w.typRings.size());
    for (size_t n = 0; n < w.typRings.size(); ++n) {
      types.push_back(geosPolygon(ctx, w.typRings[n]));
      ids[n] = int(n);
      GEOSSTRtree_insert_r(ctx, tree, types.back(), &ids[n]);
    }
  }
  ~TGeosOverlay() {
    GEOSSTRtree_destroy_r(ctx, tree);
    for (GEOSGeometry* g : stands) GEOSGeom_destroy_r(ctx, g);
    for (GEOSGeometry* g : types) GEOSGeom_destroy_r(ctx, g);
    GEOS_finish_r(ctx);
  }
  TGeosOverlay(const TGeosOverlay&) = delete;
  TGeosOverlay& operator=(const TGeosOverlay&) = delete;

  // What the C callback needs, handed through the query's void pointer.
  struct TQuery {
    TGeosOverlay* side;
    const GEOSGeometry* stand;
    std::vector<double>* sums;
    double covered;
  };
  // Called for every typology polygon whose bounding box meets the stand's. A box hit without real
  // overlap gives an empty cut of area 0; a failed intersection returns null and adds nothing.
  static void overlap(void* item, void* data) {
    auto* q = static_cast<TQuery*>(data);
    const int id = *static_cast<int*>(item);
    GEOSGeometry* cut = GEOSIntersection_r(q->side->ctx, q->stand, q->side->types[size_t(id)]);
    double area = 0;
    if (cut) {
      GEOSArea_r(q->side->ctx, cut, &area);
      GEOSGeom_destroy_r(q->side->ctx, cut);
    }
    (*q->sums)[size_t(id)] += area;
    q->covered += area;
  }
  // The area of each typology polygon under the stands; the uncovered rest in the last slot.
  void sums(std::vector<double>& result) {
    // Resizes and zeroes in one step: 2,000 typology slots and one more for the rest.
    result.assign(types.size() + 1, 0);
    for (GEOSGeometry* stand : stands) {
      TQuery q{this, stand, &result, 0};
      GEOSSTRtree_query_r(ctx, tree, stand, &TGeosOverlay::overlap, &q);
      double whole = 0;
      GEOSArea_r(ctx, stand, &whole);
      // Subtracting works because the typology polygons do not overlap each other: a stand of
      // 10,000 m² with cuts of 6,000 and 1,500 leaves 2,500.
      result.back() += whole - q.covered;
    }
  }
};

TGeosOverlay& geosOverlay() {
  static TGeosOverlay side;
  return side;
}

// Runs once for both overlay benchmarks. The first GEOS query also makes the STRtree build its
// nodes, which therefore falls outside the timing. Only the two totals are compared, not the area
// of each type.
void checkOverlaySame() {
  static const bool checked = [] {
    const auto [covered, rest] = inventory();
    std::vector<double> sums;
    geosOverlay().sums(sums);
    double theirs = 0;
    // Stops before the last slot, which holds the rest.
    for (size_t k = 0; k + 1 < sums.size(); ++k) theirs += sums[k];
    // The two sides add up many cuts in different ways, so rounding differs; 1 m² is allowed on a
    // total near 200 million.
    bench::RequireSame(std::fabs(covered - theirs) < 1.0, "the area under typology");
    bench::RequireSame(std::fabs(rest - sums.back()) < 1.0, "the area outside typology");
    return true;
  }();
  (void)checked;
}

void BM_TypologyInventoryOverlay(benchmark::State& state) {
  checkOverlaySame();
  // The timed step is the whole inventory, including creating the tool, reading its sums and
  // destroying it.
  for (auto _ : state) benchmark::DoNotOptimize(inventory());
  state.SetItemsProcessed(int64_t(state.iterations()) * kStandColumns * kStandRows);
}
BENCHMARK(BM_TypologyInventoryOverlay)->Unit(benchmark::kMillisecond)->Repetitions(3);

void BM_GeosTreeIntersectionAreas(benchmark::State& state) {
  checkOverlaySame();
  // Kept outside the loop so that assign() in sums() reuses its memory after the first pass.
  std::vector<double> sums;
  for (auto _ : state) {
    geosOverlay().sums(sums);
    benchmark::DoNotOptimize(sums.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kStandColumns * kStandRows);
}
BENCHMARK(BM_GeosTreeIntersectionAreas)->Unit(benchmark::kMillisecond)->Repetitions(3);

} // namespace
} // namespace kuv
