// The forest units: colour and symbol codes by name, and how area parts are gathered.
#include "forest/forest_areas.h"
#include "forest/forest_units.h"

#include "forest/register_classes.h"
#include "geometry/composite_geometries.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/class_registry.h"
#include "model/register_classes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kuv {
namespace {

// Checks what the forest unit classes share and where they differ. Units are created by class
// name, as a stored file or script would name them, and then handled through the common base
// Tgis_ForestUnit. The tests cover the two codes set by property name, what a second area does to
// the geometry, and which classes are registered and derived from which. The tests delete the
// units they create.
class ForestUnitsTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterForestClasses();
  }
};

// Three corners make a triangle that spans x to x + 10, which is enough for counting parts and
// reading extents.
TAreaElement* square(double x) {
  auto* area = new TAreaElement;
  area->AddXY(x, 0);
  area->AddXY(x + 10, 0);
  area->AddXY(x + 10, 10);
  return area;
}

TEST_F(ForestUnitsTest, EveryUnitCarriesColourAndSymbolCodes) {
  for (const char* name :
       {"Tgis_ForestUnit", "Tgis_LS", "Tgis_Oddeleni", "Tgis_Porost", "Tgis_PorostniSkupina",
        "Tgis_UserAreaElement", "TTEZPlocha", "TSRFPlocha", "Tgis_LT"}) {
    auto* unit = As<Tgis_ForestUnit>(CreateElementByClassName(name));
    ASSERT_NE(unit, nullptr) << name;
    unit->SetPropertyStringByName("Barva", "100000");
    unit->SetPropertyStringByName("Znacka", "1234");
    // The text written under the property name arrives as a number in the field.
    EXPECT_EQ(unit->FBarva, 100000) << name;
    EXPECT_EQ(unit->GetPropertyStringByName("Znacka"), "1234") << name;
    delete unit;
  }
}

TEST_F(ForestUnitsTest, SecondAreaGathersPartsExceptOnUserAreas) {
  // TTEZPlocha differs here from Tgis_PorostniSkupina, the class it derives from: the group
  // gathers its areas, the derived class does not.
  struct Case {
    const char* unit;
    bool gathers;
  };
  for (const Case& c : std::vector<Case>{{"Tgis_Porost", true},
                                         {"TSRFPlocha", true},
                                         {"Tgis_PorostniSkupina", true},
                                         {"Tgis_UserAreaElement", false},
                                         {"TTEZPlocha", false}}) {
    auto* unit = As<Tgis_ForestUnit>(CreateElementByClassName(c.unit));
    ASSERT_NE(unit, nullptr) << c.unit;
    unit->AddGeometry(square(0));
    TAreaElement* second = square(20);
    unit->AddGeometry(second);
    if (c.gathers) {
      auto* multi = As<TMultiAreaElement>(unit->GetGeometry());
      ASSERT_NE(multi, nullptr) << c.unit;
      EXPECT_EQ(multi->Count(), 2) << c.unit;
      // The parts span 0 to 10 and 20 to 30, so the extent must reach the end of the second.
      EXPECT_EQ(unit->GetMaxX(), 30) << c.unit;
    } else {
      // Here the second area takes the place of the first.
      EXPECT_EQ(unit->GetGeometry(), second) << c.unit;
    }
    delete unit;
  }
}

TEST_F(ForestUnitsTest, AbstractBasesAreNotRegistered) {
  // The bases have class information, used below, but cannot be found by name.
  EXPECT_EQ(GetRegisteredClass("Tgis_ItemsForestUnit"), nullptr);
  EXPECT_EQ(GetRegisteredClass("Tgis_CisloForestUnit"), nullptr);
  EXPECT_TRUE(Tgis_LS::StaticClass().InheritsFrom(&Tgis_CisloForestUnit::StaticClass()));
  EXPECT_TRUE(Tgis_Porost::StaticClass().InheritsFrom(&Tgis_ItemsForestUnit::StaticClass()));
  EXPECT_TRUE(TTEZPlocha::StaticClass().InheritsFrom(&Tgis_PorostniSkupina::StaticClass()));
  // TSRFPlocha is a forest unit but not a stand group, so code that handles stand groups by class
  // does not meet it.
  EXPECT_FALSE(TSRFPlocha::StaticClass().InheritsFrom(&Tgis_PorostniSkupina::StaticClass()));
}

} // namespace
} // namespace kuv
