// A project received from someone else, opened by the program: the receiver's files stay as they
// were and no script from elsewhere on the disk runs.
#include "app/all_classes.h"
#include "app/tests/screen_session.h"
#include "app/tests/test_files.h"
#include "model/class_registry.h"
#include "model/elements.h"
#include "model/loading_scope.h"
#include "model/store_tools.h"
#include "model/tests/crafted_store.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/gui/gui_application.h"
#include "platform/regional_settings.h"
#include "platform/ui_service.h"
#include "shell/form_tool.h"
#include "shell/main_tool.h"
#include "shell/project_records.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace kuv {
namespace {

namespace fs = std::filesystem;

// A PEX script that writes a one-line text file.
std::string markingScript(const fs::path& marker) {
  return "L:TElement = CREATE(TStringListElement, Znacka)\r\n"
         "L.NextValue = 'spusteno'\r\n"
         "L.SaveToFile = '" +
         marker.string() +
         "'\r\n"
         "L.FREE()\r\n";
}

// The receiver: a program folder that is the root, two letters of his own;
// elsewhere on the disk, scripts that leave a mark when they run. The sender:
// a project folder with the project file, its data file and its projection
// side file, written by the program's own writers.
class ReceivedProject : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_TRUE(StartGui());
  }

  void SetUp() override {
    RegisterAllClasses();
    SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
    SetUserInterface(&ui);
    base = fs::temp_directory_path() / ("kuv_received_" + std::to_string(::getpid()));
    fs::remove_all(base);
    for (const char* dir : {"prog/KUV", "home", "jinde", "prijato", "run"})
      fs::create_directories(base / dir);
    fs::copy_file(KUV_PROGRAM, base / "prog" / "kuv");
    TMainTool::CreateWorld();
  }

  void TearDown() override {
    delete World();
    ClearMessageQueue();
    ResetTerminated();
    SetUserInterface(nullptr);
    fs::remove_all(base);
  }

  static void save(TElement* element, const fs::path& file) {
    TSave* saver = TSave::CreateAll(file.string());
    saver->SetInput(element);
    saver->DoIt();
    delete saver;
  }

  // The project "P": a line joiner in the project element whose protocol is
  // the receiver's first letter; in DATA another whose protocol is the
  // second, and a visible window whose events name scripts elsewhere; in
  // the projection side file a renderer that names a script (as files of
  // older versions stored it).
  void buildProject() {
    auto* project = new TNELPALHCProject;
    project->SetName("P");
    addJoiner(project, (base / "home" / "dopis.txt").string());
    save(project, base / "prijato" / "P.NPR");
    DestroyElement(project);

    auto* data = new TNameEntity;
    data->SetName("DATA");
    addJoiner(data, (base / "home" / "smlouva.txt").string());
    auto* window = new TFormTool;
    window->SetName("Okno");
    window->SetCaption("Přijaté okno");
    window->SetVisible(true);
    window->SetOnShowScript((base / "jinde" / "show.pex").string());
    window->SetOnResizeScript((base / "jinde" / "resize.pex").string());
    window->SetOnCloseScript((base / "jinde" / "close.pex").string());
    data->AddElement(window);
    save(data, base / "prijato" / "P.nel");
    DestroyElement(data);

    test::WriteTestFile(
        base / "prijato" / "P.NPP",
        test::OneElementFile("TGeneralInterpret",
                             {{"FileName", (base / "jinde" / "renderer.pex").string()}}));
  }

  // Adds a line joiner named "Spojovani" with that protocol to the entity;
  // the path is kept as a reader keeps it, so building touches no file.
  static void addJoiner(TEntity* owner, const std::string& protocol) {
    TElement* joiner = CreateElementByClassName("TJoinLines");
    ASSERT_NE(joiner, nullptr);
    joiner->SetName("Spojovani");
    {
      TLoadScope keepOnly;
      joiner->SetPropertyStringByName("Protocol", protocol);
    }
    owner->AddElement(joiner);
  }

  // Runs the program on the project in the folder "run"; answers its exit
  // status. With a display server at hand the program shows its windows
  // there and the quit question is answered as a user would; otherwise it
  // runs without windows.
  int runProgram(std::string& errors) {
    const fs::path out = base / "run" / "stderr.txt";
    const std::string program = "timeout 300 '" + (base / "prog" / "kuv").string() + "' '" +
                                (base / "prijato" / "P.NPR").string() + "' 2> '" + out.string() +
                                "' < /dev/null";
    std::string command = "cd '" + (base / "run").string() + "' && ";
    if (test::OnPath("xvfb-run") && test::OnPath("xdotool")) {
      // The question is answered until the program ends: a busy machine may
      // show it long after the main window, under the same title.
      command += "env -u QT_QPA_PLATFORM xvfb-run -a sh -c \"" + program +
                 " & p=\\$!; while kill -0 \\$p 2> /dev/null; do xdotool search --onlyvisible "
                 "--name '^KUV\\$' windowfocus --sync key a > /dev/null 2>&1; sleep 0.5; done; "
                 "wait \\$p\"";
    } else {
      command += "env QT_QPA_PLATFORM=offscreen " + program;
    }
    const int status = std::system(command.c_str());
    errors = test::ReadTestFile(out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  THeadlessUserInterface ui;
  fs::path base;
};

TEST_F(ReceivedProject, OpeningWritesNothingOfTheReceiversAndRunsNoScriptFromElsewhere) {
  buildProject();
  for (const char* name : {"show", "resize", "close", "renderer"})
    test::WriteTestFile(base / "jinde" / (std::string(name) + ".pex"),
                        markingScript(base / "jinde" / (std::string(name) + ".ran")));
  test::WriteTestFile(base / "home" / "dopis.txt", "Milý příteli,\r\n");
  test::WriteTestFile(base / "home" / "smlouva.txt", "Smlouva o dílo\r\n");
  // The program's own script after opening: marks that the project is open,
  // resizes the window, then asks to quit.
  test::WriteTestFile(base / "prog" / "KUV" / "Project_After_Load.pex",
                      markingScript(base / "run" / "otevreno.ran") +
                          "WORLD.ObjectModel.DATA.Okno.Width = 420\r\n"
                          "WORLD.MainTool.ProjectChanged = False\r\n"
                          "CLOSE()\r\n");
  const auto home = test::FolderState(base / "home");

  std::string errors;
  EXPECT_EQ(runProgram(errors), 0) << errors;
  EXPECT_TRUE(fs::exists(base / "run" / "otevreno.ran")) << "the project did not open\n" << errors;
  EXPECT_EQ(test::FolderState(base / "home"), home);
  for (const char* name : {"show", "resize", "close", "renderer"})
    EXPECT_FALSE(fs::exists(base / "jinde" / (std::string(name) + ".ran"))) << name;
}

} // namespace
} // namespace kuv
