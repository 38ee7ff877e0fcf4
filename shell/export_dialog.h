// The dialog in which an export script asks where to write a block and where its control files lie.
#pragma once

#include "shell/nelpa_dialog.h"

#include <string>

namespace kuv {

// The export settings form: the block's path, the control files' folder
// (each with a "..." folder button) and the backup settings, which stay
// disabled.
class TExportLHCDialog_Form : public TNelpaDialog_Form {
public:
  TExportLHCDialog_Form();

  TGuiControl* ed_BlockName() const { return Fed_BlockName; }
  TGuiControl* b_TEZ() const { return Fb_TEZ; }
  TGuiControl* ed_ControlDirectory() const { return Fed_ControlDirectory; }
  TGuiControl* c_ControlDirectory() const { return Fc_ControlDirectory; }
  TGuiControl* c_Backup() const { return Fc_Backup; }
  TGuiControl* ed_Backup() const { return Fed_Backup; }

private:
  // Owned by the window.
  TGuiControl *Fed_BlockName = nullptr, *Fb_TEZ = nullptr, *Fed_ControlDirectory = nullptr,
              *Fc_ControlDirectory = nullptr, *Fc_Backup = nullptr, *Fed_Backup = nullptr;
};

// Made by an export script by class name. On entry BlockName is the
// block's name and Directory its folder; on return BlockName is the full
// path chosen, or empty when the user cancelled. The control folder and
// the backup settings live in the form's controls.
class TExportLHCDialog : public TNelpaDialog {
  KUV_CLASS(TExportLHCDialog)
public:
  TExportLHCDialog();

  TExportLHCDialog_Form* Form() const;
  void DoIt() override;
  void CreateForm() override;
  const std::string& GetDirectory() const { return FDirectory; }
  void SetDirectory(const std::string& value) { FDirectory = value; }
  const std::string& GetBlockName() const { return FBlockName; }
  void SetBlockName(const std::string& value) { FBlockName = value; }
  std::string GetControlDirectory() const;
  void SetControlDirectory(const std::string& value);
  bool GetBackup() const;
  void SetBackup(bool value);
  std::string GetBackupName() const;
  void SetBackupName(const std::string& value);

private:
  std::string FDirectory, FBlockName;
};

void RegisterExportDialogClasses();

} // namespace kuv
