// The table of live object handles.
#include "platform/handles.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace kuv {
namespace {

TEST(Handles, OneHandlePerObjectUntilDropped) {
  int a = 0, b = 0;
  uint64_t ha = AcquireHandle(&a);
  EXPECT_EQ(AcquireHandle(&a), ha);
  uint64_t hb = AcquireHandle(&b);
  EXPECT_NE(ha, hb);
  EXPECT_EQ(ResolveHandle(ha), &a);
  EXPECT_EQ(ResolveHandle(hb), &b);
  DropHandle(&a);
  EXPECT_EQ(ResolveHandle(ha), nullptr);
  uint64_t again = AcquireHandle(&a); // the slot may be reused, the handle is new
  EXPECT_NE(again, ha);
  EXPECT_EQ(ResolveHandle(ha), nullptr);
  EXPECT_EQ(ResolveHandle(again), &a);
  DropHandle(&a);
  DropHandle(&b);
}

TEST(Handles, NumbersThatNameNothingResolveNil) {
  int a = 0;
  uint64_t h = AcquireHandle(&a);
  for (uint64_t bad : {uint64_t(0), uint64_t(12), h + 1, h ^ (uint64_t(1) << 40), ~uint64_t(0),
                       uint64_t(1) << 63, reinterpret_cast<uint64_t>(&a)})
    EXPECT_EQ(ResolveHandle(bad), nullptr) << bad;
  EXPECT_EQ(AcquireHandle(nullptr), 0u);
  DropHandle(&a);
}

TEST(Handles, ManyObjectsComeAndGo) {
  // Random acquire/drop against a model of what must be live.
  std::vector<int> objects(5000);
  std::vector<uint64_t> handles(objects.size(), 0);
  std::mt19937 random(7);
  uint64_t before = LiveHandleCount();
  for (int step = 0; step < 100000; ++step) {
    size_t i = random() % objects.size();
    if (random() % 3) {
      uint64_t h = AcquireHandle(&objects[i]);
      if (handles[i]) {
        EXPECT_EQ(h, handles[i]);
      }
      handles[i] = h;
    } else {
      DropHandle(&objects[i]);
      handles[i] = 0;
    }
  }
  size_t live = 0;
  for (size_t i = 0; i < objects.size(); ++i) {
    if (handles[i]) {
      ++live;
      EXPECT_EQ(ResolveHandle(handles[i]), &objects[i]);
      DropHandle(&objects[i]);
    }
  }
  EXPECT_EQ(LiveHandleCount(), before);
  EXPECT_GT(live, 0u);
}

} // namespace
} // namespace kuv
