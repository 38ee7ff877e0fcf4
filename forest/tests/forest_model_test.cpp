// The forest model's navigator (the chain of current units), extents and the frame selector.
#include "forest/forest_model.h"

#include "editing/register_classes.h"
#include "forest/forest_model_selector.h"
#include "forest/forest_units.h"
#include "forest/register_classes.h"
#include "forest/unit_walk.h"
#include "geometry/composite_geometries.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/class_registry.h"
#include "model/register_classes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace kuv {
namespace {

// Checks how Tgis_ForestModel keeps one current unit per level and how its Create, Get and Set
// calls work inside the current unit of the level above. Calls therefore run from the top level
// down, and a change high in the chain decides what the calls below it find. The fixture registers
// the classes and holds a new, empty model for the running test; Path adds one branch to it and
// leaves that branch current. Later tests use the same tree for extents, picking by position,
// sorting, walking a tree that contains a loop, and listing compartments.
class ForestModelTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterForestClasses();
  }
  // Unit 1, district 1, compartment 7, sub-compartment A, stand 1, group 1.
  Tgis_PorostniSkupina* Path(int lhc = 1, int ls = 1, int odd = 7, const char* dil = "A") {
    // Runs from the top down, as a level can be created only in the current unit above it. Stand
    // and group are named "1" on whatever path is asked for, so two paths differ in their first
    // four levels at most.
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
  // The second Path call added no second unit beside the first.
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
  // Finding 7 made district 1 current as well, so this search is confined to it and misses 9,
  // which was created in district 2.
  EXPECT_EQ(model.GetOddeleniCislo(9), nullptr); // district 1 does not hold it
}

TEST_F(ForestModelTest, NothingIsCreatedWithoutTheLevelAbove) {
  EXPECT_EQ(model.CreateLSCislo(1), nullptr);
  EXPECT_EQ(model.CreateOddeleniCislo(1), nullptr);
  EXPECT_EQ(model.CreateDilecName("A"), nullptr);
  // With no current unit the number reads as -1 and the name as an empty string.
  EXPECT_EQ(model.GetLHC_Cislo(), -1);
  EXPECT_EQ(model.GetDilec_Name(), "");
  // Writing a number selects an existing unit. With auto-create off and no unit 5 the chain stays
  // empty; the same write creates the unit once auto-create is on.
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
  // "C" and "2B" differ from the names written above in case alone, so the call finds the same
  // group and adds none.
  EXPECT_EQ(model.GetActualSkupina(), model.CreateSkupina(5, 2, 40, "C", "1", "2B"));
  EXPECT_EQ(model.GetPropertyStringByName("Oddeleni_Cislo"), "40");
}

TEST_F(ForestModelTest, NumberedUnitsReadTheirNameStrictly) {
  Tgis_Oddeleni odd;
  odd.SetName("12");
  EXPECT_EQ(odd.GetCislo(), 12);
  // A name that is not wholly a number is refused, and the earlier "12" stays in force.
  odd.SetName("12a");
  EXPECT_EQ(odd.GetName(), "12");
  Tgis_DilecCollection dilce;
  // The collection does not take a new name; it goes on answering with its own.
  dilce.SetName("x");
  EXPECT_EQ(dilce.GetName(), "Dilce");
}

TEST_F(ForestModelTest, UpdateAllGathersExtentsAndTheSelectorFindsTheGroup) {
  // Makes a square of side 10 standing on the x axis, with its left edge at x0.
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
  // Carries the extents of the groups up to the model. The squares cover x 0 to 10 and 20 to 30,
  // so the model spans 0 to 30 and x = 15 falls in the gap between them.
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
  // The frame class sets the kind of unit to look for at the point, the reference class the kind
  // of unit around it to report. At (25, 5) these are the second group and its compartment 8.
  selector.SetFrameClassName("Tgis_PorostniSkupina");
  selector.SetReferenceFrameClassName("Tgis_Oddeleni");
  selector.SetX(25);
  selector.SetY(5);
  selector.DoIt();
  EXPECT_EQ(selector.GetActualFrame(), second);
  ASSERT_NE(selector.GetActualReferenceFrame(), nullptr);
  EXPECT_EQ(selector.GetActualReferenceFrame()->GetName(), "8");
  // A name that fits no class leaves the selector without a frame class.
  selector.SetFrameClassName("TNoSuchUnit");
  EXPECT_EQ(selector.GetFrameClass(), nullptr);
}

// Names in list order, so comparing the result checks both the order and the number of elements.
std::vector<std::string> ForestModelNames(TEntity* list) {
  std::vector<std::string> names;
  for (int i = 0; i < list->Count(); ++i) names.push_back(list->At(i)->GetName());
  return names;
}

TEST_F(ForestModelTest, SortOrdersEveryLevelByItsKey) {
  // A row fills an empty model out of order with build, and list then returns the collection whose
  // order is checked. Where list calls a Create method, it names units that build has already
  // made, so it selects them and adds nothing.
  struct Case {
    const char* what;
    std::function<void(Tgis_ForestModel&)> build;
    std::function<TEntity*(Tgis_ForestModel&)> list;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"units by number",
       [](Tgis_ForestModel& m) {
         // Sorted as text these would come out as 100, 30, 4, so the expected order proves a
         // comparison by number.
         for (int n : {30, 4, 100}) m.CreateLHCCislo(n);
       },
       [](Tgis_ForestModel& m) -> TEntity* { return &m; },
       {"4", "30", "100"}},
      {"districts by number",
       [](Tgis_ForestModel& m) {
         for (int n : {10, 9, 2}) m.CreateSkupina(1, n, 1, "A", "1", "1");
       },
       [](Tgis_ForestModel& m) -> TEntity* { return m.GetLHCCislo(1)->GetItems(); },
       {"2", "9", "10"}},
      {"compartments by number",
       [](Tgis_ForestModel& m) {
         // The number -1 takes part in the order like any other and comes first.
         for (int n : {12, 3, -1}) m.CreateSkupina(1, 1, n, "A", "1", "1");
       },
       [](Tgis_ForestModel& m) -> TEntity* {
         m.CreateLSCislo(1);
         return m.GetActualLS()->GetItems();
       },
       {"-1", "3", "12"}},
      {"sub-compartments by name ignoring case",
       [](Tgis_ForestModel& m) {
         for (const char* n : {"b", "A", "c"}) m.CreateSkupina(1, 1, 1, n, "1", "1");
       },
       [](Tgis_ForestModel& m) -> TEntity* {
         m.CreateSkupina(1, 1, 1, "A", "1", "1");
         return m.GetActualOddeleni()->GetItems();
       },
       {"A", "b", "c"}},
      {"stands by name ignoring case",
       [](Tgis_ForestModel& m) {
         for (const char* n : {"b", "A", "c"}) m.CreateSkupina(1, 1, 1, "A", n, "1");
       },
       [](Tgis_ForestModel& m) -> TEntity* {
         // "a" finds the stand created as "A", so the list still holds three stands.
         m.CreateSkupina(1, 1, 1, "A", "a", "1");
         return m.GetActualDilec()->GetItems();
       },
       {"A", "b", "c"}},
      {"stand groups by age class",
       [](Tgis_ForestModel& m) {
         // The ages run against the names: group "2" with age 3 comes before "1" with 9 and "3"
         // with 12. A sort by name would give 1, 2, 3.
         for (auto [n, age] : {std::pair{"1", 9}, {"2", 3}, {"3", 12}})
           As<Tgis_PorostniSkupina>(m.CreateSkupina(1, 1, 1, "A", "1", n))->FVEK_ST = uint8_t(age);
       },
       [](Tgis_ForestModel& m) -> TEntity* {
         m.CreateSkupina(1, 1, 1, "A", "1", "1");
         return m.GetActualPorost()->GetItems();
       },
       {"2", "1", "3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A model per row keeps the units of one case out of the lists of the next.
    Tgis_ForestModel m;
    c.build(m);
    m.SetPropertyStringByName("Sort", "False"); // any value sorts
    EXPECT_EQ(ForestModelNames(c.list(m)), c.expected);
  }
}

TEST_F(ForestModelTest, WalksEndWhenAUnitHoldsItselfBelow) {
  // B is created before A so that the list is out of order until SortAll runs.
  Path(1, 1, 7, "B");
  Path(1, 1, 7, "A");
  Tgis_LS* district = model.GetActualLS();
  // A script puts the district into one of its own stands' groups.
  model.GetActualPorost()->GetItems()->AddElement(district);
  int visits = 0;
  std::vector<std::string> loops;
  // The first callback counts the units visited, the second receives the unit at which the tree
  // closes on itself. Without that check the walk would go round from the district to the stand
  // and back without end.
  WalkItemsUnits(
      &model, [&](Tgis_ItemsForestUnit*) { ++visits; },
      [&](Tgis_ItemsForestUnit* unit) { loops.push_back(unit->GetName()); });
  // The stand groups are not counted, as they hold no units of this kind, and meeting the district
  // again adds no visit.
  EXPECT_EQ(visits, 7); // unit, district, compartment, two sub-compartments, two stands
  EXPECT_EQ(loops, std::vector<std::string>{"1"});
  model.SortAll(); // ends, and still sorts what it reaches
  EXPECT_EQ(ForestModelNames(model.GetActualOddeleni()->GetItems()),
            (std::vector<std::string>{"A", "B"}));
  // Takes the loop out again, so that the model is a plain tree when the fixture destroys it.
  model.GetActualPorost()->GetItems()->RemoveElement(district);
}

TEST_F(ForestModelTest, ACurrentDistrictIsNotLeftForAnother) {
  // Compartment 7 goes into district 2 and 5 into district 1; the second call leaves district 1
  // current.
  Path(1, 2, 7);
  Path(1, 1, 5);
  ASSERT_EQ(model.GetLS_Cislo(), 1);
  EXPECT_EQ(model.GetOddeleniCislo(7), nullptr);
  // The failed search also dropped compartment 5, which was current until then, while the district
  // stayed.
  EXPECT_EQ(model.GetActualOddeleni(), nullptr);
  EXPECT_EQ(model.GetLS_Cislo(), 1);
  // With no current district the search covers the districts of the unit, and finding 7 makes
  // district 2 current.
  model.SetActualLS(nullptr);
  ASSERT_NE(model.GetOddeleniCislo(7), nullptr);
  EXPECT_EQ(model.GetLS_Cislo(), 2);
  // Selecting the sub-compartment again in other case keeps the stand.
  model.SetDilec_Name("A");
  model.SetPorost_Name("1");
  Tgis_Porost* stand = model.GetActualPorost();
  ASSERT_NE(stand, nullptr);
  model.SetDilec_Name("a");
  EXPECT_EQ(model.GetActualPorost(), stand);
  // Without AutoCreate a missing name clears the level and those below.
  model.SetDilec_Name("Z");
  EXPECT_EQ(model.GetActualDilec(), nullptr);
  EXPECT_EQ(model.GetActualPorost(), nullptr);
}

TEST_F(ForestModelTest, CompartmentsOfTheCurrentUnit) {
  Tgis_ForestModel empty;
  EXPECT_EQ(empty.GetOddCount(), 0);
  // The caller owns the returned list. For an empty model it is an empty list, not null.
  std::unique_ptr<TEntity> none(empty.FindOdds());
  EXPECT_EQ(none->GetName(), "ODDS");
  EXPECT_EQ(none->Count(), 0);

  for (auto [ls, odd] : {std::pair{1, 5}, {1, 6}, {2, 1}}) Path(1, ls, odd);
  Path(2, 1, 9);
  model.SetActualLHC(nullptr);
  // Without a current unit the first becomes current.
  EXPECT_EQ(model.GetOddCount(), 3);
  EXPECT_EQ(model.GetLHC_Cislo(), 1);
  std::unique_ptr<TEntity> odds(model.FindOdds());
  // The order is that of the tree, district by district: 5 and 6 from district 1, then 1 from
  // district 2. The numbers are not sorted across districts.
  EXPECT_EQ(ForestModelNames(odds.get()), (std::vector<std::string>{"5", "6", "1"}));
  // Looking a unit up makes it current, so the count now covers unit 2 with its one compartment.
  model.GetLHCCislo(2);
  EXPECT_EQ(model.GetOddCount(), 1);
}

} // namespace
} // namespace kuv
