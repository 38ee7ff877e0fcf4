// The main window as the main tool sees it, and the hook through which the program makes it.
#include "shell/main_window_hook.h"

namespace kuv {

namespace {
TMainWindowHook mainWindowHook = nullptr;
}

void SetMainWindowHook(TMainWindowHook hook) { mainWindowHook = hook; }

TMainWindowHook MainWindowHook() { return mainWindowHook; }

} // namespace kuv
