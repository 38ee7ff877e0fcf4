// The editor window: routing to monitors and the active tool, tool selection with flash pairs,
// command tools, refused deactivation, task sets in the menu, shortcut scripts, failing handlers.
#include "editing/editor_window.h"

#include "drawing/input_events.h"
#include "editing/graphic_form.h"
#include "editing/tests/editor_harness.h"
#include "model/meta_models.h"
#include "model/typed_values.h"
#include "platform/graphics/bitmap.h"
#include "platform/gui/gui_tool_bars.h"
#include "platform/gui/gui_view_controls.h"
#include "platform/gui/key_codes.h"
#include "script/command_line.h"

#include <algorithm>
#include <filesystem>

namespace kuv::test {
namespace {

bool contains(const std::vector<int32_t>& seen, int32_t number) {
  return std::find(seen.begin(), seen.end(), number) != seen.end();
}

class EditorWindow : public EditorHarness {
protected:
  // Three inherited tools, OTHER and two separators make six buttons but only four tools. "|"
  // becomes a divider at position 4 and "." a separator at position 5.
  std::vector<THarnessTool> groupTools() override {
    auto tools = EditorHarness::groupTools();
    tools.push_back({"OTHER", "TProbeTool", "Jiný", "Jiný nástroj"});
    tools.push_back({"|", "", "", ""});
    tools.push_back({".", "", "", ""});
    return tools;
  }

  TProbeTool* probe(const char* name) { return As<TProbeTool>(editTool(name)); }
  TNelpaAction* action(const char* name) { return editGroup()->FindActionByTool(editTool(name)); }
  // Uses the action without a check, so the name must be that of a tool in the group EDIT.
  bool checked(const char* name) { return action(name)->GetChecked(); }
  // What happened to the tool, without the messages it got.
  std::vector<std::string> events(TProbeTool* tool) {
    // Keeps activation and flash entries only. Searching backwards from position 0 makes rfind a
    // test for the prefix "msg ".
    std::vector<std::string> list;
    for (const std::string& entry : tool->Log)
      if (entry.rfind("msg ", 0) != 0) list.push_back(entry);
    return list;
  }
  int count(const std::vector<std::string>& log, const char* entry) {
    return static_cast<int>(std::count(log.begin(), log.end(), entry));
  }
};

TEST_F(EditorWindow, BuildsTheGroupsMonitorsAndButtonsFromTheModel) {
  ASSERT_NE(editGroup(), nullptr);
  // Building the editor selects nothing; the tests that need an active tool have to select one.
  EXPECT_EQ(gw->GetActiveTool(), nullptr);
  ASSERT_NE(spy, nullptr);
  EXPECT_NE(frameSelectors, nullptr);
  TGuiToolBar* bar = editGroup()->GetToolBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->ButtonCount(), 6);
  EXPECT_EQ(bar->Button(0).Action.Get(), action("PROBE"));
  EXPECT_EQ(bar->Button(4).Kind, TGuiToolBar::TButtonKind::Divider);
  EXPECT_EQ(bar->Button(5).Kind, TGuiToolBar::TButtonKind::Separator);
  EXPECT_EQ(editGroup()->GetTools()->Count(), 4) << "separators make no tools";
  EXPECT_EQ(editGroup()->GetActionList().size(), 4u);
  EXPECT_EQ(action("PROBE")->GetCaption(), "Sonda");
  EXPECT_EQ(action("PROBE")->GetHint(), "Zkušební nástroj");
  EXPECT_EQ(editGroup()->GetActualCaption(), ""); // the action's name, not its caption
}

// Each row: the message, whether the active tool marks input handled;
// what the monitor and the tool see, and whether the window's own wheel
// zoom ran.
TEST_F(EditorWindow, RoutesEveryMessageToMonitorsAndTheActiveToolExceptReviewAndCursor) {
  // Without an active tool there would be nothing to route to beyond the monitors.
  select(editTool("PROBE"));
  TProbeTool* tool = probe("PROBE");
  ASSERT_EQ(gw->GetActiveTool(), tool);
  // A Review never reaches the tool by the routing; the tool gets the one
  // that the window sends it after redrawing.
  struct Row {
    int32_t number;
    bool toolHandles;
    // How often the tool gets the message: a cursor message stops at the monitors, hence 0, while
    // the single review is the one sent after the redraw.
    int toolSees;
  } rows[] = {{tm_Keydown, false, 1},      {tm_MouseDown, true, 1}, {tm_MouseWheelDown, true, 1},
              {tm_MouseWheelUp, false, 1}, {tm_Review, false, 1},   {tm_Cursor, false, 0},
              {tm_DragOver, false, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.number);
    tool->Handled = row.toolHandles;
    // Both logs are emptied for each row, so that neither the selection nor an earlier row counts.
    tool->Log.clear();
    spy->Seen.clear();
    const double before = scale();
    // The message kinds need different carriers: key, cursor and mouse events have their own
    // classes, and a review is a plain message without a value.
    if (row.number == tm_Keydown)
      gw->PostKeyEvent(tm_Keydown, gw, 'A', 0);
    else if (row.number == tm_Cursor)
      TNelpaCursorEvent::CreateAll(tm_Cursor, gw, gw, 0)->Post();
    else if (row.number == tm_Review)
      gw->PostMsg(tm_Review, gw, nullptr, false);
    else
      gw->PostMouseEvent(row.number, gw, 0, 0, 200, 150, true);
    runUntilIdle();
    EXPECT_TRUE(contains(spy->Seen, row.number));
    EXPECT_EQ(tool->Count(row.number), row.toolSees);
    if (row.number == tm_MouseWheelDown || row.number == tm_MouseWheelUp) {
      // The tool gets the first say: the wheel-down row is handled by it and leaves the scale
      // alone, the wheel-up row is not and changes it.
      EXPECT_EQ(scale() != before, !row.toolHandles) << "the window zooms only unhandled";
    }
  }
}

TEST_F(EditorWindow, AButtonsContextPopupShowsItsHint) {
  // Button 1 is VIEW, the second tool of the group, and its hint comes from the Comment of its
  // model.
  editGroup()->GetToolBar()->PopupButton(1, 5, 5);
  ASSERT_FALSE(ui.Texts().empty());
  EXPECT_EQ(ui.Texts().back(), "Hint: Pohled");
}

TEST_F(EditorWindow, ANewGroupGetsItsBarAndANameInUseIsRefused) {
  // The refusal is reported as a message to the main tool, so the queue has to run before the
  // protocol is read.
  gw->SetNewGroupName("EDIT");
  runUntilIdle();
  EXPECT_EQ(protocol().back(), "Group named EDIT already exists !");
  const int before = gw->GetTools()->Count();
  gw->SetNewGroupName("MORE");
  auto* group = As<TExtendedToolGroup>(gw->GetToolByName("MORE"));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(gw->GetTools()->Count(), before + 1);
  EXPECT_NE(group->GetToolBar(), nullptr);
  // The bar's name is derived from the group's: "tb_" and then MORE.
  EXPECT_EQ(group->GetToolBar()->GetName(), "tb_MORE");
}

TEST_F(EditorWindow, AToolActionAsksForItsToolAndWithDirectExecuteRunsIt) {
  auto* command = As<TProbeCommand>(editTool("CMD"));
  auto* toolAction = dynamic_cast<TToolAction*>(action("CMD"));
  ASSERT_NE(toolAction, nullptr);
  spy->Seen.clear();
  toolAction->SetDirectExecute(true);
  toolAction->Execute();
  // Checked before the queue runs: this run happens inside Execute, and the posted selection has
  // not been delivered yet.
  EXPECT_EQ(command->Runs, 1) << "run directly";
  runUntilIdle();
  EXPECT_EQ(std::count(spy->Seen.begin(), spy->Seen.end(), tm_ToolSelected), 1);
  EXPECT_EQ(command->Runs, 2) << "and once more as a selected command";
  // The action passes the setting on to its tool, which is why it is read back from the command.
  toolAction->SetCLient(true);
  EXPECT_TRUE(command->GetClient());
}

// The second selection must not appear as a deactivate followed by an activate, since that would
// drop the state of a tool in the middle of its work.
TEST_F(EditorWindow, ClickingTheActiveToolChangesNothing) {
  select(editTool("PROBE"));
  select(editTool("PROBE"));
  EXPECT_EQ(count(probe("PROBE")->Log, "activate"), 1);
  EXPECT_EQ(count(probe("PROBE")->Log, "deactivate"), 0);
  EXPECT_TRUE(checked("PROBE"));
  EXPECT_EQ(gw->GetActiveTool(), editTool("PROBE"));
}

TEST_F(EditorWindow, ACommandToolRunsOnceWithItsButtonCheckedAndKeepsTheActiveTool) {
  select(editTool("PROBE"));
  auto* command = As<TProbeCommand>(editTool("CMD"));
  // Asked from inside DoIt, the only moment at which the command's button is checked; after the
  // run the mark is gone and PROBE still has its own.
  command->ButtonChecked = [this] { return checked("CMD"); };
  select(command);
  EXPECT_EQ(command->Runs, 1);
  EXPECT_EQ(command->CheckedDuringRun, std::vector<bool>{true});
  EXPECT_FALSE(checked("CMD"));
  EXPECT_TRUE(checked("PROBE"));
  EXPECT_EQ(gw->GetActiveTool(), editTool("PROBE"));
  EXPECT_EQ(count(probe("PROBE")->Log, "deactivate"), 0);
}

TEST_F(EditorWindow, FlashInFlashBackAndFlashSwitch) {
  TProbeTool* editor = probe("PROBE");
  TProbeTool* view = probe("VIEW");
  TProbeTool* other = probe("OTHER");
  // A flash needs both settings: the running tool allows one and the newly selected tool can be
  // one. OTHER only allows it, so selecting OTHER replaces the running tools instead of flashing
  // over them.
  editor->SetAllowFlash(true);
  view->SetCanBeFlash(true);
  other->SetAllowFlash(true);
  select(editor);
  editor->Log.clear();

  // Flash in: the view runs over the editor, which is suspended, not deactivated.
  select(view);
  EXPECT_EQ(events(editor), std::vector<std::string>{"start flash"});
  EXPECT_EQ(count(view->Log, "activate"), 1);
  EXPECT_EQ(gw->GetActiveTool(), view);
  // The pair is linked both ways. The suspended tool knows what runs over it, and the flash tool
  // knows where to return; both links are cleared on the way back.
  EXPECT_EQ(editor->GetFlashTool(), view);
  EXPECT_EQ(view->GetFlashTool(), editor);
  // The hint of the flash tool followed by " > F"; after the return the text is the editor's own
  // hint again.
  EXPECT_EQ(gw->GetText(), "Pohled > F");
  EXPECT_TRUE(editor->GetActive());

  // Flash back: the editor only resumes.
  editor->Log.clear();
  view->Log.clear();
  select(editor);
  EXPECT_EQ(events(editor), std::vector<std::string>{"end flash"});
  EXPECT_EQ(events(view), std::vector<std::string>{"deactivate"});
  EXPECT_EQ(editor->GetFlashTool(), nullptr);
  EXPECT_EQ(view->GetFlashTool(), nullptr);
  EXPECT_EQ(gw->GetText(), "Zkušební nástroj");

  // Flash switch: another tool replaces both.
  select(view);
  // The logs are emptied after the second flash in, so they show the switch alone. The suspended
  // editor gets its deactivation without an "end flash" before it.
  editor->Log.clear();
  view->Log.clear();
  select(other);
  EXPECT_EQ(events(editor), std::vector<std::string>{"deactivate"});
  EXPECT_EQ(events(view), std::vector<std::string>{"deactivate"});
  EXPECT_EQ(count(other->Log, "activate"), 1);
  EXPECT_EQ(gw->GetActiveTool(), other);
  EXPECT_EQ(gw->GetText(), "Jiný nástroj");
}

TEST_F(EditorWindow, ARefusedDeactivationChangesOnlyTheCheckMarks) {
  select(editTool("PROBE"));
  // Makes IsPossibleToDeactivate answer false, which the window has to ask before it calls any
  // method that changes either tool.
  probe("PROBE")->RefuseDeactivate = true;
  probe("PROBE")->Log.clear();
  select(editTool("VIEW"));
  EXPECT_EQ(gw->GetActiveTool(), editTool("PROBE"));
  // Neither tool notices the attempt: PROBE gets no deactivate and VIEW no activate. Only the
  // buttons may change, and they end as they began.
  EXPECT_TRUE(events(probe("PROBE")).empty());
  EXPECT_TRUE(events(probe("VIEW")).empty());
  EXPECT_TRUE(checked("PROBE"));
  EXPECT_FALSE(checked("VIEW"));
  EXPECT_EQ(gw->GetText(), "Zkušební nástroj");
}

TEST_F(EditorWindow, AToolOutsideEveryGroupIsNotSelected) {
  auto* stray = new TProbeTool;
  stray->SetName("STRAY");
  // Owned by the window but a member of no tool group, which is what makes the window refuse it.
  // The protocol names both the tool and the window.
  gw->AddElement(stray);
  select(stray);
  EXPECT_EQ(gw->GetActiveTool(), nullptr);
  EXPECT_TRUE(stray->Log.empty());
  EXPECT_EQ(protocol().back(), "Tool: STRAY is not component of GW");
}

TEST_F(EditorWindow, FrameToolsGetTheNamedOrTheActiveFrameSelector) {
  auto* parcels = new TFrameSelector;
  parcels->SetName("PARCELS");
  frameSelectors->AddTool(parcels);
  // Made active, so that PROBE, which names no frame, gets this one.
  frameSelectors->SetActiveTool(parcels);
  select(editTool("PROBE"));
  EXPECT_EQ(probe("PROBE")->GetFrameSelector(), parcels);

  // No selector has this name. The tool then gets none instead of the active one, and the window's
  // active selector is cleared too.
  probe("VIEW")->SetFrameName("FOREST");
  select(editTool("VIEW"));
  EXPECT_EQ(probe("VIEW")->GetFrameSelector(), nullptr);
  EXPECT_EQ(gw->GetActiveFrameSelector(), nullptr);

  // The name is matched without regard to case, and the selector is found although the step before
  // left none active.
  probe("OTHER")->SetFrameName("parcels");
  select(editTool("OTHER"));
  EXPECT_EQ(probe("OTHER")->GetFrameSelector(), parcels);
}

TEST_F(EditorWindow, AFailingMonitorOrToolEndsOnlyItsOwnHandlingAndIsReportedOnce) {
  select(editTool("PROBE"));
  struct Row {
    // Who throws in each round. With both throwing, the wheel message still reaches the tool, the
    // window still zooms and the protocol grows by two lines.
    bool monitorThrows, toolThrows;
  } rows[] = {{true, false}, {false, true}, {true, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.monitorThrows) + std::to_string(row.toolThrows));
    spy->ThrowOn = row.monitorThrows ? tm_MouseWheelDown : -1;
    // The probe throws before it could mark the message handled, so the zoom that belongs to
    // unhandled wheel messages has to follow. The value -1 matches no message and turns the
    // failure off.
    probe("PROBE")->ThrowOn = row.toolThrows ? tm_MouseWheelDown : -1;
    probe("PROBE")->Log.clear();
    const size_t reportsBefore = protocol().size();
    const double before = scale();
    wheel(false, 200, 150);
    EXPECT_EQ(probe("PROBE")->Count(tm_MouseWheelDown), 1) << "the tool still gets it";
    EXPECT_NE(scale(), before) << "the window still zooms";
    const size_t failures = (row.monitorThrows ? 1 : 0) + (row.toolThrows ? 1 : 0);
    EXPECT_EQ(protocol().size() - reportsBefore, failures);
  }
  spy->ThrowOn = -1;
  probe("PROBE")->ThrowOn = -1;
  const double before = scale();
  wheel(false, 200, 150);
  EXPECT_NE(scale(), before) << "the window stays usable";
}

class EditorTasks : public EditorHarness {
protected:
  // TASKS and TASKTOOLS start empty and are filled while the window runs. SET holds the tasks T1
  // to T3, each a technology with one probe tool named after it: PT1, PT2 and PT3.
  void extendModel(TToolModel* gw) override {
    addModel(gw, "TASKS", "TExtendedToolGroup");
    addModel(gw, "TASKTOOLS", "TExtendedToolGroup");
    TToolModel* set = addModel(gw, "SET", "TTechnology");
    for (const char* name : {"T1", "T2", "T3"}) {
      TToolModel* task = addModel(set, name, "TTechnology", std::string("Úloha ") + name);
      addModel(task, std::string("P") + name, "TProbeTool", "Nástroj", "");
    }
  }
  TTechnology* taskSet() { return As<TTechnology>(gw->GetToolByName("SET")); }
};

TEST_F(EditorTasks, ATaskSetFillsTheTaskBarAndTheMenuInReverseOrder) {
  // The set itself travels with the message. Only then do its tasks appear on the bar and in the
  // menu; building the editor does not show them.
  gw->PostMsg(tm_ExternalTaskSelected, gw, taskSet(), false);
  runUntilIdle();
  TExtendedToolGroup* tasks = gw->GetTasks();
  ASSERT_NE(tasks, nullptr);
  ASSERT_EQ(tasks->GetActionList().size(), 3u);
  TExtendedNELPA_Form* form = gw->GetExtForm();
  ASSERT_NE(form, nullptr);
  std::vector<std::string> menu;
  for (const TGuiMenu::TItem& item : form->MainMenu->Items(form->TasksMenu))
    menu.push_back(item.Action ? item.Action->GetCaption() : item.Caption);
  EXPECT_EQ(menu, (std::vector<std::string>{"Úloha T3", "Úloha T2", "Úloha T1"}));
  EXPECT_TRUE(GetGuiSubmenuVisible(*form->MainMenu, form->TasksMenu));

  // A task: its tools on the task-tool bar, the menu item named after it.
  gw->PostMsg(tm_ToolSelected, gw, taskSet()->GetToolByName("T2"), false);
  runUntilIdle();
  EXPECT_EQ(gw->GetActiveTask(), taskSet()->GetToolByName("T2"));
  ASSERT_NE(gw->GetTaskTools(), nullptr);
  ASSERT_FALSE(gw->GetTaskTools()->NoTools());
  EXPECT_EQ(gw->GetTaskTools()->GetTool(0)->GetName(), "PT2");
  EXPECT_EQ(form->MainMenu->GetCaption(form->TaskToolsMenu), "Úloha T2");

  // Another set empties both bars.
  gw->PostMsg(tm_ExternalTaskSelected, gw, nullptr, false);
  runUntilIdle();
  EXPECT_TRUE(tasks->GetActionList().empty());
  EXPECT_TRUE(gw->GetTaskTools()->NoTools());
  EXPECT_TRUE(form->MainMenu->Items(form->TasksMenu).empty());
  EXPECT_NE(taskSet()->GetToolByName("T2"), nullptr) << "the tasks stay with their set";
}

class EditorShortcuts : public EditorHarness {
protected:
  // Works on the models that the harness has already added, MONITORS and EDIT, and so depends on
  // extendModel being called after them. The shortcut belongs to the model and has to be there
  // before the action is made from it.
  void extendModel(TToolModel* gw) override {
    TToolModel* monitors = As<TToolModel>(gw->GetModelTools()->FindElementName("MONITORS"));
    addModel(monitors, "KEYS", "TNelpaShortCutScripts");
    auto* group = As<TToolModel>(gw->GetModelTools()->FindElementName("EDIT"));
    As<TToolModel>(group->GetModelTools()->FindElementName("VIEW"))->SetShortCut("F2");
  }
};

// The main window's keys reach the actions of the map window docked into it.
TEST_F(EditorShortcuts, AToolModelsShortcutSelectsItsToolInTheDockedWindow) {
  constexpr uint16_t vkF2 = 113;
  select(editTool("PROBE"));
  // A bare form plays the main window. The key is given to the host, not to the map window, and
  // has to find the action through the docking.
  TGuiForm host;
  gw->GetaForm()->Window()->DockInto(&host);
  EXPECT_TRUE(host.PreviewKey(vkF2, 0));
  runUntilIdle();
  EXPECT_EQ(gw->GetActiveTool(), editTool("VIEW"));
  // The host is local to this test while the map window lives on until TearDown, so the two must
  // be parted before the host goes out of scope.
  gw->GetaForm()->Window()->Undock();
}

// A script reaches the tools that the technologies built by their names.
TEST_F(EditorShortcuts, ScriptPathsNameTheToolsOfTheEditor) {
  // The path runs from the world over the main tool down to a tool in a group. The second line
  // renames PROBE, which shows through a later search under the new name.
  writeFile("paths.pex", "WORLD.MainTool.EDITOR.GW.MinScale = '250'\r\n"
                         "WORLD.MainTool.EDITOR.GW.EDIT.PROBE.Name = 'SONDA'\r\n");
  TCommandLine script;
  script.SetByDDE(true);
  script.SetFileName((folder / "paths.pex").string());
  script.DoIt();
  EXPECT_EQ(gw->GetMinScale(), 250);
  EXPECT_NE(editTool("SONDA"), nullptr);
}

TEST_F(EditorShortcuts, AShortcutRunsItsScriptAndTheKeyStillReachesTheTool) {
  auto* keys = As<TNelpaShortCutScripts>(gw->GetMonitors()->GetToolByName("KEYS"));
  ASSERT_NE(keys, nullptr);
  // The part before the bar is the shortcut, the rest its comment; the name reads back without the
  // bar.
  keys->SetNewShortCutScriptName("Ctrl+K | uloz");
  // The script belongs to the shortcut named last, so the name has to be set first.
  keys->SetActualScript(markerScript("keys.pex", "Shortcut"));
  EXPECT_EQ(keys->GetActualShortCutScript()->GetName(), "Ctrl+K uloz");
  select(editTool("PROBE"));
  key('K', kGuiCtrl);
  EXPECT_EQ(marks("Shortcut"), 1);
  // Running the script does not use the key up: the probe still gets the same keydown once.
  EXPECT_EQ(As<TProbeTool>(editTool("PROBE"))->Count(tm_Keydown), 1);
  key('K', 0);
  EXPECT_EQ(marks("Shortcut"), 1) << "another shift state is another shortcut";
}

TEST(ShortCutScript, NameSplitsIntoShortcutAndComment) {
  struct Row {
    const char* name;
    const char* shortCut;
    const char* comment;
    const char* answer;
  } rows[] = {{"Ctrl+S | ulož", "Ctrl+S", "ulož", "Ctrl+S ulož"},
              {"jen komentář", "", "jen komentář", " jen komentář"},
              {"F5|a|b", "F5", "a|b", "F5 a|b"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TNelpaShortCutScript script;
    script.SetName(row.name);
    EXPECT_EQ(script.GetShortCut(), row.shortCut);
    EXPECT_EQ(script.GetComment(), row.comment);
    EXPECT_EQ(script.GetName(), row.answer);
  }
  TNelpaShortCutScript script;
  script.SetShortCut("Shift+Ctrl+S");
  // Shift adds 0x2000 and Ctrl 0x4000 to the key code, so with 'S' (0x53) the value is 0x6053.
  EXPECT_EQ(script.GetShortCut_(), 0x6000 | 'S');
  EXPECT_EQ(script.GetRealShortCut(), "Shift+Ctrl+S");
}

} // namespace
} // namespace kuv::test

namespace kuv::test {
namespace {

// A group whose model lists a picture that exists, one that does not, and one by a path as
// scripts write it, against the root folder.
class EditorImages : public EditorHarness {
protected:
  // The files are written here because the group's list is loaded when the editor is built, which
  // follows directly.
  void extendModel(TToolModel* gw) override {
    TBitmap picture(16, 16);
    // One colour for the whole picture, so the transparent colour can be told whichever pixel it
    // is taken from.
    picture.Clear(0x00FF00);
    picture.SaveToFile((folder / "tool.bmp").string());
    std::filesystem::create_directories(folder / "KUV" / "Ikony");
    picture.SaveToFile((folder / "KUV" / "Ikony" / "tool.bmp").string());
    TToolModel* group = addModel(gw, "DRAW", "TExtendedToolGroup");
    group->SetNewImage((folder / "tool.bmp").string());
    group->SetNewImage((folder / "none.bmp").string());
    // Backslashes and a case unlike that of the file on disk: the path has to be resolved under
    // the root folder regardless of both.
    group->SetNewImage("KUV\\Ikony\\Tool.BMP");
    addModel(group, "PEN", "TProbeTool", "Pero", "Kreslí")->SetImageIndex(0);
    addModel(group, "RUBBER", "TProbeTool", "Guma", "Maže")->SetImageIndex(1);
  }
};

TEST_F(EditorImages, ButtonsTakeTheirImagesFromTheGroupsList) {
  auto* group = As<TExtendedToolGroup>(gw->GetToolByName("DRAW"));
  ASSERT_NE(group, nullptr);
  TGuiImageList* images = group->GetImageList();
  ASSERT_NE(images, nullptr);
  // The picture that does not exist still takes its place in the list. Otherwise the third would
  // move to index 1 and the image indexes in the tool models would point to the wrong pictures.
  ASSERT_EQ(images->Count(), 3);
  EXPECT_EQ(images->TransparentColor(0), 0x00FF00);
  // Entry 1 has no file behind it and reports this grey instead of the green of the saved
  // pictures.
  EXPECT_EQ(images->TransparentColor(1), 0x808080);
  EXPECT_EQ(images->TransparentColor(2), 0x00FF00) << "found under the root folder";
  TNelpaAction* pen = group->FindActionByTool(group->GetToolByName("PEN"));
  ASSERT_NE(pen, nullptr);
  EXPECT_EQ(pen->GetImageIndex(), 0);
  // RUBBER keeps index 1 even though that picture could not be loaded.
  EXPECT_EQ(group->FindActionByTool(group->GetToolByName("RUBBER"))->GetImageIndex(), 1);
}

} // namespace
} // namespace kuv::test
