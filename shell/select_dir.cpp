// Folder selection: the window with a drive list and a folder list, and the script tool over it.
#include "shell/select_dir.h"

#include "model/class_registry.h"
#include "model/host_events.h"
#include "model/string_utils.h"
#include "model/worlds.h"
#include "platform/exceptions.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_focus.h"
#include "platform/gui/gui_layout_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/paths.h"
#include "platform/ui_service.h"
#include "shell/main_tool.h"
#include "shell/nelpa_dialog.h"
#include "shell/program_arguments.h"

#include <filesystem>
#include <system_error>

namespace kuv {

// Shows a window for picking or creating a folder and lets a script tool run it. A change in the
// folder list writes the listed folder to the status bar, and the panel's buttons either give the
// modal result or open a row for naming a new folder. The tool first asks the host's event; only
// if there is none does it build the window, show it modally and copy the folder out before the
// window is freed. With no GUI running the constructor returns early and the pointers stay null,
// which is why the methods test them.
Tf_SelectDir::Tf_SelectDir() {
  if (!GuiRunning()) return;
  FForm = new TGuiForm;
  FForm->SetCaption("Výběr složky");
  FForm->SetStayOnTop(true);
  FForm->SetBounds(FForm->GetLeft(), FForm->GetTop(), 380, 330);
  FStatusBar =
      PlaceNewControl(FForm, nullptr, TGuiControlKind::StatusBar, "StatusBar", 0, 311, 380, 19);
  FStatusBar->SetAlign(TGuiAlign::alBottom);
  FPanel = PlaceNewControl(FForm, nullptr, TGuiControlKind::Panel, "Panel1", 280, 0, 100, 311);
  FPanel->SetAlign(TGuiAlign::alRight);
  FDrive = new TGuiDriveComboBox;
  PlaceControl(FDrive, FForm, nullptr, "Drive", 8, 8, 264, 22);
  FDirectory = new TGuiDirectoryListBox;
  PlaceControl(FDirectory, FForm, nullptr, "Directory", 8, 36, 264, 268);
  FDrive->SetDirList(FDirectory);
  FNewDir =
      PlaceNewControl(FForm, FPanel, TGuiControlKind::Button, "NewDir", 8, 8, 84, 25, "Nový adr.");
  Fed_NewDir = PlaceNewControl(FForm, FPanel, TGuiControlKind::Edit, "ed_NewDir", 8, 40, 84, 21);
  Fb_NDOK =
      PlaceNewControl(FForm, FPanel, TGuiControlKind::Button, "b_NDOK", 8, 66, 84, 25, "Použít");
  // The row for a new folder starts hidden; NewDirClick shows it and HideNewDir takes it away.
  Fed_NewDir->SetVisible(false);
  Fb_NDOK->SetVisible(false);
  Fb_OK = PlaceNewControl(FForm, FPanel, TGuiControlKind::Button, "b_OK", 8, 240, 84, 28, "OK");
  SetButtonModalResult(*Fb_OK, mrOk);
  Fb_Cancel =
      PlaceNewControl(FForm, FPanel, TGuiControlKind::Button, "b_Cancel", 8, 274, 84, 28, "Storno");
  SetButtonModalResult(*Fb_Cancel, mrCancel);
  // These handlers capture this, so the object has to stay in place as long as its form; copying
  // is deleted for the same class.
  SetOnClick(*FNewDir, [this] { NewDirClick(); });
  SetOnClick(*Fb_NDOK, [this] { NDOKClick(); });
  FDirectory->OnChange = [this] { showFolder(); };
  FForm->OnShow = [this] { showFolder(); };
  FForm->OnKeyDown = [this](uint16_t key, uint32_t) {
    constexpr uint16_t vkReturn = 0x0D;
    // Enter makes a folder only while the edit is visible and holds the focus, so Enter in the
    // lists creates nothing.
    if (key == vkReturn && Fed_NewDir->GetVisible() && FocusedControl(*FForm) == Fed_NewDir)
      NDOKClick();
  };
  showFolder();
}

// The form owns the controls, so they must not be deleted separately; without a window this
// deletes null, which does nothing.
Tf_SelectDir::~Tf_SelectDir() { delete FForm; }

std::string Tf_SelectDir::GetFolder() const { return FDirectory ? FDirectory->GetDirectory() : ""; }

void Tf_SelectDir::SetFolder(const std::string& folder) {
  if (!FDirectory) return;
  // A refused folder throws before showFolder, so the status bar keeps its previous text.
  if (!FDirectory->SetDirectory(folder)) throw ENelpa("Složka nenalezena");
  showFolder();
}

void Tf_SelectDir::showFolder() {
  if (FStatusBar) FStatusBar->SetCaption(GetFolder());
}

void Tf_SelectDir::NewDirClick() {
  if (!Fed_NewDir) return;
  Fed_NewDir->SetCaption("");
  Fed_NewDir->SetVisible(true);
  Fb_NDOK->SetVisible(true);
  FocusControl(*Fed_NewDir);
}

void Tf_SelectDir::NDOKClick() {
  if (!Fed_NewDir) return;
  const std::string name = Fed_NewDir->GetCaption();
  if (!name.empty()) {
    const std::string folder = GetFolder();
    // With no folder listed the name goes under the root: "Les" becomes "\Les".
    const std::string path = (folder.empty() ? "\\" : IncludePathDelimiter(folder)) + name;
    std::error_code ec;
    // create_directory answers false with no error code when the directory already exists, so that
    // case needs its own text.
    if (!std::filesystem::create_directory(ResolvePath(path), ec) || ec)
      UI().ShowError((ec ? ec.message() : std::string("Složka již existuje")) + ": " + path);
    else
      try {
        SetFolder(GetFolder()); // the list shows the new folder
      } catch (const std::exception& e) {
        // Caught here so that the edit row is still hidden below when the list cannot be read
        // again.
        UI().ShowError(std::string(e.what()) + ": " + GetFolder());
      }
  }
  // Reached after a failure and for an empty name too, so an empty name simply closes the row.
  HideNewDir();
}

void Tf_SelectDir::HideNewDir() {
  if (!Fed_NewDir) return;
  Fed_NewDir->SetCaption("");
  Fed_NewDir->SetVisible(false);
  Fb_NDOK->SetVisible(false);
}

// --- the script tool ---

KUV_IMPLEMENT_CLASS(TSelectDirDialog, TTool, "SelectDir") {
  using T = TSelectDirDialog;
  b.String<&T::GetDirectory, &T::SetDirectory>("Directory");
  b.String<&T::GetCaption, &T::SetCaption>("Caption");
  b.Integer<&T::GetLeft, &T::SetLeft>("Left");
  b.Integer<&T::GetTop, &T::SetTop>("Top");
  b.Boolean<&T::GetResult, &T::SetResult>("result");
}

void TSelectDirDialog::DoIt() {
  if (TWorld* world = World())
    if (auto* mainTool = As<TOldMainTool>(world->GetMainTool())) {
      const TMethod event = mainTool->GetOn_SelectDirectory_Event();
      // Without a usable event function, control falls through to the window.
      if (auto choose = MethodFunction<TOnSelectDirectoryEvent>(event)) {
        FResult = choose(event.Data, FCaption, "", FDirectory);
        return;
      }
    }
  // Set before the window exists, so a missing GUI or a cancel leaves false.
  FResult = false;
  Tf_SelectDir window;
  TGuiForm* form = window.Form();
  if (!form) return;
  if (!FCaption.empty()) form->SetCaption(FCaption);
  try {
    // A remembered folder that is gone is dropped first; otherwise SetFolder would throw and the
    // window would not be shown.
    if (!FDirectory.empty() && !FolderExists(FDirectory)) FDirectory.clear();
    if (!FDirectory.empty()) window.SetFolder(FDirectory);
    // Both must be positive: the initial 0 and 0 leave the form where it stands, and so does 0
    // with 120.
    if (FLeft > 0 && FTop > 0) form->SetBounds(FLeft, FTop, form->GetWidth(), form->GetHeight());
    if (UI().ShowModal(form) == mrOk) {
      FDirectory = window.GetFolder();
      FResult = true;
    }
  } catch (const std::exception& e) {
    // The message uses FDirectory, so it has to come before the clear.
    UI().ShowError(std::string(e.what()) + ": " + FDirectory);
    FDirectory.clear();
    FResult = false;
  }
  // Cancel and failure pass here as well, so the next run opens where this one closed.
  FLeft = form->GetLeft();
  FTop = form->GetTop();
}

void RegisterSelectDirClasses() { RegisterElementClass(&TSelectDirDialog::StaticClass()); }

} // namespace kuv
