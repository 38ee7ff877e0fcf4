// The table of live object handles.
#include "platform/handles.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <vector>

namespace kuv {
namespace {

// Exercises the table that gives object addresses 64-bit handles and turns handles back into
// addresses. An address keeps one handle until DropHandle ends it; the old number then resolves to
// nil, even after the same address is acquired again. The table outlives a single test, so the
// tests drop what they acquire, and those that count compare LiveHandleCount with its value at
// their start and not with zero.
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
  // Beside zero and small numbers, these are near misses of a live handle: its neighbour, the same
  // number with bit 40 flipped, and the object's own address. The high bits must therefore take
  // part in the check, not just the slot.
  for (uint64_t bad : {uint64_t(0), uint64_t(12), h + 1, h ^ (uint64_t(1) << 40), ~uint64_t(0),
                       uint64_t(1) << 63, reinterpret_cast<uint64_t>(&a)})
    EXPECT_EQ(ResolveHandle(bad), nullptr) << bad;
  EXPECT_EQ(AcquireHandle(nullptr), 0u);
  DropHandle(&a);
}

TEST(Handles, ManyObjectsComeAndGo) {
  // Random acquire/drop against a model of what must be live.
  std::vector<int> objects(5000);
  // The model: zero means the object has no live handle, which works because zero is the number
  // that nil gets.
  std::vector<uint64_t> handles(objects.size(), 0);
  // A fixed seed repeats the same sequence in each run, so a failure can be reproduced.
  std::mt19937 random(7);
  uint64_t before = LiveHandleCount();
  for (int step = 0; step < 100000; ++step) {
    size_t i = random() % objects.size();
    // Two steps in three acquire and one drops, so handles are often asked for again while still
    // live.
    if (random() % 3) {
      uint64_t h = AcquireHandle(&objects[i]);
      if (handles[i]) {
        EXPECT_EQ(h, handles[i]);
      }
      handles[i] = h;
    } else {
      // The object may have no handle at this point; such a drop must change nothing, or the final
      // count would be off.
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
  // Guards against a run in which the loop above had nothing to check.
  EXPECT_GT(live, 0u);
}

TEST(Handles, DenseObjectsOfOnePoolKeepTheirHandlesThroughDropAndReacquire) {
  // Objects side by side as a pool hands them out, many pages of them, at
  // several strides and starting pages: every other one is dropped and taken
  // again, so that entries move back over runs, some of which wrap around the
  // end of the index.
  struct Case {
    size_t stride;
    size_t firstPage;
  };
  constexpr size_t kObjects = 20000;
  constexpr size_t kPage = 4096;
  // Room for the largest stride, 160, plus eight pages: one for rounding the start up and seven
  // for the highest firstPage.
  std::vector<std::byte> memory(kObjects * 160 + 8 * kPage);
  // Rounds up to a page boundary by adding 4095 and clearing the low twelve bits: 0x1001 becomes
  // 0x2000.
  const auto aligned = (reinterpret_cast<uintptr_t>(memory.data()) + kPage - 1) & ~(kPage - 1);
  for (const Case c : {Case{16, 0}, Case{16, 3}, Case{16, 7}, Case{48, 1}, Case{64, 0}, Case{64, 5},
                       Case{160, 2}}) {
    const uintptr_t base = aligned + c.firstPage * kPage;
    std::vector<const void*> objects(kObjects);
    for (size_t i = 0; i < kObjects; ++i)
      objects[i] = reinterpret_cast<const void*>(base + i * c.stride);
    const uint64_t before = LiveHandleCount();
    std::vector<uint64_t> handles(kObjects);
    for (size_t i = 0; i < kObjects; ++i) handles[i] = AcquireHandle(objects[i]);
    ASSERT_EQ(LiveHandleCount(), before + kObjects) << c.stride;
    for (size_t i = 0; i < kObjects; i += 2) DropHandle(objects[i]);
    for (size_t i = 0; i < kObjects; ++i) {
      // The odd objects are checked in both directions, handle to object and object to handle,
      // because an entry misplaced by the drops could break the lookup by address alone.
      if (i % 2 == 0) {
        EXPECT_EQ(ResolveHandle(handles[i]), nullptr) << c.stride << " at " << i;
      } else {
        EXPECT_EQ(ResolveHandle(handles[i]), objects[i]) << c.stride << " at " << i;
        EXPECT_EQ(AcquireHandle(objects[i]), handles[i]) << c.stride << " at " << i;
      }
    }
    for (size_t i = 0; i < kObjects; i += 2) {
      const uint64_t again = AcquireHandle(objects[i]);
      EXPECT_NE(again, handles[i]) << c.stride << " at " << i;
      EXPECT_EQ(ResolveHandle(handles[i]), nullptr) << c.stride << " at " << i;
      handles[i] = again;
    }
    // Taking the even objects back must not have disturbed the odd ones, so the whole set is
    // checked again.
    for (size_t i = 0; i < kObjects; ++i)
      EXPECT_EQ(ResolveHandle(handles[i]), objects[i]) << c.stride << " at " << i;
    for (const void* object : objects) DropHandle(object);
    EXPECT_EQ(LiveHandleCount(), before) << c.stride;
    // Samples every 997th handle, 21 of them, to see that none outlives the drop.
    for (size_t i = 0; i < kObjects; i += 997)
      EXPECT_EQ(ResolveHandle(handles[i]), nullptr) << c.stride << " at " << i;
  }
}

TEST(Handles, BatchGivesEachObjectItsOwnHandleAcrossIndexGrowth) {
  // Batches of fresh objects large enough to make the index grow during the
  // batch, with nils, repeats and objects that had a handle before.
  struct Case {
    size_t fresh;
    size_t known;
  };
  for (const Case c : {Case{1, 0}, Case{15, 1}, Case{17, 3}, Case{3000, 10}, Case{40000, 100}}) {
    std::vector<int> objects(c.fresh + c.known);
    std::vector<uint64_t> before(c.known);
    // The known objects stand after the fresh ones and get their handles before the batch, which
    // must hand the same numbers out again.
    for (size_t i = 0; i < c.known; ++i) before[i] = AcquireHandle(&objects[c.fresh + i]);
    std::vector<const void*> batch;
    for (size_t i = 0; i < objects.size(); ++i) {
      batch.push_back(&objects[i]);
      if (i % 7 == 0) batch.push_back(nullptr);
      // Repeats an object already in the batch, for example number 11 when i is 22; both places
      // must receive one handle.
      if (i % 11 == 0) batch.push_back(&objects[i / 2]);
    }
    // Filled with 1 so that a nil whose place is left unwritten fails the comparison with 0.
    std::vector<uint64_t> handles(batch.size(), 1);
    AcquireHandles(batch.data(), handles.data(), batch.size());
    for (size_t i = 0; i < batch.size(); ++i) {
      if (!batch[i]) {
        EXPECT_EQ(handles[i], 0u);
        continue;
      }
      EXPECT_EQ(ResolveHandle(handles[i]), batch[i]) << c.fresh << " at " << i;
      EXPECT_EQ(AcquireHandle(batch[i]), handles[i]) << c.fresh << " at " << i;
    }
    for (size_t i = 0; i < c.known; ++i) EXPECT_EQ(AcquireHandle(&objects[c.fresh + i]), before[i]);
    for (int& object : objects) DropHandle(&object);
  }
}

} // namespace
} // namespace kuv
