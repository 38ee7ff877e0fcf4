// Registration of the symbology library's classes with the class registry.
#pragma once

namespace kuv {

// Registers every class of the symbology library, unit by unit (idempotent).
void RegisterSymbologyClasses();

} // namespace kuv
