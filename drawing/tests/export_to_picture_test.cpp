// Export to picture: formats, quality, the exported area, renderers without a device, and the
// raster export without its raster device.
#include "drawing/export_to_picture.h"

#include "drawing/bitmap_devices.h"
#include "drawing/interpret_script.h"
#include "drawing/tests/world_test_support.h"
#include "drawing/universal_interpret.h"
#include "geometry/coordinates.h"
#include "model/class_registry.h"
#include "model/technologies.h"
#include "model/worlds.h"
#include "platform/graphics/bitmap.h"

#include <cmath>
#include <fstream>

namespace kuv {
namespace {

// What the renderer saw while it drew: the model view, page colour and
// symbol scale of its device.
struct Seen {
  bool drew = false;
  TDoubleRect view;
  TColor color = 0;
  double virtualScale = 0;
  int32_t width = 0;
};
// Process fills this and the test bodies read it. SetUp puts back a fresh value, so drew stays
// false unless the renderer ran in the current test; a second export in one test overwrites the
// first one's values.
Seen seen;

// Draws nothing. It copies the state of its device while drawing, because the renderer has its
// former device back once the export ends and the tests could no longer ask for the one used.
class TViewProbe : public TInterpret {
  KUV_CLASS(TViewProbe)
public:
  void Process(TElement*) override {
    TDevice* device = GetDevice();
    seen.drew = true;
    seen.view = device->GetProjection()->GetModelView();
    seen.color = device->GetPage()->GetColor();
    seen.virtualScale = device->GetProjection()->GetVirtualScale();
    seen.width = device->GetPage()->GetWidth();
  }
  bool QGoInside(TElement*) override { return false; }
};
KUV_IMPLEMENT_CLASS(TViewProbe, TInterpret, "tests") {}

std::vector<std::string> protocol;

class TProtocol : public TTechnology {
  KUV_CLASS(TProtocol)
public:
  // Keeps the texts of tm_AddToProtocol and drops the rest, marking both kinds as handled, so a
  // test finds the reported errors in protocol in the order they arrived.
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    if (auto* text = As<TNelpaTextMessage>(message))
      if (message->GetMessage() == tm_AddToProtocol) protocol.push_back(text->GetText());
    handled = true;
  }
};
KUV_IMPLEMENT_CLASS(TProtocol, TTechnology, "tests") {}

// Returns n bytes or nothing: a missing file, or one shorter than n, leaves the stream failed and
// gives an empty string. That is why tests can compare with "" to show that no picture was
// written.
std::string head(const std::filesystem::path& path, size_t n) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(n, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(n));
  return in ? bytes : std::string();
}

class ExportToPicture : public test::DrawingWorldTest {
protected:
  void SetUp() override {
    DrawingWorldTest::SetUp();
    protocol.clear();
    seen = Seen{};
    world->SetMainTool(new TProtocol);
    universal = new TUniversalInterpret;
    world->AddElement(universal);
    auto* script = new TInterpretScript;
    script->SetNewClassAndInterpret(&TElement::StaticClass(), new TViewProbe);
    universal->SetScript(script);
    model = new TRectEntity;
    // The element is 100 by 50 units. With the margin of 10 on each side it becomes 120 by 70,
    // which is the bitmap size set below, so one unit falls on one pixel and fitting adds nothing
    // to the view.
    model->SetByDoubleRect({1000, 2000, 1100, 2050});
    world->AddElement(model);
    universal->SetInput(model);
    tool = new TExportToBitmap;
    world->AddElement(tool);
    tool->SetInterpret(universal);
    tool->SetInput(model);
    tool->SetBMWidth(120);
    tool->SetBMHeight(70);
    // The directory carries the test's name, so tests do not meet in one place. It is removed
    // before it is made, since an interrupted run may have left files that would pass for fresh
    // output.
    dir = std::filesystem::temp_directory_path() /
          ("kuv_export_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    DrawingWorldTest::TearDown();
    std::filesystem::remove_all(dir);
    // The cap belongs to the class, not to a bitmap; left at the value one test sets, it would
    // make bitmaps fail in the tests after it.
    TBitmap::SetSizeCap(0);
  }
  // A window's device showing the model at scale 1000 on 800 x 600 pixels.
  TDevice* windowDevice() {
    auto* device = new TBitmapDevice;
    device->SetKillBitmap(true);
    device->SetBitmap(new TBitmap(800, 600));
    device->GetPage()->SetColor(0x00FFEEDD);
    device->GetProjection()->ChangeProjection({5000, 5000}, 1000, device->GetPage());
    // Both the page colour and this scale differ from the white and 5000 that an export without a
    // window device gives, so a test can tell copied values from the defaults.
    device->GetProjection()->SetVirtualScale(2500);
    world->AddElement(device);
    universal->SetDevice(device);
    return device;
  }
  std::string exportAs(const std::string& format, const std::string& name) {
    tool->SetBMFormat(format);
    tool->SetFileName((dir / name).string());
    tool->DoIt();
    // Whatever the export queued, protocol texts among it, has to be delivered before the test
    // looks at the result.
    ProcessMessages();
    return head(dir / name, 4);
  }

  TUniversalInterpret* universal = nullptr;
  TRectEntity* model = nullptr;
  TExportToBitmap* tool = nullptr;
  std::filesystem::path dir;
};

TEST_F(ExportToPicture, FormatNameChoosesTheFileTypeInAnyLetterCase) {
  tool->SetByModel(true);
  struct Case {
    const char* format;
    std::string magic;
  };
  // The expected bytes are the opening signature of each file type. The last two rows show that an
  // unknown name and an empty one both give a BMP.
  const Case cases[] = {
      {"jpg", "\xFF\xD8\xFF"}, {"JPG", "\xFF\xD8\xFF"}, {"png", "\x89PNG"}, {"Png", "\x89PNG"},
      {"bmp", "BM"},           {"tif", "BM"},           {"", "BM"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    // A new name for each row keeps a file from an earlier row from satisfying a later one.
    std::string bytes = exportAs(c.format, "picture" + std::to_string(n++));
    EXPECT_EQ(bytes.substr(0, c.magic.size()), c.magic);
  }
  EXPECT_TRUE(protocol.empty());
}

TEST_F(ExportToPicture, QualityAboveOneHundredIsLoweredAndKept) {
  tool->SetByModel(true);
  tool->SetCompressionQuality(150);
  EXPECT_EQ(exportAs("jpg", "q.jpg").substr(0, 2), "\xFF\xD8");
  // The lowered value is written back to the tool, not just used for this one file.
  EXPECT_EQ(tool->GetCompressionQuality(), 100);
}

TEST_F(ExportToPicture, ByModelWidensTheElementByTenUnitsUnlessExact) {
  tool->SetByModel(true);
  exportAs("bmp", "wide.bmp");
  ASSERT_TRUE(seen.drew);
  EXPECT_NEAR(seen.view.MinX, 990, 1e-6);
  EXPECT_NEAR(seen.view.MaxX, 1110, 1e-6);
  EXPECT_NEAR(seen.view.MinY, 1990, 1e-6);
  EXPECT_NEAR(seen.view.MaxY, 2060, 1e-6);
  tool->SetExactSize(true);
  // Without the margin the area is 100 by 50, so the bitmap takes the same shape. On 120 by 70
  // pixels the fit would widen the view in Y and MaxY would come out near 2054.
  tool->SetBMWidth(100);
  tool->SetBMHeight(50);
  exportAs("bmp", "exact.bmp");
  EXPECT_NEAR(seen.view.MinX, 1000, 1e-6);
  EXPECT_NEAR(seen.view.MaxY, 2050, 1e-6);
}

TEST_F(ExportToPicture, RectangleIsFittedNotStretched) {
  model->SetByDoubleRect({0, 0, 1000, 1000});
  tool->SetByModel(true);
  tool->SetExactSize(true);
  // Width needs 1000 / 800 = 1.25 units per pixel and height 1000 / 400 = 2.5. The larger one is
  // used for both, so the view is 2000 units wide about the centre 500.
  tool->SetBMWidth(800);
  tool->SetBMHeight(400);
  exportAs("bmp", "fit.bmp");
  // 2.5 model units per pixel both ways: 500 more on either side in X.
  EXPECT_NEAR(seen.view.MinX, -500, 1e-6);
  EXPECT_NEAR(seen.view.MaxX, 1500, 1e-6);
  EXPECT_NEAR(seen.view.MinY, 0, 1e-6);
  EXPECT_NEAR(seen.view.MaxY, 1000, 1e-6);
}

TEST_F(ExportToPicture, ByModelWithoutInputExportsTheVisibleArea) {
  TDevice* device = windowDevice();
  tool->SetByModel(true);
  tool->SetInput(nullptr);
  // The same size as the window's bitmap, so fitting leaves the visible area as it is and the two
  // views can be compared directly.
  tool->SetBMWidth(800);
  tool->SetBMHeight(600);
  exportAs("bmp", "visible.bmp");
  // With no element to take the area from, the tool also switches its own setting off.
  EXPECT_FALSE(tool->GetByModel());
  const TDoubleRect view = device->GetProjection()->GetCLipModelView();
  EXPECT_NEAR(seen.view.MinX, view.MinX, 1e-6);
  EXPECT_NEAR(seen.view.MaxY, view.MaxY, 1e-6);
  // The window's page colour and symbol scale, and its device given back.
  EXPECT_EQ(seen.color, 0x00FFEEDD);
  EXPECT_EQ(seen.virtualScale, 2500);
  EXPECT_EQ(universal->GetDevice(), device);
  EXPECT_FALSE(universal->GetPrinting());
}

TEST_F(ExportToPicture, RendererWithoutDeviceExportsByModelOnAWhitePage) {
  tool->SetByModel(true);
  tool->SetInput(model);
  EXPECT_EQ(exportAs("png", "white.png").substr(0, 4), "\x89PNG");
  EXPECT_EQ(seen.color, clWhite);
  EXPECT_EQ(seen.virtualScale, 5000);
  // The device made for the export is taken away again, leaving the renderer without one as
  // before.
  EXPECT_EQ(universal->GetDevice(), nullptr);
  EXPECT_TRUE(protocol.empty());
}

TEST_F(ExportToPicture, RendererWithoutDeviceReportsByDeviceAndWritesNothing) {
  tool->SetByDevice(true);
  EXPECT_EQ(exportAs("png", "none.png"), "");
  EXPECT_FALSE(std::filesystem::exists(dir / "none.png"));
  ASSERT_EQ(protocol.size(), 1u);
  // Searching backwards from position 0 can match just at the start, so this tests the prefix and
  // leaves the rest of the text open.
  EXPECT_EQ(protocol[0].rfind("Err BMP: ", 0), 0u);
  EXPECT_FALSE(seen.drew);
}

TEST_F(ExportToPicture, BitmapThatCannotBeMadeIsReportedAndNothingWritten) {
  tool->SetByModel(true);
  // The bitmap asked for is 120 by 70, that is 8400 pixels, so this cap makes it fail.
  TBitmap::SetSizeCap(1000);
  EXPECT_EQ(exportAs("bmp", "big.bmp"), "");
  ASSERT_EQ(protocol.size(), 1u);
  EXPECT_EQ(protocol[0].rfind("Err BMP: ", 0), 0u);
}

TEST_F(ExportToPicture, RasterExportWithoutRasterDeviceReportsIt) {
  // No library above this one has handed over the raster device's maker.
  SetRasterOutputDeviceMaker(nullptr);
  TDevice* device = windowDevice();
  auto* ras = new TRasTest;
  world->AddElement(ras);
  ras->SetInterpret(universal);
  ras->SetFileName((dir / "r.tif").string());
  ras->DoIt();
  ProcessMessages();
  ASSERT_EQ(protocol.size(), 1u);
  EXPECT_EQ(protocol[0], "Err BMP: Nelpa nenašel třídu TTopRaster_Device");
  // From here on the checks are about the way out after the failure: the renderer has the window's
  // device again and neither its tile nor its printing flag stays set.
  EXPECT_EQ(ras->GetMaxBlack(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "r.tif"));
  EXPECT_EQ(universal->GetDevice(), device);
  EXPECT_FALSE(universal->GetTile());
  EXPECT_FALSE(universal->GetPrinting());
}

TEST_F(ExportToPicture, WithoutRendererNothingHappens) {
  // Unlike a missing device, a missing renderer is passed over without a protocol text.
  tool->SetInterpret(nullptr);
  EXPECT_EQ(exportAs("bmp", "x.bmp"), "");
  EXPECT_TRUE(protocol.empty());
}

} // namespace
} // namespace kuv
