// Reading a DireD block of a grid of cells (10,000, 50,000, 100,000 or 1,000,000 areas rebuilt
// from the links of about twice as many lines) into layers, against GDAL reading a shapefile of
// the same lines into memory and GEOS noding and polygonizing them into the same areas; and the
// block's lines alone against GDAL's read of the lines alone. The block is written by the byte
// writer of the records; the shapefile by GDAL itself. Before anything is timed, both reads are
// compared (the lines, their numbers, kinds and vertices; the areas, their count and total
// area): the program stops with status 1 when they differ.
#include "app/all_classes.h"
#include "bench/bench_support.h"
#include "bench/bench_world.h"
#include "exchange/dired_block_reader.h"
#include "exchange/registers.h"
#include "exchange/tests/dired_block_builder.h"
#include "geometry/coordinate_systems.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/rect_entity.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/ui_service.h"

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr double kCell = 100, kBaseY = 700000, kBaseX = 1100000;

// The grid of the bench running: its argument (the areas) as columns and rows.
int gridWidth = 0, gridHeight = 0;

const std::filesystem::path& folder() {
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("kuv_dired_bench_" + std::to_string(::getpid()));
  return path;
}

// The block and the shapefile of the grid running.
std::filesystem::path dataFolder() { return folder() / std::to_string(gridWidth * gridHeight); }

int cellOf(int i, int j) {
  return i < 0 || j < 0 || i >= gridWidth || j >= gridHeight ? 0 : j * gridWidth + i + 1;
}

// The grid as a block (file values, S-JTSK) and the same lines as a shapefile.
void writeData() {
  using kuv::TSour;
  kuv::testing::TDiredBlockBuilder b;
  std::vector<std::vector<TSour>> lines;
  for (int j = 0; j <= gridHeight; ++j)
    for (int i = 0; i < gridWidth; ++i) {
      lines.push_back({{kBaseY + i * kCell, kBaseX + j * kCell},
                       {kBaseY + (i + 1) * kCell, kBaseX + j * kCell}});
      b.AddLine(1, lines.back(), cellOf(i, j), cellOf(i, j - 1));
    }
  for (int i = 0; i <= gridWidth; ++i)
    for (int j = 0; j < gridHeight; ++j) {
      lines.push_back({{kBaseY + i * kCell, kBaseX + j * kCell},
                       {kBaseY + i * kCell, kBaseX + (j + 1) * kCell}});
      b.AddLine(2, lines.back(), cellOf(i - 1, j), cellOf(i, j));
    }
  b.LinkLines();
  for (int j = 0; j < gridHeight; ++j)
    for (int i = 0; i < gridWidth; ++i)
      b.AddArea(3, j * gridWidth + i + 1, {kBaseY + (i + 0.5) * kCell, kBaseX + (j + 0.5) * kCell},
                kCell * kCell);
  std::filesystem::create_directories(dataFolder() / "block");
  b.Write((dataFolder() / "block").string());

  GDALAllRegister();
  GDALDriverH driver = GDALGetDriverByName("ESRI Shapefile");
  const std::string shp = (dataFolder() / "lines.shp").string();
  GDALDatasetH ds = GDALCreate(driver, shp.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
  OGRLayerH layer = GDALDatasetCreateLayer(ds, "lines", nullptr, wkbLineString, nullptr);
  for (const char* name : {"CISLO", "DRUH"}) {
    OGRFieldDefnH field = OGR_Fld_Create(name, OFTInteger);
    OGR_L_CreateField(layer, field, TRUE);
    OGR_Fld_Destroy(field);
  }
  for (size_t n = 0; n < lines.size(); ++n) {
    OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
    OGR_F_SetFieldInteger(feature, 0, static_cast<int>(n + 1));
    OGR_F_SetFieldInteger(feature, 1, b.Lines[n + 1].Druh);
    OGRGeometryH line = OGR_G_CreateGeometry(wkbLineString);
    for (const TSour& s : lines[n]) OGR_G_AddPoint_2D(line, -s.Y, -s.X);
    OGR_F_SetGeometryDirectly(feature, line);
    if (OGR_L_CreateFeature(layer, feature) != OGRERR_NONE) std::abort();
    OGR_F_Destroy(feature);
  }
  GDALClose(ds);
}

// A line as both sides read it: number, kind and vertices.
using TLineRead = std::tuple<int, int, std::vector<double>>;

// The block read whole, areas rebuilt from the links, the lines shared through a register of
// imported objects made anew for each read; look(areas, lines) sees the two layers before
// everything is freed.
template <class Look> void readBlock(Look look) {
  auto* reg = new kuv::TRegister;
  kuv::World()->GetObjectModel()->AddElement(reg);
  kuv::TDireDBlokReader reader;
  reader.CreateBlock((dataFolder() / "block").string());
  kuv::TRectEntity* block = reader.ReadBlock();
  look(As<kuv::TEntity>(block->At(0)), As<kuv::TEntity>(block->At(1)));
  delete block;
  kuv::World()->GetObjectModel()->FreeElement(reg);
}

std::vector<TLineRead> ourLines(int& areas) {
  std::vector<TLineRead> lines;
  readBlock([&](kuv::TEntity* areaLayer, kuv::TEntity* layer) {
    areas = areaLayer->Count();
    for (int i = 0; i < layer->Count(); ++i) {
      auto* feature = As<kuv::TGeometryElement>(layer->At(i));
      auto* line = feature ? As<kuv::TPolyElement>(feature->GetGeometry()) : nullptr;
      if (!line) std::abort();
      std::vector<double> xy;
      for (int k = 0; k < line->GetCoordsCount(); ++k) {
        xy.push_back(line->GetX(k));
        xy.push_back(line->GetY(k));
      }
      lines.emplace_back(static_cast<int>(feature->GetPropertyIntByName("Cislo")),
                         static_cast<int>(feature->GetPropertyIntByName("Druh")), std::move(xy));
    }
  });
  return lines;
}

std::vector<TLineRead> gdalLines() {
  GDALDatasetH ds = GDALOpenEx((dataFolder() / "lines.shp").string().c_str(), GDAL_OF_VECTOR,
                               nullptr, nullptr, nullptr);
  OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
  std::vector<TLineRead> lines;
  while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
    OGRGeometryH g = OGR_F_GetGeometryRef(f);
    std::vector<double> xy;
    for (int k = 0; g && k < OGR_G_GetPointCount(g); ++k) {
      xy.push_back(OGR_G_GetX(g, k));
      xy.push_back(OGR_G_GetY(g, k));
    }
    lines.emplace_back(OGR_F_GetFieldAsInteger(f, 0), OGR_F_GetFieldAsInteger(f, 1), std::move(xy));
    OGR_F_Destroy(f);
  }
  GDALClose(ds);
  return lines;
}

// The areas a read made: how many, and their total area.
struct TAreasMade {
  int count = 0;
  double total = 0;
};

TAreasMade ourAreas() {
  TAreasMade made;
  readBlock([&](kuv::TEntity* areaLayer, kuv::TEntity*) {
    made.count = areaLayer->Count();
    for (int i = 0; i < areaLayer->Count(); ++i) {
      auto* feature = As<kuv::TGeometryElement>(areaLayer->At(i));
      if (auto* area = feature ? As<kuv::TAreaElement>(feature->GetGeometry()) : nullptr)
        made.total += std::fabs(area->GetArea());
    }
  });
  return made;
}

// GDAL reading the shapefile's lines, and GEOS noding them and polygonizing them into areas.
TAreasMade gdalReadAndPolygonize() {
  static GEOSContextHandle_t ctx = GEOS_init_r();
  GDALDatasetH ds = GDALOpenEx((dataFolder() / "lines.shp").string().c_str(), GDAL_OF_VECTOR,
                               nullptr, nullptr, nullptr);
  OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
  std::vector<GEOSGeometry*> lines;
  std::vector<double> xy;
  OGR_L_ResetReading(layer);
  while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
    OGRGeometryH g = OGR_F_GetGeometryRef(f);
    const int n = g ? OGR_G_GetPointCount(g) : 0;
    xy.resize(2 * static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
      xy[2 * k] = OGR_G_GetX(g, k);
      xy[2 * k + 1] = OGR_G_GetY(g, k);
    }
    if (n >= 2)
      lines.push_back(GEOSGeom_createLineString_r(
          ctx, GEOSCoordSeq_copyFromBuffer_r(ctx, xy.data(), static_cast<unsigned>(n), 0, 0)));
    OGR_F_Destroy(f);
  }
  GDALClose(ds);
  GEOSGeometry* all = GEOSGeom_createCollection_r(ctx, GEOS_MULTILINESTRING, lines.data(),
                                                  static_cast<unsigned>(lines.size()));
  GEOSGeometry* noded = GEOSNode_r(ctx, all);
  const GEOSGeometry* input[] = {noded};
  GEOSGeometry* polygons = GEOSPolygonize_r(ctx, input, 1);
  TAreasMade made;
  made.count = GEOSGetNumGeometries_r(ctx, polygons);
  for (int i = 0; i < made.count; ++i) {
    double area = 0;
    GEOSArea_r(ctx, GEOSGetGeometryN_r(ctx, polygons, i), &area);
    made.total += area;
  }
  GEOSGeom_destroy_r(ctx, polygons);
  GEOSGeom_destroy_r(ctx, noded);
  GEOSGeom_destroy_r(ctx, all);
  return made;
}

// Both sides read the same lines, every cell became an area, and both sides made as many areas
// of the same total area.
void compareReads() {
  int areas = 0;
  std::vector<TLineRead> ours = ourLines(areas), theirs = gdalLines();
  std::sort(ours.begin(), ours.end());
  std::sort(theirs.begin(), theirs.end());
  if (ours != theirs || areas != gridWidth * gridHeight) {
    std::fprintf(stderr, "the reads differ: %zu lines against %zu, %d areas of %d\n", ours.size(),
                 theirs.size(), areas, gridWidth * gridHeight);
    std::exit(1);
  }
  const TAreasMade ourMade = ourAreas(), peerMade = gdalReadAndPolygonize();
  kuv::bench::RequireSame(ourMade.count == peerMade.count &&
                              std::fabs(ourMade.total - peerMade.total) <= 1e-9 * peerMade.total,
                          "the block makes " + std::to_string(ourMade.count) + " areas of " +
                              std::to_string(ourMade.total) + " in all, GEOS polygonizes " +
                              std::to_string(peerMade.count) + " of " +
                              std::to_string(peerMade.total));
}

// The world, and the grid of the bench's size written and read by both sides once.
void setUp(benchmark::State& state) {
  static kuv::bench::TBenchWorld world(folder());
  static std::map<int64_t, bool> written;
  const int areas = static_cast<int>(state.range(0));
  // About five columns to every four rows, as many cells as areas asked for.
  gridHeight = static_cast<int>(std::sqrt(areas / 1.25));
  while (gridHeight > 1 && areas % gridHeight != 0) --gridHeight;
  gridWidth = areas / std::max(gridHeight, 1);
  if (written.try_emplace(areas, true).second) {
    writeData();
    compareReads();
  }
}

// The block read whole (see readBlock).
void BM_DiredBlockRead(benchmark::State& state) {
  setUp(state);
  int lines = 0, areas = 0;
  for (auto _ : state)
    readBlock([&](kuv::TEntity* areaLayer, kuv::TEntity* lineLayer) {
      areas = areaLayer->Count();
      lines = lineLayer->Count();
    });
  state.counters["lines"] = lines;
  state.counters["areas"] = areas;
}
BENCHMARK(BM_DiredBlockRead)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Apply(kuv::bench::TenThousandToMillion)
    ->Arg(50'000);

// The lines alone, without the areas.
void BM_DiredLinesRead(benchmark::State& state) {
  setUp(state);
  for (auto _ : state) {
    auto* reg = new kuv::TRegister;
    kuv::World()->GetObjectModel()->AddElement(reg);
    kuv::TDireDBlokReader reader;
    reader.CreateBlock((dataFolder() / "block").string());
    delete reader.ReadLines();
    kuv::World()->GetObjectModel()->FreeElement(reg);
  }
}
BENCHMARK(BM_DiredLinesRead)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Apply(kuv::bench::TenThousandToMillion)
    ->Arg(50'000);

// GDAL reading the shapefile of the same lines, GEOS noding and polygonizing them: the peer of the
// block read with its areas.
void BM_GdalReadGeosPolygonize(benchmark::State& state) {
  setUp(state);
  TAreasMade made;
  for (auto _ : state) made = gdalReadAndPolygonize();
  state.counters["areas"] = made.count;
}
BENCHMARK(BM_GdalReadGeosPolygonize)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Apply(kuv::bench::TenThousandToMillion)
    ->Arg(50'000);

// GDAL reading the shapefile of the same lines into memory: the peer of the lines alone.
void BM_GdalShapefileRead(benchmark::State& state) {
  setUp(state);
  int count = 0;
  for (auto _ : state) {
    GDALDatasetH ds = GDALOpenEx((dataFolder() / "lines.shp").string().c_str(), GDAL_OF_VECTOR,
                                 nullptr, nullptr, nullptr);
    OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
    std::vector<OGRFeatureH> features;
    OGR_L_ResetReading(layer);
    while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) features.push_back(f);
    count = static_cast<int>(features.size());
    for (OGRFeatureH f : features) OGR_F_Destroy(f);
    GDALClose(ds);
  }
  state.counters["lines"] = count;
}
BENCHMARK(BM_GdalShapefileRead)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Apply(kuv::bench::TenThousandToMillion)
    ->Arg(50'000);

} // namespace
