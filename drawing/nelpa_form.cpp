// The base form: input to its tool, dropped files as messages 77, the move/resize notifications.
#include "drawing/nelpa_form.h"

#include "drawing/device.h"
#include "drawing/input_events.h"
#include "model/messages.h"
#include "model/tools.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/key_codes.h"

namespace kuv {

// FormKeyDown and FormMouse hand the window's shift word to the tool without converting it, so
// each kGui bit has to equal 1 shifted by the matching ss ordinal. A change on one side only stops
// the build here.
static_assert(kGuiShift == 1u << ssShift && kGuiAlt == 1u << ssAlt && kGuiCtrl == 1u << ssCtrl &&
                  kGuiLeft == 1u << ssLeft && kGuiRight == 1u << ssRight &&
                  kGuiMiddle == 1u << ssMiddle && kGuiDouble == 1u << ssDouble,
              "the window's shift state is the input events' one");

TNELPAForm::TNELPAForm() {
  // Set before the windowing check, so a windowless form has the default handler too. The lambda
  // calls a virtual method, so an override of FormKeyDown takes effect.
  OnKeyDown = [this](uint16_t key, uint32_t shift) { FormKeyDown(key, shift); };
  if (!GuiRunning()) return;
  FWindow = new TGuiForm;
  FWindow->SetCaption(FCaption);
  // Looks at OnKeyDown on every key press, so a handler replaced or emptied after construction
  // counts at once.
  FWindow->OnKeyDown = [this](uint16_t key, uint32_t shift) {
    if (OnKeyDown) OnKeyDown(key, shift);
  };
  FWindow->OnMouse = [this](int32_t msg, int32_t button, uint32_t shift, int32_t x, int32_t y) {
    FormMouse(msg, button, shift, x, y);
  };
  FWindow->OnFilesDropped = [this](const std::vector<std::string>& paths) { FilesDropped(paths); };
  FWindow->OnStartSizeMove = [this] { StartSizeMove(); };
  FWindow->OnEndSizeMove = [this] { EndSizeMove(); };
}

// In windowless runs FWindow is nil, and deleting nil does nothing.
TNELPAForm::~TNELPAForm() { delete FWindow; }

void TNELPAForm::SetTool(TTool* value) { FTool = value; }
void TNELPAForm::SetIsPossibleToClose(bool value) { FIsPossibleToClose = value; }

void TNELPAForm::SetAcceptDropFiles(bool value) {
  FAcceptDropFiles = value;
  if (FWindow) FWindow->SetAcceptDrops(value);
}

std::string TNELPAForm::GetCaption() const { return FWindow ? FWindow->GetCaption() : FCaption; }

void TNELPAForm::SetCaption(const std::string& value) {
  FCaption = value;
  if (FWindow) FWindow->SetCaption(value);
}

void TNELPAForm::StartSizeMove() {
  // The flag changes before the handler runs, here and in EndSizeMove, so GetSizeMove answers true
  // inside OnStartSizeMove and false inside OnEndSizeMove.
  FSizeMove = true;
  if (OnStartSizeMove) OnStartSizeMove(this);
}

void TNELPAForm::EndSizeMove() {
  FSizeMove = false;
  if (OnEndSizeMove) OnEndSizeMove(this);
}

void TNELPAForm::FilesDropped(const std::vector<std::string>& paths) {
  TTool* tool = FTool.Get();
  if (!FAcceptDropFiles || !tool) return;
  for (const std::string& path : paths) tool->PostTextMsg(tm_DropFile, path, tool);
  // The empty text marks the end of the batch: two dropped files make three messages.
  tool->PostTextMsg(tm_DropFile, "", tool);
}

void TNELPAForm::FormKeyDown(uint16_t key, uint32_t shift) {
  // When the cast yields no device tool, the key is dropped without a message; FormMouse treats
  // mouse input the same way.
  if (auto* tool = As<TDeviceTool>(FTool.Get())) tool->PostKeyEvent(tm_Keydown, tool, key, shift);
}

void TNELPAForm::FormMouse(int32_t msg, int32_t button, uint32_t shift, int32_t x, int32_t y) {
  if (auto* tool = As<TDeviceTool>(FTool.Get()))
    tool->PostMouseEvent(msg, tool, button, shift, x, y, true);
}

} // namespace kuv
