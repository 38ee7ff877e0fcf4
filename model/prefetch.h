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
