// The depot the block pools share between threads, and the lasting memory they grow from.
#include "platform/fixed_pool.h"

#include "platform/sanitizers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
#include <vector>

#include <sys/mman.h>

#ifdef KUV_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

namespace kuv {

namespace {

constexpr size_t kRegion = size_t(2) << 20;

// A fresh mapping of size bytes (a multiple of kRegion) aligned to kRegion,
// so that the system can back it with huge pages.
char* mapRegion(size_t size) {
  void* p =
      mmap(nullptr, size + kRegion, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  auto* start = static_cast<char*>(p);
  auto* aligned = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(start) + kRegion - 1) &
                                          ~(uintptr_t(kRegion) - 1));
  if (aligned > start) munmap(start, static_cast<size_t>(aligned - start));
  size_t tail = static_cast<size_t>(start + size + kRegion - (aligned + size));
  if (tail > 0) munmap(aligned + size, tail);
  madvise(aligned, size, MADV_HUGEPAGE); // only advice: without huge pages it stays as it is
#ifdef KUV_ADDRESS_SANITIZER
  // Pooled objects live here: what they point to is not leaked.
  __lsan_register_root_region(aligned, size);
#endif
  return aligned;
}

// Where lasting memory comes from: the rest of the latest region.
struct Regions {
  char* next = nullptr;
  size_t left = 0;

  void* carve(size_t bytes) {
    bytes = (bytes + 63) & ~size_t(63);
    if (bytes > left) {
      // The rest of the old region is left unused.
      size_t size = (bytes + kRegion - 1) / kRegion * kRegion;
      next = mapRegion(size);
      left = size;
    }
    char* p = next;
    next += bytes;
    left -= bytes;
    return p;
  }
};

// Spare blocks of one size: a stack of their addresses, kept in pages of
// lasting memory (so handing blocks over allocates nothing once the stack
// has grown, and growing never copies it). The blocks never go back to the
// system; the depot lives as long as the process, so blocks handed over at
// thread or program end stay valid.
class Shelf {
public:
  explicit Shelf(size_t size) : size(size) {}
  const size_t size;

  void put(void* const* blocks, size_t count, Regions& regions) {
    while (count > 0) {
      size_t page = kept / kPage, at = kept % kPage;
      if (page == pages.size()) pages.push_back(new (regions.carve(sizeof(Page))) Page);
      size_t n = std::min(count, kPage - at);
      std::copy(blocks, blocks + n, pages[page]->data() + at);
      blocks += n;
      count -= n;
      kept += n;
    }
  }

  size_t take(void** blocks, size_t capacity) {
    size_t taken = 0;
    while (taken < capacity && kept > 0) {
      size_t page = (kept - 1) / kPage, at = (kept - 1) % kPage + 1; // entries [0, at) of page
      size_t n = std::min(capacity - taken, at);
      std::copy(pages[page]->data() + at - n, pages[page]->data() + at, blocks + taken);
      taken += n;
      kept -= n;
    }
    return taken;
  }

private:
  static constexpr size_t kPage = 2048;
  using Page = std::array<void*, kPage>;
  std::vector<Page*> pages; // lasting memory
  size_t kept = 0;
};

struct Depot {
  std::mutex lock;
  std::vector<std::unique_ptr<Shelf>> shelves; // a few sizes: searched in order
  Regions regions;

  Shelf& shelf(size_t size) {
    for (auto& s : shelves)
      if (s->size == size) return *s;
    return *shelves.emplace_back(std::make_unique<Shelf>(size));
  }
};

Depot& depot() {
  static Depot* d = new Depot; // outlives every static object and thread
  return *d;
}

} // namespace

void PoolDepotPut(size_t size, void* const* blocks, size_t count) {
  Depot& d = depot();
  std::lock_guard<std::mutex> guard(d.lock);
  d.shelf(size).put(blocks, count, d.regions);
}

size_t PoolDepotTake(size_t size, void** blocks, size_t capacity) {
  Depot& d = depot();
  std::lock_guard<std::mutex> guard(d.lock);
  return d.shelf(size).take(blocks, capacity);
}

bool PoolBlocksAskedFor() {
  const char* value = std::getenv("KUV_POOLS");
  return value && std::string_view(value) == "1";
}

void* AllocateLasting(size_t bytes) {
  Depot& d = depot();
  std::lock_guard<std::mutex> guard(d.lock);
  return d.regions.carve(bytes);
}

namespace {

bool higher(void* a, void* b) {
  return reinterpret_cast<uintptr_t>(a) > reinterpret_cast<uintptr_t>(b);
}

// Merges neighbouring descending runs (the blocks between runs[i] and
// runs[i + 1]) pair by pair until one is left; every pass reads and writes
// the blocks in order.
void mergeRuns(void** blocks, size_t count, std::vector<size_t>& runs) {
  std::unique_ptr<void*[]> spare(new void*[count]);
  void** from = blocks;
  void** to = spare.get();
  while (runs.size() > 2) {
    size_t kept = 0;
    for (size_t r = 0; r + 1 < runs.size(); r += 2) {
      const size_t begin = runs[r], middle = runs[r + 1];
      const size_t end = r + 2 < runs.size() ? runs[r + 2] : middle;
      std::merge(from + begin, from + middle, from + middle, from + end, to + begin, higher);
      runs[kept++] = begin;
    }
    runs[kept++] = count;
    runs.resize(kept);
    std::swap(from, to);
  }
  if (from != blocks) std::copy(from, from + count, blocks);
}

} // namespace

// Spares are mostly freed a structure at a time, so they often come in a
// few runs that already descend (or ascend): those are merged, or turned
// round, in a few passes in address order. Otherwise a radix sort on the
// offsets from the lowest address: the spares of a pool run to millions
// after a large free, where a comparison sort costs more than the
// allocations it serves. The low bits that every block shares (blocks of
// one size carved from aligned chunks) are left out, and the digits in
// which every block agrees (the high bits of blocks carved from a few
// regions) cost no pass.
void SortBlocksDescending(void** blocks, size_t count) {
  if (count < 2) return;
  if (count < 1024) {
    std::sort(blocks, blocks + count, higher);
    return;
  }
  constexpr size_t kMostRuns = 64;
  const auto first = reinterpret_cast<uintptr_t>(blocks[0]);
  uintptr_t low = first, high = first, differing = 0;
  std::vector<size_t> runs{0}; // where each descending run starts, while there are few
  size_t rises = 0, falls = 0;
  for (size_t i = 1; i < count; ++i) {
    const auto a = reinterpret_cast<uintptr_t>(blocks[i]);
    const auto before = reinterpret_cast<uintptr_t>(blocks[i - 1]);
    low = std::min(low, a);
    high = std::max(high, a);
    differing |= a ^ first;
    if (a > before) {
      if (++rises < kMostRuns) runs.push_back(i);
    } else {
      ++falls;
    }
  }
  if (rises < kMostRuns) {
    runs.push_back(count);
    mergeRuns(blocks, count, runs);
    return;
  }
  if (falls < kMostRuns) {
    // Few ascending runs: turned round, they are few descending ones.
    std::reverse(blocks, blocks + count);
    SortBlocksDescending(blocks, count);
    return;
  }
  constexpr int kDigitBits = 11;
  constexpr size_t kBuckets = size_t{1} << kDigitBits;
  const int shared = std::countr_zero(differing);
  const int bits = std::bit_width((high - low) >> shared);
  const int digits = (bits + kDigitBits - 1) / kDigitBits;
  const auto key = [low, shared](void* block) {
    return (reinterpret_cast<uintptr_t>(block) - low) >> shared;
  };
  // The counts of every digit in one pass.
  std::vector<size_t> offsets(kBuckets * static_cast<size_t>(digits));
  for (size_t i = 0; i < count; ++i) {
    const uintptr_t k = key(blocks[i]);
    for (int d = 0; d < digits; ++d)
      ++offsets[d * kBuckets + ((k >> (d * kDigitBits)) & (kBuckets - 1))];
  }
  std::unique_ptr<void*[]> spare(new void*[count]);
  void** from = blocks;
  void** to = spare.get();
  for (int d = 0; d < digits; ++d) {
    size_t* offset = offsets.data() + d * kBuckets;
    // Highest digit first: the blocks come out from the highest address down.
    size_t at = 0;
    bool oneDigit = false;
    for (size_t b = kBuckets; b-- > 0;) {
      const size_t n = offset[b];
      oneDigit = oneDigit || n == count;
      offset[b] = at;
      at += n;
    }
    if (oneDigit) continue;
    const int shift = d * kDigitBits;
    for (size_t i = 0; i < count; ++i)
      to[offset[(key(from[i]) >> shift) & (kBuckets - 1)]++] = from[i];
    std::swap(from, to);
  }
  if (from != blocks) std::copy(from, from + count, blocks);
}

} // namespace kuv
