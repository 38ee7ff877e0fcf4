// The polyline editor driven by input messages as the map window posts them: vertices, ends,
// keys, the line dialog's results, snapping cursors, storing and restoring, the feedback pictures.
#include "editing/polyline_editor.h"

#include "drawing/bitmap_devices.h"
#include "drawing/input_events.h"
#include "drawing/page.h"
#include "editing/graphic_editor.h"
#include "editing/line_dialogs.h"
#include "editing/snapping.h"
#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "geometry/quad_tree.h"
#include "geometry/register_classes.h"
#include "model/class_registry.h"
#include "model/tests/tool_test_support.h"
#include "platform/graphics/bitmap.h"
#include "platform/gui/gui_controls.h"
#include "shell/register_classes.h"
#include "symbology/tests/golden_picture.h"

#include <utility>
#include <vector>

namespace kuv {
namespace {

using Points = std::vector<std::pair<double, double>>;

// The layer the test's store tool fills.
TEntity*& storeLayer() {
  // The static outlives a test, so SetUp points it at the new layer and TearDown clears it. The
  // store tool then cannot reach a layer the world has already freed.
  static TEntity* layer = nullptr;
  return layer;
}

// Puts the line it gets into the test's layer and counts its runs.
class TTestStoreTool : public TTool {
  KUV_CLASS(TTestStoreTool)
public:
  // The vertex count is taken before the line is handed on, so a test can check what was stored
  // later. The input must be a poly element. With no layer set the run is still counted, but the
  // line goes nowhere.
  void DoIt() override {
    ++runs;
    vertices = As<TPolyElement>(GetInput())->GetCoordsCount();
    if (storeLayer()) storeLayer()->AddElement(GetInput());
  }
  int runs = 0;
  int vertices = 0;
};
KUV_IMPLEMENT_CLASS(TTestStoreTool, TTool, "tests") {}

// The map window of the test: it records what reaches it, on a review by
// element (35) paints the layer's lines in black on a white page, and on a
// review (34) does so and then hands 34 to the editor, as the window does
// after a full redraw.
class TTestWindow : public TTechnology {
  KUV_CLASS(TTestWindow)
public:
  // The window marks whatever reaches it as handled, after recording it. Tests therefore read
  // results from the record and from the vectors below.
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    test::RecordDelivery(this, message);
    if (auto* cursor = As<TNelpaCursorEvent>(message)) cursors.push_back(cursor->GetCursor());
    const int32_t n = message->GetMessage();
    // The data is kept even when it is null, so a test can compare the whole list and notice a
    // superfluous review as well as a wrong element.
    if (n == tm_Review) reviewData.push_back(message->GetData());
    if (n == tm_ReviewByElement) Repaint();
    if (n == tm_Review && editor) {
      Repaint();
      // The editor gets its own flag, so its answer cannot change the window's. The message is
      // passed by a direct call and not posted, so no queue disposes of it and it is destroyed
      // here.
      bool h = false;
      TNelpaMessage* review = TNelpaMessage::CreateAll(tm_Review, this, editor, nullptr, false);
      editor->HandleMessage(review, h);
      DestroyElement(review);
    }
    handled = true;
  }
  // Clearing the page also wipes the feedback the editor has drawn on it. After a call from a test
  // the editor is not told, so the test must either draw the feedback again or expect none. The
  // copy pen overwrites pixels where the feedback inverts them.
  void Repaint() {
    bitmap->Clear(clWhite);
    // The bitmap is cleared before this check, so it must be set before the first review arrives,
    // while the layer and the device may still be null.
    if (!layer || !device) return;
    device->SetPen(TPen{clBlack, psSolid, 1, pmCopy});
    for (int i = 0; i < layer->Count(); ++i)
      if (auto* line = As<TPolyElement>(layer->At(i)))
        for (int v = 0; v < line->GetCoordsCount(); ++v)
          v == 0 ? device->MoveTo(line->GetX(v), line->GetY(v))
                 : device->LineTo(line->GetX(v), line->GetY(v));
  }

  TTool* editor = nullptr;
  TEntity* layer = nullptr;
  TBitmap* bitmap = nullptr;
  TDevice* device = nullptr;
  std::vector<int32_t> cursors;
  std::vector<TElement*> reviewData;
};
KUV_IMPLEMENT_CLASS(TTestWindow, TTechnology, "tests") {}

// A select tool that records the numbers of the messages it gets.
class TTestSelectTool : public TInterfaceTool {
  KUV_CLASS(TTestSelectTool)
public:
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    // The number is read before the base class runs, because the message is passed by reference to
    // a pointer that a handler may change.
    seen.push_back(message->GetMessage());
    TInterfaceTool::HandleMessage(message, handled);
  }
  std::vector<int32_t> seen;
};
KUV_IMPLEMENT_CLASS(TTestSelectTool, TInterfaceTool, "tests") {}

// A polyline editor in a window on a 100 x 100 page where model (x, y) is pixel (x, 100 - y).
class PolylineEditor : public test::ToolTest {
protected:
  void SetUp() override {
    ToolTest::SetUp();
    // The global world is set before any element is made and is reset in TearDown before the world
    // is freed.
    SetWorld(world);
    // The classes must be registered before CreateElementByClassName is called below, since it
    // finds a class by its registered name.
    RegisterGeometryClasses();
    RegisterShellClasses();
    RegisterSnappingClasses();
    RegisterLineDialogClasses();
    RegisterPolylineEditorClasses();
    bitmap.Clear(clWhite);
    window = new TTestWindow;
    window->SetName("GW");
    world->GetObjectModel()->AddElement(window);
    layer = new TNameEntity;
    layer->SetName("LIN");
    world->GetObjectModel()->AddElement(layer);
    storeLayer() = layer;
    editor = As<TPolyLineEditor>(CreateElementByClassName("TPolyLineEditor"));
    editor->SetName("Editor");
    window->AddElement(editor);
    device = new TBitmapDevice;
    device->SetBitmap(&bitmap);
    // With the page set on model (50, 50), y runs upwards: a mouse at pixel (10, 10) gives model
    // (10, 90). The expected vertices in the tests are in model units, the clicks in pixels.
    device->GetProjection()->ChangeProjection({50, 50}, device->GetPage()->GetHRes(),
                                              device->GetPage());
    editor->SetDevice(device);
    store = new TTestStoreTool;
    editor->SetStoreTool(store);
    // The window gets these pointers before the first run of the queue, so the messages posted by
    // the activation already find a bitmap, a layer and a device.
    window->editor = editor;
    window->layer = layer;
    window->bitmap = &bitmap;
    window->device = device;
    editor->SetCanCreateNewObject(true);
    editor->On_Activate();
    // Messages left from the setup are delivered here, so a test starts with a drained queue.
    run();
  }
  void TearDown() override {
    storeLayer() = nullptr;
    // Both raw pointers are dropped before the base class frees the world, so a late review or
    // store run cannot touch a freed element.
    window->editor = nullptr;
    SetWorld(nullptr);
    ToolTest::TearDown(); // frees the world with the window, editor and device
  }

  // Handling a message can post further ones, so one pass is not enough. The limit of 20 rounds
  // keeps messages that go on posting each other from hanging the test.
  static void run() {
    for (int i = 0; i < 20 && PendingMessageCount() > 0; ++i) ProcessMessages();
  }
  // The event is posted and the queue run at once, so the editor's state can be checked as soon as
  // the call returns.
  void mouse(int32_t number, int x, int y, TMouseButton button = mbLeft) {
    TNelpaMouseEvent::CreateAll(number, window, editor, 0, button, x, y, true)->Post();
    run();
  }
  void click(int x, int y) {
    // The move comes first, as with a real mouse, so the editor has worked out what lies under the
    // pointer, including snapping, before the button goes down.
    mouse(tm_MouseMove, x, y);
    mouse(tm_MouseDown, x, y);
    mouse(tm_MouseUp, x, y);
  }
  // A drag as the window posts it; `drop` false stops before the drop.
  void drag(int x0, int y0, int x1, int y1, bool drop = true) {
    // The drag starts one pixel beside the pressed point and passes the midpoint, in whole pixels:
    // from (50, 10) to (55, 40) that is (52, 25). The last DragOver is at the target, so snapping
    // or closing is decided there before the drop. With `drop` false the editor stays in the
    // middle of the drag and the caller may post the rest.
    mouse(tm_MouseMove, x0, y0);
    mouse(tm_MouseDown, x0, y0);
    mouse(tm_MouseMove, x0 + 1, y0);
    mouse(tm_StartDrag, x0 + 1, y0);
    mouse(tm_DragOver, (x0 + x1) / 2, (y0 + y1) / 2);
    mouse(tm_DragOver, x1, y1);
    if (!drop) return;
    mouse(tm_DragDrop, x1, y1);
    mouse(tm_DragEnd, x1, y1);
  }
  void key(uint16_t code, TShiftState shift = 0) {
    TNelpaKeyEvent::CreateAll(tm_Keydown, window, editor, shift, code)->Post();
    run();
  }
  // The vertices of the edited line, in model units.
  Points vertices() const {
    // The result is empty both when there is no line and when the line has no vertices yet. Tests
    // that need to tell these apart ask for the line itself.
    Points p;
    if (TPolyElement* line = editor->GetPolyElement())
      for (int i = 0; i < line->GetCoordsCount(); ++i) p.emplace_back(line->GetX(i), line->GetY(i));
    return p;
  }
  static Points vertices(TPolyElement* line) {
    Points p;
    for (int i = 0; i < line->GetCoordsCount(); ++i) p.emplace_back(line->GetX(i), line->GetY(i));
    return p;
  }
  // A line of pixel points in the layer, as taken from the model.
  TPolyLineElement* layerLine(Points pixels) {
    // Pixel rows are turned into model y here: {50, 10} becomes (50, 90). The layer owns the line,
    // and the returned pointer is for comparing and editing.
    auto* line = new TPolyLineElement;
    for (auto [x, y] : pixels) line->AddXY(x, 100 - y);
    layer->AddElement(line);
    return line;
  }
  // Activates the editor with a select tool and hands it the line with message 7.
  void takeOver(TElement* element) {
    // The select tool must be set before the activation, which makes it the active sub tool, and
    // it must be the sender of the message: the editor ignores an element handed over by anyone
    // else.
    auto* select = new TTestSelectTool;
    editor->SetSelectTool(select);
    editor->On_Activate();
    TNelpaMessage::CreateAll(tm_ElementSelected, select, editor, element, false)->Post();
    run();
  }
  // Gives the editor a snap tool over a frame tree of that line.
  void snapOnto(TPolyLineElement* other, bool toPoint, bool toBody, double distance) {
    // The tree holds this one line, so the edited line cannot snap to itself. One model unit is
    // one pixel here, so the distance can be read as pixels.
    auto* tree = new TRectEntityQTree;
    tree->SetNextRectEntity(other);
    window->AddElement(tree);
    auto* snap = new TPointLineSnapTool;
    snap->SetFrameQT(tree);
    snap->SetSnapToLine(true);
    snap->SetSnapToLinePoint(toPoint);
    snap->SetSnapToLineBody(toBody);
    snap->SetSnapDistance(distance);
    editor->SetSnapTool(snap);
  }
  std::vector<TColor> snapshot() const {
    // Pixels are collected row by row, so comparing two snapshots compares the whole page of 10000
    // pixels.
    std::vector<TColor> pixels;
    for (int y = 0; y < bitmap.Height(); ++y)
      for (int x = 0; x < bitmap.Width(); ++x) pixels.push_back(bitmap.Pixel(x, y));
    return pixels;
  }
  TLineDialog* lineDialogAnswering(int32_t result) {
    // The answer is queued before the dialog is shown, and one modal run uses it up. Each call
    // must therefore be followed by an action that opens the dialog, or the answer is left for the
    // next one.
    auto* dialog = As<TLineDialog>(CreateElementByClassName("TLineDialog"));
    editor->SetDialog(dialog);
    ui.ModalAnswers.push_back(result);
    return dialog;
  }

  TBitmap bitmap{100, 100};
  TTestWindow* window = nullptr;
  TNameEntity* layer = nullptr;
  TPolyLineEditor* editor = nullptr;
  TBitmapDevice* device = nullptr;
  TTestStoreTool* store = nullptr;
};

enum : uint16_t { kBack = 8, kEnter = 13, kEsc = 27, kDel = 46 };
constexpr TShiftState kShift = 1u << ssShift, kAlt = 1u << ssAlt, kCtrl = 1u << ssCtrl;

TEST_F(PolylineEditor, ClicksBuildTheLineAtTheActiveEnd) {
  click(10, 10);
  EXPECT_EQ(vertices(), (Points{{10, 90}}));
  EXPECT_EQ(editor->GetActualCrdIndex(), 0);
  click(50, 10);
  EXPECT_EQ(vertices(), (Points{{10, 90}, {50, 90}}));
  EXPECT_EQ(editor->GetActualCrdIndex(), 1);
  EXPECT_TRUE(editor->GetModified());
  // A click on vertex 0 makes it the active end: the next clicks go before it.
  click(11, 11);
  // Pixel (11, 11) is about 1.4 pixels from vertex 0 at (10, 10), which is close enough to hit it.
  // The click therefore switches the end and adds no vertex.
  EXPECT_TRUE(editor->GetHeaderAtTale());
  EXPECT_EQ(vertices().size(), 2u);
  click(10, 50);
  EXPECT_EQ(vertices(), (Points{{10, 50}, {10, 90}, {50, 90}}));
  // The new vertex was put in front, so the actual index stays 0 although the line has grown to
  // three vertices.
  EXPECT_EQ(editor->GetActualCrdIndex(), 0);
  // A click on the last vertex makes the tail the active end again.
  click(50, 10);
  EXPECT_FALSE(editor->GetHeaderAtTale());
  click(90, 10);
  EXPECT_EQ(vertices().back(), (std::pair<double, double>{90, 90}));
}

TEST_F(PolylineEditor, KeysBelowTheirVertexCountsDoNothing) {
  click(10, 10);
  // With one vertex left neither key may remove it; the line would otherwise become empty while
  // still being drawn.
  for (auto [code, shift] : {std::pair{kBack, TShiftState{0}}, std::pair{kDel, TShiftState{0}}}) {
    key(code, shift);
    EXPECT_EQ(vertices(), (Points{{10, 90}})) << code;
  }
  click(30, 10);
  // With two vertices Backspace works again: it takes the one at the active end, and the actual
  // index falls from 1 to 0.
  key(kBack);
  EXPECT_EQ(vertices(), (Points{{10, 90}}));
  EXPECT_EQ(editor->GetActualCrdIndex(), 0);
}

TEST_F(PolylineEditor, CtrlShiftEnterOnTwoVerticesStoresUnclosed) {
  click(10, 10);
  click(50, 10);
  // The pointer is kept because the editor replaces its line on storing, so GetPolyElement would
  // return the new one afterwards.
  TPolyElement* line = editor->GetPolyElement();
  key(kEnter, kCtrl | kShift);
  EXPECT_EQ(store->runs, 1);
  // Closing would have repeated the first vertex and given 3. Two vertices enclose nothing, so the
  // line is stored with its 2.
  EXPECT_EQ(store->vertices, 2);
  ASSERT_EQ(layer->Count(), 1);
  EXPECT_EQ(layer->At(0), line);
  EXPECT_EQ(vertices(line), (Points{{10, 90}, {50, 90}}));
  EXPECT_NE(editor->GetPolyElement(), line) << "a new line to draw";
  EXPECT_EQ(editor->GetPolyElement()->GetCoordsCount(), 0);
  EXPECT_FALSE(editor->GetModified());
}

TEST_F(PolylineEditor, StoreHandsTheLineOverAndPostsModelChangedAndReview) {
  click(10, 10);
  click(50, 10);
  click(50, 50);
  TPolyElement* line = editor->GetPolyElement();
  // Building the line has already produced messages and reviews. Both records are emptied so that
  // what follows comes from storing alone.
  test::Delivered().clear();
  window->reviewData.clear();
  key(kEnter, kCtrl);
  EXPECT_EQ(store->runs, 1);
  EXPECT_EQ(store->GetInput(), line);
  bool modelChanged = false;
  for (const test::TDelivered& d : test::Delivered())
    if (d.number == tm_ModelChanged) {
      modelChanged = true;
      // The change is reported to the main tool, not to the window, which gets the review with the
      // stored line as its data.
      EXPECT_EQ(d.handler, mainTool);
    }
  EXPECT_TRUE(modelChanged);
  EXPECT_EQ(window->reviewData, (std::vector<TElement*>{line}));
  // The feedback is gone: the page is the model drawn afresh.
  const std::vector<TColor> after = snapshot();
  // Repaint draws the layer without calling the editor, so an equal page proves that no handle or
  // rubber line was left behind.
  window->Repaint();
  EXPECT_EQ(after, snapshot());
}

TEST_F(PolylineEditor, DraggingTheLastVertexOntoTheFirstShowsTheCrossAndClosesExactly) {
  click(20, 20);
  click(80, 20);
  click(80, 50);
  click(50, 80);
  // The target is 3 and 4 pixels from the first vertex at (20, 20), so 5 pixels away, near enough
  // to close. The drag stops here so the cross can be seen before the drop removes it.
  drag(50, 80, 23, 24, false);
  EXPECT_TRUE(editor->GetCloseEnds());
  test::ExpectGoldenPicture(bitmap, "polyline_cross.png");
  mouse(tm_DragDrop, 23, 24);
  mouse(tm_DragEnd, 23, 24);
  // The last vertex takes the first one's coordinates, (20, 80), and not the mouse's (23, 76). A
  // ring that only nearly met would not count as closed.
  EXPECT_EQ(vertices(), (Points{{20, 80}, {80, 80}, {80, 50}, {20, 80}}));
  // Dragging the first vertex far from the other end moves it alone.
  click(90, 90);
  // Vertices 0 and 3 lie on the same spot (20, 20). The line now ends at (90, 10), so vertex 0 is
  // the one taken and vertex 3 stays where it was.
  drag(20, 20, 40, 40);
  EXPECT_EQ(vertices(), (Points{{40, 60}, {80, 80}, {80, 50}, {20, 80}, {90, 10}}));
}

TEST_F(PolylineEditor, DragOnASegmentInsertsAVertex) {
  click(10, 10);
  click(50, 10);
  // Pixel (30, 11) is one pixel off the segment and 20 from either vertex, so the segment is hit.
  // The new vertex gets index 1 and is dropped at pixel (30, 40), model (30, 60).
  drag(30, 11, 30, 40);
  EXPECT_EQ(vertices(), (Points{{10, 90}, {30, 60}, {50, 90}}));
  EXPECT_EQ(editor->GetActualCrdIndex(), 1);
}

TEST_F(PolylineEditor, LineDialogResults) {
  struct Row {
    // `modify` is the Modified flag set before the dialog opens, and `stores` the expected number
    // of store runs.
    const char* what;
    bool modify;
    int32_t result;
    Points expected;
    int stores;
  } rows[] = {
      {"6 continues", false, 6, {{10, 90}, {50, 90}, {50, 50}}, 0},
      {"8 on a modified line does nothing", true, 8, {{10, 90}, {50, 90}, {50, 50}}, 0},
      {"9 reverses", false, 9, {{50, 50}, {50, 90}, {10, 90}}, 0},
      {"4 deletes the actual vertex", false, 4, {{10, 90}, {50, 90}}, 0},
      {"5 closes", false, 5, {{10, 90}, {50, 90}, {50, 50}, {10, 90}}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    click(10, 10);
    click(50, 10);
    click(50, 50);
    // The flag is set after the clicks, because adding vertices sets it too.
    editor->SetModified(row.modify);
    const bool swapBefore = editor->GetSwap();
    lineDialogAnswering(row.result);
    mouse(tm_MouseDown, 80, 80, mbRight);
    EXPECT_EQ(vertices(), row.expected);
    // The run count is not reset between rows. This works while the rows expect 0; a row that
    // stores would raise the count for those after it.
    EXPECT_EQ(store->runs, row.stores);
    if (row.result == 6 || row.result == 8) {
      EXPECT_EQ(editor->GetModified(), row.modify);
    }
    if (row.result == 9) {
      // The swap state may carry over from an earlier row, so it is compared with its value before
      // the dialog and not with a fixed one.
      EXPECT_NE(editor->GetSwap(), swapBefore);
      EXPECT_TRUE(editor->GetModified());
    }
    // Start the next row on a fresh line.
    editor->SetDialog(nullptr);
    // The rows share one editor. Without this the next row's clicks would extend the line this one
    // left.
    editor->DeleteObject();
    run();
  }
}

TEST_F(PolylineEditor, SnappingSetsTheCursorOfItsKind) {
  // The other line runs along pixel row 50 from x 10 to 90, with a reach of 5 pixels for both its
  // vertices and its body.
  snapOnto(layerLine({{10, 50}, {90, 50}}), true, true, 5);
  ASSERT_TRUE(editor->GetSnapping());
  // This is about 2.8 pixels from the vertex (10, 50). The body is nearer, at 2 pixels, yet the
  // vertex wins.
  mouse(tm_MouseMove, 12, 52);
  EXPECT_EQ(editor->GetCursorIndex(), 3);
  EXPECT_EQ(editor->GetActX(), 10);
  EXPECT_EQ(editor->GetActY(), 50);
  // Here the nearest vertex is 30 pixels away but the body only 3, so the point drops straight
  // onto the line at (40, 50).
  mouse(tm_MouseMove, 40, 53);
  // Index 4 lies beyond the editor's cursors: the default cursor shows.
  EXPECT_EQ(editor->GetCursorIndex(), -1);
  EXPECT_EQ(window->cursors.back(), 0);
  EXPECT_EQ(editor->GetActX(), 40);
  EXPECT_EQ(editor->GetActY(), 50);
  // A click there adds the snapped point; Space switches snapping off.
  mouse(tm_MouseDown, 40, 53);
  mouse(tm_MouseUp, 40, 53);
  EXPECT_EQ(vertices(), (Points{{40, 50}}));
  key(32);
  EXPECT_FALSE(editor->GetSnapping());
}

TEST_F(PolylineEditor, EscapeWithNoRestoresTheBackup) {
  TPolyLineElement* line = layerLine({{10, 10}, {50, 10}, {50, 50}});
  takeOver(line);
  ASSERT_EQ(editor->GetPolyElement(), line);
  EXPECT_EQ(layer->IndexOf(line), -1) << "taken out of its layer";
  // The backup is a separate line with copied vertices, made before the drag, so moving a vertex
  // of the edited line leaves it alone.
  auto* backup = new TPolyLineElement;
  for (auto [x, y] : vertices(line)) backup->AddXY(x, y);
  editor->SetPolyElementBackUp(backup);
  drag(50, 50, 70, 70);
  EXPECT_EQ(vertices(line).back(), (std::pair<double, double>{70, 30}));
  ASSERT_TRUE(editor->GetModified());
  // The answer No means the changes are not kept. It must be queued before Esc, which opens the
  // question with the editor's name as caption.
  ui.ConfirmAnswers.push_back(crNe);
  key(kEsc);
  EXPECT_EQ(ui.ConfirmCaptions, (std::vector<std::string>{"Editor"}));
  // The store tool runs even though the changes were refused: the line was taken out of its layer
  // on the takeover and has to get back in with its old vertices.
  EXPECT_EQ(store->runs, 1);
  EXPECT_EQ(vertices(line), (Points{{10, 90}, {50, 90}, {50, 50}}));
  EXPECT_EQ(layer->IndexOf(line), 0) << "stored back";
}

TEST_F(PolylineEditor, StornoKeepsEditing) {
  click(10, 10);
  click(50, 10);
  // Storno, unlike No, gives up the leaving itself: the editor refuses to deactivate, and the line
  // is neither restored nor stored.
  ui.ConfirmAnswers.push_back(crStorno);
  EXPECT_FALSE(editor->IsPossibleToDeactivate());
  EXPECT_EQ(vertices().size(), 2u);
  EXPECT_EQ(store->runs, 0);
}

TEST_F(PolylineEditor, StoringWithoutStoreToolPutsATakenLineBack) {
  // The line lies in two layers, so the editor has to remember every owner it took the line from,
  // not just one.
  auto* second = new TNameEntity;
  world->GetObjectModel()->AddElement(second);
  TPolyLineElement* line = layerLine({{10, 10}, {50, 10}});
  second->AddElement(line);
  editor->SetStoreTool(nullptr);
  takeOver(line);
  EXPECT_EQ(line->GetOwnersCount(), 1) << "held by the editor only";
  // The handle is kept because the pointer would dangle if the line were freed; FromHandle gives
  // null for an element that is gone.
  const uint64_t handle = line->Handle();
  click(50, 50);
  key(kEnter, kCtrl);
  ASSERT_EQ(TElement::FromHandle(handle), line) << "not freed";
  EXPECT_EQ(layer->IndexOf(line), 0);
  EXPECT_EQ(second->IndexOf(line), 0);
  EXPECT_FALSE(line->IsMyOwner(editor));
  EXPECT_EQ(vertices(line).size(), 3u);
  // A new line that nothing stored is let go.
  editor->SetSelectTool(nullptr);
  editor->On_Activate();
  click(20, 20);
  TPolyElement* fresh = editor->GetPolyElement();
  const uint64_t freshHandle = fresh->Handle();
  key(kEnter, kCtrl);
  // This line had no layer before, so there is nowhere to put it back, and the editor's release
  // frees it.
  EXPECT_EQ(TElement::FromHandle(freshHandle), nullptr);
}

TEST_F(PolylineEditor, LengthMessageHasOneNumberFormat) {
  window->cursors.clear();
  // Digitiser events carry model coordinates, so y is not turned round and fractions are possible
  // that no mouse pixel on this page could give.
  for (auto [x, y] : Points{{0, 0}, {1.25, 0}, {1.25, 2.5}}) {
    TNelpaExternalDeviceEvent::CreateAll(tm_ExternalDeviceDown, window, editor, 1, x, y)->Post();
    run();
  }
  EXPECT_EQ(vertices(), (Points{{0, 0}, {1.25, 0}, {1.25, 2.5}}));
  test::Delivered().clear();
  editor->SendInfo();
  run();
  // The segments are 1.25 and 2.5 long: the text gives their sum 3.75 and, after the colon, 2.5 as
  // for the last segment.
  EXPECT_EQ(test::DeliveredTexts(tm_LengthChanged), (std::vector<std::string>{"3.75:2.5"}));
}

// A check tool that answers what the test set.
class TTestCheck : public TBooleanTool {
  KUV_CLASS(TTestCheck)
public:
  // The answer is read on each run, so a test can change it between two checks without making a
  // new tool.
  void DoIt() override { SetResult(answer); }
  bool answer = false;
};
KUV_IMPLEMENT_CLASS(TTestCheck, TBooleanTool, "tests") {}

TEST_F(PolylineEditor, DigitiserButtons) {
  auto digitise = [this](int32_t button, double x, double y) {
    TNelpaExternalDeviceEvent::CreateAll(tm_ExternalDeviceDown, window, editor, button, x, y)
        ->Post();
    run();
  };
  digitise(1, 10, 10);
  digitise(1, 20, 10);
  digitise(1, 20, 30);
  EXPECT_EQ(vertices(), (Points{{10, 10}, {20, 10}, {20, 30}}));
  // Button 2 takes the last vertex away; the position sent with it adds nothing. The same holds
  // for buttons 4 and 3 below, which store and delete the line.
  digitise(2, 0, 0);
  EXPECT_EQ(vertices(), (Points{{10, 10}, {20, 10}}));
  TPolyElement* line = editor->GetPolyElement();
  digitise(4, 0, 0);
  ASSERT_EQ(store->runs, 1);
  EXPECT_EQ(layer->IndexOf(line), 0);
  digitise(1, 5, 5);
  const uint64_t handle = editor->GetPolyElement()->Handle();
  digitise(3, 0, 0);
  EXPECT_EQ(TElement::FromHandle(handle), nullptr) << "deleted";
  EXPECT_EQ(editor->GetPolyElement()->GetCoordsCount(), 0);
  // The count is still 1 from button 4, so the deleted line never passed through the store tool.
  EXPECT_EQ(store->runs, 1);
}

TEST_F(PolylineEditor, ChecksDecideWhatTheDialogOffersAndACopyIsChecked) {
  TPolyLineElement* line = layerLine({{10, 10}, {50, 10}});
  auto* mayDelete = new TTestCheck;
  auto* mayChange = new TTestCheck;
  editor->SetAllowDeleteTool(mayDelete);
  editor->SetAllowChangeGeometryTool(mayChange);
  takeOver(line);
  struct Row {
    bool deleteAnswer, changeAnswer, freeToDelete, freeToChange;
  } rows[] = {{false, true, false, false}, {true, false, true, false}, {true, true, true, true}};
  // Each tool drives its own flag: the mixed rows would fail if one answer leaked into the other.
  for (const Row& row : rows) {
    mayDelete->answer = row.deleteAnswer;
    mayChange->answer = row.changeAnswer;
    editor->TestForDelete();
    editor->TestForChangeGeometry();
    EXPECT_EQ(editor->GetFreeToDelete(), row.freeToDelete);
    EXPECT_EQ(editor->GetFreeToChangeGeometry(), row.freeToChange);
  }
  // Result 7: a copy of the line takes its place and is checked again.
  mayDelete->answer = true;
  // Changing is refused for the old line, so a true flag on the copy below can come only from its
  // being treated as new.
  mayChange->answer = false;
  lineDialogAnswering(7);
  mouse(tm_MouseDown, 80, 80, mbRight);
  TPolyElement* copy = editor->GetPolyElement();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(vertices(copy), (Points{{10, 90}, {50, 90}}));
  EXPECT_EQ(editor->GetInput(), nullptr) << "the line it replaced is let go";
  // The copy is a new line: the checks of existing lines do not apply to it.
  EXPECT_TRUE(editor->GetFreeToDelete());
  EXPECT_TRUE(editor->GetFreeToChangeGeometry());
  // Stored without a store tool, the copy goes back where the line was.
  editor->SetStoreTool(nullptr);
  key(kEnter, kCtrl);
  ASSERT_EQ(layer->Count(), 1);
  // One element in the layer, and that the copy, shows that the copy inherited the old line's
  // place and that the old line did not return as well.
  EXPECT_EQ(layer->At(0), copy);
}

TEST_F(PolylineEditor, FeedbackPictures) {
  click(10, 10);
  click(50, 10);
  click(50, 50);
  test::ExpectGoldenPicture(bitmap, "polyline_handles.png");
  // Drawn twice the feedback leaves the page as it was, byte for byte.
  const std::vector<TColor> before = snapshot();
  // The feedback inverts pixels, so the first call removes it and the second brings it back.
  // Erasing thus depends on calling it in pairs with the same state.
  editor->XORDraw();
  editor->XORDraw();
  EXPECT_EQ(before, snapshot());

  // The snap circle around the mouse while a vertex snaps to another line's vertex.
  TPolyLineElement* other = layerLine({{70, 40}, {95, 40}});
  window->Repaint();
  run();
  // The repaint wiped the feedback while the editor still takes it as drawn. Drawing it once more
  // brings page and editor into step; otherwise the drag's first erase would leave marks.
  editor->XORDraw();
  snapOnto(other, true, false, 20);
  // The mouse ends 15 pixels from the other line's vertex at (70, 40), within the distance of 20.
  // Vertex 1 therefore lands on model (70, 60) and not under the mouse at (55, 60).
  drag(50, 10, 55, 40, false);
  EXPECT_EQ(vertices()[1], (std::pair<double, double>{70, 60}));
  EXPECT_EQ(editor->GetSd(), 20);
  EXPECT_EQ(editor->GetCursorIndex(), 3);
  test::ExpectGoldenPicture(bitmap, "polyline_snap_drag.png");
}

TEST_F(PolylineEditor, SelectToolGetsTheInputUntilItHandsAnElementOver) {
  TPolyLineElement* line = layerLine({{10, 10}, {50, 10}});
  auto* select = new TTestSelectTool;
  editor->SetSelectTool(select);
  editor->On_Activate();
  EXPECT_EQ(editor->GetActiveSubTool(), select);
  EXPECT_TRUE(select->GetActive());
  mouse(tm_MouseMove, 30, 30);
  EXPECT_EQ(select->seen, (std::vector<int32_t>{tm_MouseMove}));
  // The select tool's cursor reaches the window through the editor.
  window->cursors.clear();
  select->SetCursorIndex(2);
  run();
  // Exactly one cursor event may arrive, which shows that the editor passes the change on once.
  EXPECT_EQ(window->cursors, (std::vector<int32_t>{0}));
  // Message 7 from anyone else changes nothing.
  TNelpaMessage::CreateAll(tm_ElementSelected, window, editor, line, false)->Post();
  run();
  // The sender was the window, so the line stays in its layer and the select tool stays active.
  EXPECT_EQ(layer->IndexOf(line), 0);
  EXPECT_EQ(editor->GetActiveSubTool(), select);
  TNelpaMessage::CreateAll(tm_ElementSelected, select, editor, line, false)->Post();
  run();
  EXPECT_EQ(layer->IndexOf(line), -1);
  // The editor is now the line's sole owner. Letting go of it without storing it or putting it
  // back would free it.
  EXPECT_EQ(line->GetOwnersCount(), 1);
  EXPECT_TRUE(line->IsMyOwner(editor));
  EXPECT_EQ(editor->GetPolyElement(), line);
  EXPECT_EQ(editor->GetActiveSubTool(), nullptr);
  EXPECT_FALSE(editor->GetNewObject());
  // Input now reaches the editor itself.
  click(30, 30);
  EXPECT_EQ(vertices(line).size(), 3u);
  // The count is still the one move from before, so neither the handover message nor the click
  // went through the select tool.
  EXPECT_EQ(select->seen.size(), 1u);
  editor->SetEditorStatus(gesPrepare);
  EXPECT_FALSE(editor->IsPossibleToDeactivate());
  // The status is put back so that the teardown meets an editor in its normal editing state.
  editor->SetEditorStatus(gesEdit);
}

TEST_F(PolylineEditor, ShapeEditorReportsItsAbsoluteArea) {
  // This editor is added to no window, so nothing owns it and the test destroys it itself.
  auto* shape = As<TShapeEditor>(CreateElementByClassName("TShapeEditor"));
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->GetPolyElement()->GetCoordsCount(), 0);
  EXPECT_EQ(shape->GetColor(), clSilver);
  EXPECT_EQ(shape->GetEditorStatus(), gesEdit);
  for (auto [x, y] : Points{{0, 0}, {0, 2}, {3, 2}}) {
    shape->SetActX(x);
    shape->SetActY(y);
    shape->AddCrdToActualEnd();
  }
  // The outline runs clockwise, so its signed area is -3 and the sign must be dropped. The length
  // is 2 + 3 = 5: the side back to the start is not counted.
  EXPECT_DOUBLE_EQ(shape->GetArea(), 3);
  EXPECT_DOUBLE_EQ(shape->GetLength(), 5);
  DestroyElement(shape);
  // A degenerate outline reads 0.
  auto* flat = As<TShapeEditor>(CreateElementByClassName("TShapeEditor"));
  // The three points give an area of 5e-9, which must read as exactly 0 and not as a tiny number.
  for (auto [x, y] : Points{{0, 0}, {1, 0}, {2, 1e-8}}) {
    flat->SetActX(x);
    flat->SetActY(y);
    flat->AddCrdToActualEnd();
  }
  EXPECT_EQ(flat->GetArea(), 0);
  DestroyElement(flat);
}

TEST(LevelNames, CommasInsideQuotesPartNoName) {
  // Spaces around a name are cut off and the empty name between the two commas is dropped. The
  // double quote inside the single quotes opens nothing, so the last name ends at its own closing
  // quote.
  EXPECT_EQ(
      SplitLevelNames(" A.B , DATA.FINDELEMENTBYNAME(\"x, y\").C,, FINDELEMENTBYNAME('q,\"r') "),
      (std::vector<std::string>{"A.B", "DATA.FINDELEMENTBYNAME(\"x, y\").C",
                                "FINDELEMENTBYNAME('q,\"r')"}));
}

TEST_F(PolylineEditor, FindLevelResolvesPathsWithoutRunningThem) {
  auto* data = new TNameEntity;
  data->SetName("Data");
  world->GetObjectModel()->AddElement(data);
  auto* usr = new TNameEntity;
  usr->SetName("USR");
  data->AddElement(usr);
  // A plain element, not an entity, so a path that ends on it finds no level.
  auto* leaf = new TNameElement;
  leaf->SetName("Leaf");
  data->AddElement(leaf);
  // The names an import gives: a file's name with its dots as underscores,
  // a drawing's level.
  auto* file = new TNameEntity;
  file->SetName("les_ plán_xml");
  data->AddElement(file);
  auto* level = new TNameEntity;
  level->SetName("Level 1");
  file->AddElement(level);
  // A DireD block's layer, named by its folder.
  auto* block = new TNameEntity;
  // The name contains a dot, which would part it in a plain path, so the rows reach it through
  // FINDELEMENTBYNAME with quotes.
  block->SetName("C:\\Data\\B1.BLK LIN");
  data->AddElement(block);
  // `messages` counts the protocol entries: a path that fails must report exactly one, a path that
  // resolves none.
  struct Row {
    const char* path;
    TEntity* expected;
    int messages;
  } rows[] = {
      {"WORLD.ObjectModel.Data", data, 0},
      {" world . objectmodel . data . $usr ", usr, 0},
      {"WORLD.ObjectModel.Data.$Usr", usr, 0},
      {"WORLD.ObjectModel.Data.les_ plán_xml", file, 0},
      {"WORLD.ObjectModel.Data. les_ plán_xml .Level 1", level, 0},
      {"WORLD.ObjectModel.Data.FINDELEMENTBYNAME(\"C:\\Data\\B1.BLK LIN\")", block, 0},
      {"WORLD.ObjectModel.FINDELEMENTBYNAME(Data) . findelementbyname ( 'les_ plán_xml' ).Level 1",
       level, 0},
      {"WORLD.ObjectModel.Data.FINDELEMENTBYNAME(\"C:\\Data\\B1.BLK LIN)", nullptr, 1},
      {"WORLD.ObjectModel.Data.FINDELEMENTBYNAME('Leaf') x", nullptr, 1},
      {"WORLD.ObjectModel.Data.Leaf", nullptr, 1},
      {"WORLD.ObjectModel.Data.Missing", nullptr, 1},
      {"WORLD.ObjectModel.CREATEELEMENT(TNameEntity, Made)", nullptr, 1},
      {"WORLD.ObjectModel.Data.NextElement = WORLD", nullptr, 1},
      {"", nullptr, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    test::Delivered().clear();
    EXPECT_EQ(editor->FindLevel(row.path), row.expected);
    // The protocol message is posted, so the queue has to run before it can be counted.
    run();
    EXPECT_EQ(static_cast<int>(test::DeliveredTexts(tm_AddToProtocol).size()), row.messages);
  }
  // The CREATEELEMENT row must have failed without being carried out, so no element of that name
  // may exist.
  EXPECT_EQ(world->GetObjectModel()->FindElementName("Made"), nullptr);
  EXPECT_EQ(editor->FindLevelInEntity(data, "USR"), usr);
}

} // namespace
} // namespace kuv
