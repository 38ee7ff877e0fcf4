// The owner lists of quad-tree entries gone through element by element: the leaves of a tree
// made at once added to them, and trees about to be freed let go of.
#include "geometry/element_slots.h"
#include "geometry/features.h"
#include "geometry/quad_tree.h"
#include "geometry/quad_tree_ahead.h"
#include "model/prefetch.h"

#include <cstdint>
#include <memory>
#include <new>
#include <typeinfo>
#include <vector>

namespace kuv {

namespace {

// How many elements ahead of the one let go of are asked into the cache, by
// stages: the element, then its owner list and its geometry, then the
// geometry's owner list.
constexpr size_t kListedAhead = 8;
// Adding owners element by element, how many elements ahead their owner
// lists are asked into the cache.
constexpr size_t kOwnersAhead = 8;

// The nodes of the trees let go of, each with the count of owner-list
// entries that dropped it.
struct TLetGoNode {
  TQTree* node;
  uint32_t dropped;
};
using TLetGoNodes = TElementSlots<TLetGoNode>;

// A feature's geometry as its cache holds it (a stale pointer is only
// asked into the cache, never read).
[[gnu::always_inline]] inline const TElement* geometryHint(const TElement* element) {
  if (!element || &typeid(*element) != &typeid(TGeometryElement)) return nullptr;
  return static_cast<const TElement*>(
      static_cast<const TGeometryElement*>(element)->GeometryHint());
}

} // namespace

void TQTree::LetGoOfListed(TQTree* const* trees, size_t treeCount, TElement* const* elements,
                           size_t count) {
  std::vector<TQTree*> nodes;
  std::unique_ptr<TLetGoNodes> letGo;
  try {
    for (size_t t = 0; t < treeCount; ++t)
      if (trees[t]) nodes.push_back(trees[t]);
    for (size_t k = 0; k < nodes.size(); ++k) {
      TQTree* node = nodes[k];
      if (node->GetIsLeaf()) continue;
      for (TElement* child : node->FElements)
        if (child && (child->Flags() & flagQuadNode)) nodes.push_back(static_cast<TQTree*>(child));
    }
    letGo = std::make_unique<TLetGoNodes>(nodes.size());
  } catch (const std::bad_alloc&) {
    return; // the release lets go of every entry
  }
  for (TQTree* node : nodes) letGo->Find(node) = {node, {node, 0}};
  // The count of the node that the owner is, nil for an owner that is none of them.
  auto droppedOf = [&letGo](const TElement* owner) -> uint32_t* {
    if (!owner) return nullptr;
    auto& slot = letGo->Find(owner);
    return slot.element ? &slot.value.dropped : nullptr;
  };

  // Answers whether the element stays held by others: only then is a
  // feature's geometry let go of too (a feature the release frees takes its
  // geometry along).
  auto letGoOf = [&droppedOf](TElement* element) {
    if (!element || !(element->Flags() & flagOwnerEntity)) return false;
    auto* entity = static_cast<TOwnerEntity*>(element);
    const TOwnerList& owners = entity->Owners();
    const int n = owners.Count();
    int held = 0;
    for (int i = 0; i < n; ++i)
      if (!droppedOf(owners[i])) ++held;
    if (held == 0) return false; // freed by the release, in its order
    if (held < n)
      entity->RemoveOwnersKeepingRoom([&droppedOf](TElement* owner) {
        uint32_t* dropped = droppedOf(owner);
        if (!dropped) return false;
        ++*dropped;
        return true;
      });
    return true;
  };
  // The elements ahead are asked into the cache in stages, each from what
  // the stage before brought in: the element, its owner list and child list
  // (and its geometry), the geometry's owner list and the slots of the
  // element's owners, then the slots of the geometry's owners.
  auto geometryOf = [](const TElement* element) -> const TGeometry* {
    if (!element || &typeid(*element) != &typeid(TGeometryElement)) return nullptr;
    return CachedGeometry(static_cast<const TGeometryElement*>(element));
  };
  auto prefetchSlots = [&letGo](const TElement* element) {
    if (!element || !(element->Flags() & flagOwnerEntity)) return;
    const TOwnerList& owners = static_cast<const TOwnerEntity*>(element)->Owners();
    for (int i = 0, n = owners.Count(); i < n; ++i)
      if (owners[i]) letGo->Prefetch(owners[i]);
  };
  for (size_t i = 0; i < count; ++i) {
    if (i + 4 * kListedAhead < count) PrefetchElementHead(elements[i + 4 * kListedAhead]);
    if (i + 3 * kListedAhead < count) {
      const TElement* ahead = elements[i + 3 * kListedAhead];
      PrefetchOwnersOf(ahead);
      PrefetchChildrenOf(ahead);
      PrefetchElementHead(geometryHint(ahead));
    }
    if (i + 2 * kListedAhead < count) {
      const TElement* ahead = elements[i + 2 * kListedAhead];
      PrefetchOwnersOf(geometryOf(ahead));
      prefetchSlots(ahead);
    }
    if (i + kListedAhead < count) prefetchSlots(geometryOf(elements[i + kListedAhead]));
    TElement* element = elements[i];
    if (!letGoOf(element) || !geometryHint(element)) continue;
    letGoOf(static_cast<TGeometryElement*>(element)->GetGeometry());
  }

  // A leaf whose entries all dropped it lets go of them at once; another one
  // keeps the entries that still list it (the release lets go of those).
  letGo->ForEach([](TLetGoNodes::TSlot& slot) {
    const auto [node, dropped] = slot.value;
    if (dropped == 0) return;
    TSuperList& list = node->FElements;
    node->FInseparable = 0;
    node->FInseparableLast = nullptr;
    if (static_cast<int>(dropped) == list.Count()) {
      list.Clear();
      return;
    }
    int kept = 0;
    const int n = list.Count();
    for (int i = 0; i < n; ++i) {
      TElement* entry = list[i];
      if (entry && (entry->Flags() & flagOwnerEntity) &&
          static_cast<TOwnerEntity*>(entry)->Owners().IndexOf(node) < 0)
        continue;
      list.Put(kept++, entry);
    }
    while (list.Count() > kept) list.Delete(list.Count() - 1);
  });
}

namespace {

// For each key, the key of the first element (in the keys' order) that the
// key's element is: an element with several keys is then gathered under
// one. Empty when every element has one key.
std::vector<uint32_t> firstKeys(const std::vector<TElement*>& byKey) {
  // Elements made one after another mostly lie in rising order: then no
  // element has two keys.
  const TElement* last = nullptr;
  bool rising = true;
  for (const TElement* element : byKey)
    if (element) {
      if (last && element <= last) {
        rising = false;
        break;
      }
      last = element;
    }
  if (rising) return {};
  std::vector<uint32_t> first(byKey.size());
  for (size_t k = 0; k < byKey.size(); ++k) first[k] = static_cast<uint32_t>(k);
  // The first key of each element.
  TElementSlots<uint32_t> firstOf(byKey.size());
  for (size_t k = 0; k < byKey.size(); ++k)
    if (const TElement* element = byKey[k]) {
      auto& slot = firstOf.Find(element);
      if (!slot.element) slot = {element, static_cast<uint32_t>(k)};
      first[k] = slot.value;
    }
  return first;
}

} // namespace

void TQTree::listEntriesByElement(TQTree* const* leaves, const uint32_t* counts, size_t leafCount,
                                  TElement* const* entries, const uint32_t* keys, size_t keyCount) {
  size_t total = 0;
  for (size_t j = 0; j < leafCount; ++j) {
    leaves[j]->FElements.Reserve(counts[j]); // the room growing ends with
    total += counts[j];
  }
  std::vector<TElement*> byKey(keyCount, nullptr);
  for (size_t i = 0; i < total; ++i) byKey[keys[i]] = entries[i];
  const std::vector<uint32_t> first = firstKeys(byKey);
  auto keyOf = [&](size_t i) { return first.empty() ? keys[i] : first[keys[i]]; };
  // The leaves of each element in the order of the leaves (a counting sort):
  // the element of key k gets owners[end[k - 1]] up to owners[end[k]].
  std::vector<uint32_t> end(keyCount + 1, 0);
  for (size_t i = 0; i < total; ++i) ++end[keyOf(i) + 1];
  for (size_t k = 0; k < keyCount; ++k) end[k + 1] += end[k];
  std::vector<TQTree*> owners(total);
  for (size_t j = 0, i = 0; j < leafCount; ++j)
    for (const size_t last = i + counts[j]; i < last; ++i) owners[end[keyOf(i)]++] = leaves[j];
  // (end[k] is now where the owners of key k end.)
  size_t added = 0;
  auto forEachOwner = [&](auto visit) {
    for (size_t k = 0, at = 0; k < keyCount; ++k)
      for (; at < end[k]; ++at)
        if (!visit(byKey[k], owners[at])) return;
  };
  try {
    // Each element is asked into the cache twice as far ahead as its owner
    // list, which is read from it.
    size_t ahead = 0, listAhead = 0;
    auto prefetchAhead = [&](size_t k) {
      for (const size_t stop = std::min(keyCount, k + 2 * kOwnersAhead); ahead < stop; ++ahead)
        PrefetchElementHead(byKey[ahead]);
      for (const size_t stop = std::min(keyCount, k + kOwnersAhead); listAhead < stop; ++listAhead)
        PrefetchOwnersOf(byKey[listAhead]);
    };
    for (size_t k = 0, at = 0; k < keyCount; ++k) {
      prefetchAhead(k);
      for (; at < end[k]; ++at) {
        byKey[k]->AddOwner(owners[at]);
        ++added;
      }
    }
  } catch (...) {
    // The owners added so far go again.
    forEachOwner([&added](TElement* element, TQTree* owner) {
      if (added == 0) return false;
      --added;
      element->RemoveOwner(owner);
      return true;
    });
    throw;
  }
  for (size_t j = 0, i = 0; j < leafCount; i += counts[j], ++j)
    leaves[j]->FElements.Append(entries + i, counts[j]);
}

} // namespace kuv
