// Fuzz target of rasters opened from outside files: arbitrary bytes as a TIFF, PNG or JPEG file
// with its world file, opened as a raster, every row read and a view of it rendered. The extent
// of an opened raster is never inverted and nothing is read outside the rows and the bitmap.
//
// The input: one byte choosing the kind (by its value modulo 3: TIFF, PNG, JPEG), two bytes of
// the world file's length (little-endian, cut to what follows), the world file, then the raster.
#include "devices/rasters/raster_server.h"
#include "fuzz/fuzz_support.h"
#include "platform/graphics/bitmap.h"
#include "platform/process_switches.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuv;
  fuzz::Prepare();
  SetRasterSwitch(true);
  SetRasterServerFactory(FileRasterServerFactory());
  if (size < 3) return 0;
  static const char* const kinds[3][2] = {
      {"raster.tif", "raster.tfw"}, {"raster.png", "raster.pgw"}, {"raster.jpg", "raster.jgw"}};
  const auto& kind = kinds[data[0] % 3];
  size_t world = data[1] | size_t{data[2]} << 8;
  data += 3;
  size -= 3;
  if (world > size) world = size;
  fuzz::InputFile(kind[1], data, world);
  const std::string file = fuzz::InputFile(kind[0], data + world, size - world);

  TRaster raster;
  raster.SetFileName(file);
  raster.SetActive(true);
  if (raster.GetActive()) {
    if (!(raster.GetMinX() <= raster.GetMaxX()) || !(raster.GetMinY() <= raster.GetMaxY()))
      std::abort();
    const int64_t columns = raster.GetPixelWidth(), rows = raster.GetPixelHeight();
    // Declared sizes beyond a few megapixels are not read through.
    if (columns > 0 && rows > 0 && columns * rows <= (int64_t{1} << 22)) {
      ITopRaster* top = TopRasterOf(raster.GetServer());
      std::vector<uint8_t> row(static_cast<size_t>(columns * 3 + 8));
      for (int32_t r = 0; r < rows; ++r) {
        int32_t done = 0;
        top->ReadRows(r, 1, row.data(), done);
      }
      std::unique_ptr<IRasStore> store(FileRasterEngine()->CreateRasStore());
      std::unique_ptr<IViewTrfObj> view(FileRasterEngine()->CreateViewTrfObj());
      store->RegisterStoreView(1, 314, nullptr, view.get());
      store->AttachEntry(1, raster.GetViewEntry());
      TBitmap bitmap(64, 48);
      const bool geo = raster.GetGeoRaster();
      const double left = geo ? raster.GetMinX() : 0, bottom = geo ? raster.GetMinY() : 0;
      const double width = geo ? raster.GetMaxX() - raster.GetMinX() : double(columns);
      if (width > 0) {
        try {
          view->SetViewWindow(bottom, left - width / 10, 1e-9, width * 1.2, 1, 64, 48, 0, 0,
                              nullptr, -1);
          store->DrawView(1, 0, nullptr, &bitmap, 0);
        } catch (const ENelpa&) {
        }
      }
      store->DetachEntry(1, raster.GetViewEntry());
    }
  }
  raster.SetActive(false);
  fuzz::Forget();
  return 0;
}
