// A query of a quad tree that answers each element once.
#include "geometry/quad_tree_query.h"

#include <utility>

namespace kuv {

namespace {

// The place an address starts looking from in a table of `mask` + 1 places.
size_t startPlace(const TElement* element, size_t mask) {
  uint64_t h = reinterpret_cast<uintptr_t>(element);
  h ^= h >> 29;
  h *= 0xbf58476d1ce4e5b9ull;
  h ^= h >> 32;
  return static_cast<size_t>(h) & mask;
}

} // namespace

TElement* TQTreeQuery::First(TQTree* tree, double xmin, double ymin, double xmax, double ymax,
                             double tolerance) {
  if (++FQuery == 0) { // the numbers came round: the old marks are wiped once
    for (TMet& met : FMet) met = {};
    FQuery = 1;
  }
  FMetCount = 0;
  return unmet(FWalker.GetFirstElementForRectangle(tree, xmin, ymin, xmax, ymax, tolerance));
}

TElement* TQTreeQuery::Next() { return unmet(FWalker.GetNextElement()); }

TElement* TQTreeQuery::unmet(TElement* element) {
  while (element && !meet(element)) element = FWalker.GetNextElement();
  return element;
}

bool TQTreeQuery::meet(const TElement* element) {
  if ((FMetCount + 1) * 2 > FMet.size()) grow();
  const size_t mask = FMet.size() - 1;
  for (size_t at = startPlace(element, mask);; at = (at + 1) & mask) {
    TMet& met = FMet[at];
    if (met.query != FQuery) {
      met = {element, FQuery};
      ++FMetCount;
      return true;
    }
    if (met.element == element) return false;
  }
}

void TQTreeQuery::grow() {
  std::vector<TMet> old(FMet.empty() ? 64 : FMet.size() * 2);
  old.swap(FMet);
  const size_t mask = FMet.size() - 1;
  for (const TMet& met : old) {
    if (met.query != FQuery) continue;
    size_t at = startPlace(met.element, mask);
    while (FMet[at].query == FQuery) at = (at + 1) & mask;
    FMet[at] = met;
  }
}

} // namespace kuv
