// The entities that hold an element, and freeing an element out of all of them.
#pragma once

#include <vector>

namespace kuv {

class TElement;
class TEntity;

// The entities that list the element, once per entry (an entity that lists it
// twice appears twice). An owner element or owner entity knows them: its
// owner list. Any other element keeps no owner list, so the world's tree
// (every entity reachable from the world, shared ones visited once) is
// searched for entries of it; an envelope's own owner is added when the
// search did not meet it. Entities outside the world that hold such an
// element are not found.
std::vector<TEntity*> FindHolders(TElement* element);

// Destroys the element, whatever other owners it has, after removing every
// entry of it that FindHolders finds (RemoveElement of each holder), so no
// entity keeps an entry of the freed element. An element that then still
// refuses to be freed (IsPossibleToFree: one in use) is only taken out; it
// goes when its use ends. Nil does nothing.
void FreeElementEverywhere(TElement* element);

} // namespace kuv
