// Registration of the classes of the data exchange formats.
#pragma once

namespace kuv {

// Registers every class of this library with the class registry (idempotent).
void RegisterExchangeClasses();

} // namespace kuv
