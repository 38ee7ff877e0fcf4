// Pools of fixed-size memory blocks for small objects made by the million.
#pragma once

#include "platform/sanitizers.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace kuv {

// Blocks of Size bytes: a freed block goes to the freeing thread's cache
// and the next allocation on that thread takes it. A block may be freed on
// another thread than the one that made it. Classes use it through their
// operator new and delete, falling back to the global ones for other sizes
// (derived classes). Blocks never go back to the system: a pool keeps the
// memory of the most blocks that were ever in use at once.
// Without chunks (ChunkBlocks 0) a thread's cache holds at most MaxCached
// blocks: when it is full, half of them go to a depot shared by all threads,
// where a thread whose cache runs dry takes them again before it makes new
// blocks (kFreshBlocks at a time, from lasting memory). So blocks that one
// thread frees serve the next burst of any thread, as when workers post
// messages that the main thread frees. A thread's cache goes to the depot
// when the thread ends; blocks freed on it after that go there too.
// With ChunkBlocks above 0 new blocks are carved from chunks of that many
// blocks (for objects made by the million); every freed block stays in the
// freeing thread's cache for reuse, however many there are, until the
// thread ends: then its blocks go to the depot. Once many blocks were freed
// (kSortAfter, and at least half of the spares), the next allocation orders
// the spares so that they are handed out from the lowest address up: objects
// made one after another then lie side by side again, as in a fresh chunk,
// however scattered the order they were freed in (a network freed node by
// node and built anew would otherwise read its memory in random order, more
// so on every run). Fewer frees are reused last-freed first, while warm.
// Both caches are arrays of block addresses rather than lists threaded
// through the blocks, so that taking blocks one after another never waits
// for a block's memory to be read.
// Under AddressSanitizer every block goes straight to the system, so that
// use after free stays detectable, unless the environment variable
// KUV_POOLS is 1 when the process first asks: then the pools work as in
// other builds, so that the sanitizer build tests them too.

// True when the environment asks for the pools (KUV_POOLS=1).
bool PoolBlocksAskedFor();
#ifdef KUV_ADDRESS_SANITIZER
inline constexpr bool kPoolsUnderSanitizer = true;
inline bool PoolBlocksOn() {
  static const bool on = PoolBlocksAskedFor();
  return on;
}
#else
inline constexpr bool kPoolsUnderSanitizer = false;
constexpr bool PoolBlocksOn() { return true; }
#endif

// How many new blocks a pool without chunks makes at a time.
inline constexpr size_t kFreshBlocks = 256;

// The depot of the pools without chunks: spare blocks of one size that
// threads hand over in batches. Thread-safe. Put keeps count blocks; Take
// moves up to capacity of the blocks put last into blocks and says how many
// it moved (0 when there are none).
void PoolDepotPut(size_t size, void* const* blocks, size_t count);
size_t PoolDepotTake(size_t size, void** blocks, size_t capacity);

// Orders block addresses from the highest to the lowest.
void SortBlocksDescending(void** blocks, size_t count);

// Memory that lasts as long as the process, for pools that keep what they
// get: carved from 2 MB regions that the system may back with huge pages
// (faulting in fresh memory page by page costs more than the work of the
// objects a burst makes). At least 64-byte aligned; never freed;
// thread-safe. Raises std::bad_alloc when the system has no memory.
void* AllocateLasting(size_t bytes);

template <size_t Size, size_t MaxCached = 4096, size_t ChunkBlocks = 0> class TFixedPool {
  static_assert(Size >= sizeof(void*));
  static_assert(ChunkBlocks > 0 || MaxCached >= 2 * kFreshBlocks);
  static_assert(Size % alignof(void*) == 0);

public:
  static void* Allocate() {
    if (!PoolBlocksOn()) return ::operator new(Size);
    if constexpr (ChunkBlocks > 0) {
      ChunkCache& c = chunkCache();
      if (c.spareCount > 0) {
        if (c.unsortedFrees >= kSortAfter && c.unsortedFrees * 2 >= c.spareCount) [[unlikely]]
          sortSpare(c);
        // A freed block's memory was last touched when it was freed, long
        // before it is made again: the memory of the block handed out a
        // little later is asked for now.
        if (c.spareCount > kWriteAhead) __builtin_prefetch(c.spare[c.spareCount - kWriteAhead], 1);
        return c.spare[--c.spareCount];
      }
      if (c.chunkLeft == 0) return allocateChunkSlow(c);
      void* block = c.chunk + Size * (ChunkBlocks - c.chunkLeft);
      --c.chunkLeft;
      return block;
    } else {
      Cache& c = cache();
      if (c.count == 0) return allocateSlow(c);
      return c.blocks[--c.count];
    }
  }

  static void Free(void* p) {
    if (!p) return;
    if (!PoolBlocksOn()) {
      ::operator delete(p);
      return;
    }
    if constexpr (ChunkBlocks > 0) {
      ChunkCache& c = chunkCache();
      if (c.spareCount == c.spareCapacity) {
        freeChunkSlow(c, p);
        return;
      }
      c.spare[c.spareCount++] = p;
      ++c.unsortedFrees;
    } else {
      Cache& c = cache();
      if (c.count == c.capacity) {
        freeSlow(c, p);
        return;
      }
      c.blocks[c.count++] = p;
    }
  }

  // Frees count blocks at once (none of them nil), as Free one by one would,
  // without reading their memory.
  static void FreeMany(void* const* blocks, size_t count) {
    if (count == 0) return;
    if constexpr (ChunkBlocks > 0) {
      if (PoolBlocksOn()) {
        ChunkCache& c = chunkCache();
        if (c.spareCapacity - c.spareCount >= count) {
          std::memcpy(c.spare + c.spareCount, blocks, count * sizeof(void*));
          c.spareCount += count;
          c.unsortedFrees += count;
          return;
        }
      }
    }
    for (size_t i = 0; i < count; ++i) Free(blocks[i]);
  }

private:
  static constexpr size_t kWriteAhead = 16;
  static constexpr size_t kSortAfter = 4096;
  // Memory for new blocks that outlive their thread. Under AddressSanitizer
  // (with the pools on) it is lasting memory, which the leak checker scans
  // for pointers but does not report.
  static void* newMemory(size_t bytes) {
    return kPoolsUnderSanitizer ? AllocateLasting(bytes) : ::operator new(bytes);
  }
  // The cache of a pool without chunks: plain data, so that reaching it
  // costs no initialisation check. The array is made when the thread first
  // frees or needs a block; a thread-exit object then hands the blocks to
  // the depot and marks the cache ended (further blocks go through the
  // depot one by one).
  struct Cache {
    void** blocks;
    size_t count;
    size_t capacity;
    bool ended;
  };
  static Cache& cache() {
    thread_local Cache c{};
    return c;
  }
  struct ThreadEnd {
    ~ThreadEnd() {
      Cache& c = cache();
      if (c.count > 0) PoolDepotPut(Size, c.blocks, c.count);
      delete[] c.blocks;
      c = Cache{nullptr, 0, 0, true};
    }
  };
  static void open(Cache& c) {
    thread_local ThreadEnd end;
    (void)end;
    c.blocks = new void*[MaxCached];
    c.capacity = MaxCached;
  }
  // An empty cache takes a batch from the depot, else new blocks.
  static void* allocateSlow(Cache& c) {
    if (c.ended) {
      void* p;
      return PoolDepotTake(Size, &p, 1) ? p : newMemory(Size);
    }
    if (!c.blocks) open(c);
    c.count = PoolDepotTake(Size, c.blocks, MaxCached / 2);
    if (c.count == 0) {
      auto* fresh = static_cast<char*>(AllocateLasting(Size * kFreshBlocks));
      for (size_t i = kFreshBlocks; i-- > 0;) c.blocks[c.count++] = fresh + Size * i;
    }
    return c.blocks[--c.count];
  }
  // A full cache hands half of its blocks to the depot.
  static void freeSlow(Cache& c, void* p) {
    if (c.ended) {
      PoolDepotPut(Size, &p, 1);
      return;
    }
    if (!c.blocks) {
      open(c);
    } else {
      c.count -= MaxCached / 2;
      PoolDepotPut(Size, c.blocks + c.count, MaxCached / 2);
    }
    c.blocks[c.count++] = p;
  }
  // The cache of a pool with chunks: plain data, so that reaching it costs
  // no initialisation check. Blocks of chunks may still be in use elsewhere
  // when the thread ends, so chunks are never given back; the thread's spare
  // blocks and the unused rest of its chunk go to the depot instead, where
  // threads whose spares run dry take them before they carve a new chunk
  // (a worker that frees a large tree leaves its blocks for the others).
  struct ChunkCache {
    void** spare;
    size_t spareCount;
    size_t spareCapacity;
    char* chunk;
    size_t chunkLeft;
    size_t unsortedFrees; // blocks put among the spares since they were last ordered
    bool opened;
    bool ended;
  };
  static ChunkCache& chunkCache() {
    thread_local ChunkCache c{};
    return c;
  }
  struct ChunkThreadEnd {
    ~ChunkThreadEnd() {
      ChunkCache& c = chunkCache();
      if (c.spareCount > 0) PoolDepotPut(Size, c.spare, c.spareCount);
      void* rest[256];
      while (c.chunkLeft > 0) {
        size_t n = 0;
        for (; n < 256 && c.chunkLeft > 0; ++n, --c.chunkLeft)
          rest[n] = c.chunk + Size * (ChunkBlocks - c.chunkLeft);
        PoolDepotPut(Size, rest, n);
      }
      ::operator delete(c.spare);
      c = ChunkCache{};
      c.ended = true;
    }
  };
  static void openChunk(ChunkCache& c) {
    if (c.opened) return;
    thread_local ChunkThreadEnd end;
    (void)end;
    c.opened = true;
  }
  // Spares and chunk are used up: blocks from the depot, else a new chunk.
  static void* allocateChunkSlow(ChunkCache& c) {
    if (c.ended) {
      void* p;
      return PoolDepotTake(Size, &p, 1) ? p : newMemory(Size);
    }
    openChunk(c);
    if (c.spareCapacity == 0) growSpare(c);
    c.spareCount = PoolDepotTake(Size, c.spare, c.spareCapacity);
    c.unsortedFrees = c.spareCount; // in the order other threads freed them
    if (c.spareCount > 0) return c.spare[--c.spareCount];
    c.chunk = static_cast<char*>(newMemory(Size * ChunkBlocks));
    c.chunkLeft = ChunkBlocks - 1;
    return c.chunk;
  }
  static void freeChunkSlow(ChunkCache& c, void* p) {
    if (c.ended) {
      PoolDepotPut(Size, &p, 1);
      return;
    }
    openChunk(c);
    growSpare(c);
    c.spare[c.spareCount++] = p;
    ++c.unsortedFrees;
  }
  static void sortSpare(ChunkCache& c) {
    SortBlocksDescending(c.spare, c.spareCount);
    c.unsortedFrees = 0;
  }
  static void growSpare(ChunkCache& c) {
    size_t capacity = c.spareCapacity ? c.spareCapacity * 2 : 1024;
    auto** grown = static_cast<void**>(::operator new(capacity * sizeof(void*)));
    for (size_t i = 0; i < c.spareCount; ++i) grown[i] = c.spare[i];
    ::operator delete(c.spare);
    c.spare = grown;
    c.spareCapacity = capacity;
  }
};

// A class's own operator new and delete over a pool: objects of exactly
// `Pooled` bytes (the class itself) take the pool's blocks, larger
// descendants the global heap.
template <class Pool, size_t Pooled> inline void* PooledNew(size_t size) {
  return size == Pooled ? Pool::Allocate() : ::operator new(size);
}

template <class Pool, size_t Pooled> inline void PooledDelete(void* p, size_t size) {
  if (size == Pooled)
    Pool::Free(p);
  else
    ::operator delete(p);
}

} // namespace kuv
