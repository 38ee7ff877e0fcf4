// A script builds a window of lists, a tree and a report over an entity; the user chooses; a
// second script reads the choices back. Offscreen.
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/gui/gui_tree_controls.h"
#include "shell/element_tree_view.h"
#include "shell/form_tool.h"
#include "shell/script_controls.h"
#include "shell/tests/gui_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace kuv {
namespace {

// Two scripts and the test meet in the object model: the start script puts its controls into the
// entity UI and empty results into Answers, the test makes the user's choices on the controls, and
// the button's script copies them into Answers. control() and answer() look the elements up there
// by name.
class ScriptBuiltFormTest : public test::WindowTest {
protected:
  // The element at that path of the object model's "UI" entity.
  template <class T> T* control(const std::string& name) {
    // A missing UI entity, a missing control and a control of another class all end as nullptr, so
    // the test needs just one check before it uses them.
    auto* ui = As<TEntity>(World()->GetObjectModel()->FindElementName("UI"));
    return ui ? As<T>(ui->FindElementName(name)) : nullptr;
  }
  std::string answer(const std::string& name) {
    auto* answers = As<TEntity>(World()->GetObjectModel()->FindElementName("Answers"));
    TElement* e = answers ? answers->FindElementName(name) : nullptr;
    return e ? e->GetPropertyStringByName("Value") : "<none>";
  }
};

TEST_F(ScriptBuiltFormTest, AStartScriptBuildsAFormAndAnotherReadsTheChoicesBack) {
  // The full path is needed early because the start script text below takes it in as the button's
  // OnClickScript.
  const std::string read = (folder / "read.pex").string();
  // With UI as the active element, the bare names such as Seznam mean the controls held there; the
  // answers are addressed from WORLD instead.
  writeFile("read.pex", "ACTIVEELEMENT = WORLD.ObjectModel.UI\r\n"
                        "WORLD.ObjectModel.Answers.List.Value = Seznam.SelectedElement.Name\r\n"
                        "WORLD.ObjectModel.Answers.Checked.Value = Zaskrtnute.CheckedString\r\n"
                        "WORLD.ObjectModel.Answers.Combo.Value = Vyber.SelectedElement.Name\r\n"
                        "WORLD.ObjectModel.Answers.Tree.Value = Strom.SelectedPath\r\n"
                        "WORLD.ObjectModel.Answers.Report.Value = Prehled.ChangedElement.Name\r\n");
  // Each control is handed over twice: ToolToAdd puts it on the form, and NextElement puts it into
  // UI, where control() and the second script find it. Stands and its children are created first
  // because the controls take them as Input.
  writeFile("start.pex", "ACTIVEELEMENT = WORLD.ObjectModel\r\n"
                         "CREATEELEMENT(TOwnerEntity, Stands)\r\n"
                         "Stands.CREATEELEMENT(TOwnerEntity, Smrk)\r\n"
                         "Stands.CREATEELEMENT(TOwnerEntity, Buk)\r\n"
                         "Stands.CREATEELEMENT(TOwnerEntity, Dub)\r\n"
                         "Stands.Dub.CREATEELEMENT(TOwnerEntity, Dub1)\r\n"
                         "CREATEELEMENT(TOwnerEntity, Answers)\r\n"
                         "Answers.CREATEELEMENT(TStringElement, List)\r\n"
                         "Answers.CREATEELEMENT(TStringElement, Checked)\r\n"
                         "Answers.CREATEELEMENT(TStringElement, Combo)\r\n"
                         "Answers.CREATEELEMENT(TStringElement, Tree)\r\n"
                         "Answers.CREATEELEMENT(TStringElement, Report)\r\n"
                         "CREATEELEMENT(TOwnerEntity, UI)\r\n"
                         "F:TFormTool = CREATE(TFormTool, Choice)\r\n"
                         "F.Caption = 'Výběr porostů'\r\n"
                         "WORLD.MainTool.ToolToAdd = F\r\n"
                         "L:TNelpa_ListBox = CREATE(TNelpa_ListBox, Seznam)\r\n"
                         "F.ToolToAdd = L\r\n"
                         "UI.NextElement = L\r\n"
                         "L.Input = Stands\r\n"
                         "C:TNelpa_CheckListBox = CREATE(TNelpa_CheckListBox, Zaskrtnute)\r\n"
                         "F.ToolToAdd = C\r\n"
                         "UI.NextElement = C\r\n"
                         "C.Top = 100\r\n"
                         "C.Input = Stands\r\n"
                         "K:TNelpa_ComboBox = CREATE(TNelpa_ComboBox, Vyber)\r\n"
                         "F.ToolToAdd = K\r\n"
                         "UI.NextElement = K\r\n"
                         "K.Input = Stands\r\n"
                         "T:TNelpa_TreeView = CREATE(TNelpa_TreeView, Strom)\r\n"
                         "F.ToolToAdd = T\r\n"
                         "UI.NextElement = T\r\n"
                         "T.Input = Stands\r\n"
                         "V:TNelpa_ListView = CREATE(TNelpa_ListView, Prehled)\r\n"
                         "F.ToolToAdd = V\r\n"
                         "UI.NextElement = V\r\n"
                         "V.ViewStyle = 'vsReport'\r\n"
                         "V.CheckBoxes = 'TRUE'\r\n"
                         "V.Input = Stands\r\n"
                         "B:TNelpa_Button = CREATE(TNelpa_Button, Hotovo)\r\n"
                         "F.ToolToAdd = B\r\n"
                         "UI.NextElement = B\r\n"
                         "B.Caption = 'Hotovo'\r\n"
                         "B.OnClickScript = '" +
                             read +
                             "'\r\n"
                             "F.Visible = 'TRUE'\r\n");
  // The lookups come after the delivery, once the script and whatever it posted have been handled.
  tool->SetExecuteScript((folder / "start.pex").string());
  deliverAll();

  auto* list = control<TNelpa_ListBox>("Seznam");
  auto* checks = control<TNelpa_CheckListBox>("Zaskrtnute");
  auto* combo = control<TNelpa_ComboBox>("Vyber");
  auto* tree = control<TNelpa_TreeView>("Strom");
  auto* report = control<TNelpa_ListView>("Prehled");
  auto* button = control<TNelpa_Button>("Hotovo");
  ASSERT_TRUE(list && checks && combo && tree && report && button)
      << ::testing::PrintToString(shown());
  ASSERT_NE(list->GetParent(), nullptr);
  auto* form = As<TFormTool>(tool->GetTools()->FindElementName("Choice"));
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->GetVisible());
  // Smrk, Buk and Dub; Dub1 lies one level deeper and is no item of the list.
  EXPECT_EQ(list->GetListBox()->Count(), 3);

  // The user's choices.
  list->GetListBox()->ClickItem(1);
  // Items 0 and 2 are Smrk and Dub, which the second script must read back as "Smrk,Dub".
  checks->GetChListBox()->ToggleItem(0);
  checks->GetChListBox()->ToggleItem(2);
  combo->GetComboBox()->ChooseItem(2);
  TGuiTreeView* nodes = tree->GetTreeView();
  // Root 0 is Stands itself, its child 2 is Dub, and child 0 of that is Dub1, hence the path
  // "Stands.Dub.Dub1". The nodes are expanded from the top down before the innermost one is
  // selected.
  nodes->Expand(nodes->Root(0));
  nodes->Expand(nodes->Child(nodes->Root(0), 2));
  nodes->Select(nodes->Child(nodes->Child(nodes->Root(0), 2), 0));
  EXPECT_TRUE(report->GetCheckBoxes());
  // Row 1 is Buk; toggling its check box makes it the changed element that the script reads.
  report->GetListView()->ToggleItem(1);
  EXPECT_NE(report->GetChangedElement(), nullptr);
  // The click only posts the second script, so the answers are filled by the delivery that
  // follows, not by the click itself.
  ClickControl(*button->GetButton());
  deliverAll();

  EXPECT_EQ(answer("List"), "Buk");
  EXPECT_EQ(answer("Checked"), "Smrk,Dub");
  EXPECT_EQ(answer("Combo"), "Dub");
  EXPECT_EQ(answer("Tree"), "Stands.Dub.Dub1");
  EXPECT_EQ(answer("Report"), "Buk");
  // Neither script may have brought up a message on the way, even if all the answers are right.
  EXPECT_TRUE(shown().empty()) << ::testing::PrintToString(shown());
}

} // namespace
} // namespace kuv
