// The colour palette, the colour codes of features and symbols, and the palette text file.
#include "symbology/color_palette.h"

#include "geometry/coordinate_systems.h"
#include "model/class_registry.h"
#include "model/string_utils.h"
#include "platform/code_pages.h"
#include "platform/exceptions.h"
#include "platform/file_io.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "symbology/palette_editor.h"

namespace kuv {

namespace {

// Holds the global palette besides the worlds that adopt it, so that
// destroying a world only detaches the palette (an entity does not consent
// to freeing).
TEntity* paletteHolder = nullptr;
// Null until ensurePalette first runs, and again after the palette is destroyed, so readers have
// to check it.
TColorPalette* globalPalette = nullptr;
std::string paletteFileName;

// Red sits in the low byte: rgb(255, 0, 0) is 0x0000FF.
constexpr TColor rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

// The order matters: after a reset the position is the colour code, so code 0 is white and code 13
// black.
constexpr TColor kDefaultColors[16] = {
    rgb(255, 255, 255), rgb(0, 0, 128),   rgb(0, 128, 0),   rgb(0, 128, 128),
    rgb(128, 0, 0),     rgb(128, 0, 128), rgb(128, 64, 64), rgb(128, 128, 128),
    rgb(0, 0, 255),     rgb(0, 255, 0),   rgb(0, 255, 255), rgb(255, 0, 0),
    rgb(255, 0, 255),   rgb(0, 0, 0),     rgb(255, 255, 0), rgb(192, 192, 192)};

// Creates the holder and the palette together. The other functions change this one object in
// place, so pointers to it survive a reset or a load.
TColorPalette* ensurePalette() {
  if (!globalPalette) {
    paletteHolder = new TEntity;
    globalPalette = new TColorPalette;
    paletteHolder->AddElement(globalPalette);
  }
  return globalPalette;
}

int32_t channelInteger(const std::string& text) {
  int32_t value = 0;
  if (!TryStrToInt32Text(text, value))
    throw EConvertError("'" + text + "' is not a valid integer value");
  return value;
}

// The palette as the world of coordinate systems reaches it.
class TSymbologyWorldPalette : public TWorldPalette {
public:
  TOwnerEntity* ResetColorPalette() override {
    // The qualifier is needed: the bare name would call this method again without end. The reset
    // also creates the palette if there is none, so the pointer returned below is set.
    kuv::ResetColorPalette();
    return globalPalette;
  }
  const TClass* PaletteClass() const override { return &TColorPalette::StaticClass(); }
  const std::string& PaletteFileName() const override { return kuv::PaletteFileName(); }
  void SetPaletteFile(const std::string& fileName, bool load) override {
    SetPaletteFileName(fileName);
    // The name is stored first, since a failed load clears it again. Without load the palette
    // keeps its colours.
    if (load) LoadColorPalette(fileName);
  }
  bool EditColorPalette() override {
    kuv::EditColorPalette();
    return true;
  }
};

// Reads a palette text the way a text file is read number by number: blanks,
// tabs and line ends before a number are skipped, and a number ends at a
// blank, a tab or a line end.
class TPaletteTextReader {
public:
  // Keeps a reference, so the text must outlive the reader.
  explicit TPaletteTextReader(const std::string& text) : FText(text) {}

  bool AtEnd() const { return FPos >= FText.size(); }

  // Line ends count as blanks, so the three numbers of a colour may stand on separate lines. On a
  // word that is not a number it returns false with the position already behind that word.
  bool ReadNumber(int32_t& value) {
    while (!AtEnd() && isSpace(FText[FPos])) ++FPos;
    if (AtEnd()) return false;
    const size_t start = FPos;
    while (!AtEnd() && !isSpace(FText[FPos])) ++FPos;
    return TryStrToInt32Text(std::string_view(FText).substr(start, FPos - start), value);
  }

  // The rest of the line (without the one blank that separates it from the
  // number before), then on to the next line.
  std::string ReadRestOfLine() {
    // Without a further line end the search gives npos, which the minimum turns into the end of
    // the text.
    const size_t end = std::min(FText.find_first_of("\r\n", FPos), FText.size());
    std::string rest = FText.substr(FPos, end - FPos);
    if (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t')) rest.erase(0, 1);
    FPos = end;
    SkipLineEnd();
    return rest;
  }

  void SkipLine() {
    FPos = std::min(FText.find_first_of("\r\n", FPos), FText.size());
    SkipLineEnd();
  }

private:
  static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  void SkipLineEnd() {
    // CR, LF and the pair CR LF each count as one line end.
    if (!AtEnd() && FText[FPos] == '\r') ++FPos;
    if (!AtEnd() && FText[FPos] == '\n') ++FPos;
  }

  const std::string& FText;
  size_t FPos = 0;
};

// A stored channel (the 8-bit value divided by 4) back as 8 bits: 4v, plus 3
// above 128, the low byte kept.
int fileChannel(int32_t stored) {
  // A stored 63 gives 252 plus 3, the full 255, while 32 gives exactly 128 and gets nothing added.
  // A 64 gives 259, of which the low byte 3 remains.
  int64_t c = 4 * int64_t{stored};
  if (c > 128) c += 3;
  return static_cast<int>(c & 0xFF);
}

} // namespace

// --- entries and the palette ---------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TRGB_Color, TIntegerElement, "ColorPalette") {
  using T = TRGB_Color;
  b.Integer<&T::GetR, &T::SetR>("R", TOrdType::otUByte);
  b.Integer<&T::GetG, &T::SetG>("G", TOrdType::otUByte);
  b.Integer<&T::GetB, &T::SetB>("B", TOrdType::otUByte);
  b.String<&T::GetComment, &T::SetComment>("Comment");
}

KUV_IMPLEMENT_CLASS(TColorPalette, TOwnerEntity, "ColorPalette") {
  using T = TColorPalette;
  // There is no getter: each assignment to NextRGBColor or NextColor appends an entry.
  b.String<nullptr, &T::SetNextRGBColor>("NextRGBColor");
  b.Integer<nullptr, &T::SetNextColor>("NextColor");
}

TColorPalette::~TColorPalette() {
  // Forgets only the global palette, so destroying another one has no effect here, and
  // ensurePalette can later build a new one.
  if (globalPalette == this) globalPalette = nullptr;
}

void TColorPalette::AddColorName(TColor aColor, const std::string& aName) {
  auto* entry = new TRGB_Color;
  entry->SetAsInteger(aColor);
  entry->SetName(aName);
  AddElement(entry);
}

TColor TColorPalette::GetColor(int aIndex) {
  // An entry that is not an integer element reads as 0, which is black; PutColor leaves such an
  // entry alone.
  auto* entry = As<TIntegerElement>(Get(aIndex));
  return entry ? entry->GetAsInteger() : 0;
}

void TColorPalette::PutColor(int aIndex, TColor aValue) {
  if (auto* entry = As<TIntegerElement>(Get(aIndex))) entry->SetAsInteger(aValue);
}

// Takes "red,green,blue,name", where the later parts may be missing: "10,20" gives red 10, green
// 20, blue 0 and the name "Color". An empty text adds black. A channel that is not a number throws
// before anything is added.
void TColorPalette::SetNextRGBColor(const std::string& aValue) {
  std::string name = "Color";
  int32_t red = 0, green = 0, blue = 0;
  if (!aValue.empty()) {
    std::string part, rest;
    bool more = SplitAtChar(aValue, ',', part, rest);
    red = channelInteger(part);
    if (more) {
      // Splits a copy, because rest is also an output of the call.
      more = SplitAtChar(std::string(rest), ',', part, rest);
      green = channelInteger(part);
      if (more) {
        more = SplitAtChar(std::string(rest), ',', part, rest);
        blue = channelInteger(part);
        if (more) name = rest;
      }
    }
  }
  // Only the low byte of a channel counts, so 256 becomes 0.
  AddColorName(rgb(red & 0xFF, green & 0xFF, blue & 0xFF), name);
}

void TColorPalette::SetNextColor(int32_t aValue) {
  // The count is taken before the entry is added, so the first one is "Color 0" and the number
  // matches its index.
  AddColorName(aValue, "Color " + std::to_string(Count()));
}

TColorPalette* GlobalColorPalette() { return globalPalette; }

TColor DefaultPaletteColor(int index) {
  return index >= 0 && index < 16 ? kDefaultColors[index] : 0;
}

void ResetColorPalette() {
  TColorPalette* palette = ensurePalette();
  palette->FreeAll();
  for (TColor color : kDefaultColors) palette->SetNextColor(color);
}

// --- colour codes ----------------------------------------------------------------------------

TColor DirectCodeToColor(int16_t code) {
  const auto bits = static_cast<uint16_t>(code);
  if (!(bits & 0x8000)) return 0;
  // A direct code is the negated 15-bit colour, five bits each for red, green and blue. Code
  // -31744 gives 0x7C00, so red is 31 and the others 0. The mask turns 0x8000 into 0, black.
  const auto word = static_cast<uint16_t>((0x10000 - bits) & 0x7FFF);
  // 31 is mapped to 255 because 31 times 8 would give only 248, and full brightness would be lost.
  auto channel = [](int five) { return five == 31 ? 255 : five * 8; };
  return rgb(channel((word >> 10) & 31), channel((word >> 5) & 31), channel(word & 31));
}

int16_t ColorToDirectCode(TColor color) {
  // The low three bits of a channel are dropped, so 100 becomes 12 and comes back as 96.
  const int red = (color & 0xFF) >> 3, green = ((color >> 8) & 0xFF) >> 3,
            blue = ((color >> 16) & 0xFF) >> 3;
  const int word = red * 1024 + green * 32 + blue;
  // The negation of 0 would be 0, a palette index; 0x8000 is black too.
  if (word == 0) return static_cast<int16_t>(0x8000);
  // The word is 1 to 0x7FFF here, so the result is always negative and cannot be taken for a
  // palette index.
  return static_cast<int16_t>(static_cast<uint16_t>(0x10000 - word));
}

TColor ColorCodeToColor(int16_t code) {
  if (code < 0) return DirectCodeToColor(code);
  // An index beyond the palette, or any index while there is no palette, gives black.
  if (!globalPalette || code >= globalPalette->Count()) return 0;
  auto* entry = As<TIntegerElement>(globalPalette->Get(code));
  return entry ? entry->GetAsInteger() : 0;
}

int16_t ColorCodeToDirectCode(int16_t code) {
  // A palette index is resolved with the colours of the moment, so the result no longer follows
  // later palette changes.
  return code < 0 ? code : ColorToDirectCode(ColorCodeToColor(code));
}

// --- the palette file --------------------------------------------------------------------------

const std::string& PaletteFileName() { return paletteFileName; }
void SetPaletteFileName(const std::string& fileName) { paletteFileName = fileName; }

// False means only that the file could not be read. A file without a single usable line returns
// true with no entries.
bool ReadPaletteFile(const std::string& fileName, std::vector<TPaletteFileEntry>& entries) {
  entries.clear();
  std::string bytes;
  bool read = false;
  try {
    read = ReadWholeFile(ResolvePath(fileName), bytes);
  } catch (const ENelpa&) {
    read = false;
  }
  if (!read) return false;
  const std::string text = DecodeTextFileBytes(bytes);
  TPaletteTextReader reader(text);
  while (!reader.AtEnd()) {
    int32_t red = 0, green = 0, blue = 0;
    if (!reader.ReadNumber(red) || !reader.ReadNumber(green) || !reader.ReadNumber(blue)) {
      // The rest of the line is passed over and reading goes on, so headings or remarks do not end
      // the load.
      reader.SkipLine();
      continue;
    }
    std::string name = reader.ReadRestOfLine();
    // The line "63 0 0 Red" becomes pure red with the name "Red".
    entries.push_back({rgb(fileChannel(red), fileChannel(green), fileChannel(blue)), name});
  }
  return true;
}

void LoadColorPalette(const std::string& fileName) {
  if (fileName.empty()) return;
  std::vector<TPaletteFileEntry> entries;
  if (!ReadPaletteFile(fileName, entries)) {
    // A failed load forgets the file name but leaves the present colours as they are, since the
    // palette is emptied only after a successful read.
    paletteFileName.clear();
    return;
  }
  TColorPalette* palette = ensurePalette();
  palette->FreeAll();
  for (const TPaletteFileEntry& entry : entries)
    palette->AddColorName(
        entry.Color, entry.Name.empty() ? "Color " + std::to_string(palette->Count()) : entry.Name);
}

void RegisterColorPaletteClasses() {
  // Static because its address is handed to InstallWorldPalette and must stay valid after this
  // function returns.
  static TSymbologyWorldPalette worldPalette;
  static bool done = false;
  // Further calls do nothing, so the classes are registered once.
  if (done) return;
  done = true;
  RegisterElementClass(&TRGB_Color::StaticClass());
  RegisterElementClass(&TColorPalette::StaticClass());
  InstallWorldPalette(&worldPalette);
}

} // namespace kuv
