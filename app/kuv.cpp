// kuv: the program. Creates the world and its main tool, starts up and runs the message loop.
#include "app/all_classes.h"
#include "app/default_root_files.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "shell/main_tool.h"
#include "shell/main_window_hook.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
  using namespace kuv;
  try {
    SetMainThread();
    for (int i = 1; i < argc; ++i) Application().Arguments.push_back(argv[i]);
    RegisterAllClasses();
    const std::vector<TDefaultFile>& files = DefaultRootFiles();
    SetDefaultRootFiles(files.data(), files.size());
    ProcessMessages();
    Application().Title = "KUV64";
    TMainTool::CreateWorld();
    TWorld* world = World();
    if (world && world->GetMainTool()) {
      world->GetMainTool()->DoIt();
      if (MainWindowHook()) {
        RunMessageLoop();
      } else {
        // Without a window the run ends when nothing is left to do.
        for (int round = 0; round < 100000 && PendingMessageCount() > 0 && !Terminated(); ++round)
          ProcessMessages();
      }
    }
    delete World();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kuv: %s\n", e.what());
    return 1;
  }
}
