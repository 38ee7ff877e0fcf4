// Bitmaps, the size cap, scan lines, and pictures read and written as BMP, JPEG, GIF and PNG.
#include "platform/graphics/bitmap.h"

#include "platform/application.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_app.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kuv {
namespace {

namespace fs = std::filesystem;

// Gives each test a folder of its own under the system's temporary one. The process id and the
// test name are both part of its name, so that test runs side by side do not write over each
// other's pictures.
class BitmapTest : public testing::Test {
protected:
  void SetUp() override {
    folder_ =
        fs::temp_directory_path() / ("kuv_bitmap_" + std::to_string(::getpid()) + "_" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
  }
  void TearDown() override {
    // The cap belongs to the class, not to one bitmap, so the 1000 bytes set by one test would
    // otherwise refuse bitmaps in the tests that run after it in the same process.
    TBitmap::SetSizeCap(0);
    fs::remove_all(folder_);
  }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  fs::path folder_;
};

// A file that cannot be opened gives an empty vector, not an error, so callers check the size
// before they index.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Needs at + 3 inside the vector. The top byte is widened to unsigned before its shift: as a plain
// int, a byte of 128 or more would be shifted into the sign bit.
uint32_t Le32(const std::vector<uint8_t>& bytes, size_t at) {
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (uint32_t(bytes[at + 3]) << 24);
}

// A 5 x 3 bitmap of distinct colours.
std::unique_ptr<TBitmap> Sample() {
  // The products stay within a byte: red ends at 4 * 50 = 200, green at 2 * 100 = 200, and blue
  // falls from 200 to 40. No pixel is white, which the PNG test relies on.
  auto bitmap = std::make_unique<TBitmap>(5, 3);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x)
      bitmap->Canvas().SetPixel(x, y,
                                RGB(static_cast<uint8_t>(x * 50), static_cast<uint8_t>(y * 100),
                                    static_cast<uint8_t>(200 - x * 40)));
  return bitmap;
}

TEST_F(BitmapTest, ANewBitmapIsWhiteWithPaddedBlueGreenRedScanLines) {
  TBitmap bitmap(5, 2);
  EXPECT_EQ(bitmap.Width(), 5);
  EXPECT_EQ(bitmap.Height(), 2);
  // Five pixels take 15 bytes, padded to the next multiple of 4.
  EXPECT_EQ(bitmap.BytesPerLine(), 16);
  EXPECT_EQ(bitmap.Canvas().Pixel(4, 1), clWhite);
  bitmap.ScanLine(1)[12] = 7; // blue of pixel 4
  bitmap.ScanLine(1)[14] = 9; // red
  // Pixel 4 starts at byte 4 * 3 = 12. Its green at byte 13 was not written and keeps the 255 of
  // white.
  EXPECT_EQ(bitmap.Canvas().Pixel(4, 1), RGB(9, 255, 7));
  EXPECT_THROW(bitmap.ScanLine(2), EGraphicError);
  EXPECT_THROW(bitmap.ScanLine(-1), EGraphicError);
}

TEST_F(BitmapTest, CreationFailsAboveTheSizeCapAndLeavesTheBitmapAsItWas) {
  TBitmap::SetSizeCap(1000);
  // The cap counts padded bytes, not pixels: 11 x 30 takes 36 x 30 = 1080 and fails, 82 x 4 takes
  // 248 x 4 = 992 and fits. A negative side is refused, while a zero side makes an empty bitmap.
  struct Case {
    int32_t width, height;
    bool made;
  };
  // Rows are padded to 4 bytes: 10 x 25 takes 32 x 25 = 800, 83 x 4 takes 252 x 4 = 1008.
  const Case cases[] = {{10, 25, true}, {11, 30, false}, {82, 4, true},
                        {83, 4, false}, {-1, 3, false},  {0, 5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    std::unique_ptr<TBitmap> bitmap(TBitmap::TryCreate(c.width, c.height));
    EXPECT_EQ(bitmap != nullptr, c.made);
  }
  TBitmap bitmap(4, 4);
  bitmap.Canvas().SetPixel(1, 1, clRed);
  // Needs 300 x 100 = 30000 bytes. The refusal has to come before the old pixels are given up, as
  // the size and the red pixel are checked afterwards.
  EXPECT_THROW(bitmap.SetSize(100, 100), EGraphicError);
  EXPECT_EQ(bitmap.Width(), 4);
  EXPECT_EQ(bitmap.Canvas().Pixel(1, 1), clRed);
  // Past the largest bitmap there is, whatever the cap.
  TBitmap::SetSizeCap(0);
  // Rows of 150000 bytes times 50000 rows are 7.5 billion bytes, more than 32 bits can count.
  // TryCreate answers with null where SetSize throws.
  EXPECT_EQ(TBitmap::TryCreate(50000, 50000), nullptr);
}

TEST_F(BitmapTest, ResizingKeepsTheTopLeftAndTheCanvasFollows) {
  TBitmap bitmap(3, 3);
  bitmap.Canvas().SetPixel(2, 2, clRed);
  bitmap.SetSize(6, 4);
  EXPECT_EQ(bitmap.Canvas().Width(), 6);
  EXPECT_EQ(bitmap.Canvas().Pixel(2, 2), clRed);
  EXPECT_EQ(bitmap.Canvas().Pixel(5, 3), clWhite);
  bitmap.Canvas().SetBrushColor(clBlack);
  // The rectangle is larger than the bitmap and is cut to the new size, so the black reaches the
  // corner that the resize added.
  bitmap.Canvas().FillRect({0, 0, 100, 100});
  EXPECT_EQ(bitmap.Canvas().Pixel(5, 3), clBlack);
  bitmap.SetSize(0, 0);
  EXPECT_TRUE(bitmap.Empty());
  bitmap.Canvas().FillRect({0, 0, 100, 100}); // nothing to draw on, nothing happens
  bitmap.Canvas().TextOut(0, 0, "x");
  EXPECT_EQ(bitmap.Canvas().ClipRect(), (TRect{0, 0, 0, 0}));
}

TEST_F(BitmapTest, BmpIsWrittenAs24BitBottomUpAndReadsBack) {
  const auto bitmap = Sample();
  bitmap->SaveToFile(Path("a.bmp"));
  const std::vector<uint8_t> bytes = ReadBytes(Path("a.bmp"));
  // A 54-byte header and three rows of 15 bytes padded to 16. This is an ASSERT because the lines
  // below index into the bytes.
  ASSERT_EQ(bytes.size(), 54u + 16 * 3);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  EXPECT_EQ(Le32(bytes, 2), bytes.size());
  EXPECT_EQ(Le32(bytes, 10), 54u);
  EXPECT_EQ(Le32(bytes, 18), 5u);
  // In a BMP header a positive height means that the rows are stored bottom first.
  EXPECT_EQ(Le32(bytes, 22), 3u);
  EXPECT_EQ(bytes[28], 24);
  EXPECT_EQ(Le32(bytes, 38), 3780u); // 96 dpi in pixels per metre
  // The first row in the file is the bottom one.
  EXPECT_EQ(bytes[54], 200);     // blue of (0, 2)
  // Sample gives (0, 2) the red 0 * 50 = 0, the green 2 * 100 = 200 and the blue 200 - 0 = 200.
  EXPECT_EQ(bytes[54 + 1], 200); // green
  EXPECT_EQ(bytes[54 + 2], 0);   // red
  TBitmap read;
  read.LoadFromFile(Path("a.bmp"));
  ASSERT_EQ(read.Width(), 5);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x)
      EXPECT_EQ(read.Canvas().Pixel(x, y), bitmap->Canvas().Pixel(x, y));
  // A failed load throws and leaves the bitmap read before in place, hence the width of 5
  // afterwards.
  EXPECT_THROW(read.LoadFromFile(Path("missing.bmp")), EGraphicError);
  EXPECT_EQ(read.Width(), 5);
}

TEST_F(BitmapTest, PngKeyColourBecomesTransparent) {
  auto bitmap = Sample();
  // These two become the only white pixels, so exactly they match the key colour.
  bitmap->Canvas().SetPixel(0, 0, clWhite);
  bitmap->Canvas().SetPixel(3, 2, clWhite);
  SaveBitmapAsPng(*bitmap, Path("key.png"), clWhite);
  SaveBitmapAsPng(*bitmap, Path("plain.png"));
  TPicture keyed, plain;
  keyed.LoadFromFile(Path("key.png"));
  plain.LoadFromFile(Path("plain.png"));
  EXPECT_TRUE(keyed.HasAlpha());
  EXPECT_FALSE(plain.HasAlpha());
  // Drawn over red, the key pixels show the red and the others their colour.
  TBitmap target(5, 3);
  target.Clear(clRed);
  target.Canvas().Draw(0, 0, keyed);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x) {
      const bool key = (x == 0 && y == 0) || (x == 3 && y == 2);
      EXPECT_EQ(target.Canvas().Pixel(x, y), key ? clRed : bitmap->Canvas().Pixel(x, y))
          << x << "," << y;
      EXPECT_EQ(plain.Pixel(x, y), bitmap->Canvas().Pixel(x, y));
    }
}

TEST_F(BitmapTest, JpegQualityOutsideOneToHundredIsBroughtInside) {
  TBitmap bitmap(32, 32);
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x)
      bitmap.Canvas().SetPixel(x, y,
                               RGB(static_cast<uint8_t>(x * 8), static_cast<uint8_t>(y * 8), 90));
  // Pairs of the quality asked for and the one it must equal byte for byte. Zero and below become
  // 90, not 1, and anything above 100 becomes 100.
  const std::pair<int32_t, int32_t> same[] = {{0, 90}, {-5, 90}, {150, 100}, {100, 100}};
  for (const auto& [asked, meant] : same) {
    SaveBitmapAsJpeg(bitmap, Path("asked.jpg"), asked);
    SaveBitmapAsJpeg(bitmap, Path("meant.jpg"), meant);
    EXPECT_EQ(ReadBytes(Path("asked.jpg")), ReadBytes(Path("meant.jpg"))) << asked;
  }
  SaveBitmapAsJpeg(bitmap, Path("low.jpg"), 5);
  // meant.jpg is still the file of the last pair, quality 100, so the order of the pairs matters
  // here and for the colour check below.
  EXPECT_LT(ReadBytes(Path("low.jpg")).size(), ReadBytes(Path("meant.jpg")).size());
  TPicture read;
  read.LoadFromFile(Path("meant.jpg"));
  EXPECT_EQ(read.Width(), 32);
  const TColor c = read.Pixel(16, 16);
  // The source has 16 * 8 = 128 in red and green at this pixel. JPEG is lossy, so a small
  // difference is allowed.
  EXPECT_NEAR(GetRValue(c), 128, 6);
  EXPECT_NEAR(GetGValue(c), 128, 6);
  EXPECT_NEAR(GetBValue(c), 90, 6);
}

TEST_F(BitmapTest, PicturesAreReadByTheirExtension) {
  const auto bitmap = Sample();
  // The extensions are in mixed case on purpose: the format must be found whatever the case.
  bitmap->SaveToFile(Path("s.BMP"));
  SaveBitmapAsPng(*bitmap, Path("s.Png"));
  SaveBitmapAsJpeg(*bitmap, Path("s.JPEG"), 100);
  fs::copy_file(KUV_TEST_DATA "/red_blue.gif", Path("r.GIF"));
  struct Case {
    const char* name;
    int32_t width;
  };
  const Case cases[] = {{"s.BMP", 5}, {"s.Png", 5}, {"s.JPEG", 5}, {"r.GIF", 2}};
  for (const Case& c : cases) {
    TPicture picture;
    picture.LoadFromFile(Path(c.name));
    EXPECT_EQ(picture.Width(), c.width) << c.name;
  }
  TPicture gif;
  gif.LoadFromFile(Path("r.GIF"));
  EXPECT_EQ(gif.Pixel(0, 0), clRed);
  EXPECT_EQ(gif.Pixel(1, 0), clBlue);
  // The extension decides: PNG bytes under a .bmp name do not read.
  fs::copy_file(Path("s.Png"), Path("png.bmp"));
  TPicture picture;
  EXPECT_THROW(picture.LoadFromFile(Path("png.bmp")), EGraphicError);
  fs::copy_file(Path("s.Png"), Path("s.tif"));
  EXPECT_THROW(picture.LoadFromFile(Path("s.tif")), EGraphicError);
  EXPECT_THROW(picture.LoadFromFile(Path("noextension")), EGraphicError);
  // None of the three failed loads may leave half a picture behind.
  EXPECT_TRUE(picture.Empty());
  // A bitmap takes a picture's pixels.
  TBitmap copy;
  copy.Assign(gif);
  EXPECT_EQ(copy.Canvas().Pixel(1, 0), clBlue);
}

TEST_F(BitmapTest, WritersReportFailuresNamingTheFile) {
  const auto bitmap = Sample();
  const std::string path = Path("no/such/folder/x.png");
  try {
    SaveBitmapAsPng(*bitmap, path);
    // Reached only when the writer did not throw, and ends the test there.
    FAIL() << "no exception";
  } catch (const EGraphicError& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
  }
  EXPECT_THROW(SaveBitmapAsJpeg(*bitmap, Path("no/such/x.jpg"), 50), EGraphicError);
  EXPECT_THROW(SaveBitmapAsBmp(*bitmap, Path("no/such/x.bmp")), EGraphicError);
  TBitmap empty;
  // The path can be written here; it is the bitmap without pixels that is refused.
  EXPECT_THROW(SaveBitmapAsPng(empty, Path("e.png")), EGraphicError);
}

TEST(GraphicsApp, ProcessMessagesRunsTheToolkitsEvents) {
  StartGraphics();
  ASSERT_TRUE(GraphicsStarted());
  SetMainThread();
  bool ran = false;
  // Queued, so the lambda cannot run inside this call but only when events are processed. It
  // refers to the local flag, which outlives the loop below.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [&ran] { ran = true; }, Qt::QueuedConnection);
  // Stops as soon as the event has run, and gives up after 100 rounds instead of hanging.
  for (int i = 0; i < 100 && !ran; ++i) {
    ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(ran);
}

} // namespace
} // namespace kuv
