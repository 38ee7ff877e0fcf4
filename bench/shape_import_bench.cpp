// Reading shapefiles of 10,000 and 100,000 polygons with holes, as many lines and as many points
// into layers whose features reach their attribute rows (filed in the register of imported
// objects), against GDAL reading the same files into memory. The files are written by
// bench/make_shape_bench_files.sh.
#include "app/all_classes.h"
#include "bench/bench_support.h"
#include "bench/bench_world.h"
#include "bench/gdal_read.h"
#include "exchange/registers.h"
#include "exchange/shape_elements.h"
#include "exchange/shape_import.h"
#include "geometry/features.h"
#include "model/worlds.h"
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
      std::filesystem::temp_directory_path() / ("kuv_shape_bench_" + std::to_string(::getpid()));
  return path;
}

// The folder of the files of the bench's size (its argument: the features in each file).
std::filesystem::path dataFolder(benchmark::State& state) {
  return folder() / std::to_string(state.range(0));
}

// 10k and 100k features: the register of imported objects files object
// numbers 1 to 500,000 only, so the rows of a million-record file are not all
// reachable and the read would not be the same work as GDAL's.
void shapeSizes(benchmark::internal::Benchmark* bench) { bench->Arg(10'000)->Arg(100'000); }

// The world, and the files of the bench's size written once.
void setUp(benchmark::State& state) {
  static kuv::bench::TBenchWorld world(folder());
  static std::map<int64_t, bool> written;
  if (!written.try_emplace(state.range(0), true).second) return;
  const std::string command = std::string("'") + KUV_BENCH_SOURCE +
                              "/make_shape_bench_files.sh' '" + dataFolder(state).string() + "' " +
                              std::to_string(state.range(0));
  if (std::system(command.c_str()) != 0) std::abort();
  GDALAllRegister();
}

// Our import: the layer of one kind, each feature filed under the file and
// its record number (so its row is reachable), in a register made anew for
// each run; the layer and the register freed at the end.
template <class Read> void ourRead(benchmark::State& state, const char* file, Read read) {
  setUp(state);
  int count = 0;
  std::string check;
  for (auto _ : state) {
    auto* reg = new kuv::TRegister;
    kuv::World()->GetObjectModel()->AddElement(reg);
    kuv::TShapeFileImport tool;
    tool.SetFileName((dataFolder(state) / file).string());
    kuv::TGeometryElementCollection* layer = read(tool);
    count = layer->Count();
    check = layer->At(count - 1)->GetPropertyStringByName("nazev");
    delete layer;
    kuv::World()->GetObjectModel()->FreeElement(reg);
  }
  state.counters["features"] = count;
  if (check.empty()) state.SkipWithError("the attribute row of the last feature is not reached");
}

void BM_ShapeAreasRead(benchmark::State& state) {
  ourRead(state, "areas.shp", [](kuv::TShapeFileImport& t) { return t.ReadAreas(); });
}
BENCHMARK(BM_ShapeAreasRead)->Unit(benchmark::kMillisecond)->Iterations(3)->Apply(shapeSizes);

void BM_ShapeLinesRead(benchmark::State& state) {
  ourRead(state, "lines.shp", [](kuv::TShapeFileImport& t) { return t.ReadLines(); });
}
BENCHMARK(BM_ShapeLinesRead)->Unit(benchmark::kMillisecond)->Iterations(3)->Apply(shapeSizes);

void BM_ShapePointsRead(benchmark::State& state) {
  ourRead(state, "points.shp", [](kuv::TShapeFileImport& t) { return t.ReadPoints(); });
}
BENCHMARK(BM_ShapePointsRead)->Unit(benchmark::kMillisecond)->Iterations(3)->Apply(shapeSizes);

// GDAL reading the same file into memory: every feature with its geometry
// and attributes.
void gdalRead(benchmark::State& state, const char* file) {
  setUp(state);
  int count = 0;
  for (auto _ : state) count = kuv::bench::GdalReadAllFeatures((dataFolder(state) / file).string());
  state.counters["features"] = count;
}

void BM_GdalAreasRead(benchmark::State& state) { gdalRead(state, "areas.shp"); }
BENCHMARK(BM_GdalAreasRead)->Unit(benchmark::kMillisecond)->Iterations(3)->Apply(shapeSizes);

void BM_GdalLinesRead(benchmark::State& state) { gdalRead(state, "lines.shp"); }
BENCHMARK(BM_GdalLinesRead)->Unit(benchmark::kMillisecond)->Iterations(3)->Apply(shapeSizes);

void BM_GdalPointsRead(benchmark::State& state) { gdalRead(state, "points.shp"); }
BENCHMARK(BM_GdalPointsRead)->Unit(benchmark::kMillisecond)->Iterations(3)->Apply(shapeSizes);

} // namespace
