// Joining forest models, duplicating a selection into another model, and cleaning a model.
#include "forest/model_join.h"

#include "forest/forest_model.h"
#include "forest/forest_units.h"
#include "forest/register_classes.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/class_registry.h"
#include "model/register_classes.h"
#include "platform/ui_service.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kuv {
namespace {

// The message recorder behind DefaultHeadlessUI() outlives a single test, so it is cleared on both
// sides of each one. Shown() then returns just the texts that the running test caused.
class ModelJoinTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterForestClasses();
    DefaultHeadlessUI().Clear();
  }
  void TearDown() override { DefaultHeadlessUI().Clear(); }
  static std::vector<std::string> Shown() { return DefaultHeadlessUI().Texts(); }
  // Corners run counter-clockwise from (x0, y0) and the first is not repeated at the end, so
  // Square(10, 0) spans x 10 to 20. The result is a bare heap pointer, which the tests pass
  // straight to AddGeometry or SetGeometry.
  static TAreaElement* Square(double x0, double y0, double size = 10) {
    auto* area = new TAreaElement;
    for (auto [x, y] :
         {std::pair{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}})
      area->AddXY(x, y);
    return area;
  }
};

TEST_F(ModelJoinTest, JoinSharesSubCompartmentsAndPicksTheTargetUnit) {
  struct Case {
    const char* what;
    std::vector<int> targetUnits;
    bool checkNumber;
    std::vector<std::string> unitsAfter; // the target's units, sorted
    int holder;                          // the target unit that holds compartment 7 of unit 2
  };
  // The source holds compartment 7 in unit 2 and compartment 8 in unit 3. An empty target gains
  // unit 2 alone, a target with unit 9 and no check stays at 9, and with the check units 2 and 3
  // appear beside 9. That is why compartment 7 is looked for in unit 2, 9 and 2 in turn.
  const std::vector<Case> cases = {
      {"empty target: the first unit by number, the rest into it", {}, false, {"2"}, 2},
      {"no number check: into the first unit", {9}, false, {"9"}, 9},
      {"number check", {9}, true, {"2", "3", "9"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tgis_ForestModel source, target;
    // The comma runs CreateSkupina first, just for its side effect: it builds the path down to the
    // group and leaves sub-compartment "A" current, which GetActualDilec then returns.
    Tgis_Dilec* dilec =
        As<Tgis_Dilec>((source.CreateSkupina(2, 1, 7, "A", "1", "1"), source.GetActualDilec()));
    source.CreateSkupina(3, 1, 8, "B", "1", "1");
    for (int n : c.targetUnits) target.CreateLHCCislo(n);
    TJoinForestModel join;
    join.SetForestModel(&target);
    join.SetForestModel1(&source);
    join.SetCHeckLHCNumber(c.checkNumber);
    join.DoIt();
    std::vector<std::string> units;
    for (int i = 0; i < target.Count(); ++i) units.push_back(target.At(i)->GetName());
    EXPECT_EQ(units, c.unitsAfter);
    // Clearing the current unit and district drops whatever position the join left behind.
    // GetLHCCislo is called for making the holder current, its result being unused, so compartment
    // 7 must be found under that unit and not in a leftover district.
    target.SetActualLHC(nullptr);
    target.GetLHCCislo(c.holder);
    target.SetActualLS(nullptr);
    ASSERT_NE(target.GetOddeleniCislo(7), nullptr);
    // The very same sub-compartment: a change in one model shows in the other.
    EXPECT_EQ(target.GetDilecName("a"), dilec);
    EXPECT_TRUE(Shown().empty());
  }
}

TEST_F(ModelJoinTest, JoinRefusesMissingModelsAndAModelJoinedIntoItself) {
  Tgis_ForestModel model;
  model.CreateSkupina(1, 1, 7, "A", "1", "1");
  TJoinForestModel join;
  // The order of the two runs fixes the order of the messages checked below: first with the source
  // model absent, then with one model in both roles.
  join.SetForestModel(&model);
  join.DoIt();
  join.SetForestModel1(&model);
  join.DoIt();
  // Scripts create the tool by class name and give it the models by position.
  auto* scripted =
      As<TTool>(static_cast<TElement*>(GetRegisteredClass("TJoinForestModel")->CreateInstance()));
  ASSERT_NE(scripted, nullptr);
  // Position 1 is the target and position 0, checked at the end, is the source. Scripts that pass
  // models by position depend on this order, so swapping the two properties would reverse their
  // joins.
  EXPECT_EQ(scripted->NumberToPropertyName(1), "ForestModel");
  scripted->SetPropertyStringByName("CHeckLHCNumber", "True");
  EXPECT_TRUE(As<TJoinForestModel>(scripted)->GetCHeckLHCNumber());
  delete scripted;
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Chybí jeden z modelů LHC pro spojení!",
                                               "Model LHC nelze spojit se sebou samým!"}));
  // These are the same keys as at the start, so the call finds the existing group and makes its
  // compartment current. A count of one shows that neither refused join added a second
  // sub-compartment.
  model.CreateSkupina(1, 1, 7, "A", "1", "1");
  EXPECT_EQ(model.GetActualOddeleni()->GetItems()->Count(), 1);
  EXPECT_EQ(join.NumberToPropertyName(0), "ForestModel1");
}

// Builds one stand, 20 by 20, with two groups of 10 by 10 side by side inside it. Each test
// chooses what to select, while the tool already points at the target model, the selection and
// both area layers.
class ModelDuplicateTest : public ModelJoinTest {
protected:
  void SetUp() override {
    ModelJoinTest::SetUp();
    source.CreateLHCCislo(4);
    source.GetActualLHC()->FNazev = "Horní les";
    first = source.CreateSkupina(4, 2, 11, "b", "3", "1");
    first->FVEK_ST = 7;
    first->AddGeometry(Square(0, 0));
    // Only the last key differs from the first group, so both groups land in the same stand, and
    // GetActualPorost below returns the parent of both.
    second = source.CreateSkupina(4, 2, 11, "b", "3", "2");
    second->AddGeometry(Square(10, 0));
    stand = source.GetActualPorost();
    stand->AddGeometry(Square(0, 0, 20));
    tool.SetForestModel(&target);
    tool.SetSelect(&select);
    tool.SetDETAreas(&det);
    tool.SetZAKAreas(&zak);
  }
  void TearDown() override {
    // The units belong to the source model, so the selection lets go of them while everything is
    // still alive. This also runs for units that a test never selected, so RemoveElement has to
    // accept an element that is not there.
    select.RemoveElement(first);
    select.RemoveElement(second);
    select.RemoveElement(stand);
    ModelJoinTest::TearDown();
  }
  // Members are destroyed in reverse order of declaration: the tool goes first, then the layers
  // and selection it points to, and the models last. Keep the tool at the end.
  Tgis_ForestModel source, target;
  Tgis_PorostniSkupina* first = nullptr;
  Tgis_PorostniSkupina* second = nullptr;
  Tgis_Porost* stand = nullptr;
  TEntity select;
  TRectEntity det, zak;
  TDuplicateForestModelForSelect tool;
};

TEST_F(ModelDuplicateTest, TwoGroupsOfOneStandMakeTheStandOnce) {
  select.AddElement(first);
  select.AddElement(second);
  tool.DoIt();
  EXPECT_EQ(tool.GetError(), 0);
  // Asking for the same keys finds the copy instead of making a new group, although the source was
  // created with "b" and this says "B". It also makes the copy's parents current for the GetActual
  // calls below.
  Tgis_PorostniSkupina* copy = target.CreateSkupina(4, 2, 11, "B", "3", "1");
  EXPECT_NE(copy, first);
  EXPECT_EQ(copy->FVEK_ST, 7);
  EXPECT_EQ(copy->GetGeometry(), first->GetGeometry()); // the same part, shared
  EXPECT_EQ(target.GetActualLHC()->FNazev, "Horní les");
  EXPECT_EQ(target.GetActualPorost()->GetItems()->Count(), 2);
  EXPECT_EQ(target.GetActualPorost()->GetGeometry(), stand->GetGeometry()); // shared
  // Each selected group gives one entry in the group layer, while the stand they share is entered
  // once. The group squares cover x 0 to 10 and 10 to 20, hence the right edge of 20.
  EXPECT_EQ(det.Count(), 2);
  EXPECT_EQ(zak.Count(), 1);
  double x1, y1, x2, y2;
  det.GetExtent(x1, y1, x2, y2);
  EXPECT_DOUBLE_EQ(x2, 20);
  // The same selection again finds everything and adds no second part.
  tool.DoIt();
  EXPECT_EQ(det.Count(), 2);
  EXPECT_EQ(target.CreateSkupina(4, 2, 11, "B", "3", "1")->GetGeometry(), first->GetGeometry());
  // Another stand group with a part of its own gains the selected one beside it.
  copy->SetGeometry(Square(50, 0));
  // The first run adds the source's part beside the copy's own square at x 50. The second must
  // recognise that part as already present, so the count stays at 2 and does not reach 3.
  tool.DoIt();
  tool.DoIt();
  EXPECT_EQ(copy->GetGeometry()->Count(), 2);
}

TEST_F(ModelDuplicateTest, BadSelectionsStopTheRunButKeepExtents) {
  struct Case {
    const char* what;
    bool selectIsZak;
    bool intoSource;
    bool foreignElement;
    int error;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"not a forest unit", false, false, true, 2, "ForestModel neznámý typ výběru!"},
      {"a group where stands are asked", true, false, false, 3, "FM por Chybný typ výběru!"},
      {"into the source model", false, true, false, 4,
       "Pokoušíte se duplikovat model LHC do sebe sama!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DefaultHeadlessUI().Clear();
    Tgis_ForestModel into;
    TRectEntity groups;
    TEntity picked;
    // The first element suits the mode being tested, a stand or a group, and the second is a group
    // or a foreign area. Only the case of copying into the source fails because of the model and
    // not the selection.
    picked.AddElement(c.selectIsZak ? static_cast<TElement*>(stand) : first);
    picked.AddElement(c.foreignElement ? static_cast<TElement*>(new TAreaElement)
                                       : static_cast<TElement*>(second));
    TDuplicateForestModelForSelect run;
    run.SetForestModel(c.intoSource ? &source : &into);
    run.SetSelect(&picked);
    run.SetDETAreas(&groups);
    run.SetSelectIsZAK(c.selectIsZak);
    if (c.selectIsZak) picked.RemoveElement(stand), picked.InsertElement(0, stand);
    run.DoIt();
    EXPECT_EQ(run.GetError(), c.error);
    EXPECT_EQ(Shown(), std::vector<std::string>{c.message});
    if (c.foreignElement) {
      // The first group was made, and the extents cover it.
      ASSERT_EQ(groups.Count(), 1);
      // The layer ends at 10 because only the first group's square reached it. The model reaches
      // 20 because copying the group brought its parent stand along.
      double x1, y1, x2, y2;
      groups.GetExtent(x1, y1, x2, y2);
      EXPECT_DOUBLE_EQ(x2, 10);
      into.GetExtent(x1, y1, x2, y2);
      EXPECT_DOUBLE_EQ(x2, 20); // the stand's shared geometry
    }
    // The selection dies at the end of each pass, but the units are needed again by the next case
    // and by the source model, so they are taken out first.
    picked.RemoveElement(first);
    picked.RemoveElement(second);
    picked.RemoveElement(stand);
  }
}

TEST_F(ModelJoinTest, MishMashNormalisesNamesAndMergesDuplicates) {
  Tgis_ForestModel model;
  model.CreateSkupina(1, 1, 5, " b", "1", "1");
  model.CreateSkupina(1, 1, 5, "7", "X", "2")->AddGeometry(Square(0, 0));
  // A second compartment 5 in the same district, with its own sub-compartment.
  Tgis_LS* district = model.GetActualLS();
  // CreateItemCislo makes a new compartment even though number 5 exists, which is how the
  // duplicate arises; CreateSkupina would have found the first one.
  auto* twin = As<Tgis_Oddeleni>(district->CreateItemCislo(5));
  auto* kept = As<Tgis_Dilec>(twin->CreateItemName("c"));
  As<Tgis_Porost>(kept->CreateItemName("5"))->CreateItemName("1")->AddGeometry(Square(20, 0));
  // An empty stand group without geometry.
  model.CreateSkupina(1, 1, 6, "A", "q", "9");

  TRectEntity zak, det;
  TSolveForestModelMishMash tool;
  tool.SetForestModel(&model);
  tool.SetFreeEmptyItems(true);
  tool.SetDETAreas(&det);
  tool.SetZAKAreas(&zak);
  tool.DoIt();
  // Error carries the number of duplicates removed, here the twin compartment, and the message
  // repeats it. A non-zero value is therefore not a failure in this tool.
  EXPECT_EQ(tool.GetError(), 1);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0], "V modelu LHC bylo odstraněno 1 duplicit a myšmašů a " +
                            std::to_string(tool.GetEmptyUnits()) + " prázdných jednotek");
  // One compartment remains of three: the twin was merged into the first 5, and compartment 6 was
  // removed as empty.
  ASSERT_EQ(district->GetItems()->Count(), 1);
  auto* odd = As<Tgis_Oddeleni>(district->GetItemCislo(5));
  std::vector<std::string> names;
  for (int i = 0; i < odd->GetItems()->Count(); ++i)
    names.push_back(odd->GetItems()->At(i)->GetName());
  // " b" became "B", "7" became "A"; "c" came over from the twin as "C".
  // Sub-compartment B held only an empty group and stand, so it went with them.
  EXPECT_EQ(names, (std::vector<std::string>{"A", "C"}));
  // The old pointer is still valid because the merge moves the sub-compartment itself. Its stand
  // "5" is now found as "a", since a digit is replaced by a letter here too.
  EXPECT_NE(kept->GetItemName("a"), nullptr);
  auto* dilec = As<Tgis_Dilec>(odd->GetItemName("A"));
  ASSERT_NE(dilec->GetItemName("x"), nullptr);
  EXPECT_EQ(det.Count(), 2);
  // B, its stand and group; compartment 6 down to its group.
  EXPECT_EQ(tool.GetEmptyUnits(), 3 + 4);
}

TEST_F(ModelJoinTest, MishMashEndsWhenAUnitHoldsItselfBelow) {
  Tgis_ForestModel model;
  model.CreateSkupina(1, 1, 5, "A", "a", "1")->AddGeometry(Square(0, 0));
  Tgis_Oddeleni* odd = model.GetActualOddeleni();
  // Closes a loop: compartment, sub-compartment, stand, and the same compartment again. A walk
  // that followed children without noticing the repeat would never return.
  model.GetActualPorost()->GetItems()->AddElement(odd);
  TSolveForestModelMishMash tool;
  tool.SetForestModel(&model);
  tool.SetSilentMode(true);
  tool.DoIt();
  EXPECT_EQ(tool.GetError(), 0);
  EXPECT_TRUE(Shown().empty());
  // The loop is opened again before the model is destroyed, so that teardown meets a plain tree
  // with each unit in one place.
  model.GetActualPorost()->GetItems()->RemoveElement(odd);
  tool.SetForestModel(nullptr);
  tool.SetSilentMode(false);
  tool.DoIt();
  EXPECT_EQ(Shown(), std::vector<std::string>{"Model LHC chybí nebo není modelem LHC!"});
}

} // namespace
} // namespace kuv
