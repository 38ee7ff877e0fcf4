// The control group and its form.
#include "shell/control_group.h"

#include "model/messages.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_menus.h"

namespace kuv {

TControlGroupForm::TControlGroupForm() {
  SetCaption("ControlGroupForm");
  TGuiForm* window = Window();
  // Without a window the bar, the menu and the action stay null, so users of these members must
  // check them.
  if (!window) return;
  ControlBar1 = new TGuiControl(TGuiControlKind::ControlBar);
  ControlBar1->SetName("ControlBar1");
  ControlBar1->SetOwner(window);
  ControlBar1->SetAlign(TGuiAlign::alClient);
  ControlBar1->SetParentForm(window);
  Quit = new TGuiAction;
  Quit->SetName("Quit");
  Quit->SetOwner(window);
  Quit->SetCaption("Konec");
  Quit->SetHint("Ukončení ");
  Quit->OnExecute = [this] { QuitExecute(); };
  MainMenu = new TGuiMenu;
  MainMenu->SetName("MainMenu");
  MainMenu->SetOwner(window);
  MainMenu->AddSubmenu("Okna");
  MainMenu->AddAction(MainMenu->AddSubmenu("Konec"), Quit);
}

void TControlGroupForm::QuitExecute() {
  if (TTool* group = GetTool()) group->PostMsg(tm_QuitTask, group, nullptr, false);
}

KUV_IMPLEMENT_CLASS(TControlGroup, TFormTool, "FormTool") {}

// TNoForm picks the base constructor that takes no form of its own; the call in the body then runs
// this class's CreateForm.
TControlGroup::TControlGroup() : TFormTool(TNoForm{}) { CreateForm(); }

// The cast holds as long as the form comes from CreateForm above all other sources.
TControlGroupForm* TControlGroup::Form() const { return static_cast<TControlGroupForm*>(FForm); }

void TControlGroup::CreateForm() {
  auto* form = new TControlGroupForm;
  SetaForm(form);
  form->SetTool(this);
}

void TControlGroup::SetVisible(bool value) {
  if (NoTools()) return;
  for (int i = 0; i <= GetTools()->GetLastIndex(); ++i)
    if (TTool* tool = GetTool(i)) PostMsg(value ? tm_Show : tm_Hide, tool, nullptr, false);
}

void TControlGroup::HandleMessage(TNelpaMessage*& message, bool& handled) {
  handled = false;
  if (!message) return;
  if (message->GetMessage() == tm_QuitTask) {
    on_tm_QuitTask(message, handled);
    return;
  }
  TElement* sender = message->GetSender();
  // The tool list is asked again on each round, because a sub-tool's handler may change it. The
  // loop ends once one reports the message as handled.
  for (int i = 0; !handled && !NoTools() && i <= GetTools()->GetLastIndex(); ++i) {
    TTool* tool = GetTool(i);
    // The sender does not get its own message back.
    if (!tool || tool == sender) continue;
    tool->HandleMessage(message, handled);
    // The message is passed by reference, and a handler may have set it to null.
    if (!message) return;
  }
}

} // namespace kuv
