// Tombstones of deleted features: the layers that held a feature remember its UUID.
#pragma once

namespace kuv {

class TElement;
class TEntity;

// Adds a tombstone of the element's UUID (a feature's or a geometry's) to
// the layer when it is a layer or layer group; other entities, elements
// without a UUID and nil are passed over. True when a tombstone was added.
bool AddDeletedUUID(TEntity* layer, TElement* element);

// The same for every owner of the element (call it before the element
// leaves its owners). True when any layer took a tombstone.
bool AddDeletedUUIDToOwners(TElement* element);

} // namespace kuv
