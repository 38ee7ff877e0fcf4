// Where the symbol definition files lie.
#include "symbology/symbol_files.h"

#include "model/string_utils.h"

#include <mutex>

namespace kuv {

namespace {

std::mutex folderMutex;
std::string symbolsFolder;

} // namespace

void SetSymbolsFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(folderMutex);
  symbolsFolder = folder;
}

std::string SymbolsFolder() {
  std::lock_guard<std::mutex> lock(folderMutex);
  return symbolsFolder;
}

std::string SymbolFilePath(const std::string& name) {
  return ExpandProgramPath(SymbolsFolder()) + "\\" + name;
}

} // namespace kuv
