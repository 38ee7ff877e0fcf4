// Registration of the element model's classes with the class registry.
#pragma once

namespace kuv {

// Registers every class of the element model, unit by unit (idempotent).
void RegisterModelClasses();

} // namespace kuv
