// Windows virtual key codes and shift states of the toolkit's input.
#include "platform/gui/key_codes.h"

#include <Qt>

#include <cctype>
#include <utility>

namespace kuv {

namespace {

// Keys other than letters, digits and function keys.
const std::pair<int, uint16_t> kKeys[] = {
    {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},     {Qt::Key_Return, 0x0D},
    {Qt::Key_Enter, 0x0D},     {Qt::Key_Shift, 0x10},   {Qt::Key_Control, 0x11},
    {Qt::Key_Alt, 0x12},       {Qt::Key_Pause, 0x13},   {Qt::Key_CapsLock, 0x14},
    {Qt::Key_Escape, 0x1B},    {Qt::Key_Space, 0x20},   {Qt::Key_PageUp, 0x21},
    {Qt::Key_PageDown, 0x22},  {Qt::Key_End, 0x23},     {Qt::Key_Home, 0x24},
    {Qt::Key_Left, 0x25},      {Qt::Key_Up, 0x26},      {Qt::Key_Right, 0x27},
    {Qt::Key_Down, 0x28},      {Qt::Key_Print, 0x2C},   {Qt::Key_Insert, 0x2D},
    {Qt::Key_Delete, 0x2E},    {Qt::Key_Plus, 0x6B},    {Qt::Key_Minus, 0xBD},
    {Qt::Key_Comma, 0xBC},     {Qt::Key_Period, 0xBE},  {Qt::Key_Asterisk, 0x6A},
    {Qt::Key_Slash, 0xBF},     {Qt::Key_NumLock, 0x90}, {Qt::Key_ScrollLock, 0x91},
};

} // namespace

// Letters, digits and function keys are computed from the start of their range, so F5 gives 0x70 +
// 4 = 0x74; the rest are looked up in kKeys. Return and Enter both give 0x0D.
uint16_t VirtualKeyOfToolkitKey(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<uint16_t>('A' + key - Qt::Key_A);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<uint16_t>('0' + key - Qt::Key_0);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
    return static_cast<uint16_t>(0x70 + key - Qt::Key_F1);
  for (const auto& [toolkit, vk] : kKeys)
    if (toolkit == key) return vk;
  return 0;
}

// Takes the first match in kKeys, so the order of that table matters: 0x0D gives Key_Return, and
// Key_Enter does not come back from a round trip.
int ToolkitKeyOfVirtualKey(uint16_t vk) {
  if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + (vk - 'A');
  if (vk >= '0' && vk <= '9') return Qt::Key_0 + (vk - '0');
  if (vk >= 0x70 && vk <= 0x87) return Qt::Key_F1 + (vk - 0x70);
  for (const auto& [toolkit, code] : kKeys)
    if (code == vk) return toolkit;
  return 0;
}

// Merges both flag sets into one mask: Ctrl with the left button held is 4 + 8 = 12. The
// kGuiDouble bit is not set here.
uint32_t ShiftStateOfToolkit(int modifiers, int buttons) {
  uint32_t shift = 0;
  if (modifiers & Qt::ShiftModifier) shift |= kGuiShift;
  if (modifiers & Qt::AltModifier) shift |= kGuiAlt;
  if (modifiers & Qt::ControlModifier) shift |= kGuiCtrl;
  if (buttons & Qt::LeftButton) shift |= kGuiLeft;
  if (buttons & Qt::RightButton) shift |= kGuiRight;
  if (buttons & Qt::MiddleButton) shift |= kGuiMiddle;
  return shift;
}

// Mouse button and double-click bits have no modifier and are dropped.
int ToolkitModifiersOfShiftState(uint32_t shift) {
  int modifiers = Qt::NoModifier;
  if (shift & kGuiShift) modifiers |= Qt::ShiftModifier;
  if (shift & kGuiAlt) modifiers |= Qt::AltModifier;
  if (shift & kGuiCtrl) modifiers |= Qt::ControlModifier;
  return modifiers;
}

namespace {

// Keys named in shortcut texts, the first name of a key being the one written.
constexpr struct {
  const char* name;
  uint16_t vk;
} kKeyNames[] = {{"BkSp", 0x08}, {"Backspace", 0x08}, {"Tab", 0x09},   {"Enter", 0x0D},
                 {"Esc", 0x1B},  {"Escape", 0x1B},    {"Space", 0x20}, {"PgUp", 0x21},
                 {"PgDn", 0x22}, {"End", 0x23},       {"Home", 0x24},  {"Left", 0x25},
                 {"Up", 0x26},   {"Right", 0x27},     {"Down", 0x28},  {"Ins", 0x2D},
                 {"Del", 0x2E},  {"Delete", 0x2E}};

// Both texts must end together, so "Del" does not match "Delete". The casts matter because tolower
// is undefined for negative char values.
bool sameAscii(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return i == a.size() && !b[i];
}

} // namespace

// Strips modifiers from the left until one key name remains. For "Shift+Ctrl+S" the rest goes from
// "Ctrl+S" to "S". A failure can leave modifier bits in shift, as "Ctrl+F25" does, so the results
// count only when it returns true.
bool ParseShortcut(const std::string& text, uint16_t& vk, uint32_t& shift) {
  vk = 0;
  shift = 0;
  std::string rest = text;
  for (;;) {
    size_t plus = rest.find('+');
    // A plus at the very end separates nothing: "Ctrl+" stays whole, matches no key name and
    // fails.
    if (plus == std::string::npos || plus + 1 == rest.size()) break;
    std::string modifier = rest.substr(0, plus);
    for (char& c : modifier) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (modifier == "ctrl")
      shift |= kGuiCtrl;
    else if (modifier == "shift")
      shift |= kGuiShift;
    else if (modifier == "alt")
      shift |= kGuiAlt;
    else
      return false;
    rest = rest.substr(plus + 1);
  }
  if (rest.size() == 1) {
    // Virtual keys of letters are their upper-case codes, so "e" and "E" both give 69.
    auto c = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(rest[0])));
    if (std::isalnum(c)) vk = c;
  } else if (rest.size() >= 2 && (rest[0] == 'F' || rest[0] == 'f')) {
    int n = 0;
    for (size_t i = 1; i < rest.size(); ++i) {
      // Failing at once loses no key, since no name in kKeyNames begins with F.
      if (!std::isdigit(static_cast<unsigned char>(rest[i]))) return false;
      n = n * 10 + (rest[i] - '0');
    }
    // A number outside 1 to 24 leaves vk at 0, and the name lookup below then finds nothing
    // either.
    if (n >= 1 && n <= 24) vk = static_cast<uint16_t>(0x70 + n - 1);
  }
  if (!vk)
    for (const auto& key : kKeyNames)
      if (sameAscii(rest, key.name)) {
        vk = key.vk;
        break;
      }
  return vk != 0;
}

// Writes the modifiers in the fixed order Shift, Ctrl, Alt, whatever order was parsed:
// "Ctrl+Shift+S" comes back as "Shift+Ctrl+S". Mouse button bits are ignored.
std::string ShortcutText(uint16_t vk, uint32_t shift) {
  std::string key;
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
    key = std::string(1, static_cast<char>(vk));
  else if (vk >= 0x70 && vk <= 0x87)
    key = "F" + std::to_string(vk - 0x70 + 1);
  else
    for (const auto& named : kKeyNames)
      if (named.vk == vk) {
        key = named.name;
        // Stops at the first name, so 0x2E is written "Del" although "Delete" parses too.
        break;
      }
  // Checked before the modifiers are added, so an unnamed key gives no bare "Ctrl+".
  if (key.empty()) return {};
  std::string text;
  if (shift & kGuiShift) text += "Shift+";
  if (shift & kGuiCtrl) text += "Ctrl+";
  if (shift & kGuiAlt) text += "Alt+";
  return text + key;
}

} // namespace kuv
