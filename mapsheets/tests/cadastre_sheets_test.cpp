// The stable-cadastre sheets: local extents and the sheet of a local point.
#include "mapsheets/sheets/cadastre_sheets.h"

#include "drawing/bitmap_devices.h"
#include "drawing/page.h"
#include "drawing/register_classes.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "mapsheets/register_classes.h"
#include "model/class_registry.h"
#include "model/element_store.h"
#include "model/element_store_values.h"
#include "model/property_access.h"
#include "model/register_classes.h"
#include "platform/graphics/bitmap.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

// Sets the numbers alone and leaves the corners to the caller, who also owns the sheet unless it
// is handed to a set.
TMap_SK* cadastreSheet(int32_t quadrant, int32_t column, int32_t row) {
  auto* sheet = new TMap_SK;
  sheet->FQuadrant = quadrant;
  sheet->FColumn = column;
  sheet->FRow = row;
  return sheet;
}

TEST(CadastreSheets, LocalExtentAndName) {
  RegisterModelClasses();
  RegisterGeometryClasses();
  RegisterMapsheetsClasses();
  // The sheet side is 7585.936. Column 12 spans 11 to 12 sides from the origin, so 83445.296 to
  // 91031.232, negative in quadrant 2. Row 23 spans 10 to 11 sides, because rows under code 1
  // count down from 33: 33 - 23 = 10.
  TMap_SK* sheet = cadastreSheet(2, 12, 23);
  sheet->FKlad_Code = 1;
  EXPECT_EQ(sheet->GetName(), "ZS-XII-23");
  EXPECT_NEAR(sheet->GetMinY_SK(), 75859.36, 1e-6);
  EXPECT_NEAR(sheet->GetMaxY_SK(), 83445.296, 1e-6);
  EXPECT_NEAR(sheet->GetMinX_SK(), -91031.232, 1e-6);
  EXPECT_NEAR(sheet->GetMaxX_SK(), -83445.296, 1e-6);
  EXPECT_EQ(GetPropStringByName(sheet, "Column_Text"), "XII");
  sheet->FQuadrant = 4;
  // In quadrant 4 x is positive, so the minimum is now the edge nearer the origin, 11 sides away.
  EXPECT_NEAR(sheet->GetMinX_SK(), 83445.296, 1e-6);
  // Quadrant 0 stands for an unknown one: the extent falls back to 0 and the name shows a question
  // mark, while column and row stay readable.
  sheet->FQuadrant = 0;
  EXPECT_EQ(sheet->GetMinX_SK(), 0);
  EXPECT_EQ(sheet->GetName(), "?-XII-23");
  delete sheet;
}

// A set of 2 x 2 sheets in quadrant 1 (columns 1, 2; rows 44, 45 of the
// base 45) and one sheet of quadrant 2, added out of order.
TMaps_SK* cadastreSheetSet() {
  auto* set = new TMaps_SK;
  // The sheets are created without this code; SheetOfALocalPoint expects the ones it finds to
  // carry the set's 3.
  set->FKlad_Code = 3;
  const int32_t places[][3] = {{1, 2, 45}, {2, 1, 45}, {1, 1, 45}, {1, 2, 44}, {1, 1, 44}};
  for (const auto& p : places) {
    TMap_SK* sheet = cadastreSheet(p[0], p[1], p[2]);
    sheet->FX1 = p[1] * 10;
    SetPropObjectByName(set, "NextMap", sheet);
  }
  // Sorting comes after the last sheet is added, as the places above are deliberately out of
  // order.
  SetPropStringByName(set, "Sort", "1");
  return set;
}

TEST(CadastreSheets, SheetOfALocalPoint) {
  RegisterModelClasses();
  RegisterGeometryClasses();
  RegisterMapsheetsClasses();
  TMaps_SK* set = cadastreSheetSet();
  const double side = kSheetSide_SK;
  struct Case {
    const char* what;
    double x, y;
    const char* sheet; // nullptr: none
  };
  // Trace of "inside VS-II-45": x is 1.5 sides, one whole side, so column 2; y is 0.5 sides, no
  // whole side, so row 45 - 0. At y 1.5 sides the row is 45 - 1 = 44. An upper edge belongs to the
  // next sheet, hence the 1e-9 taken off at corners, and 1e300 must give no sheet although no
  // 32-bit column number could hold it.
  const Case cases[] = {
      {"corner 4 of VS-I-45", 0, 0, "VS-I-45"},
      {"corner 1 of VS-I-45", 0, side - 1e-9, "VS-I-45"},
      {"inside VS-II-45", side * 1.5, side * 0.5, "VS-II-45"},
      {"corner 3 of VS-II-45", side * 2 - 1e-9, 0, "VS-II-45"},
      {"row 44", side * 0.5, side * 1.5, "VS-I-44"},
      {"edge between columns is the eastern sheet's", side, side * 0.5, "VS-II-45"},
      {"quadrant 2", -side * 0.5, side * 0.5, "ZS-I-45"},
      {"beyond the last column", side * 2.5, side * 0.5, nullptr},
      {"north of the first row", side * 0.5, side * 2.5, nullptr},
      {"quadrant without sheets", -side * 0.5, -side * 0.5, nullptr},
      {"far away", 1e300, -1e300, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Forgets the sheet of the previous case, so that each point goes through the full search. The
    // remembered sheet would otherwise win on a shared edge, as the end of this test shows.
    set->SetActualMap(nullptr);
    TMap_SK* found = set->GetMapByXY_SK(c.x, c.y);
    if (!c.sheet) {
      EXPECT_EQ(found, nullptr);
      EXPECT_EQ(set->GetActualMap(), nullptr);
      continue;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetName(), c.sheet);
    EXPECT_EQ(found->FKlad_Code, 3);
    EXPECT_EQ(set->GetActualMap(), found);
  }
  // A cached sheet that holds the point (here on its shared edge) is kept.
  set->SetActualMap(nullptr);
  // This search leaves the western sheet as the actual one. The next point lies on the edge that
  // the table above gives to VS-II-45, yet the remembered sheet answers first because its extent
  // includes the edge.
  TMap_SK* west = set->GetMapByXY_SK(side * 0.5, side * 0.5);
  EXPECT_EQ(set->GetMapByXY_SK(side, side * 0.5), west);
  delete set;
}

TEST(CadastreSheets, CornersAndUpdate) {
  RegisterModelClasses();
  RegisterGeometryClasses();
  RegisterMapsheetsClasses();
  TMap_SK* sheet = cadastreSheet(1, 1, 45);
  const char* names[] = {"X1", "Y1", "X2", "Y2", "X3", "Y3", "X4", "Y4"};
  const char* values[] = {"-10", "-1", "-2", "-3", "-4", "-20", "-30", "-5"};
  // The values are chosen so that each extreme comes from a different corner: X runs over -10, -2,
  // -4, -30 and Y over -1, -3, -20, -5. A box built from two opposite corners would fail.
  for (int i = 0; i < 8; ++i) SetPropStringByName(sheet, names[i], values[i]);
  // The corners were written one by one as text properties; the extent is expected after this
  // call.
  sheet->Update();
  EXPECT_EQ(sheet->GetMinX(), -30); // X4
  EXPECT_EQ(sheet->GetMinY(), -20); // Y3
  EXPECT_EQ(sheet->GetMaxX(), -2);  // X2
  EXPECT_EQ(sheet->GetMaxY(), -1);  // Y1
  delete sheet;
}

TEST(CadastreSheets, NameWrittenAndRead) {
  RegisterModelClasses();
  RegisterGeometryClasses();
  RegisterMapsheetsClasses();
  TMap_SK* sheet = cadastreSheet(1, 12, 23);
  EXPECT_EQ(sheet->GetName(), "VS-XII-23");
  EXPECT_EQ(GetPropStringByName(sheet, "FullName"), "VS-XII-23");
  // One sheet is reused for all names, so a part absent from a name must be set back to 0 rather
  // than keep the value of the case before. Spaces and case do not matter, an unreadable part
  // counts as 0, and a zero section is left out of the full name.
  const struct {
    const char* name;
    int32_t quadrant, column, row, section;
    const char* fullName;
  } cases[] = {
      {"ZJ-IV-7-5", 3, 4, 7, 5, "ZJ-IV-7-5"}, {" zs - xii - 23 ", 2, 12, 23, 0, "ZS-XII-23"},
      {"VJ-II", 4, 2, 0, 0, "VJ-II-0"},       {"VS", 1, 0, 0, 0, "VS-?-0"},
      {"QQ-III-x-y", 0, 3, 0, 0, "?-III-0"},
  };
  for (const auto& c : cases) {
    SetPropStringByName(sheet, "FullName", c.name);
    EXPECT_EQ(sheet->FQuadrant, c.quadrant) << c.name;
    EXPECT_EQ(sheet->FColumn, c.column) << c.name;
    EXPECT_EQ(sheet->FRow, c.row) << c.name;
    EXPECT_EQ(sheet->FSection, c.section) << c.name;
    EXPECT_EQ(sheet->GetFullName(), c.fullName) << c.name;
  }
  // Each of these properties changes its own number. The row stays 0 from the last case above,
  // which is why the name ends in 0.
  SetPropStringByName(sheet, "Quadrant_Text", "vj");
  SetPropStringByName(sheet, "Column_Text", "xiv");
  EXPECT_EQ(sheet->GetName(), "VJ-XIV-0");
  delete sheet;
}

TEST(CadastreSheets, LocalPointOfCodeOne) {
  RegisterModelClasses();
  RegisterGeometryClasses();
  RegisterMapsheetsClasses();
  TMaps_SK set;
  set.FKlad_Code = 1;
  // The section starts at 9 to show that the call overwrites it. The set is empty: the numbers
  // come from the point alone. 90000 / 7585.936 is 11.86, so column 12; 80000 / 7585.936 is 10.55,
  // so row 33 - 10 = 23.
  int32_t q = 0, c = 0, r = 0, s = 9;
  EXPECT_TRUE(set.GetQCRSByXY_SK(-90000, 80000, q, c, r, s));
  EXPECT_EQ(q, 2);
  EXPECT_EQ(c, 12);
  EXPECT_EQ(r, 23);
  EXPECT_EQ(s, 0);
}

// An axis-parallel sheet of 400 x 500, north-west corner at (-1000, -2000).
TMap_SK* squareSheet() {
  TMap_SK* sheet = cadastreSheet(1, 12, 23);
  // Corners run clockwise from the north-west: 1 north-west, 2 north-east, 3 south-east, 4
  // south-west. The section tests depend on this order.
  sheet->FX1 = -1000, sheet->FY1 = -2000;
  sheet->FX2 = -600, sheet->FY2 = -2000;
  sheet->FX3 = -600, sheet->FY3 = -2500;
  sheet->FX4 = -1000, sheet->FY4 = -2500;
  sheet->Update();
  return sheet;
}

TEST(CadastreSheets, SectionsAsSheetsAndOfAPoint) {
  RegisterModelClasses();
  RegisterGeometryClasses();
  RegisterMapsheetsClasses();
  TMap_SK* sheet = squareSheet();
  // Sections are numbered row by row from the north-west, 4 across and 5 down, here 100 x 100
  // each. Section 20 has index 19, which is column 19 % 4 = 3 and row 19 / 4 = 4, the south-east
  // corner.
  TMap_SK* first = sheet->CreateSection(1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetFullName(), "VS-XII-23-1");
  EXPECT_EQ(first->GetMinX(), -1000);
  EXPECT_EQ(first->GetMaxX(), -900);
  EXPECT_EQ(first->GetMaxY(), -2000);
  EXPECT_EQ(first->GetMinY(), -2100);
  TMap_SK* last = sheet->CreateSection(20);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->GetMinX(), -700);
  EXPECT_EQ(last->GetMaxX(), -600);
  EXPECT_EQ(last->GetMinY(), -2500);
  EXPECT_EQ(last->GetMaxY(), -2400);
  // Numbers outside 1 to 20 give no sheet.
  EXPECT_EQ(sheet->CreateSection(21), nullptr);
  EXPECT_EQ(sheet->CreateSection(0), nullptr);
  // A section is a separate sheet that belongs to the caller.
  delete first;
  delete last;

  // A point on an inner line goes to the section east or south of it: x -900 closes section 1 but
  // opens 2, and y -2100 opens 5. Outside the sheet the number is 0.
  const struct {
    double x, y;
    int32_t section;
  } points[] = {
      {-999, -2001, 1}, {-601, -2499, 20}, {-900, -2050, 2}, // on the first column line
      {-950, -2100, 5},                                      // on the first row line
      {-550, -2050, 0},                                      // east of the sheet
  };
  for (const auto& p : points) {
    // The answer is stored in the sheet's own FSection, replacing the number left by the previous
    // point.
    sheet->SectionByXY(p.x, p.y);
    EXPECT_EQ(sheet->FSection, p.section) << p.x << " " << p.y;
  }
  EXPECT_TRUE(sheet->IsHitByXY(-1000, -2250, 0)) << "the edge belongs to the sheet";
  EXPECT_FALSE(sheet->IsHitByXY(-1000.001, -2250, 0));
  EXPECT_FALSE(sheet->IsHit(nullptr, 0));
  delete sheet;
}

TEST(CadastreSheets, CornersFromAPolygon) {
  RegisterModelClasses();
  RegisterGeometryClasses();
  RegisterMapsheetsClasses();
  TMap_SK* sheet = cadastreSheet(1, 1, 1);
  auto* area = new TAreaElement;
  // Five points, the last repeating the first, fill corners 1 to 4 in ring order. The shape is
  // slightly skewed so that swapped corners would show.
  for (auto [x, y] : {std::pair{-990.0, -2000.0},
                      {-600.0, -2010.0},
                      {-610.0, -2500.0},
                      {-1000.0, -2490.0},
                      {-990.0, -2000.0}})
    area->AddXY(x, y);
  SetPropObjectByName(sheet, "ByGeometry", area);
  EXPECT_EQ(sheet->FX1, -990);
  EXPECT_EQ(sheet->FY2, -2010);
  EXPECT_EQ(sheet->FX3, -610);
  EXPECT_EQ(sheet->FY4, -2490);
  // The extent already follows the new corners, without a call to Update() here.
  EXPECT_EQ(sheet->GetMinX(), -1000);
  EXPECT_EQ(sheet->GetMaxY(), -2000);
  TPointElement point;
  SetPropObjectByName(sheet, "ByGeometry", &point);
  EXPECT_EQ(sheet->FX1, -990) << "no polygon, no change";
  // The sheet took the coordinates and not the polygon, which stays with the test.
  DestroyElement(area);
  delete sheet;
}

// Sheets are found by their numbers, not by their places in the lists: a
// column of rows 20, 21 and 23 has no row 22.
TEST(CadastreSheets, SheetByNumbersWithAGapInTheRows) {
  RegisterModelClasses();
  RegisterGeometryClasses();
  RegisterMapsheetsClasses();
  auto* set = new TMaps_SK;
  set->FKlad_Code = 1;
  for (int32_t row : {23, 20, 21}) set->SetNextMap(cadastreSheet(2, 12, row));
  set->SetNextMap(cadastreSheet(4, 3, 5));
  set->SetSort(true);
  const struct {
    int32_t q, c, r;
    // Row 22 is the telling case. Counted as an offset from row 20 it would be the third place in
    // the sorted column, which holds row 23, so a search by place would return the wrong sheet.
    const char* sheet;
  } cases[] = {{2, 12, 20, "ZS-XII-20"}, {2, 12, 21, "ZS-XII-21"}, {2, 12, 22, nullptr},
               {2, 12, 23, "ZS-XII-23"}, {2, 12, 24, nullptr},     {2, 11, 20, nullptr},
               {3, 12, 20, nullptr},     {4, 3, 5, "VJ-III-5"},    {1, 1, 1, nullptr}};
  for (const auto& c : cases) {
    // The last argument is a section number, which the search writes into the sheet it finds.
    TMap_SK* found = set->GetMapByQXRS(c.q, c.c, c.r, 7);
    if (!c.sheet) {
      EXPECT_EQ(found, nullptr) << c.q << " " << c.c << " " << c.r;
      // The case before may have left a found sheet, so a miss has to clear the actual map as
      // well.
      EXPECT_EQ(set->GetActualMap(), nullptr);
      continue;
    }
    ASSERT_NE(found, nullptr) << c.sheet;
    EXPECT_EQ(found->GetName(), c.sheet);
    EXPECT_EQ(found->FSection, 7);
    EXPECT_EQ(set->GetActualMap(), found);
  }
  SetPropStringByName(set, "FindMapName", "zs-xii-21-3");
  ASSERT_NE(set->GetActualMap(), nullptr);
  EXPECT_EQ(set->GetActualMap()->GetFullName(), "ZS-XII-21-3");
  // Without a row the name reads as row 0, which no sheet has. The failed search also drops the
  // sheet found just before.
  EXPECT_EQ(set->GetMapByName("ZS-XII"), nullptr);
  EXPECT_EQ(set->GetActualMap(), nullptr);
  // This sheet still holds section 7 from the loop; a name without a section must set it back to
  // 0.
  set->GetMapByName("ZS-XII-23");
  EXPECT_EQ(set->GetActualMap()->FSection, 0);
  SetPropStringByName(set, "ResetSections", "True");
  set->SetActualMap(nullptr);
  EXPECT_EQ(set->GetMapByQXRS(2, 12, 21, 0)->FSection, 0);
  delete set;
}

TEST(CadastreSheets, SheetOfAModelPointIsCached) {
  RegisterModelClasses();
  RegisterGeometryClasses();
  RegisterMapsheetsClasses();
  auto* set = new TMaps_SK;
  TMap_SK* sheet = squareSheet();
  TMap_SK* east = squareSheet();
  east->FColumn = 11;
  // The corners move 400 east, to -600 up to -200, after squareSheet() has already computed the
  // extent. UpdateAll below brings both the sheet's and the set's extent up to date.
  for (double* x : {&east->FX1, &east->FX2, &east->FX3, &east->FX4}) *x += 400;
  set->SetNextMap(sheet);
  set->SetNextMap(east);
  SetPropStringByName(set, "UpdateAll", "True");
  EXPECT_EQ(set->GetMinX(), -1000);
  EXPECT_EQ(set->GetMaxX(), -200);
  // With this on, a search by coordinates also works out the section of the point.
  set->FSections = true;
  // FindX and FindY are stored first; setting FindMapXY then starts the search. The point is 101
  // east and 1 south of the corner, so second column, first row: section 2.
  SetPropStringByName(set, "FindX", "-899");
  SetPropStringByName(set, "FindY", "-2001");
  SetPropStringByName(set, "FindMapXY", "True");
  EXPECT_EQ(set->GetActualMap(), sheet);
  EXPECT_EQ(sheet->FSection, 2);
  // The second point of the same sheet is answered by the cached sheet,
  // even after the sheet is taken out of its column.
  As<TEntity>(As<TEntity>(set->At(0))->At(0))->RemoveElement(sheet);
  EXPECT_EQ(set->GetMapByXY(-999, -2499), sheet);
  // 1 east and 499 south of the corner is the first column and the fifth row: 4 * 4 + 1 = 17.
  EXPECT_EQ(sheet->FSection, 17);
  // This point is outside the remembered sheet, so the set has to search its columns again.
  EXPECT_EQ(set->GetMapByXY(-300, -2200), east);
  EXPECT_EQ(set->GetMapByXY(-100, -2200), nullptr) << "outside the set's extent";
  EXPECT_EQ(set->GetActualMap(), nullptr);
  // Taken out of its column above, the sheet no longer goes with the set and is deleted
  // separately.
  delete sheet;
  delete set;
}

TEST(CadastreSheets, SheetWithSectionSavedAndRead) {
  RegisterModelClasses();
  RegisterGeometryClasses();
  RegisterMapsheetsClasses();
  TMap_SK* sheet = squareSheet();
  // A section other than 0 appears in the full name, so the one comparison below covers quadrant,
  // column, row and section.
  sheet->FSection = 5;
  sheet->FKlad_Code = 2;
  TStringSink sink;
  TElementStoreWriter writer;
  writer.Write(sheet, sink);
  TElementStoreReader reader;
  auto* read = As<TMap_SK>(reader.Load(sink.Bytes, "sheet.nel"));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetFullName(), "VS-XII-23-5");
  EXPECT_EQ(read->FKlad_Code, 2);
  EXPECT_EQ(read->FX3, -600);
  delete read;
  delete sheet;
}

TEST(CadastreSheets, DrawnSheetsSectionsAndTheFoundSheet) {
  RegisterModelClasses();
  RegisterGeometryClasses();
  RegisterDrawingClasses();
  RegisterMapsheetsClasses();
  auto* set = new TMaps_SK;
  TMap_SK* sheet = squareSheet();
  set->SetNextMap(sheet);
  set->SetUpdateAll(true);
  // The search is needed for its effect: it makes the sheet the actual one, which the drawing
  // fills in red.
  set->GetMapByXY(-800, -2250);
  // Counts exact matches, so a pixel of a blended colour would not be included.
  auto countColour = [](const TBitmap& picture, TColor colour) {
    int n = 0;
    for (int y = 0; y < picture.Height(); ++y)
      for (int x = 0; x < picture.Width(); ++x) n += picture.Pixel(x, y) == colour;
    return n;
  };
  for (bool noSelect : {false, true}) {
    TBitmap picture(120, 120);
    picture.Clear(clWhite);
    TBitmapDevice device;
    device.SetBitmap(&picture);
    // The scale makes one pixel 5 metres, so the 400 x 500 sheet takes 80 x 100 pixels in the
    // middle of the 120 x 120 picture. Its outline is about 360 pixels and its area 8000, so the
    // limits of 300 and 4000 leave room for lines drawn over one another.
    device.GetProjection()->ChangeProjection({-800, -2250}, device.GetPage()->GetHRes() * 5,
                                             device.GetPage());
    TInterpretMap_SK interpret;
    interpret.FShowSections = true;
    interpret.FColor = clBlue;
    interpret.FSectionsColor = clGreen;
    interpret.FNoSelect = noSelect;
    interpret.Reset(&device);
    interpret.SetInput(set);
    interpret.DoIt();
    // The drawing is closed and the bitmap taken from the device before the pixels are counted.
    interpret.Close();
    device.SetBitmap(nullptr);
    EXPECT_GT(countColour(picture, clBlue), 300) << "the outline, 80 x 100 pixels";
    EXPECT_GT(countColour(picture, clGreen), 0) << "the section lines";
    if (noSelect)
      EXPECT_EQ(countColour(picture, clRed), 0);
    else
      EXPECT_GT(countColour(picture, clRed), 4000) << "the found sheet filled";
  }
  delete set;
}

} // namespace
} // namespace kuv
