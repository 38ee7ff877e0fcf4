// Temporary texts drawn by their renderer: the cross and the frame, the font size derived from
// the height, the stub below readable sizes, the lines stacked above the anchor.
#include "exchange/tmp_texts.h"

#include "drawing/bitmap_devices.h"
#include "drawing/page.h"
#include "exchange/register_classes.h"
#include "geometry/register_classes.h"
#include "model/class_registry.h"
#include "model/register_classes.h"
#include "platform/application.h"
#include "platform/graphics/bitmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace kuv {

// A class of its own below the temporary text: not the renderer's.
class TTmpTextTestChild : public TtmpText {
  KUV_CLASS(TTmpTextTestChild)
};
KUV_IMPLEMENT_CLASS(TTmpTextTestChild, TtmpText, "tests") {}

namespace {

// A bitmap of 400 x 300 pixels at 2000 pixels a metre of paper that records
// its strokes (with the pen's colour) and its texts (with the font size).
class TTmpTextRecordingDevice : public TBitmapDevice {
public:
  TTmpTextRecordingDevice() {
    SetBitmap(new TBitmap(400, 300));
    SetKillBitmap(true);
    GetPage()->SetResolution(2000, 2000);
  }
  struct Stroke {
    double x1, y1, x2, y2;
    TColor colour;
  };
  struct Written {
    double x, y;
    std::string text;
    int32_t size;
  };
  void MoveTo(double X, double Y) override {
    x = X, y = Y;
    TBitmapDevice::MoveTo(X, Y);
  }
  void LineTo(double X, double Y) override {
    strokes.push_back({x, y, X, Y, GetPen()->Color});
    x = X, y = Y;
    TBitmapDevice::LineTo(X, Y);
  }
  void TextOut(double X, double Y, const std::string& Text) override {
    written.push_back({X, Y, Text, GetFont()->Size});
    TBitmapDevice::TextOut(X, Y, Text);
  }
  double x = 0, y = 0;
  std::vector<Stroke> strokes;
  std::vector<Written> written;
};

class TmpTextsTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterExchangeClasses();
    RegisterElementClass(&TTmpTextTestChild::StaticClass());
    SetMainThread();
    text.SetByDoubleRect({100, 200, 140, 210});
    text.SetAbsRefX(110);
    text.SetAbsRefY(203);
    text.FFontName = "Arial";
    text.FTextColor = 0x0000AA;
    text.FTextHeight = 2;
  }
  // One pass at the scale, centred on the text.
  void Draw(TElement* element, double scale) {
    device.GetProjection()->ChangeProjection({120, 205}, scale, device.GetPage());
    interpret.Reset(&device);
    interpret.SetInput(element);
    interpret.DoIt();
    interpret.Close();
  }

  TtmpText text;
  TTmpTextRecordingDevice device;
  TTMPTextInterpret interpret;
};

TEST_F(TmpTextsTest, SizeComesFromTheHeightOnceAndCrossAndFrameAreDrawn) {
  Draw(&text, 1000);
  // 2 m at 96 pixels an inch: 2 x 3779.53 / 10000.
  EXPECT_NEAR(text.FTextSize, 2 * 96 * 1000 / 25.4 / 10000, 1e-12);
  ASSERT_EQ(device.written.size(), 1u);
  EXPECT_EQ(device.written[0].size, 8); // 7.56 rounded
  const TTmpTextRecordingDevice::Stroke expected[] = {
      {109.5, 203, 110.5, 203, clRed}, {110, 202.5, 110, 203.5, clRed},
      {100, 200, 140, 200, clLime},    {140, 200, 140, 210, clLime},
      {140, 210, 100, 210, clLime},    {100, 210, 100, 200, clLime},
  };
  ASSERT_EQ(device.strokes.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_DOUBLE_EQ(device.strokes[i].x1, expected[i].x1) << i;
    EXPECT_DOUBLE_EQ(device.strokes[i].y1, expected[i].y1) << i;
    EXPECT_DOUBLE_EQ(device.strokes[i].x2, expected[i].x2) << i;
    EXPECT_DOUBLE_EQ(device.strokes[i].y2, expected[i].y2) << i;
    EXPECT_EQ(device.strokes[i].colour, expected[i].colour) << i;
  }
  // A size once derived stays.
  text.FTextHeight = 50;
  Draw(&text, 1000);
  EXPECT_NEAR(text.FTextSize, 2 * 96 * 1000 / 25.4 / 10000, 1e-12);
}

TEST_F(TmpTextsTest, UnreadableSizeDrawsAStubOfFivePixels) {
  text.FText = "abc";
  Draw(&text, 100000);
  EXPECT_TRUE(device.written.empty());
  ASSERT_EQ(device.strokes.size(), 7u); // cross, frame, stub
  const auto& stub = device.strokes.back();
  EXPECT_EQ(stub.colour, 0x0000AA);
  EXPECT_DOUBLE_EQ(stub.x1, 110);
  EXPECT_DOUBLE_EQ(stub.y1, 203);
  EXPECT_NEAR(stub.x2 - stub.x1, device.GetProjection()->GetModelLength(5), 1e-9);
  EXPECT_DOUBLE_EQ(stub.y2, 203);
}

TEST_F(TmpTextsTest, LinesStackDownToTheAnchorOneHeightApart) {
  text.FText = "one\r\ntwo\r\nthree";
  Draw(&text, 1000);
  ASSERT_EQ(device.written.size(), 3u);
  EXPECT_EQ(device.written[0].text, "one");
  EXPECT_EQ(device.written[2].text, "three");
  const double h = device.written[0].y - device.written[1].y;
  EXPECT_GT(h, 0);
  EXPECT_NEAR(device.written[1].y - device.written[2].y, h, 1e-9);
  for (const auto& w : device.written) EXPECT_NEAR(w.x, 110, 1e-9);
  // The last line's top lies one line above the anchor less the descent:
  // its base line passes through the anchor.
  EXPECT_GT(device.written[2].y, 203);
  EXPECT_LE(device.written[2].y, 203 + h);
}

TEST_F(TmpTextsTest, OnlyTheClassItselfIsTheRenderers) {
  TTmpTextTestChild child;
  EXPECT_TRUE(interpret.IsItsClass(&text));
  EXPECT_FALSE(interpret.IsItsClass(&child));
  EXPECT_TRUE(interpret.QProcessBefore(&text));
}

} // namespace
} // namespace kuv
