// The keyboard focus inside a form: which of its controls has it, and giving it to one.
#pragma once

namespace kuv {

class TGuiControl;
class TGuiForm;

// The form's control that has the keyboard focus (the focus may be on a
// part of it); nullptr when none of the form's own controls has it.
TGuiControl* FocusedControl(const TGuiForm& form);

// Gives the control the keyboard focus inside its form.
void FocusControl(TGuiControl& control);

// Whether the form is the application's active window.
bool IsActiveForm(const TGuiForm& form);
// Makes the shown form the active window (raised, with the keyboard).
void ActivateForm(TGuiForm& form);

// Whether a window other than the one given (a native widget) shows and
// stays on top of the ordinary windows (the protocol window, say): a modal
// window must then stay on top as well, or it could be neither read nor
// answered under it.
bool StayOnTopWindowShownBesides(const void* widget);

} // namespace kuv
