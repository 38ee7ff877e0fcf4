// The raster output device: the raster export writes a scene into a GeoTIFF that covers the area
// asked for with the pixels of the picture export, in 24 bits and in 1 bit, without leaving work
// files; bits of a shared byte are kept; failures leave no final file.
#include "devices/rasters/raster_device.h"

#include "devices/rasters/raster_server.h"
#include "devices/register_classes.h"
#include "devices/tests/gdal_peer.h"
#include "drawing/export_to_picture.h"
#include "drawing/interpret_script.h"
#include "drawing/tests/world_test_support.h"
#include "drawing/universal_interpret.h"
#include "model/class_registry.h"
#include "model/technologies.h"
#include "platform/graphics/bitmap.h"
#include "platform/tests/test_folder.h"

#include <csignal>
#include <sys/resource.h>

namespace kuv {
namespace {

// Draws a scene of filled rectangles and slanted lines in several colours
// over the area from (1000, 2000) to (1600, 2300).
class TSceneInterpret : public TInterpret {
  KUV_CLASS(TSceneInterpret)
public:
  void Process(TElement*) override {
    TDevice* device = GetDevice();
    const TColor colours[] = {clBlack,          TColor(0x0000FF), TColor(0x00F0F0),
                              TColor(0x808080), TColor(0xEEEEEE), TColor(0xFF3000)};
    for (int k = 0; k < 24; ++k) {
      TBrush brush;
      brush.Color = colours[k % 6];
      brush.Style = bsSolid;
      device->SetBrush(brush);
      const double x = 1000 + 23.3 * k, y = 2000 + 11.7 * ((k * 7) % 24);
      device->FillRect({x, y, x + 17.1 + k, y + 9.4 + (k % 5) * 7});
      TPen pen;
      pen.Color = colours[(k + 3) % 6];
      pen.Style = psSolid;
      pen.Width = 1;
      pen.Mode = pmCopy;
      device->SetPen(pen);
      device->MoveTo(1000 + 25 * k, 2000);
      device->LineTo(1600 - 13 * k, 2300 - 3.3 * k);
    }
  }
  bool QGoInside(TElement*) override { return false; }
};
KUV_IMPLEMENT_CLASS(TSceneInterpret, TInterpret, "tests") {}

std::vector<std::string> protocol;

class TProtocol : public TTechnology {
  KUV_CLASS(TProtocol)
public:
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    if (auto* text = As<TNelpaTextMessage>(message))
      if (message->GetMessage() == tm_AddToProtocol) protocol.push_back(text->GetText());
    handled = true;
  }
};
KUV_IMPLEMENT_CLASS(TProtocol, TTechnology, "tests") {}

class RasterDevice : public test::DrawingWorldTest {
protected:
  void SetUp() override {
    DrawingWorldTest::SetUp();
    RegisterDevicesClasses();
    SetRasterServerFactory(FileRasterServerFactory());
    protocol.clear();
    folder = test::MakeTestFolder("kuv_rasdev_");
    world->SetMainTool(new TProtocol);
    // Tiles of about a third of a megapixel: the scene is drawn in several.
    test::SetMemoryTile(world, "2000000");
    universal = new TUniversalInterpret;
    world->AddElement(universal);
    auto* script = new TInterpretScript;
    script->SetNewClassAndInterpret(&TElement::StaticClass(), new TSceneInterpret);
    universal->SetScript(script);
    area = new TRectEntity;
    area->SetByDoubleRect({1000, 2000, 1600, 2300});
    world->AddElement(area);
    universal->SetInput(area);
  }
  void TearDown() override {
    std::filesystem::remove_all(folder);
    DrawingWorldTest::TearDown();
  }
  std::string path(const std::string& name) const { return (folder / name).string(); }

  // The raster export of exactly the area into the file.
  TRasTest* rasterExport(const std::string& name) {
    auto* tool = new TRasTest;
    world->AddElement(tool);
    tool->SetInterpret(universal);
    tool->SetInput(area);
    tool->SetByModel(true);
    tool->SetExactSize(true);
    tool->SetFileName(name);
    return tool;
  }
  // The raster export of the area at 0.5 m.
  void exportRaster(const std::string& name, int32_t type, int32_t compression, bool forAll) {
    TRasTest* tool = rasterExport(name);
    tool->SetPixelSizeH(0.5);
    tool->SetPixelSizeV(0.5);
    tool->SetRastyp(type);
    tool->SetCompress(compression);
    tool->SetMaxBlack(239);
    tool->SetMaxBlackForAll(forAll);
    tool->DoIt();
    ProcessMessages();
  }
  // The picture export of the same area into a 1200 x 600 bitmap file.
  std::unique_ptr<TBitmap> exportPicture() {
    auto* tool = new TExportToBitmap;
    world->AddElement(tool);
    tool->SetInterpret(universal);
    tool->SetInput(area);
    tool->SetByModel(true);
    tool->SetExactSize(true);
    tool->SetBMWidth(1200);
    tool->SetBMHeight(600);
    tool->SetBMFormat("bmp");
    tool->SetFileName(path("picture.bmp"));
    tool->DoIt();
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->LoadFromFile(path("picture.bmp"));
    return bitmap;
  }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::filesystem::path folder;
  TUniversalInterpret* universal = nullptr;
  TRectEntity* area = nullptr;
};

TEST_F(RasterDevice, ExportCoversTheAreaWithThePicturesPixels) {
  // A user's own file of the old work name stays as it was.
  std::ofstream(path("WORK_TIF_.TIF")) << "the user's";
  const std::unique_ptr<TBitmap> picture = exportPicture();
  ASSERT_EQ(picture->Width(), 1200);
  struct Case {
    const char* what;
    int32_t type, compression;
    bool forAll;
    const char* gdalCompression;
  };
  const Case cases[] = {{"24 bits, LZW", 5, 4, false, "LZW"},
                        {"1 bit, dark by any channel, Fax4", 0, 3, false, "CCITTFAX4"},
                        {"1 bit, dark by all channels", 0, 0, true, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    protocol.clear();
    const std::string name = path("scene.tif");
    exportRaster(name, c.type, c.compression, c.forAll);
    EXPECT_TRUE(protocol.empty()) << protocol.front();
    EXPECT_EQ(files(), (std::vector<std::string>{"WORK_TIF_.TIF", "picture.bmp", "scene.tif"}));
    EXPECT_EQ(test::FileBytes(path("WORK_TIF_.TIF")), "the user's");
    const test::TPeerPixels peer = test::ReadPeer(name);
    EXPECT_EQ(peer.columns, 1200);
    EXPECT_EQ(peer.rows, 600);
    EXPECT_EQ(peer.compression, c.gdalCompression);
    const std::array<double, 6> asked{1000, 0.5, 0, 2300, 0, -0.5};
    EXPECT_EQ(peer.transform, asked);
    int64_t differing = 0;
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 1200; ++x) {
        const TColor p = picture->Pixel(x, y);
        const uint8_t r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
        if (c.type != 0) {
          differing += peer.at(0, x, y) != r || peer.at(1, x, y) != g || peer.at(2, x, y) != b;
        } else {
          const bool dark =
              c.forAll ? r < 239 && g < 239 && b < 239 : r < 239 || g < 239 || b < 239;
          differing += peer.at(0, x, y) != (dark ? 0 : 1);
        }
      }
    EXPECT_EQ(differing, 0);
    std::filesystem::remove(name);
  }
}

// The raster device is made by the raster export itself, not by its class name: the class
// registry does not know it, and still the export writes the raster of the pixel sizes asked for,
// the horizontal one across and the vertical one down, with the default darkness threshold.
TEST_F(RasterDevice, ExportMakesTheDeviceThatTheRegistryDoesNotKnow) {
  EXPECT_EQ(GetRegisteredClass("TTopRaster_Device"), nullptr);
  TRasTest* tool = rasterExport(path("sizes.tif"));
  tool->SetPixelSizeH(0.5);
  tool->SetPixelSizeV(1.5);
  tool->SetRastyp(0);
  tool->DoIt();
  ProcessMessages();
  EXPECT_TRUE(protocol.empty()) << protocol.front();
  EXPECT_EQ(tool->GetMaxBlack(), 239);
  const test::TPeerPixels peer = test::ReadPeer(path("sizes.tif"));
  // The area is 600 wide and 300 high.
  EXPECT_EQ(peer.columns, 1200);
  EXPECT_EQ(peer.rows, 200);
  EXPECT_EQ(peer.transform, (std::array<double, 6>{1000, 0.5, 0, 2300, 0, -1.5}));
  int64_t dark = 0;
  for (int y = 0; y < peer.rows; ++y)
    for (int x = 0; x < peer.columns; ++x) dark += peer.at(0, x, y) == 0;
  EXPECT_GT(dark, 1000) << "the scene is drawn";
  EXPECT_LT(dark, int64_t{1200} * 200 / 2);
  EXPECT_EQ(files(), std::vector<std::string>{"sizes.tif"});
}

// A white bitmap of the width, or black.
std::unique_ptr<TBitmap> plain(int32_t width, TColor colour) {
  auto bitmap = std::make_unique<TBitmap>(width, 2);
  bitmap->Clear(colour);
  return bitmap;
}

TEST_F(RasterDevice, BitmapAtXKeepsTheEarlierBitsOfASharedByte) {
  TTopRaster_Device device;
  device.SetRAS_FileName(path("bits.tif"));
  device.SetRAS_dX(1);
  device.SetRAS_dY(10);
  device.SetRAS_PixelSizeX(0.5);
  device.SetRAS_PixelSizeY(0.5);
  device.SetRAS_TYP(0);
  device.SetMaxBlack(239);
  device.Reset();
  device.DrawDevice(0, 0, plain(5, clBlack).get());
  device.DrawDevice(5, 0, plain(7, clWhite).get());
  device.DrawDevice(12, 0, plain(3, clBlack).get());
  device.Close();
  const test::TPeerPixels peer = test::ReadPeer(path("bits.tif"));
  ASSERT_EQ(peer.columns, 20);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 20; ++x) {
      const bool dark = x < 5 || (x >= 12 && x < 15);
      // Columns never drawn: the bits of the last byte entered start light, the rest are the
      // black background.
      const int expected = x >= 16 ? 0 : dark ? 0 : 1;
      EXPECT_EQ(peer.at(0, x, y), expected) << x << "," << y;
    }
  EXPECT_EQ(files(), std::vector<std::string>{"bits.tif"});
}

// Rows move between the device and its work raster several megabytes at a time: bands that
// cross those blocks, and a narrower bitmap drawn over all of them, keep every pixel in place.
TEST_F(RasterDevice, LargeRasterKeepsEveryRowAcrossBlocks) {
  constexpr int32_t width = 2000, height = 1600;
  TTopRaster_Device device;
  device.SetRAS_FileName(path("large.tif"));
  device.SetRAS_X1(-5000);
  device.SetRAS_Y1(-3000);
  device.SetRAS_dX(height);
  device.SetRAS_dY(width);
  device.SetRAS_PixelSizeX(1);
  device.SetRAS_PixelSizeY(1);
  device.SetRAS_TYP(5);
  device.SetRAS_Compress(4);
  device.Reset();
  // Full rows in bands of 500: red the column, green the row, blue 7.
  for (int32_t top = 0; top < height; top += 500) {
    TBitmap band(width, 500);
    for (int32_t y = 0; y < 500; ++y) {
      uint8_t* line = band.ScanLine(y);
      for (int32_t x = 0; x < width; ++x) {
        line[3 * x] = 7;
        line[3 * x + 1] = uint8_t((top + y) % 251);
        line[3 * x + 2] = uint8_t(x % 253);
      }
    }
    device.DrawDevice(0, top, &band);
  }
  // Columns 700 to 999 over every row, blue 99.
  TBitmap strip(300, height + 40);
  for (int32_t y = 0; y < height + 40; ++y) {
    uint8_t* line = strip.ScanLine(y);
    for (int32_t x = 0; x < 300; ++x) {
      line[3 * x] = 99;
      line[3 * x + 1] = uint8_t((y - 20) % 7);
      line[3 * x + 2] = uint8_t(x % 5);
    }
  }
  device.DrawDevice(700, -20, &strip);
  device.Close();
  const test::TPeerPixels peer = test::ReadPeer(path("large.tif"));
  ASSERT_EQ(peer.columns, width);
  ASSERT_EQ(peer.rows, height);
  int64_t differing = 0;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const bool over = x >= 700 && x < 1000;
      const int r = over ? (x - 700) % 5 : x % 253, g = over ? y % 7 : y % 251, b = over ? 99 : 7;
      differing += peer.at(0, x, y) != r || peer.at(1, x, y) != g || peer.at(2, x, y) != b;
    }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(files(), std::vector<std::string>{"large.tif"});
}

TEST_F(RasterDevice, RasterOfNoRowsIsRefusedBeforeAnyFile) {
  TTopRaster_Device device;
  device.SetRAS_FileName(path("none.tif"));
  device.SetRAS_PixelSizeX(0.5); // before RAS_dX: 0 rows
  device.SetRAS_dX(10);
  device.SetRAS_dY(10);
  device.SetRAS_PixelSizeY(0.5);
  EXPECT_EQ(device.GetRAS_Height(), 0);
  EXPECT_THROW(device.Reset(), ENelpa);
  EXPECT_TRUE(files().empty());
}

TEST_F(RasterDevice, FailedWritesFailTheExportAndLeaveNoFinalFile) {
  // Files may grow to 40 kB only: the raster of 1200 x 600 x 3 bytes cannot be written.
  struct rlimit old {};
  getrlimit(RLIMIT_FSIZE, &old);
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 40000;
  setrlimit(RLIMIT_FSIZE, &small);
  exportRaster(path("big.tif"), 5, 0, false);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  ASSERT_EQ(protocol.size(), 1u);
  EXPECT_EQ(protocol[0].rfind("Err BMP: ", 0), 0u) << protocol[0];
  EXPECT_TRUE(files().empty());
}

} // namespace
} // namespace kuv
