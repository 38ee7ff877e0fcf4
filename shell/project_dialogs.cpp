// The project dialogs: the intro at start-up, the confirm box, the project properties and the
// manager.
#include "shell/project_dialogs.h"

#include "model/class_registry.h"
#include "model/string_utils.h"
#include "platform/gui/gui_focus.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_menus.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/locale_text.h"
#include "platform/paths.h"
#include "platform/ui_service.h"
#include "shell/program_arguments.h"
#include "shell/project_records.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace kuv {

namespace {

// The modal result of the confirm box's "&Ne".
constexpr int32_t mrConfirmNo = 3;
// The confirm box's height, and its message's, for a message of a few lines.
constexpr int32_t kFormHeight = 160;
// FitMessage grows the box by as much as the message exceeds this height, so it and kFormHeight
// belong together and must be changed together.
constexpr int32_t kMessageHeight = 90;

// The fixed height of 16 is one line of text; callers that show more, such as l_LastProject and
// l_Message, set a larger height on the label they get back.
TGuiControl* addLabel(TGuiForm* window, const std::string& name, const std::string& text,
                      int32_t left, int32_t top, int32_t width) {
  TGuiControl* label = PlaceControl(new TGuiControl(TGuiControlKind::Label), window, nullptr, name,
                                    left, top, width, 16);
  label->SetCaption(text);
  return label;
}

TGuiControl* addEdit(TGuiForm* window, const std::string& name, int32_t left, int32_t top,
                     int32_t width) {
  return PlaceControl(new TGuiControl(TGuiControlKind::Edit), window, nullptr, name, left, top,
                      width, 21);
}

TGuiControl* addCheckBox(TGuiForm* window, const std::string& name, const std::string& text,
                         int32_t left, int32_t top, int32_t width) {
  TGuiControl* box = PlaceControl(new TGuiControl(TGuiControlKind::CheckBox), window, nullptr, name,
                                  left, top, width, 17);
  box->SetCaption(text);
  return box;
}

// A form built without a window leaves its control pointers null, so a missing control reads as an
// empty text here and is ignored by setText and setEnabled.
std::string text(const TGuiControl* control) { return control ? control->GetCaption() : ""; }

void setText(TGuiControl* control, const std::string& value) {
  if (control) control->SetCaption(value);
}

void setEnabled(TGuiControl* control, bool value) {
  if (control) control->SetEnabled(value);
}

} // namespace

void ChooseFolderForEdit(TGuiControl* edit) {
  if (!edit) return;
  TFolderRequest request;
  request.Folder = edit->GetCaption();
  // A folder that does not exist is cleared from the request only; the edit keeps its text unless
  // the user picks another folder.
  if (!FolderExists(request.Folder)) request.Folder.clear();
  std::string folder;
  if (UI().AskFolder(request, folder)) edit->SetCaption(folder);
}

// --- intro dialog ---

TProjectIntroDialog_Form::TProjectIntroDialog_Form() {
  SetCaption("Úvodní dialog projektů");
  TGuiForm* window = Window();
  // Without a window the constructor stops here and every control pointer stays null. The dialog's
  // accessors and DoIt test for that.
  if (!window) return;
  window->SetStayOnTop(true);
  window->SetBounds(window->GetLeft(), window->GetTop(), 392, 300);
  Panel1()->SetBounds(0, 257, 392, 43);
  b_OK()->SetLeft(212);
  b_Storno()->SetLeft(300);
  // Each row carries the address of the member it fills, so the loop can build the three choices
  // alike. The order of the rows gives both the numbers of the panels and the order on the screen.
  const struct {
    const char* name;
    const char* caption;
    int32_t top;
    TGuiRadioButton** ref;
  } radios[] = {{"r_NewProject", "Vytvořit nový projekt", 16, &Fr_NewProject},
                {"r_OpenProject", "Otevřít existující projekt", 64, &Fr_OpenProject},
                {"r_OpenLastProject", "Otevřít poslední projekt:", 112, &Fr_OpenLastProject}};
  for (const auto& r : radios) {
    // The row's index names the panel: for the second row &r - radios is 1, which gives "Image2".
    // The loop must therefore go by reference, since a copy would have an unrelated address.
    PlaceControl(new TGuiControl(TGuiControlKind::Panel), window, nullptr,
                 std::string("Image") + std::to_string(&r - radios + 1), 8, r.top, 32, 32);
    auto* radio = new TGuiRadioButton;
    PlaceControl(radio, window, nullptr, r.name, 48, r.top + 8, 320, 17);
    radio->SetCaption(r.caption);
    *r.ref = radio;
  }
  // The first choice is preselected, so OK without a click means a new project. The last project
  // stays disabled until SetLastProjectName receives a name.
  Fr_NewProject->SetChecked(true);
  Fr_OpenLastProject->SetEnabled(false);
  Fl_LastProject = addLabel(window, "l_LastProject", "", 64, 136, 310);
  Fl_LastProject->SetHeight(40);
  Fl_LastProject->SetEnabled(false);
  Fc_AutoLastProject = addCheckBox(window, "c_AutoLastProject",
                                   "Automaticky otevírat poslední projekt", 16, 190, 360);
  Fc_DontViewDialog = addCheckBox(window, "c_DontViewDialog",
                                  "Tento dialog si napříště strčit za klobouk", 16, 214, 360);
  // The two handlers keep one rule: opening the last project automatically implies not showing
  // this dialog. Ticking the first box ticks the second, and clearing the second clears the first.
  // Each acts in one direction only, so they cannot drive each other in a circle.
  SetOnClick(*Fc_AutoLastProject, [this] {
    if (GetChecked(*Fc_AutoLastProject)) SetChecked(*Fc_DontViewDialog, true);
  });
  SetOnClick(*Fc_DontViewDialog, [this] {
    if (!GetChecked(*Fc_DontViewDialog)) SetChecked(*Fc_AutoLastProject, false);
  });
}

// The main tool reaches these by name.
KUV_IMPLEMENT_CLASS(TProjectIntroDialog, TNelpaDialog, "ProjectDialogs") {
  using T = TProjectIntroDialog;
  // A null accessor makes a property one-way: LastProjectName can only be set and DontViewDialog
  // only read. ViewProjectIntroDialog uses these names as strings, so a renamed property must be
  // renamed there too.
  b.String<nullptr, &T::SetLastProjectName>("LastProjectName").Stored(false);
  b.Boolean<&T::GetDontViewDialog, nullptr>("DontViewDialog").Stored(false);
  b.Boolean<&T::GetOpenLastProject, &T::SetOpenLastProject>("OpenLastProject").Stored(false);
}

// TNoForm leaves the form to this class's own CreateForm. The qualified call spells out what holds
// in a constructor anyway: an override in a derived class would not be reached.
TProjectIntroDialog::TProjectIntroDialog() : TNelpaDialog(TNoForm{}) {
  TProjectIntroDialog::CreateForm();
}

// Null when there is no form or it is of another class; the callers check for that before they
// touch a control.
TProjectIntroDialog_Form* TProjectIntroDialog::Form() const {
  return dynamic_cast<TProjectIntroDialog_Form*>(FForm);
}

void TProjectIntroDialog::CreateForm() {
  auto* form = new TProjectIntroDialog_Form;
  SetaForm(form);
  form->SetTool(this);
  form->SetIsPossibleToClose(false);
  // The handler holds a bare pointer to the dialog, so the window must not outlive it.
  if (TGuiForm* window = form->Window()) window->OnShow = [this] { OnFormShow(); };
}

void TProjectIntroDialog::SetLastProjectName(const std::string& value) {
  TProjectIntroDialog_Form* form = Form();
  // An empty name changes nothing: the choice stays disabled at first, and a name shown earlier is
  // not taken back.
  if (value.empty() || !form) return;
  setEnabled(form->r_OpenLastProject(), true);
  setEnabled(form->l_LastProject(), true);
  setText(form->l_LastProject(), value);
}

bool TProjectIntroDialog::GetDontViewDialog() const {
  TProjectIntroDialog_Form* form = Form();
  return form && form->c_DontViewDialog() && GetChecked(*form->c_DontViewDialog());
}

bool TProjectIntroDialog::GetOpenLastProject() const {
  TProjectIntroDialog_Form* form = Form();
  return form && form->c_AutoLastProject() && GetChecked(*form->c_AutoLastProject());
}

void TProjectIntroDialog::SetOpenLastProject(bool value) {
  TProjectIntroDialog_Form* form = Form();
  if (form && form->c_AutoLastProject()) SetChecked(*form->c_AutoLastProject(), value);
}

// Only OK is translated into the chosen radio button; another result, such as Storno, passes
// through unchanged. ViewProjectIntroDialog depends on the numbers 4, 5 and 6. Without a form the
// answer to OK is 4, the same as the preselected choice.
void TProjectIntroDialog::DoIt() {
  TNelpaDialog::DoIt();
  if (FResult != mrOk) return;
  TProjectIntroDialog_Form* form = Form();
  auto checked = [](TGuiRadioButton* radio) { return radio && radio->GetChecked(); };
  if (!form || checked(form->r_NewProject()))
    FResult = 4;
  else if (checked(form->r_OpenProject()))
    FResult = 5;
  else
    FResult = 6;
}

// --- confirm dialog ---

TNelpaConfirmDialog_Form::TNelpaConfirmDialog_Form() {
  TGuiForm* window = Window();
  if (!window) return;
  window->SetBounds(window->GetLeft(), window->GetTop(), 360, kFormHeight);
  // The panel fills the bottom of the box: 117 + 43 = 160, which is kFormHeight.
  Panel1()->SetBounds(0, 117, 360, 43);
  b_OK()->SetCaption("&Ano");
  b_OK()->SetLeft(20);
  b_Storno()->SetCaption("&Storno");
  b_Storno()->SetLeft(264);
  // This button sits on the panel, so its position counts from the panel's corner. 142 centres it:
  // (360 - 75) / 2 = 142.5.
  TGuiControl* no = PlaceControl(new TGuiControl(TGuiControlKind::Button), window, Panel1(), "b_No",
                                 142, 5, 75, 28);
  no->SetCaption("&Ne");
  no->SetTabOrder(2);
  // This result of its own is what lets a caller tell "&Ne" from "&Storno".
  SetButtonModalResult(*no, mrConfirmNo);
  Fb_No = no;
  Fl_Message = addLabel(window, "l_Message", "", 8, 16, 344);
  Fl_Message->SetHeight(kMessageHeight);
  SetLabelCentred(*Fl_Message);
  SetLabelWordWrap(*Fl_Message, true);
}

// Measures the caption already on the label, so the text must be set first, as SetText does. The
// sizes are worked out from the designed heights and not from the current ones, so repeated calls
// do not add up and a shorter message shrinks the box again.
void TNelpaConfirmDialog_Form::FitMessage() {
  TGuiForm* window = Window();
  if (!window || !Fl_Message) return;
  const int32_t height = std::max(kMessageHeight, LabelTextHeight(*Fl_Message));
  Fl_Message->SetHeight(height);
  // The box gets what the message needs beyond its designed height: a text 150 high gives 160 +
  // 150 - 90 = 220, and a short one stays at 160.
  window->SetBounds(window->GetLeft(), window->GetTop(), window->GetWidth(),
                    kFormHeight + height - kMessageHeight);
}

KUV_IMPLEMENT_CLASS(TNelpaConfirmDialog, TNelpaDialog, "ProjectDialogs") {
  using T = TNelpaConfirmDialog;
  b.String<&T::GetText, &T::SetText>("Text").Stored(false);
}

TNelpaConfirmDialog::TNelpaConfirmDialog() : TNelpaDialog(TNoForm{}) {
  TNelpaConfirmDialog::CreateForm();
}

TNelpaConfirmDialog_Form* TNelpaConfirmDialog::Form() const {
  return dynamic_cast<TNelpaConfirmDialog_Form*>(FForm);
}

void TNelpaConfirmDialog::CreateForm() {
  auto* form = new TNelpaConfirmDialog_Form;
  SetaForm(form);
  form->SetTool(this);
  form->SetIsPossibleToClose(false);
  if (TGuiForm* window = form->Window()) window->OnShow = [this] { OnFormShow(); };
}

std::string TNelpaConfirmDialog::GetText() const {
  TNelpaConfirmDialog_Form* form = Form();
  // The label is what the user sees, so it is asked first; FText answers when there is no form.
  return form && form->l_Message() ? form->l_Message()->GetCaption() : FText;
}

void TNelpaConfirmDialog::SetText(const std::string& value) {
  // Kept before the form is looked at, because DoIt passes FText to the user-interface service
  // with or without a window.
  FText = value;
  TNelpaConfirmDialog_Form* form = Form();
  if (!form || !form->l_Message()) return;
  form->l_Message()->SetCaption(value);
  form->FitMessage();
}

void TNelpaConfirmDialog::DoIt() {
  // With the form suppressed, the base class decides the result and no question is asked here.
  if (FDontShowForm) {
    TNelpaDialog::DoIt();
    return;
  }
  // Both branches leave the user's answer in FResult: the first shows this dialog's own window,
  // the second needs none.
  if (FForm && FForm->Window())
    FResult = UI().ShowConfirmForm(FForm->Window(), GetCaption(), FText);
  else
    FResult = UI().AskConfirm(GetCaption(), FText);
  // This path does not go through the base DoIt, so the script that follows the dialog is posted
  // here.
  postScript(FAfterDoItScript, true);
}

// --- project properties ---

void TLHCProjectDialog_Form::FocusTimerTick() {
  TGuiForm* window = Window();
  // The timer already runs while the window is hidden, so visibility is tested first. A window
  // that is already active is not activated again at each tick.
  if (window && window->GetVisible() && !IsActiveForm(*window)) ActivateForm(*window);
}

TLHCProjectDialog_Form::TLHCProjectDialog_Form() {
  SetCaption("LHCProjectDialog_Form");
  TGuiForm* window = Window();
  if (!window) return;
  window->SetStayOnTop(true);
  window->SetBounds(window->GetLeft(), window->GetTop(), 440, 420);
  // Started here and not when the dialog is shown; until then FocusTimerTick finds the window
  // hidden and does nothing. The window owns the timer, so the captured form must live as long as
  // the window does.
  FFocusTimer = new TGuiTimer;
  FFocusTimer->SetName("Timer1");
  FFocusTimer->SetOwner(window);
  FFocusTimer->SetInterval(1000);
  FFocusTimer->OnTimer = [this] { FocusTimerTick(); };
  FFocusTimer->SetEnabled(true);
  Panel1()->SetBounds(0, 377, 440, 43);
  b_OK()->SetLeft(262);
  b_Storno()->SetLeft(350);
  addLabel(window, "l_Name", "Název projektu:", 8, 8, 200);
  Fed_Name = addEdit(window, "ed_Name", 8, 24, 420);
  addLabel(window, "l_Author", "Autor:", 8, 50, 200);
  Fed_Author = addEdit(window, "ed_Author", 8, 66, 420);
  addLabel(window, "l_Comment", "komentář:", 8, 92, 200);
  auto* memo = new TGuiMemo;
  PlaceControl(memo, window, nullptr, "m_Comment", 8, 108, 420, 50);
  Fm_Comment = memo;
  // The folder rows are 42 apart. Each uses 37 of that, 16 for the label and 21 for the edit. The
  // last one ends at 332 + 16 + 21 = 369, above the panel at 377.
  Fed_ExternalData = folderRow(window, "ed_ExternalData", "b_ExtData",
                               "Datová složka pro import/export:", 164, Fb_ExtData);
  Fed_ExportData = folderRow(window, "ed_ExportData", "b_ExportData",
                             "Složka pro export (je-li odlišná):", 206, Fb_ExportData);
  Fed_ParcelData = folderRow(window, "ed_ParcelData", "b_ParcelData",
                             "Složka pro Import/export Parcel:", 248, Fb_ParcelData);
  Fed_ExportParcel = folderRow(window, "ed_ExportParcel", "b_ExportParcel",
                               "Složka pro export Parcel:", 290, Fb_ExportParcel);
  Fed_Data = folderRow(window, "ed_Data", "b_Data", "Složka projektu:", 332, Fb_Data);
  // Attached once all the rows exist, because each handler reads or writes the partner edit of its
  // pair. The project folder has no partner and so no handler.
  SetOnTextChange(*Fed_ExternalData, [this] { ExternalDataChange(); });
  SetOnTextChange(*Fed_ExportData, [this] { ExportDataChange(); });
  SetOnTextChange(*Fed_ParcelData, [this] { ParcelDataChange(); });
  SetOnTextChange(*Fed_ExportParcel, [this] { ExportParcelChange(); });
}

// Returns the edit and hands the button back through buttonRef, so that one call fills both
// members.
TGuiControl* TLHCProjectDialog_Form::folderRow(TGuiForm* window, const std::string& edit,
                                               const std::string& button, const std::string& label,
                                               int32_t top, TGuiControl*& buttonRef) {
  // Drops the three characters "ed_", so "ed_Data" gets the label "l_Data". The edit's name must
  // have at least that prefix, as substr throws on a shorter string.
  addLabel(window, "l_" + edit.substr(3), label, 8, top, 300);
  TGuiControl* control = addEdit(window, edit, 8, top + 16, 390);
  TGuiControl* dots = PlaceControl(new TGuiControl(TGuiControlKind::Button), window, nullptr,
                                   button, 404, top + 16, 24, 21);
  dots->SetCaption("...");
  // The lambda captures the pointer by value. The edit and the button belong to the same window,
  // so the pointer is good for as long as the button can be clicked.
  SetOnClick(*dots, [control] { ChooseFolderForEdit(control); });
  buttonRef = dots;
  return control;
}

// Copies the import folder while the export folder still follows it. The copy makes both texts
// equal, so the change it causes in ExportDataChange leaves the flag false.
void TLHCProjectDialog_Form::ExternalDataChange() {
  if (!FExportDataModified) setText(ed_ExportData(), text(ed_ExternalData()));
}

// The flag is worked out anew from both texts at each change. With both at D:\In it is false;
// changing the export to D:\Out sets it and ends the following; typing D:\In again clears it and
// the export follows once more.
void TLHCProjectDialog_Form::ExportDataChange() {
  FExportDataModified = !LocaleSameText(text(ed_ExportData()), text(ed_ExternalData()));
}

// The parcel folders form a second pair with a flag of their own, so one pair can be split while
// the other still follows.
void TLHCProjectDialog_Form::ParcelDataChange() {
  if (!FExportParcelModified) setText(ed_ExportParcel(), text(ed_ParcelData()));
}

void TLHCProjectDialog_Form::ExportParcelChange() {
  FExportParcelModified = !LocaleSameText(text(ed_ExportParcel()), text(ed_ParcelData()));
}

KUV_IMPLEMENT_CLASS(TLHCProjectDialog, TNelpaDialog, "ProjectDialogs") {
  using T = TLHCProjectDialog;
  b.String<&T::GetProjectDirectory, &T::SetProjectDirectory>("ProjectDirectory");
}

TLHCProjectDialog::TLHCProjectDialog() : TNelpaDialog(TNoForm{}) {
  TLHCProjectDialog::CreateForm();
}

TLHCProjectDialog_Form* TLHCProjectDialog::Form() const {
  return dynamic_cast<TLHCProjectDialog_Form*>(FForm);
}

void TLHCProjectDialog::CreateForm() {
  auto* form = new TLHCProjectDialog_Form;
  SetaForm(form);
  form->SetTool(this);
  form->SetIsPossibleToClose(false);
  if (TGuiForm* window = form->Window()) window->OnShow = [this] { OnFormShow(); };
}

std::string ProposedProjectName(const std::string& folder) {
  // An empty folder becomes the root of the current drive, not the current folder.
  const std::string base = folder.empty() ? "\\" : IncludePathDelimiter(folder);
  const std::string name = "Nový projekt";
  // The plain name is tried before the numbers start. If "Nový projekt.NPR" and "Nový
  // projekt1.NPR" exist, the answer is "Nový projekt2".
  if (!FileExists(base + name + ".NPR")) return name;
  for (int n = 1;; ++n)
    if (!FileExists(base + name + std::to_string(n) + ".NPR")) return name + std::to_string(n);
}

// Fills the edits from the input project or from a proposal, runs the dialog, and after OK writes
// the edits to that project or to a new one. The base DoIt in the middle sets FResult.
void TLHCProjectDialog::DoIt() {
  TLHCProjectDialog_Form* form = Form();
  auto* input = As<TNELPALHCProject>(GetInput());
  if (input) {
    SetCaption("Vlastnosti projektu: " + input->GetName());
    // An empty export folder stands for the import folder. It is filled in the project before the
    // edits are, so both edits start with equal texts and the export goes on following.
    if (input->GetExportDataDirectory().empty())
      input->SetExportDataDirectory(input->GetExternalDataDirectory());
    if (input->GetExportParcelDirectory().empty())
      input->SetExportParcelDirectory(input->GetExternalParcelDirectory());
    if (form) {
      setText(form->ed_Name(), input->GetName());
      // The name of an existing project is only shown. A new name comes with a new file, through
      // renameProjectTo.
      setEnabled(form->ed_Name(), false);
      setText(form->ed_Author(), input->GetAuthor());
      if (form->m_Comment()) form->m_Comment()->SetText(input->GetComment());
      // The import folders come before the export folders. If setting a text raises the change
      // event, an import folder is first copied to its export edit, and the project's own export
      // folder then replaces the copy and settles the flag.
      setText(form->ed_ExternalData(), input->GetExternalDataDirectory());
      setText(form->ed_ParcelData(), input->GetExternalParcelDirectory());
      setText(form->ed_ExportData(), input->GetExportDataDirectory());
      setText(form->ed_ExportParcel(), input->GetExportParcelDirectory());
      setText(form->ed_Data(), input->GetDataDirectory());
    }
  } else {
    FNewProject = true;
  }
  // SetNewProject can also set the flag when there is an input. The input then only supplies the
  // first texts, and OK makes a new project and leaves the input's fields alone.
  if (FNewProject) {
    SetCaption("Nový projekt");
    if (form) {
      setText(form->ed_Data(), FProjectDirectory);
      setText(form->ed_Name(), ProposedProjectName(FProjectDirectory));
    }
  }
  if (form) {
    // The project folder can be chosen only while the project is new; for an existing one it must
    // stay where its files are.
    setEnabled(form->ed_Data(), FNewProject);
    setEnabled(form->b_Data(), FNewProject);
  }
  TNelpaDialog::DoIt();
  // After anything but OK the edits are dropped and no output is set. Without a form there is
  // nothing to read, so that ends here too.
  if (FResult != mrOk || !form) return;
  TNELPALHCProject* project = input;
  if (FNewProject || !project) project = new TNELPALHCProject;
  project->SetName(text(form->ed_Name()));
  project->SetAuthor(text(form->ed_Author()));
  project->SetComment(form->m_Comment() ? form->m_Comment()->GetText() : "");
  project->SetExternalDataDirectory(text(form->ed_ExternalData()));
  project->SetExternalParcelDirectory(text(form->ed_ParcelData()));
  project->SetExportDataDirectory(text(form->ed_ExportData()));
  project->SetExportParcelDirectory(text(form->ed_ExportParcel()));
  project->SetDataDirectory(text(form->ed_Data()));
  // Hands the chosen folder back through the ProjectDirectory property, where on_tm_NewProject
  // reads it to place the project file.
  FProjectDirectory = text(form->ed_Data());
  SetOutput(project);
}

// --- project manager ---

KUV_IMPLEMENT_CLASS(TLHCProjectManager, TNelpaDialog, "ProjectDialogs") {}

TLHCProjectManager::TLHCProjectManager() : TNelpaDialog(TNoForm{}) {
  TLHCProjectManager::CreateForm();
}

void TLHCProjectManager::CreateForm() {
  // The plain base form is enough here, so unlike the other dialogs this one has no form class of
  // its own.
  auto* form = new TNelpaDialog_Form;
  form->SetCaption("LHCProjectManager_Form");
  SetaForm(form);
  form->SetTool(this);
  form->SetIsPossibleToClose(false);
  if (TGuiForm* window = form->Window()) window->OnShow = [this] { OnFormShow(); };
}

// Makes the dialogs known by class name, which is how the main tool creates them. Until this has
// run, createDialog finds no class and returns null. The static flag makes later calls do nothing.
void RegisterProjectDialogClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TProjectIntroDialog::StaticClass());
  RegisterElementClass(&TNelpaConfirmDialog::StaticClass());
  RegisterElementClass(&TLHCProjectDialog::StaticClass());
  RegisterElementClass(&TLHCProjectManager::StaticClass());
}

} // namespace kuv
