// The main tool: the application's controller, receiver of every message without a receiver.
#include "shell/main_tool.h"

#include "shell/editor_hosting.h"

#include "geometry/coordinate_systems.h"
#include "model/host_events.h"
#include "model/property_access.h"
#include "model/stored_scripts.h"
#include "model/string_utils.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/file_system.h"
#include "platform/handles.h"
#include "platform/ini_file.h"
#include "platform/locale_text.h"
#include "platform/paths.h"
#include "platform/process_switches.h"
#include "platform/ui_service.h"
#include "script/command_line.h"
#include "script/thread_tools.h"
#include "shell/default_root.h"
#include "shell/main_window_hook.h"
#include "shell/memo_form_device.h"
#include "shell/options.h"
#include "shell/program_arguments.h"
#include "shell/progress_monitor.h"
#include "shell/real_ini_file.h"
#include "shell/text_protocol.h"
#include "shell/text_window.h"

#include <filesystem>
#include <system_error>

namespace kuv {

namespace {

// The tool keeps handles, not pointers, to objects it may outlive. An object of another class
// comes out as nullptr, so callers test the result, and one field can serve two types: FProtocol
// is read both as a TTextProtocol and as a TMemoFormDevice.
template <class T> T* resolve(uint64_t handle) {
  return As<T>(static_cast<TObject*>(ResolveHandle(handle)));
}

// The property number of LastIndex in the options element: options follow it.
int firstOptionIndex(const TObject* options) {
  // With LastIndex at number 4, reading and writing both start at 5. Properties up to and
  // including LastIndex therefore never reach the ini file.
  return GetPropIndexByName(options, "LastIndex") + 1;
}

// `data` is the tool that GetOnThreadTerminate put into the TMethod. A call whose data is not a
// main tool is dropped.
void threadTerminateThunk(TObject* data, TObject* sender) {
  if (auto* tool = As<TOldMainTool>(data)) tool->onThreadTerminate(sender);
}
// The code of TNotifyEvent methods (data, sender).
TMethodCode threadTerminateCode{"TOldMainTool.onThreadTerminate", &threadTerminateThunk};

// The thread-end handler of a main tool, for the script library's thread tools.
TMethod threadTerminateHandlerOf(TElement* mainTool) {
  auto* tool = As<TOldMainTool>(mainTool);
  return tool ? tool->GetOnThreadTerminate() : TMethod{};
}

// The check of scripts that files name: the world's main tool decides.
bool mainToolAllowsFileScript(const std::string& path) {
  TWorld* world = World();
  // Without a world, or with a main tool of another class, the answer is no.
  auto* tool = As<TMainTool>(world ? world->GetMainTool() : nullptr);
  return tool && tool->AllowsFileScript(path);
}

} // namespace

// --- TOldMainTool ---------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TOldMainTool, TTechnology, "T_maintl") {
  using T = TOldMainTool;
  b.Object<TTextProtocol, &T::GetProtocol, &T::SetProtocol>("Protocol");
  b.Boolean<&T::GetNoProtocol, &T::SetNoProtocol>("NoProtocol");
  b.Method<TOnProgressEvent, &T::GetOn_Progress_Event, &T::SetOn_Progress_Event>(
      "On_Progress_Event");
  b.Method<TOnSelectDirectoryEvent, &T::GetOn_SelectDirectory_Event,
           &T::SetOn_SelectDirectory_Event>("On_SelectDirectory_Event");
  b.Method<TOnSelectFileEvent, &T::GetOn_SelectFile_Event, &T::SetOn_SelectFile_Event>(
      "On_SelectFile_Event");
  b.Method<TOnDownloadURLEvent, &T::GetOn_DownloadURL_Event, &T::SetOn_DownloadURL_Event>(
      "On_DownloadURL_Event");
  b.String<&T::GetProjectDataDirectoryEx, nullptr>("ProjectDataDirectoryEx");
  // Read by name by the layers below the shell (the print dialog's switch).
  b.String<&T::GetIniFileName, nullptr>("IniFileName").Stored(false);
  b.Boolean<&T::GetDoSolveWMSError, &T::SetDoSolveWMSError>("DoSolveWMSError");
}

// TMainTool's destructor has already freed the window and cleared the field, so the delete does
// nothing for such a tool. The protocol, in either of its forms, is freed here only when nothing
// else owns it.
TOldMainTool::~TOldMainTool() {
  delete FMainWindow;
  TTextProtocol* kept = GetProtocol();
  if (kept && kept->NoOwners()) delete kept;
  // The application's windows go with it: the protocol window too.
  if (TMemoFormDevice* window = GetProtocolWindow(); window && window->NoOwners()) {
    // The form is fetched first because the device can't be asked for it once it is deleted.
    TStdtxtForm* form = window->GetForm();
    delete window;
    delete form;
  }
}

// The result keeps its closing separator: "/opt/app/plan" gives "/opt/app/". An executable name
// without a folder falls back to GetProgramDir.
std::string TOldMainTool::programFolder() {
  const std::string& exe = Application().ExeName;
  size_t slash = exe.find_last_of("/\\");
  if (slash == std::string::npos) return GetProgramDir();
  return exe.substr(0, slash + 1);
}

void TOldMainTool::ReadOptions() {
  TBaseOptions* options = GetOptions();
  if (!options) return;
  // The section is read once; each option takes its key's value or is set
  // to its own.
  const TIniSection ini(TRealIniFile(ResolvePath(GetIniFileName())), "Options");
  for (int i = firstOptionIndex(options), n = GetPropCount(options); i < n; ++i) {
    std::string name = GetPropNameByIndex(options, i);
    // The try stands inside the loop so that one bad value costs only its own option.
    try {
      SetPropStringByIndex(options, i, ini.ReadString(name, GetPropStringByIndex(options, i)));
    } catch (const ENelpa& e) {
      UI().ShowError(e.what()); // the option keeps its value; the next ones are read
    }
  }
}

// Covers the same range of properties as ReadOptions, but catches nothing: the first failure ends
// the loop and goes to the caller. on_tm_QuitTask shows it and carries on.
void TOldMainTool::WriteOptions() {
  TBaseOptions* options = GetOptions();
  if (!options) return;
  TRealIniFile ini(ResolvePath(GetIniFileName()));
  for (int i = firstOptionIndex(options), n = GetPropCount(options); i < n; ++i)
    ini.WriteString("Options", GetPropNameByIndex(options, i), GetPropStringByIndex(options, i));
}

// Does nothing at this level; TMainTool overrides it to read the ini file.
void TOldMainTool::LoadOptions() {}

// An .INI argument counts only if its file exists. Otherwise the name comes from the executable:
// "plan.exe" gives "plan.INI" in the working directory. It is worked out anew on each call, so a
// change of the root folder also moves the ini file.
std::string TOldMainTool::GetIniFileName() {
  std::string argument = FirstArgumentWithExtension(".INI"); // the first one decides
  if (FileExists(argument)) return argument;
  std::string exe = Application().ExeName;
  // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
  // taken.
  std::string name = exe.substr(exe.find_last_of("/\\") + 1);
  size_t dot = name.rfind('.');
  // A dot in first place is part of the name: ".plan" stays whole instead of becoming empty.
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return GetWorkingDirectory() + name + ".INI";
}

// The root folder wins when one is set; otherwise the program's own folder serves. Callers append
// file names directly, so the closing delimiter is needed.
std::string TOldMainTool::GetWorkingDirectory() {
  std::string root = RootFolder();
  return IncludePathDelimiter(root.empty() ? programFolder() : root);
}

std::string TOldMainTool::GetProjectDataDirectoryEx() { return {}; }

// The value lives in a switch outside the object, so it is not per tool: each tool reads and sets
// the same one.
bool TOldMainTool::GetDoSolveWMSError() const { return SolveWMSErrorSwitch(); }

void TOldMainTool::SetDoSolveWMSError(bool value) { SetSolveWMSErrorSwitch(value); }

TTextProtocol* TOldMainTool::GetProtocol() const { return resolve<TTextProtocol>(FProtocol); }

// Stores only the handle; the protocol set before is not freed here. nullptr clears the field, and
// the next protocol line then makes a new protocol.
void TOldMainTool::SetProtocol(TTextProtocol* value) { FProtocol = value ? value->Handle() : 0; }

TMemoFormDevice* TOldMainTool::GetProtocolWindow() const {
  return resolve<TMemoFormDevice>(FProtocol);
}

// The main window decides the form of the protocol: a text window when there is one, a plain
// TTextProtocol otherwise. Whichever is needed is made on first use. Empty text still makes it but
// writes no line, which is also what a message without text leads to.
void TOldMainTool::writeProtocolLine(const std::string& text) {
  if (FMainWindow) {
    TMemoFormDevice* window = GetProtocolWindow();
    if (!window) {
      window = new TMemoFormDevice;
      // The text window's own caption is its form's name.
      window->SetCaption(kProtocolCaption);
      FProtocol = window->Handle();
    }
    if (!text.empty()) window->WriteLnText(text);
    return;
  }
  TTextProtocol* p = GetProtocol();
  if (!p) {
    p = new TTextProtocol;
    FProtocol = p->Handle();
  }
  if (!text.empty()) p->WriteLnText(text);
}

// Made on first request and added as a tool. Once on_tm_Done has cleared the handle, the next
// request makes a new monitor.
TProgressMonitor* TOldMainTool::GetProgressMonitor() {
  auto* monitor = resolve<TProgressMonitor>(FProgressMonitor);
  if (!monitor) {
    monitor = new TProgressMonitor;
    AddTool(monitor);
    FProgressMonitor = monitor->Handle();
  }
  return monitor;
}

void TOldMainTool::on_tm_Done(TNelpaMessage*& message, bool&) {
  if (!message) return;
  // An unset field also holds 0, so a message without a sender must not be compared with the
  // fields.
  uint64_t sender = message->SenderHandle();
  if (sender != 0 && sender == FProtocol)
    FProtocol = 0;
  else if (sender != 0 && sender == FProgressMonitor)
    FProgressMonitor = 0;
}

void TOldMainTool::on_tm_AddToProtocol(TNelpaMessage*& message, bool&) {
  if (FNoProtocol) return;
  auto* text = As<TNelpaTextMessage>(message);
  writeProtocolLine(text ? text->GetText() : std::string());
}

// A script or host handler, when set, takes the place of the progress monitor entirely. Each kind
// of message fills only the arguments it has; the others are passed as empty strings and zeros.
void TOldMainTool::On_ProgressEvents(TNelpaMessage*& message, bool& handled) {
  auto hook = MethodFunction<TOnProgressEvent>(FOnProgressEvent);
  if (!hook) {
    GetProgressMonitor()->HandleMessage(message, handled);
    return;
  }
  int32_t number = message->GetMessage();
  // The handler takes a 32-bit id, so only the low half of the handle is passed: 0x100000005
  // arrives as 5.
  auto id = static_cast<int32_t>(static_cast<uint32_t>(message->SenderHandle()));
  TObject* data = FOnProgressEvent.Data;
  if (number == tm_EndProgress) {
    hook(data, id, number, "", "", 0, 0, 0);
  } else if (number == tm_ProgressText) {
    auto* text = As<TNelpaTextMessage>(message);
    hook(data, id, number, "", text ? text->GetText() : std::string(), 0, 0, 0);
  } else if (auto* progress = As<TProgressMessage>(message)) {
    hook(data, id, number, progress->FProcessName, "", progress->FMinProgress,
         progress->FMaxProgress, progress->FProgress);
  } else {
    hook(data, id, number, "", "", 0, 0, 0);
  }
  handled = true;
}

// The base class goes first and may finish the message or clear the pointer, hence the second
// check. Numbers not listed stay unhandled, so TMainTool::HandleMessage can go on with them.
// on_tm_AddToProtocol leaves `handled` alone too, so its messages also travel on.
void TOldMainTool::HandleMessage(TNelpaMessage*& message, bool& handled) {
  handled = false;
  TTechnology::HandleMessage(message, handled); // 0 to 3, Done included
  if (handled || !message) return;
  switch (message->GetMessage()) {
  case tm_AddToProtocol:
    on_tm_AddToProtocol(message, handled);
    break;
  case tm_StartProgress:
  case tm_Progress:
  case tm_MaxProgress:
  case tm_EndProgress:
  case tm_ProgressText:
    On_ProgressEvents(message, handled);
    break;
  case tm_Help:
    on_tm_Help(message, handled);
    break;
  case tm_About:
    On_tm_About(message, handled);
    break;
  default:
    break;
  }
}

void TOldMainTool::on_tm_QuitTask(TNelpaMessage*&, bool&) {
  if (UI().AskYesNoCancel("Opravdu ukončit aplikaci ?") == TYesNoCancel::Yes) Terminate();
}

void TOldMainTool::onThreadTerminate(TObject*) { UI().ShowMessage(" Thread end!"); }

// The code is registered before a method pointing to it is handed out. `this` travels as the data
// that threadTerminateThunk gets back.
TMethod TOldMainTool::GetOnThreadTerminate() {
  RegisterMethodCode(threadTerminateCode);
  return TMethod{&threadTerminateCode, this};
}

std::string TOldMainTool::OptionPropString(const std::string& aPropName) {
  TBaseOptions* options = GetOptions();
  return options ? GetPropStringByName(options, aPropName) : std::string();
}

// Only the first letter counts: "True" and "t" are true, while "1" and "Yes" are false. Missing
// options, an empty value or an exception during the lookup all give false.
bool TOldMainTool::OptionBooleanProp(const std::string& aPropName) {
  try {
    std::string text = OptionPropString(aPropName);
    return !text.empty() && (text[0] == 'T' || text[0] == 't');
  } catch (...) {
    return false;
  }
}

// --- TMainTool ------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TMainTool, TOldMainTool, "T_Main") {
  using T = TMainTool;
  b.Object<TOptions, &T::Options, &T::SetOptions>("Options");
  b.Object<TCommandLine, &T::GetCommandLine, &T::SetCommandLine>("CommandLine");
  // Write-only: assigning a path runs that script at once, before the assignment returns.
  b.String<nullptr, &T::SetExecuteScript>("ExecuteScript").Stored(false);
  b.Object<TElement, &T::GetScriptSender, &T::SetScriptSender>("ScriptSender").Stored(false);
  b.String<&T::GetText, &T::SetText>("Text");
  DeclareProjectProperties(b); // Project, Editor, ProjectChanged and the autosave switches
  b.Integer<&T::GetZero, &T::SetIgnoredInteger>("MinProgress");
  b.Integer<&T::GetZero, &T::SetIgnoredInteger>("MaxProgress");
  b.Integer<&T::GetZero, &T::SetIgnoredInteger>("Progress");
  b.Boolean<&T::GetFalse, &T::SetIgnoredBoolean>("ProgressVisible");
  b.String<nullptr, &T::SetIgnoredString>("NewImage").Stored(false);
  b.Integer<&T::GetActualAction, &T::SetActualAction>("ActualAction");
  b.Boolean<&T::GetFalse, &T::SetIgnoredBoolean>("ActualActionVisible");
  b.String<&T::GetEmpty, &T::SetIgnoredString>("ActualActionScript");
  b.String<&T::GetEmpty, &T::SetIgnoredString>("ActualActionCaption");
  b.String<&T::GetEmpty, &T::SetIgnoredString>("ActualActionHint");
  b.Integer<&T::GetZero, &T::SetIgnoredInteger>("ActualActionImageIndex");
  b.Integer<&T::GetZero, &T::SetIgnoredInteger>("ImageHeight");
  b.Integer<&T::GetZero, &T::SetIgnoredInteger>("ImageWidth");
  b.Boolean<nullptr, &T::SetIgnoredBoolean>("ShowActionCaptions").Stored(false);
}

TMainTool::TMainTool() {
  // With an error_code current_path doesn't throw; on failure it gives an empty path, and the data
  // directory stays empty.
  std::error_code ec;
  Options()->FDataDirectory = std::filesystem::current_path(ec).string();
}

TMainTool::~TMainTool() {
  // The window goes while the main tool is whole: its timer and its project
  // parts are the main tool's own again first.
  SetAutoSaveTimer(nullptr);
  SetProjectWindow(nullptr);
  delete FMainWindow;
  // The base destructor deletes this field again, so it must be null by then.
  FMainWindow = nullptr;
  // An exception must not leave a destructor. The error is shown only if the log had not already
  // failed earlier.
  try {
    FinishLogWrite();
  } catch (const std::exception& e) {
    if (!FLogFailed) UI().ShowError(e.what());
  }
}

// Builds the world around a new main tool and hooks the tool into the script layers. The file
// script check looks the tool up through the world at each call, so it holds no pointer to this
// one.
TMainTool* TMainTool::CreateWorld() {
  auto* tool = new TMainTool(CreateWorldTag{});
  auto* world = new TWCSWorld;
  SetWorld(world);
  world->SetMainTool(tool);
  world->AttachToApplication();
  SetThreadTerminateHandlerOf(&threadTerminateHandlerOf);
  SetFileScriptCheck(&mainToolAllowsFileScript);
  return tool;
}

// The order matters: Root.ini may set the root folder, the root decides where the ini file is
// looked for, and only then are the options read from it.
void TMainTool::ReadOptions() {
  std::string rootIni = programFolder() + "Root.ini";
  if (FileExists(rootIni))
    SetRootFolder(TIniFile(ResolvePath(rootIni)).ReadString("OPTIONS", "RootDirectory", ""));
  if (HasDefaultRoot() && !FileExists(GetIniFileName())) {
    // A fresh root: the default files go into it or, when it takes none, into
    // the user's data folder, which becomes the root.
    if (!WriteDefaultRoot(GetWorkingDirectory(), GetIniFileName())) {
      std::string fallback = FallbackRootFolder();
      if (!fallback.empty()) {
        // Both paths are asked for again after this call because they follow the new root.
        SetRootFolder(fallback);
        WriteDefaultRoot(GetWorkingDirectory(), GetIniFileName());
      }
    }
  }
  TOldMainTool::ReadOptions();
}

void TMainTool::LoadOptions() { ReadOptions(); }

// Made on first use and owned as a child element. If the child is forgotten, ForgetChild clears
// the field and the next call makes a fresh one.
TOptions* TMainTool::Options() {
  if (!FOptions) {
    FOptions = new TOptions;
    AddElement(FOptions);
  }
  return FOptions;
}

TBaseOptions* TMainTool::GetOptions() { return Options(); }

void TMainTool::SetOptions(TBaseOptions* options) {
  auto* given = As<TOptions>(options);
  // nullptr, an element of another class and the present options are all ignored. Without the last
  // test the element being set would be freed first.
  if (!given || given == FOptions) return;
  if (FOptions) FreeElement(FOptions); // forgets the field
  FOptions = given;
  AddElement(given);
}

void TMainTool::ForgetChild(TElement* child) {
  TOldMainTool::ForgetChild(child);
  if (child && child == FOptions) FOptions = nullptr;
}

// Options are written and the project is checked for saving before the question is asked, so
// answering No or Cancel keeps the program running with both already done. A failed write of the
// options is shown but doesn't stop the quitting.
void TMainTool::on_tm_QuitTask(TNelpaMessage*&, bool&) {
  if (!IsPossibleToQuit()) return;
  try {
    WriteOptions();
  } catch (const ENelpa& e) {
    UI().ShowError(e.what());
  }
  CheckProjectForSave();
  if (UI().AskYesNoCancel("Opravdu ukončit aplikaci ?") != TYesNoCancel::Yes) return;
  LogEnd();
  ProcessMessages();
  Terminate();
}

// Messages pass through three stages: the base tool, the project messages, then this switch. Each
// stage sees only what the earlier ones left unfinished.
void TMainTool::HandleMessage(TNelpaMessage*& message, bool& handled) {
  handled = false;
  TOldMainTool::HandleMessage(message, handled);
  if (handled || !message) return;
  if (HandleProjectMessages(message, handled)) return;
  switch (message->GetMessage()) {
  case tm_EndOfDDEScript:
    on_tm_EndOfDDEScript(message, handled);
    break;
  case tm_SetDDEResult: // nothing
  case tm_PEX:
  case tm_SelectDataDirectory:
    break;
  case tm_ShowText:
    on_tm_ShowText(message, handled);
    break;
  case tm_DropFile:
    // Without an editor the dropped file stays unhandled.
    if (TTool* editor = EditorTool()) editor->HandleMessage(message, handled);
    break;
  case tm_Run:
    on_tm_Run(message, handled);
    break;
  case tm_Editor:
    On_tm_Editor(this, message, handled);
    break;
  case tm_MapSheets:
    on_tm_MapSheets(message, handled);
    break;
  case tm_AddView:
    On_tm_AddView(message, handled);
    break;
  case tm_Explore:
    On_tm_Explore(message, handled);
    break;
  case tm_ExploreOwners:
    On_tm_ExploreOwners(message, handled);
    break;
  case tm_EditElement:
    On_tm_EditElement(message, handled);
    break;
  case tm_SetOptions:
    on_tm_SetOptions(message, handled);
    break;
  case tm_SetPalette:
    On_tm_SetPalette(message, handled);
    break;
  default:
    break;
  }
}

// The sender is known through GetScriptSender only while the script runs. It is cleared on both
// ways out, so a failed script doesn't leave its sender behind for a later one.
void TMainTool::on_tm_Run(TNelpaMessage*& message, bool&) {
  auto* text = As<TNelpaTextMessage>(message);
  if (!text) return;
  FScriptSender = text->SenderHandle();
  std::string path = text->GetText();
  try {
    SetExecuteScript(path);
  } catch (...) {
    FScriptSender = 0;
    throw;
  }
  FScriptSender = 0;
}

TElement* TMainTool::GetScriptSender() const { return resolve<TElement>(FScriptSender); }

void TMainTool::SetScriptSender(TElement* element) {
  FScriptSender = element ? element->Handle() : 0;
}

std::string TMainTool::GetExePath() const { return IncludePathDelimiter(programFolder()); }

std::string TMainTool::GetScriptDirectory() {
  const std::string& folder = Options()->FScriptDirectory;
  return ExpandProgramPath(folder.empty() ? "\\" : IncludePathDelimiter(folder));
}

// Puts the script folder in place of each $SCRIPT, in upper or lower case. No separator is added:
// with the folder "D:\S", "$script\a.pex" becomes "D:\S\a.pex", but "$scripta.pex" becomes
// "D:\Sa.pex". The inserted text is not searched again.
std::string TMainTool::ScriptFileOf(const std::string& value) {
  std::string path;
  const std::string& folder = Options()->FScriptDirectory;
  for (size_t i = 0; i < value.size();) {
    if (i + 7 <= value.size() && AsciiSameText(std::string_view(value).substr(i, 7), "$SCRIPT")) {
      path += folder;
      i += 7;
    } else {
      path += value[i++];
    }
  }
  return ExpandProgramPath(path);
}

// Each script gets an interpreter of its own, not the lasting one of GetCommandLine. The inner
// block ends its use before the waiting messages are processed.
void TMainTool::SetExecuteScript(const std::string& value) {
  if (value.empty()) return;
  {
    TCommandLineUse interpreter(new TCommandLine, true);
    interpreter->SetFileName(ScriptFileOf(value));
    interpreter->DoIt();
  }
  ProcessMessages();
}

// The path is expanded by ScriptFileOf just as for running, so the check concerns the file that
// would be run. It must lie in the script folder or, while a project with a file name is open, in
// that project's folder: for "D:\P\a.prj" that is "D:\P\".
bool TMainTool::AllowsFileScript(const std::string& value) {
  if (value.empty()) return false;
  const std::string file = ResolvePath(ScriptFileOf(value));
  if (IsInsideFolder(file, ResolvePath(GetScriptDirectory()))) return true;
  if (!GetProject()) return false;
  const std::string& projectFile = Options()->FProjectFile;
  return !projectFile.empty() && IsInsideFolder(file, ResolvePath(ExtractFilePath(projectFile)));
}

TCommandLine* TMainTool::GetCommandLine() {
  auto* interpreter = resolve<TCommandLine>(FCommandLine);
  if (!interpreter) {
    interpreter = new TCommandLine;
    interpreter->SetName("Hlavní interpret jazyka PEX");
    AddTool(interpreter);
    FCommandLine = interpreter->Handle();
  }
  return interpreter;
}

void TMainTool::SetCommandLine(TCommandLine* interpreter) {
  auto* present = resolve<TCommandLine>(FCommandLine);
  if (present == interpreter) return;
  // Cleared before the old interpreter is freed, so the field doesn't name an object that is going
  // away. With nullptr it stays 0, and GetCommandLine makes a new interpreter when next asked.
  FCommandLine = 0;
  if (present) FreeTool(present);
  if (!interpreter) return;
  AddTool(interpreter);
  FCommandLine = interpreter->Handle();
}

} // namespace kuv
