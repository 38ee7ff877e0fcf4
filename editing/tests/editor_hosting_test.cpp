// The map window hosted in the main window by message 117: its task bars float, its side bars hide.
#include "shell/editor_hosting.h"

#include "drawing/nelpa_form.h"
#include "editing/editor_window.h"
#include "editing/graphic_form.h"
#include "editing/register_classes.h"
#include "model/meta_models.h"
#include "platform/gui/gui_tool_bars.h"
#include "shell/main_form.h"
#include "shell/options.h"
#include "shell/tests/gui_test_support.h"

namespace kuv::test {
namespace {

// Unlike EditorHarness, only puts the model in the system register. The editor itself comes into
// being when a test calls toggle.
class HostedEditor : public WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    RegisterEditingClasses();
    form = new TMainForm(tool);
    form->Window()->SetVisible(true);
    auto* model = new TToolModel;
    model->SetName("EDITOR");
    model->SetElementClassName("TTechnology");
    model->SetNewToolName("GW");
    TToolModel* gw = model->GetLastTool();
    gw->SetElementClassName("TGraphicForm");
    // TASKS and TASKTOOLS are the groups whose bars float; EDIT is an ordinary group to compare
    // them with.
    for (const char* group : {"TASKS", "TASKTOOLS", "EDIT"}) {
      gw->SetNewToolName(group);
      gw->GetLastTool()->SetElementClassName("TExtendedToolGroup");
    }
    World()->GetSystemRegister()->AddElement(model);
  }
  void TearDown() override {
    // The form was built on the main tool, so it has to go before the base class takes its own
    // parts down.
    delete form;
    WindowTest::TearDown();
  }
  // Message 117 to the main tool, then what is pending.
  void toggle() {
    // The handler is called directly with a null message, so it must not need one. Whatever it
    // posts is delivered before the method returns.
    TNelpaMessage* message = nullptr;
    bool handled = false;
    On_tm_Editor(tool, message, handled);
    deliverAll();
  }
  // The editor's GW, nil when there is no editor.
  TGraphicForm* graphicWindow() {
    // Looked up anew each time, because closing the editor makes a pointer from before the toggle
    // useless.
    auto* editor = As<TTechnology>(FindEditor(tool));
    return editor ? As<TGraphicForm>(editor->GetToolByName("GW")) : nullptr;
  }
  TMainForm* form = nullptr;
};

TEST_F(HostedEditor, TheTaskBarsFloatAndTheOtherGroupsStayDocked) {
  toggle();
  TGraphicForm* gw = graphicWindow();
  ASSERT_NE(gw, nullptr);
  EXPECT_EQ(gw->GetForm()->Window()->GetHost(), form->Window());
  const struct {
    TExtendedToolGroup* group;
    // The expected corners: the task bar at 100,200 and the task-tool bar 100 to its right. Both
    // groups have no tools here, yet their bars must still have a size.
    int32_t left, top;
  } places[] = {{gw->GetTasks(), 100, 200}, {gw->GetTaskTools(), 200, 200}};
  for (const auto& place : places) {
    TGuiControl* bar = place.group->GetToolBar();
    EXPECT_TRUE(bar->GetFloating());
    EXPECT_EQ(bar->GetLeft(), place.left);
    EXPECT_EQ(bar->GetTop(), place.top);
    EXPECT_GT(bar->GetWidth(), 0);
    EXPECT_GT(bar->GetHeight(), 0);
  }
  auto* edit = As<TExtendedToolGroup>(gw->GetToolByName("EDIT"));
  EXPECT_FALSE(edit->GetToolBar()->GetFloating());
  EXPECT_FALSE(gw->GetForm()->LeftBar->GetVisible());
  // The hosted window's menu bar shows the main window's menu; after closing, that menu is back on
  // the main form's own bar.
  EXPECT_EQ(gw->GetForm()->MenuBar1->GetMenu(), form->MainMenu1);
}

TEST_F(HostedEditor, OneHundredSeventeenTwiceOpensAndClosesAndTheMainWindowGetsItsLayoutBack) {
  // Made visible explicitly, so that its hiding and its return are both real changes.
  form->ControlBar1->SetVisible(true);
  // The second round opens the editor from the state left by the first closing, which would reveal
  // anything not put back.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    toggle();
    TGraphicForm* gw = graphicWindow();
    ASSERT_NE(gw, nullptr);
    EXPECT_TRUE(gw->GetTasks()->GetToolBar()->GetFloating());
    EXPECT_FALSE(form->ControlBar1->GetVisible());
    EXPECT_TRUE(form->Action("a_GraphicEditor")->GetChecked());
    EXPECT_TRUE(tool->Options()->FEditorOn);

    toggle();
    EXPECT_EQ(FindEditor(tool), nullptr);
    EXPECT_TRUE(form->ControlBar1->GetVisible());
    EXPECT_EQ(form->MenuBar->GetMenu(), form->MainMenu1);
    EXPECT_FALSE(form->Action("a_GraphicEditor")->GetChecked());
    EXPECT_FALSE(tool->Options()->FEditorOn);
  }
}

} // namespace
} // namespace kuv::test
