// Worker threads whose end runs on the main thread, and the turns in which a worker uses the
// main thread's objects.
#include "platform/threads.h"

#include "platform/application.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace kuv {

namespace {

std::atomic<size_t> liveThreads{0};

} // namespace

struct TThread::TState {
  std::thread system;
  std::function<void()> onTerminate;
  bool started = false;
};

// The end of a thread, handed to the main thread.
struct TThreadEnd : TMainThreadCall {
  explicit TThreadEnd(TThread* thread) : thread(thread) {}
  void Run() override { finish(true); }
  void Drop() override { finish(false); }
  void finish(bool withEvent) {
    std::unique_ptr<TThread> owned(thread); // freed even when the event raises
    owned->FState->system.join();
    if (withEvent && owned->FState->onTerminate) owned->FState->onTerminate();
  }
  TThread* thread;
};

TThread::TThread() : FState(std::make_unique<TState>()) {}

TThread::~TThread() {
  if (!FState->started) return;
  if (FState->system.joinable()) FState->system.join();
  liveThreads.fetch_sub(1, std::memory_order_relaxed);
}

void TThread::SetOnTerminate(std::function<void()> event) {
  FState->onTerminate = std::move(event);
}

bool TThread::Started() const { return FState->started; }

void TThread::Start() {
  if (FState->started) return;
  IsMainThread(); // pins the main thread before any worker may ask
  liveThreads.fetch_add(1, std::memory_order_relaxed);
  FState->started = true;
  try {
    FState->system = std::thread([this] {
      try {
        Execute();
      } catch (...) {
      }
      PostMainThreadCall(std::make_unique<TThreadEnd>(this));
    });
  } catch (...) {
    FState->started = false;
    liveThreads.fetch_sub(1, std::memory_order_relaxed);
    throw;
  }
}

size_t LiveThreadCount() { return liveThreads.load(std::memory_order_relaxed); }

void WaitForThreads() {
  if (!IsMainThread()) return;
  while (LiveThreadCount() > 0) {
    ProcessMessages();
    if (PendingMessageCount() == 0 && LiveThreadCount() > 0)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

// --- turns --------------------------------------------------------------------------------

namespace {

// Who runs: the worker (inside its turn) or the main thread. Shared by the
// worker and its pending request, since either may be the last to let go.
// While the worker runs, the main thread waits in the turn and runs the
// work that the worker hands it (mainWork) until the worker hands back.
struct TTurnChannel {
  std::mutex lock;
  std::condition_variable changed;
  bool workerRuns = false;
  const std::function<void()>* mainWork = nullptr;
  std::exception_ptr mainWorkError;
};

// Runs the work, keeping what it raises for the thread that asked.
std::exception_ptr runCaught(const std::function<void()>& work) {
  try {
    work();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

// The channel of the turn the calling worker thread holds.
thread_local std::shared_ptr<TTurnChannel> heldTurn;

// On the main thread: lets the worker run and waits until it hands back.
struct TTurnRequest : TMainThreadCall {
  explicit TTurnRequest(std::shared_ptr<TTurnChannel> channel) : channel(std::move(channel)) {}
  void Run() override { grant(); }
  // A worker waiting for its turn cannot be refused: it would wait forever.
  void Drop() override { grant(); }
  void grant() {
    std::unique_lock<std::mutex> guard(channel->lock);
    channel->workerRuns = true;
    channel->changed.notify_all();
    for (;;) {
      channel->changed.wait(guard, [&] { return !channel->workerRuns || channel->mainWork; });
      if (!channel->mainWork) return;
      const std::function<void()>& work = *channel->mainWork;
      guard.unlock();
      std::exception_ptr error = runCaught(work);
      guard.lock();
      channel->mainWorkError = std::move(error);
      channel->mainWork = nullptr;
      channel->changed.notify_all();
    }
  }
  std::shared_ptr<TTurnChannel> channel;
};

void requestTurn(const std::shared_ptr<TTurnChannel>& channel) {
  PostMainThreadCall(std::make_unique<TTurnRequest>(channel));
  std::unique_lock<std::mutex> guard(channel->lock);
  channel->changed.wait(guard, [&] { return channel->workerRuns; });
}

void handBack(TTurnChannel& channel) {
  std::lock_guard<std::mutex> guard(channel.lock);
  channel.workerRuns = false;
  channel.changed.notify_all();
}

} // namespace

namespace detail {
std::atomic<int> heldMainThreadTurns{0};
}

TMainThreadTurn::TMainThreadTurn() {
  if (heldTurn || IsMainThread()) return;
  heldTurn = std::make_shared<TTurnChannel>();
  detail::heldMainThreadTurns.fetch_add(1, std::memory_order_relaxed);
  try {
    requestTurn(heldTurn);
  } catch (...) {
    heldTurn.reset();
    detail::heldMainThreadTurns.fetch_sub(1, std::memory_order_relaxed);
    throw;
  }
  FHolds = true;
}

TMainThreadTurn::~TMainThreadTurn() {
  if (!FHolds) return;
  handBack(*heldTurn);
  heldTurn.reset();
  detail::heldMainThreadTurns.fetch_sub(1, std::memory_order_relaxed);
}

namespace {

// Work handed to the main thread through the queue by a worker that holds no
// turn; the worker waits for it.
struct TMainThreadWork : TMainThreadCall {
  struct TDone {
    std::mutex lock;
    std::condition_variable changed;
    bool finished = false;
    bool ran = false;
    std::exception_ptr error;
  };
  TMainThreadWork(const std::function<void()>& work, std::shared_ptr<TDone> done)
      : work(work), done(std::move(done)) {}
  void Run() override { finish(true, runCaught(work)); }
  void Drop() override { finish(false, nullptr); }
  void finish(bool ran, std::exception_ptr error) {
    std::lock_guard<std::mutex> guard(done->lock);
    done->finished = true;
    done->ran = ran;
    done->error = std::move(error); // the worker holds the last reference
    done->changed.notify_all();
  }
  const std::function<void()>& work;
  std::shared_ptr<TDone> done;
};

} // namespace

bool RunOnMainThread(const std::function<void()>& work) {
  if (IsMainThread()) {
    work();
    return true;
  }
  if (heldTurn) {
    TTurnChannel& channel = *heldTurn;
    std::unique_lock<std::mutex> guard(channel.lock);
    channel.mainWork = &work;
    channel.changed.notify_all();
    channel.changed.wait(guard, [&] { return channel.mainWork == nullptr; });
    std::exception_ptr error = std::exchange(channel.mainWorkError, nullptr);
    guard.unlock();
    if (error) std::rethrow_exception(error);
    return true;
  }
  auto done = std::make_shared<TMainThreadWork::TDone>();
  PostMainThreadCall(std::make_unique<TMainThreadWork>(work, done));
  std::exception_ptr error;
  {
    std::unique_lock<std::mutex> guard(done->lock);
    done->changed.wait(guard, [&] { return done->finished; });
    error = std::exchange(done->error, nullptr);
  }
  if (error) std::rethrow_exception(error);
  return done->ran;
}

bool YieldMainThreadTurn() {
  if (!heldTurn) return false;
  handBack(*heldTurn);
  requestTurn(heldTurn);
  return true;
}

} // namespace kuv
