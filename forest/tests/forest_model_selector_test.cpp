// The forest model selector: the unit of a class under a point, the kept result, overlapping and
// geometry-less units, unknown classes and the chain of current units kept for scripts.
#include "forest/forest_model_selector.h"

#include "forest/forest_model.h"
#include "forest/forest_units.h"
#include "forest/register_classes.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/property_access.h"
#include "model/register_classes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace kuv {
namespace {

// A 10 m high strip along the X axis.
TAreaElement* stripArea(double x0, double width) {
  auto* area = new TAreaElement;
  for (auto [x, y] : {std::pair{x0, 0.0}, {x0 + width, 0.0}, {x0 + width, 10.0}, {x0, 10.0}})
    area->AddXY(x, y);
  return area;
}

// Four stand groups along the X axis, all 10 m high:
//   g1 7/A/1/1 over x 0..10, g2 7/A/1/2 over 5..15 (same stand, later),
//   g3 7/B/1/1 over 8..18 (later sub-compartment), g4 8/A/1/1 over 30..40.
class ForestModelSelectorTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterForestClasses();
    g1 = group(7, "A", "1", 0, 10);
    g2 = group(7, "A", "2", 5, 10);
    g3 = group(7, "B", "1", 8, 10);
    g4 = group(8, "A", "1", 30, 10);
    model.UpdateAllUnits();
    selector.SetForestModel(&model);
    selector.SetFrameClassName("Tgis_PorostniSkupina");
    selector.SetReferenceFrameClassName("Tgis_Oddeleni");
  }
  Tgis_PorostniSkupina* group(int odd, const char* dil, const char* sk, double x0, double w) {
    Tgis_PorostniSkupina* g = model.CreateSkupina(1, 1, odd, dil, "1", sk);
    g->AddGeometry(stripArea(x0, w));
    return g;
  }
  void probe(double x, double y) {
    selector.SetX(x);
    selector.SetY(y);
    selector.DoIt();
  }

  Tgis_ForestModel model;
  TForestModelSelector selector;
  Tgis_PorostniSkupina *g1 = nullptr, *g2 = nullptr, *g3 = nullptr, *g4 = nullptr;
};

TEST_F(ForestModelSelectorTest, PointsAnswerTheFirstGroupInHierarchyOrder) {
  struct Case {
    const char* what;
    double x, y;
    int expected;            // 1 to 4 for g1 to g4, 0 for none
    const char* compartment; // the reference frame's name; nullptr for none
  } cases[] = {
      {"inside one group", 2, 5, 1, "7"},
      {"overlap in one stand: the earlier group", 6, 5, 1, "7"},
      {"three overlapping: the earlier group", 9, 5, 1, "7"},
      {"overlap across sub-compartments: the earlier one", 12, 5, 2, "7"},
      {"the later sub-compartment alone", 17, 5, 3, "7"},
      {"another compartment", 35, 5, 4, "8"},
      {"gap between groups", 25, 5, 0, nullptr},
      {"inside the model's extent, above the groups", 25, 10.5, 0, nullptr},
      {"outside the model", 500, 500, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TForestModelSelector fresh;
    fresh.SetForestModel(&model);
    fresh.SetFrameClassName("Tgis_PorostniSkupina");
    fresh.SetReferenceFrameClassName("Tgis_Oddeleni");
    fresh.SetX(c.x);
    fresh.SetY(c.y);
    fresh.DoIt();
    Tgis_PorostniSkupina* const groups[] = {nullptr, g1, g2, g3, g4};
    Tgis_PorostniSkupina* expected = groups[c.expected];
    EXPECT_EQ(fresh.GetActualFrame(), expected);
    EXPECT_EQ(fresh.GetOutput(), expected);
    if (c.compartment) {
      ASSERT_NE(fresh.GetActualReferenceFrame(), nullptr);
      EXPECT_EQ(fresh.GetActualReferenceFrame()->GetName(), c.compartment);
    } else {
      EXPECT_EQ(fresh.GetActualReferenceFrame(), nullptr);
    }
    EXPECT_FALSE(fresh.GetBusy());
  }
}

TEST_F(ForestModelSelectorTest, ARunInsideTheKeptGroupWalksNothing) {
  probe(2, 5);
  ASSERT_EQ(selector.GetActualFrame(), g1);
  Tgis_ForestUnit* compartment = selector.GetActualReferenceFrame();
  ASSERT_NE(compartment, nullptr);
  // A walk would now record the sub-compartment: the kept result records nothing.
  selector.SetReferenceFrameClassName("Tgis_Dilec");
  probe(9, 9); // inside g1, where g2 and g3 overlap it too
  EXPECT_EQ(selector.GetActualFrame(), g1);
  EXPECT_EQ(selector.GetActualReferenceFrame(), compartment);
  // A point outside the kept group walks again.
  probe(35, 5);
  EXPECT_EQ(selector.GetActualFrame(), g4);
  ASSERT_NE(selector.GetActualReferenceFrame(), nullptr);
  EXPECT_EQ(selector.GetActualReferenceFrame(), g4->Get_Dilec());
  // A point in a gap clears both.
  probe(25, 5);
  EXPECT_EQ(selector.GetActualFrame(), nullptr);
  EXPECT_EQ(selector.GetActualReferenceFrame(), nullptr);
}

TEST_F(ForestModelSelectorTest, UnitsWithoutOwnGeometryAreNeverFound) {
  for (const char* name : {"Tgis_Oddeleni", "Tgis_Dilec", "Tgis_Porost"}) {
    SCOPED_TRACE(name);
    selector.SetActualFrame(nullptr);
    selector.SetFrameClassName(name);
    ASSERT_NE(selector.GetFrameClass(), nullptr);
    for (auto [x, y] : {std::pair{2.0, 5.0}, {12.0, 5.0}, {35.0, 5.0}}) {
      probe(x, y);
      EXPECT_EQ(selector.GetActualFrame(), nullptr);
    }
  }
  // A compartment given an area of its own (as the coarse builder gives it) is found.
  Tgis_Oddeleni* eight = g4->Get_Oddeleni();
  eight->AddGeometry(stripArea(28, 14));
  model.UpdateAllUnits();
  selector.SetFrameClassName("Tgis_Oddeleni");
  probe(29, 5);
  EXPECT_EQ(selector.GetActualFrame(), eight);
  probe(2, 5);
  EXPECT_EQ(selector.GetActualFrame(), nullptr);
}

TEST_F(ForestModelSelectorTest, WithoutAClassOrAModelTheRunDoesNothing) {
  probe(2, 5);
  ASSERT_EQ(selector.GetActualFrame(), g1);
  Tgis_ForestUnit* reference = selector.GetActualReferenceFrame();
  struct Case {
    const char* what;
    const char* frameClassName;
    bool model;
  } cases[] = {
      {"unregistered class name", "TNoSuchUnit", true},
      {"empty class name", "", true},
      {"no model", "Tgis_PorostniSkupina", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    selector.SetFrameClassName(c.frameClassName);
    selector.SetForestModel(c.model ? &model : nullptr);
    EXPECT_EQ(selector.GetFrameClassName(), c.frameClassName);
    probe(35, 5); // g4 would be found
    EXPECT_EQ(selector.GetActualFrame(), g1) << "the previous result stays";
    EXPECT_EQ(selector.GetActualReferenceFrame(), reference);
  }
  EXPECT_EQ(selector.GetFrameClass(), &Tgis_PorostniSkupina::StaticClass());
  // Writing the class directly keeps the stored name.
  selector.SetFrameClass(&Tgis_Porost::StaticClass());
  EXPECT_EQ(selector.GetFrameClassName(), "Tgis_PorostniSkupina");
}

TEST_F(ForestModelSelectorTest, RunsFollowChangesOfTheModel) {
  probe(25, 5);
  ASSERT_EQ(selector.GetActualFrame(), nullptr);
  probe(35, 5);
  ASSERT_EQ(selector.GetActualFrame(), g4);
  // A new group in the gap, in a new compartment.
  Tgis_PorostniSkupina* g5 = group(9, "A", "1", 20, 10);
  model.UpdateAllUnits();
  probe(25, 5);
  EXPECT_EQ(selector.GetActualFrame(), g5);
  // A group given another area is no longer found where it was.
  g5->SetGeometry(stripArea(120, 10));
  model.UpdateAllUnits();
  probe(25, 6);
  EXPECT_EQ(selector.GetActualFrame(), nullptr);
  probe(125, 5);
  EXPECT_EQ(selector.GetActualFrame(), g5);
  // A group freed is not answered (nor read).
  Tgis_Porost* stand = g4->Get_Porost();
  probe(35, 5);
  ASSERT_EQ(selector.GetActualFrame(), g4);
  stand->GetItems()->FreeElement(g4);
  g4 = nullptr;
  EXPECT_EQ(selector.GetActualFrame(), nullptr);
  probe(35, 5);
  EXPECT_EQ(selector.GetActualFrame(), nullptr);
  // Its stand given a group again over the same place.
  model.CreateSkupina(1, 1, 8, "A", "1", "7")->AddGeometry(stripArea(30, 10));
  model.UpdateAllUnits();
  probe(35, 5);
  ASSERT_NE(selector.GetActualFrame(), nullptr);
  EXPECT_EQ(selector.GetActualFrame()->GetName(), "7");
}

TEST_F(ForestModelSelectorTest, ChainOfCurrentUnitsClearsBelowAndIsLeftAloneBySelection) {
  for (const char* name :
       {"ActualLHC", "ActualLS", "ActualOddeleni", "ActualDilec", "ActualPorost", "ActualSkupina"})
    EXPECT_GE(GetPropIndexByName(&selector, name), 0) << name;

  auto setAll = [&](Tgis_PorostniSkupina* g) {
    selector.SetActualLHC(g->Get_LHC());
    selector.SetActualLS(g->Get_LS());
    selector.SetActualOddeleni(g->Get_Oddeleni());
    selector.SetActualDilec(g->Get_Dilec());
    selector.SetActualPorost(g->Get_Porost());
    selector.SetActualSkupina(g);
  };
  // What stays set after writing one level: the levels above it and the level itself.
  struct Case {
    const char* what;
    std::function<void()> write;
    int kept; // levels from the top that keep g1's units
  } cases[] = {
      {"unit", [&] { selector.SetActualLHC(g1->Get_LHC()); }, 1},
      {"district", [&] { selector.SetActualLS(g1->Get_LS()); }, 2},
      {"compartment", [&] { selector.SetActualOddeleni(g1->Get_Oddeleni()); }, 3},
      {"sub-compartment", [&] { selector.SetActualDilec(g1->Get_Dilec()); }, 4},
      {"stand", [&] { selector.SetActualPorost(g1->Get_Porost()); }, 5},
      {"stand group", [&] { selector.SetActualSkupina(g1); }, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setAll(g1);
    c.write();
    Tgis_ForestUnit* expected[] = {g1->Get_LHC(),   g1->Get_LS(),     g1->Get_Oddeleni(),
                                   g1->Get_Dilec(), g1->Get_Porost(), g1};
    Tgis_ForestUnit* actual[] = {selector.GetActualLHC(),      selector.GetActualLS(),
                                 selector.GetActualOddeleni(), selector.GetActualDilec(),
                                 selector.GetActualPorost(),   selector.GetActualSkupina()};
    for (int level = 0; level < 6; ++level)
      EXPECT_EQ(actual[level], level < c.kept ? expected[level] : nullptr) << level;
  }

  // A selection neither follows nor clears the chain, and the chain does not steer it.
  setAll(g1);
  probe(35, 5);
  EXPECT_EQ(selector.GetActualFrame(), g4);
  EXPECT_EQ(selector.GetActualSkupina(), g1);
  EXPECT_EQ(selector.GetActualOddeleni(), g1->Get_Oddeleni());
  probe(25, 5);
  EXPECT_EQ(selector.GetActualFrame(), nullptr);
  EXPECT_EQ(selector.GetActualSkupina(), g1);
  // The model's own chain is not the selector's.
  model.SetActualLHC(nullptr);
  EXPECT_EQ(selector.GetActualLHC(), g1->Get_LHC());
}

} // namespace
} // namespace kuv
