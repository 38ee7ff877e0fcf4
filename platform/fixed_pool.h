// A per-thread cache of fixed-size memory blocks for small, frequently made objects.
#pragma once

#include <cstddef>
#include <new>

namespace kuv {

// Blocks of Size bytes: a freed block goes to the freeing thread's cache
// (at most MaxCached blocks; the rest go back to the system) and the next
// allocation on that thread takes it. A block may be freed on another thread
// than the one that made it. Classes use it through their operator new and
// delete, falling back to the global ones for other sizes (derived classes).
// With ChunkBlocks above 0 new blocks are carved from chunks of that many
// blocks (no per-block header or system call, for objects made by the
// million); such blocks never go back to the system: every freed one stays
// in the freeing thread's cache for reuse. That cache is an array of block
// addresses rather than a list threaded through the blocks, so that taking
// blocks one after another never waits for a block's memory to be read.
// Under AddressSanitizer every block goes straight to the system, so that
// use after free stays detectable.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kPoolBlocks = false;
#else
inline constexpr bool kPoolBlocks = true;
#endif

template <size_t Size, size_t MaxCached = 4096, size_t ChunkBlocks = 0> class TFixedPool {
  static_assert(Size >= sizeof(void*));
  static_assert(ChunkBlocks == 0 || Size % alignof(void*) == 0);

public:
  static void* Allocate() {
    if (!kPoolBlocks) return ::operator new(Size);
    if constexpr (ChunkBlocks > 0) {
      ChunkCache& c = chunkCache();
      if (c.spareCount > 0) return c.spare[--c.spareCount];
      if (c.chunkLeft == 0) {
        c.chunk = static_cast<char*>(::operator new(Size* ChunkBlocks));
        c.chunkLeft = ChunkBlocks;
      }
      void* block = c.chunk + Size * (ChunkBlocks - c.chunkLeft);
      --c.chunkLeft;
      return block;
    } else {
      Cache& c = cache();
      if (c.head) {
        Node* n = c.head;
        c.head = n->next;
        --c.count;
        return n;
      }
      return ::operator new(Size);
    }
  }

  static void Free(void* p) {
    if (!p) return;
    if (!kPoolBlocks) {
      ::operator delete(p);
      return;
    }
    if constexpr (ChunkBlocks > 0) {
      ChunkCache& c = chunkCache();
      if (c.spareCount == c.spareCapacity) growSpare(c);
      c.spare[c.spareCount++] = p;
    } else {
      Cache& c = cache();
      if (c.count >= MaxCached) {
        ::operator delete(p);
        return;
      }
      Node* n = static_cast<Node*>(p);
      n->next = c.head;
      c.head = n;
      ++c.count;
    }
  }

private:
  struct Node {
    Node* next;
  };
  // The cache of a pool without chunks.
  struct Cache {
    Node* head = nullptr;
    size_t count = 0;
    ~Cache() {
      while (head) {
        Node* n = head;
        head = n->next;
        ::operator delete(n);
      }
    }
  };
  static Cache& cache() {
    thread_local Cache c;
    return c;
  }
  // The cache of a pool with chunks: plain data, so that reaching it costs
  // no initialisation check. Blocks of chunks may still be in use elsewhere
  // when the thread ends: chunks and the spare array are kept.
  struct ChunkCache {
    void** spare;
    size_t spareCount;
    size_t spareCapacity;
    char* chunk;
    size_t chunkLeft;
  };
  static ChunkCache& chunkCache() {
    thread_local ChunkCache c{};
    return c;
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

} // namespace kuv
