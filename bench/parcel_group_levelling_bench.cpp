// Levelling the registered areas of 2,000 parcel groups over the 8,000 areas of a layer lying on
// them (four tiles to a group): the levelling tool with its quad tree over the layer, beside GEOS
// doing the same work: an STRtree over the tiles queried with each group's extent, prepared
// point-in-polygon tests (GEOSPreparedContains_r) of the tiles' reference points, and the same
// shares worked out for the tiles found. Both sides build their tree in every iteration, as the
// tool does in every run; the model, the layer and GEOS's polygons and points are made before.
#include "bench/bench_support.h"
#include "cadastre/cadastre_elements.h"
#include "cadastre/parcel_group_checks.h"
#include "cadastre/parcel_model.h"
#include "cadastre/register_classes.h"
#include "forest/register_classes.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/plane_geometry.h"
#include "geometry/register_classes.h"
#include "model/register_classes.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace kuv {
namespace {

constexpr int kColumns = 50;
constexpr int kRows = 40;
constexpr double kCell = 100; // a group is a square of 1 ha
constexpr double kTile = kCell / 2;
// Each group is registered a little above its drawn hectare, so that the shares need rounding.
constexpr double kVymera = 1.0123;

struct TRect {
  double x, y, w, h;
};

// The tiles of the group at column c, row r: a quarter each, the last one short of the group's
// corner by a strip, so that the tiles cover the group only in part.
std::vector<TRect> tilesOf(int c, int r) {
  const double x = c * kCell, y = r * kCell;
  return {{x, y, kTile, kTile},
          {x + kTile, y, kTile, kTile},
          {x, y + kTile, kTile, kTile},
          {x + kTile, y + kTile, kTile, kTile - 5}};
}

TAreaElement* areaOf(const TRect& t) {
  auto* ring = new TAreaElement;
  for (auto [px, py] :
       {std::pair{t.x, t.y}, {t.x, t.y + t.h}, {t.x + t.w, t.y + t.h}, {t.x + t.w, t.y}})
    ring->AddXY(px, py);
  ring->SetAbsRefX(t.x + t.w / 2);
  ring->SetAbsRefY(t.y + t.h / 2);
  return ring;
}

struct TLevellingData {
  Tgis_ParcelModel model;
  TAreaCollection ares;
  std::vector<TAreaElement*> tiles;
  TLevellingData() {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterForestClasses();
    RegisterCadastreClasses();
    Tgis_Katastr* area = model.CreateKatastrCislo(1);
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c) {
        Tgis_SkupinaParcel* group = area->CreateSkupinaParcelCislo(r * kColumns + c + 1);
        group->AddGeometry(areaOf({c * kCell, r * kCell, kCell, kCell}));
        group->SetVymera(kVymera);
        group->FKVAL_P = 1;
        for (const TRect& t : tilesOf(c, r)) {
          auto* feature = new TGeometryElement;
          TAreaElement* tile = areaOf(t);
          feature->SetGeometry(tile);
          ares.AddAndUpdateRect(feature);
          tiles.push_back(tile);
        }
      }
    model.SetUpdateAll(true);
  }
  double fixedSum() const {
    double sum = 0;
    for (TAreaElement* t : tiles) sum += t->GetFixedArea();
    return sum;
  }
};

TLevellingData& levellingData() {
  static TLevellingData data;
  return data;
}

// The shares of one group over the areas found, as the tool works them out: the covered
// share rounded, each area's share rounded, the rest on the six largest and then the largest.
double levelShares(double vymera, double plocha, const std::vector<double>& areas,
                   std::vector<double>& fixed) {
  double sum = 0;
  for (double a : areas) sum += a;
  fixed.assign(areas.size(), 0);
  if (!(sum > 0)) return 0;
  double v = vymera;
  if (std::fabs(plocha - sum) > 10) {
    double covered = RoundToDigit(v / plocha * sum, -4);
    double rest = RoundToDigit(v / plocha * (plocha - sum), -4);
    const double r = v - (covered + rest);
    if (r > 0) (covered > rest ? covered : rest) += r;
    v = covered;
  }
  v = RoundToDigit(v, -2);
  double total = 0;
  for (size_t i = 0; i < areas.size(); ++i)
    total += fixed[i] = RoundToDigit(v / sum * areas[i], -2);
  double d = v - total;
  // The tiles are at most six: all of them are the largest, the first largest of all.
  size_t largest = 0;
  for (size_t i = 1; i < areas.size(); ++i)
    if (areas[i] > areas[largest]) largest = i;
  if (std::fabs(d) > 0) {
    for (size_t i = 0; i < areas.size(); ++i) {
      const double f = RoundToDigit(d / sum * areas[i], -2);
      fixed[i] += f;
      d -= f;
    }
    if (d != 0) fixed[largest] += d;
  }
  return v;
}

void LevellingToolWithQuadTree(benchmark::State& state) {
  TLevellingData& data = levellingData();
  double sum = 0;
  for (auto _ : state) {
    TVyrovnani_SKP_ARES tool;
    tool.SetNoProgress(true);
    tool.SetInput(&data.model);
    tool.SetAres(&data.ares);
    tool.DoIt();
    sum = data.fixedSum();
    benchmark::DoNotOptimize(sum);
  }
  // The tiles cover 97.5 % of each group: 0.9870 ha of its 1.0123 ha, levelled as 0.99 ha.
  bench::RequireSame(std::fabs(sum - kColumns * kRows * RoundToDigit(0.99, -2)) < 1e-6,
                     "the levelled sum");
  state.SetItemsProcessed(state.iterations() * kColumns * kRows);
}
BENCHMARK(LevellingToolWithQuadTree)->Unit(benchmark::kMillisecond);

void GeosTreeAndPreparedGroups(benchmark::State& state) {
  GEOSContextHandle_t context = GEOS_init_r();
  auto polygon = [&](const TRect& t) {
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(context, 5, 2);
    const double xs[] = {t.x, t.x, t.x + t.w, t.x + t.w, t.x};
    const double ys[] = {t.y, t.y + t.h, t.y + t.h, t.y, t.y};
    for (unsigned i = 0; i < 5; ++i) GEOSCoordSeq_setXY_r(context, seq, i, xs[i], ys[i]);
    return GEOSGeom_createPolygon_r(context, GEOSGeom_createLinearRing_r(context, seq), nullptr, 0);
  };
  std::vector<GEOSGeometry*> groups, tiles, points;
  std::vector<double> tileAreas;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      groups.push_back(polygon({c * kCell, r * kCell, kCell, kCell}));
      for (const TRect& t : tilesOf(c, r)) {
        tiles.push_back(polygon(t));
        points.push_back(GEOSGeom_createPointFromXY_r(context, t.x + t.w / 2, t.y + t.h / 2));
        tileAreas.push_back(t.w * t.h);
      }
    }
  std::vector<const GEOSPreparedGeometry*> prepared;
  for (GEOSGeometry* g : groups) prepared.push_back(GEOSPrepare_r(context, g));
  std::vector<double> fixed(tiles.size(), 0);
  double sum = 0;
  for (auto _ : state) {
    GEOSSTRtree* tree = GEOSSTRtree_create_r(context, 10);
    for (size_t i = 0; i < tiles.size(); ++i)
      GEOSSTRtree_insert_r(context, tree, tiles[i], reinterpret_cast<void*>(i));
    std::vector<size_t> hits;
    std::vector<double> areas, shares;
    sum = 0;
    for (size_t g = 0; g < groups.size(); ++g) {
      hits.clear();
      GEOSSTRtree_query_r(
          context, tree, groups[g],
          [](void* item, void* user) {
            static_cast<std::vector<size_t>*>(user)->push_back(reinterpret_cast<size_t>(item));
          },
          &hits);
      areas.clear();
      std::vector<size_t> inside;
      for (size_t t : hits)
        if (GEOSPreparedContains_r(context, prepared[g], points[t]) == 1) {
          inside.push_back(t);
          areas.push_back(tileAreas[t]);
        }
      levelShares(kVymera, kCell * kCell, areas, shares);
      for (size_t i = 0; i < inside.size(); ++i) sum += fixed[inside[i]] = shares[i];
    }
    GEOSSTRtree_destroy_r(context, tree);
    benchmark::DoNotOptimize(sum);
  }
  bench::RequireSame(std::fabs(sum - kColumns * kRows * RoundToDigit(0.99, -2)) < 1e-6,
                     "the levelled sum");
  state.SetItemsProcessed(state.iterations() * kColumns * kRows);
  for (const GEOSPreparedGeometry* p : prepared) GEOSPreparedGeom_destroy_r(context, p);
  for (auto* list : {&groups, &tiles, &points})
    for (GEOSGeometry* g : *list) GEOSGeom_destroy_r(context, g);
  GEOS_finish_r(context);
}
BENCHMARK(GeosTreeAndPreparedGroups)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kuv
