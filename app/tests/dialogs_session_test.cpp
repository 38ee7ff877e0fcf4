// The dialogs tried as a new user would: the program runs on a virtual screen, its start script
// builds a window of lists, a tree and a report over an entity, the choices are made with the
// pointer and the keys and read back by a script; the model explorer, the property editor and the
// owners' explorer open through a shortcut and the explorer's menu; with the editor docked, the
// settings menu opens the options window and the palette editor.
#include "app/all_classes.h"
#include "app/default_root_files.h"
#include "app/tests/screen_session.h"
#include "app/tests/session_program.h"
#include "app/tests/test_files.h"
#include "model/elements.h"
#include "model/meta_models.h"
#include "model/store_tools.h"
#include "platform/code_pages.h"
#include "platform/regional_settings.h"
#include "shell/default_root.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kuv::dialogs_session {
namespace {

namespace fs = std::filesystem;

// The program folder is a fresh default root whose start script builds the
// window "Výběr porostů" over the entity "Stands" (Smrk, Buk, Dub with Dub1)
// of the object model: a list, a check list, a combo box, a tree and a
// report with check boxes, each at a fixed place, and the button "Hotovo",
// whose script writes the choices into run/choices.txt, one a line.
class DialogsSession : public ::testing::Test {
protected:
  void SetUp() override {
    if (!test::OnPath("Xvfb") || !test::OnPath("xdotool"))
      GTEST_SKIP() << "Xvfb or xdotool is missing (scripts/setup installs them)";
    RegisterAllClasses();
    SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
    base = fs::temp_directory_path() / ("kuv_dialogs_session_" + std::to_string(::getpid()));
    fs::remove_all(base);
    for (const char* dir : {"prog/KUV", "run"}) fs::create_directories(base / dir);
    fs::copy_file(KUV_PROGRAM, base / "prog" / "kuv");
  }

  void TearDown() override {
    program.end();
    screen.end();
    if (!base.empty() && !HasFailure()) fs::remove_all(base);
  }

  // The editor model: the technology "EDITOR" with the map window "GW",
  // whose menu bar shows the main window's menu once it is docked.
  void writeEditorModel() {
    auto* editor = new TToolModel;
    editor->SetName("EDITOR");
    editor->SetElementClassName("TTechnology");
    editor->SetNewToolName("GW");
    editor->GetLastTool()->SetElementClassName("TGraphicForm");
    TSave* saver = TSave::CreateAll((base / "prog" / "KUV64EDITOR.NEL").string());
    saver->SetInput(editor);
    saver->DoIt();
    delete saver;
    DestroyElement(editor);
  }

  void writeProgramFolder(bool withEditor = false) {
    const fs::path prog = base / "prog";
    ASSERT_TRUE(test::WriteFreshRoot(prog));
    std::string ini = test::ReadTestFile(prog / "kuv.ini");
    test::SetIniOption(ini, "StartScript", (prog / "KUV" / "Vyber.pex").string());
    test::SetIniOption(ini, "DontViewProjectIntroDialog", "True");
    test::SetIniOption(ini, "AutoSave", "False");
    // The default root opens its editor at the start; these windows are tried
    // without it unless the test asks for the editor.
    test::SetIniOption(ini, "EditorOn", withEditor ? "True" : "False");
    if (withEditor) writeEditorModel();
    test::WriteTestFile(prog / "kuv.ini", ini);

    const std::string choices = (base / "run" / "choices.txt").string();
    const std::string read = (prog / "KUV" / "Precti.pex").string();
    test::WriteTestFile(prog / "KUV" / "Precti.pex",
                        "ACTIVEELEMENT = WORLD.ObjectModel.UI\r\n"
                        "M:TElement = CREATE(TStringListElement, Volby)\r\n"
                        "M.NextValue = Seznam.SelectedElement.Name\r\n"
                        "M.NextValue = Zaskrtnute.CheckedString\r\n"
                        "M.NextValue = Vyber.SelectedElement.Name\r\n"
                        "M.NextValue = Strom.SelectedPath\r\n"
                        "M.NextValue = Prehled.ChangedElement.Name\r\n"
                        "M.SaveToFile = '" +
                            choices + "'\r\nM.FREE()\r\n");
    // Numbers are written quoted: a bare word on the right is a name.
    auto control = [](const char* var, const char* cls, const char* name, int left, int top,
                      int width, int height) {
      std::string text = std::string(var) + ":" + cls + " = CREATE(" + cls + ", " + name +
                         ")\r\nF.ToolToAdd = " + var + "\r\nUI.NextElement = " + var + "\r\n";
      const std::pair<const char*, int> bounds[] = {
          {"Left", left}, {"Top", top}, {"Width", width}, {"Height", height}};
      for (auto [property, value] : bounds)
        text += std::string(var) + "." + property + " = '" + std::to_string(value) + "'\r\n";
      return text;
    };
    // Scripts are in the ANSI code page.
    test::WriteTestFile(
        prog / "KUV" / "Vyber.pex",
        EncodeAnsiText(
            "ACTIVEELEMENT = WORLD.ObjectModel\r\n"
            "CREATEELEMENT(TOwnerEntity, Stands)\r\n"
            "Stands.CREATEELEMENT(TOwnerEntity, Smrk)\r\n"
            "Stands.CREATEELEMENT(TOwnerEntity, Buk)\r\n"
            "Stands.CREATEELEMENT(TOwnerEntity, Dub)\r\n"
            "Stands.Dub.CREATEELEMENT(TOwnerEntity, Dub1)\r\n"
            "CREATEELEMENT(TOwnerEntity, UI)\r\n"
            "F:TFormTool = CREATE(TFormTool, Choice)\r\n"
            "F.Caption = 'Výběr porostů'\r\n"
            "WORLD.MainTool.ToolToAdd = F\r\n"
            "F.Left = '0'\r\nF.Top = '0'\r\nF.Width = '520'\r\nF.Height = '360'\r\n" +
            control("L", "TNelpa_ListBox", "Seznam", 10, 10, 150, 100) + "L.Input = Stands\r\n" +
            control("C", "TNelpa_CheckListBox", "Zaskrtnute", 170, 10, 150, 100) +
            "C.Input = Stands\r\n" + control("K", "TNelpa_ComboBox", "Vyber", 330, 10, 150, 24) +
            "K.Input = Stands\r\n" + control("T", "TNelpa_TreeView", "Strom", 10, 120, 150, 180) +
            "T.Input = Stands\r\n" +
            control("V", "TNelpa_ListView", "Prehled", 170, 120, 330, 180) +
            "V.ViewStyle = 'vsReport'\r\nV.CheckBoxes = 'TRUE'\r\nV.Input = Stands\r\n" +
            control("B", "TNelpa_Button", "Hotovo", 10, 310, 100, 30) +
            "B.Caption = 'Hotovo'\r\nB.OnClickScript = '" + read +
            "'\r\n"
            "F.Visible = 'TRUE'\r\n"));
  }

  // Starts the virtual screen; answers its display name.
  std::string startScreen() { return test::StartVirtualScreen(screen); }

  // A fresh screen and the program on it; answers the start script's window.
  // A program that could not reach its screen gets one more screen.
  std::string startAndAwaitForm() {
    for (int attempt = 0; attempt < 2; ++attempt) {
      program.end();
      screen.end();
      display = startScreen();
      if (display.empty()) continue;
      startProgram();
      const std::string form = awaitWindow("Výběr porostů");
      if (!form.empty() || !test::ScreenRefused(errors())) return form;
    }
    return "";
  }

  // The program without arguments, from the folder "run".
  void startProgram() {
    test::ProgramOnScreen run;
    run.Program = (base / "prog" / "kuv").string();
    run.Folder = (base / "run").string();
    run.Errors = (base / "run" / "stderr.txt").string();
    run.Display = display;
    test::StartProgramOnScreen(program, run);
  }

  std::string xdotool(const std::string& arguments) {
    return test::CommandOutput("DISPLAY=" + display + " xdotool " + arguments + " 2> /dev/null");
  }

  // The visible windows of exactly that title.
  std::vector<std::string> windows(const std::string& title) {
    return test::Lines(xdotool("search --onlyvisible --name '^" + title + "$'"));
  }

  // Waits for a visible window of that title; answers the newest one's id.
  std::string awaitWindow(const std::string& title, size_t count = 1) {
    std::vector<std::string> found;
    test::WaitFor(
        [&] {
          found = windows(title);
          return found.size() >= count || !program.running();
        },
        30);
    return found.size() >= count ? found.back() : std::string();
  }

  // Focuses the window, then clicks at a point of it.
  void clickIn(const std::string& window, int x, int y, int button = 1) {
    xdotool("windowfocus --sync " + window);
    xdotool("mousemove --sync --window " + window + " " + std::to_string(x) + " " +
            std::to_string(y) + " click " + std::to_string(button));
  }

  // Keys to the focused window, one at a time, as typed.
  void keys(const std::string& sequence) { xdotool("key --clearmodifiers --delay 60 " + sequence); }

  // Opens a window through the menu keys typed into the main window; a
  // loaded machine can take the keys before the menu bar is ready, so the
  // menu is closed and the keys typed again, three times at most. Answers
  // the window's id, empty when it never came.
  std::string openFromMenu(const std::string& main, const std::string& sequence,
                           const std::string& title) {
    for (int attempt = 0; attempt < 3 && program.running(); ++attempt) {
      clickIn(main, 600, 400);
      keys(sequence);
      std::vector<std::string> found;
      test::WaitFor(
          [&] {
            found = windows(title);
            return !found.empty() || !program.running();
          },
          15);
      if (!found.empty()) return found.back();
      keys("Escape Escape");
    }
    return {};
  }

  std::string errors() { return test::ReadTestFile(base / "run" / "stderr.txt"); }

  fs::path base;
  std::string display;
  test::TestProcess screen;
  test::TestProcess program;
};

TEST_F(DialogsSession, ChoicesMadeByHandAreReadBackAndTheExplorersOpenOnTheEntity) {
  writeProgramFolder();
  // The start script's window; the main window is moved aside.
  const std::string form = startAndAwaitForm();
  ASSERT_FALSE(form.empty()) << "the start script's window did not show\n" << errors();
  const std::string main = awaitWindow("KUV verze.*");
  ASSERT_FALSE(main.empty()) << errors();
  xdotool("windowmove --sync " + main + " 560 0");

  // List: the second item. Check list: the first and the third checked by
  // the space bar. Combo: two items down from the first. Tree: Dub1 under
  // Dub, expanded by the keys. Report: the second row's box ticked.
  clickIn(form, 80, 95);
  keys("Home Down");
  clickIn(form, 240, 95);
  keys("Home space Down Down space");
  clickIn(form, 400, 22);
  keys("Down Down");
  clickIn(form, 80, 290);
  keys("Home Right Down Down Down Right Down");
  clickIn(form, 330, 290);
  keys("Home Down space");
  clickIn(form, 60, 325);
  const fs::path choices = base / "run" / "choices.txt";
  ASSERT_TRUE(test::WaitFor([&] { return fs::exists(choices) || !program.running(); }, 30))
      << errors();
  // Each line is the value element's class and its value.
  std::vector<std::string> chosen = test::Lines(test::ReadTestFile(choices));
  for (std::string& line : chosen) line.erase(0, line.find('=') + 1);
  EXPECT_EQ(chosen, (std::vector<std::string>{"Buk", "Smrk,Dub", "Dub", "Stands.Dub.Dub1", "Buk"}))
      << errors();

  // Ctrl+O explores the object model; on the node "Stands" the explorer's
  // menu opens its properties and its owners.
  clickIn(main, 300, 300);
  keys("ctrl+o");
  const std::string explorer = awaitWindow("Prohlížeč modelu");
  ASSERT_FALSE(explorer.empty()) << errors();
  xdotool("windowmove --sync " + explorer + " 0 400");
  clickIn(explorer, 100, 380);
  keys("Home Right S t a n d s");
  keys("Menu Down Down Return");
  EXPECT_FALSE(awaitWindow("Properties").empty()) << errors();
  xdotool("windowfocus --sync " + explorer);
  keys("Menu v");
  EXPECT_FALSE(awaitWindow("Model vlastníků").empty()) << errors();

  EXPECT_TRUE(program.running()) << errors();
  EXPECT_EQ(errors().find("Sanitizer"), std::string::npos) << errors();
}

// The docked editor's menu bar shows the main menu: its Nastavení menu opens
// the options window and the palette editor, each closed by Storno.
TEST_F(DialogsSession, TheSettingsMenuOpensTheOptionsAndThePalette) {
  writeProgramFolder(true);
  ASSERT_FALSE(startAndAwaitForm().empty()) << errors();
  const std::string main = awaitWindow("KUV verze.*");
  ASSERT_FALSE(main.empty()) << errors();
  xdotool("windowmove --sync " + main + " 0 380");

  const std::string options = openFromMenu(main, "alt+n Down Return", "Možnosti");
  ASSERT_FALSE(options.empty()) << errors();
  clickIn(options, 364, 304);
  EXPECT_TRUE(test::WaitFor([&] { return windows("Možnosti").empty(); }, 20)) << errors();

  // The palette editor's caption is the palette file the default root names.
  const std::string palette = openFromMenu(main, "alt+n Down Down Down Return", ".*PALETA.TXT");
  ASSERT_FALSE(palette.empty()) << errors();
  clickIn(palette, 372, 414);
  EXPECT_TRUE(test::WaitFor([&] { return windows(".*PALETA.TXT").empty(); }, 20)) << errors();
  EXPECT_TRUE(program.running()) << errors();
  EXPECT_EQ(errors().find("Sanitizer"), std::string::npos) << errors();
}

} // namespace
} // namespace kuv::dialogs_session
