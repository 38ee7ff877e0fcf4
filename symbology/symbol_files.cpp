// Where the symbol definition files lie.
#include "symbology/symbol_files.h"

#include "model/string_utils.h"
#include "platform/process_switches.h"

namespace kuv {

std::string SymbolFilePath(const std::string& name) {
  return IncludePathDelimiter(ExpandProgramPath(SymbolsFolder())) + name;
}

} // namespace kuv
