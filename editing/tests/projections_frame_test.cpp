// The view history among the map window's monitors: recording, stepping with the buttons and
// F8, the placeholder entry, and the named views.
#include "editing/projections_frame.h"

#include "drawing/input_events.h"
#include "drawing/page.h"
#include "editing/graphic_form.h"
#include "editing/projection_info.h"
#include "editing/tests/editor_harness.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_layout_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_test_input.h"

namespace kuv::test {
namespace {

// Drives the view history through the map window. A click with the selected ZOOM tool changes the
// projection, the frame records it in the model's history, and the step buttons or F8 put an older
// or newer view back into the projection. SetUp only creates the frame and the model; a test that
// wants views recorded joins the two with SetProjections first.
class ViewHistoryInWindow : public EditorHarness {
protected:
  std::vector<THarnessTool> groupTools() override {
    auto tools = EditorHarness::groupTools();
    tools.push_back({"ZOOM", "TStandardViewer", "Lupa", "Lupa"});
    return tools;
  }
  void SetUp() override {
    EditorHarness::SetUp();
    frame = new TProjectionsFrame;
    gw->GetMonitors()->AddTool(frame);
    frame->SetDevice(gw->GetDevice());
    model = new TProjectionInfoModel;
    World()->GetObjectModel()->AddElement(model);
    select(editTool("ZOOM"));
  }
  // Centres the view with a click of the viewer, which reports the change.
  void viewAt(double x, double y) {
    // The model point of pixel (200, 150) may lie a little off the projection's centre. The view
    // is set shifted by that offset, so the click lands on model point (x, y), which becomes the
    // new centre.
    TPageProjection* p = projection();
    setView(x - (p->GetModelX(200) - p->GetCenter_X()), y - (p->GetModelY(150) - p->GetCenter_Y()),
            1000);
    click(200, 150);
  }
  TPageProjection* projection() { return gw->GetDevice()->GetProjection(); }
  std::vector<double> historyX() {
    std::vector<double> xs;
    TProjectionInfoEntity* h = model->GetProjections();
    for (int32_t i = 0; i < h->Count(); ++i) xs.push_back(As<TProjectionInfo>(h->Get(i))->GetX());
    return xs;
  }
  TProjectionsFrame* frame = nullptr;
  TProjectionInfoModel* model = nullptr;
};

TEST_F(ViewHistoryInWindow, RecordsStepsAndCutsTheNewerViews) {
  frame->SetProjections(model);
  TProjections_Frame* buttons = frame->GetPFrame();
  viewAt(100, 100);
  // The placeholder of the new history is overwritten, not kept.
  EXPECT_EQ(historyX(), std::vector<double>{100});
  EXPECT_FALSE(buttons->b_Previous->GetEnabled());
  EXPECT_FALSE(buttons->b_Next->GetEnabled());
  viewAt(200, 100);
  viewAt(300, 100);
  EXPECT_EQ(historyX(), (std::vector<double>{300, 200, 100}));
  // The actual entry goes from 300 to 200 here, F8 takes it on to 100, and Shift with F8 brings it
  // back to 200. The last F8 returns to 100 at index 2, the place from which the next view cuts
  // off indexes 0 and 1.
  buttons->b_Previous->Click();
  runUntilIdle();
  EXPECT_DOUBLE_EQ(projection()->GetCenter_X(), 200);
  key(119);
  EXPECT_DOUBLE_EQ(projection()->GetCenter_X(), 100);
  EXPECT_FALSE(buttons->b_Previous->GetEnabled());
  EXPECT_TRUE(buttons->b_Next->GetEnabled());
  key(119, 1u << ssShift);
  EXPECT_DOUBLE_EQ(projection()->GetCenter_X(), 200);
  key(119);
  // A new view at the oldest entry drops the two newer ones.
  viewAt(400, 100);
  EXPECT_EQ(historyX(), (std::vector<double>{400, 100}));
  EXPECT_EQ(model->GetProjections()->GetActualInfoIndex(), 0);
}

// The step buttons show arrows: without them the two buttons look empty.
TEST_F(ViewHistoryInWindow, StepButtonsShowWhichWayTheyGo) {
  TProjections_Frame* buttons = frame->GetPFrame();
  EXPECT_EQ(ShownControlText(*buttons->b_Previous), "◄");
  EXPECT_EQ(ShownControlText(*buttons->b_Next), "►");
  EXPECT_EQ(ShownControlText(*buttons->b_UserProjections), "Aa");
}

TEST_F(ViewHistoryInWindow, AStoredEntryWithoutCentreIsNeverApplied) {
  // One coordinate is zero in each pair while the other is not, so a single zero is enough for the
  // entry to count as having no centre.
  for (const std::pair<double, double>& stored : {std::pair{0.0, 500.0}, std::pair{500.0, 0.0}}) {
    TProjectionInfoEntity* history = model->GetProjections();
    while (history->Count() > 0) history->FreeElementIndex(0);
    model->GetProjections()->ActualProjectionInfo()->Assign(stored.first, stored.second, 10, 5000);
    // The view differs from the stored values in both centre and scale, so applying the entry
    // would show at once: X 700 would turn into 0 or 500, and scale 1000 into 10.
    setView(700, 800, 1000);
    frame->SetProjections(model);
    EXPECT_DOUBLE_EQ(projection()->GetCenter_X(), 700);
    EXPECT_DOUBLE_EQ(projection()->GetScale(), 1000);
    viewAt(900, 900);
    EXPECT_EQ(historyX(), std::vector<double>{900}) << "overwritten";
  }
  // A stored view with a centre comes back.
  model->GetProjections()->ActualProjectionInfo()->Assign(123, 456, 2500, 5000);
  frame->SetProjections(model);
  EXPECT_DOUBLE_EQ(projection()->GetCenter_X(), 123);
  EXPECT_DOUBLE_EQ(projection()->GetCenter_Y(), 456);
  EXPECT_DOUBLE_EQ(projection()->GetScale(), 2500);
}

TEST_F(ViewHistoryInWindow, NamedViewsAreKeptShownAndRefusedByCase) {
  frame->SetProjections(model);
  viewAt(100, 100);
  frame->SetSetUserProjections(true);
  TNamedProjections_Form* form = frame->GetForm();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(frame->GetPFrame()->b_UserProjections->GetDown());
  form->Edit->SetCaption("Les");
  form->Button1Click();
  viewAt(300, 300);
  form->Edit->SetCaption("LES");
  form->Button1Click();
  ASSERT_EQ(form->ListBox->Count(), 1);
  EXPECT_EQ(model->GetNamedProjections()->Count(), 1);
  form->Edit->SetCaption("Obec");
  // The view is still centred at X 300, which gives a second entry after Les. Clicking item 0 then
  // shows X 100, the view Les was stored with; the refused LES did not replace it.
  form->Button1Click();
  form->ListBox->ClickItem(0);
  runUntilIdle();
  EXPECT_DOUBLE_EQ(projection()->GetCenter_X(), 100);
  EXPECT_EQ(historyX(), (std::vector<double>{300, 100})) << "showing adds no entry";
  form->ListBox->SetItemIndex(0);
  form->Button2Click();
  ASSERT_EQ(form->ListBox->Count(), 1);
  EXPECT_EQ(form->ListBox->ItemText(0), "Obec");
  EXPECT_EQ(model->GetNamedProjections()->Count(), 1);
  form->CloseQuery();
  runUntilIdle();
  EXPECT_EQ(frame->GetForm(), nullptr);
  EXPECT_FALSE(frame->GetPFrame()->b_UserProjections->GetDown());
}

} // namespace
} // namespace kuv::test
