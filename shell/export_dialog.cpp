// The dialog in which an export script asks where to write a block and where its control files lie.
#include "shell/export_dialog.h"

#include "model/class_registry.h"
#include "model/string_utils.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/ui_service.h"
#include "shell/project_dialogs.h"

namespace kuv {

// Lays out the dialog on the window made by the base form and wires the two "..." buttons to the
// folder chooser. Without a window nothing is placed, which is why the tool's accessors test each
// control. The button panel sits at 167 with a height of 43, ending exactly at the window's 210.
TExportLHCDialog_Form::TExportLHCDialog_Form() {
  SetCaption("ExportLHCDialog_Form");
  TGuiForm* window = Window();
  if (!window) return;
  window->SetBounds(window->GetLeft(), window->GetTop(), 420, 210);
  Panel1()->SetBounds(0, 167, 420, 43);
  b_OK()->SetLeft(242);
  b_Storno()->SetLeft(330);
  PlaceNewControl(window, nullptr, TGuiControlKind::Label, "Label1", 8, 8, 200, 16, "Blok :");
  Fed_BlockName =
      PlaceNewControl(window, nullptr, TGuiControlKind::Edit, "ed_BlockName", 8, 24, 370, 21);
  Fb_TEZ =
      PlaceNewControl(window, nullptr, TGuiControlKind::Button, "b_TEZ", 384, 24, 24, 21, "...");
  PlaceNewControl(window, nullptr, TGuiControlKind::Label, "Label2", 8, 52, 250, 16,
                  "Složka řídících souborů :");
  Fed_ControlDirectory = PlaceNewControl(window, nullptr, TGuiControlKind::Edit,
                                         "ed_ControlDirectory", 8, 68, 370, 21);
  Fc_ControlDirectory = PlaceNewControl(window, nullptr, TGuiControlKind::Button,
                                        "c_ControlDirectory", 384, 68, 24, 21, "...");
  Fc_Backup = PlaceNewControl(window, nullptr, TGuiControlKind::CheckBox, "c_Backup", 8, 104, 220,
                              17, "Zálohovat původní bloky");
  // The check box, the suffix label and the suffix edit are disabled, so the user sees the backup
  // settings but cannot change them. Their values come from the tool's Backup and BackupName.
  Fc_Backup->SetEnabled(false);
  TGuiControl* label = PlaceNewControl(window, nullptr, TGuiControlKind::Label, "Label3", 240, 104,
                                       70, 16, "Koncovka:");
  label->SetEnabled(false);
  Fed_Backup =
      PlaceNewControl(window, nullptr, TGuiControlKind::Edit, "ed_Backup", 312, 102, 96, 21);
  Fed_Backup->SetEnabled(false);
  // The handlers capture the edits themselves, which live in the same window as the buttons.
  TGuiControl* block = Fed_BlockName;
  TGuiControl* control = Fed_ControlDirectory;
  SetOnClick(*Fb_TEZ, [block] { ChooseFolderForEdit(block); });
  SetOnClick(*Fc_ControlDirectory, [control] { ChooseFolderForEdit(control); });
}

KUV_IMPLEMENT_CLASS(TExportLHCDialog, TNelpaDialog, "ExportDialog") {
  using T = TExportLHCDialog;
  b.String<&T::GetDirectory, &T::SetDirectory>("Directory");
  b.String<&T::GetBlockName, &T::SetBlockName>("BlockName");
  // ControlDirectory, Backup and BackupName have no copy in the tool: they are read from and
  // written to the form's controls.
  b.String<&T::GetControlDirectory, &T::SetControlDirectory>("ControlDirectory");
  b.Boolean<&T::GetBackup, &T::SetBackup>("Backup");
  b.String<&T::GetBackupName, &T::SetBackupName>("BackupName");
}

// TNoForm keeps the base from making a form of its own, so the one made here is the only one.
TExportLHCDialog::TExportLHCDialog() : TNelpaDialog(TNoForm{}) { TExportLHCDialog::CreateForm(); }

// Null when there is no form or it is of another type, so callers must check. Getters then return
// an empty text or false, and setters drop the value.
TExportLHCDialog_Form* TExportLHCDialog::Form() const {
  return dynamic_cast<TExportLHCDialog_Form*>(FForm);
}

void TExportLHCDialog::CreateForm() {
  auto* form = new TExportLHCDialog_Form;
  SetaForm(form);
  form->SetTool(this);
  form->SetIsPossibleToClose(false);
  // The handler captures the tool, so the window must not be shown after the tool is gone.
  if (TGuiForm* window = form->Window()) window->OnShow = [this] { OnFormShow(); };
}

std::string TExportLHCDialog::GetControlDirectory() const {
  TExportLHCDialog_Form* form = Form();
  return form && form->ed_ControlDirectory() ? form->ed_ControlDirectory()->GetCaption() : "";
}

void TExportLHCDialog::SetControlDirectory(const std::string& value) {
  TExportLHCDialog_Form* form = Form();
  if (form && form->ed_ControlDirectory()) form->ed_ControlDirectory()->SetCaption(value);
}

bool TExportLHCDialog::GetBackup() const {
  TExportLHCDialog_Form* form = Form();
  return form && form->c_Backup() && GetChecked(*form->c_Backup());
}

void TExportLHCDialog::SetBackup(bool value) {
  TExportLHCDialog_Form* form = Form();
  if (form && form->c_Backup()) SetChecked(*form->c_Backup(), value);
}

std::string TExportLHCDialog::GetBackupName() const {
  TExportLHCDialog_Form* form = Form();
  return form && form->ed_Backup() ? form->ed_Backup()->GetCaption() : "";
}

void TExportLHCDialog::SetBackupName(const std::string& value) {
  TExportLHCDialog_Form* form = Form();
  if (form && form->ed_Backup()) form->ed_Backup()->SetCaption(value);
}

void TExportLHCDialog::DoIt() {
  TExportLHCDialog_Form* form = Form();
  if (!FDirectory.empty()) {
    // The delimiter is added only if the directory lacks one: "out/" and "b1" give "out/b1", as do
    // "out" and "b1" where the delimiter is a slash. The edit then shows the joined path.
    FBlockName = IncludePathDelimiter(FDirectory) + FBlockName;
    if (form && form->ed_BlockName()) form->ed_BlockName()->SetCaption(FBlockName);
  }
  TNelpaDialog::DoIt();
  // An empty BlockName tells the caller that the dialog was not confirmed. On OK it takes the text
  // of the edit, with whatever the user changed. The other settings stay in their controls in both
  // cases.
  if (FResult != mrOk)
    FBlockName.clear();
  else if (form && form->ed_BlockName())
    FBlockName = form->ed_BlockName()->GetCaption();
}

void RegisterExportDialogClasses() { RegisterElementClass(&TExportLHCDialog::StaticClass()); }

} // namespace kuv
