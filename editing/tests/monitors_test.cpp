// The coordinate and scale monitors among the map window's monitors.
#include "editing/monitors.h"

#include "drawing/input_events.h"
#include "drawing/page.h"
#include "editing/graphic_form.h"
#include "editing/tests/editor_harness.h"
#include "geometry/wgs84_jtsk.h"
#include "platform/gui/gui_layout_controls.h"
#include "platform/gui/gui_view_controls.h"
#include "platform/regional_settings.h"

namespace kuv::test {
namespace {

// Checks what two monitors display when the mouse moves over the map window or its view changes. A
// test adds a monitor to the window, sets a view, posts a mouse move or a review message and reads
// the captions; the coordinates are compared with values worked out from the device's own
// projection. The decimal separator is fixed to a point while a test runs, as the expected texts
// depend on it, and the former settings come back afterwards.
class MonitorsInWindow : public EditorHarness {
protected:
  void SetUp() override {
    EditorHarness::SetUp();
    TRegionalSettings settings = RegionalSettings();
    savedSettings = settings;
    settings.DecimalSeparator = '.';
    SetRegionalSettings(settings);
  }
  void TearDown() override {
    SetRegionalSettings(savedSettings);
    EditorHarness::TearDown();
  }
  // T needs a default constructor and SetDevice; nothing here destroys the monitor, which stays
  // with the window's monitors.
  template <class T> T* addMonitor() {
    auto* monitor = new T;
    gw->GetMonitors()->AddTool(monitor);
    monitor->SetDevice(gw->GetDevice());
    return monitor;
  }
  TRegionalSettings savedSettings;
};

TEST_F(MonitorsInWindow, CoordinatesShowInEachMode) {
  auto* monitor = addMonitor<TCoordMonitorFrame>();
  TCoordMonitor_Frame* frame = monitor->GetCoordFrame();
  ASSERT_NE(frame, nullptr);
  setView(-740123.456, -1045678.9, 1000);
  TPageProjection* p = gw->GetDevice()->GetProjection();
  const double x = p->GetModelX(150), y = p->GetModelY(100);
  double latitude = 0, longitude = 0;
  // The view lies at negative x and y, and the conversion takes both with the sign turned.
  ASSERT_TRUE(JtskToWgs84({-x, -y}, latitude, longitude));
  // Each row starts from the mode that the row before left, so the rows cannot be reordered. A
  // label click leads from plane coordinates to degrees, a value click changes how they are
  // written.
  struct Case {
    bool labelClick, valueClick;
    std::string label1, label2, valueX, valueY;
  } cases[] = {
      {false, false, "X:", "Y:", FormatMonitorNumber(x), FormatMonitorNumber(y)},
      {false, true, "Y:", "X:", FormatMonitorNumber(-x), FormatMonitorNumber(-y)},
      {true, false, "N:", "E:", FormatDegrees(latitude, 1), FormatDegrees(longitude, 1)},
      {false, true, "N:", "E:", FormatDegrees(latitude, 0), FormatDegrees(longitude, 0)},
  };
  for (const Case& c : cases) {
    if (c.labelClick) frame->LabelClick();
    if (c.valueClick) frame->ValueClick();
    // The captions are read only after a new mouse move, at pixel (150, 100) for which x and y
    // were worked out.
    post(tm_MouseMove, mbLeft, 0, 150, 100);
    EXPECT_EQ(frame->Label1->GetCaption(), c.label1);
    EXPECT_EQ(frame->Label2->GetCaption(), c.label2);
    EXPECT_EQ(frame->l_X->GetCaption(), c.valueX) << c.label1;
    EXPECT_EQ(frame->l_Y->GetCaption(), c.valueY) << c.label1;
  }
  EXPECT_EQ(monitor->GetiX(), 150);
  EXPECT_EQ(monitor->GetiY(), 100);
  // Negative model coordinates read positive with two decimals at most.
  frame->LabelClick();
  frame->ValueClick();
  post(tm_MouseMove, mbLeft, 0, 150, 100);
  EXPECT_EQ(frame->l_X->GetCaption().front(), '7');
  EXPECT_EQ(frame->l_Y->GetCaption().front(), '1');
  const std::string shown = frame->l_X->GetCaption();
  // Counts the point and what follows it, so at most 3 characters mean at most two decimals.
  EXPECT_LE(shown.size() - shown.find('.'), 3u);
}

TEST_F(MonitorsInWindow, TheScaleMonitorShowsAndAppliesScales) {
  auto* monitor = addMonitor<TScaleMonitorFrame>();
  TScaleMonitor_Frame* frame = monitor->GetScaleFrame();
  ASSERT_NE(frame, nullptr);
  const std::pair<double, std::string> shown[] = {{50.127, "50.13"}, {2500.4, "2500"}};
  for (const auto& [scale, text] : shown) {
    setView(1000, 1000, scale);
    // The review message makes the monitor read the new scale; 50.127 keeps two decimals and
    // 2500.4 keeps none.
    gw->PostMsg(tm_Review, gw, nullptr, false);
    runUntilIdle();
    EXPECT_EQ(frame->ed_Scale->GetText(), text);
  }
  EXPECT_EQ(frame->ed_VirtualScale->GetText(), "5000");
  // The confirm buttons' check mark is a glyph of an installed font, not a letter of a missing one.
  for (TGuiSpeedButton* button : {frame->BitBtn1, frame->BitBtn2}) {
    EXPECT_FALSE(button->GetCaption().empty());
    EXPECT_TRUE(button->FontDrawsText(button->GetCaption()))
        << button->GetFontName() << ": " << button->GetCaption();
  }
  frame->ed_Scale->SetText("4000");
  frame->BitBtn1->Click();
  runUntilIdle();
  EXPECT_DOUBLE_EQ(gw->GetDevice()->GetProjection()->GetScale(), 4000);
  // A comma is accepted although the separator in force is a point.
  frame->ed_VirtualScale->SetText("10000,5");
  frame->BitBtn2->Click();
  runUntilIdle();
  EXPECT_DOUBLE_EQ(gw->GetDevice()->GetProjection()->GetVirtualScale(), 10000.5);
  gw->PostMsg(tm_Review, gw, nullptr, false);
  runUntilIdle();
  EXPECT_EQ(frame->ed_Scale->GetText(), "4000");
  EXPECT_EQ(frame->ed_VirtualScale->GetText(), "10001") << "whole numbers, halves up";
}

} // namespace
} // namespace kuv::test
