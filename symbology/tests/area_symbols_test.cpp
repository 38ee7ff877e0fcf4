// Area symbols: reading the area-symbol file into symbols, layers and hatches, and the library
// that keeps them for a drawing pass.
#include "symbology/area_symbols.h"

#include "drawing/device.h"
#include "drawing/page.h"
#include "drawing/register_classes.h"
#include "geometry/register_classes.h"
#include "model/register_classes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace kuv {
namespace {

// The codes, names, pixel widths and colours expected in this suite come from this data file, so
// changing a symbol there changes the expected values of several tests at once.
const std::string srafy = std::string(KUV_TEST_DATA) + "/Srafy.txt";

// A device of 4 pixels a millimetre at scale 1:1000, whose symbol scale the
// test sets.
class TMillimetreDevice : public TDevice {
public:
  explicit TMillimetreDevice(double virtualScale = 1000) {
    FPage->SetRect(0, 0, 800, 600);
    FPage->SetResolution(4000, 4000);
    FProjection->ChangeProjection({400, 300}, 1000, FPage);
    // The resolution is in pixels a metre, so 4000 gives 4 pixels a millimetre. Symbol sizes are
    // further multiplied by the symbol scale over the map scale of 1000: one symbol millimetre is
    // 4 pixels at 1000 and 4 × 5 = 20 pixels at 5000.
    FProjection->SetVirtualScale(virtualScale);
  }
};

class AreaSymbolsTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterDrawingClasses();
    device = new TMillimetreDevice;
  }
  // The device belongs to the fixture. Readers and libraries only borrow the pointer, so a test
  // deletes its library in its own body and leaves the device to this method.
  void TearDown() override { delete device; }

  std::string writeFile(const std::string& name, const std::string& text) {
    // Each test its own file: ctest runs the tests of this suite side by side.
    const std::string path = ::testing::TempDir() +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                             name;
    // The temporary stream is destroyed at the end of this statement, so the file is flushed and
    // closed before its path is handed on. Opening truncates, so a second call with the same name
    // in one test replaces the contents at the same path. Binary mode keeps the line ends as
    // given.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // One symbol of code 1 with one layer of direction `uhel` holding `hatch`.
  TPlosnaZnacka* readOne(const std::string& uhel, const std::string& hatch) {
    // Both arguments are pasted in as raw lines, so a caller may pass a comment or several keys
    // parted by line ends. The three [END] lines close the hatch, the layer and the symbol, in
    // that order.
    const std::string path =
        writeFile("one.txt", "[PLOSNAZNACKA]\nKOD=1\n[VRSTVASRAF]\n" + uhel + "\n[SRAFA]\n" +
                                 hatch + "\n[END]\n[END]\n[END]\n");
    bool ok = false;
    TCteniPlosnychZnacek reader(path, ok, device);
    // The non-fatal form is needed because a fatal gtest assertion cannot be used in a function
    // that returns a value. The symbol outlives the local reader, and the caller deletes it.
    EXPECT_TRUE(ok);
    return reader.CtiPlosnouZnacku(1);
  }
  TPlosnaZnacka* readCode(int32_t code) {
    bool ok = false;
    TCteniPlosnychZnacek reader(srafy, ok, device);
    EXPECT_TRUE(ok);
    return reader.CtiPlosnouZnacku(code);
  }

  TMillimetreDevice* device = nullptr;
};

TEST_F(AreaSymbolsTest, MillimetresBecomePixelsOfTheDevice) {
  bool ok = false;
  TCteniPlosnychZnacek reader(srafy, ok, device);
  // At 4 pixels a millimetre 0.375 mm is 1.5 pixels and rounds to 2. The 0.4 pixel of 0.1 mm
  // becomes 1 rather than vanishing, while a true zero stays 0. The huge value is held at
  // 536870911, which is 2^29 − 1, instead of overflowing the 32-bit result.
  const struct {
    double mm;
    int32_t pixels;
  } cases[] = {{1, 4}, {0.25, 1}, {0.1, 1}, {0, 0}, {-1, -4}, {0.375, 2}, {1e12, 536870911}};
  for (const auto& c : cases) {
    EXPECT_EQ(reader.MilimetryNaObrHoriz(c.mm), c.pixels) << c.mm;
    EXPECT_EQ(reader.MilimetryNaObrVert(c.mm), c.pixels) << c.mm;
  }
  // The same reader answers 20 after this change, so the conversion asks the device for its symbol
  // scale on each call and does not keep the one it was built with. A reader without a device has
  // nothing to convert with and gives 0.
  device->GetProjection()->SetVirtualScale(5000);
  EXPECT_EQ(reader.MilimetryNaObrHoriz(1), 20);
  TCteniPlosnychZnacek noDevice(srafy, ok, nullptr);
  EXPECT_EQ(noDevice.MilimetryNaObrHoriz(1), 0);
}

TEST_F(AreaSymbolsTest, SymbolIsReadWithItsLayersInReverseOrder) {
  TPlosnaZnacka* Z = readCode(1001);
  ASSERT_NE(Z, nullptr);
  EXPECT_EQ(Z->Kod, 1001);
  EXPECT_EQ(Z->Nazev, "Paseka");
  EXPECT_EQ(Z->NahradniZnacka, 12);
  EXPECT_EQ(Z->Podklad, -1);
  EXPECT_EQ(Z->Status, 0);
  // The 45° layer, defined last, heads the list.
  TVrstvaSraf* diagonal = Z->Znacky;
  ASSERT_NE(diagonal, nullptr);
  EXPECT_EQ(diagonal->Uhel, 1);
  ASSERT_EQ(diagonal->PocetSraf, 1);
  TSrafa* S = diagonal->Srafy;
  // Hatches form a ring, so a lone hatch points to itself and a walk along Dalsi must be bounded
  // by PocetSraf. The layers below are linked the other way, as a plain list that ends in null.
  EXPECT_EQ(S->Dalsi, S);
  EXPECT_EQ(S->Sirka, 2);      // 2 px widened to 3 along the row, less the end pixel
  EXPECT_EQ(S->Vzdalenost, 7); // 4 px widened to 6, and the end pixel
  EXPECT_TRUE(S->FUseExternalColor);
  EXPECT_TRUE(S->Vzor);
  EXPECT_EQ(S->vzVzd1, 4);
  EXPECT_EQ(S->VzDelka, 8);
  EXPECT_EQ(S->DelkaVzoru, 12);
  EXPECT_EQ(S->dx, 2);
  EXPECT_EQ(S->x, 3);
  TVrstvaSraf* horizontal = diagonal->Dalsi;
  ASSERT_NE(horizontal, nullptr);
  EXPECT_EQ(horizontal->Dalsi, nullptr);
  EXPECT_EQ(horizontal->Uhel, 0);
  EXPECT_EQ(horizontal->Srafy->Sirka, 2);
  EXPECT_EQ(horizontal->Srafy->Vzdalenost, 4);
  EXPECT_EQ(horizontal->Srafy->Barva, 4);
  EXPECT_FALSE(horizontal->Srafy->Vzor);
  delete Z;
}

TEST_F(AreaSymbolsTest, HatchesFormARingFromTheLastDefined) {
  TPlosnaZnacka* Z = readCode(1007);
  ASSERT_NE(Z, nullptr);
  TVrstvaSraf* V = Z->Znacky;
  ASSERT_NE(V, nullptr);
  EXPECT_EQ(V->Uhel, 2);
  EXPECT_EQ(V->PocetSraf, 3);
  std::vector<int32_t> colours;
  TSrafa* S = V->Srafy;
  // Seven steps go twice round the ring of three and one further. The sequence 3, 2, 1 must
  // therefore repeat, which shows that the first hatch defined links back to the last.
  for (int i = 0; i < 7; ++i, S = S->Dalsi) colours.push_back(S->Barva);
  EXPECT_EQ(colours, (std::vector<int32_t>{3, 2, 1, 3, 2, 1, 3}));
  delete Z;
}

TEST_F(AreaSymbolsTest, SymbolsAreFoundOrDropped) {
  const struct {
    int32_t asked;
    int32_t kod; // -1: none given
    uint16_t status;
    bool layers;
  } cases[] = {
      {1001, 1001, 0, true},
      {1002, -1, 0, false},              // its code does not follow the section line
      {1003, 1003, kPouzePodklad, true}, // hatches in the background's colour
      {1004, 1004, kPouzePodklad, true}, // a hatch without a colour
      {1005, 1005, 0, false},            // every hatch dropped, kept by its base symbol
      {1006, -1, 0, false},              // every hatch dropped, no base symbol
      {1007, 1007, 0, true},
      {9999, -1, 0, false},
      {5, 1001, 0, true}, // a small code reads the first symbol
      {999, 1001, 0, true},
  };
  for (const auto& c : cases) {
    TPlosnaZnacka* Z = readCode(c.asked);
    if (c.kod < 0) {
      EXPECT_EQ(Z, nullptr) << c.asked;
      // Normally this deletes a null pointer, which does nothing. It frees the symbol when the
      // expectation above has failed and one was returned after all.
      delete Z;
      continue;
    }
    ASSERT_NE(Z, nullptr) << c.asked;
    EXPECT_EQ(Z->Kod, c.kod) << c.asked;
    EXPECT_EQ(Z->Status, c.status) << c.asked;
    EXPECT_EQ(Z->Znacky != nullptr, c.layers) << c.asked;
    delete Z;
  }
}

TEST_F(AreaSymbolsTest, AllSymbolsAndCodesOfTheFile) {
  auto* E = new TEntity;
  bool ok = false;
  TCteniPlosnychZnacek reader(srafy, ok, device);
  // Reading the whole file is looser than asking for one code: 1002 appears here although a lookup
  // by its code finds nothing. 1006 is still left out, because it has neither a hatch nor a base
  // symbol.
  reader.CtiVsechnyZnacky(E);
  std::vector<int32_t> codes;
  for (int i = 0; i < E->Count(); ++i) codes.push_back(As<TPlosnaZnacka>(E->Get(i))->Kod);
  EXPECT_EQ(codes, (std::vector<int32_t>{1001, 1002, 1003, 1004, 1005, 1007}));
  delete E;

  auto* library = TPlosneZnacky::CreateAll(srafy);
  // The stale entry shows that the list is cleared before it is filled. It takes the codes as they
  // are written, so it holds 1006 and -5, which the full read above did not turn into symbols.
  // With a missing file the list is left as it was, hence the 8 entries further down.
  std::vector<std::string> list{"stale"};
  library->VratListKodu(list);
  EXPECT_EQ(list, (std::vector<std::string>{"1001", "1002", "1003", "1004", "1005", "1006", "1007",
                                            "-5"}));
  auto* missing = TPlosneZnacky::CreateAll(::testing::TempDir() + "none/Srafy.txt");
  missing->VratListKodu(list);
  EXPECT_EQ(list.size(), 8u);
  EXPECT_EQ(missing->VratZnackuDleKodu(1001), nullptr);
  delete missing;
  delete library;
}

TEST_F(AreaSymbolsTest, DirectionIsRoundedToEighthsOfATurn) {
  // The angle is divided by 45 and rounded with ties going to the even number: 22.5 gives 0.5 and
  // so 0, 67.5 gives 1.5 and so 2. Opposite directions are the same hatch, so the result is taken
  // modulo 4: 315 is 7 eighths and becomes 3. A missing or unreadable angle counts as 0.
  const struct {
    const char* uhel;
    uint8_t expected;
  } cases[] = {{"UHEL=0", 0},     {"UHEL=45", 1},   {"UHEL=90", 2},   {"UHEL=135", 3},
               {"UHEL=180", 0},   {"UHEL=22.5", 0}, {"UHEL=67.5", 2}, {"UHEL=315", 3},
               {"UHEL=360", 0},   {"UHEL=-45", 1},  {"UHEL=x", 0},    {"; none", 0},
               {"UHEL=1e300", 0}, {"UHEL=2,5", 0}};
  for (const auto& c : cases) {
    TPlosnaZnacka* Z = readOne(c.uhel, "SIRKA=1\nBARVA=2");
    ASSERT_NE(Z, nullptr) << c.uhel;
    EXPECT_EQ(Z->Znacky->Uhel, c.expected) << c.uhel;
    delete Z;
  }
}

TEST_F(AreaSymbolsTest, DashesNeedALengthAndAGap) {
  // The period is the sum of D1, DELKAVZORU and D2 in pixels, 4 for each millimetre: 4 + 4 + 4 =
  // 12, and 4 + 2 = 6 without D1. It is summed even when the hatch stays solid for want of a
  // length or a gap, so the period alone does not tell whether a hatch is dashed.
  const struct {
    const char* hatch;
    bool dashed;
    int32_t period;
  } cases[] = {
      {"D1=1\nDELKAVZORU=1\nD2=1", true, 12},
      {"DELKAVZORU=1\nD2=0.5", true, 6},
      {"DELKAVZORU=1", false, 4},
      {"D1=1\nD2=1", false, 8},
      {"D1=1\nDELKAVZORU=-1", false, 0},
  };
  for (const auto& c : cases) {
    TPlosnaZnacka* Z = readOne("UHEL=0", std::string("SIRKA=1\nBARVA=2\n") + c.hatch);
    ASSERT_NE(Z, nullptr) << c.hatch;
    EXPECT_EQ(Z->Znacky->Srafy->Vzor, c.dashed) << c.hatch;
    EXPECT_EQ(Z->Znacky->Srafy->DelkaVzoru, c.period) << c.hatch;
    delete Z;
  }
}

TEST_F(AreaSymbolsTest, LibraryKeepsASymbolPerCodeAndSymbolScale) {
  // Device has to be set before the first lookup, since the symbols are built in its pixels. The
  // lookups below must return the very same pointer for the same code and scale, because a
  // renderer may still hold the 12-pixel symbol when another layer asks for the 60-pixel one.
  auto* library = TPlosneZnacky::CreateAll(srafy);
  library->Device = device;
  TPlosnaZnacka* first = library->VratZnackuDleKodu(1007);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Znacky->Srafy->Sirka, 12);
  EXPECT_EQ(library->VratZnackuDleKodu(1007), first);
  // Another interpret layer at another symbol scale in the same pass.
  device->GetProjection()->SetVirtualScale(5000);
  TPlosnaZnacka* larger = library->VratZnackuDleKodu(1007);
  ASSERT_NE(larger, nullptr);
  EXPECT_NE(larger, first);
  EXPECT_EQ(larger->Znacky->Srafy->Sirka, 60);
  device->GetProjection()->SetVirtualScale(1000);
  EXPECT_EQ(library->VratZnackuDleKodu(1007), first);
  EXPECT_EQ(first->Znacky->Srafy->Sirka, 12);
  EXPECT_EQ(library->Count(), 2);
  // A small code gives the first symbol once.
  TPlosnaZnacka* small = library->VratZnackuDleKodu(7);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->Kod, 1001);
  EXPECT_EQ(library->VratZnackuDleKodu(7), small);
  EXPECT_EQ(library->Count(), 3);
  delete library;
}

TEST_F(AreaSymbolsTest, MissingCodeIsRememberedForThePass) {
  const std::string path = writeFile("grows.txt", "");
  auto* library = TPlosneZnacky::CreateAll(path);
  library->Device = device;
  EXPECT_EQ(library->VratZnackuDleKodu(1001), nullptr);
  // The file gains the symbol during the pass: the library does not look again.
  writeFile("grows.txt", "[PLOSNAZNACKA]\nKOD=1001\n[VRSTVASRAF]\n[SRAFA]\nSIRKA=1\n"
                         "[END]\n[END]\n[END]\n");
  EXPECT_EQ(library->VratZnackuDleKodu(1001), nullptr);
  // Switching the offer mode starts afresh.
  library->NastavNabidku();
  EXPECT_NE(library->VratZnackuDleKodu(1001), nullptr);
  library->ZrusNabidku();
  EXPECT_EQ(library->Count(), 0);
  library->PridejVsechnyZnacky();
  EXPECT_EQ(library->Count(), 1);
  delete library;
}

} // namespace
} // namespace kuv
