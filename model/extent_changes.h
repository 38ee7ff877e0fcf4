// The count of the changes that can move an element's extent.
#pragma once

#include <atomic>
#include <cstdint>

namespace kuv {

// For indexes that keep extents beside their entries: the count moves on with
// every change of an element list (a feature's geometry is its child), of a
// plane coordinate, and of the rectangle or corner an entity holds. An index
// whose extents were read at another count reads them again. Relaxed: no
// order between threads is promised, only that a change moves the count.
inline std::atomic<uint64_t> gExtentChanges{0};

inline void NoteExtentChange() {
  gExtentChanges.store(gExtentChanges.load(std::memory_order_relaxed) + 1,
                       std::memory_order_relaxed);
}

inline uint64_t ExtentChanges() { return gExtentChanges.load(std::memory_order_relaxed); }

} // namespace kuv
