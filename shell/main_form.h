// The application's main window: menu, actions, status line, autosave timer and file dialogs.
#pragma once

#include "drawing/nelpa_form.h"
#include "platform/ui_service.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kuv {

class TGuiAction;
class TGuiControl;
class TGuiMenu;
class TGuiTimer;
class TMainTool;
class TMenuBar;

// Starts the windowing layer before the form's window is made.
struct TGuiStart {
  TGuiStart();
};

// How the project save dialog is set up.
struct TSaveDialogSetup {
  std::string Filter;
  std::string DefaultExt;
  bool OverwritePrompt = false;
  bool HideReadOnly = false;
  bool Sizable = false;
};

// The main window. It does almost no work itself: each action posts an
// element message to its tool, the main tool. Made once by the main tool's
// DoIt (RunMainWindow), it lives until the application ends; its close box
// never closes it but asks the main tool to quit (message 2). Its bounds
// and the positions of the menu bar and the animation panel are kept in
// section "MainForm" of the main ini file, read at creation and written at
// destruction. While an editor is docked, the window's keys, drops and
// size-moves go to the editor's window; closing the editor gives them back.
class TMainForm : private TGuiStart, public TNELPAForm {
public:
  explicit TMainForm(TMainTool* tool);
  ~TMainForm() override;

  // The window's published handlers.
  void FormCreate();
  void FormDestroy();
  bool FormCloseQuery();
  void TimerTimer();
  void DisplayHint();

  // The action of that name (a_NewProject ...), or nullptr.
  TGuiAction* Action(const std::string& name) const;
  // The item of that caption in the main menu (the hidden ones too).
  TGuiAction* MenuItem(const std::string& caption) const;
  // The status line's text.
  std::string GetStatusText() const;
  void SetStatusText(const std::string& text);

  // Routes the window's keys, drops and size-moves to another form (the
  // docked editor's window), hides the control bar.
  void RouteEventsTo(TNELPAForm* form);
  // Gives the window its own key, drop and size-move handling and its
  // control bar back.
  void RestoreOwnEvents();

  TGuiControl* ControlBar1 = nullptr;
  TMenuBar* MenuBar = nullptr;
  TGuiControl* AnimatePanel = nullptr;
  TGuiControl* Animate = nullptr;
  TGuiControl* StatusBar = nullptr;
  TGuiMenu* MainMenu1 = nullptr;
  // The autosave timer: disabled until the main tool sets it up; on
  // running out, TimerTimer.
  TGuiTimer* Timer = nullptr;
  TOpenFileRequest OpenDialog;
  TSaveDialogSetup SaveDialog;
  TOpenFileRequest OpenPEX;
  // What the plug-ins and the developer test form items show; nothing when
  // not set.
  std::function<void()> ShowPlugInDialog;
  std::function<void()> ShowTestForm;
  // The file the hidden developer items "1" and "2" write and read.
  std::string EditorTestFile() const;

private:
  void createComponents();
  void createActions();
  void createMenu();
  TMainTool* mainTool() const;
  // Message `number` from the main tool to the main tool.
  void post(int32_t number, TElement* data = nullptr);
  void postScript(const std::string& path);

  std::vector<TGuiAction*> FActions;
  // The main ini file, taken at creation: the window goes while its main
  // tool is being destroyed, when the tool no longer answers.
  std::string FIniFileName;
  struct TRouting {
    bool active = false;
    TKeyEvent keyDown;
    TNotifyEvent startSizeMove, endSizeMove;
    bool acceptDropFiles = false;
    bool controlBarVisible = false;
  } FSaved;
};

// The main window of the running program, or nullptr.
TMainForm* MainForm();

// Makes the main window for the main tool, shows it and runs the message
// loop until the application terminates; the window is freed afterwards
// (and writes its section of the main ini file).
void RunMainWindow(TMainTool* tool);

} // namespace kuv
