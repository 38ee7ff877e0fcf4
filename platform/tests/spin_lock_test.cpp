// The short lock: exclusion between threads, also for those that found it held.
#include "platform/spin_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace kuv {
namespace {

// Every thread starts while the lock is held, so each first waits for it;
// a counter that is no atomic then comes out exact only if no two threads
// ever held the lock at once and each saw the writes of the one before.
TEST(SpinLock, ThreadsThatWaitedHoldItOneAtATime) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  TSpinLock lock;
  int64_t counter = 0;
  std::atomic<int> started{0};
  lock.lock();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      started.fetch_add(1);
      for (int i = 0; i < kRounds; ++i) {
        std::lock_guard<TSpinLock> guard(lock);
        counter = counter + 1;
      }
    });
  while (started.load() < kThreads) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(counter, 0); // nobody got past the held lock
  lock.unlock();
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counter, int64_t(kThreads) * kRounds);
}

} // namespace
} // namespace kuv
