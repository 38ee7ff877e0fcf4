// Point symbols: the symbol list, loading symbol fonts, and painting glyphs with the size,
// pen and unit of their list entry.
#include "symbology/point_symbols.h"

#include "geometry/geometry_elements.h"
#include "symbology/tests/font_test_support.h"

#include <cmath>
#include <numbers>

namespace kuv::test {
namespace {

// A symbol font whose glyph 5 is a bar as high as the capitals, with a foot
// to the right.
TFontDef SymbolFont(bool signature = true) {
  TFontDef font;
  font.First = 1;
  // Ten glyphs from code 1 give the codes 1 to 10, so symbol 2011 below asks for a glyph just past
  // the end.
  font.Count = 10;
  // The height in a list entry is spread over these 10 units: a symbol 35 m high has 3.5 m to the
  // unit.
  font.Cap = 10;
  font.Signature = signature;
  // The glyph is 10 units wide. Points marked false move the pen and points marked true draw to
  // it, so the glyph gives two lines, ending at (0, 10) and at (4, 0).
  font.Glyphs[5] = {10, {{0, 0, false}, {0, 10, true}, {0, 0, false}, {4, 0, true}}};
  return font;
}

// Puts a symbol list and its stroke fonts on disk, loads the list into a library and lets it paint
// on a device that records pens and lines. Font files are opened when a symbol is painted and not
// when the list is read, so a missing file shows up only in the test that paints from it.
class PointSymbolsTest : public FontTest {
protected:
  void SetUp() override {
    FontTest::SetUp();
    symbolFixture("Fonty.txt");
    symbolFile("sym2.chr", StrokeFontBytes(SymbolFont()));
    symbolFile("body.chr", StrokeFontBytes(SymbolFont()));
    symbolFile("bezpodpisu.chr", StrokeFontBytes(SymbolFont(false)));
    // The first number is the drawing scale, 1:1000, the second the symbol scale, 1:10 000.
    // Millimetre entries are measured at the second and point entries at the first.
    device = new TRecordingDevice(1000, 10000);
    library = TDireDSymbols::CreateAll(SymbolFilePath("Fonty.txt"));
    library->SetDevice(device);
  }
  void TearDown() override {
    // The library holds a pointer to the device and does not own it, so it goes first and the
    // device after it.
    delete library;
    delete device;
    FontTest::TearDown();
  }
  std::vector<TRecorded> lines() const { return device->Of(TRecorded::Line); }

  TRecordingDevice* device = nullptr;
  TDireDSymbols* library = nullptr;
};

TEST_F(PointSymbolsTest, SymbolListLines) {
  // Mode 2 stands for millimetres and 0 for points, which a missing or unknown letter also gives.
  // In "s 2,5 0.3" the pen is read from the 5 behind the comma and the 0.3 is left over; a missing
  // pen reads as 0. A line is refused when its code or height is not positive, and also when the
  // height is as small as 0.00001.
  const struct {
    const char* line;
    bool kept;
    int32_t code;
    const char* file;
    uint8_t mode;
    double height, pen;
  } cases[] = {
      {"2 sym2.chr M 3.5 0.25", true, 2, "sym2.chr", 2, 3.5, 0.25},
      {"3 sym2.chr d 1 0.1", true, 3, "sym2.chr", 1, 1, 0.1}, // lower case counts as upper
      {"7 a.chr s 2,5 0.3", true, 7, "a.chr", 0, 2, 5},       // the height's run stops at ","
      {"  7   a.chr   S   2.5   0.3", true, 7, "a.chr", 0, 2.5, 0.3},
      {"4 body.chr 35 0.2", true, 4, "body.chr", 0, 35, 0.2}, // no unit: points, whole height
      {"4 body.chr -35 0.2", false, 0, "", 0, 0, 0},
      {"6 x.chr X 2 0.1", true, 6, "x.chr", 0, 2, 0.1}, // another letter: points
      {"6 x.chr M .5", true, 6, "x.chr", 2, 0.5, 0},
      {"0 nula.chr M 3 0.1", false, 0, "", 0, 0, 0},
      {"5 nizka.chr M 0 0.1", false, 0, "", 0, 0, 0},
      {"5 nizka.chr M 0.00001 0.1", false, 0, "", 0, 0, 0},
      {"-2 minus.chr M 3 0.1", false, 0, "", 0, 0, 0},
      {"", false, 0, "", 0, 0, 0},
      {"   ", false, 0, "", 0, 0, 0},
      {"abc", false, 0, "", 0, 0, 0},
  };
  for (const auto& c : cases) {
    // A kept line gives a new entry that the caller has to delete; a refused line gives null.
    TBGIFontFile* entry = CtiRadekSeznamuFontu(c.line);
    ASSERT_EQ(entry != nullptr, c.kept) << c.line;
    if (!entry) continue;
    EXPECT_EQ(entry->FNumber, c.code) << c.line;
    EXPECT_EQ(entry->GetName(), c.file) << c.line;
    EXPECT_EQ(entry->FMode, c.mode) << c.line;
    EXPECT_DOUBLE_EQ(entry->FHeigth, c.height) << c.line;
    EXPECT_DOUBLE_EQ(entry->FPenWidth, c.pen) << c.line;
    delete entry;
  }
}

TEST_F(PointSymbolsTest, LibraryHoldsTheKeptEntriesInFileOrder) {
  std::vector<int32_t> codes;
  for (int i = 0; i < library->Count(); ++i)
    if (auto* entry = As<TBGIFontFile>(library->Get(i))) codes.push_back(entry->FNumber);
  EXPECT_EQ(codes, (std::vector<int32_t>{2, 3, 4, 7, 8, 9}));
  EXPECT_EQ(library->GetFileCode(7)->GetName(), "mezery.chr");
  EXPECT_EQ(library->GetFileCode(7)->FMode, 0);
  EXPECT_EQ(library->GetFileCode(4)->FHeigth, 35);
  EXPECT_EQ(library->GetFileCode(5), nullptr);
  EXPECT_EQ(library->GetBGIS()->GetTextInfo(), library->GetTopText());
}

TEST_F(PointSymbolsTest, Symbol2005IsGlyph5At3Point5MillimetresWithAQuarterMillimetrePen) {
  // A symbol number is the entry's code times 1000 plus the glyph, so 2005 is glyph 5 of entry 2.
  library->PaintSymbol(100, 200, 0, clRed, 2005);
  // At the symbol scale 1:10 000: 3.5 mm = 35 m, 0.25 mm = 2.5 m = 10 pixels.
  const auto pens = device->Of(TRecorded::Pen);
  ASSERT_EQ(pens.size(), 1u);
  EXPECT_EQ(pens[0].pen.Color, clRed);
  EXPECT_EQ(pens[0].pen.Width, 10);
  const auto drawn = lines();
  ASSERT_EQ(drawn.size(), 2u);
  // The device records where each line ends. The bar ends 35 m above the place, at (100, 235); the
  // foot ends 4 units of 3.5 m to the right, at (114, 200).
  EXPECT_NEAR(drawn[0].X, 100, 1e-9);
  EXPECT_NEAR(drawn[0].Y, 235, 1e-9);
  EXPECT_NEAR(drawn[1].X, 114, 1e-9);
  EXPECT_NEAR(drawn[1].Y, 200, 1e-9);
  // Points: 35 points at the drawing scale 1:1000 are 13.16 m.
  device->Ops.clear();
  // Turned by a quarter turn, the bar points left instead of up, so its length shows as a negative
  // X.
  library->PaintSymbol(0, 0, std::numbers::pi / 2, clBlue, 4005);
  ASSERT_EQ(lines().size(), 2u);
  EXPECT_NEAR(lines()[0].X, -13.16, 1e-9);
  EXPECT_NEAR(lines()[0].Y, 0, 1e-9);
  EXPECT_TRUE(ui.Texts().empty());
}

TEST_F(PointSymbolsTest, EntriesOfOneFileShareTheLoadedFont) {
  library->PaintSymbol(0, 0, 0, clRed, 2005);
  // Entry 3 names the same file as entry 2. With the file gone, its symbol can be drawn only from
  // the font that entry 2 loaded.
  std::filesystem::remove(root + "Symboly/sym2.chr");
  device->Ops.clear();
  library->PaintSymbol(0, 0, 0, clRed, 3005); // metres: 1 m high
  ASSERT_EQ(lines().size(), 2u);
  EXPECT_NEAR(lines()[0].Y, 1, 1e-9);
  // The font in use still carries the number of the entry that loaded it, although entry 3 was
  // painted last.
  EXPECT_EQ(library->GetBGIS()->GetNumber(), 2);
  EXPECT_TRUE(ui.Texts().empty());
}

TEST_F(PointSymbolsTest, SymbolsThatCannotBeDrawnPaintNothing) {
  // 5 splits into entry 0 and glyph 5, and 2300 into entry 2 and glyph 300, which no byte can
  // hold. Entries 8 and 9 come twice because a failure has to be remembered: the missing file is
  // reported once for its two rows.
  const struct {
    const char* name;
    int32_t znacka;
  } cases[] = {
      {"no entry", 6005},
      {"entry 0", 5},
      {"negative code", -2005},
      {"glyph not in the font", 2011},
      {"glyph above 255", 2300},
      {"font without the signature", 8005},
      {"missing font file", 9005},
      {"missing font file again", 9005},
      {"font refused before", 8005},
  };
  for (const auto& c : cases) {
    device->Ops.clear();
    library->PaintSymbol(0, 0, 0, clRed, c.znacka);
    EXPECT_TRUE(lines().empty()) << c.name;
    auto* point = new TPointElement;
    // Starts as a single point away from the element. A symbol that cannot be drawn must leave a
    // box without width, so that it adds no extent of its own.
    TDoubleRect box{1, 1, 1, 1};
    library->OpsanyObdelnik(point, c.znacka, box);
    EXPECT_EQ(box.MaxX - box.MinX, 0) << c.name;
    delete point;
  }
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Nelze otevřít soubor vektorového fontu: " + root +
                                                 "Symboly/chybi.chr"});
  // A good symbol still draws after the failures.
  device->Ops.clear();
  library->PaintSymbol(0, 0, 0, clRed, 2005);
  EXPECT_EQ(lines().size(), 2u);
}

TEST_F(PointSymbolsTest, PointGeometryGivesPlaceAndTurnInTheDevicePen) {
  auto* point = new TPointElement;
  point->SetMinX(10);
  point->SetMinY(20);
  point->SetAngle(std::numbers::pi / 2);
  TPen pen;
  pen.Color = clGreen;
  device->SetPen(pen);
  // The recorder also notes the pen set by the test, so the record is emptied here and the one pen
  // found below comes from the symbol. It joins the device's colour with the width from the list
  // entry.
  device->Ops.clear();
  library->InterpretSymbol(point, 2005);
  const auto pens = device->Of(TRecorded::Pen);
  ASSERT_EQ(pens.size(), 1u);
  EXPECT_EQ(pens[0].pen.Color, clGreen);
  EXPECT_EQ(pens[0].pen.Width, 10);
  ASSERT_EQ(lines().size(), 2u);
  EXPECT_NEAR(lines()[0].X, 10 - 35, 1e-9);
  EXPECT_NEAR(lines()[0].Y, 20, 1e-9);
  TDoubleRect box;
  library->OpsanyObdelnik(point, 2005, box);
  // The glyph is 10 units wide (35 m) and 35 m high, turned upwards.
  EXPECT_NEAR(box.MinX, -25, 1e-9);
  EXPECT_NEAR(box.MaxX, 10, 1e-9);
  EXPECT_NEAR(box.MinY, 20, 1e-9);
  EXPECT_NEAR(box.MaxY, 55, 1e-9);
  delete point;
}

TEST_F(PointSymbolsTest, MissingListGivesAnEmptyLibrary) {
  // An empty name and a file that does not exist are treated alike: both give a library without
  // entries, never null, and painting with it does nothing.
  for (const std::string& file : {std::string(), SymbolFilePath("Nic.txt")}) {
    TDireDSymbols* empty = TDireDSymbols::CreateAll(file);
    EXPECT_EQ(empty->Count(), 0);
    EXPECT_EQ(empty->GetBGIS(), nullptr);
    empty->SetDevice(device);
    EXPECT_EQ(empty->GetDevice(), device);
    device->Ops.clear();
    empty->PaintSymbol(0, 0, 0, clRed, 2005);
    auto* point = new TPointElement;
    empty->InterpretSymbol(point, 2005);
    delete point;
    EXPECT_TRUE(device->Ops.empty());
    delete empty;
  }
}

} // namespace
} // namespace kuv::test
