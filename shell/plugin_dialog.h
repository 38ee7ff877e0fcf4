// The plug-in dialog: adds packages to the list that start-up loads, and removes them from it.
#pragma once

#include "platform/gui/gui_controls.h"
#include "platform/ui_service.h"

#include <string>

namespace kuv {

class TGuiListBox;
class TStringListElement;

// The window "Plug-Ins": the list of plug-ins (each entry named with the
// package's description, valued with its path), the buttons to add,
// remove and close, and the selected entry's path in the status bar. It
// works on the world's "PLUGIN" list, or on a list of its own (freed with
// the dialog) when the world has none. Every change is written to
// "PlugIn.NEL" in the root folder. A package is taken into the list only
// after it was checked and loaded. Made, shown modally and freed by the
// main window's plug-ins action; without the windowing layer it has no
// window and no controls.
class TPlugInDialog {
public:
  TPlugInDialog();
  ~TPlugInDialog();
  TPlugInDialog(const TPlugInDialog&) = delete;
  TPlugInDialog& operator=(const TPlugInDialog&) = delete;

  TGuiForm* Form() const { return FForm; }
  TGuiListBox* List() const { return FList; }
  TGuiControl* b_Add() const { return Fb_Add; }
  TGuiControl* b_Remove() const { return Fb_Remove; }
  TGuiControl* BitBtn3() const { return FBitBtn3; }
  TGuiControl* StatusBar() const { return FStatusBar; }
  TStringListElement* SL() const { return FSL; }

  void b_AddClick();
  void b_RemoveClick();
  void ListClick();

private:
  void FillPlugInList();
  // Writes the list to "PlugIn.NEL" (whole or not at all); a failure is shown.
  void SavePlugInList();

  TGuiForm* FForm = nullptr; // owned; owns the controls
  TGuiListBox* FList = nullptr;
  TGuiControl *FPanel1 = nullptr, *Fb_Add = nullptr, *Fb_Remove = nullptr, *FBitBtn3 = nullptr,
              *FStatusBar = nullptr;
  TOpenFileRequest FOpenDialog;
  TStringListElement* FSL = nullptr;
  bool FOwnList = false;
};

// Shows the plug-in dialog modally and frees it (the main window's plug-ins action).
void RunPlugInDialog();

} // namespace kuv
