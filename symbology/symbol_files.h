// Where the symbol definition files lie.
#pragma once

#include <string>

namespace kuv {

// The symbols folder of the run (the options' service directory), empty
// until the shell sets it.
void SetSymbolsFolder(const std::string& folder);
std::string SymbolsFolder();

// A file of the symbols folder: ExpandProgramPath(folder), a backslash and
// the name, so that an empty or relative folder counts from the root folder.
std::string SymbolFilePath(const std::string& name);

} // namespace kuv
