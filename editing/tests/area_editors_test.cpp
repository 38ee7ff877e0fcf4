// The area editors over small fixtures on a 100 x 100 page, where model (x, y) is pixel
// (x, 100 - y): building an area from the lines around a click, picking existing areas, storing,
// deleting parts and whole features, and the hatched feedback shown while the dialog is open.
#include "editing/area_editors.h"

#include "drawing/bitmap_devices.h"
#include "drawing/input_events.h"
#include "drawing/page.h"
#include "editing/register_classes.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/class_registry.h"
#include "model/tests/tool_test_support.h"
#include "platform/clock.h"
#include "platform/graphics/bitmap.h"
#include "platform/guid.h"
#include "shell/nelpa_dialog.h"
#include "shell/register_classes.h"
#include "symbology/tests/golden_picture.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace kuv {
namespace {

using AreaPoints = std::vector<std::pair<double, double>>;

// The map window: keeps the extents of the data of messages 35 and the data of messages 7.
class TAreaEditorWindow : public TTechnology {
  KUV_CLASS(TAreaEditorWindow)
public:
  // Marks every message as handled. Extents are copied as numbers, so they stay readable after the
  // reviewed element is changed or freed; the selected elements are kept as plain pointers, meant
  // for comparing and not for use after a deletion.
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    if (message->GetMessage() == tm_ReviewByElement)
      if (auto* rect = As<TRectEntity>(message->GetData())) {
        double a, b, c, d;
        rect->GetExtent(a, b, c, d);
        reviewed.push_back({a, b, c, d});
      }
    if (message->GetMessage() == tm_ElementSelected) selected.push_back(message->GetData());
    if (message->GetMessage() == tm_RePaint) ++repaints;
    handled = true;
  }
  std::vector<std::vector<double>> reviewed;
  std::vector<TElement*> selected;
  int repaints = 0;
};
KUV_IMPLEMENT_CLASS(TAreaEditorWindow, TTechnology, "tests") {}

// Finds the one frame of the test for every point of the page.
class TAreaTestFrameSelector : public TFrameSelector {
  KUV_CLASS(TAreaTestFrameSelector)
public:
  // The borders of the page count as inside. A null frame gives a null output even within the
  // page, which is how a test puts a click outside the frame.
  void DoIt() override {
    const bool inside = FX >= 0 && FX <= 100 && FY >= 0 && FY <= 100;
    SetOutput(inside ? frame.Get() : nullptr);
  }
  TElementRef<TEntity> frame;
};
KUV_IMPLEMENT_CLASS(TAreaTestFrameSelector, TFrameSelector, "tests") {}

// Gives the neighbouring frames it was told of.
class TAreaTestNeighbours : public TTool {
  KUV_CLASS(TAreaTestNeighbours)
public:
  // The frames are appended to the entity that the caller has set as Output; without such an
  // entity nothing happens.
  void DoIt() override {
    if (auto* out = As<TEntity>(GetOutput()))
      for (TElementRef<TEntity>& n : neighbours)
        if (TEntity* e = n) out->AddElement(e);
  }
  std::vector<TElementRef<TEntity>> neighbours;
};
KUV_IMPLEMENT_CLASS(TAreaTestNeighbours, TTool, "tests") {}

// Stores the area into the frame's area layer and records what it was given.
class TAreaTestStore : public TTool {
  KUV_CLASS(TAreaTestStore)
public:
  // The input is recorded even when no layer is set, so a test can tell that the tool was run
  // apart from where the area went.
  void DoIt() override {
    stored.push_back(GetInput());
    if (TEntity* l = layer) l->AddElement(GetInput());
  }
  TFrameSelector* GetFrameSelector() const { return selector; }
  void SetFrameSelector(TFrameSelector* value) { selector = value; }
  TElementRef<TEntity> layer;
  TElementRef<TFrameSelector> selector;
  std::vector<TElement*> stored;
};
// Publishing the selector as a property lets it be set by name. The tests never set it themselves,
// so finding it filled shows that the editor passed its own selector on.
KUV_IMPLEMENT_CLASS(TAreaTestStore, TTool, "tests") {
  b.Object<TFrameSelector, &TAreaTestStore::GetFrameSelector, &TAreaTestStore::SetFrameSelector>(
      "FrameSelector");
}

// The area dialog of the tests: records what it is given; with MakeFeature,
// answering 1 for a new area it makes a feature of it, as the layer
// editor's dialogs do.
class TAreaTestDialog : public TNelpaDialog {
  KUV_CLASS(TAreaTestDialog)
public:
  // The caption, input and output are recorded before the base opens the dialog, so they show what
  // the editor handed over and not what the answer made of it. A null entry in outputs thus stands
  // for a new area.
  void DoIt() override {
    captions.push_back(GetCaption());
    inputs.push_back(GetInput());
    outputs.push_back(GetOutput());
    TNelpaDialog::DoIt();
    // An existing feature arrives as the Output and is left alone; a feature is made just for an
    // area that came without one and was answered with 1.
    if (makeFeature && GetResult() == 1 && !GetOutput())
      if (auto* area = As<TGeometry>(GetInput())) {
        auto* feature = new TGeometryElement;
        feature->SetGeometry(area);
        SetOutput(feature);
      }
  }
  TEntity* GetFrame() const { return frame; }
  void SetFrame(TEntity* value) { frame = value; }
  std::vector<std::string> captions;
  std::vector<TElement*> inputs;
  std::vector<TElement*> outputs;
  TElementRef<TEntity> frame;
  bool makeFeature = false;
};
KUV_IMPLEMENT_CLASS(TAreaTestDialog, TNelpaDialog, "tests") {
  b.Object<TEntity, &TAreaTestDialog::GetFrame, &TAreaTestDialog::SetFrame>("Frame");
}

// A fixed time, so that the stamp of a stored feature can be compared exactly.
double areaEditorClock() { return 46100.5; }

TGuidBytes areaEditorGuid() {
  TGuidBytes bytes{};
  bytes[15] = 0x37;
  return bytes;
}

// The extent is recalculated after the last point, since the layers and hit tests work with it.
// The caller receives a bare object and has to give it to an owner.
template <class T> T* areaPoly(const AreaPoints& points) {
  auto* poly = new T;
  for (auto [x, y] : points) poly->AddXY(x, y);
  poly->RecalculateRect();
  return poly;
}

class AreaEditors : public test::ToolTest {
protected:
  // The world and the classes are set up before the window is made, and the device gets its bitmap
  // before its projection is set. Centring the projection on (50, 50) gives the mapping the tests
  // rely on: pixel (20, 80) is model (20, 20).
  void SetUp() override {
    ToolTest::SetUp();
    SetWorld(world);
    RegisterGeometryClasses();
    RegisterShellClasses();
    RegisterEditingClasses();
    RegisterElementClass(&TAreaTestDialog::StaticClass());
    SetClock(&areaEditorClock);
    SetGuidGenerator(&areaEditorGuid);
    world->SetUID("TESTER");
    bitmap.Clear(clWhite);
    window = new TAreaEditorWindow;
    window->SetName("GW");
    world->GetObjectModel()->AddElement(window);
    device = new TBitmapDevice;
    device->SetBitmap(&bitmap);
    device->GetProjection()->ChangeProjection({50, 50}, device->GetPage()->GetHRes(),
                                              device->GetPage());
    window->AddElement(device);
  }
  // The modal hook captures the fixture, and the clock and the GUID generator are global, so they
  // are reset here lest they reach into the next test.
  void TearDown() override {
    ui.OnShowModal = nullptr;
    SetClock(nullptr);
    SetGuidGenerator(nullptr);
    SetWorld(nullptr);
    ToolTest::TearDown();
  }

  // Handling a message may post further ones, hence the repetition. The limit of 50 rounds keeps
  // messages that go on posting each other from hanging the test.
  static void run() {
    for (int i = 0; i < 50 && PendingMessageCount() > 0; ++i) ProcessMessages();
  }
  // Posts a mouse release at pixel coordinates and delivers it at once. On return the editor has
  // finished with the click, including a dialog opened by it, so the tests can check the result
  // directly.
  void release(TInterfaceTool* editor, int x, int y, TMouseButton button = mbLeft) {
    TNelpaMouseEvent::CreateAll(tm_MouseUp, window, editor, 0, button, x, y, true)->Post();
    run();
  }
  // A layer of that class and name in the entity.
  template <class T> static T* layer(TEntity* into, const std::string& name) {
    auto* l = new T;
    l->SetName(name);
    into->AddElement(l);
    return l;
  }
  // A layer with an extent has to grow with the line, or a search by extent could miss it; other
  // entities take the line as a plain child.
  static TPolyLineElement* line(TEntity* into, const AreaPoints& points) {
    auto* l = areaPoly<TPolyLineElement>(points);
    if (auto* rect = As<TRectEntity>(into))
      rect->AddAndUpdateRect(l);
    else
      into->AddElement(l);
    return l;
  }
  // A line feature in the layer.
  static TGeometryElement* lineFeature(TEntity* into, const AreaPoints& points) {
    auto* f = new TGeometryElement;
    f->SetGeometry(areaPoly<TPolyLineElement>(points));
    As<TRectEntity>(into)->AddAndUpdateRect(f);
    return f;
  }
  // The results are queued, one for each time the dialog opens: 1 stores, 2 cancels and 3 deletes.
  // An answer that is not used stays in the queue for the next dialog. The dialog makes features
  // just for the layer editor, as the frame editor stores bare areas.
  TAreaTestDialog* dialogAnswering(TGraphicEditor* editor, std::vector<int32_t> results) {
    auto* dialog = new TAreaTestDialog;
    dialog->makeFeature = As<TPolyLineAreaEditorNoFrame>(editor) != nullptr;
    editor->SetDialog(dialog);
    for (int32_t r : results) ui.ModalAnswers.push_back(r);
    return dialog;
  }
  std::vector<TColor> snapshot() const {
    std::vector<TColor> pixels;
    for (int y = 0; y < bitmap.Height(); ++y)
      for (int x = 0; x < bitmap.Width(); ++x) pixels.push_back(bitmap.Pixel(x, y));
    return pixels;
  }
  // Keeps the page as it is while the dialog is open.
  void captureWhileModal() {
    // The picture has to be copied at this moment, because the hatching is gone again once the
    // dialog has closed.
    ui.OnShowModal = [this](TGuiForm*) {
      modalPicture.SetSize(bitmap.Width(), bitmap.Height());
      modalPicture.Assign(bitmap);
    };
  }
  size_t countOf(int32_t number) const {
    size_t n = 0;
    for (int32_t x : Numbers()) n += x == number;
    return n;
  }

  TBitmap bitmap{100, 100};
  TBitmap modalPicture{100, 100};
  TAreaEditorWindow* window = nullptr;
  TBitmapDevice* device = nullptr;
};

// --- the frame editor ----------------------------------------------------------------------------

// A frame with a working layer LIN, a copy layer CPY and an area layer PLO;
// the editor stores through a store tool into PLO.
class FrameAreaEditor : public AreaEditors {
protected:
  // The editor is created by its class name and configured by property names, so these tests also
  // cover its registration and its published properties.
  void SetUp() override {
    AreaEditors::SetUp();
    frame = layer<TOwnerEntity>(world->GetObjectModel(), "FRAME");
    working = layer<TPolyLineString>(frame, "LIN");
    copies = layer<TPolyLineString>(frame, "CPY");
    areas = layer<TAreaString>(frame, "PLO");
    selector = new TAreaTestFrameSelector;
    selector->frame = frame;
    window->AddElement(selector);
    editor = As<TPolyLineAreaEditor>(CreateElementByClassName("TPolyLineAreaEditor"));
    editor->SetName("AreaEditor");
    window->AddElement(editor);
    editor->SetDevice(device);
    editor->SetPropertyStringByName("LevelName", "PLO");
    editor->SetPropertyStringByName("WorkingLinesLevels", "LIN");
    // The level must be recognised as CPY in spite of the blanks and the trailing comma; otherwise
    // the ring of square() would lack its top and left sides.
    editor->SetPropertyStringByName("CopyLinesLevels", " CPY ,");
    store = new TAreaTestStore;
    store->layer = areas;
    editor->SetStoreTool(store);
  }
  // Setting the selector does not make the editor accept clicks; On_Activate does, and its
  // messages are delivered before the test goes on.
  void activate() {
    editor->SetFrameSelector(selector);
    editor->On_Activate();
    run();
  }
  // The square (10, 10)-(40, 40): bottom and right sides working, top and left copied.
  void square() {
    // Neither line is closed by itself. They share the end points (40, 40) and (10, 10), so the
    // ring exists only when lines of both levels are joined.
    bottomRight = line(working, {{10, 10}, {40, 10}, {40, 40}});
    topLeft = line(copies, {{40, 40}, {10, 40}, {10, 10}});
  }

  TEntity* frame = nullptr;
  TPolyLineString* working = nullptr;
  TPolyLineString* copies = nullptr;
  TAreaString* areas = nullptr;
  TAreaTestFrameSelector* selector = nullptr;
  TPolyLineAreaEditor* editor = nullptr;
  TAreaTestStore* store = nullptr;
  TPolyLineElement* bottomRight = nullptr;
  TPolyLineElement* topLeft = nullptr;
};

TEST_F(FrameAreaEditor, AClickInsideARingOfLinesBuildsTheAreaAndStoringKeepsIt) {
  square();
  line(working, {{60, 60}, {90, 60}}); // a line far from the click, no ring
  activate();
  EXPECT_EQ(editor->GetEditorStatus(), gesEdit);
  TAreaTestDialog* dialog = dialogAnswering(editor, {1});
  release(editor, 20, 80); // model (20, 20)
  ASSERT_EQ(store->stored.size(), 1u);
  auto* area = As<TPolyLineAreaElement>(store->stored[0]);
  ASSERT_NE(area, nullptr);
  // The square measures 30 x 30 = 900. The absolute value is taken because the sign of the area
  // depends on the direction in which the ring was put together.
  EXPECT_NEAR(std::fabs(area->GetArea()), 900, 1e-6);
  EXPECT_EQ(dialog->captions, (std::vector<std::string>{"Nová plocha"}));
  EXPECT_EQ(dialog->inputs, (std::vector<TElement*>{area}));
  EXPECT_EQ(dialog->frame.Get(), frame);
  EXPECT_EQ(store->selector.Get(), selector);
  EXPECT_EQ(areas->IndexOf(area), 0);
  EXPECT_FALSE(area->IsMyOwner(editor));
  EXPECT_EQ(editor->GetArea(), nullptr);
  EXPECT_EQ(editor->GetInput(), nullptr);
  EXPECT_EQ(editor->GetLines(), nullptr);
  // The working line left its layer for the area; the copied line stays and the area has a copy.
  EXPECT_EQ(working->IndexOf(bottomRight), -1);
  EXPECT_TRUE(bottomRight->IsMyOwner(area));
  EXPECT_EQ(copies->IndexOf(topLeft), 0);
  EXPECT_FALSE(topLeft->IsMyOwner(area));
  // The line that is left is the distant one, which shows that the editor takes just the lines of
  // the ring and not the whole layer.
  EXPECT_EQ(working->Count(), 1);
  EXPECT_EQ(window->reviewed.size(), 1u);
  EXPECT_EQ(countOf(tm_ModelChanged), 1u);
  EXPECT_FALSE(editor->GetHighActivity());
}

TEST_F(FrameAreaEditor, ABuiltAreaNotStoredGivesItsWorkingLinesBack) {
  struct Case {
    const char* what;
    int32_t result;
    bool withDialog;
    bool withStore;
  };
  // The case without a store tool must stay last: it removes the tool from the editor and nothing
  // puts it back for a following case.
  const Case cases[] = {{"cancelled", 2, true, true},
                        {"deleted", 3, true, true},
                        {"no dialog", 0, false, true},
                        {"no store tool", 1, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    working->FreeAll();
    copies->FreeAll();
    square();
    if (!c.withStore) editor->SetStoreTool(nullptr);
    if (c.withDialog)
      dialogAnswering(editor, {c.result});
    else
      editor->SetDialog(nullptr);
    activate();
    window->selected.clear();
    release(editor, 20, 80);
    EXPECT_EQ(areas->Count(), 0);
    EXPECT_EQ(working->IndexOf(bottomRight), 0);
    // One owner means that the discarded area has let go of the line and that the layer holds it
    // again.
    EXPECT_EQ(bottomRight->GetOwnersCount(), 1);
    EXPECT_EQ(copies->IndexOf(topLeft), 0);
    // An answer of 1 announces a model change even when there is no store tool; the other outcomes
    // announce nothing.
    EXPECT_EQ(countOf(tm_ModelChanged), size_t(c.result == 1 ? 1 : 0));
    test::Delivered().clear();
  }
}

TEST_F(FrameAreaEditor, AnExistingAreaIsPickedAndNothingIsBuilt) {
  square();
  auto* existing = areaPoly<TAreaElement>({{50, 50}, {90, 50}, {90, 90}, {50, 90}});
  areas->AddElement(existing);
  activate();
  TAreaTestDialog* dialog = dialogAnswering(editor, {1});
  // The point lies inside the stored area, (50, 50)-(90, 90), and outside the ring of lines, which
  // ends at 40.
  release(editor, 70, 30); // model (70, 70)
  EXPECT_EQ(dialog->captions, (std::vector<std::string>{"Stará plocha"}));
  EXPECT_EQ(dialog->inputs, (std::vector<TElement*>{existing}));
  EXPECT_EQ(window->selected, (std::vector<TElement*>{existing}));
  // Storing is for new areas only; the area stays where it was and is reviewed.
  EXPECT_TRUE(store->stored.empty());
  EXPECT_EQ(areas->IndexOf(existing), 0);
  EXPECT_FALSE(existing->IsMyOwner(editor));
  EXPECT_EQ(window->reviewed.size(), 1u);
  EXPECT_EQ(working->IndexOf(bottomRight), 0);
}

TEST_F(FrameAreaEditor, ClicksThatFindNothingOpenNoDialog) {
  struct Case {
    const char* what;
    bool lines;
    int x, y;
    TMouseButton button;
    const char* protocol;
  };
  // Finding no lines at all is reported in the protocol. A click outside the rings, a right click
  // and a click without a frame pass silently. Model (70, 70) is outside the ring because its
  // lines end at 40.
  const Case cases[] = {
      {"no lines at all", false, 20, 80, mbLeft, "AreaEditor: No lines for Area Found! "},
      {"outside every ring", true, 70, 30, mbLeft, nullptr},
      {"right button", true, 20, 80, mbRight, nullptr},
      {"outside the frame", true, 20, 80, mbLeft, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    working->FreeAll();
    copies->FreeAll();
    if (c.lines) square();
    selector->frame = std::string(c.what) == "outside the frame" ? nullptr : frame;
    activate();
    dialogAnswering(editor, {1});
    // Cleared after the activation, so that the protocol texts compared below come from the click
    // alone.
    test::Delivered().clear();
    release(editor, c.x, c.y, c.button);
    // No dialog has used up the queued answer, so it is removed before the next case queues its
    // own.
    ui.ModalAnswers.clear();
    EXPECT_EQ(ui.ModalShows, 0);
    EXPECT_TRUE(store->stored.empty());
    EXPECT_EQ(test::DeliveredTexts(tm_AddToProtocol),
              c.protocol ? std::vector<std::string>{c.protocol} : std::vector<std::string>{});
    if (c.lines) {
      EXPECT_EQ(working->IndexOf(bottomRight), 0);
    }
  }
}

// The first click opens no dialog, so the one queued answer is still there for the click after the
// activation.
TEST_F(FrameAreaEditor, ANewInstanceIgnoresClicksUntilActivated) {
  square();
  dialogAnswering(editor, {1});
  editor->SetFrameSelector(selector);
  release(editor, 20, 80);
  EXPECT_EQ(ui.ModalShows, 0);
  activate();
  release(editor, 20, 80);
  EXPECT_EQ(ui.ModalShows, 1);
  EXPECT_EQ(store->stored.size(), 1u);
}

TEST_F(FrameAreaEditor, NeighbouringFramesLendTheirLines) {
  // Three sides of the square, open on the left between (10, 40) and (10, 10). The missing side
  // lies in the neighbour's layer, so without the neighbouring frame there is no ring.
  line(working, {{10, 10}, {40, 10}, {40, 40}, {10, 40}});
  TEntity* next = layer<TOwnerEntity>(world->GetObjectModel(), "NEXT");
  TPolyLineString* nextLines = layer<TPolyLineString>(next, "NLIN");
  TPolyLineElement* left = line(nextLines, {{10, 40}, {10, 10}});
  auto* neighbours = new TAreaTestNeighbours;
  neighbours->neighbours.emplace_back(next);
  editor->SetNeighbourhoodTool(neighbours);
  editor->SetNeighbourhoodWorkingLinesLevels("NLIN");
  activate();
  dialogAnswering(editor, {1});
  release(editor, 20, 80);
  ASSERT_EQ(store->stored.size(), 1u);
  // The borrowed line is treated as a working line: it leaves the neighbour's layer and belongs to
  // the new area.
  EXPECT_TRUE(left->IsMyOwner(As<TEntity>(store->stored[0])));
  EXPECT_EQ(nextLines->IndexOf(left), -1);
  // The frames were only borrowed: the neighbour frame keeps its owner.
  EXPECT_EQ(editor->GetNeighbourhoodFrames(), nullptr);
  EXPECT_EQ(next->GetOwnersCount(), 1);
}

TEST_F(FrameAreaEditor, TheAreaWithItsHoleIsHatchedWhileTheDialogIsOpen) {
  // The outer ring runs from 10 to 80 and the inner one from 30 to 60. The click at model (20, 20)
  // falls between them, so the inner ring becomes a hole that the hatching must leave out.
  line(working, {{10, 10}, {80, 10}, {80, 80}});
  line(copies, {{80, 80}, {10, 80}, {10, 10}});
  line(working, {{30, 30}, {60, 30}, {60, 60}});
  line(working, {{60, 60}, {30, 60}, {30, 30}});
  activate();
  dialogAnswering(editor, {2});
  captureWhileModal();
  const std::vector<TColor> before = snapshot();
  release(editor, 20, 80);
  EXPECT_EQ(ui.ModalShows, 1);
  test::ExpectGoldenPicture(modalPicture, "area_frame_hatch.png");
  // The page must match pixel for pixel after the dialog was cancelled, so no trace of the
  // hatching may remain.
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(editor->GetColor(), RGB(170, 170, 170));
  EXPECT_EQ(window->repaints, 2);
}

// --- the layer editor ----------------------------------------------------------------------------

// Lines in LIN (features), existing area features in OLD, frame areas in FRM.
class LayerAreaEditor : public AreaEditors {
protected:
  // The editor is not made here but on the first activate(), so a test can fill the layers first
  // or supply an editor of its own.
  void SetUp() override {
    AreaEditors::SetUp();
    lines = layer<TPolyLineCollection>(world->GetObjectModel(), "LIN");
    old = layer<TAreaCollection>(world->GetObjectModel(), "OLD");
    frames = layer<TAreaCollection>(world->GetObjectModel(), "FRM");
  }
  // Can be called repeatedly: the editor is made once, while the levels are set again and the
  // areas are built anew from the lines present at that time. Lines added later need another
  // activation.
  void activate() {
    if (!editor) {
      editor =
          As<TPolyLineAreaEditorNoFrame>(CreateElementByClassName("TPolyLineAreaEditorNoFrame"));
      editor->SetName("AreaEditor");
      window->AddElement(editor);
      editor->SetDevice(device);
    }
    // As a tool model sets them: by name, each path resolved at once.
    editor->SetPropertyStringByName("LinesLevel", "ObjectModel.LIN");
    editor->SetPropertyStringByName("OldAreasLevel", "ObjectModel.OLD");
    editor->SetPropertyStringByName("FrameAreasLevel", "ObjectModel.FRM");
    EXPECT_EQ(editor->GetOldAreas(), old);
    editor->On_Activate();
    run();
  }
  // Two squares side by side, (10, 10)-(40, 40) and (40, 10)-(70, 40), of clean lines.
  void twoSquares() {
    // The common side from (40, 10) to (40, 40) is a line of its own, and the three lines meet
    // just at its two ends. Each square measures 30 x 30, so the areas built from them are 900
    // each.
    lineFeature(lines, {{40, 10}, {10, 10}, {10, 40}, {40, 40}});
    lineFeature(lines, {{40, 10}, {40, 40}});
    lineFeature(lines, {{40, 10}, {70, 10}, {70, 40}, {40, 40}});
  }
  // An area feature in OLD: a plain area or a multi-area of the parts.
  TGeometryElement* oldFeature(const std::vector<AreaPoints>& parts, const std::string& uuid) {
    auto* f = new TGeometryElement;
    if (parts.size() == 1) {
      f->SetGeometry(areaPoly<TAreaElement>(parts[0]));
    } else {
      // The parts are added with their extents, so the multi-area covers them before it becomes
      // the feature's geometry and the feature goes into the layer.
      auto* multi = new TMultiAreaElement;
      for (const AreaPoints& p : parts) multi->AddAndUpdateRect(areaPoly<TAreaElement>(p));
      f->SetGeometry(multi);
    }
    f->SetUUID(uuid);
    old->AddAndUpdateRect(f);
    return f;
  }

  TPolyLineCollection* lines = nullptr;
  TAreaCollection* old = nullptr;
  TAreaCollection* frames = nullptr;
  TPolyLineAreaEditorNoFrame* editor = nullptr;
};

TEST_F(LayerAreaEditor, ActivationBuildsTheAreasOfTheLinesInView) {
  twoSquares();
  // A square outside the view, and one outside it but under a frame area that reaches into it.
  lineFeature(lines, {{200, 200}, {230, 200}, {230, 230}, {200, 230}, {200, 200}});
  // This square starts at x = 105, beyond the view's edge at 100. The frame area from 90 to 128
  // overlaps both the view and the square, which brings these lines in.
  lineFeature(lines, {{105, 10}, {130, 10}, {130, 40}, {105, 40}, {105, 10}});
  auto* frameArea = new TGeometryElement;
  frameArea->SetGeometry(areaPoly<TAreaElement>({{90, 10}, {128, 10}, {128, 40}, {90, 40}}));
  frames->AddAndUpdateRect(frameArea);
  activate();
  EXPECT_EQ(editor->GetEditorStatus(), gesEdit);
  ASSERT_NE(editor->GetNewAreas(), nullptr);
  std::vector<double> sizes;
  for (TElement* e : editor->GetNewAreas()->Elements())
    sizes.push_back(std::fabs(As<TAreaElement>(e)->GetArea()));
  std::sort(sizes.begin(), sizes.end());
  // The two squares in view give 900 each and the one under the frame area 25 x 30 = 750. The
  // distant square would add another 900 and must be absent.
  EXPECT_EQ(sizes, (std::vector<double>{750, 900, 900}));
  // The lines stay in their layer.
  EXPECT_EQ(lines->Count(), 5);
  bool progress = false;
  for (const test::TDelivered& d : test::Delivered())
    progress = progress || d.processName == "Příprava plochování ve výřezu";
  EXPECT_TRUE(progress);
}

TEST_F(LayerAreaEditor, StoringANewAreaAddsTheDialogsFeatureToOldAreasStamped) {
  twoSquares();
  activate();
  TAreaTestDialog* dialog = dialogAnswering(editor, {1});
  release(editor, 50, 80); // model (50, 20): the right square
  ASSERT_EQ(dialog->inputs.size(), 1u);
  ASSERT_EQ(dialog->outputs, (std::vector<TElement*>{nullptr}));
  ASSERT_EQ(old->Count(), 1);
  auto* feature = As<TGeometryElement>(old->At(0));
  // The feature holds the very area the dialog was given, not a copy of it.
  EXPECT_EQ(feature->GetGeometry(), dialog->inputs[0]);
  EXPECT_NEAR(std::fabs(As<TAreaElement>(feature->GetGeometry())->GetArea()), 900, 1e-6);
  EXPECT_FALSE(feature->GetUUID().empty());
  EXPECT_EQ(feature->GetTimeStamp(), 46100.5);
  EXPECT_EQ(feature->GetUID(), "TESTER");
  // The right square begins at x = 40, so this value shows that storing also updated the extent of
  // the layer.
  EXPECT_EQ(old->GetMinX(), 40);
  EXPECT_EQ(countOf(tm_ModelChanged), 1u);
  EXPECT_EQ(window->reviewed.size(), 1u);
  EXPECT_FALSE(feature->IsMyOwner(editor));
  EXPECT_EQ(editor->GetArea(), nullptr);
  EXPECT_EQ(editor->GetGArea(), nullptr);
  // A second click there now finds the stored feature and edits it.
  ui.ModalAnswers.push_back(1);
  release(editor, 50, 80);
  EXPECT_EQ(dialog->outputs.back(), feature);
  EXPECT_EQ(old->Count(), 1);
}

TEST_F(LayerAreaEditor, DeletingRemovesAPartTheGeometryOrTheFeature) {
  struct Case {
    const char* what;
    bool multi;
    bool killGeometryOnly;
    int32_t result;
    int partsLeft; // -1: no geometry left
    bool featureStays;
    bool tombstone;
    std::vector<double> reviewed;
  };
  // Deleting takes just the clicked part while others remain. For a simple area KillGeometryOnly
  // decides whether the feature stays without geometry or goes as a whole, and just the latter
  // leaves an entry among the deleted UUIDs. The 0 in partsLeft is not read there, as the feature
  // is gone.
  const Case cases[] = {
      {"part of a multi-area", true, false, 3, 1, true, false, {10, 10, 30, 30}},
      {"simple area, geometry only", false, true, 3, -1, true, false, {10, 10, 30, 30}},
      {"simple area with its feature", false, false, 3, 0, false, true, {10, 10, 30, 30}},
      {"cancelled", true, false, 2, 2, true, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    old->FreeAll();
    window->reviewed.clear();
    test::Delivered().clear();
    // Each case has its own UUID, so an entry left by an earlier deletion cannot satisfy the check
    // of a later case.
    const std::string uuid = std::string("{") + c.what + "}";
    TGeometryElement* feature = c.multi
                                    ? oldFeature({{{10, 10}, {30, 10}, {30, 30}, {10, 30}},
                                                  {{50, 50}, {70, 50}, {70, 70}, {50, 70}}},
                                                 uuid)
                                    : oldFeature({{{10, 10}, {30, 10}, {30, 30}, {10, 30}}}, uuid);
    // The left square of these lines also contains the click at (20, 20), so the editor has to
    // prefer the stored feature to the new area on the same spot.
    twoSquares();
    activate();
    editor->SetKillGeometryOnly(c.killGeometryOnly);
    // Tells whether the feature still exists after the click. The plain pointer may be used only
    // after this reference has confirmed it.
    TElementRef<TElement> kept(feature);
    dialogAnswering(editor, {c.result});
    release(editor, 20, 80); // model (20, 20)
    EXPECT_EQ(kept.Get() != nullptr, c.featureStays);
    if (c.featureStays) {
      TGeometry* geometry = feature->GetGeometry();
      if (c.partsLeft < 0) {
        EXPECT_EQ(geometry, nullptr);
      } else {
        auto* multi = As<TMultiAreaElement>(geometry);
        ASSERT_NE(multi, nullptr);
        EXPECT_EQ(multi->Count(), c.partsLeft);
        // The point (60, 60) lies in the second part, (50, 50)-(70, 70), so the count of one
        // cannot come from having removed the wrong part.
        EXPECT_TRUE(multi->IsHitByXY(60, 60, 0));
      }
      EXPECT_EQ(old->IndexOf(feature), 0);
      // A deletion that keeps the feature stamps it with the user, while a cancelled dialog must
      // leave it unstamped.
      EXPECT_EQ(feature->GetUID(), c.result == 3 ? "TESTER" : "");
    }
    EXPECT_EQ(old->FindDeletedUUID(uuid) != nullptr, c.tombstone);
    if (c.reviewed.empty())
      EXPECT_TRUE(window->reviewed.empty());
    else
      EXPECT_EQ(window->reviewed, (std::vector<std::vector<double>>{c.reviewed}));
    EXPECT_EQ(countOf(tm_ModelChanged), size_t(c.result == 3 ? 1 : 0));
    lines->FreeAll();
  }
}

TEST_F(LayerAreaEditor, ANewAreaCannotBeDeleted) {
  twoSquares();
  activate();
  dialogAnswering(editor, {3});
  release(editor, 20, 80);
  // The dialog does open, but the answer 3 has no effect on an area that was never stored: both
  // built areas remain and no change is announced.
  EXPECT_EQ(ui.ModalShows, 1);
  EXPECT_EQ(old->Count(), 0);
  EXPECT_EQ(editor->GetNewAreas()->Count(), 2);
  EXPECT_EQ(countOf(tm_ModelChanged), 0u);
}

TEST_F(LayerAreaEditor, ClicksIgnoredOrFindingNothing) {
  twoSquares();
  // Before activation nothing is built and the editor is preparing.
  editor = As<TPolyLineAreaEditorNoFrame>(CreateElementByClassName("TPolyLineAreaEditorNoFrame"));
  window->AddElement(editor);
  editor->SetDevice(device);
  dialogAnswering(editor, {1, 1, 1});
  release(editor, 20, 80);
  activate();
  release(editor, 20, 80, mbRight);
  // The squares end at x = 70 and y = 40, so this point belongs to no area.
  release(editor, 90, 10); // model (90, 90): no area
  EXPECT_EQ(ui.ModalShows, 0);
  EXPECT_EQ(old->Count(), 0);
}

TEST_F(LayerAreaEditor, AFreedLayerOfAreasLeavesClicksWithoutEffect) {
  twoSquares();
  activate();
  dialogAnswering(editor, {1});
  world->GetObjectModel()->FreeElement(old);
  // The fixture's pointer would dangle after the layer was freed; the editor's own reference has
  // to turn null by itself, which is checked below.
  old = nullptr;
  release(editor, 20, 80);
  EXPECT_EQ(editor->GetOldAreas(), nullptr);
  // The point is inside a newly built area, yet without a layer to store into the click must not
  // open the dialog.
  EXPECT_EQ(ui.ModalShows, 0);
  EXPECT_FALSE(editor->GetHighActivity());
}

TEST_F(LayerAreaEditor, AMultiAreaIsHatchedPartByPartAndRestoredAfterTheDialog) {
  oldFeature({{{10, 10}, {40, 10}, {40, 40}, {10, 40}}, {{55, 55}, {90, 55}, {90, 90}, {55, 90}}},
             "{MULTI}");
  // A single segment encloses nothing, so the stored parts are the only areas the click can find.
  lineFeature(lines, {{0, 0}, {1, 0}});
  activate();
  dialogAnswering(editor, {2});
  captureWhileModal();
  const std::vector<TColor> before = snapshot();
  release(editor, 20, 80); // model (20, 20): the first part
  EXPECT_EQ(ui.ModalShows, 1);
  test::ExpectGoldenPicture(modalPicture, "area_multi_hatch.png");
  EXPECT_EQ(snapshot(), before);
}

} // namespace
} // namespace kuv
