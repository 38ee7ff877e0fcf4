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
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

void SetTickCountSource(TTickCountFn fn) { source.store(fn, std::memory_order_relaxed); }

uint64_t TickCount64() {
  const TTickCountFn fn = source.load(std::memory_order_relaxed);
  return fn ? fn() : SystemTickCount64();
}

} // namespace kuv
