// The main form as the running program's window: the main tool's autosave timer, caption,
// project actions and save dialog are the form's from the start-up until the tool goes.
#include "shell/main_form_window.h"

#include "platform/gui/gui_menus.h"
#include "platform/gui/gui_test_input.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/ui_service.h"
#include "shell/main_form.h"
#include "shell/main_window_hook.h"
#include "shell/memo_form_device.h"
#include "shell/options.h"
#include "shell/project_life_cycle.h"
#include "shell/tests/gui_test_support.h"
#include "shell/text_window.h"

#include <gtest/gtest.h>

#include <vector>

namespace kuv {
namespace {

class MainFormWindowTest : public test::WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    SetMainWindowHook(&MakeMainFormWindow);
  }
  void TearDown() override {
    SetMainWindowHook(nullptr);
    WindowTest::TearDown();
  }
};

TEST_F(MainFormWindowTest, StartUpMakesTheFormTheTimerAndTheWindowOfTheProjects) {
  tool->DoIt();
  TMainForm* form = MainForm();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->Window()->GetVisible());
  EXPECT_FALSE(form->Timer->GetEnabled()); // AutoSave is off in a fresh ini

  tool->Options()->FAutoSave = true;
  tool->Options()->FAutoSaveInterval = 5;
  tool->SetUpAutoSave();
  EXPECT_TRUE(form->Timer->GetEnabled());
  EXPECT_EQ(form->Timer->GetInterval(), 5u * 60000u);
  EXPECT_EQ(tool->GetAutoSaveTimer()->GetInterval(), 5 * 60000);

  tool->GetProjectWindow()->SetCaption("KUV - Les");
  EXPECT_EQ(form->GetCaption(), "KUV - Les");
  EXPECT_FALSE(form->Action("a_SaveProject")->GetEnabled());
  tool->GetProjectWindow()->EnableProjectActions();
  for (const char* name : {"a_SaveProject", "a_SaveProjectAs", "a_ArchiveProjectAs"})
    EXPECT_TRUE(form->Action(name)->GetEnabled()) << name;
}

TEST_F(MainFormWindowTest, TheToolFreesItsWindowAndTakesBackItsOwnTimer) {
  tool->DoIt();
  ASSERT_NE(MainForm(), nullptr);
  TAutoSaveTimer* formTimer = tool->GetAutoSaveTimer();
  tool->SetAutoSaveTimer(nullptr);
  EXPECT_NE(tool->GetAutoSaveTimer(), formTimer);
  tool->SetAutoSaveTimer(formTimer);
  delete World(); // the main tool goes with its world, and its window with it
  EXPECT_EQ(MainForm(), nullptr);
  tool = nullptr;
}

// The window's place and size, and the places of its bars, go to the main ini file's section
// MainForm when the program ends, and are the window's again when it starts anew.
TEST_F(MainFormWindowTest, PlaceAndSizeAreKeptOverARestart) {
  tool->DoIt();
  deliverAll();
  TMainForm* form = MainForm();
  ASSERT_NE(form, nullptr);
  form->Window()->SetBounds(40, 50, 700, 480);
  form->MenuBar->SetLeft(3);
  const std::string ini = ResolvePath(tool->GetIniFileName());
  delete World(); // the program ends
  tool = nullptr;
  EXPECT_EQ(TIniFile(ini).ReadInteger("MainForm", "Width", 0), 700);

  tool = TMainTool::CreateWorld(); // and starts again
  tool->DoIt();
  deliverAll();
  form = MainForm();
  ASSERT_NE(form, nullptr);
  TGuiForm* window = form->Window();
  EXPECT_EQ((std::vector<int32_t>{window->GetLeft(), window->GetTop(), window->GetWidth(),
                                  window->GetHeight()}),
            (std::vector<int32_t>{40, 50, 700, 480}));
  EXPECT_EQ(form->MenuBar->GetLeft(), 3);
}

TEST_F(MainFormWindowTest, ProtocolTextsGoToAProtocolWindowThatTheUserMayClose) {
  tool->DoIt();
  deliverAll();
  tool->PostTextMsg(tm_AddToProtocol, "první", nullptr);
  tool->PostTextMsg(tm_AddToProtocol, "druhý", nullptr);
  deliverAll();
  TMemoFormDevice* window = tool->GetProtocolWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(tool->GetProtocol(), nullptr);
  const std::vector<std::string> lines = window->GetForm()->RichEdit()->Lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
            (std::vector<std::string>{"první", "druhý", " "}));
  // Closed by the user (who does not save it): the next text opens a new window.
  ui.ModalAnswers.push_back(mrNo);
  ASSERT_TRUE(SendCloseToForm(*window->GetForm()->Window()));
  deliverAll();
  EXPECT_EQ(tool->GetProtocolWindow(), nullptr);
  tool->PostTextMsg(tm_AddToProtocol, "třetí", nullptr);
  deliverAll();
  ASSERT_NE(tool->GetProtocolWindow(), nullptr);
  EXPECT_EQ(tool->GetProtocolWindow()->GetForm()->RichEdit()->Line(0), "třetí");
}

} // namespace
} // namespace kuv
