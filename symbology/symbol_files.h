// Where the symbol and hatch definition files lie.
#pragma once

#include <string>
#include <string_view>

namespace kuv {

// The process-wide symbols folder (the service directory of the options),
// empty at start.
void SetSymbolFolder(const std::string& folder);
std::string SymbolFolder();

// ExpandProgramPath of the symbols folder, a backslash and the name: an
// empty or relative folder counts from the root folder.
std::string SymbolFilePath(std::string_view name);

} // namespace kuv
