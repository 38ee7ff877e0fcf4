// A quad tree made as the copy of another one's cells, with other entries in the same places.
#include "geometry/quad_tree.h"

#include "geometry/coordinates.h"
#include "geometry/element_slots.h"
#include "model/prefetch.h"

#include <cstdint>
#include <typeinfo>
#include <utility>
#include <vector>

namespace kuv {

namespace {

// How many entries ahead of the one copied are asked into the cache, and
// how many leaves ahead of the one read.
constexpr int kEntryAhead = 8;
constexpr size_t kLeafAhead = 4;

// The elements that replace others, found by the element they replace.
class TReplacements {
public:
  // False when an element is given twice with different replacements.
  bool Make(TElement* const* from, TElement* const* to, size_t count) {
    FSlots.Reset(count);
    for (size_t i = 0; i < count; ++i) {
      if (i + kEntryAhead < count) Prefetch(from[i + kEntryAhead]);
      if (!from[i] || !to[i]) return false;
      auto& slot = FSlots.Find(from[i]);
      if (slot.element && slot.value.to != to[i]) return false;
      if (!slot.element) slot = {from[i], {to[i], static_cast<uint32_t>(i)}};
    }
    return true;
  }
  // The replacement of the element; nil for none. `key` is then the place
  // in `to` where it was first given.
  TElement* Find(const TElement* element, uint32_t& key) const {
    const auto& slot = FSlots.Find(element);
    key = slot.value.key;
    return slot.value.to;
  }
  // Asks the place where the element's search starts into the cache.
  [[gnu::always_inline]] void Prefetch(const TElement* element) const { FSlots.Prefetch(element); }

private:
  struct TReplacement {
    TElement* to;
    uint32_t key;
  };
  TElementSlots<TReplacement> FSlots;
};

} // namespace

bool TQTree::CopyCellsMapped(TQTree* source, TElement* const* from, TElement* const* to,
                             size_t count) {
  return copyCells(source, from, to, count, nullptr);
}

bool TQTree::CopyCellsPlaced(TQTree* source, const std::vector<uint32_t>& places,
                             TElement* const* from, TElement* const* to, size_t count) {
  return copyCells(source, from, to, count, &places);
}

bool TQTree::copyCells(TQTree* source, TElement* const* from, TElement* const* to, size_t count,
                       const std::vector<uint32_t>* places) {
  if (!source || source == this || Count() != 0 || typeid(*source) != typeid(*this) ||
      source->GetMaxLeafCount() != GetMaxLeafCount())
    return false;
  // Without places, the replacements are found by the element they replace.
  TReplacements replacements;
  if (!places && !replacements.Make(from, to, count)) return false;
  std::vector<std::pair<TQTree*, TQTree*>> pending{{source, this}};
  std::vector<TQTree*> cells; // the copy's nodes of four quarters
  std::vector<TQTree*> leaves;
  std::vector<TElement*> entries; // of all leaves, in the order they are filled
  const double oldX = FQXMin, oldY = FQYMin;
  const int32_t oldWidth = FQWidth, oldLevel = FLevel;
  auto fail = [&] {
    releaseSubtree();
    FQXMin = oldX;
    FQYMin = oldY;
    FQWidth = oldWidth;
    FLevel = oldLevel;
    FInseparable = 0;
    syncRect();
    return false;
  };
  // The cells first, then the leaves' entries: all replacements are looked
  // up in one run and all entries added in another, each asked into the
  // cache some places ahead across the ends of leaves. The leaves are filled
  // in the order they were met.
  std::vector<std::pair<TQTree*, TQTree*>> leafPairs;
  try {
    while (!pending.empty()) {
      auto [original, node] = pending.back();
      pending.pop_back();
      node->FQXMin = original->FQXMin;
      node->FQYMin = original->FQYMin;
      node->FQWidth = original->FQWidth;
      node->FLevel = original->FLevel;
      node->FMaxLeafCount = FMaxLeafCount;
      node->syncRect();
      if (original->GetIsLeaf()) {
        leafPairs.emplace_back(original, node);
        continue;
      }
      if (original->Count() != 4) return fail();
      for (int k = 0; k < 4; ++k) {
        TElement* child = original->At(k);
        if (!child || !(child->Flags() & flagQuadNode)) return fail();
        TObject* instance = ClassType()->CreateInstance();
        auto* quarter = As<TQTree>(instance);
        if (!quarter) {
          delete instance;
          return fail();
        }
        node->AddElement(quarter);
        pending.emplace_back(static_cast<TQTree*>(child), quarter);
      }
      cells.push_back(node);
    }
    // The leaves' entries as listed, then their replacements (the table alone
    // is read). What the copy keeps of each original leaf is read with its
    // entries, each leaf asked for some leaves ahead: the leaves are filled
    // long after, when the originals have left the cache.
    struct TLeafCopy {
      TQTree* node;
      int count;
      int32_t inseparable; // 0 for none, or a stale mark
      unsigned inseparableQuarters;
    };
    std::vector<TLeafCopy> leafCopies;
    leafCopies.reserve(leafPairs.size());
    for (size_t j = 0; j < leafPairs.size(); ++j) {
      if (j + 2 * kLeafAhead < leafPairs.size()) {
        const char* ahead = reinterpret_cast<const char*>(leafPairs[j + 2 * kLeafAhead].first);
        for (size_t line = 0; line < sizeof(TQTree); line += 64) __builtin_prefetch(ahead + line);
      }
      if (j + kLeafAhead < leafPairs.size())
        __builtin_prefetch(leafPairs[j + kLeafAhead].first->FElements.begin());
      const auto [original, node] = leafPairs[j];
      const int count = original->Count();
      entries.insert(entries.end(), original->FElements.begin(), original->FElements.end());
      // How far the entries were found inseparable holds for their
      // replacements, which meet the same quarters; a stale mark is weighed anew.
      int32_t inseparable = original->FInseparable;
      if (!(inseparable > 0 && inseparable <= count &&
            original->At(inseparable - 1) == original->FInseparableLast))
        inseparable = 0;
      leafCopies.push_back({node, count, inseparable, original->FInseparableQuarters});
    }
    // Each replacement is told by its place in `to`: the owners are added
    // element by element (see listEntriesByElement).
    std::vector<uint32_t> keys(entries.size());
    if (places) {
      // Each entry's place tells its replacement, once the entry is found there.
      if (places->size() != entries.size()) return fail();
      for (size_t i = 0; i < entries.size(); ++i) {
        if (i + kEntryAhead < entries.size())
          if (const size_t ahead = (*places)[i + kEntryAhead]; ahead < count) {
            __builtin_prefetch(from + ahead);
            __builtin_prefetch(to + ahead);
          }
        const uint32_t at = (*places)[i];
        if (at >= count || !entries[i] || from[at] != entries[i] || !to[at]) return fail();
        entries[i] = to[at];
        keys[i] = at;
      }
    } else {
      for (size_t i = 0; i < entries.size(); ++i) {
        if (i + kEntryAhead < entries.size() && entries[i + kEntryAhead])
          replacements.Prefetch(entries[i + kEntryAhead]);
        TElement* replacement = entries[i] ? replacements.Find(entries[i], keys[i]) : nullptr;
        if (!replacement) return fail();
        entries[i] = replacement;
      }
    }
    {
      std::vector<TQTree*> leafNodes;
      std::vector<uint32_t> counts;
      leafNodes.reserve(leafCopies.size());
      counts.reserve(leafCopies.size());
      for (const TLeafCopy& leaf : leafCopies) {
        leafNodes.push_back(leaf.node);
        counts.push_back(static_cast<uint32_t>(leaf.count));
      }
      listEntriesByElement(leafNodes.data(), counts.data(), leafNodes.size(), entries.data(),
                           keys.data(), count);
    }
    // Each replacement's extent (which the boxes read) is asked into the
    // cache some places before it is read, the replacement twice as many.
    size_t at = 0;
    for (const TLeafCopy& leaf : leafCopies) {
      TQTree* node = leaf.node;
      for (const size_t end = at + static_cast<size_t>(leaf.count); at < end; ++at) {
        if (at + 2 * kEntryAhead < entries.size()) PrefetchLines(entries[at + 2 * kEntryAhead]);
        if (at + kEntryAhead < entries.size() &&
            entries[at + kEntryAhead]->Flags() & flagRectEntity) {
          const auto* entity = static_cast<const TRectEntity*>(entries[at + kEntryAhead]);
          if (const auto* rect = reinterpret_cast<const char*>(entity->HeldRect())) {
            // (The rectangle spans up to three cache lines, its corners in the last.)
            __builtin_prefetch(rect);
            __builtin_prefetch(rect + 64);
            __builtin_prefetch(rect + sizeof(TRectangle) - 1);
          }
        }
      }
      if (leaf.inseparable > 0) {
        node->FInseparable = leaf.inseparable;
        node->FInseparableQuarters = leaf.inseparableQuarters;
        node->FInseparableLast = node->At(leaf.inseparable - 1);
      }
      // The boxes a walk reads, taken while the entries are at hand.
      const uint64_t before = ExtentChanges();
      node->takeBoxes();
      if (ExtentChanges() == before) leaves.push_back(node);
    }
  } catch (...) {
    fail();
    throw;
  }
  // Only lists of the copy changed since the leaves' boxes were read, no
  // extent: they are current, as are the squares the cells keep of their
  // quarters; each cell keeps its quarters' boxes at hand.
  for (TQTree* node : cells) node->takeBoxes();
  const uint64_t stamp = ExtentChanges();
  for (TQTree* node : leaves) node->FBoxesStamp = stamp;
  for (TQTree* node : cells) {
    node->FBoxesStamp = stamp;
    for (int k = 0; k < 4; ++k) {
      const auto* quarter = static_cast<const TQTree*>(node->FCellBoxes[k].element);
      if (quarter->FBoxesStamp == stamp)
        node->FCellLinks[k] = {stamp, quarter->FBoxData, quarter->FBoxCount,
                               quarter->FBoxesAreCells};
    }
  }
  return true;
}

} // namespace kuv
