// The monotonic millisecond tick and its replaceable source.
#include "platform/tick_count.h"

#include <atomic>
#include <ctime>

namespace kuv {

namespace {
std::atomic<TTickCountFn> source{nullptr};
} // namespace

uint64_t SystemTickCount64() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  // Both parts are cut to whole milliseconds: 12 s and 345999999 ns give 12345.
  return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

uint64_t TickCountResolution() {
  timespec step{};
  if (clock_getres(CLOCK_MONOTONIC_COARSE, &step) != 0) return 1;
  // Nanoseconds round up, so a 4000000 ns step gives 4 and a 1 ns step gives 1, not 0.
  const uint64_t ms = static_cast<uint64_t>(step.tv_sec) * 1000u +
                      (static_cast<uint64_t>(step.tv_nsec) + 999999u) / 1000000u;
  return ms > 0 ? ms : 1;
}

void SetTickCountSource(TTickCountFn fn) { source.store(fn, std::memory_order_relaxed); }

uint64_t TickCount64() {
  // One load serves both the test and the call, so a concurrent change cannot put a null between
  // them.
  const TTickCountFn fn = source.load(std::memory_order_relaxed);
  return fn ? fn() : SystemTickCount64();
}

} // namespace kuv
