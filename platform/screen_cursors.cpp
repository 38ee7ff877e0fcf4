// The screen cursors by number, read from cursor files.
#include "platform/screen_cursors.h"

#include "platform/paths.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

namespace kuv {

namespace {

std::map<int32_t, TScreenCursor>& cursors() {
  static std::map<int32_t, TScreenCursor> table;
  return table;
}

uint16_t word(const std::vector<unsigned char>& bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// A ".cur" file: reserved 0, type 2, at least one image entry of 16 bytes
// whose hot spot follows its width, height, colour count and reserved byte.
bool readCur(TScreenCursor& cursor) {
  const auto& b = cursor.Bytes;
  if (b.size() < 6 + 16 || word(b, 0) != 0 || word(b, 2) != 2 || word(b, 4) == 0) return false;
  cursor.HotX = word(b, 6 + 4);
  cursor.HotY = word(b, 6 + 6);
  return true;
}

// An ".ani" file: a RIFF container of form "ACON".
bool readAni(const TScreenCursor& cursor) {
  const auto& b = cursor.Bytes;
  return b.size() >= 12 && std::memcmp(b.data(), "RIFF", 4) == 0 &&
         std::memcmp(b.data() + 8, "ACON", 4) == 0;
}

} // namespace

bool LoadScreenCursor(int32_t number, const std::string& path) {
  if (number < 1) return false;
  std::ifstream in(ResolvePath(path), std::ios::binary);
  if (!in) return false;
  TScreenCursor cursor;
  cursor.FileName = path;
  cursor.Bytes.assign(std::istreambuf_iterator<char>(in), {});
  if (in.bad() || (!readCur(cursor) && !readAni(cursor))) return false;
  cursors()[number] = std::move(cursor);
  return true;
}

const TScreenCursor* ScreenCursor(int32_t number) {
  auto found = cursors().find(number);
  return found == cursors().end() ? nullptr : &found->second;
}

void ClearScreenCursors() { cursors().clear(); }

namespace {
bool waitCursorOn = false;
TWaitCursorShow waitCursorShow = nullptr;
} // namespace

void SetWaitCursor(bool on) {
  if (on == waitCursorOn) return;
  waitCursorOn = on;
  if (waitCursorShow) waitCursorShow(on);
}

bool WaitCursorOn() { return waitCursorOn; }

TWaitCursorShow SetWaitCursorShow(TWaitCursorShow show) {
  TWaitCursorShow previous = waitCursorShow;
  waitCursorShow = show;
  return previous;
}

} // namespace kuv
