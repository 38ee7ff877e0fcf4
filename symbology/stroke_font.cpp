// Stroke fonts: loading a font file, measuring and drawing texts as pen strokes, the size
// units, and the text styles of the styles file.
#include "symbology/stroke_font.h"

#include "drawing/device.h"
#include "drawing/page.h"
#include "model/messages.h"
#include "model/string_utils.h"
#include "platform/exceptions.h"
#include "platform/file_io.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/ui_service.h"
#include "symbology/ansi_text.h"
#include "symbology/symbol_files.h"

#include <cmath>
#include <new>
#include <numbers>

namespace kuv {

namespace {

// A typographic point on paper, in metres.
constexpr double kBod = 0.000376;
// nactiSoubor cuts these bytes off, so the offsets in TStrokeFontData count from the byte that
// follows them.
constexpr size_t kHlavicka = 128;     // the bytes before the font data
constexpr size_t kTabulky = 16;       // the font data's header before its tables
constexpr int32_t kChybaOtevreni = 2; // a font file cannot be opened
constexpr int32_t kChybaPameti = 3;   // no memory for the font data
constexpr int32_t kChybaVysky = 4;    // capital height 0

// A 7-bit two's-complement number.
int32_t sedmiBitove(uint8_t b) {
  const int32_t v = b & 0x7F;
  // Bit 6 is the sign: 0x3F gives 63, 0x40 gives 64 - 128 = -64 and 0x7F gives -1. Bit 7 is masked
  // off first, as it does not belong to the number.
  return v & 0x40 ? v - 128 : v;
}

// Cuts control characters as well as spaces. The casts in the loops keep bytes above 127 from
// counting as negative and being cut too.
std::string trimmed(std::string_view text) {
  size_t from = 0, to = text.size();
  while (from < to && static_cast<unsigned char>(text[from]) <= ' ') ++from;
  while (to > from && static_cast<unsigned char>(text[to - 1]) <= ' ') --to;
  return std::string(text.substr(from, to - from));
}

// Changes only the letters a to z; accented letters pass unchanged, which is enough for the
// section and key names compared here.
std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

void postToLog(const std::string& text) {
  auto* message = new TNelpaTextMessage;
  message->SetMessage(tm_AddToProtocol);
  message->SetText(text);
  message->Post();
}

} // namespace

double StupneNaRadiany(double Stupne) {
  // fmod keeps the sign of its argument, so the result is lifted into one positive turn below: -90
  // gives first -pi/2 and then 3*pi/2, while 450 gives pi/2.
  double r = std::fmod(Stupne * std::numbers::pi / 180, 2 * std::numbers::pi);
  // An infinite or undefined angle becomes 0 so that it cannot spread into the coordinates.
  if (!std::isfinite(r)) return 0;
  if (r < 0) r += 2 * std::numbers::pi;
  return r;
}

// --- font data ---------------------------------------------------------------------------------

int32_t TStrokeFontData::glyphIndex(uint8_t code) const {
  // The tables start at the font's first character: with First() 32 the code 65 has index 33.
  // Codes outside the font give -1.
  const int32_t index = static_cast<int32_t>(code) - First();
  if (index < 0 || index >= Count()) return -1;
  // The offset entry must lie wholly within the data.
  if (kTabulky + 2 * static_cast<size_t>(index) + 2 > FData.size()) return -1;
  return index;
}

int64_t TStrokeFontData::GlyphStart(uint8_t code) const {
  const int32_t index = glyphIndex(code);
  if (index < 0) return -1;
  const size_t entry = kTabulky + 2 * static_cast<size_t>(index);
  // The entry is two bytes, low byte first, and counts from the start of the strokes: bytes 0x10
  // 0x02 mean 0x0210 = 528.
  const uint64_t start = StrokesOffset() + (byteAt(entry) | (byteAt(entry + 1) << 8));
  // A start beyond the data is turned into -1, which NextStroke takes as a glyph without strokes.
  return start < FData.size() ? static_cast<int64_t>(start) : -1;
}

int32_t TStrokeFontData::AdvanceWidth(uint8_t code) const {
  const int32_t index = glyphIndex(code);
  if (index < 0) return 0;
  // The widths are single bytes in font units and lie right behind the offset table, which takes
  // two bytes for each character.
  return static_cast<int32_t>(byteAt(kTabulky + 2 * static_cast<size_t>(Count()) + index));
}

bool TStrokeFontData::NextStroke(int64_t& pos, TStroke& stroke) const {
  // Accepts the -1 of GlyphStart and stops at the end of the data, so a glyph without an end mark
  // cannot be read past it.
  if (pos < 0 || static_cast<uint64_t>(pos) + 2 > FData.size()) return false;
  const auto b1 = static_cast<uint8_t>(FData[static_cast<size_t>(pos)]);
  const auto b2 = static_cast<uint8_t>(FData[static_cast<size_t>(pos) + 1]);
  // Two zero bytes end the glyph. A move to the origin can still be stored as 0x80 0x00, since bit
  // 7 of the first byte is ignored.
  if (b1 == 0 && b2 == 0) return false;
  pos += 2;
  stroke.X = sedmiBitove(b1);
  stroke.Y = sedmiBitove(b2);
  // Bit 7 of the second byte tells a drawn line from a move with the pen up.
  stroke.Draw = (b2 & 0x80) != 0;
  return true;
}

// --- text styles -------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TStrokeTextStyle, TOwnerElement, "BGIFont") {}

KUV_IMPLEMENT_CLASS(TTextStyles, TOwnerEntity, "BGIFont") {
  using T = TTextStyles;
  b.String<nullptr, &T::SetFileName>("FileName");
}

void TTextStyles::SetFileName(const std::string& value) {
  FFileName = value;
  // The old styles go before the new file is read, so an empty name or an unreadable file leaves
  // the list empty, without a message.
  FreeAll();
  if (value.empty()) return;
  std::string bytes;
  try {
    if (!ReadWholeFile(ResolvePath(value), bytes)) return;
  } catch (const ENelpa&) {
    return;
  }
  load(bytes);
}

// Reads the file line by line. A line without an equals sign is a section mark, and the others set
// a field of the style that is open. A style belongs to the list only from its [END] on; until
// then it is owned here.
void TTextStyles::load(const std::string& bytes) {
  TStrokeTextStyle* open = nullptr;
  const std::vector<std::string> lines = AnsiFileLines(bytes);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const size_t eq = line.find('=');
    if (eq == std::string::npos) {
      const std::string section = upper(trimmed(line));
      if (section == "[STYL]") {
        // A new section before [END] drops the unfinished style.
        delete open;
        open = new TStrokeTextStyle;
      } else if (section == "[END]" && open) {
        AddElement(open);
        open = nullptr;
      }
      continue;
    }
    // Assignments outside a section have no style to go to and are ignored.
    if (!open) continue;
    const std::string name = upper(trimmed(std::string_view(line).substr(0, eq)));
    const std::string value = trimmed(std::string_view(line).substr(eq + 1));
    // Stores a whole number in the field. Text that is not one leaves the field's previous value,
    // and the line, counted from 1, is reported to the log.
    auto integer = [&](auto& field) {
      int32_t v = 0;
      if (!TryStrToInt32Text(value, v)) {
        postToLog("Styl textu v souboru " + FFileName + ", řádek " + std::to_string(i + 1) +
                  " vynechán: " + name + " není celé číslo (" + value + ")");
        return;
      }
      field = static_cast<std::remove_reference_t<decltype(field)>>(v);
    };
    if (name == "NAZEV") {
      open->SetName(value);
    } else if (name == "DRUH") {
      integer(open->Druh);
    } else if (name == "REZIM") {
      const std::string mode = upper(value);
      // S gives mode 0, M gives mode 2 and any other text mode 1; prevod turns these into points,
      // millimetres and metres.
      open->RezimTextu = mode == "S" ? 0 : mode == "M" ? 2 : 1;
    } else if (name == "FONT") {
      integer(open->Font);
    } else if (name == "VYSKA") {
      open->Vyska = StrToFloatAnySep(value);
    } else if (name == "SIRKA") {
      open->KoefSirky = StrToFloatAnySep(value);
    } else if (name == "SKLON") {
      open->Sklon = StrToFloatAnySep(value);
    } else if (name == "ROZESTUPY") {
      open->Rozestupy = StrToFloatAnySep(value);
    } else if (name == "BARVA") {
      integer(open->Barva);
    } else if (name == "DRUHCARY") {
      integer(open->DruhCary);
    } else if (name == "SILAPERA") {
      open->SilaPera = StrToFloatAnySep(value);
    }
  }
  // A style still open at the end of the file had no [END] and is discarded; otherwise the pointer
  // is null here.
  delete open;
}

// The list is searched in file order, so of two styles with the same code the first one counts.
TStrokeTextStyle* TTextStyles::GetStyleOfCode(int32_t aValue) {
  for (int i = 0; i < Count(); ++i)
    if (auto* style = As<TStrokeTextStyle>(At(i)); style && style->Druh == aValue) return style;
  return nullptr;
}

// --- font files --------------------------------------------------------------------------------

namespace {

const char* const kFontNames[] = {"Bold", "Euro", "Goth", "Lcom", "Litt",
                                  "Sans", "Scri", "Simp", "Trip", "Tscr"};

} // namespace

uint8_t FontSouborNaTyp(const std::string& Name) {
  for (uint8_t i = 0; i < std::size(kFontNames); ++i)
    if (Name == kFontNames[i]) return static_cast<uint8_t>(i + 1);
  // Other names starting with FONT give 99; what is left falls back to 8, the number of "Simp".
  return Name.compare(0, 4, "FONT") == 0 ? 99 : 8;
}

std::string FontFileName(uint8_t Typ, TCodePage KodJazyka) {
  // A type outside 1 to 10, such as the 99 from FontSouborNaTyp, uses the file of "Simp". Type 3
  // with cpLatin2 gives "Goth.LVF".
  const std::string base = Typ >= 1 && Typ <= 10 ? kFontNames[Typ - 1] : "Simp";
  switch (KodJazyka) {
  case TCodePage::cpIBM:
    return base + ".CHR";
  case TCodePage::cpLatin2:
    return base + ".LVF";
  default:
    return base + ".KVF";
  }
}

// --- the font ----------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TBGIFont, TOwnerElement, "BGIFont") {}

TBGIFont::TBGIFont() {
  FTextStyles = new TTextStyles;
  FTextStyles->SetFileName(SymbolFilePath("Styly.txt"));
}

TBGIFont::~TBGIFont() {
  delete FTextStyles;
  // The text description is freed only when the flag says that the font owns it.
  if (FFreeTextInfo) delete FTextInfo.Get();
}

void TBGIFont::SetDevice(TDevice* aDevice) { Device = aDevice; }

void TBGIFont::Chyba(int32_t Jaka, const std::string& Dodatek) {
  switch (Jaka) {
  case kChybaOtevreni:
    // Measuring and drawing try a missing font again and again, so the flag keeps the message from
    // appearing each time.
    if (FChybaFontu) return;
    FChybaFontu = true;
    UI().ShowError("Nelze otevřít soubor vektorového fontu: " + Dodatek);
    break;
  case kChybaPameti:
    UI().ShowError("Nedostatečná velikost paměti");
    break;
  case kChybaVysky:
    UI().ShowError("Chyba v načtení vektorového fontu " + Dodatek);
    break;
  default:
    break;
  }
}

void TBGIFont::uvolniFont() {
  FFont.Clear();
  OuKej = false;
}

// Reads the file into FFont and returns false on failure. A file that cannot be read or a lack of
// memory is shown to the user; a file that is too short or has a wrong signature is refused
// silently.
bool TBGIFont::nactiSoubor(const std::string& path, bool testSignature) {
  std::string bytes;
  bool read = false;
  try {
    read = ReadWholeFile(ResolvePath(path), bytes);
  } catch (const std::bad_alloc&) {
    Chyba(kChybaPameti, "");
    return false;
  } catch (const ENelpa&) {
    read = false;
  }
  // Both a false result and an exception of the reader end in the same message.
  if (!read) {
    Chyba(kChybaOtevreni, path);
    return false;
  }
  // A file shorter than its header is no font.
  if (bytes.size() < kHlavicka) return false;
  if (testSignature && bytes.compare(0, 4, std::string("PK\x08\x08", 4)) != 0) return false;
  try {
    FFont.Assign(bytes.substr(kHlavicka));
  } catch (const std::bad_alloc&) {
    Chyba(kChybaPameti, "");
    return false;
  }
  return true;
}

bool TBGIFont::NovyFontJmenem(const std::string& NazevFontu) {
  OuKej = true;
  if (NazevFontu == FJmenoSouboru && !FFont.Bytes().empty()) return true;
  uvolniFont();
  // The name is cleared before loading, so a failed attempt is not remembered as the loaded font.
  FJmenoSouboru.clear();
  if (!nactiSoubor(NazevFontu, true)) {
    OuKej = false;
    return false;
  }
  OuKej = true;
  FJmenoSouboru = NazevFontu;
  return true;
}

bool TBGIFont::NovyFont(uint8_t TypFontu, TCodePage KodJazyka) {
  OuKej = true;
  // The same font is not read again, but empty data forces a new attempt after a failure.
  if (TypFontu == AktualniFont && KodJazyka == AktualniKod && !FFont.Bytes().empty()) return true;
  // The old font is released before the new file is read, so a failure leaves no font at all and
  // OuKej false.
  uvolniFont();
  if (!nactiSoubor(ExpandProgramPath(FontFileName(TypFontu, KodJazyka)), false)) {
    OuKej = false;
    return false;
  }
  OuKej = true;
  AktualniFont = TypFontu;
  AktualniKod = KodJazyka;
  // The text description follows the loaded font; otherwise pripravFont would see a difference and
  // load again.
  if (TBGIText* info = GetTextInfo()) info->Font = TypFontu;
  return true;
}

// Makes sure that the font the text asks for is loaded. A different code page leads to a reload
// only for drawing, so measuring may use the widths of the code page already in memory.
bool TBGIFont::pripravFont(bool kresleni) {
  TBGIText* info = GetTextInfo();
  if (!info) return false;
  if (!OuKej || FFont.Bytes().empty() || info->Font != AktualniFont ||
      (kresleni && info->FCodePage != AktualniKod))
    return NovyFont(info->Font, info->FCodePage);
  return true;
}

double TBGIFont::Meritko() {
  TDevice* device = GetDevice();
  TPageProjection* projection = device ? device->GetProjection() : nullptr;
  return projection ? projection->GetScale() : 0;
}

double TBGIFont::virtualniMeritko() {
  TDevice* device = GetDevice();
  TPageProjection* projection = device ? device->GetProjection() : nullptr;
  // Without a projection this falls back to 5000, whereas Meritko gives 0, so sizes in millimetres
  // still work there and sizes in points become 0.
  return projection ? projection->GetVirtualScale() : 5000;
}

int32_t TBGIFont::pixelyHoriz(double metry) {
  TDevice* device = GetDevice();
  TPageProjection* projection = device ? device->GetProjection() : nullptr;
  return projection ? projection->GetPageLengthHoriz1(metry) : 0;
}

double TBGIFont::BodyNaMetry(double Body) { return Body * kBod * Meritko(); }

double TBGIFont::MetryNaBody(double Metry) {
  const double d = kBod * Meritko();
  // With no projection the divisor is 0, and the result is 0 instead of infinity.
  return d != 0 ? Metry / d : 0;
}

// Takes millimetres on paper at the virtual scale: 2 at 5000 are 0.002 * 5000 = 10 metres.
double TBGIFont::MeritkoNaMetry(double Mer) { return Mer / 1000 * virtualniMeritko(); }

double TBGIFont::MetryNaMeritko(double Metry) {
  const double vs = virtualniMeritko();
  return vs != 0 ? Metry * 1000 / vs : 0;
}

double TBGIFont::PrevedBodyNaKoef() {
  TBGIText* info = GetTextInfo();
  if (FFont.Cap() == 0) {
    Chyba(kChybaVysky, "");
    return 0;
  }
  // Gives metres per font unit for a height in points, whatever the size mode of the text is.
  return info ? BodyNaMetry(info->Vyska) / FFont.Cap() : 0;
}

namespace {

// The row of the size-mode table a T30 text follows.
int radekT30(uint8_t rezim) { return rezim == 0 ? 0 : rezim == 2 ? 2 : 1; }

} // namespace

// Turns a size into metres by its mode: row 0 reads it as points, row 2 as millimetres at the
// virtual scale, and any other row as metres already.
double TBGIFont::prevod(int radek, double hodnota) {
  switch (radek) {
  case 0:
    return BodyNaMetry(hodnota);
  case 2:
    return MeritkoNaMetry(hodnota);
  default:
    return hodnota;
  }
}

double TBGIFont::VratKoefVysky() {
  TBGIText* info = GetTextInfo();
  if (FFont.Cap() == 0) {
    Chyba(kChybaVysky, "");
    return 0;
  }
  // The height in metres is divided by the capital height in font units, giving the factor by
  // which stroke coordinates are multiplied.
  return info ? prevod(radekT30(info->RezimTextu), info->Vyska) / FFont.Cap() : 0;
}

double TBGIFont::VratRozestupy() {
  TBGIText* info = GetTextInfo();
  if (FFont.Cap() == 0) {
    Chyba(kChybaVysky, "");
    return 0;
  }
  return info ? prevod(radekT30(info->RezimTextu), info->Rozestupy) : 0;
}

// Computes the metres per font unit across (kx) and up (ky) and the gap between characters in
// metres (s). The font must be loaded first, as its capital height is the divisor. All three are 0
// when the result is false.
bool TBGIFont::meritka(double& kx, double& ky, double& s) {
  kx = ky = s = 0;
  TBGIText* info = GetTextInfo();
  if (!info) return false;
  const bool t30 = (info->Atributy & T30) != 0;
  if (!t30 && info->RezimTextu == 1) {
    // The height is already metres per font unit.
    ky = info->Vyska;
    s = info->Rozestupy;
  } else {
    if (FFont.Cap() == 0) {
      Chyba(kChybaVysky, "");
      return false;
    }
    // Texts without T30 reach this line only with a mode other than 1, and their sizes are always
    // points.
    const int radek = t30 ? radekT30(info->RezimTextu) : 0;
    ky = prevod(radek, info->Vyska) / FFont.Cap();
    s = prevod(radek, info->Rozestupy);
  }
  // A T30 text in mode 1 with height 8 and capital height 40 has ky = 0.2; with KoefSirky 0.5, kx
  // is 0.1.
  kx = ky * info->KoefSirky;
  return true;
}

// Follows the same cases as meritka, so the measured height agrees with the drawn one. Only the
// last case needs the font, because there the height is stored per font unit.
double TBGIFont::VyskaTextuVMetrech() {
  TBGIText* info = GetTextInfo();
  if (!info) return 0;
  if (info->Atributy & T30) return prevod(radekT30(info->RezimTextu), info->Vyska);
  if (info->RezimTextu != 1) return BodyNaMetry(info->Vyska);
  if (!pripravFont(false)) return 0;
  return info->Vyska * FFont.Cap();
}

int32_t TBGIFont::ZaklSirkaTextu(std::string_view T) {
  if (!pripravFont(false)) return 0;
  int32_t sum = 0;
  // Each byte is one character; a code that the font lacks adds 0.
  for (char c : T) sum += FFont.AdvanceWidth(static_cast<uint8_t>(c));
  return sum;
}

double TBGIFont::SirkaTextu(std::string_view T) {
  if (T.empty()) return 0;
  // This call also loads the font, so it must come before meritka, which divides by the capital
  // height.
  const int32_t W = ZaklSirkaTextu(T);
  if (!OuKej) return 0;
  double kx, ky, s;
  if (!meritka(kx, ky, s)) return 0;
  // Gaps stand only between characters: three characters of 60 units together, with kx 0.1 and s
  // 0.5, measure 6 + 2 * 0.5 = 7 metres.
  return W * kx + static_cast<double>(T.size() - 1) * s;
}

// Draws the text from its starting point with the current pen. It loads nothing itself: without a
// font prepared by pripravFont it returns and draws nothing.
void TBGIFont::PisTextFinal(std::string_view TextString) {
  TBGIText* info = GetTextInfo();
  TDevice* device = GetDevice();
  if (!info || !device || !OuKej || FFont.Bytes().empty() || TextString.empty()) return;
  double kx, ky, s;
  if (!meritka(kx, ky, s)) return;
  TCoordinate* start = info->GetVychoziBod();
  double ox = start->GetX(), oy = start->GetY();
  double px = ox, py = oy;
  const double smer = info->Smer;
  const double cosSmer = std::cos(smer), sinSmer = std::sin(smer);
  // The tangent of the slant, that is the shift to the right for each metre of height.
  const double skos = info->Sklon != 0 ? std::sin(info->Sklon) / std::cos(info->Sklon) : 0;
  device->MoveTo(ox, oy);
  TStrokeFontData::TStroke stroke{};
  for (char c : TextString) {
    int64_t pos = FFont.GlyphStart(static_cast<uint8_t>(c));
    while (FFont.NextStroke(pos, stroke)) {
      double x = stroke.X * kx;
      const double y = stroke.Y * ky;
      // The slant is applied before the rotation, so the letters lean relative to their own
      // baseline and not to the map axes.
      x += y * skos;
      if (smer == 0) {
        px = ox + x;
        py = oy + y;
      } else {
        px = ox + x * cosSmer - y * sinSmer;
        py = oy + x * sinSmer + y * cosSmer;
      }
      if (stroke.Draw)
        device->LineTo(px, py);
      else
        device->MoveTo(px, py);
    }
    // The next character starts from the last point reached, not from AdvanceWidth, so a glyph has
    // to end with a move to its right edge. A character without strokes leaves that point where it
    // was and adds only the gap.
    ox = px + s * cosSmer;
    oy = py + s * sinSmer;
  }
}

// Copies the style of this kind into the text description and sets the pen width Sila. Without a
// description or a matching style nothing changes.
void TBGIFont::NastavInfoPodleDruhu(int32_t ADruh) {
  TBGIText* info = GetTextInfo();
  TStrokeTextStyle* style = FTextStyles->GetStyleOfCode(ADruh);
  if (!info || !style) return;
  info->RezimTextu = style->RezimTextu;
  info->Font = style->Font;
  info->Vyska = style->Vyska;
  info->KoefSirky = style->KoefSirky;
  // The styles file gives the slant in degrees, while the text description keeps radians.
  info->Sklon = StupneNaRadiany(style->Sklon);
  info->Rozestupy = style->Rozestupy;
  info->Barva = static_cast<int16_t>(style->Barva);
  info->Znacka = static_cast<int16_t>(style->DruhCary);
  // The pen is given in millimetres on paper: 0.5 at virtual scale 5000 is 2.5 metres, which the
  // projection then turns into pixels.
  Sila = pixelyHoriz(style->SilaPera / 1000 * virtualniMeritko());
}

void TBGIFont::ZobrazText(bool) {
  TBGIText* info = GetTextInfo();
  if (!info) return;
  // A text whose kind has a style takes the style's pen; any other text
  // (its kind without a style among them) a tenth of its height.
  int32_t width;
  if (FTextStyles->GetStyleOfCode(info->Druh) && (info->Atributy & T30) &&
      !(info->Atributy & txtZmena)) {
    Sila = 0;
    // This overwrites the font, sizes and colour of the description with the style's, so it has to
    // precede pripravFont below.
    NastavInfoPodleDruhu(info->Druh);
    width = Sila;
  } else {
    width = pixelyHoriz(VyskaTextuVMetrech() / 10);
  }
  TDevice* device = GetDevice();
  if (device)
    if (TPen* pen = device->GetPen()) {
      // A copy of the device's pen is changed, so its colour, style and mode stay as the caller
      // set them.
      TPen changed = *pen;
      changed.Width = width;
      device->SetPen(changed);
    }
  // The font is checked last and with its code page, since the measuring above may have accepted a
  // font of another one.
  if (pripravFont(true)) PisTextFinal(info->GetVeta());
}

// Gives the corners of the slanted and rotated text: a and b are the start and end of the
// baseline, c and d the points above them. Parts of letters below the baseline lie outside.
void TBGIFont::OpsanyKosodelnik(TDoubleCoord& a, TDoubleCoord& b, TDoubleCoord& c,
                                TDoubleCoord& d) {
  TBGIText* info = GetTextInfo();
  if (!info) {
    a = b = c = d = TDoubleCoord{};
    return;
  }
  TCoordinate* start = info->GetVychoziBod();
  a = {start->GetX(), start->GetY()};
  const double w = SirkaTextu(info->GetVeta());
  const double h = VyskaTextuVMetrech();
  const double skos = info->Sklon != 0 ? std::sin(info->Sklon) / std::cos(info->Sklon) : 0;
  const double cosSmer = std::cos(info->Smer), sinSmer = std::sin(info->Smer);
  auto place = [&](double x, double y) {
    // Slant first and rotation second, as in PisTextFinal. With width 10, height 2, tangent 0.5
    // and no rotation, c is a + (1, 2) and d is a + (11, 2).
    x += y * skos;
    return TDoubleCoord{a.X + x * cosSmer - y * sinSmer, a.Y + x * sinSmer + y * cosSmer};
  };
  b = place(w, 0);
  c = place(0, h);
  d = place(w, h);
}

void TBGIFont::CalculateOpsanyObdelnik() {
  TBGIText* info = GetTextInfo();
  if (!info) return;
  TDoubleCoord a, b, c, d;
  OpsanyKosodelnik(a, b, c, d);
  TRectangle* rect = info->GetRect();
  rect->Reset();
  // Slant and rotation can push any corner to the outside, so all four are needed for the extent.
  for (const TDoubleCoord& p : {a, b, c, d}) rect->UpdateByXY(p.X, p.Y);
}

void TBGIFont::NastavVychoziBod(double X, double Y) {
  if (TBGIText* info = GetTextInfo()) {
    info->GetVychoziBod()->SetX(X);
    info->GetVychoziBod()->SetY(Y);
  }
}

void TBGIFont::NastavText(const std::string& Text) {
  // Glyphs are looked up by single bytes, so the text is converted from UTF-8 before it is stored.
  if (TBGIText* info = GetTextInfo()) info->SetVeta(Utf8ToAnsiBytes(Text));
}

void TBGIFont::NastavSmerTextu(double Stupne) {
  if (TBGIText* info = GetTextInfo()) info->Smer = StupneNaRadiany(Stupne);
}

void TBGIFont::NastavSklonTextu(double Stupne) {
  if (TBGIText* info = GetTextInfo()) info->Sklon = StupneNaRadiany(Stupne);
}

void TBGIFont::NastavVyskuTextu(double Vyska) {
  if (TBGIText* info = GetTextInfo())
    info->Vyska = OuKej && !FFont.Bytes().empty() && FFont.Cap() != 0 ? Vyska : 1;
}

void TBGIFont::NastavVyskuTextuVMetrech(double Metry) {
  TBGIText* info = GetTextInfo();
  if (!info) return;
  if (!OuKej || FFont.Bytes().empty()) {
    info->Vyska = 1;
    return;
  }
  // The metres are converted back into the unit of the current size mode, so NastavRezimTextu has
  // to be called before this method. In mode 0 without a projection the stored height is 0.
  switch (info->RezimTextu) {
  case 0:
    info->Vyska = MetryNaBody(Metry);
    break;
  case 2:
    info->Vyska = MetryNaMeritko(Metry);
    break;
  default:
    info->Vyska = Metry;
    break;
  }
}

void TBGIFont::NastavRozestupy(double Rozestupy) {
  if (TBGIText* info = GetTextInfo()) info->Rozestupy = Rozestupy;
}

void TBGIFont::NastavBarvu(int16_t Barva) {
  if (TBGIText* info = GetTextInfo()) info->Barva = Barva;
}

void TBGIFont::NastavDruhCary(int16_t DruhCary) {
  if (TBGIText* info = GetTextInfo()) info->Znacka = DruhCary;
}

void TBGIFont::NastavRezimTextu(uint8_t Rezim) {
  if (TBGIText* info = GetTextInfo()) info->RezimTextu = Rezim;
}

const uint8_t* TBGIFont::VratVektory() const {
  const std::string& data = FFont.Bytes();
  const uint32_t offset = FFont.StrokesOffset();
  // The pointer leads into the font's own data, so it must not be used after another font is
  // loaded or this one is released. Null means that the data end before the strokes.
  return offset < data.size() ? reinterpret_cast<const uint8_t*>(data.data()) + offset : nullptr;
}

} // namespace kuv
