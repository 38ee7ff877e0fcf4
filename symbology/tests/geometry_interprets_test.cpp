// The feature and geometry renderers: the operations they call on a device, and the forest
// stands they draw on pixels.
#include "app/all_classes.h"
#include "drawing/bitmap_devices.h"
#include "drawing/device.h"
#include "drawing/page.h"
#include "geometry/composite_geometries.h"
#include "geometry/coordinates.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "platform/graphics/bitmap.h"
#include "platform/process_switches.h"
#include "symbology/area_symbols.h"
#include "symbology/color_palette.h"
#include "symbology/geometry_interprets.h"
#include "symbology/symbol_files.h"
#include "symbology/tests/golden_picture.h"
#include "symbology/tests/shapes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace kuv {
namespace {

// The folder holds the symbol file these renderers read; the one symbol listed there has code
// 1234, so that code hatches while a code such as 1999 finds nothing.
const std::string kRenderers = std::string(KUV_TEST_DATA) + "/renderers";

// Prints at least six digits, so short values keep their leading zeros: 255 becomes 0000FF and
// compares equal as text in the expected lists.
std::string hex(TColor color) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(color));
  return text;
}

// The %g format drops trailing zeros, so a whole coordinate reads 10 and a fractional one 5.5. The
// expected operation texts depend on that form.
std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// Records the operations a renderer calls, in model units. One model unit
// is one pixel at scale 1000; the page shows the model from (0, 0) to
// (800, 600).
class TRecordingDevice : public TDevice {
public:
  // The centre stays at (400, 300) whatever the scale. At scale 5000 one pixel covers five model
  // units, so the view then reaches from (-1600, -1200) to (2400, 1800).
  explicit TRecordingDevice(double scale = 1000) {
    FPage->SetRect(0, 0, 800, 600);
    FPage->SetResolution(1000, 1000);
    FProjection->ChangeProjection({400, 300}, scale, FPage);
  }
  TPen* GetPen() override { return &pen; }
  // The pen is kept as well as recorded, so that GetPen hands back what was last set. A clear pen
  // is logged without colour or width, because neither affects the drawing.
  void SetPen(const TPen& value) override {
    pen = value;
    ops.push_back(value.Style == psClear
                      ? "pen clear"
                      : "pen " + hex(value.Color) + " width " + std::to_string(value.Width));
  }
  void SetBrush(const TBrush& value) override {
    ops.push_back(value.Style == bsClear ? "brush clear" : "brush " + hex(value.Color));
  }
  // The left edge in the text tells apart the squares a test places side by side. The cast to
  // TRectEntity is unchecked, so an entity passed here must be one. The hole count is added only
  // when an area has a hole list, which keeps the texts for plain areas short.
  void PolyPolygon(TEntity* Entita) override {
    std::string text = "polygon " + std::string(Entita->ClassName()) + " from " +
                       number(static_cast<TRectEntity*>(Entita)->GetMinX());
    if (auto* area = As<TAreaElement>(Entita))
      if (TRectEntity* holes = area->GetHoles()) text += " holes " + std::to_string(holes->Count());
    ops.push_back(text);
  }
  // The base class still does the conversion, because the caller goes on to use the arrays and
  // lengths returned by reference. The entry "rings" is therefore the trace that a hatched area
  // leaves in the list.
  void PrepareForPolyPolygon(TEntity* Entita, TBodL*& PCoords, int32_t*& PLengths, int32_t& CrdSize,
                             int32_t& LNumber) override {
    ops.push_back("rings");
    TDevice::PrepareForPolyPolygon(Entita, PCoords, PLengths, CrdSize, LNumber);
  }
  void MoveTo(double X, double Y) override { ops.push_back("move " + number(X) + " " + number(Y)); }
  void LineTo(double X, double Y) override { ops.push_back("line " + number(X) + " " + number(Y)); }
  void Rectangle(double X1, double Y1, double X2, double Y2) override {
    ops.push_back("rect " + number(X1) + " " + number(Y1) + " " + number(X2) + " " + number(Y2));
  }

  TPen pen;
  std::vector<std::string> ops;
};

using test::square;

// A feature of a registered class over the geometry, with its colour and
// symbol codes set by name where the class has them.
TGeometryElement* feature(const char* className, TGeometry* geometry, int32_t barva = 0,
                          int32_t znacka = 0) {
  // An unregistered name, or a class that does not derive from TGeometryElement, fails the test
  // here and yields null.
  auto* f = As<TGeometryElement>(CreateElementByClassName(className));
  if (!f) {
    ADD_FAILURE() << className;
    return nullptr;
  }
  // Classes without a Barva property skip both codes, so the colour and symbol arguments have no
  // effect on them. The check covers Znacka too: a class having the first property is expected to
  // have the second.
  if (f->HasPropertyByName("Barva")) {
    f->SetPropertyLongIntByName("Barva", barva);
    f->SetPropertyLongIntByName("Znacka", znacka);
  }
  // A null geometry is left unset, which gives the bare feature used to check that drawing copes
  // without one. The tests delete the feature alone and not the geometry handed to it.
  if (geometry) f->SetGeometry(geometry);
  return f;
}

class GeometryInterpretsTest : public ::testing::Test {
protected:
  // Classes must be registered before an element is created by name. The palette and the symbols
  // folder are shared by the whole process, so they are set again for each test, whatever the
  // previous one left.
  void SetUp() override {
    RegisterAllClasses();
    ResetColorPalette();
    SetSymbolsFolder(kRenderers);
    device = new TRecordingDevice;
  }
  void TearDown() override {
    SetSymbolsFolder("");
    delete device;
  }

  // One pass of the renderer of that class over the input.
  std::vector<std::string> draw(const char* interpretClass, TElement* input) {
    // A new renderer is made for each call, so nothing learned in one pass, such as symbols read
    // or layer settings, can influence the next. The order is fixed: Reset binds the device,
    // SetInput names the element, DoIt draws and Close ends the pass.
    auto* interpret = As<TInterpret>(CreateElementByClassName(interpretClass));
    EXPECT_NE(interpret, nullptr) << interpretClass;
    if (!interpret) return {};
    device->ops.clear();
    interpret->Reset(device);
    interpret->SetInput(input);
    interpret->DoIt();
    interpret->Close();
    delete interpret;
    // The list is copied out, so a result stays valid when a later call clears the device's list.
    return device->ops;
  }

  TRecordingDevice* device = nullptr;
};

using Ops = std::vector<std::string>;

// A stand's own symbol code decides between nothing (zero, negative or not in the file), a fill
// with a black outline (5 and 999) and a hatch (1234). A layer may override it: its colour
// replaces even the hatch and drops the outline, while its symbol takes the place of the stand's
// code but leaves the stand's colour in use.
TEST_F(GeometryInterpretsTest, StandSymbolAndLayerChooseTheFill) {
  const std::string barva = "brush " + hex(ColorCodeToColor(6));
  struct Case {
    const char* name;
    int32_t znacka;
    bool useColor;
    bool useSymbol;
    int32_t layerValue;
    Ops expected;
  };
  const std::vector<Case> cases = {
      {"symbol 0 hides", 0, false, false, 0, {}},
      {"negative symbol hides", -3, false, false, 0, {}},
      {"symbol 5 fills with outline",
       5,
       false,
       false,
       0,
       {barva, "pen 000000 width 1", "polygon TAreaElement from 10"}},
      {"symbol 999 fills with outline",
       999,
       false,
       false,
       0,
       {barva, "pen 000000 width 1", "polygon TAreaElement from 10"}},
      {"symbol 1234 hatches", 1234, false, false, 0, {"rings"}},
      {"symbol 1999 is not in the file", 1999, false, false, 0, {}},
      {"layer colour wins",
       1234,
       true,
       false,
       0x00FF00,
       {"brush 00FF00", "pen clear", "polygon TAreaElement from 10"}},
      {"layer symbol 0 hides", 5, false, true, 0, {}},
      {"layer symbol 7 fills in the stand's colour",
       0,
       false,
       true,
       7,
       {barva, "pen 000000 width 1", "polygon TAreaElement from 10"}},
  };
  for (const Case& c : cases) {
    auto* layer = new TAreaCollection;
    layer->FUseColor = c.useColor;
    layer->FUseSymbol = c.useSymbol;
    // Colour and symbol receive the same number and the two flags decide which one counts. With 7
    // and the symbol flag on, a stand whose own symbol is 0 is filled, since 7 replaces the 0.
    layer->FColor = layer->FSymbol = c.layerValue;
    layer->AddElement(feature("Tgis_Porost", square(10, 10, 50), 6, c.znacka));
    layer->ResetAndUpdate();
    EXPECT_EQ(draw("Tgis_PorostInterpret", layer), c.expected) << c.name;
    layer->FreeAll();
    delete layer;
  }
}

// Both layers go through one renderer in a single pass, with the overriding layer first. If its
// colour were not dropped on entering the second layer, the polygon from 100 would also come out
// as 123456 without an outline.
TEST_F(GeometryInterpretsTest, LayerSettingsLastUntilTheNextLayer) {
  auto* map = new TRectEntity;
  auto* flat = new TAreaCollection;
  flat->FUseColor = true;
  flat->FColor = 0x123456;
  flat->AddElement(feature("Tgis_Porost", square(10, 10, 50), 6, 5));
  auto* own = new TAreaCollection;
  own->AddElement(feature("Tgis_Porost", square(100, 10, 50), 6, 5));
  map->AddElement(flat);
  map->AddElement(own);
  EXPECT_EQ(draw("Tgis_PorostInterpret", map),
            (Ops{"brush 123456", "pen clear", "polygon TAreaElement from 10",
                 "brush " + hex(ColorCodeToColor(6)), "pen 000000 width 1",
                 "polygon TAreaElement from 100"}));
  map->FreeAll();
  delete map;
}

// Matching is by exact class, not by descent: Tgis_Porost is a TGeometryElement too, yet the
// renderer of plain features leaves it alone. Symbol 5 and a square well inside the view rule out
// the other reasons for an empty list.
TEST_F(GeometryInterpretsTest, EachRendererDrawsExactlyItsClass) {
  struct Case {
    const char* interpret;
    const char* feature;
    bool drawn;
  };
  const std::vector<Case> cases = {
      {"Tgis_UserAreaElementInterpret", "Tgis_UserAreaElement", true},
      {"Tgis_UserAreaElementInterpret", "TTEZPlocha", false},
      {"Tgis_PorostniSkupinaInterpret", "Tgis_UserAreaElement", false},
      {"TTezPlochaInterpret", "TTEZPlocha", true},
      {"TSRFPlochaInterpret", "TSRFPlocha", true},
      {"Tgis_LTInterpret", "Tgis_LT", true},
      {"Tgis_LSInterpret", "Tgis_LS", true},
      {"Tgis_OddeleniInterpret", "Tgis_Oddeleni", true},
      {"Tgis_LSInterpret", "Tgis_Oddeleni", false},
      {"Tgis_KatastrInterpret", "Tgis_Katastr", true},
      {"Tgis_SkupinaParcelInterpret", "Tgis_SkupinaParcel", true},
      {"Tgis_ParcelaInterpret", "Tgis_Parcela", true},
      {"Tgis_ParcelaInterpret", "Tgis_ParcelaCast", false},
      {"Tgis_ParcelaCastInterpret", "Tgis_ParcelaCast", true},
      {"TGeometryAreaElementInterpret", "TGeometryElement", true},
      {"TGeometryAreaElementInterpret", "Tgis_Porost", false},
  };
  for (const Case& c : cases) {
    auto* layer = new TAreaCollection;
    layer->AddElement(feature(c.feature, square(10, 10, 50), 6, 5));
    EXPECT_EQ(!draw(c.interpret, layer).empty(), c.drawn) << c.interpret << " " << c.feature;
    layer->FreeAll();
    delete layer;
  }
}

// The zeros that feature() takes by default do not show in the result. Symbol 0 would hide the
// feature, but it is filled in colour code 10 with an outline.
TEST_F(GeometryInterpretsTest, PlainFeatureHasColourTenAndSymbolOne) {
  auto* f = feature("TGeometryElement", square(10, 10, 50));
  EXPECT_EQ(draw("TGeometryAreaElementInterpret", f),
            (Ops{"brush " + hex(ColorCodeToColor(10)), "pen 000000 width 1",
                 "polygon TAreaElement from 10"}));
  delete f;
}

// Both limits are inclusive. A side of 3 is drawn and 2.9 is not; a square starting at x 800
// touches the right edge and is drawn, and one from y -40 to 0 touches the edge at 0, while one
// from -41 to -1 misses it.
TEST_F(GeometryInterpretsTest, SkipsFeaturesUnderThreePixelsAndOutsideTheView) {
  struct Case {
    double x, y, side;
    bool drawn;
  };
  // The view is (0, 0)-(800, 600); three pixels are three model units.
  const std::vector<Case> cases = {
      {10, 10, 2.9, false}, {10, 10, 3, true},   {850, 10, 40, false},
      {800, 10, 40, true},  {10, -40, 40, true}, {10, -41, 40, false},
  };
  for (const Case& c : cases) {
    auto* f = feature("Tgis_Porost", square(c.x, c.y, c.side), 6, 5);
    EXPECT_EQ(!draw("Tgis_PorostInterpret", f).empty(), c.drawn) << c.x << " " << c.y;
    delete f;
  }
  // A feature without geometry has no extent to test against the view, and the pass must end
  // quietly with nothing drawn.
  auto* bare = feature("Tgis_Porost", nullptr, 6, 5);
  EXPECT_TRUE(draw("Tgis_PorostInterpret", bare).empty());
  delete bare;
}

// The part at 900 lies beyond the view's right edge at 800. It stands between two visible parts to
// show that skipping one does not end the loop. Brush and pen are set anew before each part that
// is drawn.
TEST_F(GeometryInterpretsTest, MultiAreaDrawsOnlyItsVisibleParts) {
  auto* multi = new TMultiAreaElement;
  multi->AddElement(square(10, 10, 50));
  multi->AddElement(square(900, 10, 50));
  multi->AddElement(square(100, 100, 50));
  multi->ResetAndUpdate();
  auto* f = feature("Tgis_Porost", multi, 6, 5);
  const std::string barva = "brush " + hex(ColorCodeToColor(6));
  EXPECT_EQ(draw("Tgis_PorostInterpret", f),
            (Ops{barva, "pen 000000 width 1", "polygon TAreaElement from 10", barva,
                 "pen 000000 width 1", "polygon TAreaElement from 100"}));
  delete f;
}

TEST_F(GeometryInterpretsTest, PolylineBoundedAreaIsDrawnThroughAPlainCopyWithoutOutline) {
  auto* west = new TPolyLineElement;
  west->AddXY(10, 10);
  west->AddXY(10, 60);
  west->AddXY(60, 60);
  auto* east = new TPolyLineElement;
  east->AddXY(10, 10);
  east->AddXY(60, 10);
  east->AddXY(60, 60);
  auto* chain = new TPolyLineAreaElement;
  // Both lines run from (10, 10) to (60, 60), so a closed ring needs one of them followed against
  // its own direction. That is why the two calls pass different flags.
  chain->AddPolyLine(west, true);
  chain->AddPolyLine(east, false);
  auto* f = feature("Tgis_Porost", chain, 6, 5);
  // The recorded class is TAreaElement although the input is a TPolyLineAreaElement, which shows
  // the copy. Symbol 5 would outline an ordinary area, but here the pen is clear.
  EXPECT_EQ(draw("Tgis_PorostInterpret", f), (Ops{"brush " + hex(ColorCodeToColor(6)), "pen clear",
                                                  "polygon TAreaElement from 10"}));
  // The same chain is drawn directly while the feature still holds it, so the feature is deleted
  // only after this check.
  EXPECT_EQ(draw("TAreaAsLineInterpret", chain),
            (Ops{"brush clear", "pen FFFF00 width 1", "polygon TAreaElement from 10"}));
  delete f;
}

// The same area is drawn twice with only its hole flag changed, so the flag alone accounts for the
// difference between an empty list and one hatch.
TEST_F(GeometryInterpretsTest, HoleOnItsOwnIsNeverHatched) {
  auto* hole = square(10, 10, 50);
  hole->SetIsHole(true);
  auto* f = feature("Tgis_Porost", hole, 6, 1234);
  EXPECT_TRUE(draw("Tgis_PorostInterpret", f).empty());
  hole->SetIsHole(false);
  EXPECT_EQ(draw("Tgis_PorostInterpret", f), Ops{"rings"});
  delete f;
}

TEST_F(GeometryInterpretsTest, MissingSymbolFileLeavesHatchesUndrawn) {
  // The folder has to change before the pass starts, as the symbols are read during it. With the
  // usual folder the same stand leaves the entry "rings".
  SetSymbolsFolder(kRenderers + "/none");
  auto* f = feature("Tgis_Porost", square(10, 10, 50), 6, 1234);
  EXPECT_TRUE(draw("Tgis_PorostInterpret", f).empty());
  delete f;
}

// The symbol list lives from a read made after Reset until Close. Before Reset the call does
// nothing and the list stays null; after Close it is null again, so pointers taken from it must
// not be kept beyond the pass.
TEST_F(GeometryInterpretsTest, ReadAllSymbolsNeedsAPass) {
  TGeometryAreaElementInterpret interpret;
  interpret.ReadAllSymbols();
  EXPECT_EQ(interpret.GetPlosneZnacky(), nullptr);
  interpret.Reset(device);
  interpret.ReadAllSymbols();
  ASSERT_NE(interpret.GetPlosneZnacky(), nullptr);
  ASSERT_EQ(interpret.GetPlosneZnacky()->Count(), 1);
  EXPECT_EQ(As<TPlosnaZnacka>(interpret.GetPlosneZnacky()->Get(0))->Kod, 1234);
  interpret.Close();
  EXPECT_EQ(interpret.GetPlosneZnacky(), nullptr);
}

// Two questions are kept apart here. IsItsClass accepts the area layer and the stand in it,
// whereas CanUniGoInside accepts only a layer to descend into, and only if it meets the view; the
// layer starting at x 1000 does not. A line layer fails both, even though it holds a stand.
TEST_F(GeometryInterpretsTest, DispatcherGoesIntoVisibleAreaLayersOnly) {
  Tgis_PorostInterpret interpret;
  interpret.Reset(device);
  auto* inside = new TAreaCollection;
  inside->AddElement(feature("Tgis_Porost", square(10, 10, 50), 6, 5));
  inside->ResetAndUpdate();
  auto* outside = new TAreaCollection;
  outside->AddElement(feature("Tgis_Porost", square(1000, 10, 50), 6, 5));
  outside->ResetAndUpdate();
  auto* lines = new TPolyLineCollection;
  lines->AddElement(feature("Tgis_Porost", square(10, 10, 50), 6, 5));
  lines->ResetAndUpdate();
  EXPECT_TRUE(interpret.CanUniGoInside(inside));
  EXPECT_FALSE(interpret.CanUniGoInside(outside));
  EXPECT_FALSE(interpret.CanUniGoInside(lines));
  EXPECT_FALSE(interpret.CanUniGoInside(inside->Get(0)));
  EXPECT_TRUE(interpret.IsItsClass(inside));
  EXPECT_TRUE(interpret.IsItsClass(inside->Get(0)));
  EXPECT_FALSE(interpret.IsItsClass(lines));
  interpret.Close();
  // The casts give the three pointers one type, without which the braced list would have no common
  // element type to loop over.
  for (TEntity* e : {static_cast<TEntity*>(inside), static_cast<TEntity*>(outside),
                     static_cast<TEntity*>(lines)}) {
    e->FreeAll();
    delete e;
  }
}

// PassesOver is a shortcut, so it must agree with a real pass. The test compares the two answers
// instead of listing expected ones. The inputs cover a wrong class, too small a size, and both
// sides of an edge: the line from -30 ends at 0 and touches the view, the one from -31 ends at -1.
TEST_F(GeometryInterpretsTest, PassedOverExactlyWhenAPassDrawsNothing) {
  // The view is (0, 0)-(800, 600); three pixels are three model units.
  auto line = [](double x, double y, double length) {
    auto* l = new TPolyLineElement;
    l->AddXY(x, y);
    l->AddXY(x + length, y);
    // Brings the line's bounding rectangle in step with its vertices, since the position is
    // compared with the view and printed in the failure message.
    l->RecalculateRect();
    return static_cast<TGeometry*>(l);
  };
  struct Case {
    const char* interpret;
    TGeometry* element;
  };
  const std::vector<Case> cases = {
      {"TPolyLineElementInterpret", line(10, 10, 30)},
      {"TPolyLineElementInterpret", line(-30, 10, 30)},
      {"TPolyLineElementInterpret", line(-31, 10, 30)},
      {"TPolyLineElementInterpret", line(810, 300, 5)},
      {"TPolyLineElementInterpret", square(10, 10, 50)},
      {"TAreaElementInterpret", square(10, 10, 50)},
      {"TAreaElementInterpret", square(10, 10, 2.9)},
      {"TAreaElementInterpret", square(850, 10, 40)},
      {"TAreaElementInterpret", square(10, -40, 40)},
      {"TAreaElementInterpret", line(10, 10, 30)},
      {"TAreaAsLineInterpret", square(10, 10, 50)},
      {"TAreaAsLineInterpret", square(10, 700, 50)},
  };
  for (const Case& c : cases) {
    auto* interpret = As<TInterpret>(CreateElementByClassName(c.interpret));
    ASSERT_NE(interpret, nullptr) << c.interpret;
    // Reset is enough for the question, as it supplies the device and its view; no input is set
    // and nothing is drawn. The plain renderer at the end skips this step, so it has to answer
    // false.
    interpret->Reset(device);
    const bool passedOver = interpret->PassesOver(c.element);
    interpret->Close();
    delete interpret;
    EXPECT_EQ(passedOver, draw(c.interpret, c.element).empty())
        << c.interpret << " " << c.element->GetMinX() << " " << c.element->GetMinY();
    delete c.element;
  }
  // A renderer that does not know its pass never passes over.
  auto* plain = new TInterpret;
  auto* l = line(10, 10, 30);
  EXPECT_FALSE(plain->PassesOver(l));
  delete l;
  delete plain;
}

// The renderer is driven by hand because draw() makes its own and could not pass on the colour and
// the marker switch. The first vertex gets a larger square, 9 units wide (5.5 to 14.5), so the
// line's start can be told from the others, which are 6 wide (37 to 43).
TEST_F(GeometryInterpretsTest, PolylineWithMarkedVertices) {
  auto* line = new TPolyLineElement;
  line->AddXY(10, 10);
  line->AddXY(40, 10);
  line->AddXY(40, 30);
  auto* interpret = new TPolyLineElementInterpret;
  EXPECT_EQ(interpret->GetColor(), 0);
  EXPECT_FALSE(interpret->GetLinePoints());
  interpret->SetColor(0x0000FF);
  interpret->SetLinePoints(true);
  interpret->Reset(device);
  interpret->SetInput(line);
  interpret->DoIt();
  interpret->Close();
  EXPECT_EQ(device->ops, (Ops{"pen 0000FF width 1", "move 10 10", "line 40 10", "line 40 30",
                              "pen 0000FF width 1", "brush clear", "rect 5.5 5.5 14.5 14.5",
                              "rect 37 7 43 13", "rect 37 27 43 33"}));
  delete interpret;
  delete line;
}

// The cross is centred on the reference point (350, 250) with arms of 5 model units, so its ends
// are 345 and 355 at both scales. Were it sized in pixels, scale 5000 would make it five times
// longer in these units.
TEST_F(GeometryInterpretsTest, AreaGeometryCrossIsTenModelUnitsAtAnyScale) {
  for (double scale : {1000.0, 5000.0}) {
    // The scale is fixed when the device is built, so a new one takes its place. TearDown deletes
    // whichever device is current.
    delete device;
    device = new TRecordingDevice(scale);
    auto* area = square(300, 200, 100);
    area->SetRefCoords(new T2DCoordinate(350, 250));
    EXPECT_EQ(
        draw("TAreaElementInterpret", area),
        (Ops{"brush FFFF00", "pen 000000 width 1", "polygon TAreaElement from 300",
             "pen 0000FF width 1", "move 345 250", "line 355 250", "move 350 245", "line 350 255"}))
        << scale;
    delete area;
  }
}

TEST_F(GeometryInterpretsTest, MultiAreaGeometryInMultiColourAndOutlines) {
  auto* multi = new TMultiAreaElement;
  auto* a = square(10, 10, 50);
  auto* b = square(100, 10, 50);
  a->SetRefCoords(new T2DCoordinate(20, 20));
  b->SetRefCoords(new T2DCoordinate(120, 20));
  multi->AddElement(a);
  multi->AddElement(b);
  multi->ResetAndUpdate();
  const Ops filled = draw("TAreaElementInterpret", multi);
  // Each part gives eight operations: brush, pen, polygon, a second pen, and a move and a line for
  // each arm of the cross. The second part therefore starts at index 8 and its polygon is at 10.
  // The size is asserted first so that indexing stays within the list.
  ASSERT_EQ(filled.size(), 16u);
  EXPECT_EQ(filled[0], "brush 0000FF");
  EXPECT_EQ(filled[8], "brush 0000FF");
  EXPECT_EQ(filled[10], "polygon TAreaElement from 100");
  // Outlines come without crosses, although both parts have reference points, so each part takes
  // three operations here.
  EXPECT_EQ(draw("TAreaAsLineInterpret", multi),
            (Ops{"brush clear", "pen FFFF00 width 1", "polygon TAreaElement from 10", "brush clear",
                 "pen FFFF00 width 1", "polygon TAreaElement from 100"}));
  delete multi;
}

// --- pixels -------------------------------------------------------------------------------

class ForestStandPixelsTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterAllClasses();
    ResetColorPalette();
    SetSymbolsFolder(kRenderers);
    layer = new TAreaCollection;
    // Left to right: symbol 0 (not drawn), 5 (filled, outlined), 1234
    // (hatched in the stand's colour and a fixed one) and 1234 with a hole.
    layer->AddElement(feature("Tgis_Porost", square(5, 5, 40), 2, 0));
    layer->AddElement(feature("Tgis_Porost", square(50, 5, 40), 2, 5));
    layer->AddElement(feature("Tgis_Porost", square(95, 5, 40), 4, 1234));
    // The hole is added and the area brought up to date before the area becomes a feature's
    // geometry. The hole spans 155 to 180 across and 20 to 45 down, inside a square from 140 to
    // 195 and 5 to 60.
    TAreaElement* holed = square(140, 5, 55);
    holed->AddHole(square(155, 20, 25));
    holed->ResetAndUpdate();
    layer->AddElement(feature("Tgis_Porost", holed, 9, 1234));
    layer->ResetAndUpdate();
  }
  void TearDown() override {
    SetSymbolsFolder("");
    layer->FreeAll();
    delete layer;
  }

  void draw(TBitmap& picture) {
    picture.Clear(clWhite);
    TBitmapDevice device;
    device.SetBitmap(&picture);
    // Using the page's own resolution as the scale makes one model unit one pixel. With the centre
    // at (100, 30) a 200 by 60 picture shows exactly (0, 0) to (200, 60), so the stands'
    // coordinates can be read as pixels.
    device.GetProjection()->ChangeProjection({100, 30}, device.GetPage()->GetHRes(),
                                             device.GetPage());
    Tgis_PorostInterpret interpret;
    interpret.Reset(&device);
    interpret.SetInput(layer);
    interpret.DoIt();
    interpret.Close();
    // The bitmap belongs to the caller, so it is detached before the local device is destroyed.
    device.SetBitmap(nullptr);
  }

  void expectGolden(const TBitmap& picture, const std::string& name) {
    test::ExpectGoldenPicture(picture, name);
  }

  TAreaCollection* layer = nullptr;
};

TEST_F(ForestStandPixelsTest, StandsBySymbolMatchTheReviewedPicture) {
  TBitmap picture(200, 60);
  draw(picture);
  expectGolden(picture, "forest_stands.png");
}

TEST_F(ForestStandPixelsTest, LayerColourFillsEveryStandWithoutOutline) {
  layer->FUseColor = true;
  layer->FColor = 0x80C000;
  TBitmap picture(200, 60);
  draw(picture);
  expectGolden(picture, "forest_stands_layer_color.png");
}

// The layer's symbol replaces the stands' own 5 and 1234 too, so the picture must stay as white as
// draw() cleared it. No stored picture is needed, and the first pixel that differs ends the test.
TEST_F(ForestStandPixelsTest, LayerSymbolZeroHidesEveryStand) {
  layer->FUseSymbol = true;
  layer->FSymbol = 0;
  TBitmap picture(200, 60);
  draw(picture);
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x)
      ASSERT_EQ(picture.Pixel(x, y), clWhite) << x << " " << y;
}

} // namespace
} // namespace kuv
