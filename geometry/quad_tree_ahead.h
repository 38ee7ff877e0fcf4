// What the quad tree's passes over many elements read ahead of them, shared
// by the tree's own files (the element prefetches are in model/prefetch.h).
#pragma once

#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/elements.h"

namespace kuv {

// A feature's geometry as its cache holds it, when that is still its child:
// asking this changes nothing (GetGeometry refreshes a stale cache), so a
// fill may ask it of elements another thread reads.
[[gnu::always_inline]] inline TGeometry* CachedGeometry(const TGeometryElement* feature) {
  auto* hint = static_cast<TGeometry*>(const_cast<void*>(feature->GeometryHint()));
  return hint && feature->IndexOf(hint) >= 0 ? hint : nullptr;
}

} // namespace kuv
