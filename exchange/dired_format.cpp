// The files of a DireD block byte by byte.
#include "exchange/dired_format.h"

#include "platform/exceptions.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace kuv {

// ---- six-byte reals -------------------------------------------------------

void DoubleToDiredReal(double value, uint8_t* b) {
  // Repacks a double into six bytes: exponent in b[0], then 39 fraction bits from low to high,
  // with the sign in the top bit of b[5]. For -2.5 the exponent is 1024 - 894 = 130 and the
  // fraction is 0.25 * 2^39 = 2^37, which gives the bytes 130, 0, 0, 0, 0, 0xA0.
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const bool negative = (bits >> 63) != 0;
  int64_t exponent = int64_t((bits >> 52) & 0x7FF) - 894;
  // A double has 52 fraction bits and the file keeps 39, so the low 13 are cut off here and used
  // only for rounding.
  uint64_t fraction = (bits & ((uint64_t(1) << 52) - 1)) >> 13;
  const uint64_t dropped = bits & 0x1FFF;
  // 4096 is half of the 13-bit range, so a tie rounds away from zero.
  if (dropped >= 4096) {
    ++fraction;
    // Rounding up a fraction of all ones carries out of the 39 bits. The value is then the next
    // power of two: fraction zero, exponent one higher.
    if (fraction >> 39) {
      fraction = 0;
      ++exponent;
    }
  }
  // Tested after rounding, because the carry may be what pushes the exponent past 255. Infinity
  // and NaN throw as well. Nothing has been written to b at this point.
  if (exponent > 255 || ((bits >> 52) & 0x7FF) == 0x7FF) throw EOverflow("Floating point overflow");
  // Zero and values too small for the format get exponent byte 0 and do not throw.
  b[0] = exponent < 1 ? 0 : static_cast<uint8_t>(exponent);
  b[1] = static_cast<uint8_t>(fraction);
  b[2] = static_cast<uint8_t>(fraction >> 8);
  b[3] = static_cast<uint8_t>(fraction >> 16);
  b[4] = static_cast<uint8_t>(fraction >> 24);
  b[5] = static_cast<uint8_t>(((fraction >> 32) & 0x7F) | (negative ? 0x80 : 0));
}

TDiredRealBytes DoubleToDiredReal(double value) {
  TDiredRealBytes bytes;
  DoubleToDiredReal(value, bytes.data());
  return bytes;
}

// ---- field access ---------------------------------------------------------

namespace {

// Integers are put together byte by byte, lowest first. This works on any host byte order and at
// the odd offsets the records use, such as 47. The unsigned casts keep the top byte from being
// shifted into a sign bit.
int32_t getInt32(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                              (uint32_t(p[3]) << 24));
}
int16_t getInt16(const uint8_t* p) { return static_cast<int16_t>(uint16_t(p[0] | (p[1] << 8))); }
void putInt32(int32_t v, uint8_t* p) {
  const uint32_t u = static_cast<uint32_t>(v);
  p[0] = uint8_t(u);
  p[1] = uint8_t(u >> 8);
  p[2] = uint8_t(u >> 16);
  p[3] = uint8_t(u >> 24);
}
void putInt16(int16_t v, uint8_t* p) {
  const uint16_t u = static_cast<uint16_t>(v);
  p[0] = uint8_t(u);
  p[1] = uint8_t(u >> 8);
}
// Any nonzero byte reads as true, but writing always gives 1, so a flag byte of 255 does not come
// back unchanged.
bool getBool(const uint8_t* p) { return *p != 0; }
void putBool(bool v, uint8_t* p) { *p = v ? 1 : 0; }

} // namespace

// Y comes before X in the file. Each takes six bytes, so a point fills 12 and a rectangle of two
// points 24.
void WriteRecord(const TSour& r, uint8_t* d) {
  DoubleToDiredReal(r.Y, d);
  DoubleToDiredReal(r.X, d + 6);
}

void ReadRecord(const uint8_t* d, TObdelnik& r) {
  ReadRecord(d, r.PH);
  ReadRecord(d + 12, r.LD);
}
void WriteRecord(const TObdelnik& r, uint8_t* d) {
  WriteRecord(r.PH, d);
  WriteRecord(r.LD, d + 12);
}

// A link takes five bytes, four for the number and one for the flag. The steps of 5 and 10 in the
// enclosing records follow from this.
void ReadRecord(const uint8_t* d, TKohoZaco& r) {
  r.Koho = getInt32(d);
  r.Zaruku = getBool(d + 4);
}
void WriteRecord(const TKohoZaco& r, uint8_t* d) {
  putInt32(r.Koho, d);
  putBool(r.Zaruku, d + 4);
}

void ReadRecord(const uint8_t* d, TRukouNohou& r) {
  ReadRecord(d, r.Rukou);
  ReadRecord(d + 5, r.Nohou);
}
void WriteRecord(const TRukouNohou& r, uint8_t* d) {
  WriteRecord(r.Rukou, d);
  WriteRecord(r.Nohou, d + 5);
}

void ReadRecord(const uint8_t* d, TDrziSe& r) {
  ReadRecord(d, r.Levou);
  ReadRecord(d + 10, r.Pravou);
}
void WriteRecord(const TDrziSe& r, uint8_t* d) {
  WriteRecord(r.Levou, d);
  WriteRecord(r.Pravou, d + 10);
}

void ReadRecord(const uint8_t* d, TPolohaSymbolu& r) {
  ReadRecord(d, r.Sour);
  r.UhelKolmice = DiredRealToDouble(d + 12);
}
void WriteRecord(const TPolohaSymbolu& r, uint8_t* d) {
  WriteRecord(r.Sour, d);
  DoubleToDiredReal(r.UhelKolmice, d + 12);
}

// The two partial readers together cover the whole record, so a changed offset needs to be
// corrected only in them and in the writer.
void ReadRecord(const uint8_t* d, TLin& r) {
  ReadLinWithoutRectangle(d, r);
  ReadLinRectangle(d, r.OpsanyObdelnik);
}
// Leaves OpsanyObdelnik untouched, saving the conversion of four reals at bytes 61 to 84 for
// callers that do not need it.
void ReadLinWithoutRectangle(const uint8_t* d, TLin& r) {
  r.Cislo = getInt32(d);
  r.Druh = getInt16(d + 4);
  r.Presnost = d[6];
  r.Atributy = d[7];
  r.Vybrana = getBool(d + 8);
  r.Barva = getInt16(d + 9);
  r.Znacka = getInt16(d + 11);
  r.Symbol = getInt16(d + 13);
  r.Cas = getInt32(d + 15);
  r.PrvniSour = getInt32(d + 19);
  r.PosledniSour = getInt32(d + 23);
  ReadRecord(d + 27, r.DrziSe);
  r.LevaPlocha = getInt32(d + 47);
  r.PravaPlocha = getInt32(d + 51);
  r.Delka = DiredRealToDouble(d + 55);
  ReadRecord(d + 85, r.PolohaSymbolu);
}
// Picks the linking fields out of a full line record. The offsets must stay equal to those in
// ReadLinWithoutRectangle.
void ReadRecord(const uint8_t* d, TLinLinks& r) {
  r.Cislo = getInt32(d);
  r.Atributy = d[7];
  r.PrvniSour = getInt32(d + 19);
  r.PosledniSour = getInt32(d + 23);
  ReadRecord(d + 27, r.DrziSe);
  r.LevaPlocha = getInt32(d + 47);
  r.PravaPlocha = getInt32(d + 51);
}
// d is the start of the whole line record, not of the rectangle within it.
void ReadLinRectangle(const uint8_t* d, TObdelnik& r) { ReadRecord(d + 61, r); }
void ReadLinNumber(const uint8_t* d, int32_t& cislo, uint8_t& atributy) {
  cislo = getInt32(d);
  atributy = d[7];
}
// d must have room for TLin::Size bytes. A real too large for the file format throws halfway,
// leaving the record partly filled.
void WriteRecord(const TLin& r, uint8_t* d) {
  std::memset(d, 0, TLin::Size);
  putInt32(r.Cislo, d);
  putInt16(r.Druh, d + 4);
  d[6] = r.Presnost;
  d[7] = r.Atributy;
  putBool(r.Vybrana, d + 8);
  putInt16(r.Barva, d + 9);
  putInt16(r.Znacka, d + 11);
  putInt16(r.Symbol, d + 13);
  putInt32(r.Cas, d + 15);
  putInt32(r.PrvniSour, d + 19);
  putInt32(r.PosledniSour, d + 23);
  WriteRecord(r.DrziSe, d + 27);
  putInt32(r.LevaPlocha, d + 47);
  putInt32(r.PravaPlocha, d + 51);
  DoubleToDiredReal(r.Delka, d + 55);
  WriteRecord(r.OpsanyObdelnik, d + 61);
  WriteRecord(r.PolohaSymbolu, d + 85);
}

void ReadRecord(const uint8_t* d, TPlocha& r) {
  r.Cislo = getInt32(d);
  r.Druh = getInt16(d + 4);
  // Unlike lines and points, an area has no accuracy byte, so the attributes are at 6 instead of 7
  // and the fields after them sit one byte earlier.
  r.Atributy = d[6];
  r.Vybrana = getBool(d + 7);
  r.Barva = getInt16(d + 8);
  r.Znacka = getInt16(d + 10);
  r.Cas = getInt32(d + 12);
  r.PrvniLinie = getInt32(d + 16);
  r.PosledniLinie = getInt32(d + 20);
  r.MaEnklavu = getBool(d + 24);
  r.CisloOtce = getInt32(d + 25);
  ReadRecord(d + 29, r.Sour);
  ReadRecord(d + 41, r.OpsanyObdelnik);
  r.Vymera = DiredRealToDouble(d + 65);
}
// Takes the father's number straight from a raw area record; the offset must match CisloOtce
// above.
int32_t ReadAreaFather(const uint8_t* d) { return getInt32(d + 25); }
void WriteRecord(const TPlocha& r, uint8_t* d) {
  std::memset(d, 0, TPlocha::Size);
  putInt32(r.Cislo, d);
  putInt16(r.Druh, d + 4);
  d[6] = r.Atributy;
  putBool(r.Vybrana, d + 7);
  putInt16(r.Barva, d + 8);
  putInt16(r.Znacka, d + 10);
  putInt32(r.Cas, d + 12);
  putInt32(r.PrvniLinie, d + 16);
  putInt32(r.PosledniLinie, d + 20);
  putBool(r.MaEnklavu, d + 24);
  putInt32(r.CisloOtce, d + 25);
  WriteRecord(r.Sour, d + 29);
  WriteRecord(r.OpsanyObdelnik, d + 41);
  DoubleToDiredReal(r.Vymera, d + 65);
}

bool IsValidArea(const TPlocha& area) {
  // One of the three bits is enough to rule an area out. The size limit is strict, so an area of
  // exactly 0.001 is not valid either.
  return (area.Atributy & (plNeosetrenaP | plPlochaBezVazby | plZrusenaP)) == 0 &&
         area.Vymera > 0.001;
}

void ReadRecord(const uint8_t* d, TBod& r) {
  r.Cislo = getInt32(d);
  r.Druh = getInt16(d + 4);
  r.Presnost = d[6];
  r.Atributy = d[7];
  r.Vybrana = getBool(d + 8);
  r.Barva = getInt16(d + 9);
  r.Znacka = getInt16(d + 11);
  // Bytes 13 to 16 are skipped when reading; the writer leaves them zero through its memset.
  ReadRecord(d + 17, r.Sour);
  r.Uhel = DiredRealToDouble(d + 29);
}
void WriteRecord(const TBod& r, uint8_t* d) {
  std::memset(d, 0, TBod::Size);
  putInt32(r.Cislo, d);
  putInt16(r.Druh, d + 4);
  d[6] = r.Presnost;
  d[7] = r.Atributy;
  putBool(r.Vybrana, d + 8);
  putInt16(r.Barva, d + 9);
  putInt16(r.Znacka, d + 11);
  WriteRecord(r.Sour, d + 17);
  DoubleToDiredReal(r.Uhel, d + 29);
}

void ReadRecord(const uint8_t* d, TTxt& r) {
  r.Cislo = getInt32(d);
  r.Druh = getInt16(d + 4);
  r.Vybrana = getBool(d + 6);
  // Bytes 7 to 10 are not loaded, and neither is byte 44 between Direction and Slope. A text that
  // is read and written back therefore does not keep what they held.
  r.TextAtrib = d[11];
  r.TextMode = d[12];
  r.DiredFont = d[13];
  ReadRecord(d + 14, r.Sour);
  r.Height = DiredRealToDouble(d + 26);
  r.WidthCoef = DiredRealToDouble(d + 32);
  r.Direction = DiredRealToDouble(d + 38);
  r.Slope = DiredRealToDouble(d + 45);
  r.Distance = DiredRealToDouble(d + 51);
  r.Barva = getInt16(d + 57);
  r.Znacka = getInt16(d + 59);
}
void WriteRecord(const TTxt& r, uint8_t* d) {
  std::memset(d, 0, TTxt::Size);
  putInt32(r.Cislo, d);
  putInt16(r.Druh, d + 4);
  putBool(r.Vybrana, d + 6);
  d[11] = r.TextAtrib;
  d[12] = r.TextMode;
  d[13] = r.DiredFont;
  WriteRecord(r.Sour, d + 14);
  DoubleToDiredReal(r.Height, d + 26);
  DoubleToDiredReal(r.WidthCoef, d + 32);
  DoubleToDiredReal(r.Direction, d + 38);
  // Written as a constant after the memset, since TTxt has no field that the reader fills from
  // this byte.
  d[44] = 1;
  DoubleToDiredReal(r.Slope, d + 45);
  DoubleToDiredReal(r.Distance, d + 51);
  putInt16(r.Barva, d + 57);
  putInt16(r.Znacka, d + 59);
}

// ---- coordinates ----------------------------------------------------------

void DiredFileToModel(int coordinateSystem, const TSour& s, double& x, double& y) {
  // In system 2 the file's Y is the model's x and its X the model's y. Elsewhere both also change
  // sign: Y 700000, X 1000000 becomes x -700000, y -1000000.
  if (coordinateSystem == 2) {
    x = s.Y;
    y = s.X;
  } else {
    x = -s.Y;
    y = -s.X;
  }
}

// The exact inverse of DiredFileToModel. The two must be changed together, or a block would not
// read back to the same place.
TSour DiredModelToFile(int coordinateSystem, double x, double y) {
  TSour s;
  if (coordinateSystem == 2) {
    s.Y = x;
    s.X = y;
  } else {
    s.Y = -x;
    s.X = -y;
  }
  return s;
}

bool IsDiredPointInRange(const TSour& s) {
  // Both limits are included. A NaN fails the comparisons and so counts as out of range.
  return s.Y >= 0 && s.Y <= 2000000 && s.X >= 0 && s.X <= 2000000;
}

// ---- TN.TTX ---------------------------------------------------------------

std::vector<std::string> ParseDiredTextLines(std::string_view bytes) {
  return SplitTextLines(bytes);
}

std::string FormatDiredTextLines(const std::vector<std::string>& lines) {
  std::string out;
  // The last line gets its line end too, and an empty list gives an empty text.
  for (const auto& line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

// ---- INFO.TXT -------------------------------------------------------------

namespace {

// Changes only a to z and leaves bytes above 127 alone, so the result depends on neither locale
// nor code page.
std::string upperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Returns a view into the argument, which must outlive the result. NUL characters are trimmed like
// blanks.
std::string_view trimBlanks(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\0'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Has no exponent letter, so "1E5" is split into the two numbers 1 and 5.
bool numberChar(char c) { return c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9'); }

// A whole text as a number; false when it is not one.
bool parseReal(std::string_view text, double& value) {
  if (text.empty() || text.size() > 64) return false;
  // strtod needs a terminated string, which a view does not guarantee, hence the copy.
  const std::string s(text);
  char* end = nullptr;
  value = std::strtod(s.c_str(), &end);
  // The whole text must be consumed: "1-2" stops at the minus and is refused. value has been
  // overwritten by then, so callers must check the result.
  return end == s.c_str() + s.size() && std::isfinite(value);
}

bool parseInteger(std::string_view text, int& value) {
  // 11 characters is the length of "-2147483648", the longest 32-bit number without leading zeros.
  // On failure value keeps what it had.
  if (text.empty() || text.size() > 11) return false;
  long v = 0;
  size_t i = 0;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    i = 1;
  }
  // A sign alone is not a number.
  if (i == text.size()) return false;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

} // namespace

// Several numbers share a code page, so the way back through DiredCodePageNumber may give another
// one: 1 is read as cpKamenickych and returned as 867. Unknown numbers fall back to cpIBM.
TCodePage DiredCodePageFromNumber(int number) {
  switch (number) {
  case 1:
  case 867:
    return TCodePage::cpKamenickych;
  case 2:
  case 852:
    return TCodePage::cpLatin2;
  case 1250:
    return TCodePage::cpWindows;
  default:
    return TCodePage::cpIBM;
  }
}

int DiredCodePageNumber(TCodePage cp) {
  switch (cp) {
  case TCodePage::cpKamenickych:
    return 867;
  case TCodePage::cpLatin2:
    return 852;
  case TCodePage::cpWindows:
    return 1250;
  default: // ISO 8859-2 has no number of its own in a block
    return 437;
  }
}

TDiredBlockInfo ParseDiredBlockInfo(std::string_view bytes) {
  TDiredBlockInfo info;
  // Lines may come in any order, and unknown names are ignored. When a name is repeated, the later
  // line wins.
  for (const std::string& line : SplitTextLines(bytes)) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = upperAscii(trimBlanks(std::string_view(line).substr(0, eq)));
    // A view into line, valid only within this pass of the loop.
    const std::string_view value = trimBlanks(std::string_view(line).substr(eq + 1));
    if (name == "SOURADNYSYSTEM") {
      // Any value other than this name, compared without regard to case, selects system 1, an
      // empty one included.
      info.CoordinateSystem = upperAscii(value) == "GAUSS-KRUGER" ? 2 : 1;
    } else if (name == "OPSANYOBDELNIKBLOKU") {
      double* targets[4] = {&info.Rectangle.PH.Y, &info.Rectangle.PH.X, &info.Rectangle.LD.Y,
                            &info.Rectangle.LD.X};
      // Cleared first, so that numbers missing from a short line are 0 and not left from an
      // earlier line.
      for (double* t : targets) *t = 0;
      size_t pos = 0;
      for (double* t : targets) {
        while (pos < value.size() && !numberChar(value[pos])) ++pos;
        const size_t start = pos;
        while (pos < value.size() && numberChar(value[pos])) ++pos;
        double v = 0;
        // Reading stops at the first gap. From "700000.5, 1000000; 690000" PH.Y, PH.X and LD.Y are
        // filled, then the empty fourth run fails and LD.X stays 0.
        if (!parseReal(value.substr(start, pos - start), v)) break;
        *t = v;
      }
    } else if (name == "CODEPAGE") {
      int number = 0;
      if (parseInteger(value, number)) {
        // The number is kept even when it is not a known code page; CodePage is then cpIBM. A
        // value that is no integer gives number 0 instead.
        info.CodePageNumber = number;
        info.CodePage = DiredCodePageFromNumber(number);
      } else {
        info.CodePageNumber = 0;
        info.CodePage = TCodePage::cpIBM;
      }
    }
  }
  return info;
}

} // namespace kuv
