// Asking for memory ahead of walks over elements that lie far apart: each
// helper asks for one thing, read from what an earlier step asked for. All are
// inlined by force: a call of a function that only prefetches is taken for one
// without effect and left out.
#pragma once

#include "model/elements.h"

namespace kuv {

// The first two cache lines of an object (an element's own fields).
[[gnu::always_inline]] inline void PrefetchLines(const void* block) {
  if (!block) return;
  __builtin_prefetch(block);
  __builtin_prefetch(static_cast<const char*>(block) + 64);
}

// The first 64 bytes of an element, wherever the cache lines fall: what adding
// or dropping an owner of an owner entity reads (its header and its owner list).
[[gnu::always_inline]] inline void PrefetchElementHead(const TElement* element) {
  if (!element) return;
  __builtin_prefetch(element);
  __builtin_prefetch(reinterpret_cast<const char*>(element) + 63);
}
static_assert(sizeof(TNameEntity) + sizeof(TOwnerList) <= 64,
              "an owner entity's owner list lies in its first 64 bytes");

// The owner list of an owner entity (nothing for another element).
[[gnu::always_inline]] inline void PrefetchOwnersOf(const TElement* element) {
  if (element && (element->Flags() & TElement::flagOwnerEntity))
    static_cast<const TOwnerEntity*>(element)->PrefetchOwners();
}

// The child list of an owner entity (nothing for another element).
[[gnu::always_inline]] inline void PrefetchChildrenOf(const TElement* element) {
  if (element && (element->Flags() & TElement::flagOwnerEntity))
    __builtin_prefetch(static_cast<const TOwnerEntity*>(element)->Elements().begin());
}

} // namespace kuv
