// Registration of the script library's classes with the class registry.
#pragma once

namespace kuv {

// Registers every class of the script library, unit by unit (idempotent).
void RegisterScriptClasses();

} // namespace kuv
