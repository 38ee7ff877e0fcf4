// Text rectangles fitted to the lettering of the stroke font, with and without the style of
// the text's kind.
#include "mapsheets/annotations/text_rectangles.h"

#include "exchange/dired_elements.h"
#include "exchange/register_classes.h"
#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "mapsheets/register_classes.h"
#include "model/property_access.h"
#include "symbology/bgi_text.h"
#include "symbology/register_classes.h"
#include "symbology/tests/font_test_support.h"

namespace kuv {
namespace {

class TextRectanglesTest : public test::FontTest {
protected:
  void SetUp() override {
    FontTest::SetUp();
    RegisterSymbologyClasses();
    RegisterExchangeClasses();
    RegisterMapsheetsClasses();
    rootFile("Simp.CHR", test::StrokeFontBytes(test::SampleFont()));
    // Kind 12: 20 m high.
    symbolFile(
        "Styly.txt",
        "[STYL]\r\nNAZEV=Parcela\r\nDRUH=12\r\nREZIM=METRY\r\nVYSKA=20\r\nSIRKA=1\r\n[END]\r\n");
    device = new test::TRecordingDevice;
  }
  void TearDown() override {
    delete device;
    FontTest::TearDown();
  }
  // "IL" 10 m high at (100, 200), its rectangle a stale 1 x 1.
  static TDiredTextElement* rectangleText(int16_t druh) {
    auto* geometry = new TTextElement;
    geometry->SetByDoubleRect({100, 200, 101, 201});
    geometry->SetText("IL");
    auto* t = new TDiredTextElement;
    t->SetGeometry(geometry);
    t->FDruh = druh;
    t->FCodePage = TCodePage::cpIBM;
    t->FHeight = 10;
    t->FWidthCoef = 1;
    t->FTextMode = 1;
    t->FTextAtrib = T30;
    t->SetStartPoint(new T2DCoordinate(100, 200));
    return t;
  }
  test::TRecordingDevice* device = nullptr;
};

TEST_F(TextRectanglesTest, RectangleFollowsTheLetteringAndTheStyleOfTheKind) {
  struct Case {
    const char* what;
    int16_t druh;
    bool infoByDruh;
    double maxX, maxY, height;
  };
  // Advances 4 + 6 font units, cap 10: one unit is a tenth of the height.
  const Case cases[] = {
      {"own settings", 12, false, 110, 210, 10},
      {"style of kind 12", 12, true, 120, 220, 20},
      {"no style of kind 13", 13, true, 110, 210, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TOwnerEntity layer;
    TDiredTextElement* t = rectangleText(c.druh);
    layer.AddElement(t);
    auto* tool = new TCheckDiredTextRectangle;
    SetPropObjectByName(tool, "Device", device);
    tool->FInfoByDruh = c.infoByDruh;
    tool->SetInput(&layer);
    tool->DoIt();
    delete tool;
    TGeometry* g = t->GetGeometry();
    EXPECT_NEAR(g->GetMinX(), 100, 1e-9);
    EXPECT_NEAR(g->GetMinY(), 200, 1e-9);
    EXPECT_NEAR(g->GetMaxX(), c.maxX, 1e-9);
    EXPECT_NEAR(g->GetMaxY(), c.maxY, 1e-9);
    EXPECT_NEAR(g->GetAbsRefX(), 100, 1e-9);
    EXPECT_NEAR(g->GetAbsRefY(), 200, 1e-9);
    EXPECT_NEAR(t->FHeight, c.height, 1e-9);
    layer.FreeAll();
  }
}

TEST_F(TextRectanglesTest, NothingWithoutDeviceOrText) {
  TDiredTextElement* t = rectangleText(12);
  auto* tool = new TCheckDiredTextRectangle;
  tool->SetInput(t);
  tool->DoIt(); // no device
  EXPECT_NEAR(t->GetGeometry()->GetMaxX(), 101, 1e-9);
  SetPropObjectByName(tool, "Device", device);
  tool->DoIt();
  EXPECT_NEAR(t->GetGeometry()->GetMaxX(), 110, 1e-9);
  TOwnerEntity others;
  auto* plain = new TTextElement; // not a DireD text
  plain->SetText("IL");
  plain->SetByDoubleRect({100, 200, 101, 201});
  others.AddElement(plain);
  tool->SetInput(&others);
  tool->DoIt();
  EXPECT_NEAR(plain->GetMaxX(), 101, 1e-9) << "only DireD texts are measured";
  EXPECT_NEAR(plain->GetMaxY(), 201, 1e-9);
  delete tool;
  delete t;
}

TEST_F(TextRectanglesTest, WindowsTextsAreMeasuredInCP852WithTheLatin2Font) {
  // The Latin 2 font has "č" at its CP852 byte 0x9F, 8 units wide; the Windows font has a
  // 3 units wide glyph at the Windows-1250 byte of "č", 0xE8, which must not be used.
  rootFile("Simp.LVF", test::StrokeFontBytes(test::Latin2HookFont()));
  test::TFontDef windows;
  windows.First = 0xE8;
  windows.Count = 1;
  windows.Glyphs[0xE8] = {3, {{0, 0, false}, {3, 10, true}, {3, 0, false}}};
  rootFile("Simp.KVF", test::StrokeFontBytes(windows));
  struct Case {
    const char* what;
    TCodePage codePage;
    const char* text;
    double maxX;
  };
  const Case cases[] = {
      {"Windows: converted to CP852", TCodePage::cpWindows, "\xC4\x8D", 108},
      // CP852 byte 0x9F kept as the Windows-1250 character of that byte, "ź".
      {"Latin 2: as stored", TCodePage::cpLatin2, "\xC5\xBA", 108},
      {"IBM: as stored", TCodePage::cpIBM, "IL", 110},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TDiredTextElement* t = rectangleText(13);
    t->FCodePage = c.codePage;
    As<TTextElement>(t->GetGeometry())->SetText(c.text);
    auto* tool = new TCheckDiredTextRectangle;
    SetPropObjectByName(tool, "Device", device);
    tool->SetInput(t);
    tool->DoIt();
    delete tool;
    EXPECT_NEAR(t->GetGeometry()->GetMaxX(), c.maxX, 1e-9);
    EXPECT_EQ(t->FCodePage, c.codePage) << "the text keeps its code page";
    EXPECT_EQ(t->GetText(), c.text) << "and its characters";
    delete t;
  }
}

} // namespace
} // namespace kuv
