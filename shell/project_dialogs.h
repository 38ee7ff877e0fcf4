// The project dialogs: the intro at start-up, the confirm box, the project properties and the
// manager.
#pragma once

#include "shell/nelpa_dialog.h"

#include <cstdint>
#include <string>

namespace kuv {

class TGuiMemo;
class TGuiTimer;
class TGuiRadioButton;
class TNELPALHCProject;

// The intro dialog's form: three radio buttons (new, open, the last
// project; checking one clears the other two), the last project's name and two check boxes. Without
// the windowing layer it has no controls and answers as its defaults.
class TProjectIntroDialog_Form : public TNelpaDialog_Form {
public:
  TProjectIntroDialog_Form();

  TGuiRadioButton* r_NewProject() const { return Fr_NewProject; }
  TGuiRadioButton* r_OpenProject() const { return Fr_OpenProject; }
  TGuiRadioButton* r_OpenLastProject() const { return Fr_OpenLastProject; }
  TGuiControl* l_LastProject() const { return Fl_LastProject; }
  TGuiControl* c_AutoLastProject() const { return Fc_AutoLastProject; }
  TGuiControl* c_DontViewDialog() const { return Fc_DontViewDialog; }

private:
  // Owned by the window.
  TGuiRadioButton *Fr_NewProject = nullptr, *Fr_OpenProject = nullptr,
                  *Fr_OpenLastProject = nullptr;
  TGuiControl *Fl_LastProject = nullptr, *Fc_AutoLastProject = nullptr,
              *Fc_DontViewDialog = nullptr;
};

// The dialog the main tool may show at start-up. Made by the main tool
// by class name, run once and freed; its form lives as long as it does.
// Result: 4 new project, 5 open a project, 6 open the last one (after
// OK), else the form's modal result (2 for Storno).
class TProjectIntroDialog : public TNelpaDialog {
  KUV_CLASS(TProjectIntroDialog)
public:
  TProjectIntroDialog();

  TProjectIntroDialog_Form* Form() const;
  void DoIt() override;
  void CreateForm() override;
  // Enables "open the last project" and shows the name, when not empty.
  void SetLastProjectName(const std::string& value);
  bool GetDontViewDialog() const;
  bool GetOpenLastProject() const;
  void SetOpenLastProject(bool value);
};

// The confirm box's form: the message (centred, wrapped) and the buttons "&Ano" (1),
// "&Storno" (2) and "&Ne" (3).
class TNelpaConfirmDialog_Form : public TNelpaDialog_Form {
public:
  TNelpaConfirmDialog_Form();

  TGuiControl* l_Message() const { return Fl_Message; }
  TGuiControl* b_No() const { return Fb_No; }
  // Makes the message, wrapped, as high as its whole text needs (at least its
  // designed height), the box growing with it.
  void FitMessage();

private:
  TGuiControl *Fl_Message = nullptr, *Fb_No = nullptr; // owned by the window
};

// A question with the answers "&Ano", "&Storno" and "&Ne". Without the
// windowing layer it has no form, and DoIt asks the user-interface
// service's own confirm box with the same caption and text instead.
class TNelpaConfirmDialog : public TNelpaDialog {
  KUV_CLASS(TNelpaConfirmDialog)
public:
  TNelpaConfirmDialog();

  TNelpaConfirmDialog_Form* Form() const;
  void CreateForm() override;
  void DoIt() override;
  std::string GetText() const;
  void SetText(const std::string& value);

private:
  std::string FText; // the message, kept for the windowless box
};

// The project properties form: the project's name, author, comment and
// folders, each folder edit with a "..." button that opens the folder
// dialog. The export folders follow their import folders until the user
// makes them differ.
class TLHCProjectDialog_Form : public TNelpaDialog_Form {
public:
  TLHCProjectDialog_Form();

  TGuiControl* ed_Name() const { return Fed_Name; }
  TGuiControl* ed_Author() const { return Fed_Author; }
  TGuiMemo* m_Comment() const { return Fm_Comment; }
  TGuiControl* ed_ExternalData() const { return Fed_ExternalData; }
  TGuiControl* ed_ExportData() const { return Fed_ExportData; }
  TGuiControl* ed_ParcelData() const { return Fed_ParcelData; }
  TGuiControl* ed_ExportParcel() const { return Fed_ExportParcel; }
  TGuiControl* ed_Data() const { return Fed_Data; }
  TGuiControl* b_ExtData() const { return Fb_ExtData; }
  TGuiControl* b_ExportData() const { return Fb_ExportData; }
  TGuiControl* b_ParcelData() const { return Fb_ParcelData; }
  TGuiControl* b_ExportParcel() const { return Fb_ExportParcel; }
  TGuiControl* b_Data() const { return Fb_Data; }

  bool GetExportDataModified() const { return FExportDataModified; }
  void SetExportDataModified(bool value) { FExportDataModified = value; }
  bool GetExportParcelModified() const { return FExportParcelModified; }
  void SetExportParcelModified(bool value) { FExportParcelModified = value; }

  // Once a second while shown: the form takes the focus back when another
  // window became the active one.
  TGuiTimer* FocusTimer() const { return FFocusTimer; }
  void FocusTimerTick();

  // What the edits' changes do (also called by their change events).
  void ExternalDataChange();
  void ExportDataChange();
  void ParcelDataChange();
  void ExportParcelChange();

private:
  TGuiControl* folderRow(TGuiForm* window, const std::string& edit, const std::string& button,
                         const std::string& label, int32_t top, TGuiControl*& buttonRef);

  // Owned by the window.
  TGuiControl *Fed_Name = nullptr, *Fed_Author = nullptr, *Fed_ExternalData = nullptr,
              *Fed_ExportData = nullptr, *Fed_ParcelData = nullptr, *Fed_ExportParcel = nullptr,
              *Fed_Data = nullptr, *Fb_ExtData = nullptr, *Fb_ExportData = nullptr,
              *Fb_ParcelData = nullptr, *Fb_ExportParcel = nullptr, *Fb_Data = nullptr;
  TGuiMemo* Fm_Comment = nullptr;
  TGuiTimer* FFocusTimer = nullptr;
  bool FExportDataModified = false;
  bool FExportParcelModified = false;
};

// The properties of a project: Input is the project to edit (nil: a new
// one); ProjectDirectory is the folder of projects on entry and the chosen
// project folder on return; after OK, Output is the project (a new
// TNELPALHCProject that nothing owns yet when there was no input).
class TLHCProjectDialog : public TNelpaDialog {
  KUV_CLASS(TLHCProjectDialog)
public:
  TLHCProjectDialog();

  TLHCProjectDialog_Form* Form() const;
  void DoIt() override;
  void CreateForm() override;
  const std::string& GetProjectDirectory() const { return FProjectDirectory; }
  void SetProjectDirectory(const std::string& value) { FProjectDirectory = value; }
  bool GetNewProject() const { return FNewProject; }
  void SetNewProject(bool value) { FNewProject = value; }

private:
  std::string FProjectDirectory;
  bool FNewProject = false;
};

// The name proposed for a new project in that folder: "Nový projekt", or
// "Nový projekt" + the smallest n = 1, 2, ... whose ".NPR" file does not
// exist there.
std::string ProposedProjectName(const std::string& folder);

// The project manager: an empty dialog with OK and Storno, kept for scripts.
class TLHCProjectManager : public TNelpaDialog {
  KUV_CLASS(TLHCProjectManager)
public:
  TLHCProjectManager();
  TNelpaDialog_Form* Form() const { return GetDialogForm(); }
  void CreateForm() override;
};

// Lets the user pick a folder for the edit, starting at the edit's folder
// (at none when it names no existing folder); a chosen folder replaces the
// edit's text.
void ChooseFolderForEdit(TGuiControl* edit);

void RegisterProjectDialogClasses();

} // namespace kuv
