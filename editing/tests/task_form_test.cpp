// The task models and the message group.
#include "editing/task_form.h"

#include "editing/editor_window.h"
#include "editing/graphic_form.h"
#include "editing/register_classes.h"
#include "editing/tests/editor_harness.h"
#include "model/loading_scope.h"
#include "model/messages.h"
#include "model/meta_models.h"
#include "model/stored_scripts.h"
#include "model/typed_values.h"
#include "platform/gui/gui_tool_bars.h"
#include "shell/options.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace kuv::test {
namespace {

// Records the messages it sees; marks them handled when asked to.
class TTaskGroupProbe : public TOwnerEntity {
  KUV_CLASS(TTaskGroupProbe)
public:
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    Seen.push_back(message->GetMessage());
    if (Handles) handled = true;
  }
  std::vector<int32_t> Seen;
  bool Handles = false;
};
KUV_IMPLEMENT_CLASS(TTaskGroupProbe, TOwnerEntity, "tests") {}

TEST(TaskModels, TasksListIsMadeOnceAndTheActualModelIsATaskModel) {
  RegisterEditingClasses();
  TTaskModel model;
  TStringListElement* tasks = model.GetTasks();
  ASSERT_NE(tasks, nullptr);
  EXPECT_EQ(tasks->GetName(), "TASKS");
  EXPECT_EQ(model.GetTasks(), tasks);
  EXPECT_EQ(model.Count(), 1);

  TTaskModelEntity entity;
  entity.SetNewClassName("TTaskModel");
  ASSERT_NE(entity.GetActualTaskModel(), nullptr);
  EXPECT_NE(entity.GetActualTaskModel()->GetTasks(), nullptr);
}

TEST(TaskModels, AGroupNeverHandsAMessageBackAndStopsWhenHandled) {
  TGroup group;
  auto* first = new TTaskGroupProbe;
  auto* second = new TTaskGroupProbe;
  group.AddElement(first);
  group.AddElement(second);
  // From the first child: only the second sees it.
  TNelpaMessage* message = TNelpaMessage::CreateAll(7, first, &group, nullptr, false);
  bool handled = false;
  group.HandleMessage(message, handled);
  EXPECT_TRUE(first->Seen.empty());
  EXPECT_EQ(second->Seen, std::vector<int32_t>{7});
  // The first marks it handled: the second does not see it.
  first->Handles = true;
  TNelpaMessage* other = TNelpaMessage::CreateAll(9, nullptr, &group, nullptr, false);
  handled = false;
  group.HandleMessage(other, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(first->Seen, std::vector<int32_t>{9});
  EXPECT_EQ(second->Seen, std::vector<int32_t>{7});
  delete message;
  delete other;
}

// The map window with a task bar and a task window among its tools: the
// task window offers "SET1" (tasks T1, T2), "SET2" (built only when chosen,
// task T3) and "PROBESET" (an interactive tool that logs its activation).
class TaskWindow : public EditorHarness {
protected:
  void extendModel(TToolModel* gw) override {
    addModel(gw, "TASKS", "TExtendedToolGroup");
    addModel(gw, "TASKTOOLS", "TExtendedToolGroup");
    TToolModel* window = addModel(gw, "TASKWINDOW", "TTaskForm");
    TToolModel* set1 = addModel(window, "SET1", "TTechnology", "První", "První sada");
    set1->SetImageIndex(3);
    addModel(set1, "T1", "TTechnology", "Úloha 1");
    addModel(set1, "T2", "TTechnology", "Úloha 2");
    TToolModel* set2 = addModel(window, "SET2", "TTechnology", "Druhá");
    set2->SetDynamicTool(true);
    addModel(set2, "T3", "TTechnology", "Úloha 3");
    addModel(window, "PROBESET", "TProbeTool", "Sonda");
  }
  TTaskForm* taskWindow() { return As<TTaskForm>(gw->GetToolByName("TASKWINDOW")); }
  TTool* set(const char* name) { return taskWindow()->GetToolByName(name); }
  TToolAction* action(const char* name) {
    for (TNelpaAction* a : taskWindow()->GetForm()->ActionList())
      if (auto* toolAction = dynamic_cast<TToolAction*>(a);
          toolAction && toolAction->GetTool() == set(name))
        return toolAction;
    return nullptr;
  }
  void choose(const char* name) {
    ASSERT_NE(action(name), nullptr) << name;
    action(name)->Execute();
    runUntilIdle();
  }
  std::vector<std::string> taskCaptions() {
    std::vector<std::string> captions;
    for (TNelpaAction* a : gw->GetTasks()->GetActionList()) captions.push_back(a->GetCaption());
    return captions;
  }
  int externalTaskMessages() {
    return static_cast<int>(
        std::count(spy->Seen.begin(), spy->Seen.end(), tm_ExternalTaskSelected));
  }
};

TEST_F(TaskWindow, ButtonsComeFromTheModelAndNoneStartsChecked) {
  TTaskForm* window = taskWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_NE(window->GetForm()->ToolBar(), nullptr);
  EXPECT_EQ(window->GetForm()->ToolBar()->ButtonCount(), 3);
  EXPECT_EQ(window->GetActualAction(), nullptr);
  for (const char* name : {"SET1", "SET2", "PROBESET"}) EXPECT_FALSE(action(name)->GetChecked());
  EXPECT_EQ(action("SET1")->GetCaption(), "První");
  EXPECT_EQ(action("SET1")->GetHint(), "První sada");
  EXPECT_EQ(action("SET1")->GetImageIndex(), 3);
  EXPECT_TRUE(As<TTechnology>(set("SET2"))->NoTools())
      << "a dynamic set makes its tasks only when chosen";
  // By name: the actual action is the set's, named after its tool.
  window->SetFindActionName("action_set2");
  EXPECT_EQ(window->GetActualCaption(), "Action_SET2");
  EXPECT_EQ(window->GetActualTool(), set("SET2"));
  window->SetFindActionName("nothing");
  EXPECT_EQ(window->GetActualTool(), nullptr);
}

TEST_F(TaskWindow, ChoosingASetRebuildsTheTaskBarOfTheMapWindow) {
  choose("SET1");
  EXPECT_EQ(taskCaptions(), (std::vector<std::string>{"Úloha 1", "Úloha 2"}));
  EXPECT_EQ(externalTaskMessages(), 1);
  EXPECT_TRUE(action("SET1")->GetChecked());

  choose("SET2");
  EXPECT_EQ(taskCaptions(), (std::vector<std::string>{"Úloha 3"})) << "built when chosen";
  EXPECT_FALSE(action("SET1")->GetChecked());
  EXPECT_TRUE(action("SET2")->GetChecked());
  EXPECT_EQ(taskWindow()->GetActiveTool(), set("SET2"));

  // The checked button again: nothing is posted and it stays checked.
  choose("SET2");
  EXPECT_EQ(externalTaskMessages(), 2);
  EXPECT_TRUE(action("SET2")->GetChecked());
  EXPECT_EQ(taskCaptions(), (std::vector<std::string>{"Úloha 3"}));

  // Leaving the dynamic set dismantles its tasks.
  choose("SET1");
  EXPECT_TRUE(As<TTechnology>(set("SET2"))->NoTools());
  EXPECT_EQ(taskCaptions(), (std::vector<std::string>{"Úloha 1", "Úloha 2"}));
  EXPECT_EQ(externalTaskMessages(), 3);
}

TEST_F(TaskWindow, AnInteractiveSetIsActivatedAndDeactivatedWithItsButton) {
  auto* probe = As<TProbeTool>(set("PROBESET"));
  ASSERT_NE(probe, nullptr);
  choose("PROBESET");
  choose("SET1");
  std::vector<std::string> events;
  for (const std::string& entry : probe->Log)
    if (entry.rfind("msg ", 0) != 0) events.push_back(entry);
  EXPECT_EQ(events, (std::vector<std::string>{"activate", "deactivate"}));
  EXPECT_EQ(taskWindow()->GetActiveTool(), set("SET1"));
}

// The script buttons of the task bar and of the task window: a script that
// a load gave runs only from the script folder; any other runs nothing and
// is named in the protocol once. A script set by code runs from anywhere.
TEST_F(TaskWindow, ScriptButtonsRunAScriptThatALoadGaveOnlyFromTheTrustedFolders) {
  tool->Options()->FScriptDirectory = "skripty";
  for (const char* dir : {"skripty", "jinde"}) std::filesystem::create_directories(folder / dir);
  using TActions = std::function<std::vector<TNelpaAction*>()>;
  const std::pair<TTool*, TActions> holders[] = {
      {gw->GetTasks(), [this] { return gw->GetTasks()->GetActionList(); }},
      {taskWindow(), [this] { return taskWindow()->GetForm()->ActionList(); }}};
  const struct {
    const char* folder;
    bool loaded;
    int runs;
  } cases[] = {{"skripty", true, 2}, {"jinde", true, 0}, {"jinde", false, 2}};
  int n = 0;
  for (const auto& [holder, actions] : holders)
    for (const auto& c : cases) {
      const std::string mark = "Script" + std::to_string(++n);
      const std::string script = markerScript(std::string(c.folder) + "/" + mark + ".pex", mark);
      SCOPED_TRACE(holder->GetName() + " " + script);
      holder->SetPropertyStringByName("NewScriptAction", "");
      {
        std::optional<TLoadScope> loading;
        if (c.loaded) loading.emplace();
        holder->SetPropertyStringByName("ActualScript", script);
      }
      auto* action = dynamic_cast<TScriptAction*>(actions().back());
      ASSERT_NE(action, nullptr);
      EXPECT_EQ(action->GetScript(), script);
      action->Execute();
      action->Execute();
      runUntilIdle();
      EXPECT_EQ(marks(mark), c.runs);
      const std::vector<std::string> lines = protocol();
      EXPECT_EQ(std::count(lines.begin(), lines.end(), RefusedScriptText(script)), c.runs ? 0 : 1);
    }
}

} // namespace
} // namespace kuv::test
