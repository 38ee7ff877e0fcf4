// Point symbols: glyphs of stroke fonts named by a symbol code, and the symbol list file
// that gives each font its size, pen and unit.
#include "symbology/point_symbols.h"

#include "drawing/device.h"
#include "drawing/page.h"
#include "geometry/geometry_elements.h"
#include "platform/exceptions.h"
#include "platform/file_io.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "symbology/ansi_text.h"
#include "symbology/symbol_files.h"

namespace kuv {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isSignOrDigit(char c) { return c == '+' || c == '-' || (c >= '0' && c <= '9'); }
bool isNumberChar(char c) { return isSignOrDigit(c) || c == '.'; }

// Reads the run of characters of a kind that starts at the first such
// character from pos on.
std::string run(const std::string& line, size_t& pos, bool (*kind)(char)) {
  while (pos < line.size() && !kind(line[pos])) ++pos;
  // Anything before the run has been passed over: from "mm 2.5" with isNumberChar it reads "2.5".
  // If no such character is left, pos stands at the line's end and the text is empty.
  const size_t from = pos;
  while (pos < line.size() && kind(line[pos])) ++pos;
  return line.substr(from, pos - from);
}

void skipBlanks(const std::string& line, size_t& pos) {
  while (pos < line.size() && isBlank(line[pos])) ++pos;
}

double realOf(const std::string& text) {
  double v = 0;
  return TryStrToFloatText(text, '.', v) ? v : 0;
}

} // namespace

KUV_IMPLEMENT_CLASS(TBGIFontFile, TOwnerElement, "DireDSymbols") {}

// Takes the fields from left to right with one shared position: "3 arrow.chr M 2.5 0.35" gives
// code 3, file arrow.chr, mode 2, height 2.5 and pen 0.35. The file name ends at the first blank,
// so it cannot contain one. The caller owns the entry returned.
TBGIFontFile* CtiRadekSeznamuFontu(const std::string& Radek) {
  size_t pos = 0;
  skipBlanks(Radek, pos);
  if (pos >= Radek.size()) return nullptr;
  int32_t code = 0;
  if (!TryStrToInt32Text(run(Radek, pos, isSignOrDigit), code)) code = 0;
  skipBlanks(Radek, pos);
  const size_t from = pos;
  while (pos < Radek.size() && !isBlank(Radek[pos])) ++pos;
  const std::string file = Radek.substr(from, pos - from);
  skipBlanks(Radek, pos);
  // The unit letter; a line without one goes on with the height.
  uint8_t mode = 0;
  if (pos < Radek.size() && !isNumberChar(Radek[pos])) {
    const char unit = Radek[pos++];
    mode = unit == 'D' || unit == 'd' ? 1 : unit == 'M' || unit == 'm' ? 2 : 0;
  }
  const double height = realOf(run(Radek, pos, isNumberChar));
  const double pen = realOf(run(Radek, pos, isNumberChar));
  // As code 0 is dropped, the list yields no entry for symbol codes below 1000, whose thousands
  // are 0.
  if (code < 1 || height < 0.0001) return nullptr;
  auto* entry = new TBGIFontFile;
  entry->SetName(file);
  entry->FNumber = code;
  entry->FHeigth = height;
  entry->FMode = mode;
  entry->FPenWidth = pen;
  return entry;
}

// --- the symbol font ---------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TBGISymbol, TBGIFont, "DireDSymbols") {}

bool TBGISymbol::NewFontByNumber(int32_t aNumber, const std::string& aFile) {
  OuKej = true;
  // Either match is enough to keep the loaded data. A second entry with the same file therefore
  // reuses it, and FNumber keeps the number it was first loaded for.
  if (!FFont.Bytes().empty() && (aNumber == FNumber || aFile == GetName())) return true;
  uvolniFont();
  // The identity is cleared before loading, so a failed load cannot pass for the old font on the
  // next call.
  FNumber = -1;
  SetName("");
  if (!nactiSoubor(aFile, true)) {
    OuKej = false;
    return false;
  }
  OuKej = true;
  FNumber = aNumber;
  SetName(aFile);
  return true;
}

bool TBGISymbol::pripravFont(bool) { return OuKej && !FFont.Bytes().empty(); }

// --- the library -------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDireDSymbols, TOwnerEntity, "DireDSymbols") {}

TDireDSymbols* TDireDSymbols::CreateAll(const std::string& aFile) {
  auto* library = new TDireDSymbols;
  std::string bytes;
  bool read = false;
  try {
    read = !aFile.empty() && ReadWholeFile(ResolvePath(aFile), bytes);
  } catch (const ENelpa&) {
    read = false;
  }
  // Without a list BGIS and TopText stay null; priprav tests both, so painting and measuring then
  // do nothing.
  if (!read) return library;
  library->BGIS = new TBGISymbol;
  library->BGIS->SetFreeTextInfo(false);
  library->TopText = new TBGIText;
  // priprav later changes TopText alone and relies on BGIS taking its settings from this same
  // object.
  library->BGIS->SetTextInfo(library->TopText);
  library->AddElement(library->BGIS);
  library->AddElement(library->TopText);
  for (const std::string& line : AnsiFileLines(bytes))
    if (TBGIFontFile* entry = CtiRadekSeznamuFontu(line)) library->AddElement(entry);
  return library;
}

void TDireDSymbols::SetDevice(TDevice* Value) {
  FDevice = Value;
  if (BGIS) BGIS->SetDevice(Value);
}

// With duplicate codes the entry met first wins. The result still belongs to the library; null
// means no font for the code.
TBGIFontFile* TDireDSymbols::GetFileCode(int32_t aCode) {
  for (int i = 0; i < Count(); ++i)
    if (auto* entry = As<TBGIFontFile>(At(i)); entry && entry->FNumber == aCode) return entry;
  return nullptr;
}

std::string TDireDSymbols::priprav(double X, double Y, double Uhel, int32_t Znacka,
                                   TBGIFontFile*& entry) {
  entry = nullptr;
  // A glyph above 255 names no character of a stroke font.
  if (!BGIS || !TopText || Znacka < 0 || Znacka % 1000 > 255) return {};
  // The thousands choose the font and the rest the character: 12065 uses entry 12 and character
  // 65, "A".
  entry = GetFileCode(Znacka / 1000);
  if (!entry) return {};
  if (!BGIS->NewFontByNumber(entry->FNumber, SymbolFilePath(entry->GetName()))) return {};
  // These settings are written anew for each glyph, as TopText is shared and would otherwise carry
  // over the previous symbol's values.
  TopText->GetVychoziBod()->SetX(X);
  TopText->GetVychoziBod()->SetY(Y);
  TopText->Vyska = entry->FHeigth;
  TopText->KoefSirky = 1;
  TopText->Smer = Uhel;
  TopText->Sklon = 0;
  TopText->Rozestupy = 0;
  TopText->Atributy = T30;
  TopText->RezimTextu = entry->FMode;
  // Character 0 still makes a string of length one, so an empty result means failure alone.
  const std::string glyph(1, static_cast<char>(Znacka % 1000));
  TopText->SetVeta(glyph);
  return glyph;
}

void TDireDSymbols::nastavPero(TBGIFontFile* entry, const TColor* Barva) {
  TDevice* device = GetDevice();
  TPen* pen = device ? device->GetPen() : nullptr;
  if (!pen) return;
  TPageProjection* projection = device->GetProjection();
  TPen changed = *pen;
  if (Barva) changed.Color = *Barva;
  // Millimetres become metres and then a model length: 0.35 with a virtual scale of 1000 gives
  // 0.35 in the model, which the projection turns into page units. Without a projection the width
  // is 0.
  changed.Width =
      projection
          ? projection->GetPageLengthHoriz1(entry->FPenWidth / 1000 * projection->GetVirtualScale())
          : 0;
  device->SetPen(changed);
}

void TDireDSymbols::PaintSymbol(double X, double Y, double Uhel, TColor Barva, int32_t Znacka) {
  TBGIFontFile* entry = nullptr;
  const std::string glyph = priprav(X, Y, Uhel, Znacka, entry);
  if (glyph.empty()) return;
  // The pen comes after priprav because it needs the entry found there. Unlike in InterpretSymbol,
  // errors from loading or drawing reach the caller.
  nastavPero(entry, &Barva);
  BGIS->PisTextFinal(glyph);
}

void TDireDSymbols::InterpretSymbol(TGeometry* Point2, int32_t Znacka) {
  if (!Point2) return;
  try {
    TBGIFontFile* entry = nullptr;
    const std::string glyph =
        priprav(Point2->GetX(), Point2->GetY(), Point2->GetAngle(), Znacka, entry);
    if (glyph.empty()) return;
    nastavPero(entry, nullptr);
    BGIS->PisTextFinal(glyph);
  } catch (const std::exception&) {
  }
}

void TDireDSymbols::OpsanyKosodelnik(TGeometry* Point2, int32_t Znacka, TDoubleCoord& a,
                                     TDoubleCoord& b, TDoubleCoord& c, TDoubleCoord& d) {
  a = b = c = d = TDoubleCoord{};
  if (!Point2) return;
  try {
    TBGIFontFile* entry = nullptr;
    // Measuring sets no pen, but it does load the font and overwrite TopText as painting does.
    if (priprav(Point2->GetX(), Point2->GetY(), Point2->GetAngle(), Znacka, entry).empty()) return;
    BGIS->OpsanyKosodelnik(a, b, c, d);
  } catch (const std::exception&) {
  }
}

void TDireDSymbols::OpsanyObdelnik(TGeometry* Point2, int32_t Znacka, TDoubleRect& R) {
  R = TDoubleRect{};
  if (!Point2) return;
  try {
    TBGIFontFile* entry = nullptr;
    if (priprav(Point2->GetX(), Point2->GetY(), Point2->GetAngle(), Znacka, entry).empty()) return;
    TDoubleCoord a, b, c, d;
    BGIS->OpsanyKosodelnik(a, b, c, d);
    // Under rotation any corner can be the outermost, so all four are compared.
    R = {std::min({a.X, b.X, c.X, d.X}), std::min({a.Y, b.Y, c.Y, d.Y}),
         std::max({a.X, b.X, c.X, d.X}), std::max({a.Y, b.Y, c.Y, d.Y})};
  } catch (const std::exception&) {
  }
}

} // namespace kuv
