// The stable-cadastre sheets: local extents and the sheet of a local point.
#include "mapsheets/sheets/cadastre_sheets.h"

#include "geometry/register_classes.h"
#include "mapsheets/register_classes.h"
#include "model/class_registry.h"
#include "model/property_access.h"
#include "model/register_classes.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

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
  TMap_SK* sheet = cadastreSheet(2, 12, 23);
  sheet->FKlad_Code = 1;
  EXPECT_EQ(sheet->GetName(), "ZS-XII-23");
  EXPECT_NEAR(sheet->GetMinY_SK(), 75859.36, 1e-6);
  EXPECT_NEAR(sheet->GetMaxY_SK(), 83445.296, 1e-6);
  EXPECT_NEAR(sheet->GetMinX_SK(), -91031.232, 1e-6);
  EXPECT_NEAR(sheet->GetMaxX_SK(), -83445.296, 1e-6);
  EXPECT_EQ(GetPropStringByName(sheet, "Column_Text"), "XII");
  sheet->FQuadrant = 4;
  EXPECT_NEAR(sheet->GetMinX_SK(), 83445.296, 1e-6);
  sheet->FQuadrant = 0;
  EXPECT_EQ(sheet->GetMinX_SK(), 0);
  EXPECT_EQ(sheet->GetName(), "?-XII-23");
  delete sheet;
}

// A set of 2 x 2 sheets in quadrant 1 (columns 1, 2; rows 44, 45 of the
// base 45) and one sheet of quadrant 2, added out of order.
TMaps_SK* cadastreSheetSet() {
  auto* set = new TMaps_SK;
  set->FKlad_Code = 3;
  const int32_t places[][3] = {{1, 2, 45}, {2, 1, 45}, {1, 1, 45}, {1, 2, 44}, {1, 1, 44}};
  for (const auto& p : places) {
    TMap_SK* sheet = cadastreSheet(p[0], p[1], p[2]);
    sheet->FX1 = p[1] * 10;
    SetPropObjectByName(set, "NextMap", sheet);
  }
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
  for (int i = 0; i < 8; ++i) SetPropStringByName(sheet, names[i], values[i]);
  sheet->Update();
  EXPECT_EQ(sheet->GetMinX(), -30); // X4
  EXPECT_EQ(sheet->GetMinY(), -20); // Y3
  EXPECT_EQ(sheet->GetMaxX(), -2);  // X2
  EXPECT_EQ(sheet->GetMaxY(), -1);  // Y1
  delete sheet;
}

} // namespace
} // namespace kuv
