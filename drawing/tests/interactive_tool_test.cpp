// The viewer on a small bitmap: the rubber band, zoom to a dragged rectangle, centring on a click,
// F5 and F6, and what it asks of its owners.
#include "drawing/interactive_tool.h"

#include "drawing/bitmap_devices.h"
#include "drawing/input_events.h"
#include "drawing/interpret.h"
#include "drawing/page.h"
#include "drawing/register_classes.h"
#include "geometry/register_classes.h"
#include "model/tests/tool_test_support.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace kuv {
namespace {

// A viewer on a 100 x 100 bitmap device where model (x, y) is pixel (x, 100 - y).
class Viewer : public test::ToolTest {
protected:
  void SetUp() override {
    ToolTest::SetUp();
    RegisterGeometryClasses();
    RegisterDrawingClasses();
    SetWorld(world);
    owner = new test::TRecordingOwner;
    world->AddElement(owner);
    viewer = new TViewer;
    owner->AddElement(viewer);
    device = new TBitmapDevice;
    device->SetBitmap(&bitmap);
    viewer->SetDevice(device);
    // A scale equal to the horizontal resolution makes one model unit one pixel. Centred on (50,
    // 50), the 100 pixels then show 0 to 100 on both axes.
    projection()->ChangeProjection({50, 50}, device->GetPage()->GetHRes(), device->GetPage());
  }
  void TearDown() override {
    // The global world is cleared before the base class takes the fixture down, so it does not
    // point to a world that is gone.
    SetWorld(nullptr);
    ToolTest::TearDown();
  }
  TPageProjection* projection() const { return device->GetProjection(); }

  // Calls the handler directly, past the queue, and returns whether the viewer took the event. The
  // handler gets the pointer by reference, so what is deleted is whatever it left there.
  bool mouse(int32_t number, TMouseButton button, int32_t x, int32_t y, bool active = true,
             TShiftState shift = 0) {
    TNelpaMessage* m =
        TNelpaMouseEvent::CreateAll(number, owner, viewer, shift, button, x, y, active);
    bool handled = false;
    viewer->HandleMessage(m, handled);
    delete m;
    return handled;
  }
  bool key(uint16_t vk) {
    TNelpaMessage* m = TNelpaKeyEvent::CreateAll(tm_Keydown, owner, viewer, 0, vk);
    bool handled = false;
    viewer->HandleMessage(m, handled);
    delete m;
    return handled;
  }
  // What the owner received, by number.
  std::vector<int32_t> toOwner() {
    // The viewer posts to its owner, so the queue must run before the record is read. Clearing the
    // record afterwards makes each call return just what came since the previous one.
    ProcessMessages();
    std::vector<int32_t> n;
    for (const auto& d : test::Delivered())
      if (d.handler == owner) n.push_back(d.number);
    test::Delivered().clear();
    return n;
  }
  // Counts the pixels that are not white; 0 means that no part of the band was left behind.
  int inked() const {
    int n = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
      for (int x = 0; x < bitmap.Width(); ++x) n += bitmap.Pixel(x, y) != clWhite;
    return n;
  }

  TBitmap bitmap{100, 100};
  test::TRecordingOwner* owner = nullptr;
  TViewer* viewer = nullptr;
  TBitmapDevice* device = nullptr;
};

TEST_F(Viewer, LeftDragZoomsOrCentres) {
  struct Case {
    int x0, y0, x1, y1;
    bool zooms;
  };
  // A drag zooms when it runs at least 3 pixels right or down: (10,10) to (13,10) is enough, while
  // (12,12), 2 pixels each way, is not. A drag up and to the left, such as (40,30) to (10,10), has
  // negative lengths and centres.
  const Case cases[] = {
      {10, 10, 40, 30, true},  {10, 10, 13, 10, true},  {10, 10, 10, 13, true},
      {10, 10, 12, 12, false}, {40, 30, 10, 10, false}, {20, 20, 20, 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1);
    projection()->ChangeProjection({50, 50}, device->GetPage()->GetHRes(), device->GetPage());
    // Both expectations are worked out before the drag, because the release changes the projection
    // they are read from.
    const TDoubleRect expectedView = projection()->GetModelRect(c.x0, c.y0, c.x1, c.y1);
    const TDoubleCoord expectedCentre = projection()->GetModelPoint(c.x1, c.y1);
    // Empties the record, so the check below sees the messages of this drag alone.
    toOwner();
    EXPECT_TRUE(mouse(tm_MouseDown, mbLeft, c.x0, c.y0));
    EXPECT_FALSE(mouse(tm_MouseMove, mbLeft, c.x1, c.y1, true, 1u << ssLeft));
    EXPECT_TRUE(mouse(tm_MouseUp, mbLeft, c.x1, c.y1));
    EXPECT_EQ(toOwner(), (std::vector<int32_t>{tm_BreakInterpret, tm_BreakAndReview}));
    if (c.zooms) {
      // The page keeps its shape: the view is the dragged rectangle widened
      // about its centre on one axis.
      const TDoubleRect view = projection()->GetModelView();
      const TDoubleRect& r = expectedView;
      EXPECT_NEAR(view.MinX + view.MaxX, r.MinX + r.MaxX, 1e-6);
      EXPECT_NEAR(view.MinY + view.MaxY, r.MinY + r.MaxY, 1e-6);
      const double w = view.MaxX - view.MinX, h = view.MaxY - view.MinY;
      EXPECT_GE(w + 1e-6, r.MaxX - r.MinX);
      EXPECT_GE(h + 1e-6, r.MaxY - r.MinY);
      // The page is square, so the longer side of the rectangle becomes the side of the view. For
      // (10,10) to (40,30) that is 30 by 20 widened to 30 by 30.
      EXPECT_NEAR(std::max(w, h), std::max(r.MaxX - r.MinX, r.MaxY - r.MinY), 1e-6);
    } else {
      EXPECT_NEAR(projection()->GetCenter_X(), expectedCentre.X, 1e-6);
      EXPECT_NEAR(projection()->GetCenter_Y(), expectedCentre.Y, 1e-6);
      // Centring moves the view without touching the scale.
      EXPECT_NEAR(projection()->GetScale(), device->GetPage()->GetHRes(), 1e-6);
    }
    EXPECT_EQ(inked(), 0);
  }
}

TEST_F(Viewer, BandIsGreenXorAndLeavesNoTrace) {
  // This pixel lies on the corner of the first band. It shows that the band inverts what is there
  // and that erasing brings back the old colour, not plain white.
  bitmap.Canvas().SetPixel(30, 10, clRed);
  mouse(tm_MouseDown, mbLeft, 10, 10);
  mouse(tm_MouseMove, mbLeft, 30, 20, true, 1u << ssLeft);
  // A pixel on the band's top edge, away from the red one, is white XOR green.
  EXPECT_EQ(bitmap.Pixel(20, 10), clWhite ^ clGreen);
  EXPECT_EQ(bitmap.Pixel(30, 10), clRed ^ clGreen);
  EXPECT_EQ(bitmap.Pixel(20, 15), clWhite) << "the inside stays";
  // The old band is drawn a second time before the new one: XOR with the same colour twice gives
  // the pixel back. The new band runs from (10, 10) to (60, 50).
  mouse(tm_MouseMove, mbLeft, 60, 50, true, 1u << ssLeft);
  EXPECT_EQ(bitmap.Pixel(60, 40), clWhite ^ clGreen);
  EXPECT_EQ(bitmap.Pixel(10, 30), clWhite ^ clGreen);
  // A move without the left button or from an inactive window leaves the band.
  mouse(tm_MouseMove, mbLeft, 90, 90, true, 0);
  mouse(tm_MouseMove, mbLeft, 90, 90, false, 1u << ssLeft);
  EXPECT_EQ(bitmap.Pixel(60, 40), clWhite ^ clGreen);
  mouse(tm_MouseUp, mbLeft, 60, 50);
  EXPECT_EQ(bitmap.Pixel(30, 10), clRed);
  // The one pixel left is the red one set at the start.
  EXPECT_EQ(inked(), 1);
  // The band needs a green XOR pen; one left selected would change whatever is drawn on this
  // canvas next.
  EXPECT_EQ(bitmap.Canvas().Pen(), (TPen{clBlack, psSolid, 1, pmCopy}));
}

TEST_F(Viewer, RightClickOnlyBreaks) {
  const TDoubleRect before = projection()->GetModelView();
  auto unchanged = [&] {
    const TDoubleRect now = projection()->GetModelView();
    return now.MinX == before.MinX && now.MinY == before.MinY && now.MaxX == before.MaxX &&
           now.MaxY == before.MaxY;
  };
  // The press sends the break to the owner and yet stays unhandled; the release sends nothing.
  EXPECT_FALSE(mouse(tm_MouseDown, mbRight, 10, 10));
  EXPECT_FALSE(mouse(tm_MouseUp, mbRight, 10, 10));
  EXPECT_EQ(toOwner(), (std::vector<int32_t>{tm_BreakInterpret}));
  EXPECT_TRUE(unchanged());
  EXPECT_EQ(inked(), 0);
  // A left release from an inactive window is taken but changes nothing.
  EXPECT_TRUE(mouse(tm_MouseUp, mbLeft, 10, 10, false));
  EXPECT_TRUE(toOwner().empty());
  EXPECT_TRUE(unchanged());
}

TEST_F(Viewer, F5HalvesAndF6DoublesTheScaleLeavingTheKeyUnhandled) {
  const double scale = viewer->GetScale();
  // 116 and 117 are the virtual key codes of F5 and F6. One F5 and two F6 take the scale from s to
  // s / 2, to s and to 2s.
  EXPECT_FALSE(key(116));
  EXPECT_DOUBLE_EQ(viewer->GetScale(), scale / 2);
  EXPECT_FALSE(key(117));
  EXPECT_FALSE(key(117));
  EXPECT_DOUBLE_EQ(viewer->GetScale(), scale * 2);
  EXPECT_FALSE(key(65));
  EXPECT_DOUBLE_EQ(viewer->GetScale(), scale * 2);
}

TEST_F(Viewer, NameAndCursorAreFixed) {
  // The call is accepted, but the viewer goes on giving its own name.
  viewer->SetName("Jiný");
  EXPECT_EQ(viewer->GetName(), "Prohlížeč");
  EXPECT_EQ(viewer->GetCursor(), 1);
  TInteractiveTool plain;
  EXPECT_EQ(plain.GetCursor(), 0);
}

TEST_F(Viewer, BreaksNeedARendererWhichFollowsTheInput) {
  auto send = [&](int32_t number) {
    TNelpaMessage* m = TNelpaMessage::CreateAll(number, owner, owner, nullptr, false);
    bool handled = false;
    viewer->HandleMessage(m, handled);
    delete m;
    return handled;
  };
  // With no renderer there is nothing to break, so both requests stay unhandled.
  EXPECT_FALSE(send(tm_BreakInterpret));
  EXPECT_FALSE(send(tm_BreakAndReview));
  auto* input = new TOwnerEntity;
  world->AddElement(input);
  viewer->SetInput(input);
  auto* second = new TInterpret;
  viewer->SetInterpret(second);
  // The renderer was given no device of its own; it takes the viewer's and becomes one of the
  // viewer's elements.
  EXPECT_EQ(second->GetDevice(), device);
  EXPECT_GE(viewer->IndexOf(second), 0);
  EXPECT_TRUE(send(tm_BreakInterpret));
  // Discards what has been queued so far, so the check after the next request sees just its
  // review.
  toOwner();
  EXPECT_TRUE(send(tm_BreakAndReview));
  EXPECT_EQ(toOwner(), (std::vector<int32_t>{tm_Review}));
  auto* other = new TOwnerEntity;
  world->AddElement(other);
  viewer->SetInput(other);
  EXPECT_EQ(second->GetInput(), other);
}

} // namespace
} // namespace kuv
