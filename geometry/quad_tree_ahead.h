// What the quad tree's passes over many elements ask into the cache ahead of
// them, shared by the tree's own files. Inlined by force, as the helpers of
// model/prefetch.h.
#pragma once

#include "geometry/features.h"
#include "model/elements.h"

namespace kuv {

// The first 64 bytes of an element, wherever the cache lines fall: what adding
// or dropping an owner of an owner entity reads (its header and its owner list).
[[gnu::always_inline]] inline void PrefetchElementHead(const TElement* element) {
  if (!element) return;
  __builtin_prefetch(element);
  __builtin_prefetch(reinterpret_cast<const char*>(element) + 63);
}
static_assert(sizeof(TNameEntity) + sizeof(TOwnerList) <= 64,
              "an owner entity's owner list lies in its first 64 bytes");

// A feature's geometry as its cache holds it, when that is still its child:
// asking this changes nothing (GetGeometry refreshes a stale cache), so a
// fill may ask it of elements another thread reads.
[[gnu::always_inline]] inline TGeometry* CachedGeometry(const TGeometryElement* feature) {
  auto* hint = static_cast<TGeometry*>(const_cast<void*>(feature->GeometryHint()));
  return hint && feature->IndexOf(hint) >= 0 ? hint : nullptr;
}

} // namespace kuv
