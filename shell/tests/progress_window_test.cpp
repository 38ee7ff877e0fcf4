// The progress window offscreen: one panel per running operation, the window's height, the gauge
// shown only for a range, positions kept inside the range.
#include "shell/progress_monitor.h"

#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "shell/progress_windows.h"
#include "shell/tests/gui_test_support.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

class ProgressWindowTest : public test::WindowTest {
protected:
  // The worker is placed in the world's work place before it reports progress; the monitor later
  // finds its record by the worker's handle.
  TTool* newWorker() {
    auto* worker = new TTool;
    World()->GetWorkPlace()->AddElement(worker);
    return worker;
  }
  TProgressMonitor* monitor() { return tool->GetProgressMonitor(); }
  // Looks the record up anew at each call, so a test can ask again after every delivery.
  TProcessMonitor* record(TTool* worker) { return monitor()->GetProcessMonitor(worker->Handle()); }
  TGuiForm* window() { return monitor()->GetForm()->Window(); }
};

TEST_F(ProgressWindowTest, EachOperationHasAPanelAndTheWindowFitsThem) {
  TTool* first = newWorker();
  TTool* second = newWorker();
  first->StartProgress("Výpočet", 0, 10);
  // Progress is checked only after the waiting messages have been delivered; the same holds after
  // every later change in these tests.
  deliverAll();
  ASSERT_NE(monitor()->GetForm(), nullptr);
  EXPECT_EQ(window()->GetCaption(), "Průběh");
  EXPECT_TRUE(window()->GetVisible());
  // One panel makes 105. The second operation gives 2 * 105 = 210, and ending the first brings the
  // window back to 105 without hiding it.
  EXPECT_EQ(window()->GetHeight(), 105);
  second->StartProgress("Tisk", 0, 3);
  second->SetProgressText("strana 2");
  deliverAll();
  EXPECT_EQ(window()->GetHeight(), 210);
  TProcessMonitorForm* panel = record(second)->GetForm();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->l_ProcessName()->GetCaption(), "Tisk");
  EXPECT_EQ(panel->l_Text()->GetCaption(), "strana 2");
  EXPECT_TRUE(panel->Panel()->GetVisible());
  // The panel sits in the shared window; an operation does not open a window of its own.
  EXPECT_EQ(panel->Panel()->GetParentForm(), window());

  first->EndProgress();
  deliverAll();
  EXPECT_EQ(window()->GetHeight(), 105);
  EXPECT_TRUE(window()->GetVisible());
  // The reference turns null when its form is destroyed. It is taken before the last operation
  // ends, since window() goes through the monitor, which is gone afterwards.
  TGuiRef<TGuiForm> shown(window());
  second->EndProgress();
  deliverAll();
  EXPECT_EQ(shown.Get(), nullptr) << "the monitor went, and its window with it";
}

TEST_F(ProgressWindowTest, GaugeShowsOnlyForARange) {
  TTool* worker = newWorker();
  // A range from 0 to 0 has no length, so the panel exists but its gauge stays hidden.
  worker->StartProgress("A", 0, 0);
  deliverAll();
  TGuiGauge* gauge = record(worker)->GetForm()->Gauge();
  struct Step {
    int32_t maximum;
    bool visible;
    int32_t kept;
  };
  // The steps run on one gauge: 10 shows it, -5 is kept as 0 and hides it, and 3 shows it again.
  // The record has to keep the same corrected maximum as the gauge.
  const Step steps[] = {{10, true, 10}, {-5, false, 0}, {3, true, 3}};
  EXPECT_FALSE(gauge->GetVisible());
  for (const Step& s : steps) {
    worker->SetMaxProgress(s.maximum);
    deliverAll();
    EXPECT_EQ(gauge->GetVisible(), s.visible) << s.maximum;
    EXPECT_EQ(gauge->GetMaxValue(), s.kept);
    EXPECT_EQ(record(worker)->GetMaxProgress(), s.kept);
  }
}

TEST_F(ProgressWindowTest, GaugePositionOutsideItsRangeIsClamped) {
  TTool* worker = newWorker();
  worker->StartProgress("A", 2, 8);
  deliverAll();
  TGuiGauge* gauge = record(worker)->GetForm()->Gauge();
  EXPECT_EQ(gauge->GetProgress(), 2);
  struct Step {
    int32_t set, shown;
  };
  // With the range 2 to 8, 5 passes unchanged, 50 becomes 8 and -3 becomes 2. The last step sets
  // the bound 8 itself, which is allowed.
  const Step steps[] = {{5, 5}, {50, 8}, {-3, 2}, {8, 8}};
  for (const Step& s : steps) {
    worker->SetProgress(s.set);
    deliverAll();
    EXPECT_EQ(gauge->GetProgress(), s.shown) << s.set;
    EXPECT_EQ(record(worker)->GetProgress(), s.shown);
  }
  // A minimum above the maximum leaves the one value.
  TGuiGauge lone;
  // The minimum 4 is set after the maximum 1, and position 0 then reads as 4: when the bounds
  // cross, the minimum wins.
  lone.SetMaxValue(1);
  lone.SetMinValue(4);
  lone.SetProgress(0);
  EXPECT_EQ(lone.GetProgress(), 4);
}

} // namespace
} // namespace kuv
