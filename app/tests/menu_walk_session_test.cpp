// The main menu walked as a new user would on a fresh start: the program runs on a virtual screen
// under a window manager, the intro dialog makes a new project, "Import dat" brings the samples
// into it, then every item of the main menu is chosen once by its keys and whatever it opened is
// closed again. No box of a missing file, a failing script, an unknown class or a font that cannot
// be opened may show, every window paints its content when it first shows, a modal box stands
// above the windows that stay on top, and nothing opened is left behind.
#include "app/default_root_files.h"
#include "app/tests/screen_session.h"
#include "app/tests/session_program.h"
#include "app/tests/test_files.h"
#include "shell/default_root.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kuv::menu_walk {
namespace {

namespace fs = std::filesystem;

// The share of a window dump's pixels that are not black; -1 when the dump
// cannot be read.
double LitShare(const std::string& dump) {
  const test::TScreenPicture picture = test::ReadXwd(dump);
  if (picture.pixels.empty()) return -1;
  const auto lit = std::count_if(picture.pixels.begin(), picture.pixels.end(),
                                 [](uint32_t pixel) { return pixel != 0; });
  return static_cast<double>(lit) / static_cast<double>(picture.pixels.size());
}

TEST(WindowDump, BlackAndLitPixelsAreCounted) {
  // A dump of 2 × 1 pixels, least significant byte first: one black, one grey.
  std::string dump(100, '\0');
  auto put = [&](size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) dump[at + i] = static_cast<char>(value >> (8 * (3 - i)));
  };
  put(0, 100);
  put(16, 2);
  put(20, 1);
  put(28, 0);
  put(44, 32);
  put(48, 8);
  put(56, 0xFF0000);
  put(60, 0xFF00);
  put(64, 0xFF);
  dump += std::string("\0\0\0\0\x80\x80\x80\0", 8);
  EXPECT_DOUBLE_EQ(LitShare(dump), 0.5);
  EXPECT_EQ(LitShare(dump.substr(0, 104)), -1);
}

// One item of the main menu: its path, the keys that choose it once the
// main window has the focus, the title of the window it opens (empty: none),
// and how that window is closed.
// Projekt and Nápověda share their letter: a press drops the first, the next
// press the other. Another menu's letter starts the round again.
const std::string kProjekt = "alt+s Escape alt+p";
const std::string kNapoveda = "alt+s Escape alt+p Escape alt+p";

struct TItem {
  std::string path;
  std::string keys;
  std::string opens;
  std::string close = "Escape";
};

class MenuWalk : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "openbox", "xwd", "xclip", "xprop"})
      if (!test::OnPath(tool)) GTEST_SKIP() << tool << " is missing (scripts/setup installs it)";
    base = fs::temp_directory_path() / ("kuv_menu_walk_" + std::to_string(::getpid()));
    fs::remove_all(base);
    for (const char* dir : {"prog", "run", "projekty", "bin"}) fs::create_directories(base / dir);
    fs::copy_file(KUV_PROGRAM, base / "prog" / "kuv");
    // The desktop's opener of documents only notes what it was asked to open.
    test::WriteTestFile(base / "bin" / "xdg-open", "#!/bin/sh\necho \"$@\" >> '" +
                                                       (base / "run" / "opened.txt").string() +
                                                       "'\n");
    ::chmod((base / "bin" / "xdg-open").c_str(), 0755);
  }

  void TearDown() override {
    // What the screen showed when the test failed, kept beside its files.
    if (HasFailure() && !display.empty())
      test::WriteTestFile(base / "run" / "screen.xwd", onDisplay("xwd -silent -root"));
    program.end();
    manager.end();
    screen.end();
    if (!base.empty() && !HasFailure()) fs::remove_all(base);
  }

  // A fresh default root with its own kuv.ini; only the project folder lies
  // in the test's folder and autosave is off.
  void writeProgramFolder() {
    const fs::path prog = base / "prog";
    ASSERT_TRUE(test::WriteFreshRoot(prog));
    std::string ini = test::ReadTestFile(prog / "kuv.ini");
    ASSERT_NE(ini.find("EditorOn=True"), std::string::npos);
    test::SetIniOption(ini, "ProjectDirectory", (base / "projekty").string());
    test::SetIniOption(ini, "AutoSave", "False");
    test::WriteTestFile(prog / "kuv.ini", ini);
  }

  // The screen, its window manager and the program on it; a program that
  // could not reach its screen gets one more screen.
  bool start() {
    for (int attempt = 0; attempt < 2; ++attempt) {
      program.end();
      manager.end();
      screen.end();
      display = test::StartVirtualScreen(screen);
      if (display.empty() || !test::StartWindowManager(display, manager)) continue;
      startProgram();
      if (!awaitWindow("KUV verze.*").empty() || !test::ScreenRefused(errors())) return true;
    }
    return false;
  }

  void startProgram() {
    const char* path = std::getenv("PATH");
    const std::string searched = (base / "bin").string() + ":" + (path ? path : "/usr/bin:/bin");
    test::ProgramOnScreen run;
    run.Program = (base / "prog" / "kuv").string();
    run.Folder = (base / "run").string();
    run.Errors = (base / "run" / "stderr.txt").string();
    run.Display = display;
    run.Environment.push_back({"PATH", searched});
    test::StartProgramOnScreen(program, run);
  }

  std::string onDisplay(const std::string& command) {
    return test::CommandOutput("DISPLAY=" + display + " " + command + " 2> /dev/null");
  }
  std::string xdotool(const std::string& arguments) { return onDisplay("xdotool " + arguments); }

  // The visible windows of exactly that title.
  std::vector<std::string> windows(const std::string& title) {
    return test::Lines(xdotool("search --all --onlyvisible --pid " + std::to_string(program.pid) +
                               " --name '^" + title + "$'"));
  }

  // The program's visible windows.
  std::set<std::string> programWindows() {
    const std::vector<std::string> found =
        test::Lines(xdotool("search --onlyvisible --pid " + std::to_string(program.pid)));
    return {found.begin(), found.end()};
  }

  std::string title(const std::string& window) {
    const std::vector<std::string> name = test::Lines(xdotool("getwindowname " + window));
    return name.empty() ? std::string() : name.front();
  }

  // Waits for a visible window of that title; answers the newest one's id.
  std::string awaitWindow(const std::string& title, double seconds = 30) {
    std::vector<std::string> found;
    test::WaitFor(
        [&] {
          found = windows(title);
          return !found.empty() || !program.running();
        },
        seconds);
    return found.empty() ? std::string() : found.back();
  }

  bool awaitGone(const std::string& window, double seconds = 20) {
    return test::WaitFor([&] { return !programWindows().count(window) || !program.running(); },
                         seconds);
  }

  // The program waits for input: its main thread has slept for a while.
  void awaitIdle(double seconds = 60) {
    const std::string stat = "/proc/" + std::to_string(program.pid) + "/stat";
    int sleeping = 0;
    test::WaitFor(
        [&] {
          const std::string text = test::ReadTestFile(stat);
          const size_t at = text.rfind(')');
          const bool asleep = at != std::string::npos && at + 2 < text.size() &&
                              (text[at + 2] == 'S' || text[at + 2] == 'D');
          sleeping = asleep ? sleeping + 1 : 0;
          return sleeping >= 8 || !program.running();
        },
        seconds);
  }

  void keys(const std::string& sequence) { xdotool("key --clearmodifiers --delay 80 " + sequence); }
  void typeText(const std::string& text) {
    xdotool("type --clearmodifiers --delay 20 '" + text + "'");
  }
  void activate(const std::string& window) { xdotool("windowactivate --sync " + window); }
  void clickIn(const std::string& window, int x, int y) {
    activate(window);
    xdotool("mousemove --sync --window " + window + " " + std::to_string(x) + " " +
            std::to_string(y) + " click 1");
  }

  // The text a message box copies to the clipboard on Ctrl+C.
  std::string boxText(const std::string& box) {
    activate(box);
    keys("ctrl+c");
    std::string text;
    test::WaitFor(
        [&] {
          text = onDisplay("timeout 5 xclip -o -selection clipboard -t UTF8_STRING");
          return !text.empty();
        },
        5);
    return text;
  }

  // Whether the window showed its content: not all black, within a while
  // (a window left black until it is moved stays black).
  bool painted(const std::string& window) {
    return test::WaitFor([&] { return LitShare(onDisplay("xwd -silent -id " + window)) > 0.3; }, 8);
  }

  // Whether the window stands above the other one in the manager's stacking.
  bool above(const std::string& upper, const std::string& lower) {
    const std::string stacking = onDisplay("xprop -root _NET_CLIENT_LIST_STACKING");
    auto position = [&](const std::string& window) {
      char hex[32];
      std::snprintf(hex, sizeof hex, "0x%lx", std::stoul(window));
      const size_t at = stacking.find(std::string(hex) + ",");
      return at != std::string::npos ? at : stacking.find(std::string(hex) + "\n");
    };
    const size_t u = position(upper), l = position(lower);
    return u != std::string::npos && l != std::string::npos && u > l;
  }

  // Windows that showed besides the expected ones: each is a fault, named
  // with its title and (for a box) its text, and closed.
  void reportStrays(const std::set<std::string>& before, const std::string& expected,
                    const std::string& path) {
    for (const std::string& window : programWindows()) {
      if (before.count(window) || window == expected) continue;
      const std::string name = title(window);
      ADD_FAILURE() << path << ": the window \"" << name << "\" showed: " << boxText(window) << "\n"
                    << errors();
      keys("Escape");
      if (!awaitGone(window, 5)) xdotool("windowclose " + window);
    }
  }

  // Chooses the item and closes what it opened; answers the line of the
  // walk's list.
  std::string walk(const std::string& main, const TItem& item) {
    awaitIdle();
    const std::set<std::string> before = programWindows();
    // The keys up to the last Alt+letter drop the menu, which must paint at
    // once; the rest choose the item. A loaded machine can take the keys
    // before the main window has the focus back from a closed dialog: the
    // menu keys are typed again, three times at most.
    const size_t space = item.keys.find(' ', item.keys.rfind("alt+"));
    std::string popup;
    for (int attempt = 0; attempt < 3 && popup.empty(); ++attempt) {
      activate(main);
      keys(item.keys.substr(0, space));
      test::WaitFor(
          [&] {
            for (const std::string& window : programWindows())
              if (!before.count(window)) popup = window;
            return !popup.empty();
          },
          10);
    }
    if (popup.empty()) {
      ADD_FAILURE() << item.path << ": " << item.keys.substr(0, space) << " dropped no menu";
      return item.path + ": FAILED, no menu";
    }
    EXPECT_TRUE(painted(popup)) << item.path << ": the menu stayed black when it dropped";
    keys(item.keys.substr(space + 1));
    std::string opened;
    if (!item.opens.empty()) {
      test::WaitFor(
          [&] {
            for (const std::string& window : windows(item.opens))
              if (!before.count(window)) opened = window;
            return !opened.empty() || !program.running();
          },
          30);
      if (opened.empty()) {
        ADD_FAILURE() << item.path << ": \"" << item.opens << "\" did not show\n" << errors();
        keys("Escape Escape");
        return item.path + ": FAILED, nothing opened";
      }
      EXPECT_TRUE(painted(opened))
          << item.path << ": \"" << title(opened) << "\" stayed black when it showed";
    }
    awaitIdle();
    reportStrays(before, opened, item.path);
    if (opened.empty()) return item.path + ": walked, nothing to close";
    const std::string name = title(opened);
    activate(opened);
    if (item.close.rfind("click ", 0) == 0) {
      int x = 0, y = 0;
      std::sscanf(item.close.c_str(), "click %d %d", &x, &y);
      clickIn(opened, x, y);
    } else {
      keys(item.close);
    }
    const bool closed = awaitGone(opened);
    EXPECT_TRUE(closed) << item.path << ": \"" << name << "\" stayed open after " << item.close;
    if (!closed) {
      activate(opened);
      keys("alt+F4");
      awaitGone(opened);
    }
    return item.path + ": opened \"" + name + "\", closed by " + item.close;
  }

  std::string errors() { return test::ReadTestFile(base / "run" / "stderr.txt"); }

  fs::path base;
  std::string display;
  test::TestProcess screen;
  test::TestProcess manager;
  test::TestProcess program;
};

TEST_F(MenuWalk, EveryItemOfTheMainMenuOpensAndClosesWithoutErrors) {
  writeProgramFolder();
  ASSERT_TRUE(start()) << errors();
  std::vector<std::string> walked;

  // The intro dialog makes a new project under the proposed name; the
  // program then offers an import from a block, which is declined.
  const std::string intro = awaitWindow("Úvodní dialog projektů");
  ASSERT_FALSE(intro.empty()) << errors();
  EXPECT_TRUE(painted(intro));
  clickIn(intro, 249, 276);
  const std::string created = awaitWindow("Nový projekt");
  ASSERT_FALSE(created.empty()) << errors();
  EXPECT_TRUE(painted(created));
  clickIn(created, 299, 396);
  ASSERT_TRUE(awaitGone(created)) << errors();
  const std::string offer = awaitWindow("Nový projekt");
  ASSERT_FALSE(offer.empty()) << errors();
  EXPECT_TRUE(painted(offer));
  activate(offer);
  keys("alt+n");
  ASSERT_TRUE(awaitGone(offer)) << errors();
  ASSERT_TRUE(fs::exists(base / "projekty" / "Nový projekt.NPR"));
  walked.push_back("Úvodní dialog projektů / Vytvořit nový projekt: project made, import declined");
  const std::string main = awaitWindow("KUV verze.*- Nový projekt");
  ASSERT_FALSE(main.empty()) << errors();

  // The samples come in through "Import dat", each picked by its path.
  for (const char* sample :
       {"bylany.vfk", "smalltest.dgn", "AC1003_LINE_Example.dxf", "plochy.shp", "lesni_plan.xml"}) {
    awaitIdle();
    const std::set<std::string> before = programWindows();
    activate(main);
    keys(kProjekt + " Down Return");
    const std::string dialog = awaitWindow("Import dat");
    ASSERT_FALSE(dialog.empty()) << sample << "\n" << errors();
    EXPECT_TRUE(painted(dialog)) << "the file dialog stayed black";
    activate(dialog);
    typeText(std::string(KUV_SAMPLES) + "/" + sample);
    keys("Return");
    ASSERT_TRUE(awaitGone(dialog)) << sample;
    awaitIdle(120);
    // The protocol window names what the import made; it stays open.
    std::set<std::string> kept = before;
    for (const std::string& window : windows("Protokol")) kept.insert(window);
    reportStrays(kept, "", std::string("Import dat ") + sample);
    walked.push_back(std::string("Projekt / Import dat (") + sample + "): imported");
  }
  // The protocol window stays on top; what it showed is read from it.
  const std::vector<std::string> protocols = windows("Protokol");
  ASSERT_FALSE(protocols.empty()) << errors();
  const std::string protocol = protocols.back();
  EXPECT_TRUE(painted(protocol)) << "the protocol window stayed black";
  // It is moved off the main window, as a user would: a window that stays on
  // top covers the ordinary windows that open under it.
  xdotool("windowmove --sync " + protocol + " 760 560");

  const std::vector<TItem> items = {
      {"Soubor / Nový projekt", "alt+s Down Return", "Nový projekt", "click 384 396"},
      {"Soubor / Otevřít Projekt", "alt+s Down Down Return", ".*", "Escape"},
      {"Soubor / Uložit Projekt", "alt+s Down Down Down Return", ""},
      {"Soubor / Uložit projekt pod názvem", "alt+s Down Down Down Down Return", ".*", "Escape"},
      {"Soubor / Zálohovat projekt pod názvem", "alt+s Down Down Down Down Down Return", ".*",
       "Escape"},
      {"Zobrazení / Editor jazyka PEX", "alt+z Down Return", ""},
      {"Zobrazení / Struktura světa", "alt+z Down Down Return", "Prohlížeč modelu", "alt+F4"},
      {"Zobrazení / Struktura nástrojů", "alt+z Down Down Down Return", "Prohlížeč modelu",
       "alt+F4"},
      {"Zobrazení / Struktura objektového modelu", "alt+z Down Down Down Down Return",
       "Prohlížeč modelu", "alt+F4"},
      {"Zobrazení / PEX v tichém módu", "alt+z Down Down Down Down Down Return",
       "Vyberte skript pro Spuštění", "Escape"},
      {"Zobrazení / Stavový řádek (hidden)", "alt+z Down Down Down Down Down Down Return", ""},
      {"Zobrazení / Stavový řádek (shown again)", "alt+z Down Down Down Down Down Down Return", ""},
      {"Nastavení / Vlastnosti aplikace", "alt+n Down Return", "Možnosti", "Escape"},
      // Its only button, Zavřít, gives no Storno: the window's close box closes it.
      {"Nastavení / Rozšiřující moduly (Plug-ins)", "alt+n Down Down Return", "Plug-Ins", "alt+F4"},
      {"Nastavení / Barevná paleta", "alt+n Down Down Down Return", ".*PALETA.TXT", "Escape"},
      {"Projekt / Import dat", kProjekt + " Down Return", "Import dat", "Escape"},
      {"Projekt / Export dat", kProjekt + " Down Down Return", ".*", "Escape"},
      {"Projekt / Vlastnosti Projektu", kProjekt + " Down Down Down Down Return",
       "Vlastnosti projektu: Nový projekt", "Escape"},
      // The project manager runs KUV\Project.PEX, which the default root
      // leaves without steps.
      {"Projekt / Další...", kProjekt + " Down Down Down Down Down Return", ""},
      {"Nápověda / Nápověda k programu", kNapoveda + " Down Return", ""},
      {"Nápověda / O aplikaci", kNapoveda + " Down Down Return", ""},
      {"Nápověda / Verze", kNapoveda + " Down Down Down Return", ""},
  };
  for (const TItem& item : items) {
    walked.push_back(walk(main, item));
    ASSERT_TRUE(program.running()) << item.path << "\n" << errors();
  }
  walked.push_back("Zobrazení / Grafický editor: skipped, the action stays disabled");
  walked.push_back("Projekt / Dělení projektu: skipped, it divides a forest plan by its districts "
                   "(tested on imported data by the default editor's tests)");
  walked.push_back("Nápověda / tst, 1, 2, DEBUG: skipped, hidden developer items");

  // The help opened the user guide with the desktop's opener.
  EXPECT_NE(test::ReadTestFile(base / "run" / "opened.txt").find("first-steps.html"),
            std::string::npos);
  // Nothing the walk opened is left behind.
  EXPECT_EQ(programWindows(), (std::set<std::string>{main, protocol}));

  // Konec first asks whether to save the changed project (Ne), then whether
  // to quit; that box stands above the protocol window, which stays on top.
  // Ano ends the program.
  awaitIdle();
  activate(main);
  keys("alt+s Down Down Down Down Down Down Return");
  std::vector<std::string> answered;
  bool quitAsked = false;
  test::WaitFor(
      [&] {
        for (const std::string& box : programWindows()) {
          if (box == main || box == protocol || !program.running()) continue;
          const std::string name = title(box);
          if (name == "KUV") {
            quitAsked = true;
            EXPECT_TRUE(painted(box)) << "the quit box stayed black";
            EXPECT_TRUE(above(box, protocol)) << "the quit box showed below the protocol window";
            answered.push_back("Ano to \"Opravdu ukončit aplikaci ?\"");
            activate(box);
            keys("alt+a");
          } else {
            EXPECT_TRUE(painted(box)) << "\"" << name << "\" stayed black";
            answered.push_back("Ne to \"" + name + "\"");
            activate(box);
            keys("alt+n");
          }
          awaitGone(box, 10);
        }
        return !program.running();
      },
      90);
  EXPECT_TRUE(quitAsked);
  EXPECT_FALSE(program.running()) << errors();
  std::string answers;
  for (const std::string& answer : answered) answers += (answers.empty() ? "" : ", ") + answer;
  walked.push_back("Soubor / Konec aplikace: answered " + answers +
                   (program.running() ? "; the program still runs" : "; the program ended"));

  std::printf("The main menu walked:\n");
  for (const std::string& line : walked) std::printf("  %s\n", line.c_str());
  std::fflush(stdout);
  EXPECT_EQ(errors().find("Sanitizer"), std::string::npos) << errors();
}

} // namespace
} // namespace kuv::menu_walk
