// Registration of the classes of the script library.
#pragma once

namespace kuv {

// Registers the tools around the interpreter and the standard library of
// script tools, in the order scripts and stored models know them
// (idempotent).
void RegisterScriptLibraryClasses();

} // namespace kuv
