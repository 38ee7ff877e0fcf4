// A table of elements found by their address, each with a value: open addressing over slots at
// most half full, for passes that look up many elements in turn.
#pragma once

#include "model/elements.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kuv {

template <class TValue> class TElementSlots {
public:
  struct TSlot {
    const TElement* element; // nil: free
    TValue value;
  };

  // Room for up to `count` elements, none in yet.
  explicit TElementSlots(size_t count = 0) { Reset(count); }
  void Reset(size_t count) {
    const size_t size = std::bit_ceil(2 * count + 2);
    FSlots.assign(size, TSlot{nullptr, TValue{}});
    FMask = size - 1;
    FShift = 64 - std::countr_zero(size);
  }
  // The element's slot, or the free slot where it goes (not nil).
  TSlot& Find(const TElement* element) { return FSlots[find(element)]; }
  const TSlot& Find(const TElement* element) const { return FSlots[find(element)]; }
  // Asks the place where the element's search starts into the cache.
  [[gnu::always_inline]] void Prefetch(const TElement* element) const {
    __builtin_prefetch(&FSlots[home(element)]);
  }
  // Each slot taken, in the order of the table.
  template <class Visit> void ForEach(Visit visit) {
    for (TSlot& slot : FSlots)
      if (slot.element) visit(slot);
  }

private:
  size_t home(const TElement* element) const {
    const uint64_t key = reinterpret_cast<uintptr_t>(element);
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> FShift) & FMask;
  }
  size_t find(const TElement* element) const {
    size_t at = home(element);
    while (FSlots[at].element && FSlots[at].element != element) at = (at + 1) & FMask;
    return at;
  }
  std::vector<TSlot> FSlots;
  size_t FMask = 0;
  int FShift = 63;
};

} // namespace kuv
