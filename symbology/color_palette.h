// The colour palette, the colour codes of features and symbols, and the palette text file.
#pragma once

#include "model/typed_values.h"
#include "platform/graphic_objects.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kuv {

// A colour code is 16 bits: with bit 15 clear an index into the global
// palette; with bit 15 set a direct colour, the 16-bit negation of a 15-bit
// word with red in bits 10-14, green in 5-9 and blue in 0-4. RGB colours
// (TColor) hold red in bits 0-7, green in 8-15 and blue in 16-23.

// One palette entry: its value is the RGB colour, its name the colour's name.
class TRGB_Color : public TIntegerElement {
  KUV_CLASS(TRGB_Color)
public:
  // The channels; writing one keeps the other two and clears bits 24-31.
  uint8_t GetR() const { return static_cast<uint8_t>(FValue); }
  uint8_t GetG() const { return static_cast<uint8_t>(FValue >> 8); }
  uint8_t GetB() const { return static_cast<uint8_t>(FValue >> 16); }
  void SetR(uint8_t value) { setChannels(value, GetG(), GetB()); }
  void SetG(uint8_t value) { setChannels(GetR(), value, GetB()); }
  void SetB(uint8_t value) { setChannels(GetR(), GetG(), value); }
  const std::string& GetComment() const { return FComment; }
  void SetComment(const std::string& value) { FComment = value; }

private:
  void setChannels(uint8_t r, uint8_t g, uint8_t b) {
    FValue = static_cast<int32_t>(r | (g << 8) | (b << 16));
  }

  std::string FComment;
};

// An ordered list of TRGB_Color children; a child's position is its colour
// index. The global palette is one of these, created by the first
// ResetColorPalette and kept until the program ends (worlds that adopt it
// only detach it when they go). Entries are its children, freed with it or
// by the next reset or load.
class TColorPalette : public TOwnerEntity {
  KUV_CLASS(TColorPalette)
public:
  ~TColorPalette() override;
  // Appends an entry with that value and name.
  void AddColorName(TColor aColor, const std::string& aName);
  // The value of the entry at aIndex; an index outside the list raises
  // EListError.
  TColor GetColor(int aIndex);
  void PutColor(int aIndex, TColor aValue);
  // Write-only commands. NextRGBColor: "red, green, blue, name" (any
  // trailing parts may be missing; the name is the rest after the third
  // comma, "Color" without it), each channel's low byte taken; a channel
  // that is no integer raises EConvertError and nothing is appended.
  // NextColor: an entry of that value named "Color " and its index.
  void SetNextRGBColor(const std::string& aValue);
  void SetNextColor(int32_t aValue);
};

// The global palette (nil before the first reset).
TColorPalette* GlobalColorPalette();

// Creates the global palette on first use, empties it and appends the 16
// default colours ("Color 0" white .. "Color 15" silver, 13 black).
void ResetColorPalette();

// Default colour i of the 16 (black outside 0..15).
TColor DefaultPaletteColor(int index);

TColor DirectCodeToColor(int16_t code);
// The direct code of a colour. Black (any colour whose three channels are
// below 8) gives 0x8000, which reads back as black: 0 would be palette index 0.
int16_t ColorToDirectCode(TColor color);
// A direct code itself, or the palette colour as a direct code (black
// beyond the palette's end).
int16_t ColorCodeToDirectCode(int16_t code);
// The RGB colour of a code; an index beyond the palette's end gives black.
TColor ColorCodeToColor(int16_t code);

// The palette file known to the program (empty when none).
const std::string& PaletteFileName();
void SetPaletteFileName(const std::string& fileName);

// Replaces the global palette by a palette text file (ANSI, one colour a
// line: red, green and blue divided by 4, then the name). An empty name does
// nothing; a file that cannot be read clears the palette file name and
// leaves the palette as it was; lines whose numbers cannot be read are
// skipped.
void LoadColorPalette(const std::string& fileName);

// One line of a palette text file: the colour (channels scaled back to 8
// bits) and the name as written (maybe empty).
struct TPaletteFileEntry {
  TColor Color = 0;
  std::string Name;
};

// Reads the entries of a palette text file as LoadColorPalette does,
// skipping lines whose numbers cannot be read; false when the file cannot
// be read.
bool ReadPaletteFile(const std::string& fileName, std::vector<TPaletteFileEntry>& entries);

// Registers the palette classes and lets the world of coordinate systems
// reach the palette (idempotent).
void RegisterColorPaletteClasses();

} // namespace kuv
