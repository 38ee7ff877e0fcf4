// The application object, the queue of posted messages and the message loop.
#include "platform/application.h"

#include "platform/threads.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

namespace kuv {

TApplicationState& Application() {
  static TApplicationState* state = [] {
    auto* s = new TApplicationState;
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) s->ExeName = exe.string();
    return s;
  }();
  return *state;
}

namespace {

// The number under which calls to the main thread travel; LParam holds the
// TMainThreadCall, which the queue owns until it is run or dropped.
constexpr uint32_t WM_MAIN_THREAD_CALL = 0x8000 + 101;

TMainThreadCall* callOf(const TWinMessage& message) {
  return reinterpret_cast<TMainThreadCall*>(message.LParam);
}

struct Queued {
  uint64_t seq;
  TWinMessage message;
};

struct Queue {
  std::mutex lock;
  std::condition_variable posted;
  std::deque<Queued> items; // posted, guarded by lock
  std::deque<Queued> taken; // moved over by the main thread, delivered from here
  uint64_t lastSeq = 0;
  TMessageHook hook;
  TMessageDiscard discard;
  TExceptionHook exceptionHook;
  std::atomic<bool> terminated{false};
  std::atomic<uint64_t> processCount{0};
  // Messages posted and not yet delivered or dropped: ProcessMessages
  // returns without taking the lock when there are none.
  std::atomic<uint64_t> waiting{0};
  std::thread::id mainThread;
  bool mainThreadSet = false;

  ~Queue() { clear(); }

  void clear() {
    std::deque<Queued> dropped;
    dropped.swap(taken);
    {
      std::lock_guard<std::mutex> guard(lock);
      for (auto& q : items) dropped.push_back(q);
      items.clear();
    }
    waiting.fetch_sub(dropped.size(), std::memory_order_relaxed);
    for (auto& q : dropped) {
      if (q.message.Msg == WM_MAIN_THREAD_CALL) {
        std::unique_ptr<TMainThreadCall> call(callOf(q.message));
        call->Drop();
      } else if (discard) {
        discard(q.message);
      }
    }
  }
};

Queue& queue() {
  static Queue q;
  return q;
}

bool isMain(Queue& q) {
  std::lock_guard<std::mutex> guard(q.lock);
  if (!q.mainThreadSet) {
    q.mainThread = std::this_thread::get_id();
    q.mainThreadSet = true;
  }
  return q.mainThread == std::this_thread::get_id();
}

// Delivers one message; exceptions of the hook go to the exception hook.
void deliver(Queue& q, TWinMessage& message) {
  if (message.Msg == WM_MAIN_THREAD_CALL) {
    std::unique_ptr<TMainThreadCall> call(callOf(message));
    try {
      call->Run();
    } catch (const std::exception& e) {
      HandleApplicationException(e);
    }
    return;
  }
  bool handled = false;
  try {
    if (q.hook) q.hook(message, handled);
  } catch (const std::exception& e) {
    HandleApplicationException(e);
    handled = true;
  }
  if (!handled && q.discard) q.discard(message);
}

// Delivers the queued messages up to the given sequence number. Posted
// messages are moved in bulk to the main thread's own list; nested calls
// share that list, so the order holds across re-entrant delivery.
void deliverUpTo(Queue& q, uint64_t last) {
  for (;;) {
    if (q.taken.empty()) {
      std::lock_guard<std::mutex> guard(q.lock);
      if (q.items.empty()) return;
      q.taken.swap(q.items);
    }
    if (q.taken.front().seq > last) return;
    TWinMessage message = q.taken.front().message;
    q.taken.pop_front();
    q.waiting.fetch_sub(1, std::memory_order_relaxed);
    deliver(q, message);
  }
}

} // namespace

void PostAppMessage(const TWinMessage& message) {
  Queue& q = queue();
  {
    std::lock_guard<std::mutex> guard(q.lock);
    q.items.push_back({++q.lastSeq, message});
    q.waiting.fetch_add(1, std::memory_order_release);
  }
  q.posted.notify_one();
}

void PostMainThreadCall(std::unique_ptr<TMainThreadCall> call) {
  TWinMessage message;
  message.Msg = WM_MAIN_THREAD_CALL;
  message.LParam = reinterpret_cast<intptr_t>(call.release());
  PostAppMessage(message);
}

void SendAppMessage(const TWinMessage& message) {
  TWinMessage m = message;
  deliver(queue(), m);
}

void SetMessageHook(TMessageHook hook) { queue().hook = std::move(hook); }
void SetMessageDiscard(TMessageDiscard discard) { queue().discard = std::move(discard); }

void ProcessMessages() {
  Queue& q = queue();
  // Counted without a locked instruction (this runs per script line): two
  // threads calling at once may be counted once.
  q.processCount.store(q.processCount.load(std::memory_order_relaxed) + 1,
                       std::memory_order_relaxed);
  if (YieldMainThreadTurn()) return;
  // Long loops call this per item: with nothing posted there is nothing to do.
  if (q.waiting.load(std::memory_order_acquire) == 0) return;
  if (!isMain(q)) return;
  uint64_t last;
  {
    std::lock_guard<std::mutex> guard(q.lock);
    last = q.lastSeq;
  }
  deliverUpTo(q, last);
}

uint64_t ProcessMessagesCount() { return queue().processCount.load(std::memory_order_relaxed); }

size_t PendingMessageCount() {
  Queue& q = queue();
  std::lock_guard<std::mutex> guard(q.lock);
  return q.items.size() + q.taken.size();
}

void ClearMessageQueue() { queue().clear(); }

void RunMessageLoop() {
  Queue& q = queue();
  if (!isMain(q)) return;
  while (!q.terminated) {
    {
      std::unique_lock<std::mutex> guard(q.lock);
      q.posted.wait(guard, [&] { return !q.items.empty() || q.terminated.load(); });
    }
    uint64_t last;
    {
      std::lock_guard<std::mutex> guard(q.lock);
      last = q.lastSeq;
    }
    deliverUpTo(q, last);
  }
}

void Terminate() {
  Queue& q = queue();
  {
    std::lock_guard<std::mutex> guard(q.lock);
    q.terminated = true;
  }
  q.posted.notify_all();
}

bool Terminated() { return queue().terminated; }
void ResetTerminated() { queue().terminated = false; }

void SetMainThread() {
  Queue& q = queue();
  std::lock_guard<std::mutex> guard(q.lock);
  q.mainThread = std::this_thread::get_id();
  q.mainThreadSet = true;
}

bool IsMainThread() { return isMain(queue()); }

void SetExceptionHook(TExceptionHook hook) { queue().exceptionHook = std::move(hook); }

void HandleApplicationException(const std::exception& exception) {
  Queue& q = queue();
  if (q.exceptionHook) {
    try {
      q.exceptionHook(exception);
      return;
    } catch (...) {
    }
  }
  std::fprintf(stderr, "%s\n", exception.what());
}

} // namespace kuv
