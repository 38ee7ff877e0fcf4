// The control group: a set of windows shown and hidden together, with its own small form.
#pragma once

#include "drawing/nelpa_form.h"
#include "shell/form_tool.h"

namespace kuv {

class TGuiAction;
class TGuiControl;
class TGuiMenu;

// The group's own form: "ControlGroupForm", a control bar filling it, a
// main menu "Okna" / "Konec" and the action Quit, which posts message 2
// from the group to the group.
class TControlGroupForm : public TNELPAForm {
public:
  TControlGroupForm();

  TGuiControl* ControlBar1 = nullptr; // owned by the window
  TGuiMenu* MainMenu = nullptr;       // owned by the window
  TGuiAction* Quit = nullptr;         // owned by the window
  // The Quit action's handler.
  void QuitExecute();
};

// A form tool whose sub-tools are normally form tools: it shows and hides
// them together (messages 54 and 55) and offers them every message but 2,
// which quits the group. Its own form is neither shown nor hidden by it.
class TControlGroup : public TFormTool {
  KUV_CLASS(TControlGroup)
public:
  TControlGroup();

  TControlGroupForm* Form() const;
  // The group's form with the group as its tool; no form events are bound.
  void CreateForm() override;
  // Posts 54 (true) or 55 (false) from the group to each sub-tool.
  void SetVisible(bool value) override;
  void HandleMessage(TNelpaMessage*& message, bool& handled) override;
};

} // namespace kuv
