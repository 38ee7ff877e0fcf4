// The program's start, offscreen: the main tool creating its world and main window, reading its
// options and running its start scripts, up to the intro message (114) handled, against a plain
// Qt program making a main window with the same menus and actions, a status bar and a timer,
// and reading the 8 keys of the window's place from the same ini file. Before either side is
// timed, both windows are required to show the same menus (titles, items, separators, hidden
// items) at the same place, and the same values of the 8 keys are required read; the bench
// exits non-zero otherwise. The world, its options and its start scripts have no counterpart
// outside the program: the peer stands for what the user sees come up, and the ratio tells what
// the rest costs on top of it. Both sides free their window outside the time measured. The root
// folder is a fresh one, written by a first start before the measuring, which the window's place
// is then written into.
#include "app/all_classes.h"
#include "app/default_root_files.h"
#include "bench/bench_support.h"
#include "model/messages.h"
#include "model/string_utils.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_menus.h"
#include "platform/gui/window_peer.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/ui_service.h"
#include "shell/default_root.h"
#include "shell/file_version.h"
#include "shell/main_form.h"
#include "shell/main_form_window.h"
#include "shell/main_tool.h"
#include "shell/main_window_hook.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// The program's version record, which the main window's caption is made of.
KUV_VERSION_RECORD(kStartUpBenchVersion,
                   "FixedFileVersion=1.0.0.0\nTranslation=0405 04E2\nProductName=KUV64\n"
                   "InternalName=LEN\nFileVersion=1.0.0.0\n");

namespace kuv {
namespace {

// Answers every question as a closed box would and shows nothing.
class TSilentUserInterface : public TUserInterface {
public:
  void ShowMessage(const std::string&) override {}
  void ShowError(const std::string&) override {}
  bool AskYesNo(const std::string&) override { return false; }
  TYesNoCancel AskYesNoCancel(const std::string&) override { return TYesNoCancel::Cancel; }
  int AskConfirm(const std::string&, const std::string&) override { return crStorno; }
  bool AskOpenFile(const TOpenFileRequest&, std::vector<std::string>&) override { return false; }
  bool AskSaveFile(const TSaveFileRequest&, std::string&) override { return false; }
  void Beep() override {}
};

const std::string& rootFolder() {
  static const std::string folder = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static const bench::TTemporaryFolder made("kuv_start_up_bench");
    SetMainThread();
    if (!StartGui()) {
      std::fprintf(stderr, "the windowing system did not start\n");
      std::exit(1);
    }
    RegisterAllClasses();
    const std::vector<TDefaultFile>& files = DefaultRootFiles();
    SetDefaultRootFiles(files.data(), files.size());
    Application().Title = "KUV64";
    static TSilentUserInterface silent;
    SetUserInterface(&silent);
    SetMainWindowHook(&MakeMainFormWindow);
    return made.Path();
  }();
  return folder;
}

// One start of the program: true when the intro message was handled and the window is up.
bool startProgram() {
  SetRootFolder(rootFolder());
  TMainTool* tool = TMainTool::CreateWorld();
  tool->DoIt();
  for (int round = 0; round < 1000 && PendingMessageCount() > 0 && !Terminated(); ++round)
    ProcessMessages();
  return PendingMessageCount() == 0 && MainForm() != nullptr;
}

// The program's ini file, once the first start has written the default root into the folder,
// with the window's place in it.
const std::string& iniFile() {
  static const std::string file = [] {
    const bool started = startProgram();
    std::string name = ResolvePath(As<TMainTool>(World()->GetMainTool())->GetIniFileName());
    delete World();
    if (!started) {
      std::fprintf(stderr, "the first start did not come up\n");
      std::exit(1);
    }
    TIniFile ini(name);
    const std::pair<const char*, int32_t> place[] = {{"Left", 302},
                                                     {"Top", 163},
                                                     {"Width", 664},
                                                     {"Height", 565},
                                                     {"MenuBar_Left", 11},
                                                     {"MenuBar_Top", 2},
                                                     {"AnimatePanel_Left", 600},
                                                     {"AnimatePanel_Top", 2}};
    for (const auto& [key, value] : place) ini.WriteInteger("MainForm", key, value);
    return name;
  }();
  return file;
}

// Removes the daily logs that the starts wrote into the root folder: a day's
// log holds a few starts, not the thousands that the measuring makes, and
// each start rewrites the whole log.
void removeDailyLogs() {
  for (const auto& entry : std::filesystem::directory_iterator(rootFolder())) {
    const std::string name = entry.path().filename().string();
    if (name.size() == 13 && name.rfind("KUV", 0) == 0 && entry.path().extension() == ".log")
      std::filesystem::remove(entry.path());
  }
}

// The main window's menus as they read (the developer's items hidden).
std::vector<TPeerMenu> menus() {
  return {
      {"&Soubor",
       {"&Nový projekt", "&Otevřít Projekt", "&Uložit Projekt", "Uložit &projekt pod názvem",
        "&Zálohovat projekt pod názvem", "-", "&Konec aplikace"}},
      {"&Zobrazení",
       {"Grafický &editor", "-", "Editor jazyka PEX", "Struktura světa", "Struktura nástrojů",
        "Struktura objektového modelu", "-", "PEX v tichém módu", "-", "&Stavový řádek"}},
      {"&Nastavení", {"Vlastnosti aplikace", "Rozšiřující moduly (Plug-ins)", "Barevná paleta"}},
      {"&Projekt",
       {"Import dat", "Export dat", "Dělení projektu", "-", "Vlastnosti Projektu", "Další..."}},
      {"Ná&pověda",
       {"Nápověda k programu",
        "O aplikaci",
        "&Verze",
        {"tst", false},
        {"1", false},
        {"2", false},
        {"DEBUG", false}}},
  };
}

const std::vector<std::string> kPlaceKeys = {"Left",
                                             "Top",
                                             "Width",
                                             "Height",
                                             "MenuBar_Left",
                                             "MenuBar_Top",
                                             "AnimatePanel_Left",
                                             "AnimatePanel_Top"};

// What the started program's main window shows: its menus, its place, and the place of its menu
// bar and animation panel (the values of the keys read, in their order).
struct TShown {
  std::vector<TPeerMenu> Menus;
  TPeerPlace Place;
  std::vector<int> Values;
};

TShown shownByProgram() {
  TShown shown;
  TMainForm* form = MainForm();
  for (int i = 0; i < form->MainMenu1->GetCount(); ++i) {
    TPeerMenu& menu = shown.Menus.emplace_back();
    menu.Title = form->MainMenu1->GetCaption(i);
    for (const TGuiMenu::TItem& item : form->MainMenu1->Items(i))
      menu.Items.emplace_back(item.Caption, item.Visible);
  }
  const TGuiForm* window = form->Window();
  shown.Place = {window->GetLeft(), window->GetTop(), window->GetWidth(), window->GetHeight()};
  shown.Values = {shown.Place.Left,
                  shown.Place.Top,
                  shown.Place.Width,
                  shown.Place.Height,
                  form->MenuBar->GetLeft(),
                  form->MenuBar->GetTop(),
                  form->AnimatePanel->GetLeft(),
                  form->AnimatePanel->GetTop()};
  return shown;
}

std::string describe(const std::vector<TPeerMenu>& menus) {
  std::string text;
  for (const TPeerMenu& menu : menus) {
    text += "[" + menu.Title + ":";
    for (const TPeerItem& item : menu.Items)
      text += " " + item.Caption + (item.Visible ? "" : "(hidden)");
    text += "] ";
  }
  return text;
}

std::string describe(const std::vector<int>& values) {
  std::string text;
  for (int v : values) text += std::to_string(v) + " ";
  return text;
}

// Before either side is timed: a start of the program and the peer show the same menus with the
// same items, the window at the same place, and read the same values of the keys.
void requireSameWindows() {
  static const bool checked = [] {
    const std::string& ini = iniFile();
    if (!startProgram()) bench::RequireSame(false, "the program did not start");
    const TShown ours = shownByProgram();
    delete World();
    removeDailyLogs();
    auto* peer = new TPlainMainWindowPeer(menus(), ini, "MainForm", kPlaceKeys);
    const std::vector<TPeerMenu> peerMenus = peer->ShownMenus();
    const TPeerPlace peerPlace = peer->ShownPlace();
    const std::vector<int> peerValues = peer->ValuesRead();
    delete peer;
    bench::RequireSame(ours.Menus == peerMenus,
                       "menus: ours " + describe(ours.Menus) + "; peer " + describe(peerMenus));
    bench::RequireSame(
        ours.Place == peerPlace,
        "window place: ours " + describe(ours.Values) + "; peer " +
            describe({peerPlace.Left, peerPlace.Top, peerPlace.Width, peerPlace.Height}));
    bench::RequireSame(ours.Values == peerValues, "values of the keys: ours " +
                                                      describe(ours.Values) + "; peer " +
                                                      describe(peerValues));
    return true;
  }();
  (void)checked;
}

void BM_KuvCreateWorldToIntro(benchmark::State& state) {
  requireSameWindows();
  for (auto _ : state) {
    if (!startProgram()) state.SkipWithError("the start did not come up");
    state.PauseTiming();
    delete World();
    removeDailyLogs();
    state.ResumeTiming();
  }
}

void BM_QtPlainMainWindow(benchmark::State& state) {
  requireSameWindows();
  const std::string& ini = iniFile();
  const std::vector<TPeerMenu> peerMenus = menus();
  for (auto _ : state) {
    auto* peer = new TPlainMainWindowPeer(peerMenus, ini, "MainForm", kPlaceKeys);
    benchmark::DoNotOptimize(peer->ValuesRead().data());
    state.PauseTiming();
    delete peer;
    state.ResumeTiming();
  }
}

BENCHMARK(BM_KuvCreateWorldToIntro)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QtPlainMainWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace kuv
