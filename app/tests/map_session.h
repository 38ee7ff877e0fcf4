// The program on a virtual screen with its map window open on a small project: the program
// folder (the default root, an editor model, start scripts), the project "P", starting and
// closing the program, pointer and keys through xdotool, and the view as the program reports it.
#pragma once

#include "app/all_classes.h"
#include "app/default_root_files.h"
#include "app/tests/screen_session.h"
#include "app/tests/session_program.h"
#include "app/tests/test_files.h"
#include "geometry/geometry_elements.h"
#include "model/elements.h"
#include "model/meta_models.h"
#include "model/store_tools.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/regional_settings.h"
#include "platform/ui_service.h"
#include "shell/default_root.h"
#include "shell/main_tool.h"
#include "shell/project_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace kuv::test {

namespace fs = std::filesystem;

// The centre and scale of the map window's view, as the program wrote them.
struct MapSessionView {
  double X = 0, Y = 0, Scale = 0;
};

// A program folder that is the root and opens the editor at the start; the
// editor's model has GW with the group EDIT, the tools a test adds, and a
// monitor of shortcut scripts: Ctrl+I writes the view to run/view. The
// project "P" has in DATA the line "EXTENT" that the view fits at each start
// and what a test adds.
class MapSession : public ::testing::Test {
protected:
  void SetUp() override {
    if (!test::OnPath("Xvfb") || !test::OnPath("xdotool"))
      GTEST_SKIP() << "Xvfb or xdotool is missing (scripts/setup installs them)";
    RegisterAllClasses();
    SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
    SetUserInterface(&ui);
    base = fs::temp_directory_path() / ("kuv_map_session_" + std::to_string(::getpid()));
    fs::remove_all(base);
    for (const char* dir : {"prog/KUV", "projekt", "run"}) fs::create_directories(base / dir);
    fs::copy_file(KUV_PROGRAM, base / "prog" / "kuv");
    TMainTool::CreateWorld();
  }

  void TearDown() override {
    program.end();
    screen.end();
    if (World()) delete World();
    ClearMessageQueue();
    SetUserInterface(nullptr);
    if (!base.empty() && !HasFailure()) fs::remove_all(base);
  }

  static void save(TElement* element, const fs::path& file) {
    TSave* saver = TSave::CreateAll(file.string());
    saver->SetInput(element);
    saver->DoIt();
    delete saver;
  }

  static TToolModel* addModel(TToolModel* parent, const std::string& name,
                              const std::string& className) {
    parent->SetNewToolName(name);
    TToolModel* model = parent->GetLastTool();
    model->SetElementClassName(className);
    return model;
  }

  // The tools of GW and of its group EDIT.
  virtual void addTools(TToolModel* gw, TToolModel* edit) = 0;
  // Lines of the editor's start script, after the view fits EXTENT.
  virtual std::string startScript() { return ""; }
  // What DATA holds besides EXTENT.
  virtual void addData(TOwnerEntity* /*data*/) {}

  const std::string gwPath = "WORLD.MainTool.EDITOR.GW";

  void writeProgramFolder() {
    const fs::path prog = base / "prog";
    ASSERT_TRUE(test::WriteFreshRoot(prog));
    std::string ini = test::ReadTestFile(prog / "kuv.ini");
    // The default root opens the editor at the start; its data script, which
    // gives the map window the project's data, is replaced below.
    ASSERT_NE(ini.find("EditorOn=True"), std::string::npos);
    ASSERT_NE(ini.find("EditorDataScript=KUV\\EditorData.PEX"), std::string::npos);
    const auto autosave = ini.find("AutoSave=True");
    if (autosave != std::string::npos) ini.replace(autosave, 13, "AutoSave=False");
    test::WriteTestFile(prog / "kuv.ini", ini);

    auto* editor = new TToolModel;
    editor->SetName("EDITOR");
    editor->SetElementClassName("TTechnology");
    TToolModel* gw = addModel(editor, "GW", "TGraphicForm");
    addTools(gw, addModel(gw, "EDIT", "TExtendedToolGroup"));
    TToolModel* monitors = addModel(gw, "MONITORS", "TTechnology");
    addModel(monitors, "KEYS", "TNelpaShortCutScripts");
    addModel(gw, "FRAMESELECTORS", "TTechnology");
    save(editor, prog / "KUV64EDITOR.NEL");
    DestroyElement(editor);

    test::WriteTestFile(prog / "KUV" / "EditorStart.PEX",
                        gwPath + ".ElementForProjection = WORLD.ObjectModel.DATA.EXTENT\r\n" +
                            startScript() + "K:TElement = " + gwPath + ".MONITORS.KEYS\r\n" +
                            "K.NewShortCutScriptName = 'Ctrl+I | pohled'\r\n" +
                            "K.ActualScript = '" + (prog / "KUV" / "View.pex").string() + "'\r\n" +
                            marker("ready"));
    test::WriteTestFile(prog / "KUV" / "EditorData.PEX",
                        gwPath + ".Input = WORLD.ObjectModel.DATA\r\n");
    test::WriteTestFile(prog / "KUV" / "View.pex",
                        "M:TElement = CREATE(TStringListElement, Pohled)\r\n"
                        "M.NextValue = " +
                            gwPath + ".Projection.Center_X\r\nM.NextValue = " + gwPath +
                            ".Projection.Center_Y\r\nM.NextValue = " + gwPath +
                            ".Projection.Scale\r\nM.SaveToFile = '" +
                            (base / "run" / "view").string() + "'\r\nM.FREE()\r\n");
  }

  // Script lines that write the file run/NAME.
  std::string marker(const std::string& name) {
    return "M:TElement = CREATE(TStringListElement, Znacka)\r\nM.NextValue = 'ok'\r\n"
           "M.SaveToFile = '" +
           (base / "run" / name).string() + "'\r\nM.FREE()\r\n";
  }

  void writeProject() {
    auto* project = new TNELPALHCProject;
    project->SetName("P");
    save(project, base / "projekt" / "P.NPR");
    DestroyElement(project);
    auto* data = new TOwnerEntity;
    data->SetName("DATA");
    addData(data);
    auto* extent = new TPolyLineElement;
    extent->SetName("EXTENT");
    extent->AddXY(0, 0);
    extent->AddXY(1000, 800);
    data->AddElement(extent);
    save(data, base / "projekt" / "P.nel");
    DestroyElement(data);
  }

  void startProgram() {
    test::ProgramOnScreen run;
    run.Program = (base / "prog" / "kuv").string();
    run.Arguments = {(base / "projekt" / "P.NPR").string()};
    run.Folder = (base / "run").string();
    run.Errors = (base / "run" / "stderr.txt").string();
    run.AppendErrors = true;
    run.Display = display;
    test::StartProgramOnScreen(program, run);
  }

  // Starts the program and waits for its editor; answers the main window.
  std::string startAndAwaitEditor() {
    fs::remove(base / "run" / "ready");
    startProgram();
    if (!test::WaitFor([&] { return fs::exists(base / "run" / "ready") || !program.running(); },
                       60) ||
        !fs::exists(base / "run" / "ready"))
      return "";
    std::string window;
    test::WaitFor(
        [&] {
          window = xdotool("search --onlyvisible --name '^KUV verze'");
          return !window.empty();
        },
        20);
    window = window.substr(0, window.find('\n'));
    if (window.empty()) return "";
    xdotool("windowmove --sync " + window + " 0 0");
    xdotool("windowsize --sync " + window + " 1000 800");
    // The protocol window is moved off the map.
    std::string others = xdotool("search --onlyvisible --name '^Protokol$'");
    for (size_t at = 0; at < others.size();) {
      const size_t end = others.find('\n', at);
      xdotool("windowmove --sync " + others.substr(at, end - at) + " 1010 0");
      at = end == std::string::npos ? others.size() : end + 1;
    }
    xdotool("mousemove --sync 500 420");
    return window;
  }

  std::string xdotool(const std::string& arguments) {
    return test::CommandOutput("DISPLAY=" + display + " xdotool " + arguments + " 2> /dev/null");
  }

  void key(const std::string& keys) { xdotool("key --clearmodifiers --delay 60 " + keys); }

  void clickAt(int x, int y) {
    xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1");
  }

  // Drags with the left button from one point to another in a few steps.
  void dragFromTo(int x0, int y0, int x1, int y1) {
    xdotool("mousemove --sync " + std::to_string(x0) + " " + std::to_string(y0) + " mousedown 1");
    for (int step = 1; step <= 4; ++step)
      xdotool("mousemove --sync " + std::to_string(x0 + (x1 - x0) * step / 4) + " " +
              std::to_string(y0 + (y1 - y0) * step / 4));
    xdotool("mouseup 1");
  }

  // Waits for a visible window of exactly that title.
  bool awaitWindow(const std::string& title) {
    return test::WaitFor(
        [&] { return !xdotool("search --onlyvisible --name '^" + title + "$'").empty(); }, 20);
  }

  // Closes the program through its menu (Soubor, Konec aplikace), answering
  // the question; true when it ended.
  bool closeByMenu() {
    key("alt+s k");
    if (!awaitWindow("KUV")) return false;
    key("alt+a");
    return test::WaitFor([&] { return !program.running(); }, 30);
  }

  // Ctrl+I, then the view the program wrote.
  MapSessionView view() {
    const fs::path file = base / "run" / "view";
    fs::remove(file);
    key("ctrl+i");
    MapSessionView v;
    if (!test::WaitFor([&] { return fs::exists(file); }, 20)) return v;
    std::vector<double> numbers;
    std::string text = test::ReadTestFile(file);
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(at, end - at);
      line.erase(0, line.find('=') + 1);
      std::replace(line.begin(), line.end(), ',', '.');
      if (!line.empty()) numbers.push_back(std::strtod(line.c_str(), nullptr));
      at = end + 1;
    }
    if (numbers.size() == 3) v = {numbers[0], numbers[1], numbers[2]};
    return v;
  }

  std::string errors() { return test::ReadTestFile(base / "run" / "stderr.txt"); }

  THeadlessUserInterface ui;
  fs::path base;
  test::TestProcess screen;
  test::TestProcess program;
  std::string display;
};

} // namespace kuv::test
