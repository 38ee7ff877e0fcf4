// Windows virtual key codes and shift states of the toolkit's keyboard and mouse input.
#pragma once

#include <cstdint>
#include <string>

namespace kuv {

// The shift state bits as the input events carry them.
enum : uint32_t {
  kGuiShift = 1u << 0,
  kGuiAlt = 1u << 1,
  kGuiCtrl = 1u << 2,
  kGuiLeft = 1u << 3,
  kGuiRight = 1u << 4,
  kGuiMiddle = 1u << 5,
  kGuiDouble = 1u << 6,
};

// The Windows virtual key of a toolkit key (letters and digits by their
// upper-case code, F1 0x70 ...); 0 for a key without one.
uint16_t VirtualKeyOfToolkitKey(int key);
// The toolkit key of a virtual key; 0 for none.
int ToolkitKeyOfVirtualKey(uint16_t vk);
// The shift state of toolkit modifier and mouse button flags.
uint32_t ShiftStateOfToolkit(int modifiers, int buttons);
// The toolkit modifier flags of a shift state.
int ToolkitModifiersOfShiftState(uint32_t shift);

// A shortcut as actions show it ("Ctrl+E", "F1", "Shift+Ctrl+S"):
// false for text that is no shortcut.
bool ParseShortcut(const std::string& text, uint16_t& vk, uint32_t& shift);
// The text of a shortcut in the form ParseShortcut reads ("Shift+Ctrl+S");
// empty for a key it cannot name.
std::string ShortcutText(uint16_t vk, uint32_t shift);

} // namespace kuv
