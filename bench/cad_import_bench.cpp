// Importing a DXF and a DGN drawing of 10,000 or 100,000 polygons with a hole each and as many
// lines into a layer, against GDAL reading the same file into memory. The drawings are written
// once for each size by bench/make_cad_bench_data.py (GDAL's ogr2ogr writes the DGN). Not at a
// million: the DXF would take some 400 MB of text and writing the two drawings minutes before
// anything is timed. The DGN import makes a point of each cell header besides the cell's shapes,
// where GDAL gives the shapes alone: 4 features a polygon and line against GDAL's 3, counted
// apart as "cell points" (exchange/tests/dgn_import_test.cpp compares the two readings). Before
// anything of a size is timed, the features each import makes (the DGN's without its cell points)
// are required to number GDAL's features of the same file.
#include "app/all_classes.h"
#include "bench/bench_support.h"
#include "bench/bench_world.h"
#include "bench/gdal_read.h"
#include "exchange/dgn_import.h"
#include "exchange/dired_elements.h"
#include "exchange/dxf_import.h"
#include "geometry/coordinate_systems.h"
#include "geometry/rect_entity.h"
#include "platform/application.h"
#include "platform/ui_service.h"

#include <benchmark/benchmark.h>
#include <gdal.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

const std::filesystem::path& folder() {
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("kuv_cad_bench_" + std::to_string(::getpid()));
  return path;
}

// The drawings of the bench's size (its argument: the polygons, and as many lines).
std::filesystem::path dataFolder(benchmark::State& state) {
  return folder() / std::to_string(state.range(0));
}

std::string file(benchmark::State& state, const char* name) {
  return (dataFolder(state) / name).string();
}

// The world, and the drawings of the bench's size written once.
void setUp(benchmark::State& state) {
  static kuv::bench::TBenchWorld world(folder());
  static std::map<int64_t, bool> written;
  if (!written.try_emplace(state.range(0), true).second) return;
  const std::string command = std::string("python3 '") + KUV_SOURCE_DIR +
                              "/bench/make_cad_bench_data.py' '" + dataFolder(state).string() +
                              "' " + std::to_string(state.range(0)) + " 2>/dev/null";
  if (std::system(command.c_str()) != 0) std::abort();
  GDALAllRegister();
}

// The features the DXF import makes of the file.
int dxfFeatures(const std::string& path) {
  auto* layer = new kuv::TRectEntity;
  {
    kuv::TDxfImport tool;
    tool.SetFileName(path);
    tool.SetLines(layer);
    tool.DoIt();
  }
  const int features = layer->Count();
  delete layer;
  kuv::ClearMessageQueue();
  return features;
}

struct DgnCounts {
  int features = 0, points = 0; // all features, and the points of the cell headers among them
};

// What the DGN import makes of the file.
DgnCounts dgnCounts(const std::string& path) {
  DgnCounts counts;
  kuv::TDGNImport tool;
  tool.SetFileName(path);
  tool.DoIt();
  kuv::TRectEntity* levels = tool.GetLevels();
  for (int i = 0; i < levels->Count(); ++i) {
    auto* level = As<kuv::TEntity>(levels->At(i));
    counts.features += level->Count();
    for (int k = 0; k < level->Count(); ++k)
      counts.points += As<kuv::TDiredPointElement>(level->At(k)) != nullptr;
  }
  kuv::ClearMessageQueue();
  return counts;
}

// Both imports against GDAL's reading of the same files, once for each size.
void checkCounts(benchmark::State& state) {
  static std::map<int64_t, bool> checked;
  if (!checked.try_emplace(state.range(0), true).second) return;
  const int dxf = dxfFeatures(file(state, "cad_bench.dxf"));
  const int gdalDxf = kuv::bench::GdalReadAllFeatures(file(state, "cad_bench.dxf"));
  kuv::bench::RequireSame(dxf == gdalDxf, "the DXF import makes " + std::to_string(dxf) +
                                              " features, GDAL reads " + std::to_string(gdalDxf));
  const DgnCounts dgn = dgnCounts(file(state, "cad_bench.dgn"));
  const int gdalDgn = kuv::bench::GdalReadAllFeatures(file(state, "cad_bench.dgn"));
  kuv::bench::RequireSame(dgn.features - dgn.points == gdalDgn,
                          "the DGN import makes " + std::to_string(dgn.features) + " features (" +
                              std::to_string(dgn.points) + " of them cell points), GDAL reads " +
                              std::to_string(gdalDgn));
}

void BM_DxfImport(benchmark::State& state) {
  setUp(state);
  checkCounts(state);
  int features = 0;
  for (auto _ : state) features = dxfFeatures(file(state, "cad_bench.dxf"));
  state.counters["features"] = features;
}
BENCHMARK(BM_DxfImport)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(10'000)->Arg(100'000);

void BM_DgnImport(benchmark::State& state) {
  setUp(state);
  checkCounts(state);
  DgnCounts counts;
  for (auto _ : state) counts = dgnCounts(file(state, "cad_bench.dgn"));
  state.counters["features"] = counts.features;
  state.counters["cell points"] = counts.points;
}
BENCHMARK(BM_DgnImport)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(10'000)->Arg(100'000);

// GDAL reading every feature of the file into memory.
void gdalRead(benchmark::State& state, const char* name) {
  setUp(state);
  checkCounts(state);
  int count = 0;
  for (auto _ : state) count = kuv::bench::GdalReadAllFeatures(file(state, name));
  state.counters["features"] = count;
}

void BM_GdalDxfRead(benchmark::State& state) { gdalRead(state, "cad_bench.dxf"); }
BENCHMARK(BM_GdalDxfRead)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(10'000)->Arg(100'000);

void BM_GdalDgnRead(benchmark::State& state) { gdalRead(state, "cad_bench.dgn"); }
BENCHMARK(BM_GdalDgnRead)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(10'000)->Arg(100'000);

} // namespace
