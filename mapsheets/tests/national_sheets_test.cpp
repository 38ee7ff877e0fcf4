// The national map sheets against the node table: corners, names, the sheet of a point, centre
// and angle of every sheet, the grid drawn at two scales, and the rotated map space.
#include "mapsheets/sheets/national_sheets.h"

#include "drawing/bitmap_devices.h"
#include "drawing/page.h"
#include "mapsheets/tests/sheet_test_support.h"
#include "model/property_access.h"
#include "platform/graphics/bitmap.h"
#include "platform/number_text.h"
#include "symbology/tests/golden_picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <string>

namespace kuv {
namespace {

// The oracle: the node table written out again, and each sheet as the
// bilinear patch of its 1:200 000 sheet between parameters (u, v), u from
// west to east and v from north to south.
const std::map<int, std::pair<double, double>>& nodeTable() {
  // X and Y stand swapped and without their signs here: sheet200 turns each pair into a point by
  // negating both and putting the second number first. Nodes count up by one to the east and by
  // ten to the south.
  static const std::map<int, std::pair<double, double>> nodes = {
      {1, {909652.431, 898025.984}},   {2, {924005.96, 805128.319}},
      {3, {936890.985, 712015.612}},   {4, {948304.295, 618711.076}},
      {5, {958243.045, 525237.972}},   {11, {984669.564, 910223.928}},
      {12, {999206.329, 816140.335}},  {13, {1012255.843, 721838.956}},
      {14, {1023814.856, 627343.298}}, {15, {1033880.484, 532676.92}},
      {16, {1042450.217, 437863.421}}, {21, {1059686.696, 922421.873}},
      {22, {1074406.698, 827152.352}}, {23, {1087620.702, 731662.299}},
      {24, {1099325.417, 635975.52}},  {25, {1109517.92, 540115.869}},
      {26, {1118195.676, 444107.241}}, {27, {1125356.52, 347973.572}},
      {31, {1134703.829, 934619.816}}, {32, {1149607.067, 838164.368}},
      {33, {1162985.561, 741485.642}}, {34, {1174835.977, 644607.742}},
      {35, {1185155.36, 547554.817}},  {36, {1193941.137, 450351.061}},
      {37, {1201191.119, 353020.707}}, {42, {1224807.436, 849176.384}},
      {43, {1238350.418, 751308.986}}, {44, {1250346.538, 653239.964}},
      {45, {1260792.797, 554993.765}}, {46, {1269686.596, 456594.881}}};
  return nodes;
}

// The 19 sheets with corners (16 lacks node 17).
const int kSheets[] = {1, 2, 3, 4, 11, 12, 13, 14, 15, 21, 22, 23, 24, 25, 26, 32, 33, 34, 35};

// A point is found by walking u along the north and the south edge, then v between the two
// results. Lines of constant u or v are straight, so the quarters and cells cut from the parameter
// square are quadrangles with straight sides too.
struct Patch {
  TDoubleCoord nw, ne, sw, se;
  TDoubleCoord at(double u, double v) const {
    auto lerp = [](TDoubleCoord a, TDoubleCoord b, double t) {
      return TDoubleCoord{a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t};
    };
    return lerp(lerp(nw, ne, u), lerp(sw, se, u), v);
  }
};

// Sheet n takes its number from its north-west node, so sheet 12 has nodes 12, 13, 22 and 23. The
// lookup uses at(), which throws for a node not in the table: sheet 16 would ask for 17 and must
// not be passed here.
Patch sheet200(int n) {
  auto node = [](int k) {
    const auto& [x, y] = nodeTable().at(k);
    return TDoubleCoord{-y, -x};
  };
  return {node(n), node(n + 1), node(n + 10), node(n + 11)};
}

// A sub-sheet: the parameter square [u0, u0 + size] x [v0, v0 + size].
struct Sub {
  double u0 = 0, v0 = 0, size = 1;
  // Quarters run 1 north-west, 2 north-east, 3 south-west, 4 south-east. Quarter 3 of a whole
  // sheet has (3 - 1) % 2 = 0 and (3 - 1) / 2 = 1, so it starts at u 0, v 0.5 with size 0.5. The
  // integer division must happen before size comes in.
  Sub quarter(int k) const {
    return {u0 + ((k - 1) % 2) * size / 2, v0 + ((k - 1) / 2) * size / 2, size / 2};
  }
  // Cells are numbered row by row from the north-west, five to a row: cell 5 starts at u 0.8, v 0
  // and cell 7 at u 0.2, v 0.2.
  Sub cell(int n) const {
    return {u0 + ((n - 1) % 5) * size / 5, v0 + ((n - 1) / 5) * size / 5, size / 5};
  }
  // The order is north-west, north-east, south-west, south-east, which is not a walk round the
  // edge; oracleHolds relies on it.
  std::array<TDoubleCoord, 4> corners(const Patch& p) const {
    return {p.at(u0, v0), p.at(u0 + size, v0), p.at(u0, v0 + size), p.at(u0 + size, v0 + size)};
  }
};

// Inside or on the convex quadrangle, by the sides of its four edges.
bool oracleHolds(const std::array<TDoubleCoord, 4>& c, double x, double y) {
  // The last two corners change places to make a closed clockwise ring out of the row-by-row
  // order.
  const TDoubleCoord ring[5] = {c[0], c[1], c[3], c[2], c[0]};
  for (int i = 0; i < 4; ++i) {
    // With Y growing north, a point to the right of an edge gives a negative product. On a square
    // from (0, 0) to (50, 50), the north edge and the point (10, 40) give 50 * (40 - 50) = -500,
    // inside. Zero means on the edge and counts as held, so a border point belongs to both
    // neighbours and the first one tried names it.
    const double cross = (ring[i + 1].X - ring[i].X) * (y - ring[i].Y) -
                         (ring[i + 1].Y - ring[i].Y) * (x - ring[i].X);
    if (cross > 0) return false; // the walk runs clockwise: inside is on the right
  }
  return true;
}

std::string two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// The oracle's name of the sheet at that scale holding the point.
std::string oracleName(int scale, double x, double y) {
  // Each level is searched only inside the parent that held the point, and the name grows by one
  // part per level. Once a parent holds the point no other parent is tried: if none of its
  // children holds it, the answer is an empty name.
  for (int n : kSheets) {
    const Patch p = sheet200(n);
    const Sub whole;
    if (!oracleHolds(whole.corners(p), x, y)) continue;
    if (scale > 100000) return two(n);
    for (int q = 1; q <= 4; ++q) {
      const Sub s100 = whole.quarter(q);
      if (!oracleHolds(s100.corners(p), x, y)) continue;
      if (scale > 50000) return two(n) + "-" + std::to_string(q);
      for (int r = 1; r <= 4; ++r) {
        const Sub s50 = s100.quarter(r);
        if (!oracleHolds(s50.corners(p), x, y)) continue;
        const std::string name = two(n) + "-" + std::to_string(q) + std::to_string(r);
        // The two finest scales both divide the 1:50 000 sheet, not each other: 1:25 000 adds a
        // bare digit, as in 12-341, and 1:10 000 a dash and two digits, as in 12-34-05.
        if (scale == 25000) {
          for (int k = 1; k <= 4; ++k)
            if (oracleHolds(s50.quarter(k).corners(p), x, y)) return name + std::to_string(k);
          return "";
        }
        if (scale == 10000) {
          for (int k = 1; k <= 25; ++k)
            if (oracleHolds(s50.cell(k).corners(p), x, y)) return name + "-" + two(k);
          return "";
        }
        return name;
      }
      return "";
    }
    return "";
  }
  return "";
}

class NationalSheets : public test::SheetTest {};

TEST_F(NationalSheets, SheetNumbersAndNames) {
  TMapsZM zm;
  EXPECT_EQ(zm.FScale, 200000);
  EXPECT_EQ(zm.FMap200, 0) << "construction ends with no sheet selected";
  // 5 is a node at the east end of its row but not a sheet number, so the property still reads 0.
  SetPropStringByName(&zm, "Map200", "5");
  EXPECT_EQ(zm.FMap200, 0);
  SetPropStringByName(&zm, "Map200", "12");
  EXPECT_EQ(zm.FMap200, 12);
  EXPECT_DOUBLE_EQ(zm.Corners200()[0].X, -816140.335);
  EXPECT_DOUBLE_EQ(zm.Corners200()[0].Y, -999206.329);
  EXPECT_EQ(GetPropStringByName(&zm, "MapName"), "12");
  zm.SetMap50(4);
  EXPECT_EQ(zm.FMap50, 0) << "Map50 under Map100 0 reads 0";
  // Sheets are chosen from the coarsest down. Map50 has to be set again here, because the call
  // above came before there was a 1:100 000 sheet to hold it.
  zm.SetMap100(3);
  zm.SetMap50(4);
  const struct {
    int32_t scale;
    const char* name;
  } names[] = {{100000, "12-3"}, {50000, "12-34"}, {25000, "12-341"}, {10000, "12-34-05"}};
  // Map25 and Map10 are both set under the same 1:50 000 sheet and do not disturb each other; the
  // scale alone decides which of them goes into the name.
  zm.SetMap25(1);
  zm.SetMap10(5);
  for (const auto& c : names) {
    zm.SetScale(c.scale);
    EXPECT_EQ(zm.GetMapName(), c.name);
  }
  zm.SetMap100(0);
  zm.SetMap10(5);
  EXPECT_EQ(zm.FMap10, 5) << "Map10 only asks Map50";
  EXPECT_EQ(zm.GetXCorn(5), 0);
  EXPECT_EQ(zm.GetYCorn(0), 0);

  TMapsZM other;
  // Setting the name also sets the scale: the form with a two-digit last part means 1:10 000.
  SetPropStringByName(&other, "MapName", "12-34-05");
  EXPECT_EQ(other.FScale, 10000);
  EXPECT_EQ(other.GetMapName(), "12-34-05");
  EXPECT_EQ(other.FMap25, 0) << "Map25 is not read";
  // A name is applied part by part, so a failed call leaves the cursor changed. Code that catches
  // the exception cannot count on the former sheet.
  EXPECT_THROW(other.SetMapName("33-x4-05"), ENelpa);
  EXPECT_EQ(other.FMap200, 33) << "the numbers before the failing one are kept";
}

TEST_F(NationalSheets, CellSevenIsInTheSecondColumnAndRow) {
  // Corners go in as north-west, north-east, south-west, south-east. Each cell is 10 wide, so cell
  // 7, second in both directions, spans X 10 to 20 and Y 40 down to 30.
  TMapsZM::TCorners square{TDoubleCoord{0, 50}, {50, 50}, {0, 0}, {50, 0}};
  const TMapsZM::TCorners cell = TMapsZM::Cell(square, 7);
  EXPECT_DOUBLE_EQ(cell[0].X, 10);
  EXPECT_DOUBLE_EQ(cell[0].Y, 40);
  EXPECT_DOUBLE_EQ(cell[3].X, 20);
  EXPECT_DOUBLE_EQ(cell[3].Y, 30);
  const TMapsZM::TCorners last = TMapsZM::Cell(square, 25);
  EXPECT_DOUBLE_EQ(last[3].X, 50);
  EXPECT_DOUBLE_EQ(last[3].Y, 0);
}

// Every sheet's centre and angle at 1:50 000, 1:25 000 and 1:10 000, with
// the corners worked out by the oracle.
TEST_F(NationalSheets, CentreAndAngleOfEverySheet) {
  TMapsZM zm;
  int checked = 0;
  for (int n : kSheets) {
    const Patch p = sheet200(n);
    zm.SetMap200(n);
    for (int q = 1; q <= 4; ++q) {
      zm.SetMap100(q);
      for (int r = 1; r <= 4; ++r) {
        zm.SetMap50(r);
        const Sub s50 = Sub().quarter(q).quarter(r);
        // The centre expected is the mean of the four corners, and the angle is that of the south
        // edge from west to east.
        auto expectSheet = [&](const Sub& sub, int32_t scale, const std::string& what) {
          zm.SetScale(scale);
          const auto c = sub.corners(p);
          EXPECT_NEAR(zm.GetZMCenterX(), (c[0].X + c[1].X + c[2].X + c[3].X) / 4, 1e-6) << what;
          EXPECT_NEAR(zm.GetZMCenterY(), (c[0].Y + c[1].Y + c[2].Y + c[3].Y) / 4, 1e-6) << what;
          double angle = std::atan2(c[3].Y - c[2].Y, c[3].X - c[2].X);
          // The angle is kept above 0 and up to a full turn, so a level edge would give 2 pi, not
          // 0. For sheet 12 the south edge falls by about 13214 over 95490, which gives -0.138 and
          // so about 6.146.
          if (angle <= 0) angle += 2 * M_PI;
          EXPECT_NEAR(zm.GetAngle(), angle, 1e-9) << what;
          ++checked;
        };
        expectSheet(s50, 50000, zm.GetMapName());
        for (int k = 1; k <= 4; ++k) {
          zm.SetMap25(k);
          expectSheet(s50.quarter(k), 25000, zm.GetMapName());
        }
        for (int k = 1; k <= 25; ++k) {
          zm.SetMap10(k);
          expectSheet(s50.cell(k), 10000, zm.GetMapName());
        }
      }
    }
  }
  // Each 1:50 000 sheet brings 1 + 4 + 25 = 30 checks, and each of the 19 sheets has 4 * 4 = 16 of
  // them: 9120 in all. The count shows that no loop was cut short.
  EXPECT_EQ(checked, 19 * 16 * 30);
}

TEST_F(NationalSheets, SheetOfAPointEqualsTheOracleAtEveryScale) {
  TMapsZM zm;
  const double minX = zm.GetMinX(), minY = zm.GetMinY(), maxX = zm.GetMaxX(), maxY = zm.GetMaxY();
  // A fixed seed repeats the same points on each run with the same standard library, so a failure
  // can be reproduced.
  std::mt19937_64 random(20261217);
  std::uniform_real_distribution<double> ux(minX, maxX), uy(minY, maxY);
  const int32_t scales[] = {200000, 100000, 50000, 25000, 10000};
  int found = 0;
  for (int i = 0; i < 20000; ++i) {
    const double x = ux(random), y = uy(random);
    // The scales take turns, 4000 points each.
    const int32_t scale = scales[i % 5];
    zm.SetScale(scale);
    const std::string expected = oracleName(scale, x, y);
    ASSERT_EQ(zm.GetNameByCoords(x, y), expected) << x << " " << y << " at " << scale;
    if (!expected.empty()) {
      ++found;
      EXPECT_EQ(zm.GetMapName(), expected) << "the cursor stays on the sheet found";
    }
  }
  // Points are drawn from the bounding rectangle, and some fall outside the sheets, where both
  // names are empty. This bound keeps the comparison from passing on empty names alone.
  EXPECT_GT(found, 10000);
  const Patch p12 = sheet200(12);
  const TDoubleCoord inside = p12.at(0.3, 0.6);
  zm.SetScale(200000);
  EXPECT_EQ(zm.GetNameByCoords(inside.X, inside.Y), "12");
  EXPECT_EQ(zm.FMap200, 12);
}

// Node 17 is not given: sheet 16 keeps its number and name, has no corners,
// is never found, and stays out of the extent, which is the union of the
// other 19 sheets.
TEST_F(NationalSheets, SheetSixteenWithoutItsNorthEastNode) {
  TMapsZM zm;
  // The rectangle starts inside out, so the first corner replaces all four limits.
  TDoubleRect expected{1e30, 1e30, -1e30, -1e30};
  for (int n : kSheets)
    for (const TDoubleCoord& c : Sub().corners(sheet200(n))) {
      expected.MinX = std::min(expected.MinX, c.X);
      expected.MinY = std::min(expected.MinY, c.Y);
      expected.MaxX = std::max(expected.MaxX, c.X);
      expected.MaxY = std::max(expected.MaxY, c.Y);
    }
  EXPECT_DOUBLE_EQ(zm.GetMinX(), expected.MinX);
  EXPECT_DOUBLE_EQ(zm.GetMinY(), expected.MinY);
  EXPECT_DOUBLE_EQ(zm.GetMaxX(), expected.MaxX);
  EXPECT_DOUBLE_EQ(zm.GetMaxY(), expected.MaxY);
  // The easternmost node in use is 27, at X -347973.572. A missing node read as (0, 0) would pull
  // the limit up to 0.
  EXPECT_LT(zm.GetMaxX(), -300000) << "no corner at (0, 0)";

  zm.SetMap200(16);
  EXPECT_EQ(zm.FMap200, 16);
  EXPECT_EQ(zm.GetMapName(), "16");
  zm.SetMap100(1);
  EXPECT_EQ(zm.FMap100, 0) << "a sheet without corners has no quarters";
  // Between nodes 16, 26 and 27, where sheet 16 would lie.
  const auto& n16 = nodeTable().at(16);
  const auto& n26 = nodeTable().at(26);
  const auto& n27 = nodeTable().at(27);
  // The mean of three corners lies inside their triangle, and so inside any convex sheet built on
  // them.
  const double x = -(n16.second + n26.second + n27.second) / 3;
  const double y = -(n16.first + n26.first + n27.first) / 3;
  zm.SetScale(200000);
  EXPECT_EQ(zm.GetNameByCoords(x, y), "");
}

// The grid drawn over the whole country at 1:5 000 000 (the 1:200 000
// sheets only), and at 1:300 000 down to the 1:10 000 cells.
class NationalSheetsDrawing : public NationalSheets {
protected:
  // The bitmap goes in before the projection is set, because the projection is worked out from the
  // device's page. The picture belongs to the caller and is detached at the end, before the device
  // goes out of scope.
  void draw(TBitmap& picture, TMapsZM& zm, TDoubleCoord centre, double scale) {
    picture.Clear(clWhite);
    TBitmapDevice device;
    device.SetBitmap(&picture);
    device.GetProjection()->ChangeProjection(centre, scale, device.GetPage());
    TInterpretZM interpret;
    interpret.Reset(&device);
    interpret.SetInput(&zm);
    interpret.DoIt();
    interpret.Close();
    device.SetBitmap(nullptr);
  }
};

TEST_F(NationalSheetsDrawing, TheCountryAtOneToFiveMillion) {
  TMapsZM zm;
  zm.FScale = 10000;
  zm.FColor = clBlue;
  TBitmap picture(560, 330);
  draw(picture, zm, {zm.GetCenterX(), zm.GetCenterY()}, 5000000);
  // 35 is the last sheet with corners. Code that needs the cursor's sheet after drawing must
  // select it again.
  EXPECT_EQ(zm.FMap200, 35) << "drawing moves the cursor";
  test::ExpectGoldenPicture(picture, "national_sheets_5m.png");
}

TEST_F(NationalSheetsDrawing, CellsAtOneToThreeHundredThousand) {
  TMapsZM zm;
  zm.FScale = 10000;
  zm.FColor = clRed;
  // Near node 12, where four 1:200 000 sheets meet.
  const TDoubleCoord node12{-816140.335, -999206.329};
  TBitmap picture(300, 200);
  draw(picture, zm, node12, 300000);
  test::ExpectGoldenPicture(picture, "national_sheets_300k.png");

  // The cursor's own scale limits how deep the grid goes, even where the drawing scale has room
  // for finer cells.
  zm.FScale = 200000;
  TBitmap only200(300, 200);
  draw(only200, zm, node12, 300000);
  // The limit is 1000 of the 60000 pixels: about 500 for one line across the width and one down
  // the height, doubled for slant.
  int drawn = 0;
  for (int y = 0; y < only200.Height(); ++y)
    for (int x = 0; x < only200.Width(); ++x) drawn += only200.Pixel(x, y) != clWhite;
  EXPECT_GT(drawn, 0);
  EXPECT_LT(drawn, 2 * (300 + 200)) << "a cursor at 1:200 000 draws the two sheet lines alone";
}

TEST_F(NationalSheets, MapSpaceScaleAngleAndCursorCopy) {
  auto* space = new TZMSpace;
  // Scales are rounded to whole numbers with halves going to the even neighbour: 12500.5 falls to
  // 12500 while 12501.5 rises to 12502.
  const struct {
    double value;
    double expected;
  } scales[] = {{12500.5, 12500}, {12501.5, 12502}, {10000.4, 10000}, {-0.5, 0}};
  for (const auto& c : scales) {
    SetPropStringByName(space, "Scale", FloatToStrGeneral(c.value));
    EXPECT_EQ(space->GetScale(), c.expected) << c.value;
  }
  TMapsZM source;
  source.SetMapName("12-34-05");
  source.FColor = clGreen;
  source.FPenWidth = 2;
  // The space keeps a cursor of its own, named ZM, which takes over the sheet and the colour. The
  // source is a local here and stays the caller's.
  space->SetZM(&source);
  TMapsZM* own = space->GetZM();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->GetName(), "ZM");
  EXPECT_EQ(own->GetMapName(), "12-34-05");
  EXPECT_EQ(own->FColor, clGreen);
  EXPECT_DOUBLE_EQ(space->GetAngle(), source.GetAngle());
  EXPECT_DOUBLE_EQ(space->GetRAngle(), -source.GetAngle());
  // Passing null neither removes nor replaces the cursor already held.
  space->SetZM(nullptr);
  EXPECT_EQ(space->GetZM(), own);
  EXPECT_EQ(space->Count(), 1);
  delete space;
}

} // namespace
} // namespace kuv
