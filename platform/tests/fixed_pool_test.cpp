// Fixed-size block pools: the depot that threads share and the lasting memory pools grow from.
#include "platform/fixed_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace kuv {
namespace {

// The depot never reads the blocks: any distinct addresses will do.
std::vector<void*> fakeBlocks(size_t count) {
  std::vector<void*> blocks(count);
  for (size_t i = 0; i < count; ++i) blocks[i] = reinterpret_cast<void*>((i + 1) * 64);
  return blocks;
}

// Each test uses block sizes of its own: the depot lives as long as the process.

TEST(PoolDepot, TakesTheBlocksPutLastAcrossItsPages) {
  constexpr size_t size = 8 * 1001;
  std::vector<void*> put = fakeBlocks(5000);
  PoolDepotPut(size, put.data(), 3000);
  PoolDepotPut(size, put.data() + 3000, 2000);
  std::vector<void*> got(3000);
  ASSERT_EQ(PoolDepotTake(size, got.data(), 3000), 3000u);
  EXPECT_EQ(std::set<void*>(got.begin(), got.end()),
            std::set<void*>(put.begin() + 2000, put.end()));
  ASSERT_EQ(PoolDepotTake(size, got.data(), 3000), 2000u);
  EXPECT_EQ(std::set<void*>(got.begin(), got.begin() + 2000),
            std::set<void*>(put.begin(), put.begin() + 2000));
  EXPECT_EQ(PoolDepotTake(size, got.data(), 3000), 0u);
  // Once grown, it keeps taking and giving.
  PoolDepotPut(size, put.data(), 1);
  ASSERT_EQ(PoolDepotTake(size, got.data(), 3000), 1u);
  EXPECT_EQ(got[0], put[0]);
}

TEST(PoolDepot, KeepsSizesApart) {
  std::vector<void*> put = fakeBlocks(1);
  PoolDepotPut(8 * 1002, put.data(), 1);
  void* got = nullptr;
  EXPECT_EQ(PoolDepotTake(8 * 1003, &got, 1), 0u);
  EXPECT_EQ(PoolDepotTake(8 * 1002, &got, 1), 1u);
  EXPECT_EQ(got, put[0]);
}

// Workers make blocks that another thread frees (as with posted messages):
// the next burst reuses them instead of making new ones.
TEST(FixedPool, BlocksFreedOnOneThreadServeAnothersBurst) {
  if (!PoolBlocksOn())
    GTEST_SKIP() << "under AddressSanitizer blocks go straight to the system unless KUV_POOLS=1";
  using Pool = TFixedPool<40, 2 * kFreshBlocks>;
  constexpr size_t count = 20 * kFreshBlocks;
  std::vector<void*> made(count);
  std::thread([&] {
    for (void*& b : made) b = Pool::Allocate();
  }).join();
  std::thread([&] {
    for (void* b : made) Pool::Free(b);
  }).join();
  std::vector<void*> again(count);
  std::thread([&] {
    for (void*& b : again) b = Pool::Allocate();
  }).join();
  std::set<void*> first(made.begin(), made.end()), second(again.begin(), again.end());
  EXPECT_EQ(first.size(), count);
  EXPECT_EQ(second, first);
  for (void* b : again) Pool::Free(b);
}

// A worker that frees a large tree leaves its blocks, and the unused rest of
// its chunk, to the threads that come after it.
TEST(FixedPool, ChunkBlocksOfAnEndedThreadServeOthers) {
  if (!PoolBlocksOn())
    GTEST_SKIP() << "under AddressSanitizer blocks go straight to the system unless KUV_POOLS=1";
  constexpr size_t chunk = 64;
  using Pool = TFixedPool<8 * 1013, 4096, chunk>;
  constexpr size_t count = 3 * chunk + 5; // ends inside a chunk
  std::vector<void*> made(count);
  std::thread([&] {
    for (void*& b : made) b = Pool::Allocate();
    for (void* b : made) Pool::Free(b);
  }).join();
  std::set<void*> first(made.begin(), made.end());
  ASSERT_EQ(first.size(), count);
  // What the worker left: its freed blocks and the chunk's last unused ones.
  const size_t left = count + (chunk - count % chunk);
  std::vector<void*> again(left);
  std::thread([&] {
    for (void*& b : again) b = Pool::Allocate();
  }).join();
  std::set<void*> second(again.begin(), again.end());
  EXPECT_EQ(second.size(), left);
  for (void* b : first) EXPECT_EQ(second.count(b), 1u);
  // The worker's last chunk lies inside its address range, so the extra
  // blocks are that chunk's rest and nothing new.
  auto* lastChunk = static_cast<char*>(made[count - count % chunk]);
  for (void* b : second)
    if (!first.count(b)) {
      EXPECT_GE(static_cast<char*>(b), lastChunk);
      EXPECT_LT(static_cast<char*>(b), lastChunk + chunk * 8 * 1013);
    }
  std::thread([&] {
    for (void* b : again) Pool::Free(b);
  }).join();
}

// Blocks freed by the thousand in a scattered order (a network freed node by
// node) come back from the lowest address up; a few frees are reused
// last-freed first.
TEST(FixedPool, ManyFreedBlocksComeBackInAddressOrder) {
  if (!PoolBlocksOn())
    GTEST_SKIP() << "under AddressSanitizer blocks go straight to the system unless KUV_POOLS=1";
  using Pool = TFixedPool<8 * 1019, 4096, 512>;
  constexpr size_t count = 3 * 4096 + 100;
  std::vector<void*> made(count);
  for (void*& b : made) b = Pool::Allocate();
  std::vector<void*> scattered = made;
  // A fixed permutation: every 7919th block in turn (7919 is prime to count).
  for (size_t i = 0; i < count; ++i) scattered[i] = made[(i * 7919) % count];
  for (void* b : scattered) Pool::Free(b);
  std::vector<void*> again(count);
  for (void*& b : again) b = Pool::Allocate();
  EXPECT_TRUE(std::is_sorted(again.begin(), again.end(), [](void* a, void* b) {
    return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
  }));
  EXPECT_EQ(std::set<void*>(again.begin(), again.end()), std::set<void*>(made.begin(), made.end()));
  // A few frees: the last freed is made first.
  Pool::Free(again[5]);
  Pool::Free(again[2]);
  EXPECT_EQ(Pool::Allocate(), again[2]);
  EXPECT_EQ(Pool::Allocate(), again[5]);
  for (void* b : again) Pool::Free(b);
}

// Spares are ordered from the highest address down, whatever their spread:
// few and many, one region or regions far apart, neighbours differing only
// in the lowest or only in the highest bits.
TEST(FixedPool, SparesSortFromTheHighestAddressDown) {
  struct Layout {
    size_t count;
    uintptr_t base, step, regionEvery, regionGap;
  };
  const Layout layouts[] = {
      {0, 0x1000, 8, 0, 0},
      {1, 0x1000, 8, 0, 0},
      {1000, 0x7f0000001000, 40, 0, 0},                       // below the radix threshold
      {5000, 0x7f0000001000, 8, 0, 0},                        // one region, densest
      {70000, 0x55d0000000, 40, 4096, uintptr_t{1} << 36},    // regions far apart
      {70000, 0x10, 64, 1000, uintptr_t{1} << 20},            // low addresses
      {3000, 0xfff0000000000000, 2048, 7, 0xfffffffff000ULL}, // the top of the space
  };
  for (const Layout& l : layouts) {
    std::vector<void*> blocks(l.count);
    uintptr_t at = l.base;
    for (size_t i = 0; i < l.count; ++i) {
      if (l.regionEvery && i && i % l.regionEvery == 0) at += l.regionGap;
      blocks[i] = reinterpret_cast<void*>(at);
      at += l.step;
    }
    // A fixed scattering of the blocks.
    for (size_t i = 0; i + 1 < blocks.size(); ++i)
      std::swap(blocks[i], blocks[i + (i * 7919 + 13) % (blocks.size() - i)]);
    std::vector<void*> expected = blocks;
    std::sort(expected.begin(), expected.end(), [](void* a, void* b) {
      return reinterpret_cast<uintptr_t>(a) > reinterpret_cast<uintptr_t>(b);
    });
    SortBlocksDescending(blocks.data(), blocks.size());
    EXPECT_EQ(blocks, expected) << l.count << " blocks from " << l.base;
  }
}

// Spares freed a structure at a time come in runs: already in order, turned
// round, a few runs (merged, however many: even or odd, on either side of
// where merging gives way to the radix sort) and many short ones (a line's
// vertices freed last first, line after line). Blocks of one size from
// aligned chunks share their low bits.
TEST(FixedPool, SparesInRunsSortFromTheHighestAddressDown) {
  struct Order {
    const char* name;
    size_t runs;     // the blocks dealt round-robin into this many runs...
    bool rising;     // ...each running up (else down)...
    size_t shortRun; // ...or, when above 0, runs of this many neighbours, one after another
  };
  const Order orders[] = {
      {"descending", 1, false, 0},     {"ascending", 1, true, 0},
      {"two runs", 2, false, 0},       {"five runs", 5, false, 0},
      {"63 runs", 63, false, 0},       {"64 runs", 64, false, 0},
      {"65 runs", 65, false, 0},       {"three rising runs", 3, true, 0},
      {"63 rising runs", 63, true, 0}, {"300 rising runs", 300, true, 0},
      {"lines of four", 0, false, 4},  {"lines of 1000", 0, false, 1000},
  };
  const uintptr_t steps[] = {40, 48, 8 * 1021};
  const auto higher = [](void* a, void* b) {
    return reinterpret_cast<uintptr_t>(a) > reinterpret_cast<uintptr_t>(b);
  };
  for (uintptr_t step : steps)
    for (const Order& o : orders) {
      constexpr size_t count = 20011;
      std::vector<void*> rising(count);
      for (size_t i = 0; i < count; ++i)
        // Chunks of 4096 blocks, 64-aligned with a gap between them.
        rising[i] = reinterpret_cast<void*>(0x7f1234560000 + (i / 4096) * (4096 * step + 192) +
                                            (i % 4096) * step);
      std::vector<void*> blocks;
      if (o.shortRun > 0) {
        for (size_t from = 0; from < count; from += o.shortRun)
          for (size_t i = std::min(count, from + o.shortRun); i-- > from;)
            blocks.push_back(rising[i]);
      } else {
        for (size_t run = 0; run < o.runs; ++run) {
          const size_t first = blocks.size();
          for (size_t i = run; i < count; i += o.runs) blocks.push_back(rising[i]);
          if (!o.rising) std::reverse(blocks.begin() + first, blocks.end());
        }
      }
      ASSERT_EQ(blocks.size(), count);
      std::vector<void*> expected = rising;
      std::sort(expected.begin(), expected.end(), higher);
      SortBlocksDescending(blocks.data(), blocks.size());
      EXPECT_EQ(blocks, expected) << o.name << ", blocks of " << step << " bytes";
    }
}

// Blocks freed a batch at a time come back exactly as if freed one by one
// (last freed first), whether a batch fits among the spares or makes them grow.
TEST(FixedPool, BlocksFreedInBatchesComeBackAsIfFreedOneByOne) {
  if (!PoolBlocksOn())
    GTEST_SKIP() << "under AddressSanitizer blocks go straight to the system unless KUV_POOLS=1";
  using Pool = TFixedPool<8 * 1021, 4096, 64>;
  constexpr size_t count = 3000, batch = 700; // the first batches outgrow the spares
  std::vector<void*> made(count);
  for (void*& b : made) b = Pool::Allocate();
  for (size_t from = 0; from < count; from += batch)
    Pool::FreeMany(made.data() + from, std::min(batch, count - from));
  Pool::FreeMany(made.data(), 0);
  std::vector<void*> again(count);
  for (void*& b : again) b = Pool::Allocate();
  EXPECT_TRUE(std::equal(again.begin(), again.end(), made.rbegin()));
  Pool::FreeMany(again.data(), count);
}

TEST(AllocateLasting, PiecesAreAlignedAndApart) {
  const size_t sizes[] = {
      1, 64, 100, 8192, (size_t(2) << 20) - 64, size_t(2) << 20, (size_t(5) << 20) + 3, 40};
  std::vector<std::pair<char*, size_t>> pieces;
  for (size_t size : sizes) {
    auto* p = static_cast<char*>(AllocateLasting(size));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u) << size;
    std::memset(p, 0xab, size);
    pieces.emplace_back(p, size);
  }
  std::sort(pieces.begin(), pieces.end());
  for (size_t i = 1; i < pieces.size(); ++i)
    EXPECT_LE(pieces[i - 1].first + pieces[i - 1].second, pieces[i].first);
}

} // namespace
} // namespace kuv
