// Stroke fonts: loading font files, the size modes and units, strokes with slant and
// direction, the enclosing parallelogram, and fonts whose data do not hold what they claim.
#include "symbology/stroke_font.h"

#include "symbology/tests/font_test_support.h"

#include <cmath>
#include <numbers>

namespace kuv::test {
namespace {

// The font holds the device and owns the text. Tests use the text pointer but never delete it, and
// after newFont() only the new pointer is valid.
class StrokeFontTest : public FontTest {
protected:
  // The device must exist before newFont(), which passes it to the font.
  void SetUp() override {
    FontTest::SetUp();
    device = new TRecordingDevice;
    newFont();
  }
  // A new font (which reads the styles file again) drawing a new text that
  // starts at (100, 200).
  void newFont() {
    // Also frees the previous text, which the font was told to own. On the first call the pointer
    // is null and nothing happens.
    delete font;
    font = new TBGIFont;
    font->SetDevice(device);
    text = new TBGIText;
    font->SetTextInfo(text);
    // Hands the text over to the font; this is why TearDown() does not delete it.
    font->SetFreeTextInfo(true);
    text->Font = 8;
    text->KoefSirky = 1;
    text->GetVychoziBod()->SetX(100);
    text->GetVychoziBod()->SetY(200);
  }
  void TearDown() override {
    // The font goes before the device that it points to.
    delete font;
    delete device;
    FontTest::TearDown();
  }
  // A text in metres: T30, mode 1, so that one font unit is Vyska / 10 metres.
  void metres(double height, const std::string& veta) {
    text->Atributy = T30;
    text->RezimTextu = 1;
    text->Vyska = height;
    text->SetVeta(veta);
  }
  std::vector<TRecorded> lines() const { return device->Of(TRecorded::Line); }

  TRecordingDevice* device = nullptr;
  TBGIFont* font = nullptr;
  TBGIText* text = nullptr;
};

// A point counts as 0.376 mm on paper, so 10 points give 3.76 m at 1:1000 and 7.52 m at 1:2000.
// T30 mode 2 takes millimetres at the virtual scale instead: 3 mm at 1:10 000 is 30 m. Without
// T30, mode 1 multiplies by the capital height: 0.5 m times 10 units is 5 m.
TEST_F(StrokeFontTest, TextHeightFollowsSizeModeAndScales) {
  rootFile("Simp.CHR", StrokeFontBytes(SampleFont()));
  const struct {
    TTextAtrib atributy;
    uint8_t mode;
    double vyska, scale, virtualScale, metres;
  } cases[] = {
      {T30, 0, 10, 1000, 1000, 3.76}, // 10 points at 1:1000
      {T30, 2, 3, 1000, 10000, 30},   // 3 mm at the symbol scale 1:10 000
      {T30, 1, 5, 1000, 1000, 5},
      {T30, 7, 5, 1000, 1000, 5}, // other modes of T30 texts: metres
      {0, 1, 0.5, 1000, 1000, 5}, // metres per font unit
      {0, 0, 10, 2000, 1000, 7.52},
      {0, 2, 10, 1000, 1000, 3.76}, // points
  };
  for (const auto& c : cases) {
    device->GetProjection()->ChangeProjection({500, 500}, c.scale, device->GetPage());
    device->GetProjection()->SetVirtualScale(c.virtualScale);
    device->Ops.clear();
    text->Atributy = c.atributy;
    text->RezimTextu = c.mode;
    text->Vyska = c.vyska;
    text->SetVeta("I");
    EXPECT_NEAR(font->VyskaTextuVMetrech(), c.metres, 1e-9) << int(c.mode);
    font->ZobrazText();
    ASSERT_EQ(lines().size(), 1u) << int(c.mode);
    // The bar of "I" rises from the base line to the capital height.
    EXPECT_NEAR(lines()[0].Y - 200, c.metres, 1e-9) << int(c.mode);
    // "I" is 4 units wide and the capital height is 10, so its width is four tenths of the text
    // height.
    EXPECT_NEAR(font->SirkaTextu("I"), 4 * c.metres / 10, 1e-9) << int(c.mode);
  }
  EXPECT_TRUE(ui.Texts().empty());
}

// The bar of "I" runs from (2, 0) to (2, 10) in font units, here metres. Slant applies first, then
// the turn about the start (100, 200). With 45 and 90 degrees the top goes from (2, 10) to (12,
// 10) and on to (-10, 12), which is (90, 212).
TEST_F(StrokeFontTest, SlantAndDirectionPlaceEveryStroke) {
  rootFile("Simp.CHR", StrokeFontBytes(SampleFont()));
  const struct {
    double sklon, smer;
    double bottomX, bottomY, topX, topY;
  } cases[] = {
      {0, 0, 102, 200, 102, 210},
      {45, 0, 102, 200, 112, 210}, // a point at height y moves right by y
      {0, 90, 100, 202, 90, 202},  // the text runs upwards
      {45, 90, 100, 202, 90, 212},
      {0, 180, 98, 200, 98, 190},
  };
  for (const auto& c : cases) {
    metres(10, "I");
    // Both angles are set in every case, because the text keeps those of the case before.
    font->NastavSklonTextu(c.sklon);
    font->NastavSmerTextu(c.smer);
    device->Ops.clear();
    font->ZobrazText();
    const auto& ops = device->Ops;
    ASSERT_EQ(ops.size(), 5u); // pen, move to the start, move, line, move
    EXPECT_EQ(ops[1].kind, TRecorded::Move);
    EXPECT_NEAR(ops[1].X, 100, 1e-9);
    EXPECT_NEAR(ops[1].Y, 200, 1e-9);
    EXPECT_EQ(ops[2].kind, TRecorded::Move);
    EXPECT_NEAR(ops[2].X, c.bottomX, 1e-9) << c.sklon << " " << c.smer;
    EXPECT_NEAR(ops[2].Y, c.bottomY, 1e-9) << c.sklon << " " << c.smer;
    EXPECT_EQ(ops[3].kind, TRecorded::Line);
    EXPECT_NEAR(ops[3].X, c.topX, 1e-9) << c.sklon << " " << c.smer;
    EXPECT_NEAR(ops[3].Y, c.topY, 1e-9) << c.sklon << " " << c.smer;
  }
}

// The length is beyond what one byte can count. The basic width is 300 * 4 = 1200 font units
// without spacing. The full width adds 299 gaps of 1, none after the last character.
TEST_F(StrokeFontTest, ThreeHundredCharactersDrawAndMeasureEveryCharacter) {
  rootFile("Simp.CHR", StrokeFontBytes(SampleFont()));
  metres(10, std::string(300, 'I'));
  text->Rozestupy = 1;
  EXPECT_EQ(font->ZaklSirkaTextu(text->GetVeta()), 1200);
  EXPECT_NEAR(font->SirkaTextu(text->GetVeta()), 1200 + 299, 1e-9);
  font->ZobrazText();
  const auto drawn = lines();
  ASSERT_EQ(drawn.size(), 300u);
  // Each glyph starts where the previous one ended, plus the spacing.
  for (size_t k = 0; k < drawn.size(); ++k) EXPECT_NEAR(drawn[k].X, 102 + 5.0 * k, 1e-9) << k;
}

// Each glyph starts at the end point of the one before: "L" ends at 6, "-" runs from there to 11,
// and "I" from 11 to 15. The repeated (6, 0) is the end of "L" followed by the opening move of
// "-". Pens are left out, and positions are relative to the text start.
TEST_F(StrokeFontTest, GlyphsFollowTheLastStrokeOfThePreviousOne) {
  rootFile("Simp.CHR", StrokeFontBytes(SampleFont()));
  metres(10, "L-I");
  font->ZobrazText();
  std::vector<std::pair<double, double>> points;
  for (const TRecorded& op : device->Ops)
    if (op.kind != TRecorded::Pen) points.push_back({op.X - 100, op.Y - 200});
  // "-" begins with a move to its own (0, 0): a stroke, not the end mark.
  const std::vector<std::pair<double, double>> expected{
      {0, 0}, {1, 10}, {1, 0}, {5, 0}, {6, 0}, {6, 0}, {11, 0}, {13, 0}, {13, 10}, {15, 0}};
  EXPECT_EQ(points, expected);
}

// A height in points has to be divided by the capital height to get the size of a font unit. With
// a capital height of zero the results are exactly 0, not infinite, and drawing as well as each of
// the four measurements reports the error once.
TEST_F(StrokeFontTest, CapHeightZeroDrawsNothingAndReportsError4) {
  rootFile("Simp.CHR", StrokeFontBytes(SampleFont(0)));
  text->Atributy = T30;
  text->RezimTextu = 0;
  text->Vyska = 10;
  text->SetVeta("IL");
  font->ZobrazText();
  EXPECT_TRUE(lines().empty());
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Chyba v načtení vektorového fontu "});
  ui.Clear();
  EXPECT_EQ(font->VratKoefVysky(), 0);
  EXPECT_EQ(font->VratRozestupy(), 0);
  EXPECT_EQ(font->PrevedBodyNaKoef(), 0);
  EXPECT_EQ(font->SirkaTextu("IL"), 0);
  EXPECT_EQ(ui.Texts().size(), 4u); // at every measurement
}

// The sample font's bytes with a change.
std::string changed(std::string bytes, size_t at, std::initializer_list<uint8_t> values) {
  // Overwrites in place, so the length stays the same and at plus the number of values must stay
  // within it. The string is a copy, which leaves the good font intact for the next case.
  for (uint8_t v : values) bytes[at++] = static_cast<char>(v);
  return bytes;
}

TEST_F(StrokeFontTest, DataThatDoNotHoldWhatTheyClaimDrawNothingOfIt) {
  const std::string good = StrokeFontBytes(SampleFont());
  // The font data start after the 128-byte header, and the font covers "-" to "L", 32 characters.
  const size_t data = 128, n = 'L' - '-' + 1;
  // The data begin with 16 fixed bytes, then a two-byte stroke offset per character, then a
  // one-byte width per character. "I" is character 28, so its offset lies at 128 + 16 + 56 = 200.
  const size_t entryI = data + 16 + 2 * ('I' - '-');
  // Damage is confined to what it hits: with the offset of "I" at 0xFFF0 only "I" is lost and "L"
  // still gives its two lines. "L" is the last glyph, so cutting 2 bytes removes just its end
  // mark. Cutting 5 also removes the closing move and half of the second line, which leaves one
  // line.
  const struct {
    const char* name;
    std::string bytes;
    std::string veta;
    size_t lines;
    bool capZero = false; // the capital height lies past the data: error 4
  } cases[] = {
      {"below the first character", good, ", I", 1},
      {"beyond the last character", good, "IZ\xFF", 1},
      {"strokes offset past the data", changed(good, data + 5, {0xFF, 0x7F}), "IL-", 0},
      {"glyph offset past the data", changed(good, entryI, {0xF0, 0xFF}), "IL", 2},
      {"count beyond the tables", changed(good, data + 1, {0xFF, 0xFF}), "IL", 3},
      {"tables cut short", good.substr(0, data + 16 + n), "-IL", 0},
      {"header cut short", good.substr(0, data + 5), "-IL", 0, true},
      {"no end mark at the end", good.substr(0, good.size() - 2), "L", 2},
      {"strokes cut inside a stroke", good.substr(0, good.size() - 5), "L", 1},
      {"first character past the codes", changed(good, data + 4, {0xF0}), "IL", 0},
  };
  for (const auto& c : cases) {
    rootFile("Simp.CHR", c.bytes);
    // A font already loaded is not read again for the same type and code page, so each changed
    // file needs a new font object.
    newFont();
    metres(10, c.veta);
    device->Ops.clear();
    ui.Clear();
    font->ZobrazText();
    EXPECT_EQ(lines().size(), c.lines) << c.name;
    EXPECT_TRUE(std::isfinite(font->SirkaTextu(c.veta))) << c.name;
    // When the capital height is missing, drawing and measuring report it once each, hence two
    // messages.
    EXPECT_EQ(ui.Texts().size(), c.capZero ? 2u : 0u) << c.name;
  }
}

// 127 bytes are one short of the header. With exactly 128 there is a header but no data, and
// nothing is drawn either. The last check covers all four sizes, as the messages are not cleared
// in between.
TEST_F(StrokeFontTest, FilesShorterThanTheirHeaderAreNoFonts) {
  const std::string good = StrokeFontBytes(SampleFont());
  for (size_t size : {size_t{0}, size_t{1}, size_t{127}}) {
    rootFile("Simp.CHR", good.substr(0, size));
    EXPECT_FALSE(font->NovyFont(8, TCodePage::cpIBM)) << size;
    EXPECT_FALSE(font->GetOuKej()) << size;
    metres(10, "I");
    font->ZobrazText();
    EXPECT_TRUE(lines().empty()) << size;
  }
  rootFile("Simp.CHR", good.substr(0, 128));
  font->ZobrazText();
  EXPECT_TRUE(lines().empty());
  EXPECT_TRUE(ui.Texts().empty());
}

// Three requests fail here, for types 1 and 2 and for type 8 through drawing, but this font object
// shows a message only for the first. The failure is not final: the same object loads the file
// once it exists.
TEST_F(StrokeFontTest, MissingFontsShowOneErrorBoxPerFont) {
  EXPECT_FALSE(font->NovyFont(1, TCodePage::cpIBM));
  EXPECT_FALSE(font->NovyFont(2, TCodePage::cpLatin2));
  metres(10, "I");
  font->ZobrazText();
  EXPECT_TRUE(lines().empty());
  EXPECT_TRUE(font->GetChybaFontu());
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Nelze otevřít soubor vektorového fontu: " + root +
                                                 "Bold.CHR"});
  // The file appears: the next request loads it.
  rootFile("Simp.CHR", StrokeFontBytes(SampleFont()));
  font->ZobrazText();
  EXPECT_EQ(lines().size(), 1u);
}

TEST_F(StrokeFontTest, FontIsReadAgainOnlyForAnotherTypeOrCodePage) {
  TFontDef latin2 = SampleFont();
  // The bar stands at x = 3 instead of 2, so the X of a drawn line, 103 or 102, tells which file
  // was loaded.
  latin2.Glyphs['I'] = {4, {{3, 0, false}, {3, 10, true}, {4, 0, false}}};
  rootFile("Simp.CHR", StrokeFontBytes(SampleFont()));
  rootFile("Simp.LVF", StrokeFontBytes(latin2));
  metres(10, "I");
  font->ZobrazText();
  // With the file gone, the second drawing can succeed only from the font kept in memory.
  std::filesystem::remove(root + "Simp.CHR");
  font->ZobrazText();
  ASSERT_EQ(lines().size(), 2u);
  EXPECT_EQ(lines()[1].X, 102);
  text->SetCodePage(TCodePage::cpLatin2);
  // Measuring keeps the loaded font; drawing loads the code page's.
  EXPECT_EQ(font->ZaklSirkaTextu("I"), 4);
  // The operations are not cleared in this test, so each drawing adds one line: one, two, then
  // three.
  font->ZobrazText();
  ASSERT_EQ(lines().size(), 3u);
  EXPECT_EQ(lines()[2].X, 103);
  EXPECT_TRUE(ui.Texts().empty());
}

// Types outside 1 to 10 fall back to Simp. The code page picks the extension, and Kamenickych and
// Windows share KVF. Names are matched with case, so "bold" gives the default 8, while "FONT" and
// "FONT12" give 99, which again leads to the Simp file.
TEST_F(StrokeFontTest, FontFilesByTypeAndCodePage) {
  const struct {
    uint8_t type;
    TCodePage page;
    const char* file;
  } cases[] = {{1, TCodePage::cpIBM, "Bold.CHR"},         {2, TCodePage::cpLatin2, "Euro.LVF"},
               {3, TCodePage::cpKamenickych, "Goth.KVF"}, {4, TCodePage::cpWindows, "Lcom.KVF"},
               {5, TCodePage::cpIBM, "Litt.CHR"},         {6, TCodePage::cpIBM, "Sans.CHR"},
               {7, TCodePage::cpIBM, "Scri.CHR"},         {8, TCodePage::cpIBM, "Simp.CHR"},
               {9, TCodePage::cpIBM, "Trip.CHR"},         {10, TCodePage::cpIBM, "Tscr.CHR"},
               {0, TCodePage::cpIBM, "Simp.CHR"},         {11, TCodePage::cpLatin2, "Simp.LVF"},
               {99, TCodePage::cpIBM, "Simp.CHR"}};
  for (const auto& c : cases) EXPECT_EQ(FontFileName(c.type, c.page), c.file) << int(c.type);
  const struct {
    const char* name;
    uint8_t type;
  } names[] = {{"Bold", 1},  {"Tscr", 10},   {"Trip", 9},  {"Simp", 8}, {"bold", 8},
               {"FONT", 99}, {"FONT12", 99}, {"Font1", 8}, {"", 8},     {"Xyz", 8}};
  for (const auto& c : names) EXPECT_EQ(FontSouborNaTyp(c.name), c.type) << c.name;
}

TEST_F(StrokeFontTest, ParallelogramSpansBaseLineToCapHeight) {
  rootFile("Simp.CHR", StrokeFontBytes(SampleFont()));
  metres(10, "IL"); // 10 wide, 10 high
  font->NastavSklonTextu(45);
  font->NastavSmerTextu(90);
  TDoubleCoord a, b, c, d;
  // a and b are the two ends of the base line, c and d the points above them at capital height. d
  // starts as (10, 10), is slanted to (20, 10) and turned to (-10, 20), that is (90, 220).
  font->OpsanyKosodelnik(a, b, c, d);
  auto near = [](const TDoubleCoord& p, double x, double y) {
    return std::fabs(p.X - x) < 1e-9 && std::fabs(p.Y - y) < 1e-9;
  };
  EXPECT_TRUE(near(a, 100, 200));
  EXPECT_TRUE(near(b, 100, 210));
  EXPECT_TRUE(near(c, 90, 210)); // (0, 10) slanted to (10, 10), turned upwards
  EXPECT_TRUE(near(d, 90, 220));
  // Stores the upright box round those four corners in the text's rectangle: 90 to 100 across, 200
  // to 220 up.
  font->CalculateOpsanyObdelnik();
  TRectangle* r = text->GetRect();
  EXPECT_NEAR(r->GetMinX(), 90, 1e-9);
  EXPECT_NEAR(r->GetMinY(), 200, 1e-9);
  EXPECT_NEAR(r->GetMaxX(), 100, 1e-9);
  EXPECT_NEAR(r->GetMaxY(), 220, 1e-9);
}

TEST_F(StrokeFontTest, UnitConversionsAtTheDrawingAndSymbolScales) {
  device->GetProjection()->ChangeProjection({500, 500}, 2000, device->GetPage());
  device->GetProjection()->SetVirtualScale(10000);
  // Points convert at the drawing scale, 10 * 0.376 mm * 2000 = 7.52 m, and millimetres at the
  // virtual scale, 3 mm * 10 000 = 30 m.
  EXPECT_NEAR(font->BodyNaMetry(10), 7.52, 1e-12);
  EXPECT_NEAR(font->MetryNaBody(7.52), 10, 1e-9);
  EXPECT_NEAR(font->MeritkoNaMetry(3), 30, 1e-12);
  EXPECT_NEAR(font->MetryNaMeritko(30), 3, 1e-12);
  EXPECT_EQ(font->Meritko(), 2000);

  // Without a usable font, heights set in metres become 1.
  text->RezimTextu = 0;
  font->NastavVyskuTextuVMetrech(7.52);
  EXPECT_EQ(text->Vyska, 1);
  rootFile("Simp.CHR", StrokeFontBytes(SampleFont()));
  ASSERT_TRUE(font->NovyFont(8, TCodePage::cpIBM));
  const struct {
    uint8_t mode;
    double vyska;
  } cases[] = {{0, 10}, {1, 7.52}, {2, 0.752}};
  // The same 7.52 m expressed in each mode: 10 points at 1:2000, 7.52 metres, or 0.752 mm at 1:10
  // 000.
  for (const auto& c : cases) {
    text->RezimTextu = c.mode;
    font->NastavVyskuTextuVMetrech(7.52);
    EXPECT_NEAR(text->Vyska, c.vyska, 1e-9) << int(c.mode);
  }
  // Angles are given in degrees and stored in radians within one turn: -90 becomes 270 degrees,
  // and 720 becomes 0.
  font->NastavSmerTextu(-90);
  EXPECT_NEAR(text->Smer, 1.5 * std::numbers::pi, 1e-12);
  font->NastavSklonTextu(720);
  EXPECT_NEAR(text->Sklon, 0, 1e-12);
  font->NastavText("Žluť");
  // The text is stored in Windows-1250, one byte a character, so the six UTF-8 bytes of the
  // literal become four.
  EXPECT_EQ(text->GetVeta(), "\x8Elu\x9D");
}

TEST_F(StrokeFontTest, StyleOfTheKindSetsTextAndPen) {
  symbolFixture("Styly.txt");
  rootFile("Simp.CHR", StrokeFontBytes(SampleFont()));
  // The style switches the text from type 8 to type 3, so this file has to exist for the drawing
  // to succeed.
  rootFile("Goth.CHR", StrokeFontBytes(SampleFont()));
  // The styles are read when a font is created, so the font from SetUp() does not know this
  // fixture.
  newFont();
  ASSERT_EQ(font->GetTextStyles()->Count(), 3);
  device->GetProjection()->SetVirtualScale(10000);
  text->Druh = 12;
  text->Atributy = T30;
  text->RezimTextu = 1;
  // A value that the style has to replace. If it stayed, the bar would not be 25 m high (2.5 mm at
  // 1:10 000).
  text->Vyska = 99;
  text->SetVeta("I");
  font->ZobrazText();
  // The style: mode M, Goth, 2.5 mm high at 1:10 000, pen 0.35 mm = 3.5 m = 14 px.
  EXPECT_EQ(text->RezimTextu, 2);
  EXPECT_EQ(text->Font, 3);
  EXPECT_NEAR(text->Sklon, 15 * std::numbers::pi / 180, 1e-12);
  EXPECT_EQ(text->Barva, 4);
  EXPECT_EQ(text->Znacka, 2);
  ASSERT_EQ(device->Of(TRecorded::Pen).size(), 1u);
  EXPECT_EQ(device->Of(TRecorded::Pen)[0].pen.Width, 14);
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_NEAR(lines()[0].Y - 200, 25, 1e-9);

  // Changed by hand: the text keeps its own settings, and the pen is a tenth of its height.
  device->Ops.clear();
  // The txtZmena flag keeps the style from overwriting the height and mode set here.
  text->Atributy = T30 | txtZmena;
  text->Vyska = 4;
  text->RezimTextu = 1;
  font->ZobrazText();
  // 0.4 m at 4 pixels a metre is 1.6, rounded to 2.
  EXPECT_EQ(device->Of(TRecorded::Pen)[0].pen.Width, 2); // 0.4 m at 4 px a metre
  EXPECT_NEAR(lines()[0].Y - 200, 4, 1e-9);

  // No style for the kind: drawn as without styles, with its own settings
  // and a pen of a tenth of its height.
  device->Ops.clear();
  // Without the flag a style would apply again, so it is the unknown kind 999 that leaves the
  // height of 4 and mode 1 from the step before in force.
  text->Atributy = T30;
  text->Druh = 999;
  font->ZobrazText();
  EXPECT_EQ(text->RezimTextu, 1);
  EXPECT_EQ(device->Of(TRecorded::Pen)[0].pen.Width, 2);
  EXPECT_NEAR(lines()[0].Y - 200, 4, 1e-9);
}

} // namespace
} // namespace kuv::test
