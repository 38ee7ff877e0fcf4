// The files of a DireD block byte by byte: the six-byte reals, the records of TN.CRD, TN.LIN,
// TN.ARE, TN.PNT and TN.TBX, the text lines of TN.TTX and the keys of INFO.TXT.
#pragma once

#include "platform/code_pages.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace kuv {

// ---- six-byte reals -------------------------------------------------------

using TDiredRealBytes = std::array<uint8_t, 6>;

// The value of a six-byte real; exponent byte 0 is 0 whatever the rest holds.
// Inline: every vertex of a block is two of them.
inline double DiredRealToDouble(const uint8_t* b) {
  if (b[0] == 0) return 0.0;
  const uint64_t fraction = (uint64_t(b[5] & 0x7F) << 32) | (uint64_t(b[4]) << 24) |
                            (uint64_t(b[3]) << 16) | (uint64_t(b[2]) << 8) | uint64_t(b[1]);
  const uint64_t sign = uint64_t(b[5] >> 7) << 63;
  const uint64_t exponent = uint64_t(b[0]) + 894;
  const uint64_t bits = sign | (exponent << 52) | (fraction << 13);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}
// The six-byte form of a value: the top 39 fraction bits, rounded up when the
// 13 dropped bits are 4096 or more, carried into the exponent on overflow of
// the fraction; values below exponent 1 get exponent 0. A value too large for
// exponent 255 (and inf or NaN) raises EOverflow.
TDiredRealBytes DoubleToDiredReal(double value);
void DoubleToDiredReal(double value, uint8_t* bytes);

// ---- records --------------------------------------------------------------

// File names of a block (joined to the block folder).
inline constexpr const char* kDiredCrdFile = "TN.CRD";
inline constexpr const char* kDiredLinFile = "TN.LIN";
inline constexpr const char* kDiredAreFile = "TN.ARE";
inline constexpr const char* kDiredPntFile = "TN.PNT";
inline constexpr const char* kDiredTbxFile = "TN.TBX";
inline constexpr const char* kDiredTtxFile = "TN.TTX";
inline constexpr const char* kDiredInfoFile = "INFO.TXT";

// A coordinate pair as stored: the first and second value of the block's
// coordinate system.
struct TSour {
  static constexpr size_t Size = 12;
  double Y = 0;
  double X = 0;
};

// An object's rectangle: PH the corner with the larger model coordinates,
// LD the one with the smaller.
struct TObdelnik {
  static constexpr size_t Size = 24;
  TSour PH;
  TSour LD;
};

// One neighbour link: the neighbour's number and whether it meets the node
// with its beginning.
struct TKohoZaco {
  static constexpr size_t Size = 5;
  int32_t Koho = 0;
  bool Zaruku = false;
};

struct TRukouNohou {
  static constexpr size_t Size = 10;
  TKohoZaco Rukou; // at the line's beginning
  TKohoZaco Nohou; // at its end
};

struct TDrziSe {
  static constexpr size_t Size = 20;
  TRukouNohou Levou;  // links on the left side
  TRukouNohou Pravou; // links on the right side
};

struct TPolohaSymbolu {
  static constexpr size_t Size = 18;
  TSour Sour;
  double UhelKolmice = 0; // radians
};

// Bits of TLin.Atributy.
enum : uint8_t {
  lnZrusenaL = 1 << 0,
  lnNetopologicka = 1 << 1,
  lnKrivka = 1 << 2,
  lnKruznice = 1 << 3,
  lnFerguson = 1 << 4,
  lnElipsa = 1 << 5,
  lnOblouk = 1 << 6,
  lnCoons = 1 << 7,
};

// One line of TN.LIN.
struct TLin {
  static constexpr size_t Size = 103;
  int32_t Cislo = 0;
  int16_t Druh = 0;
  uint8_t Presnost = 0;
  uint8_t Atributy = 0;
  bool Vybrana = false;
  int16_t Barva = 0;
  int16_t Znacka = 0;
  int16_t Symbol = 0;
  int32_t Cas = 0;
  int32_t PrvniSour = 0;
  int32_t PosledniSour = 0; // inclusive
  TDrziSe DrziSe;
  int32_t LevaPlocha = 0;
  int32_t PravaPlocha = 0;
  double Delka = 0;
  TObdelnik OpsanyObdelnik;
  TPolohaSymbolu PolohaSymbolu;
};

// The fields of a line record that a walk round an area follows: number,
// attributes, vertex range, links and the areas on both sides. Read without
// the record's reals, which a walk never needs.
struct TLinLinks {
  int32_t Cislo = 0;
  uint8_t Atributy = 0;
  int32_t PrvniSour = 0;
  int32_t PosledniSour = 0; // inclusive
  TDrziSe DrziSe;
  int32_t LevaPlocha = 0;
  int32_t PravaPlocha = 0;
};

// Bits of TPlocha.Atributy.
enum : uint8_t {
  plNeosetrenaP = 1 << 0,
  plPlochaBezVazby = 1 << 1,
  plZrusenaP = 1 << 2,
  plPAtr4 = 1 << 3,
  plPAtr5 = 1 << 4,
  plPAtr6 = 1 << 5,
};

// One area of TN.ARE.
struct TPlocha {
  static constexpr size_t Size = 71;
  int32_t Cislo = 0;
  int16_t Druh = 0;
  uint8_t Atributy = 0;
  bool Vybrana = false;
  int16_t Barva = 0;
  int16_t Znacka = 0;
  int32_t Cas = 0;
  int32_t PrvniLinie = 0;
  int32_t PosledniLinie = 0;
  bool MaEnklavu = false;
  int32_t CisloOtce = 0;
  TSour Sour; // label point
  TObdelnik OpsanyObdelnik;
  double Vymera = 0; // square metres
};

// Whether an area record stands for an area: not unprocessed, not without
// links, not deleted, and larger than 0.001 square metres.
bool IsValidArea(const TPlocha& area);

// One point of TN.PNT; bit 0 of Atributy marks it deleted.
struct TBod {
  static constexpr size_t Size = 35;
  int32_t Cislo = 0;
  int16_t Druh = 0;
  uint8_t Presnost = 0;
  uint8_t Atributy = 0;
  bool Vybrana = false;
  int16_t Barva = 0;
  int16_t Znacka = 0;
  TSour Sour;
  double Uhel = 0; // radians
};

// One text placement of TN.TBX; its sentence is the line of TN.TTX with the
// same index. TextAtrib holds the bits kTextZrusenT... of the text features.
struct TTxt {
  static constexpr size_t Size = 85;
  int32_t Cislo = 0;
  int16_t Druh = 0;
  bool Vybrana = false;
  uint8_t TextAtrib = 0;
  uint8_t TextMode = 0;
  uint8_t DiredFont = 0;
  TSour Sour;
  double Height = 0;
  double WidthCoef = 0;
  double Direction = 0;
  double Slope = 0; // degrees in the file
  double Distance = 0;
  int16_t Barva = 0;
  int16_t Znacka = 0;
};

// Reading from and writing to exactly Size bytes. A Boolean reads true for
// every byte but 0 and is written as 1; reserved bytes are written as 0.
// Writing a real that does not fit raises EOverflow.
// Inline: every vertex of a block is one.
inline void ReadRecord(const uint8_t* data, TSour& r) {
  r.Y = DiredRealToDouble(data);
  r.X = DiredRealToDouble(data + 6);
}
void ReadRecord(const uint8_t* data, TObdelnik& r);
void ReadRecord(const uint8_t* data, TKohoZaco& r);
void ReadRecord(const uint8_t* data, TRukouNohou& r);
void ReadRecord(const uint8_t* data, TDrziSe& r);
void ReadRecord(const uint8_t* data, TPolohaSymbolu& r);
void ReadRecord(const uint8_t* data, TLin& r);
// The walk's fields of a TN.LIN record (TLin::Size bytes).
void ReadRecord(const uint8_t* data, TLinLinks& r);
// Every field of a TN.LIN record but the rectangle (OpsanyObdelnik is left
// as it was).
void ReadLinWithoutRectangle(const uint8_t* data, TLin& r);
// The rectangle of a TN.LIN record alone.
void ReadLinRectangle(const uint8_t* data, TObdelnik& r);
// The number and the attributes of a TN.LIN record alone.
void ReadLinNumber(const uint8_t* data, int32_t& cislo, uint8_t& atributy);
void ReadRecord(const uint8_t* data, TPlocha& r);
// The father number (CisloOtce) of a TN.ARE record alone.
int32_t ReadAreaFather(const uint8_t* data);
void ReadRecord(const uint8_t* data, TBod& r);
void ReadRecord(const uint8_t* data, TTxt& r);
void WriteRecord(const TSour& r, uint8_t* data);
void WriteRecord(const TObdelnik& r, uint8_t* data);
void WriteRecord(const TKohoZaco& r, uint8_t* data);
void WriteRecord(const TRukouNohou& r, uint8_t* data);
void WriteRecord(const TDrziSe& r, uint8_t* data);
void WriteRecord(const TPolohaSymbolu& r, uint8_t* data);
void WriteRecord(const TLin& r, uint8_t* data);
void WriteRecord(const TPlocha& r, uint8_t* data);
void WriteRecord(const TBod& r, uint8_t* data);
void WriteRecord(const TTxt& r, uint8_t* data);

// A record's bytes appended to a file image.
template <class R> void AppendRecord(std::string& file, const R& r) {
  const size_t at = file.size();
  file.resize(at + R::Size);
  WriteRecord(r, reinterpret_cast<uint8_t*>(file.data() + at));
}

// The records of a whole file image; a record cut short by the end of the
// file is no record.
template <class R> class TRecordFile {
public:
  explicit TRecordFile(std::string_view bytes) : FBytes(bytes) {}
  size_t Count() const { return FBytes.size() / R::Size; }
  // Record n; false (and r untouched) when n lies past the last record.
  bool Get(int64_t n, R& r) const {
    if (n < 0 || static_cast<uint64_t>(n) >= Count()) return false;
    ReadRecord(reinterpret_cast<const uint8_t*>(FBytes.data()) + n * R::Size, r);
    return true;
  }

private:
  std::string_view FBytes;
};

// ---- coordinates ----------------------------------------------------------

// Model coordinates of file values in coordinate system 1 (S-JTSK: both
// negated) or 2 (Gauss-Krüger: as they are); any other number counts as 1.
void DiredFileToModel(int coordinateSystem, const TSour& s, double& x, double& y);
TSour DiredModelToFile(int coordinateSystem, double x, double y);

// Whether a point's file values lie in the accepted range 0..2,000,000.
bool IsDiredPointInRange(const TSour& s);

// ---- TN.TTX ---------------------------------------------------------------

// The lines of TN.TTX (CR LF, LF or CR ends); line i belongs to record i of
// TN.TBX. The bytes stay in the block's code page.
std::vector<std::string> ParseDiredTextLines(std::string_view bytes);
// The file image of the given lines, each ended by CR LF.
std::string FormatDiredTextLines(const std::vector<std::string>& lines);

inline constexpr const char* kDiredTtxBlockHeader =
    "Nelpa-export pro Dired (2002) ... soubor textu pro blok ";
inline constexpr const char* kDiredTtxWriterHeader = "NELPA 2002";

// ---- INFO.TXT -------------------------------------------------------------

struct TDiredBlockInfo {
  int CoordinateSystem = 1; // 1 S-JTSK, 2 Gauss-Krüger
  TObdelnik Rectangle;      // S-JTSK file values
  TCodePage CodePage = TCodePage::cpIBM;
  int CodePageNumber = 0; // the number as written; 0 when missing
};

// The keys of INFO.TXT; missing or unreadable keys keep their defaults.
TDiredBlockInfo ParseDiredBlockInfo(std::string_view bytes);
// The code page of a CODEPAGE number: 1 or 867 Kamenický, 2 or 852 Latin 2,
// 1250 Windows, anything else IBM.
TCodePage DiredCodePageFromNumber(int number);
// The number written for a code page, one that reads back as the same page.
int DiredCodePageNumber(TCodePage cp);

} // namespace kuv
