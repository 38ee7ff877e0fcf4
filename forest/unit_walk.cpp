// The guarded walk over the forest hierarchy.
#include "forest/unit_walk.h"

#include "forest/forest_units.h"
#include "model/element_ref.h"
#include "model/messages.h"

#include <unordered_set>
#include <vector>

namespace kuv {

// Walks the hierarchy with an explicit stack whose frames each keep a list and the index of its
// next child. Three sets steer it: visited stops a second visit, onPath holds the units whose
// lists are still open, and reported limits onLoop to one call per unit.
void WalkItemsUnits(TEntity* root, const std::function<void(Tgis_ItemsForestUnit*)>& visit,
                    const std::function<void(Tgis_ItemsForestUnit*)>& onLoop) {
  if (!root) return;
  struct Frame {
    Tgis_ItemsForestUnit* unit; // nil for the root
    TElementRef<TEntity> list;
    int next;
  };
  std::unordered_set<const TElement*> visited;
  std::unordered_set<const TElement*> onPath;
  std::unordered_set<const TElement*> reported;
  std::vector<Frame> stack;
  stack.push_back({nullptr, root, 0});
  while (!stack.empty()) {
    Frame& top = stack.back();
    TEntity* list = top.list.Get();
    if (!list || top.next >= list->Count()) {
      if (top.unit) onPath.erase(top.unit);
      stack.pop_back();
      continue;
    }
    // The index advances before the push below, which may reallocate the stack and leave top
    // dangling.
    auto* unit = As<Tgis_ItemsForestUnit>(list->At(top.next++));
    if (!unit) continue;
    // Tested before visited, which already holds any unit on the path and would drop it
    // unreported.
    if (onPath.count(unit)) {
      if (reported.insert(unit).second && onLoop) onLoop(unit);
      continue;
    }
    if (!visited.insert(unit).second) continue;
    visit(unit);
    if (Tgis_ForestModelCollection* items = unit->GetItems()) {
      onPath.insert(unit);
      stack.push_back({unit, items, 0});
    }
  }
}

void ReportLoop(TElement* sender, TElement* unit) {
  sender->PostTextMsg(tm_AddToProtocol,
                      "Jednotka " + unit->GetName() + " (" + unit->ClassName() +
                          ") leží sama pod sebou, přeskočena",
                      nullptr);
}

} // namespace kuv
