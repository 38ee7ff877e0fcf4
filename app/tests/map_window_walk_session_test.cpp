// The map window of a fresh start walked as a user would: the program runs on a virtual screen
// under a window manager with a project of the sample files, every button of every tool bar of
// the map window is found by the hint it shows and pressed with the pointer, each tool is used
// once on the map, each dialog it opens is closed again, and no message of a missing file, a
// failing script, an unknown class or a font that cannot be opened shows on the way.
#include "app/all_classes.h"
#include "app/default_root_files.h"
#include "app/tests/screen_session.h"
#include "app/tests/session_program.h"
#include "app/tests/test_files.h"
#include "exchange/data_import.h"
#include "model/elements.h"
#include "model/meta_models.h"
#include "model/store_tools.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/code_pages.h"
#include "platform/regional_settings.h"
#include "platform/ui_service.h"
#include "shell/default_root.h"
#include "shell/main_tool.h"
#include "shell/project_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kuv::map_window_walk {
namespace {

namespace fs = std::filesystem;

using test::TScreenPicture;

// The samples the project is made of.
const char* const kSamples[] = {"bylany.vfk", "smalltest.dgn", "AC1003_LINE_Example.dxf",
                                "plochy.shp", "lesni_plan.xml"};

// One thing walked: where (tool bar or menu), its caption or hint, and what came of it.
struct TWalked {
  std::string where;
  std::string what;
  std::string result;
};

class MapWindowWalk : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* program : {"Xvfb", "xdotool", "openbox", "xwd", "xclip"})
      if (!test::OnPath(program))
        GTEST_SKIP() << program << " is missing (scripts/setup installs it)";
    RegisterAllClasses();
    SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
    SetUserInterface(&ui);
    base = fs::temp_directory_path() / ("kuv_map_walk_" + std::to_string(::getpid()));
    fs::remove_all(base);
    for (const char* dir : {"prog/KUV", "projekt", "run", "out"})
      fs::create_directories(base / dir);
    fs::copy_file(KUV_PROGRAM, base / "prog" / "kuv");
    TMainTool::CreateWorld();
  }

  void TearDown() override {
    program.end();
    manager.end();
    screen.end();
    if (World()) delete World();
    ClearMessageQueue();
    SetUserInterface(nullptr);
    if (!base.empty() && !HasFailure()) fs::remove_all(base);
  }

  // The program folder is a fresh default root. The only addition is a
  // probe: once the editor is open, Ctrl+Shift+K in the map window runs a
  // script that writes the application's hint (the status text, which shows
  // the hint of the button under the pointer), the active tool, the view and
  // the number of selected elements into run/probe.txt, then clears the hint.
  void writeProgramFolder() {
    const fs::path prog = base / "prog";
    ASSERT_TRUE(test::WriteFreshRoot(prog));
    std::string ini = test::ReadTestFile(prog / "kuv.ini");
    ASSERT_NE(ini.find("EditorOn=True"), std::string::npos);
    test::SetIniOption(ini, "AutoSave", "False");
    test::SetIniOption(ini, "DontViewProjectIntroDialog", "True");
    test::WriteTestFile(prog / "kuv.ini", ini);

    const std::string probe = (prog / "KUV" / "Sonda.pex").string();
    const std::string start = test::ReadTestFile(prog / "KUV" / "EditorStart.PEX");
    ASSERT_FALSE(start.empty());
    test::WriteTestFile(prog / "KUV" / "EditorStart.PEX",
                        start +
                            "\r\nSK:TElement = WORLD.MainTool.EDITOR.GW.MONITORS.KLAVESY\r\n"
                            "SK.NewShortCutScriptName = 'Ctrl+Shift+K | Sonda'\r\n"
                            "SK.ActualScript = '" +
                            probe + "'\r\n" + marker("ready"));
    test::WriteTestFile(prog / "KUV" / "Sonda.pex",
                        "SG:TElement = WORLD.MainTool.EDITOR.GW\r\n"
                        "SM:TElement = CREATE(TStringListElement, Sonda)\r\n"
                        "SM.NextValue = {'h:' + WORLD.MainTool.Text}\r\n"
                        "SM.NextValue = {'h:' + SG.ActiveToolName}\r\n"
                        "SM.NextValue = SG.Scale\r\n"
                        "SM.NextValue = SG.Projection.Center_X\r\n"
                        "SM.NextValue = SG.Projection.Center_Y\r\n"
                        "SM.NextValue = WORLD.ObjectModel.VYBER.Count\r\n"
                        "SM.NextValue = 'konec'\r\n"
                        "SM.SaveToFile = '" +
                            (base / "run" / "probe.txt").string() +
                            "'\r\nSM.FREE()\r\nWORLD.MainTool.Text = ''\r\n");
  }

  // Script lines that write the file run/NAME.
  std::string marker(const std::string& name) {
    return "M:TElement = CREATE(TStringListElement, Znacka)\r\nM.NextValue = 'ok'\r\n"
           "M.SaveToFile = '" +
           (base / "run" / name).string() + "'\r\nM.FREE()\r\n";
  }

  static void save(TElement* element, const fs::path& file) {
    TSave* saver = TSave::CreateAll(file.string());
    saver->SetInput(element);
    saver->DoIt();
    delete saver;
  }

  // The project "P": its data are the samples, each read by the program's
  // own import tool (the one "Import dat" runs) into a group of layers of
  // DATA, before the program starts. Answers the samples read.
  std::vector<std::string> writeProject() {
    auto* project = new TNELPALHCProject;
    project->SetName("P");
    save(project, base / "projekt" / "P.NPR");
    DestroyElement(project);
    auto* data = new TOwnerEntity;
    data->SetName("DATA");
    std::vector<std::string> read;
    for (const char* sample : kSamples) {
      auto* import = new TImportDataFile;
      import->SetData(data);
      import->FFileName = std::string(KUV_SAMPLES) + "/" + sample;
      import->DoIt();
      if (import->GetError() == 0)
        read.push_back(sample);
      else
        ADD_FAILURE() << sample << ": " << import->FErrorText;
      delete import;
    }
    save(data, base / "projekt" / "P.nel");
    DestroyElement(data);
    ClearMessageQueue();
    return read;
  }

  void startProgram() {
    test::ProgramOnScreen run;
    run.Program = (base / "prog" / "kuv").string();
    run.Arguments = {(base / "projekt" / "P.NPR").string()};
    run.Folder = (base / "run").string();
    run.Errors = (base / "run" / "stderr.txt").string();
    run.Display = display;
    test::StartProgramOnScreen(program, run);
  }

  // A fresh screen with its window manager and the program on it, until the
  // editor is open; a program that could not reach its screen gets one more.
  bool startAndAwaitEditor() {
    for (int attempt = 0; attempt < 2; ++attempt) {
      program.end();
      manager.end();
      screen.end();
      display = test::StartVirtualScreen(screen);
      if (display.empty()) continue;
      if (!test::StartWindowManager(display, manager)) continue;
      fs::remove(base / "run" / "ready");
      startProgram();
      test::WaitFor([&] { return fs::exists(base / "run" / "ready") || !program.running(); }, 90);
      if (fs::exists(base / "run" / "ready")) return true;
      if (!test::ScreenRefused(errors())) return false;
    }
    return false;
  }

  std::string xdotool(const std::string& arguments) {
    return test::CommandOutput("DISPLAY=" + display + " xdotool " + arguments + " 2> /dev/null");
  }

  // The visible windows of the program.
  std::vector<std::string> programWindows() {
    return test::Lines(xdotool("search --onlyvisible --pid " + std::to_string(program.pid)));
  }

  std::string windowName(const std::string& window) {
    const auto found = test::Lines(xdotool("getwindowname " + window));
    return found.empty() ? std::string() : found.front();
  }

  std::string errors() { return test::ReadTestFile(base / "run" / "stderr.txt"); }

  TScreenPicture screenPicture() { return test::ScreenPicture(display); }

  void moveTo(int x, int y) {
    xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y));
  }
  void clickAt(int x, int y, int button = 1) {
    moveTo(x, y);
    xdotool("click " + std::to_string(button));
  }
  void dragFrom(int x0, int y0, int x1, int y1) {
    moveTo(x0, y0);
    xdotool("mousedown 1");
    // The drag starts after the first pixel; a few steps reach the end.
    for (int step = 1; step <= 4; ++step)
      moveTo(x0 + (x1 - x0) * step / 4, y0 + (y1 - y0) * step / 4);
    xdotool("mouseup 1");
  }
  void key(const std::string& keys) { xdotool("key --clearmodifiers " + keys); }

  // Brings the main window to the front with the keyboard's focus.
  void focusMain() { xdotool("windowactivate --sync " + main); }

  // The probe's lines: the hint, the active tool, the scale, the centre and
  // the number of selected elements; empty when the script did not answer.
  std::vector<std::string> probe() {
    const fs::path file = base / "run" / "probe.txt";
    fs::remove(file);
    key("ctrl+shift+k");
    std::vector<std::string> values;
    test::WaitFor(
        [&] {
          // The script writes in the ANSI code page.
          values = test::Lines(DecodeTextFileBytes(test::ReadTestFile(file)));
          return (!values.empty() && values.back().find("konec") != std::string::npos) ||
                 !program.running();
        },
        8);
    if (values.empty() || values.back().find("konec") == std::string::npos) return {};
    values.pop_back();
    for (std::string& value : values) {
      value.erase(0, value.find('=') + 1);
      // Texts come after "h:", so that an empty one stays empty.
      if (value.rfind("h:", 0) == 0) value.erase(0, 2);
    }
    values.resize(6);
    return values;
  }

  // The hint shown with the pointer at the point, come to from off the bars.
  std::string hintAt(int x, int y) {
    moveTo(restX, restY);
    moveTo(x, y);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    const std::vector<std::string> values = probe();
    return values.empty() ? std::string() : values[0];
  }

  // Empties the clipboard; xclip keeps it until another program takes it.
  void clearClipboard() {
    test::CommandOutput("printf '' | DISPLAY=" + display +
                        " xclip -selection clipboard > /dev/null 2>&1");
  }

  // Text that a message box shows, copied as the box copies it (Ctrl+C).
  std::string boxText(const std::string& window) {
    return copiedText(window, [&] { key("ctrl+c"); });
  }

  // The clipboard once the keys pressed in the window copied into it.
  std::string copiedText(const std::string& window, const std::function<void()>& copy) {
    clearClipboard();
    xdotool("windowactivate --sync " + window);
    copy();
    std::string text;
    test::WaitFor(
        [&] {
          text = test::CommandOutput("DISPLAY=" + display +
                                     " timeout 5 xclip -o -selection clipboard 2> /dev/null");
          return !text.empty();
        },
        3);
    return text;
  }

  // Closes the windows that are not in `before`, each as a user would:
  // Escape, then the window's close box. Answers what they were; a window
  // that stays open is a failure.
  std::string closeNewWindows(const std::set<std::string>& before) {
    std::string seen;
    for (int round = 0; round < 6; ++round) {
      std::vector<std::string> fresh;
      test::WaitFor(
          [&] {
            fresh.clear();
            for (const std::string& w : programWindows())
              if (!before.count(w)) fresh.push_back(w);
            return !fresh.empty();
          },
          round == 0 ? 1.5 : 0.5);
      if (fresh.empty()) break;
      const std::string w = fresh.back();
      std::string name = windowName(w);
      std::string text;
      // The question of a line editor whether to store what was drawn
      // carries the editor's name.
      const bool question = name == "LINIE" || name == "UPRAVA" || name == "SOUBEZKY";
      if (name == "KUV") {
        text = boxText(w);
        const auto at = text.find("KUV");
        if (!text.empty()) name += ": " + text.substr(at == std::string::npos ? 0 : at + 3);
        shownTexts.push_back(text);
      }
      dialogTexts.push_back(name);
      seen += (seen.empty() ? "" : "; ") + collapse(name);
      xdotool("windowactivate --sync " + w);
      // An editor's question whether to store what was drawn is answered
      // "Ne": the drawing is dropped and the editor is free for the next
      // tool. Any other window is left by Escape.
      if (question)
        key("alt+n");
      else
        key("Escape");
      if (!test::WaitFor([&] { return !windowShown(w); }, 5)) {
        xdotool("windowclose " + w);
        if (!test::WaitFor([&] { return !windowShown(w); }, 5))
          ADD_FAILURE() << "the window \"" << name << "\" did not close";
      }
    }
    return seen;
  }

  bool windowShown(const std::string& window) {
    for (const std::string& w : programWindows())
      if (w == window) return true;
    return false;
  }

  static std::string collapse(std::string text) {
    for (char& c : text)
      if (c == '\n' || c == '\r') c = ' ';
    std::string out;
    for (char c : text)
      if (c != ' ' || out.empty() || out.back() != ' ') out += c;
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out.size() > 160 ? out.substr(0, 160) + "…" : out;
  }

  std::set<std::string> windowSet() {
    const std::vector<std::string> found = programWindows();
    return {found.begin(), found.end()};
  }

  // The text of the protocol window, copied from its text box.
  std::string protocolText(const std::string& window) {
    return copiedText(window, [&] {
      xdotool("mousemove --sync --window " + window + " 60 60 click 1");
      key("ctrl+a");
      key("ctrl+c");
    });
  }

  THeadlessUserInterface ui;
  fs::path base;
  std::string display;
  std::string main;
  int restX = 0, restY = 0;
  std::vector<std::string> dialogTexts;
  std::vector<std::string> shownTexts;
  test::TestProcess screen;
  test::TestProcess manager;
  test::TestProcess program;
};

// A line of text on the bars: its rows of pixels and the runs of columns
// with ink (dark pixels) along it.
struct TTextRow {
  int top = 0, bottom = 0;
  std::vector<std::pair<int, int>> runs;
};

bool ink(uint32_t rgb) {
  const int r = static_cast<int>(rgb >> 16 & 0xFF), g = static_cast<int>(rgb >> 8 & 0xFF),
            b = static_cast<int>(rgb & 0xFF);
  return r + g + b < 3 * 110;
}

// The lines of text in the box (left, top) to (right, bottom): rows with ink
// but not filled with it, runs apart by more than `gap` columns.
std::vector<TTextRow> textRows(const TScreenPicture& picture, int left, int top, int right,
                               int bottom, int gap) {
  std::vector<TTextRow> rows;
  bool inRow = false;
  for (int y = top; y <= bottom; ++y) {
    int count = 0;
    for (int x = left; x < right; ++x) count += ink(picture.at(x, y)) ? 1 : 0;
    const bool text = count > 0 && count < (right - left) / 2;
    if (text && !inRow) rows.push_back({y, y, {}});
    if (text) rows.back().bottom = y;
    inRow = text;
  }
  for (TTextRow& row : rows) {
    int runStart = -1, last = -1000;
    for (int x = left; x < right; ++x) {
      bool column = false;
      for (int y = row.top; y <= row.bottom && !column; ++y) column = ink(picture.at(x, y));
      if (!column) continue;
      if (x - last > gap) {
        if (runStart >= 0) row.runs.push_back({runStart, last});
        runStart = x;
      }
      last = x;
    }
    if (runStart >= 0) row.runs.push_back({runStart, last});
  }
  return rows;
}

// A button found on the bars: its hint and where to press it.
struct TFoundButton {
  std::string hint;
  int x = 0, y = 0;
};

// What is done with a button of the map window: its bar, the hint it shows
// (from the editor's model), and how it is used.
enum class TUse {
  Click,     // a command: the click is all
  Zoom,      // a zoom command: the scale changes
  Rectangle, // a tool: a rectangle dragged on the map
  Drag,      // a tool: a drag on the map
  Point,     // a tool: one click on the map
  Line,      // a tool: clicks of a line on the map
  Frame,     // a button of a status frame
};

struct TItem {
  const char* bar;
  const char* caption;
  const char* hint;
  TUse use;
};

const TItem kItems[] = {
    {"TISK", "Tisk A4", "Tisk výřezu mapy na šablonu A4 (Ctrl+P)", TUse::Click},
    {"TISK", "Tisk A3", "Tisk výřezu mapy na šablonu A3", TUse::Click},
    {"TISK", "Obrázek", "Uložení výřezu mapy do obrázku", TUse::Click},
    {"POHLED", "Přiblížit", "Přiblížení mapy (F5)", TUse::Zoom},
    {"POHLED", "Oddálit", "Oddálení mapy (F6)", TUse::Zoom},
    {"POHLED", "Celá mapa", "Zobrazení všech dat (Ctrl+F5)", TUse::Zoom},
    {"POHLED", "Lupa", "Přiblížení na tažený obdélník, kliknutím vystředění mapy", TUse::Rectangle},
    {"POHLED", "Posun", "Posun mapy tažením", TUse::Drag},
    {"VYBER", "Výběr ploch", "Výběr ploch kliknutím nebo obdélníkem, Shift přidává k výběru",
     TUse::Point},
    {"VYBER", "Výběr linií", "Výběr linií kliknutím nebo obdélníkem, Shift přidává k výběru",
     TUse::Point},
    {"VYBER", "Výběr bodů", "Výběr bodů kliknutím, Shift přidává k výběru", TUse::Point},
    {"VYBER", "Smazat plochu", "Smazání plochy vybrané kliknutím", TUse::Point},
    {"VYBER", "Smazat linii", "Smazání linie vybrané kliknutím", TUse::Point},
    {"VYBER", "Smazat bod", "Smazání bodu vybraného kliknutím", TUse::Point},
    {"VYBER", "Filtr",
     "Přidání linií bloků DireD vybraných podle tabulky hodnot vlastností Druh a Znacka",
     TUse::Click},
    {"EDITACE", "Nová linie", "Kreslení nové linie vrstvy s přichytáváním k liniím", TUse::Line},
    {"EDITACE", "Úprava linie", "Úprava linie vrstvy vybrané kliknutím, s přichytáváním k liniím",
     TUse::Point},
    {"EDITACE", "Plocha", "Vytvoření nebo úprava plochy uzavřené liniemi kolem kliknutí",
     TUse::Point},
    {"EDITACE", "Bod", "Vložení, přesun a úprava bodů vrstvy; Shift vloží bez dialogu",
     TUse::Point},
    {"EDITACE", "Uzly", "Přesun uzlů a lomových bodů sítě linií, Ctrl vkládá a maže lomové body",
     TUse::Point},
    {"EDITACE", "Rozdělit", "Rozdělení linie v lomovém bodě nejbližším kurzoru", TUse::Point},
    {"EDITACE", "Zip", "Sešití úseku linie s úsekem jiné linie (zip)", TUse::Point},
    {"EDITACE", "Souběžky", "Kreslení osové linie se souběžnými liniemi", TUse::Line},
    {"MERENI", "Délka", "Měření délky lomené čáry", TUse::Line},
    {"MERENI", "Výměra", "Měření výměry plochy", TUse::Line},
    {"STAV", "Potvrzení měřítka", "Potvrzení změny měřítka", TUse::Frame},
    {"STAV", "Potvrzení virtuálního měřítka", "Potvrzení změny virtuálního měřítka", TUse::Frame},
    {"STAV", "Předchozí výřez", "Předchozí výřez", TUse::Frame},
    {"STAV", "Následující výřez", "Následující výřez", TUse::Frame},
    {"STAV", "Uložené pohledy", "Uložené pohledy", TUse::Frame},
    {"STAV", "Klady mapových listů", "Klady mapových listů", TUse::Frame},
    {"VYBER", "Zrušit výběr", "Zrušení výběru všech vybraných prvků", TUse::Click},
};

// Texts that tell of a fault the walk must not meet.
const char* const kFaults[] = {"nenalezen",     "Nelze nalézt",  "nelze otevřít", "Nelze otevřít",
                               "Chyba skriptu", "Unknown class", "Neregistrovan", "is not a Tool",
                               "Has no model",  "not found",     "Sanitizer"};

std::vector<std::string> faultsIn(const std::vector<std::string>& texts) {
  std::vector<std::string> found;
  for (const std::string& text : texts)
    for (const char* fault : kFaults)
      if (text.find(fault) != std::string::npos) {
        found.push_back(text);
        break;
      }
  return found;
}

TEST_F(MapWindowWalk, EveryButtonOfTheMapWindowIsPressedAndEveryDialogClosed) {
  writeProgramFolder();
  const std::vector<std::string> read = writeProject();
  ASSERT_EQ(read.size(), std::size(kSamples));
  ASSERT_TRUE(startAndAwaitEditor()) << "the editor did not open\n" << errors();
  ASSERT_TRUE(test::WaitFor(
      [&] {
        const auto found = test::Lines(xdotool("search --onlyvisible --name '^KUV verze'"));
        if (!found.empty()) main = found.front();
        return !main.empty();
      },
      30))
      << errors();
  xdotool("windowmove --sync " + main + " 0 0");
  // As wide as the screen, so that every button of the bars stands in its row.
  xdotool("windowsize --sync " + main + " 1270 980");
  // The protocol window stands beside the main window, off the map.
  std::string protocol;
  for (const std::string& w : programWindows())
    if (windowName(w) == "Protokol") protocol = w;
  if (!protocol.empty()) xdotool("windowminimize --sync " + protocol);
  focusMain();
  // The window manager answers the new size in its own time.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  // Where the main window's client area lies on the screen, once it has
  // kept its size for a moment.
  auto windowGeometry = [&] {
    std::map<std::string, int> values;
    for (const std::string& line :
         test::Lines(test::CommandOutput("DISPLAY=" + display + " xwininfo -id " + main))) {
      const auto colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string name = line.substr(0, colon);
      name.erase(0, name.find_first_not_of(' '));
      values[name] = std::atoi(line.c_str() + colon + 1);
    }
    return std::vector<int>{values["Absolute upper-left X"], values["Absolute upper-left Y"],
                            values["Width"], values["Height"]};
  };
  std::vector<int> geometry = windowGeometry();
  test::WaitFor(
      [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        const std::vector<int> now = windowGeometry();
        const bool still = now == geometry;
        geometry = now;
        return still;
      },
      10);
  const int left = geometry[0], top = geometry[1], width = geometry[2], height = geometry[3];
  ASSERT_GT(width, 400);
  ASSERT_GT(height, 500);
  // The pointer rests on the main window's status bar between probes.
  restX = left + width / 2;
  restY = top + height - 6;
  moveTo(restX, restY);
  ASSERT_FALSE(probe().empty()) << "the probe's shortcut did not run\n" << errors();

  // A few view changes first, so that the view history has a previous view.
  key("F5");
  key("F6");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  // The lines of text on the bars above the map: each run of ink is tried
  // with the pointer; the hint it shows names the button.
  const TScreenPicture picture = screenPicture();
  ASSERT_GT(picture.width, 0) << "no picture of the screen";
  // The window may be larger than what it has drawn yet: the bars end where
  // their background does.
  int drawnRight = left;
  for (int x = left; x < left + width; ++x)
    if (picture.at(x, top + 4) == picture.at(left + 4, top + 4)) drawnRight = x;
  // Across, the picture of the window can be narrower than the window the
  // pointer finds its buttons in; places read off the picture are stretched
  // by the ratio of the two.
  const double across =
      drawnRight > left + 10 ? static_cast<double>(width) / (drawnRight - left + 1) : 1.0;
  auto pointerX = [&](int pictureX) {
    return left + static_cast<int>(std::lround((pictureX - left) * across));
  };
  const std::vector<TTextRow> rows =
      textRows(picture, left + 3, top + 2, drawnRight - 3, top + 220, 5);
  std::vector<TFoundButton> found;
  int barsBottom = top;
  for (const TTextRow& row : rows) {
    const int y = (row.top + row.bottom) / 2;
    bool any = false;
    for (auto [x0, x1] : row.runs) {
      const int x = pointerX((x0 + x1) / 2);
      const std::string hint = hintAt(x, y);
      if (hint.empty()) continue;
      any = true;
      if (!found.empty() && found.back().hint == hint && found.back().y == y) {
        found.back().x = (found.back().x + x) / 2;
        continue;
      }
      found.push_back({hint, x, y});
    }
    if (any) barsBottom = std::max(barsBottom, row.bottom);
  }
  // The history buttons stand left of "Uložené pohledy", one button's
  // width apart, as their frame places them.
  for (const TFoundButton& button : std::vector<TFoundButton>(found))
    if (button.hint == "Uložené pohledy") {
      found.push_back({"Předchozí výřez", button.x - 48, button.y});
      found.push_back({"Následující výřez", button.x - 24, button.y});
    }
  std::map<std::string, TFoundButton> byHint;
  for (const TFoundButton& button : found) byHint.emplace(button.hint, button);

  // The map: below the bars, above the status panels.
  const int mapTop = barsBottom + 20, mapBottom = top + height - 60;
  const int cx = left + width / 2, cy = (mapTop + mapBottom) / 2;
  ASSERT_GT(mapBottom - mapTop, 200) << "the bars fill the window";

  std::vector<TWalked> walked;
  auto scaleOf = [](const std::vector<std::string>& values) {
    return values.size() > 2 ? std::atof(values[2].c_str()) : 0.0;
  };
  // The walk stops where the program no longer answers the probe: the
  // items left are listed as not tried.
  std::string stoppedAfter;
  for (const TItem& item : kItems) {
    SCOPED_TRACE(item.caption);
    if (!stoppedAfter.empty()) {
      walked.push_back({item.bar, item.caption, "nezkoušeno: neodpovídá po " + stoppedAfter});
      continue;
    }
    const auto at = byHint.find(item.hint);
    if (at == byHint.end()) {
      ADD_FAILURE() << "no button shows the hint \"" << item.hint << "\"";
      walked.push_back({item.bar, item.caption, "NENALEZENO"});
      continue;
    }
    focusMain();
    const std::vector<std::string> before = probe();
    if (before.empty()) {
      stoppedAfter = walked.empty() ? std::string("startu") : walked.back().what;
      ADD_FAILURE() << "the map window no longer answers its shortcut after " << stoppedAfter;
      walked.push_back({item.bar, item.caption, "nezkoušeno: neodpovídá po " + stoppedAfter});
      continue;
    }
    const std::set<std::string> windows = windowSet();
    clickAt(at->second.x, at->second.y);
    std::string result;
    std::string opened = closeNewWindows(windows);
    std::vector<std::string> after = probe();
    const std::string tool = after.size() > 1 ? after[1] : std::string();
    switch (item.use) {
    case TUse::Click:
    case TUse::Frame:
      break;
    case TUse::Zoom: {
      const double was = scaleOf(before), now = scaleOf(after);
      result = "měřítko " + std::to_string(static_cast<long>(was)) + " → " +
               std::to_string(static_cast<long>(now));
      break;
    }
    case TUse::Rectangle:
    case TUse::Drag:
    case TUse::Point:
    case TUse::Line: {
      result = "nástroj " + tool;
      if (tool.empty()) ADD_FAILURE() << "no tool became active";
      if (item.use == TUse::Rectangle) dragFrom(cx - 120, cy - 90, cx + 120, cy + 90);
      if (item.use == TUse::Drag) dragFrom(cx, cy, cx + 80, cy + 40);
      if (item.use == TUse::Point) clickAt(cx + 10, cy + 10);
      if (item.use == TUse::Line)
        for (auto [dx, dy] : {std::pair{-80, 60}, {40, 70}, {60, -40}}) clickAt(cx + dx, cy + dy);
      const std::string more = closeNewWindows(windows);
      if (!more.empty()) opened += (opened.empty() ? "" : "; ") + more;
      const std::vector<std::string> used = probe();
      if (item.use == TUse::Rectangle || item.use == TUse::Drag)
        result += ", měřítko " + std::to_string(static_cast<long>(scaleOf(after))) + " → " +
                  std::to_string(static_cast<long>(scaleOf(used)));
      if (item.use == TUse::Drag && used.size() > 4 && after.size() > 4)
        result += used[3] != after[3] || used[4] != after[4] ? ", střed posunut" : ", střed stejný";
      if (std::string(item.caption).rfind("Výběr", 0) == 0 && used.size() > 5)
        result += ", vybráno " + used[5];
      focusMain();
      key("Escape");
      const std::string left = closeNewWindows(windows);
      if (!left.empty()) opened += (opened.empty() ? "" : "; ") + left;
      break;
    }
    }
    if (!opened.empty()) result += (result.empty() ? "" : ", ") + std::string("okno: ") + opened;
    if (result.empty()) result = "ok";
    walked.push_back({item.bar, item.caption, result});
    ASSERT_TRUE(program.running()) << item.caption << "\n" << errors();
  }

  // A button's context popup tells its hint.
  if (const auto at = byHint.find(kItems[6].hint); at != byHint.end()) {
    focusMain();
    const std::set<std::string> windows = windowSet();
    clickAt(at->second.x, at->second.y, 3);
    walked.push_back({"POHLED", "Lupa (pravé tlačítko)", "okno: " + closeNewWindows(windows)});
  }

  std::cout << "Prošlé položky mapového okna:\n";
  for (const TWalked& w : walked)
    std::cout << "  " << w.where << " | " << w.what << " | " << w.result << "\n";
  std::cout << "Vynechané:\n"
               "  STAV | Souřadnice kurzoru | okénko bez tlačítka: ukazuje souřadnice\n"
               "  STAV | Naměřená délka a výměra | okénko bez tlačítka\n"
               "  FRAMESELECTORS | Jednotka lesního modelu, Skupina parcel katastru | nemají "
               "tlačítko; lesní a katastrální nástroje staví jejich vlastní úlohy\n"
               "  Vlastní nabídka mapového okna (Zobrazení, Úlohy) | skrytá: model nemá úlohy\n";
  std::cout << "Nalezená tlačítka:\n";
  for (const TFoundButton& button : found)
    std::cout << "  " << button.hint << " @ " << button.x << "," << button.y << "\n";

  std::vector<std::string> texts = shownTexts;
  texts.insert(texts.end(), dialogTexts.begin(), dialogTexts.end());
  if (!protocol.empty()) {
    const std::string text = protocolText(protocol);
    std::cout << "Protokol:\n" << text << "\n";
    for (const std::string& line : test::Lines(text)) texts.push_back(line);
  }
  for (const std::string& line : test::Lines(errors())) texts.push_back(line);
  EXPECT_TRUE(faultsIn(texts).empty()) << ::testing::PrintToString(faultsIn(texts));
  EXPECT_TRUE(program.running()) << errors();
}

} // namespace
} // namespace kuv::map_window_walk
