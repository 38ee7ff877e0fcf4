// The millisecond tick: monotonic, past 32 bits, replaceable.
#include "platform/tick_count.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace kuv {
namespace {

uint64_t fakeTick = 0;

TEST(TickCount, CountsMillisecondsOnwards) {
  const uint64_t first = TickCount64();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const uint64_t second = TickCount64();
  // The clock moves in steps: it may show up to one step less than was slept.
  EXPECT_GE(second - first + TickCountResolution(), 20u);
  EXPECT_LE(TickCountResolution(), 20u);
  EXPECT_LT(second - first, 5000u);
}

TEST(TickCount, TheSourceIsReplaceableAndGoesPast32Bits) {
  fakeTick = 0xFFFFFFFFull + 10; // 49.7 days and 10 ms
  SetTickCountSource([] { return fakeTick; });
  EXPECT_EQ(TickCount64(), 0x100000009ull);
  SetTickCountSource(nullptr);
  EXPECT_LT(TickCount64(), 0xFFFFFFFFFFFFull);
}

} // namespace
} // namespace kuv
