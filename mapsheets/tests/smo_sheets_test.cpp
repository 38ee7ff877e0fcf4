// The SMO sheet classes: their places in the class tree, their scales and published fields.
#include "mapsheets/sheets/smo_sheets.h"

#include "geometry/register_classes.h"
#include "mapsheets/register_classes.h"
#include "model/class_registry.h"
#include "model/property_access.h"
#include "model/register_classes.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

TEST(SmoSheets, ClassTreeAndScales) {
  // The classes must be registered before CreateElementByClassName and GetRegisteredClass can find
  // them by name.
  RegisterModelClasses();
  RegisterGeometryClasses();
  RegisterMapsheetsClasses();
  struct Case {
    const char* className;
    const char* parent;
    const char* scale;
  };
  // Coarser sheets derive from finer ones, from TSMO_2 up to TSMO; TSMO_25 branches off at TSMO_5
  // and is no ancestor of TSMO_50. A class test for a fine sheet therefore matches coarser ones as
  // well.
  const Case cases[] = {
      {"TMapSpace", "TSpaceTree", "0"}, {"TSMO_2", "TMapSpace", "2000"},
      {"TSMO_5", "TSMO_2", "5000"},     {"TSMO_10", "TSMO_5", "10000"},
      {"TSMO_25", "TSMO_5", "25000"},   {"TSMO_50", "TSMO_10", "50000"},
      {"TSMO", "TSMO_50", "50000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className);
    TElement* sheet = CreateElementByClassName(c.className);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->ClassType()->Parent(), GetRegisteredClass(c.parent));
    EXPECT_EQ(GetPropStringByName(sheet, "Scale"), c.scale);
    SetPropStringByName(sheet, "Scale", "7");
    EXPECT_EQ(GetPropStringByName(sheet, "Scale"), c.scale); // writes are ignored
    delete sheet;
  }
}

TEST(SmoSheets, DetailSheetsAreChildrenAndKeepTheirPlace) {
  RegisterModelClasses();
  RegisterGeometryClasses();
  RegisterMapsheetsClasses();
  auto* sheet = new TSMO_10;
  sheet->SetName("Benešov 3-4");
  sheet->SetByDoubleRect({-700000, -1100000, -695000, -1096000});
  auto* detail = new TSMO_5;
  // The fields are written as text through the published properties and read back through the
  // typed getters, so both ways must reach the same value.
  SetPropStringByName(detail, "Col", "3");
  SetPropStringByName(detail, "Row", "4");
  SetPropStringByName(detail, "Zkratka", "BN");
  sheet->AddElement(detail);
  EXPECT_EQ(detail->GetCol(), 3);
  EXPECT_EQ(detail->GetRow(), 4);
  EXPECT_EQ(detail->GetZkratka(), "BN");
  // The search accepts derived classes: asked for TSMO_2, it finds the TSMO_5 child, which
  // descends from it.
  EXPECT_EQ(sheet->FindElementClass(&TSMO_2::StaticClass()), detail);
  // The parent owns the added child, so detail is not deleted on its own.
  delete sheet;
}

} // namespace
} // namespace kuv
