// The main tool: the application's controller, receiver of every message without a receiver.
#pragma once

#include "model/technologies.h"
#include "shell/autosave_log.h"
#include "shell/project_life_cycle.h"

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace kuv {

class TBaseOptions;
class TCommandLine;
class TControlGroup;
class TMainWindowLink;
class TNELPALHCProject;
class TOptions;
class TProgressMonitor;
class TTextProtocol;
class TMemoFormDevice;

// The caption of the protocol window.
inline constexpr const char* kProtocolCaption = "Protokol";

// The framework's application controller, base of TMainTool (never created
// itself). It lives as the world's child from CreateWorld to the end of the
// run. It keeps the protocol of texts (message 8), hands progress messages
// (10 to 14) to its progress monitor or to a host's progress event, forgets
// either when it reports Done (3), and mirrors the options in the main ini
// file. The protocol and the monitor are created on demand and held by
// handle, so one that was freed elsewhere reads as nil; a protocol that no
// entity holds is freed with the main tool.
class TOldMainTool : public TTechnology {
  KUV_CLASS(TOldMainTool)
public:
  ~TOldMainTool() override;

  // The start-up, in this order: LoadOptions; the main window through the
  // main-window hook (none while no hook is set), given this tool and kept
  // from closing by itself; AddWorkTools; RunStartScripts; LoadplugIns;
  // LoadCursors; RegisterImageFormats.
  void DoIt() override;

  // Reads every option (each published property of the options element
  // after LastIndex) from section "Options" of the main ini file, with the
  // option's present value as default. Nothing without an options element.
  virtual void ReadOptions();
  // Writes every option's value as text into section "Options".
  virtual void WriteOptions();
  // Empty here; TMainTool reads the root folder and the options.
  virtual void LoadOptions();
  // The first command-line argument ending in ".INI" (any case) when that
  // file exists, else WorkingDirectory + the program file's name with ".INI".
  virtual std::string GetIniFileName();
  // The root folder when one is set, else the program file's folder, with a
  // trailing separator.
  virtual std::string GetWorkingDirectory();
  virtual TBaseOptions* GetOptions() = 0;
  virtual void SetOptions(TBaseOptions* options) = 0;
  // Message 8: unless NoProtocol, the protocol (created on first use) gets
  // the message's text as one line when it is not empty.
  virtual void on_tm_AddToProtocol(TNelpaMessage*& message, bool& handled);
  virtual std::string GetProjectDataDirectoryEx();
  // Message 8 with "Inicializace Plug - Ins", then the plug-ins: the list
  // "Plugin.NEL" of the root folder read into the world as "PLUGIN", and
  // each package it names loaded when its version record shows it is one of
  // this program's (shell/plugins.h).
  virtual void LoadplugIns();
  // Each entry of the system register's cursor list, resolved against the
  // root folder, installed as screen cursor index + 1; a missing file is
  // reported to the protocol and leaves that cursor as it was.
  virtual void LoadCursors();
  // Empty here; TMainTool runs the start scripts.
  virtual void RunStartScripts();
  // Empty here.
  virtual void AddWorkTools();
  // Message 32: starts the about panel "NELPAPanel.exe" from the program's
  // folder with the program's path and "1".
  virtual void On_tm_About(TNelpaMessage*& message, bool& handled);
  // Message 31: empty here; TMainTool runs its help script.
  virtual void on_tm_Help(TNelpaMessage*& message, bool& handled);
  // The picture formats "j" (JPEG) and "p" (PNG).
  static void RegisterImageFormats();
  // The login name and the host name; "?" when the system does not tell.
  static std::string GetUserName();
  static std::string GetComputerName();
  // The main window, nil while the run has none.
  TMainWindowLink* MainWindow() const { return FMainWindow; }

  // Message 3: forgets the protocol or the progress monitor when it sent it.
  void on_tm_Done(TNelpaMessage*& message, bool& handled) override;
  // Asks "Opravdu ukončit aplikaci ?" with Yes, No and Cancel; on Yes the
  // application terminates.
  void on_tm_QuitTask(TNelpaMessage*& message, bool& handled) override;
  // The task messages (0 to 3), then 8, the progress messages 10 to 14, 31
  // and 32.
  void HandleMessage(TNelpaMessage*& message, bool& handled) override;

  // The end of a worker thread, on the main thread: shows " Thread end!".
  void onThreadTerminate(TObject* sender);
  // onThreadTerminate as a method value (TNotifyEvent), for thread tools to
  // install as their threads' end event.
  TMethod GetOnThreadTerminate();

  // The named option's value as text; empty without options or such option.
  std::string OptionPropString(const std::string& aPropName);
  // True when that text begins with "T" or "t".
  bool OptionBooleanProp(const std::string& aPropName);

  // The protocol of a run without the main window (batch runs): lines kept
  // in memory.
  TTextProtocol* GetProtocol() const;
  void SetProtocol(TTextProtocol* protocol);
  // The protocol window of a run with the main window: a text device over a
  // text window, which the user may close (the next text makes a new one).
  TMemoFormDevice* GetProtocolWindow() const;
  bool GetNoProtocol() const { return FNoProtocol; }
  void SetNoProtocol(bool value) { FNoProtocol = value; }
  // The progress monitor, created and added as a sub-tool on first use.
  TProgressMonitor* GetProgressMonitor();
  // The process-wide switch of web-map picture failures (platform/process_switches.h).
  bool GetDoSolveWMSError() const;
  void SetDoSolveWMSError(bool value);
  bool GetCancelProcess() const { return FCancel; }
  void SetCancelProcess(bool value) { FCancel = value; }

  TMethod GetOn_Progress_Event() const { return FOnProgressEvent; }
  void SetOn_Progress_Event(const TMethod& value) { FOnProgressEvent = value; }
  TMethod GetOn_SelectDirectory_Event() const { return FOnSelectDirectoryEvent; }
  void SetOn_SelectDirectory_Event(const TMethod& value) { FOnSelectDirectoryEvent = value; }
  TMethod GetOn_SelectFile_Event() const { return FOnSelectFileEvent; }
  void SetOn_SelectFile_Event(const TMethod& value) { FOnSelectFileEvent = value; }
  TMethod GetOn_DownloadURL_Event() const { return FOnDownloadURLEvent; }
  void SetOn_DownloadURL_Event(const TMethod& value) { FOnDownloadURLEvent = value; }

protected:
  // Messages 10 to 14: to the host's progress event when one is set (the
  // message is then handled), else to the progress monitor.
  void On_ProgressEvents(TNelpaMessage*& message, bool& handled);
  // Appends the line to the protocol, created on first use: the protocol
  // window with the main window, else the kept lines.
  void writeProtocolLine(const std::string& text);
  // The folder of the program file, with a trailing "/".
  static std::string programFolder();

  bool FCancel = false;
  bool FNoProtocol = false;
  uint64_t FProtocol = 0;        // handle
  uint64_t FProgressMonitor = 0; // handle
  TMethod FOnProgressEvent;
  TMethod FOnSelectDirectoryEvent;
  TMethod FOnSelectFileEvent;
  TMethod FOnDownloadURLEvent;
  TMainWindowLink* FMainWindow = nullptr; // owned
};

// The application's main tool: owner of the options and runner of scripts
// (message 113 and ExecuteScript). Built by CreateWorld, which makes the
// world and puts the main tool in it; the plain constructor (not used at
// start-up) also sets the option DataDirectory to the current folder.
class TMainTool : public TOldMainTool {
  KUV_CLASS(TMainTool)
public:
  TMainTool();
  ~TMainTool() override;

  // A new world (the global one, attached to the application) with a new
  // main tool as its main tool, whose onThreadTerminate the script library's
  // thread tools then report their threads' ends to; answers the main tool.
  static TMainTool* CreateWorld();

  // The root folder from "Root.ini" beside the program file (section
  // OPTIONS, key RootDirectory; kept as it is when there is no such file),
  // then the options from the main ini file.
  void ReadOptions() override;
  // A fresh root (one without its main ini) first gets the program's default
  // files (shell/default_root.h), then ReadOptions.
  void LoadOptions() override;
  // DataDirectory := the current folder, the start-up of TOldMainTool, then:
  // pending messages once; CaptionString := the window's caption + "- ";
  // message 114 to itself; the status line "Inicializace O.K."; the script
  // dialog's folder := the option ScriptDirectory.
  void DoIt() override;
  // "Kontrola Parametrů"; the first ".PEX" argument when that file exists,
  // else the option StartScript; "Inicializace registru NELPA"; then
  // "SysReg.Pex" and "Model.Pex" of ScriptDirectory, each shown as missing
  // ("Nelze nalézt soubor ...") when it is not there.
  void RunStartScripts() override;
  // Message 31: runs the option HelpScript when it is set.
  void on_tm_Help(TNelpaMessage*& message, bool& handled) override;
  // The options element, created blank and added as a child on first use.
  TBaseOptions* GetOptions() override;
  // Frees the previous options element and keeps the given one as a child
  // (nil or another class than TOptions is ignored).
  void SetOptions(TBaseOptions* options) override;
  TOptions* Options();

  // Quits unless a sub-tool refuses: writes the options and checks the
  // project for save (a file that cannot be written is shown and does not
  // stop the quit), asks "Opravdu ukončit aplikaci ?", and on Yes ends the
  // daily log, processes pending messages and terminates the application.
  void on_tm_QuitTask(TNelpaMessage*& message, bool& handled) override;
  // The base dispatch, then the main tool's own messages (21, 22, 47, 77,
  // 88, 106, 113, 153); every other number is left alone.
  void HandleMessage(TNelpaMessage*& message, bool& handled) override;
  // Message 21: ScriptReading := false and the main interpreter is freed.
  virtual void on_tm_EndOfDDEScript(TNelpaMessage*& message, bool& handled);
  // Message 47: a text message's text goes to the status line; handled.
  virtual void on_tm_ShowText(TNelpaMessage*& message, bool& handled);
  // Message 153: message 39 to itself with the object model's map sheets.
  virtual void on_tm_MapSheets(TNelpaMessage*& message, bool& handled);
  // Message 113: a text message's text is run as a script file, with its
  // sender as ScriptSender meanwhile; other messages are ignored.
  virtual void on_tm_Run(TNelpaMessage*& message, bool& handled);
  // Message 33: a standard view window of the message's data (silver page
  // with data, white without), drawn with the standard interpret script,
  // added as a sub-tool and run.
  virtual void On_tm_AddView(TNelpaMessage*& message, bool& handled);
  // Messages 39 and 40: a model explorer on the message's data (40: of its
  // owners, captioned "Model vlastníků"), added as a sub-tool and run.
  virtual void On_tm_Explore(TNelpaMessage*& message, bool& handled);
  virtual void On_tm_ExploreOwners(TNelpaMessage*& message, bool& handled);
  // Message 63: a property editor on the message's data, added as a
  // sub-tool and run.
  virtual void On_tm_EditElement(TNelpaMessage*& message, bool& handled);

  // The editor window's control group: the sub-tool "EDITOR", found on the
  // first read that finds it and kept. Setting frees the present one and adds
  // the given one as a sub-tool.
  TControlGroup* GetEditor();
  void SetEditor(TControlGroup* editor);

  // Message 107: the options window, filled from the options; after OK the
  // options take its values and autosave is set up again, else the
  // autosave timer's state is put back (shell/options_form.cpp).
  virtual void on_tm_SetOptions(TNelpaMessage*& message, bool& handled);
  // Message 122: the palette editor on the global palette.
  virtual void On_tm_SetPalette(TNelpaMessage*& message, bool& handled);

  // The main interpreter: made on first read, named "Hlavní interpret jazyka
  // PEX" and added as a sub-tool. Setting frees the present one (FreeTool)
  // and adds the given one.
  TCommandLine* GetCommandLine();
  void SetCommandLine(TCommandLine* interpreter);

  // Runs a script file to its end: "$SCRIPT" (any case) stands for the
  // option ScriptDirectory, the path is resolved against the root folder and
  // run by a new interpreter; pending messages are processed afterwards. An
  // empty path does nothing; the interpreter reports a missing file.
  void SetExecuteScript(const std::string& path);
  // The file that SetExecuteScript runs for that path.
  std::string ScriptFileOf(const std::string& path);
  // True when the script that the path names (as message 113 carries it)
  // lies inside the script folder (the option ScriptDirectory) or, while a
  // project is open, the folder of its project file, after ".." and links
  // are resolved: only such scripts run when an element that a file loaded
  // names them (model/stored_scripts.h; CreateWorld installs this check).
  bool AllowsFileScript(const std::string& path);
  // The sender of the message 113 whose script runs (nil otherwise, or once
  // that element is freed).
  TElement* GetScriptSender() const;
  void SetScriptSender(TElement* element);
  // The program file's folder with a trailing separator.
  std::string GetExePath() const;
  // The option ScriptDirectory with a trailing backslash, resolved against
  // the root folder.
  std::string GetScriptDirectory();

  // The status line of the main window (kept here while there is none).
  std::string GetText();
  void SetText(const std::string& value);
  // The main window's caption after its creation followed by "- ".
  const std::string& GetCaptionString() const { return FCaptionString; }
  void SetCaptionString(const std::string& value) { FCaptionString = value; }
  // The sub-tool "EDITOR", nil when there is none.
  TTool* EditorTool();

  // Stored values without effect, for scripts of the action bar.
  int32_t GetActualAction() const { return FActualAction; }
  // A value above 4 is stored as 4.
  void SetActualAction(int32_t value) { FActualAction = value > 4 ? 4 : value; }
  int32_t GetButtonCount() const { return FButtonCount; }
  void SetButtonCount(int32_t value) { FButtonCount = value; }
  bool GetSelectDone() const { return FSelectDone; }
  void SetSelectDone(bool value) { FSelectDone = value; }
  bool GetScriptReading() const { return FScriptReading; }
  void SetScriptReading(bool value) { FScriptReading = value; }

protected:
  // The accessors of the published properties that do nothing.
  int32_t GetZero() const { return 0; }
  bool GetFalse() const { return false; }
  std::string GetEmpty() const { return {}; }
  void SetIgnoredInteger(int32_t) {}
  void SetIgnoredBoolean(bool) {}
  void SetIgnoredString(const std::string&) {}

  struct CreateWorldTag {};
  explicit TMainTool(CreateWorldTag) {}
  void ForgetChild(TElement* child) override;

  TElementRef<TOptions> FOptions;
  TElementRef<TControlGroup> FEditor;
  uint64_t FCommandLine = 0;  // handle
  uint64_t FScriptSender = 0; // handle
  int32_t FActualAction = 0;
  int32_t FButtonCount = 0;
  bool FSelectDone = false;
  bool FScriptReading = false;
  std::string FCaptionString;
  std::string FStatusText; // while there is no main window

  // --- Projects, autosave and the daily log ------------------------------------------------
  // (shell/project_life_cycle.cpp and shell/autosave_log.cpp)
public:
  // The published properties of projects and autosave.
  static void DeclareProjectProperties(TClassBuilder<TMainTool>& b);
  // Messages 29, 30, 98 to 103, 108, 114 to 116 and 118; true when the
  // message was one of them.
  bool HandleProjectMessages(TNelpaMessage*& message, bool& handled);

  virtual void on_tm_NewProject(TNelpaMessage*& message, bool& handled);
  virtual void On_tm_OpenProject(TNelpaMessage*& message, bool& handled);
  virtual void On_tm_SaveProject(TNelpaMessage*& message, bool& handled);
  virtual void On_tm_SaveProjectAs(TNelpaMessage*& message, bool& handled);
  virtual void On_tm_ArchiveProjectAs(TNelpaMessage*& message, bool& handled);
  virtual void on_tm_SetUpProject(TNelpaMessage*& message, bool& handled);
  virtual void on_tm_Intro(TNelpaMessage*& message, bool& handled);
  virtual void On_tm_Import(TNelpaMessage*& message, bool& handled);
  virtual void On_tm_Export(TNelpaMessage*& message, bool& handled);
  // Message 103: the layers the user picks in the layer import dialog are
  // read into a model named "DATA" in the object model.
  virtual void On_tm_ImportBlk(TNelpaMessage*& message, bool& handled);
  virtual void on_tm_ProjectManager(TNelpaMessage*& message, bool& handled);
  virtual void On_tm_ModelChanged(TNelpaMessage*& message, bool& handled);
  // Message 30: an autosave attempt.
  void on_tm_ReadyForZeroActivity(TNelpaMessage*& message, bool& handled);

  // The current project (nil when none). Setting it frees the previous one,
  // adopts the new one as a child, names it in the caption and enables the
  // project actions.
  TNELPALHCProject* GetProject() const;
  void SetProject(TNELPALHCProject* project);
  bool GetProjectChanged() const;
  void SetProjectChanged(bool value);
  void SetProjectFromFile(const std::string& fileName);
  void SetReloadProjectDATA(bool value);

  // Opens a project file; failures are shown and change nothing.
  void LoadProjectFromFile(const std::string& aFile);
  void OpenLastProject();
  void ViewProjectIntroDialog();
  // Writes the side files and offers to save a modified project; false when
  // a side file or that save failed, each failure shown (the caller then
  // leaves the project as it is; the quit goes on to its question).
  bool CheckProjectForSave();
  // Reads the project's data file into DATA, offering the first backup when
  // it cannot be read.
  void LoadProjectData();
  // Writes DATA to the data file through the backup chain and clears
  // Modified; false, after showing why, when a step failed: the data file
  // then holds the previous state and Modified stays. Without a project or
  // DATA nothing is written (true).
  bool SaveProjectData();
  // Writes the project element to the option ProjectFile.
  void SaveProject();
  void CreateNewModel();
  void CheckModelVersion();
  void SetModelVersion() {}
  void LoadProjectionInfo();
  void SaveProjectionInfo();
  void LoadMaps();
  void SaveMaps();
  void LoadZnDBF();
  void ImportData();
  // Hands the project data to the editor; nothing while there is no editor.
  virtual void SetEditorData();

  // The main window's caption, actions and save dialog.
  TProjectWindow* GetProjectWindow() { return FProjectWindow; }
  void SetProjectWindow(TProjectWindow* window) { FProjectWindow = window ? window : &FOwnWindow; }

  void SetUpAutoSave();
  // Any value: an autosave attempt.
  void SetTimeToAutoSave(bool value);
  bool GetNoAutoSave() const { return FNoAutoSave; }
  void SetNoAutoSave(bool value);
  bool GetAutoSaveNeeded() const { return FAutoSaveNeeded; }
  TAutoSaveTimer* GetAutoSaveTimer() { return FAutoSaveTimer; }
  // Installs the main window's timer (not owned; nil: the main tool's own).
  void SetAutoSaveTimer(TAutoSaveTimer* timer);

  // The daily log. A log that cannot be read or written is reported once
  // (the status line and a protocol line) and the run goes on without it.
  void LogStart();
  void LogEnd();
  void LogProject();
  void LogLogProject(std::vector<std::string>* SL);
  // Today's log lines (empty when there is no file yet, or it cannot be read).
  std::vector<std::string> LogFileOpen();
  void LogFileSave(const std::vector<std::string>* SL);
  void CreateStat();
  void CreateStatUpdate();

protected:
  // The save dialog's choice as a project: name, data folder, ProjectFile and caption.
  void renameProjectTo(const std::string& fileName, const std::string& captionSuffix);
  // Writes an element file whole; raises what the writer raises.
  void writeElement(TElement* element, const std::string& fileName);
  // The option LOG, while the log has not failed.
  bool logOn();
  // Reports the log's failure and leaves the log off for the rest of the run.
  void logFailed(const std::exception& failure);

  TElementRef<TNELPALHCProject> FProject;
  bool FNoAutoSave = false;
  bool FAutoSaveNeeded = false;
  bool FLogFailed = false;
  TProjectWindow FOwnWindow;
  TProjectWindow* FProjectWindow = &FOwnWindow;
  TAutoSaveTimer FOwnTimer;
  TAutoSaveTimer* FAutoSaveTimer = &FOwnTimer;
};

} // namespace kuv
