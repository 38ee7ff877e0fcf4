// The picture-file and raster renderers, through a test raster engine over in-memory rasters:
// strips within the memory budget, bitmap widths, one-bit runs, picture sizes and the reports.
#include "symbology/raster_interprets.h"

#include "app/all_classes.h"
#include "devices/rasters/raster_elements.h"
#include "devices/tests/memory_raster_server.h"
#include "drawing/bitmap_devices.h"
#include "drawing/page.h"
#include "drawing/print_device.h"
#include "drawing/tests/print_test_support.h"
#include "drawing/tests/world_test_support.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/meta_models.h"
#include "model/property_access.h"
#include "model/tests/tool_test_support.h"
#include "model/typed_values.h"
#include "platform/graphics/bitmap.h"
#include "platform/memory_status.h"
#include "platform/process_switches.h"
#include "platform/tests/test_folder.h"
#include "symbology/tests/raster_test_engine.h"

#include <filesystem>
#include <fstream>
#include <functional>

namespace kuv {
namespace {

// Runs the raster and picture-file renderers over an in-memory raster and a test engine that
// records its view windows, draws and attaches. An element goes through draw(), which takes a
// renderer from Reset to Close and then delivers the posted messages, so a test can check reports,
// engine record and target pixels together. Memory status, bitmap size cap, raster switch, server
// factory and engine are process-wide; SetUp installs them and TearDown takes them back. The
// memory status is a static that tests change in place, because it is handed out by a plain
// function that cannot see the fixture.
TMemoryStatus& memory() {
  static TMemoryStatus status;
  return status;
}
// Hands out a copy of the figures as they stand at the call, so a value changed between two draws
// counts for the next one.
TMemoryStatus memoryNow() { return memory(); }

// A bitmap device that records the pixel lines and the pictures it is given.
class TRecordingBitmapDevice : public TBitmapDevice {
public:
  // Notes the pixel position and then passes the call on, so the line is also drawn and a test can
  // check both the order of the runs and the pixels.
  void MoveToDevice(int32_t X, int32_t Y) override {
    ops.push_back("move " + std::to_string(X) + "," + std::to_string(Y));
    TBitmapDevice::MoveToDevice(X, Y);
  }
  void LineToDevice(int32_t X, int32_t Y) override {
    ops.push_back("line " + std::to_string(X) + "," + std::to_string(Y));
    TBitmapDevice::LineToDevice(X, Y);
  }
  // Draw and StretchDraw only note the call and paint nothing, so the recorded text is the whole
  // evidence for pictures on this device.
  void Draw(double X, double Y, TGraphic* Graphic) override {
    ops.push_back("draw " + num(X) + "," + num(Y) + " " + std::to_string(Graphic->Width()));
  }
  void StretchDraw(double X, double Y, double Width, double Height, int32_t srcX, int32_t srcY,
                   int32_t srcWidth, int32_t srcHeight, TGraphic*) override {
    ops.push_back("stretch " + num(X) + "," + num(Y) + " " + num(Width) + "x" + num(Height) +
                  " from " + std::to_string(srcX) + "," + std::to_string(srcY) + " " +
                  std::to_string(srcWidth) + "x" + std::to_string(srcHeight));
  }
  // The %g format drops trailing zeros and turns 0.00001 into "1e-05", which is how the case of a
  // zero width expects it.
  static std::string num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
  }
  std::vector<std::string> ops;
};

// A print device on a bitmap instead of the printer's page that records
// the pictures stretched onto its pixels.
class TRecordingPrintDevice : public TPrintDevice {
public:
  TRecordingPrintDevice() : TPrintDevice(TExternalPrint{}) {}
  void StretchDrawDevice(int32_t X, int32_t Y, int32_t Width, int32_t Height, int32_t srcX,
                         int32_t srcY, int32_t srcWidth, int32_t srcHeight,
                         TGraphic* Graphic) override {
    ops.push_back("stretch " + std::to_string(X) + "," + std::to_string(Y) + " " +
                  std::to_string(Width) + "x" + std::to_string(Height) + " from " +
                  std::to_string(srcX) + "," + std::to_string(srcY) + " " +
                  std::to_string(srcWidth) + "x" + std::to_string(srcHeight));
    // The stretch is passed on after it is noted, so the pixels reach the bitmap behind the canvas
    // and can be checked there.
    TPrintDevice::StretchDrawDevice(X, Y, Width, Height, srcX, srcY, srcWidth, srcHeight, Graphic);
  }
  std::vector<std::string> ops;
};

class RasterRenderers : public test::ToolTest {
protected:
  void SetUp() override {
    ToolTest::SetUp();
    RegisterAllClasses();
    SetWorld(world);
    memory() = {};
    // As large as the 32-bit fields nearly allow and far above the default strip budget of 8000000
    // bytes, so memory limits nothing until a test lowers it.
    memory().AvailVirtual = memory().TotalVirtual = 4000000000u;
    memory().AvailPageFile = memory().TotalPageFile = 4000000000u;
    SetMemoryStatusSource(&memoryNow);
    folder = test::MakeTestFolder("kuv_raster_renderers_");
    file = (folder / "map.tif").string();
    // The file only has to exist under its name. Its text is no picture; the pixels come from the
    // raster in memory.
    std::ofstream(file) << "raster";
    SetRasterSwitch(true);
    SetRasterServerFactory(&factory);
    // The constructor of TRasterInterpret throws without an engine, so the engine has to be
    // installed before a test makes its renderer.
    SetRasterEngine(&engine);
  }
  void TearDown() override {
    // Engine and factory are members of the fixture, so the global pointers to them are cleared
    // before the fixture goes away.
    SetRasterEngine(nullptr);
    SetRasterServerFactory(nullptr);
    SetRasterSwitch(false);
    SetMemoryStatusSource(nullptr);
    // Zero lifts the cap. It is repeated here so that a test that ended early cannot leave later
    // ones unable to make their bitmaps.
    TBitmap::SetSizeCap(0);
    std::filesystem::remove_all(folder);
    SetWorld(nullptr);
    ToolTest::TearDown();
  }

  // A device on the picture showing the model from (0, 0), one unit a pixel.
  void attach(TBitmapDevice& device, TBitmap& picture) {
    device.SetBitmap(&picture);
    // A centre at half the picture's size puts the model origin into the lower left corner; a 1000
    // x 3000 picture is centred on (500, 1500). Model Y grows upwards and bitmap rows downwards,
    // so row y shows the model height minus y.
    device.GetProjection()->ChangeProjection({picture.Width() / 2.0, picture.Height() / 2.0},
                                             device.GetPage()->GetHRes(), device.GetPage());
  }
  // The raster belongs to the test, which has to delete it after the renderer is closed.
  TRaster* newRaster() {
    auto* raster = new TRaster;
    raster->SetName("R1");
    raster->SetFileName(file);
    raster->SetActive(true);
    return raster;
  }
  void draw(TInterpret& interpret, TDevice& device, TElement* input) {
    interpret.Reset(&device);
    interpret.SetInput(input);
    interpret.DoIt();
    interpret.Close();
    // The renderers post their reports as messages. They reach the list that DeliveredTexts reads
    // only when the queue is worked off here.
    ProcessMessages();
  }
  // A georeferenced raster of columns x 80 pixels of 1 m whose corner lies
  // at national (-1000, -2000): the model rectangle (1999.5 - columns,
  // 919.5)-(2000.5, 1000.5).
  void georeferenced(int32_t columns, std::function<TColor(int32_t, int32_t)> pixel) {
    raster.columns = columns;
    raster.rows = 80;
    raster.originX = -1000;
    raster.originY = -2000;
    // The national axes are turned against the picture: X runs along the rows and Y along the
    // columns. The model rectangle is half a pixel larger on every side, so 100 columns give
    // 1899.5 to 2000.5, a width of 101.
    raster.extentX = 80;
    raster.extentY = columns;
    raster.modelPlaced = true;
    raster.modelMinX = 1999.5 - columns;
    raster.modelMaxY = 1000.5;
    raster.pixel = std::move(pixel);
  }
  // A device on the picture showing the model around the centre, one unit a
  // pixel.
  void showAround(TBitmapDevice& device, TBitmap& picture, TDoubleCoord centre) {
    device.SetBitmap(&picture);
    device.GetProjection()->ChangeProjection(centre, device.GetPage()->GetHRes(), device.GetPage());
  }
  // Enters a memory budget for the renderer in the system register, in bytes written as text. The
  // list belongs to the register from then on and is removed through it.
  void setMemoryC(const std::string& value) {
    TSystemRegister* reg = world->GetSystemRegister();
    auto* list = new TStringListElement;
    list->SetName("RASTER");
    reg->AddElement(list);
    list->SetStringByName("MEMORY_C", value);
  }

  std::filesystem::path folder;
  std::string file;
  test::TMemoryRaster raster;
  // The factory is given the address of the raster above, so whatever a test writes into that
  // raster is what the renderer gets to draw.
  test::TMemoryServerFactory factory{&raster};
  test::TTestRasterEngine engine;
};

TEST_F(RasterRenderers, ColourRasterDrawnInTwoStripsOfHalfTheRows) {
  // In one piece the raster needs 1000 x 3000 x 3 = 9000000 bytes, more than the default budget of
  // 8000000, so it is drawn as two strips of 1500 rows.
  raster.columns = 1000;
  raster.rows = 3000;
  // The colour changes exactly where the strips meet, so a strip drawn in the wrong half would
  // show the wrong colour at rows 700 and 2300.
  raster.pixel = [](int32_t, int32_t row) { return row < 1500 ? clRed : clBlue; };
  TBitmap picture(1000, 3000);
  TBitmapDevice device;
  attach(device, picture);
  TRaster* r = newRaster();
  TRasterInterpret interpret;
  draw(interpret, device, r);
  EXPECT_EQ(test::DeliveredTexts(tm_ShowText),
            (std::vector<std::string>{
                "map.tif Počet dlaždic 2", "map.tif interpretace 1. dlaždice z 2",
                "map.tif interpretace 2. dlaždice z 2", "map.tif Interpretace skončena "}));
  // The view of a strip may be set more than once while it is fitted to the bitmap, so the number
  // of windows is only bounded from below; the draws are counted exactly.
  ASSERT_GE(engine.state.windows.size(), 2u);
  for (const test::TViewWindow& w : engine.state.windows) {
    EXPECT_EQ(w.width, 1000);
    EXPECT_EQ(w.height, 1500);
  }
  EXPECT_DOUBLE_EQ(engine.state.windows.front().Y, 1500); // the upper half first
  EXPECT_DOUBLE_EQ(engine.state.windows.back().Y, 0);
  EXPECT_EQ(engine.state.draws, 2);
  EXPECT_EQ(engine.state.detaches, 1);
  EXPECT_EQ(picture.Pixel(500, 700), clRed);
  EXPECT_EQ(picture.Pixel(500, 2300), clBlue);
  // The picture is a local of the test, so it is taken off the device before either of them is
  // destroyed.
  device.SetBitmap(nullptr);
  delete r;
}

TEST_F(RasterRenderers, WorkBitmapWidthIsAMultipleOfEight) {
  raster.columns = 1001;
  raster.rows = 100;
  raster.pixel = [](int32_t, int32_t) { return clGreen; };
  // Larger than the raster both ways, so that the widened view is not cut by the edge of the
  // picture.
  TBitmap picture(1100, 200);
  TBitmapDevice device;
  attach(device, picture);
  TRaster* r = newRaster();
  TRasterInterpret interpret;
  draw(interpret, device, r);
  ASSERT_FALSE(engine.state.windows.empty());
  const test::TViewWindow& first = engine.state.windows.front();
  // 1001 columns are rounded up to the next multiple of eight, 126 x 8 = 1008.
  EXPECT_EQ(first.width, 1008);
  EXPECT_DOUBLE_EQ(first.W, 1008); // the model rectangle widened to 1008 pixels
  EXPECT_EQ(first.height, 100);
  // Row 150 of the 200 shows model height 50, the middle of the raster, which fills the lower 100
  // rows.
  EXPECT_EQ(picture.Pixel(500, 150), clGreen);
  device.SetBitmap(nullptr);
  delete r;
}

TEST_F(RasterRenderers, StripCountFromTheBudgetAndTheBitmapsThatCanBeMade) {
  struct Case {
    const char* what;
    uint32_t available;
    const char* memoryC; // nullptr: no entry
    uint64_t bitmapCap;
    int32_t strips;
    bool warned;
  };
  // The whole raster takes 9000000 bytes: 20000000 hold it in one piece, 8000000 need two strips
  // of 4500000. With 4000000 available those halves do not fit either, and four strips of 2250000
  // are expected. At 1500000 the limit is dropped with a warning and one strip is tried; if no
  // bitmap above 5000000 bytes can be made, two strips follow.
  const Case cases[] = {
      {"default budget of 8000000 bytes", 4000000000u, nullptr, 0, 2, false},
      {"the register's budget", 4000000000u, "20000000", 0, 1, false},
      {"lowered to the available memory", 4000000u, nullptr, 0, 4, false},
      {"critically low memory drops the limit", 1500000u, nullptr, 0, 1, true},
      {"then the bitmap that can be made decides", 1500000u, nullptr, 5000000, 2, true},
  };
  raster.columns = 1000;
  raster.rows = 3000;
  raster.pixel = [](int32_t, int32_t) { return clRed; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The delivered messages are shared by all rounds. Without clearing them the first text would
    // still be the strip count of the first case.
    test::Delivered().clear();
    // The list entered by an earlier case is removed, so that a case without an entry gets the
    // default budget.
    if (TElement* list = world->GetSystemRegister()->FindElementName("RASTER"))
      world->GetSystemRegister()->FreeElement(list);
    if (c.memoryC) setMemoryC(c.memoryC);
    memory().AvailVirtual = c.available;
    TBitmap picture(1000, 3000);
    // Set after the target picture is made, because that picture alone takes 9000000 bytes and
    // could not be made under a cap of 5000000. The cap is lifted again right after the draw.
    TBitmap::SetSizeCap(c.bitmapCap);
    TBitmapDevice device;
    attach(device, picture);
    TRaster* r = newRaster();
    TRasterInterpret interpret;
    draw(interpret, device, r);
    TBitmap::SetSizeCap(0);
    std::vector<std::string> shown = test::DeliveredTexts(tm_ShowText);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), "map.tif Počet dlaždic " + std::to_string(c.strips));
    std::vector<std::string> warnings;
    // Only critically low memory is worth a line in the protocol; a budget that was merely lowered
    // must stay silent.
    if (c.warned)
      warnings.push_back(
          "... Zoufale kritický stav paměti ... uvolněte místo na swapovacím disku!");
    EXPECT_EQ(test::DeliveredTexts(tm_AddToProtocol), warnings);
    EXPECT_EQ(picture.Pixel(500, 1700), clRed);
    device.SetBitmap(nullptr);
    delete r;
  }
}

TEST_F(RasterRenderers, GeoreferencedRasterDrawnInModelUnits) {
  // 100 x 80 pixels: the model rectangle (1899.5, 919.5)-(2000.5, 1000.5).
  georeferenced(100, [](int32_t column, int32_t row) {
    return column < 50 ? (row < 40 ? clRed : clBlue) : clGreen;
  });
  TBitmap picture(200, 200);
  TBitmapDevice device;
  showAround(device, picture, {1900, 950});
  TRaster* r = newRaster();
  ASSERT_TRUE(r->GetGeoRaster());
  TRasterInterpret interpret;
  draw(interpret, device, r);
  ASSERT_FALSE(engine.state.windows.empty());
  EXPECT_DOUBLE_EQ(engine.state.windows.front().X, 1899.5);
  EXPECT_DOUBLE_EQ(engine.state.windows.front().Y, 919.5);
  // The model rectangle is 101 units wide, and the next multiple of eight is 104.
  EXPECT_EQ(engine.state.windows.front().width, 104);
  // Page pixel (x, y) shows the model point (1800 + x, 1050 - y).
  EXPECT_EQ(picture.Pixel(120, 70), clRed);
  // The sample points in model units: (120, 110) is (1920, 940), in the lower left part of the
  // raster; (180, 90) is (1980, 960), in the right half. (90, 90) is at 1890, left of the edge at
  // 1899.5, and (120, 30) is at 1020, above the top at 1000.5, so both keep the white of the empty
  // picture.
  EXPECT_EQ(picture.Pixel(120, 110), clBlue);
  EXPECT_EQ(picture.Pixel(180, 90), clGreen);
  EXPECT_EQ(picture.Pixel(90, 90), clWhite);
  EXPECT_EQ(picture.Pixel(120, 30), clWhite);
  device.SetBitmap(nullptr);
  delete r;
}

TEST_F(RasterRenderers, ColourRasterOnPrinterStretchedOverItsPixels) {
  // Declared before the print device, so the fake printers are still there when the device is
  // destroyed.
  test::TFakePrinterScope printers;
  raster.columns = 40;
  raster.rows = 30;
  raster.pixel = [](int32_t column, int32_t) { return column < 20 ? clRed : clBlue; };
  TBitmap page(60, 50);
  page.Clear(clWhite);
  TRecordingPrintDevice device;
  // The device draws on this canvas from here on. The page rectangle comes next, since the
  // projection set after it is computed from that page.
  device.SetCanvas(&page.Canvas());
  device.GetPage()->SetRect(0, 0, 60, 50);
  // Page pixel (x, y) shows the model point (x, 50 - y): the raster covers
  // columns 0-39 and rows 20-49.
  device.GetProjection()->ChangeProjection({30, 25}, device.GetPage()->GetHRes(), device.GetPage());
  TRaster* r = newRaster();
  TRasterInterpret interpret;
  draw(interpret, device, r);
  // The strip's visible columns and rows, one pixel round them, over the
  // white work bitmap (a printer's picture is not copied under it).
  EXPECT_EQ(device.ops, std::vector<std::string>{"stretch -1,21 42x32 from 0,0 40x30"});
  // Row 35 lies within the covered rows 20 to 49, and columns 10 and 30 lie on either side of the
  // colour change at column 20. The point (50, 10) is outside both ranges and must stay white.
  EXPECT_EQ(page.Pixel(10, 35), clRed);
  EXPECT_EQ(page.Pixel(30, 35), clBlue);
  EXPECT_EQ(page.Pixel(50, 10), clWhite);
  delete r;
}

TEST_F(RasterRenderers, GeoreferencedStripsCutToTheRasterAtItsRightAndBottomEdges) {
  // 2 x 80 pixels: the model rectangle (1997.5, 919.5)-(2000.5, 1000.5), 3
  // pixels across on a work bitmap of 8, drawn in 2 strips of 41 rows
  // because no bitmap of more than 45 rows can be made.
  georeferenced(2, [](int32_t, int32_t) { return clRed; });
  TBitmap picture(200, 200);
  TBitmapDevice device;
  showAround(device, picture, {2000, 950});
  TRaster* r = newRaster();
  // 8 pixels x 3 bytes x 45 rows are 1080 bytes. All 81 rows would need 1944 bytes, while half of
  // them, rounded up to 41 rows, need 984. As above, the cap is set only after the target picture
  // exists.
  TBitmap::SetSizeCap(8 * 3 * 45);
  TRasterInterpret interpret;
  draw(interpret, device, r);
  TBitmap::SetSizeCap(0);
  EXPECT_EQ(test::DeliveredTexts(tm_ShowText).front(), "map.tif Počet dlaždic 2");
  struct Window {
    double X, Y, W, H;
  };
  // Each fit brings the view to the shape of the bitmap, 8 x 41 pixels. A view 6 m wide has 0.75 m
  // to the pixel, so its height becomes 41 x 0.75 = 30.75; a view 30.75 m high is widened from 3
  // to 6 m for the same reason. The strips start at 1000.5 - 41 = 959.5 and, 41 lower, at 918.5,
  // which is below the raster's bottom edge of 919.5.
  const Window expected[] = {
      // First strip: fitted to the bitmap (8 x 41 pixels of 1 m)...
      {1997.5, 959.5, 4, 41},
      {1997.5, 959.5, 8, 41},
      // ...then the pixel 5 right of the raster's width lies 2 m beyond its
      // right edge: the view loses those 2 m and is fitted again.
      {1997.5, 959.5, 6, 20.5},
      {1997.5, 959.5, 6, 30.75},
      // Last strip: it would start 1 m below the raster and starts on its
      // bottom edge instead.
      {1997.5, 918.5, 3, 30.75},
      {1997.5, 918.5, 6, 30.75},
      {1997.5, 919.5, 6, 30.75},
  };
  // Checked first and fatally, because the loop below indexes the recorded windows by the expected
  // ones.
  ASSERT_EQ(engine.state.windows.size(), std::size(expected));
  for (size_t k = 0; k < std::size(expected); ++k) {
    SCOPED_TRACE(k);
    const test::TViewWindow& w = engine.state.windows[k];
    EXPECT_DOUBLE_EQ(w.X, expected[k].X);
    EXPECT_DOUBLE_EQ(w.Y, expected[k].Y);
    EXPECT_DOUBLE_EQ(w.W, expected[k].W);
    EXPECT_DOUBLE_EQ(w.H, expected[k].H);
    EXPECT_EQ(w.width, 8);
    EXPECT_EQ(w.height, 41);
  }
  device.SetBitmap(nullptr);
  delete r;
}

TEST_F(RasterRenderers, OneBitRasterDrawnAsRunsOfItsInkOrOfItsBackgroundWhenInverted) {
  // Row 0 at the top; the top-left pixel is always read as background.
  const std::vector<std::string> rows = {"WWWWBBBBWWWWWWWW", "WWBBWWWWWWWWBBBB", "WWWWWWWWWWWWWWWW",
                                         "BBBBBBBBBBBBBBBB"};
  raster.columns = 16;
  raster.rows = 4;
  raster.type = 0;
  raster.pixel = [&](int32_t column, int32_t row) {
    return rows[row][column] == 'B' ? clBlack : clWhite;
  };
  struct Case {
    bool invert;
    std::vector<std::string> runs;
  };
  // The four rows lie at the bottom of a picture 8 pixels high, so row r is drawn at pixel row 4 +
  // r. Columns are shifted by one and a line leaves out its end point: the ink in columns 4 to 7
  // of row 0 becomes a line from 5 to 9. When inverted, row 0 starts at 2 and not at 1, because
  // its top-left pixel is not drawn, and the fully black row 3 gives no run at all.
  const Case cases[] = {
      {false,
       {"move 5,4", "line 9,4", "move 3,5", "line 5,5", "move 13,5", "line 17,5", "move 1,7",
        "line 17,7"}},
      {true,
       {"move 2,4", "line 5,4", "move 9,4", "line 17,4", "move 1,5", "line 3,5", "move 5,5",
        "line 13,5", "move 1,6", "line 17,6"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.invert ? "inverted" : "plain");
    TBitmap picture(32, 8);
    TRecordingBitmapDevice device;
    attach(device, picture);
    TRaster* r = newRaster();
    r->SetColor(clRed);
    r->SetInvert(c.invert);
    TRasterInterpret interpret;
    draw(interpret, device, r);
    EXPECT_EQ(device.ops, c.runs);
    EXPECT_EQ(engine.state.attached, nullptr);
    EXPECT_EQ(static_cast<test::TMemoryViewEntry*>(r->GetViewEntry())->integers[9], 0);
    // Pixel 6 lies in the ink run from 5 to 9 and pixel 10 in the background run from 9 to 17, so
    // inverting the raster swaps their colours.
    EXPECT_EQ(picture.Pixel(6, 4), c.invert ? clWhite : clRed);
    EXPECT_EQ(picture.Pixel(10, 4), c.invert ? clRed : clWhite);
    device.SetBitmap(nullptr);
    delete r;
  }
}

TEST_F(RasterRenderers, FailingStripIsReportedAndTheNextOneDrawn) {
  raster.columns = 1000;
  raster.rows = 3000;
  raster.pixel = [](int32_t, int32_t) { return clRed; };
  // Every draw of the engine now fails. The renderer has to report the strip and go on, so two
  // draws are still counted.
  engine.state.failDraw = true;
  TBitmap picture(1000, 3000);
  TBitmapDevice device;
  attach(device, picture);
  TRaster* r = newRaster();
  TRasterInterpret interpret;
  draw(interpret, device, r);
  EXPECT_EQ(engine.state.draws, 2);
  std::vector<std::string> reports = test::DeliveredTexts(tm_AddToProtocol);
  // Each of the two strips reports eight lines: the engine's error text, the message with the file
  // name and six values. The lower edge of the second strip is therefore at index 8 + 3 = 11.
  ASSERT_EQ(reports.size(), 16u);
  EXPECT_EQ(reports[0], "draw failed");
  EXPECT_EQ(reports[1], "map.tif... Chyba v transformaci nebo kde !!!!!!!");
  EXPECT_EQ(reports[2], "   Minx: 0");
  EXPECT_EQ(reports[3], "   Miny: 1500");
  EXPECT_EQ(reports[6], "   x   : 1000");
  EXPECT_EQ(reports[7], "   y   : 1500");
  EXPECT_EQ(reports[11], "   Miny: 0");
  EXPECT_EQ(test::DeliveredTexts(tm_ShowText).back(), "map.tif Interpretace skončena ");
  device.SetBitmap(nullptr);
  delete r;
}

TEST_F(RasterRenderers, RasterOutsideIsSwitchedOffAndOneWithAnErrorReported) {
  raster.columns = 10;
  raster.rows = 10;
  raster.pixel = [](int32_t, int32_t) { return clRed; };
  TBitmap picture(100, 100);
  TBitmapDevice device;
  attach(device, picture);
  TRaster* outside = newRaster();
  // The view shows the model from 0 to 100, so the moved raster has no part in it. Drawing changes
  // the element itself here: its active flag is cleared, and the engine is never attached.
  outside->Move(500, 500);
  ASSERT_TRUE(outside->GetActive());
  TRasterInterpret interpret;
  draw(interpret, device, outside);
  EXPECT_FALSE(outside->GetActive());
  EXPECT_EQ(engine.state.attaches, 0);

  SetRasterServerFactory(nullptr);
  auto* failing = new TRaster;
  failing->SetName("R2");
  failing->SetFileName(file);
  // The size is set by hand because without a server factory nothing can tell it. The rectangle
  // lies inside the view, so it is the raster's error that keeps it from being drawn and not its
  // place.
  failing->SetByDoubleRect({0, 0, 10, 10});
  draw(interpret, device, failing);
  EXPECT_EQ(test::DeliveredTexts(tm_AddToProtocol),
            std::vector<std::string>{"RasterR2 : RASLIB error"});
  EXPECT_EQ(engine.state.attaches, 0);
  device.SetBitmap(nullptr);
  delete outside;
  delete failing;
}

TEST_F(RasterRenderers, StoreViewRegisteredWithNativeCallbacks) {
  // Making the renderer is enough to register the view with its callbacks; nothing has to be drawn
  // first.
  TRasterInterpret interpret;
  EXPECT_EQ(engine.state.registeredView, 123);
  EXPECT_EQ(engine.state.registeredCode, 314);
  std::vector<int32_t> answers;
  // The callbacks are called directly, in the order they were registered. The fifth has to answer
  // 0 and the others 1.
  for (TRasStoreCallback callback : engine.state.callbacks) answers.push_back(callback());
  EXPECT_EQ(answers, (std::vector<int32_t>{1, 1, 1, 1, 0, 1}));
  EXPECT_NE(engine.state.transform, nullptr);
  TBitmap picture(10, 10);
  TBitmapDevice device;
  attach(device, picture);
  interpret.Reset(&device);
  EXPECT_EQ(engine.state.resets, 1);
  interpret.Close();
  device.SetBitmap(nullptr);
}

TEST_F(RasterRenderers, NoEngineNoRasterRenderer) {
  SetRasterEngine(nullptr);
  EXPECT_THROW(TRasterInterpret(), ENelpa);
  const TClass* cls = GetRegisteredClass("TRasterInterpret");
  ASSERT_NE(cls, nullptr);
  // The class stays registered without an engine, but making an instance through the registry
  // throws just as the constructor does. The delete is there for an instance that should not come.
  EXPECT_THROW(delete cls->CreateInstance(), ENelpa);
}

TEST_F(RasterRenderers, PictureFileSizes) {
  const std::string png = (folder / "logo.png").string();
  TBitmap logo(4, 2);
  // A real PNG of 4 x 2 pixels, so the source size in the expected text comes from decoding the
  // file.
  SaveBitmapAsPng(logo, png);
  struct Case {
    const char* what;
    TDoubleRect rect;
    const char* op;
  };
  // The picture is placed by its upper left corner, the smallest X and the largest Y, as in (10,
  // 20) for the first case. When the left edge is greater than the right one there is no size to
  // stretch to, and the picture is drawn in its own pixels at that corner.
  const Case cases[] = {
      {"stretched into its rectangle", {10, 10, 30, 20}, "stretch 10,20 20x10 from 0,0 4x2"},
      {"zero width reads 1e-5", {10, 10, 10, 20}, "stretch 10,20 1e-05x10 from 0,0 4x2"},
      {"inverted rectangle: natural size", {30, 10, 10, 20}, "draw 30,20 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBitmap picture(50, 50);
    TRecordingBitmapDevice device;
    attach(device, picture);
    auto* element = new TBMPFileElement;
    element->SetFileName(png);
    element->SetByDoubleRect(c.rect);
    TBMPFileInterpret interpret;
    draw(interpret, device, element);
    EXPECT_EQ(device.ops, std::vector<std::string>{c.op});
    device.SetBitmap(nullptr);
    delete element;
  }
}

TEST_F(RasterRenderers, MissingPictureFileReported) {
  TBitmap picture(50, 50);
  TRecordingBitmapDevice device;
  attach(device, picture);
  auto* element = new TGraphicFileElement;
  const std::string missing = (folder / "none.png").string();
  element->SetFileName(missing);
  // The rectangle is a good one within the view, so the missing file is the only reason for
  // drawing nothing.
  element->SetByDoubleRect({0, 0, 10, 10});
  TBMPFileInterpret interpret;
  draw(interpret, device, element);
  EXPECT_TRUE(device.ops.empty());
  EXPECT_EQ(test::DeliveredTexts(tm_AddToProtocol),
            std::vector<std::string>{"Soubor nenalezen: " + missing});
  device.SetBitmap(nullptr);
  delete element;
}

TEST_F(RasterRenderers, UnreadablePictureFileReportedAndSkipped) {
  TBitmap picture(50, 50);
  TRecordingBitmapDevice device;
  attach(device, picture);
  auto* element = new TGraphicFileElement;
  const std::string unreadable = (folder / "text.png").string();
  // The file exists and is named as a PNG but holds text, so the failure comes from decoding and
  // not from opening it.
  std::ofstream(unreadable) << "no picture here";
  element->SetFileName(unreadable);
  element->SetByDoubleRect({0, 0, 10, 10});
  TBMPFileInterpret interpret;
  // The decoder's error has to end inside the renderer. If it came out of DoIt, one bad file would
  // stop the drawing of everything after it.
  EXPECT_NO_THROW(draw(interpret, device, element));
  EXPECT_TRUE(device.ops.empty());
  const std::vector<std::string> reported = test::DeliveredTexts(tm_AddToProtocol);
  ASSERT_EQ(reported.size(), 1u);
  // The wording of the decoder's message is left open; the report only has to name the file.
  EXPECT_NE(reported[0].find(unreadable), std::string::npos) << reported[0];
  device.SetBitmap(nullptr);
  delete element;
}

TEST_F(RasterRenderers, PictureRendererTakesExactlyThePictureClasses) {
  TBMPFileInterpret pictures;
  TRasterInterpret rasters;
  struct Case {
    const char* className;
    bool picture, raster;
  };
  const Case cases[] = {{"TGraphicFileElement", true, false},
                        {"TBMPFileElement", true, false},
                        {"TRaster", false, true},
                        {"TRectEntity", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className);
    // Made through the class registry, so each case has exactly the class it names. The element
    // belongs to the test.
    TElement* element = CreateElementByClassName(c.className);
    EXPECT_EQ(pictures.IsItsClass(element), c.picture);
    // A renderer that does not take an element must not process it either, so both answers follow
    // the class. None of these elements is searched for children, not even the plain rectangle
    // that neither renderer takes.
    EXPECT_EQ(pictures.QProcessBefore(element), c.picture);
    EXPECT_EQ(rasters.IsItsClass(element), c.raster);
    EXPECT_FALSE(pictures.QGoInside(element));
    EXPECT_FALSE(rasters.QGoInside(element));
    delete element;
  }
}

} // namespace
} // namespace kuv
