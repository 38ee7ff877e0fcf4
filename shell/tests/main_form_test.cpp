// The main window offscreen: actions and their messages, keys, the close box, the ini section.
#include "shell/main_form.h"

#include "model/worlds.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_menus.h"
#include "platform/gui/gui_test_input.h"
#include "platform/ini_file.h"
#include "shell/tests/gui_test_support.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

// A main tool that records what reaches it: message number and data.
class TRecordingMainTool : public TMainTool {
  KUV_CLASS(TRecordingMainTool)
public:
  // Replaces the real handling: the message is noted and marked as handled, so none of the main
  // tool's own reactions, such as the quit question, take place. A message that carries no text is
  // recorded with an empty one.
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    auto* text = As<TNelpaTextMessage>(message);
    got.push_back({message->GetMessage(), message->GetData(), text ? text->GetText() : ""});
    handled = true;
  }
  // The defaulted comparison compares data by address, so an expected entry must name the very
  // same element, not an equal one.
  struct TGot {
    int32_t number;
    TElement* data;
    std::string text;
    bool operator==(const TGot&) const = default;
  };
  std::vector<TGot> got;
  bool timeToAutoSave = false;
  bool GetTimeToAutoSave() const { return timeToAutoSave; }
  void SetTimeToAutoSave(bool value) { timeToAutoSave = value; }
};
KUV_IMPLEMENT_CLASS(TRecordingMainTool, TMainTool, "tests") {
  using T = TRecordingMainTool;
  // Publishes the recorder's own flag under the property name TimeToAutoSave, so that a test can
  // see the form's timer set it.
  b.Boolean<&T::GetTimeToAutoSave, &T::SetTimeToAutoSave>("TimeToAutoSave");
}

class MainFormTest : public test::WindowTest {
protected:
  // The fixture offers two main tools: the inherited tool with its real behaviour, and the
  // recorder. Each test picks one by passing it to the form.
  void SetUp() override {
    WindowTest::SetUp();
    recorder = new TRecordingMainTool;
    World()->GetObjectModel()->AddElement(recorder);
  }

  // The form goes first, while the folder and the world set up by the base classes still exist,
  // because freeing it writes its ini section. Tests that made no form, or set it back to nullptr,
  // pass through here without effect.
  void TearDown() override {
    delete form;
    form = nullptr;
    WindowTest::TearDown();
  }

  // Named after the link "kuv" that WindowTest makes in the test's folder, since the program file
  // gives the ini file its name.
  std::string iniFile() { return (folder / "kuv.INI").string(); }

  TRecordingMainTool* recorder = nullptr;
  TMainForm* form = nullptr;
};

// Goes through the actions by name. World, tool and object model all post 39 and differ only in
// the element sent along, which is why the data is compared as well as the number.
TEST_F(MainFormTest, EachActionPostsItsMessageAndData) {
  form = new TMainForm(recorder);
  using TGot = TRecordingMainTool::TGot;
  TElement* world = World();
  TElement* objects = World()->GetObjectModel();
  struct Case {
    const char* action;
    TGot expected;
  } cases[] = {
      {"a_NewProject", {98, nullptr, ""}},
      {"a_OpenProject", {99, nullptr, ""}},
      {"a_SaveProject", {100, nullptr, ""}},
      {"a_SaveProjectAs", {101, nullptr, ""}},
      {"a_ArchiveProjectAs", {102, nullptr, ""}},
      {"a_Exit", {2, nullptr, ""}},
      {"a_GraphicEditor", {117, nullptr, ""}},
      {"a_PEX", {88, nullptr, ""}},
      {"a_WorldModel", {39, world, ""}},
      {"a_ToolModel", {39, recorder, ""}},
      {"a_ObjectModel", {39, objects, ""}},
      {"a_Options", {107, nullptr, ""}},
      {"a_ColorPalette", {122, nullptr, ""}},
      {"a_DataImport", {115, nullptr, ""}},
      {"a_DataExport", {116, nullptr, ""}},
      {"a_ProjectOptions", {108, nullptr, ""}},
      {"a_ProjectManager", {118, nullptr, ""}},
      {"a_About", {32, nullptr, ""}},
      {"a_Help", {31, nullptr, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    // Emptied for each action, so that the comparison below demands exactly one message, not
    // merely the right one among several.
    recorder->got.clear();
    TGuiAction* action = form->Action(c.action);
    ASSERT_NE(action, nullptr);
    action->SetEnabled(true); // some start disabled
    EXPECT_TRUE(action->Execute());
    // Execute only posts; the recorder gets the message when the queue is delivered.
    deliverAll();
    EXPECT_EQ(recorder->got, (std::vector<TGot>{c.expected}));
  }
}

TEST_F(MainFormTest, ActionsStartAsTheWindowDefinesThem) {
  form = new TMainForm(recorder);
  for (const char* name :
       {"a_SaveProject", "a_SaveProjectAs", "a_ArchiveProjectAs", "a_GraphicEditor"})
    EXPECT_FALSE(form->Action(name)->GetEnabled()) << name;
  EXPECT_TRUE(form->Action("a_NewProject")->GetEnabled());
  EXPECT_EQ(form->Action("a_PEX")->GetShortcut(), "Ctrl+E");
  EXPECT_EQ(form->Action("a_Help")->GetShortcut(), "F1");
  EXPECT_EQ(form->Action("a_WorldModel")->GetHint(), "Zobrazení struktury světa NELPAu");
  EXPECT_EQ(form->MainMenu1->GetCount(), 5);
  // The menu bar must show one button for each of the main menu's 5 entries.
  EXPECT_EQ(form->MenuBar->ButtonCount(), 5);
  // The hidden developer items exist but do not show.
  for (const char* caption : {"tst", "1", "2", "DEBUG"}) {
    ASSERT_NE(form->MenuItem(caption), nullptr) << caption;
    EXPECT_FALSE(form->MenuItem(caption)->GetVisible()) << caption;
  }
  EXPECT_EQ(form->OpenPEX.Title, "Vyberte skript pro Spuštění");
  EXPECT_EQ(form->SaveDialog.DefaultExt, ".NPR");
}

// Items are found by their full caption, including the "&" of "&Verze". The first two post 113
// with the script's path as text; "Další..." posts 118 without text, as a_ProjectManager does. The
// expected list also fixes the order of delivery.
TEST_F(MainFormTest, MenuItemsRunTheirScripts) {
  form = new TMainForm(recorder);
  using TGot = TRecordingMainTool::TGot;
  form->MenuItem("Dělení projektu")->Execute();
  form->MenuItem("&Verze")->Execute();
  form->MenuItem("Další...")->Execute();
  deliverAll();
  EXPECT_EQ(recorder->got, (std::vector<TGot>{{113, nullptr, "KUV\\Etc\\Div\\Deleni_Projektu.pex"},
                                              {113, nullptr, "KUV\\Etc\\Verze\\Verze_Info.pex"},
                                              {118, nullptr, ""}}));
}

TEST_F(MainFormTest, SilentPexPostsThePickedScriptOnly) {
  form = new TMainForm(recorder);
  // One answer for two calls: the first picks this file, the second finds no answer left and
  // counts as cancelled. Hence two file requests but one message.
  ui.FileAnswers.push_back({"/skripty/a.pex"});
  form->Action("a_SilentPex")->Execute();
  form->Action("a_SilentPex")->Execute(); // cancelled
  deliverAll();
  // Stops the test before the entries are indexed if the count is wrong.
  ASSERT_EQ(recorder->got.size(), 1u);
  EXPECT_EQ(recorder->got[0].number, 113);
  EXPECT_EQ(recorder->got[0].text, "/skripty/a.pex");
  ASSERT_EQ(ui.FileRequests.size(), 2u);
  EXPECT_EQ(ui.FileRequests[0].Filter, "Skripty NELPAu (*.PEX)|*.pex");
}

TEST_F(MainFormTest, PointingAtAnActionShowsItsHintInTheStatusLine) {
  form = new TMainForm(recorder);
  form->Action("a_ToolModel")->Hover();
  EXPECT_EQ(form->GetStatusText(), "Zobrazení struktury nástrojového modelu");
  EXPECT_EQ(Application().HintColor, 0x00FF00);
}

// Line and check mark must change together: both on at the start, both off after one run, and the
// mark on again after the second.
TEST_F(MainFormTest, StatusBarActionTogglesTheLineAndItsMark) {
  form = new TMainForm(recorder);
  TGuiAction* action = form->Action("a_StatusBar");
  EXPECT_TRUE(form->StatusBar->GetVisible());
  EXPECT_TRUE(action->GetChecked());
  action->Execute();
  EXPECT_FALSE(form->StatusBar->GetVisible());
  EXPECT_FALSE(action->GetChecked());
  action->Execute();
  EXPECT_TRUE(action->GetChecked());
}

// The keys are sent to the form itself and must arrive as the messages of the matching actions: 31
// as a_Help, 88 as a_PEX, and 39 with the world as a_WorldModel. The last needs its data checked,
// because 39 alone would also fit the tool and object models.
TEST_F(MainFormTest, ShortcutKeysPostTheirMessages) {
  form = new TMainForm(recorder);
  form->Window()->SetVisible(true);
  SendKeyToForm(*form->Window(), 0x70);         // F1
  SendKeyToForm(*form->Window(), 'E', 1u << 2); // Ctrl+E
  SendKeyToForm(*form->Window(), 'W', 1u << 2); // Ctrl+W
  deliverAll();
  ASSERT_EQ(recorder->got.size(), 3u);
  EXPECT_EQ(recorder->got[0].number, 31);
  EXPECT_EQ(recorder->got[1].number, 88);
  EXPECT_EQ(recorder->got[2].number, 39);
  EXPECT_EQ(recorder->got[2].data, World());
}

// The close box never closes the window: it asks the main tool to quit,
// which asks the user; No keeps the window and the program.
TEST_F(MainFormTest, CloseBoxAsksToQuitAndNoKeepsTheWindow) {
  // Takes the real main tool, since the recorder would swallow the quit message and no question
  // would appear.
  form = new TMainForm(tool);
  form->Window()->SetVisible(true);
  // False means that the window refused to close; the question itself comes only with the delivery
  // below.
  EXPECT_FALSE(SendCloseToForm(*form->Window()));
  deliverAll();
  EXPECT_EQ(shown(), (std::vector<std::string>{"Opravdu ukončit aplikaci ?"}));
  EXPECT_TRUE(form->Window()->GetVisible());
  EXPECT_FALSE(Terminated());
}

// A file that cannot be written at quit (a full disk; a folder in its place
// stops root too) is shown, and the close box still asks to quit.
TEST_F(MainFormTest, CloseBoxShowsWhatCouldNotBeWrittenAndStillAsks) {
  auto* editorModel = new TToolModel;
  editorModel->SetName("EDITOR");
  // A tool model in the system register is written to a file of its own at quit, here
  // KUV64EDITOR.NEL, whose name the folder made below occupies.
  World()->GetSystemRegister()->AddElement(editorModel);
  std::filesystem::create_directory(folder / "KUV64EDITOR.NEL");
  form = new TMainForm(tool);
  form->Window()->SetVisible(true);
  // Closes twice, because a failed write must neither block the next attempt nor silence its
  // error.
  for (int close = 0; close < 2; ++close) {
    SCOPED_TRACE(close);
    // Drops the texts of the previous round, so that each round must show exactly two: the error
    // first, then the question.
    ui.Clear();
    EXPECT_FALSE(SendCloseToForm(*form->Window()));
    deliverAll();
    ASSERT_EQ(ui.Shown.size(), 2u) << testing::PrintToString(shown());
    EXPECT_EQ(ui.Shown[0].kind, TShownText::Error);
    EXPECT_NE(ui.Shown[0].text.find("KUV64EDITOR.NEL"), std::string::npos) << ui.Shown[0].text;
    EXPECT_EQ(ui.Shown[1].text, "Opravdu ukončit aplikaci ?");
  }
}

// The test's folder holds no ini section yet, so position and size are the form's built-in ones.
// The restart test uses other numbers for that reason.
TEST_F(MainFormTest, FirstStartUsesTheWindowsOwnLayout) {
  form = new TMainForm(recorder);
  TGuiForm* window = form->Window();
  EXPECT_EQ(window->GetLeft(), 302);
  EXPECT_EQ(window->GetTop(), 163);
  EXPECT_EQ(window->GetWidth(), 664);
  EXPECT_EQ(window->GetHeight(), 565);
  EXPECT_EQ(form->MenuBar->GetLeft(), 0);
  EXPECT_EQ(form->MenuBar->GetTop(), 0);
  EXPECT_EQ(form->AnimatePanel->GetLeft(), 0);
  EXPECT_EQ(form->AnimatePanel->GetTop(), 0);
  EXPECT_FALSE(form->ControlBar1->GetVisible());
  // The version is that of this test program, reached through the link "kuv".
  EXPECT_EQ(form->GetCaption(), "Test program verze 3.14.15.92");
  EXPECT_FALSE(form->GetIsPossibleToClose());
  EXPECT_FALSE(form->Timer->GetEnabled());
}

TEST_F(MainFormTest, MainFormSectionSurvivesARestart) {
  form = new TMainForm(recorder);
  // Each value differs from the first-start layout, for example width 700 against 664, so defaults
  // cannot pass for restored values.
  form->Window()->SetBounds(40, 50, 700, 480);
  form->MenuBar->SetLeft(3);
  form->MenuBar->SetTop(4);
  form->AnimatePanel->SetLeft(120);
  form->AnimatePanel->SetTop(6);
  // Freeing the form is what writes the section, so it must happen before the ini file is read.
  delete form;
  form = nullptr;
  TIniFile ini(iniFile());
  // The fallback of 0 makes a missing key fail the check.
  EXPECT_EQ(ini.ReadInteger("MainForm", "Width", 0), 700);
  EXPECT_EQ(ini.ReadInteger("MainForm", "AnimatePanel_Left", 0), 120);

  form = new TMainForm(recorder);
  EXPECT_EQ(form->Window()->GetLeft(), 40);
  EXPECT_EQ(form->Window()->GetTop(), 50);
  EXPECT_EQ(form->Window()->GetWidth(), 700);
  EXPECT_EQ(form->Window()->GetHeight(), 480);
  EXPECT_EQ(form->MenuBar->GetLeft(), 3);
  EXPECT_EQ(form->MenuBar->GetTop(), 4);
  EXPECT_EQ(form->AnimatePanel->GetLeft(), 120);
  EXPECT_EQ(form->AnimatePanel->GetTop(), 6);
}

TEST_F(MainFormTest, TimerAsksTheToolToAutosave) {
  form = new TMainForm(recorder);
  form->Timer->SetInterval(60000);
  form->Timer->SetEnabled(true); // the main tool sets it up
  EXPECT_FALSE(recorder->timeToAutoSave);
  // Fires the timer by hand instead of waiting out the interval of 60000 ms. The form only sets
  // the flag on the tool; saving is not its part.
  form->Timer->Fire();
  EXPECT_TRUE(recorder->timeToAutoSave);
}

// The program's entry to the window: shows it, runs the loop until the
// user confirms the quit, then frees the window, which writes its section.
TEST_F(MainFormTest, RunMainWindowRunsUntilTheQuitIsConfirmed) {
  // Both the answer and the quit message must be in place beforehand, as RunMainWindow returns
  // only after the quit is confirmed and nothing here could answer in between.
  ui.ChoiceAnswers.push_back(TYesNoCancel::Yes);
  tool->PostMsg(tm_QuitTask, tool, nullptr, false);
  RunMainWindow(tool);
  EXPECT_TRUE(Terminated());
  // RunMainWindow frees the window itself, so the fixture's form stays nullptr in this test.
  EXPECT_EQ(MainForm(), nullptr);
  EXPECT_EQ(shown(), (std::vector<std::string>{"Opravdu ukončit aplikaci ?"}));
  // The untouched default width, found in the file, shows that the section was written when the
  // window was freed.
  EXPECT_EQ(TIniFile(iniFile()).ReadInteger("MainForm", "Width", 0), 664);
}

} // namespace
} // namespace kuv
