// The options window, which the main tool fills from its options and reads back.
#pragma once

#include "platform/gui/gui_controls.h"

namespace kuv {

class TGuiSpinEdit;

// The window "Možnosti": the folders of symbols, scripts and projects, the
// program's folder for information, the start-up switches and the autosave
// settings. Made and freed by whoever shows it (the main tool for message
// 107); it fills nothing by itself. Without the windowing layer it has no
// window and no controls.
class TF_Options {
public:
  TF_Options();
  ~TF_Options();
  TF_Options(const TF_Options&) = delete;
  TF_Options& operator=(const TF_Options&) = delete;

  TGuiForm* Form() const { return FForm; }
  TGuiControl* ed_Service() const { return Fed_Service; }
  TGuiControl* ed_Script() const { return Fed_Script; }
  TGuiControl* ed_Project() const { return Fed_Project; }
  TGuiControl* ed_EXE() const { return Fed_EXE; }
  TGuiControl* Button1() const { return FButton1; }
  TGuiControl* Button2() const { return FButton2; }
  TGuiControl* c_DontViewDialog() const { return Fc_DontViewDialog; }
  TGuiControl* c_OpenLastProject() const { return Fc_OpenLastProject; }
  TGuiControl* cb_AutoSave() const { return Fcb_AutoSave; }
  TGuiSpinEdit* ed_AutoSaveInterval() const { return Fed_AutoSaveInterval; }
  TGuiControl* BitBtn1() const { return FBitBtn1; }
  TGuiControl* CancelBtn() const { return FCancelBtn; }

private:
  // Button1 and Button2: the folder selection window on the edit's folder.
  void chooseFolder(TGuiControl* edit);

  TGuiForm* FForm = nullptr; // owned; owns the controls
  TGuiControl *Fed_Service = nullptr, *Fed_Script = nullptr, *Fed_Project = nullptr,
              *Fed_EXE = nullptr, *FButton1 = nullptr, *FButton2 = nullptr,
              *Fc_DontViewDialog = nullptr, *Fc_OpenLastProject = nullptr, *Fcb_AutoSave = nullptr,
              *FBitBtn1 = nullptr, *FCancelBtn = nullptr;
  TGuiSpinEdit* Fed_AutoSaveInterval = nullptr;
};

} // namespace kuv
