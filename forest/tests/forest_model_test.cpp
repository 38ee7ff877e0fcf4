// The forest model's navigator (the chain of current units), extents and the frame selector.
#include "forest/forest_model.h"

#include "editing/register_classes.h"
#include "forest/forest_model_selector.h"
#include "forest/forest_units.h"
#include "forest/register_classes.h"
#include "geometry/composite_geometries.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/class_registry.h"
#include "model/register_classes.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

class ForestModelTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterForestClasses();
  }
  // Unit 1, district 1, compartment 7, sub-compartment A, stand 1, group 1.
  Tgis_PorostniSkupina* Path(int lhc = 1, int ls = 1, int odd = 7, const char* dil = "A") {
    model.CreateLHCCislo(lhc);
    model.CreateLSCislo(ls);
    model.CreateOddeleniCislo(odd);
    model.CreateDilecName(dil);
    model.CreatePorostName("1");
    return As<Tgis_PorostniSkupina>(model.CreateSkupinaName("1"));
  }
  Tgis_ForestModel model;
};

TEST_F(ForestModelTest, CreateFindsOrCreatesInTheCurrentUnitAndClearsBelow) {
  Tgis_PorostniSkupina* group = Path();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(model.GetActualSkupina(), group);
  EXPECT_EQ(model.GetLHC_Cislo(), 1);
  // The same path again finds the same units.
  EXPECT_EQ(Path(), group);
  EXPECT_EQ(model.Count(), 1);
  // Names compare without regard to case; the chain below is kept.
  EXPECT_EQ(model.CreateDilecName("a"), model.GetActualDilec());
  EXPECT_EQ(model.GetActualSkupina(), group);
  // A new compartment clears the levels below it.
  model.CreateOddeleniCislo(8);
  EXPECT_EQ(model.GetActualDilec(), nullptr);
  EXPECT_EQ(model.GetActualSkupina(), nullptr);
  EXPECT_EQ(model.CreatePorostName("1"), nullptr); // no current sub-compartment
  // A compartment held by another district is found there when no
  // district is current.
  model.CreateLSCislo(2);
  model.CreateOddeleniCislo(9);
  model.SetActualLS(nullptr);
  EXPECT_NE(model.GetOddeleniCislo(7), nullptr);
  EXPECT_EQ(model.GetActualLS()->GetCislo(), 1);
  EXPECT_EQ(model.GetOddeleniCislo(9), nullptr); // district 1 does not hold it
}

TEST_F(ForestModelTest, NothingIsCreatedWithoutTheLevelAbove) {
  EXPECT_EQ(model.CreateLSCislo(1), nullptr);
  EXPECT_EQ(model.CreateOddeleniCislo(1), nullptr);
  EXPECT_EQ(model.CreateDilecName("A"), nullptr);
  EXPECT_EQ(model.GetLHC_Cislo(), -1);
  EXPECT_EQ(model.GetDilec_Name(), "");
  model.SetLHC_Cislo(5);
  EXPECT_EQ(model.GetActualLHC(), nullptr);
  model.SetAutoCreate(true);
  model.SetLHC_Cislo(5);
  EXPECT_EQ(model.GetLHC_Cislo(), 5);
  // Scripts address a stand group by writing the selectors in order.
  for (auto [name, value] : {std::pair{"LS_Cislo", "2"},
                             {"Oddeleni_Cislo", "40"},
                             {"Dilec_Name", "c"},
                             {"Porost_Name", "1"},
                             {"Skupina_Name", "2b"}})
    model.SetPropertyStringByName(name, value);
  ASSERT_NE(model.GetActualSkupina(), nullptr);
  EXPECT_EQ(model.GetActualSkupina(), model.CreateSkupina(5, 2, 40, "C", "1", "2B"));
  EXPECT_EQ(model.GetPropertyStringByName("Oddeleni_Cislo"), "40");
}

TEST_F(ForestModelTest, NumberedUnitsReadTheirNameStrictly) {
  Tgis_Oddeleni odd;
  odd.SetName("12");
  EXPECT_EQ(odd.GetCislo(), 12);
  odd.SetName("12a");
  EXPECT_EQ(odd.GetName(), "12");
  Tgis_DilecCollection dilce;
  dilce.SetName("x");
  EXPECT_EQ(dilce.GetName(), "Dilce");
}

TEST_F(ForestModelTest, UpdateAllGathersExtentsAndTheSelectorFindsTheGroup) {
  auto square = [](double x0) {
    auto* area = new TAreaElement;
    for (auto [x, y] : {std::pair{x0, 0.0}, {x0 + 10, 0.0}, {x0 + 10, 10.0}, {x0, 10.0}})
      area->AddXY(x, y);
    return area;
  };
  Tgis_PorostniSkupina* first = Path();
  first->AddGeometry(square(0));
  Tgis_PorostniSkupina* second = Path(1, 1, 8, "B");
  second->AddGeometry(square(20));
  model.UpdateAllUnits();
  double x1, y1, x2, y2;
  model.GetExtent(x1, y1, x2, y2);
  EXPECT_DOUBLE_EQ(x1, 0);
  EXPECT_DOUBLE_EQ(x2, 30);
  EXPECT_EQ(model.StandGroupAt(5, 5), first);
  EXPECT_EQ(model.StandGroupAt(25, 5), second);
  EXPECT_EQ(model.StandGroupAt(15, 5), nullptr);

  TForestModelSelector selector;
  selector.SetForestModel(&model);
  selector.SetFrameClassName("Tgis_PorostniSkupina");
  selector.SetReferenceFrameClassName("Tgis_Oddeleni");
  selector.SetX(25);
  selector.SetY(5);
  selector.DoIt();
  EXPECT_EQ(selector.GetActualFrame(), second);
  ASSERT_NE(selector.GetActualReferenceFrame(), nullptr);
  EXPECT_EQ(selector.GetActualReferenceFrame()->GetName(), "8");
  selector.SetFrameClassName("TNoSuchUnit");
  EXPECT_EQ(selector.GetFrameClass(), nullptr);
}

} // namespace
} // namespace kuv
