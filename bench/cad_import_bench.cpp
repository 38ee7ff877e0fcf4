// Importing a DXF and a DGN drawing of 100,000 polygons with a hole each and 100,000 lines into a
// layer, against GDAL reading the same file into memory. The drawings are written once by
// bench/make_cad_bench_data.py (GDAL's ogr2ogr writes the DGN).
#include "app/all_classes.h"
#include "bench/bench_support.h"
#include "bench/bench_world.h"
#include "bench/gdal_read.h"
#include "exchange/dgn_import.h"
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
#include <string>
#include <vector>

namespace {

constexpr int kShapes = 100000;

const std::filesystem::path& folder() {
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("kuv_cad_bench_" + std::to_string(::getpid()));
  return path;
}

std::string file(const char* name) { return (folder() / name).string(); }

struct TWorldSetUp : kuv::bench::TBenchWorld {
  TWorldSetUp() : TBenchWorld(folder()) {
    const std::string command = std::string("python3 '") + KUV_SOURCE_DIR +
                                "/bench/make_cad_bench_data.py' '" + folder().string() + "' " +
                                std::to_string(kShapes) + " 2>/dev/null";
    if (std::system(command.c_str()) != 0) std::abort();
    GDALAllRegister();
  }
};

TWorldSetUp& setUp() {
  static TWorldSetUp s;
  return s;
}

void BM_DxfImport(benchmark::State& state) {
  setUp();
  int features = 0;
  for (auto _ : state) {
    auto* layer = new kuv::TRectEntity;
    {
      kuv::TDxfImport tool;
      tool.SetFileName(file("cad_bench.dxf"));
      tool.SetLines(layer);
      tool.DoIt();
    }
    features = layer->Count();
    delete layer;
    kuv::ClearMessageQueue();
  }
  state.counters["features"] = features;
}
BENCHMARK(BM_DxfImport)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DgnImport(benchmark::State& state) {
  setUp();
  int features = 0;
  for (auto _ : state) {
    kuv::TDGNImport tool;
    tool.SetFileName(file("cad_bench.dgn"));
    tool.DoIt();
    features = 0;
    kuv::TRectEntity* levels = tool.GetLevels();
    for (int i = 0; i < levels->Count(); ++i) features += As<kuv::TEntity>(levels->At(i))->Count();
    kuv::ClearMessageQueue();
  }
  state.counters["features"] = features;
}
BENCHMARK(BM_DgnImport)->Unit(benchmark::kMillisecond)->Iterations(3);

// GDAL reading every feature of the file into memory.
void gdalRead(benchmark::State& state, const char* name) {
  setUp();
  int count = 0;
  for (auto _ : state) count = kuv::bench::GdalReadAllFeatures(file(name));
  state.counters["features"] = count;
}

void BM_GdalDxfRead(benchmark::State& state) { gdalRead(state, "cad_bench.dxf"); }
BENCHMARK(BM_GdalDxfRead)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GdalDgnRead(benchmark::State& state) { gdalRead(state, "cad_bench.dgn"); }
BENCHMARK(BM_GdalDgnRead)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
