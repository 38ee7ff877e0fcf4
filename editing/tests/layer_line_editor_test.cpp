// The layer line editor over a fixture layer: picking by hover and release, the near lines and
// Tab, storing with stamps, deleting with tombstones, auxiliary projects, short lines.
#include "editing/layer_line_editor.h"

#include "drawing/bitmap_devices.h"
#include "drawing/input_events.h"
#include "drawing/page.h"
#include "editing/dired_dialogs.h"
#include "editing/line_dialogs.h"
#include "editing/node_editor.h"
#include "editing/register_classes.h"
#include "editing/snapping.h"
#include "exchange/register_classes.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/quad_tree.h"
#include "geometry/register_classes.h"
#include "model/class_registry.h"
#include "model/element_ref.h"
#include "model/tests/tool_test_support.h"
#include "platform/clock.h"
#include "platform/graphics/bitmap.h"
#include "platform/guid.h"
#include "shell/register_classes.h"

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kuv {
namespace {

// The main tool of these tests: it also keeps the data of every message 29.
class TLayerLineMainTool : public test::TRecordingMainTool {
  KUV_CLASS(TLayerLineMainTool)
public:
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    if (message->GetMessage() == tm_ModelChanged) modelChanged.push_back(message->GetData());
    if (auto* text = As<TNelpaTextMessage>(message);
        text && text->GetMessage() == tm_ProgressText && text->GetText() == freeOnText)
      DestroyElement(toFree.Get());
    test::TRecordingMainTool::HandleMessage(message, handled);
  }
  std::vector<TElement*> modelChanged;
  // The element freed when that progress text comes.
  std::string freeOnText;
  TElementRef<TElement> toFree;
};
KUV_IMPLEMENT_CLASS(TLayerLineMainTool, test::TRecordingMainTool, "tests") {}

// The map window: records cursors, the data of message 35 and the scripts of message 113.
class TLayerLineWindow : public TTechnology {
  KUV_CLASS(TLayerLineWindow)
public:
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    if (auto* cursor = As<TNelpaCursorEvent>(message)) cursors.push_back(cursor->GetCursor());
    if (message->GetMessage() == tm_ReviewByElement) reviewed.push_back(message->GetData());
    handled = true;
  }
  std::vector<int32_t> cursors;
  std::vector<TElement*> reviewed;
};
KUV_IMPLEMENT_CLASS(TLayerLineWindow, TTechnology, "tests") {}

// A check that refuses every line.
class TLayerLineRefuse : public TBooleanTool {
  KUV_CLASS(TLayerLineRefuse)
public:
  void DoIt() override { FResult = false; }
};
KUV_IMPLEMENT_CLASS(TLayerLineRefuse, TBooleanTool, "tests") {}

double layerLineClock() { return 46000.25; }

TGuidBytes layerLineGuid() {
  TGuidBytes bytes{};
  bytes[15] = 0x42;
  return bytes;
}

using LayerPoints = std::vector<std::pair<double, double>>;

enum : uint16_t { kLayerTab = 9, kLayerEnter = 13, kLayerEsc = 27, kLayerDel = 46 };
constexpr TShiftState kLayerCtrl = 1u << ssCtrl;

// The editor over the layer "LIN" of the object model on a 100 x 100 page,
// where model (x, y) is pixel (x, 100 - y).
class LayerLineEditor : public test::ToolTest {
protected:
  void SetUp() override {
    ToolTest::SetUp();
    SetWorld(world);
    RegisterGeometryClasses();
    RegisterShellClasses();
    RegisterEditingClasses();
    SetClock(&layerLineClock);
    SetGuidGenerator(&layerLineGuid);
    world->SetUID("TESTER");
    main = new TLayerLineMainTool;
    world->SetMainTool(main);
    mainTool = main;
    window = new TLayerLineWindow;
    window->SetName("GW");
    world->GetObjectModel()->AddElement(window);
    layer = new TPolyLineCollection;
    layer->SetName("LIN");
    world->GetObjectModel()->AddElement(layer);
    device = new TBitmapDevice;
    device->SetBitmap(&bitmap);
    device->GetProjection()->ChangeProjection({50, 50}, device->GetPage()->GetHRes(),
                                              device->GetPage());
  }
  void TearDown() override {
    SetClock(nullptr);
    SetGuidGenerator(nullptr);
    SetWorld(nullptr);
    ToolTest::TearDown();
  }

  // Makes and activates the editor (after the fixture lines are in their layers).
  // Two short lines at the corners give the layer's tree room around the
  // fixture lines: a point on the tree's lower or left edge lies outside it.
  void activate(int32_t tolerance = 3) {
    feature(layer, {{1, 1}, {2, 2}});
    feature(layer, {{98, 98}, {99, 99}});
    if (editor) {
      editor->On_DeActivate();
    } else {
      editor = As<TPolyLineEditorNoFrame>(CreateElementByClassName("TPolyLineEditorNoFrame"));
      editor->SetName("Editor");
      window->AddElement(editor);
      editor->SetDevice(device);
    }
    editor->SetPixelTolerance(tolerance);
    editor->SetLevelName("ObjectModel.LIN");
    editor->SetOnProjectChangeScript("ProjectChanged");
    editor->SetCanCreateNewObject(createNew);
    if (!auxProjects.empty()) {
      editor->SetAuxProjectsName("ObjectModel.AUX");
      editor->SetAuxLevelName(auxLevelName);
    }
    editor->On_Activate();
    run();
  }
  static void run() {
    for (int i = 0; i < 50 && PendingMessageCount() > 0; ++i) ProcessMessages();
  }
  void mouse(int32_t number, int x, int y, TMouseButton button = mbLeft, TShiftState shift = 0) {
    TNelpaMouseEvent::CreateAll(number, window, editor, shift, button, x, y, true)->Post();
    run();
  }
  void hover(int x, int y) { mouse(tm_MouseMove, x, y); }
  void release(int x, int y, TMouseButton button = mbLeft) {
    hover(x, y);
    mouse(tm_MouseUp, x, y, button);
  }
  void key(uint16_t code, TShiftState shift = 0) {
    TNelpaKeyEvent::CreateAll(tm_Keydown, window, editor, shift, code)->Post();
    run();
  }
  // Drags the vertex at the pixel to another pixel.
  void dragVertex(int x0, int y0, int x1, int y1) {
    mouse(tm_MouseMove, x0, y0);
    mouse(tm_MouseDown, x0, y0);
    mouse(tm_StartDrag, x0, y0);
    mouse(tm_DragOver, x1, y1);
    mouse(tm_DragDrop, x1, y1);
    mouse(tm_DragEnd, x1, y1);
    mouse(tm_MouseUp, x1, y1);
  }
  // A line feature of model points in the entity.
  static TGeometryElement* feature(TEntity* into, const LayerPoints& points,
                                   const std::string& uuid = "") {
    auto* line = new TPolyLineElement;
    for (auto [x, y] : points) line->AddXY(x, y);
    line->RecalculateRect();
    auto* f = new TGeometryElement;
    f->SetGeometry(line);
    f->SetUUID(uuid);
    if (auto* rect = As<TRectEntity>(into))
      rect->AddAndUpdateRect(f);
    else
      into->AddElement(f);
    return f;
  }
  // A project "name" under ObjectModel.AUX with a layer of that name.
  TPolyLineCollection* auxLayer(const std::string& project, const std::string& layerName) {
    if (auxProjects.empty()) {
      auto* aux = new TOwnerEntity;
      aux->SetName("AUX");
      world->GetObjectModel()->AddElement(aux);
      auxRoot = aux;
    }
    auto* p = new TOwnerEntity;
    p->SetName(project);
    auxRoot->AddElement(p);
    auxProjects.push_back(p);
    auto* l = new TPolyLineCollection;
    l->SetName(layerName);
    p->AddElement(l);
    auxLevelName = layerName;
    return l;
  }
  // Whether the level tree (or the snap tree) holds the element.
  bool inLevelTree(TElement* e, bool snapTree = false) const {
    TRectEntityQTree* tree = snapTree ? editor->GetSnapQT() : editor->GetLevelQT();
    if (!tree) return false;
    TQTreeWalker walker;
    for (TElement* x = walker.GetFirstElementForRectangle(tree, -1e9, -1e9, 1e9, 1e9, 0); x;
         x = walker.GetNextElement())
      if (x == e) return true;
    return false;
  }
  static LayerPoints vertices(TGeometryElement* f) {
    LayerPoints p;
    auto* line = As<TPolyElement>(f->GetGeometry());
    for (int i = 0; i < line->GetCoordsCount(); ++i) p.emplace_back(line->GetX(i), line->GetY(i));
    return p;
  }
  int32_t lastCursor() const { return editor->GetCursorIndex(); }
  // A layer "ROADS" beside LIN, and 400 short lines scattered over both, one in five in ROADS.
  TPolyLineCollection* scatterLines() {
    auto* roads = new TPolyLineCollection;
    roads->SetName("ROADS");
    world->GetObjectModel()->AddElement(roads);
    std::mt19937 random(5);
    std::uniform_real_distribution<double> at(3, 97);
    for (int i = 0; i < 400; ++i) {
      const double x = at(random), y = at(random);
      feature(i % 5 ? layer : roads, {{x, y}, {x + 1.5, y + 0.5}, {x + 0.5, y + 2}});
    }
    return roads;
  }
  // The polylines of the layers' features, layer by layer.
  static std::vector<TElement*> linesOf(const std::vector<TEntity*>& layers) {
    std::vector<TElement*> lines;
    for (TEntity* l : layers)
      for (TElement* e : l->Elements())
        if (auto* line = As<TPolyLineElement>(As<TGeometryElement>(e)->GetGeometry()))
          lines.push_back(line);
    return lines;
  }
  // Where the tree differs from the one a fill with the elements makes; empty when alike.
  static std::string differsFromFill(TQTree* tree, const std::vector<TElement*>& elements) {
    TRectEntityQTree fill;
    fill.ExtendAll(elements.data(), elements.size());
    return sameTrees(tree, &fill);
  }
  // Where two trees first differ (a cell's square, or a leaf's entries); empty when alike.
  static std::string sameTrees(TQTree* a, TQTree* b, const std::string& at = "root") {
    if (a->GetQXMin() != b->GetQXMin() || a->GetQYMin() != b->GetQYMin() ||
        a->GetQWidth() != b->GetQWidth() || a->GetIsLeaf() != b->GetIsLeaf() ||
        a->Count() != b->Count())
      return at;
    for (int i = 0; i < a->Count(); ++i) {
      const std::string place = at + "/" + std::to_string(i);
      if (a->GetIsLeaf() && a->At(i) != b->At(i)) return place;
      if (!a->GetIsLeaf())
        if (std::string d = sameTrees(As<TQTree>(a->At(i)), As<TQTree>(b->At(i)), place);
            !d.empty())
          return d;
    }
    return {};
  }
  size_t countOf(int32_t number) const {
    size_t n = 0;
    for (int32_t x : Numbers()) n += x == number;
    return n;
  }

  TBitmap bitmap{100, 100};
  TLayerLineMainTool* main = nullptr;
  TLayerLineWindow* window = nullptr;
  TPolyLineCollection* layer = nullptr;
  TBitmapDevice* device = nullptr;
  TPolyLineEditorNoFrame* editor = nullptr;
  TEntity* auxRoot = nullptr;
  std::vector<TEntity*> auxProjects;
  std::string auxLevelName;
  bool createNew = false;
};

TEST_F(LayerLineEditor, HoverAndReleasePickTheLineWhichLeavesLayerAndTreeUntilStored) {
  // Stored lines get a new UUID when they have none and keep the one they have.
  struct Case {
    std::string uuid;
    std::string stored;
  };
  for (const Case& c :
       {Case{"", "{00000000-0000-0000-0000-000000000042}"}, Case{"{KEPT}", "{KEPT}"}}) {
    SCOPED_TRACE(c.uuid);
    TGeometryElement* a = feature(layer, {{10, 50}, {90, 50}}, c.uuid);
    activate();
    ASSERT_NE(editor->GetLevelQT(), nullptr);
    EXPECT_EQ(editor->GetLevelQT()->GetName(), "LEVEL QT");
    EXPECT_EQ(editor->GetEditorStatus(), gesSelect);
    hover(30, 20);
    EXPECT_EQ(lastCursor(), 5);
    hover(30, 51);
    EXPECT_EQ(lastCursor(), 0);
    mouse(tm_MouseUp, 30, 51);
    EXPECT_EQ(editor->GetEditorStatus(), gesEdit);
    EXPECT_EQ(editor->GetGElement(), a);
    EXPECT_LT(layer->IndexOf(a), 0);
    EXPECT_FALSE(inLevelTree(a));
    // The map is redrawn without it.
    ASSERT_FALSE(window->reviewed.empty());
    EXPECT_EQ(window->reviewed.back(), a->GetGeometry());
    EXPECT_EQ(editor->GetActualLevel(), layer);
    EXPECT_EQ(editor->GetActualProjectName(), "Main");

    main->modelChanged.clear();
    dragVertex(90, 50, 80, 40);
    EXPECT_TRUE(editor->GetModified());
    key(kLayerEnter, kLayerCtrl);
    EXPECT_EQ(editor->GetEditorStatus(), gesSelect);
    EXPECT_GE(layer->IndexOf(a), 0);
    EXPECT_TRUE(inLevelTree(a));
    EXPECT_EQ(vertices(a), (LayerPoints{{10, 50}, {80, 60}}));
    EXPECT_EQ(a->GetUUID(), c.stored);
    EXPECT_EQ(a->GetTimeStamp(), 46000.25);
    EXPECT_EQ(a->GetUID(), "TESTER");
    EXPECT_EQ(main->modelChanged, (std::vector<TElement*>{nullptr}));
    EXPECT_EQ(window->reviewed.back(), a);
    // The stored line is picked again where it now lies.
    hover(80, 40);
    EXPECT_EQ(lastCursor(), 0);
    layer->FreeAll();
  }
}

TEST_F(LayerLineEditor, StoringAnUnchangedLinePostsNoModelChange) {
  TGeometryElement* a = feature(layer, {{10, 50}, {90, 50}}, "{A}");
  activate();
  release(50, 50);
  ASSERT_EQ(editor->GetGElement(), a);
  const size_t reviews = window->reviewed.size();
  key(kLayerEsc);
  EXPECT_EQ(countOf(tm_ModelChanged), 0u);
  EXPECT_GE(layer->IndexOf(a), 0);
  EXPECT_TRUE(inLevelTree(a));
  EXPECT_EQ(window->reviewed.size(), reviews + 1);
  EXPECT_EQ(a->GetUUID(), "{A}");
}

TEST_F(LayerLineEditor, CtrlDelLeavesATombstone) {
  TGeometryElement* a = feature(layer, {{10, 50}, {90, 50}}, "{A}");
  TElementRef<TElement> ref(a);
  activate();
  release(50, 50);
  key(kLayerDel, kLayerCtrl);
  EXPECT_EQ(ref.Get(), nullptr);
  EXPECT_EQ(layer->Count(), 2); // the two corner lines
  ASSERT_NE(layer->FindDeletedUUID("{A}"), nullptr);
  EXPECT_EQ(main->modelChanged, (std::vector<TElement*>{nullptr}));
  EXPECT_EQ(editor->GetEditorStatus(), gesSelect);
}

TEST_F(LayerLineEditor, TabWalksTheOtherLinesUnderTheClickInTreeOrder) {
  TGeometryElement* a = feature(layer, {{10, 50}, {90, 50}});
  TGeometryElement* b = feature(layer, {{50, 10}, {50, 90}});
  feature(layer, {{10, 90}, {90, 90}});
  TGeometryElement* d = feature(layer, {{10, 10}, {90, 90}});
  activate();
  release(50, 50);
  EXPECT_EQ(editor->GetGElement(), a);
  key(kLayerTab);
  EXPECT_EQ(editor->GetGElement(), b);
  EXPECT_GE(layer->IndexOf(a), 0);
  EXPECT_LT(layer->IndexOf(b), 0);
  key(kLayerTab);
  EXPECT_EQ(editor->GetGElement(), d);
  key(kLayerTab);
  EXPECT_EQ(editor->GetEditorStatus(), gesSelect);
  for (TElement* e :
       {static_cast<TElement*>(a), static_cast<TElement*>(b), static_cast<TElement*>(d)}) {
    EXPECT_GE(layer->IndexOf(e), 0);
    EXPECT_TRUE(inLevelTree(e));
  }
}

TEST_F(LayerLineEditor, ALineThatMayNotChangeOpensTheDialogAtOnce) {
  feature(layer, {{10, 50}, {90, 50}});
  activate();
  editor->SetAllowChangeGeometryTool(new TLayerLineRefuse);
  editor->SetDialog(As<TLineDialog>(CreateElementByClassName("TLineDialog")));
  ui.ModalAnswers.push_back(2);
  release(50, 50);
  EXPECT_TRUE(ui.ModalAnswers.empty());
  EXPECT_FALSE(editor->GetFreeToChangeGeometry());
}

TEST_F(LayerLineEditor, AnAuxiliaryProjectLineGoesBackToItsProject) {
  feature(layer, {{10, 80}, {90, 80}});
  TPolyLineCollection* auxLin = auxLayer("P1", "LIN");
  TGeometryElement* a = feature(auxLin, {{10, 50}, {90, 50}});
  activate();
  const size_t runs = test::DeliveredTexts(tm_Run).size();
  release(50, 50);
  ASSERT_EQ(editor->GetGElement(), a);
  EXPECT_EQ(editor->GetActualProjectName(), "P1");
  EXPECT_EQ(editor->GetActualProject(), auxProjects[0]);
  EXPECT_EQ(editor->GetActualLevel(), auxLin);
  EXPECT_EQ(test::DeliveredTexts(tm_Run).size(), runs + 1);
  dragVertex(90, 50, 90, 45);
  main->modelChanged.clear();
  key(kLayerEnter, kLayerCtrl);
  EXPECT_GE(auxLin->IndexOf(a), 0);
  EXPECT_LT(layer->IndexOf(a), 0);
  EXPECT_EQ(main->modelChanged, (std::vector<TElement*>{auxProjects[0]}));
}

TEST_F(LayerLineEditor, ALineWithoutActualLevelReturnsToItsOwnLayer) {
  // The auxiliary layer is named otherwise than the main one: no ActualLevel.
  TPolyLineCollection* other = auxLayer("P1", "LIN2");
  TGeometryElement* a = feature(other, {{10, 50}, {90, 50}});
  activate();
  release(50, 50);
  ASSERT_EQ(editor->GetGElement(), a);
  EXPECT_EQ(editor->GetActualLevel(), nullptr);
  dragVertex(90, 50, 90, 45);
  key(kLayerEnter, kLayerCtrl);
  EXPECT_GE(other->IndexOf(a), 0);
  EXPECT_TRUE(inLevelTree(a));
}

TEST_F(LayerLineEditor, APickedLineReducedBelowTwoVerticesIsDeletedOnlyWhenConfirmed) {
  struct Case {
    int answer; // 1 Ano, 3 Ne, 2 Storno
    bool deleted;
  };
  for (const Case& c : {Case{1, true}, Case{3, false}, Case{2, false}}) {
    SCOPED_TRACE(c.answer);
    const std::string uuid = "{A" + std::to_string(c.answer) + "}";
    TGeometryElement* a = feature(layer, {{10, 50}, {90, 50}}, uuid);
    TElementRef<TElement> ref(a);
    activate();
    release(50, 50);
    ASSERT_EQ(editor->GetGElement(), a);
    auto* line = As<TPolyElement>(a->GetGeometry());
    line->FreeElementIndex(1);
    editor->SetModified(true);
    ui.ConfirmAnswers.push_back(c.answer);
    key(kLayerEnter, kLayerCtrl);
    EXPECT_TRUE(ui.ConfirmAnswers.empty());
    if (c.deleted) {
      EXPECT_EQ(ref.Get(), nullptr);
      EXPECT_NE(layer->FindDeletedUUID(uuid), nullptr);
    } else {
      ASSERT_NE(ref.Get(), nullptr);
      EXPECT_GE(layer->IndexOf(a), 0);
      EXPECT_EQ(vertices(a), (LayerPoints{{10, 50}, {90, 50}}));
      EXPECT_EQ(layer->FindDeletedUUID(uuid), nullptr);
    }
    layer->FreeAll();
  }
}

TEST_F(LayerLineEditor, TopologyCleansAroundAChangedLineAndTheTreeFollows) {
  // Many short lines far away, and one line that the edited line will cross.
  for (int i = 0; i < 120; ++i)
    feature(layer, {{5.0 + (i % 12) * 0.5, 90.0 + (i / 12) * 0.5},
                    {5.2 + (i % 12) * 0.5, 90.0 + (i / 12) * 0.5}});
  TElementRef<TElement> crossed(feature(layer, {{60, 20}, {60, 80}}, "{X}"));
  TGeometryElement* a = feature(layer, {{10, 50}, {40, 50}}, "{A}");
  TElementRef<TElement> aRef(a);
  activate();
  editor->SetTopology(true);
  release(25, 50);
  ASSERT_EQ(editor->GetGElement(), a);
  dragVertex(40, 50, 80, 50);
  key(kLayerEnter, kLayerCtrl);
  ASSERT_EQ(editor->GetEditorStatus(), gesSelect);
  // Both lines were divided at the crossing: their features gave way to
  // features of the pieces and are remembered as deleted.
  EXPECT_EQ(aRef.Get(), nullptr);
  EXPECT_EQ(crossed.Get(), nullptr);
  EXPECT_NE(layer->FindDeletedUUID("{A}"), nullptr);
  EXPECT_NE(layer->FindDeletedUUID("{X}"), nullptr);
  EXPECT_EQ(layer->Count(), 2 + 120 + 4);
  // Every line of the layer, pieces of divided lines included, is in the tree.
  for (TElement* e : layer->Elements()) EXPECT_TRUE(inLevelTree(e));
  // The crossing became a node of the network: an end of the crossed line or a vertex of it.
  bool joined = false;
  for (TElement* e : layer->Elements())
    if (auto* f = As<TGeometryElement>(e))
      for (auto [x, y] : vertices(f)) joined = joined || (x == 60 && y == 50);
  EXPECT_TRUE(joined);
}

TEST_F(LayerLineEditor, ANewLineIsDrawnAndStoredIntoTheLayer) {
  createNew = true;
  activate();
  EXPECT_EQ(editor->GetEditorStatus(), gesEdit);
  EXPECT_EQ(editor->GetActualLevel(), layer);
  EXPECT_EQ(editor->GetActualProjectName(), "Main");
  for (auto [x, y] : {std::pair{10, 60}, std::pair{40, 60}, std::pair{40, 30}}) {
    mouse(tm_MouseMove, x, y);
    mouse(tm_MouseDown, x, y);
    mouse(tm_MouseUp, x, y);
  }
  main->modelChanged.clear();
  key(kLayerEnter, kLayerCtrl);
  ASSERT_EQ(layer->Count(), 3);
  auto* stored = As<TPolyElement>(layer->At(2));
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->GetCoordsCount(), 3);
  EXPECT_TRUE(inLevelTree(stored));
  EXPECT_EQ(main->modelChanged, (std::vector<TElement*>{nullptr}));
  // The editor is ready for the next line.
  EXPECT_EQ(editor->GetEditorStatus(), gesEdit);
  EXPECT_NE(editor->GetPolyElement(), stored);
}

// With the DireD line dialog a new line that the user keeps drawing stays the editor's bare
// polyline (no feature is left behind), and storing it stores the DireD line made for it.
TEST_F(LayerLineEditor, TheDiredLineDialogMakesTheFeatureOfANewLineOnlyWhenItIsStored) {
  RegisterExchangeClasses();
  createNew = true;
  activate();
  editor->SetDialog(As<TLineDialog>(CreateElementByClassName("TDiredLineDialog")));
  for (auto [x, y] : {std::pair{10, 60}, std::pair{40, 60}, std::pair{40, 30}}) {
    mouse(tm_MouseMove, x, y);
    mouse(tm_MouseDown, x, y);
    mouse(tm_MouseUp, x, y);
  }
  TPolyElement* drawn = editor->GetPolyElement();
  ASSERT_NE(drawn, nullptr);
  // Storno, and Storno again in the question whether to store the changes.
  ui.ModalAnswers.push_back(2);
  mouse(tm_MouseDown, 40, 30, mbRight);
  mouse(tm_MouseUp, 40, 30, mbRight);
  EXPECT_EQ(editor->GetPolyElement(), drawn);
  EXPECT_EQ(editor->GetGElement(), nullptr);
  EXPECT_EQ(layer->Count(), 2);

  ui.ModalAnswers.push_back(1);
  mouse(tm_MouseDown, 40, 30, mbRight);
  mouse(tm_MouseUp, 40, 30, mbRight);
  ASSERT_EQ(layer->Count(), 3);
  TElement* stored = layer->At(2);
  EXPECT_TRUE(InheritsFromRegistered(stored, "TDiredLineElement"));
  EXPECT_EQ(As<TGeometryElement>(stored)->GetGeometry(), drawn);
  EXPECT_EQ(As<TGeometryElement>(stored)->GetUID(), "TESTER");
}

TEST_F(LayerLineEditor, TheEditedLineLeavesTheSnapTreeUntilStored) {
  TGeometryElement* a = feature(layer, {{10, 50}, {90, 50}});
  feature(layer, {{50, 10}, {50, 40}});
  auto* snap = new TPointLineSnapTool;
  snap->SetSnapToLine(true);
  snap->SetSnapToLinePoint(true);
  snap->SetSnapDistance(3);
  activate();
  editor->On_DeActivate();
  editor->SetSnapTool(snap);
  editor->SetSnapLevels("ObjectModel.LIN, ObjectModel.NONE");
  editor->On_Activate();
  run();
  ASSERT_NE(editor->GetSnapQT(), nullptr);
  EXPECT_EQ(editor->GetSnapQT()->GetName(), "SNAP QT");
  EXPECT_EQ(snap->GetFrameQT(), editor->GetLevelQT());
  EXPECT_EQ(snap->GetSnapQT(), editor->GetSnapQT());
  TElement* line = a->GetGeometry();
  EXPECT_TRUE(inLevelTree(line, true));
  release(30, 50);
  ASSERT_EQ(editor->GetGElement(), a);
  // It never snaps to itself.
  EXPECT_FALSE(inLevelTree(line, true));
  dragVertex(90, 50, 80, 40);
  key(kLayerEnter, kLayerCtrl);
  EXPECT_TRUE(inLevelTree(line, true));
  // Found in the snap tree where it now lies.
  snap->SetX(80);
  snap->SetY(60);
  snap->DoIt();
  EXPECT_TRUE(snap->GetSnapped());
  EXPECT_EQ(snap->GetSnapX(), 80);
  EXPECT_EQ(snap->GetSnapY(), 60);
}

// The trees of an activation are those a fill makes: the level tree of the
// layer's features, the snap tree of the snap layers' lines in their order,
// whether or not the snap layers are the edited one. Either tree follows
// the picked line.
TEST_F(LayerLineEditor, ActivationBuildsTheTreesAFillMakes) {
  TPolyLineCollection* roads = scatterLines();
  auto* pointGeometry = new TPointElement;
  pointGeometry->SetMinX(40);
  pointGeometry->SetMinY(40);
  auto* point = new TGeometryElement;
  point->SetGeometry(pointGeometry);
  layer->AddAndUpdateRect(point);
  struct Case {
    const char* snapLevels;
    bool checkLineClass;
  } cases[] = {
      {"ObjectModel.LIN", true},
      {"ObjectModel.LIN", false},
      {"ObjectModel.LIN, ObjectModel.ROADS", true},
      {"ObjectModel.ROADS, ObjectModel.LIN", true},
  };
  auto* snap = new TPointLineSnapTool;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.snapLevels);
    activate();
    editor->On_DeActivate();
    editor->SetSnapTool(snap);
    editor->SetSnapLevels(c.snapLevels);
    editor->SetCheckLineClass(c.checkLineClass);
    editor->On_Activate();
    run();
    std::vector<TElement*> features;
    for (TElement* e : layer->Elements())
      if (!c.checkLineClass || IsNetworkLineElement(e)) features.push_back(e);
    std::vector<TEntity*> snapLayers;
    for (const std::string& name : SplitLevelNames(c.snapLevels))
      snapLayers.push_back(name == "ObjectModel.LIN" ? layer : roads);
    ASSERT_NE(editor->GetSnapQT(), nullptr);
    EXPECT_EQ(differsFromFill(editor->GetLevelQT(), features), "");
    EXPECT_EQ(differsFromFill(editor->GetSnapQT(), linesOf(snapLayers)), "");
    EXPECT_GT(editor->GetSnapQT()->GetLeavesCount(), 4);
    // The line picked leaves both trees, and comes back stored.
    auto* first = As<TGeometryElement>(layer->At(0));
    release(static_cast<int>(std::lround(first->GetMinX())),
            100 - static_cast<int>(std::lround(first->GetMinY())));
    TGeometryElement* picked = editor->GetGElement();
    ASSERT_NE(picked, nullptr);
    TElement* line = picked->GetGeometry();
    EXPECT_FALSE(inLevelTree(picked));
    EXPECT_FALSE(inLevelTree(line, true));
    key(kLayerEnter, kLayerCtrl);
    EXPECT_TRUE(inLevelTree(picked));
    EXPECT_TRUE(inLevelTree(line, true));
  }
}

// Activating again lets go of the trees of the activation before. A fill
// that fails (a line beyond the reach of the trees' grid) leaves the editor
// with no tree at all: none in its fields, none among its elements.
TEST_F(LayerLineEditor, ActivationLetsGoOfThePreviousTrees) {
  scatterLines();
  auto* snap = new TPointLineSnapTool;
  activate();
  editor->On_DeActivate();
  editor->SetSnapTool(snap);
  editor->SetSnapLevels("ObjectModel.LIN, ObjectModel.ROADS");
  editor->On_Activate();
  run();
  auto treesHeld = [this] {
    int count = 0;
    for (TElement* e : editor->Elements()) count += As<TQTree>(e) != nullptr;
    return count;
  };
  TElementRef<TRectEntityQTree> level(editor->GetLevelQT());
  TElementRef<TRectEntityQTree> snapTree(editor->GetSnapQT());
  ASSERT_NE(level.Get(), nullptr);
  ASSERT_NE(snapTree.Get(), nullptr);
  editor->On_DeActivate();
  editor->On_Activate();
  run();
  EXPECT_EQ(level.Get(), nullptr);
  EXPECT_EQ(snapTree.Get(), nullptr);
  ASSERT_NE(editor->GetLevelQT(), nullptr);
  ASSERT_NE(editor->GetSnapQT(), nullptr);
  EXPECT_EQ(snap->GetFrameQT(), editor->GetLevelQT());
  EXPECT_EQ(snap->GetSnapQT(), editor->GetSnapQT());
  EXPECT_EQ(treesHeld(), 2);

  level = editor->GetLevelQT();
  snapTree = editor->GetSnapQT();
  feature(layer, {{1e13, 1e13}, {1e13 + 8, 1e13 + 8}});
  editor->On_DeActivate();
  EXPECT_ANY_THROW(editor->On_Activate());
  EXPECT_EQ(level.Get(), nullptr);
  EXPECT_EQ(snapTree.Get(), nullptr);
  EXPECT_EQ(editor->GetLevelQT(), nullptr);
  EXPECT_EQ(editor->GetSnapQT(), nullptr);
  EXPECT_EQ(snap->GetFrameQT(), nullptr);
  EXPECT_EQ(treesHeld(), 0);
}

// Activating again leaves each feature's and line's owners as letting go of
// the previous trees entry by entry and then filling the new ones leave
// them: its other owners in their order, then the new trees' leaves in the
// order they are filled. Among them: features another entity holds too
// (taken before the trees and after them), one the layer let go of that the
// other entity keeps, and one that only the trees held, freed with them and
// its line too; the snap tree copied from the level tree's cells, or filled.
TEST_F(LayerLineEditor, ActivationAgainLeavesTheOwnersAsReleaseAndFillDo) {
  TPolyLineCollection* roads = scatterLines();
  auto* other = new TEntity;
  world->GetObjectModel()->AddElement(other);
  for (int i = 0; i < layer->Count(); i += 9) other->AddElement(layer->At(i));
  activate();
  editor->SetSnapTool(new TPointLineSnapTool);
  auto leavesAsFilled = [](TQTree* root) {
    std::vector<TQTree*> leaves, pending{root};
    while (!pending.empty()) {
      TQTree* node = pending.back();
      pending.pop_back();
      if (node->GetIsLeaf())
        leaves.push_back(node);
      else
        for (int k = 0; k < node->Count(); ++k) pending.push_back(As<TQTree>(node->At(k)));
    }
    return leaves;
  };
  for (const char* snapLevels : {"ObjectModel.LIN", "ObjectModel.LIN, ObjectModel.ROADS"}) {
    SCOPED_TRACE(snapLevels);
    editor->On_DeActivate();
    editor->SetSnapLevels(snapLevels);
    editor->On_Activate();
    run();
    for (int i = 4; i < layer->Count(); i += 11) other->AddElement(layer->At(i));
    TElement* keptByOther = layer->At(22);
    if (other->IndexOf(keptByOther) < 0) other->AddElement(keptByOther);
    int only = 23;
    while (other->IndexOf(layer->At(only)) >= 0) ++only;
    TElementRef<TElement> treesOnly(layer->At(only));
    TElementRef<TElement> treesOnlyLine(As<TGeometryElement>(treesOnly.Get())->GetGeometry());
    layer->RemoveElement(keptByOther);
    layer->RemoveElement(treesOnly.Get());
    // Every owner but the trees' cells, as they are before the activation.
    std::map<TElement*, std::vector<TEntity*>> expected;
    auto note = [&expected](TElement* e) {
      std::vector<TEntity*>& owners = expected[e];
      for (int i = 0; i < e->GetOwnersCount(); ++i)
        if (TEntity* owner = e->GetOwnerEntity(i); !(owner->Flags() & TQTree::flagQuadNode))
          owners.push_back(owner);
    };
    for (TEntity* l : {static_cast<TEntity*>(layer), static_cast<TEntity*>(roads)})
      for (TElement* e : l->Elements()) {
        note(e);
        note(As<TGeometryElement>(e)->GetGeometry());
      }
    note(keptByOther);
    note(As<TGeometryElement>(keptByOther)->GetGeometry());
    editor->On_DeActivate();
    editor->On_Activate();
    run();
    EXPECT_EQ(treesOnly.Get(), nullptr);
    EXPECT_EQ(treesOnlyLine.Get(), nullptr);
    ASSERT_NE(editor->GetSnapQT(), nullptr);
    for (TQTree* tree :
         {static_cast<TQTree*>(editor->GetLevelQT()), static_cast<TQTree*>(editor->GetSnapQT())})
      for (TQTree* leaf : leavesAsFilled(tree))
        for (TElement* e : leaf->Elements()) expected[e].push_back(leaf);
    for (const auto& [e, owners] : expected) {
      ASSERT_EQ(e->GetOwnersCount(), static_cast<int>(owners.size()));
      for (int i = 0; i < e->GetOwnersCount(); ++i)
        EXPECT_EQ(e->GetOwnerEntity(i), owners[size_t(i)]);
    }
    other->RemoveElement(keptByOther);
    DestroyElement(keptByOther);
  }
}

// A feature of a snap layer already searched, freed while the messages are
// pumped before the next one is searched: its line is in neither tree.
TEST_F(LayerLineEditor, ALineFreedWhileTheSnapLayersAreSearchedIsLeftOut) {
  TPolyLineCollection* roads = scatterLines();
  TElementRef<TElement> freed(layer->At(7));
  TElementRef<TElement> freedLine(As<TGeometryElement>(layer->At(7))->GetGeometry());
  activate();
  editor->On_DeActivate();
  editor->SetSnapTool(new TPointLineSnapTool);
  editor->SetSnapLevels("ObjectModel.LIN, ObjectModel.ROADS");
  main->freeOnText = "Hledání linií v ROADS";
  main->toFree = freed.Get();
  editor->On_Activate();
  run();
  EXPECT_EQ(freed.Get(), nullptr);
  EXPECT_EQ(freedLine.Get(), nullptr);
  std::vector<TElement*> features(layer->Elements().begin(), layer->Elements().end());
  EXPECT_EQ(differsFromFill(editor->GetLevelQT(), features), "");
  EXPECT_EQ(differsFromFill(editor->GetSnapQT(), linesOf({layer, roads})), "");
}

// Lines of the snap layers without a valid extent (no vertices), among the
// others, are left out of the snap tree; the others keep their order.
TEST_F(LayerLineEditor, SnapLinesWithoutAValidExtentAreLeftOut) {
  TPolyLineCollection* roads = scatterLines();
  for (int i = 0; i < 40; ++i) {
    TGeometryElement* f = feature(roads, {});
    ASSERT_FALSE(As<TRectEntity>(f->GetGeometry())->GetIsValid());
    feature(roads, {{3.0 + 2 * i, 50}, {4.0 + 2 * i, 52}});
  }
  std::vector<TElement*> valid;
  for (TElement* line : linesOf({roads}))
    if (As<TRectEntity>(line)->GetIsValid()) valid.push_back(line);
  ASSERT_EQ(valid.size() + 40, linesOf({roads}).size());
  activate();
  editor->On_DeActivate();
  editor->SetSnapTool(new TPointLineSnapTool);
  editor->SetSnapLevels("ObjectModel.ROADS");
  editor->On_Activate();
  run();
  ASSERT_NE(editor->GetSnapQT(), nullptr);
  EXPECT_EQ(differsFromFill(editor->GetSnapQT(), valid), "");
}

TEST_F(LayerLineEditor, OverAHundredLinesOnlyThoseOverTheStoredLineAreCleaned) {
  TGeometryElement* a = feature(
      layer, {{10, 10}, {20, 20}, {30, 30}, {40, 40}, {50, 50}, {60, 60}, {70, 70}, {80, 80}},
      "{A}");
  // 110 short lines across the diagonal, and two crossing lines in the
  // corner of its extent, away from the line itself.
  for (int i = 0; i < 110; ++i) {
    const double x = 12.25 + 0.6 * i;
    feature(layer, {{x, x - 1}, {x, x + 1}});
  }
  TElementRef<TElement> x(feature(layer, {{70, 12}, {70, 20}}, "{X}"));
  TElementRef<TElement> y(feature(layer, {{65, 16}, {75, 16}}, "{Y}"));
  activate();
  editor->SetTopology(true);
  release(30, 70);
  ASSERT_EQ(editor->GetGElement(), a);
  dragVertex(80, 20, 81, 20);
  key(kLayerEnter, kLayerCtrl);
  ASSERT_EQ(editor->GetEditorStatus(), gesSelect);
  // The corner lines were left as they were.
  ASSERT_NE(x.Get(), nullptr);
  ASSERT_NE(y.Get(), nullptr);
  EXPECT_EQ(vertices(As<TGeometryElement>(x.Get())), (LayerPoints{{70, 12}, {70, 20}}));
  EXPECT_EQ(vertices(As<TGeometryElement>(y.Get())), (LayerPoints{{65, 16}, {75, 16}}));
  // The stored line was cleaned: divided at the crossings.
  EXPECT_NE(layer->FindDeletedUUID("{A}"), nullptr);
  for (TElement* e : layer->Elements()) EXPECT_TRUE(inLevelTree(e));
}

} // namespace
} // namespace kuv
