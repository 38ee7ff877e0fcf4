// The entities that hold an element, and freeing an element out of all of them.
#include "model/element_holders.h"

#include "model/elements.h"
#include "model/worlds.h"

#include <algorithm>
#include <unordered_set>

namespace kuv {

namespace {

bool keepsOwnerList(const TElement* element) {
  return element->Is<TOwnerElement>() || element->Is<TOwnerEntity>();
}

// Every entity reachable from root, each once, with the entries of element.
void searchTree(TEntity* root, const TElement* element, std::vector<TEntity*>& holders) {
  std::unordered_set<const TEntity*> visited{root};
  std::vector<TEntity*> pending{root};
  while (!pending.empty()) {
    TEntity* entity = pending.back();
    pending.pop_back();
    for (TElement* child : entity->Elements()) {
      if (child == element) holders.push_back(entity);
      if (auto* sub = As<TEntity>(child))
        if (visited.insert(sub).second) pending.push_back(sub);
    }
  }
}

} // namespace

std::vector<TEntity*> FindHolders(TElement* element) {
  std::vector<TEntity*> holders;
  if (!element) return holders;
  if (keepsOwnerList(element)) {
    for (int i = 0, n = element->GetOwnersCount(); i < n; ++i)
      if (TEntity* owner = element->GetOwnerEntity(i)) holders.push_back(owner);
    return holders;
  }
  if (TWorld* world = World()) searchTree(world, element, holders);
  if (auto* envelope = As<TEnvelopeEntity>(element)) {
    TEntity* owner = envelope->Owner();
    if (owner && owner->IndexOf(element) >= 0 &&
        std::find(holders.begin(), holders.end(), owner) == holders.end())
      for (TElement* child : owner->Elements())
        if (child == element) holders.push_back(owner);
  }
  return holders;
}

void FreeElementEverywhere(TElement* element) {
  if (!element) return;
  for (TEntity* holder : FindHolders(element)) holder->RemoveElement(element);
  // One that refuses (an element in use) has only been taken out.
  if (element->IsPossibleToFree()) DestroyElement(element);
}

} // namespace kuv
