// The multi-parallel line dialog over a small kind catalogue, offscreen, and the editor over two
// fixture layers: new lines with their satellites, lines beside an existing line, the arc step
// limits, short lines, a missing second layer.
#include "editing/multi_parallel.h"

#include "drawing/bitmap_devices.h"
#include "drawing/input_events.h"
#include "drawing/page.h"
#include "editing/register_classes.h"
#include "exchange/dired_elements.h"
#include "exchange/dired_kinds.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/quad_tree.h"
#include "geometry/register_classes.h"
#include "model/class_registry.h"
#include "model/tests/tool_test_support.h"
#include "platform/clock.h"
#include "platform/graphics/bitmap.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "shell/register_classes.h"
#include "symbology/offset_line.h"

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kuv {
namespace {

// The main tool: keeps the texts of the protocol messages.
class TMparMainTool : public test::TRecordingMainTool {
  KUV_CLASS(TMparMainTool)
public:
  // Keeps the text of each protocol message and then passes it on, so the base class goes on
  // receiving whatever arrives. A protocol message without text is not kept.
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    if (message->GetMessage() == tm_AddToProtocol)
      if (auto* text = As<TNelpaTextMessage>(message)) protocol.push_back(text->GetText());
    test::TRecordingMainTool::HandleMessage(message, handled);
  }
  std::vector<std::string> protocol;
};
KUV_IMPLEMENT_CLASS(TMparMainTool, test::TRecordingMainTool, "tests") {}

// The map window: records the names of the change collections of message 35.
class TMparWindow : public TTechnology {
  KUV_CLASS(TMparWindow)
public:
  // Takes every message as handled. Names are kept only when the review message carries data, so a
  // test can count the announced changes by the length of reviewed.
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    if (message->GetMessage() == tm_ReviewByElement && message->GetData())
      reviewed.push_back(message->GetData()->GetName());
    handled = true;
  }
  std::vector<std::string> reviewed;
};
KUV_IMPLEMENT_CLASS(TMparWindow, TTechnology, "tests") {}

// A fixed time, so the time stamp of a made line can be compared exactly in expectStamped.
double mparClock() { return 46001.5; }

using MparPoints = std::vector<TDoubleCoord>;

bool sameMparPoints(const MparPoints& a, const MparPoints& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::abs(a[i].X - b[i].X) > 1e-9 || std::abs(a[i].Y - b[i].Y) > 1e-9) return false;
  return true;
}

struct MparKind {
  const char* name;
  int32_t kod, barva, znacka;
};
// The catalogue's line kinds; one point kind that the lists never show.
constexpr MparKind kMparKinds[] = {
    {"Silnice", 5, 3, 101}, {"Krajnice", 7, 4, 102}, {"Cesta", 9, 5, 103}, {"Okraj", 11, 6, 104}};

enum : uint16_t { kMparEnter = 13 };
constexpr TShiftState kMparCtrl = 1u << ssCtrl;

// A world with the catalogue "DRUHY", the layers "LIN" (Level) and "SAT"
// (Level1), and the editor on a 100 x 100 page where model (x, y) is pixel
// (x, 100 - y).
class MultiParallel : public test::ToolTest {
protected:
  // Classes are registered before any element is made by name. The two layers go into the object
  // model because the editor is given them as paths such as ObjectModel.LIN. The catalogue is left
  // out here; tests that need kinds call addCatalogue.
  void SetUp() override {
    ToolTest::SetUp();
    SetWorld(world);
    RegisterGeometryClasses();
    RegisterShellClasses();
    RegisterEditingClasses();
    RegisterDiredKindClasses();
    RegisterDiredElementClasses();
    SetClock(&mparClock);
    world->SetUID("TESTER");
    main = new TMparMainTool;
    world->SetMainTool(main);
    mainTool = main;
    window = new TMparWindow;
    window->SetName("GW");
    world->GetObjectModel()->AddElement(window);
    level = newLayer("LIN");
    level1 = newLayer("SAT");
  }
  // Clock and world are reset before the base fixture tears the world down, so neither reaches
  // into the next test.
  void TearDown() override {
    SetClock(nullptr);
    SetWorld(nullptr);
    ToolTest::TearDown();
  }

  TPolyLineCollection* newLayer(const std::string& name) {
    auto* layer = new TPolyLineCollection;
    layer->SetName(name);
    world->GetObjectModel()->AddElement(layer);
    return layer;
  }
  // Call this before setting DruhyList or Druhy1List, as each test here does: the entries of the
  // lists take their names from the catalogue.
  void addCatalogue() {
    auto* catalogue = new TDiredDruhy;
    catalogue->SetName("DRUHY");
    for (const MparKind& k : kMparKinds) {
      auto* kind = new TDiredDruh;
      kind->SetName(k.name);
      kind->FKOD = k.kod;
      kind->FBarva = k.barva;
      kind->FZnacka = k.znacka;
      kind->FTyp = 'L';
      catalogue->GetL()->AddElement(kind);
    }
    world->GetObjectModel()->AddElement(catalogue);
  }

  // Makes and activates the editor, with the settings of the tool model.
  void activate(bool createNew, const std::string& level1Name = "ObjectModel.SAT") {
    editor = As<TMultiParalelLineEditor>(CreateElementByClassName("TMultiParalelLineEditor"));
    ASSERT_NE(editor, nullptr);
    editor->SetName("Para");
    window->AddElement(editor);
    // The editor keeps its device: each editor gets one of its own.
    auto* device = new TBitmapDevice;
    device->SetBitmap(&bitmap);
    // Centres model (50, 50) on the page at the page's own resolution, so one model unit is one
    // pixel and a distance of 2 is two pixels.
    device->GetProjection()->ChangeProjection({50, 50}, device->GetPage()->GetHRes(),
                                              device->GetPage());
    editor->SetDevice(device);
    editor->SetPixelTolerance(3);
    editor->SetLevelName("ObjectModel.LIN");
    editor->SetLevel1Name(level1Name);
    editor->SetCanCreateNewObject(createNew);
    editor->SetDistance(2);
    // The expected attributes come from here: {5, 3, 101, 3} for central lines and {7, 4, 102, 3}
    // for satellites, where AtrPuv supplies the last figure.
    editor->SetCentralLineGroup(5);
    editor->SetCentralLineColor(3);
    editor->SetCentralLineSymbol(101);
    editor->SetSatelitLineGroup(7);
    editor->SetSatelitLineColor(4);
    editor->SetSatelitLineSymbol(102);
    editor->SetAtrPuv(3);
    // Level names are set before activation; distance, topology and the simple mode are also
    // changed after it by some tests.
    editor->On_Activate();
    run();
  }
  static void run() {
    // At most 50 rounds, so messages that keep posting new ones cannot hang a test.
    for (int i = 0; i < 50 && PendingMessageCount() > 0; ++i) ProcessMessages();
  }
  void mouse(int32_t number, int x, int y, TMouseButton button = mbLeft) {
    // The event runs from the window to the editor and is delivered before this returns, so a test
    // can check the state at once.
    TNelpaMouseEvent::CreateAll(number, window, editor, 0, button, x, y, true)->Post();
    run();
  }
  void hover(int x, int y) { mouse(tm_MouseMove, x, y); }
  // A vertex at model (x, y).
  void vertex(double x, double y) {
    // Pixels are whole, so use whole model coordinates: (50, 80) becomes pixel (50, 20), while a
    // fraction would be cut off and move the vertex.
    const int px = static_cast<int>(x), py = static_cast<int>(100 - y);
    hover(px, py);
    mouse(tm_MouseDown, px, py);
    mouse(tm_MouseUp, px, py);
  }
  void storeKey() {
    TNelpaKeyEvent::CreateAll(tm_Keydown, window, editor, kMparCtrl, kMparEnter)->Post();
    run();
  }
  static TGeometryElement* lineFeature(TEntity* into, const MparPoints& points) {
    auto* line = new TPolyLineElement;
    for (const TDoubleCoord& p : points) line->AddXY(p.X, p.Y);
    // The line's rectangle must be right before AddAndUpdateRect extends the layer's rectangle by
    // it.
    line->RecalculateRect();
    auto* f = new TGeometryElement;
    f->SetGeometry(line);
    As<TRectEntity>(into)->AddAndUpdateRect(f);
    return f;
  }
  static MparPoints verticesOf(TElement* e) {
    // Null, a feature without geometry and a geometry that is no poly element all give an empty
    // list, which then fails the comparison with the expected points instead of crashing.
    MparPoints p;
    auto* f = As<TGeometryElement>(e);
    auto* line = f ? As<TPolyElement>(f->GetGeometry()) : nullptr;
    if (line)
      for (int i = 0; i < line->GetCoordsCount(); ++i) p.push_back({line->GetX(i), line->GetY(i)});
    return p;
  }
  // The DireD attributes of a made line: Druh, Barva, Znacka, Presnost.
  static std::vector<int64_t> attributes(TElement* e) {
    return {e->GetPropertyIntByName("Druh"), e->GetPropertyIntByName("Barva"),
            e->GetPropertyIntByName("Znacka"), e->GetPropertyIntByName("Presnost")};
  }
  static bool inTree(TElement* e, TRectEntityQTree* tree) {
    if (!tree) return false;
    TQTreeWalker walker;
    // The rectangle is large enough for every test line, so the walk visits the whole tree;
    // elements are compared by identity.
    for (TElement* x = walker.GetFirstElementForRectangle(tree, -1e9, -1e9, 1e9, 1e9, 0); x;
         x = walker.GetNextElement())
      if (x == e) return true;
    return false;
  }
  // Every made line is a DireD line feature stamped like the layer line editor's lines.
  static void expectStamped(TElement* e, std::set<std::string>& uuids) {
    ASSERT_TRUE(InheritsFromRegistered(e, "TDiredLineElement"));
    auto* f = As<TGeometryElement>(e);
    EXPECT_FALSE(f->GetUUID().empty());
    // The caller passes one set to several calls, so insert fails when two lines share a UUID.
    EXPECT_TRUE(uuids.insert(f->GetUUID()).second) << "a UUID of its own";
    EXPECT_EQ(f->GetTimeStamp(), 46001.5);
    EXPECT_EQ(f->GetUID(), "TESTER");
  }

  // Shared by the devices of all editors in a test; as a member it outlives TearDown, which frees
  // them.
  TBitmap bitmap{100, 100};
  TMparMainTool* main = nullptr;
  TMparWindow* window = nullptr;
  TPolyLineCollection* level = nullptr;
  TPolyLineCollection* level1 = nullptr;
  TMultiParalelLineEditor* editor = nullptr;
};

// --- the editor ----------------------------------------------------------------------------------

TEST_F(MultiParallel, NewLineStoresTheCentralLineInLevelAndTheSatellitesInLevel1) {
  // True starts the editor in gesEdit, ready for vertices; false starts it in gesSelect, waiting
  // for a line to be picked.
  activate(true);
  ASSERT_NE(editor->GetLevelQT1(), nullptr);
  EXPECT_EQ(editor->GetLevelQT1()->GetName(), "LEVEL1 QT");
  EXPECT_EQ(editor->GetEditorStatus(), gesEdit);
  // East along y = 50 and then north, so the right satellite starts at y = 48 and the left one at
  // y = 52.
  const MparPoints drawn{{20, 50}, {50, 50}, {50, 80}};
  for (const TDoubleCoord& p : drawn) vertex(p.X, p.Y);
  storeKey();

  ASSERT_EQ(level->Count(), 1);
  ASSERT_EQ(level1->Count(), 2);
  EXPECT_TRUE(sameMparPoints(verticesOf(level->At(0)), drawn));
  EXPECT_EQ(attributes(level->At(0)), (std::vector<int64_t>{5, 3, 101, 3}));
  // The satellites are stored right side first, then left. The last argument is the arc step, 0 as
  // none is in use.
  const MparPoints right = TParalel::ParalelniBody(drawn, 2, true, 0);
  const MparPoints left = TParalel::ParalelniBody(drawn, 2, false, 0);
  EXPECT_TRUE(sameMparPoints(verticesOf(level1->At(0)), right));
  EXPECT_TRUE(sameMparPoints(verticesOf(level1->At(1)), left));
  std::set<std::string> uuids;
  for (TElement* e : {level->At(0), level1->At(0), level1->At(1)}) expectStamped(e, uuids);
  for (TElement* e : {level1->At(0), level1->At(1)}) {
    EXPECT_EQ(attributes(e), (std::vector<int64_t>{7, 4, 102, 3}));
    EXPECT_TRUE(inTree(e, editor->GetLevelQT1()));
  }
  EXPECT_TRUE(inTree(level->At(0), editor->GetLevelQT()));
  // One name only, so the three stored lines are announced together.
  EXPECT_EQ(window->reviewed, (std::vector<std::string>{"1"}));
  // Ready for the next line.
  EXPECT_EQ(editor->GetEditorStatus(), gesEdit);
  ASSERT_NE(editor->GetPolyElement(), nullptr);
  EXPECT_EQ(editor->GetPolyElement()->GetCoordsCount(), 0);
}

TEST_F(MultiParallel, BesideAnExistingLineTheSideFollowsTheMouse) {
  // The line runs east along y = 50; above it is its left side.
  struct Case {
    const char* what;
    bool simple;
    std::vector<std::pair<int, int>> moves; // pixels
    bool right;
  } cases[] = {
      {"above", false, {{50, 40}}, false},
      {"below", false, {{50, 60}}, true},
      {"below, then beyond the end", false, {{50, 60}, {96, 40}}, true},
      {"below, then back above", false, {{50, 60}, {30, 45}}, false},
      {"simple, below", true, {{50, 60}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with empty layers and an editor of its own, destroyed at the end of the
    // round; existing is then the only line to pick.
    level->FreeAll();
    level1->FreeAll();
    TGeometryElement* existing = lineFeature(level, {{10, 50}, {90, 50}});
    activate(false);
    editor->SetSimpleParalel(c.simple);
    EXPECT_EQ(editor->GetEditorStatus(), gesSelect);
    hover(50, 50);
    // Picking takes a move onto the line and a button release; the editor then waits in gesSetup
    // with the line as its element.
    mouse(tm_MouseUp, 50, 50);
    ASSERT_EQ(editor->GetEditorStatus(), gesSetup);
    EXPECT_EQ(editor->GetGElement(), existing);
    // In pixels y grows downwards: y = 60 is model 40, right of the line. Pixel (96, 40) lies
    // above but past the end at x = 90, so the side chosen earlier stays; (30, 45) lies beside the
    // line and turns it back to the left.
    for (auto [x, y] : c.moves) hover(x, y);
    EXPECT_EQ(editor->GetRSide(), c.right);
    window->reviewed.clear();
    // The second release stores. It lies on the line itself, but without a move the side settled
    // above holds.
    mouse(tm_MouseUp, 50, 50);

    const MparPoints base{{10, 50}, {90, 50}};
    ASSERT_EQ(level1->Count(), 1);
    // Beside an existing line the layers change roles: the central line goes to Level1 at the
    // distance, 2, and the border line with the satellite figures to Level at twice that, 4. In
    // simple mode only the central line is made.
    EXPECT_TRUE(
        sameMparPoints(verticesOf(level1->At(0)), TParalel::ParalelniBody(base, 2, c.right, 0)));
    EXPECT_EQ(attributes(level1->At(0)), (std::vector<int64_t>{5, 3, 101, 3}));
    std::set<std::string> uuids;
    expectStamped(level1->At(0), uuids);
    ASSERT_EQ(level->Count(), c.simple ? 1 : 2);
    EXPECT_EQ(level->At(0), existing);
    EXPECT_TRUE(sameMparPoints(verticesOf(existing), base));
    if (!c.simple) {
      EXPECT_TRUE(
          sameMparPoints(verticesOf(level->At(1)), TParalel::ParalelniBody(base, 4, c.right, 0)));
      EXPECT_EQ(attributes(level->At(1)), (std::vector<int64_t>{7, 4, 102, 3}));
      expectStamped(level->At(1), uuids);
    }
    EXPECT_EQ(window->reviewed, (std::vector<std::string>{"2"}));
    EXPECT_EQ(editor->GetEditorStatus(), gesSelect);
    EXPECT_EQ(editor->GetGElement(), nullptr);
    DestroyElement(editor);
  }
}

TEST_F(MultiParallel, ThePreviewShowsTheOffsetLinesAndTheSecondDrawingErasesIt) {
  auto picture = [this] {
    std::vector<TColor> pixels;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) pixels.push_back(bitmap.Pixel(x, y));
    return pixels;
  };
  lineFeature(level, {{10, 50}, {90, 50}});
  activate(false);
  editor->SetDistance(10);
  const std::vector<TColor> before = picture();
  hover(50, 50);
  mouse(tm_MouseUp, 50, 50);
  hover(50, 70); // below: the right side
  // The central line 10 below, the border line 20 below; nothing above.
  struct Probe {
    int x, y;
    bool drawn;
  } probes[] = {{50, 60, true}, {30, 70, true}, {50, 40, false}, {50, 30, false}};
  for (const Probe& p : probes)
    EXPECT_EQ(bitmap.Pixel(p.x, p.y) != before[static_cast<size_t>(p.y * 100 + p.x)], p.drawn)
        << p.x << "," << p.y;
  // XOR drawing is its own inverse: drawing the same figure again restores the pixels, provided no
  // setting changed in between.
  editor->XORDraw();
  EXPECT_EQ(picture(), before);
}

TEST_F(MultiParallel, TopologyCleansTheSatellitesWithTheLinesOfLevel1) {
  // Crosses both satellites, at y = 48 and 52, and the drawn line at y = 50 as well.
  TGeometryElement* crossing = lineFeature(level1, {{35, 20}, {35, 80}});
  crossing->SetUUID("{X}");
  // Becomes null when the element is destroyed, which a plain pointer would not show.
  TElementRef<TElement> crossed(crossing);
  activate(true);
  editor->SetTopology(true);
  vertex(20, 50);
  vertex(50, 50);
  storeKey();
  // The crossing line is divided twice, each satellite once.
  EXPECT_EQ(crossed.Get(), nullptr);
  EXPECT_NE(level1->FindDeletedUUID("{X}"), nullptr);
  // Two cuts leave three pieces of the crossing line, one cut leaves two of each satellite: 7 in
  // all.
  EXPECT_EQ(level1->Count(), 3 + 2 + 2);
  for (TElement* e : level1->Elements()) {
    EXPECT_FALSE(As<TGeometryElement>(e)->GetNoGeometry());
    EXPECT_TRUE(inTree(e, editor->GetLevelQT1()));
  }
  // The central line stays whole although it crosses too, since only the lines of Level1 take
  // part.
  ASSERT_EQ(level->Count(), 1);
  EXPECT_TRUE(sameMparPoints(verticesOf(level->At(0)), {{20, 50}, {50, 50}}));
}

TEST_F(MultiParallel, ASingleVertexCreatesNothing) {
  activate(true);
  vertex(30, 30);
  // One vertex is no line; the store key drops it, and the editor is left ready with an empty
  // drawing.
  storeKey();
  EXPECT_EQ(level->Count(), 0);
  EXPECT_EQ(level1->Count(), 0);
  EXPECT_EQ(editor->GetEditorStatus(), gesEdit);
  ASSERT_NE(editor->GetPolyElement(), nullptr);
  EXPECT_EQ(editor->GetPolyElement()->GetCoordsCount(), 0);
}

TEST_F(MultiParallel, WithoutLevel1NoLineIsMadeForItAndThatIsSaidOnce) {
  // The brackets hold the level name as it was set, here empty; Para is the editor's name.
  const std::string said = "Para: chybí hladina Level1 (), linie do ní patřící se nevytvářejí";
  // New lines: the central line only, twice.
  activate(true, "");
  // The second round shows that the message is not repeated for the next line of the same editor.
  for (int round = 0; round < 2; ++round) {
    vertex(20, 20);
    vertex(60, 20);
    storeKey();
  }
  EXPECT_EQ(level->Count(), 2);
  EXPECT_EQ(level1->Count(), 0);
  EXPECT_EQ(main->protocol, (std::vector<std::string>{said}));
  // A new editor follows, for which the message is due once more, so protocol is cleared as well.
  DestroyElement(editor);

  // Beside an existing line: the border line only.
  main->protocol.clear();
  level->FreeAll();
  lineFeature(level, {{10, 50}, {90, 50}});
  activate(false, "");
  hover(50, 50);
  mouse(tm_MouseUp, 50, 50);
  // No move in between, so the side is the left one, hence the false in the expected offset below.
  mouse(tm_MouseUp, 50, 50);
  ASSERT_EQ(level->Count(), 2);
  EXPECT_TRUE(sameMparPoints(verticesOf(level->At(1)),
                             TParalel::ParalelniBody({{10, 50}, {90, 50}}, 4, false, 0)));
  EXPECT_EQ(main->protocol, (std::vector<std::string>{said}));
}

// --- the editor with its dialog ------------------------------------------------------------------

class MultiParallelDialog : public MultiParallel {
protected:
  void SetUp() override {
    MultiParallel::SetUp();
    dialog = As<TMultiParalelLineDialog>(CreateElementByClassName("TMultiParalelLineDialog"));
    // Tracks whether the fixture must destroy the dialog: held stays set while no editor has taken
    // it, and becomes null by itself if the dialog dies earlier.
    held = dialog;
    ASSERT_NE(dialog, nullptr);
    form = dialog->GetMPLForm();
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->ComboDruh(), nullptr) << "the windowing layer runs";
  }
  void TearDown() override {
    // The dialog is destroyed while the world still exists; after activateWithDialog held is null
    // and nothing is done here.
    if (TMultiParalelLineDialog* d = held.Get()) DestroyElement(d);
    MultiParallel::TearDown();
  }
  // The editor with the dialog as its tool.
  void activateWithDialog(bool createNew) {
    activate(createNew);
    // The editor takes the dialog over, so the fixture lets go of it; otherwise TearDown would
    // destroy what is no longer its own.
    held = nullptr;
    editor->SetDialog(dialog);
  }
  // Runs `act` on the form when it shows, then clicks the button.
  void onShow(std::function<void()> act, TGuiControl* button) {
    // act and button are copied into the hook. Lambdas given as act may capture locals by
    // reference, since the tests show the window within the same scope. act runs before the click,
    // because the click settles the answer; an empty act is skipped.
    ui.OnShowModal = [this, act, button](TGuiForm* shown) {
      if (act) act();
      ClickControl(*button);
      ui.ModalAnswers.push_back(shown->GetModalResult());
    };
  }
  TMultiParalelLineDialog* dialog = nullptr;
  TElementRef<TMultiParalelLineDialog> held;
  TMultiParalelLineDialog_Form* form = nullptr;
};

TEST_F(MultiParallelDialog, TheArcStepIsKeptWithinItsLimits) {
  lineFeature(level, {{10, 50}, {90, 50}});
  activateWithDialog(false);
  auto pick = [this] {
    hover(50, 50);
    mouse(tm_MouseUp, 50, 50);
    ASSERT_EQ(editor->GetEditorStatus(), gesSetup);
  };
  pick();
  // Typed into the window and confirmed with Pokračovat, which keeps the line chosen.
  struct Typed {
    const char* text;
    double after;
    bool useAfter;
  } typed[] = {{"0", 5, false}, {"150", 99, true}, {"40", 40, true}};
  // The limits are 5 and 99. A value below becomes 5 and switches the arc step off; one above
  // becomes 99 and leaves it on; 40 passes unchanged.
  for (const Typed& t : typed) {
    SCOPED_TRACE(t.text);
    editor->SetUseArcStep(true);
    onShow(
        [&] {
          form->ed_ArcStep()->SetCaption(t.text);
          SetChecked(*form->cb_ArcStep(), true);
        },
        form->b_Continue());
    // Pressing the right button opens the dialog, here with a line picked, in
    // ConfirmedSettingsMakeTheLines while one is drawn.
    mouse(tm_MouseDown, 40, 80, mbRight);
    EXPECT_EQ(editor->GetArcStep(), t.after);
    EXPECT_EQ(editor->GetUseArcStep(), t.useAfter);
    EXPECT_EQ(editor->GetEditorStatus(), gesSetup);
  }
  // Set in the tool model: the window shows the value within the limits, and Storno keeps it.
  struct Stored {
    double arcStep;
    const char* shown;
    double after;
    bool useAfter;
  } stored[] = {
      {0, "5", 5, false}, {-3, "5", 5, false}, {150, "99", 99, true}, {30, "30", 30, true}};
  for (const Stored& c : stored) {
    SCOPED_TRACE(c.arcStep);
    editor->SetArcStep(c.arcStep);
    editor->SetUseArcStep(true);
    std::string shown;
    onShow([&] { shown = form->ed_ArcStep()->GetCaption(); }, form->b_Storno());
    mouse(tm_MouseDown, 40, 80, mbRight);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(editor->GetArcStep(), c.after);
    EXPECT_EQ(editor->GetUseArcStep(), c.useAfter);
    EXPECT_EQ(editor->GetEditorStatus(), gesSelect);
    // Storno dropped the line, so the next row has to pick it again.
    pick();
  }
  EXPECT_EQ(level->Count(), 1);
  EXPECT_EQ(level1->Count(), 0);
}

TEST_F(MultiParallelDialog, ConfirmedSettingsMakeTheLines) {
  addCatalogue();
  // The lists pair up by position, 5 with 7 and 9 with 11, so choosing entry 1 below also moves
  // the satellites to kind 11.
  dialog->SetPropertyStringByName("DruhyList", "5,9");
  dialog->SetPropertyStringByName("Druhy1List", "7,11");
  activateWithDialog(true);
  const MparPoints drawn{{20, 20}, {60, 20}, {60, 60}};
  for (const TDoubleCoord& p : drawn) vertex(p.X, p.Y);
  onShow(
      [&] {
        EXPECT_EQ(form->ComboDruh()->GetItemIndex(), 0);
        EXPECT_EQ(form->ComboDruh1()->GetItemIndex(), 0);
        form->ComboDruh()->ChooseItem(1);
        form->ed_Distance()->SetCaption("3,5");
        form->ed_AtrPuv()->SetValue(7);
        form->ed_ArcStep()->SetCaption("20");
        ClickControl(*form->cb_ArcStep());
      },
      form->b_OK());
  mouse(tm_MouseDown, 40, 80, mbRight);

  EXPECT_EQ(editor->GetDistance(), 3.5);
  EXPECT_EQ(editor->GetArcStep(), 20);
  EXPECT_TRUE(editor->GetUseArcStep());
  ASSERT_EQ(level->Count(), 1);
  ASSERT_EQ(level1->Count(), 2);
  // The chosen kind brings its own figures from the catalogue, 9, 5 and 103, and ed_AtrPuv
  // supplies the 7.
  EXPECT_EQ(attributes(level->At(0)), (std::vector<int64_t>{9, 5, 103, 7}));
  EXPECT_EQ(attributes(level1->At(0)), (std::vector<int64_t>{11, 6, 104, 7}));
  EXPECT_TRUE(
      sameMparPoints(verticesOf(level1->At(1)), TParalel::ParalelniBody(drawn, 3.5, false, 20)));
}

TEST_F(MultiParallelDialog, StornoBesideAnExistingLineMakesNothingAndWaitsForTheNextLine) {
  TGeometryElement* existing = lineFeature(level, {{10, 50}, {90, 50}});
  activateWithDialog(false);
  hover(50, 50);
  mouse(tm_MouseUp, 50, 50);
  ASSERT_EQ(editor->GetEditorStatus(), gesSetup);
  onShow(
      [&] {
        EXPECT_FALSE(form->b_DeleteLine()->GetVisible());
        EXPECT_TRUE(form->b_Continue()->GetVisible()) << "shown whatever the flags say";
        form->ed_Distance()->SetCaption("8");
      },
      form->b_Storno());
  mouse(tm_MouseDown, 50, 60, mbRight);
  EXPECT_EQ(editor->GetDistance(), 2);
  EXPECT_EQ(level->Count(), 1);
  EXPECT_EQ(level->At(0), existing);
  EXPECT_EQ(level1->Count(), 0);
  EXPECT_EQ(editor->GetEditorStatus(), gesSelect);
}

// --- the dialog alone ----------------------------------------------------------------------------

TEST_F(MultiParallelDialog, TheKindListsShowTheCatalogueKindsAndMoveTogether) {
  addCatalogue();
  // The blank is skipped and x, which is no number, is left out, so the property reads back as
  // 5,7,9.
  dialog->SetPropertyStringByName("DruhyList", "5, 7,x,9");
  dialog->SetPropertyStringByName("Druhy1List", "7,9,11");
  EXPECT_EQ(dialog->GetPropertyStringByName("DruhyList"), "5,7,9");
  TGuiItemComboBox* central = form->ComboDruh();
  TGuiItemComboBox* satellite = form->ComboDruh1();
  ASSERT_EQ(central->Count(), 3);
  EXPECT_EQ(central->ItemText(0), "Silnice[5]");
  EXPECT_EQ(central->ItemText(2), "Cesta[9]");
  EXPECT_EQ(satellite->ItemText(2), "Okraj[11]");
  central->ChooseItem(2);
  EXPECT_EQ(satellite->GetItemIndex(), 2);
  satellite->ChooseItem(1);
  EXPECT_EQ(central->GetItemIndex(), 1);
}

TEST_F(MultiParallelDialog, ListsOfUnequalLengthNeverChoosePastTheShorter) {
  addCatalogue();
  dialog->SetPropertyStringByName("DruhyList", "5,7,9");
  dialog->SetPropertyStringByName("Druhy1List", "7,11");
  auto* line = new TPolyLineElement;
  line->AddXY(0, 0);
  line->AddXY(10, 0);
  dialog->SetInput(line);
  dialog->SetCentralLineGroup(5);
  dialog->SetSatelitLineGroup(7);
  onShow(
      [&] {
        form->ComboDruh1()->ChooseItem(1);
        // Entry 2 has no partner in the shorter list, which stays on entry 1; hence 9 is paired
        // with 11 and its figure 6.
        form->ComboDruh()->ChooseItem(2);
        EXPECT_EQ(form->ComboDruh1()->GetItemIndex(), 1);
      },
      form->b_OK());
  dialog->DoIt();
  EXPECT_EQ(dialog->GetCentralLineGroup(), 9);
  EXPECT_EQ(dialog->GetSatelitLineGroup(), 11);
  EXPECT_EQ(dialog->GetSatelitLineColor(), 6);
  DestroyElement(line);
}

TEST_F(MultiParallelDialog, ACodeMissingFromTheCatalogueKeepsItsPlaceAndIsKept) {
  addCatalogue();
  dialog->SetPropertyStringByName("DruhyList", "5,13,9");
  dialog->SetPropertyStringByName("Druhy1List", "7,9,11");
  // 13 has no name in the catalogue, so only the code is shown, in the place the list gave it.
  EXPECT_EQ(form->ComboDruh()->ItemText(1), "[13]");
  auto* line = new TPolyLineElement;
  line->AddXY(0, 0);
  line->AddXY(10, 0);
  dialog->SetInput(line);
  dialog->SetCentralLineGroup(5);
  dialog->SetCentralLineColor(3);
  dialog->SetCentralLineSymbol(101);
  onShow([&] { form->ComboDruh()->ChooseItem(1); }, form->b_OK());
  dialog->DoIt();
  EXPECT_EQ(dialog->GetCentralLineGroup(), 13);
  // No kind supplies figures for 13, so 3 and 101 stay as set above.
  EXPECT_EQ(dialog->GetCentralLineColor(), 3);
  EXPECT_EQ(dialog->GetCentralLineSymbol(), 101);
  EXPECT_EQ(dialog->GetSatelitLineGroup(), 9) << "the pair of the second entry";
  DestroyElement(line);
}

TEST_F(MultiParallelDialog, ACentralKindNotListedAddsAnEntryToEachList) {
  addCatalogue();
  dialog->SetPropertyStringByName("DruhyList", "5,7");
  dialog->SetPropertyStringByName("Druhy1List", "7,9");
  auto* line = new TPolyLineElement;
  line->AddXY(0, 0);
  line->AddXY(10, 0);
  dialog->SetInput(line);
  // 9 is not among 5 and 7, so the current pair, 9 with 11, is added to the ends of both lists and
  // chosen.
  dialog->SetCentralLineGroup(9);
  dialog->SetSatelitLineGroup(11);
  onShow(nullptr, form->b_OK());
  dialog->DoIt();
  ASSERT_EQ(form->ComboDruh()->Count(), 3);
  EXPECT_EQ(form->ComboDruh()->ItemText(2), "Cesta[9]");
  EXPECT_EQ(form->ComboDruh1()->ItemText(2), "Okraj[11]");
  EXPECT_EQ(form->ComboDruh()->GetItemIndex(), 2);
  EXPECT_EQ(form->ComboDruh1()->GetItemIndex(), 2);
  EXPECT_EQ(dialog->GetSatelitLineSymbol(), 104);
  DestroyElement(line);
}

TEST_F(MultiParallelDialog, OnlyAnswersThatKeepTheLineTakeTheWindowOver) {
  // Codes 1 and 6 take the window's values over, while 2, 7 and 8 leave the dialog's own.
  struct Case {
    bool catalogue;
    int32_t result; // the button's
    bool taken;
    int32_t group; // the central kind afterwards
  } cases[] = {
      {true, 1, true, 7},  {true, 6, true, 7},  {true, 2, false, 5},
      {true, 7, false, 5}, {true, 8, false, 5}, {false, 1, true, 5},
  };
  const std::pair<int32_t, TGuiControl*> buttons[] = {
      {1, form->b_OK()},         {2, form->b_Storno()}, {6, form->b_Continue()},
      {7, form->b_CreateCopy()}, {8, form->BitBtn1()},
  };
  addCatalogue();
  dialog->SetPropertyStringByName("DruhyList", "5,7");
  dialog->SetPropertyStringByName("Druhy1List", "7,9");
  auto* line = new TPolyLineElement;
  line->AddXY(0, 0);
  line->AddXY(10, 0);
  dialog->SetInput(line);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.result) + (c.catalogue ? "" : ", no catalogue"));
    // The catalogue is not put back, so the row without it has to stay last.
    if (!c.catalogue) DestroyElement(world->GetObjectModel()->FindElementName("DRUHY"));
    dialog->SetCentralLineGroup(5);
    dialog->SetDistance(2);
    dialog->SetAtrPuv(1);
    dialog->SetArcStep(5);
    dialog->SetUseArcStep(true);
    TGuiControl* button = nullptr;
    for (auto [result, control] : buttons)
      if (result == c.result) button = control;
    onShow(
        [&] {
          // Without a catalogue the list is left alone; the group stays 5 while the typed figures
          // are still taken.
          if (c.catalogue) {
            EXPECT_EQ(form->ComboDruh()->GetItemIndex(), 0);
            form->ComboDruh()->ChooseItem(1);
          }
          form->ed_Distance()->SetCaption("4,25");
          form->ed_AtrPuv()->SetValue(9);
          form->ed_ArcStep()->SetCaption("12");
          // Turns the arc step off, which disables its field; an answer that is taken still reads
          // the 12 from it.
          ClickControl(*form->cb_ArcStep());
          EXPECT_FALSE(form->ed_ArcStep()->GetEnabled());
          EXPECT_FALSE(form->l_ArcStep1()->GetEnabled());
        },
        button);
    dialog->DoIt();
    EXPECT_EQ(dialog->GetResult(), c.result);
    EXPECT_EQ(dialog->GetCentralLineGroup(), c.group);
    EXPECT_EQ(dialog->GetDistance(), c.taken ? 4.25 : 2);
    EXPECT_EQ(dialog->GetAtrPuv(), c.taken ? 9 : 1);
    EXPECT_EQ(dialog->GetArcStep(), c.taken ? 12 : 5);
    EXPECT_EQ(dialog->GetUseArcStep(), !c.taken);
  }
  DestroyElement(line);
}

} // namespace
} // namespace kuv
