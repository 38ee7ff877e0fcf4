// The selection renderers: the inverting highlight of geometries and features, and the grab
// handles of a page-layout selection, through a recording device and on pixels.
#include "app/all_classes.h"
#include "drawing/bitmap_devices.h"
#include "drawing/page.h"
#include "geometry/coordinates.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/page_layout.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "symbology/selection_interprets.h"
#include "symbology/tests/recording_device.h"
#include "symbology/tests/shapes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kuv {
namespace {

using test::TRecorded;

// Also records rectangles, as (X1, Y1, X2, Y2).
class TRectRecorder : public test::TRecordingDevice {
public:
  // Stores the corners in the order passed, without sorting them, and adds nothing to Ops, so Of()
  // does not see rectangles.
  void Rectangle(double X1, double Y1, double X2, double Y2) override {
    rects.push_back({X1, Y1, X2, Y2});
  }
  std::vector<std::vector<double>> rects;
};

// Appends the vertices in the given order; a single pair gives a line with one vertex. The caller
// deletes the result.
TPolyLineElement* polyline(std::vector<std::pair<double, double>> points) {
  auto* line = new TPolyLineElement;
  for (auto [x, y] : points) line->AddXY(x, y);
  return line;
}

using test::square;

// Puts the lower bound and the reference point at the same place, so whichever of the two a
// renderer reads, it finds (x, y).
TPointElement* point(double x, double y) {
  auto* p = new TPointElement;
  p->SetMinX(x);
  p->SetMinY(y);
  p->SetAbsRefX(x);
  p->SetAbsRefY(y);
  return p;
}

class SelectionInterpretsTest : public ::testing::Test {
protected:
  void SetUp() override { RegisterAllClasses(); }

  // The interpret lives only for one call, so the colour and both radii are copied into the
  // fixture before it goes. They are read after Close(), and therefore have to survive it. A
  // colour of 0 leaves the choice to the interpret.
  void highlight(TDevice& device, TElement* element, TColor color = 0) {
    TSelectedGeometryInterpret interpret;
    interpret.SetColor(color);
    interpret.Reset(&device);
    interpret.SetInput(element);
    interpret.DoIt();
    interpret.Close();
    lastColor = interpret.GetColor();
    bigR = interpret.GetBigR();
    smallR = interpret.GetSmallR();
  }

  TColor lastColor = 0;
  double bigR = 0, smallR = 0;
};

// The device is not cleared between the two highlights. The loop therefore checks the pens of the
// first run only, and back() after the second run is a pen set for clRed.
TEST_F(SelectionInterpretsTest, ColourZeroDrawsSilverWithAnInvertingPen) {
  TRectRecorder device;
  TPolyLineElement* line = polyline({{100, 100}, {200, 100}});
  highlight(device, line);
  EXPECT_EQ(lastColor, clSilver);
  const auto pens = device.Of(TRecorded::Pen);
  ASSERT_FALSE(pens.empty());
  for (const TRecorded& pen : pens) {
    EXPECT_EQ(pen.pen.Color, clSilver);
    EXPECT_EQ(pen.pen.Mode, pmXor);
  }
  highlight(device, line, clRed);
  EXPECT_EQ(device.Of(TRecorded::Pen).back().pen.Color, clRed);
  delete line;
}

TEST_F(SelectionInterpretsTest, PolylineGetsSquaresAtVerticesAndDottedSegments) {
  TRectRecorder device;
  TPolyLineElement* single = polyline({{100, 100}});
  highlight(device, single);
  EXPECT_TRUE(device.Of(TRecorded::Line).empty()) << "one vertex is not highlighted";
  delete single;

  // Drops the operations of the single vertex, so that the indices and counts below start with the
  // three-vertex line.
  device.Ops.clear();
  TPolyLineElement* line = polyline({{100, 100}, {200, 100}, {200, 150}});
  highlight(device, line);
  // The radii are 4 and 6 pixels at 0.25 model units a pixel, that is 1 and 1.5.
  EXPECT_DOUBLE_EQ(smallR, 4 * 0.25);
  EXPECT_DOUBLE_EQ(bigR, 6 * 0.25);
  // Large square, then per vertex a dotted wide segment and a small square.
  std::vector<std::string> shape;
  // Condenses the operations into a readable sequence. A line counts only directly after a dotted
  // pen; the sides of squares follow a solid pen and add nothing. shape.back() relies on a pen
  // being set before the first line.
  for (const TRecorded& op : device.Ops) {
    if (op.kind == TRecorded::Pen)
      shape.push_back(op.pen.Style == psDot ? "dot" + std::to_string(op.pen.Width)
                                            : "solid" + std::to_string(op.pen.Width));
    else if (op.kind == TRecorded::Line && shape.back().rfind("dot", 0) == 0)
      shape.push_back("segment");
  }
  EXPECT_EQ(shape, (std::vector<std::string>{"solid1", "solid1", "dot3", "segment", "solid1",
                                             "dot3", "segment", "solid1"}));
  const auto lines = device.Of(TRecorded::Line);
  // Four sides of the large square, then a segment and four sides of a small square for each of
  // the two further vertices: 14 lines. The first vertex gets the large square alone.
  ASSERT_EQ(lines.size(), 4u + 1 + 4 + 1 + 4);
  EXPECT_DOUBLE_EQ(lines[0].X, 100 - bigR); // the large square's first side
  EXPECT_DOUBLE_EQ(lines[4].X, 200);        // the first segment's end
  EXPECT_DOUBLE_EQ(lines[5].X, 200 - smallR);
  delete line;
}

TEST_F(SelectionInterpretsTest, PointGetsACrossFourBigRadiiLongAndTwoNestedSquares) {
  TRectRecorder device;
  TPointElement* p = point(300, 200);
  highlight(device, p);
  const auto moves = device.Of(TRecorded::Move);
  const auto lines = device.Of(TRecorded::Line);
  ASSERT_EQ(lines.size(), 2u + 4 + 4);
  EXPECT_DOUBLE_EQ(moves[0].X, 300 - 2 * bigR);
  EXPECT_DOUBLE_EQ(lines[0].X, 300 + 2 * bigR);
  EXPECT_DOUBLE_EQ(moves[1].Y, 200 - 2 * bigR);
  EXPECT_DOUBLE_EQ(lines[1].Y, 200 + 2 * bigR);
  EXPECT_DOUBLE_EQ(lines[2].X, 300 - bigR);
  EXPECT_DOUBLE_EQ(lines[6].X, 300 - 2 * bigR);
  delete p;
}

// --- pixels -------------------------------------------------------------------------------

std::vector<TColor> pixelsOf(const TBitmap& picture) {
  std::vector<TColor> pixels;
  // Goes row by row, so that pixel (x, y) lands at y * Width + x and two pictures of the same size
  // compare pixel by pixel.
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) pixels.push_back(picture.Pixel(x, y));
  return pixels;
}

// Rests on exclusive or being its own inverse: for a pixel 0x3060A0 and any pen colour c,
// (0x3060A0 xor c) xor c is 0x3060A0 again. Both passes must therefore touch exactly the same
// pixels with the same colour.
TEST_F(SelectionInterpretsTest, HighlightDrawnTwiceLeavesThePictureAsItWas) {
  const struct {
    const char* name;
    // A factory rather than a finished element, so that each element exists only while its own
    // case runs.
    std::function<TElement*()> make;
  } cases[] = {
      {"polyline",
       [] {
         return polyline({{20, 20}, {120, 60}, {180, 20}});
       }},
      {"area with a hole",
       [] {
         TAreaElement* a = square(30, 30, 90);
         // The hole spans 60 to 90 inside an outline from 30 to 120. The test deletes only the
         // outer area.
         a->AddHole(square(60, 60, 30));
         return a;
       }},
      {"point", [] { return point(100, 75); }},
      {"text",
       [] {
         auto* t = new TTextElement;
         t->SetText("abc");
         t->SetMinX(40);
         t->SetMinY(40);
         t->SetMaxX(140);
         t->SetMaxY(80);
         return t;
       }},
      {"area feature",
       [] {
         auto* f = new TGeometryElement;
         f->SetGeometry(square(10, 10, 100));
         return f;
       }},
  };
  for (const auto& c : cases) {
    TBitmap picture(200, 150);
    picture.Clear(clWhite);
    // Something under the highlight, so that inverting shows.
    picture.Canvas().SetBrushColor(0x3060A0);
    // Colours the left half only. Each shape crosses or touches the edge at x = 100, so inverting
    // is tried on two backgrounds at once.
    picture.Canvas().FillRect({0, 0, 100, 150});
    const std::vector<TColor> before = pixelsOf(picture);
    TBitmapDevice device;
    device.SetBitmap(&picture);
    // A scale equal to the page's pixels per metre makes one model unit one pixel, and (100, 75)
    // is the middle of the 200 x 150 picture. Model coordinates can then be read as pixels.
    device.GetProjection()->ChangeProjection({100, 75}, device.GetPage()->GetHRes(),
                                             device.GetPage());
    TElement* element = c.make();
    highlight(device, element);
    // Without this check a renderer that draws nothing would pass the comparison after the second
    // highlight.
    EXPECT_NE(pixelsOf(picture), before) << c.name << ": nothing drawn";
    highlight(device, element);
    EXPECT_EQ(pixelsOf(picture), before) << c.name;
    device.SetBitmap(nullptr);
    delete element;
  }
}

// --- grab handles ---------------------------------------------------------------------------

TSelectedElement* selection(double minX, double minY, double maxX, double maxY) {
  auto* s = new TSelectedElement;
  s->SetMinX(minX);
  s->SetMinY(minY);
  s->SetMaxX(maxX);
  s->SetMaxY(maxY);
  return s;
}

// Takes the same steps as highlight(), but with the handle renderer, which is given no colour.
void drawHandles(TDevice& device, TElement* element) {
  TSelectedElementInterpret interpret;
  interpret.Reset(&device);
  interpret.SetInput(element);
  interpret.DoIt();
  interpret.Close();
}

TEST_F(SelectionInterpretsTest, ZeroSizeSelectionGetsAllEightHandlesOnOnePoint) {
  TRectRecorder device;
  TSelectedElement* s = selection(250, 250, 250, 250);
  drawHandles(device, s);
  ASSERT_EQ(device.rects.size(), 8u);
  // The comparison is exact, so with no width or height all eight handles have to come out with
  // identical coordinates.
  for (const auto& r : device.rects) EXPECT_EQ(r, device.rects[0]);
  // 5 pixels of 0.25 model units round the point.
  EXPECT_NEAR(device.rects[0][0], 250 - 1.25, 1e-9);
  EXPECT_NEAR(device.rects[0][2], 250 + 1.25, 1e-9);
  delete s;
}

TEST_F(SelectionInterpretsTest, HandlesStandAtCornersAndMiddlesInBlackWithAGreyEdge) {
  TBitmap picture(200, 150);
  picture.Clear(clWhite);
  TBitmapDevice device;
  device.SetBitmap(&picture);
  device.GetProjection()->ChangeProjection({100, 75}, device.GetPage()->GetHRes(),
                                           device.GetPage());
  TSelectedElement* s = selection(40, 25, 160, 125); // pixels 40..160 across, 25..125 down
  TSelectedElementInterpret interpret;
  // This interpret only answers the question; drawHandles() makes its own for the drawing.
  EXPECT_TRUE(interpret.QProcessBefore(s));
  drawHandles(device, s);
  // The selection is symmetric about the projection centre (100, 75), so these centres hold
  // whichever way the Y axis runs.
  const TPoint centres[] = {{40, 25},  {160, 25},  {40, 125}, {160, 125},
                            {100, 25}, {100, 125}, {40, 75},  {160, 75}};
  for (const TPoint& p : centres) EXPECT_EQ(picture.Pixel(p.X, p.Y), clBlack) << p.X << " " << p.Y;
  // The handle at (40, 25) reaches 5 pixels to each side, from 35 to 45 and from 20 to 30. Its
  // corner pixel (35, 20) therefore shows the edge and (38, 22) the filling. The middle of the
  // selection has no handle and stays white.
  EXPECT_EQ(picture.Pixel(35, 20), clGray);
  EXPECT_EQ(picture.Pixel(38, 22), clBlack);
  EXPECT_EQ(picture.Pixel(100, 75), clWhite);
  device.SetBitmap(nullptr);
  delete s;
}

} // namespace
} // namespace kuv
