// Switches of the whole process that the options set and the subsystems read.
#include "platform/process_switches.h"

#include <mutex>

namespace kuv {

namespace {
bool raster = false;
uint8_t codePage = 0;
bool bdeTransLiterate = false;
bool noBDE = false;
bool shpAsDired = false;
bool solveWMSError = false;

// Drawing threads read the folder while the main thread may set it.
std::mutex folderMutex;
std::string symbolsFolder;
} // namespace

bool RasterSwitch() { return raster; }
void SetRasterSwitch(bool value) { raster = value; }
uint8_t DefaultCodePageIndex() { return codePage; }
void SetDefaultCodePageIndex(uint8_t value) { codePage = value; }
bool BDETransLiterateSwitch() { return bdeTransLiterate; }
void SetBDETransLiterateSwitch(bool value) { bdeTransLiterate = value; }
bool NoBDESwitch() { return noBDE; }
void SetNoBDESwitch(bool value) { noBDE = value; }
bool SHPAsDiredSwitch() { return shpAsDired; }
void SetSHPAsDiredSwitch(bool value) { shpAsDired = value; }
std::string SymbolsFolder() {
  std::lock_guard<std::mutex> lock(folderMutex);
  return symbolsFolder;
}
void SetSymbolsFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(folderMutex);
  symbolsFolder = folder;
}
bool SolveWMSErrorSwitch() { return solveWMSError; }
void SetSolveWMSErrorSwitch(bool value) { solveWMSError = value; }

} // namespace kuv
