// Worker threads whose end runs on the main thread, and the turns in which a worker uses the
// main thread's objects.
#pragma once

#include <atomic>

#include <cstddef>
#include <functional>
#include <memory>

namespace kuv {

// A worker thread. Made with new, not yet running; given its end event and
// started with Start, after which it owns itself: once Execute has returned
// (an exception leaving Execute is dropped), the system thread posts its end
// to the application's queue, and the main thread, coming to it in posting
// order with the messages, joins the system thread, runs the end event and
// frees the object. When the queue discards the end instead
// (ClearMessageQueue, program end) the thread is joined and freed without
// its event. A thread that was never started is freed by its maker; a
// started one must not be deleted by anyone.
//
// Execute shares the process with the main thread, which goes on meanwhile:
// whatever it touches of the main thread's objects (the element tree, the
// user interface) it touches inside a TMainThreadTurn, or only objects that
// nothing else can reach.
class TThread {
public:
  TThread();
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // The end event: runs on the main thread after Execute has returned.
  void SetOnTerminate(std::function<void()> event);
  // Starts Execute on a new system thread; a thread starts once. Raises
  // std::system_error when no thread can be made; the object then stays its
  // maker's. The calling thread becomes the main thread when none is set yet.
  void Start();
  bool Started() const;

protected:
  // The thread's work, on the new thread.
  virtual void Execute() = 0;

private:
  struct TState;
  friend struct TThreadEnd;
  std::unique_ptr<TState> FState;
};

// Worker threads started and not yet freed.
size_t LiveThreadCount();

// On the main thread: delivers messages until every started worker thread
// has ended and been freed (their turns and ends are messages too). A
// program calls it before it ends, so that no thread outlives the objects it
// uses. Elsewhere it does nothing.
void WaitForThreads();

// A turn of a worker thread on the main thread's objects. Made on the
// stack of a worker thread: the constructor posts a request to the
// application's queue and waits; the main thread, delivering messages, comes
// to the request and waits in turn while the worker works; the destructor
// hands control back. Inside the turn, ProcessMessages on the worker hands
// control back and waits for its next turn, whose request goes to the end of
// the queue. So the worker's work interleaves with the main thread's at the
// points where the main thread delivers messages (between two lines of a
// script, say) and never runs at the same time as it. On the main thread,
// and inside another turn of the same thread, a turn does nothing.
//
// While the main thread waits in a turn it does nothing else; work in a turn
// must not wait for the main thread.
class TMainThreadTurn {
public:
  TMainThreadTurn();
  ~TMainThreadTurn();
  TMainThreadTurn(const TMainThreadTurn&) = delete;
  TMainThreadTurn& operator=(const TMainThreadTurn&) = delete;

private:
  bool FHolds = false;
};

// Runs work on the main thread and waits until it has run: at once on the
// main thread; from a worker inside a turn, by the main thread that waits in
// that turn; from any other worker, through the application's queue, when
// the main thread comes to it in posting order. An exception that the work
// raises is raised again on the calling thread. False when the queue
// discarded the work before it ran (ClearMessageQueue, program end), true
// when it ran. The main thread must not wait for the calling worker
// meanwhile. The user-interface service is main-thread only; UI() on a
// worker answers a service that forwards every call through here.
bool RunOnMainThread(const std::function<void()>& work);

// What ProcessMessages does on a worker thread inside a turn: hands control
// back to the main thread and waits for the next turn; true then. False, at
// once, on a thread that holds no turn.
bool YieldMainThreadTurn();

namespace detail {
extern std::atomic<int> heldMainThreadTurns;
}
// Whether some worker thread holds a turn now: when none does, no thread has
// a turn to yield (a thread always sees its own turn counted).
inline bool AnyMainThreadTurnHeld() {
  return detail::heldMainThreadTurns.load(std::memory_order_relaxed) != 0;
}

} // namespace kuv
