// The control elements of script-built forms, offscreen: filling from the tree, the choices read
// back, the scripts their events post.
#include "shell/script_controls.h"

#include "drawing/nelpa_form.h"
#include "model/class_registry.h"
#include "model/loading_scope.h"
#include "platform/gui/gui_grid_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "shell/form_tool.h"
#include "shell/tests/control_fixtures.h"
#include "shell/tests/gui_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace kuv {

namespace test {

// A test element with one integer, one string and one boolean property. Publishing them by name
// lets the controls build item texts from Number and Kind and set check marks from Active, knowing
// nothing of the class.
KUV_IMPLEMENT_CLASS(TTestItem, TOwnerEntity, "tests") {
  using T = TTestItem;
  b.Integer<&T::GetNumber, &T::SetNumber>("Number");
  b.String<&T::GetKind, &T::SetKind>("Kind");
  b.Boolean<&T::GetActive, &T::SetActive>("Active");
}
KUV_IMPLEMENT_CLASS(TTestLeafItem, TTestItem, "tests") {}
// Left out of the registration below, unlike the two classes above.
KUV_IMPLEMENT_CLASS(TTestUnregistered, TOwnerEntity, "tests") {}

// Called by every SetUp, so the same two classes are registered again and again within one
// process.
void RegisterControlFixtureClasses() {
  RegisterElementClass(&TTestItem::StaticClass());
  RegisterElementClass(&TTestLeafItem::StaticClass());
}

} // namespace test

namespace {

using test::TTestItem;

// Holds what most tests start from: a box of named items as the input of a control, and one form
// that carries the controls. The box belongs to the fixture, while the form is handed to the main
// tool.
class ScriptControlsTest : public test::WindowTest {
public:
  void SetUp() override {
    WindowTest::SetUp();
    test::RegisterControlFixtureClasses();
  }
  // The box is in no other element, so it is deleted here, before the base class takes its own
  // set-up down. A test that made none leaves nullptr, which delete accepts.
  void TearDown() override {
    delete box;
    WindowTest::TearDown();
  }

  // An entity with the children of the given names (Number 10, 20, ...;
  // Active true, false, true, ...).
  TTestItem* items(std::vector<std::string> names) {
    // A second call frees the former box with its items: pointers taken from it are no longer
    // valid, and a control filled from it needs the new box as its input.
    delete box;
    box = new TTestItem;
    box->SetName("Box");
    int n = 0;
    for (const std::string& name : names) {
      auto* child = new TTestItem;
      child->SetName(name);
      child->SetNumber(10 * ++n);
      child->SetActive(n % 2 == 1);
      box->AddElement(child);
    }
    return box;
  }

  // Makes the form at the first call and puts all later controls of the test on the same one. It
  // relies on the member, so a test that deletes the form has to set it back to nullptr.
  template <class T> T* onForm() {
    if (!form) {
      form = new TFormTool;
      tool->AddTool(form);
    }
    auto* control = new T;
    form->SetToolToAdd(control);
    return control;
  }

  TTestItem* box = nullptr;
  TFormTool* form = nullptr;
};

TEST_F(ScriptControlsTest, ControlElementsAreRegisteredInTheirOrder) {
  const char* order[] = {"TNelpa_Button",      "TNelpa_Label",        "TNelpa_Panel",
                         "TNelpa_ScrollBox",   "TNelpa_Splitter",     "TNelpa_ComboBox",
                         "TNelpa_ListBox",     "TNelpa_CheckListBox", "TNelpa_CheckBox",
                         "TNelpa_RadioButton", "TNelpa_RadioGroup",   "TNelpa_Edit",
                         "TNelpa_StringGrid",  "TNelpa_Memo",         "TNelpa_Gauge"};
  // Below any ID expected, so that the first class may have 0. From then on each ID has to be
  // greater than the one before, which fixes the order of the list above.
  int32_t last = -1;
  for (const char* name : order) {
    TNelpaClass* entry = NelpaClasses()->GetNelpaClassByName(name);
    ASSERT_NE(entry, nullptr) << name;
    EXPECT_GT(entry->GetID(), last) << name;
    last = entry->GetID();
    TElement* made = CreateElementByClassName(name);
    ASSERT_NE(made, nullptr) << name;
    auto* control = As<TControlTool>(made);
    ASSERT_NE(control, nullptr) << name;
    EXPECT_NE(control->GetControl(), nullptr) << name;
    // Every element but the splitter answers its control's font.
    EXPECT_EQ(control->GetFont() != nullptr, std::string(name) != "TNelpa_Splitter") << name;
    // Made by class name and put on no form, so nobody else frees it.
    delete made;
  }
}

TEST_F(ScriptControlsTest, ComboItemsJoinTheNamedPropertiesWithoutSeparator) {
  auto* combo = onForm<TNelpa_ComboBox>();
  TTestItem* parent = items({"pine", "oak"});
  As<TTestItem>(parent->Get(0))->SetNumber(12);
  As<TTestItem>(parent->Get(0))->SetKind("Bor");
  combo->SetNamePropertiesString("Number,Kind");
  combo->SetInput(parent);
  // Number 12 and Kind "Bor" are joined in the order in which the properties are named.
  EXPECT_EQ(combo->GetComboBox()->ItemText(0), "12Bor");
  EXPECT_EQ(combo->GetSelectedElement(), parent->Get(0));
  combo->SetNamePropertiesString("");
  // Without property names the item text is the element's own name. The input is set again so that
  // the items are rebuilt under the new setting.
  combo->SetInput(parent);
  EXPECT_EQ(combo->GetComboBox()->ItemText(1), "oak");
  // A name that is no entity, or one without children, fills nothing.
  combo->SetInput(parent->Get(1));
  EXPECT_EQ(combo->GetComboBox()->Count(), 0);
  EXPECT_EQ(combo->GetSelectedElement(), nullptr);
}

// Blanks around a comma add no parts, but a blank alone separates: "a b" gives two. Empty parts
// between commas and after a last comma are kept. Within quotes a doubled quote stands for one,
// and a quote left open runs to the end of the text.
TEST_F(ScriptControlsTest, CommaTextSplitsAtCommasAndBlanksOutsideQuotes) {
  struct Case {
    const char* text;
    std::vector<std::string> parts;
  } cases[] = {
      {"", {}},
      {"Number,Kind", {"Number", "Kind"}},
      {" a , b ", {"a", "b"}},
      {"a b", {"a", "b"}},
      {"\"Plocha ha\",Kind", {"Plocha ha", "Kind"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {"\"open", {"open"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommaText(c.text), c.parts) << c.text;
}

TEST_F(ScriptControlsTest, ListSelectsTheFirstChildAndAForeignElementClearsTheSelection) {
  auto* list = onForm<TNelpa_ListBox>();
  TTestItem* parent = items({"a", "b", "c"});
  list->SetInput(parent);
  EXPECT_EQ(list->GetListBox()->Count(), 3);
  EXPECT_EQ(list->GetSelectedElement(), parent->Get(0));
  list->SetSelectedElement(parent->Get(2));
  EXPECT_EQ(list->GetSelectedElement(), parent->Get(2));
  // Never added to the box, so no item can match it, and the index becomes -1 instead of staying
  // on the former choice.
  TTestItem stranger;
  list->SetSelectedElement(&stranger);
  EXPECT_EQ(list->GetListBox()->GetItemIndex(), -1);
  EXPECT_EQ(list->GetSelectedElement(), nullptr);
  // An item whose element was freed meanwhile carries nil.
  list->SetSelectedElement(parent->Get(1));
  parent->FreeElement(parent->Get(1));
  EXPECT_EQ(list->GetSelectedElement(), nullptr);
}

TEST_F(ScriptControlsTest, SelectedElementsAreTheChosenItemsInAnEntityThatOwnsNone) {
  auto* list = onForm<TNelpa_ListBox>();
  TTestItem* parent = items({"a", "b", "c"});
  list->SetMultiSelect(true);
  list->SetInput(parent);
  // Cleared explicitly, so that the result is b and c whatever the filling had selected.
  list->GetListBox()->SetSelected(0, false);
  list->GetListBox()->SetSelected(1, true);
  list->GetListBox()->SetSelected(2, true);
  TOwnerEntity* chosen = list->GetSelectedElements();
  EXPECT_EQ(chosen->GetName(), "ListBox_Select");
  ASSERT_EQ(chosen->GetCount(), 2);
  EXPECT_EQ(chosen->Get(0), parent->Get(1));
  // The box and the returned entity both count as owners while the item is among the chosen ones.
  EXPECT_EQ(parent->Get(1)->GetOwnersCount(), 2);
  list->GetListBox()->SetSelected(1, false);
  // The same entity is refilled by each read, so a result kept from before changes too: it is no
  // snapshot of the earlier choice.
  EXPECT_EQ(list->GetSelectedElements(), chosen);
  EXPECT_EQ(chosen->GetCount(), 1);
  // Emptied, not freed.
  EXPECT_EQ(parent->GetCount(), 3);
  EXPECT_EQ(parent->Get(1)->GetOwnersCount(), 1);
}

TEST_F(ScriptControlsTest, ReversedCheckByPropertyChecksTheFalseOnesAndChoosesNone) {
  auto* list = onForm<TNelpa_CheckListBox>();
  TTestItem* parent = items({"a", "b", "c"}); // Active: true, false, true
  // The three settings come before the input, because the check marks are set while the list is
  // filled.
  list->SetCheckByProperty(true);
  list->SetCHeckByPropertyReverse(true);
  list->SetCheckPropertyName("Active");
  list->SetInput(parent);
  TGuiCheckListBox* control = list->GetChListBox();
  EXPECT_FALSE(control->GetChecked(0));
  EXPECT_TRUE(control->GetChecked(1));
  EXPECT_FALSE(control->GetChecked(2));
  // Unlike the plain list box, this list has no item chosen after filling.
  EXPECT_EQ(list->GetSelectedElement(), nullptr);
  EXPECT_FALSE(list->GetSelectedIsChecked());
  list->SetSelectedIsChecked(true); // no item chosen: ignored
  EXPECT_EQ(list->GetCheckedString(), "b");
  // The new setting shows after the next filling: now the items with a true Active are checked, a
  // and c.
  list->SetCHeckByPropertyReverse(false);
  list->SetInput(parent);
  EXPECT_EQ(list->GetCheckedString(), "a,c");
}

TEST_F(ScriptControlsTest, CheckedStringChecksTheNamedItemsWhateverTheirCase) {
  auto* list = onForm<TNelpa_CheckListBox>();
  list->SetInput(items({"smrk", "buk", "dub"}));
  // Checks "dub" first, to show that the string replaces the marks: "dub" is not named in it and
  // loses its mark.
  list->GetChListBox()->SetChecked(2, true);
  list->SetCheckedString("SMRK,BUK");
  EXPECT_EQ(list->GetCheckedString(), "smrk,buk");
  // An empty string does not clear the list; the marks stay as they were.
  list->SetCheckedString("");
  EXPECT_EQ(list->GetCheckedString(), "smrk,buk");
  // Czech letters compare without regard to case too.
  list->SetInput(items({"žlutý", "černý"}));
  list->SetCheckedString("ČERNÝ");
  EXPECT_EQ(list->GetCheckedString(), "černý");
  // The names of an entity's children do the same.
  TTestItem names;
  auto* n = new TTestItem;
  n->SetName("ŽLUTÝ");
  names.AddElement(n);
  // Only the names count: these elements are not the list's own items, yet "ŽLUTÝ" checks "žlutý",
  // and "černý" loses its mark.
  list->SetCheckedElements(&names);
  EXPECT_EQ(list->GetCheckedString(), "žlutý");
  list->SetCheckAll(true);
  EXPECT_EQ(list->GetCheckedString(), "žlutý,černý");
  // Without an input nothing changes.
  list->SetInput(nullptr);
  list->SetCheckedString("x");
  EXPECT_EQ(list->GetCheckedString(), "");
}

TEST_F(ScriptControlsTest, CheckedElementsIsOneEntityRefilledAtEveryRead) {
  auto* list = onForm<TNelpa_CheckListBox>();
  TTestItem* parent = items({"a", "b", "c"});
  list->SetInput(parent);
  list->GetChListBox()->SetChecked(0, true);
  TOwnerEntity* first = list->GetCheckedElements();
  EXPECT_EQ(first->GetName(), "ListBox_Check");
  EXPECT_EQ(first->GetCount(), 1);
  list->GetChListBox()->SetChecked(2, true);
  TOwnerEntity* second = list->GetCheckedElements();
  EXPECT_EQ(second, first);
  ASSERT_EQ(second->GetCount(), 2);
  EXPECT_EQ(second->Get(1), parent->Get(2));
  // The entity is kept as a child of the list element itself, where it can be found by its name.
  EXPECT_EQ(As<TOwnerEntity>(list->FindElementName("ListBox_Check")), first);
}

TEST_F(ScriptControlsTest, MemoLastTextReadsAndReplacesTheLastLine) {
  auto* memo = onForm<TNelpa_Memo>();
  EXPECT_EQ(memo->GetLastText(), "");
  // In an empty memo there is no last line to replace, so the first text becomes one; the second
  // then takes its place, leaving a single line.
  memo->SetLastText("první");
  memo->SetLastText("druhá");
  EXPECT_EQ(memo->GetMemo()->Lines(), std::vector<std::string>{"druhá"});
  // Adds a line, where LastText would have overwritten "druhá".
  memo->SetNextText("třetí");
  EXPECT_EQ(memo->GetLastText(), "třetí");
  // Setting the property is what clears the memo; the value does not matter, and false clears it
  // as well.
  memo->SetClearIt(false);
  EXPECT_EQ(memo->GetMemo()->LineCount(), 0);
}

TEST_F(ScriptControlsTest, MemoFilesFailWithTheFileErrorAndNeverDuringALoad) {
  auto* memo = onForm<TNelpa_Memo>();
  memo->SetNextText("řádek");
  // The failed load must leave the text alone, as the next check shows.
  EXPECT_THROW(memo->SetLoadFromFile((folder / "missing.txt").string()), std::exception);
  EXPECT_EQ(memo->GetLastText(), "řádek");
  const std::string out = (folder / "memo.txt").string();
  {
    // The braces end the load scope. While it lives, setting the property writes no file; the same
    // call after it does.
    TLoadScope load;
    memo->SetSaveToFile(out);
  }
  EXPECT_FALSE(std::filesystem::exists(out));
  memo->SetSaveToFile(out);
  // One byte per letter, so not UTF-8, and the line ends in CR LF. The letters d and e are written
  // as escapes because they are hex digits: straight after \xE1 they would be read as part of that
  // escape.
  EXPECT_EQ(readFile("memo.txt"), "\xF8\xE1\x64\x65k\r\n");
}

TEST_F(ScriptControlsTest, GridStartsTwoByTwoAndAValueFillsTheCurrentCell) {
  auto* grid = onForm<TNelpa_StringGrid>();
  EXPECT_EQ(grid->GetPropertyStringByName("@RowCount"), "2");
  EXPECT_EQ(grid->GetPropertyStringByName("@ColCount"), "2");
  EXPECT_EQ(grid->GetPropertyStringByName("@FixedRows"), "0");
  EXPECT_EQ(grid->GetACol(), 0);
  EXPECT_EQ(grid->GetARow(), 0);
  // ACol and ARow are both 0 here, so the value lands in the first cell.
  grid->SetAValue("x");
  EXPECT_EQ(grid->GetStringGrid()->GetCell(0, 0), "x");
  // Moving the current cell changes no text: AValue now reads the empty cell 1,1, and the next
  // write goes there.
  grid->SetPropertyStringByName("ACol", "1");
  grid->SetPropertyStringByName("ARow", "1");
  EXPECT_EQ(grid->GetAValue(), "");
  grid->SetPropertyStringByName("AValue", "y");
  EXPECT_EQ(grid->GetStringGrid()->GetCell(1, 1), "y");
  // Five rows also make row 4 exist for the click below.
  grid->SetPropertyStringByName("@RowCount", "5");
  EXPECT_EQ(grid->GetStringGrid()->GetRowCount(), 5);
  // The user's choice of a cell leaves ACol and ARow alone.
  grid->GetStringGrid()->ClickCell(0, 4);
  EXPECT_EQ(grid->GetARow(), 1);
}

TEST_F(ScriptControlsTest, RadioGroupWithThreeItemsHasNoneChosen) {
  auto* group = onForm<TNelpa_RadioGroup>();
  // Each write to NextItem adds one more item, so the same property is set three times.
  for (const char* item : {"jedna", "dvě", "tři"}) group->SetPropertyStringByName("NextItem", item);
  EXPECT_EQ(group->GetRadioGroup()->Count(), 3);
  EXPECT_EQ(group->GetItemIndex(), -1);
  group->SetItemIndex(1);
  EXPECT_EQ(group->GetPropertyStringByName("ItemIndex"), "1");
}

TEST_F(ScriptControlsTest, AtSignNamesReachTheControl) {
  auto* edit = onForm<TNelpa_Edit>();
  edit->SetPropertyStringByName("@Hint", "Zadejte porost");
  EXPECT_EQ(edit->GetControl()->GetHint(), "Zadejte porost");
  EXPECT_EQ(edit->GetPropertyStringByName("@Hint"), "Zadejte porost");
  auto* list = onForm<TNelpa_ListBox>();
  list->SetInput(items({"a", "b"}));
  // The filling has chosen the first item, and the index is read from the control itself under the
  // "@" name.
  EXPECT_EQ(list->GetPropertyStringByName("@ItemIndex"), "0");
  EXPECT_TRUE(shown().empty());
}

TEST_F(ScriptControlsTest, ALabelCannotBeAParentButAPanelAndAScrollBoxCan) {
  auto* label = onForm<TNelpa_Label>();
  EXPECT_EQ(label->GetParent(), form->GetaForm()->Window());
  auto* inLabel = new TNelpa_Edit;
  // The label takes the edit as a tool but gives it no parent, neither in the element nor in the
  // control.
  label->SetToolToAdd(inLabel);
  EXPECT_EQ(inLabel->GetParent(), nullptr);
  EXPECT_FALSE(inLabel->GetControl()->HasParent());
  auto* panel = onForm<TNelpa_Panel>();
  auto* inPanel = new TNelpa_Edit;
  panel->SetToolToAdd(inPanel);
  EXPECT_EQ(inPanel->GetParent(), panel->GetControl());
  auto* scroll = onForm<TNelpa_ScrollBox>();
  auto* inScroll = new TNelpa_Button;
  inScroll->SetLeft(500);
  scroll->SetToolToAdd(inScroll);
  EXPECT_EQ(inScroll->GetParent(), scroll->GetControl());
  EXPECT_TRUE(inScroll->GetControl()->HasParent());
  EXPECT_TRUE(scroll->GetAutoScroll());
  // The two scroll bars are switched separately: Vert stays on.
  scroll->SetHoriz(false);
  EXPECT_FALSE(scroll->GetHoriz());
  EXPECT_TRUE(scroll->GetVert());
  // Freeing the form frees the controls it owns, those in containers too.
  TGuiRef<TGuiControl> scrolled(inScroll->GetControl());
  delete form;
  // Keeps onForm() from using the deleted form if it is called again.
  form = nullptr;
  // The reference turns empty once its control is gone, so it can be tested where a plain pointer
  // could not.
  EXPECT_FALSE(scrolled);
}

// Each event posts its script (run by the main tool); a change made by a
// script to a check box or an edit posts as the user's does.
TEST_F(ScriptControlsTest, EventsPostTheirScripts) {
  // One box serves all the cases below that need an input. Calling items() again within the table
  // would free it under the controls already filled.
  TTestItem* parent = items({"a", "b"});
  // A case makes its control, names the property that takes the script, and acts on the control
  // once the script is set.
  struct Case {
    const char* name;
    std::function<TControlTool*(ScriptControlsTest&)> make;
    const char* property;
    std::function<void(TControlTool*)> act;
  } cases[] = {
      {"button", [](auto& t) { return t.template onForm<TNelpa_Button>(); }, "OnClickScript",
       [](TControlTool* c) { ClickControl(*c->GetControl()); }},
      {"panel", [](auto& t) { return t.template onForm<TNelpa_Panel>(); }, "OnClickScript",
       [](TControlTool* c) { ClickGuiControl(*c->GetControl()); }},
      {"edit by script", [](auto& t) { return t.template onForm<TNelpa_Edit>(); }, "OnChangeScript",
       [](TControlTool* c) { c->SetPropertyStringByName("Text", "nový"); }},
      {"check box by script", [](auto& t) { return t.template onForm<TNelpa_CheckBox>(); },
       "OnClickScript", [](TControlTool* c) { c->SetPropertyStringByName("Checked", "True"); }},
      {"check box by user", [](auto& t) { return t.template onForm<TNelpa_CheckBox>(); },
       "OnClickScript", [](TControlTool* c) { ClickControl(*c->GetControl()); }},
      {"list", [](auto& t) { return t.template onForm<TNelpa_ListBox>(); }, "OnClickScript",
       [&](TControlTool* c) {
         // The script is already set when the list is filled, and just one mark is expected in
         // all: the filling posts nothing, the click does.
         c->SetInput(parent);
         static_cast<TGuiListBox*>(c->GetControl())->ClickItem(1);
       }},
      {"check list toggle", [](auto& t) { return t.template onForm<TNelpa_CheckListBox>(); },
       "OnClickCheckScript",
       [&](TControlTool* c) {
         c->SetInput(parent);
         c->SetPropertyStringByName("CheckAll", "True"); // by code: nothing
         static_cast<TGuiCheckListBox*>(c->GetControl())->ToggleItem(0);
       }},
      {"combo", [](auto& t) { return t.template onForm<TNelpa_ComboBox>(); }, "OnChangeScript",
       [&](TControlTool* c) {
         c->SetInput(parent);
         static_cast<TGuiItemComboBox*>(c->GetControl())->ChooseItem(1);
       }},
      {"radio group", [](auto& t) { return t.template onForm<TNelpa_RadioGroup>(); },
       "OnClickScript",
       [](TControlTool* c) {
         c->SetPropertyStringByName("NextItem", "x");
         c->SetPropertyStringByName("ItemIndex", "0");
         // The index is 0 already, so this second write must not post the script again.
         c->SetPropertyStringByName("ItemIndex", "0");
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Every case gets a mark of its own, Event1, Event2 and so on, because the controls of earlier
    // cases stay on the same form.
    const std::string mark = "Event" + std::to_string(++n);
    TControlTool* control = c.make(*this);
    control->SetPropertyStringByName(c.property, markerScript(mark + ".pex", mark));
    c.act(control);
    deliverAll();
    EXPECT_EQ(marks(mark), 1) << c.name;
  }
  // Setting the same value again is no change.
  auto* box = onForm<TNelpa_CheckBox>();
  box->SetOnClickScript(markerScript("same.pex", "Same"));
  box->SetChecked(false);
  deliverAll();
  EXPECT_EQ(marks("Same"), 0);
}

TEST_F(ScriptControlsTest, AButtonWithAModalResultEndsItsForm) {
  auto* button = onForm<TNelpa_Button>();
  button->SetPropertyStringByName("ModalResult", "1");
  button->SetCaption("OK");
  EXPECT_EQ(button->GetButton()->GetCaption(), "OK");
  // The click passes the button's ModalResult on to the window of the form, where it is read
  // below.
  ClickControl(*button->GetButton());
  EXPECT_EQ(form->GetaForm()->Window()->GetModalResult(), 1);
}

// The control outlives its element on the form: its events then post nothing.
TEST_F(ScriptControlsTest, EventsOfAFreedElementPostNothing) {
  auto* button = onForm<TNelpa_Button>();
  button->SetOnClickScript(markerScript("gone.pex", "Gone"));
  TGuiRef<TGuiControl> control(button->GetControl());
  // Frees the element only; the control stays on the form and can still be clicked.
  form->GetTools()->FreeElement(button);
  // Fatal on purpose, since the control is dereferenced next.
  ASSERT_TRUE(control);
  ClickControl(*control.Get());
  deliverAll();
  EXPECT_EQ(marks("Gone"), 0);
}

TEST_F(ScriptControlsTest, CheckBoxAndRadioButtonCaptionsStandWhereAsked) {
  auto* box = onForm<TNelpa_CheckBox>();
  EXPECT_EQ(box->GetPropertyStringByName("Allignment"), "taRightJustify");
  box->SetPropertyStringByName("Allignment", "taLeftJustify");
  // The property takes and gives names, while the getter gives the number behind the name, 0 for
  // taLeftJustify.
  EXPECT_EQ(box->GetAllignment(), 0);
  auto* a = onForm<TNelpa_RadioButton>();
  auto* b = onForm<TNelpa_RadioButton>();
  a->SetChecked(true);
  // Both buttons stand on the same form, so checking the second unchecks the first.
  b->SetChecked(true);
  EXPECT_FALSE(a->GetChecked());
  EXPECT_TRUE(b->GetChecked());
  auto* gauge = onForm<TNelpa_Gauge>();
  gauge->SetMaxValue(50);
  // Above the maximum of 50, so the progress is held at 50.
  gauge->SetProgress(80);
  EXPECT_EQ(gauge->GetProgress(), 50);
}

} // namespace
} // namespace kuv
