// Rasters beside GDAL: a large GeoTIFF rendered into a view by the raster engine beside GDAL's
// RasterIO of the same window by nearest pixel, and the raster output device writing rows into a
// GeoTIFF beside GDAL writing the same rows.
#include "devices/rasters/raster_device.h"
#include "devices/rasters/raster_server.h"
#include "devices/register_classes.h"
#include "geometry/register_classes.h"
#include "model/register_classes.h"
#include "platform/graphics/bitmap.h"
#include "platform/process_switches.h"

#include <benchmark/benchmark.h>
#include <cpl_string.h>
#include <gdal.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace kuv;

const std::filesystem::path folder =
    std::filesystem::temp_directory_path() / ("kuv_raster_bench_" + std::to_string(::getpid()));

constexpr int kSide = 10000;
constexpr int kView = 2000;
constexpr double kLeft = -745000, kTop = -1040000, kPixel = 0.25;

void prepare() {
  static bool done = [] {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterDevicesClasses();
    SetRasterSwitch(true);
    GDALAllRegister();
    std::filesystem::create_directories(folder);
    return true;
  }();
  (void)done;
}

// The 10,000 x 10,000 RGB GeoTIFF, LZW in tiles of 256, made once.
std::string bigRaster() {
  prepare();
  static const std::string name = [] {
    const std::string path = (folder / "big.tif").string();
    char** options = nullptr;
    options = CSLSetNameValue(options, "COMPRESS", "LZW");
    options = CSLSetNameValue(options, "TILED", "YES");
    options = CSLSetNameValue(options, "BLOCKXSIZE", "256");
    options = CSLSetNameValue(options, "BLOCKYSIZE", "256");
    GDALDatasetH ds =
        GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), kSide, kSide, 3, GDT_Byte, options);
    CSLDestroy(options);
    double t[6] = {kLeft, kPixel, 0, kTop, 0, -kPixel};
    GDALSetGeoTransform(ds, t);
    std::vector<uint8_t> row(size_t{kSide} * 3);
    int bands[3] = {1, 2, 3};
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x)
        for (int b = 0; b < 3; ++b)
          row[size_t(x) * 3 + b] = uint8_t((x / 7 + y / 5 + b * 60) & 255);
      if (GDALDatasetRasterIO(ds, GF_Write, 0, y, kSide, 1, row.data(), kSide, 1, GDT_Byte, 3,
                              bands, 3, 0, 1) != CE_None)
        std::abort();
    }
    GDALClose(ds);
    return path;
  }();
  return name;
}

void EngineDrawsTheView(benchmark::State& state) {
  const std::string name = bigRaster();
  TRaster raster;
  raster.SetFileName(name);
  raster.SetActive(true);
  if (!raster.GetActive()) std::abort();
  std::unique_ptr<IRasStore> store(FileRasterEngine()->CreateRasStore());
  std::unique_ptr<IViewTrfObj> view(FileRasterEngine()->CreateViewTrfObj());
  store->RegisterStoreView(123, 314, nullptr, view.get());
  store->AttachEntry(123, raster.GetViewEntry());
  TBitmap bitmap(kView, kView);
  for (auto _ : state) {
    view->SetViewWindow(kTop - kSide * kPixel, kLeft, kSide * kPixel, kSide * kPixel, 123, kView,
                        kView, 0, 0, nullptr, -1);
    store->DrawView(123, 0, &bitmap.Canvas(), &bitmap, 0);
    benchmark::DoNotOptimize(bitmap.ScanLine(kView / 2));
  }
  store->DetachEntry(123, raster.GetViewEntry());
}
BENCHMARK(EngineDrawsTheView)->Unit(benchmark::kMillisecond);

void GdalReadsTheWindow(benchmark::State& state) {
  const std::string name = bigRaster();
  GDALDatasetH ds = GDALOpen(name.c_str(), GA_ReadOnly);
  std::vector<uint8_t> pixels(size_t{kView} * kView * 3);
  int bands[3] = {3, 2, 1};
  GDALRasterIOExtraArg extra;
  INIT_RASTERIO_EXTRA_ARG(extra);
  extra.eResampleAlg = GRIORA_NearestNeighbour;
  for (auto _ : state) {
    if (GDALDatasetRasterIOEx(ds, GF_Read, 0, 0, kSide, kSide, pixels.data(), kView, kView,
                              GDT_Byte, 3, bands, 3, int64_t{kView} * 3, 1, &extra) != CE_None)
      std::abort();
    benchmark::DoNotOptimize(pixels.data());
  }
  GDALClose(ds);
}
BENCHMARK(GdalReadsTheWindow)->Unit(benchmark::kMillisecond);

constexpr int kRows = 10000, kColumns = 2000, kBand = 500;

void DeviceWritesRows(benchmark::State& state) {
  prepare();
  TBitmap band(kColumns, kBand);
  for (int y = 0; y < kBand; ++y) {
    uint8_t* line = band.ScanLine(y);
    for (int x = 0; x < kColumns * 3; ++x) line[x] = uint8_t((x / 3 + y) & 255);
  }
  const std::string name = (folder / "device.tif").string();
  for (auto _ : state) {
    TTopRaster_Device device;
    device.SetRAS_FileName(name);
    device.SetRAS_X1(-kTop);
    device.SetRAS_Y1(-(kLeft + kColumns * 0.5));
    device.SetRAS_dX(kRows * 0.5);
    device.SetRAS_dY(kColumns * 0.5);
    device.SetRAS_PixelSizeX(0.5);
    device.SetRAS_PixelSizeY(0.5);
    device.SetRAS_TYP(5);
    device.SetRAS_Compress(4);
    device.Reset();
    for (int y = 0; y < kRows; y += kBand) device.DrawDevice(0, y, &band);
    device.Close();
  }
}
BENCHMARK(DeviceWritesRows)->Unit(benchmark::kMillisecond);

void GdalWritesRows(benchmark::State& state) {
  prepare();
  std::vector<uint8_t> rows(size_t{kColumns} * 3 * kBand);
  for (int y = 0; y < kBand; ++y)
    for (int x = 0; x < kColumns * 3; ++x)
      rows[size_t(y) * kColumns * 3 + x] = uint8_t((x / 3 + y) & 255);
  const std::string name = (folder / "gdal.tif").string();
  int bands[3] = {1, 2, 3};
  for (auto _ : state) {
    char** options = CSLSetNameValue(nullptr, "COMPRESS", "LZW");
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), name.c_str(), kColumns, kRows, 3,
                                 GDT_Byte, options);
    CSLDestroy(options);
    double t[6] = {kLeft, 0.5, 0, kTop, 0, -0.5};
    GDALSetGeoTransform(ds, t);
    for (int y = 0; y < kRows; ++y)
      if (GDALDatasetRasterIO(ds, GF_Write, 0, y, kColumns, 1,
                              rows.data() + size_t(y % kBand) * kColumns * 3, kColumns, 1, GDT_Byte,
                              3, bands, 3, 0, 1) != CE_None)
        std::abort();
    GDALClose(ds);
  }
}
BENCHMARK(GdalWritesRows)->Unit(benchmark::kMillisecond);

// The files go with the process.
const struct TCleanUp {
  ~TCleanUp() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
} cleanUp;

} // namespace
