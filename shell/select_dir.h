// Folder selection: the window with a drive list and a folder list, and the script tool over it.
#pragma once

#include "model/tools.h"
#include "platform/gui/gui_controls.h"

#include <cstdint>
#include <string>

namespace kuv {

class TGuiDriveComboBox;
class TGuiDirectoryListBox;

// The window "Výběr složky": a drive list bound to a folder list, the
// folder in the status bar, and a row for making a new folder inside the
// listed one. Made and freed by whoever shows it; without the windowing
// layer it has no window and no controls.
class Tf_SelectDir {
public:
  Tf_SelectDir();
  ~Tf_SelectDir();
  Tf_SelectDir(const Tf_SelectDir&) = delete;
  Tf_SelectDir& operator=(const Tf_SelectDir&) = delete;

  TGuiForm* Form() const { return FForm; }
  TGuiDriveComboBox* Drive() const { return FDrive; }
  TGuiDirectoryListBox* Directory() const { return FDirectory; }
  TGuiControl* StatusBar() const { return FStatusBar; }
  TGuiControl* NewDir() const { return FNewDir; }
  TGuiControl* ed_NewDir() const { return Fed_NewDir; }
  TGuiControl* b_NDOK() const { return Fb_NDOK; }
  TGuiControl* b_OK() const { return Fb_OK; }
  TGuiControl* b_Cancel() const { return Fb_Cancel; }

  // The listed folder (as the folder list writes it), and moving there; a
  // folder that cannot be listed raises ENelpa.
  std::string GetFolder() const;
  void SetFolder(const std::string& folder);

  // NewDir: an empty edit for the new folder's name, with its button.
  void NewDirClick();
  // b_NDOK, or Enter in the edit: makes the named folder inside the listed
  // one (a failure is shown with the path), then hides the edit again.
  void NDOKClick();
  // Leaving the right panel: the edit and its button go.
  void HideNewDir();

private:
  void showFolder();

  TGuiForm* FForm = nullptr; // owned; owns the controls
  TGuiDriveComboBox* FDrive = nullptr;
  TGuiDirectoryListBox* FDirectory = nullptr;
  TGuiControl *FStatusBar = nullptr, *FPanel = nullptr, *FNewDir = nullptr, *Fed_NewDir = nullptr,
              *Fb_NDOK = nullptr, *Fb_OK = nullptr, *Fb_Cancel = nullptr;
};

// Lets a script ask for a folder. A host's select-directory event on the
// main tool answers in place of the window. Left and Top remember where
// the window stood when it closed, Directory the folder chosen last.
class TSelectDirDialog : public TTool {
  KUV_CLASS(TSelectDirDialog)
public:
  void DoIt() override;

  const std::string& GetDirectory() const { return FDirectory; }
  void SetDirectory(const std::string& value) { FDirectory = value; }
  const std::string& GetCaption() const { return FCaption; }
  void SetCaption(const std::string& value) { FCaption = value; }
  int32_t GetLeft() const { return FLeft; }
  void SetLeft(int32_t value) { FLeft = value; }
  int32_t GetTop() const { return FTop; }
  void SetTop(int32_t value) { FTop = value; }
  bool GetResult() const { return FResult; }
  void SetResult(bool value) { FResult = value; }

private:
  std::string FDirectory, FCaption;
  int32_t FLeft = 0, FTop = 0;
  bool FResult = false;
};

void RegisterSelectDirClasses();

} // namespace kuv
