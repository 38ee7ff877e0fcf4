// Line symbols read from the line-symbol file: the search by code, chains, dashes, glyph
// elements, flags and values, and the library's cache of one drawing pass.
#include "symbology/line_symbols.h"

#include "drawing/device.h"
#include "drawing/page.h"
#include "drawing/register_classes.h"
#include "geometry/register_classes.h"
#include "model/register_classes.h"
#include "symbology/glyph_outlines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace kuv {
namespace {

const std::string linzn = std::string(KUV_TEST_DATA) + "/linzn.txt";
constexpr double kPi = std::numbers::pi;

// A device whose symbol scale the test sets (1:1000 makes a millimetre a metre).
class TScaleDevice : public TDevice {
public:
  explicit TScaleDevice(double virtualScale) {
    FPage->SetRect(0, 0, 800, 600);
    FPage->SetResolution(1000, 1000);
    FProjection->ChangeProjection({400, 300}, 100, FPage);
    FProjection->SetVirtualScale(virtualScale);
  }
};

// A stroke font of one glyph, code 65: a move to the origin, a line up to
// (0, 10), one across to (5, 10) and a move to (10, 0); advance width 10.
// It records every font file made current; "missing" names no usable font.
struct TFakeFonts {
  static inline std::vector<std::string> asked;
  class TFont : public TGlyphOutlineFont {
  public:
    bool NovyFontJmenem(const std::string& name) override {
      asked.push_back(name);
      return name.find("missing") == std::string::npos;
    }
    bool VratTahyZnaku(uint8_t kod, std::vector<TGlyphStroke>& tahy, int32_t& sirka) override {
      if (kod != 65) return false;
      tahy = {{0, 0, false}, {0, 10, true}, {5, 10, true}, {10, 0, false}};
      sirka = 10;
      return true;
    }
  };
  static TGlyphOutlineFont* make() { return new TFont; }
};

class LineSymbolsTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterDrawingClasses();
    device = new TScaleDevice(1000);
    TFakeFonts::asked.clear();
    SetGlyphFontFactory(&TFakeFonts::make);
  }
  void TearDown() override {
    SetGlyphFontFactory(nullptr);
    delete device;
  }

  std::string writeFile(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  TLiniovaZnacka* read(int32_t code, const std::string& file = linzn) {
    bool ok = false;
    TCteniLiniovychZnacek reader(file, ok, device);
    EXPECT_TRUE(ok);
    return reader.CtiLiniovouZnacku(code);
  }
  static std::vector<TLinZnacka*> elements(TLinZnacka* first) {
    std::vector<TLinZnacka*> list;
    for (TLinZnacka* e = first; e; e = e->Dalsi) list.push_back(e);
    return list;
  }

  TScaleDevice* device = nullptr;
};

TEST_F(LineSymbolsTest, SearchByCode) {
  const struct {
    int32_t code;
    bool found;
    const char* name;
  } cases[] = {
      {1001, true, "Carkovana"},
      {1002, true, "Dva retezy"},
      // "NAZEV" right after the section line names the symbol, and the
      // search goes on: its "KOD" line is no longer the next one.
      {1003, false, ""},
      {1004, false, ""}, // a comment between the section line and "KOD"
      {1006, false, ""}, // no chain stays
      {4242, false, ""},
      {1007, true, "Nazev delsi nez tricet znaku j"}, // 30 characters; the block ends at the end
  };
  for (const auto& c : cases) {
    TLiniovaZnacka* Z = read(c.code);
    EXPECT_EQ(Z != nullptr, c.found) << c.code;
    if (!Z) continue;
    EXPECT_EQ(Z->Kod, c.code);
    EXPECT_EQ(Z->Nazev, c.name);
    delete Z;
  }
  // Code 0 reads the body from the file's first line: the first symbol.
  TLiniovaZnacka* first = read(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Kod, 1001);
  EXPECT_EQ(first->NahradniZnacka, 7);
  delete first;
}

TEST_F(LineSymbolsTest, ChainsStandInReverseOrderAndTakeTheirValues) {
  TLiniovaZnacka* Z = read(1002);
  ASSERT_NE(Z, nullptr);
  std::vector<TLinZnacka*> chains = elements(Z->Znacky);
  ASSERT_EQ(chains.size(), 2u);
  auto* second = static_cast<TRetezovaZnacka*>(chains[0]);
  auto* first = static_cast<TRetezovaZnacka*>(chains[1]);
  // The file's second chain: defaults, and a dash that is only a gap stays.
  EXPECT_TRUE(second->Vlevo);
  EXPECT_EQ(second->Barva, -1);
  EXPECT_EQ(second->Sila, 1);
  EXPECT_EQ(second->Status, 4);
  EXPECT_EQ(second->Vzdalenost, 0);
  std::vector<TLinZnacka*> dashes = elements(second->Znacky);
  ASSERT_EQ(dashes.size(), 1u);
  EXPECT_EQ(dashes[0]->Velikost, 0);
  EXPECT_TRUE(dashes[0]->Invisible);
  EXPECT_EQ(dashes[0]->Vzdalenost, 3);
  EXPECT_EQ(dashes[0]->Status, 75);
  // The file's first chain: offset 2 mm = 2 m at 1:1000, on the right.
  EXPECT_FALSE(first->Vlevo);
  EXPECT_DOUBLE_EQ(first->Vzdalenost, 2);
  delete Z;

  Z = read(1001);
  ASSERT_NE(Z, nullptr);
  EXPECT_EQ(Z->Znacky->Barva, 2);
  EXPECT_DOUBLE_EQ(Z->Znacky->Sila, 0.5);
  delete Z;
}

TEST_F(LineSymbolsTest, FlagsGlyphsAndDroppedParts) {
  TLiniovaZnacka* Z = read(1005);
  ASSERT_NE(Z, nullptr);
  std::vector<TLinZnacka*> chains = elements(Z->Znacky);
  // The chain of base code -1 without elements is dropped; the one with an
  // element stays (in front, as the last of the file).
  ASSERT_EQ(chains.size(), 2u);
  EXPECT_EQ(static_cast<TRetezovaZnacka*>(chains[0])->ZakladniZnacka, -1);
  auto* R = static_cast<TRetezovaZnacka*>(chains[1]);
  EXPECT_TRUE(R->Vlevo);
  EXPECT_EQ(R->ZakladniZnacka, 3);
  EXPECT_EQ(R->Status, lzLamatMezeru) << "HARMONIKA=ano sets 8, KRESLITPRVNI=ne clears 4";

  std::vector<TLinZnacka*> list = elements(R->Znacky);
  ASSERT_EQ(list.size(), 2u) << "glyphs of code 0, 256 or length 0 are dropped";
  TLinZnacka* dash = list[0];
  EXPECT_EQ(dash->Status, 75 - lzLamatZnacku + lzKreslitPosledni + lzLomBod1 + lzCentrovat);
  EXPECT_DOUBLE_EQ(dash->Uhel, kPi / 2);
  EXPECT_DOUBLE_EQ(dash->Sila, 0.25);
  // A dash across the line: drawn to (0, 2), the pattern moves on to (2, 0).
  ASSERT_NE(dash->Definice, nullptr);
  EXPECT_TRUE(dash->Definice->Spoj);
  EXPECT_NEAR(dash->Definice->Sour.X, 0, 1e-12);
  EXPECT_DOUBLE_EQ(dash->Definice->Sour.Y, 2);
  ASSERT_NE(dash->Definice->Dalsi, nullptr);
  EXPECT_FALSE(dash->Definice->Dalsi->Spoj);
  EXPECT_DOUBLE_EQ(dash->Definice->Dalsi->Sour.X, 2);
  EXPECT_EQ(dash->Definice->Dalsi->Dalsi, nullptr);

  auto* glyph = As<TPetrklicZn>(list[1]);
  ASSERT_NE(glyph, nullptr);
  EXPECT_EQ(glyph->Status, 15);
  EXPECT_EQ(glyph->Kod, 65);
  EXPECT_EQ(glyph->FSoubor, "Znacky.chr");
  EXPECT_DOUBLE_EQ(glyph->Uhel, 3 * kPi / 2);
  ASSERT_EQ(TFakeFonts::asked.size(), 1u);
  EXPECT_EQ(TFakeFonts::asked[0], std::string(KUV_TEST_DATA) + "/Znacky.chr");
  // Scaled to advance 4 m (0.4 a font unit), turned by -90 degrees, the last
  // point set to (4, 0).
  const struct {
    double x, y;
    bool spoj;
  } expected[] = {{0, 0, false}, {4, 0, true}, {4, -2, true}, {4, 0, false}};
  const TBodZnacky* b = glyph->Definice;
  for (const auto& e : expected) {
    ASSERT_NE(b, nullptr);
    EXPECT_NEAR(b->Sour.X, e.x, 1e-12);
    EXPECT_NEAR(b->Sour.Y, e.y, 1e-12);
    EXPECT_EQ(b->Spoj, e.spoj);
    b = b->Dalsi;
  }
  EXPECT_EQ(b, nullptr);
  delete Z;
}

TEST_F(LineSymbolsTest, GlyphWithoutUsableFontKeepsItsLengthButNoDefinition) {
  const std::string body = "[LINIOVAZNACKA]\nKOD=1100\n[RETEZ]\n[PETRKLIC]\nSOUBOR=missing.chr\n"
                           "KOD=65\nVELIKOST=3\nVZDALENOST=2\n[END]\n[PETRKLIC]\nSOUBOR=ok.chr\n"
                           "KOD=66\nVELIKOST=3\n[END]\n[END]\n[END]\n";
  const std::string file = writeFile("glyphs.txt", body);
  for (bool connected : {true, false}) {
    SetGlyphFontFactory(connected ? &TFakeFonts::make : nullptr);
    TLiniovaZnacka* Z = read(1100, file);
    ASSERT_NE(Z, nullptr);
    std::vector<TLinZnacka*> list = elements(Z->Znacky->Znacky);
    ASSERT_EQ(list.size(), 2u);
    for (TLinZnacka* e : list) EXPECT_EQ(e->Definice, nullptr) << connected;
    EXPECT_DOUBLE_EQ(list[0]->Velikost, 3);
    EXPECT_DOUBLE_EQ(list[0]->Vzdalenost, 2);
    delete Z;
  }
}

TEST_F(LineSymbolsTest, ValueReaders) {
  const std::string file = writeFile("values.txt", "X=1\n");
  bool ok = false;
  const struct {
    const char* value;
    bool boolean;
    bool vlevo;
  } cases[] = {
      {"1", true, false},     {"0", false, false},    {"ano", true, false},  {"ne", false, false},
      {"True", true, false},  {"F", false, false},    {"  xa", true, false}, {"", false, false},
      {"xyz", false, false},  {"L", false, true},     {"leva", true, true},  {"prava", true, false},
      {"Right", true, false}, {"vlevo", false, true},
  };
  for (const auto& c : cases) {
    writeFile("values.txt", std::string("X=") + c.value + "\n");
    TCteniLiniovychZnacek reader(file, ok, device);
    bool parametr, info, posledni;
    std::string nazev, hodnota;
    reader.DejRadek(parametr, info, posledni, nazev, hodnota);
    EXPECT_EQ(reader.DejBoolParametr(), c.boolean) << c.value;
    EXPECT_EQ(reader.DejVlevo(), c.vlevo) << c.value;
  }
  TCteniLiniovychZnacek reader(file, ok, device);
  EXPECT_DOUBLE_EQ(reader.mm_m(2), 2);
  device->GetProjection()->SetVirtualScale(5000);
  EXPECT_DOUBLE_EQ(reader.mm_m(2), 10);
  device->GetProjection()->SetVirtualScale(0);
  EXPECT_DOUBLE_EQ(reader.mm_m(2), 10) << "a symbol scale of 0 reads as 5000";
}

TEST_F(LineSymbolsTest, AnglesAreNormalised) {
  const struct {
    double degrees, radians;
  } cases[] = {{0, 0}, {90, kPi / 2}, {-90, 3 * kPi / 2}, {450, kPi / 2}, {360, 0}, {-720, 0}};
  for (const auto& c : cases) {
    auto* Z = new TLinZnacka;
    Z->NastavUhel(c.degrees);
    EXPECT_NEAR(Z->Uhel, c.radians, 1e-12) << c.degrees;
    delete Z;
  }
}

TEST_F(LineSymbolsTest, LibraryCachesByCodeAndSymbolScale) {
  const std::string file = writeFile("cache.txt", "[LINIOVAZNACKA]\nKOD=1001\n[RETEZ]\n[CLANEK]\n"
                                                  "VELIKOST=2\n[END]\n[END]\n[END]\n");
  TLinioveZnacky* library = TLinioveZnacky::CreateAll(file);
  EXPECT_TRUE(library->OK);
  library->Device = device;
  TLiniovaZnacka* at1000 = library->VratZnackuDleKodu(1001);
  ASSERT_NE(at1000, nullptr);
  EXPECT_DOUBLE_EQ(at1000->Znacky->Znacky->Velikost, 2);
  EXPECT_EQ(library->VratZnackuDleKodu(1001), at1000);

  // Another symbol scale in the same pass reads the symbol again at that scale.
  device->GetProjection()->SetVirtualScale(5000);
  TLiniovaZnacka* at5000 = library->VratZnackuDleKodu(1001);
  ASSERT_NE(at5000, nullptr);
  EXPECT_NE(at5000, at1000);
  EXPECT_DOUBLE_EQ(at5000->Znacky->Znacky->Velikost, 10);
  device->GetProjection()->SetVirtualScale(1000);
  EXPECT_EQ(library->VratZnackuDleKodu(1001), at1000);

  // A code the file does not hold stays missing for the pass, even once the
  // file holds it; a new pass finds it.
  EXPECT_EQ(library->VratZnackuDleKodu(1002), nullptr);
  writeFile("cache.txt", "[LINIOVAZNACKA]\nKOD=1002\n[RETEZ]\n[CLANEK]\nVELIKOST=2\n[END]\n"
                         "[END]\n[END]\n");
  EXPECT_EQ(library->VratZnackuDleKodu(1002), nullptr);
  delete library;
  library = TLinioveZnacky::CreateAll(file);
  library->Device = device;
  TLiniovaZnacka* found = library->VratZnackuDleKodu(1002);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->Kod, 1002);
  delete library;
}

TEST_F(LineSymbolsTest, MissingOrEmptyFileGivesNoSymbol) {
  for (const std::string& file :
       {std::string("/nonexistent/linzn.txt"), writeFile("empty.txt", ""), std::string()}) {
    TLinioveZnacky* library = TLinioveZnacky::CreateAll(file);
    library->Device = device;
    EXPECT_EQ(library->VratZnackuDleKodu(1001), nullptr) << file;
    EXPECT_EQ(library->Count(), 0);
    delete library;
  }
}

} // namespace
} // namespace kuv
