// Rasters beside GDAL: a large GeoTIFF rendered into a view by the raster engine beside GDAL's
// RasterIO of the same window by nearest pixel, and the raster output device writing rows into a
// GeoTIFF beside GDAL writing the same rows.
#include "devices/rasters/raster_device.h"
#include "devices/rasters/raster_server.h"
#include "devices/rasters/raster_transformer.h"
#include "devices/register_classes.h"
#include "geometry/register_classes.h"
#include "geometry/transformations.h"
#include "model/register_classes.h"
#include "platform/application.h"
#include "platform/graphics/bitmap.h"
#include "platform/process_switches.h"
#include "platform/ui_service.h"

#include <benchmark/benchmark.h>
#include <cpl_string.h>
#include <gdal.h>
#include <gdal_utils.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace kuv;

// Times four jobs, each done by the program's raster classes and then by GDAL: drawing a large
// raster into a view, writing rows to a GeoTIFF, and fitting a picture to map points, with every
// input generated here. The inputs are built on first use by functions that keep the file name in
// a static, so later benchmarks reuse them. All files share one folder named by the process id,
// which keeps simultaneous runs apart. The order of registration matters: the GDAL warp takes its
// target grid from the file the transformer benchmark leaves behind.
const std::filesystem::path folder =
    std::filesystem::temp_directory_path() / ("kuv_raster_bench_" + std::to_string(::getpid()));

// The whole raster, 10,000 pixels a side, is drawn into 2,000, so one view pixel stands for 5 x 5
// raster pixels.
constexpr int kSide = 10000;
constexpr int kView = 2000;
// The upper left corner in map units. At 0.25 a pixel the raster spans 2,500 units, so it ends at
// -742500 on the right and -1042500 at the bottom.
constexpr double kLeft = -745000, kTop = -1040000, kPixel = 0.25;

void prepare() {
  // The static's initializer runs once however many benchmarks call this. It has to come before
  // any use of the GDAL drivers or of the folder.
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
    // The row step is negative because rows run downward from kTop.
    double t[6] = {kLeft, kPixel, 0, kTop, 0, -kPixel};
    GDALSetGeoTransform(ds, t);
    std::vector<uint8_t> row(size_t{kSide} * 3);
    int bands[3] = {1, 2, 3};
    for (int y = 0; y < kSide; ++y) {
      // The value changes every 7 columns and 5 rows, with the bands 60 apart: x = 14, y = 10, b =
      // 1 gives 2 + 2 + 60 = 64.
      for (int x = 0; x < kSide; ++x)
        for (int b = 0; b < 3; ++b)
          row[size_t(x) * 3 + b] = uint8_t((x / 7 + y / 5 + b * 60) & 255);
      // The row is interleaved by pixel: 3 bytes from one pixel to the next, 1 byte from one band
      // to the next.
      if (GDALDatasetRasterIO(ds, GF_Write, 0, y, kSide, 1, row.data(), kSide, 1, GDT_Byte, 3,
                              bands, 3, 0, 1) != CE_None)
        std::abort();
    }
    // Closing flushes the blocks still in GDAL's cache, so the file is complete before its name is
    // handed out.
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
  // The view is registered under 123, and the same number has to be given when attaching, setting
  // the window, drawing and detaching.
  store->RegisterStoreView(123, 314, nullptr, view.get());
  store->AttachEntry(123, raster.GetViewEntry());
  TBitmap bitmap(kView, kView);
  for (auto _ : state) {
    // The window is given from its lower edge, -1040000 - 2500 = -1042500, then its left edge,
    // then its two extents: the whole raster fills the bitmap.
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
  // Bands are read in reverse, so each pixel lies in the buffer as blue, green, red.
  int bands[3] = {3, 2, 1};
  GDALRasterIOExtraArg extra;
  // The macro resets the whole structure, so the resampling method must be set after it.
  INIT_RASTERIO_EXTRA_ARG(extra);
  extra.eResampleAlg = GRIORA_NearestNeighbour;
  for (auto _ : state) {
    // The request shrinks 10,000 x 10,000 pixels to 2,000 x 2,000, with 6,000 bytes to a buffer
    // line. The dataset stays open between iterations, so only the reading is timed.
    if (GDALDatasetRasterIOEx(ds, GF_Read, 0, 0, kSide, kSide, pixels.data(), kView, kView,
                              GDT_Byte, 3, bands, 3, int64_t{kView} * 3, 1, &extra) != CE_None)
      std::abort();
    benchmark::DoNotOptimize(pixels.data());
  }
  GDALClose(ds);
}
BENCHMARK(GdalReadsTheWindow)->Unit(benchmark::kMillisecond);

// 10,000 rows go out as 20 bands of 500. Keep kRows a multiple of kBand, or the last band would
// run past the last row.
constexpr int kRows = 10000, kColumns = 2000, kBand = 500;

void DeviceWritesRows(benchmark::State& state) {
  prepare();
  TBitmap band(kColumns, kBand);
  for (int y = 0; y < kBand; ++y) {
    uint8_t* line = band.ScanLine(y);
    // x counts bytes, so x / 3 is the pixel and its three bytes are equal: pixel 10 of row 2 is
    // 12, 12, 12. Being grey, the band reads the same in either channel order.
    for (int x = 0; x < kColumns * 3; ++x) line[x] = uint8_t((x / 3 + y) & 255);
  }
  const std::string name = (folder / "device.tif").string();
  for (auto _ : state) {
    TTopRaster_Device device;
    device.SetRAS_FileName(name);
    // The device takes the axes swapped and negated: X1 is 1040000 and grows with the rows, while
    // Y1 is 744000, the negated right edge of -745000 + 1000.
    device.SetRAS_X1(-kTop);
    device.SetRAS_Y1(-(kLeft + kColumns * 0.5));
    // Extents of 5000 and 1000 at a pixel size of 0.5 make 10,000 rows and 2,000 columns.
    device.SetRAS_dX(kRows * 0.5);
    device.SetRAS_dY(kColumns * 0.5);
    device.SetRAS_PixelSizeX(0.5);
    device.SetRAS_PixelSizeY(0.5);
    device.SetRAS_TYP(5);
    device.SetRAS_Compress(4);
    device.Reset();
    // The same band is written at 0, 500, up to 9500, so the picture repeats every 500 rows.
    for (int y = 0; y < kRows; y += kBand) device.DrawDevice(0, y, &band);
    device.Close();
  }
}
BENCHMARK(DeviceWritesRows)->Unit(benchmark::kMillisecond);

void GdalWritesRows(benchmark::State& state) {
  prepare();
  // Holds the same bytes as the device's band, so both sides compress equal data.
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
    // The same rectangle as the device's: 1000 units wide and 5000 high from the upper left
    // corner.
    double t[6] = {kLeft, 0.5, 0, kTop, 0, -0.5};
    GDALSetGeoTransform(ds, t);
    // Rows go one at a time and reuse the buffer cyclically: row 1234 comes from buffer row 234.
    for (int y = 0; y < kRows; ++y)
      if (GDALDatasetRasterIO(ds, GF_Write, 0, y, kColumns, 1,
                              rows.data() + size_t(y % kBand) * kColumns * 3, kColumns, 1, GDT_Byte,
                              3, bands, 3, 0, 1) != CE_None)
        std::abort();
    // Closing is inside the timing because it writes out what is still cached, as is the device's
    // Close.
    GDALClose(ds);
  }
}
BENCHMARK(GdalWritesRows)->Unit(benchmark::kMillisecond);

constexpr int kPictureWidth = 4000, kPictureHeight = 3000;

// A 4000 x 3000 picture (BMP) made once.
std::string bigPicture() {
  prepare();
  static const std::string name = [] {
    const std::string path = (folder / "scan.bmp").string();
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("BMP"), path.c_str(), kPictureWidth,
                                 kPictureHeight, 3, GDT_Byte, nullptr);
    std::vector<uint8_t> row(size_t{kPictureWidth});
    for (int b = 1; b <= 3; ++b)
      for (int y = 0; y < kPictureHeight; ++y) {
        // The sum wraps at 256: x = 3900, y = 2900 in band 3 gives 1300 + 1450 + 120 = 2870,
        // stored as 54.
        for (int x = 0; x < kPictureWidth; ++x) row[size_t(x)] = uint8_t((x / 3 + y / 2 + b * 40));
        if (GDALRasterIO(GDALGetRasterBand(ds, b), GF_Write, 0, y, kPictureWidth, 1, row.data(),
                         kPictureWidth, 1, GDT_Byte, 0, 0) != CE_None)
          std::abort();
      }
    GDALClose(ds);
    return path;
  }();
  return name;
}

// The identical points: picture pixels and their map places under one affine transformation.
struct TPoint4 {
  double zx, zy, cx, cy;
};
// Picture pixel (100, 100) maps to -744900 + 20 + 5 = -744875 and -1044700 - 4 - 21 = -1044725.
// Four points overdetermine an affine fit, but these agree exactly, so it leaves no residual
// beyond rounding.
const TPoint4 kPoints[] = {
    {100, 100, -744900 + 0.2 * 100 + 0.05 * 100, -1044700 - 0.04 * 100 - 0.21 * 100},
    {3900, 150, -744900 + 0.2 * 3900 + 0.05 * 150, -1044700 - 0.04 * 3900 - 0.21 * 150},
    {3800, 2900, -744900 + 0.2 * 3800 + 0.05 * 2900, -1044700 - 0.04 * 3800 - 0.21 * 2900},
    {200, 2800, -744900 + 0.2 * 200 + 0.05 * 2800, -1044700 - 0.04 * 200 - 0.21 * 2800}};

void TransformerWritesThePicture(benchmark::State& state) {
  const std::string picture = bigPicture();
  THeadlessUserInterface ui;
  SetUserInterface(&ui);
  SetMainThread();
  const std::string out = (folder / "transformed.tif").string();
  for (auto _ : state) {
    state.PauseTiming();
    auto* tool = new TRasterTransformer;
    // Answers are queued before the step that needs them, since no one is there to pick a file:
    // the picture before opening, the output name before transforming.
    ui.FileAnswers.push_back({picture});
    tool->SetDoOpen(true);
    TTransformationTable* table = tool->Table();
    for (const TPoint4& p : kPoints) {
      auto* point = new TIDBod;
      // Numbers run from 1 to 4, as the count is taken before the point is added.
      point->FCislo = table->Count() + 1;
      point->FzX = p.zx;
      point->FzY = p.zy;
      point->FcX = p.cx;
      point->FcY = p.cy;
      table->AddElement(point);
    }
    ui.SaveFileAnswers.push_back(out);
    state.ResumeTiming();
    tool->SetDoTransform(true);
    state.PauseTiming();
    delete tool;
    // The timer must be running again when the iteration ends; only SetDoTransform falls inside
    // the timing.
    state.ResumeTiming();
  }
  // The interface is a local object, so the global pointer is cleared before it goes out of scope.
  SetUserInterface(nullptr);
}
BENCHMARK(TransformerWritesThePicture)->Unit(benchmark::kMillisecond);

void GdalWarpsThePicture(benchmark::State& state) {
  const std::string picture = bigPicture();
  const std::string gcps = (folder / "gcps.vrt").string();
  {
    char** argv = nullptr;
    for (const TPoint4& p : kPoints) {
      argv = CSLAddString(argv, "-gcp");
      // GDAL measures pixel positions from the corner of a pixel, so half a pixel is added to
      // reach its centre: 100 becomes 100.5.
      for (double v : {p.zx + 0.5, p.zy + 0.5, p.cx, p.cy})
        argv = CSLAddString(argv, std::to_string(v).c_str());
    }
    argv = CSLAddString(CSLAddString(argv, "-of"), "VRT");
    GDALTranslateOptions* options = GDALTranslateOptionsNew(argv, nullptr);
    CSLDestroy(argv);
    GDALDatasetH source = GDALOpen(picture.c_str(), GA_ReadOnly);
    // The VRT holds the control points and a reference to the picture, not its pixels. Closing it
    // writes the file, and the source stays open until then.
    GDALClose(GDALTranslate(gcps.c_str(), source, options, nullptr));
    GDALTranslateOptionsFree(options);
    GDALClose(source);
  }
  // The target grid of the program's output.
  GDALDatasetH ours = GDALOpen((folder / "transformed.tif").string().c_str(), GA_ReadOnly);
  // The file is missing when a filter leaves the transformer benchmark out, and there is then no
  // grid to match.
  if (!ours) {
    state.SkipWithError("run TransformerWritesThePicture first");
    return;
  }
  double t[6];
  GDALGetGeoTransform(ours, t);
  const int columns = GDALGetRasterXSize(ours), rows = GDALGetRasterYSize(ours);
  GDALClose(ours);
  // The extent is given as left, bottom, right, top. t[5] is negative, so t[3] + rows * t[5] is
  // the bottom edge. With the size also fixed, both outputs have the same grid.
  const std::vector<std::string> arguments{"-order",
                                           "1",
                                           "-r",
                                           "near",
                                           "-dstnodata",
                                           "255",
                                           "-co",
                                           "COMPRESS=LZW",
                                           "-wo",
                                           "NUM_THREADS=1",
                                           "-te",
                                           std::to_string(t[0]),
                                           std::to_string(t[3] + rows * t[5]),
                                           std::to_string(t[0] + columns * t[1]),
                                           std::to_string(t[3]),
                                           "-ts",
                                           std::to_string(columns),
                                           std::to_string(rows),
                                           "-overwrite"};
  const std::string out = (folder / "warped.tif").string();
  for (auto _ : state) {
    char** argv = nullptr;
    for (const std::string& a : arguments) argv = CSLAddString(argv, a.c_str());
    GDALWarpAppOptions* options = GDALWarpAppOptionsNew(argv, nullptr);
    CSLDestroy(argv);
    GDALDatasetH source = GDALOpen(gcps.c_str(), GA_ReadOnly);
    // With no target dataset given, GDALWarp creates the file itself; closing the result completes
    // it within the timing.
    GDALDatasetH result = GDALWarp(out.c_str(), nullptr, 1, &source, options, nullptr);
    GDALWarpAppOptionsFree(options);
    GDALClose(result);
    GDALClose(source);
  }
}
BENCHMARK(GdalWarpsThePicture)->Unit(benchmark::kMillisecond);

// The files go with the process.
const struct TCleanUp {
  // Statics are destroyed in reverse order, so this runs while folder, defined earlier, still
  // exists. The error code overload reports a failed removal without throwing out of the
  // destructor.
  ~TCleanUp() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
} cleanUp;

} // namespace
