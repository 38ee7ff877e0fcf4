// The options window and the palette editor through the main tool's messages, and the folder
// selection tool.
#include "shell/options_form.h"

#include "model/host_events.h"
#include "model/messages.h"
#include "platform/gui/gui_layout_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_test_input.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/paths.h"
#include "shell/options.h"
#include "shell/select_dir.h"
#include "shell/tests/gui_test_support.h"
#include "symbology/register_classes.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

using OptionsWindow = test::WindowTest;

// Uses EXPECT because ASSERT works only in functions without a return value, so a missing name is
// reported and null is still returned. The cast is not checked at run time: the name has to belong
// to a TGuiControl.
TGuiControl* control(TGuiForm* form, const char* name) {
  auto* found = static_cast<TGuiControl*>(form->FindComponent(name));
  EXPECT_NE(found, nullptr) << name;
  return found;
}

TEST_F(OptionsWindow, IsFilledFromTheOptionsAndReadBackAfterOK) {
  TOptions* options = tool->Options();
  options->FScriptDirectory = "C:\\Skripty";
  options->SetServiceDirectory((folder / "Znacky").string());
  options->SetProjectDirectory(folder.string());
  options->FDontViewProjectIntroDialog = true;
  options->FAutoOpenLastProject = false;
  options->FAutoSave = false;
  // The window shows only what its spin control allows: 0 and 500 both appear as 1, and 30 appears
  // as it is. The option itself is not corrected by this and still holds 500 after Storno.
  const struct { int32_t interval, shown; } intervals[] = {{0, 1}, {500, 1}, {30, 30}};
  for (const auto& c : intervals) {
    options->FAutoSaveInterval = c.interval;
    // Values that no row expects, so a window that is never shown cannot pass.
    int32_t shown = -1;
    bool enabled = true;
    std::string script, exe, project;
    ui.OnShowModal = [&](TGuiForm* form) {
      EXPECT_EQ(form->GetCaption(), "Možnosti");
      auto* spin = static_cast<TGuiSpinEdit*>(control(form, "ed_AutoSaveInterval"));
      shown = spin->GetValue();
      enabled = spin->GetEnabled();
      script = control(form, "ed_Script")->GetCaption();
      exe = control(form, "ed_EXE")->GetCaption();
      project = control(form, "ed_Project")->GetCaption();
    };
    ui.ModalAnswers = {mrCancel};
    sender->PostMsg(tm_SetOptions, nullptr, nullptr, false);
    deliverAll();
    EXPECT_EQ(shown, c.shown) << c.interval;
    EXPECT_FALSE(enabled) << "autosave is off";
    EXPECT_EQ(script, "C:\\Skripty");
    // The caption joins the program's path with the root folder in brackets.
    EXPECT_EQ(exe, tool->GetExePath() + "::(" + RootFolder() + ")");
    EXPECT_EQ(project, folder.string());
    EXPECT_EQ(options->FAutoSaveInterval, c.interval) << "Storno keeps the options";
  }

  ui.OnShowModal = [&](TGuiForm* form) {
    control(form, "ed_Script")->SetCaption("D:\\Jine");
    // Autosave was off, so this click turns it on and enables the interval, which is then set to
    // 15.
    ClickControl(*control(form, "cb_AutoSave"));
    auto* spin = static_cast<TGuiSpinEdit*>(control(form, "ed_AutoSaveInterval"));
    EXPECT_TRUE(spin->GetEnabled());
    spin->SetValue(15);
    ClickControl(*control(form, "c_OpenLastProject"));
  };
  ui.ModalAnswers = {mrOk};
  sender->PostMsg(tm_SetOptions, nullptr, nullptr, false);
  deliverAll();
  EXPECT_EQ(options->FScriptDirectory, "D:\\Jine");
  EXPECT_TRUE(options->FAutoSave);
  EXPECT_EQ(options->FAutoSaveInterval, 15);
  EXPECT_TRUE(options->FAutoOpenLastProject);
  EXPECT_TRUE(options->FDontViewProjectIntroDialog);
  EXPECT_TRUE(tool->GetAutoSaveTimer()->GetEnabled()) << "autosave set up again";
  // The option counts minutes and the timer milliseconds: 15 becomes 900000.
  EXPECT_EQ(tool->GetAutoSaveTimer()->GetInterval(), 15 * 60000);
}

// The timer runs before the window opens, stands still while it is shown and runs again after
// Storno. The changes made in the window are dropped, so autosave stays on although its box was
// cleared.
TEST_F(OptionsWindow, CancelPutsTheTimerBackAndTheBoxesTickEachOther) {
  tool->Options()->FAutoSave = true;
  tool->Options()->FAutoSaveInterval = 5;
  tool->SetUpAutoSave();
  ASSERT_TRUE(tool->GetAutoSaveTimer()->GetEnabled());
  bool enabledWhileShown = true;
  ui.OnShowModal = [&](TGuiForm* form) {
    enabledWhileShown = tool->GetAutoSaveTimer()->GetEnabled();
    TGuiControl* dontView = control(form, "c_DontViewDialog");
    TGuiControl* openLast = control(form, "c_OpenLastProject");
    // The two boxes depend on each other: opening the last project ticks the box that skips the
    // intro dialog, and clearing that one clears the first again. Both start unticked here, so the
    // order of the clicks matters.
    ClickControl(*openLast);
    EXPECT_TRUE(GetChecked(*dontView));
    ClickControl(*dontView);
    EXPECT_FALSE(GetChecked(*openLast));
    ClickControl(*control(form, "cb_AutoSave"));
    EXPECT_FALSE(control(form, "ed_AutoSaveInterval")->GetEnabled());
  };
  ui.ModalAnswers = {mrCancel};
  sender->PostMsg(tm_SetOptions, nullptr, nullptr, false);
  deliverAll();
  EXPECT_FALSE(enabledWhileShown);
  EXPECT_TRUE(tool->GetAutoSaveTimer()->GetEnabled());
  EXPECT_TRUE(tool->Options()->FAutoSave);
}

TEST_F(OptionsWindow, PaletteMessageOpensThePaletteEditor) {
  // The palette editor works with symbology classes, which the fixture does not register by
  // itself.
  RegisterSymbologyClasses();
  std::string caption;
  ui.OnShowModal = [&](TGuiForm* form) { caption = form->GetCaption(); };
  sender->PostMsg(tm_SetPalette, nullptr, nullptr, false);
  deliverAll();
  EXPECT_EQ(caption, "Barevná paleta");
}

using SelectDir = test::WindowTest;

// After Storno the directory is blank and does not keep the value set before, so a caller has to
// look at the result first.
TEST_F(SelectDir, CancelledOnAMissingFolderAnswersFalseAndEmpty) {
  auto* dialog = new TSelectDirDialog;
  tool->AddTool(dialog);
  dialog->SetDirectory((folder / "nikde").string());
  dialog->SetCaption("Kam s tím");
  std::string caption;
  ui.OnShowModal = [&](TGuiForm* form) { caption = form->GetCaption(); };
  ui.ModalAnswers = {mrCancel};
  dialog->DoIt();
  EXPECT_FALSE(dialog->GetResult());
  EXPECT_EQ(dialog->GetDirectory(), "");
  EXPECT_EQ(caption, "Kam s tím");
}

TEST_F(SelectDir, ChoosesTheListedFolderAndOpensWhereItClosed) {
  std::filesystem::create_directories(folder / "Data");
  auto* dialog = new TSelectDirDialog;
  tool->AddTool(dialog);
  dialog->SetDirectory((folder / "Data").string());
  std::string status;
  ui.OnShowModal = [&](TGuiForm* form) {
    status = control(form, "StatusBar")->GetCaption();
    // Moves the window as a user would. The dialog takes the position over when the window closes
    // and opens there the next time, also when that run is cancelled.
    form->SetBounds(150, 120, form->GetWidth(), form->GetHeight());
  };
  ui.ModalAnswers = {mrOk};
  dialog->DoIt();
  EXPECT_TRUE(dialog->GetResult());
  // The returned text need not be written like the path on disk, so it is resolved before the
  // comparison.
  EXPECT_EQ(ResolvePath(dialog->GetDirectory()), (folder / "Data").string());
  EXPECT_EQ(status, dialog->GetDirectory());
  EXPECT_EQ(dialog->GetLeft(), 150);
  EXPECT_EQ(dialog->GetTop(), 120);
  int32_t left = 0, top = 0;
  ui.OnShowModal = [&](TGuiForm* form) {
    left = form->GetLeft();
    top = form->GetTop();
  };
  ui.ModalAnswers = {mrCancel};
  dialog->DoIt();
  EXPECT_EQ(left, 150);
  EXPECT_EQ(top, 120);
  EXPECT_FALSE(dialog->GetResult());
}

TEST_F(SelectDir, NewFolderIsMadeInsideTheListedOne) {
  // The window is used directly, without its tool and without a modal show, so its handlers can be
  // called one by one.
  Tf_SelectDir window;
  window.SetFolder(folder.string());
  window.NewDirClick();
  // The edit is visible only while a name is being entered: the button shows it, and a successful
  // creation hides it again.
  EXPECT_TRUE(window.ed_NewDir()->GetVisible());
  window.ed_NewDir()->SetCaption("Nova");
  ClickControl(*window.b_NDOK());
  EXPECT_TRUE(std::filesystem::is_directory(folder / "Nova"));
  EXPECT_FALSE(window.ed_NewDir()->GetVisible());
  window.NewDirClick();
  window.ed_NewDir()->SetCaption("Druha");
  SendKeyToForm(*window.Form(), 0x0D); // Enter in the edit
  EXPECT_TRUE(std::filesystem::is_directory(folder / "Druha"));
  // The third round asks for a name that is already taken. This gives one message and no second
  // folder, while the two rounds before it showed nothing.
  window.NewDirClick();
  window.ed_NewDir()->SetCaption("Nova");
  window.NDOKClick();
  ASSERT_EQ(ui.Texts().size(), 1u) << "a folder that exists is reported";
  EXPECT_NE(ui.Texts()[0].find(": "), std::string::npos);
}

// Joins everything it receives, so the result shows each argument in its place; the directory is
// both read and replaced.
bool hostSelectDirectory(TObject*, const std::string& caption, const std::string& root,
                         std::string& directory) {
  directory = caption + "|" + root + "|" + directory;
  return true;
}
TMethodCode hostSelectDirectoryCode{"Host.SelectDirectory", &hostSelectDirectory};

TEST_F(SelectDir, HostEventAnswersInsteadOfTheWindow) {
  RegisterMethodCode(hostSelectDirectoryCode);
  tool->SetOn_SelectDirectory_Event(TMethod{&hostSelectDirectoryCode, sender});
  auto* dialog = new TSelectDirDialog;
  tool->AddTool(dialog);
  dialog->SetCaption("Složka");
  dialog->SetDirectory("C:\\Data");
  dialog->DoIt();
  EXPECT_TRUE(dialog->GetResult());
  // Nothing stands between the two bars because the dialog passes an empty root. The true result
  // is the callback's own return value, and no window is shown.
  EXPECT_EQ(dialog->GetDirectory(), "Složka||C:\\Data");
  EXPECT_EQ(ui.ModalShows, 0);
}

} // namespace
} // namespace kuv
