// The stand dialog answered after its controls were set: new and existing stand groups, renaming
// and merging, moving one part, hatch and taxator rules, the results that write nothing, the
// refused unit numbers, the colour schemes and the cursor profiles.
#include "forest/stand_dialog.h"

#include "editing/frame_tools.h"
#include "editing/register_classes.h"
#include "exchange/dired_elements.h"
#include "forest/forest_model.h"
#include "forest/forest_units.h"
#include "forest/parcel_side.h"
#include "forest/taxators.h"
#include "forest/tests/dialog_support.h"
#include "forest/tests/forest_test_world.h"
#include "geometry/composite_geometries.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/string_utils.h"
#include "model/tools.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_grid_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_shape.h"
#include "platform/gui/gui_text_controls.h"
#include "shell/register_classes.h"
#include "symbology/register_classes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace kuv {
namespace {

// The ring names its start corner twice: square(20, 0, 10) runs (20,0), (30,0), (30,10), (20,10),
// (20,0). The area comes back without an owner, so a caller puts it into a group or uses keptArea.
TAreaElement* square(double x0, double y0, double side) {
  auto* area = new TAreaElement;
  for (auto [x, y] :
       {std::pair{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}, {x0, y0}})
    area->AddXY(x, y);
  return area;
}

// Records the scripts that message 113 asks the main tool to run.
class TScriptSpy : public TTechnology {
public:
  // Each message is marked handled, also those not recorded, and the base handler is not called;
  // the spy therefore ends the handling of whatever reaches the main tool.
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    if (message && message->GetMessage() == tm_Run)
      if (auto* text = dynamic_cast<TNelpaTextMessage*>(message))
        Scripts.push_back(text->GetText());
    handled = true;
  }
  // In order of arrival, which the user scheme test relies on when it reads items 0 and 1.
  std::vector<std::string> Scripts;
};

// A parcel group of the tests: its number, cadastral area, category and owner.
class TTestParcelGroup : public TOwnerEntity {
  KUV_CLASS(TTestParcelGroup)
public:
  int32_t GetCislo() const { return Cislo; }
  void SetCislo(int32_t v) { Cislo = v; }
  int32_t GetKU_KOD() const { return 611; }
  int32_t GetKATPAR_KOD() const { return 3; }
  std::string GetVLASTNIK() const { return "Obec"; }
  int32_t Cislo = 0;
};
// The dialog's code cannot name this class, which is local to this file, so the values are
// published as properties. The three with a null setter are read-only.
KUV_IMPLEMENT_CLASS(TTestParcelGroup, TOwnerEntity, "tests") {
  using T = TTestParcelGroup;
  b.Integer<&T::GetCislo, &T::SetCislo>("Cislo");
  b.Integer<&T::GetKU_KOD, nullptr>("KU_KOD");
  b.Integer<&T::GetKATPAR_KOD, nullptr>("KATPAR_KOD");
  b.String<&T::GetVLASTNIK, nullptr>("VLASTNIK");
}

// Finds the one test group for points left of x = 50.
class TTestParcelSelector : public TFrameSelector {
  KUV_CLASS(TTestParcelSelector)
public:
  // The bound is strict: a point at x = 50 already finds nothing. FX comes from the base selector.
  void DoIt() override { SetOutput(FX < 50 ? Group.Get() : nullptr); }
  // Static because the parcel side makes the selector itself, which leaves a test no instance to
  // fill. A test that sets it resets it to null at its end, or later tests would find the group
  // too.
  static inline TElementRef<TElement> Group;
};
KUV_IMPLEMENT_CLASS(TTestParcelSelector, TFrameSelector, "tests") {}

// The parcel side of the tests: links kept in the groups' connection entities.
class TTestParcelSide : public TParcelSide {
public:
  const TClass* ParcelGroupClass() const override { return &TTestParcelGroup::StaticClass(); }
  const TClass* ParcelModelClass() const override { return &TTestParcelGroup::StaticClass(); }
  // Finds the group's connection entity of type L or makes it on first use, so a removal from a
  // group without links leaves an empty entity behind. The element passed must be a TEntity, as
  // the cast is used unchecked.
  template <class L> static TEntity* links(TElement* group) {
    auto* g = As<TEntity>(group);
    if (auto* found = g->FindElement<L>()) return found;
    auto* made = new L;
    g->AddElement(made);
    return made;
  }
  // Stands and stand groups go into two different entity types, so the links of one kind never mix
  // with those of the other.
  void NextPorost(TElement* g, TElement* s) override {
    links<TForest_ParcelConnectionEntity>(g)->AddElement(s);
  }
  void RemovePorost(TElement* g, TElement* s) override {
    links<TForest_ParcelConnectionEntity>(g)->RemoveElement(s);
  }
  void NextSkupina(TElement* g, TElement* s) override {
    links<TForest_ParcelDetailConnectionEntity>(g)->AddElement(s);
  }
  void RemoveSkupina(TElement* g, TElement* s) override {
    links<TForest_ParcelDetailConnectionEntity>(g)->RemoveElement(s);
  }
  // The two numbering calls do nothing and no current parcel group is offered, so a link in these
  // tests can come only from the selector's hit.
  void CreateKatastrCislo(TElement*, int32_t) override {}
  void CreateSkupinaParcelCislo(TElement*, int32_t) override {}
  TElement* ActualSkupinaParcel(TElement*) override { return nullptr; }
  TElement* NewParcelModelSelector() override { return new TTestParcelSelector; }
};

// Each test calls run() with an area and, for an existing object, its group or stand. The controls
// are set and checked in the callback while the form is open; the model, the geometry and the
// dialog's remembered values are checked after it has closed. Anything the model does not own goes
// into loose.
class StandDialog : public ::testing::Test {
protected:
  void SetUp() override {
    // The registrations come first because the dialog is created below by its class name.
    RegisterShellClasses();
    RegisterSymbologyClasses();
    RegisterEditingClasses();
    RegisterElementClass(&TTestParcelGroup::StaticClass());
    RegisterElementClass(&TTestParcelSelector::StaticClass());
    // No test hands the model or the taxators to the dialog directly; they hang under "Data" in
    // the world's object model, so they must be there before a run.
    data = new TOwnerEntity;
    data->SetName("Data");
    model = new Tgis_ForestModel;
    taxators = new Tgis_Taxator_Collection;
    data->AddElement(model);
    data->AddElement(taxators);
    world.World->GetObjectModel()->AddElement(data);
    dialog = As<TLHCPDialog>(CreateElementByClassName("TLHCPDialog"));
    ASSERT_NE(dialog, nullptr);
    form = dialog->GetForm();
    // A fatal failure here keeps the test body from running, so the tests may use form and its
    // controls without checking them again.
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->ed_LHC, nullptr) << "the windowing layer runs";
    // The trailing space matters: the caption is this text followed by the comment, "Nová " and
    // "skupina" giving "Nová skupina".
    dialog->SetNewObjectText("Nová ");
    dialog->SetOldObjectText("Stará ");
    dialog->SetComment("skupina");
    // The known categories; one outside this list, such as 99, is shown in red.
    dialog->SetKATSList("10,21,32");
    // Items count from 0 and are picked by age class: class 3 gives 13, class 4 gives 14, and
    // class 5 lies past the end and gives 0.
    dialog->SetColorList("0,11,12,13,14");
    spy = new TScriptSpy;
    world.World->SetMainTool(spy);
  }
  void TearDown() override {
    // The dialog goes first, while the areas and groups it was last shown with still exist; the
    // loose elements follow.
    DestroyElement(dialog);
    for (TElement* e : loose) DestroyElement(e);
  }
  // A unit combo typed by the user, with its cascade.
  void type(TGuiItemComboBox* combo, const std::string& text) {
    // The handler is called by hand to stand for the user's typing. Tests that call SetText alone
    // leave the cascade out on purpose. The assertion ends only this helper, not the test that
    // called it.
    combo->SetText(text);
    ASSERT_TRUE(combo->OnChange);
    combo->OnChange();
  }
  void typeUnits(const std::string& lhc, const std::string& ls, const std::string& odd,
                 const std::string& dil, const std::string& por, const std::string& sk) {
    // The outermost unit comes first, so each change handler runs with the units above it already
    // set.
    type(form->ed_LHC, lhc);
    type(form->ed_LS, ls);
    type(form->ed_Oddeleni, odd);
    type(form->ed_Dilec, dil);
    type(form->ed_Porost, por);
    type(form->ed_Skupina, sk);
  }
  // Runs the dialog: the form shows, the test sets its controls, the answer closes it.
  int32_t run(TElement* input, TElement* output, int32_t answer,
              const std::function<void()>& set = {}) {
    // An answer of 1 saves, 2 is Storno and 3 is Delete. The result can differ from the answer: a
    // refused unit number turns 1 into 2.
    return test::RunAnswered(world.UI, dialog, input, output, answer, set);
  }
  // An area kept alive beside the dialog and the model (as an editor's feature holds it).
  TAreaElement* keptArea(double x0, double y0, double side) {
    // The holder in loose keeps the area until TearDown, so a test may still compare its pointer
    // after a group or the dialog has let go of it.
    TAreaElement* area = square(x0, y0, side);
    auto* holder = new TOwnerEntity;
    holder->AddElement(area);
    loose.push_back(holder);
    return area;
  }

  TForestTestWorld world;
  TScriptSpy* spy = nullptr;
  TOwnerEntity* data = nullptr;
  Tgis_ForestModel* model = nullptr;
  Tgis_Taxator_Collection* taxators = nullptr;
  TLHCPDialog* dialog = nullptr;
  TLHCPDIalog_Form* form = nullptr;
  // Elements without another owner: the holders of kept areas, the test parcel group and groups
  // that were saved outside the model.
  std::vector<TElement*> loose;
};

// Every label of the dialog is as wide as its caption in the screen's font, and no control of
// its panel starts inside it.
TEST_F(StandDialog, EveryLabelShowsItsWholeCaption) {
  TGuiForm* window = form->Window();
  ASSERT_NE(window, nullptr);
  std::vector<TGuiControl*> controls;
  for (int i = 0; i < window->ComponentCount(); ++i)
    if (auto* control = dynamic_cast<TGuiControl*>(window->Component(i)))
      controls.push_back(control);
  int labels = 0;
  for (TGuiControl* label : controls) {
    // Hidden labels are skipped, since their captions cannot be cut off on the screen.
    if (label->GetKind() != TGuiControlKind::Label || !label->GetVisible()) continue;
    ++labels;
    SCOPED_TRACE(label->GetName() + " \"" + label->GetCaption() + "\"");
    EXPECT_LE(label->CaptionWidth(), label->GetWidth());
    for (TGuiControl* other : controls) {
      // Positions compare only under the same parent. Aligned controls are left out, as the layout
      // places them. Rows overlap by half-open ranges: a label with top 10 and height 13 shares no
      // row with a control whose top is 23.
      const bool sameRow = other != label &&
                           other->GetParentControl() == label->GetParentControl() &&
                           other->GetVisible() && other->GetAlign() == TGuiAlign::alNone &&
                           other->GetTop() < label->GetTop() + label->GetHeight() &&
                           label->GetTop() < other->GetTop() + other->GetHeight();
      // The caption's width is measured, not the label's. With left 8 and a caption 40 wide, a
      // control starting at 9 to 47 fails and one at 48 passes.
      EXPECT_FALSE(sameRow && other->GetLeft() > label->GetLeft() &&
                   other->GetLeft() < label->GetLeft() + label->CaptionWidth())
          << other->GetName();
    }
  }
  // Guards against an empty pass: without visible labels the loop above would check nothing.
  EXPECT_GT(labels, 20);
}

TEST_F(StandDialog, NewAreaWithAllTextsCreatesTheUnitsAndAttachesTheArea) {
  TAreaElement* area = keptArea(0, 0, 100);
  // The sub-compartment is typed in lower case and comes out as "B", while the group text "3a" is
  // kept as typed.
  ASSERT_EQ(run(area, nullptr, 1, [&] { typeUnits("12", "3", "45", "b", "2", "3a"); }), 1);
  auto* group = As<Tgis_PorostniSkupina>(dialog->GetOutput());
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetGeometry(), area);
  EXPECT_EQ(group->GetSkupina(), "3a");
  ASSERT_NE(group->Get_Porost(), nullptr);
  EXPECT_EQ(group->Get_Porost()->GetName(), "2");
  EXPECT_EQ(group->Get_Dilec()->GetName(), "B");
  EXPECT_EQ(group->GetOddeleni(), 45);
  EXPECT_EQ(group->GetLHC(), 12);
  EXPECT_EQ(model->GetSkupinaName("3a"), group) << "the group is the model's";
  // Two steps follow from the text: the leading digits of "3a" give age class 3, and item 3 of
  // "0,11,12,13,14" gives colour 13.
  EXPECT_EQ(group->FVEK_ST, 3) << "age class from the group text";
  EXPECT_EQ(group->FBarva, 13) << "COLORS item 3";
  EXPECT_EQ(dialog->GettxLHC(), "12");
  EXPECT_EQ(dialog->GetCaption(), "Nová skupina");
  EXPECT_TRUE(form->p_Achtung->GetVisible()) << "no parcel group under the area";
}

TEST_F(StandDialog, TheParcelGroupUnderTheAreaIsShownAndLinked) {
  TTestParcelSide side;
  // The side lives on this test's stack, so it has to be unset before the test returns.
  SetParcelSide(&side);
  auto* group = new TTestParcelGroup;
  group->SetName("77");
  group->Cislo = 77;
  loose.push_back(group);
  TTestParcelSelector::Group = group;
  // The square ends at x = 40, so whichever of its points is looked up lies left of the selector's
  // limit of 50.
  TAreaElement* area = keptArea(0, 0, 40);
  run(area, nullptr, 1, [&] {
    // These checks run before any unit is typed, so the values come from the parcel group found
    // under the area when the form opened.
    EXPECT_FALSE(form->p_Achtung->GetVisible());
    EXPECT_EQ(form->ed_SkParc->GetText(), "77");
    EXPECT_EQ(form->ed_KU->GetText(), "611");
    EXPECT_EQ(form->ed_Vlastnik->GetText(), "Obec");
    typeUnits("1", "1", "7", "A", "1", "2");
  });
  auto* saved = As<Tgis_PorostniSkupina>(dialog->GetOutput());
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->GetSkupinaParcel(), group);
  // Shown again from a place without a parcel group: the group's own labels turn red.
  TAreaElement* away = keptArea(100, 0, 10);
  // The second area is made a part of the saved group first, since run() is given an object
  // together with one of its own areas. At x 100 to 110 the selector finds nothing, while the
  // group keeps its link to 77.
  saved->AddGeometry(away);
  run(away, saved, 2, [&] {
    EXPECT_TRUE(form->p_Achtung->GetVisible());
    EXPECT_EQ(form->l_SKP->GetCaption(), "77");
    // Red is the lowest byte of the colour value.
    EXPECT_EQ(form->l_SKP->GetFontColor(), 0x0000FF);
  });
  // The saved group is destroyed while the parcel side is still set and the parcel group still
  // exists; the latter waits in loose until TearDown.
  DestroyElement(saved);
  SetParcelSide(nullptr);
  TTestParcelSelector::Group = nullptr;
}

TEST_F(StandDialog, NewAreaWithAnEmptyTextGetsAFreeUnit) {
  TAreaElement* area = keptArea(0, 0, 100);
  // One empty text is enough: the compartment is missing, so not even the units above it, 12 and
  // 3, are created.
  run(area, nullptr, 1, [&] { typeUnits("12", "3", "", "b", "2", "1"); });
  auto* group = As<Tgis_PorostniSkupina>(dialog->GetOutput());
  ASSERT_NE(group, nullptr);
  // The model does not own this group, so the test has to free it.
  loose.push_back(group);
  EXPECT_EQ(group->GetGeometry(), area);
  EXPECT_EQ(group->Get_Porost(), nullptr) << "not linked into the model";
  EXPECT_EQ(model->Count(), 0);
}

TEST_F(StandDialog, RenamingOntoASiblingMergesTheGeometry) {
  Tgis_PorostniSkupina* a = model->CreateSkupina(1, 1, 7, "A", "1", "1");
  Tgis_PorostniSkupina* b = model->CreateSkupina(1, 1, 7, "A", "1", "2");
  TAreaElement* areaA = square(0, 0, 10);
  TAreaElement* areaB = square(20, 0, 10);
  a->AddGeometry(areaA);
  b->AddGeometry(areaB);
  // Only the last unit text changes, so the target is b in the same stand. The group passed in is
  // a, yet the output is b.
  run(areaA, a, 1, [&] { type(form->ed_Skupina, "2"); });
  EXPECT_EQ(dialog->GetOutput(), b);
  EXPECT_TRUE(a->GetNoGeometry()) << "the old group is left without geometry";
  TGeometry* merged = b->GetGeometry();
  ASSERT_NE(merged, nullptr);
  // The squares lie apart, x 0 to 10 and 20 to 30, so both parts survive and their areas add up to
  // 100 + 100 = 200.
  EXPECT_EQ(merged->Count(), 2);
  EXPECT_NEAR(As<TAreaElement>(merged)->GetArea(), 200, 1e-9);
}

TEST_F(StandDialog, AreaOnlyMovesOnePartAndTheWholeGroupMovesOtherwise) {
  for (bool areaOnly : {true, false}) {
    SCOPED_TRACE(areaOnly ? "one part" : "whole group");
    // The passes use different stands, 1 to 2 and then 3 to 4, so the second does not meet the
    // units that the first left in the model.
    Tgis_PorostniSkupina* a = model->CreateSkupina(1, 1, 7, "A", areaOnly ? "1" : "3", "1");
    TAreaElement* part1 = keptArea(0, 0, 10);
    TAreaElement* part2 = keptArea(20, 0, 10);
    a->AddGeometry(part1);
    a->AddGeometry(part2);
    // The second part is the one shown, so with the box checked it is part2 that moves and part1
    // that stays.
    run(part2, a, 1, [&] {
      EXPECT_TRUE(form->cb_AreaOnly->GetVisible());
      EXPECT_EQ(form->l_AreaCount->GetCaption(), "2");
      type(form->ed_Porost, areaOnly ? "2" : "4");
      type(form->ed_Skupina, "1");
      SetChecked(*form->cb_AreaOnly, areaOnly);
    });
    auto* saved = As<Tgis_PorostniSkupina>(dialog->GetOutput());
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->Get_Porost()->GetName(), areaOnly ? "2" : "4");
    if (areaOnly) {
      // A new group in stand 2 takes the part itself, not a copy, and the old group closes up so
      // that part1 is at index 0.
      EXPECT_NE(saved, a);
      EXPECT_EQ(saved->GetGeometry(), part2);
      ASSERT_NE(a->GetGeometry(), nullptr);
      EXPECT_EQ(a->GetGeometry()->IndexOf(part2), -1);
      EXPECT_EQ(a->GetGeometry()->IndexOf(part1), 0);
    } else {
      EXPECT_EQ(saved, a) << "the group itself moved";
      EXPECT_EQ(a->GetGeometry()->Count(), 2);
    }
  }
}

TEST_F(StandDialog, StandModeSavesTheStandWithItsLetterAndColour) {
  // With DET off the dialog saves a stand instead of a group. The empty group text then does not
  // prevent linking, as an empty unit text does for a group.
  dialog->SetDET(false);
  dialog->SetZAKColor(9);
  TAreaElement* area = keptArea(0, 0, 100);
  run(area, nullptr, 1, [&] {
    EXPECT_FALSE(form->Panel_Skupina->GetVisible());
    typeUnits("3", "1", "8", "c", "d", "");
    form->ed_KATS->SetCaption("10");
  });
  auto* stand = As<Tgis_Porost>(dialog->GetOutput());
  ASSERT_NE(stand, nullptr);
  EXPECT_EQ(stand->GetGeometry(), area);
  // The stand letter stays as typed, while the sub-compartment's "c" becomes "C".
  EXPECT_EQ(stand->GetPorost(), 'd');
  EXPECT_EQ(stand->Get_Dilec()->GetName(), "C");
  EXPECT_EQ(stand->FBarva, 9);
  EXPECT_EQ(stand->FZnacka, 1);
  EXPECT_EQ(stand->FKATS, "10");
  // Renaming the stand onto another of the sub-compartment merges it there.
  Tgis_Porost* other = model->CreatePorost(3, 1, 8, "C", "e");
  run(area, stand, 1, [&] {
    EXPECT_EQ(form->ed_KATS->GetCaption(), "10");
    // Set without the change handler; the merge still happens, so the text is read when the dialog
    // is answered.
    form->ed_Porost->SetText("e");
  });
  EXPECT_EQ(dialog->GetOutput(), other);
  EXPECT_TRUE(stand->GetNoGeometry());
  EXPECT_EQ(other->GetGeometry(), area);
}

TEST_F(StandDialog, ANewObjectStartsFromTheTextsOfThePreviousCall) {
  run(keptArea(0, 0, 10), nullptr, 1, [&] { typeUnits("5", "2", "9", "a", "1", "3"); });
  ASSERT_NE(dialog->GetOutput(), nullptr);
  // Clearing the current units makes sure that those selected in the next run come from the
  // remembered texts, not from what the first run left selected.
  model->SetActualLHC(nullptr);
  run(keptArea(50, 0, 10), nullptr, 2, [&] {
    EXPECT_EQ(form->ed_Oddeleni->GetText(), "9");
    EXPECT_EQ(form->ed_Porost->GetText(), "1");
    EXPECT_EQ(form->ed_Skupina->Count(), 1) << "the stand's groups are listed";
  });
  EXPECT_NE(model->GetActualPorost(), nullptr) << "the texts selected the units";
  model->SetActualLHC(nullptr);
  // With the units gone the remembered numbers match nothing, so the form starts empty instead of
  // offering them.
  model->FreeAll();
  run(keptArea(50, 0, 10), nullptr, 2,
      [&] { EXPECT_EQ(form->ed_LHC->GetText(), "") << "no unit of those numbers"; });
}

TEST_F(StandDialog, HatchTaxatorAndFixedAreaRules) {
  struct Case {
    const char* hatch;
    int32_t stored;
    const char* taxator;
    const char* level;
    const char* attachedTo; // "ODD", "DIL" or "" for none
  } cases[] = {
      {"5", 1, "Novák Jan", "?", "ODD"},
      {"999", 999, "Dvořák Petr", "DIL", "DIL"},
      {"1200", 1200, "-", "ODD", ""},
  };
  int32_t lhc = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hatch);
    // Each case gets its own outermost unit, 11, 12 and 13, so a taxator attached in one case
    // cannot show up in the next.
    Tgis_PorostniSkupina* g = model->CreateSkupina(++lhc, 1, 7, "A", "1", "1");
    TAreaElement* area = square(0, 0, 10);
    g->AddGeometry(area);
    const int32_t known = taxators->Count();
    run(area, g, 1, [&] {
      form->ed_Srafa->SetCaption(c.hatch);
      form->combo_Taxator->SetText(c.taxator);
      form->Combo_TaxPro->SetText(c.level);
      // The field takes a decimal comma: "0,25" is stored as 0.25.
      form->ed_Vymera->SetCaption("0,25");
    });
    EXPECT_EQ(g->FZnacka, c.stored);
    EXPECT_EQ(dialog->GettxTaxPro(), std::string(c.level) == "?" ? "ODD" : c.level);
    EXPECT_NEAR(area->GetFixedArea(), 0.25, 1e-12);
    Tgis_Taxator* odd = g->Get_Oddeleni()->Get_Taxator();
    Tgis_Taxator* dil = g->Get_Dilec()->Get_Taxator();
    const std::string attached = c.attachedTo;
    if (attached.empty()) {
      EXPECT_EQ(taxators->Count(), known) << "nothing found or made";
      EXPECT_EQ(odd, nullptr);
    } else {
      // The collection starts empty, so a taxator found here was made by the dialog from the typed
      // name.
      Tgis_Taxator* t = taxators->FindTaxator(c.taxator);
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(attached == "ODD" ? odd : dil, t);
      if (attached == "DIL") {
        EXPECT_NE(odd, t) << "the compartment keeps its own";
      }
    }
  }
}

TEST_F(StandDialog, StornoAndDeleteWriteOnlyTheLimitAndTheSchemeSwitches) {
  for (int32_t answer : {2, 3}) {
    SCOPED_TRACE(answer);
    Tgis_PorostniSkupina* g = model->CreateSkupina(1, 1, 7, "A", "1", "4");
    TAreaElement* area = square(0, 0, 10);
    g->AddGeometry(area);
    area->SetFixedArea(0.5);
    // The starting values differ from those entered below, so a value that was written can be told
    // from one that was left.
    dialog->SetMezBezlesi(100);
    dialog->SetZelk(false);
    dialog->SetUser(false);
    run(area, g, answer, [&] {
      type(form->ed_Skupina, "9");
      form->ed_MezBezlesi->SetCaption("80");
      SetChecked(*form->cb_Zelk, true);
      form->ed_Vymera->SetCaption("3");
      // Hatch, area and group text are all valid entries; they stay unwritten because of the
      // answer, not because they were refused.
      form->ed_Srafa->SetCaption("1000");
    });
    EXPECT_EQ(dialog->GetResult(), answer);
    EXPECT_EQ(dialog->GetMezBezlesi(), 80);
    EXPECT_TRUE(dialog->GetZelk());
    EXPECT_EQ(g->GetSkupina(), "4");
    EXPECT_EQ(g->FZnacka, 0);
    EXPECT_NEAR(area->GetFixedArea(), 0.5, 1e-12);
    EXPECT_EQ(dialog->GettxLHC(), "");
  }
}

TEST_F(StandDialog, NonNumericUnitTextIsNamedAndNothingIsWritten) {
  struct Case {
    const char *lhc, *ls, *odd, *field;
  } cases[] = {{"abc", "1", "7", "LHC"}, {"1", "?", "7", "LS"}, {"1", "1", "7b", "Oddělení"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // Cleared for each case, as exactly one message is expected per run.
    world.UI.Shown.clear();
    TAreaElement* area = keptArea(0, 0, 10);
    area->SetFixedArea(0.7);
    run(area, nullptr, 1, [&] {
      form->ed_LHC->SetText(c.lhc);
      form->ed_LS->SetText(c.ls);
      form->ed_Oddeleni->SetText(c.odd);
      form->ed_Dilec->SetText("A");
      form->ed_Porost->SetText("1");
      form->ed_Skupina->SetText("1");
      form->ed_Vymera->SetCaption("2");
    });
    EXPECT_EQ(dialog->GetResult(), 2) << "the editor stores nothing";
    EXPECT_EQ(dialog->GetOutput(), nullptr);
    EXPECT_NEAR(area->GetFixedArea(), 0.7, 1e-12);
    EXPECT_EQ(dialog->GettxLHC(), "");
    ASSERT_EQ(world.UI.Shown.size(), 1u);
    EXPECT_NE(world.UI.Shown[0].text.find(c.field), std::string::npos) << world.UI.Shown[0].text;
  }
  // Checked after all cases: the valid texts beside a bad one created no unit either.
  EXPECT_EQ(model->Count(), 0);
}

TEST_F(StandDialog, BlankFixedAreaOfANewObjectLeavesItAsItIs) {
  TAreaElement* area = keptArea(0, 0, 10);
  area->SetFixedArea(0.7);
  run(area, nullptr, 1, [&] {
    // A single space stands for "no area entered". Saving with it does not reset the stored 0.7 to
    // zero.
    EXPECT_EQ(form->ed_Vymera->GetCaption(), " ");
    typeUnits("1", "1", "7", "A", "1", "2");
  });
  EXPECT_NEAR(area->GetFixedArea(), 0.7, 1e-12);
  EXPECT_NE(dialog->GetOutput(), nullptr);
}

TEST_F(StandDialog, CategoriesAreAddedOnceAndUnknownOnesShowRed) {
  run(keptArea(0, 0, 10), nullptr, 2, [&] {
    form->ed_KATS->SetCaption("");
    for (const char* kat : {"10", "21", "1"}) {
      // The new category is sought as a piece of text in the list. "21" is not in "10" and is
      // appended; "1" occurs in "10,21" and is dropped.
      form->ed_NewKAT->SetText(kat);
      form->ed_NewKATClick();
    }
    EXPECT_EQ(form->ed_KATS->GetCaption(), "10,21") << "1 is part of 10 already";
    EXPECT_EQ(form->ed_KAT->GetText(), "10");
    EXPECT_EQ(form->ed_KATS->GetFontColor(), 0);
    form->ed_KATS->SetCaption("10,99");
    // Setting the caption alone updates the colour; one unknown category, 99, is enough for red.
    EXPECT_EQ(form->ed_KATS->GetFontColor(), 0x0000FF);
    form->ed_KATS->SetCaption("10,21,32");
    form->ed_KAT->SetText("32");
    // The click moves the chosen category to the front and keeps the order of the rest: "10,21,32"
    // with 32 chosen becomes "32,10,21".
    form->ed_KATClick();
    EXPECT_EQ(form->ed_KATS->GetCaption(), "32,10,21");
  });
}

TEST_F(StandDialog, EmptyDynamicPropsHideTheGridAndNamedOnesAreWritten) {
  Tgis_PorostniSkupina* g = model->CreateSkupina(1, 1, 7, "A", "1", "1");
  TAreaElement* area = square(0, 0, 10);
  g->AddGeometry(area);
  run(area, g, 2);
  EXPECT_FALSE(form->PanelDynamic->GetVisible());
  dialog->SetDynamicProps("POZN,DRUH");
  run(area, g, 1, [&] {
    EXPECT_TRUE(form->PanelDynamic->GetVisible());
    ASSERT_EQ(form->SG->GetRowCount(), 2);
    // Cells are addressed by column, then row. Column 0 holds the names and column 1 the values,
    // so (0, 1) is the name DRUH and (1, 0) below is the value of POZN.
    EXPECT_EQ(form->SG->GetCell(0, 1), "DRUH");
    form->SG->SetCell(1, 0, "u cesty");
  });
  EXPECT_EQ(g->GetPropertyStringByName("POZN"), "u cesty");
  EXPECT_EQ(g->GetPropertyStringByName("DRUH"), "");
}

// --- the colour schemes ---

TEST_F(StandDialog, DefaultSchemeTakesTheAgeClassFromTheGroupNumber) {
  struct Case {
    const char* group;
    int32_t age;
    bool treeless;
  } cases[] = {
      {"3a", 3, false}, {"12", 12, false}, {"150", 0, true}, {"a", 0, false}, {"  4", 4, false}};
  run(keptArea(0, 0, 10), nullptr, 2, [&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.group);
      // Both controls are set to other values before each case, so the result comes from this
      // change and not from the case before.
      SetChecked(*form->cb_Bezlesi, false);
      form->ed_Srafa->SetCaption("7");
      type(form->ed_Skupina, c.group);
      EXPECT_EQ(form->ed_VS->GetValue(), c.age);
      EXPECT_EQ(GetChecked(*form->cb_Bezlesi), c.treeless);
      EXPECT_EQ(form->ed_Srafa->GetCaption(), "1");
    }
  });
}

TEST_F(StandDialog, ColorPastTheListIsZeroAndShowColorPaintsThePreview) {
  run(keptArea(0, 0, 10), nullptr, 2, [&] {
    form->ed_VS->SetValue(4);
    EXPECT_EQ(dialog->GetColor(), 14);
    EXPECT_EQ(dialog->GetARE()->FBarva, 14) << "the change showed the colour";
    form->ed_VS->SetValue(5);
    // The list has items 0 to 4, so class 5 is just past its end; an empty list gives 0 for any
    // class in the same way.
    EXPECT_EQ(dialog->GetColor(), 0);
    dialog->SetColorList("");
    form->ed_VS->SetValue(1);
    EXPECT_EQ(dialog->GetColor(), 0);
  });
}

TEST_F(StandDialog, ZelkSchemeTable) {
  // The letter's place, counted from 1, picks the colour: b is second and gives item 2, which is
  // 5. The hatch is item age - 2: age 4 gives item 2, which is 41. Here the age is the first
  // digit, so "45" is 4 and "12" is 1. Ages outside 2 to 5 get hatch 1 and no shape.
  dialog->SetZelk_PorostList("abc");
  dialog->SetZelk_ColorList("0,3,5,7");
  dialog->SetZelk_SrafaList("21,31,41,51");
  struct Case {
    const char *stand, *group;
    int32_t age, hatch, color;
    bool shape;
    TGuiBrushStyle brush;
  } cases[] = {
      {"b", "12", 1, 1, 5, false, TGuiBrushStyle::bsDiagCross},
      {"a", "45", 4, 41, 3, true, TGuiBrushStyle::bsBDiagonal},
      {"c", "2", 2, 21, 7, true, TGuiBrushStyle::bsDiagCross},
      {"b", "3", 3, 31, 5, true, TGuiBrushStyle::bsFDiagonal},
      {"a", "5", 5, 51, 3, true, TGuiBrushStyle::bsCross},
      {"x", "45", 4, 41, 13, true, TGuiBrushStyle::bsBDiagonal},
      {"a", "7", 7, 1, 15, false, TGuiBrushStyle::bsBDiagonal},
      {"a", "b", 0, 1, 15, false, TGuiBrushStyle::bsBDiagonal},
      {"a", "150", 0, 1, 15, false, TGuiBrushStyle::bsBDiagonal},
  };
  run(keptArea(0, 0, 10), nullptr, 2, [&] {
    SetChecked(*form->cb_Zelk, true);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.stand) + " " + c.group);
      // The stand is set silently and the group typed after it, so the scheme is worked out once
      // both texts are in place.
      form->ed_Porost->SetText(c.stand);
      type(form->ed_Skupina, c.group);
      EXPECT_EQ(form->ed_VS->GetValue(), c.age);
      EXPECT_EQ(form->ed_Srafa->GetCaption(), std::to_string(c.hatch));
      EXPECT_EQ(form->FzelkColor, c.color);
      EXPECT_EQ(dialog->GetARE()->FBarva, c.color);
      EXPECT_EQ(dialog->GetARE()->FZnacka, c.hatch);
      EXPECT_EQ(form->Sh_Zelk->GetVisible(), c.shape);
      // The brush is compared only where the shape shows; in the other rows its value is a filler.
      if (c.shape) {
        EXPECT_EQ(form->Sh_Zelk->GetBrushStyle(), c.brush);
      }
    }
  });
  dialog->SetZelk(true);
  // The last row left 15 in the form, and with the Zelk scheme on GetColor returns that value.
  EXPECT_EQ(dialog->GetColor(), 15);
}

TEST_F(StandDialog, ZelkListsTooShortGiveColour15AndHatch1) {
  dialog->SetZelk_PorostList("abcd");
  dialog->SetZelk_ColorList("0,3");
  dialog->SetZelk_SrafaList("21");
  run(keptArea(0, 0, 10), nullptr, 2, [&] {
    SetChecked(*form->cb_Zelk, true);
    // The letter d would need colour item 4 of a list ending at item 1, and age 4 hatch item 2 of
    // a list with item 0 alone. Each lookup falls back on its own.
    form->ed_Porost->SetText("d");
    type(form->ed_Skupina, "45");
    EXPECT_EQ(form->FzelkColor, 15);
    EXPECT_EQ(form->ed_Srafa->GetCaption(), "1");
  });
}

TEST_F(StandDialog, UserSchemeRunsTheScripts) {
  dialog->SetUser(true);
  dialog->SetUserScript("/nonexistent/user.pex");
  run(keptArea(0, 0, 10), nullptr, 2, [&] { type(form->ed_Skupina, "3"); });
  // The run requests reach the spy only when the message queue is processed, so this has to come
  // before the count.
  ProcessMessages();
  ASSERT_EQ(spy->Scripts.size(), 2u);
  EXPECT_EQ(spy->Scripts[0], "KUV\\Etc\\DET\\Dialog\\Get_user_script.pex");
  EXPECT_EQ(spy->Scripts[1], "KUV\\Etc\\DET\\Dialog\\Setup_user_script.pex");
  // Colour and hatch are set from outside here, in place of a script's results; the hatch has to
  // reach both the form and the preview.
  dialog->SetEdBarva(42);
  EXPECT_EQ(dialog->GetColor(), 42) << "the user scheme's colour is the preview's";
  dialog->SetEdSrafa(7);
  EXPECT_EQ(form->ed_Srafa->GetCaption(), "7");
  EXPECT_EQ(dialog->GetARE()->FZnacka, 7);
}

// --- the cursor profiles ---

class StandDialogProfiles : public StandDialog {
protected:
  void SetUp() override {
    // mkdtemp replaces the X's in the string itself, so it needs a writable buffer and name
    // afterwards holds the real folder.
    std::string name = (std::filesystem::temp_directory_path() / "kuv_pkdet_XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    root = name;
    std::filesystem::create_directories(root / "START");
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the dialog is made.
    std::ofstream(root / "START" / "PKDET.ini")
        << "[PK]\r\nRychly=ed_Skupina,ed_Srafa,SG_DRUH,b_OK\r\nSkryty=ed_VS,Sh_Zelk,ed_Srafa\r\n";
    SetRootFolder(root.string());
    // Comes last, as it creates the dialog, and the profile list is already filled when a test
    // starts.
    StandDialog::SetUp();
  }
  void TearDown() override {
    // The dialog is destroyed while the root folder is still set; then the setting is cleared and
    // the folder removed.
    StandDialog::TearDown();
    SetRootFolder("");
    std::filesystem::remove_all(root);
  }
  std::string focused() const {
    TGuiControl* c = form->LastFocused();
    return c ? c->GetName() : std::string();
  }
  std::filesystem::path root;
};

TEST_F(StandDialogProfiles, EnterWalksTheProfileAndWraps) {
  // Two profiles come from the file, and "Rychly" stands at index 1, so one entry precedes them.
  ASSERT_EQ(form->combo_PK->Count(), 3);
  EXPECT_EQ(form->combo_PK->ItemText(1), "Rychly");
  // Needed before the profile is walked: the entry SG_DRUH means the row of DRUH in the grid SG,
  // and that row exists only with these properties.
  dialog->SetDynamicProps("POZN,DRUH");
  run(keptArea(0, 0, 10), nullptr, 2, [&] {
    dialog->SetCursorMovingName("Rychly");
    ASSERT_EQ(form->combo_PKD->Count(), 4);
    EXPECT_EQ(form->combo_PK->GetHint(), "Pohyb ed_Skupina,ed_Srafa,SG_DRUH,b_OK");
    // An empty name starts the walk at the first control of the profile.
    ASSERT_TRUE(form->MoveKurzor(""));
    EXPECT_EQ(focused(), "ed_Skupina");
    form->Control_KeyPress(form->ed_Skupina, 0x0D);
    EXPECT_EQ(focused(), "ed_Srafa");
    form->Control_KeyPress(form->ed_Srafa, 0x0D);
    EXPECT_EQ(focused(), "SG");
    EXPECT_EQ(form->SG->GetRow(), 1) << "the row of DRUH";
    EXPECT_EQ(form->SG->GetCol(), 1);
    form->Control_KeyPress(form->SG, 0x0D);
    EXPECT_EQ(focused(), "b_OK");
    form->Control_KeyPress(form->b_OK(), 0x0D);
    EXPECT_EQ(focused(), "ed_Skupina") << "after the last, the first";
    EXPECT_FALSE(form->MoveKurzor("ed_LHC")) << "not in the profile";
  });
}

TEST_F(StandDialogProfiles, HiddenControlPassesTheFocusOnInCreationOrder) {
  run(keptArea(0, 0, 10), nullptr, 2, [&] {
    dialog->SetCursorMovingName("Skryty");
    // The profile's next entry, Sh_Zelk, is hidden. The focus then follows the form's creation
    // order and lands on Panel4, not on ed_Srafa, the profile's following entry.
    form->Control_KeyPress(form->ed_VS, 0x0D);
    EXPECT_FALSE(form->Sh_Zelk->GetVisible());
    EXPECT_EQ(focused(), "Panel4") << "the next windowed visible component after Sh_Zelk";
  });
}

TEST_F(StandDialogProfiles, WithoutTheFileProfilesDoNothing) {
  // The dialog already exists at this point, so the profile is chosen with the file gone; "Jiny"
  // was not in it either. No steps are listed and the cursor move reports false.
  std::filesystem::remove(root / "START" / "PKDET.ini");
  dialog->SetCursorMovingName("Jiny");
  EXPECT_EQ(form->combo_PKD->Count(), 0);
  EXPECT_FALSE(form->MoveKurzor(""));
}

} // namespace
} // namespace kuv
