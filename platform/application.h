// The application object: its fields and the processing of pending messages.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kuv {

// What scripts see of the running application (title, hints, help file).
struct TApplicationState {
  std::string ExeName; // the program file's full name
  std::string Title = "KUV64";
  std::string HelpFile;
  std::string Hint;
  bool ShowHint = true;
  int32_t HintColor = 0x80000018; // the system's hint background colour
  int32_t HintPause = 500;        // milliseconds
};

TApplicationState& Application();

// Processes the pending messages of the application once. Long loops call it
// so that messages keep flowing; it may be called from inside a handler.
void ProcessMessages();

// How many times ProcessMessages has run (diagnostics and tests).
uint64_t ProcessMessagesCount();

// Installs the function that ProcessMessages runs (the message queue installs
// itself here); nullptr leaves only the count.
void SetMessageProcessor(std::function<void()> processor);

} // namespace kuv
