// Tombstones of deleted features.
#include "editing/tombstones.h"

#include "geometry/features.h"
#include "geometry/geometry_elements.h"

#include <string>

namespace kuv {

namespace {

// Finds the UUID of a feature or a geometry and records it as deleted in a layer or layer group,
// either in one given layer or in each owner that accepts it. An empty UUID means there is nothing
// to record.
std::string uuidOf(TElement* element) {
  if (auto* feature = As<TGeometryElement>(element)) return feature->GetUUID();
  if (auto* geometry = As<TGeometry>(element)) return geometry->GetUUID();
  return {};
}

} // namespace

bool AddDeletedUUID(TEntity* layer, TElement* element) {
  const std::string uuid = uuidOf(element);
  if (uuid.empty() || !layer) return false;
  if (auto* collection = As<TGeometryElementCollection>(layer)) {
    collection->AddDeletedUUID(uuid);
    return true;
  }
  if (auto* group = As<TComplicatedGECollection>(layer)) {
    group->AddDeletedUUID(uuid);
    return true;
  }
  return false;
}

bool AddDeletedUUIDToOwners(TElement* element) {
  if (!element) return false;
  bool added = false;
  // The loop goes on after a success, because an element can belong to several layers and each
  // needs its own tombstone.
  for (int i = 0; i < element->GetOwnersCount(); ++i)
    if (AddDeletedUUID(element->GetOwnerEntity(i), element)) added = true;
  return added;
}

} // namespace kuv
