// Registration of the map window and editing classes.
#pragma once

namespace kuv {

// Registers every class of the editing library, in the order of its units (idempotent).
void RegisterEditingClasses();

} // namespace kuv
