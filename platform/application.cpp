// The application object, the queue of posted messages and the message loop.
#include "platform/application.h"
#include "platform/messages_found.h"

#include "platform/fixed_pool.h"
#include "platform/spin_lock.h"
#include "platform/threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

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

// Posted messages in blocks of fixed size, chained in posting order, so that
// posting costs no allocation of its own: emptied blocks are kept for reuse
// (the queue keeps the memory of its longest backlog, as lasting memory;
// under AddressSanitizer from the heap, so that it stays checked).
struct Block {
  static constexpr uint32_t kCapacity = 340; // about 8 KB
  Block* next = nullptr;
  uint32_t count = 0;
  TWinMessage items[kCapacity];

  static Block* make() {
    return PoolBlocksOn() ? new (AllocateLasting(sizeof(Block))) Block : new Block;
  }
};

// Posting threads append to the posted chain under the lock. The main thread
// moves the whole chain over to its own taken chain under the lock and
// delivers from there without it; nested calls share the taken chain, so the
// order holds across re-entrant delivery. Messages are numbered by counting:
// the n-th message ever posted is number n, and since delivery keeps posting
// order, the next one to deliver is number finished + 1.
//
// The queue's own lock is held for a few steps at a time (posting takes it
// once per message). RunMessageLoop sleeps on `posted` under `sleepLock`,
// which it holds from before it says it waits until the wait has begun: a
// poster that learns so takes sleepLock before it wakes the loop, so the
// wakeup cannot come between the loop's last look and its sleep.
struct Queue {
  TSpinLock lock;
  std::mutex sleepLock;
  std::condition_variable posted;
  bool loopWaiting = false;         // guarded by lock
  Block* postedHead = nullptr;      // guarded by lock
  Block* postedTail = nullptr;      // guarded by lock
  Block* spare = nullptr;           // emptied blocks; guarded by lock
  std::atomic<uint64_t> lastSeq{0}; // messages ever posted; written under lock
  // The main thread's side.
  Block* taken = nullptr;  // delivered from its front
  uint32_t takenIndex = 0; // the next message in the front block
  // Messages delivered or dropped so far, written by the main thread:
  // ProcessMessages returns without taking the lock when it equals lastSeq.
  std::atomic<uint64_t> finished{0};
  // The numbers of the pending messages that were cancelled (guarded by
  // lock); anyCancelled spares take the lock while there are none.
  std::vector<uint64_t> cancelled;
  std::atomic<bool> anyCancelled{false};
  TMessageHook hook;
  TMessageHook defaultHook; // while there is no hook
  TMessageDiscard discard;
  TExceptionHook exceptionHook;
  std::atomic<bool> terminated{false};
  std::atomic<uint64_t> processCount{0};
  std::thread::id mainThread;
  bool mainThreadSet = false;

  ~Queue() {
    clear();
    if (!PoolBlocksOn())
      while (spare) delete std::exchange(spare, spare->next);
  }

  bool pending() const {
    return lastSeq.load(std::memory_order_acquire) != finished.load(std::memory_order_relaxed);
  }

  // Appends one message and answers its number; the caller holds the lock.
  uint64_t append(const TWinMessage& message) {
    if (!postedTail || postedTail->count == Block::kCapacity) {
      Block* b = spare;
      if (b)
        spare = b->next;
      else
        b = Block::make();
      b->next = nullptr;
      b->count = 0;
      (postedTail ? postedTail->next : postedHead) = b;
      postedTail = b;
    }
    postedTail->items[postedTail->count++] = message;
    const uint64_t number = lastSeq.load(std::memory_order_relaxed) + 1;
    lastSeq.store(number, std::memory_order_release);
    return number;
  }

  // Whether the message of that number was cancelled (forgetting it); the
  // caller holds the lock.
  bool takeCancelled(uint64_t number) {
    bool found = false;
    // Numbers below it can match no message any more.
    std::erase_if(cancelled, [&](uint64_t n) {
      found = found || n == number;
      return n <= number;
    });
    anyCancelled.store(!cancelled.empty(), std::memory_order_relaxed);
    return found;
  }

  // The next message of the taken chain, moving the posted chain over when
  // the taken one is used up; false when nothing is queued. A cancelled
  // message is taken with `skip` set. Main thread only.
  bool take(TWinMessage& message, bool& skip) {
    while (!taken || takenIndex == taken->count) {
      std::lock_guard<TSpinLock> guard(lock);
      if (taken) {
        // Used up: back to the spare blocks, then on to the next block.
        Block* done = taken;
        taken = done->next;
        done->next = spare;
        spare = done;
      } else {
        taken = postedHead;
        postedHead = postedTail = nullptr;
        if (!taken) return false;
      }
      takenIndex = 0;
    }
    message = taken->items[takenIndex++];
    const uint64_t number = finished.load(std::memory_order_relaxed) + 1;
    finished.store(number, std::memory_order_relaxed);
    skip = false;
    if (anyCancelled.load(std::memory_order_relaxed)) {
      std::lock_guard<TSpinLock> guard(lock);
      skip = takeCancelled(number);
    }
    return true;
  }

  void clear() {
    std::vector<TWinMessage> dropped;
    {
      std::lock_guard<TSpinLock> guard(lock);
      // The pending messages are numbered on from the last one finished.
      uint64_t number = finished.load(std::memory_order_relaxed);
      auto keep = [&](const TWinMessage& m) {
        if (!takeCancelled(++number)) dropped.push_back(m);
      };
      for (Block* b = taken; b; b = b->next)
        for (uint32_t i = b == taken ? takenIndex : 0; i < b->count; ++i) keep(b->items[i]);
      for (Block* b = postedHead; b; b = b->next)
        for (uint32_t i = 0; i < b->count; ++i) keep(b->items[i]);
      cancelled.clear();
      anyCancelled.store(false, std::memory_order_relaxed);
      for (Block* chain : {taken, postedHead}) {
        while (chain) {
          Block* b = chain;
          chain = b->next;
          b->next = spare;
          spare = b;
        }
      }
      taken = postedHead = postedTail = nullptr;
      takenIndex = 0;
      finished.store(lastSeq.load(std::memory_order_relaxed), std::memory_order_relaxed);
    }
    for (auto& m : dropped) {
      if (m.Msg == WM_MAIN_THREAD_CALL) {
        std::unique_ptr<TMainThreadCall> call(callOf(m));
        call->Drop();
      } else if (discard) {
        discard(m);
      }
    }
  }
};

Queue& queue() {
  static Queue q;
  return q;
}

// Changes whenever the main thread is set; a thread keeps its answer of
// isMain for the number it was worked out under.
std::atomic<uint64_t> mainThreadVersion{1};
thread_local uint64_t knownMainVersion = 0;
thread_local bool knownMain = false;

bool isMain(Queue& q) {
  // Per script line: without the lock while the main thread stays the same.
  if (knownMainVersion == mainThreadVersion.load(std::memory_order_acquire)) return knownMain;
  std::lock_guard<TSpinLock> guard(q.lock);
  if (!q.mainThreadSet) {
    q.mainThread = std::this_thread::get_id();
    q.mainThreadSet = true;
    mainThreadVersion.fetch_add(1, std::memory_order_release);
  }
  knownMainVersion = mainThreadVersion.load(std::memory_order_relaxed);
  knownMain = q.mainThread == std::this_thread::get_id();
  return knownMain;
}

// Delivers one message; exceptions of the hook go to the exception hook.
// Inline in the delivery loop: one call less per message.
[[gnu::always_inline]] inline void deliver(Queue& q, TWinMessage& message) {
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
    if (const TMessageHook& hook = q.hook ? q.hook : q.defaultHook) hook(message, handled);
  } catch (const std::exception& e) {
    HandleApplicationException(e);
    handled = true;
  }
  if (!handled && q.discard) q.discard(message);
}

// Delivers the queued messages up to the given number (see Queue).
void deliverUpTo(Queue& q, uint64_t last) {
  TWinMessage message;
  bool skip = false;
  while (q.finished.load(std::memory_order_relaxed) < last && q.take(message, skip))
    if (!skip) deliver(q, message);
}

std::atomic<TQueueWakeup> queueWakeup{nullptr};

} // namespace

void PostAppMessage(const TWinMessage& message, uint64_t* number) {
  // Per message posted: no call to find the queue, and its address is
  // read once (the lock's atomic operation makes the compiler read a
  // static anew).
  static Queue* const found = &queue();
  Queue& q = *found;
  bool wake;
  {
    std::lock_guard<TSpinLock> guard(q.lock);
    const uint64_t n = q.append(message);
    if (number) *number = n;
    wake = q.loopWaiting;
  }
  if (wake) {
    std::lock_guard<std::mutex> sleeping(q.sleepLock);
    q.posted.notify_one();
  }
  if (const TQueueWakeup wakeup = queueWakeup.load(std::memory_order_acquire)) wakeup();
}

void SetQueueWakeup(TQueueWakeup wakeup) { queueWakeup.store(wakeup, std::memory_order_release); }

void CancelAppMessage(uint64_t number) {
  Queue& q = queue();
  std::lock_guard<TSpinLock> guard(q.lock);
  if (number <= q.finished.load(std::memory_order_relaxed) ||
      number > q.lastSeq.load(std::memory_order_relaxed))
    return;
  q.cancelled.push_back(number);
  q.anyCancelled.store(true, std::memory_order_relaxed);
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
void SetDefaultMessageHook(TMessageHook hook) { queue().defaultHook = std::move(hook); }
void SetMessageDiscard(TMessageDiscard discard) { queue().discard = std::move(discard); }

namespace {
std::atomic<TEventPump> eventPump{nullptr};
std::atomic<int64_t> lastPumpMs{0};
constexpr int64_t kPumpIntervalMs = 5;

// Runs the toolkit's events when the last run is a few milliseconds past.
void pumpEvents() {
  const TEventPump pump = eventPump.load(std::memory_order_relaxed);
  if (!pump) return;
  const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
  if (now - lastPumpMs.load(std::memory_order_relaxed) < kPumpIntervalMs) return;
  lastPumpMs.store(now, std::memory_order_relaxed);
  pump();
}
} // namespace

void SetEventPump(TEventPump pump) {
  eventPump.store(pump, std::memory_order_relaxed);
  lastPumpMs.store(0, std::memory_order_relaxed);
}

bool ProcessMessagesFound() {
  static Queue& q = queue(); // per script line: no call to find it
  // Counted without a locked instruction (this runs per script line): two
  // threads calling at once may be counted once.
  q.processCount.store(q.processCount.load(std::memory_order_relaxed) + 1,
                       std::memory_order_relaxed);
  if (AnyMainThreadTurnHeld() && YieldMainThreadTurn()) return true;
  // Long loops call this per item: with no toolkit to pump and nothing
  // posted there is nothing to do.
  if (!eventPump.load(std::memory_order_relaxed) && !q.pending()) return false;
  if (isMain(q)) pumpEvents();
  if (q.pending() && isMain(q)) deliverUpTo(q, q.lastSeq.load(std::memory_order_acquire));
  return true;
}

void ProcessMessages() { ProcessMessagesFound(); }

uint64_t ProcessMessagesCount() { return queue().processCount.load(std::memory_order_relaxed); }

size_t PendingMessageCount() {
  Queue& q = queue();
  std::lock_guard<TSpinLock> guard(q.lock);
  return static_cast<size_t>(q.lastSeq.load(std::memory_order_relaxed) -
                             q.finished.load(std::memory_order_relaxed)) -
         q.cancelled.size();
}

void ClearMessageQueue() { queue().clear(); }

void RunMessageLoop() {
  Queue& q = queue();
  if (!isMain(q)) return;
  while (!q.terminated) {
    {
      std::unique_lock<std::mutex> sleeping(q.sleepLock);
      auto ready = [&] { return q.pending() || q.terminated.load(); };
      bool sleep;
      {
        std::lock_guard<TSpinLock> guard(q.lock);
        sleep = q.loopWaiting = !ready();
      }
      if (sleep) {
        q.posted.wait(sleeping, ready);
        std::lock_guard<TSpinLock> guard(q.lock);
        q.loopWaiting = false;
      }
    }
    deliverUpTo(q, q.lastSeq.load(std::memory_order_acquire));
  }
}

void Terminate() {
  Queue& q = queue();
  {
    std::lock_guard<TSpinLock> guard(q.lock);
    q.terminated = true;
  }
  {
    std::lock_guard<std::mutex> sleeping(q.sleepLock);
    q.posted.notify_all();
  }
  if (const TQueueWakeup wakeup = queueWakeup.load(std::memory_order_acquire)) wakeup();
}

bool Terminated() { return queue().terminated; }
void ResetTerminated() { queue().terminated = false; }

void SetMainThread() {
  Queue& q = queue();
  std::lock_guard<TSpinLock> guard(q.lock);
  q.mainThread = std::this_thread::get_id();
  q.mainThreadSet = true;
  mainThreadVersion.fetch_add(1, std::memory_order_release);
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
