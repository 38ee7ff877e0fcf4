// The print device: jobs it begins and ends, lines of coloured pens as filled bands, pictures
// by source rectangle, and a job printed into a PDF file.
#include "drawing/print_device.h"

#include "drawing/tests/drawing_test_support.h"
#include "drawing/tests/print_test_support.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/gui/gui_printing.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unistd.h>

namespace kuv {
namespace {

// Qt objects of these tests run headless.
[[maybe_unused]] const bool offscreen = [] {
  // The third argument lets setenv replace a value already in the environment. The variable exists
  // for its initializer, which runs with the other static initialization, before a test body
  // creates anything of Qt.
  return setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0;
}();

using Band = std::optional<std::array<TPoint, 4>>;

// With (ox, oy) as the half width laid along the line, the corners are start + (oy, -ox), start +
// (-oy, ox), end + (-oy, ox), end + (oy, -ox). This order walks round the band, so the polygon
// doesn't cross itself.
TEST(ThickLineBand, CornersFollowTheHalfWidthAcrossTheLine) {
  struct Case {
    int32_t x1, y1, x2, y2, width;
    Band band;
  };
  using A = std::array<TPoint, 4>;
  // The half width is the width divided by two and rounded down, but at least 1: 10 gives 5, 3
  // gives 1, 0 is raised to 1.
  const Case cases[] = {
      {0, 0, 100, 0, 10, A{TPoint{0, -5}, TPoint{0, 5}, TPoint{100, 5}, TPoint{100, -5}}},
      // Widths 0 and 1 (and 3) give half width 1.
      {0, 0, 100, 0, 0, A{TPoint{0, -1}, TPoint{0, 1}, TPoint{100, 1}, TPoint{100, -1}}},
      {0, 0, 100, 0, 1, A{TPoint{0, -1}, TPoint{0, 1}, TPoint{100, 1}, TPoint{100, -1}}},
      {0, 0, 100, 0, 3, A{TPoint{0, -1}, TPoint{0, 1}, TPoint{100, 1}, TPoint{100, -1}}},
      // Upwards on the page: the band lies on both sides all the same.
      {10, 50, 10, 0, 4, A{TPoint{8, 50}, TPoint{12, 50}, TPoint{12, 0}, TPoint{8, 0}}},
      // A slanted line: (ox, oy) = (3, 4) for half width 5 along (3, 4).
      {0, 0, 3, 4, 10, A{TPoint{4, -3}, TPoint{-4, 3}, TPoint{-1, 7}, TPoint{7, 1}}},
      // Rounded offsets: along (1, 2) half width 2 gives (0.89, 1.79) -> (1, 2).
      {0, 0, 1, 2, 4, A{TPoint{2, -1}, TPoint{-2, 1}, TPoint{-1, 3}, TPoint{3, 1}}},
      // Shorter than a pixel: no band.
      {5, 5, 5, 5, 10, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2 << " width " << c.width);
    // The comparison covers the order of the corners too, and an empty optional equals only
    // another empty one, so "no band" can't pass for a band of zero size.
    EXPECT_EQ(TPrintDevice::ThickLineBand(c.x1, c.y1, c.x2, c.y2, c.width), c.band);
  }
}

class PrintDeviceTest : public test::DrawingTest {
protected:
  // An external-print device drawing on a white bitmap instead of the
  // printer's page.
  TPrintDevice* onBitmap(TBitmap& bitmap) {
    // The external-print constructor starts no job, so the device can be pointed at another
    // canvas. The caller deletes the device and must do so while the bitmap still exists, which is
    // why the tests declare the bitmap first.
    auto* device = new TPrintDevice(TPrintDevice::TExternalPrint{});
    device->SetCanvas(&bitmap.Canvas());
    return device;
  }
  // The pixels of the bitmap that are not white, as a count.
  static int inked(const TBitmap& bitmap) {
    // The comparison is with exact white, so a pixel that is only tinted by a blended edge would
    // count as well.
    int n = 0;
    for (int32_t y = 0; y < bitmap.Height(); ++y)
      for (int32_t x = 0; x < bitmap.Width(); ++x) n += bitmap.Pixel(x, y) != clWhite;
    return n;
  }

  // As a member it is built before the test body and destroyed after it, so the fake printer is in
  // place for each device the body creates and deletes.
  test::TFakePrinterScope scope;
};

TEST_F(PrintDeviceTest, RedLineBecomesItsFilledBand) {
  TBitmap bitmap(140, 40);
  TPrintDevice* device = onBitmap(bitmap);
  device->SetRasterizeLinesByNelpa(true);
  device->SetPen(TPen{clRed, psSolid, 10});
  device->MoveToDevice(10, 20);
  device->LineToDevice(110, 20);
  // The band (10, 15) .. (110, 25): pixels whose centre is inside, no outline.
  EXPECT_EQ(bitmap.Pixel(10, 15), clRed);
  // The far edges are exclusive: the centre (109.5, 24.5) lies inside the band, while the centres
  // of column 110 and row 25 lie outside.
  EXPECT_EQ(bitmap.Pixel(109, 24), clRed);
  // The exact count is what rules out an outline, because a pen drawn round the polygon would ink
  // pixels beyond the 100 columns and 10 rows.
  EXPECT_EQ(inked(bitmap), 100 * 10);
  // A band is filled as a polygon, yet the current position must still move to the end of the
  // line, or the next LineToDevice would start in the wrong place.
  EXPECT_EQ(device->GetCurX(), 110);
  // The canvas's pen is solid again and the device's own values return: a
  // black line after the band is an ordinary 1-pixel line.
  device->SetPen(TPen{clBlack, psSolid, 1});
  device->MoveToDevice(10, 35);
  device->LineToDevice(110, 35);
  EXPECT_EQ(bitmap.Pixel(50, 35), clBlack);
  EXPECT_EQ(bitmap.Pixel(50, 36), clWhite);
  delete device;
}

TEST_F(PrintDeviceTest, BlackAndWhitePensAndShortLinesDrawNoBand) {
  // The first case keeps the switch on with a black pen and must get an ordinary line; the second
  // ends where it starts, at (10, 20), and must leave the page untouched.
  struct Case {
    const char* name;
    TColor color;
    int32_t x2;
    int expectedInk; // -1: some, the round cap beyond the end included
  };
  const Case cases[] = {
      {"black pen: an ordinary wide line", clBlack, 110, -1},
      {"red line shorter than a pixel", clRed, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap bitmap(140, 40);
    TPrintDevice* device = onBitmap(bitmap);
    device->SetRasterizeLinesByNelpa(true);
    device->SetPen(TPen{c.color, psSolid, 10});
    device->MoveToDevice(10, 20);
    device->LineToDevice(c.x2, 20);
    if (c.expectedInk < 0) {
      EXPECT_EQ(bitmap.Pixel(60, 20), c.color);
      // The pen is 10 wide and the line ends at x = 110, so its round cap reaches to about 115 and
      // covers 112.
      EXPECT_EQ(bitmap.Pixel(112, 20), c.color); // a band would end at 109
    } else {
      EXPECT_EQ(inked(bitmap), c.expectedInk);
    }
    delete device;
  }
}

TEST_F(PrintDeviceTest, ModelLinesAreBandsClippedToThePage) {
  TBitmap bitmap(100, 100);
  TPrintDevice* device = onBitmap(bitmap);
  device->GetPage()->SetClipping(true);
  // The right edge of the region is exclusive, so column 49 is the last that may be inked.
  device->GetPage()->SetClipRegion(TRect{0, 0, 50, 100});
  device->SetRasterizeLinesByNelpa(true);
  device->SetPen(TPen{clRed, psSolid, 6});
  TPageProjection* p = device->GetProjection();
  p->ChangeProjection({1000, 2000}, 1000, device->GetPage());
  // A model line across the whole page at mid height is cut at x = 50.
  auto modelX = [&](int32_t px) { return p->GetModelX(px); };
  double y = p->GetModelY(50);
  device->MoveTo(modelX(10), y);
  device->LineTo(modelX(90), y);
  // Width 6 gives half width 3, so the band round row 50 covers rows 47 to 52. Rows 48 and 51 lie
  // one inside each edge and tolerate a pixel of rounding on the way through model coordinates.
  EXPECT_EQ(bitmap.Pixel(30, 48), clRed);
  EXPECT_EQ(bitmap.Pixel(30, 51), clRed);
  // Column 70 lies on the line between 10 and 90, so only the clipping can leave it white.
  EXPECT_EQ(bitmap.Pixel(70, 50), clWhite);
  delete device;
}

TEST_F(PrintDeviceTest, PicturesAreDrawnBySourceRectangle) {
  // Columns 0 and 1 become red and columns 2 and 3 blue, so the colour found on the page tells
  // which part of the picture was taken.
  TBitmap picture(4, 2);
  picture.Canvas().SetBrushColor(clRed);
  picture.Canvas().FillRect(TRect{0, 0, 2, 2});
  picture.Canvas().SetBrushColor(clBlue);
  picture.Canvas().FillRect(TRect{2, 0, 4, 2});
  struct Case {
    const char* name;
    int32_t srcX, srcY, srcWidth, srcHeight;
    TColor left, right;
  };
  const Case cases[] = {
      {"the right half", 2, 0, 2, 2, clBlue, clBlue},
      {"the left half", 0, 0, 2, 2, clRed, clRed},
      {"all zero: the whole picture", 0, 0, 0, 0, clRed, clBlue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap bitmap(20, 20);
    TPrintDevice* device = onBitmap(bitmap);
    device->StretchDrawDevice(0, 0, 10, 10, c.srcX, c.srcY, c.srcWidth, c.srcHeight, &picture);
    EXPECT_EQ(bitmap.Pixel(0, 0), c.left);
    EXPECT_EQ(bitmap.Pixel(9, 9), c.right);
    // The target is 10 by 10 from (0, 0), so (9, 9) is its last pixel and (10, 10) the first one
    // outside.
    EXPECT_EQ(bitmap.Pixel(10, 10), clWhite);
    delete device;
  }
}

TEST_F(PrintDeviceTest, ResetAndCloseLeaveWhatWasDrawn) {
  TBitmap bitmap(20, 20);
  TPrintDevice* device = onBitmap(bitmap);
  device->SetPen(TPen{clBlack, psSolid, 1});
  device->MoveToDevice(0, 5);
  device->LineToDevice(10, 5);
  device->Reset();
  device->Close();
  EXPECT_EQ(bitmap.Pixel(3, 5), clBlack);
  delete device;
}

TEST_F(PrintDeviceTest, DeviceBeginsAndEndsItsOwnJob) {
  struct Case {
    const char* name;
    // A factory and not a ready device, because constructing the device already begins the job;
    // that must wait until the printer of its own case is in place.
    std::function<TPrintDevice*()> make;
    const char* start;
    const char* deviceName;
  };
  const Case cases[] = {
      {"Create", [] { return new TPrintDevice; }, "start Plotter '' '' copies 1", "PRINTER"},
      {"CreateTitle", [] { return new TPrintDevice(std::string("Mapa")); },
       "start Plotter 'Mapa' '' copies 1", "PRINTER"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A printer scope for each case starts with an empty log, so the whole log can be compared
    // below.
    test::TFakePrinterScope fresh;
    // A title from earlier use must not reach the job: the device made without a title has to
    // start it with ''.
    FrameworkPrinter().SetTitle("left over");
    TPrintDevice* device = c.make();
    EXPECT_EQ(device->GetName(), c.deviceName);
    EXPECT_TRUE(FrameworkPrinter().GetPrinting());
    EXPECT_EQ(device->GetCanvas(), FrameworkPrinter().GetHandle());
    EXPECT_EQ(device->GetPage()->GetColor(), clWhite);
    EXPECT_EQ(device->GetPage()->GetRect().Right, 40);
    delete device;
    EXPECT_FALSE(FrameworkPrinter().GetPrinting());
    // Comparing the complete list also shows that an undrawn job has exactly one page and that it
    // is finished before it is freed.
    EXPECT_EQ(fresh.backend.log, (std::vector<std::string>{c.start, "page", "finish", "freed"}));
  }
}

TEST_F(PrintDeviceTest, ExternalPrintLeavesTheJobToItsCreator) {
  TPrintDevice* device = new TPrintDevice(TPrintDevice::TExternalPrint{});
  EXPECT_EQ(device->GetName(), "extPRINTER");
  EXPECT_TRUE(device->GetExternalPrint());
  EXPECT_FALSE(FrameworkPrinter().GetPrinting());
  // The job is begun by the test while the device exists, so deleting the device must not end it;
  // the test ends it itself.
  FrameworkPrinter().BeginDoc();
  delete device;
  EXPECT_TRUE(FrameworkPrinter().GetPrinting());
  FrameworkPrinter().EndDoc();
}

TEST_F(PrintDeviceTest, DeviceOnARefusingPrinterRaisesAndLeavesNoJob) {
  scope.backend.refuseJobs = true;
  // When the constructor throws, the new expression releases the memory and delete is never
  // reached. The delete only matters if no exception comes, so that the device isn't leaked.
  EXPECT_THROW(delete new TPrintDevice, EPrinter);
  EXPECT_FALSE(FrameworkPrinter().GetPrinting());
}

// The system's printers: with none installed, the built-in PDF printer.
class SystemPrintTest : public test::DrawingTest {
protected:
  void SetUp() override {
    test::DrawingTest::SetUp();
    FrameworkPrinter().SetBackend(nullptr);
    FrameworkPrinter().SetFileName("");
    // A skip in SetUp leaves out the test body, but TearDown still runs and puts the printer back.
    if (SystemPrintBackend().PrinterNames() != std::vector<std::string>{kFilePrinterName})
      GTEST_SKIP() << "this system has printers";
  }
  void TearDown() override {
    // An unfinished job is aborted before the backend is set again, so it ends on the backend that
    // started it.
    if (FrameworkPrinter().GetPrinting()) FrameworkPrinter().Abort();
    FrameworkPrinter().SetFileName("");
    FrameworkPrinter().SetBackend(nullptr); // forgets the settings changed here
    test::DrawingTest::TearDown();
  }
};

TEST_F(SystemPrintTest, FilePrinterIsTheDefaultWithAnA4Page) {
  TPrinter& printer = FrameworkPrinter();
  EXPECT_EQ(printer.GetPrinters(), std::vector<std::string>{"PDF"});
  EXPECT_EQ(printer.GetPrinterIndex(), 0);
  // 0.2 x 0.287 m printable at 600 dpi.
  EXPECT_NEAR(printer.GetPageWidth(), 0.2 / 0.0254 * 600, 1);
  // 0.287 m at 600 dpi is about 6779.5 pixels, so a tolerance of one pixel accepts rounding either
  // way.
  EXPECT_NEAR(printer.GetPageHeight(), 0.287 / 0.0254 * 600, 1);
  TPrintDevice* device = new TPrintDevice(TPrintDevice::TExternalPrint{});
  EXPECT_NEAR(device->GetRealWidth(), 0.2, 0.0005);
  EXPECT_NEAR(device->GetRealHeight(), 0.287, 0.0005);
  delete device;
  printer.SetOrientation(poLandscape);
  EXPECT_NEAR(printer.GetPageWidth(), 0.287 / 0.0254 * 600, 1);
  EXPECT_NEAR(printer.GetPageHeight(), 0.2 / 0.0254 * 600, 1);
}

TEST_F(SystemPrintTest, FilePrinterWithoutFileNameIsNotValid) {
  // The exception is caught by hand because its text is checked as well; ADD_FAILURE covers the
  // case where BeginDoc returns normally.
  try {
    FrameworkPrinter().BeginDoc();
    ADD_FAILURE() << "the job started";
  } catch (const EPrinter& e) {
    EXPECT_STREQ(e.what(), "Printer selected is not valid");
  }
  EXPECT_FALSE(FrameworkPrinter().GetPrinting());
}

TEST_F(SystemPrintTest, ThreePageJobWritesAThreePagePdf) {
  std::string path = ::testing::TempDir() + "kuv_print_" + std::to_string(getpid()) + ".pdf";
  // A file left by an earlier process with the same id would otherwise be able to satisfy the page
  // count.
  std::filesystem::remove(path);
  FrameworkPrinter().SetFileName(path);
  TPrintDevice* device = new TPrintDevice(std::string("Three pages"));
  device->SetPen(TPen{clBlack, psSolid, 5});
  for (int page = 0; page < 3; ++page) {
    // The device's constructor has already begun the job with its first page, so NewPage is called
    // twice for three pages.
    if (page > 0) FrameworkPrinter().NewPage();
    device->MoveToDevice(100, 100);
    device->LineToDevice(2000 + 500 * page, 3000);
  }
  // Deleting the device ends the job, and that must come before the pages of the file are counted.
  delete device;
  EXPECT_EQ(test::PdfPages(path), 3);
  std::filesystem::remove(path);
}

TEST_F(SystemPrintTest, AbortedJobLeavesNoFile) {
  std::string path = ::testing::TempDir() + "kuv_abort_" + std::to_string(getpid()) + ".pdf";
  FrameworkPrinter().SetFileName(path);
  FrameworkPrinter().BeginDoc();
  FrameworkPrinter().NewPage();
  // The abort comes with a second page already begun, so what was produced up to then must
  // disappear too.
  FrameworkPrinter().Abort();
  EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace
} // namespace kuv
