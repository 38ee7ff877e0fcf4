// DireD texts and point symbols turned into lines and shapes, and label texts cleaned up.
#include "mapsheets/annotations/dired_tools.h"

#include "drawing/bitmap_devices.h"
#include "drawing/page.h"
#include "exchange/dired_elements.h"
#include "geometry/composite_geometries.h"
#include "mapsheets/tests/annotation_test_support.h"
#include "platform/graphics/bitmap.h"
#include "symbology/bgi_text.h"
#include "symbology/stroke_font.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace kuv {
namespace {

// Digits 6 wide, "a" to "c" 4 wide, "-" 5 wide, all 10 high.
test::TFontDef digitFont() {
  test::TFontDef font;
  // The range runs from "-" to "c", 55 characters, and the glyphs not listed stay undefined. A
  // glyph is its width followed by points, where true draws to the point and false moves there.
  font.First = '-';
  font.Count = 'c' - '-' + 1;
  for (char c : {'1', '2', '7'})
    font.Glyphs[c] = {6, {{1, 0, false}, {1, 10, true}, {5, 8, true}, {6, 0, false}}};
  for (char c : {'a', 'b', 'c'})
    font.Glyphs[c] = {4, {{0, 5, false}, {2, 0, true}, {4, 5, true}, {4, 0, false}}};
  font.Glyphs['-'] = {5, {{0, 0, false}, {5, 0, true}}};
  return font;
}

// A stroke font symbol: glyph 5 of symbol file 2 is a bar 10 high and a foot 4 long.
test::TFontDef symbolFont() {
  // Symbol numbers join file and glyph: 2005 is glyph 5 of file 2, so the range must include 5.
  test::TFontDef font;
  font.First = 1;
  font.Count = 10;
  font.Cap = 10;
  font.Glyphs[5] = {10, {{0, 0, false}, {0, 10, true}, {0, 0, false}, {4, 0, true}}};
  return font;
}

TDiredTextElement* textAt(const std::string& text, double x, double y, int16_t druh = 5) {
  auto* geometry = new TTextElement;
  // The box starts without size, and the tools have to measure the text. Colour 3 below differs
  // from the 9 of style 6, so a change of colour can be seen.
  geometry->SetByDoubleRect({x, y, x, y});
  geometry->SetText(text);
  auto* t = new TDiredTextElement;
  t->SetGeometry(geometry);
  t->FDruh = druh;
  t->FBarva = 3;
  t->FCodePage = TCodePage::cpIBM;
  t->FHeight = 10;
  t->FWidthCoef = 1;
  t->FTextMode = 1;
  t->FTextAtrib = T30;
  t->SetStartPoint(new T2DCoordinate(x, y));
  return t;
}

TDiredPointElement* pointAt(double x, double y, int16_t druh, int16_t znacka) {
  auto* geometry = new TPointElement;
  geometry->SetByDoubleRect({x, y, x, y});
  auto* p = new TDiredPointElement;
  p->SetGeometry(geometry);
  p->FDruh = druh;
  p->FZnacka = znacka;
  return p;
}

class DiredToolsTest : public test::AnnotationFontTest {
protected:
  void SetUp() override {
    AnnotationFontTest::SetUp();
    // Puts the font with the known widths in place of the base class's one; the expected positions
    // in the tests are sums of these widths.
    rootFile("Simp.CHR", test::StrokeFontBytes(digitFont()));
    // Kinds 5 and 6: 10 m high; kind 6 in colour 9.
    symbolFile("Styly.txt",
               "[STYL]\r\nNAZEV=A\r\nDRUH=5\r\nREZIM=METRY\r\nVYSKA=10\r\nSIRKA=1\r\n[END]\r\n"
               "[STYL]\r\nNAZEV=B\r\nDRUH=6\r\nREZIM=METRY\r\nVYSKA=10\r\nSIRKA=1\r\nBARVA=9\r\n"
               "[END]\r\n");
    symbolFile("Fonty.txt", "2 sym2.chr M 3.5 0.25\r\n");
    symbolFile("sym2.chr", test::StrokeFontBytes(symbolFont()));
    layer = new TGeometryElementCollection;
  }
  void TearDown() override {
    delete layer;
    AnnotationFontTest::TearDown();
  }
  TGeometryElementCollection* layer = nullptr;
};

TEST_F(DiredToolsTest, SeparateNoNumberTexts) {
  struct Case {
    const char* text;
    const char* main; // the text left in place, "" when deleted
    double startX;    // its start then
    int16_t kind;
    const char* letters; // the letter piece in the layer, at 100
    // Start positions follow from the widths. In "a12" the "a" is 4 wide, so "12" starts at 104.
    // In "-12" the dash is 5 wide and the link distance of 2 is added, giving 107. In "12-" the
    // digits take 12, so the dash starts at 100 + 12 + 2 = 114.
    const char* lins;    // the dash pieces, with their start X
  } cases[] = {
      {"12", "12", 100, 5, "", ""},       {"7a", "7a", 100, 5, "", ""},
      {"a12", "12", 104, 5, "a", ""},     {"-12", "12", 107, 5, "", "-@100"},
      {"12-", "12", 100, 5, "", "-@114"}, {"-", "", 0, 5, "", "-@100"},
      {"abc", "abc", 100, 6, "", ""},     {"a12 b", "a12 b", 100, 5, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TGeometryElementCollection texts;
    TDiredTextElement* TE = textAt(c.text, 100, 0);
    texts.AddElement(TE);
    TSeparateNoNumberTexts tool;
    tool.SetDevice(device);
    // Texts of kind 5 are taken apart. Kind 6 goes to a letter piece split off in front of the
    // number, and to a whole text without digits such as "abc", which stays in one piece.
    tool.FStyle = 5;
    tool.FNStyle = 6;
    tool.FNAltStyle = 7;
    tool.FLinkDistance = 2;
    tool.SetInput(&texts);
    tool.DoIt();
    EXPECT_EQ(tool.GetError(), 0);
    std::string letters, lins;
    TDiredTextElement* kept = nullptr;
    for (int i = 0; i < texts.Count(); ++i) {
      auto* t = As<TDiredTextElement>(texts.At(i));
      // A text that the tool deleted is not met in this loop, so kept stays null. The pointer TE
      // is compared here and not followed.
      if (t == TE)
        kept = t;
      else
        letters += t->GetText() + (t->FDruh == 6 && t->GetStartPoint()->GetX() == 100 ? "" : "?");
    }
    // Dashes land in a collection of their own and not among the texts, so they are gathered
    // separately, with the start X cut to a whole number.
    for (int i = 0; i < tool.GetLins()->Count(); ++i) {
      auto* t = As<TDiredTextElement>(tool.GetLins()->At(i));
      lins += t->GetText() + "@" + std::to_string(static_cast<int>(t->GetStartPoint()->GetX()));
    }
    EXPECT_EQ(letters, c.letters);
    EXPECT_EQ(lins, c.lins);
    if (!*c.main) {
      EXPECT_EQ(kept, nullptr) << "an emptied text is deleted";
      continue;
    }
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetText(), c.main);
    EXPECT_DOUBLE_EQ(kept->GetStartPoint()->GetX(), c.startX);
    EXPECT_EQ(kept->FDruh, c.kind);
    // A text counts as modified when its wording or its kind changed. "abc" keeps its wording but
    // moves to kind 6, so it counts too.
    const bool changed = std::string(c.text) != c.main || c.kind != 5;
    EXPECT_EQ(tool.FNModify, changed ? 1 : 0);
  }
}

TEST_F(DiredToolsTest, SeparateNoNumberTextsErrors) {
  TSeparateNoNumberTexts tool;
  // The checks run in a fixed order: no input gives 1, an input without a device 2, and an input
  // that is no collection 3. Each step below supplies just what the previous one lacked.
  tool.DoIt();
  EXPECT_EQ(tool.GetError(), 1);
  tool.SetInput(layer);
  tool.DoIt();
  EXPECT_EQ(tool.GetError(), 2);
  tool.SetDevice(device);
  TAnnotationLostAnchor notAnEntity;
  tool.SetInput(&notAnEntity);
  tool.DoIt();
  EXPECT_EQ(tool.GetError(), 3);
  EXPECT_EQ(tool.NumberToPropertyName(0), "");
}

TEST_F(DiredToolsTest, ColorByDruhTakesTheStylesColour) {
  TDiredTextElement* t = textAt("12", 0, 0, 6);
  layer->AddElement(t);
  TCheckDiredTextRectangle tool;
  tool.SetDevice(device);
  // Property 2 is InfoByDruh and property 3, set further down, lets the style's colour through.
  // The second run keeps the first property on.
  tool.SetPropertyNumber(2, "True");
  tool.SetInput(layer);
  tool.DoIt();
  EXPECT_EQ(t->FBarva, 3) << "InfoByDruh alone keeps the colour";
  tool.SetPropertyNumber(3, "True");
  tool.DoIt();
  EXPECT_EQ(t->FBarva, 9);
  // The box was without size at the start; two digits of 6 make it 12 wide.
  EXPECT_DOUBLE_EQ(t->GetGeometry()->GetMaxX(), 12);
}

TEST_F(DiredToolsTest, TextsBecomeLinesAndShapes) {
  layer->AddElement(textAt("1", 0, 0));
  layer->AddElement(textAt("-", 100, 0));
  // The first run has an input but no device and must report an error; the same tool then works
  // once the device is set.
  TDiredTextToLines toLines;
  toLines.SetInput(layer);
  toLines.DoIt();
  EXPECT_EQ(toLines.GetError(), 1) << "no device";
  toLines.SetDevice(device);
  toLines.DoIt();
  EXPECT_EQ(toLines.GetError(), 0);
  auto* lines = As<TGeometryElementCollection>(toLines.GetOutput());
  ASSERT_NE(lines, nullptr);
  // Two texts give two lines, since one unbroken pen stroke becomes one polyline however many
  // points it has.
  ASSERT_EQ(lines->Count(), 2);
  for (int i = 0; i < lines->Count(); ++i) {
    auto* line = As<TDiredLineElement>(lines->At(i));
    ASSERT_NE(line, nullptr);
    // Kind and colour are the tool's own values; the texts had kind 5 and colour 3.
    EXPECT_EQ(line->FDruh, 1);
    EXPECT_EQ(line->FBarva, 13);
    EXPECT_EQ(line->FZnacka, 0);
  }
  // The last stroke first: the dash, then the bar of the "1".
  auto* dash = As<TGeometryElement>(lines->At(0))->GetGeometry();
  EXPECT_DOUBLE_EQ(dash->GetMinX(), 100);
  EXPECT_DOUBLE_EQ(dash->GetMaxX(), 105);
  auto* bar = As<TGeometryElement>(lines->At(1))->GetGeometry();
  // The line starts at 1 because the glyph's first drawn point is there; the empty space before it
  // belongs to the width but not to the stroke.
  EXPECT_DOUBLE_EQ(bar->GetMinX(), 1);
  EXPECT_DOUBLE_EQ(bar->GetMaxY(), 10);
  EXPECT_DOUBLE_EQ(lines->GetMaxX(), 105);

  TDiredTextToShapes toShapes;
  toShapes.SetDevice(device);
  toShapes.SetInput(layer);
  // With this property on, a shape comes as a feature that refers to its source text. The identity
  // check below shows it is the very text of the layer and not a copy.
  toShapes.SetPropertyNumber(3, "True");
  toShapes.DoIt();
  auto* shapes = As<TEntity>(toShapes.GetOutput());
  ASSERT_EQ(shapes->Count(), 2);
  auto* feature = As<TPropertyGeometryElement>(shapes->At(0));
  ASSERT_NE(feature, nullptr);
  EXPECT_EQ(feature->GetName(), "1");
  EXPECT_EQ(feature->GetProperties(), layer->At(0));
  auto* area = As<TPolyLineAreaElement>(feature->GetGeometry());
  ASSERT_NE(area, nullptr);
  // The shape covers the full letter width of 6, although the strokes of the "1" end at 5.
  EXPECT_DOUBLE_EQ(area->GetMaxX(), 6);
  EXPECT_DOUBLE_EQ(area->GetMaxY(), 10);
  EXPECT_EQ(area->GetCoordsCount(), 4) << "a closed ring of four corners";
}

TEST_F(DiredToolsTest, PointsBecomeLinesAndShapes) {
  layer->AddElement(pointAt(100, 100, 1, 2005));
  layer->AddElement(pointAt(0, 0, 5, 12)); // no such symbol
  TDiredPointToLines toLines;
  toLines.SetPropertyNumber(0, "");
  toLines.DoIt();
  EXPECT_EQ(toLines.GetError(), 1);
  toLines.SetDevice(device);
  toLines.SetInput(layer);
  toLines.DoIt();
  EXPECT_EQ(toLines.GetError(), 0);
  auto* lines = As<TEntity>(toLines.GetOutput());
  // Both lines come from the first point. The one with an unknown symbol gives no line and raises
  // no error.
  ASSERT_EQ(lines->Count(), 2) << "the bar and the foot";
  for (int i = 0; i < lines->Count(); ++i) {
    auto* line = As<TDiredLineElement>(lines->At(i));
    EXPECT_EQ(line->FDruh, 1);
    EXPECT_EQ(line->FBarva, 13);
    EXPECT_EQ(line->FZnacka, 0);
  }

  TDiredPointToShapes toShapes;
  toShapes.SetDevice(device);
  toShapes.SetInput(layer);
  toShapes.DoIt();
  auto* shapes = As<TEntity>(toShapes.GetOutput());
  // Unlike the lines, the shapes include the point with the unknown symbol, named like the other
  // by kind and symbol number.
  ASSERT_EQ(shapes->Count(), 2);
  EXPECT_EQ(shapes->At(0)->GetName(), "1:2005");
  EXPECT_EQ(shapes->At(1)->GetName(), "5:12");
  auto* area = As<TPolyLineAreaElement>(shapes->At(0));
  ASSERT_NE(area, nullptr);
  EXPECT_DOUBLE_EQ(area->GetMinX(), 100);
  EXPECT_GT(area->GetMaxY(), 100);
  // The symbol's size on the ground is not assumed, only its proportions: the foot is 4 long and
  // the bar 10 high, so the box is 0.4 times as wide as it is high.
  EXPECT_NEAR(area->GetMaxX() - 100, (area->GetMaxY() - 100) * 0.4, 1e-9);
}

// A white bitmap device of 200 x 100 pixels, 4 pixels a metre of the model, around (25, 12.5).
struct TPictureDevice {
  TPictureDevice() : bitmap(200, 100) {
    bitmap.Clear(clWhite);
    device->SetBitmap(&bitmap);
    // 4000 divided by the scale of 1000 gives the 4 pixels a metre, so the picture shows x from 0
    // to 50 and y from 0 to 25.
    device->GetPage()->SetResolution(4000, 4000);
    device->GetProjection()->ChangeProjection({25, 12.5}, 1000, device->GetPage());
  }
  // The device still points to the bitmap, and the destructor body runs before the members go, so
  // the device is gone first.
  ~TPictureDevice() { delete device; }
  // Copies 3 bytes a pixel from each row and leaves out any padding at the row's end, so that two
  // pictures can be compared as strings.
  std::string pixels() {
    std::string all;
    for (int y = 0; y < bitmap.Height(); ++y)
      all.append(reinterpret_cast<const char*>(bitmap.ScanLine(y)), bitmap.Width() * 3);
    return all;
  }
  TBitmap bitmap;
  TBitmapDevice* device = new TBitmapDevice;
};

// KUV_UPDATE_GOLDEN=1 writes the picture anew (look at it before committing it).
TEST_F(DiredToolsTest, LinesOfATextDrawBackAsTheFontDrawsIt) {
  // The letters take 4 + 6 + 6 + 5 = 21 metres, from 2 to 23, so the text fits the picture with
  // room to spare.
  TDiredTextElement* text = textAt("a12-", 2, 5);
  layer->AddElement(text);
  TPictureDevice byFont;
  TCheckDiredTextRectangle measure;
  measure.SetDevice(byFont.device);
  // Measuring prepares the font object for this text; ZobrazText then draws it on the first
  // device.
  measure.CHeckRectangle(text);
  measure.GetBGIF()->ZobrazText();
  // The pen the font left behind is copied by value and used again for the lines, so the two
  // pictures can differ in geometry alone.
  const TPen pen = *byFont.device->GetPen();

  TPictureDevice byLines;
  TDiredTextToLines toLines;
  toLines.SetDevice(byLines.device);
  toLines.SetInput(layer);
  toLines.DoIt();
  auto* lines = As<TEntity>(toLines.GetOutput());
  ASSERT_EQ(lines->Count(), 4) << "a stroke a letter";
  byLines.device->SetPen(pen);
  for (int i = 0; i < lines->Count(); ++i) {
    auto* poly = As<TPolyLineElement>(As<TGeometryElement>(lines->At(i))->GetGeometry());
    // Moves to the first point and draws to the others. The lines come last stroke first, which
    // does not matter here as they share one pen.
    byLines.device->MoveTo(poly->GetX(0), poly->GetY(0));
    for (int v = 1; v < poly->GetCoordsCount(); ++v)
      byLines.device->LineTo(poly->GetX(v), poly->GetY(v));
  }
  // The two ways of drawing are compared directly first. The stored picture then catches a change
  // that would alter both in the same manner.
  EXPECT_EQ(byLines.pixels(), byFont.pixels());
  const std::filesystem::path golden = std::filesystem::path(KUV_TEST_DATA) / "text_as_lines.png";
  const std::filesystem::path made = ::testing::TempDir() + "text_as_lines.png";
  // The picture is written before the comparison, so a failing run leaves it in the temporary
  // folder to look at.
  SaveBitmapAsPng(byLines.bitmap, made.string());
  const char* update = std::getenv("KUV_UPDATE_GOLDEN");
  if (update && *update == '1')
    std::filesystem::copy_file(made, golden, std::filesystem::copy_options::overwrite_existing);
  // The stored picture is read back into a bitmap and taken row by row without padding, the same
  // layout that pixels() returns.
  TPicture picture;
  picture.LoadFromFile(golden.string());
  TBitmap reviewed;
  reviewed.Assign(picture);
  std::string reviewedPixels;
  for (int y = 0; y < reviewed.Height(); ++y)
    reviewedPixels.append(reinterpret_cast<const char*>(reviewed.ScanLine(y)),
                          reviewed.Width() * 3);
  EXPECT_EQ(reviewedPixels, byLines.pixels()) << "the picture differs from " << golden;
}

} // namespace
} // namespace kuv
