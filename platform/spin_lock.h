// A lock for data that is held a few nanoseconds at a time: taking it free
// costs one atomic exchange and releasing it a plain store, where a mutex
// pays an atomic operation for each. A thread that finds it held yields.
#pragma once

#include <atomic>
#include <thread>

namespace kuv {

class TSpinLock {
public:
  void lock() {
    if (!FFlag.test_and_set(std::memory_order_acquire)) [[likely]]
      return;
    wait();
  }
  void unlock() { FFlag.clear(std::memory_order_release); }

private:
  // Apart from lock, whose callers then save no registers for a call they
  // hardly ever make.
  [[gnu::noinline]] void wait() {
    do
      while (FFlag.test(std::memory_order_relaxed)) std::this_thread::yield();
    while (FFlag.test_and_set(std::memory_order_acquire));
  }

  std::atomic_flag FFlag;
};

} // namespace kuv
