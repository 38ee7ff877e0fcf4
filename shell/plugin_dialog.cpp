// The plug-in dialog: adds packages to the list that start-up loads, and removes them from it.
#include "shell/plugin_dialog.h"

#include "model/store_tools.h"
#include "model/string_utils.h"
#include "model/typed_values.h"
#include "model/worlds.h"
#include "platform/file_operations.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/paths.h"
#include "shell/file_version.h"
#include "shell/plugins.h"
#include "shell/program_arguments.h"

namespace kuv {

// Keeps the list of plug-in packages and lets the user add to it and remove from it. FSL is the
// real list, either the world's or the dialog's own, and the list box is a copy that is refilled
// after each change. Row numbers in the box are used directly as indexes into FSL, so the two must
// stay in the same order. Adding and removing both change FSL first, then refill the box, then
// save the file.
TPlugInDialog::TPlugInDialog() {
  TWorld* world = World();
  FSL = world ? As<TStringListElement>(world->FindElementName("PLUGIN")) : nullptr;
  if (!FSL) {
    FSL = new TStringListElement;
    FOwnList = true;
  }
  // Set before the windowing test, so b_AddClick has its filter even when the dialog has no
  // window.
  FOpenDialog.Filter = "NELPA Plug-In (*.so)|*.so";
  if (!GuiRunning()) return;
  FForm = new TGuiForm;
  FForm->SetCaption("Plug-Ins");
  FForm->SetBounds(279, 172, 247, 310);
  FStatusBar = PlaceControl(new TGuiControl(TGuiControlKind::StatusBar), FForm, nullptr,
                            "StatusBar", 0, 291, 247, 19);
  FStatusBar->SetAlign(TGuiAlign::alBottom);
  FList = new TGuiListBox;
  PlaceControl(FList, FForm, nullptr, "List", 0, 0, 247, 291);
  FList->SetAlign(TGuiAlign::alClient);
  FPanel1 = PlaceControl(new TGuiControl(TGuiControlKind::Panel), FForm, nullptr, "Panel1", 152,
                         152, 82, 106);
  // The panel lies over the list and keeps its distance from the right and bottom edges when the
  // window is resized: 247 - (152 + 82) = 13 pixels on the right.
  FPanel1->SetAnchors(akRight | akBottom);
  const struct {
    const char* name;
    const char* caption;
    int32_t top;
    TGuiControl** ref;
  } buttons[] = {{"b_Add", "Přidat", 8, &Fb_Add},
                 {"b_Remove", "Odebrat", 40, &Fb_Remove},
                 {"BitBtn3", "Zavřít", 72, &FBitBtn3}};
  for (const auto& button : buttons) {
    *button.ref = PlaceControl(new TGuiControl(TGuiControlKind::Button), FForm, FPanel1,
                               button.name, 4, button.top, 74, 28);
    (*button.ref)->SetCaption(button.caption);
  }
  SetButtonModalResult(*FBitBtn3, mrOk);
  SetOnClick(*Fb_Add, [this] { b_AddClick(); });
  SetOnClick(*Fb_Remove, [this] { b_RemoveClick(); });
  FList->OnClick = [this] { ListClick(); };
  FillPlugInList();
}

TPlugInDialog::~TPlugInDialog() {
  delete FForm;
  // A list found in the world belongs to the world and must outlive the dialog.
  if (FOwnList) DestroyElement(FSL);
}

void TPlugInDialog::FillPlugInList() {
  if (!FList) return;
  FList->Clear();
  // GetLastIndex is an index and not a count, hence the inclusive bound.
  for (int i = 0; i <= FSL->GetLastIndex(); ++i) FList->AddItem(FSL->GetNameAtIndex(i));
}

void TPlugInDialog::SavePlugInList() {
  const std::string path = ResolvePath(ExpandProgramPath("PlugIn.NEL"));
  try {
    FileOperations().Write(path, [&] {
      TSave* saver = TSave::CreateAll(path);
      saver->SetInput(FSL);
      // The saver is destroyed on both ways out. The exception is thrown on so that Write learns
      // of the failure and the outer handler can show it.
      try {
        saver->DoIt();
      } catch (...) {
        DestroyElement(saver);
        throw;
      }
      DestroyElement(saver);
    });
  } catch (const std::exception& e) {
    UI().ShowError(e.what());
  }
}

void TPlugInDialog::b_AddClick() {
  std::vector<std::string> files;
  // Only the first chosen file is used.
  if (!UI().AskOpenFile(FOpenDialog, files) || files.empty()) return;
  const std::string& file = files.front();
  // Tested before loading, so that a missing file gets its own message and not the loader's
  // reason.
  if (!FileExists(file)) {
    UI().ShowMessage(file + " .. ňák ho nemůžu najít nebo co");
    return;
  }
  // The package must show itself as a plug-in of this program, and load,
  // before the start-up is asked to load it again.
  const std::string refusal = LoadPluginPackage(file);
  if (!refusal.empty()) {
    UI().ShowError("Modul " + file + " nelze použít: " + refusal);
    return;
  }
  TFileVersion version;
  version.SetFileName(ResolvePath(file));
  // The description becomes the entry's name, shown in the box; the path as chosen, not the
  // resolved one, becomes its value.
  FSL->AddNameString(version.GetFileDescription(), file);
  FillPlugInList();
  SavePlugInList();
}

void TPlugInDialog::b_RemoveClick() {
  const int32_t index = FList ? FList->GetItemIndex() : -1;
  // With nothing selected, or without a list box, the index is -1 and nothing is removed.
  if (index < 0 || index > FSL->GetLastIndex()) return;
  // Only the list entry goes. The library is not unloaded here, which is why the message speaks of
  // a restart.
  FSL->FreeElement(FSL->Get(index));
  UI().ShowMessage("Odebrání modulu se projeví až po restartu programu");
  FillPlugInList();
  SavePlugInList();
}

void TPlugInDialog::ListClick() {
  const int32_t index = FList ? FList->GetItemIndex() : -1;
  if (index < 0 || index > FSL->GetLastIndex() || !FStatusBar) return;
  FStatusBar->SetCaption(FSL->GetString(index));
}

void RunPlugInDialog() {
  TPlugInDialog dialog;
  // The modal result is not needed, because each change was saved when it was made.
  UI().ShowModal(dialog.Form());
}

} // namespace kuv
