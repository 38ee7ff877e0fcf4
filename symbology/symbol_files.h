// Where the symbol definition files lie.
#pragma once

#include <string>

namespace kuv {

// A file of the symbols folder (platform/process_switches.h, the options'
// service directory): ExpandProgramPath(folder), a backslash and the name, so
// that an empty or relative folder counts from the root folder.
std::string SymbolFilePath(const std::string& name);

} // namespace kuv
