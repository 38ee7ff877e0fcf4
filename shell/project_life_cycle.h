// What the project operations of the main tool need of the main window: caption, actions, save
// dialog.
#pragma once

#include "platform/ui_service.h"

#include <deque>
#include <string>
#include <vector>

namespace kuv {

// The main window as the project operations see it. The main tool holds one
// of its own, which keeps the caption and the actions' state and answers
// save dialogs from a queue (empty: Cancel); the main window installs itself
// in its place (TMainTool::SetProjectWindow).
class TProjectWindow {
public:
  virtual ~TProjectWindow() = default;
  virtual std::string GetCaption() { return Caption; }
  virtual void SetCaption(const std::string& value) { Caption = value; }
  // Enables the save, save-as and archive actions.
  virtual void EnableProjectActions() { ProjectActionsEnabled = true; }
  // The save dialog, modal; true with the chosen file when the user confirmed.
  virtual bool AskSaveFile(const TSaveFileRequest& request, std::string& file);

  std::string Caption;
  bool ProjectActionsEnabled = false;
  std::vector<TSaveFileRequest> SaveRequests;
  std::deque<std::string> SaveAnswers;
};

} // namespace kuv
