// The map window hosted in the main window by message 117: its task bars float, its side bars hide.
#include "shell/editor_hosting.h"

#include "drawing/nelpa_form.h"
#include "editing/editor_window.h"
#include "editing/graphic_form.h"
#include "editing/register_classes.h"
#include "model/meta_models.h"
#include "platform/gui/gui_tool_bars.h"
#include "shell/main_form.h"
#include "shell/tests/gui_test_support.h"

namespace kuv::test {
namespace {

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
    for (const char* group : {"TASKS", "TASKTOOLS", "EDIT"}) {
      gw->SetNewToolName(group);
      gw->GetLastTool()->SetElementClassName("TExtendedToolGroup");
    }
    World()->GetSystemRegister()->AddElement(model);
  }
  void TearDown() override {
    delete form;
    WindowTest::TearDown();
  }
  TMainForm* form = nullptr;
};

TEST_F(HostedEditor, TheTaskBarsFloatAndTheOtherGroupsStayDocked) {
  TNelpaMessage* message = nullptr;
  bool handled = false;
  On_tm_Editor(tool, message, handled);
  deliverAll();
  auto* editor = As<TTechnology>(FindEditor(tool));
  ASSERT_NE(editor, nullptr);
  auto* gw = As<TGraphicForm>(editor->GetToolByName("GW"));
  ASSERT_NE(gw, nullptr);
  EXPECT_EQ(gw->GetForm()->Window()->GetHost(), form->Window());
  EXPECT_TRUE(gw->GetTasks()->GetToolBar()->GetFloating());
  EXPECT_TRUE(gw->GetTaskTools()->GetToolBar()->GetFloating());
  auto* edit = As<TExtendedToolGroup>(gw->GetToolByName("EDIT"));
  EXPECT_FALSE(edit->GetToolBar()->GetFloating());
  EXPECT_FALSE(gw->GetForm()->LeftBar->GetVisible());
  EXPECT_EQ(gw->GetForm()->MenuBar1->GetMenu(), form->MainMenu1);
}

} // namespace
} // namespace kuv::test
