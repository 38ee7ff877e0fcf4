// Registration of the forest management classes with the class registry.
#pragma once

namespace kuv {

// Registers every class of this library with the class registry (idempotent).
void RegisterForestClasses();

} // namespace kuv
