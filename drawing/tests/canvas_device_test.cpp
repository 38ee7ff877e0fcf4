// The canvas device on small bitmaps: lines and their clipping, polygons, holes, rotation,
// buffers, texts and the page set-up.
#include "drawing/canvas_device.h"

#include "drawing/bitmap_devices.h"
#include "drawing/tests/drawing_test_support.h"
#include "geometry/geometry_elements.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <set>
#include <utility>

namespace kuv {
namespace {

using Pixels = std::set<std::pair<int, int>>;

// A bitmap device on a 100 x 100 bitmap where model (x, y) is pixel (x, 100 - y).
class CanvasDevice : public test::DrawingTest {
protected:
  // The bitmap comes first, because the page takes its resolution from the canvas. Using that
  // resolution as the scale makes one model unit one pixel, and the centre (50, 50) falls on the
  // middle of the bitmap.
  void SetUp() override {
    DrawingTest::SetUp();
    device.SetBitmap(&bitmap);
    double res = device.GetPage()->GetHRes();
    device.GetProjection()->ChangeProjection({50, 50}, res, device.GetPage());
    device.GetPen()->Color = clBlack;
  }
  // Model point of a pixel.
  static double mx(int px) { return px; }
  // Model y grows upwards and pixel rows grow downwards.
  static double my(int py) { return 100 - py; }
  // The pixels that are not white.
  Pixels ink() const {
    // Anything but pure white counts, so a test that draws more than once has to clear the bitmap
    // to white in between.
    Pixels set;
    for (int y = 0; y < bitmap.Height(); ++y)
      for (int x = 0; x < bitmap.Width(); ++x)
        if (bitmap.Pixel(x, y) != clWhite) set.insert({x, y});
    return set;
  }
  // The end is left out, as a line one pixel wide leaves out its last pixel.
  static Pixels row(int y, int from, int to) {
    Pixels set;
    for (int x = from; x < to; ++x) set.insert({x, y});
    return set;
  }
  // An area (or polyline) of vertices given in pixels.
  template <class T> static T* shape(std::initializer_list<std::pair<int, int>> pixels) {
    // The caller owns the shape, unless it goes to another one through AddHole. The extent is
    // recomputed after the vertices are in.
    auto* e = new T;
    for (auto [x, y] : pixels) e->AddElement(new T2DCoordinate(mx(x), my(y)));
    e->ResetAndUpdate();
    return e;
  }

  // The bitmap is declared first so that it outlives the device that draws on it.
  TBitmap bitmap{100, 100};
  TBitmapDevice device;
};

TEST_F(CanvasDevice, PageComesFromTheCanvas) {
  T_Page* page = device.GetPage();
  EXPECT_EQ(page->GetRect(), (TRect{0, 0, 100, 100}));
  EXPECT_EQ(page->GetClipRegion(), (TRect{0, 0, 100, 100}));
  EXPECT_DOUBLE_EQ(page->GetHRes(), 1000 * 96 / 25.4);
  EXPECT_EQ(device.GetProjection()->GetPage(), page);
  EXPECT_EQ(device.GetProjection()->GetPagePoint(10, 90), (TPoint{10, 10}));
}

TEST_F(CanvasDevice, LineToTheSamePixelDrawsNothing) {
  device.MoveTo(mx(20), my(20));
  // Both offsets of 0.3 round back to pixel (20, 20), so the line has no length in pixels.
  device.LineTo(mx(20) + 0.3, my(20) - 0.3);
  EXPECT_TRUE(ink().empty());
  device.LineTo(mx(25), my(20));
  // Five pixels, 20 to 24: the line starts where the pen stood, and its end pixel stays free for
  // the next line.
  EXPECT_EQ(ink(), row(20, 20, 25));
}

// Clipping cuts what is drawn, not where the pen goes. A line from 90 to 150 paints columns 90 to
// 99, yet the position afterwards is 150. Were it the cut point instead, the next line would start
// from the wrong place and run at another slope.
TEST_F(CanvasDevice, LinesClipToTheClipRegion) {
  struct Step {
    bool move;
    int x, y;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    Pixels pixels;
    TPoint cur;
  };
  Pixels continued = row(50, 0, 80);
  const Case cases[] = {
      {"entering from the left", {{true, -50, 50}, {false, 50, 50}}, row(50, 0, 50), {50, 50}},
      {"and continuing", {{true, -50, 50}, {false, 50, 50}, {false, 80, 50}}, continued, {80, 50}},
      {"both ends left of the region", {{true, -10, -10}, {false, -5, 200}}, {}, {-5, 200}},
      {"leaving to the right", {{true, 90, 10}, {false, 150, 10}}, row(10, 90, 100), {150, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bitmap.Clear(clWhite);
    // Without a region of its own the test clips to the page's default one, the whole 100 x 100
    // bitmap.
    device.GetPage()->SetClipping(true);
    for (const Step& s : c.steps)
      s.move ? device.MoveTo(mx(s.x), my(s.y)) : device.LineTo(mx(s.x), my(s.y));
    EXPECT_EQ(ink(), c.pixels);
    EXPECT_EQ((TPoint{device.GetCurX(), device.GetCurY()}), c.cur);
  }
}

TEST_F(CanvasDevice, ClippedDrawingLeavesNoPixelOutsideTheClipRegion) {
  const TRect clip{20, 20, 60, 60};
  // Its corners all lie outside the region while its body covers it, so every edge of the region
  // cuts the shape.
  TAreaElement* cross = shape<TAreaElement>({{10, 10}, {70, 15}, {65, 70}, {5, 65}});
  TAreaElement* ring = shape<TAreaElement>({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
  ring->AddHole(shape<TAreaElement>({{30, 30}, {50, 30}, {50, 50}, {30, 50}}));
  TPolyLineElement* zigzag = shape<TPolyLineElement>({{0, 30}, {90, 35}, {10, 55}, {40, 95}});
  // Filled with a dark colour, since a white picture would leave no ink to judge.
  TBitmap dark(10, 10);
  dark.Clear(clNavy);
  struct Case {
    const char* what;
    int penWidth;
    std::function<void()> draw;
  };
  // The functions capture by reference, so the shapes must stay alive until the loop is over.
  const Case cases[] = {
      {"filled polygon", 1, [&] { device.Polygon(cross); }},
      {"polygon with a thick outline", 7, [&] { device.Polygon(cross); }},
      {"polygon with a hole", 1, [&] { device.PolyPolygon(ring); }},
      {"thick polyline", 7, [&] { device.Polyline(zigzag); }},
      {"line entering from the right", 1,
       [&] {
         device.MoveTo(mx(90), my(30));
         device.LineTo(mx(30), my(30));
       }},
      {"line entering from below", 1,
       [&] {
         device.MoveTo(mx(40), my(90));
         device.LineTo(mx(40), my(30));
       }},
      {"thick line across", 7,
       [&] {
         device.MoveTo(mx(0), my(40));
         device.LineTo(mx(100), my(45));
       }},
      {"line in pixels", 1,
       [&] {
         device.MoveToDevice(90, 50);
         device.LineToDevice(10, 50);
       }},
      {"rectangle", 3, [&] { device.Rectangle(mx(10), my(10), mx(80), my(80)); }},
      {"text", 1, [&] { device.TextOut(mx(50), my(50), "MMMMMMMM"); }},
      {"picture", 1, [&] { device.StretchDraw(mx(0), my(0), 100, 100, 0, 0, 0, 0, &dark); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bitmap.Clear(clWhite);
    device.GetPage()->SetClipping(true);
    device.GetPage()->SetClipRegion(clip);
    device.GetPen()->Width = c.penWidth;
    device.GetBrush()->Color = clBlack;
    device.GetFont()->Size = 20;
    c.draw();
    const Pixels drawn = ink();
    // Without this check a case that draws nothing at all would pass.
    EXPECT_FALSE(drawn.empty());
    Pixels outside;
    for (auto [x, y] : drawn)
      if (x < clip.Left || x >= clip.Right || y < clip.Top || y >= clip.Bottom)
        outside.insert({x, y});
    // The stream is evaluated when the check fails, and then the set holds at least one pixel.
    // That is why begin() may be dereferenced here.
    EXPECT_TRUE(outside.empty()) << outside.size() << " pixels, the first at "
                                 << outside.begin()->first << "," << outside.begin()->second;
  }
  delete cross;
  delete ring;
  delete zigzag;
}

// A cut made by the clip region is no edge of the shape: along it the fill reaches the region's
// edge and no outline is drawn, while the shape's own edges keep theirs.
TEST_F(CanvasDevice, PolygonsCutAtTheClipRegionHaveNoOutlineAlongTheCut) {
  TAreaElement* square = shape<TAreaElement>({{-10, -10}, {40, -10}, {40, 40}, {-10, 40}});
  TAreaElement* ring = shape<TAreaElement>({{-10, -10}, {40, -10}, {40, 40}, {-10, 40}});
  ring->AddHole(shape<TAreaElement>({{30, 30}, {35, 30}, {35, 35}, {30, 35}}));
  TAreaElement* past = shape<TAreaElement>({{50, 50}, {120, 50}, {120, 120}, {50, 120}});
  struct Case {
    const char* what;
    TRect clip;
    int penWidth;
    TAreaElement* area;
    bool hasHoles;
    // Start and end of the checked stretch, the end excluded. It stops short of the shape's own
    // outline at 40: a pen of width 5 reaches back to 38, so the end of 37 makes 36 the last pixel
    // looked at.
    int from, to; // the cut runs along the clip's left and top edges
  };
  const Case cases[] = {
      {"polygon over the page's corner", {0, 0, 100, 100}, 1, square, false, 0, 39},
      {"polygon with a hole over the page's corner", {0, 0, 100, 100}, 1, ring, true, 0, 39},
      {"polygon with a thick pen", {0, 0, 100, 100}, 5, square, false, 0, 37},
      {"polygon over a clip region's corner", {20, 20, 60, 60}, 1, square, false, 20, 39},
      {"polygon with a hole, clip region", {20, 20, 60, 60}, 3, ring, true, 20, 38},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bitmap.Clear(clWhite);
    device.GetPage()->SetClipping(true);
    device.GetPage()->SetClipRegion(c.clip);
    device.GetPen()->Width = c.penWidth;
    device.GetBrush()->Color = clLime;
    c.hasHoles ? device.PolyPolygon(c.area) : device.Polygon(c.area);
    for (int i = c.from; i < c.to; ++i) {
      EXPECT_EQ(bitmap.Pixel(c.clip.Left, i), clLime) << "left edge, row " << i;
      EXPECT_EQ(bitmap.Pixel(i, c.clip.Top), clLime) << "top edge, column " << i;
    }
    // Halfway along the visible part of the edge: row 19 for a region starting at 0, row 29 for
    // one starting at 20.
    EXPECT_EQ(bitmap.Pixel(40, (c.from + 39) / 2), clBlack); // the shape's own right edge
    EXPECT_EQ(bitmap.Pixel((c.from + 39) / 2, 40), clBlack); // and its bottom edge
  }
  // The rings handed out to fills of their own stay within the clip region.
  device.GetPage()->SetClipRegion({20, 20, 60, 60});
  TBodL* coords = nullptr;
  int32_t* lengths = nullptr;
  int32_t size = 0, count = 0;
  // Hands back two malloc buffers that the caller must release with free: the points of all rings
  // one after another, and the number of points in each ring.
  device.PrepareForPolyPolygon(ring, coords, lengths, size, count);
  ASSERT_EQ(count, 2);
  for (int32_t i = 0; i < lengths[0] + lengths[1]; ++i) {
    // The bound 60 is allowed because these are corner coordinates, and the region's edge is
    // itself a valid one. Pixels would have to stay below it.
    EXPECT_TRUE(coords[i].X >= 20 && coords[i].X <= 60) << coords[i].X;
    EXPECT_TRUE(coords[i].Y >= 20 && coords[i].Y <= 60) << coords[i].Y;
  }
  std::free(coords);
  std::free(lengths);
  // Cut at the page's right and bottom edges: filled up to them, no outline there either.
  bitmap.Clear(clWhite);
  device.GetPage()->SetClipRegion({0, 0, 100, 100});
  device.GetPen()->Width = 1;
  device.Polygon(past);
  // Column 99 is the last one inside a region ending at 100. It shows the fill, while column 50 is
  // an edge of the shape itself and keeps its outline.
  EXPECT_EQ(bitmap.Pixel(99, 75), clLime);
  EXPECT_EQ(bitmap.Pixel(75, 99), clLime);
  EXPECT_EQ(bitmap.Pixel(50, 75), clBlack);
  delete square;
  delete ring;
  delete past;
}

// A line of which nothing is visible still moves the pen. The last line therefore starts at 20,
// where the hidden one ended, and not at 10.
TEST_F(CanvasDevice, PenMovesOnWhereTheClipRegionLeavesNothingToDraw) {
  device.GetPage()->SetClipping(true);
  device.GetPage()->SetClipRegion({200, 200, 300, 300}); // off the canvas
  device.MoveToDevice(10, 10);
  device.LineToDevice(20, 10);
  EXPECT_TRUE(ink().empty());
  device.GetPage()->SetClipping(false);
  device.LineToDevice(30, 10);
  EXPECT_EQ(ink(), row(10, 20, 30));
}

// Repeated pixels are dropped before drawing, and a shape left with a single point draws nothing.
// Two distinct points are enough for a polyline: 30 to 34 paints the four pixels 30 to 33.
TEST_F(CanvasDevice, ShapesNeedDistinctPixels) {
  TPolyLineElement* dot = shape<TPolyLineElement>({{30, 30}, {30, 30}, {30, 30}});
  TAreaElement* speck = shape<TAreaElement>({{30, 30}, {30, 30}, {30, 30}});
  device.Polygon(speck);
  device.Polyline(dot);
  EXPECT_TRUE(ink().empty());
  TPolyLineElement* two = shape<TPolyLineElement>({{30, 30}, {30, 30}, {34, 30}});
  device.Polyline(two);
  EXPECT_EQ(ink(), row(30, 30, 34));
  delete dot;
  delete speck;
  delete two;
}

TEST_F(CanvasDevice, QuarterTurnTurnsLinesAndShapesButNotRectanglesOrTexts) {
  TPageProjection* p = device.GetProjection();
  p->SetRotateCenter_X(50);
  p->SetRotateCenter_Y(50);
  // A quarter turn takes a point east of the centre to the south of it: (60, 50) lies 10 to the
  // east and lands on pixel (50, 60), and (70, 50) lands on (50, 70). With the end pixel left out,
  // rows 60 to 69 are inked.
  p->SetAngle(std::numbers::pi / 2);
  // A horizontal segment east of the centre turns clockwise to the south of it.
  TPolyLineElement* line = shape<TPolyLineElement>({{60, 50}, {70, 50}});
  device.Polyline(line);
  Pixels turned;
  for (int y = 60; y < 70; ++y) turned.insert({50, y});
  EXPECT_EQ(ink(), turned);
  bitmap.Clear(clWhite);
  device.MoveTo(mx(60), my(50));
  device.LineTo(mx(70), my(50));
  EXPECT_EQ(ink(), turned);
  bitmap.Clear(clWhite);
  device.GetBrush()->Color = clBlack;
  // Lies 10 to 30 east and 5 to 10 north of the centre. The turn makes the north part the east
  // part and the east part the south part, which gives columns 55 to 60 and rows 60 to 80.
  TAreaElement* box = shape<TAreaElement>({{60, 40}, {80, 40}, {80, 45}, {60, 45}});
  device.Polygon(box);
  Pixels ink1 = ink();
  ASSERT_FALSE(ink1.empty());
  for (auto [x, y] : ink1) {
    EXPECT_GE(x, 55);
    EXPECT_LE(x, 60);
    EXPECT_GE(y, 60);
    EXPECT_LE(y, 80);
  }
  bitmap.Clear(clWhite);
  device.Rectangle(mx(60), my(40), mx(80), my(45));
  // This pixel is on the rectangle's unturned top edge. After a turn it would have been white.
  EXPECT_TRUE(ink().count({70, 40}));
  delete line;
  delete box;
}

TEST_F(CanvasDevice, HolesMakeRings) {
  device.GetBrush()->Color = clBlack;
  TAreaElement* area = shape<TAreaElement>({{10, 10}, {90, 10}, {90, 90}, {10, 90}});
  // Reading the holes creates the list, so PolyPolygon meets a list without entries and not a
  // missing one.
  area->GetHoles(); // an empty hole list: drawn as a polygon
  device.PolyPolygon(area);
  EXPECT_TRUE(ink().count({50, 50}));
  TAreaElement* inner = shape<TAreaElement>({{40, 40}, {60, 40}, {60, 60}, {40, 60}});
  TAreaElement* outside = shape<TAreaElement>({{200, 200}, {300, 200}, {300, 300}});
  area->AddHole(inner);
  area->AddHole(outside);
  TBodL* coords = nullptr;
  int32_t* lengths = nullptr;
  int32_t size = 0, count = 0;
  device.PrepareForPolyPolygon(area, coords, lengths, size, count);
  ASSERT_EQ(count, 2); // the hole wholly outside leaves no ring
  EXPECT_EQ(lengths[0], 4);
  EXPECT_EQ(lengths[1], 4);
  // Two rings of 4 points at 8 bytes each. The ring that was dropped takes no room in the size.
  EXPECT_EQ(size, 64);
  // The rings follow each other, outer one first, so index 4 is the hole's first point.
  EXPECT_EQ(coords[4].X, 40);
  std::free(coords);
  std::free(lengths);
  bitmap.Clear(clWhite);
  device.PolyPolygon(area);
  // The middle is no longer filled because the hole lies inside the outer ring, whereas (20, 50)
  // is between the two.
  EXPECT_FALSE(ink().count({50, 50}));
  EXPECT_TRUE(ink().count({20, 50}));
  // Takes both holes with it, as AddHole handed them over.
  delete area;
}

// Coordinates of 1e12 do not fit a 32-bit pixel, so the shape has to be clipped before it is
// converted. The bitmap lies wholly inside it, and all 10,000 pixels must be filled.
TEST_F(CanvasDevice, HugeShapesAreClippedAndDrawn) {
  device.GetBrush()->Color = clBlack;
  // With no outline, each inked pixel comes from the fill.
  device.GetPen()->Style = psClear;
  auto* area = new TAreaElement;
  for (auto [x, y] : {std::pair{-1e12, -1e12}, {1e12, -1e12}, {1e12, 1e12}, {-1e12, 1e12}})
    area->AddElement(new T2DCoordinate(x, y));
  area->ResetAndUpdate();
  device.Polygon(area);
  EXPECT_EQ(ink().size(), 100u * 100u);
  delete area;
}

TEST_F(CanvasDevice, NoVertexLimit) {
  auto* line = new TPolyLineElement;
  // Neighbouring vertices alternate between 10 and 15, so none is dropped as a repeat and the full
  // 400,000 reach the buffer.
  for (int i = 0; i < 400000; ++i) line->AddElement(new T2DCoordinate(10 + (i % 2) * 5, 50));
  line->ResetAndUpdate();
  device.Polyline(line);
  // Pixel 15 is inked although it ends a line, because the next line starts there on its way back.
  EXPECT_EQ(ink(), row(50, 10, 16));
  TBodL* buffer = nullptr;
  int32_t size = 0, count = 0;
  device.FillBuffer(line, buffer, size, count);
  EXPECT_EQ(count, 400000);
  std::free(buffer);
  delete line;
}

TEST_F(CanvasDevice, FillBufferClampsToThirtyTwoThousand) {
  auto* line = new TPolyLineElement;
  for (auto [x, y] : {std::pair{40000.0, 50.0}, {40000.0, 50.0}, {-1e9, 1e9}, {5.0, 95.0}})
    line->AddElement(new T2DCoordinate(x, y));
  TBodL* buffer = nullptr;
  int32_t size = 0, count = 0;
  device.FillBuffer(line, buffer, size, count);
  // The two equal points at 40000 become one. The size of 32 still counts 8 bytes for each of the
  // 4 vertices read, not for the 3 kept.
  ASSERT_EQ(count, 3);
  EXPECT_EQ(size, 32);
  EXPECT_EQ((TPoint{buffer[0].X, buffer[0].Y}), (TPoint{32000, 50}));
  // Model y of 1e9 is far up, hence a large negative row, and is clamped at the lower bound just
  // like x.
  EXPECT_EQ((TPoint{buffer[1].X, buffer[1].Y}), (TPoint{-32000, -32000}));
  EXPECT_EQ((TPoint{buffer[2].X, buffer[2].Y}), (TPoint{5, 5}));
  std::free(buffer);
  delete line;
}

TEST_F(CanvasDevice, TextOrientationTurnsTheFont) {
  device.SetTextOrientation(90);
  EXPECT_EQ(device.GetOrientation(), 90);
  device.GetFont()->Size = 12;
  device.TextOut(mx(50), my(80), "Ab");
  // The canvas font counts in tenths of a degree, so 90 degrees becomes 900.
  EXPECT_EQ(bitmap.Canvas().Font().Escapement, 900);
  // Drawing a text leaves the device's brush clear. Code that fills something afterwards has to
  // set the style again.
  EXPECT_EQ(device.GetBrush()->Style, bsClear);
  Pixels text = ink();
  ASSERT_FALSE(text.empty());
  // Allows one row below the anchor at 80.
  for (auto [x, y] : text) EXPECT_LE(y, 81); // written upwards from (50, 80)
  EXPECT_GT(device.TextWidth("Ab"), 0);
  // Equal because one model unit is one pixel in this fixture. At another scale the two widths
  // would differ.
  EXPECT_DOUBLE_EQ(device.TextModelWidth("Ab"), device.TextWidth("Ab"));
}

TEST_F(CanvasDevice, ClearFillsWithThePageColour) {
  device.GetPage()->SetColor(clRed);
  // The action paints the whole bitmap, as no clip region is in force yet.
  device.SetAction("reset");
  EXPECT_EQ(bitmap.Pixel(0, 0), clRed);
  EXPECT_EQ(bitmap.Pixel(99, 99), clRed);
  device.GetPage()->SetColor(clBlue);
  device.GetPage()->SetClipping(true);
  device.GetPage()->SetClipRegion({10, 10, 20, 20});
  device.Clear();
  EXPECT_EQ(bitmap.Pixel(10, 10), clBlue);
  // The region excludes its right and bottom edges, so (20, 20) keeps the red from before.
  EXPECT_EQ(bitmap.Pixel(20, 20), clRed);
}

// Repeats are dropped when they follow each other. The five vertices leave (1, 1), (2, 2) and (1,
// 1) again, so the return to the first pixel counts. The size of 40 is 8 bytes for each of the 5
// vertices read.
TEST_F(CanvasDevice, BorderBufferDropsRepeatedPixels) {
  TBorderBuffer buffer;
  buffer.SetProjection(device.GetProjection());
  TPolyLineElement* line = shape<TPolyLineElement>({{1, 1}, {1, 1}, {2, 2}, {2, 2}, {1, 1}});
  buffer.SetRectEntity(line);
  EXPECT_EQ(buffer.GetPointNo(), 3);
  EXPECT_EQ(buffer.GetBufferSize(), 40);
  // Three points fall below a minimum of 4, and the shape then leaves no buffer at all, not a
  // short one.
  buffer.SetMinPointNo(4);
  buffer.SetRectEntity(line);
  EXPECT_EQ(buffer.GetPointNo(), 0);
  EXPECT_EQ(buffer.GetBuffer(), nullptr);
  delete line;
}

// --- the reviewed scene --------------------------------------------------------------------------

// A polygon with a hole, a polyline leaving the page and coming back, a shape
// turned by a quarter turn about the page centre, and a text written upwards.
// The text is drawn in fuchsia, which nothing else uses.
void drawReviewedScene(TCanvasDevice& d) {
  d.GetPage()->SetColor(clWhite);
  d.Reset();
  TPen* pen = d.GetPen();
  TBrush* brush = d.GetBrush();
  pen->Color = clBlack;
  brush->Color = clLime;
  brush->Style = bsSolid;
  auto* area = new TAreaElement;
  for (auto [x, y] : {std::pair{10, 140}, {90, 140}, {90, 60}, {10, 60}})
    area->AddElement(new T2DCoordinate(x, 150 - y));
  area->ResetAndUpdate();
  auto* hole = new TAreaElement;
  for (auto [x, y] : {std::pair{30, 120}, {70, 120}, {50, 80}})
    hole->AddElement(new T2DCoordinate(x, 150 - y));
  hole->ResetAndUpdate();
  area->AddHole(hole);
  d.PolyPolygon(area);
  pen->Color = clBlue;
  pen->Width = 3;
  auto* line = new TPolyLineElement;
  for (auto [x, y] : {std::pair{120, 20}, {260, 40}, {240, 90}, {150, 60}})
    line->AddElement(new T2DCoordinate(x, 150 - y));
  line->ResetAndUpdate();
  d.Polyline(line);
  pen->Width = 1;
  pen->Color = clRed;
  brush->Color = clYellow;
  TPageProjection* p = d.GetProjection();
  p->SetRotateCenter_X(100);
  p->SetRotateCenter_Y(75);
  p->SetAngle(std::numbers::pi / 2);
  // Lies 10 to 50 east and 5 to 30 north of the centre (100, 75), so the turn puts it at columns
  // 105 to 130 and rows 85 to 125.
  auto* ell = new TAreaElement; // an L east of the centre turns to the south
  for (auto [x, y] : {std::pair{110, 70}, {150, 70}, {150, 62}, {118, 62}, {118, 45}, {110, 45}})
    ell->AddElement(new T2DCoordinate(x, 150 - y));
  ell->ResetAndUpdate();
  d.Polygon(ell);
  // The angle belongs to the projection and would also apply to later drawing.
  p->SetAngle(0);
  TFont* font = d.GetFont();
  font->Name = "Arial";
  font->Size = 10;
  font->Color = clFuchsia;
  d.SetTextOrientation(90);
  d.TextOut(185, 150 - 140, "Sever");
  d.SetTextOrientation(0);
  delete area;
  delete line;
  delete ell;
}

// The extent of the pixels of one colour (empty when none).
TRect inkBox(const TGraphic& g, TColor colour) {
  // Starts inside out, so the first pixel found sets all four edges. With no pixel of the colour
  // Left stays above Right, which is how the caller recognises an empty box. Right and Bottom lie
  // one past the last pixel.
  TRect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int y = 0; y < g.Height(); ++y)
    for (int x = 0; x < g.Width(); ++x)
      if (g.Pixel(x, y) == colour) {
        box.Left = std::min(box.Left, x);
        box.Top = std::min(box.Top, y);
        box.Right = std::max(box.Right, x + 1);
        box.Bottom = std::max(box.Bottom, y + 1);
      }
  return box;
}

TEST_F(CanvasDevice, SceneMatchesTheReviewedPicture) {
  TBitmap scene(200, 150);
  TBitmapDevice d;
  d.SetBitmap(&scene);
  d.GetProjection()->ChangeProjection({100, 75}, d.GetPage()->GetHRes(), d.GetPage());
  drawReviewedScene(d);
  const std::string golden = std::string(KUV_TEST_DATA) + "/canvas_scene.png";
  // With the variable set, the picture is stored first and read back below, so such a run renews
  // the stored picture and proves little about the drawing.
  if (std::getenv("KUV_WRITE_GOLDEN")) SaveBitmapAsPng(scene, golden);
  TPicture expected;
  expected.LoadFromFile(golden);
  ASSERT_EQ(expected.Width(), 200);
  ASSERT_EQ(expected.Height(), 150);
  // Texts may differ by a pixel with the installed fonts: their ink box is
  // compared within one pixel, everything else exactly.
  TRect want = inkBox(expected, clFuchsia), got = inkBox(scene, clFuchsia);
  // Stops here if the stored picture has no text, as the box would hold extreme integers and the
  // arithmetic on it below would overflow.
  ASSERT_LT(want.Left, want.Right);
  EXPECT_NEAR(got.Left, want.Left, 1);
  EXPECT_NEAR(got.Top, want.Top, 1);
  EXPECT_NEAR(got.Right, want.Right, 1);
  EXPECT_NEAR(got.Bottom, want.Bottom, 1);
  EXPECT_GT(want.Bottom - want.Top, want.Right - want.Left); // written upwards
  int differing = 0;
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 200; ++x) {
      // The margin of 2 covers the one pixel by which the text's box may differ, with one to
      // spare. Differences in this zone are not counted.
      bool nearText =
          x >= want.Left - 2 && x < want.Right + 2 && y >= want.Top - 2 && y < want.Bottom + 2;
      if (!nearText && scene.Pixel(x, y) != expected.Pixel(x, y)) ++differing;
    }
  EXPECT_EQ(differing, 0);
}

} // namespace
} // namespace kuv
