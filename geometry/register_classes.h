// Registration of the geometry library's classes with the class registry.
#pragma once

namespace kuv {

// Registers every class of the geometry library, unit by unit (idempotent).
void RegisterGeometryClasses();

} // namespace kuv
