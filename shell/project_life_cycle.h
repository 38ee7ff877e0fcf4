// What the project operations of the main tool need of the main window: caption and actions.
#pragma once

#include <string>

namespace kuv {

// The main window as the project operations see it. The main tool holds one
// of its own, which keeps the caption and the actions' state; the main
// window installs itself in its place (TMainTool::SetProjectWindow). The
// save dialog is the user-interface service's.
class TProjectWindow {
public:
  virtual ~TProjectWindow() = default;
  virtual std::string GetCaption() { return Caption; }
  virtual void SetCaption(const std::string& value) { Caption = value; }
  // Enables the save, save-as and archive actions.
  virtual void EnableProjectActions() { ProjectActionsEnabled = true; }

  std::string Caption;
  bool ProjectActionsEnabled = false;
};

} // namespace kuv
