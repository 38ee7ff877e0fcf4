// The layout renderers: views drawn through their own mapping, texts and text blocks, and a
// whole desktop drawn on pixels at two print scales.
#include "symbology/layout_interprets.h"

#include "app/all_classes.h"
#include "drawing/bitmap_devices.h"
#include "drawing/desktop.h"
#include "drawing/interpret_script.h"
#include "drawing/page.h"
#include "drawing/text_block.h"
#include "drawing/universal_interpret.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/property_access.h"
#include "model/technologies.h"
#include "model/typed_values.h"
#include "model/worlds.h"
#include "platform/graphics/bitmap.h"
#include "platform/process_switches.h"
#include "script/tests/pex_script_driver.h"
#include "shell/main_tool.h"
#include "symbology/color_palette.h"
#include "symbology/geometry_interprets.h"
#include "symbology/smo_interpret.h"
#include "symbology/symbol_files.h"
#include "symbology/tests/golden_picture.h"

#include <cstdlib>

namespace kuv {
namespace {

// Records, for every element it is given, the device's scale and the page
// point of the element's lower-left corner, and the page's clip region.
class TProbeInterpret : public TInterpret {
public:
  // What the device reported at the moment one element was handed over: the scale, the element's
  // corner in pixels and the clip.
  struct Seen {
    double scale;
    TPoint point;
    TRect clip;
  };
  // The values are read while the view's own mapping is in force; after the pass the device has
  // its former projection again. The element must be a TRectEntity, since the cast's result is
  // used unchecked.
  void Process(TElement* element) override {
    auto* rect = As<TRectEntity>(element);
    TPageProjection* p = GetDevice()->GetProjection();
    seen.push_back({p->GetScale(), p->GetPagePoint(rect->GetMinX(), rect->GetMinY()),
                    GetDevice()->GetPage()->GetClipRegion()});
  }
  std::vector<Seen> seen;
};

// A bitmap device of 400 x 300 pixels at 2000 pixels a metre of paper,
// showing the paper at its own size, that records the texts it writes.
class TTextRecordingDevice : public TBitmapDevice {
public:
  // 400 x 300 pixels at 2000 pixels a metre are 0.2 x 0.15 m of paper, so centring on (0.1, 0.075)
  // puts the paper's origin at the bitmap's lower-left corner. ChangeProjection takes the page, so
  // the resolution is set first.
  TTextRecordingDevice() {
    SetBitmap(new TBitmap(400, 300));
    SetKillBitmap(true);
    GetPage()->SetResolution(2000, 2000);
    GetProjection()->ChangeProjection({0.1, 0.075}, 1, GetPage());
  }
  struct Written {
    double x, y;
    std::string text;
    int32_t size;
  };
  // The font size is taken at the moment of the call, so it is the one the renderer has set for
  // this very text.
  void TextOut(double X, double Y, const std::string& Text) override {
    written.push_back({X, Y, Text, GetFont()->Size});
    TBitmapDevice::TextOut(X, Y, Text);
  }
  std::vector<Written> written;
};

// One pass of the renderer over the element.
void drawOnce(TInterpret& interpret, TDevice* device, TElement* element) {
  // The device has to be set before the input and the input before the run. The element stays the
  // caller's and can be drawn again.
  interpret.Reset(device);
  interpret.SetInput(element);
  interpret.DoIt();
  interpret.Close();
}

// A device without a canvas that records the texts it writes.
class TPlainTextDevice : public TDevice {
public:
  // With no bitmap to give the page its size, the rectangle is set by hand. Size, resolution and
  // mapping equal those of TTextRecordingDevice, so a text has the same height in pixels on both
  // and just the canvas differs.
  TPlainTextDevice() {
    FPage->SetRect(0, 0, 400, 300);
    FPage->SetResolution(2000, 2000);
    FProjection->ChangeProjection({0.1, 0.075}, 1, FPage);
  }
  void TextOut(double, double, const std::string& Text) override { written.push_back(Text); }
  std::vector<std::string> written;
};

// A view 10 x 5 cm in size at 1:1000 lies in the middle of the paper and shows the model from
// (450, 475) to (550, 525). Its interpret script sends TText elements to a probe, so a pass leaves
// a record of the mapping and clip the view set up for its model, and the tests compare that with
// the device's state afterwards.
class LayoutInterpretsTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterAllClasses();
    bitmap = new TBitmap(400, 300);
    bitmap->Clear(clWhite);
    device.SetBitmap(bitmap);
    device.SetKillBitmap(true);
    // 2000 pixels a metre of paper.
    device.GetPage()->SetResolution(2000, 2000);
    view = new TView;
    view->SetByDoubleRect({0.05, 0.05, 0.15, 0.10});
    view->SetScale(1000);
    view->GetProjection()->SetCenterPoint({500, 500});
    // Two marks of 1 x 1 m: the first has its corner at the view's centre, the second 50 m to the
    // east, exactly on the view's right edge. They are TText because that is the class the script
    // below maps to the probe.
    auto* model = new TRectEntity;
    for (double x : {500.0, 550.0}) {
      auto* mark = new TText;
      mark->SetByDoubleRect({x, 500, x + 1, 501});
      model->AddAndUpdateRect(mark);
    }
    view->SetModel(model);
    desktop.AddElement(view);
    auto* script = new TInterpretScript;
    // The script gets the probe, while the fixture keeps a plain pointer to it for reading the
    // records.
    script->SetNewClassAndInterpret(&TText::StaticClass(), probe = new TProbeInterpret);
    interpret.SetInterpretScript(script);
  }
  void TearDown() override { device.SetBitmap(nullptr); }

  // Draws the view with the desktop shown at print scale s around (cx, cy).
  void draw(double cx, double cy, double s) {
    // (cx, cy) is the paper point shown at the middle of the page, in metres, and s divides the
    // size: at 2 the paper appears at half size. The projection is set anew for each pass, so one
    // draw does not depend on the one before.
    device.GetProjection()->ChangeProjection({cx, cy}, s, device.GetPage());
    drawOnce(interpret, &device, view);
  }

  TBitmap* bitmap = nullptr;
  // Declared before the desktop and the renderer and so destroyed after them; the renderer is
  // given its address in every pass.
  TBitmapDevice device;
  TDesktop desktop;
  TView* view = nullptr;
  TViewInterpret interpret;
  TProbeInterpret* probe = nullptr;
};

// The mapping of the model is the product of both scales: 1000 x 2 gives 1:2000, where 50 m are
// 2.5 cm of paper, 50 pixels, and the east mark moves from 300 to 250.
TEST_F(LayoutInterpretsTest, ViewDrawnAtItsScaleTimesPrintScale) {
  struct Case {
    double printScale;
    double scale;
    TPoint centre, east;
  } cases[] = {
      // 50 model metres at 1:1000 are 5 cm of paper, 100 pixels.
      {1, 1000, {200, 150}, {300, 150}},
      // Printed at half size the view shows 1:2000.
      {2, 2000, {200, 150}, {250, 150}},
  };
  for (const Case& c : cases) {
    // The probe adds to its list in each pass, so the records of the previous case have to go
    // first.
    probe->seen.clear();
    // The page is centred on the view's own centre, so the first mark stays at (200, 150) at
    // either print scale.
    draw(0.1, 0.075, c.printScale);
    ASSERT_EQ(probe->seen.size(), 2u) << c.printScale;
    EXPECT_DOUBLE_EQ(probe->seen[0].scale, c.scale);
    EXPECT_EQ(probe->seen[0].point.X, c.centre.X) << c.printScale;
    EXPECT_EQ(probe->seen[0].point.Y, c.centre.Y) << c.printScale;
    EXPECT_EQ(probe->seen[1].point.X, c.east.X) << c.printScale;
    // The device is as it was.
    TPageProjection* p = device.GetProjection();
    // The view draws through the device's own projection, so the scale, the centre and the
    // clipping must be put back for whatever is drawn next.
    EXPECT_DOUBLE_EQ(p->GetScale(), c.printScale);
    EXPECT_DOUBLE_EQ(p->GetCenter_X(), 0.1);
    EXPECT_FALSE(device.GetPage()->GetClipping());
  }
}

TEST_F(LayoutInterpretsTest, HalfVisibleViewKeepsItsMappingAndClipsToVisiblePart) {
  draw(0.1, 0.075, 1);
  // Copied by value, as the list it comes from is cleared on the next line.
  const TPoint whole = probe->seen.at(1).point;
  probe->seen.clear();
  // The desktop moved 0.1 m (200 pixels) to the left: the view's left half is off the page.
  draw(0.2, 0.075, 1);
  ASSERT_EQ(probe->seen.size(), 2u);
  // The second mark goes from 300 to 100. Had the mapping been fitted to the visible part instead
  // of the whole view, the shift would not be exactly 200 pixels.
  EXPECT_EQ(probe->seen[1].point.X, whole.X - 200);
  EXPECT_EQ(probe->seen[1].point.Y, whole.Y);
  // The page now begins at 0.1 m of paper and the view ends at 0.15 m, so 5 cm, or 100 pixels,
  // remain visible.
  EXPECT_EQ(probe->seen[1].clip.Left, 0);
  EXPECT_EQ(probe->seen[1].clip.Right, 100);
}

TEST_F(LayoutInterpretsTest, ViewOutsideIsSkippedAndProjectionUnchanged) {
  // An odd region that no view on this page would produce, so finding it again below shows that
  // the skipped view did not touch the clip.
  device.GetPage()->SetClipRegion({1, 2, 3, 4});
  // Around (1, 1) the page shows paper from 0.9 to 1.1 m across, while the view ends at 0.15 m.
  draw(1, 1, 1);
  EXPECT_TRUE(probe->seen.empty());
  TPageProjection* p = device.GetProjection();
  EXPECT_DOUBLE_EQ(p->GetCenter_X(), 1);
  EXPECT_DOUBLE_EQ(p->GetScale(), 1);
  EXPECT_EQ(device.GetPage()->GetClipRegion().Right, 3);
}

// The view has an angle and a symbol scale of its own. Both go into the device's projection only
// for the time of its model, so the device must come back to angle 0 and to 1234, a value unlike
// the view's 2500.
TEST_F(LayoutInterpretsTest, RotationAndSymbolScaleOfViewAreRestored) {
  view->SetAngle(30);
  view->SetVirtualScale(2500);
  device.GetProjection()->SetVirtualScale(1234);
  draw(0.1, 0.075, 1);
  EXPECT_EQ(probe->seen.size(), 2u);
  EXPECT_EQ(device.GetProjection()->GetAngle(), 0);
  EXPECT_EQ(device.GetProjection()->GetVirtualScale(), 1234);
}

// At 2000 pixels a metre the heights are 0, 1, 2 and 20 pixels, so a text of exactly two pixels is
// still drawn. The limit holds just for a device with a canvas: the plain one gets the text at any
// of these heights, even zero.
TEST_F(LayoutInterpretsTest, TextsBelowTwoPixelsAreNotDrawnOnCanvas) {
  TTextRecordingDevice canvas;
  TPlainTextDevice plain;
  struct Case {
    double height;
    bool drawn;
  } cases[] = {{0, false}, {0.0005, false}, {0.001, true}, {0.01, true}};
  for (const Case& c : cases) {
    TText text;
    text.SetByDoubleRect({0.02, 0.03, 0.08, 0.03 + c.height});
    text.FText = "Les";
    TTextInterpret texts;
    for (TDevice* d : std::initializer_list<TDevice*>{&canvas, &plain}) drawOnce(texts, d, &text);
    ASSERT_EQ(canvas.written.size(), c.drawn ? 1u : 0u) << c.height;
    EXPECT_EQ(plain.written.size(), 1u) << c.height;
    if (c.drawn) {
      EXPECT_DOUBLE_EQ(canvas.written[0].x, 0.02);
      // The text is placed by its upper-left corner, so y is the top of the rectangle and not its
      // lower edge at 0.03.
      EXPECT_DOUBLE_EQ(canvas.written[0].y, 0.03 + c.height);
    }
    // Both devices outlive the cases, so their records are emptied before the next height.
    canvas.written.clear();
    plain.written.clear();
  }
}

// With the block's default line height of 0.015 m the lines start at 0.07, 0.055, 0.04 and 0.025;
// the fifth would start at 0.01, below the lower edge at 0.02. The start alone decides: the fourth
// line is written although its full height reaches below the edge.
TEST_F(LayoutInterpretsTest, TextBlockWritesOnlyLinesStartingInsideIt) {
  TTextRecordingDevice canvas;
  TTextBlock block;
  block.SetByDoubleRect({0.02, 0.02, 0.12, 0.07});
  for (const char* line : {"1", "2", "3", "4", "5"}) block.GetLines()->AddString(line);
  TTextBlockInterpret blocks;
  drawOnce(blocks, &canvas, &block);
  ASSERT_EQ(canvas.written.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(canvas.written[static_cast<size_t>(i)].text, std::to_string(i + 1));
    EXPECT_NEAR(canvas.written[static_cast<size_t>(i)].y, 0.07 - 0.015 * i, 1e-12);
    EXPECT_DOUBLE_EQ(canvas.written[static_cast<size_t>(i)].x, 0.02);
  }
}

TEST_F(LayoutInterpretsTest, DesktopRendererOffersElementsToItsSubRenderersInOrder) {
  TDesktopInterpret desktops;
  std::vector<std::string> classes;
  for (int i = 0; i < desktops.SubInterpretCount(); ++i)
    classes.push_back(desktops.SubInterpret(i)->ClassName());
  // The selection, raster and picture renderers join when their library is present.
  std::erase_if(classes, [](const std::string& name) {
    return name == "TSelectedElementInterpret" || name == "TBMPFileInterpret";
  });
  // The comparison covers the order as well as the names, because elements are offered to the
  // sub-renderers in this sequence.
  EXPECT_EQ(classes, (std::vector<std::string>{"TDrawRectInterpret", "TViewInterpret",
                                               "TTextInterpret", "TTextBlockInterpret"}));
  EXPECT_FALSE(desktops.CanUniGoInside(&desktop));
  for (const char* name : {"TDesktopInterpret", "TViewInterpret", "TDrawRectInterpret"})
    EXPECT_NE(GetRegisteredClass(name), nullptr) << name;
  // The two text renderers take part above without being registered, so a lookup by class name
  // finds nothing.
  for (const char* name : {"TTextInterpret", "TTextBlockInterpret"})
    EXPECT_EQ(GetRegisteredClass(name), nullptr) << name;
  TTextBlock block;
  TGeometryElementTable legend;
  TOwnerEntity group;
  // The renderer descends into a legend and a plain group to reach their parts. A view and a text
  // block are not entered, because their own renderers take care of the content; entering a view
  // here would draw its model without the view's mapping.
  EXPECT_TRUE(desktops.QGoInside(&legend));
  EXPECT_TRUE(desktops.QGoInside(&group));
  EXPECT_FALSE(desktops.QGoInside(view));
  EXPECT_FALSE(desktops.QGoInside(&block));
  EXPECT_TRUE(desktops.QProcessBefore(&block));
  EXPECT_FALSE(desktops.QProcessBefore(&group));
}

TEST(ViewInterpretScript, ViewWithoutScriptDrawsThroughTheStandardTable) {
  RegisterAllClasses();
  TViewInterpret views;
  auto* script = As<TInterpretScript>(GetPropObjectByName(&views, "InterpretScript"));
  ASSERT_NE(script, nullptr);
  // The first reading builds the standard script and keeps it, so a second one must answer the
  // same object.
  EXPECT_EQ(GetPropObjectByName(&views, "InterpretScript"), script) << "built once";
  // An object of another class is refused and the present script stays in place.
  TText notAScript;
  SetPropObjectByName(&views, "InterpretScript", &notAScript);
  EXPECT_EQ(GetPropObjectByName(&views, "InterpretScript"), script);

  // A 1:10 000 sheet in a view at 1:1000 comes out red, inside the view only.
  TView view;
  // At 1:1000 and 2000 pixels a metre of paper one model metre is 2 pixels, so the sheet of 60 x
  // 40 m covers 120 x 80 pixels and lies wholly within the view's 200 x 100.
  view.SetByDoubleRect({0.05, 0.05, 0.15, 0.10});
  view.SetScale(1000);
  view.GetProjection()->SetCenterPoint({500, 500});
  auto* model = new TRectEntity;
  TElement* sheet = CreateElementByClassName("TSMO_10");
  As<TRectEntity>(sheet)->SetByDoubleRect({470, 480, 530, 520});
  model->AddAndUpdateRect(sheet);
  view.SetModel(model);
  TBitmap picture(400, 300);
  picture.Clear(clWhite);
  TBitmapDevice device;
  device.SetBitmap(&picture);
  device.GetPage()->SetResolution(2000, 2000);
  device.GetProjection()->ChangeProjection({0.1, 0.075}, 1, device.GetPage());
  drawOnce(views, &device, &view);
  // The bitmap is a local object that the device does not own, so it is taken off the device
  // before both go out of scope.
  device.SetBitmap(nullptr);
  // The sheet spans pixels 140-260 across and 110-190 down.
  int inside = 0, outside = 0;
  // The conditional yields one of the two counters itself, which is then increased. The bounds are
  // the sheet's edges widened by 2 pixels for the thickness of the line.
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x)
      if (picture.Pixel(x, y) == clRed)
        ++(x >= 138 && x <= 262 && y >= 108 && y <= 192 ? inside : outside);
  // An outline one pixel wide round 120 x 80 pixels has about 400 pixels, so more than 300 means
  // that most of it is there.
  EXPECT_GT(inside, 300);
  EXPECT_EQ(outside, 0);
}

TEST(DesktopInterpretOptions, RasterOptionGoesOffWhenRasterRendererCannotBeMade) {
  RegisterAllClasses();
  // The raster switch and the current world are shared by the whole process; both are kept here
  // and put back at the end for the tests that follow.
  const bool saved = RasterSwitch();
  TWorld* previous = World();
  auto* world = new TWorld;
  SetWorld(world);
  auto* tool = new TMainTool;
  world->SetMainTool(tool);
  TObject* options = GetPropObjectByName(tool, "Options");
  ASSERT_NE(options, nullptr);
  // Switched on first, so that the "False" read after the renderer's construction can only come
  // from that construction.
  SetPropStringByName(options, "RASTER", "True");
  {
    // No raster engine is installed here: the renderer cannot be made.
    TDesktopInterpret desktops;
    for (int i = 0; i < desktops.SubInterpretCount(); ++i)
      EXPECT_NE(desktops.SubInterpret(i)->ClassName(), "TRasterInterpret");
  }
  EXPECT_EQ(GetPropStringByName(options, "RASTER"), "False");
  // The former world is set again before this one is deleted, so the process never refers to a
  // freed world.
  SetWorld(previous);
  delete world;
  SetRasterSwitch(saved);
}

// --- a whole desktop on pixels ------------------------------------------------------------------

// Draws DireD areas by their colour (Barva) and area symbol (Znacka).
class TDiredAreaTestInterpret : public Tgis_ForestUnitInterpret {
protected:
  const char* elementClassName() const override { return "TDiredAreaElement"; }
};

// The feature is made by its registered class name, so RegisterAllClasses must have run. Its
// square is given by four corners, counter-clockwise from the lower left, without repeating the
// first, and the extent is updated before the geometry is attached. Druh gets the same number as
// Znacka.
TElement* diredArea(double minX, double minY, double size, int barva, int znacka) {
  TElement* feature = CreateElementByClassName("TDiredAreaElement");
  feature->SetPropertyStringByName("Barva", std::to_string(barva));
  feature->SetPropertyStringByName("Znacka", std::to_string(znacka));
  feature->SetPropertyStringByName("Druh", std::to_string(znacka));
  auto* area = new TAreaElement;
  for (auto [x, y] : {std::pair{minX, minY},
                      {minX + size, minY},
                      {minX + size, minY + size},
                      {minX, minY + size}})
    area->AddXY(x, y);
  area->ResetAndUpdate();
  static_cast<TGeometryElement*>(feature)->SetGeometry(area);
  return feature;
}

// Each call makes a new layer, so the main view, the detail and the legend share no features and
// one can be freed without the others. Two of the three areas have the symbol 5, the property by
// which the legend sorts.
TRectEntity* diredLayer() {
  auto* layer = new TRectEntity;
  layer->AddAndUpdateRect(diredArea(420, 440, 60, 2, 5));
  layer->AddAndUpdateRect(diredArea(500, 480, 80, 4, 1234));
  layer->AddAndUpdateRect(diredArea(560, 420, 90, 3, 5));
  return layer;
}

// A sheet of paper of 20 x 15 cm that fills 400 x 300 pixels at print scale 1. It carries two
// views, a frame, a text block, a legend and a picture file, all made anew for each test, and
// draw() passes the whole desktop through one renderer.
class DesktopPixelsTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterAllClasses();
    // The palette is shared by the process, so it is reset to keep the colours independent of
    // earlier tests.
    ResetColorPalette();
    SetSymbolsFolder(std::string(KUV_TEST_DATA) + "/renderers");
    desktop.SetByDoubleRect({0, 0, 0.2, 0.15});
    main = new TView;
    main->SetName("Main");
    // 10 x 9 cm at 1:2000 show the model from (420, 400) to (620, 580). The third area reaches to
    // x = 650, so the view has to cut it at its right edge.
    main->SetByDoubleRect({0.01, 0.05, 0.11, 0.14});
    main->SetScale(2000);
    main->GetProjection()->SetCenterPoint({520, 490});
    TRectEntity* mainModel = diredLayer();
    // A 1:10 000 sheet in the main view: red, with its name.
    TElement* sheet = CreateElementByClassName("TSMO_10");
    sheet->SetName("Les-10-3");
    As<TRectEntity>(sheet)->SetByDoubleRect({450, 420, 590, 520});
    mainModel->AddAndUpdateRect(sheet);
    main->SetModel(mainModel);
    auto* detail = new TView;
    detail->SetName("Detail");
    detail->SetByDoubleRect({0.12, 0.09, 0.19, 0.14});
    detail->SetScale(1000);
    // This view gets no centre point of its own; it names a controlling view and an offset
    // instead.
    detail->FControlViewName = "main";
    detail->FDeltaX = 30;
    detail->FPenStyle = psSolid;
    detail->FPenColor = 0x008000;
    detail->SetModel(diredLayer());
    auto* frame = new TDrawRectangle;
    frame->SetByDoubleRect({0.005, 0.003, 0.195, 0.147});
    frame->FBrushStyle = bsClear;
    // Colours are written blue, green, red from the highest byte, so 0xFF0000 is blue.
    frame->FPenColor = 0xFF0000;
    frame->FPenWidth = 0.0008;
    block = new TTextBlock;
    block->SetByDoubleRect({0.12, 0.04, 0.19, 0.08});
    block->FTextHeight = 0.005;
    block->FLineHeight = 0.009;
    for (const char* line : {"Lesní správa", "Měřítko 1:2000", "Výřez 1:1000", "(konec)", "x"})
      block->GetLines()->AddString(line);
    legend = new TGeometryElementTable;
    legend->SetByDoubleRect({0.01, 0.005, 0.11, 0.045});
    legend->FImageWidth = 0.016;
    legend->FImageHeight = 0.008;
    legend->FImageScale = 1000;
    legend->FImageVirtualScale = 1000;
    legend->FTextHeight = 0.005;
    legend->FMargins = 0.004;
    legend->FSortBy1 = "Znacka";
    legend->FProperty1 = "Znacka";
    legend->FDelimiter1 = "Značka ";
    // A picture of four colour quarters stretched over 4 x 3 cm of paper.
    picture = CreateElementByClassName("TGraphicFileElement");
    As<TRectEntity>(picture)->SetByDoubleRect({0.13, 0.005, 0.17, 0.035});
    SetPropStringByName(picture, "FileName", std::string(KUV_TEST_DATA) + "/quadrants.png");
    for (TElement* e :
         std::initializer_list<TElement*>{main, detail, frame, block, legend, picture})
      desktop.AddElement(e);
    // This layer is not an element of the desktop; the legend merely refers to it, so the fixture
    // frees it in TearDown.
    layer = diredLayer();
    legend->SetEntity(layer);
  }
  void TearDown() override {
    SetSymbolsFolder("");
    // The features are freed before the layer that holds them. The pointer is null when a test has
    // already freed the layer itself.
    if (layer) layer->FreeAll();
    delete layer;
  }

  void draw(TBitmap& picture, double printScale) {
    // Silver is the ground, so pixels the renderer leaves alone differ from the white of paper and
    // views. At print scale 2 the paper takes just 200 x 150 pixels in the middle.
    picture.Clear(clSilver);
    TBitmapDevice device;
    device.SetBitmap(&picture);
    device.GetPage()->SetResolution(2000, 2000);
    device.GetProjection()->ChangeProjection({0.1, 0.075}, printScale, device.GetPage());
    TDesktopInterpret desktops;
    auto* script = new TInterpretScript;
    script->SetNewClassAndInterpret(GetRegisteredClass("TDiredAreaElement"),
                                    new TDiredAreaTestInterpret);
    script->SetNewClassAndInterpret(GetRegisteredClass("TSMO_10"), new TSMO_Interpret);
    // The script has to reach the view renderer that the desktop renderer made for itself; for the
    // other sub-renderers the cast gives null and they are passed over.
    for (int i = 0; i < desktops.SubInterpretCount(); ++i)
      if (auto* views = As<TViewInterpret>(desktops.SubInterpret(i)))
        views->SetInterpretScript(script);
    drawOnce(desktops, &device, &desktop);
    device.SetBitmap(nullptr);
  }

  TDesktop desktop;
  TView* main = nullptr;
  TTextBlock* block = nullptr;
  TElement* picture = nullptr;
  TGeometryElementTable* legend = nullptr;
  TRectEntity* layer = nullptr;
};

TEST_F(DesktopPixelsTest, DesktopAtPrintScaleOneMatchesReviewedPicture) {
  TBitmap picture(400, 300);
  draw(picture, 1);
  test::ExpectGoldenPicture(picture, "desktop_scale1.png");
}

// At half size the view scales double too, to 1:4000 and 1:2000, so this picture covers the
// product of both scales for a whole desktop.
TEST_F(DesktopPixelsTest, DesktopAtPrintScaleTwoMatchesReviewedPicture) {
  TBitmap picture(400, 300);
  draw(picture, 2);
  test::ExpectGoldenPicture(picture, "desktop_scale2.png");
}

TEST_F(DesktopPixelsTest, FreedModelAndLayerLongBlockAndFalsePictureLeaveTheRestDrawn) {
  TElement* model = main->GetModel();
  // The model is freed behind the view's back, children first. The view must notice it and answer
  // null instead of keeping a dangling pointer.
  As<TEntity>(model)->FreeAll();
  delete model;
  EXPECT_EQ(main->GetModel(), nullptr);
  // The legend keeps the features it grouped.
  layer->FreeAll();
  delete layer;
  layer = nullptr;
  block->GetLines()->FreeAll();
  for (int i = 0; i < 100000; ++i) block->GetLines()->AddString("řádek " + std::to_string(i));
  TBitmap drawn(400, 300);
  draw(drawn, 1);
  // The frame is there, the main view is empty and the legend keeps its
  // samples; of the block only the lines that fit are written.
  EXPECT_EQ(drawn.Pixel(200, 6), 0xFF0000);
  // The pixel is the paper point (0.015, 0.085), which the main view maps to the model point (430,
  // 470) inside the first area, so white shows that the area is gone.
  EXPECT_EQ(drawn.Pixel(30, 130), clWhite);
  EXPECT_EQ(drawn.Pixel(40, 250), 0x008000);
  // The paper point (0.135, 0.03) lies in the upper left quarter of the picture file, the red one.
  EXPECT_EQ(drawn.Pixel(270, 240), clRed);

  // A file named as a picture that is none is skipped: the elements after
  // it (here all the others) are drawn all the same.
  namespace fs = std::filesystem;
  const fs::path notPicture =
      fs::temp_directory_path() / ("kuv_not_a_picture_" + std::to_string(::getpid()) + ".png");
  // The temporary stream is closed at the end of the statement, so the file is complete before it
  // is drawn.
  std::ofstream(notPicture) << "no picture here";
  SetPropStringByName(picture, "FileName", notPicture.string());
  // Removing does not delete the element, so it can be put in again at the front, where an
  // exception from it would leave the whole rest of the desktop undrawn.
  desktop.RemoveElement(picture);
  desktop.InsertElement(0, picture);
  EXPECT_NO_THROW(draw(drawn, 1));
  fs::remove(notPicture);
  EXPECT_EQ(drawn.Pixel(200, 6), 0xFF0000);
  EXPECT_EQ(drawn.Pixel(40, 250), 0x008000);
  // White instead of the red found before: the paper shows where the picture would be.
  EXPECT_EQ(drawn.Pixel(270, 240), clWhite);
}

TEST(DesktopScript, DesktopWithViewExportedAsPng) {
  namespace fs = std::filesystem;
  const fs::path work =
      fs::temp_directory_path() / ("kuv_desktop_script_" + std::to_string(::getpid()));
  fs::remove_all(work);
  fs::create_directories(work);
  const fs::path previous = fs::current_path();
  // The script writes its picture to the current folder. That folder belongs to the whole process,
  // so the former one is set again before the checks.
  fs::current_path(work);
  fs::copy_file(fs::path(KUV_TEST_DATA) / "quadrants.png", work / "quadrants.png");
  test::CheckPexScript(fs::path(KUV_TEST_DATA) / "scripts", "desktop_with_view");
  fs::current_path(previous);
  ASSERT_TRUE(fs::exists(work / "desktop.png"));
  TPicture picture;
  picture.LoadFromFile((work / "desktop.png").string());
  fs::remove_all(work);
  ASSERT_EQ(picture.Width(), 200);
  // The desktop fills the picture at 1000 pixels a metre: its outline, the
  // view's green frame 5 cm in, the 40 m square at 1:1000 in red around the
  // view's centre, a blue cross of the 30 m grid at (510, 510), and the
  // picture's four quarters (red, blue; yellow, green) 3 x 3 cm at the
  // lower right.
  struct Case {
    int x, y;
    TColor colour;
  } cases[] = {{0, 75, clBlack},     {50, 75, 0x008000},   {80, 75, 0x0000FF},
               {100, 55, 0x0000FF},  {100, 75, clWhite},   {30, 75, clWhite},
               {110, 62, 0xFF0000},  {110, 75, clWhite},   {165, 115, 0x0000FF},
               {185, 115, 0xFF0000}, {165, 135, 0x00FFFF}, {185, 135, 0x008000},
               {155, 125, clWhite}};
  for (const Case& c : cases) EXPECT_EQ(picture.Pixel(c.x, c.y), c.colour) << c.x << "," << c.y;
}

} // namespace
} // namespace kuv
