// Registration of the drawing library's classes with the class registry.
#pragma once

namespace kuv {

// Registers every class of the drawing library, unit by unit (idempotent).
void RegisterDrawingClasses();

} // namespace kuv
