// kuv: the program. Creates the world and its main tool, starts up and runs the message loop.
#include "app/all_classes.h"
#include "app/default_root_files.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_dialogs.h"
#include "platform/ui_service.h"
#include "shell/editor_hosting.h"
#include "shell/file_version.h"
#include "shell/main_form_window.h"
#include "shell/main_tool.h"
#include "shell/main_window_hook.h"

#include <cstdio>
#include <exception>

// The program's version record: the main window's caption and the About
// panel read it from the program file.
KUV_VERSION_RECORD(kuvProgramRecord, "FixedFileVersion=1.0.0.0\nTranslation=0405 04E2\n"
                                     "ProductName=KUV\nFileVersion=1.0.0.0\n"
                                     "InternalName=kuv\nFileDescription=Lesnické mapy a katastr\n");

namespace {

// Without a window what the program shows goes to the standard error, one
// line each; questions are answered as a closed box would answer them.
class TConsoleUserInterface : public kuv::TUserInterface {
public:
  void ShowMessage(const std::string& text) override { line("", text); }
  void ShowError(const std::string& text) override { line("error: ", text); }
  bool AskYesNo(const std::string& text) override {
    line("question (no): ", text);
    return false;
  }
  kuv::TYesNoCancel AskYesNoCancel(const std::string& text) override {
    line("question (cancel): ", text);
    return kuv::TYesNoCancel::Cancel;
  }
  int AskConfirm(const std::string& caption, const std::string& text) override {
    line("question (storno): ", caption + ": " + text);
    return kuv::crStorno;
  }
  bool AskOpenFile(const kuv::TOpenFileRequest& request, std::vector<std::string>& files) override {
    line("open file (cancel): ", request.Title);
    files.clear();
    return false;
  }
  bool AskSaveFile(const kuv::TSaveFileRequest& request, std::string& file) override {
    line("save file (cancel): ", request.Title);
    file.clear();
    return false;
  }
  void Beep() override {}

private:
  static void line(const char* kind, const std::string& text) {
    std::fprintf(stderr, "kuv: %s%s\n", kind, text.c_str());
  }
};

} // namespace

int main(int argc, char** argv) {
  using namespace kuv;
  try {
    SetMainThread();
    for (int i = 1; i < argc; ++i) Application().Arguments.push_back(argv[i]);
    RegisterAllClasses();
    const std::vector<TDefaultFile>& files = DefaultRootFiles();
    SetDefaultRootFiles(files.data(), files.size());
    ProcessMessages();
    // The title of the message boxes: the program's name (not its 64-bit build's).
    Application().Title = "KUV";
    // With a screen the program has its main window; without one it runs
    // headless and what it shows goes to the standard error.
    static TConsoleUserInterface console;
    static TGuiUserInterface dialogs;
    if (GuiDisplayAvailable() && StartGui()) SetMainWindowHook(&MakeMainFormWindow);
    SetUserInterface(MainWindowHook() ? static_cast<TUserInterface*>(&dialogs) : &console);
    TMainTool::CreateWorld();
    TWorld* world = World();
    if (world && world->GetMainTool()) {
      world->GetMainTool()->DoIt();
      if (MainWindowHook()) {
        RunGuiMessageLoop();
      } else {
        // Without a window the run ends when nothing is left to do.
        for (int round = 0; round < 100000 && PendingMessageCount() > 0 && !Terminated(); ++round)
          ProcessMessages();
      }
    }
    // The editor goes first: its map window shows the project's data, which
    // the object model holds and frees.
    if (auto* mainTool = world ? As<TMainTool>(world->GetMainTool()) : nullptr)
      if (TTool* editor = FindEditor(mainTool)) mainTool->FreeTool(editor);
    delete World();
    SetUserInterface(nullptr);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kuv: %s\n", e.what());
    return 1;
  }
}
