// Switches of the whole process that the options set and the subsystems read.
#include "platform/process_switches.h"

namespace kuv {

namespace {
bool raster = false;
uint8_t codePage = 0;
bool bdeTransLiterate = false;
bool noBDE = false;
bool shpAsDired = false;
bool solveWMSError = false;

std::string& symbolsFolder() {
  static std::string folder;
  return folder;
}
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
const std::string& SymbolsFolder() { return symbolsFolder(); }
void SetSymbolsFolder(const std::string& folder) { symbolsFolder() = folder; }
bool SolveWMSErrorSwitch() { return solveWMSError; }
void SetSolveWMSErrorSwitch(bool value) { solveWMSError = value; }

} // namespace kuv
