// The program's start, offscreen: the main tool creating its world and main window, reading its
// options and running its start scripts, up to the intro message (114) handled, against a plain
// Qt program making a main window with the same menus and actions, a status bar and a timer,
// and reading the 8 keys of the window's place from the same ini file. Both sides free their
// window outside the time measured. The root folder is a fresh one, written by a first start
// before the measuring, which the window's place is then written into.
#include "app/all_classes.h"
#include "app/default_root_files.h"
#include "bench/bench_support.h"
#include "model/messages.h"
#include "model/string_utils.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/gui/gui_application.h"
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

void BM_KuvCreateWorldToIntro(benchmark::State& state) {
  iniFile();
  for (auto _ : state) {
    if (!startProgram()) state.SkipWithError("the start did not come up");
    state.PauseTiming();
    delete World();
    removeDailyLogs();
    state.ResumeTiming();
  }
}

// The main window's menus as they read.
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
      {"Ná&pověda", {"Nápověda k programu", "O aplikaci", "&Verze", "tst", "1", "2", "DEBUG"}},
  };
}

void BM_QtPlainMainWindow(benchmark::State& state) {
  const std::string& ini = iniFile();
  const std::vector<TPeerMenu> peerMenus = menus();
  const std::vector<std::string> keys = {"Left",
                                         "Top",
                                         "Width",
                                         "Height",
                                         "MenuBar_Left",
                                         "MenuBar_Top",
                                         "AnimatePanel_Left",
                                         "AnimatePanel_Top"};
  long long read = 0;
  for (auto _ : state) {
    auto* peer = new TPlainMainWindowPeer(peerMenus, ini, "MainForm", keys);
    read = peer->ValuesRead();
    state.PauseTiming();
    delete peer;
    state.ResumeTiming();
  }
  if (read == 0) state.SkipWithError("the peer read no place from the ini file");
}

BENCHMARK(BM_KuvCreateWorldToIntro)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QtPlainMainWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace kuv
