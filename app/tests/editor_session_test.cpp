// The map window tried as a user would: the program runs on a virtual screen, a line is drawn
// by pointer clicks and keys, its end snaps onto a vertex of a line already there, a shortcut
// saves, and the saved data read back holds the new line.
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

#include <chrono>
#include <cmath>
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

namespace kuv {
namespace {

namespace fs = std::filesystem;

// The vertices of the existing line: the new line's end snaps onto the last.
constexpr double kVertices[][2] = {{10, 10}, {25, 10}, {25, 25}};

// A program folder that is the root and opens the editor at the start; the
// editor's model has GW with one group holding the polyline editor (F2 picks
// it) and a monitor of shortcut scripts. The project "P" has in DATA the
// layer LIN with one line, and the line "EXTENT" that the view fits.
class EditorSession : public ::testing::Test {
protected:
  void SetUp() override {
    if (!test::OnPath("Xvfb") || !test::OnPath("xdotool"))
      GTEST_SKIP() << "Xvfb or xdotool is missing (scripts/setup installs them)";
    RegisterAllClasses();
    SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
    SetUserInterface(&ui);
    base = fs::temp_directory_path() / ("kuv_editor_session_" + std::to_string(::getpid()));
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

  static TPolyLineElement* line(const std::string& name,
                                const std::vector<std::pair<double, double>>& points) {
    auto* poly = new TPolyLineElement;
    poly->SetName(name);
    for (auto [x, y] : points) poly->AddXY(x, y);
    return poly;
  }

  static TToolModel* addModel(TToolModel* parent, const std::string& name,
                              const std::string& className) {
    parent->SetNewToolName(name);
    TToolModel* model = parent->GetLastTool();
    model->SetElementClassName(className);
    return model;
  }

  void writeProgramFolder() {
    const fs::path prog = base / "prog";
    // The program's default root first, as a fresh root receives it.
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
    TToolModel* group = addModel(gw, "EDIT", "TExtendedToolGroup");
    addModel(group, "LINE", "TPolyLineEditor")->SetShortCut("F2");
    TToolModel* monitors = addModel(gw, "MONITORS", "TTechnology");
    addModel(monitors, "KEYS", "TNelpaShortCutScripts");
    addModel(gw, "FRAMESELECTORS", "TTechnology");
    save(editor, prog / "KUV64EDITOR.NEL");
    DestroyElement(editor);

    const std::string data = "WORLD.ObjectModel.DATA";
    // Paths name the tools that a technology built by their names.
    const std::string editorPath = "WORLD.MainTool.EDITOR";
    const std::string gwPath = editorPath + ".GW";
    const std::string linePath = gwPath + ".EDIT.LINE";
    // After the editor opens: the view fits EXTENT, the snapping tree holds
    // the layer's line, the editor snaps within 5 m and stores through a
    // script; Ctrl+S saves.
    test::WriteTestFile(
        prog / "KUV" / "EditorStart.PEX",
        gwPath + ".ElementForProjection = " + data + ".EXTENT\r\n" + editorPath +
            ".CREATEELEMENT(TRectEntityQTree, QT)\r\n" + "Q:TElement = " + editorPath + ".QT\r\n" +
            "Q.NextRectEntity = " + data + ".LIN.L1\r\n" + editorPath +
            ".CREATEELEMENT(TPointLineSnapTool, SNAP)\r\n" + "S:TElement = " + editorPath +
            ".SNAP\r\n" +
            "S.SnapDistance = '5'\r\nS.SnapToLine = 'True'\r\nS.SnapToLinePoint = 'True'\r\n" +
            "S.SnapToLineBody = 'True'\r\nS.FrameQT = Q\r\n" + linePath + ".SnapTool = S\r\n" +
            linePath + ".CanCreateNewObject = 'True'\r\n" + editorPath +
            ".CREATEELEMENT(TScriptTool, STORE)\r\n" + "T:TElement = " + editorPath + ".STORE\r\n" +
            "T.Script = 'KUV\\Store.pex'\r\n" + linePath + ".StoreTool = T\r\n" +
            "K:TElement = " + gwPath + ".MONITORS.KEYS\r\n" +
            "K.NewShortCutScriptName = 'Ctrl+S | ulozit'\r\n" + "K.ActualScript = '" +
            (prog / "KUV" / "Save.pex").string() + "'\r\n" + marker("ready"));
    test::WriteTestFile(prog / "KUV" / "EditorData.PEX", gwPath + ".Input = " + data + "\r\n");
    test::WriteTestFile(prog / "KUV" / "Store.pex",
                        data + ".LIN.NextElement = " + linePath + ".StoreTool.Input\r\n");
    test::WriteTestFile(prog / "KUV" / "Save.pex", data + ".TSave('" +
                                                       (base / "projekt" / "P.nel").string() +
                                                       "')\r\n" + marker("saved"));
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

    auto* data = new TNameEntity;
    data->SetName("DATA");
    auto* layer = new TNameEntity;
    layer->SetName("LIN");
    std::vector<std::pair<double, double>> points;
    for (const auto& v : kVertices) points.push_back({v[0], v[1]});
    layer->AddElement(line("L1", points));
    data->AddElement(layer);
    data->AddElement(line("EXTENT", {{0, 0}, {100, 100}}));
    save(data, base / "projekt" / "P.nel");
    DestroyElement(data);
  }

  // Starts the virtual screen; answers its display name.
  std::string startScreen() { return test::StartVirtualScreen(screen); }

  void startProgram(const std::string& display) {
    test::ProgramOnScreen run;
    run.Program = (base / "prog" / "kuv").string();
    run.Arguments = {(base / "projekt" / "P.NPR").string()};
    run.Folder = (base / "run").string();
    run.Errors = (base / "run" / "stderr.txt").string();
    run.Display = display;
    test::StartProgramOnScreen(program, run);
  }

  // Runs xdotool on the screen; answers its output.
  std::string xdotool(const std::string& arguments) {
    return test::CommandOutput("DISPLAY=" + display + " xdotool " + arguments + " 2> /dev/null");
  }

  void clickAt(int x, int y) {
    xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1");
  }

  void key(const std::string& keys) { xdotool("key --clearmodifiers " + keys); }

  // Presses Ctrl+S and waits until the save script has written its mark.
  bool saveByShortcut() {
    fs::remove(base / "run" / "saved");
    key("ctrl+s");
    return test::WaitFor([&] { return fs::exists(base / "run" / "saved"); }, 20);
  }

  // The lines of LIN in the saved data.
  std::vector<std::vector<std::pair<double, double>>> savedLines() {
    std::vector<std::vector<std::pair<double, double>>> lines;
    TElement* loaded = LoadElementFile((base / "projekt" / "P.nel").string());
    auto* data = As<TEntity>(loaded);
    auto* layer = data ? As<TEntity>(data->FindElementName("LIN")) : nullptr;
    if (layer)
      for (int i = 0; i < layer->Count(); ++i)
        if (auto* poly = As<TPolyElement>(layer->Get(i))) {
          lines.emplace_back();
          for (int k = 0; k < poly->GetCoordsCount(); ++k)
            lines.back().push_back({poly->GetX(k), poly->GetY(k)});
        }
    if (loaded) DestroyElement(loaded);
    return lines;
  }

  std::string errors() { return test::ReadTestFile(base / "run" / "stderr.txt"); }

  THeadlessUserInterface ui;
  fs::path base;
  test::TestProcess screen;
  test::TestProcess program;
  std::string display;
  std::string window;
};

TEST_F(EditorSession, ClicksSnapAndSaveALineIntoTheLayer) {
  writeProgramFolder();
  writeProject();
  display = startScreen();
  ASSERT_FALSE(display.empty()) << "the virtual screen did not start";
  startProgram(display);
  ASSERT_TRUE(
      test::WaitFor([&] { return fs::exists(base / "run" / "ready") || !program.running(); }, 60))
      << errors();
  ASSERT_TRUE(fs::exists(base / "run" / "ready")) << "the editor did not open\n" << errors();

  // The main window, whose caption starts with the program's name and version.
  ASSERT_TRUE(test::WaitFor(
      [&] {
        window = xdotool("search --onlyvisible --name '^KUV verze'");
        return !window.empty();
      },
      20))
      << errors();
  window = window.substr(0, window.find('\n'));
  xdotool("windowmove --sync " + window + " 0 0");
  xdotool("windowsize --sync " + window + " 1000 800");
  // The protocol window is moved off the map.
  for (const char* name : {"Protokol"}) {
    std::string others = xdotool(std::string("search --onlyvisible --name '^") + name + "$'");
    for (size_t at = 0; at < others.size();) {
      const size_t end = others.find('\n', at);
      xdotool("windowmove --sync " + others.substr(at, end - at) + " 1010 0");
      at = end == std::string::npos ? others.size() : end + 1;
    }
  }

  const int cx = 500, cy = 420;
  xdotool("mousemove --sync " + std::to_string(cx) + " " + std::to_string(cy));
  key("F2");
  // A first line away from the existing one shows where the pixels lie in
  // the model.
  const std::pair<int, int> probe[] = {{cx - 40, cy - 40}, {cx + 40, cy - 40}, {cx + 40, cy + 40}};
  for (auto [x, y] : probe) clickAt(x, y);
  key("ctrl+Return");
  ASSERT_TRUE(saveByShortcut()) << errors();
  auto lines = savedLines();
  ASSERT_EQ(lines.size(), 2u) << errors();
  ASSERT_EQ(lines[1].size(), 3u);
  const double perPixel = (lines[1][1].first - lines[1][0].first) / 80;
  ASSERT_GT(perPixel, 0);
  const double originX = lines[1][0].first - perPixel * probe[0].first;
  const double originY = lines[1][0].second + perPixel * probe[0].second;
  auto screenX = [&](double x) { return static_cast<int>(std::lround((x - originX) / perPixel)); };
  auto screenY = [&](double y) { return static_cast<int>(std::lround((originY - y) / perPixel)); };

  // The new line: two free clicks, the third 1.8 m right of the last
  // vertex of L1.
  const double vx = kVertices[2][0], vy = kVertices[2][1];
  const int tx = screenX(vx + 1.8), ty = screenY(vy);
  const double clickedX = originX + perPixel * tx, clickedY = originY - perPixel * ty;
  const double off = std::hypot(clickedX - vx, clickedY - vy);
  ASSERT_GT(off, 1.5);
  ASSERT_LT(off, 2.1);
  clickAt(screenX(50), screenY(15));
  clickAt(screenX(40), screenY(30));
  clickAt(tx, ty);
  key("ctrl+Return");
  ASSERT_TRUE(saveByShortcut()) << errors();
  lines = savedLines();
  ASSERT_EQ(lines.size(), 3u) << errors();
  ASSERT_EQ(lines[2].size(), 3u);
  EXPECT_EQ(lines[2][2].first, vx);
  EXPECT_EQ(lines[2][2].second, vy);
  EXPECT_NEAR(lines[2][0].first, 50, 2 * perPixel);
  EXPECT_NEAR(lines[2][0].second, 15, 2 * perPixel);
}

} // namespace
} // namespace kuv
