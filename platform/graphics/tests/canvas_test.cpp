// The canvas's pixel rules on small bitmaps: lines, dashes, wide pens, fills, rectangles, texts,
// XOR, hatches and pictures.
#include "platform/graphics/canvas.h"

#include "platform/graphics/bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace kuv {
namespace {

// The bitmap as text: '#' where a pixel differs from the background.
std::vector<std::string> Art(const TBitmap& bitmap, TColor background = clWhite) {
  // One string for each row, top row first, so an expected picture can be typed as it looks on the
  // screen.
  std::vector<std::string> rows;
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    std::string row;
    for (int32_t x = 0; x < bitmap.Width(); ++x)
      row += bitmap.Canvas().Pixel(x, y) == background ? '.' : '#';
    rows.push_back(row);
  }
  return rows;
}

// Puts one row on each line, so that a failed comparison prints both drawings as pictures.
std::string Joined(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) text += row + "\n";
  return text;
}

// Every pixel of a bitmap, for comparing two drawings.
std::vector<TColor> Pixels(const TBitmap& bitmap, TRect rect) {
  // Goes row by row over a rectangle whose right and bottom are left out. Two results can be
  // compared when their rectangles have the same size, wherever each lies in its bitmap.
  std::vector<TColor> pixels;
  for (int32_t y = rect.Top; y < rect.Bottom; ++y)
    for (int32_t x = rect.Left; x < rect.Right; ++x) pixels.push_back(bitmap.Canvas().Pixel(x, y));
  return pixels;
}

// The art is the whole 6 x 4 bitmap after a line from a to b.
struct LineCase {
  const char* name;
  TPoint a, b;
  std::vector<std::string> art;
};

// The line takes one pixel for each step along its longer axis and rounds the other coordinate.
// From (0, 0) to (4, 3), y is 0, 0.75, 1.5 and 2.25 at x = 0 to 3, which gives rows 0, 1, 2 and 2.
// The steep line from (4, 3) to (3, 0) has x at 4, 3.67 and 3.33, which gives columns 4, 4 and 3.
TEST(Canvas, OnePixelLinesStepFromAAndLeaveBOut) {
  const LineCase cases[] = {
      {"horizontal", {1, 1}, {5, 1}, {"......", ".####.", "......", "......"}},
      {"leftwards", {5, 2}, {1, 2}, {"......", "......", "..####", "......"}},
      {"same point", {2, 2}, {2, 2}, {"......", "......", "......", "......"}},
      {"diagonal", {0, 0}, {4, 3}, {"#.....", ".#....", "..##..", "......"}},
      {"steep upwards", {4, 3}, {3, 0}, {"......", "...#..", "....#.", "....#."}},
      {"one step", {3, 3}, {4, 3}, {"......", "......", "......", "...#.."}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap bitmap(6, 4);
    bitmap.Canvas().MoveTo(c.a.X, c.a.Y);
    bitmap.Canvas().LineTo(c.b.X, c.b.Y);
    EXPECT_EQ(Joined(Art(bitmap)), Joined(c.art));
    // The pen moves to B although B is not painted. The next LineTo starts by painting it, so the
    // joint of two lines is painted once, which matters for XOR pens and dashes.
    EXPECT_EQ(bitmap.Canvas().PenPos(), c.b);
  }
}

TEST(Canvas, LinePixelsDoNotDependOnClippingOrWholePixelShifts) {
  // Lines through and around a 20 x 20 bitmap, drawn again on a bitmap large
  // enough to hold them whole, shifted by (70, 70): the pixels agree.
  const TPoint ends[][2] = {{{-60, -13}, {79, 31}}, {{-1, 5}, {21, 6}},   {{3, -50}, {16, 70}},
                            {{25, 25}, {-33, -7}},  {{-50, 19}, {70, 0}}, {{7, 80}, {8, -60}},
                            {{-45, -44}, {64, 65}}, {{19, -1}, {-1, 19}}, {{0, 0}, {19, 19}},
                            {{-70, 9}, {-30, 9}},   {{-7, 21}, {40, 20}}, {{13, 3}, {13, 3}}};
  for (const auto& [a, b] : ends) {
    SCOPED_TRACE(testing::Message() << a.X << "," << a.Y << " -> " << b.X << "," << b.Y);
    // The smallest coordinate in the table is -70 and the largest 80. Shifted by 70 they are 0 and
    // 150, so no line is cut on the large bitmap.
    TBitmap small(20, 20), large(200, 200);
    small.Canvas().MoveTo(a.X, a.Y);
    small.Canvas().LineTo(b.X, b.Y);
    large.Canvas().MoveTo(a.X + 70, a.Y + 70);
    large.Canvas().LineTo(b.X + 70, b.Y + 70);
    // A line cut at the border must keep the rounding of the whole line. If it were stepped afresh
    // from the point where it enters, some pixels would move by one.
    EXPECT_EQ(Pixels(small, {0, 0, 20, 20}), Pixels(large, {70, 70, 90, 90}));
    // A clip box cuts the same pixels out of the whole line.
    TBitmap clipped(200, 200);
    clipped.Canvas().SetClipRect({70, 70, 90, 90});
    clipped.Canvas().MoveTo(a.X + 70, a.Y + 70);
    clipped.Canvas().LineTo(b.X + 70, b.Y + 70);
    // The expected picture is white except for the clip box, which is copied from the unclipped
    // line. Comparing the full 200 x 200 pixels also shows that nothing was painted outside the
    // box.
    EXPECT_EQ(Pixels(clipped, {0, 0, 200, 200}), [&] {
      TBitmap expected(200, 200);
      expected.Canvas().CopyRect({70, 70, 90, 90}, large.Canvas(), {70, 70, 90, 90});
      return Pixels(expected, {0, 0, 200, 200});
    }());
  }
}

// The ends lie 2^32 - 1 apart, more than 32 bits with a sign can hold, so differences need a wider
// type, and walking every pixel outside the bitmap would take very long. The first line fills row
// 1. The second follows y = x and paints (0, 0), (1, 1) and (2, 2). The third follows x + y = -1
// and misses the bitmap.
TEST(Canvas, LinesWithEndsAtTheLimitsOfTheCoordinates) {
  TBitmap bitmap(8, 3);
  bitmap.Canvas().MoveTo(INT32_MIN, 1);
  bitmap.Canvas().LineTo(INT32_MAX, 1);
  bitmap.Canvas().MoveTo(INT32_MAX, INT32_MAX);
  bitmap.Canvas().LineTo(INT32_MIN, INT32_MIN);
  bitmap.Canvas().MoveTo(INT32_MIN, INT32_MAX);
  bitmap.Canvas().LineTo(INT32_MAX, INT32_MIN);
  EXPECT_EQ(Joined(Art(bitmap)), "#.......\n########\n..#.....\n");
}

TEST(Canvas, StyledPensRepeatTheirDashesAlongAPolyline) {
  // The rows give the run lengths: psDot is 3 on and 3 off, psDashDot is 9 on, 6 off, 3 on and 6
  // off, and psAlternate paints every second pixel. psInsideFrame draws like a solid pen.
  struct Case {
    TPenStyle style;
    std::string row; // 40 pixels from x = 0
  };
  const Case cases[] = {
      {psSolid, std::string(40, '#')},
      {psDash, "##################......##################"},
      {psDot, "###...###...###...###...###...###...###."},
      {psDashDot, "#########......###......#########......#"},
      {psDashDotDot, "#########...###...###...#########...###."},
      {psClear, std::string(40, '.')},
      {psInsideFrame, std::string(40, '#')},
      {psAlternate, "#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(PenStyleNames()[c.style]);
    // Only the first 40 characters count, so a table row may be typed longer than the line.
    const std::string expected = c.row.substr(0, 40);
    // One line, a polyline bent at x = 17, and LineTo in two steps.
    TBitmap line(41, 3), poly(41, 3), steps(41, 3);
    line.Canvas().SetPenStyle(c.style);
    line.Canvas().MoveTo(0, 1);
    line.Canvas().LineTo(40, 1);
    EXPECT_EQ(Art(line)[1].substr(0, 40), expected);
    poly.Canvas().SetPenStyle(c.style);
    // The bend must not restart the pattern. With psDot, pixels 15 to 17 are a gap, so a pattern
    // begun again at x = 17 would paint that pixel.
    const int32_t points[] = {0, 1, 17, 1, 40, 1};
    poly.Canvas().Polyline(points, 3);
    EXPECT_EQ(Art(poly)[1].substr(0, 40), expected);
    steps.Canvas().SetPenStyle(c.style);
    steps.Canvas().MoveTo(0, 1);
    steps.Canvas().LineTo(11, 1);
    // The position in the pattern is carried from one LineTo to the next. With psDot, pixel 11 is
    // the last of a gap, and a fresh start there would paint it.
    steps.Canvas().LineTo(40, 1);
    EXPECT_EQ(Art(steps)[1].substr(0, 40), expected);
  }
}

TEST(Canvas, MoveToStartsTheDashPatternAgain) {
  TBitmap bitmap(30, 1);
  bitmap.Canvas().SetPenStyle(psDot);
  bitmap.Canvas().MoveTo(0, 0);
  bitmap.Canvas().LineTo(4, 0);
  // The first line stops after 4 pixels, in the middle of a gap. The pattern begins again at x =
  // 10 with three painted pixels; carried on, it would leave 10 and 11 white.
  bitmap.Canvas().MoveTo(10, 0);
  bitmap.Canvas().LineTo(20, 0);
  EXPECT_EQ(Art(bitmap)[0], "###.......###...###...........");
}

TEST(Canvas, WideStyledPensDrawSolidCentredWithRoundCaps) {
  // Ink where a pixel's centre lies within half the width of the segment
  // between the pixel centres of the ends (a little margin for the curves).
  struct Case {
    int32_t width;
    TPoint a, b;
  };
  const Case cases[] = {
      {3, {4, 6}, {11, 6}}, {4, {3, 3}, {12, 10}}, {5, {8, 2}, {7, 13}}, {2, {2, 9}, {13, 4}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "width " << c.width);
    TBitmap bitmap(16, 16);
    // The style is psDash, yet the check below expects ink along the whole segment: dashes apply
    // to thin pens only.
    bitmap.Canvas().SetPen(TPen{clBlack, psDash, c.width, pmCopy});
    bitmap.Canvas().MoveTo(c.a.X, c.a.Y);
    bitmap.Canvas().LineTo(c.b.X, c.b.Y);
    // A pixel's coordinates name its top-left corner, so its centre lies half a pixel further
    // right and down.
    const double ax = c.a.X + 0.5, ay = c.a.Y + 0.5, bx = c.b.X + 0.5, by = c.b.Y + 0.5;
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 16; ++x) {
        const double px = x + 0.5, py = y + 0.5;
        const double len2 = (bx - ax) * (bx - ax) + (by - ay) * (by - ay);
        // The place on the segment nearest to the pixel's centre, 0 at A and 1 at B. The clamp
        // makes a pixel beyond an end measure its distance to that end, which is what gives round
        // caps. The division needs ends that differ, as they do in each case of the table.
        const double t =
            std::clamp(((px - ax) * (bx - ax) + (py - ay) * (by - ay)) / len2, 0.0, 1.0);
        const double d = std::hypot(px - (ax + t * (bx - ax)), py - (ay + t * (by - ay)));
        const bool ink = bitmap.Canvas().Pixel(x, y) == clBlack;
        // Pixels near the rim are left unchecked. With width 3, a centre nearer than 1.4 must be
        // ink and one further than 1.6 must not; between the two either is accepted.
        if (d < c.width / 2.0 - 0.1) {
          EXPECT_TRUE(ink) << x << "," << y;
        }
        if (d > c.width / 2.0 + 0.1) {
          EXPECT_FALSE(ink) << x << "," << y;
        }
      }
  }
}

TEST(Canvas, WidePenPixelsDoNotDependOnClipping) {
  TBitmap small(16, 16), large(100, 100);
  for (TBitmap* b : {&small, &large}) b->Canvas().SetPen(TPen{clBlack, psSolid, 5, pmCopy});
  const int32_t points[] = {-20, 3, 10, 12, 30, -9, 7, 40};
  // The same corners moved by (40, 40), which brings them all inside the large bitmap. Its square
  // from (40, 40) to (56, 56) then matches the small bitmap.
  const int32_t shifted[] = {20, 43, 50, 52, 70, 31, 47, 80};
  small.Canvas().Polyline(points, 4);
  large.Canvas().Polyline(shifted, 4);
  EXPECT_EQ(Pixels(small, {0, 0, 16, 16}), Pixels(large, {40, 40, 56, 56}));
}

// The points are x, y pairs of all rings one after the other, and counts says how many pairs
// belong to each ring.
struct FillCase {
  const char* name;
  std::vector<int32_t> points;
  std::vector<int32_t> counts;
  std::vector<std::string> art;
};

TEST(Canvas, PolygonsFillThePixelsWhoseCentreIsInsideEvenOdd) {
  const FillCase cases[] = {
      {"square",
       {1, 1, 5, 1, 5, 4, 1, 4},
       {4},
       {"........", ".####...", ".####...", ".####...", "........", "........"}},
      {"triangle",
       {0, 0, 6, 0, 0, 6},
       {3},
       {"#####...", "####....", "###.....", "##......", "#.......", "........"}},
      {"square with a hole",
       {0, 0, 6, 0, 6, 6, 0, 6, 2, 2, 4, 2, 4, 4, 2, 4},
       {4, 4},
       {"######..", "######..", "##..##..", "##..##..", "######..", "######.."}},
      {"self-crossing bow tie",
       {0, 0, 6, 0, 0, 6, 6, 6},
       {4},
       {"#####...", ".###....", "..#.....", "..#.....", ".###....", "#####..."}},
      {"overlapping rings cancel",
       {0, 0, 4, 0, 4, 4, 0, 4, 2, 0, 6, 0, 6, 4, 2, 4},
       {4, 4},
       {"##..##..", "##..##..", "##..##..", "##..##..", "........", "........"}},
      {"two points",
       {1, 1, 5, 5},
       {2},
       {"........", "........", "........", "........", "........", "........"}},
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap bitmap(8, 6);
    // Without a clear pen the outline would add pixels to the fill and hide which centres count as
    // inside.
    bitmap.Canvas().SetPenStyle(psClear);
    bitmap.Canvas().SetBrushColor(clBlack);
    // A single ring goes through Polygon and several go through PolyPolygon, so the table tries
    // both calls with the same rules.
    if (c.counts.size() == 1)
      bitmap.Canvas().Polygon(c.points.data(), c.counts[0]);
    else
      bitmap.Canvas().PolyPolygon(c.points.data(), c.counts.data(),
                                  static_cast<int32_t>(c.counts.size()));
    EXPECT_EQ(Joined(Art(bitmap)), Joined(c.art));
  }
}

TEST(Canvas, PolygonOutlineIsDrawnAsAClosedRingOverTheFill) {
  TBitmap bitmap(7, 6);
  bitmap.Canvas().SetPenColor(clRed);
  bitmap.Canvas().SetBrushColor(clBlue);
  // The fill alone covers columns 1 to 4 and rows 1 to 3. The outline runs through the corner
  // points themselves, so it also takes column 5 and row 4. The ring is given without repeating
  // its first point; the side back to it is drawn all the same.
  const int32_t square[] = {1, 1, 5, 1, 5, 4, 1, 4};
  bitmap.Canvas().Polygon(square, 4);
  std::string art;
  for (int32_t y = 0; y < 6; ++y) {
    for (int32_t x = 0; x < 7; ++x) {
      const TColor c = bitmap.Canvas().Pixel(x, y);
      art += c == clRed ? 'R' : c == clBlue ? 'B' : '.';
    }
    art += '\n';
  }
  EXPECT_EQ(art, ".......\n"
                 ".RRRRR.\n"
                 ".RBBBR.\n"
                 ".RBBBR.\n"
                 ".RRRRR.\n"
                 ".......\n");
}

TEST(Canvas, FillPixelsDoNotDependOnClippingOrShifts) {
  // All five corners lie outside the small bitmap, so its rows meet the edges partway along. The
  // crossings there must come out as they do on the large bitmap, where each edge is followed from
  // its end.
  const int32_t star[] = {-30, 5, 40, -12, 2, 45, 8, -40, 33, 36};
  int32_t shifted[10];
  // The lowest coordinate is -40 and the highest 45, so the shifted star lies between 20 and 105
  // and fits the large bitmap.
  for (int i = 0; i < 10; ++i) shifted[i] = star[i] + 60;
  TBitmap small(16, 16), large(140, 140);
  for (TBitmap* b : {&small, &large}) {
    b->Canvas().SetBrushColor(clGreen);
    b->Canvas().SetPenStyle(psClear);
  }
  small.Canvas().Polygon(star, 5);
  large.Canvas().Polygon(shifted, 5);
  EXPECT_EQ(Pixels(small, {0, 0, 16, 16}), Pixels(large, {60, 60, 76, 76}));
}

TEST(Canvas, RectanglesCoverMinToMaxMinusOneWithCornersInAnyOrder) {
  const std::vector<std::string> filled = {"......", ".####.", ".####.", ".####.", "......"};
  const std::vector<std::string> frame = {"......", ".####.", ".#..#.", ".####.", "......"};
  // The same box with its corners given in four orders. Right and bottom are left out after
  // sorting, so each order covers columns 1 to 4 and rows 1 to 3.
  const TRect corners[] = {{1, 1, 5, 4}, {5, 4, 1, 1}, {1, 4, 5, 1}, {5, 1, 1, 4}};
  for (const TRect& r : corners) {
    SCOPED_TRACE(testing::Message() << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom);
    TBitmap rect(6, 5), fill(6, 5), framed(6, 5);
    rect.Canvas().SetBrushColor(clBlack);
    rect.Canvas().Rectangle(r.Left, r.Top, r.Right, r.Bottom);
    EXPECT_EQ(Art(rect), filled);
    fill.Canvas().SetBrushColor(clBlack);
    fill.Canvas().FillRect(r);
    EXPECT_EQ(Art(fill), filled);
    framed.Canvas().SetBrushColor(clBlack);
    framed.Canvas().FrameRect(r);
    EXPECT_EQ(Art(framed), frame);
  }
  // The pen frames Rectangle on the same pixels.
  TBitmap outlined(6, 5);
  // A clear brush leaves the inside white, so only the pen shows. Its frame lies on the outermost
  // pixels of the box, not one column and row beyond them as with Polygon.
  outlined.Canvas().SetBrushStyle(bsClear);
  outlined.Canvas().Rectangle(5, 4, 1, 1);
  EXPECT_EQ(Art(outlined), frame);
}

TEST(Canvas, SolidSpansOfEveryLengthAndStartKeepTheColourAndTheirNeighbours) {
  // A colour whose three bytes differ, so that a byte out of place shows.
  const TColor colour = static_cast<TColor>(0x00123456);
  // A span starts at byte 3 * start, so the eight starts give every remainder a byte offset can
  // have when divided by 8. That and the lengths up to 40 reach the beginnings and tails of code
  // that writes several bytes at once.
  for (int32_t start = 0; start < 8; ++start) {
    for (int32_t length = 1; length <= 40; ++length) {
      SCOPED_TRACE(testing::Message() << "start " << start << " length " << length);
      // The longest span ends at 7 + 40 = 47, so white pixels remain on its right. The rows above
      // and below show whether anything ran over the end of a row.
      TBitmap bitmap(52, 3);
      bitmap.Canvas().SetBrushColor(colour);
      bitmap.Canvas().FillRect({start, 1, start + length, 2});
      for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 52; ++x) {
          const bool inside = y == 1 && x >= start && x < start + length;
          ASSERT_EQ(bitmap.Canvas().Pixel(x, y), inside ? colour : clWhite) << x << "," << y;
        }
    }
  }
}

// Applying the same ink twice must give back the old pixels, which holds only if both passes touch
// exactly the same pixels the same number of times. The fills have to go through the pen's mode as
// well: a fill that simply copied its colour would stay.
TEST(Canvas, XorTwiceRestoresEveryShape) {
  struct Case {
    const char* name;
    TPen pen;
    TBrushStyle brush;
  };
  const Case cases[] = {
      {"thin solid", {clRed, psSolid, 1, pmXor}, bsSolid},
      {"thin dashed, hatched", {clLime, psDashDot, 1, pmXor}, bsDiagCross},
      {"wide", {clBlue, psSolid, 4, pmXor}, bsFDiagonal},
      {"not-xor", {clYellow, psDot, 1, pmNotXor}, bsCross},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap bitmap(24, 20);
    for (int32_t y = 0; y < 20; ++y)
      for (int32_t x = 0; x < 24; ++x) bitmap.Canvas().SetPixel(x, y, RGB(x * 10, y * 12, 77));
    const std::vector<TColor> before = Pixels(bitmap, {0, 0, 24, 20});
    TCanvas& canvas = bitmap.Canvas();
    canvas.SetPen(c.pen);
    canvas.SetBrush(TBrush{clFuchsia, c.brush});
    // The last point repeats the first, so that Polyline, which does not close by itself, draws
    // the whole ring.
    const int32_t ring[] = {2, 2, 20, 5, 12, 18, 3, 15, 2, 2};
    const int32_t counts[] = {5};
    for (int pass = 0; pass < 2; ++pass) {
      // Starts each pass with the dash pattern at its beginning. If the pattern ran on from the
      // first pass, the second would hit other pixels and not undo it.
      canvas.MoveTo(0, 19);
      canvas.LineTo(23, 0);
      canvas.Polyline(ring, 5);
      canvas.PolyPolygon(ring, counts, 1);
      canvas.Rectangle(4, 4, 14, 10);
      canvas.FrameRect({1, 1, 22, 18});
      canvas.Ellipse(6, 3, 19, 16);
      // Drawing nothing at all would also leave the picture unchanged, so the first pass must be
      // seen to alter it.
      if (pass == 0) {
        EXPECT_NE(Pixels(bitmap, {0, 0, 24, 20}), before);
      }
    }
    EXPECT_EQ(Pixels(bitmap, {0, 0, 24, 20}), before);
  }
}

TEST(Canvas, HatchesFollowThePatternOriginSoThatTilesContinueTheDevice) {
  for (TBrushStyle style :
       {bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross}) {
    SCOPED_TRACE(BrushStyleNames()[style]);
    TBitmap device(40, 30);
    device.Canvas().SetBrush(TBrush{clBlack, style});
    device.Canvas().FillRect({0, 0, 40, 30});
    // A tile whose top-left lies at (13, 7) on the device.
    TBitmap tile(11, 9);
    // Pixel (x, y) of the tile now takes the pattern bit of device pixel (13 + x, 7 + y). Neither
    // 13 nor 7 is a multiple of 8, so a tile that ignored the origin would not match.
    tile.Canvas().SetPatternOrigin({13, 7});
    tile.Canvas().SetBrush(TBrush{clBlack, style});
    tile.Canvas().FillRect({0, 0, 11, 9});
    TBitmap expected(11, 9);
    // The part of the device that the tile stands for: 24 - 13 = 11 columns and 16 - 7 = 9 rows.
    expected.Canvas().CopyRect({0, 0, 11, 9}, device.Canvas(), {13, 7, 24, 16});
    EXPECT_EQ(Pixels(tile, {0, 0, 11, 9}), Pixels(expected, {0, 0, 11, 9}));
    // The pattern repeats every 8 pixels and leaves the background between its lines.
    for (int32_t y = 0; y < 22; ++y)
      for (int32_t x = 0; x < 32; ++x)
        ASSERT_EQ(device.Canvas().Pixel(x, y), device.Canvas().Pixel(x + 8, y + 8));
    // A solid black fill would satisfy the comparisons above, so the pattern must also leave some
    // pixel unpainted.
    EXPECT_NE(Pixels(device, {0, 0, 8, 8}), std::vector<TColor>(64, clBlack));
  }
}

// Shows the upper four of the eight rows, with the pattern's origin at the top left of the bitmap.
// bsFDiagonal falls to the right, bsBDiagonal falls to the left, and bsDiagCross has the pixels of
// both.
TEST(Canvas, HatchPatternsAreTheirEightByEightLines) {
  struct Case {
    TBrushStyle style;
    std::vector<std::string> art;
  };
  const Case cases[] = {
      {bsHorizontal, {"########", "........", "........", "........"}},
      {bsVertical, {"#.......", "#.......", "#.......", "#......."}},
      {bsFDiagonal, {"#.......", ".#......", "..#.....", "...#...."}},
      {bsBDiagonal, {".......#", "......#.", ".....#..", "....#..."}},
      {bsCross, {"########", "#.......", "#.......", "#......."}},
      {bsDiagCross, {"#......#", ".#....#.", "..#..#..", "...##..."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(BrushStyleNames()[c.style]);
    TBitmap bitmap(8, 4);
    bitmap.Canvas().SetBrush(TBrush{clBlack, c.style});
    bitmap.Canvas().FillRect({0, 0, 8, 4});
    EXPECT_EQ(Art(bitmap), c.art);
  }
}

TEST(Canvas, TextSitsAtTheTopLeftOfItsCellTransparentAndUnsmoothed) {
  TBitmap bitmap(80, 40);
  bitmap.Clear(clYellow);
  // The brush is red only to show up a mistake: a text that filled its cell would leave red
  // pixels, and the loop below accepts just yellow and blue.
  bitmap.Canvas().SetBrushColor(clRed);
  TCanvasFont font;
  font.Name = "Arial";
  font.Height = -16;
  font.Color = clBlue;
  bitmap.Canvas().SetFont(font);
  const TSize extent = bitmap.Canvas().TextExtent("Hg");
  EXPECT_GT(extent.cx, 10);
  EXPECT_GE(extent.cy, 16);
  bitmap.Canvas().TextOut(10, 5, "Hg");
  // Begins as an inside-out box, so the first blue pixel sets all four sides. Right and Bottom end
  // up one past the last inked column and row.
  TRect ink{1000, 1000, -1, -1};
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 80; ++x) {
      const TColor c = bitmap.Canvas().Pixel(x, y);
      ASSERT_TRUE(c == clYellow || c == clBlue) << x << "," << y; // no smoothing, no background
      if (c == clBlue)
        ink = {std::min(ink.Left, x), std::min(ink.Top, y), std::max(ink.Right, x + 1),
               std::max(ink.Bottom, y + 1)};
    }
  // The ink may start a little right of x = 10 because a letter has some space at its side, but
  // never left of the given point.
  EXPECT_GE(ink.Left, 10);
  EXPECT_LE(ink.Left, 12);
  EXPECT_GE(ink.Top, 5);
  EXPECT_LE(ink.Top, 9);
  EXPECT_LE(ink.Right, 10 + extent.cx + 1);
  EXPECT_LE(ink.Bottom, 5 + extent.cy);
  EXPECT_GT(ink.Bottom, 5 + 16 - 3); // the g's descender
}

TEST(Canvas, TextTurnsAboutItsReferencePoint) {
  TBitmap bitmap(60, 80);
  TCanvasFont font;
  font.Height = -14;
  // The angle is in tenths of a degree, counter-clockwise: 900 makes the text run straight up.
  font.Escapement = 900;
  bitmap.Canvas().SetFont(font);
  // The extent is that of the text before turning. On the bitmap cx is therefore measured upwards
  // and cy to the right, as the limits below use them, with one pixel to spare for rounding.
  const TSize extent = bitmap.Canvas().TextExtent("Ab");
  bitmap.Canvas().TextOut(20, 60, "Ab");
  TRect ink{1000, 1000, -1, -1};
  for (int32_t y = 0; y < 80; ++y)
    for (int32_t x = 0; x < 60; ++x)
      if (bitmap.Canvas().Pixel(x, y) != clWhite)
        ink = {std::min(ink.Left, x), std::min(ink.Top, y), std::max(ink.Right, x + 1),
               std::max(ink.Bottom, y + 1)};
  // Upwards from (20, 60): the cell's top edge runs up along x = 20.
  EXPECT_GE(ink.Left, 20);
  EXPECT_LE(ink.Right, 20 + extent.cy + 1);
  EXPECT_LE(ink.Bottom, 61);
  EXPECT_GE(ink.Top, 60 - extent.cx - 1);
  EXPECT_GT(ink.Bottom - ink.Top, ink.Right - ink.Left);
}

TEST(Canvas, TextPixelsMoveWithWholePixelShiftsAndIgnoreClipping) {
  for (int32_t escapement : {0, 900, 450, 300, 1800, -200}) {
    SCOPED_TRACE(testing::Message() << "escapement " << escapement);
    TCanvasFont font;
    font.Name = "Arial";
    font.Height = -13;
    font.Escapement = escapement;
    // The text at (30, 30) on a small bitmap, and at (30 + dx, 30 + dy) on a
    // larger one, whose part at (dx, dy) is compared.
    TBitmap small(60, 60);
    small.Canvas().SetFont(font);
    small.Canvas().TextOut(30, 30, "Wavy 123");
    bool inked = false;
    // Two shifts move the text further into the large bitmap. The third takes it to (10, 5), near
    // the top-left corner, so there the larger bitmap may be the one that cuts it.
    for (TPoint shift : {TPoint{17, 5}, TPoint{101, 77}, TPoint{-20, -25}}) {
      SCOPED_TRACE(testing::Message() << "shift " << shift.X << "," << shift.Y);
      TBitmap large(200, 200);
      large.Canvas().SetFont(font);
      large.Canvas().TextOut(30 + shift.X, 30 + shift.Y, "Wavy 123");
      for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 60; ++x) {
          const TColor expected = large.Canvas().Pixel(x + shift.X, y + shift.Y);
          // Pixel answers -1 outside the bitmap. With a negative shift, part of the small bitmap
          // has no counterpart on the large one and is skipped.
          if (expected == -1) continue;
          inked = inked || expected != clWhite;
          ASSERT_EQ(small.Canvas().Pixel(x, y), expected) << x << "," << y;
        }
    }
    // Guards against a comparison of white with white, which would succeed even if no text were
    // drawn.
    EXPECT_TRUE(inked);
  }
}

TEST(Canvas, FontHeightsAndSizes) {
  struct Case {
    int32_t size, dpi, height;
  };
  const Case cases[] = {{8, 96, -11}, {10, 96, -13}, {12, 96, -16}, {10, 600, -83}, {0, 96, 0}};
  for (const Case& c : cases) {
    // The height is minus the size times dpi / 72, rounded: 8 at 96 dpi is 10.67 and gives -11,
    // and 10 at 600 dpi is 83.33 and gives -83.
    EXPECT_EQ(TCanvasFont::HeightOfSize(c.size, c.dpi), c.height) << c.size << " at " << c.dpi;
    TCanvasFont font;
    font.Height = c.height;
    // The way back must round as well: 13 * 72 / 96 is 9.75 and has to give size 10, not 9.
    EXPECT_EQ(font.Size(c.dpi), c.size) << c.size << " at " << c.dpi;
  }
  TFont value;
  value.Name = "Tahoma";
  value.Size = 12;
  value.Style = FontStyleBit(fsBold);
  const TCanvasFont font = CanvasFontOf(value, 96);
  EXPECT_EQ(font.Height, -16);
  EXPECT_EQ(font.Name, "Tahoma");
  // The whole value has to survive the trip, the bold style included, provided that both
  // directions use the same dpi.
  EXPECT_EQ(FontValueOf(font, 96), value);
}

// Names are matched without regard to case, and the last pair comes back in the face's own
// spelling. A name that nothing matches falls back to Liberation Sans.
TEST(Canvas, FontNamesMapToInstalledFaces) {
  const std::pair<const char*, const char*> cases[] = {{"Arial", "Liberation Sans"},
                                                       {"arial", "Liberation Sans"},
                                                       {"MS Sans Serif", "Liberation Sans"},
                                                       {"Tahoma", "DejaVu Sans"},
                                                       {"System", "DejaVu Sans"},
                                                       {"Times New Roman", "Liberation Serif"},
                                                       {"Courier New", "Liberation Mono"},
                                                       {"No Such Face 123", "Liberation Sans"},
                                                       {"dejavu sans mono", "DejaVu Sans Mono"}};
  for (const auto& [name, face] : cases) EXPECT_EQ(SubstituteFontName(name), face) << name;
}

TEST(Canvas, PixelsReadAndWriteAsPlainColours) {
  TBitmap bitmap(3, 2);
  bitmap.Canvas().SetPixel(1, 1, RGB(10, 20, 30));
  // A system colour is turned into plain red, green and blue when it is written, so reading gives
  // that value and not the constant.
  bitmap.Canvas().SetPixel(2, 0, clBtnFace);
  bitmap.Canvas().SetPixel(5, 5, clBlack); // outside: nothing
  EXPECT_EQ(bitmap.Canvas().Pixel(1, 1), RGB(10, 20, 30));
  EXPECT_EQ(bitmap.Canvas().Pixel(2, 0), ColorToRGB(clBtnFace));
  EXPECT_EQ(bitmap.Canvas().Pixel(0, 0), clWhite);
  EXPECT_EQ(bitmap.Canvas().Pixel(-1, 0), -1);
  EXPECT_EQ(bitmap.Canvas().Pixel(3, 0), -1);
  const uint8_t* line = bitmap.ScanLine(1);
  // Pixel 1 starts at byte 3 of its row.
  EXPECT_EQ(line[3], 30); // blue, green, red
  EXPECT_EQ(line[4], 20);
  EXPECT_EQ(line[5], 10);
}

TEST(Canvas, StretchDrawTakesTheNearestPixel) {
  TBitmap source(3, 1);
  source.Canvas().SetPixel(0, 0, clRed);
  source.Canvas().SetPixel(1, 0, clLime);
  source.Canvas().SetPixel(2, 0, clBlue);
  struct Case {
    TRect rect;
    std::string row;
  };
  const Case cases[] = {
      {{0, 0, 3, 1}, "RGB...."}, {{1, 0, 7, 1}, ".RRGGBB"}, {{0, 0, 7, 1}, "RRGGGBB"},
      {{0, 0, 2, 1}, "RB....."}, {{5, 0, 8, 1}, ".....RG"}, {{-1, 0, 2, 1}, "GB....."},
      {{7, 0, 1, 1}, ".RRGGBB"},
  };
  for (const Case& c : cases) {
    TBitmap target(7, 1);
    target.Canvas().StretchDraw(c.rect, source);
    std::string row;
    for (int32_t x = 0; x < 7; ++x) {
      const TColor p = target.Canvas().Pixel(x, 0);
      row += p == clRed ? 'R' : p == clLime ? 'G' : p == clBlue ? 'B' : '.';
    }
    EXPECT_EQ(row, c.row) << c.rect.Left << ".." << c.rect.Right;
  }
  TBitmap drawn(5, 2);
  drawn.Canvas().Draw(2, 1, source);
  EXPECT_EQ(drawn.Canvas().Pixel(2, 1), clRed);
  EXPECT_EQ(drawn.Canvas().Pixel(4, 1), clBlue);
  EXPECT_EQ(drawn.Canvas().Pixel(2, 0), clWhite);
}

TEST(Canvas, DrawingABitmapOnItsOwnCanvasReadsThePixelsBeforeTheDrawing) {
  TBitmap bitmap(4, 1);
  bitmap.Canvas().SetPixel(0, 0, clRed);
  bitmap.Canvas().SetPixel(1, 0, clLime);
  // The target is as wide as the source, so this moves the row right by one pixel. Copied in place
  // from the left, pixel 1 would already be red when pixel 2 reads it, and the green would be
  // lost.
  bitmap.Canvas().StretchDraw({1, 0, 5, 1}, bitmap);
  EXPECT_EQ(bitmap.Canvas().Pixel(1, 0), clRed);
  EXPECT_EQ(bitmap.Canvas().Pixel(2, 0), clLime);
}

TEST(Canvas, CopyRectWithinOneBitmapReadsThePixelsBeforeTheCopy) {
  TBitmap bitmap(6, 1);
  for (int32_t x = 0; x < 6; ++x)
    bitmap.Canvas().SetPixel(x, 0, RGB(static_cast<uint8_t>(x), 0, 0));
  // Source and destination overlap in pixels 1 to 4. A plain copy from the left would carry the
  // value of pixel 0 through the whole row, while the loop below expects each pixel to hold its
  // old left neighbour.
  bitmap.Canvas().CopyRect({1, 0, 6, 1}, bitmap.Canvas(), {0, 0, 5, 1});
  for (int32_t x = 1; x < 6; ++x)
    EXPECT_EQ(bitmap.Canvas().Pixel(x, 0), RGB(static_cast<uint8_t>(x - 1), 0, 0));
}

// Copies of the same size, pixel for pixel: only the pixels that exist in the source and lie in
// the destination, the canvas and the clip box change.
TEST(Canvas, UnscaledCopiesTakeExactlyTheSourcePixelsThatExist) {
  TBitmap source(6, 4);
  // No source pixel is white, so one that was copied can be told from one that was left alone.
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x)
      source.Canvas().SetPixel(x, y, RGB(static_cast<uint8_t>(10 + x), static_cast<uint8_t>(y), 7));
  struct Case {
    TRect dest, from, clip;
  };
  const Case cases[] = {
      {{-2, -1, 4, 3}, {0, 0, 6, 4}, {0, 0, 8, 5}}, // hanging over the top left
      {{3, 2, 9, 6}, {0, 0, 6, 4}, {0, 0, 8, 5}},   // over the bottom right
      {{0, 0, 4, 3}, {-1, -1, 3, 2}, {0, 0, 8, 5}}, // partly outside the source
      {{1, 1, 7, 5}, {0, 0, 6, 4}, {2, 2, 5, 4}},   // inside a clip box
      {{4, 0, 9, 3}, {3, 2, 8, 5}, {0, 0, 8, 5}},   // both at once
  };
  for (const Case& c : cases) {
    TBitmap target(8, 5);
    target.Canvas().SetClipRect(c.clip);
    target.Canvas().CopyRect(c.dest, source.Canvas(), c.from);
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 8; ++x) {
        // The source pixel that belongs to this target pixel. In the last case target (4, 0) takes
        // source (3, 2), while target (7, 0) would need column 6, which the source does not have,
        // and stays white.
        const int32_t sx = x - c.dest.Left + c.from.Left, sy = y - c.dest.Top + c.from.Top;
        const bool copied = x >= c.dest.Left && x < c.dest.Right && y >= c.dest.Top &&
                            y < c.dest.Bottom && x >= c.clip.Left && x < c.clip.Right &&
                            y >= c.clip.Top && y < c.clip.Bottom && sx >= 0 && sx < 6 && sy >= 0 &&
                            sy < 4;
        ASSERT_EQ(target.Canvas().Pixel(x, y), copied ? source.Canvas().Pixel(sx, sy) : clWhite)
            << "pixel " << x << "," << y << " of the copy to " << c.dest.Left << "," << c.dest.Top;
      }
  }
}

TEST(Canvas, ClipBoxNarrowsEveryOperation) {
  TBitmap bitmap(8, 8);
  TCanvas& canvas = bitmap.Canvas();
  // The corners are given in the wrong order and are sorted, as the next line shows.
  canvas.SetClipRect({6, 6, 2, 2});
  EXPECT_EQ(canvas.ClipRect(), (TRect{2, 2, 6, 6}));
  canvas.SetBrushColor(clBlack);
  canvas.FillRect({0, 0, 8, 8});
  canvas.MoveTo(0, 0);
  // This line runs along row 0, above the box, and must leave no trace.
  canvas.LineTo(8, 0);
  EXPECT_EQ(Joined(Art(bitmap)), "........\n........\n..####..\n..####..\n..####..\n..####..\n"
                                 "........\n........\n");
  canvas.SetPixel(1, 1, clRed);
  canvas.SetPixel(2, 2, clRed);
  // The clip box limits writing, not reading: (1, 1) lies outside the box, and Pixel still gives
  // its colour, not -1.
  EXPECT_EQ(canvas.Pixel(1, 1), clWhite);
  EXPECT_EQ(canvas.Pixel(2, 2), clRed);
  canvas.ResetClipRect();
  EXPECT_EQ(canvas.ClipRect(), (TRect{0, 0, 8, 8}));
  // The box shares nothing with the bitmap and must end up empty; it must not fall back to the
  // full size.
  canvas.SetClipRect({20, 20, 30, 30}); // outside the bitmap: nothing is drawn
  canvas.FillRect({0, 0, 8, 8});
  EXPECT_EQ(Art(bitmap)[0], "........");
}

TEST(Canvas, ResolutionAndDepth) {
  TBitmap bitmap(2, 2);
  EXPECT_EQ(bitmap.Canvas().PixelsPerInchX(), 96);
  EXPECT_EQ(bitmap.Canvas().PixelsPerInchY(), 96);
  EXPECT_EQ(bitmap.Canvas().BitsPerPixel(), 24);
  // The two directions differ, so a mix-up of X and Y would show.
  bitmap.Canvas().SetPixelsPerInch(600, 300);
  EXPECT_EQ(bitmap.Canvas().PixelsPerInchX(), 600);
  EXPECT_EQ(bitmap.Canvas().PixelsPerInchY(), 300);
}

} // namespace
} // namespace kuv
