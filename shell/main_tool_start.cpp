// The main tool's start-up: the main window, the start scripts, plug-ins, cursors and picture
// formats.
#include "drawing/nelpa_form.h"
#include "model/messages.h"
#include "model/meta_models.h"
#include "model/store_tools.h"
#include "model/string_utils.h"
#include "model/typed_values.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/paths.h"
#include "platform/picture_formats.h"
#include "platform/screen_cursors.h"
#include "platform/ui_service.h"
#include "shell/main_tool.h"
#include "shell/main_window_hook.h"
#include "shell/options.h"
#include "shell/plugins.h"
#include "shell/program_arguments.h"

#include <filesystem>
#include <system_error>

namespace kuv {

// Brings the main tool up in a fixed order. TMainTool's DoIt notes the current folder, runs the
// inherited DoIt, and then finishes with the caption, the intro message, autosave and the log. The
// inherited part loads the options first, because the start script and the script folder come from
// them, then makes the window, runs the scripts and loads plug-ins, cursors and picture formats.
// Without a window hook the window steps are skipped and the rest still runs. Missing plug-in or
// cursor files are noted in the protocol and do not stop the start.
void TOldMainTool::DoIt() {
  LoadOptions();
  if (TMainWindowHook hook = MainWindowHook()) {
    if (auto* main = As<TMainTool>(this)) {
      delete FMainWindow;
      // Cleared before the hook runs, so code called while the new window is being made cannot
      // reach the deleted link.
      FMainWindow = nullptr;
      FMainWindow = hook(*main);
      if (FMainWindow) {
        FMainWindow->Form().SetTool(this);
        FMainWindow->Form().SetIsPossibleToClose(false);
        main->SetAutoSaveTimer(FMainWindow->AutoSaveTimer());
        main->SetProjectWindow(FMainWindow->ProjectWindow());
      }
    }
  }
  AddWorkTools();
  RunStartScripts();
  LoadplugIns();
  LoadCursors();
  RegisterImageFormats();
}

void TOldMainTool::AddWorkTools() {}

void TOldMainTool::RunStartScripts() {}

void TOldMainTool::LoadplugIns() {
  PostTextMsg(tm_ShowText, "Inicializace Plug - Ins", nullptr);
  TWorld* world = World();
  // Without a world there is nowhere to put the plug-in list, so nothing is loaded.
  if (!world) return;
  const std::string list = ExpandProgramPath("Plugin.NEL");
  if (FileExists(list)) {
    TLoad* loader = TLoad::CreateAll(list);
    try {
      loader->DoIt();
      if (TElement* output = loader->GetOutput()) {
        output->SetName("PLUGIN");
        world->AddElement(output);
      }
    } catch (...) {
      // A failed load ends here with a message; start-up goes on and the loader is still deleted
      // below.
      UI().ShowMessage("Chyba inicializace Plug Ins: " + list);
    }
    delete loader;
  }
  // Looked up by name rather than taken from the loader, so a PLUGIN list already in the world is
  // used even when Plugin.NEL is absent. An element of another type counts as no list.
  auto* packages = As<TStringListElement>(world->FindElementName("PLUGIN"));
  if (!packages) return;
  for (const std::string& file : packages->CreateStringList()) {
    if (!FileExists(file)) {
      PostTextMsg(tm_AddToProtocol, "Plug-In file: " + file + " not found!", nullptr);
      continue;
    }
    // The answer is the reason for a refusal; an empty one means the package was loaded.
    std::string refusal = LoadPluginPackage(file);
    if (!refusal.empty())
      PostTextMsg(tm_AddToProtocol, "Plug-In file: " + file + " not loaded: " + refusal + "!",
                  nullptr);
  }
}

void TOldMainTool::LoadCursors() {
  TWorld* world = World();
  TSystemRegister* reg = world ? world->GetSystemRegister() : nullptr;
  if (!reg) return;
  std::vector<std::string> files = reg->GetCursors()->CreateStringList();
  for (size_t i = 0; i < files.size(); ++i) {
    std::string path = ExpandProgramPath(files[i]);
    if (!FileExists(path)) {
      PostTextMsg(tm_AddToProtocol, "Cursor file: " + path + " not found", nullptr);
      continue;
    }
    // The cursor number is the list position plus one, and skipped files keep their number: if the
    // first of three files is missing, the other two still become 2 and 3.
    if (!LoadScreenCursor(static_cast<int32_t>(i + 1), path))
      PostTextMsg(tm_AddToProtocol, "Cursor file: " + path + " is no cursor", nullptr);
  }
}

void TOldMainTool::RegisterImageFormats() {
  RegisterPictureFormat("j", "JPEG image ", "JPEG");
  RegisterPictureFormat("p", "Portable Network Graphics", "PNG");
}

// --- TMainTool ------------------------------------------------------------------------------

void TMainTool::DoIt() {
  std::error_code ec;
  // Set ahead of the inherited DoIt, so a value that LoadOptions brings can replace it. With the
  // error code, a failing lookup gives an empty path instead of an exception.
  Options()->FDataDirectory = std::filesystem::current_path(ec).string();
  TOldMainTool::DoIt();
  ProcessMessages();
  if (FMainWindow) FCaptionString = FMainWindow->Form().GetCaption() + "- ";
  PostMsg(tm_Intro, this, nullptr, false);
  SetText("Inicializace O.K.");
  SetUpAutoSave();
  if (FMainWindow) FMainWindow->SetScriptDialogDirectory(Options()->FScriptDirectory);
  LogStart();
}

void TMainTool::RunStartScripts() {
  SetText("Kontrola Parametrů");
  std::string script = FirstArgumentWithExtension(".PEX");
  if (!script.empty() && FileExists(script)) {
    // The argument counts from the current folder, not from the root.
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(ResolvePath(script), ec);
    SetExecuteScript(ec ? script : absolute.string());
  } else {
    // Used when no .PEX argument was given and also when the one given does not exist.
    SetExecuteScript(Options()->FStartScript);
  }
  const std::string folder = GetScriptDirectory();
  SetText("Inicializace registru NELPA");
  for (const char* name : {"SysReg.Pex", "Model.Pex"}) {
    // Plain joining: the script directory has to end in a separator already.
    std::string path = folder + name;
    if (FileExists(path))
      SetExecuteScript(path);
    else
      UI().ShowMessage("Nelze nalézt soubor " + path);
  }
}

} // namespace kuv
