// Script and tool threads: TFree_ frees an element on a worker thread, TPEX_ runs a PEX script
// file on one; each thread's end is reported to the main tool.
#pragma once

#include "model/tools.h"
#include "platform/threads.h"

#include <functional>
#include <string>

namespace kuv {

class TCommandLine;

// An event handler of the notify kind as the code of a method value: the
// method's object, then the sender.
using TNotifyEvent = void (*)(TObject* data, TObject* sender);

// How the thread tools find the main tool's thread-end handler: a function
// that answers it for the world's main tool as a method value whose code is
// a TNotifyEvent (an empty method when that main tool has none). The
// application shell installs it; the script library cannot reach the main
// tool's class. Without one, or with an empty answer, a thread's end
// reports nothing.
using TThreadTerminateHandlerOf = TMethod (*)(TElement* mainTool);
void SetThreadTerminateHandlerOf(TThreadTerminateHandlerOf source);
TThreadTerminateHandlerOf GetThreadTerminateHandlerOf();

// The end event for a thread started now: the handler of the world's
// present main tool, called on the main thread with no sender. Held by the
// main tool's handle, so it does nothing once that main tool is freed.
std::function<void()> MainToolThreadEnd();

// A worker thread that frees one element (TFree_ makes it). The element
// must be one that nothing the main thread can reach holds (TFree_ sees to
// that); Execute frees it, dropping any exception.
class TFree_Thread : public TThread {
public:
  TElement* GetElement() const { return FElement; }
  void SetElement(TElement* element) { FElement = element; }

protected:
  void Execute() override;

  TElement* FElement = nullptr;
};

// A worker thread that runs a PEX script file (TPEX_ makes it). Execute
// creates an interpreter (whose active element is the world), gives it
// ExpandProgramPath(FileName), runs it and frees it, all inside a turn on
// the main thread's objects (TMainThreadTurn): the script's lines interleave
// with the main thread's work wherever the main thread delivers messages, and
// never run at the same time as it. Exceptions are dropped; the interpreter
// reports a script's errors itself. Tool is kept and not used.
class TTool_Thread : public TThread {
public:
  TTool* GetTool() const { return FTool; }
  void SetTool(TTool* tool) { FTool = tool; }
  const std::string& GetFileName() const { return FFileName; }
  void SetFileName(const std::string& value) { FFileName = value; }

protected:
  void Execute() override;

  TElementRef<TTool> FTool;
  std::string FFileName;
};

// Frees its input on a worker thread and returns at once; the main tool
// shows the thread's end. Made, run and freed by a script call; Input and
// Output are nil afterwards. Before the thread starts, DoIt makes sure that
// the freeing touches nothing the main thread can reach: the input must not
// be the world, must have no owner (nor, for an element without an owner
// list, an entity of the world's tree that lists it), and every element in
// it with several owners must have only owners inside it. Every reference
// to the input or anything in it as text (script variables, messages) then
// reads nil at once. An input that fails the check is freed at once on the
// calling thread as TFree frees, and the thread, freeing nothing, still
// reports its end; so does one started without an input.
class TFree_ : public TTool {
  KUV_CLASS(TFree_)
public:
  void DoIt() override;
};

// Runs the PEX script file FileName on a worker thread (TTool_Thread) and
// returns at once; the main tool shows the thread's end. Every positional
// argument sets FileName. Made, run and freed by a script call; the thread
// lives on by itself.
class TPEX_ : public TTool {
  KUV_CLASS(TPEX_)
public:
  const std::string& GetFileName() const { return FFileName; }
  void SetFileName(const std::string& value) { FFileName = value; }
  // The thread started last. It frees itself when it has ended, after which
  // this reference must not be used.
  TTool_Thread* GetTh() const { return FTh; }
  // An interpreter kept as a child; nothing else uses it.
  TCommandLine* GetCmd() const { return FCmd; }
  void SetCmd(TCommandLine* interpreter);
  // A thread-end handler of the tool's own; does nothing.
  void onThreadTerminate(TObject* sender);

  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;

protected:
  void ForgetChild(TElement* child) override;

  std::string FFileName;
  TTool_Thread* FTh = nullptr;
  TElementRef<TCommandLine> FCmd;
};

// Registers TFree_ and TPEX_ with the class registry (idempotent).
void RegisterThreadToolsClasses();

} // namespace kuv
