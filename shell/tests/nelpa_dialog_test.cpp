// The dialog base, the yes/no question and the colour dialog, offscreen: the modal showing goes
// through the user-interface service, which a test answers after setting the form's controls.
#include "shell/nelpa_dialog.h"

#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_test_input.h"
#include "platform/gui/gui_text_controls.h"
#include "shell/tests/gui_test_support.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

class NelpaDialogTest : public test::WindowTest {
protected:
  // The dialog is handed to the main tool, so the tests do not delete it.
  TNelpaDialog* newDialog() {
    auto* dialog = new TNelpaDialog;
    tool->AddTool(dialog);
    return dialog;
  }
};

TEST_F(NelpaDialogTest, DontShowFormAnswersOneAndRunsTheAfterScriptBeforeDoItReturns) {
  TNelpaDialog* dialog = newDialog();
  dialog->SetDontShowForm(true);
  dialog->SetAfterDoItScript(markerScript("after.pex", "After"));
  // This answer must stay unused: if the form were shown after all, the result would be mrCancel
  // instead of 1.
  ui.ModalAnswers.push_back(mrCancel);
  dialog->DoIt();
  EXPECT_EQ(dialog->GetResult(), 1);
  // No messages are delivered in between, so the script has run inside DoIt itself.
  EXPECT_EQ(marks("After"), 1);
  EXPECT_EQ(ui.ModalShows, 0) << "the form is never shown";
}

TEST_F(NelpaDialogTest, ResultIsTheModalResultOfTheShownForm) {
  TNelpaDialog* dialog = newDialog();
  dialog->SetAfterDoItScript(markerScript("after.pex", "After"));
  TGuiForm* shown = nullptr;
  ui.OnShowModal = [&](TGuiForm* form) { shown = form; };
  // The 5 belongs to neither button of the form and shows that the modal result is passed on
  // unchanged. The after script runs each time, also after mrCancel.
  const int32_t answers[] = {mrOk, mrCancel, 5};
  int runs = 0;
  for (int32_t answer : answers) {
    ui.ModalAnswers.push_back(answer);
    dialog->DoIt();
    EXPECT_EQ(dialog->GetResult(), answer);
    EXPECT_EQ(marks("After"), ++runs);
  }
  EXPECT_EQ(shown, dialog->GetDialogForm()->Window());
  // With no answer queued the form counts as closed: Storno.
  dialog->DoIt();
  EXPECT_EQ(dialog->GetResult(), mrCancel);
}

TEST_F(NelpaDialogTest, ButtonsCarryTheirModalResultsAndCaptions) {
  TNelpaDialog* dialog = newDialog();
  TNelpaDialog_Form* form = dialog->GetDialogForm();
  ASSERT_NE(form->b_OK(), nullptr);
  EXPECT_EQ(form->GetCaption(), "NelpaDialog_Form");
  EXPECT_EQ(dialog->GetOKText(), "&OK");
  EXPECT_EQ(dialog->GetStornoText(), "&Storno");
  dialog->SetOKText("&Uložit");
  EXPECT_EQ(form->b_OK()->GetCaption(), "&Uložit");
  // The form is not shown here; a click only stores the button's modal result in the form, and the
  // second click replaces the first value.
  ClickControl(*form->b_Storno());
  EXPECT_EQ(form->Window()->GetModalResult(), mrCancel);
  ClickControl(*form->b_OK());
  EXPECT_EQ(form->Window()->GetModalResult(), mrOk);
}

TEST_F(NelpaDialogTest, HideStandardButtonsHidesThePanelAndKeepsTheValue) {
  TNelpaDialog* dialog = newDialog();
  TGuiControl* panel = dialog->GetDialogForm()->Panel1();
  // Starts as true, so the check below fails if the form is never shown and the hook does not run.
  bool panelVisibleWhenShown = true;
  ui.OnShowModal = [&](TGuiForm*) { panelVisibleWhenShown = panel->GetVisible(); };
  dialog->SetHideStandardButtons(true);
  EXPECT_TRUE(dialog->GetHideStandardButtons());
  ui.ModalAnswers.push_back(mrOk);
  dialog->DoIt();
  EXPECT_FALSE(panelVisibleWhenShown);
  dialog->SetHideStandardButtons(false);
  EXPECT_TRUE(panel->GetVisible());
}

TEST_F(NelpaDialogTest, CloseScriptHasNoEffectButTheShowScriptRuns) {
  TNelpaDialog* dialog = newDialog();
  dialog->SetOnCloseScript(markerScript("close.pex", "Closed"));
  dialog->SetOnShowScript(markerScript("show.pex", "Shown"));
  dialog->SetVisible(true);
  // The show script has run by the time SetVisible returns, without any delivery.
  EXPECT_EQ(marks("Shown"), 1);
  EXPECT_TRUE(SendCloseToForm(*dialog->GetDialogForm()->Window()));
  // Gives a close script that might have been posted the chance to run, so that the 0 below means
  // it was not started at all.
  deliverAll();
  EXPECT_EQ(marks("Closed"), 0);
}

// The first SendStatus comes before a script is set and must leave nothing behind: the count ends
// at 1, not 2.
TEST_F(NelpaDialogTest, StatusScriptIsPostedOnlyWhenSet) {
  TNelpaDialog* dialog = newDialog();
  dialog->SendStatus();
  deliverAll();
  dialog->SetStatusScript(markerScript("status.pex", "Status"));
  dialog->SendStatus();
  EXPECT_EQ(marks("Status"), 0) << "posted, not run at once";
  deliverAll();
  EXPECT_EQ(marks("Status"), 1);
}

TEST_F(NelpaDialogTest, AnoNeIsTrueOnlyForAno) {
  struct Case {
    bool queued;
    int32_t answer;
    bool expected;
  };
  // The last row queues no answer, so the form counts as closed and the question as not agreed to,
  // the same as No and Cancel.
  const Case cases[] = {
      {true, mrYes, true}, {true, mrNo, false}, {true, mrCancel, false}, {false, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    std::vector<std::string> lines;
    std::string ano, ne;
    // AnoNe makes its form itself, so the controls can only be read while it is being shown. A
    // failed ASSERT leaves just this function; the comparisons after the call then fail on the
    // blank values.
    ui.OnShowModal = [&](TGuiForm* form) {
      ASSERT_NE(form, nullptr);
      auto* memo = dynamic_cast<TGuiRichEdit*>(form->FindComponent("Memo"));
      ASSERT_NE(memo, nullptr);
      lines = memo->Lines();
      ano = static_cast<TGuiControl*>(form->FindComponent("BitBtn1"))->GetCaption();
      ne = static_cast<TGuiControl*>(form->FindComponent("BitBtn2"))->GetCaption();
    };
    if (c.queued) ui.ModalAnswers.push_back(c.answer);
    EXPECT_EQ(AnoNe("Uložit změny?"), c.expected);
    // The question stands on the second line of the memo, below an empty one.
    EXPECT_EQ(lines, (std::vector<std::string>{"", "Uložit změny?"}));
    EXPECT_EQ(ano, "&Ano");
    EXPECT_EQ(ne, "&Ne");
  }
}

TEST_F(NelpaDialogTest, ColourDialogTakesTheChosenColourOnlyWhenConfirmed) {
  auto* dialog = new TNelpa_ColorDialog;
  tool->AddTool(dialog);
  dialog->SetColor(0x0000FF);
  // Set to true beforehand, so the false after the first DoIt has to come from the cancelled
  // dialog. No colour is queued for that run, and the old one must stay.
  dialog->SetResult(true);
  dialog->DoIt(); // cancelled
  EXPECT_FALSE(dialog->GetResult());
  EXPECT_EQ(dialog->GetColor(), 0x0000FF);
  ui.ColorAnswers.push_back(0x00FF00);
  dialog->DoIt();
  EXPECT_TRUE(dialog->GetResult());
  EXPECT_EQ(dialog->GetColor(), 0x00FF00);
}

} // namespace
} // namespace kuv
