// A walk over the units with sub-units below a set of roots, safe against a unit that a script or a
// stored file made its own descendant.
#pragma once

#include <functional>

namespace kuv {

class TElement;
class TEntity;
class Tgis_ItemsForestUnit;

// Visits, depth first and parents before their sub-units, every unit with
// sub-units among the children of root and below, without recursion. A unit
// is visited once even when several collections hold it; a unit met again on
// its own path is skipped and handed to onLoop once per walk.
void WalkItemsUnits(TEntity* root, const std::function<void(Tgis_ItemsForestUnit*)>& visit,
                    const std::function<void(Tgis_ItemsForestUnit*)>& onLoop);

// Tells the protocol (message 8, from sender) that the unit holds itself
// below and was skipped.
void ReportLoop(TElement* sender, TElement* unit);

} // namespace kuv
