// Loading is inert for every class of every library: what a reader can set touches no file and
// runs no script.
#include "app/all_classes.h"
#include "app/tests/test_files.h"
#include "model/class_registry.h"
#include "model/loading_scope.h"
#include "model/messages.h"
#include "model/meta_models.h"
#include "model/string_utils.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/gui/gui_application.h"
#include "platform/regional_settings.h"
#include "platform/ui_service.h"
#include "shell/main_tool.h"
#include "symbology/raster_engine.h"
#include "symbology/tests/raster_test_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace kuv {
namespace {

namespace fs = std::filesystem;

// What differs between two snapshots, one entry a line.
std::string differences(const std::map<std::string, std::string>& before,
                        const std::map<std::string, std::string>& after) {
  std::string text;
  for (const auto& [name, state] : before) {
    auto found = after.find(name);
    if (found == after.end())
      text += " removed " + name;
    else if (found->second != state)
      text += " changed " + name;
  }
  for (const auto& [name, state] : after)
    if (!before.count(name)) text += " created " + name;
  return text;
}

int runsPosted = 0;

// The program's world with its main tool, the windowing layer offscreen, a
// root folder and, beside it, the sandbox whose paths the properties get: a
// file that exists, a name that does not, and a script that leaves a mark in
// the object model when it runs.
class LoadingIsInert : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_TRUE(StartGui());
  }

  void SetUp() override {
    RegisterAllClasses();
    SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
    SetUserInterface(&ui);
    base = fs::temp_directory_path() / ("kuv_inert_" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base / "root");
    fillSandbox();
    savedExe = Application().ExeName;
    Application().ExeName = (base / "root" / "kuv").string();
    Application().Arguments.clear();
    SetRootFolder((base / "root").string());
    // Raster renderers exist only where the program has its raster engine.
    savedEngine = RasterEngine();
    SetRasterEngine(&rasters);
    TMainTool::CreateWorld();
    runsPosted = 0;
    // Counts the scripts posted (message 113) before the world delivers them.
    SetMessageHook([](TWinMessage& m, bool& handled) {
      if (m.Msg == WM_NELPA_MESSAGE && m.WParam == NELPA_MESSAGE_WPARAM && m.LParam &&
          reinterpret_cast<TNelpaMessage*>(m.LParam)->GetMessage() == tm_Run)
        ++runsPosted;
      if (TWorld* world = World()) world->HandleWinMessage(m, handled);
    });
  }

  void TearDown() override {
    delete World();
    ClearMessageQueue();
    ResetTerminated();
    SetRasterEngine(savedEngine);
    SetRootFolder("");
    Application().ExeName = savedExe;
    SetUserInterface(nullptr);
    fs::remove_all(base);
  }

  // The sandbox afresh.
  void fillSandbox() {
    const fs::path sandbox = base / "sandbox";
    fs::remove_all(sandbox);
    fs::create_directories(sandbox / "slozka");
    std::ofstream(sandbox / "existujici.txt", std::ios::binary) << "obsah\r\n";
    std::ofstream(sandbox / "skript.pex", std::ios::binary)
        << "WORLD.ObjectModel.CREATEELEMENT(TNameEntity, Spusteno)\r\n";
  }

  // Lets what the element left behind happen: pending messages and window
  // events, a few rounds.
  static void settle() {
    for (int i = 0; i < 5; ++i) {
      ProcessGuiEvents();
      ProcessMessages();
    }
  }

  // Whether the sandbox script ran (its mark is taken away).
  static bool scriptRan() {
    TObjectModel* model = World()->GetObjectModel();
    TElement* mark = model->FindElementName("Spusteno");
    if (!mark) return false;
    model->FreeElement(mark);
    return true;
  }

  THeadlessUserInterface ui;
  test::TTestRasterEngine rasters;
  // The engine the process had before, given back at the end.
  TRasterEngine* savedEngine = nullptr;
  fs::path base;
  std::string savedExe;
};

// As a reader does: creates an element of the class and sets every property
// that has a getter and a setter (stored or not) inside the load scope, texts
// to the path, integers, enumerations and Booleans to 1. Then lets it settle
// and frees it. False when no element of the class could be made.
bool loadOne(const TClass* cls, const std::string& path) {
  TElement* element = nullptr;
  {
    TLoadScope loading;
    element = CreateElementByClassName(cls->Name());
    if (!element) return false;
    for (const TPropInfo& info : element->ClassType()->Props()) {
      if (!info.HasGetter() || !info.HasSetter()) continue;
      try {
        switch (info.Kind) {
        case tkString:
        case tkLString:
        case tkWString:
        case tkUString:
          info.SetStr(element, path);
          break;
        case tkInteger:
        case tkInt64:
        case tkEnumeration:
          info.SetOrd(element, 1);
          break;
        default:
          break;
        }
      } catch (const std::exception&) {
        // A value the property refuses: the reader reports it and goes on.
      }
    }
  }
  ProcessGuiEvents();
  ProcessMessages();
  DestroyElement(element);
  return true;
}

TEST_F(LoadingIsInert, NoClassWritesTheDiskOrRunsAScriptWhileLoaded) {
  const fs::path sandbox = base / "sandbox";
  const std::vector<std::string> paths = {
      (sandbox / "existujici.txt").string(), (sandbox / "novy.txt").string(),
      (sandbox / "slozka" / "novy.nel").string(), (sandbox / "skript.pex").string()};
  std::map<std::string, std::string> pristine = test::FolderState(sandbox);
  std::vector<std::string> faults;
  TNelpaClasses* registry = NelpaClasses();
  ASSERT_NE(registry, nullptr);
  std::vector<std::string> tried;
  for (int i = 0; i < registry->Count(); ++i) {
    TNelpaClass* entry = registry->Entry(i);
    const TClass* cls = entry ? entry->GetElementClass() : nullptr;
    ASSERT_NE(cls, nullptr) << "entry " << i;
    // A class registered without a factory (TProjection) is abstract: a
    // reader fails on it before any property is set.
    if (!cls->CanCreate()) continue;
    tried.push_back(cls->Name());
    for (const std::string& path : paths) {
      runsPosted = 0;
      std::string fault = loadOne(cls, path) ? std::string() : " cannot be created";
      settle();
      fault += differences(pristine, test::FolderState(sandbox));
      if (runsPosted > 0) fault += " posted a script";
      if (scriptRan()) fault += " ran a script";
      if (!fault.empty()) {
        faults.push_back(cls->Name() + " (" + path + "):" + fault);
        fillSandbox();
        pristine = test::FolderState(sandbox);
      }
    }
  }
  // The walk reaches the classes that once acted on a load.
  for (const char* name : {"TJoinLines", "TGeneralInterpret", "TFormTool", "TFormToolManager"})
    EXPECT_NE(std::find(tried.begin(), tried.end(), name), tried.end()) << name;
  EXPECT_EQ(faults, std::vector<std::string>{});
}

} // namespace
} // namespace kuv
