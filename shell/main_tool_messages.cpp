// The main tool's small message handlers: about, help, status line, DDE end and map sheets.
#include "drawing/nelpa_form.h"
#include "geometry/coordinate_systems.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/tools.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "shell/main_tool.h"
#include "shell/main_window_hook.h"
#include "shell/options.h"

#include <filesystem>
#include <pwd.h>
#include <unistd.h>

namespace kuv {

// Answers small messages: the about panel, the help script, the end of a DDE script, status text,
// map sheets and the palette. It also asks the system for the login and host names. Status text
// lives in the main window when there is one, else in FStatusText, so GetText and SetText must
// choose by the same test.
void TOldMainTool::On_tm_About(TNelpaMessage*&, bool&) {
  // Changes the current folder of the whole process, so relative paths used later start from here.
  std::filesystem::current_path(programFolder()); // raises when it cannot
  // Two arguments, the program's path and "1", as the panel expects them.
  StartProcess(ResolvePath(programFolder() + "NELPAPanel.exe"), {Application().ExeName, "1"});
}

void TOldMainTool::on_tm_Help(TNelpaMessage*&, bool&) {}

std::string TOldMainTool::GetUserName() {
  std::string buffer(254, '\0');
  // Fails for a process without a login terminal; the effective user's password entry then gives
  // the name.
  if (getlogin_r(buffer.data(), buffer.size()) == 0) return buffer.c_str();
  if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_name)
    return std::string(entry->pw_name).substr(0, 253);
  return "?";
}

std::string TOldMainTool::GetComputerName() {
  std::string buffer(254, '\0');
  // The last of the 254 bytes is held back and stays zero, so a name cut at 253 bytes still ends.
  if (gethostname(buffer.data(), buffer.size() - 1) != 0) return "?";
  return buffer.c_str();
}

void TMainTool::on_tm_Help(TNelpaMessage*&, bool&) {
  const std::string& script = Options()->FHelpScript;
  if (!script.empty()) SetExecuteScript(script);
}

void TMainTool::on_tm_EndOfDDEScript(TNelpaMessage*&, bool&) {
  FScriptReading = false;
  SetCommandLine(nullptr);
}

void TMainTool::on_tm_ShowText(TNelpaMessage*& message, bool& handled) {
  if (auto* text = As<TNelpaTextMessage>(message)) SetText(text->GetText());
  handled = true;
}

void TMainTool::on_tm_MapSheets(TNelpaMessage*&, bool&) {
  TElement* sheets = nullptr;
  TWorld* world = World();
  // Looked up by name, the class may be unregistered; sheets then stays nil and the message is
  // still posted.
  const TClass* cls = GetRegisteredClass("TMapSheets");
  if (world && cls) sheets = world->GetObjectModel()->FindElementClass(cls);
  PostMsg(tm_Explore, this, sheets, false);
}

void TMainTool::On_tm_SetPalette(TNelpaMessage*&, bool& handled) {
  handled = true;
  if (TWorldPalette* palette = InstalledWorldPalette()) palette->EditColorPalette();
}

std::string TMainTool::GetText() {
  return FMainWindow ? FMainWindow->GetStatusText() : FStatusText;
}

void TMainTool::SetText(const std::string& value) {
  if (FMainWindow)
    FMainWindow->SetStatusText(value);
  else
    FStatusText = value;
}

TTool* TMainTool::EditorTool() { return NoTools() ? nullptr : GetToolByName("EDITOR"); }

} // namespace kuv
