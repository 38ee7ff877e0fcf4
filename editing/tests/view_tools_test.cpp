// The view tools in the map window: band zoom in either direction, centring, key zoom, the pan
// with its uncovered strips, and the hand-back to the editor they were flashed in over.
#include "editing/view_tools.h"

#include "drawing/bitmap_devices.h"
#include "drawing/input_events.h"
#include "drawing/page.h"
#include "editing/graphic_form.h"
#include "editing/polyline_editor.h"
#include "editing/tests/editor_harness.h"
#include "geometry/geometry_elements.h"
#include "platform/graphics/bitmap.h"

#include <algorithm>
#include <functional>

namespace kuv::test {
namespace {

// Runs the zoom and pan tools in a harness window and checks the projection, the pixels and the
// messages they leave behind. The fixture adds both tools and a polyline editor to the harness
// group, so a test can select them by name. Input goes in as clicks, keys, drags or single posted
// messages. The projection and the bitmap are then read from the window's device, and the spy's
// record shows which view messages went out and in what order.
class ViewToolsInWindow : public EditorHarness {
protected:
  std::vector<THarnessTool> groupTools() override {
    auto tools = EditorHarness::groupTools();
    tools.push_back({"ZOOM", "TStandardViewer", "Lupa", "Lupa"});
    tools.push_back({"PAN", "TShiftImage", "Posun", "Posun"});
    tools.push_back({"LINE", "TPolyLineEditor", "Linie", "Linie"});
    return tools;
  }
  TPageProjection* projection() { return gw->GetDevice()->GetProjection(); }
  // The tests use the result without a null check, so the window's device has to be a bitmap
  // device.
  TBitmap* picture() { return As<TBitmapDevice>(gw->GetDevice())->GetBitmap(); }
  std::vector<TColor> snapshot() {
    std::vector<TColor> pixels;
    for (int y = 0; y < picture()->Height(); ++y)
      for (int x = 0; x < picture()->Width(); ++x) pixels.push_back(picture()->Pixel(x, y));
    return pixels;
  }
  // The messages 36 and 56 the monitors saw, in order.
  std::vector<int32_t> viewMessages() {
    std::vector<int32_t> seen;
    // Other messages are left out, so a test can compare the whole list and still notice a
    // missing, repeated or swapped view message.
    for (int32_t n : spy->Seen)
      if (n == tm_BreakAndReview || n == tm_ProjectionChanged) seen.push_back(n);
    return seen;
  }
};

TEST_F(ViewToolsInWindow, ABandFitsTheSameRectangleWhicheverCornerItStartsFrom) {
  select(editTool("ZOOM"));
  // Measured in the view the harness starts with; the comparisons below hold only while setView(0,
  // 0, 1000) gives that same view.
  const TDoubleRect wanted = projection()->GetModelRect(100, 50, 300, 200);
  struct Drag {
    std::pair<int32_t, int32_t> from, to;
  };
  // Three diagonals of one rectangle: each must be sorted to left 100, top 50, right 300, bottom
  // 200.
  const Drag drags[] = {{{300, 200}, {100, 50}}, {{100, 50}, {300, 200}}, {{100, 200}, {300, 50}}};
  std::vector<std::pair<TDoubleCoord, double>> views;
  for (const Drag& d : drags) {
    // Each drag zooms in, so without this reset the next one would turn the same pixels into a
    // smaller model rectangle.
    setView(0, 0, 1000);
    spy->Seen.clear();
    drag({d.from, {200, 120}, d.to});
    views.push_back({projection()->GetCenterPoint(), projection()->GetScale()});
    EXPECT_EQ(viewMessages(), (std::vector<int32_t>{tm_BreakAndReview, tm_ProjectionChanged}));
    const TDoubleRect view = projection()->GetModelView();
    // The view has to contain the band but may be larger, hence inequalities with a small
    // tolerance for rounding.
    EXPECT_LE(view.MinX, wanted.MinX + 1e-9);
    EXPECT_GE(view.MaxX, wanted.MaxX - 1e-9);
    EXPECT_LE(view.MinY, wanted.MinY + 1e-9);
    EXPECT_GE(view.MaxY, wanted.MaxY - 1e-9);
    EXPECT_LT(projection()->GetScale(), 1000) << "zoomed in";
  }
  // Exact comparison with the first drag: after the corners are sorted, the same numbers go
  // through the same calculation.
  for (const auto& v : views) {
    EXPECT_DOUBLE_EQ(v.first.X, views.front().first.X);
    EXPECT_DOUBLE_EQ(v.first.Y, views.front().first.Y);
    EXPECT_DOUBLE_EQ(v.second, views.front().second);
  }
  EXPECT_NEAR(views.front().first.X, (wanted.MinX + wanted.MaxX) / 2, 1e-9);
  EXPECT_NEAR(views.front().first.Y, (wanted.MinY + wanted.MaxY) / 2, 1e-9);
  EXPECT_EQ(gw->GetActiveTool(), editTool("ZOOM")) << "not flashed in: stays";
}

TEST_F(ViewToolsInWindow, AClickCentresAndKeysHalveOrDoubleTheScale) {
  select(editTool("ZOOM"));
  setView(100, 200, 4000);
  // Taken before the click, because the click moves the projection and pixel (50, 40) then means
  // another model point.
  const TDoubleCoord target = projection()->GetModelPoint(50, 40);
  click(50, 40);
  EXPECT_DOUBLE_EQ(projection()->GetCenter_X(), target.X);
  EXPECT_DOUBLE_EQ(projection()->GetCenter_Y(), target.Y);
  EXPECT_DOUBLE_EQ(projection()->GetScale(), 4000);
  spy->Seen.clear();
  key(116);
  EXPECT_DOUBLE_EQ(projection()->GetScale(), 2000);
  EXPECT_EQ(viewMessages(), (std::vector<int32_t>{tm_BreakAndReview, tm_ProjectionChanged}));
  // Two doublings from 2000 give 4000 and then 8000, so the steps build on the current scale and
  // not on the first one.
  key(117);
  key(117);
  EXPECT_DOUBLE_EQ(projection()->GetScale(), 8000);
  // A right click only breaks the drawing.
  const TDoubleCoord before = projection()->GetCenterPoint();
  // Mouse-down returns before it starts a band and mouse-up declines the button, so the centre
  // must stay exactly the same.
  click(10, 10, mbRight);
  EXPECT_EQ(projection()->GetCenterPoint().X, before.X);
  EXPECT_EQ(projection()->GetCenterPoint().Y, before.Y);
}

TEST_F(ViewToolsInWindow, APanMovesTheCentreByTheDraggedLengthAndFillsTheStrips) {
  select(editTool("PAN"));
  setView(1000, 2000, 1000);
  // One flat colour makes each pixel tell whether it came from the copied picture or from a filled
  // strip; the check below makes sure the page colour differs.
  picture()->Clear(0x0000FF);
  const TColor pageColour = gw->GetDevice()->GetPage()->GetColor();
  ASSERT_NE(pageColour, TColor(0x0000FF));
  const double unit = projection()->GetModelLength(1);
  // The messages are posted one by one so that the picture can be examined between the last move
  // and the drop.
  post(tm_MouseDown, mbLeft, 0, 200, 150);
  post(tm_StartDrag, mbLeft, 0, 0, 0);
  // The first drag-over only sets the origin (200, 150); the second one moves the picture.
  post(tm_DragOver, mbLeft, 0, 200, 150);
  post(tm_DragOver, mbLeft, 0, 240, 120);
  // Moved by (40, -30): a strip on the left and one at the bottom.
  const int w = picture()->Width(), h = picture()->Height();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The copy lands 40 pixels to the right and 30 up, which leaves columns 0 to 39 and the last
      // 30 rows to the page colour.
      const bool uncovered = x < 40 || y >= h - 30;
      ASSERT_EQ(picture()->Pixel(x, y), uncovered ? pageColour : TColor(0x0000FF)) << x << "," << y;
    }
  post(tm_DragDrop, mbLeft, 0, 240, 120);
  // Comes after the drop, since the end of the drag forgets the origin that the drop measures
  // from.
  post(tm_DragEnd, mbLeft, 0, 240, 120);
  EXPECT_NEAR(projection()->GetCenter_X(), 1000 - 40 * unit, 1e-9);
  EXPECT_NEAR(projection()->GetCenter_Y(), 2000 - 30 * unit, 1e-9);
  EXPECT_EQ(gw->GetActiveTool(), editTool("PAN"));
}

TEST_F(ViewToolsInWindow, FlashedInTheyHandBackToTheEditorWithItsMarksRedrawn) {
  auto* line = As<TPolyLineEditor>(editTool("LINE"));
  ASSERT_NE(line, nullptr);
  line->SetCanCreateNewObject(true);
  line->SetAllowFlash(true);
  for (const char* name : {"ZOOM", "PAN"}) As<TInterfaceTool>(editTool(name))->SetCanBeFlash(true);
  select(line);
  click(100, 100);
  click(200, 150);
  ASSERT_EQ(line->GetPolyElement()->GetCoordsCount(), 2);
  // Paired by index with the tool names below: a band zoom, a centring click and a pan.
  const std::vector<std::function<void()>> changes = {[&] {
                                                        drag({{300, 200}, {100, 50}});
                                                      },
                                                      [&] { click(120, 80); },
                                                      [&] {
                                                        drag({{200, 150}, {220, 160}});
                                                      }};
  const char* tools[] = {"ZOOM", "ZOOM", "PAN"};
  for (size_t i = 0; i < changes.size(); ++i) {
    SCOPED_TRACE(i);
    const TDoubleCoord before = projection()->GetCenterPoint();
    select(editTool(tools[i]));
    ASSERT_EQ(gw->GetActiveTool(), editTool(tools[i]));
    changes[i]();
    EXPECT_EQ(gw->GetActiveTool(), line);
    // X alone is enough, as each of the three changes moves the centre sideways; the pan does so
    // by 20 pixels.
    EXPECT_NE(projection()->GetCenterPoint().X, before.X);
    // The line's marks are drawn again at the new place of its vertices.
    TPolyElement* drawn = line->GetPolyElement();
    const TColor page = gw->GetDevice()->GetPage()->GetColor();
    for (int v = 0; v < 2; ++v) {
      const TPoint at = projection()->GetPagePoint(drawn->GetX(v), drawn->GetY(v));
      // A zoom can push a vertex out of the window, where there is no pixel to look at.
      if (at.X < 0 || at.Y < 0 || at.X >= picture()->Width() || at.Y >= picture()->Height())
        continue;
      EXPECT_NE(picture()->Pixel(at.X, at.Y), page) << "vertex " << v;
    }
  }
  // The clicks and drags made meanwhile belonged to the view tools and must not have added
  // vertices to the line.
  EXPECT_EQ(line->GetPolyElement()->GetCoordsCount(), 2);
}

} // namespace
} // namespace kuv::test
