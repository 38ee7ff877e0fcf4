// Deep element trees for the tests of walks, stores and comparisons: made
// and freed without recursion.
#pragma once

#include "model/elements.h"

#include <unordered_set>
#include <vector>

namespace kuv::test {

// A chain of `depth` entities of class T, each holding the next; the
// caller frees it with FreeTreeApart.
template <class T> T* MakeChain(int depth) {
  T* top = new T;
  T* last = top;
  for (int i = 1; i < depth; ++i) {
    T* next = new T;
    last->AddElement(next);
    last = next;
  }
  return top;
}

// Frees the root and every element its child lists reach, each once, taking
// the lists apart first so that no destructor recurses.
inline void FreeTreeApart(TElement* root) {
  if (!root) return;
  std::vector<TElement*> all{root};
  std::unordered_set<TElement*> seen{root};
  for (size_t i = 0; i < all.size(); ++i)
    if (auto* entity = As<TEntity>(all[i]))
      for (int k = 0; k < entity->Count(); ++k)
        if (TElement* child = entity->At(k); child && seen.insert(child).second)
          all.push_back(child);
  for (TElement* e : all)
    if (auto* entity = As<TEntity>(e))
      for (int k = entity->Count() - 1; k >= 0; --k) entity->RemoveElementIndex(k);
  for (TElement* e : all) delete e;
}

} // namespace kuv::test
