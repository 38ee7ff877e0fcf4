// The node editor on a network of 4 areas made of 9 lines: moving nodes and vertices, the areas
// that follow, Ctrl insert and delete, discarding, rubber bands.
#include "editing/node_editor.h"

#include "drawing/bitmap_devices.h"
#include "drawing/input_events.h"
#include "drawing/page.h"
#include "editing/register_classes.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/quad_tree.h"
#include "geometry/register_classes.h"
#include "geometry/topology_nodes.h"
#include "model/class_registry.h"
#include "model/tests/tool_test_support.h"
#include "platform/clock.h"
#include "platform/graphics/bitmap.h"
#include "shell/register_classes.h"
#include "symbology/register_classes.h"

#include <array>
#include <utility>
#include <vector>

namespace kuv {
namespace {

// The map window: records the data of message 35.
class TNodeEditorWindow : public TTechnology {
  KUV_CLASS(TNodeEditorWindow)
public:
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    if (message->GetMessage() == tm_ReviewByElement) {
      double a = 0, b = 0, c = 0, d = 0;
      if (auto* rect = As<TRectEntity>(message->GetData())) rect->GetExtent(a, b, c, d);
      reviewed.push_back({a, b, c, d});
    }
    handled = true;
  }
  std::vector<std::array<double, 4>> reviewed;
};
KUV_IMPLEMENT_CLASS(TNodeEditorWindow, TTechnology, "tests") {}

// Refuses one line.
class TNodeEditorRefuseLine : public TBooleanTool {
  KUV_CLASS(TNodeEditorRefuseLine)
public:
  void DoIt() override { FResult = GetInput() != refused; }
  TElement* refused = nullptr;
};
KUV_IMPLEMENT_CLASS(TNodeEditorRefuseLine, TBooleanTool, "tests") {}

double nodeEditorClock() { return 46001.75; }

using NodePoints = std::vector<std::pair<double, double>>;
constexpr TShiftState kNodeCtrl = 1u << ssCtrl;

// Lines and areas of a 2 x 2 grid from (20, 20) to (80, 80) around the node
// (50, 50); the right inner line is cut in two at (65, 50). The page is
// 100 x 100 pixels, model (x, y) at pixel (x, 100 - y).
class NodeEditor : public test::ToolTest {
protected:
  void SetUp() override {
    ToolTest::SetUp();
    SetWorld(world);
    RegisterGeometryClasses();
    RegisterShellClasses();
    RegisterSymbologyClasses();
    RegisterEditingClasses();
    SetClock(&nodeEditorClock);
    world->SetUID("TESTER");
    window = new TNodeEditorWindow;
    window->SetName("GW");
    world->GetObjectModel()->AddElement(window);
    lin = new TPolyLineCollection;
    lin->SetName("LIN");
    world->GetObjectModel()->AddElement(lin);
    are = new TAreaCollection;
    are->SetName("ARE");
    world->GetObjectModel()->AddElement(are);
    l[1] = line({{50, 20}, {20, 20}, {20, 50}});
    l[2] = line({{20, 50}, {20, 80}, {50, 80}});
    l[3] = line({{50, 80}, {80, 80}, {80, 50}});
    l[4] = line({{80, 50}, {80, 20}, {50, 20}});
    l[5] = line({{50, 50}, {50, 20}});
    l[6] = line({{50, 50}, {20, 50}});
    l[7] = line({{50, 50}, {50, 80}});
    l[8] = line({{50, 50}, {65, 50}});
    l[9] = line({{65, 50}, {80, 50}});
    // Far away, so that the trees reach beyond the grid on every side.
    line({{2, 2}, {3, 3}});
    line({{97, 97}, {98, 98}});
    areas[0] = area({{l[1], true}, {l[6], false}, {l[5], true}});
    areas[1] = area({{l[2], true}, {l[7], false}, {l[6], true}});
    areas[2] = area({{l[3], true}, {l[9], false}, {l[8], false}, {l[7], true}});
    areas[3] = area({{l[4], true}, {l[5], false}, {l[8], true}, {l[9], true}});
    device = new TBitmapDevice;
    device->SetBitmap(&bitmap);
    device->GetProjection()->ChangeProjection({50, 50}, device->GetPage()->GetHRes(),
                                              device->GetPage());
    editor = As<TNodeEditor>(CreateElementByClassName("TNodeEditor"));
    editor->SetName("Nodes");
    window->AddElement(editor);
    editor->SetDevice(device);
    editor->SetPixelTolerance(3);
    editor->SetLevelName("ObjectModel.LIN");
    editor->On_Activate();
    run();
  }
  void TearDown() override {
    SetClock(nullptr);
    SetWorld(nullptr);
    ToolTest::TearDown();
  }

  TPolyLineElement* line(const NodePoints& points) {
    auto* p = new TPolyLineElement;
    for (auto [x, y] : points) p->AddXY(x, y);
    p->RecalculateRect();
    lin->AddAndUpdateRect(p);
    return p;
  }
  TGeometryElement* area(std::initializer_list<std::pair<TPolyLineElement*, bool>> ring) {
    auto* a = new TPolyLineAreaElement;
    for (auto [p, forward] : ring) a->AddPolyLine(p, forward);
    a->RecalculateRect();
    auto* f = new TGeometryElement;
    f->SetGeometry(a);
    are->AddAndUpdateRect(f);
    return f;
  }
  static void run() {
    for (int i = 0; i < 50 && PendingMessageCount() > 0; ++i) ProcessMessages();
  }
  void mouse(int32_t number, int x, int y, TMouseButton button = mbLeft, TShiftState shift = 0) {
    TNelpaMouseEvent::CreateAll(number, window, editor, shift, button, x, y, true)->Post();
    run();
  }
  void click(int x, int y, TMouseButton button = mbLeft, TShiftState shift = 0) {
    mouse(tm_MouseMove, x, y, mbLeft, shift);
    mouse(tm_MouseDown, x, y, button, shift);
    mouse(tm_MouseUp, x, y, button, shift);
  }
  void key(uint16_t code) {
    TNelpaKeyEvent::CreateAll(tm_Keydown, window, editor, 0, code)->Post();
    run();
  }
  // Picks the item at the first pixel, moves it to the second and releases the button.
  void move(int x0, int y0, int x1, int y1, TMouseButton button = mbLeft) {
    click(x0, y0);
    mouse(tm_MouseMove, x1, y1);
    mouse(tm_MouseUp, x1, y1, button);
  }
  void band(int x0, int y0, int x1, int y1) {
    mouse(tm_MouseMove, x0, y0);
    mouse(tm_MouseDown, x0, y0);
    mouse(tm_StartDrag, x0, y0);
    mouse(tm_DragOver, x1, y1);
    mouse(tm_DragEnd, x1, y1);
  }
  static NodePoints vertices(TPolyElement* p) {
    NodePoints v;
    for (int i = 0; i < p->GetCoordsCount(); ++i) v.emplace_back(p->GetX(i), p->GetY(i));
    return v;
  }
  static std::array<double, 4> extent(TRectEntity* e) {
    std::array<double, 4> r{};
    e->GetExtent(r[0], r[1], r[2], r[3]);
    return r;
  }
  size_t modelChanges() const {
    size_t n = 0;
    for (int32_t x : Numbers()) n += x == tm_ModelChanged;
    return n;
  }

  TBitmap bitmap{100, 100};
  TNodeEditorWindow* window = nullptr;
  TPolyLineCollection* lin = nullptr;
  TAreaCollection* are = nullptr;
  TPolyLineElement* l[10] = {};
  TGeometryElement* areas[4] = {};
  TBitmapDevice* device = nullptr;
  TNodeEditor* editor = nullptr;
};

TEST_F(NodeEditor, MovingTheSharedNodeMovesEveryLineEndAndTheAreasFollow) {
  ASSERT_NE(editor->GetNodeQT(), nullptr);
  ASSERT_NE(editor->GetLineQT(), nullptr);
  mouse(tm_MouseMove, 50, 50);
  EXPECT_EQ(editor->GetSelStatus(), ness_Node);
  EXPECT_EQ(editor->GetCursorIndex(), 8); // NODEOLDMOVE
  move(50, 50, 53, 47);
  EXPECT_EQ(editor->GetEditorStatus(), gesSelect);
  for (int i : {5, 6, 7, 8}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(vertices(l[i]).front(), (std::pair<double, double>{53, 53}));
  }
  EXPECT_EQ(vertices(l[9]), (NodePoints{{65, 50}, {80, 50}}));
  EXPECT_EQ(vertices(l[1]), (NodePoints{{50, 20}, {20, 20}, {20, 50}}));
  EXPECT_EQ(extent(areas[0]), (std::array<double, 4>{20, 20, 53, 53}));
  EXPECT_EQ(extent(areas[2]), (std::array<double, 4>{50, 50, 80, 80}));
  for (TGeometryElement* a : areas) {
    EXPECT_EQ(a->GetTimeStamp(), 46001.75);
    EXPECT_EQ(a->GetUID(), "TESTER");
    // The label point lies inside its moved area.
    auto* geometry = As<TAreaElement>(a->GetGeometry());
    EXPECT_TRUE(geometry->XYIsInside(geometry->GetX(), geometry->GetY()));
  }
  EXPECT_EQ(modelChanges(), 1u);
  ASSERT_EQ(window->reviewed.size(), 1u);
  // The lines where they were and where they are, and the areas around them.
  EXPECT_EQ(window->reviewed[0], (std::array<double, 4>{20, 20, 80, 80}));

  // A second move at once finds the node and its lines where they now are.
  mouse(tm_MouseMove, 53, 47);
  EXPECT_EQ(editor->GetSelStatus(), ness_Node);
  move(53, 47, 55, 45);
  for (int i : {5, 6, 7, 8}) EXPECT_EQ(vertices(l[i]).front(), (std::pair<double, double>{55, 55}));
  // And the moved line is hit at its new place: the vertex inserted on it with Ctrl.
  mouse(tm_MouseMove, 60, 47, mbLeft, kNodeCtrl);
  EXPECT_EQ(editor->GetSelStatus(), ness_Insert);
  EXPECT_EQ(editor->GetSelL(), l[8]);
}

TEST_F(NodeEditor, AMovedVertexIsPickedAtItsNewPlace) {
  // Enough short lines in a corner that the trees split into cells.
  editor->On_DeActivate();
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 10; ++j) line({{3.0 + i, 3.0 + j}, {3.5 + i, 3.0 + j}});
  editor->On_Activate();
  run();
  move(80, 80, 30, 10);
  EXPECT_EQ(vertices(l[4]), (NodePoints{{80, 50}, {30, 90}, {50, 20}}));
  mouse(tm_MouseMove, 30, 10);
  EXPECT_EQ(editor->GetSelStatus(), ness_Point);
  EXPECT_EQ(editor->GetSelL(), l[4]);
  EXPECT_EQ(editor->GetSelP(), 1);
}

TEST_F(NodeEditor, CtrlInsertsAndDeletesVerticesAsChangesOfTheModel) {
  mouse(tm_MouseMove, 35, 50, mbLeft, kNodeCtrl);
  EXPECT_EQ(editor->GetSelStatus(), ness_Insert);
  EXPECT_EQ(editor->GetCursorIndex(), 11);
  click(35, 50, mbLeft, kNodeCtrl);
  EXPECT_EQ(vertices(l[6]), (NodePoints{{50, 50}, {35, 50}, {20, 50}}));
  EXPECT_EQ(modelChanges(), 1u);
  EXPECT_EQ(window->reviewed.size(), 1u);
  EXPECT_EQ(areas[0]->GetTimeStamp(), 46001.75);
  EXPECT_EQ(areas[1]->GetTimeStamp(), 46001.75);
  EXPECT_EQ(areas[2]->GetTimeStamp(), 0);
  // The new vertex is a vertex of the line tree's line now, and can be moved.
  mouse(tm_MouseMove, 35, 50);
  EXPECT_EQ(editor->GetSelStatus(), ness_Point);
  move(35, 50, 35, 45);
  EXPECT_EQ(vertices(l[6]), (NodePoints{{50, 50}, {35, 55}, {20, 50}}));
  EXPECT_EQ(extent(areas[1]), (std::array<double, 4>{20, 50, 50, 80}));
  EXPECT_EQ(extent(areas[0]), (std::array<double, 4>{20, 20, 50, 55}));
  // Ctrl over it deletes it.
  mouse(tm_MouseMove, 35, 45, mbLeft, kNodeCtrl);
  EXPECT_EQ(editor->GetSelStatus(), ness_Point);
  EXPECT_EQ(editor->GetCursorIndex(), 12);
  click(35, 45, mbLeft, kNodeCtrl);
  EXPECT_EQ(vertices(l[6]), (NodePoints{{50, 50}, {20, 50}}));
  EXPECT_EQ(modelChanges(), 3u);
  EXPECT_EQ(extent(areas[0]), (std::array<double, 4>{20, 20, 50, 50}));
  // Ctrl over a node picks nothing.
  mouse(tm_MouseMove, 50, 50, mbLeft, kNodeCtrl);
  EXPECT_EQ(editor->GetSelStatus(), ness_None);
}

TEST_F(NodeEditor, ARightReleaseOrEscDiscardsTheMove) {
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way);
    click(50, 50);
    EXPECT_EQ(editor->GetEditorStatus(), gesSetup);
    mouse(tm_MouseMove, 60, 40);
    if (way == 0)
      mouse(tm_MouseUp, 60, 40, mbRight);
    else
      key(27);
    EXPECT_EQ(editor->GetEditorStatus(), gesSelect);
    EXPECT_FALSE(editor->GetIsSelect());
    for (int i : {5, 6, 7, 8})
      EXPECT_EQ(vertices(l[i]).front(), (std::pair<double, double>{50, 50}));
    EXPECT_EQ(modelChanges(), 0u);
  }
}

TEST_F(NodeEditor, RubberBandsSelectTheSameWhicheverWayTheyAreDragged) {
  // A band over model x 45 to 85, y 15 to 55: the nodes (50, 50), (65, 50),
  // (80, 50) and (50, 20), and the interior vertex (80, 20) of line 4.
  struct Drag {
    int x0, y0, x1, y1;
  };
  for (const Drag& d :
       {Drag{45, 45, 85, 85}, Drag{85, 85, 45, 45}, Drag{45, 85, 85, 45}, Drag{85, 45, 45, 85}}) {
    SCOPED_TRACE(testing::Message() << d.x0 << "," << d.y0 << " to " << d.x1 << "," << d.y1);
    band(d.x0, d.y0, d.x1, d.y1);
    EXPECT_EQ(editor->GetSelectedNodesCount(), 4);
    EXPECT_TRUE(editor->IsSelectedLinePoint(l[4], 1));
    EXPECT_FALSE(editor->IsSelectedLinePoint(l[3], 1));
    EXPECT_TRUE(editor->IsSelectedLinePoint(l[8], 0));
    EXPECT_TRUE(editor->IsSelectedLinePoint(l[8], 1));
    key(27);
    EXPECT_FALSE(editor->GetIsSelect());
  }
}

TEST_F(NodeEditor, ALineTheCheckRefusesCannotBePickedAndABandWarnsOnce) {
  auto* check = new TNodeEditorRefuseLine;
  check->refused = l[8];
  editor->SetAllowEditTool(check);
  editor->SetVarningText("Tuto linii nelze měnit");
  // Both ends of line 8 are refused nodes; the node (50, 20) is not.
  mouse(tm_MouseMove, 65, 50);
  EXPECT_EQ(editor->GetCursorIndex(), 13);
  EXPECT_EQ(editor->GetSelStatus(), ness_None);
  mouse(tm_MouseMove, 50, 80);
  EXPECT_EQ(editor->GetSelStatus(), ness_Node);
  ui.Shown.clear();
  band(45, 45, 85, 85);
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].text, "Tuto linii nelze měnit");
  EXPECT_EQ(editor->GetSelectedNodesCount(), 2); // (80, 50) and (50, 20)
  EXPECT_FALSE(editor->IsSelectedLinePoint(l[8], 0));
  EXPECT_TRUE(editor->IsSelectedLinePoint(l[4], 1));
}

} // namespace
} // namespace kuv
