// The line dialogs, offscreen: result codes of the buttons, which buttons the flags show, the
// figures of the line, the snapping switches written back, and the hook that replaces the window.
#include "editing/line_dialogs.h"

#include "editing/snapping.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/class_registry.h"
#include "model/tests/test_support.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "shell/register_classes.h"

#include <set>
#include <string>

namespace kuv {
namespace {

// Drives the two line dialogs as an editor would: hand over a line or a feature, set the flags and
// the snapping tool, call DoIt, then read the result code and the values written back. No user is
// needed: the ui object runs a hook when the form shows or takes an answer queued beforehand, and
// it counts the shows. The fixture owns the dialog, the line and the snapping tool; elements that
// a test creates beyond these it destroys itself.
class LineDialog : public test::ModelTest {
protected:
  // The registrations come before the dialog is made, because it is looked up by class name. A
  // failed ASSERT here ends the set-up and the test body is skipped, so the tests may use dialog
  // and form without checks.
  void SetUp() override {
    ModelTest::SetUp();
    RegisterGeometryClasses();
    RegisterShellClasses();
    RegisterSnappingClasses();
    RegisterLineDialogClasses();
    dialog = As<TLineDialog>(CreateElementByClassName("TLineDialog"));
    ASSERT_NE(dialog, nullptr);
    form = dialog->GetForm();
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->b_DeleteLine(), nullptr) << "the windowing layer runs";
    // Segments of 5 and 6.3456 give a length of 11.3456 over three vertices, the figures the tests
    // below expect.
    line->AddXY(0, 0);
    line->AddXY(3, 4);
    line->AddXY(3, 10.3456);
  }
  void TearDown() override {
    // The dialog goes first, while the line and the tool it was handed still exist; snap is still
    // null in tests that did not call newSnap.
    DestroyElement(dialog);
    DestroyElement(line);
    DestroyElement(snap);
    ModelTest::TearDown();
  }
  // Keeps the tool in the fixture for TearDown to destroy, so call it once per test: a second call
  // would overwrite the pointer to the first tool.
  TPointLineSnapTool* newSnap(bool toLine, bool toPoint, bool toBody, double distance) {
    snap = new TPointLineSnapTool;
    snap->SetSnapToLine(toLine);
    snap->SetSnapToLinePoint(toPoint);
    snap->SetSnapToLineBody(toBody);
    snap->SetSnapDistance(distance);
    return snap;
  }
  // Clicks the control when the form shows and answers the form's modal result.
  void clickOnShow(TGuiControl* control) {
    // The click must come first, since it sets the modal result that is then queued as the answer.
    // The hook stays in place until replaced, so each later show clicks the same control.
    ui.OnShowModal = [this, control](TGuiForm* shown) {
      ClickControl(*control);
      ui.ModalAnswers.push_back(shown->GetModalResult());
    };
  }

  TLineDialog* dialog = nullptr;
  TLineDialog_Form* form = nullptr;
  TPolyLineElement* line = new TPolyLineElement;
  TPointLineSnapTool* snap = nullptr;
};

TEST_F(LineDialog, EachButtonAnswersItsResultCode) {
  struct Row {
    TGuiControl* button;
    const char* caption;
    int result;
  } rows[] = {
      {form->b_OK(), "&Ukončit linii", 1},
      {form->b_Storno(), "&Storno", 2},
      {form->b_DeleteLine(), "Zrušit linii", 3},
      {form->b_DeletePoint(), "Zrušit &bod", 4},
      {form->b_Close(), "U&zavřít", 5},
      {form->b_Continue(), "&Pokračovat", 6},
      {form->b_CreateCopy(), "vytvořit kopii linie", 7},
      {form->BitBtn1(), "&Další", 8},
      {form->b_Swap(), "O&točit", 9},
  };
  dialog->SetInput(line);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.caption);
    EXPECT_EQ(row.button->GetCaption(), row.caption);
    clickOnShow(row.button);
    dialog->DoIt();
    EXPECT_EQ(dialog->GetResult(), row.result);
  }
}

TEST_F(LineDialog, FlagsShowTheirButtons) {
  // FreeToDelete alone governs b_DeleteLine; FreeToChangeGeometry governs b_DeletePoint, b_Close,
  // b_Continue and b_Swap. b_CreateCopy needs the first on and the second off, and the three
  // others show in each row.
  struct Row {
    const char* freeToDelete;
    const char* freeToChange;
    std::set<std::string> visible;
  } rows[] = {
      {"True",
       "True",
       {"b_OK", "b_Storno", "BitBtn1", "b_DeleteLine", "b_DeletePoint", "b_Close", "b_Continue",
        "b_Swap"}},
      {"True", "False", {"b_OK", "b_Storno", "BitBtn1", "b_DeleteLine", "b_CreateCopy"}},
      {"False",
       "True",
       {"b_OK", "b_Storno", "BitBtn1", "b_DeletePoint", "b_Close", "b_Continue", "b_Swap"}},
      {"False", "False", {"b_OK", "b_Storno", "BitBtn1"}},
  };
  const std::pair<const char*, TGuiControl*> buttons[] = {
      {"b_OK", form->b_OK()},
      {"b_Storno", form->b_Storno()},
      {"BitBtn1", form->BitBtn1()},
      {"b_DeleteLine", form->b_DeleteLine()},
      {"b_DeletePoint", form->b_DeletePoint()},
      {"b_Close", form->b_Close()},
      {"b_Continue", form->b_Continue()},
      {"b_Swap", form->b_Swap()},
      {"b_CreateCopy", form->b_CreateCopy()},
  };
  EXPECT_FALSE(form->b_CreateCopy()->GetVisible()) << "hidden by design";
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.freeToDelete) + "/" + row.freeToChange);
    // As an editor sets them: by name, FreeToDelete first.
    dialog->SetPropertyStringByName("FreeToDelete", row.freeToDelete);
    dialog->SetPropertyStringByName("FreeToChangeGeometry", row.freeToChange);
    for (auto [name, button] : buttons)
      EXPECT_EQ(button->GetVisible(), row.visible.count(name) == 1) << name;
  }
}

TEST_F(LineDialog, ShowsLengthAndCountOfTheLineOrOfTheFeaturesLine) {
  dialog->SetInput(line);
  dialog->DoIt();
  // 11.3456 rounded to three decimals and written with a decimal comma.
  EXPECT_EQ(form->l_length()->GetCaption(), "11,346");
  EXPECT_EQ(form->l_Count()->GetCaption(), "3");

  auto* feature = new TGeometryElement;
  auto* dot = new TPolyLineElement;
  // One vertex makes no segment, so a text stands in place of the length while the count still
  // reads 1.
  dot->AddXY(5, 5);
  feature->SetGeometry(dot);
  dialog->SetInput(feature);
  dialog->DoIt();
  EXPECT_EQ(form->l_length()->GetCaption(), "Neni co měřit");
  EXPECT_EQ(form->l_Count()->GetCaption(), "1");
  EXPECT_EQ(ui.ModalShows, 2);
  // Takes the feature away from the dialog before it is destroyed, so the dialog keeps no pointer
  // to a dead element.
  dialog->SetInput(nullptr);
  DestroyElement(feature);
}

TEST_F(LineDialog, InputOfNoLineDoesNothing) {
  auto* point = new TPointElement;
  auto* feature = new TGeometryElement;
  feature->SetGeometry(new TPointElement);
  for (TElement* input : {static_cast<TElement*>(point), static_cast<TElement*>(feature),
                          static_cast<TElement*>(nullptr)}) {
    // 42 is no button's code, so finding it afterwards shows that DoIt left the result alone for a
    // bare point, a feature whose geometry is a point, and null.
    dialog->SetResult(42);
    dialog->SetInput(input);
    dialog->DoIt();
    EXPECT_EQ(dialog->GetResult(), 42);
  }
  EXPECT_EQ(ui.ModalShows, 0);
  DestroyElement(point);
  DestroyElement(feature);
}

TEST_F(LineDialog, SnappingSwitchesGoBackWhateverTheAnswer) {
  dialog->SetInput(line);
  dialog->SetPropertyStringByName("SnapTool", ObjectToText(newSnap(true, false, true, 1.5)));
  ASSERT_EQ(dialog->GetSnapTool(), snap);
  ui.OnShowModal = [this](TGuiForm*) {
    EXPECT_TRUE(GetChecked(*form->cb_SnapToLine()));
    EXPECT_FALSE(GetChecked(*form->cb_SnapToLinePoint()));
    EXPECT_TRUE(GetChecked(*form->cb_SnapToLineBody()));
    EXPECT_EQ(form->ed_SnapDistance()->GetCaption(), "1,5");
    EXPECT_TRUE(form->cb_SnapToLinePoint()->GetEnabled());
    // Unchecking the master switch disables the three below it, whose values still go back.
    ClickControl(*form->cb_SnapToLine());
    EXPECT_FALSE(form->cb_SnapToLinePoint()->GetEnabled());
    EXPECT_FALSE(form->cb_SnapToLineBody()->GetEnabled());
    EXPECT_FALSE(form->ed_SnapDistance()->GetEnabled());
    SetChecked(*form->cb_SnapToLinePoint(), true);
    form->ed_SnapDistance()->SetCaption("3,25");
    // Cancel gives result 2, yet the values set above must still reach the tool: line off, point
    // on, body as it was, distance 3.25.
    ui.ModalAnswers.push_back(mrCancel);
  };
  dialog->DoIt();
  EXPECT_EQ(dialog->GetResult(), 2);
  EXPECT_FALSE(snap->GetSnapToLine());
  EXPECT_TRUE(snap->GetSnapToLinePoint());
  EXPECT_TRUE(snap->GetSnapToLineBody());
  EXPECT_EQ(snap->GetSnapDistance(), 3.25);
}

TEST_F(LineDialog, DontShowFormAnswersOneAndWritesTheSwitchesAsTheyStand) {
  dialog->SetInput(line);
  dialog->SetSnapTool(newSnap(false, true, false, 2));
  dialog->SetDontShowForm(true);
  dialog->DoIt();
  EXPECT_EQ(dialog->GetResult(), 1);
  EXPECT_EQ(ui.ModalShows, 0);
  EXPECT_FALSE(snap->GetSnapToLine());
  EXPECT_TRUE(snap->GetSnapToLinePoint());
  // The form's controls are filled even though it is not shown: the master switch is off, so the
  // point switch below it is disabled, and its value is still written back as true.
  EXPECT_FALSE(form->cb_SnapToLinePoint()->GetEnabled());
  EXPECT_EQ(snap->GetSnapDistance(), 2);
}

TEST_F(LineDialog, HookReplacesTheWindowAndReturnsSwitchesButNotTheDistance) {
  dialog->SetInput(line);
  dialog->SetSnapTool(newSnap(true, true, false, 4));
  int calls = 0;
  // The switches and the result come by reference and are read back after the call; the distance
  // is a reference as well, but the 9 written to it is dropped and the tool keeps 4.
  dialog->SetOnUserLineDialog([&](bool karto, double length, int32_t count, bool& hasSnap,
                                  bool& toLine, bool& toPoint, bool& toBody, double& distance,
                                  const std::string& kinds, int32_t& druh, int32_t& barva,
                                  int32_t& znacka, int32_t& presnost, int32_t& result) {
    ++calls;
    EXPECT_TRUE(karto);
    EXPECT_NEAR(length, 11.3456, 1e-9);
    EXPECT_EQ(count, 3);
    EXPECT_TRUE(hasSnap);
    EXPECT_TRUE(toLine && toPoint && !toBody);
    EXPECT_EQ(distance, 4);
    EXPECT_EQ(kinds, "");
    EXPECT_EQ(druh + barva + znacka + presnost + result, 0);
    toPoint = false;
    toBody = true;
    distance = 9;
    result = 9;
  });
  dialog->DoIt();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ui.ModalShows, 0);
  EXPECT_EQ(dialog->GetResult(), 9);
  EXPECT_TRUE(snap->GetSnapToLine());
  EXPECT_FALSE(snap->GetSnapToLinePoint());
  EXPECT_TRUE(snap->GetSnapToLineBody());
  EXPECT_EQ(snap->GetSnapDistance(), 4);
}

TEST_F(LineDialog, SimpleDialogAnswersOkOrStorno) {
  auto* simple = As<TSimpleLineDialog>(CreateElementByClassName("TSimpleLineDialog"));
  ASSERT_NE(simple, nullptr);
  simple->SetPropertyStringByName("FreeToDelete", "True");
  EXPECT_TRUE(simple->GetFreeToDelete());
  for (int32_t answer : {mrOk, mrCancel}) {
    // The answer is queued before DoIt and no hook is set, so the result must equal the modal
    // answer itself.
    ui.ModalAnswers.push_back(answer);
    simple->DoIt();
    EXPECT_EQ(simple->GetResult(), answer);
  }
  DestroyElement(simple);
}

} // namespace
} // namespace kuv
