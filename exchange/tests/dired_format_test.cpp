// The files of a DireD block: six-byte reals, records, text lines and block keys.
#include "exchange/dired_format.h"

#include "exchange/tests/dired_block_builder.h"

#include "platform/exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace kuv {
namespace {

// Copies the bit pattern unchanged, so a test can set exactly the low fraction bits that rounding
// to the shorter real drops.
double bitsToDouble(uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// The first byte is the exponent with 129 standing for 2^0, so 0.5 gives 128 and 2.0 gives 130.
// The other five bytes hold 39 fraction bits, lowest byte first, and the top bit of the last byte
// is the sign: -1.0 differs from 1.0 by 0x80 there.
TEST(DiredReal, WritesAndReadsTheTable) {
  const double one = 1.0;
  uint64_t oneBits;
  std::memcpy(&oneBits, &one, sizeof oneBits);
  // All 39 fraction bits set at the highest exponent: 126 + 129 = 255, the largest value the first
  // byte can hold.
  const double largest = std::ldexp(2.0 - std::ldexp(1.0, -39), 126);
  struct Case {
    const char* what;
    double value;
    TDiredRealBytes bytes;
    double readBack;
  };
  // A double has 52 fraction bits, so 13 are dropped. Half of the last kept step is 4096: 4095
  // rounds down, and 4096 rounds up to 1 + 2^-39. With all 52 bits set the rounding carries
  // through the fraction and 1.99... becomes 2.0. The metres value needs 24 significant bits, so
  // it reads back exactly.
  const Case cases[] = {
      {"zero", 0.0, {0, 0, 0, 0, 0, 0}, 0.0},
      {"half", 0.5, {128, 0, 0, 0, 0, 0}, 0.5},
      {"minus one", -1.0, {129, 0, 0, 0, 0, 0x80}, -1.0},
      {"largest", largest, {255, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, largest},
      {"4095 dropped rounds down", bitsToDouble(oneBits | 4095), {129, 0, 0, 0, 0, 0}, 1.0},
      {"4096 dropped rounds up",
       bitsToDouble(oneBits | 4096),
       {129, 1, 0, 0, 0, 0},
       1.0 + std::ldexp(1.0, -39)},
      {"carry into the exponent",
       bitsToDouble(oneBits | 0xFFFFFFFFFFFFFull),
       {130, 0, 0, 0, 0, 0},
       2.0},
      {"metres", -1234567.125, DoubleToDiredReal(-1234567.125), -1234567.125},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DoubleToDiredReal(c.value), c.bytes) << c.what;
    EXPECT_EQ(DiredRealToDouble(c.bytes.data()), c.readBack) << c.what;
  }
  // Below exponent 1 the value is stored with exponent 0, which reads as 0.
  const TDiredRealBytes tiny = DoubleToDiredReal(1e-39);
  EXPECT_EQ(tiny[0], 0);
  EXPECT_EQ(DiredRealToDouble(tiny.data()), 0.0);
}

// Fraction and sign bits are filled in on purpose: the exponent byte alone decides that the value
// is zero, and the sign bit does not matter.
TEST(DiredReal, ExponentZeroReadsZeroWhateverTheRest) {
  const uint8_t bytes[6] = {0, 0xFF, 0x12, 0x34, 0x56, 0xFF};
  EXPECT_EQ(DiredRealToDouble(bytes), 0.0);
}

// The limit applies after rounding. The largest value plus 4095 dropped units still rounds down
// and fits; with 4096 it rounds up to 2^127, which would need the exponent 127 + 129 = 256.
// Infinity and NaN have no form in this format and throw as well.
TEST(DiredReal, TooLargeIsAnOverflow) {
  const double largest = std::ldexp(2.0 - std::ldexp(1.0, -39), 126);
  uint64_t largestBits;
  std::memcpy(&largestBits, &largest, sizeof largestBits);
  EXPECT_NO_THROW(DoubleToDiredReal(bitsToDouble(largestBits | 4095)));
  for (double v :
       {std::ldexp(1.0, 127), -std::ldexp(1.0, 127),
        bitsToDouble(largestBits | 4096) /* rounds up past exponent 255 */,
        std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 1e300})
    EXPECT_THROW(DoubleToDiredReal(v), EOverflow) << v;
}

// Every record written with distinct field values lands at its offsets and
// reads back whole.
TEST(DiredRecords, LineAtItsOffsetsAndBack) {
  TLin l;
  // Four different bytes show the byte order: the low byte 4 must come first, at offset 0, and the
  // high byte 1 at offset 3.
  l.Cislo = 0x01020304;
  l.Druh = -2;
  l.Presnost = 7;
  l.Atributy = lnNetopologicka | lnCoons;
  l.Vybrana = true;
  l.Barva = 0x0506;
  l.Znacka = 0x0708;
  l.Symbol = 1001;
  l.Cas = 99;
  l.PrvniSour = 10;
  l.PosledniSour = 20;
  // Four different numbers and mixed flags, so that two swapped links or a flag written to the
  // wrong side would show up.
  l.DrziSe.Levou.Rukou = {3, true};
  l.DrziSe.Levou.Nohou = {4, false};
  l.DrziSe.Pravou.Rukou = {5, true};
  l.DrziSe.Pravou.Nohou = {-6, false};
  l.LevaPlocha = 11;
  l.PravaPlocha = -1;
  l.Delka = 12.5;
  l.OpsanyObdelnik = {{100, 200}, {300, 400}};
  l.PolohaSymbolu = {{5, 6}, 0.25};
  std::string bytes;
  AppendRecord(bytes, l);
  ASSERT_EQ(bytes.size(), 103u);
  const auto* d = reinterpret_cast<const uint8_t*>(bytes.data());
  EXPECT_EQ(d[0], 4);
  EXPECT_EQ(d[3], 1);
  // -2 as a 16-bit number in two's complement is 0xFFFE, stored low byte first as FE FF.
  EXPECT_EQ(d[4], 0xFE);
  EXPECT_EQ(d[5], 0xFF);
  EXPECT_EQ(d[6], 7);
  EXPECT_EQ(d[7], 0x82);
  EXPECT_EQ(d[8], 1);
  EXPECT_EQ(d[9], 6);
  EXPECT_EQ(d[11], 8);
  EXPECT_EQ(d[19], 10);
  EXPECT_EQ(d[23], 20);
  // A link takes five bytes, a four-byte Koho followed by a one-byte Zaruku, so the four links
  // start at 27, 32, 37 and 42.
  EXPECT_EQ(d[27], 3);    // Levou.Rukou.Koho
  EXPECT_EQ(d[31], 1);    // Levou.Rukou.Zaruku
  EXPECT_EQ(d[32], 4);    // Levou.Nohou.Koho
  EXPECT_EQ(d[37], 5);    // Pravou.Rukou.Koho
  EXPECT_EQ(d[42], 0xFA); // Pravou.Nohou.Koho = -6
  EXPECT_EQ(d[47], 11);
  EXPECT_EQ(d[51], 0xFF);
  EXPECT_EQ(DiredRealToDouble(d + 55), 12.5);
  // The rectangle is four six-byte reals from offset 61, so its last value starts at 61 + 3 * 6 =
  // 79.
  EXPECT_EQ(DiredRealToDouble(d + 61), 100);
  EXPECT_EQ(DiredRealToDouble(d + 79), 400);
  EXPECT_EQ(DiredRealToDouble(d + 97), 0.25);
  // Writing the record that was read back and comparing the bytes covers the whole record at once,
  // including fields not checked by offset above.
  TLin back;
  ReadRecord(d, back);
  std::string again;
  AppendRecord(again, back);
  EXPECT_EQ(again, bytes);
  EXPECT_EQ(back.DrziSe.Pravou.Nohou.Koho, -6);
  EXPECT_TRUE(back.DrziSe.Levou.Rukou.Zaruku);
}

TEST(DiredRecords, AreaPointTextAtTheirOffsets) {
  TPlocha p;
  p.Cislo = 2;
  p.Druh = 31;
  p.Atributy = plPAtr5;
  p.Barva = -3;
  p.Znacka = 40;
  p.PrvniLinie = 5;
  p.PosledniLinie = 6;
  p.MaEnklavu = true;
  p.CisloOtce = 1;
  p.Sour = {7, 8};
  p.OpsanyObdelnik = {{1, 2}, {3, 4}};
  p.Vymera = 2500;
  std::string pb;
  AppendRecord(pb, p);
  // The sizes are part of the format: a record's place in its file is its number times this size,
  // so a changed size would shift every later record.
  ASSERT_EQ(pb.size(), 71u);
  const auto* d = reinterpret_cast<const uint8_t*>(pb.data());
  EXPECT_EQ(d[4], 31);
  EXPECT_EQ(d[6], plPAtr5);
  EXPECT_EQ(d[16], 5);
  EXPECT_EQ(d[24], 1);
  EXPECT_EQ(d[25], 1);
  EXPECT_EQ(DiredRealToDouble(d + 29), 7);
  EXPECT_EQ(DiredRealToDouble(d + 35), 8);
  EXPECT_EQ(DiredRealToDouble(d + 65), 2500);
  TPlocha pBack;
  ReadRecord(d, pBack);
  EXPECT_EQ(pBack.CisloOtce, 1);
  EXPECT_TRUE(IsValidArea(pBack));

  TBod b;
  b.Cislo = 3;
  b.Druh = 4;
  b.Atributy = 1;
  b.Znacka = 77;
  b.Sour = {2000000.5, 1};
  b.Uhel = 1.5;
  std::string bb;
  AppendRecord(bb, b);
  ASSERT_EQ(bb.size(), 35u);
  const auto* e = reinterpret_cast<const uint8_t*>(bb.data());
  EXPECT_EQ(e[7], 1);
  EXPECT_EQ(e[11], 77);
  // Bytes 13 to 16 belong to no field but must be written as zeros, since the coordinates that
  // follow start at 17.
  for (int i = 13; i < 17; ++i) EXPECT_EQ(e[i], 0) << "reserved byte " << i;
  EXPECT_EQ(DiredRealToDouble(e + 17), 2000000.5);
  EXPECT_EQ(DiredRealToDouble(e + 29), 1.5);

  TTxt t;
  t.Cislo = 1;
  t.Druh = 9;
  t.Vybrana = true;
  t.TextAtrib = 2;
  t.TextMode = 3;
  t.DiredFont = 4;
  t.Sour = {10, 20};
  t.Height = 2;
  t.WidthCoef = 0.75;
  t.Direction = 0.5;
  t.Slope = 15;
  t.Distance = 0.125;
  t.Barva = 5;
  t.Znacka = 6;
  std::string tb;
  AppendRecord(tb, t);
  ASSERT_EQ(tb.size(), 85u);
  const auto* f = reinterpret_cast<const uint8_t*>(tb.data());
  EXPECT_EQ(f[6], 1);
  EXPECT_EQ(f[11], 2);
  EXPECT_EQ(f[13], 4);
  EXPECT_EQ(DiredRealToDouble(f + 14), 10);
  EXPECT_EQ(DiredRealToDouble(f + 26), 2);
  EXPECT_EQ(DiredRealToDouble(f + 38), 0.5);
  EXPECT_EQ(f[44], 1);
  EXPECT_EQ(DiredRealToDouble(f + 45), 15);
  EXPECT_EQ(DiredRealToDouble(f + 51), 0.125);
  EXPECT_EQ(f[57], 5);
  EXPECT_EQ(f[59], 6);
  // The last 24 bytes are padding up to the record size of 85 and must be zero.
  for (int i = 61; i < 85; ++i) EXPECT_EQ(f[i], 0) << "reserved byte " << i;
  TTxt tBack;
  ReadRecord(f, tBack);
  std::string again;
  AppendRecord(again, tBack);
  EXPECT_EQ(again, tb);
}

// An area is valid when it is larger than 0.001 and none of three attribute bits is set. The bound
// is exclusive: 0.0011 passes and 0.001 does not. Other bits, such as plPAtr4 and plPAtr6, have no
// influence.
TEST(DiredRecords, AreaValidity) {
  struct Case {
    uint8_t bits;
    double vymera;
    bool valid;
  } cases[] = {{0, 0.0011, true},         {0, 0.001, false},
               {plNeosetrenaP, 5, false}, {plPlochaBezVazby, 5, false},
               {plZrusenaP, 5, false},    {plPAtr4 | plPAtr6, 5, true}};
  for (const auto& c : cases) {
    TPlocha p;
    p.Atributy = c.bits;
    p.Vymera = c.vymera;
    EXPECT_EQ(IsValidArea(p), c.valid) << int(c.bits) << " " << c.vymera;
  }
}

TEST(DiredRecords, FileCountRoundsDownAndRefusesOutside) {
  std::string bytes;
  AppendRecord(bytes, TSour{1, 2});
  AppendRecord(bytes, TSour{3, 4});
  // A point is two six-byte reals, 12 bytes, so the file is 2 * 12 + 11 = 35 bytes long. The
  // incomplete rest must not count as a third record.
  bytes.append(11, '\x7F');
  TRecordFile<TSour> file(bytes);
  EXPECT_EQ(file.Count(), 2u);
  TSour s;
  // Record numbers start at 0, so 1 is the second point. Number 2 is refused although 11 of its
  // bytes exist, and a negative number is refused too.
  EXPECT_TRUE(file.Get(1, s));
  EXPECT_EQ(s.Y, 3);
  EXPECT_FALSE(file.Get(2, s));
  EXPECT_FALSE(file.Get(-1, s));
}

// The file's Y becomes the model's x and its X the model's y. System 1 also changes both signs, in
// both directions; system 2 keeps them.
TEST(DiredCoordinates, SJtskNegatesGaussKrugerKeeps) {
  double x, y;
  DiredFileToModel(1, TSour{700000, 1100000}, x, y);
  EXPECT_EQ(x, -700000);
  EXPECT_EQ(y, -1100000);
  DiredFileToModel(2, TSour{3500000, 5500000}, x, y);
  EXPECT_EQ(x, 3500000);
  EXPECT_EQ(y, 5500000);
  const TSour back = DiredModelToFile(1, -700000, -1100000);
  EXPECT_EQ(back.Y, 700000);
  EXPECT_EQ(back.X, 1100000);
  // The range includes 2000000 and 0; half a metre beyond either end is outside.
  EXPECT_TRUE(IsDiredPointInRange(TSour{2000000, 0}));
  EXPECT_FALSE(IsDiredPointInRange(TSour{2000000.5, 1}));
  EXPECT_FALSE(IsDiredPointInRange(TSour{1, -0.5}));
}

TEST(DiredInfo, KeysAsATableOfLines) {
  struct Case {
    const char* text;
    int system;
    TCodePage cp;
    TObdelnik rect;
  };
  // Keys match in upper or lower case. The system is 2 for gauss-kruger with its hyphen; the
  // spelling with a space falls back to 1. Code pages go by full number or short one, 852 or 2 and
  // 867 or 1, and an unknown or malformed number gives cpIBM. Rectangle numbers may be separated
  // by spaces, semicolons or brackets. Reading stops at the first malformed number: from "1 2.3.4
  // 5 6" just the 1 is kept. A key must share its line with the equals sign.
  const Case cases[] = {
      {"", 1, TCodePage::cpIBM, {}},
      {"SOURADNYSYSTEM=gauss-kruger\r\n", 2, TCodePage::cpIBM, {}},
      {"souradnysystem = GAUSS KRUGER\r\n", 1, TCodePage::cpIBM, {}},
      {"SouradnySystem=JTSK\nCODEPAGE=852\n", 1, TCodePage::cpLatin2, {}},
      {"CODEPAGE=2", 1, TCodePage::cpLatin2, {}},
      {"CODEPAGE= 867 \x00\x00", 1, TCodePage::cpKamenickych, {}},
      {"CODEPAGE=1", 1, TCodePage::cpKamenickych, {}},
      {"CODEPAGE=1250", 1, TCodePage::cpWindows, {}},
      {"CODEPAGE=437", 1, TCodePage::cpIBM, {}},
      {"CODEPAGE=8x52", 1, TCodePage::cpIBM, {}},
      {"OPSANYOBDELNIKBLOKU=700000.5 1000000 -710000 +1010000",
       1,
       TCodePage::cpIBM,
       {{700000.5, 1000000}, {-710000, 1010000}}},
      {"OPSANYOBDELNIKBLOKU=(1;2;3;4)", 1, TCodePage::cpIBM, {{1, 2}, {3, 4}}},
      {"OPSANYOBDELNIKBLOKU=1 2.3.4 5 6", 1, TCodePage::cpIBM, {{1, 0}, {0, 0}}},
      {"no key line\r\nCODEPAGE\r\n=852", 1, TCodePage::cpIBM, {}},
  };
  for (const Case& c : cases) {
    // strlen stops at the first zero byte, so the case with 867 gets its two trailing zeros added
    // back by length. They test that zeros after the value do not spoil the number.
    const std::string text(c.text, std::strlen(c.text) + (std::strstr(c.text, "867") ? 2 : 0));
    const TDiredBlockInfo info = ParseDiredBlockInfo(text);
    EXPECT_EQ(info.CoordinateSystem, c.system) << c.text;
    EXPECT_EQ(info.CodePage, c.cp) << c.text;
    EXPECT_EQ(info.Rectangle.PH.Y, c.rect.PH.Y) << c.text;
    EXPECT_EQ(info.Rectangle.PH.X, c.rect.PH.X) << c.text;
    EXPECT_EQ(info.Rectangle.LD.Y, c.rect.LD.Y) << c.text;
    EXPECT_EQ(info.Rectangle.LD.X, c.rect.LD.X) << c.text;
  }
}

// Whatever number is written for a page must be one that the reader accepts for that same page.
TEST(DiredInfo, CodePageNumbersReadBackAsTheirPage) {
  for (TCodePage cp :
       {TCodePage::cpIBM, TCodePage::cpLatin2, TCodePage::cpKamenickych, TCodePage::cpWindows})
    EXPECT_EQ(DiredCodePageFromNumber(DiredCodePageNumber(cp)), cp) << int(cp);
}

TEST(DiredTextLines, LinePerRecordAndBack) {
  // The byte 0xA0 must pass through unchanged, as no code page is applied here. The empty line
  // must survive as an entry of its own, because a text is found by its line number, while the
  // final CRLF must not add a fifth entry.
  const std::vector<std::string> lines = {"NELPA 2002", "Ml\xA0ny", "", "Hora"};
  const std::string file = FormatDiredTextLines(lines);
  EXPECT_EQ(file, "NELPA 2002\r\nMl\xA0ny\r\n\r\nHora\r\n");
  EXPECT_EQ(ParseDiredTextLines(file), lines);
}

} // namespace
} // namespace kuv
