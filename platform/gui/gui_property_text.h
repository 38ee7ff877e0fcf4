// What the controls of the windowing layer share to read and write their properties as text,
// and to hold one widget of the toolkit that fills them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kuv {

class TGuiControl;

// Names compare without regard to ASCII case.
bool GuiSameText(std::string_view a, std::string_view b);
// "True" or "False".
std::string GuiBoolText(bool value);
// "True", "False" (any case), "1" or "0"; anything else raises std::invalid_argument.
bool GuiTextBool(const std::string& text);
// A whole 32-bit number (decimal, or hexadecimal with 0x); anything else
// raises std::invalid_argument.
int32_t GuiTextInt(const std::string& text);
// Puts the toolkit's widget into the control's panel, filling it (the panel
// owns it from then on).
void FillGuiControl(TGuiControl& panel, void* widget);
// The widget FillGuiControl put into the control; nullptr when none.
void* GuiFillingWidget(const TGuiControl& panel);

} // namespace kuv
