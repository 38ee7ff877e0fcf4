// The options window, and the main tool's message that shows it.
#include "shell/options_form.h"

#include "model/messages.h"
#include "model/string_utils.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/paths.h"
#include "platform/ui_service.h"
#include "shell/main_tool.h"
#include "shell/nelpa_dialog.h"
#include "shell/options.h"
#include "shell/program_arguments.h"
#include "shell/select_dir.h"

#include <filesystem>
#include <system_error>

namespace kuv {

// Lets the user edit the program's options in a modal window built in code. The main tool's
// handler stops the autosave timer, copies the options into the controls, and copies them back
// only when the window closes with OK. The constructor makes the controls and ties some of them
// together with click handlers; the form owns them, so the destructor frees just the form. Without
// the windowing layer FForm and the control pointers stay null, so a caller must test Form()
// before it touches a control.
TF_Options::TF_Options() {
  if (!GuiRunning()) return;
  FForm = new TGuiForm;
  FForm->SetCaption("Možnosti");
  FForm->SetBounds(FForm->GetLeft(), FForm->GetTop(), 420, 330);
  TGuiControl* group =
      PlaceNewControl(FForm, nullptr, TGuiControlKind::Panel, "GroupBox1", 8, 8, 404, 178);
  PlaceNewControl(FForm, group, TGuiControlKind::Label, "Label5", 8, 4, 300, 16,
                  "Adresáře neboli složky:");
  // Each row makes a label, an edit and, where a button name is given, a button that opens the
  // folder choice. The new controls reach the members through editRef and buttonRef. buttonRef is
  // dereferenced only when button is set, so a row must give both or neither.
  const struct {
    const char* label;
    const char* edit;
    const char* button;
    int32_t top;
    TGuiControl** editRef;
    TGuiControl** buttonRef;
  } rows[] = {{"Značky:", "ed_Service", "Button2", 28, &Fed_Service, &FButton2},
              {"Skripty:", "ed_Script", nullptr, 64, &Fed_Script, nullptr},
              {"Projekty:", "ed_Project", "Button1", 100, &Fed_Project, &FButton1},
              {"Spouštěcí:", "ed_EXE", nullptr, 136, &Fed_EXE, nullptr}};
  for (const auto& row : rows) {
    PlaceNewControl(FForm, group, TGuiControlKind::Label, std::string("l_") + row.edit, 8, row.top,
                    80, 16, row.label);
    TGuiControl* edit =
        PlaceNewControl(FForm, group, TGuiControlKind::Edit, row.edit, 90, row.top - 2, 270, 21);
    *row.editRef = edit;
    if (row.button) {
      TGuiControl* button = PlaceNewControl(FForm, group, TGuiControlKind::Button, row.button, 366,
                                            row.top - 2, 30, 21, ". . .");
      *row.buttonRef = button;
      // The edit pointer is captured by value, because the loop's variable is gone by the time of
      // a click while the control lives on in the form.
      SetOnClick(*button, [this, edit] { chooseFolder(edit); });
    }
  }
  // For information only: the message handler fills this field but does not read it back.
  Fed_EXE->SetEnabled(false);
  Fc_DontViewDialog = PlaceNewControl(FForm, nullptr, TGuiControlKind::CheckBox, "c_DontViewDialog",
                                      16, 194, 380, 17, "Nezobrazovat úvodní dialog projektů");
  Fc_OpenLastProject =
      PlaceNewControl(FForm, nullptr, TGuiControlKind::CheckBox, "c_OpenLastProject", 16, 216, 380,
                      17, "Otevírat poslední projekt");
  Fcb_AutoSave = PlaceNewControl(FForm, nullptr, TGuiControlKind::CheckBox, "cb_AutoSave", 16, 238,
                                 220, 17, "Automatické ukládání projektu");
  PlaceNewControl(FForm, nullptr, TGuiControlKind::Label, "l_AutoSaveInterval", 240, 238, 90, 16,
                  "Interval (min):");
  Fed_AutoSaveInterval = new TGuiSpinEdit;
  PlaceControl(Fed_AutoSaveInterval, FForm, nullptr, "ed_AutoSaveInterval", 336, 236, 60, 22);
  // on_tm_SetOptions tests a stored interval against the same bounds, 1 to 180, so the two places
  // must change together.
  Fed_AutoSaveInterval->SetMinValue(1);
  Fed_AutoSaveInterval->SetMaxValue(180);
  Fed_AutoSaveInterval->SetValue(1);
  FBitBtn1 =
      PlaceNewControl(FForm, nullptr, TGuiControlKind::Button, "BitBtn1", 236, 290, 80, 28, "OK");
  SetButtonModalResult(*FBitBtn1, mrOk);
  FCancelBtn = PlaceNewControl(FForm, nullptr, TGuiControlKind::Button, "CancelBtn", 324, 290, 80,
                               28, "Storno");
  SetButtonModalResult(*FCancelBtn, mrCancel);
  // Opening the last project implies skipping the project dialog. Ticking this box ticks the other
  // one, and unticking the other clears this one, so a click cannot leave the last project on with
  // the dialog shown as well.
  SetOnClick(*Fc_OpenLastProject, [this] {
    if (GetChecked(*Fc_OpenLastProject)) SetChecked(*Fc_DontViewDialog, true);
  });
  SetOnClick(*Fc_DontViewDialog, [this] {
    if (!GetChecked(*Fc_DontViewDialog)) SetChecked(*Fc_OpenLastProject, false);
  });
  SetOnClick(*Fcb_AutoSave,
             [this] { Fed_AutoSaveInterval->SetEnabled(GetChecked(*Fcb_AutoSave)); });
}

TF_Options::~TF_Options() { delete FForm; }

// The edit's text is the starting folder. A text that names no existing folder is cleared first,
// and cancelling the selection does not bring it back.
void TF_Options::chooseFolder(TGuiControl* edit) {
  if (!FolderExists(edit->GetCaption())) edit->SetCaption("");
  Tf_SelectDir window;
  if (!window.Form()) return;
  // A folder that the selection window refuses is reported with its path, and the window still
  // opens so that another can be chosen.
  try {
    if (!edit->GetCaption().empty()) window.SetFolder(edit->GetCaption());
  } catch (const std::exception& e) {
    UI().ShowError(std::string(e.what()) + ": " + edit->GetCaption());
  }
  if (UI().ShowModal(window.Form()) == mrOk) edit->SetCaption(window.GetFolder());
}

// --- The main tool's message 107 ----------------------------------------------------------------

void TMainTool::on_tm_SetOptions(TNelpaMessage*&, bool& handled) {
  handled = true;
  TAutoSaveTimer* timer = GetAutoSaveTimer();
  // The timer is off while the window is open. Its earlier state is kept so that any way out other
  // than OK can put it back.
  const bool timerWasOn = timer && timer->GetEnabled();
  if (timer) timer->SetEnabled(false);
  TOptions* options = Options();
  TF_Options form;
  if (form.Form()) {
    form.ed_Script()->SetCaption(options->FScriptDirectory);
    // With the program at /a/b and the root folder /a, the field reads "/a/b::(/a)".
    form.ed_EXE()->SetCaption(GetExePath() + "::(" + RootFolder() + ")");
    form.ed_Service()->SetCaption(options->GetServiceDirectory());
    form.ed_Project()->SetCaption(options->GetProjectDirectory());
    SetChecked(*form.c_DontViewDialog(), options->FDontViewProjectIntroDialog);
    SetChecked(*form.c_OpenLastProject(), options->FAutoOpenLastProject);
    SetChecked(*form.cb_AutoSave(), options->FAutoSave);
    // A stored interval outside the range is not put into the editor, which keeps the
    // constructor's 1. A stored 500 therefore shows as 1, and OK then saves 1.
    if (options->FAutoSaveInterval >= 1 && options->FAutoSaveInterval <= 180)
      form.ed_AutoSaveInterval()->SetValue(options->FAutoSaveInterval);
    form.ed_AutoSaveInterval()->SetEnabled(options->FAutoSave);
  }
  // The second test keeps the reading below away from null controls when there is no window.
  if (UI().ShowModal(form.Form()) == mrOk && form.Form()) {
    options->FScriptDirectory = form.ed_Script()->GetCaption();
    options->SetServiceDirectory(form.ed_Service()->GetCaption());
    options->SetProjectDirectory(form.ed_Project()->GetCaption());
    options->FDontViewProjectIntroDialog = GetChecked(*form.c_DontViewDialog());
    options->FAutoOpenLastProject = GetChecked(*form.c_OpenLastProject());
    options->FAutoSave = GetChecked(*form.cb_AutoSave());
    options->FAutoSaveInterval = form.ed_AutoSaveInterval()->GetValue();
    // Called after all the options are stored; on this path the remembered timer state is not
    // used.
    SetUpAutoSave();
  } else if (timer) {
    timer->SetEnabled(timerWasOn);
  }
}

} // namespace kuv
