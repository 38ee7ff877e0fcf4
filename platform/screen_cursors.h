// The screen cursors by number, read from cursor files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kuv {

// A cursor as read from a cursor file (".cur", or an animated ".ani"): the
// file's bytes for the window toolkit to turn into its own cursor, and the
// hot spot of the first image of a ".cur" file (0, 0 for ".ani").
struct TScreenCursor {
  std::string FileName;
  std::vector<unsigned char> Bytes;
  int32_t HotX = 0;
  int32_t HotY = 0;
};

// Reads a cursor file and installs it as screen cursor `number` (1 or
// more; 0 is the platform's default cursor and cannot be replaced). False,
// with the cursor left as it was, when the file cannot be read or is no
// cursor file.
bool LoadScreenCursor(int32_t number, const std::string& path);

// The installed cursor of that number, nil for 0 and for numbers never
// installed.
const TScreenCursor* ScreenCursor(int32_t number);

// Forgets every installed cursor (tests, restarts).
void ClearScreenCursors();

// The wait cursor over every window of the program: on while long work
// runs, the default cursor again once off. Calls do not nest; the last one
// holds. Used from the main thread.
void SetWaitCursor(bool on);
bool WaitCursorOn();

// The wait cursor for the life of a scope, then the default cursor.
class TWaitCursorScope {
public:
  TWaitCursorScope() { SetWaitCursor(true); }
  ~TWaitCursorScope() { SetWaitCursor(false); }
  TWaitCursorScope(const TWaitCursorScope&) = delete;
  TWaitCursorScope& operator=(const TWaitCursorScope&) = delete;
};

// How the window toolkit shows a change of the wait cursor; without one
// (batch runs, tests) nothing is shown. Answers the one it replaces.
using TWaitCursorShow = void (*)(bool on);
TWaitCursorShow SetWaitCursorShow(TWaitCursorShow show);

} // namespace kuv
