// The DireD renderers: what they call on a device for texts, points, lines and areas, with and
// without their symbol files, and a DireD scene drawn on pixels in one pass and in eight tiles.
#include "symbology/dired_interprets.h"

#include "app/all_classes.h"
#include "drawing/bitmap_devices.h"
#include "drawing/interpret_script.h"
#include "drawing/page.h"
#include "drawing/tests/world_test_support.h"
#include "drawing/universal_interpret.h"
#include "exchange/dired_elements.h"
#include "geometry/composite_geometries.h"
#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/string_utils.h"
#include "model/tests/tool_test_support.h"
#include "platform/graphics/bitmap.h"
#include "platform/memory_status.h"
#include "platform/process_switches.h"
#include "symbology/color_palette.h"
#include "symbology/symbol_files.h"
#include "symbology/tests/font_test_support.h"
#include "symbology/tests/stroke_font_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace kuv {
namespace {

using Ops = std::vector<std::string>;

std::string hex(TColor color) {
  char text[16];
  // The mask keeps only the 24 colour bits. Digits come out as blue, green, red, so pure red reads
  // 0000FF in the expected operations.
  std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(color) & 0xFFFFFF);
  return text;
}

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// Records the operations a renderer calls. The page is 800 × 600 pixels at
// 1000 pixels a metre; at scale 1000 one model unit is one pixel and the
// page shows the model from (0, 0) to (800, 600).
class TOpsDevice : public TDevice {
public:
  explicit TOpsDevice(double virtualScale = 1000, double scale = 1000) {
    FPage->SetRect(0, 0, 800, 600);
    FPage->SetResolution(1000, 1000);
    // Model y grows upwards and page y downwards: with the centre at (400, 300), model (100, 100)
    // is page pixel (100, 500). Operations given in the model and in device pixels therefore
    // differ in y.
    FProjection->ChangeProjection({400, 300}, scale, FPage);
    FProjection->SetVirtualScale(virtualScale);
  }
  TPen* GetPen() override { return &pen; }
  void SetPen(const TPen& value) override {
    // The pen is stored as well as recorded, so a renderer that asks for the current pen gets the
    // one it set last.
    pen = value;
    ops.push_back(value.Style == psClear
                      ? "pen clear"
                      : "pen " + hex(value.Color) + " width " + std::to_string(value.Width));
  }
  void SetBrush(const TBrush& value) override {
    ops.push_back(value.Style == bsClear ? "brush clear" : "brush " + hex(value.Color));
  }
  // Only the class and the left edge are recorded, enough to tell one call for a whole shape from
  // one call for each part. The cast is unchecked, so whatever a renderer passes here must be a
  // TRectEntity.
  void PolyPolygon(TEntity* e) override {
    ops.push_back("polygon " + std::string(e->ClassName()) + " from " +
                  number(static_cast<TRectEntity*>(e)->GetMinX()));
  }
  // The base class is still called, because the hatching needs the real coordinates and ring
  // lengths to go on with. The other drawing overrides only record.
  void PrepareForPolyPolygon(TEntity* e, TBodL*& coords, int32_t*& lengths, int32_t& size,
                             int32_t& rings) override {
    ops.push_back("rings");
    TDevice::PrepareForPolyPolygon(e, coords, lengths, size, rings);
  }
  void Polyline(TEntity* e) override {
    ops.push_back("polyline " + std::to_string(e->Count()) + " from " +
                  number(static_cast<TRectEntity*>(e)->GetMinX()));
  }
  void MoveTo(double X, double Y) override { ops.push_back("move " + number(X) + " " + number(Y)); }
  void LineTo(double X, double Y) override { ops.push_back("line " + number(X) + " " + number(Y)); }
  // Pixel moves carry the prefix "device", which keeps them apart from moves in model units. The
  // tests use this to tell a cross, drawn in pixels, from a symbol glyph, drawn in model units.
  void MoveToDevice(int32_t X, int32_t Y) override {
    ops.push_back("device move " + std::to_string(X) + " " + std::to_string(Y));
  }
  void LineToDevice(int32_t X, int32_t Y) override {
    ops.push_back("device line " + std::to_string(X) + " " + std::to_string(Y));
  }
  void Rectangle(double X1, double Y1, double X2, double Y2) override {
    ops.push_back("rect " + number(X1) + " " + number(Y1) + " " + number(X2) + " " + number(Y2));
  }
  // The operations that start with the prefix.
  Ops starting(const std::string& prefix) const {
    Ops out;
    for (const std::string& op : ops)
      if (op.rfind(prefix, 0) == 0) out.push_back(op);
    return out;
  }

  TPen pen;
  Ops ops;
};

// A symbol font of one glyph, code 5: a bar 10 units high with a foot.
test::TFontDef symbolFont() {
  // Symbol 2005 leads here: 2 is the number of the font in kFonty and 5 the glyph within it.
  test::TFontDef font;
  font.First = 1;
  font.Count = 10;
  font.Cap = 10;
  font.Glyphs[5] = {10, {{0, 0, false}, {0, 10, true}, {0, 0, false}, {4, 0, true}}};
  return font;
}

const char* const kFonty = "2 sym2.chr M 3.5 0.25\r\n";
// Symbol 1000: horizontal stripes in the area's own colour on a background.
const char* const kSrafy = "[PLOSNAZNACKA]\r\nKOD=1000\r\nNAZEV=Louka\r\nPODKLAD=15\r\n"
                           "[VRSTVASRAF]\r\nUHEL=0\r\n[SRAFA]\r\nSIRKA=0.5\r\nBARVA=-1\r\n"
                           "VZDALENOST=2\r\n[END]\r\n[END]\r\n[END]\r\n";
// Symbol 1001: dashes of 5 mm with gaps of 5 mm, colour 2, pen 0.5 mm.
const char* const kLinzn =
    "[LINIOVAZNACKA]\r\nKOD=1001\r\nNAZEV=Carkovana\r\n[RETEZ]\r\nBARVA=2\r\n"
    "SILA=0.5\r\n[CLANEK]\r\nVELIKOST=5\r\nVZDALENOST=5\r\n[END]\r\n"
    "[END]\r\n[END]\r\n";

TAreaElement* square(double x, double y, double side) {
  auto* area = new TAreaElement;
  area->AddXY(x, y);
  area->AddXY(x + side, y);
  area->AddXY(x + side, y + side);
  area->AddXY(x, y + side);
  // This has to follow the points, as the extents depend on them. Renderers compare extents with
  // the view, and the recording device prints the left edge.
  area->ResetAndUpdate();
  return area;
}

TPolyLineElement* polyline(std::initializer_list<std::pair<double, double>> points) {
  auto* line = new TPolyLineElement;
  for (auto [x, y] : points) line->AddXY(x, y);
  line->ResetAndUpdate();
  return line;
}

// The feature takes over the geometry, so the tests delete only the feature. A null geometry is
// allowed and leaves the feature without one.
template <class F> F* dired(TGeometry* geometry, int16_t barva, int16_t znacka) {
  auto* f = new F;
  f->FBarva = barva;
  f->FZnacka = znacka;
  if (geometry) f->SetGeometry(geometry);
  return f;
}

TDiredPointElement* point(double x, double y, int16_t barva, int16_t znacka) {
  auto* g = new TPointElement;
  g->SetMinX(x);
  g->SetMinY(y);
  return dired<TDiredPointElement>(g, barva, znacka);
}

// A DireD text of height `metres` (T30, size mode 1) starting at (x, y).
TDiredTextElement* text(const std::string& utf8, TCodePage page, double x, double y, double metres,
                        int16_t barva = 4) {
  // The box is a square of the text height standing on the start point. It decides whether a text
  // is in view: one of 10 m at x = -100 ends at -90 and is skipped.
  auto* geometry = new TTextElement;
  geometry->SetMinX(x);
  geometry->SetMinY(y);
  geometry->SetMaxX(x + metres);
  geometry->SetMaxY(y + metres);
  geometry->SetText(utf8);
  auto* t = dired<TDiredTextElement>(geometry, barva, 0);
  t->FCodePage = page;
  t->FHeight = metres;
  t->FWidthCoef = 1;
  t->FTextMode = 1;
  t->FTextAtrib = kTextT30;
  t->SetStartPoint(new T2DCoordinate(x, y));
  return t;
}

class DiredInterpretsTest : public test::ToolTest {
protected:
  void SetUp() override {
    ToolTest::SetUp();
    RegisterAllClasses();
    ResetColorPalette();
    // The folders are global settings, so each test gets a root of its own and fills it with just
    // the files it needs. A test that writes none exercises the fallbacks.
    root = test::UseTestRootFolder("dired_");
    device = new TOpsDevice;
  }
  void TearDown() override {
    delete device;
    // The global folder settings are cleared before the folder itself is removed, so nothing
    // started later looks for files in a deleted place.
    SetSymbolsFolder("");
    SetRootFolder("");
    std::filesystem::remove_all(root);
    ToolTest::TearDown();
  }
  void symbolFile(const std::string& name, const std::string& bytes) {
    // The root is expected to end in a separator, since the subfolder name is simply appended to
    // it.
    test::WriteFile(root + "Symboly/" + name, bytes);
  }
  void allSymbolFiles() {
    symbolFile("Fonty.txt", kFonty);
    symbolFile("sym2.chr", test::StrokeFontBytes(symbolFont()));
    symbolFile("Srafy.txt", kSrafy);
    symbolFile("linzn.txt", kLinzn);
    // The font for ordinary texts lies in the root itself, unlike the symbol files, which are in
    // its Symboly subfolder.
    test::WriteFile(root + "Simp.LVF", test::StrokeFontBytes(test::Latin2HookFont()));
  }

  // One pass of a renderer of that class over the input.
  Ops draw(const char* interpretClass, TElement* input, bool noRect = false,
           const std::function<void(TInterpret*)>& configure = nullptr) {
    // The renderer is created by its registered name, as a layer names it. Its settings are made
    // before Reset, which begins the pass, and Close ends it. The recorded operations stay on the
    // device after the renderer is gone, so a test can still filter them with starting().
    auto* interpret = As<TInterpret>(CreateElementByClassName(interpretClass));
    EXPECT_NE(interpret, nullptr) << interpretClass;
    if (!interpret) return {};
    if (configure) configure(interpret);
    device->ops.clear();
    interpret->SetNoRect(noRect);
    interpret->Reset(device);
    interpret->SetInput(input);
    interpret->DoIt();
    interpret->Close();
    delete interpret;
    return device->ops;
  }
  // A pass as the universal renderer walks: the renderer is offered the
  // layer, and the layer's features when it lets the walk go inside.
  Ops drawLayer(TInterpret* interpret, TEntity* layer) {
    device->ops.clear();
    interpret->Reset(device);
    interpret->SetInput(layer);
    interpret->DoIt();
    // Some renderers deal with the whole layer themselves and refuse the walk. For the others the
    // first DoIt only takes in the layer's settings, and the features that follow are drawn with
    // them.
    if (interpret->CanUniGoInside(layer))
      for (int i = 0; i < layer->Count(); ++i) {
        interpret->SetInput(layer->Get(i));
        interpret->DoIt();
      }
    interpret->Close();
    return device->ops;
  }

  std::string root;
  TOpsDevice* device = nullptr;
};

// --- points -----------------------------------------------------------------------------------

TEST_F(DiredInterpretsTest, PointWithoutSymbolIsAnElevenPixelCross) {
  allSymbolFiles();
  const std::string red = "pen " + hex(ColorCodeToColor(4)) + " width 1";
  // Drawing a line leaves out its end pixel, so 95 to 106 covers pixels 95 to 105, which is 11
  // with the centre at 100. The cross is set in pixels and so does not grow with the map scale.
  // The symbol font is present here, yet 500 and 999 still give the cross.
  const Ops cross = {red, "device move 95 500", "device line 106 500", "device move 100 495",
                     "device line 100 506"};
  // Page pixel (100, 500) is model (100, 100).
  auto* layer = new TPointCollection;
  layer->AddElement(point(100, 100, 4, 500));
  layer->ResetAndUpdate();
  EXPECT_EQ(draw("TInterpretTopBodu", layer), cross);
  As<TDireDElement>(layer->Get(0))->FZnacka = 999;
  EXPECT_EQ(draw("TInterpretTopBodu", layer), cross);
  layer->FreeAll();
  delete layer;
}

TEST_F(DiredInterpretsTest, PointSymbolsTheirFilesAndTheLayer) {
  struct Case {
    const char* name;
    bool files;
    int16_t znacka;
    bool useSymbol, useColor;
    int32_t layerColor;
    int16_t layerSymbol;
    double x;
    bool noRect;
    const char* firstPen; // nil: nothing drawn
    bool glyph;           // lines of the glyph rather than a cross
  };
  const std::string own = "pen " + hex(ColorCodeToColor(4));
  // A layer symbol replaces the point's own even when it is 0, which ends in a cross rather than
  // in the point's glyph. A point at x = -50 is left of the view, which starts at 0, and is drawn
  // only when the extent check is switched off.
  const std::vector<Case> cases = {
      {"symbol 2005 is its glyph", true, 2005, false, false, 0, 0, 100, false, "own", true},
      {"no Fonty.txt: a cross", false, 2005, false, false, 0, 0, 100, false, "own", false},
      {"layer symbol replaces the point's", true, 500, true, false, 0, 2005, 100, false, "own",
       true},
      {"layer symbol 0: a cross", true, 2005, true, false, 0, 0, 100, false, "own", false},
      {"layer colour", true, 500, false, true, 0x00FF00, 0, 100, false, "pen 00FF00", false},
      {"outside the view", true, 500, false, false, 0, 0, -50, false, nullptr, false},
      {"outside the view with NoRect", true, 500, false, false, 0, 0, -50, true, "own", false},
  };
  for (const Case& c : cases) {
    if (c.files) allSymbolFiles();
    auto* layer = new TPointCollection;
    layer->FUseSymbol = c.useSymbol;
    layer->FSymbol = c.layerSymbol;
    layer->FUseColor = c.useColor;
    layer->FColor = c.layerColor;
    layer->AddElement(point(c.x, 100, 4, c.znacka));
    layer->ResetAndUpdate();
    const Ops ops = draw("TInterpretTopBodu", layer, c.noRect);
    layer->FreeAll();
    delete layer;
    // The files of one case would otherwise serve the next, and the second case relies on
    // Fonty.txt being absent. Taking away this one is enough, because the glyph font is reached
    // through it. Removing a file that does not exist is no error.
    std::filesystem::remove(root + "Symboly/Fonty.txt");
    if (!c.firstPen) {
      EXPECT_TRUE(ops.empty()) << c.name;
      continue;
    }
    ASSERT_FALSE(ops.empty()) << c.name;
    // "own" stands for the pen in colour code 4. Only the start of the operation is compared, so
    // the width of the pen is left open here.
    const std::string pen = std::string(c.firstPen) == "own" ? own : c.firstPen;
    EXPECT_EQ(ops[0].rfind(pen, 0), 0u) << c.name << ": " << ops[0];
    EXPECT_EQ(device->starting("device ").empty(), c.glyph) << c.name;
    EXPECT_EQ(device->starting("line ").empty(), !c.glyph) << c.name;
  }
}

// --- lines ------------------------------------------------------------------------------------

TEST_F(DiredInterpretsTest, ThickPenIsSevenTenthsOfAMillimetreAtMostFourPixels) {
  struct Case {
    double virtualScale;
    int32_t thick;
  };
  // 0.7 mm at the symbol scale is 0.7 m of the model for each 1000.
  const std::vector<Case> cases = {{1000, 1}, {4000, 3}, {5000, 4}, {20000, 4}};
  for (const Case& c : cases) {
    // The symbol scale is given on construction, so each case replaces the device. The pointer
    // stays the fixture's, and the last device is freed in TearDown.
    delete device;
    device = new TOpsDevice(c.virtualScale);
    TInterpretTopLinii interpret;
    interpret.Reset(device);
    EXPECT_EQ(interpret.GetThickLine(), c.thick) << c.virtualScale;
    EXPECT_EQ(interpret.GetThinLine(), 1);
    interpret.Close();
  }
}

TEST_F(DiredInterpretsTest, LineCodesColoursAndLayerSettings) {
  delete device;
  // At this symbol scale the thick pen reaches 4 pixels. At the usual 1000 thick and thin would
  // both be 1 pixel, and the cases below could not tell them apart.
  device = new TOpsDevice(20000);
  const std::string own = hex(ColorCodeToColor(4));
  const std::string plain = "polyline 3 from 10";
  struct Case {
    const char* name;
    int16_t barva, znacka;
    bool useColor;
    int32_t layerColor;
    bool useSymbol;
    int16_t layerSymbol;
    bool simpleLines, fillBackGround;
    Ops expected;
  };
  // No symbol files are written in this test, so code 1500 finds no line symbol and falls back to
  // the thick plain line. Colour 0 counts as background and is skipped, unless background filling
  // is on or the layer gives a colour. A negative layer colour counts as not given.
  const std::vector<Case> cases = {
      {"code 2: thin", 4, 2, false, 0, false, 0, false, false, {"pen " + own + " width 1", plain}},
      {"code 4: thick", 4, 4, false, 0, false, 0, false, false, {"pen " + own + " width 4", plain}},
      {"code 0: thin", 4, 0, false, 0, false, 0, false, false, {"pen " + own + " width 1", plain}},
      {"negative code: nothing", 4, -5, false, 0, false, 0, false, false, {}},
      {"code 1500 not in linzn.txt: thick plain line",
       4,
       1500,
       false,
       0,
       false,
       0,
       false,
       false,
       {"pen " + own + " width 4", plain}},
      {"simple lines: one pixel",
       4,
       4,
       false,
       0,
       false,
       0,
       true,
       false,
       {"pen " + own + " width 1", plain}},
      {"colour 0 is not drawn", 0, 4, false, 0, false, 0, false, false, {}},
      {"colour 0 with FillBackGround",
       0,
       2,
       false,
       0,
       false,
       0,
       false,
       true,
       {"pen " + hex(ColorCodeToColor(0)) + " width 1", plain}},
      {"layer colour draws colour 0 too",
       0,
       2,
       true,
       0x00FF00,
       false,
       0,
       false,
       false,
       {"pen 00FF00 width 1", plain}},
      {"layer colour negative: the line's own",
       4,
       2,
       true,
       -16,
       false,
       0,
       false,
       false,
       {"pen " + own + " width 1", plain}},
      {"layer symbol 4 thickens",
       4,
       2,
       false,
       0,
       true,
       4,
       false,
       false,
       {"pen " + own + " width 4", plain}},
  };
  for (const Case& c : cases) {
    auto* layer = new TPolyLineCollection;
    layer->FUseColor = c.useColor;
    layer->FColor = c.layerColor;
    layer->FUseSymbol = c.useSymbol;
    layer->FSymbol = c.layerSymbol;
    layer->AddElement(
        dired<TDiredLineElement>(polyline({{10, 10}, {60, 10}, {60, 40}}), c.barva, c.znacka));
    layer->ResetAndUpdate();
    TInterpretTopLinii interpret;
    interpret.SetSimpleLines(c.simpleLines);
    interpret.SetFillBackGround(c.fillBackGround);
    EXPECT_EQ(drawLayer(&interpret, layer), c.expected) << c.name;
    layer->FreeAll();
    delete layer;
  }
}

TEST_F(DiredInterpretsTest, LineSymbolIsLaidAlongTheLineAndAPlainLineWithoutItsFile) {
  allSymbolFiles();
  // The line is 100 units long, and a dash with its gap takes 5 + 5, which makes ten dashes, the
  // first from 10 to 15. The colour is 2 from the symbol, not the line's own 4, and its pen of 0.5
  // mm comes out at 1 pixel.
  auto* line = dired<TDiredLineElement>(polyline({{10, 10}, {110, 10}}), 4, 1001);
  // Dashes of 5 mm = 5 model units at symbol scale 1000: ten of them.
  const Ops drawn = draw("TInterpretTopLinii", line);
  EXPECT_TRUE(device->starting("polyline").empty());
  EXPECT_EQ(device->starting("move ").size(), 10u);
  EXPECT_EQ(device->starting("line ").front(), "line 15 10");
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.front(), "pen " + hex(ColorCodeToColor(2)) + " width 1");
  // The next pass uses a new renderer, which finds no file and draws the plain line in the line's
  // own colour 4. It is also 1 pixel wide, as the thick pen is at this scale.
  std::filesystem::remove(root + "Symboly/linzn.txt");
  EXPECT_EQ(draw("TInterpretTopLinii", line),
            (Ops{"pen " + hex(ColorCodeToColor(4)) + " width 1", "polyline 2 from 10"}));
  delete line;
}

TEST_F(DiredInterpretsTest, MissingLineCodeIsRememberedForThePass) {
  symbolFile("linzn.txt", "");
  auto* line = dired<TDiredLineElement>(polyline({{10, 10}, {110, 10}}), 4, 1001);
  TInterpretTopLinii interpret;
  interpret.Reset(device);
  interpret.Process(line);
  // The symbol turns up between two lines of the same pass, and both lines must still be plain: a
  // miss is not looked up again, which spares reading the file for every line. Close followed by
  // Reset forgets the miss, so the third line gets its ten dashes.
  symbolFile("linzn.txt", kLinzn);
  interpret.Process(line);
  EXPECT_EQ(device->starting("polyline").size(), 2u);
  interpret.Close();
  device->ops.clear();
  interpret.Reset(device);
  interpret.Process(line);
  EXPECT_TRUE(device->starting("polyline").empty());
  EXPECT_EQ(device->starting("move ").size(), 10u);
  interpret.Close();
  delete line;
}

TEST_F(DiredInterpretsTest, LinePointsAndThePointSymbolOfALine) {
  allSymbolFiles();
  auto* line = dired<TDiredLineElement>(polyline({{10, 10}, {40, 10}}), 4, 2);
  // The line carries two symbols: FZnacka gives the style of the line itself, here 2 for thin, and
  // FSymbol names a point symbol drawn in addition.
  line->FSymbol = 2005;
  const Ops ops = draw("TInterpretTopLinii", line, false, [](TInterpret* i) {
    static_cast<TInterpretTopLinii*>(i)->SetLinePoints(true);
  });
  const std::string own = hex(ColorCodeToColor(4));
  ASSERT_GE(ops.size(), 8u);
  // The order is fixed: the line first, then red marks on its vertices, then the point symbol.
  // Each vertex gets two squares, reaching 3 and 5 units from the point: around x = 10 they span 7
  // to 13 and 5 to 15. The small squares of both vertices come before the large ones.
  EXPECT_EQ(Ops(ops.begin(), ops.begin() + 8),
            (Ops{"pen " + own + " width 1", "polyline 2 from 10", "pen 0000FF width 1" /* red */,
                 "brush clear", "rect 7 7 13 13", "rect 37 7 43 13", "rect 5 5 15 15",
                 "rect 35 5 45 15"}));
  // Then the glyph of symbol 2005 in the line's colour.
  EXPECT_FALSE(device->starting("line ").empty());
  EXPECT_EQ(ops[8].rfind("pen " + own, 0), 0u) << ops[8];
  delete line;
}

// --- texts ------------------------------------------------------------------------------------

TEST_F(DiredInterpretsTest, WindowsTextIsDrawnWithTheLatin2FontAfterConversion) {
  allSymbolFiles();
  struct Case {
    TCodePage page;
    bool drawn;
  };
  // "č" is 0xE8 in Windows-1250 and 0x9F in code page 852; the .LVF font
  // has only the latter.
  for (const Case& c : {Case{TCodePage::cpWindows, true}, Case{TCodePage::cpLatin2, false}}) {
    auto* t = text("č", c.page, 100, 100, 10);
    const Ops ops = draw("TInterpretTopTextu", t);
    delete t;
    ASSERT_FALSE(ops.empty());
    // The pen is set even when the font has no glyph for the character, so the operations are
    // never empty. Whether a glyph was drawn shows only in the line operations.
    EXPECT_EQ(ops[0], "pen " + hex(ColorCodeToColor(4)) + " width 1");
    if (!c.drawn) {
      EXPECT_TRUE(device->starting("line ").empty());
      continue;
    }
    // The hook and the bar, 10 m high for a cap of 10 units.
    EXPECT_EQ(device->starting("line "),
              (Ops{"line 103 112", "line 106 110", "line 100 108", "line 106 108"}));
  }
}

TEST_F(DiredInterpretsTest, StyleOfTheTextsKindGivesSizeAndPenUnlessChangedByHand) {
  allSymbolFiles();
  // Kind 12: 20 m high in metres, a pen of 5 mm at the symbol scale (5 m).
  symbolFile("Styly.txt", "[STYL]\r\nNAZEV=Porost\r\nDRUH=12\r\nREZIM=MM\r\nVYSKA=20\r\n"
                          "SIRKA=1\r\nSILAPERA=5\r\n[END]\r\n");
  struct Case {
    uint8_t atrib;
    int16_t druh;
    const char* pen;
    Ops lines;
  };
  // Glyph offsets from the start point (100, 100) grow with the text height. The style's 20 m is
  // twice the text's own 10 m, so the first stroke ends at (106, 124) instead of (103, 112). The
  // kTextZmena flag marks a text changed by hand, which keeps its own height and its pen of 1
  // pixel.
  const Ops normal = {"line 103 112", "line 106 110", "line 100 108", "line 106 108"};
  const Ops styled = {"line 106 124", "line 112 120", "line 100 116", "line 112 116"};
  const std::vector<Case> cases = {
      {kTextT30, 12, "width 5", styled},
      {kTextT30 | kTextZmena, 12, "width 1", normal},
      {kTextT30, 13, "width 1", normal}, // no style of its kind: as without styles
  };
  for (const Case& c : cases) {
    auto* t = text("č", TCodePage::cpWindows, 100, 100, 10);
    t->FTextAtrib = c.atrib;
    t->FDruh = c.druh;
    const Ops ops = draw("TInterpretTopTextu", t);
    delete t;
    // A renderer may set several pens in a pass, so the last one is compared, the one still in
    // force for the strokes.
    const Ops pens = device->starting("pen ");
    ASSERT_FALSE(pens.empty());
    EXPECT_NE(pens.back().find(c.pen), std::string::npos) << pens.back() << " " << c.druh;
    EXPECT_EQ(device->starting("line "), c.lines) << int(c.atrib) << " " << c.druh;
  }
}

TEST_F(DiredInterpretsTest, TextsOutsideTheViewAndLayerColour) {
  allSymbolFiles();
  auto* layer = new TTextCollection;
  layer->FUseColor = true;
  layer->FColor = 0x00FF00;
  layer->AddElement(text("č", TCodePage::cpWindows, 100, 100, 10));
  layer->AddElement(text("č", TCodePage::cpWindows, -100, 100, 10));
  layer->ResetAndUpdate();
  EXPECT_EQ(draw("TInterpretTopTextu", layer).front(), "pen 00FF00 width 1");
  // One glyph takes four strokes. Only the text at x = 100 is in view, so there are 4, and 8 once
  // the extent check is off and the text at -100 is drawn too.
  EXPECT_EQ(device->starting("line ").size(), 4u);
  draw("TInterpretTopTextu", layer, true);
  EXPECT_EQ(device->starting("line ").size(), 8u);
  layer->FreeAll();
  delete layer;
}

TEST_F(DiredInterpretsTest, MissingFontShowsOneErrorThenPostsTheFontErrorText) {
  auto* layer = new TTextCollection;
  // No font file is written here. The first of the three texts reports the error in another way,
  // and the other two post the protocol text, hence two copies below. The messages are only queued
  // during the pass, so they have to be processed before they can be read.
  for (double x : {100, 200, 300}) layer->AddElement(text("č", TCodePage::cpWindows, x, 100, 10));
  layer->ResetAndUpdate();
  EXPECT_NO_THROW(draw("TInterpretTopTextu", layer));
  ProcessMessages();
  EXPECT_TRUE(device->starting("line ").empty());
  EXPECT_EQ(test::DeliveredTexts(tm_AddToProtocol),
            (std::vector<std::string>(2, "DireD Text interpret - FontError !")));
  layer->FreeAll();
  delete layer;
}

// --- areas ------------------------------------------------------------------------------------

TEST_F(DiredInterpretsTest, AreaSymbolColourAndLayer) {
  allSymbolFiles();
  const std::string own = "brush " + hex(ColorCodeToColor(6));
  const std::string polygon = "polygon TAreaElement from 10";
  struct Case {
    const char* name;
    int16_t znacka;
    bool useColor;
    bool useSymbol;
    int32_t layerValue;
    double side;
    bool noRect;
    double x;
    Ops expected;
  };
  // Codes below 1000 fill the area and code 0 hides it. Higher ones need an entry in the hatch
  // file, without which nothing is drawn. A hatched area leaves only the request for its rings,
  // with no brush or polygon. At one pixel a unit, a side of 2.9 is under the limit of three
  // pixels.
  const std::vector<Case> cases = {
      {"symbol 1000 hatches", 1000, false, false, 0, 50, false, 10, {"rings"}},
      {"symbol 999 fills with a black outline",
       999,
       false,
       false,
       0,
       50,
       false,
       10,
       {own, "pen 000000 width 1", polygon}},
      {"symbol 0 hides", 0, false, false, 0, 50, false, 10, {}},
      {"symbol 1777 is not in the file", 1777, false, false, 0, 50, false, 10, {}},
      {"layer colour red, no outline",
       1000,
       true,
       false,
       0x0000FF,
       50,
       false,
       10,
       {"brush 0000FF", "pen clear", polygon}},
      {"layer symbol 0 hides", 999, false, true, 0, 50, false, 10, {}},
      {"under three pixels", 999, false, false, 0, 2.9, false, 10, {}},
      {"outside the view", 999, false, false, 0, 50, false, -80, {}},
      {"outside the view with NoRect",
       999,
       false,
       false,
       0,
       50,
       true,
       -80,
       {own, "pen 000000 width 1", "polygon TAreaElement from -80"}},
  };
  for (const Case& c : cases) {
    auto* layer = new TAreaCollection;
    layer->FUseColor = c.useColor;
    layer->FUseSymbol = c.useSymbol;
    // Both settings get the same value, and the two flags of the case decide which of them the
    // renderer reads.
    layer->FColor = layer->FSymbol = c.layerValue;
    layer->AddElement(dired<TDiredAreaElement>(square(c.x, 10, c.side), 6, c.znacka));
    layer->ResetAndUpdate();
    TInterpretTopPloch interpret;
    interpret.SetNoRect(c.noRect);
    EXPECT_EQ(drawLayer(&interpret, layer), c.expected) << c.name;
    layer->FreeAll();
    delete layer;
  }
}

TEST_F(DiredInterpretsTest, MultiPartAreaIsOnePolygonSetAndAHoleIsNeverHatched) {
  allSymbolFiles();
  auto* multi = new TMultiAreaElement;
  multi->AddElement(square(10, 10, 50));
  // This part begins at 900, beyond the view that ends at 800. It still belongs to the single
  // polygon call, since the area is judged by its whole extent and not part by part.
  multi->AddElement(square(900, 10, 50));
  multi->ResetAndUpdate();
  auto* f = dired<TDiredAreaElement>(multi, 6, 5);
  EXPECT_EQ(draw("TInterpretTopPloch", f),
            (Ops{"brush " + hex(ColorCodeToColor(6)), "pen 000000 width 1",
                 "polygon TMultiAreaElement from 10"}));
  delete f;
  auto* hole = square(10, 10, 50);
  // The area itself is marked as a hole here, which differs from an area that contains one. Symbol
  // 1000 is in the file, so only this mark keeps it from being hatched.
  hole->SetIsHole(true);
  f = dired<TDiredAreaElement>(hole, 6, 1000);
  EXPECT_TRUE(draw("TInterpretTopPloch", f).empty());
  delete f;
}

TEST_F(DiredInterpretsTest, MissingHatchFileLeavesTheAreaUndrawn) {
  // Unlike a line, which falls back to a plain pen without its symbol file, an area with a hatch
  // code has no substitute and is skipped.
  auto* f = dired<TDiredAreaElement>(square(10, 10, 50), 6, 1000);
  EXPECT_TRUE(draw("TInterpretTopPloch", f).empty());
  delete f;
}

// --- a scene on pixels ------------------------------------------------------------------------

TMemoryStatus plentyOfMemory() {
  TMemoryStatus status;
  // Fixed figures take the place of the real memory readings, so the size of the tiles does not
  // depend on the machine or on what else is running.
  status.AvailVirtual = status.TotalVirtual = 4000000000u;
  status.AvailPageFile = status.TotalPageFile = 4000000000u;
  return status;
}

class DiredScenePixelsTest : public DiredInterpretsTest {
protected:
  void SetUp() override {
    DiredInterpretsTest::SetUp();
    allSymbolFiles();
    SetWorld(world);
    SetMemoryStatusSource(&plentyOfMemory);
    model = new TOwnerEntity;
    // The world takes over the model, and later the universal renderer. That is why the fixture
    // deletes neither of them in TearDown.
    world->AddElement(model);
    // Areas: hatched, solid, holed; lines: thin, thick, symbol; points:
    // symbol and crosses; texts in the Windows code page.
    auto* areas = new TAreaCollection;
    areas->AddElement(dired<TDiredAreaElement>(square(10, 10, 80), 4, 1000));
    areas->AddElement(dired<TDiredAreaElement>(square(110, 10, 80), 2, 5));
    TAreaElement* holed = square(210, 10, 80);
    // The hole spans 230 to 270 within 210 to 290, which leaves a band 20 units wide on every
    // side. The extents are renewed after it is added.
    holed->AddHole(square(230, 30, 40));
    holed->ResetAndUpdate();
    areas->AddElement(dired<TDiredAreaElement>(holed, 9, 1000));
    auto* lines = new TPolyLineCollection;
    lines->AddElement(dired<TDiredLineElement>(polyline({{10, 110}, {150, 130}}), 1, 2));
    lines->AddElement(dired<TDiredLineElement>(polyline({{10, 130}, {150, 150}}), 4, 4));
    lines->AddElement(
        dired<TDiredLineElement>(polyline({{160, 110}, {290, 110}, {290, 150}}), 4, 1001));
    auto* points = new TPointCollection;
    points->AddElement(point(20, 170, 4, 2005));
    points->AddElement(point(50, 170, 1, 500));
    points->AddElement(point(80, 170, 12, 0));
    auto* texts = new TTextCollection;
    texts->AddElement(text("čč", TCodePage::cpWindows, 110, 160, 15, 1));
    texts->AddElement(text("č", TCodePage::cpWindows, 200, 160, 25, 12));
    addLayer(areas, "TInterpretTopPloch");
    addLayer(lines, "TInterpretTopLinii");
    addLayer(points, "TInterpretTopBodu");
    addLayer(texts, "TInterpretTopTextu");
    universal = new TUniversalInterpret;
    world->AddElement(universal);
    // The layers name their renderers; a script of one entry gives the pass.
    auto* script = new TInterpretScript;
    script->SetNewClassAndInterpret(&TNameElement::StaticClass(), new TInterpret);
    universal->SetScript(script);
    universal->SetInput(model);
  }
  void TearDown() override {
    SetMemoryStatusSource(nullptr);
    SetWorld(nullptr);
    DiredInterpretsTest::TearDown();
  }
  void addLayer(TRectEntity* features, const char* interpret) {
    // The features come first, because the layer's own extent, renewed below, is built from
    // theirs.
    features->ResetAndUpdate();
    auto* layer = new TInterpretLayer;
    layer->SetLayerClassName("TRectEntity");
    layer->SetInterpretName(interpret);
    layer->AddElement(features);
    layer->ResetAndUpdate();
    model->AddElement(layer);
  }
  // The scene at five pixels a model unit on a 1600 × 1000 picture showing
  // the model from (0, 0) to (320, 200): at the smallest tile budget, eight
  // tiles.
  void draw(TBitmap& picture, bool tiled) {
    auto* device = new TBitmapDevice;
    world->AddElement(device);
    device->SetBitmap(&picture);
    device->GetPage()->SetColor(clWhite);
    // The scale is the resolution divided by the pixels wanted for a unit. Dividing by 5 gives
    // five pixels, so 320 × 200 units centred on (160, 100) exactly fill the 1600 × 1000 picture.
    device->GetProjection()->ChangeProjection({160, 100}, device->GetPage()->GetHRes() / 5,
                                              device->GetPage());
    universal->SetTile(tiled);
    universal->Reset(device);
    universal->DoIt();
    universal->Close();
    // The progress texts are only posted during the pass. They must be delivered here, because the
    // tiled run is counted from them.
    ProcessMessages();
    // The picture belongs to the caller, so the device lets go of it first. The device then leaves
    // the world before it is deleted, so that the world is not left holding a freed element.
    device->SetBitmap(nullptr);
    world->RemoveElement(device);
    delete device;
  }

  TOwnerEntity* model = nullptr;
  TUniversalInterpret* universal = nullptr;
};

bool samePixels(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  // Rows are compared one at a time and only over their three bytes a pixel. Padding at the end of
  // a row may differ without the pictures differing.
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), static_cast<size_t>(a.Width()) * 3) != 0)
      return false;
  return true;
}

TEST_F(DiredScenePixelsTest, SceneMatchesTheReviewedPictureAndEightTilesDrawTheSame) {
  TBitmap picture(1600, 1000);
  picture.Clear(clWhite);
  draw(picture, false);
  const std::string golden = std::string(KUV_TEST_DATA) + "/dired_scene.png";
  // With this variable set the reference is overwritten before it is loaded, so the comparison
  // that follows is of the picture with itself. Use it only to accept a picture that has been
  // looked at.
  if (std::getenv("KUV_WRITE_GOLDEN")) SaveBitmapAsPng(picture, golden);
  TPicture expected;
  expected.LoadFromFile(golden);
  ASSERT_EQ(expected.Width(), picture.Width());
  ASSERT_EQ(expected.Height(), picture.Height());
  int differing = 0;
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x)
      if (picture.Pixel(x, y) != expected.Pixel(x, y)) ++differing;
  EXPECT_EQ(differing, 0);
  // The cross of the point at (50, 170) is 11 pixels wide and high; the
  // thick line (colour 4) is at most 4 pixels, the thin one (colour 1) 1.
  int across = 0, down = 0, thick = 0, thin = 0;
  // Model (50, 170) is pixel x = 50 × 5 = 250 and y = 1000 − 170 × 5 = 150. The row and the column
  // through that pixel are scanned 20 pixels to either side, wide enough to catch a cross that has
  // grown.
  for (int x = 230; x < 270; ++x) across += picture.Pixel(x, 150) != clWhite;
  for (int y = 130; y < 170; ++y) down += picture.Pixel(250, y) != clWhite;
  // Column 300 is model x = 60, where the thick line lies near y = 137 and the thin one near 117,
  // about rows 314 and 414. The areas end at model y = 90, which is row 550, so they stay out of
  // the range.
  for (int y = 200; y < 460; ++y) { // the lines, above the areas
    thick += picture.Pixel(300, y) == ColorCodeToColor(4);
    thin += picture.Pixel(300, y) == ColorCodeToColor(1);
  }
  EXPECT_EQ(across, 11);
  EXPECT_EQ(down, 11);
  EXPECT_GE(thick, 2);
  EXPECT_LE(thick, 4);
  EXPECT_EQ(thin, 1);

  test::SetMemoryTile(world, "2000000");
  TBitmap tiled(1600, 1000);
  tiled.Clear(clWhite);
  draw(tiled, true);
  // Equality to the pixel means that hatches, dashes and glyphs must not depend on where a tile
  // begins, and that shapes crossing a tile edge are neither cut short nor shifted.
  EXPECT_TRUE(samePixels(picture, tiled));
  // Each tile reports itself with a text containing "z 8". The delivered messages include those of
  // the first pass, so the count of exactly 8 also shows that the untiled run reported none.
  int tiles = 0;
  for (const test::TDelivered& d : test::Delivered())
    if (d.number == tm_ProgressText && d.text.find("z 8") != std::string::npos) ++tiles;
  EXPECT_EQ(tiles, 8);
}

} // namespace
} // namespace kuv
