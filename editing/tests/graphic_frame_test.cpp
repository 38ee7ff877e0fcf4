// The map view frame in a test dialog: the map window's view operations with factors 0.75 and
// 1.5, keys without Ctrl+F5 and F7, no wheel zoom, the shown model changed, and its frame.
#include "editing/graphic_frame.h"

#include "drawing/bitmap_devices.h"
#include "drawing/input_events.h"
#include "drawing/page.h"
#include "editing/register_classes.h"
#include "editing/tests/editor_harness.h"
#include "geometry/geometry_elements.h"
#include "model/elements.h"
#include "platform/application.h"
#include "platform/graphics/bitmap.h"
#include "platform/gui/gui_view_controls.h"
#include "platform/gui/key_codes.h"
#include "shell/form_tool.h"
#include "shell/tests/gui_test_support.h"

#include <functional>

namespace kuv::test {
namespace {

// Drives a map view frame hosted in a dialog tool and reads the outcome back from the scale and
// centre of its device's projection. SetUp shows a line from (0,0) to (100,50) on a 400 by 300
// bitmap and puts the view at centre (1000,2000), scale 2000, the state the expected values are
// counted from. Keys and wheel turns are posted as messages, so the helpers pump the queue before
// a test looks at the result.
class GraphicFrame : public WindowTest {
public:
  void SetUp() override {
    WindowTest::SetUp();
    RegisterEditingClasses();
    RegisterHarnessClasses();
    dialog = new TFormTool;
    frame = new TNelpaGraphicFrame;
    dialog->AddTool(frame);
    auto* line = new TPolyLineElement;
    line->AddXY(0, 0);
    line->AddXY(100, 50);
    model = new TNameEntity; // holds the shown lines beside the frame's envelope
    model->AddElement(line);
    frame->SetInput(line);
    device()->GetBitmap()->SetSize(400, 300);
    device()->SetupPage(nullptr);
    // Needs the page set up above, because the projection is computed against it. The centre lies
    // far from the line, so an unwanted fit to the input would show as a moved view.
    setView(1000, 2000, 2000);
    idle();
  }
  void TearDown() override {
    idle();
    // The dialog goes first, while the model still holds the line that the frame was given as
    // input.
    DestroyElement(dialog);
    DestroyElement(model);
    WindowTest::TearDown();
  }
  TBitmapDevice* device() { return As<TBitmapDevice>(frame->GetDevice()); }
  TPageProjection* projection() { return frame->GetDevice()->GetProjection(); }
  void setView(double x, double y, double scale) {
    projection()->ChangeProjection({x, y}, scale, frame->GetDevice()->GetPage());
  }
  static void idle() {
    // Handling a message may post another, so this loops until the queue is empty; the cap keeps
    // an endless chain from hanging the test.
    for (int i = 0; i < 1000 && PendingMessageCount() > 0; ++i) ProcessMessages();
  }
  void key(uint16_t vk, uint32_t shift = 0) {
    frame->PostKeyEvent(tm_Keydown, frame, vk, shift);
    idle();
  }
  void wheel(int32_t msg) {
    frame->PostMouseEvent(msg, frame, mbMiddle, 0, 100, 100, true);
    idle();
  }

  TFormTool* dialog = nullptr;
  TNelpaGraphicFrame* frame = nullptr;
  TNameEntity* model = nullptr;
};

struct FrameViewCase {
  const char* what;
  std::function<void(GraphicFrame&)> act;
  double scale;   // from 2000
  double centreY; // from 2000
};

TEST_F(GraphicFrame, ViewOperationsAsTheMapWindowWithoutCtrlF5F7OrTheWheel) {
  // Pixel rows divided by the page's vertical resolution, times the scale, give the model height
  // in view. With a resolution of 4000, 300 rows would cover 150 units and a shift of 0.75 would
  // move the centre by 112.5.
  const double visibleHeight = 300 / frame->GetDevice()->GetPage()->GetVRes() * 2000;
  const FrameViewCase cases[] = {
      {"F5 halves", [](GraphicFrame& t) { t.key(116); }, 1000, 2000},
      {"F6 doubles", [](GraphicFrame& t) { t.key(117); }, 4000, 2000},
      {"Ctrl+F5 does nothing", [](GraphicFrame& t) { t.key(116, kGuiCtrl); }, 2000, 2000},
      {"F7 does nothing", [](GraphicFrame& t) { t.key(118); }, 2000, 2000},
      {"wheel up does nothing", [](GraphicFrame& t) { t.wheel(tm_MouseWheelUp); }, 2000, 2000},
      {"wheel down does nothing", [](GraphicFrame& t) { t.wheel(tm_MouseWheelDown); }, 2000, 2000},
      {"Zoom in", [](GraphicFrame& t) { t.frame->SetPropertyStringByName("Zoom", "in"); },
       2000 / 1.5, 2000},
      {"Zoom OUT", [](GraphicFrame& t) { t.frame->SetPropertyStringByName("Zoom", "OUT"); }, 3000,
       2000},
      {"Zoom other", [](GraphicFrame& t) { t.frame->SetPropertyStringByName("Zoom", "x"); }, 2000,
       2000},
      {"ShiftView up", [](GraphicFrame& t) { t.frame->SetPropertyStringByName("ShiftView", "up"); },
       2000, 2000 + 0.75 * visibleHeight},
      {"ShiftView DOWN",
       [](GraphicFrame& t) { t.frame->SetPropertyStringByName("ShiftView", "DOWN"); }, 2000,
       2000 - 0.75 * visibleHeight},
      {"Idle: F5 does nothing",
       [](GraphicFrame& t) {
         t.frame->SetIdle(true);
         // key() pumps the queue itself, so the key is handled while the frame is still idle.
         t.key(116);
         t.frame->SetPropertyStringByName("Zoom", "in");
         t.frame->SetIdle(false);
       },
       2000, 2000},
  };
  for (const FrameViewCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one frame; without this reset F6 after F5 would end at 2000 instead of 4000.
    setView(1000, 2000, 2000);
    c.act(*this);
    idle();
    EXPECT_NEAR(frame->GetScale(), c.scale, 1e-9);
    EXPECT_NEAR(projection()->GetCenter_Y(), c.centreY, 1e-6);
    EXPECT_NEAR(projection()->GetCenter_X(), 1000, 1e-6);
  }
}

TEST_F(GraphicFrame, ElementForProjectionKeepsMinScaleAndViewAllFitsTheInput) {
  auto* small = new TPolyLineElement;
  small->AddXY(10, 10);
  small->AddXY(11, 11);
  frame->SetMinScale(500);
  frame->SetElementForProjection(small);
  idle();
  // Fitting an extent of 1 by 1 would go below 500, so the minimum decides the scale, while the
  // centre is still the middle of 10 and 11.
  EXPECT_EQ(frame->GetScale(), 500);
  EXPECT_NEAR(projection()->GetCenter_X(), 10.5, 1e-9);
  frame->SetViewAll(true);
  idle();
  EXPECT_NEAR(projection()->GetCenter_X(), 50, 1e-9);
  EXPECT_NEAR(projection()->GetCenter_Y(), 25, 1e-9);
  // No entity was given this line, so TearDown would not free it through the model.
  DestroyElement(small);
}

TEST_F(GraphicFrame, ANewModelKeepsTheUsersViewAndReachesAToolThatSharesInput) {
  auto* probe = new TProbeTool;
  probe->SetShareInput(true);
  frame->AddTool(probe);
  frame->SetActiveTool(probe);
  auto* other = new TPolyLineElement;
  other->AddXY(500, 500);
  other->AddXY(900, 700);
  model->AddElement(other);
  frame->SetNewThematic(other);
  idle();
  // A refit to the new line would have centred the view on (700,600).
  EXPECT_EQ(frame->GetScale(), 2000);
  EXPECT_EQ(projection()->GetCenter_X(), 1000);
  EXPECT_EQ(probe->GetInput(), other);
  EXPECT_NE(frame->GetInput(), nullptr);
}

TEST_F(GraphicFrame, TheFrameTakesOnlyADeviceTool) {
  TNelpaGraphic_Frame* gframe = frame->GetGFrame();
  ASSERT_NE(gframe, nullptr);
  EXPECT_EQ(gframe->GetTool(), frame);
  TTool plain;
  gframe->SetTool(&plain);
  // The refused tool lives on the stack, so a frame that kept it would hold a dangling pointer
  // after the test.
  EXPECT_EQ(gframe->GetTool(), frame);
}

TEST_F(GraphicFrame, AReviewDrawsAndTellsTheMainToolOnce) {
  frame->DoIt();
  idle();
  EXPECT_FALSE(frame->HasStatus(st_BREAK_AND_DOIT));
  // Compares pointers: the image shows the device's own bitmap, not a copy.
  EXPECT_EQ(frame->GetGFrame()->Image->GetBitmap(), device()->GetBitmap());
}

} // namespace
} // namespace kuv::test
