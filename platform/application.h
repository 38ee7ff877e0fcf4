// The application object: its fields, the queue of posted messages and the message loop.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kuv {

// What scripts see of the running application (title, hints, help file).
struct TApplicationState {
  std::string ExeName;                // the program file's full name
  std::vector<std::string> Arguments; // the command-line arguments after the program name
  std::string Title = "KUV";          // the caption of message boxes and questions
  std::string HelpFile;
  std::string Hint;
  bool ShowHint = true;
  int32_t HintColor = static_cast<int32_t>(0x80000018); // the system's hint background colour
  int32_t HintPause = 500;                              // milliseconds
};

TApplicationState& Application();

// A message posted to the application: number and two parameters.
struct TWinMessage {
  uint32_t Msg = 0;
  uintptr_t WParam = 0;
  intptr_t LParam = 0;
};

// The number under which element messages travel (WM_APP + 100) and their WParam.
constexpr uint32_t WM_NELPA_MESSAGE = 0x8000 + 100;
constexpr uintptr_t NELPA_MESSAGE_WPARAM = 123;

// Appends a message to the application's queue; thread-safe. Delivery
// happens on the main thread, in posting order. When `number` is given, the
// message's number in the queue is written there before any thread can take
// the message from the queue (see CancelAppMessage).
void PostAppMessage(const TWinMessage& message, uint64_t* number = nullptr);

// Takes the posted message of that number out of the queue: it is neither
// delivered nor discarded. Nothing for a message the queue has handed on
// already. Thread-safe.
void CancelAppMessage(uint64_t number);

// Hands a message to the hook at once, on the calling thread (a message the
// hook leaves unhandled is discarded).
void SendAppMessage(const TWinMessage& message);

// The hook that sees every posted message before anything else (the
// world's dispatcher); it sets handled when it consumed the message.
using TMessageHook = std::function<void(TWinMessage& message, bool& handled)>;
void SetMessageHook(TMessageHook hook);
// The hook that sees the posted messages while no hook is set (element
// messages are delivered this way in a run without a world).
void SetDefaultMessageHook(TMessageHook hook);

// What becomes of a message that is never delivered (the queue is cleared or
// the program ends): the owner of the message kind frees what LParam holds.
using TMessageDiscard = std::function<void(const TWinMessage& message)>;
void SetMessageDiscard(TMessageDiscard discard);

// Work that another thread hands to the main thread through the queue
// (the end of a worker thread, a worker's turn; platform/threads.h): Run
// happens on the main thread when the queue comes to it, in posting order
// with the messages and unseen by the message hook; Drop happens instead
// when the queue discards it (ClearMessageQueue, program end), on the thread
// that clears. The queue frees the call after either.
class TMainThreadCall {
public:
  virtual ~TMainThreadCall() = default;
  virtual void Run() = 0;
  virtual void Drop() = 0;
};

// Appends the call to the queue; thread-safe.
void PostMainThreadCall(std::unique_ptr<TMainThreadCall> call);

// Delivers every message pending at the call, in posting order; messages
// posted meanwhile wait for the next call. May be called from inside a
// handler. On any thread but the main one it delivers nothing; a worker
// thread inside a turn on the main thread's objects gives the turn back
// here and waits for its next one (platform/threads.h).
void ProcessMessages();

// The toolkit's own event processing (input, paint, timers), which
// ProcessMessages runs on the main thread before it delivers, at most every
// few milliseconds since long loops call it per item. nullptr: none.
using TEventPump = void (*)();
void SetEventPump(TEventPump pump);

// Called after each post and after Terminate, on the posting thread: a
// toolkit's loop that delivers the queue learns so that it has work.
// Thread-safe; nullptr: none.
using TQueueWakeup = void (*)();
void SetQueueWakeup(TQueueWakeup wakeup);

// How many times ProcessMessages has run (diagnostics and tests).
uint64_t ProcessMessagesCount();

// Number of messages waiting in the queue.
size_t PendingMessageCount();

// Discards every pending message (through the discard function).
void ClearMessageQueue();

// Runs the message loop on the main thread until Terminate is called:
// waits for messages and delivers them.
void RunMessageLoop();
void Terminate();
bool Terminated();
// Lets RunMessageLoop run again after a Terminate (tests, restarts).
void ResetTerminated();

// Makes the calling thread the main thread (the first thread that touches
// the queue is, until then).
void SetMainThread();
bool IsMainThread();

// The application's exception hook: exceptions that reach the message loop
// go here (the world shows them); without a hook they are written to stderr.
using TExceptionHook = std::function<void(const std::exception& exception)>;
void SetExceptionHook(TExceptionHook hook);
void HandleApplicationException(const std::exception& exception);

} // namespace kuv
