// Switches of the whole process that the options set and the subsystems read.
#pragma once

#include <cstdint>
#include <string>

namespace kuv {

// Rasters are shown (the raster renderers and the raster layers read it).
bool RasterSwitch();
void SetRasterSwitch(bool value);

// The default code page of new texts and of the block text export, by its
// place in cpIBM, cpLatin2, cpKamenickych, cpWindows.
uint8_t DefaultCodePageIndex();
void SetDefaultCodePageIndex(uint8_t value);

// The dBase layer: transliteration of texts, and working without the
// database engine.
bool BDETransLiterateSwitch();
void SetBDETransLiterateSwitch(bool value);
bool NoBDESwitch();
void SetNoBDESwitch(bool value);

// Shapefiles are imported as DireD layers.
bool SHPAsDiredSwitch();
void SetSHPAsDiredSwitch(bool value);

// The symbols folder, without a trailing separator, where the symbol
// libraries find "Fonty.txt", "linzn.txt" and "Srafy.txt".
std::string SymbolsFolder();
void SetSymbolsFolder(const std::string& folder);

// A web-map picture that fails to load is reported and its error script run.
bool SolveWMSErrorSwitch();
void SetSolveWMSErrorSwitch(bool value);

} // namespace kuv
