// The main window as the main tool sees it, and the hook through which the program makes it.
#pragma once

#include <string>

namespace kuv {

class TAutoSaveTimer;
class TMainTool;
class TNELPAForm;
class TProjectWindow;

// What the main tool asks of its main window. The window itself belongs to
// the program's toolkit; this link is the main tool's, which frees it with
// itself.
class TMainWindowLink {
public:
  virtual ~TMainWindowLink() = default;
  // The window's form: its tool, whether it may close and its caption.
  virtual TNELPAForm& Form() = 0;
  // The simple text of the status bar.
  virtual std::string GetStatusText() = 0;
  virtual void SetStatusText(const std::string& text) = 0;
  // The folder that the window's script-open dialog starts in.
  virtual void SetScriptDialogDirectory(const std::string& folder) = 0;
  // The window's autosave timer and what the project operations use of the
  // window (caption, project actions, save dialog); nil: the main tool's own.
  virtual TAutoSaveTimer* AutoSaveTimer() { return nullptr; }
  virtual TProjectWindow* ProjectWindow() { return nullptr; }
};

// Makes the program's main window (its main form, geometry read from the
// main ini file) for the main tool and answers the link to it.
using TMainWindowHook = TMainWindowLink* (*)(TMainTool& tool);

// The program sets the hook before the main tool's DoIt; while none is set
// the run has no window and goes on headless.
void SetMainWindowHook(TMainWindowHook hook);
TMainWindowHook MainWindowHook();

} // namespace kuv
