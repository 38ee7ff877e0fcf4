// Registration of the application shell's classes with the class registry.
#pragma once

namespace kuv {

// Registers every class of the application shell, unit by unit (idempotent).
// The main tools and the options element are not registered: nothing
// creates them by name.
void RegisterShellClasses();

} // namespace kuv
