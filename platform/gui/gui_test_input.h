// Input as the toolkit delivers it, made up for a form: keys, file drops, moves and closes; and
// what the toolkit shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kuv {

class TGuiControl;
class TGuiForm;

// A key press at the form's focused widget (the form itself when none); through
// the window when it is shown, as a key from the screen comes.
void SendKeyToForm(TGuiForm& form, uint16_t vk, uint32_t shift = 0);
// Files dragged from the desktop and dropped on the form.
void SendFilesToForm(TGuiForm& form, const std::vector<std::string>& paths);
// Files dropped on a control.
void SendFilesToControl(TGuiControl& control, const std::vector<std::string>& paths);
// A mouse button pressed on the form, the form moved and resized to the
// bounds, the button released.
void SendSizeMoveToForm(TGuiForm& form, int32_t left, int32_t top, int32_t width, int32_t height);
// The left button pressed at a point of the control, the mouse moved to
// another and the button released there; each event goes to the widget of
// the control under the press, as from the screen.
void SendMouseDragToControl(TGuiControl& control, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Another window became the active one.
void SendDeactivateToForm(TGuiForm& form);
// The window's close box; true when the form closed.
bool SendCloseToForm(TGuiForm& form);

// The text the toolkit draws on a label or button, or on the one widget that
// fills a control; empty when it draws none.
std::string ShownControlText(const TGuiControl& control);

} // namespace kuv
