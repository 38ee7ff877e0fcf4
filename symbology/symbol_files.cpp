// Where the symbol and hatch definition files lie.
#include "symbology/symbol_files.h"

#include "model/string_utils.h"

namespace kuv {

namespace {
std::string& symbolFolder() {
  static std::string folder;
  return folder;
}
} // namespace

void SetSymbolFolder(const std::string& folder) { symbolFolder() = folder; }
std::string SymbolFolder() { return symbolFolder(); }

std::string SymbolFilePath(std::string_view name) {
  std::string path = ExpandProgramPath(symbolFolder());
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  path += name;
  return path;
}

} // namespace kuv
