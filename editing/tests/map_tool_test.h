// The set-up that the tests of the map tools share: a window GW that records what reaches it,
// a layer LIN, a 100 x 100 page where model (x, y) is pixel (x, 100 - y), and input posted to a
// tool as the window posts it.
#pragma once

#include "drawing/bitmap_devices.h"
#include "drawing/input_events.h"
#include "drawing/page.h"
#include "editing/frame_tools.h"
#include "editing/register_classes.h"
#include "geometry/features.h"
#include "geometry/register_classes.h"
#include "model/tests/tool_test_support.h"
#include "platform/graphics/bitmap.h"
#include "shell/register_classes.h"

#include <cstdint>
#include <vector>

namespace kuv::test {
namespace {

// The map window of the tests: records every message that reaches it.
class TMapToolTestWindow : public TTechnology {
  KUV_CLASS(TMapToolTestWindow)
public:
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    RecordDelivery(this, message);
    handled = true;
  }
};
KUV_IMPLEMENT_CLASS(TMapToolTestWindow, TTechnology, "tests") {}

// A frame selector that answers the frame it was given for every point.
class TMapToolTestFrames : public TFrameSelector {
  KUV_CLASS(TMapToolTestFrames)
public:
  void DoIt() override { SetOutput(frame); }
  TElement* frame = nullptr;
};
KUV_IMPLEMENT_CLASS(TMapToolTestFrames, TFrameSelector, "tests") {}

class MapToolTest : public ToolTest {
protected:
  void SetUp() override {
    ToolTest::SetUp();
    SetWorld(world);
    RegisterGeometryClasses();
    RegisterShellClasses();
    RegisterEditingClasses();
    window = new TMapToolTestWindow;
    window->SetName("GW");
    world->GetObjectModel()->AddElement(window);
    layer = new TGeometryElementCollection;
    layer->SetName("LIN");
    world->GetObjectModel()->AddElement(layer);
    device = new TBitmapDevice;
    device->SetBitmap(&bitmap);
    device->GetProjection()->ChangeProjection({50, 50}, device->GetPage()->GetHRes(),
                                              device->GetPage());
  }
  void TearDown() override {
    SetWorld(nullptr);
    ToolTest::TearDown(); // frees the world with the window, the tools and the device
  }

  static void run() {
    for (int i = 0; i < 50 && PendingMessageCount() > 0; ++i) ProcessMessages();
  }
  // A mouse event from the window to the tool, delivered.
  void mouse(TElement* tool, int32_t number, int x, int y, TShiftState shift = 0,
             TMouseButton button = mbLeft) {
    TNelpaMouseEvent::CreateAll(number, window, tool, shift, button, x, y, true)->Post();
    run();
  }
  // Move, press and release at the pixel.
  void click(TElement* tool, int x, int y, TShiftState shift = 0, TMouseButton button = mbLeft) {
    mouse(tool, tm_MouseMove, x, y, shift);
    mouse(tool, tm_MouseDown, x, y, shift, button);
    mouse(tool, tm_MouseUp, x, y, shift, button);
  }
  // How many messages of that number were delivered since the log was cleared.
  static int delivered(int32_t number) {
    int n = 0;
    for (const TDelivered& d : Delivered()) n += d.number == number;
    return n;
  }
  // The handlers that messages of that number reached, in order.
  static std::vector<TElement*> reached(int32_t number) {
    std::vector<TElement*> handlers;
    for (const TDelivered& d : Delivered())
      if (d.number == number) handlers.push_back(d.handler);
    return handlers;
  }
  std::vector<TColor> snapshot() const {
    std::vector<TColor> pixels;
    for (int y = 0; y < bitmap.Height(); ++y)
      for (int x = 0; x < bitmap.Width(); ++x) pixels.push_back(bitmap.Pixel(x, y));
    return pixels;
  }

  static constexpr TShiftState kShift = 1u << ssShift;
  static constexpr TShiftState kCtrl = 1u << ssCtrl;

  TBitmap bitmap{100, 100};
  TBitmapDevice* device = nullptr;
  TMapToolTestWindow* window = nullptr;
  TGeometryElementCollection* layer = nullptr;
};

} // namespace
} // namespace kuv::test
