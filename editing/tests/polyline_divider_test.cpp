// The polyline divider: picking a line of the layer, choosing the cut vertex with the mouse,
// the cut into two features of the same layer with their identities, and the ways out.
#include "editing/polyline_divider.h"

#include "editing/tests/map_tool_test.h"
#include "geometry/geometry_elements.h"
#include "geometry/quad_tree.h"
#include "model/class_registry.h"
#include "platform/clock.h"
#include "platform/guid.h"

#include <string>
#include <utility>
#include <vector>

namespace kuv {
namespace {

using DividerPoints = std::vector<std::pair<double, double>>;

double dividerClock() { return 46100.25; }

TGuidBytes dividerGuid() {
  static uint8_t serial = 0;
  TGuidBytes bytes{};
  bytes[15] = ++serial;
  return bytes;
}

// A layer LIN with the feature F of five vertices along model y 50 (pixel
// row 50) on a 100 x 100 page where model (x, y) is pixel (x, 100 - y). The
// line lies on the lower edge of the layer's tree, which the point lookup
// leaves out: it is picked from just above.
class PolylineDivider : public test::MapToolTest {
protected:
  void SetUp() override {
    MapToolTest::SetUp();
    SetClock(&dividerClock);
    SetGuidGenerator(&dividerGuid);
    world->SetUID("TESTER");
    auto* line = new TPolyLineElement;
    for (double x : {10, 30, 50, 70, 90}) line->AddXY(x, 50);
    feature = new TPropertyGeometryElement;
    feature->SetName("F");
    feature->SetGeometry(line);
    feature->SetUUID("{F}");
    feature->SetUID("AUTHOR");
    feature->SetTimeStamp(1);
    layer->AddElement(feature);
    divider = As<TPolyLineDivider>(CreateElementByClassName("TPolyLineDivider"));
    window->AddElement(divider);
    divider->SetDevice(device);
    divider->SetLevelName("WORLD.ObjectModel.LIN");
    divider->SetPixelTolerance(3);
    divider->On_Activate();
    run();
    test::Delivered().clear();
  }
  void TearDown() override {
    SetClock(nullptr);
    SetGuidGenerator(nullptr);
    MapToolTest::TearDown();
  }
  void mouse(int32_t number, int x, int y, TMouseButton button = mbLeft) {
    MapToolTest::mouse(divider, number, x, y, 0, button);
  }
  void click(int x, int y) { MapToolTest::click(divider, x, y); }
  static DividerPoints vertices(TGeometryElement* f) {
    DividerPoints p;
    auto* line = As<TPolyElement>(f->GetGeometry());
    for (int i = 0; i < line->GetCoordsCount(); ++i) p.emplace_back(line->GetX(i), line->GetY(i));
    return p;
  }
  TGeometryElement* feature = nullptr;
  TPolyLineDivider* divider = nullptr;
};

TEST_F(PolylineDivider, CutAtTheSecondVertexMakesTwoFeaturesOfTheLayer) {
  mouse(tm_MouseMove, 50, 80);
  EXPECT_EQ(divider->GetCursorIndex(), 5) << "nothing to pick";
  mouse(tm_MouseMove, 20, 49);
  EXPECT_EQ(divider->GetCursorIndex(), 0);
  click(20, 49);
  EXPECT_EQ(divider->GetEditorStatus(), gesSetup);
  EXPECT_EQ(divider->GetActualPointIndex(), 1);
  EXPECT_EQ(layer->IndexOf(feature), 0) << "the picked line stays in its layer";
  mouse(tm_MouseMove, 53, 30);
  EXPECT_EQ(divider->GetActualPointIndex(), 2);
  test::Delivered().clear();
  mouse(tm_MouseDown, 53, 30);
  mouse(tm_MouseUp, 53, 30);

  ASSERT_EQ(layer->Count(), 2);
  auto* piece = As<TGeometryElement>(layer->At(1));
  ASSERT_NE(piece, nullptr);
  EXPECT_EQ(vertices(feature), (DividerPoints{{50, 50}, {70, 50}, {90, 50}}));
  EXPECT_EQ(vertices(piece), (DividerPoints{{10, 50}, {30, 50}, {50, 50}}));
  EXPECT_EQ(piece->ClassType(), feature->ClassType());
  // Two features never share one identity; both changed now; whose they are stays.
  EXPECT_FALSE(piece->GetUUID().empty());
  EXPECT_NE(piece->GetUUID(), feature->GetUUID());
  EXPECT_EQ(feature->GetUUID(), "{F}");
  EXPECT_EQ(feature->GetTimeStamp(), dividerClock());
  EXPECT_EQ(piece->GetTimeStamp(), dividerClock());
  EXPECT_EQ(piece->GetUID(), "AUTHOR");
  EXPECT_EQ(feature->GetUID(), "AUTHOR");
  EXPECT_EQ(delivered(tm_ModelChanged), 1);
  EXPECT_EQ(delivered(tm_ReviewByElement), 1);
  EXPECT_EQ(divider->GetEditorStatus(), gesSelect);
  EXPECT_EQ(divider->GetPolyElement(), nullptr);
  EXPECT_EQ(feature->GetOwnersCount() >= 2, true) << "layer and tree";

  // The tree follows the cut: the new piece is picked where it lies.
  mouse(tm_MouseMove, 15, 49);
  EXPECT_EQ(divider->GetCursorIndex(), 0);
  click(15, 49);
  EXPECT_EQ(divider->GetGElement(), piece);
}

TEST_F(PolylineDivider, RightButtonAndEscLeaveTheLineAsItWas) {
  for (bool esc : {false, true}) {
    SCOPED_TRACE(esc ? "Esc" : "right button");
    click(20, 49);
    mouse(tm_MouseMove, 70, 40);
    EXPECT_EQ(divider->GetActualPointIndex(), 3);
    test::Delivered().clear();
    if (esc) {
      TNelpaKeyEvent::CreateAll(tm_Keydown, window, divider, 0, 27)->Post();
      run();
    } else {
      mouse(tm_MouseDown, 70, 40, mbRight);
      mouse(tm_MouseUp, 70, 40, mbRight);
    }
    EXPECT_EQ(layer->Count(), 1);
    EXPECT_EQ(vertices(feature), (DividerPoints{{10, 50}, {30, 50}, {50, 50}, {70, 50}, {90, 50}}));
    EXPECT_EQ(feature->GetTimeStamp(), 1);
    EXPECT_EQ(delivered(tm_ModelChanged), 0);
    EXPECT_EQ(divider->GetEditorStatus(), gesSelect);
    EXPECT_EQ(divider->GetPolyElement(), nullptr);
  }
}

TEST_F(PolylineDivider, AThreeVertexLineIsCutOnlyAtItsMiddle) {
  auto* line = new TPolyLineElement;
  for (double x : {10, 50, 90}) line->AddXY(x, 20);
  auto* short3 = new TGeometryElement;
  short3->SetGeometry(line);
  layer->AddElement(short3);
  divider->On_DeActivate();
  divider->On_Activate(); // a fresh tree with the new line
  click(20, 80);
  ASSERT_EQ(divider->GetGElement(), short3);
  mouse(tm_MouseMove, 90, 80);
  EXPECT_EQ(divider->GetActualPointIndex(), 1);
  mouse(tm_MouseMove, 10, 80);
  EXPECT_EQ(divider->GetActualPointIndex(), 1);
  click(10, 80);
  EXPECT_EQ(layer->Count(), 3);
  EXPECT_EQ(vertices(short3), (DividerPoints{{50, 20}, {90, 20}}));
}

} // namespace
} // namespace kuv
