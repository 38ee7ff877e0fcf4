// Registration of every class of every library with the class registry.
#pragma once

namespace kuv {

// Registers the classes of the element model, the script language, the
// geometry and the application shell, in the order in which the libraries
// are built (idempotent). Programs and tests that create elements by class
// name from any library call it once before they start.
void RegisterAllClasses();

} // namespace kuv
