// The project dialogs offscreen: the intro, the confirm box, the project properties and the main
// tool's messages that run them, each modal showing answered after the test set the controls.
#include "shell/project_dialogs.h"

#include "platform/gui/gui_application.h"
#include "platform/gui/gui_focus.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_menus.h"
#include "platform/gui/gui_test_input.h"
#include "platform/gui/gui_text_controls.h"
#include "shell/ask_confirm.h"
#include "shell/project_records.h"
#include "shell/tests/project_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace kuv {
namespace {

class ProjectDialogs : public test::ProjectTest {
protected:
  // The platform has to be chosen before StartGui, because Qt reads the variable when the
  // application starts. It is set with overwriting, so the tests need no display whatever the
  // environment says.
  static void SetUpTestSuite() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_TRUE(StartGui());
  }

  // Creates the dialog as a tool of the main tool, as it is in the program. The tests never delete
  // the pointer they get back.
  template <class T> T* newDialog() {
    auto* dialog = new T;
    tool->AddTool(dialog);
    return dialog;
  }
};

TEST_F(ProjectDialogs, IntroWithoutALastProjectAnswersNewProject) {
  auto* dialog = newDialog<TProjectIntroDialog>();
  dialog->SetLastProjectName("");
  // Starts as true, so the test also fails if the hook never runs. The other flags read inside
  // hooks are preset to the wrong value for the same reason.
  bool lastEnabled = true;
  ui.OnShowModal = [&](TGuiForm*) {
    lastEnabled = dialog->Form()->r_OpenLastProject()->GetEnabled();
  };
  ui.ModalAnswers = {mrOk};
  dialog->DoIt();
  // The test touched no radio button, so 4, the answer for a new project, is what the dialog
  // offers by itself.
  EXPECT_EQ(dialog->GetResult(), 4);
  EXPECT_FALSE(lastEnabled);
}

TEST_F(ProjectDialogs, IntroShowsTheCaptionsOfItsChoices) {
  auto* dialog = newDialog<TProjectIntroDialog>();
  TProjectIntroDialog_Form* form = dialog->Form();
  const struct {
    TGuiRadioButton* radio;
    const char* caption;
  } choices[] = {{form->r_NewProject(), "Vytvořit nový projekt"},
                 {form->r_OpenProject(), "Otevřít existující projekt"},
                 {form->r_OpenLastProject(), "Otevřít poslední projekt:"}};
  for (const auto& c : choices) EXPECT_EQ(ShownControlText(*c.radio), c.caption);
}

TEST_F(ProjectDialogs, IntroAnswersTheChosenRadioButton) {
  auto* dialog = newDialog<TProjectIntroDialog>();
  // Set through the property name; the radio button and the label follow at once, before the
  // dialog is shown.
  dialog->SetPropertyStringByName("LastProjectName", "/data/Les.NPR");
  TProjectIntroDialog_Form* form = dialog->Form();
  EXPECT_TRUE(form->r_OpenLastProject()->GetEnabled());
  EXPECT_EQ(form->l_LastProject()->GetCaption(), "/data/Les.NPR");
  // All cases use one dialog and each picks another button than the round before, so every round
  // has to clear an earlier choice.
  const struct {
    TGuiRadioButton* chosen;
    int32_t result;
  } cases[] = {
      {form->r_OpenLastProject(), 6}, {form->r_OpenProject(), 5}, {form->r_NewProject(), 4}};
  for (const auto& c : cases) {
    ui.OnShowModal = [&](TGuiForm*) { c.chosen->SetChecked(true); };
    ui.ModalAnswers = {mrOk};
    dialog->DoIt();
    EXPECT_EQ(dialog->GetResult(), c.result);
    // Adds up the checked states as 0 or 1; a button left checked from the previous round would
    // make the sum 2.
    int checked = 0;
    for (TGuiRadioButton* radio :
         {form->r_NewProject(), form->r_OpenProject(), form->r_OpenLastProject()})
      checked += radio->GetChecked();
    EXPECT_EQ(checked, 1) << "one radio button at a time";
  }
}

TEST_F(ProjectDialogs, IntroStornoKeepsTheBoxesAndTheirTickingRules) {
  auto* dialog = newDialog<TProjectIntroDialog>();
  TProjectIntroDialog_Form* form = dialog->Form();
  ui.OnShowModal = [&](TGuiForm*) {
    // One click has to tick two boxes: opening the last project automatically makes the dialog
    // itself unnecessary.
    ClickControl(*form->c_AutoLastProject());
    EXPECT_TRUE(GetChecked(*form->c_DontViewDialog())) << "ticked with the automatic opening";
  };
  // Cancelling gives the result 2 but does not undo the boxes: both properties still read true
  // afterwards.
  ui.ModalAnswers = {mrCancel};
  dialog->DoIt();
  EXPECT_EQ(dialog->GetResult(), 2);
  EXPECT_TRUE(dialog->GetPropertyBooleanByName("DontViewDialog"));
  EXPECT_TRUE(dialog->GetPropertyBooleanByName("OpenLastProject"));
  // The rule works backwards too. This click unticks the box, and without it the automatic opening
  // cannot stay on.
  ClickControl(*form->c_DontViewDialog());
  EXPECT_FALSE(dialog->GetOpenLastProject()) << "cleared with the dialog box";
}

TEST_F(ProjectDialogs, ConfirmBoxAnswersByItsButtons) {
  std::string caption, message;
  int32_t noResult = 0;
  // The controls are found by name in the form passed to the hook, since AskConfirm gives the
  // caller only the answer. The hook stays set for the later rounds and refreshes the caption each
  // time.
  ui.OnShowModal = [&](TGuiForm* form) {
    caption = form->GetCaption();
    message = static_cast<TGuiControl*>(form->FindComponent("l_Message"))->GetCaption();
    auto* no = static_cast<TGuiControl*>(form->FindComponent("b_No"));
    EXPECT_EQ(no->GetCaption(), "&Ne");
    // The click is made only to see which modal result the button sets; the queued answer below is
    // 3 as well.
    ClickControl(*no);
    noResult = form->GetModalResult();
  };
  ui.ModalAnswers = {3};
  EXPECT_EQ(AskConfirmWithCaption("Projekt", "Uložit změny?"), 3);
  EXPECT_EQ(caption, "Projekt");
  EXPECT_EQ(message, "Uložit změny?");
  EXPECT_EQ(noResult, 3);
  // Only 1 counts as yes. Both 2, the result of cancelling, and 3, the result of the "&Ne" button,
  // give false. The caption checked in each round is the one used when the caller passes none.
  const struct {
    int32_t button;
    bool yes;
  } cases[] = {{1, true}, {2, false}, {3, false}};
  for (const auto& c : cases) {
    ui.ModalAnswers = {c.button};
    EXPECT_EQ(AskConfirm("Opravdu?"), c.yes) << c.button;
    EXPECT_EQ(caption, "Dotaz");
  }
}

// The confirm box grows to its whole message, wrapped, above its buttons.
TEST_F(ProjectDialogs, ConfirmBoxShowsALongMessageWhole) {
  // Grows by whole sentences and stops at the first length of 600 bytes or more, enough to need
  // wrapping.
  std::string line;
  while (line.size() < 600) line += "Byl vytvořen nový projekt s názvem Bylany test. ";
  // Three shapes of text: one short line, one long line that must wrap, and two long lines with a
  // break between them.
  for (const std::string& text : {std::string("Uložit změny?"), line, line + "\n" + line}) {
    auto* dialog = newDialog<TNelpaConfirmDialog>();
    dialog->SetText(text);
    TNelpaConfirmDialog_Form* form = dialog->Form();
    TGuiForm* window = form->Window();
    TGuiControl* message = form->l_Message();
    window->SetVisible(true);
    EXPECT_EQ(message->GetCaption(), text);
    EXPECT_TRUE(GetLabelWordWrap(*message));
    // The checks form a chain from top to bottom: the text fits its label, the label ends above
    // the button panel, and the panel ends at the window's bottom edge. Together they mean that
    // nothing is cut off.
    EXPECT_LE(LabelTextHeight(*message), message->GetHeight()) << text.size();
    EXPECT_LE(message->GetTop() + message->GetHeight(), form->Panel1()->GetTop()) << text.size();
    EXPECT_EQ(form->Panel1()->GetTop() + form->Panel1()->GetHeight(), window->GetHeight());
    // The short message must not shrink the window below 160.
    EXPECT_GE(window->GetHeight(), 160);
    window->SetVisible(false);
  }
}

TEST_F(ProjectDialogs, NewProjectProposesTheFirstFreeName) {
  // The plain name and the one with 1 are taken, so the next number, 2, is proposed. The files are
  // empty: their names alone count.
  writeFile("Nový projekt.NPR", "");
  writeFile("Nový projekt1.NPR", "");
  EXPECT_EQ(ProposedProjectName(folder.string()), "Nový projekt2");
  auto* dialog = newDialog<TLHCProjectDialog>();
  dialog->SetProjectDirectory(folder.string());
  std::string shownName, shownCaption;
  bool dataEnabled = false;
  ui.OnShowModal = [&](TGuiForm* form) {
    shownName = dialog->Form()->ed_Name()->GetCaption();
    shownCaption = form->GetCaption();
    // A new project may still choose its folder. For an existing project the same field is
    // disabled, as the properties test checks.
    dataEnabled = dialog->Form()->ed_Data()->GetEnabled();
  };
  ui.ModalAnswers = {mrCancel};
  dialog->DoIt();
  EXPECT_EQ(shownName, "Nový projekt2");
  EXPECT_EQ(shownCaption, "Nový projekt");
  EXPECT_TRUE(dataEnabled);
  EXPECT_EQ(dialog->GetOutput(), nullptr);
}

// While shown, the properties form takes the focus back once a second
// from another window that became the active one.
TEST_F(ProjectDialogs, PropertiesFormTakesTheFocusBackEverySecond) {
  auto* dialog = newDialog<TLHCProjectDialog>();
  TGuiForm* window = dialog->Form()->Window();
  TGuiTimer* timer = dialog->Form()->FocusTimer();
  // The interval is only read here. The test calls Fire itself instead of waiting for a second to
  // pass.
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->GetInterval(), 1000u);
  EXPECT_TRUE(timer->GetEnabled());
  TGuiForm other;
  other.SetVisible(true);
  // Activation arrives through the event queue, so the events are pumped until the form is active,
  // at most 50 times. The result is the state at the end, false if it never became active.
  auto activeAfter = [](const std::function<void()>& act, TGuiForm& form) {
    act();
    for (int i = 0; i < 50 && !IsActiveForm(form); ++i) ProcessGuiEvents();
    return IsActiveForm(form);
  };
  window->SetVisible(true);
  // The other window has to be active first; otherwise the check after the timer would pass
  // without the timer doing anything.
  ASSERT_TRUE(activeAfter([&] { ActivateForm(other); }, other));
  EXPECT_TRUE(activeAfter([&] { timer->Fire(); }, *window));
  // Hidden, it leaves the active window alone.
  window->SetVisible(false);
  ASSERT_TRUE(activeAfter([&] { ActivateForm(other); }, other));
  timer->Fire();
  ProcessGuiEvents();
  EXPECT_TRUE(IsActiveForm(other));
}

TEST_F(ProjectDialogs, ExportFoldersFollowTheImportFoldersUntilTheyDiffer) {
  auto* dialog = newDialog<TLHCProjectDialog>();
  TLHCProjectDialog_Form* form = dialog->Form();
  // Both pairs obey the same rules, so each row carries its two edits and the method that tells
  // whether its export folder counts as changed.
  const struct {
    const char* what;
    TGuiControl* import;
    TGuiControl* exportEdit;
    bool (TLHCProjectDialog_Form::*modified)() const;
  } pairs[] = {
      {"data", form->ed_ExternalData(), form->ed_ExportData(),
       &TLHCProjectDialog_Form::GetExportDataModified},
      {"parcels", form->ed_ParcelData(), form->ed_ExportParcel(),
       &TLHCProjectDialog_Form::GetExportParcelModified},
  };
  for (const auto& p : pairs) {
    SCOPED_TRACE(p.what);
    // The export edit copies the import edit while the two are equal. C:\Export breaks the link,
    // so the import change to C:\Jinam is not copied. Typing c:\JINAM makes them equal again apart
    // from case, which restores the link, and C:\Zase is copied.
    p.import->SetCaption("C:\\Data");
    EXPECT_EQ(p.exportEdit->GetCaption(), "C:\\Data");
    EXPECT_FALSE((form->*p.modified)());
    p.exportEdit->SetCaption("C:\\Export");
    EXPECT_TRUE((form->*p.modified)());
    p.import->SetCaption("C:\\Jinam");
    EXPECT_EQ(p.exportEdit->GetCaption(), "C:\\Export") << "no longer follows";
    p.exportEdit->SetCaption("c:\\JINAM");
    EXPECT_FALSE((form->*p.modified)()) << "equal in any case";
    p.import->SetCaption("C:\\Zase");
    EXPECT_EQ(p.exportEdit->GetCaption(), "C:\\Zase") << "follows again";
  }
}

TEST_F(ProjectDialogs, PropertiesFillEmptyExportFoldersEvenWhenCancelled) {
  auto* project = new TNELPALHCProject;
  project->SetName("Les");
  project->SetExternalDataDirectory("C:\\Import");
  project->SetExternalParcelDirectory("C:\\Parcely");
  // Only the parcel export folder is set beforehand. The data export folder stays empty, so one
  // project shows both the filled and the kept case.
  project->SetExportParcelDirectory("C:\\Jinam");
  tool->SetProject(project);
  auto* dialog = newDialog<TLHCProjectDialog>();
  // With an input the dialog edits that project instead of making a new one: the caption names the
  // project, and its name and folder are locked.
  dialog->SetInput(project);
  std::string caption, exportShown;
  bool nameEnabled = true, dataEnabled = true;
  ui.OnShowModal = [&](TGuiForm* form) {
    caption = form->GetCaption();
    exportShown = dialog->Form()->ed_ExportData()->GetCaption();
    nameEnabled = dialog->Form()->ed_Name()->GetEnabled();
    dataEnabled = dialog->Form()->ed_Data()->GetEnabled();
  };
  ui.ModalAnswers = {mrCancel};
  dialog->DoIt();
  EXPECT_EQ(dialog->GetResult(), 2);
  EXPECT_EQ(caption, "Vlastnosti projektu: Les");
  EXPECT_EQ(exportShown, "C:\\Import");
  EXPECT_FALSE(nameEnabled);
  EXPECT_FALSE(dataEnabled);
  // Filled from the import folder although the dialog was cancelled, so a cancelled showing can
  // still change the project.
  EXPECT_EQ(project->GetExportDataDirectory(), "C:\\Import");
  EXPECT_EQ(project->GetExportParcelDirectory(), "C:\\Jinam") << "a set folder stays";
  EXPECT_EQ(dialog->GetOutput(), nullptr);
}

TEST_F(ProjectDialogs, PropertiesMessageWritesTheEditedProject) {
  std::string file = makeProjectFile("Les");
  open(file);
  ui.OnShowModal = [&](TGuiForm* form) {
    auto* author = static_cast<TGuiControl*>(form->FindComponent("ed_Author"));
    // The ASSERT leaves only the hook, not the test; it keeps the next line from using a null
    // control.
    ASSERT_NE(author, nullptr) << form->GetCaption();
    author->SetCaption("Hajný");
  };
  ui.ModalAnswers = {mrOk};
  sender->PostMsg(tm_SetUpProject, nullptr, nullptr, false);
  deliverAll();
  EXPECT_EQ(tool->GetProject()->GetAuthor(), "Hajný");
  // With the project closed and the remembered file name cleared, the second opening has to read
  // the file. Opening the file of the current project does nothing, so it would only show the
  // author still in memory.
  tool->SetProject(nullptr);
  tool->Options()->FProjectFile.clear();
  ui.OnShowModal = nullptr; // the import question of the data-less project
  open(file);
  EXPECT_EQ(tool->GetProject()->GetAuthor(), "Hajný") << "the project file was written";
}

// The intro (114) offers a new project; 98 runs the project dialog, writes
// the project file, builds the model and asks about importing ("&Ne").
TEST_F(ProjectDialogs, IntroThenNewProjectRunEndToEnd) {
  // The script creates the element Postaveno, which the last check looks for: it is there only if
  // the script ran while the model was built.
  writeFile("Model.Pex", "WORLD.ObjectModel.CREATEELEMENT(TNameEntity, Postaveno)\r\n");
  std::vector<std::string> captions;
  ui.OnShowModal = [&](TGuiForm* form) {
    captions.push_back(form->GetCaption());
    // Among the three forms shown, only the project dialog has ed_Name, so the intro and the
    // question just leave their captions.
    if (auto* name = static_cast<TGuiControl*>(form->FindComponent("ed_Name"))) {
      name->SetCaption("Revír");
      static_cast<TGuiControl*>(form->FindComponent("ed_Author"))->SetCaption("Lesník");
      // The export folder is not filled in; it follows the import folder, which is why the project
      // later has C:\Dired as its export folder.
      static_cast<TGuiControl*>(form->FindComponent("ed_ExternalData"))->SetCaption("C:\\Dired");
    }
  };
  // Used in the order of the showings: OK in the intro with its ready choice, a new project, then
  // OK in the project dialog, then 3, "&Ne", to the import question.
  ui.ModalAnswers = {mrOk, mrOk, 3};
  // This folder decides where the project file goes, here to Revír.NPR in the test's own folder.
  tool->Options()->FProjectDirectory = folder.string();
  sender->PostMsg(tm_Intro, nullptr, nullptr, false);
  deliverAll();
  EXPECT_EQ(captions,
            (std::vector<std::string>{"Úvodní dialog projektů", "Nový projekt", "Nový projekt"}));
  ASSERT_NE(tool->GetProject(), nullptr);
  EXPECT_EQ(tool->GetProject()->GetName(), "Revír");
  EXPECT_EQ(tool->GetProject()->GetAuthor(), "Lesník");
  EXPECT_EQ(tool->GetProject()->GetExportDataDirectory(), "C:\\Dired");
  EXPECT_EQ(tool->Options()->FProjectFile, folder.string() + "/Revír.NPR");
  EXPECT_TRUE(std::filesystem::exists(folder / "Revír.NPR"));
  EXPECT_NE(World()->GetObjectModel()->FindElementName("Postaveno"), nullptr)
      << "the model was built";
}

TEST_F(ProjectDialogs, NewProjectInAMissingFolderIsRefused) {
  const std::string missing = (folder / "nikde").string();
  ui.OnShowModal = [&](TGuiForm* form) {
    // The refusal comes before any question about importing, so the project dialog is the only
    // form that this hook meets.
    static_cast<TGuiControl*>(form->FindComponent("ed_Data"))->SetCaption(missing);
  };
  ui.ModalAnswers = {mrOk};
  sender->PostMsg(tm_NewProject, nullptr, nullptr, false);
  deliverAll();
  EXPECT_EQ(ui.Texts(),
            std::vector<std::string>{"Složka projektu \"" + missing + "\" neexistuje!"});
  EXPECT_EQ(tool->GetProject(), nullptr);
}

TEST_F(ProjectDialogs, ProjectManagerIsAnEmptyDialog) {
  auto* manager = newDialog<TLHCProjectManager>();
  ui.ModalAnswers = {mrOk};
  manager->DoIt();
  // The answer mrOk comes back as the result 1; the dialog adds nothing of its own.
  EXPECT_EQ(manager->GetResult(), 1);
  EXPECT_NE(manager->Form()->b_OK(), nullptr);
  EXPECT_NE(GetRegisteredClass("TLHCProjectManager"), nullptr);
}

} // namespace
} // namespace kuv
