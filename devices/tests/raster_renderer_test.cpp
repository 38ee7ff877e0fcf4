// A GeoTIFF drawn by the raster renderer through the program's raster engine: every pixel of the
// map inside the raster shows a source pixel within 3 pixels of its place (the renderer copies
// its strips one pixel aside and 3 pixels wider), at any zoom.
#include "devices/rasters/raster_server.h"

#include "devices/register_classes.h"
#include "devices/tests/gdal_peer.h"
#include "drawing/bitmap_devices.h"
#include "drawing/tests/world_test_support.h"
#include "platform/graphics/bitmap.h"
#include "platform/process_switches.h"
#include "platform/tests/test_folder.h"
#include "symbology/raster_interprets.h"
#include "symbology/register_classes.h"

#include <cmath>

namespace kuv {
namespace {

class RasterRenderer : public test::DrawingWorldTest {
protected:
  void SetUp() override {
    DrawingWorldTest::SetUp();
    RegisterSymbologyClasses();
    RegisterDevicesClasses();
    SetRasterServerFactory(FileRasterServerFactory());
    SetRasterEngine(FileRasterEngine());
    SetRasterSwitch(true);
    folder = test::MakeTestFolder("kuv_rasrend_");
  }
  void TearDown() override {
    SetRasterSwitch(false);
    std::filesystem::remove_all(folder);
    DrawingWorldTest::TearDown();
  }
  // The raster drawn by the raster renderer on the device over the picture, showing the view.
  static void draw(TBitmapDevice& device, TBitmap& picture, const TDoubleRect& view,
                   TRaster* raster) {
    device.SetBitmap(&picture);
    device.GetProjection()->ChangeProjectionByRect(view, device.GetPage());
    TRasterInterpret interpret;
    interpret.Reset(&device);
    interpret.SetInput(raster);
    interpret.DoIt();
    interpret.Close();
    ProcessMessages();
  }

  std::filesystem::path folder;
};

// Colours that tell the pixels of a neighbourhood apart.
uint8_t channel(int band, int column, int row) {
  switch (band) {
  case 0:
    return uint8_t(column % 251);
  case 1:
    return uint8_t(row % 241);
  default:
    return uint8_t((column / 251) * 16 + row / 241 + 100);
  }
}

TColor colourOf(int column, int row) {
  return TColor(channel(0, column, row) | channel(1, column, row) << 8 |
                channel(2, column, row) << 16);
}

TEST_F(RasterRenderer, EveryPixelShowsASourcePixelNearItsPlace) {
  // 600 x 400 pixels of 0.5 m: the model from (-745000, -1045200) to (-744700, -1045000).
  const std::array<double, 6> t{-745000, 0.5, 0, -1045000, 0, -0.5};
  const std::string name = (folder / "map.tif").string();
  test::WritePeerRaster(name, {"GTiff", 600, 400, 3, {"COMPRESS=LZW"}, true, t, {}, channel});
  struct Case {
    const char* what;
    TDoubleRect view;
    int32_t width, height;
  };
  const Case cases[] = {
      {"0.7 source pixels a map pixel, inside", {-744950, -1045150, -744775, -1045045}, 500, 300},
      {"3.4 source pixels a map pixel, the raster whole",
       {-745250, -1045400, -744400, -1044890},
       500,
       300},
      {"a map 1001 pixels wide over the right edge",
       {-744800, -1045180, -744600, -1045120},
       1001,
       300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* raster = new TRaster;
    raster->SetName("R1");
    raster->SetFileName(name);
    raster->SetActive(true);
    world->AddElement(raster);
    TBitmap picture(c.width, c.height);
    TBitmapDevice device;
    draw(device, picture, c.view, raster);
    EXPECT_EQ(raster->GetError(), 0);

    // The source pixel under the centre of a map pixel.
    TPageProjection* p = device.GetProjection();
    const double half = std::fabs(p->GetModelX(1) - p->GetModelX(0)) / 2;
    auto sourceAt = [&](int32_t x, int32_t y, double& column, double& row) {
      column = (p->GetModelX(x) + half - t[0]) / t[1];
      row = (t[3] - (p->GetModelY(y) - half)) / -t[5];
    };
    const double ratio = std::max(1.0, half * 2 / t[1]);
    int64_t inside = 0, far = 0;
    for (int32_t y = 3; y < c.height - 3; ++y)
      for (int32_t x = 3; x < c.width - 3; ++x) {
        double column, row;
        sourceAt(x, y, column, row);
        // Map pixels near the raster's edges may show the map's white.
        const double margin = 3 * ratio;
        if (column < margin || row < margin || column > 600 - margin || row > 400 - margin)
          continue;
        ++inside;
        const TColor shown = picture.Pixel(x, y);
        // A source pixel whose centre lies within 3 pixels (the larger of a map and a source
        // pixel) of the map pixel's centre: the renderer's copy one pixel aside and 3 pixels
        // wider, its strip reaching up to a pixel above the raster, and the nearest choice.
        bool near = false;
        const double tolerance = 3 * ratio;
        const int reach = int(std::ceil(tolerance));
        for (int r = int(row) - reach; r <= int(row) + reach && !near; ++r)
          for (int k = int(column) - reach; k <= int(column) + reach && !near; ++k)
            near = std::fabs(k + 0.5 - column) <= tolerance &&
                   std::fabs(r + 0.5 - row) <= tolerance && shown == colourOf(k, r);
        if (!near) ++far;
      }
    EXPECT_GT(inside, 1000);
    EXPECT_EQ(far, 0);
    device.SetBitmap(nullptr);
    delete raster;
  }
}

// A 1-bit Fax4 GeoTIFF: its black pixels are drawn in the raster's colour, its white ones leave
// the map as it was, and Invert swaps the two.
TEST_F(RasterRenderer, OneBitRasterDrawsItsBlackInItsColour) {
  const std::array<double, 6> t{-745000, 1, 0, -1045000, 0, -1};
  const std::string name = (folder / "bits.tif").string();
  // Black stripes 4 pixels wide every 10 columns (0 black, 1 white).
  test::WritePeerRaster(
      name,
      {"GTiff", 200, 100, 1, {"NBITS=1", "COMPRESS=CCITTFAX4"}, true, t, {}, [](int, int x, int) {
         return uint8_t(x % 10 < 4 ? 0 : 1);
       }});
  for (const bool invert : {false, true}) {
    SCOPED_TRACE(invert ? "inverted" : "plain");
    auto* raster = new TRaster;
    raster->SetName("B1");
    raster->SetFileName(name);
    raster->SetColor(clRed);
    raster->SetInvert(invert);
    raster->SetActive(true);
    world->AddElement(raster);
    ASSERT_EQ(raster->GetRasTyp(), 0);
    TBitmap picture(200, 100);
    picture.Clear(clGreen);
    TBitmapDevice device;
    draw(device, picture, {-745000, -1045100, -744800, -1045000}, raster);
    int64_t wrong = 0;
    for (int32_t y = 5; y < 95; ++y)
      for (int32_t x = 5; x < 195; ++x) {
        // The source column under the pixel, and whether it lies at a stripe's edge (the
        // renderer's copy may place a run a pixel aside).
        const int column = x, phase = column % 10;
        if (phase == 0 || phase == 9 || phase == 3 || phase == 4 || phase == 5) continue;
        const bool black = phase < 4;
        const TColor wanted = black != invert ? clRed : clGreen;
        if (picture.Pixel(x, y) != wanted) ++wrong;
      }
    EXPECT_EQ(wrong, 0);
    device.SetBitmap(nullptr);
    delete raster;
  }
}

} // namespace
} // namespace kuv
