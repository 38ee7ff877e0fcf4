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
// in the freeing thread's cache for reuse.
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
    Cache& c = cache();
    if (c.head) {
      Node* n = c.head;
      c.head = n->next;
      --c.count;
      return n;
    }
    if constexpr (ChunkBlocks > 0) {
      if (c.chunkLeft == 0) {
        c.chunk = static_cast<char*>(::operator new(Size* ChunkBlocks));
        c.chunkLeft = ChunkBlocks;
      }
      void* block = c.chunk + Size * (ChunkBlocks - c.chunkLeft);
      --c.chunkLeft;
      return block;
    }
    return ::operator new(Size);
  }

  static void Free(void* p) {
    if (!p) return;
    Cache& c = cache();
    if (!kPoolBlocks || (ChunkBlocks == 0 && c.count >= MaxCached)) {
      ::operator delete(p);
      return;
    }
    Node* n = static_cast<Node*>(p);
    n->next = c.head;
    c.head = n;
    ++c.count;
  }

private:
  struct Node {
    Node* next;
  };
  struct Cache {
    Node* head = nullptr;
    size_t count = 0;
    char* chunk = nullptr; // the chunk being carved (ChunkBlocks > 0)
    size_t chunkLeft = 0;
    ~Cache() {
      if (ChunkBlocks > 0) return; // chunk blocks may still be in use elsewhere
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
};

} // namespace kuv
