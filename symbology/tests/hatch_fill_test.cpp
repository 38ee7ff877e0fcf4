// The hatch fill: stripes, phase, dashes, holes, anchors, vertices and diagonal layers, on pixels.
#include "drawing/device.h"
#include "drawing/page.h"
#include "drawing/register_classes.h"
#include "geometry/register_classes.h"
#include "model/register_classes.h"
#include "symbology/area_symbols.h"
#include "symbology/color_palette.h"
#include "symbology/register_classes.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace kuv {
namespace {

using TPixels = std::map<std::pair<int32_t, int32_t>, TColor>; // (x, y) -> colour

// Records the pixels of the one-pixel segments drawn (the end point
// excluded) and the brushes set.
class TPixelDevice : public TDevice {
public:
  // The page and projection are set up here because ModelX and ModelY convert through FProjection,
  // and fill uses both for its anchor.
  TPixelDevice() {
    FPage->SetRect(0, 0, 800, 600);
    FPage->SetResolution(1000, 1000);
    FProjection->ChangeProjection({400, 300}, 1000, FPage);
  }
  TPen* GetPen() override { return &pen; }
  void SetPen(const TPen& value) override { pen = value; }
  void SetBrush(const TBrush& value) override { brushes.push_back(value.Color); }
  void MoveToDevice(int32_t X, int32_t Y) override { at = {X, Y}; }
  // Segments must be parallel to an axis and drawn with a one-pixel pen, so a diagonal layer has
  // to arrive as such pieces. Both loops count upwards: a line towards a smaller coordinate, or
  // one of zero length, records nothing. From (2,0) to (4,0) it stores columns 2 and 3, and the
  // second loop does not run. A pixel drawn twice stays one entry with the later colour.
  void LineToDevice(int32_t X, int32_t Y) override {
    ASSERT_TRUE(at.first == X || at.second == Y);
    ASSERT_EQ(pen.Width, 1);
    for (int32_t x = at.first; x < X; ++x) pixels[{x, Y}] = pen.Color;
    for (int32_t y = at.second; y < Y; ++y) pixels[{X, y}] = pen.Color;
    at = {X, Y};
  }
  // The model point of a pixel, for the anchor.
  double ModelX(int32_t x) { return FProjection->GetModelX(x); }
  double ModelY(int32_t y) { return FProjection->GetModelY(y); }

  TPen pen;
  std::pair<int32_t, int32_t> at;
  TPixels pixels;
  std::vector<TColor> brushes;
};

// TColor holds red in the lowest byte. The tests expect these values for the palette numbers 11
// and 8.
constexpr TColor kRed = 0x0000FF, kBlue = 0xFF0000;

// A lone hatch is a ring of one, linked to itself; symbol relinks the ring when it gets several.
TSrafa* hatch(int32_t sirka, int32_t vzdalenost, int32_t barva) {
  auto* S = new TSrafa;
  S->Sirka = sirka;
  S->Vzdalenost = vzdalenost;
  S->Barva = barva;
  S->Dalsi = S;
  return S;
}

// The period is the sum of the two gaps and the dash: 2, 1 and 1 repeat every 4 pixels. The x-th
// dashes are dropped, and 0 drops none.
void dash(TSrafa* S, int32_t d1, int32_t delka, int32_t d2, int32_t x) {
  S->Vzor = true;
  S->vzVzd1 = d1;
  S->VzDelka = delka;
  S->vzVzd2 = d2;
  S->DelkaVzoru = d1 + delka + d2;
  S->x = x;
}

// A symbol of one layer with the hatches given (in ring order from the head).
TPlosnaZnacka* symbol(uint8_t uhel, std::vector<TSrafa*> hatches, int32_t podklad = -1) {
  auto* V = new TVrstvaSraf;
  V->Uhel = uhel;
  V->Srafy = hatches.front();
  // The modulo links the last hatch back to the first. The list must not be empty, since front()
  // is taken from it, and PocetSraf has to match the ring.
  for (size_t i = 0; i < hatches.size(); ++i) hatches[i]->Dalsi = hatches[(i + 1) % hatches.size()];
  V->PocetSraf = static_cast<int32_t>(hatches.size());
  auto* Z = new TPlosnaZnacka;
  Z->Kod = 1;
  Z->Podklad = podklad;
  Z->PridejZnacku(V);
  return Z;
}

struct TRings {
  std::vector<int32_t> coords, lengths;
  void ring(std::initializer_list<std::pair<int32_t, int32_t>> points) {
    for (auto [x, y] : points) {
      coords.push_back(x);
      coords.push_back(y);
    }
    // The length counts points, not numbers: a rectangle adds eight coordinates but a length of 4.
    // Its first corner is not repeated at the end.
    lengths.push_back(static_cast<int32_t>(points.size()));
  }
};

TRings rectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  TRings r;
  r.ring({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
  return r;
}

class HatchFillTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterDrawingClasses();
    RegisterSymbologyClasses();
    ResetColorPalette();
    device = new TPixelDevice;
  }
  void TearDown() override { delete device; }

  // The rings are in pixels but the anchor is in model coordinates, hence the conversion. Only the
  // pixels are cleared, so a test that checks brushes must clear those itself. The result is a
  // copy that later fills leave alone.
  TPixels fill(TPlosnaZnacka* Z, const TRings& rings, int32_t refX, int32_t refY) {
    device->pixels.clear();
    Z->VyplnPlochu(device, rings.coords.data(), rings.lengths.data(),
                   static_cast<int32_t>(rings.lengths.size()), device->ModelX(refX),
                   device->ModelY(refY));
    return device->pixels;
  }
  static std::set<int32_t> rows(const TPixels& pixels) {
    std::set<int32_t> result;
    for (const auto& [p, c] : pixels) result.insert(p.second);
    return result;
  }

  TPixelDevice* device = nullptr;
};

// The period is 3 + 7 = 10 and the scan goes from row 25 down. With the anchor at 0 the top row is
// 25 away, 5 into a period, so the first stripe starts at row 20. With -3 it is 28 away, so row 25
// is the last row of a stripe and the next starts at 17.
TEST_F(HatchFillTest, StripesKeepTheirPhaseFromTheAnchor) {
  const struct {
    int32_t refY;
    std::set<int32_t> rows;
  } cases[] = {
      {0, {20, 19, 18, 10, 9, 8, 0}},
      {5, {25, 24, 23, 15, 14, 13, 5, 4, 3}},
      {-3, {25, 17, 16, 15, 7, 6, 5}}, // the distance from the anchor counts, not its side
  };
  for (const auto& c : cases) {
    TPlosnaZnacka* Z = symbol(0, {hatch(3, 7, 11)});
    const TPixels pixels = fill(Z, rectangle(0, 0, 9, 25), 0, c.refY);
    EXPECT_EQ(rows(pixels), c.rows) << c.refY;
    // The anchor went in as a model coordinate and must come back as the same pixel row.
    EXPECT_EQ(Z->GetRefY(), c.refY);
    for (const auto& [p, colour] : pixels) {
      ASSERT_GE(p.first, 0);
      ASSERT_LE(p.first, 9);
      ASSERT_EQ(colour, kRed);
    }
    delete Z;
  }
}

TEST_F(HatchFillTest, VerticalStripesRunAlongColumns) {
  TPlosnaZnacka* Z = symbol(2, {hatch(1, 2, 11), hatch(2, 1, 8)});
  const TPixels pixels = fill(Z, rectangle(0, 0, 11, 3), 0, 0);
  std::map<int32_t, TColor> columns;
  for (const auto& [p, colour] : pixels) columns[p.first] = colour;
  // Scanning from column 11 down: period 6, the red stripe on column 0.
  const std::map<int32_t, TColor> expected{{0, kRed}, {2, kBlue}, {3, kBlue},
                                           {6, kRed}, {8, kBlue}, {9, kBlue}};
  EXPECT_EQ(columns, expected);
  // Six columns over rows 0 to 3: both border rows are filled, and no stripe has a missing pixel.
  EXPECT_EQ(pixels.size(), 6u * 4u);
  delete Z;
}

// With a period of 4 the dashes lie on columns 2-3, 6-7, 10-11 and so on, both ends drawn. For x =
// 2 the first, third and fifth are dropped, leaving 6-7 and 14-15; for x = 1 none remains.
TEST_F(HatchFillTest, EveryXthDashIsLeftOut) {
  const struct {
    int32_t x;
    std::set<int32_t> columns;
  } cases[] = {
      {0, {2, 3, 6, 7, 10, 11, 14, 15, 18, 19}},
      {2, {6, 7, 14, 15}},
      {1, {}},
  };
  for (const auto& c : cases) {
    TSrafa* S = hatch(1, 1, 11);
    dash(S, 2, 1, 1, c.x);
    TPlosnaZnacka* Z = symbol(0, {S});
    std::set<int32_t> columns;
    for (const auto& [p, colour] : fill(Z, rectangle(0, 0, 19, 1), 0, 0)) {
      EXPECT_EQ(p.second, 0);
      columns.insert(p.first);
    }
    EXPECT_EQ(columns, c.columns) << c.x;
    delete Z;
  }
}

TEST_F(HatchFillTest, BackgroundAndExternalColour) {
  const struct {
    int32_t podklad;
    bool fillBackground;
    uint16_t status;
    std::vector<TColor> brushes;
    bool hatched;
  } cases[] = {
      {0, false, 0, {}, true},       {0, true, 0, {0xFFFFFF}, true},
      {-2, false, 0, {kBlue}, true}, {-1, false, 0, {}, true},
      {11, false, 0, {kRed}, true},  {11, false, kPouzePodklad, {kRed}, false},
  };
  for (const auto& c : cases) {
    // Width 1 and gap 0 hatch every row, so the 4 by 4 square gives 16 pixels. Palette number 3
    // must not show, because the external colour replaces it.
    TSrafa* S = hatch(1, 0, 3);
    S->FUseExternalColor = true;
    TPlosnaZnacka* Z = symbol(0, {S}, c.podklad);
    Z->FFillBackground = c.fillBackground;
    Z->Status = c.status;
    Z->FExternalColor = kBlue;
    device->brushes.clear();
    const TPixels pixels = fill(Z, rectangle(0, 0, 3, 3), 0, 0);
    EXPECT_EQ(device->brushes, c.brushes) << c.podklad;
    EXPECT_EQ(pixels.size(), c.hatched ? 16u : 0u) << c.podklad;
    for (const auto& [p, colour] : pixels) EXPECT_EQ(colour, kBlue);
    delete Z;
  }
}

TEST_F(HatchFillTest, HoleStaysEmpty) {
  TRings rings = rectangle(0, 0, 9, 9);
  rings.ring({{3, 3}, {6, 3}, {6, 6}, {3, 6}});
  TPlosnaZnacka* Z = symbol(0, {hatch(1, 0, 11)});
  const TPixels pixels = fill(Z, rings, 0, 0);
  for (int32_t y = 0; y <= 9; ++y)
    for (int32_t x = 0; x <= 9; ++x) {
      // The hole's side columns 3 and 6 still belong to the area, while its top and bottom rows
      // are empty between them. That leaves out columns 4 and 5 on rows 3 to 6, eight pixels.
      const bool inHole = x > 3 && x < 6 && y >= 3 && y <= 6;
      EXPECT_EQ(pixels.count({x, y}) == 0, inHole) << x << "," << y;
    }
  delete Z;
}

// The second rectangle is the first moved by (40, 7) together with its anchor. Taking 7 off its
// rows must give the same set, which shows that one symbol carries no phase over from fill to
// fill.
TEST_F(HatchFillTest, TwoAreasAreEachAnchoredAtTheirOwnCorner) {
  TPlosnaZnacka* Z = symbol(0, {hatch(2, 3, 11)});
  std::set<int32_t> first, second;
  for (int32_t y : rows(fill(Z, rectangle(0, 0, 5, 12), 0, 0))) first.insert(y);
  for (int32_t y : rows(fill(Z, rectangle(40, 7, 45, 19), 40, 7))) second.insert(y - 7);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first, (std::set<int32_t>{0, 4, 5, 9, 10}));
  delete Z;
}

TEST_F(HatchFillTest, TurningAndRunningVerticesAreCrossedRightly) {
  TRings diamond;
  diamond.ring({{5, 0}, {10, 5}, {5, 10}, {0, 5}});
  TRings running;
  running.ring({{0, 0}, {10, 0}, {10, 5}, {10, 10}, {0, 10}, {0, 5}});
  TPlosnaZnacka* Z = symbol(0, {hatch(1, 0, 11)});
  const TPixels d = fill(Z, diamond, 0, 0);
  for (int32_t y = 0; y <= 10; ++y) {
    // Half the width of the diamond on this row: 2 at y = 2, so columns 3 to 7. At the turning
    // vertices on rows 0 and 10 it is 0 and just column 5 is drawn.
    const int32_t half = 5 - std::abs(5 - y);
    for (int32_t x = 0; x <= 10; ++x)
      EXPECT_EQ(d.count({x, y}) == 1, std::abs(x - 5) <= half) << x << "," << y;
  }
  const TPixels r = fill(Z, running, 0, 0);
  // The extra vertices at (10, 5) and (0, 5) lie on straight sides and must not be counted as two
  // crossings, so the full square of 121 pixels is expected.
  EXPECT_EQ(r.size(), 11u * 11u);
  delete Z;
}

TEST_F(HatchFillTest, DiagonalStripesFollowTheirDirection) {
  const struct {
    uint8_t uhel;
    int sign; // 45°: x - y, 135°: x + y
  } cases[] = {{1, -1}, {3, 1}};
  for (const auto& c : cases) {
    // Even a hatch of width 0 draws a line one pixel thick, repeated every 3 pixels.
    TPlosnaZnacka* Z = symbol(c.uhel, {hatch(0, 3, 11)});
    const TPixels pixels = fill(Z, rectangle(0, 0, 11, 8), 0, 0);
    for (int32_t y = 0; y <= 8; ++y)
      for (int32_t x = 0; x <= 11; ++x) {
        // Adding 3 brings a negative remainder into 0 to 2: pixel (0, 1) at 45° gives -1, then 2,
        // and stays empty, while (4, 1) gives 0 and is drawn.
        const int32_t k = ((x + c.sign * y) % 3 + 3) % 3;
        EXPECT_EQ(pixels.count({x, y}) == 1, k == 0) << int(c.uhel) << ": " << x << "," << y;
      }
    delete Z;
  }
}

TEST_F(HatchFillTest, NoVerticesDrawNothing) {
  // The background number 11 would set a brush on a real area, so an empty brush list shows that
  // the fill stopped before the background too.
  TPlosnaZnacka* Z = symbol(0, {hatch(1, 0, 11)}, 11);
  device->brushes.clear();
  Z->VyplnPlochu(device, nullptr, nullptr, 0, 0, 0);
  // One ring of zero points: the single 0 serves as its length, and the coordinates are not meant
  // to be read.
  std::vector<int32_t> none{0};
  Z->VyplnPlochu(device, none.data(), none.data(), 1, 0, 0);
  EXPECT_TRUE(device->pixels.empty());
  EXPECT_TRUE(device->brushes.empty());
  delete Z;
}

} // namespace
} // namespace kuv
