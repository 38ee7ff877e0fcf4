// The device base, the forwarding device and the device tool.
#include "drawing/device.h"

#include "drawing/tests/drawing_test_support.h"
#include "model/class_registry.h"
#include "model/property_access.h"
#include "platform/exceptions.h"

#include <cmath>
#include <numbers>

namespace kuv {
namespace {

using Device = test::DrawingTest;

// A device that records the operations it is asked for and holds a pen.
class TRecordingDevice : public TDevice {
public:
  // The page is 800 by 600 pixels at 1000 pixels a metre, so 0.8 by 0.6 metres. At scale 1000 one
  // pixel covers one model unit, which lets the tests below read model widths directly as pixels.
  TRecordingDevice() {
    FPage->SetRect(0, 0, 800, 600);
    FPage->SetResolution(1000, 1000);
    FProjection->ChangeProjection({400, 300}, 1000, FPage);
  }
  TPen* GetPen() override { return &pen; }
  void SetPen(const TPen& value) override { pen = value; }
  void Adjust() override { calls += "Adjust;"; }
  void Clear() override { calls += "Clear;"; }
  void Close() override { calls += "Close;"; }
  void Reset() override { calls += "Reset;"; }
  // Coordinates are cut to whole numbers to keep the recorded text short, so tests should pass
  // whole values.
  void LineTo(double X, double Y) override {
    calls += "LineTo " + std::to_string(static_cast<int>(X)) + "," +
             std::to_string(static_cast<int>(Y)) + ";";
  }
  // Returns the byte count, a result that differs from the base device's 0 and so shows whether a
  // call was passed on.
  int32_t TextWidth(const std::string& Text) override { return static_cast<int32_t>(Text.size()); }
  TPen pen;
  // Grows in call order with a semicolon after each operation, so one comparison checks both which
  // operations ran and their order.
  std::string calls;
};

TEST_F(Device, ActionCallsTheNamedOperation) {
  struct Case {
    const char* action;
    const char* calls;
  };
  const Case cases[] = {
      {"reset", "Reset;"}, {"RESET", "Reset;"}, {"ReSeT", "Reset;"},   {"reset ", ""},
      {"Clear", "Clear;"}, {"close", "Close;"}, {"adjust", "Adjust;"}, {"", ""},
      {"print", ""},
  };
  for (const Case& c : cases) {
    // A fresh device for each case keeps earlier calls out of the record. Case is ignored, but a
    // trailing space is not trimmed, and an unknown name does nothing.
    TRecordingDevice device;
    device.SetAction(c.action);
    EXPECT_EQ(device.calls, c.calls) << '"' << c.action << '"';
  }
}

TEST_F(Device, PenWidthInModelUnitsIsAtLeastOnePixel) {
  struct Case {
    double width;
    int32_t pixels;
  };
  // Halves go to the even neighbour, so 2.5 gives 2 while 3.5 gives 4. Results below one, negative
  // ones included, are raised to 1.
  const Case cases[] = {{0.0001, 1}, {0, 1}, {-3, 1}, {2.5, 2}, {3.5, 4}, {10, 10}};
  for (const Case& c : cases) {
    TRecordingDevice device; // one metre a pixel
    // No case expects 7, so a width that was never written would fail.
    device.pen.Width = 7;
    device.SetPenWidth(c.width);
    EXPECT_EQ(device.pen.Width, c.pixels) << c.width;
  }
}

TEST_F(Device, BaseAnswersNothing) {
  TDevice device;
  EXPECT_EQ(device.GetPen(), nullptr);
  EXPECT_EQ(device.GetBrush(), nullptr);
  EXPECT_EQ(device.GetFont(), nullptr);
  EXPECT_EQ(device.GetHandle(), nullptr);
  EXPECT_EQ(device.GetPixel(1, 2), 0);
  EXPECT_EQ(device.TextWidth("abc"), 0);
  EXPECT_EQ(device.TextModelHeight("abc"), 0);
  EXPECT_EQ(device.GetRealWidth(), 0);
  device.SetPenWidth(5); // no pen: nothing
  // Any non-null address will do: it is not read through, and only shows that the call resets the
  // pointer. The sizes start at 7 for the same reason.
  TBodL* coords = reinterpret_cast<TBodL*>(&device);
  int32_t* lengths = reinterpret_cast<int32_t*>(&device);
  int32_t size = 7, count = 7;
  device.PrepareForPolyPolygon(nullptr, coords, lengths, size, count);
  EXPECT_EQ(coords, nullptr);
  EXPECT_EQ(lengths, nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(count, 0);
  // The page and projection are children, freed with the device.
  EXPECT_EQ(device.GetCount(), 2);
  // The order of the children matters: the page is at index 0 and the projection at index 1, and a
  // later test finds the projection by that index.
  EXPECT_EQ(device.Get(0), device.GetPage());
  EXPECT_EQ(device.Get(1), device.GetProjection());
}

TEST_F(Device, RealSizeIsThePageInMetres) {
  TRecordingDevice device;
  // Pixels divided by resolution: 800 / 1000 and 600 / 1000.
  EXPECT_DOUBLE_EQ(device.GetRealWidth(), 0.8);
  EXPECT_DOUBLE_EQ(device.GetRealHeight(), 0.6);
}

TEST_F(Device, RotationTurnsClockwiseAndBack) {
  TRecordingDevice device;
  TPageProjection* p = device.GetProjection();
  double x = 410, y = 300;
  device.TransformIn(x, y); // Angle 0: untouched
  // Compared exactly, because with angle 0 the point must not pick up even a rounding error.
  EXPECT_EQ(x, 410);
  EXPECT_EQ(y, 300);
  p->SetAngle(std::numbers::pi / 2); // about the centre (400, 300)
  // The point lies (10, 0) from the centre; a quarter turn clockwise makes that (0, -10), hence
  // (400, 290).
  device.TransformIn(x, y);
  EXPECT_NEAR(x, 400, 1e-9); // east turns south
  EXPECT_NEAR(y, 290, 1e-9);
  device.TransformOut(x, y);
  EXPECT_NEAR(x, 410, 1e-9);
  EXPECT_NEAR(y, 300, 1e-9);
  double cx = 400, cy = 300;
  // The centre has zero offsets, so it stays put exactly at any angle.
  device.TransformIn(cx, cy);
  EXPECT_EQ(cx, 400);
  EXPECT_EQ(cy, 300);
  // Out must undo in for small, large and negative angles, and for a point well outside the page.
  for (double a : {0.3, 1.0, 2.5, -4.0}) {
    p->SetAngle(a);
    double u = 123.456, v = -987.5;
    device.TransformIn(u, v);
    device.TransformOut(u, v);
    EXPECT_NEAR(u, 123.456, 1e-9);
    EXPECT_NEAR(v, -987.5, 1e-9);
  }
}

TEST_F(Device, ForwarderPassesOnAndAdoptsThePage) {
  TDevice_Device forwarder;
  EXPECT_EQ(forwarder.TextWidth("abcd"), 0);
  EXPECT_EQ(forwarder.GetPen(), nullptr);
  forwarder.LineTo(1, 2); // nothing happens
  auto* inner = new TRecordingDevice;
  // Set before the device is handed over, so the forwarder's answer of 3 has to come from the
  // inner device.
  inner->SetANWCS(3);
  forwarder.SetDevice(inner);
  EXPECT_EQ(forwarder.GetPage(), inner->GetPage());
  EXPECT_EQ(forwarder.GetProjection(), inner->GetProjection());
  EXPECT_EQ(forwarder.GetANWCS(), 3);
  EXPECT_EQ(forwarder.TextWidth("abcd"), 4);
  EXPECT_EQ(forwarder.GetPen(), &inner->pen);
  forwarder.LineTo(5, 6);
  forwarder.SetAction("close");
  // The earlier line to (1, 2) is absent: it was drawn with no inner device and was not kept for
  // later.
  EXPECT_EQ(inner->calls, "LineTo 5,6;Close;");
  // The pen width goes to the inner device's pen through the projection in use.
  forwarder.SetPenWidth(3);
  EXPECT_EQ(inner->pen.Width, 3);
  // Nil only clears the inner device: the adopted page stays.
  forwarder.SetDevice(nullptr);
  EXPECT_EQ(forwarder.GetPage(), inner->GetPage());
  EXPECT_EQ(forwarder.TextWidth("abcd"), 0);
  forwarder.SetDevice(inner);
  EXPECT_EQ(GetPropStringByName(&forwarder, "Device"), ObjectToText(inner));
  // The forwarder does not own its inner device, so the test frees it. A device tool, by contrast,
  // deletes the device it holds.
  delete inner;
}

TEST_F(Device, ForwarderWithAFreedInnerDeviceHasNone) {
  TDevice_Device forwarder;
  // Remembered before the inner page is adopted. After the inner device is freed the forwarder
  // must fall back to this page and its own projection, since the adopted ones went with the inner
  // device.
  T_Page* own = forwarder.GetPage();
  auto* inner = new TRecordingDevice;
  forwarder.SetDevice(inner);
  delete inner;
  EXPECT_EQ(forwarder.GetDevice(), nullptr);
  EXPECT_EQ(forwarder.GetPage(), own);
  EXPECT_EQ(forwarder.GetProjection(), forwarder.Get(1));
  EXPECT_EQ(forwarder.TextWidth("abcd"), 0);
  EXPECT_EQ(forwarder.GetPen(), nullptr);
  // From here on the calls must neither reach the freed device nor fail; the point stays as it was
  // because the forwarder's own projection has angle 0.
  forwarder.SetPenWidth(2);
  forwarder.LineTo(1, 1);
  forwarder.SetAction("reset");
  double x = 1, y = 2;
  forwarder.TransformIn(x, y);
  EXPECT_EQ(x, 1);
}

TEST_F(Device, ToolScaleWithoutADeviceIsZero) {
  // Creation by name depends on the class registration done in the fixture's set-up.
  auto* tool = As<TDeviceTool>(CreateElementByClassName("TDeviceTool"));
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->GetScale(), 0);
  tool->SetScale(5000); // nothing, no failure
  EXPECT_EQ(GetPropStringByName(tool, "Scale"), "0");
  auto* first = new TRecordingDevice;
  tool->SetDevice(first);
  EXPECT_EQ(tool->IndexOf(first), 0);
  tool->SetScale(2000);
  EXPECT_EQ(first->GetProjection()->GetScale(), 2000);
  EXPECT_EQ(tool->GetScale(), 2000);
  auto* second = new TRecordingDevice;
  tool->SetDevice(second);
  EXPECT_EQ(tool->IndexOf(first), -1); // removed, not freed
  EXPECT_EQ(tool->IndexOf(second), 0);
  // Once replaced, the first device belongs to the caller again and has to be deleted here.
  delete first;
  // Null detaches the second device without freeing it, which is why it can be given back to the
  // tool two lines later.
  tool->SetDevice(nullptr);
  EXPECT_EQ(tool->GetCount(), 0);
  tool->SetDevice(second);
  delete tool; // frees its device
}

TEST_F(Device, ToolScaleSwallowsAFailedRecomputation) {
  TDeviceTool tool;
  auto* device = new TDevice;
  tool.SetDevice(device);
  T_Page* page = device->GetPage();
  // The projection needs a usable resolution to be set up first; only then is it zeroed, so that
  // the next recomputation divides by zero.
  page->SetResolution(1000, 1000);
  device->GetProjection()->ChangeProjection({1, 1}, 1, page);
  page->SetResolution(0, 0); // recomputing now raises
  EXPECT_THROW(device->GetProjection()->SetScale(2), EZeroDivide);
  EXPECT_NO_THROW(tool.SetScale(3));
  // The new scale is kept although the recomputation failed, so 3 reads back while the values
  // derived from it may not match.
  EXPECT_EQ(tool.GetScale(), 3);
}

} // namespace
} // namespace kuv
