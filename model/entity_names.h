// The count of names given to named entities, for caches of children by name.
#pragma once

#include <cstdint>

namespace kuv {

// How many times a TNameEntity has been given a name (SetName, Load) so far:
// while the count stands, the stored names of named entities are as they were.
uint64_t NamedEntityRenames();

} // namespace kuv
