// The project life cycle of the main tool: new, open, save, save as, archive, side files, import.
#include "shell/project_life_cycle.h"

#include "shell/ask_confirm.h"
#include "shell/control_group.h"
#include "shell/editor_hosting.h"

#include "model/class_registry.h"
#include "model/loading_scope.h"
#include "model/messages.h"
#include "model/meta_models.h"
#include "model/store_tools.h"
#include "model/string_utils.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/date_time.h"
#include "platform/exceptions.h"
#include "platform/file_operations.h"
#include "platform/paths.h"
#include "platform/ui_service.h"
#include "shell/main_tool.h"
#include "shell/options.h"
#include "shell/project_records.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

namespace kuv {

namespace {

// The save dialog of save as and archive.
TSaveFileRequest projectSaveRequest(const std::string& folder) {
  TSaveFileRequest request;
  request.Filter = "Projekty NELPA (*.NPR)|*.npr";
  // The folder only sets where the dialog starts; the user may save elsewhere, so callers take the
  // folder from the returned file name.
  request.InitialDir = folder;
  request.DefaultExt = ".NPR";
  return request;
}

// Asked for anew at each use, because CreateNewModel throws the current object model away and a
// kept pointer would dangle.
TObjectModel* objectModel() { return World()->GetObjectModel(); }

TElement* modelElement(const std::string& name) { return objectModel()->FindElementName(name); }

// The object model's element of a class that a later layer registers (nil
// when that class is not registered or there is no such element).
TElement* modelElementOfClass(const char* className) {
  const TClass* cls = GetRegisteredClass(className);
  return cls ? objectModel()->FindElementClass(cls) : nullptr;
}

// False for a null element and for a class that nobody registered, so callers need no checks of
// their own.
bool isOfClass(TElement* element, const char* className) {
  const TClass* cls = GetRegisteredClass(className);
  return element && cls && element->InheritsFrom(cls);
}

// Accepts null, so the result of a lookup can be passed on without a test.
void freeModelElement(TElement* element) {
  if (element) objectModel()->FreeElement(element);
}

bool fileExists(const std::string& path) {
  // An empty path counts as a missing file, which covers options that hold no project file yet.
  return !path.empty() && FileOperations().Exists(ResolvePath(path));
}

// Reads an element file; raises what the load raises. The caller owns the root.
TElement* loadFile(const std::string& path) {
  // The loader is destroyed on both ways out. Its output is fetched first and lives on after it;
  // it may be null, so callers test it.
  TLoad* loader = TLoad::CreateAll(ResolvePath(path));
  try {
    loader->DoIt();
  } catch (...) {
    DestroyElement(loader);
    throw;
  }
  TElement* output = loader->GetOutput();
  DestroyElement(loader);
  return output;
}

// A project name that names a file inside the project folder.
bool isSafeProjectName(const std::string& name) {
  // The name becomes part of a file path, so separators and ".." are refused. "Les 1" passes;
  // "a/b" and "..\Les" do not, and neither does "a..b", as the two dots count anywhere.
  return !name.empty() && name.find_first_of("\\/") == std::string::npos &&
         name.find("..") == std::string::npos;
}

// Why a project file cannot be opened; empty when it can.
std::string refusalOf(TElement* loaded, const std::string& fileName) {
  // The class is tested before the name. LoadProjectFromFile relies on this when it casts the
  // element without a check after an empty answer.
  auto* project = As<TNELPALHCProject>(loaded);
  if (!project) return "Soubor " + fileName + " neobsahuje projekt!";
  if (!isSafeProjectName(project->GetName()))
    return "Projekt v souboru " + fileName + " má nepřípustný název \"" + project->GetName() +
           "\"!";
  return {};
}

std::string withoutExtension(const std::string& fileName) {
  // "D:\P\Les.NPR" gives "Les".
  return ChangeFileExt(ExtractFileName(fileName), "");
}

std::string folderWithSeparator(const std::string& fileName) {
  return IncludePathDelimiter(ExtractFilePath(fileName));
}

// "yymmddhhnn" of a date-time.
std::string archiveStamp(double now) {
  int year, month, day, hour, minute, second, millisecond;
  DecodeDateTime(now, year, month, day, hour, minute, second, millisecond);
  // Five fields of two digits make ten characters and the terminator, which fits in 16. Seven
  // hours and five minutes end the stamp with "0705". Seconds are dropped, so two stamps from the
  // same minute are equal.
  char text[16];
  std::snprintf(text, sizeof text, "%02d%02d%02d%02d%02d", year % 100, month, day, hour, minute);
  return text;
}

// A dialog tool of a class that the dialogs register; nil while there is none.
TTool* createDialog(const char* className) {
  // The caller owns the dialog and must destroy it, also when a step throws. An instance that
  // turns out not to be a tool is destroyed here.
  const TClass* cls = GetRegisteredClass(className);
  TObject* made = cls ? cls->CreateInstance() : nullptr;
  auto* dialog = As<TTool>(made);
  if (!dialog && made) DestroyElement(As<TElement>(made));
  return dialog;
}

// Sets NoAutoSave for its lifetime, releasing it however the work ends.
class TAutoSaveHold {
public:
  // The hold does not nest: its end sets the flag to false, not to the value it had before.
  explicit TAutoSaveHold(TMainTool& tool) : FTool(tool) { FTool.SetNoAutoSave(true); }
  ~TAutoSaveHold() {
    // A destructor that lets an exception out ends the program, so a failure while releasing the
    // flag is swallowed.
    try {
      FTool.SetNoAutoSave(false);
    } catch (...) {
    }
  }
  TAutoSaveHold(const TAutoSaveHold&) = delete;
  TAutoSaveHold& operator=(const TAutoSaveHold&) = delete;

private:
  TMainTool& FTool;
};

// The data file and its first backup change places through a third name; a
// step that fails undoes the earlier ones. True when they changed places.
bool swapDataAndBackup(const std::string& data, const std::string& backup,
                       const std::string& swap) {
  // The third name is cleared first, so that a file left there does not stand in the way. Since
  // the two files trade places, a second call with the same names puts them back, which
  // LoadProjectData uses.
  TFileOperations& files = FileOperations();
  if (!files.Remove(swap)) return false;
  if (!files.Rename(data, swap)) return false;
  // The data file is under the third name at this point, so a failure moves it back before the
  // answer is given.
  if (!files.Rename(backup, data)) {
    files.Rename(swap, data);
    return false;
  }
  // Two renames have been made by now and are undone in reverse order; the data name has to be
  // freed before the data file can return to it.
  if (!files.Rename(swap, backup)) {
    files.Rename(data, backup);
    files.Rename(swap, data);
    return false;
  }
  return true;
}

// Runs the loader; its output takes the place of DATA in the object model (a
// failure raises and leaves DATA as it was).
void loadIntoData(TLoad* loader) {
  // Held by reference and not by plain pointer: should the element be freed during the load, the
  // reference becomes null and it is not freed twice.
  TElementRef<TElement> old = modelElement("DATA");
  // The old data goes only after the load has succeeded. A loader without an output also leaves
  // DATA in place.
  loader->DoIt();
  if (TElement* output = loader->GetOutput()) {
    freeModelElement(old);
    objectModel()->AddElement(output);
  }
}

// Lets each step of SaveProjectData give its own message while a single catch there does the
// cleaning up and the reporting.
[[noreturn]] void failStep(const std::string& what) { throw ENelpa(what); }

// Writes a side file of the project (the editor model, the maps, the
// projection info). A file that cannot be written (a full disk) is shown and
// answers false, so that the steps after it still run.
template <class TWrite> bool writeSideFile(TWrite write) {
  // Only ENelpa is turned into an answer; other exceptions pass on to the caller.
  try {
    write();
    return true;
  } catch (const ENelpa& e) {
    UI().ShowError(e.what());
    return false;
  }
}

} // namespace

// --- Properties and messages ----------------------------------------------------------------

void TMainTool::DeclareProjectProperties(TClassBuilder<TMainTool>& b) {
  using T = TMainTool;
  // The properties with a null getter act as commands: setting ProjectFromFile opens that file,
  // and setting ReloadProjectDATA to true reads the data again.
  b.Object<TNELPALHCProject, &T::GetProject, &T::SetProject>("Project").Stored(false);
  b.Object<TControlGroup, &T::GetEditor, &T::SetEditor>("Editor").Stored(false);
  b.Boolean<&T::GetProjectChanged, &T::SetProjectChanged>("ProjectChanged").Stored(false);
  b.Boolean<nullptr, &T::SetTimeToAutoSave>("TimeToAutoSave").Stored(false);
  b.Boolean<&T::GetNoAutoSave, &T::SetNoAutoSave>("NoAutoSave").Stored(false);
  b.String<nullptr, &T::SetProjectFromFile>("ProjectFromFile").Stored(false);
  b.Boolean<nullptr, &T::SetReloadProjectDATA>("ReloadProjectDATA").Stored(false);
}

bool TMainTool::HandleProjectMessages(TNelpaMessage*& message, bool& handled) {
  using THandler = void (TMainTool::*)(TNelpaMessage*&, bool&);
  static const std::pair<int32_t, THandler> handlers[] = {
      {tm_ModelChanged, &TMainTool::On_tm_ModelChanged},
      {tm_ReadyForZeroActivity, &TMainTool::on_tm_ReadyForZeroActivity},
      {tm_NewProject, &TMainTool::on_tm_NewProject},
      {tm_OpenProject, &TMainTool::On_tm_OpenProject},
      {tm_SaveProject, &TMainTool::On_tm_SaveProject},
      {tm_SaveProjectAs, &TMainTool::On_tm_SaveProjectAs},
      {tm_ArchiveProjectAs, &TMainTool::On_tm_ArchiveProjectAs},
      {tm_SetUpProject, &TMainTool::on_tm_SetUpProject},
      {tm_Intro, &TMainTool::on_tm_Intro},
      {tm_Import, &TMainTool::On_tm_Import},
      {tm_Export, &TMainTool::On_tm_Export},
      {tm_ImportBlk, &TMainTool::On_tm_ImportBlk},
      {tm_ProjectManager, &TMainTool::on_tm_ProjectManager},
  };
  // True means that a handler was found and run; whether the message is used up is told separately
  // through handled. The message is not touched after the call, because the handler gets the
  // pointer by reference and may change it.
  for (const auto& [number, handler] : handlers) {
    if (message->GetMessage() != number) continue;
    (this->*handler)(message, handled);
    return true;
  }
  return false;
}

void TMainTool::on_tm_ReadyForZeroActivity(TNelpaMessage*&, bool&) { SetTimeToAutoSave(true); }

// --- The project ----------------------------------------------------------------------------

TNELPALHCProject* TMainTool::GetProject() const { return FProject; }

void TMainTool::SetProject(TNELPALHCProject* project) {
  // Passing null only lets go of the project; the caption and the project actions stay as they
  // are.
  ExchangeFieldElement(FProject, project);
  if (!project) return;
  FProjectWindow->SetCaption(FCaptionString + project->GetName());
  FProjectWindow->EnableProjectActions();
}

bool TMainTool::GetProjectChanged() const {
  // With no project there is nothing to save, so the answer is false.
  TNELPALHCProject* project = GetProject();
  return project && project->GetModified();
}

void TMainTool::SetProjectChanged(bool value) {
  if (TNELPALHCProject* project = GetProject()) project->SetModified(value);
}

void TMainTool::SetProjectFromFile(const std::string& fileName) {
  // While an element file is being loaded, the assignment is ignored, so that it cannot start a
  // second load inside the first.
  if (IsLoadUnderWay()) return;
  LoadProjectFromFile(fileName);
}

void TMainTool::SetReloadProjectDATA(bool value) {
  // Setting false does nothing; the property keeps no value.
  if (value && !IsLoadUnderWay()) LoadProjectData();
}

// Without kuv:: the name would find this member, which takes no argument, and the call would not
// compile.
void TMainTool::SetEditorData() { kuv::SetEditorData(this); }

// --- Opening --------------------------------------------------------------------------------

void TMainTool::LoadProjectFromFile(const std::string& aFile) {
  // The new file is read and checked before the old project is touched, so a missing, unreadable
  // or refused file leaves the open project as it was. Project, options and model are replaced
  // only after CheckProjectForSave has answered true.
  if (!fileExists(aFile)) {
    UI().ShowMessage("Projektový soubor " + aFile + " asi umřel!!!");
    return;
  }
  // Opening the file that is already open does nothing. The paths are compared as plain text, so
  // another spelling of the same path is loaded again.
  if (aFile == Options()->FProjectFile && GetProject()) return;
  StartProgress("Otevírání projektu: " + aFile, 0, 0);
  // Ends the progress on each return and on an exception. When the load succeeds, EndProgress has
  // already been called by then, so it must accept a second call.
  struct TProgressEnd {
    TMainTool& tool;
    ~TProgressEnd() { tool.EndProgress(); }
  } progressEnd{*this};
  SetProgressText("Čtení projektového souboru ...");
  PostMsg(tm_ToolSelected, nullptr, nullptr, false);
  ProcessMessages();

  TElement* loaded = nullptr;
  try {
    loaded = loadFile(aFile);
  } catch (const std::exception& e) {
    UI().ShowError(e.what());
    return;
  }
  if (std::string refusal = refusalOf(loaded, aFile); !refusal.empty()) {
    DestroyElement(loaded);
    UI().ShowError(refusal);
    return;
  }
  // The cast relies on refusalOf having checked the class. The reference turns null if the project
  // is freed, which message processing and scripts can cause in the steps below.
  TElementRef<TNELPALHCProject> project = static_cast<TNELPALHCProject*>(loaded);

  SetProgressText("Kontrola uložení původního projektu ...");
  ProcessMessages();
  // False means that something could not be written, so opening stops and the old project stays. A
  // user who declines to save does not stop it.
  if (!CheckProjectForSave()) {
    DestroyElement(project);
    return;
  }
  LogProject();
  if (!project) return; // freed by what ran meanwhile
  // The project and its file name must be set before CreateNewModel, because that calls LoadMaps,
  // which needs a project and derives the name of the map file from the options.
  SetProject(project);
  Options()->FProjectFile = aFile;
  CreateNewModel();
  if (!project) return;
  // The folder comes from where the file is now and not from what was stored in it, so a project
  // that was moved looks for its data beside the project file. It is set before the data file is
  // looked for.
  project->SetDataDirectory(folderWithSeparator(aFile));
  bool import = false;
  if (project->GetDataFileExists())
    LoadProjectData();
  else
    import = AskConfirmWithCaption("Projekt: " + project->GetName(),
                                   "Projekt neobsahuje dosud žádná data, přejete si je nyní "
                                   "naimportovat ?") == 1;
  // The version is compared with the one inside DATA, so this has to follow the loading of the
  // data.
  CheckModelVersion();
  LoadProjectionInfo();
  // CreateNewModel has loaded the maps once already; they are loaded again now that the data their
  // layers refer to is in the model.
  LoadMaps();
  SetEditorData();
  EndProgress();
  CreateStat();
  // Posted and not called, so the import starts after this method has finished and its progress
  // has ended.
  if (import) PostMsg(tm_Import, nullptr, nullptr, false);
  PostTextMsg(tm_Run, "KUV\\Project_After_Load.pex", nullptr);
}

// With no last project the name is empty, and the load ends with the message about the missing
// file.
void TMainTool::OpenLastProject() { LoadProjectFromFile(Options()->FProjectFile); }

void TMainTool::LoadProjectData() {
  TNELPALHCProject* project = GetProject();
  if (!project) return;
  SetProgressText("Čtení datového souboru ...");
  ProcessMessages();
  // Processing messages can change or remove the project, so it is fetched again before it is
  // used.
  if (!(project = GetProject())) return;
  std::string data = project->GetDataFileName();
  TLoad* loader = TLoad::CreateAll(ResolvePath(data));
  bool restore = false;
  try {
    loadIntoData(loader);
  } catch (const std::exception&) {
    // The loader is still alive at this point. If the user declines the backup, a second question
    // offers to put what the loader has read so far into the object model.
    restore = AskConfirm("Při načítání dat Projektu došlo k Chybě, přejete si obnovu ze záložní "
                         "souboru?(ANO) Osobně bych doporučoval ukončit aplikaci a zkusit "
                         "načtení znovu (NE,STORNO)");
    if (!restore &&
        AskConfirm("Odložit Container do ObjectModel? (nevíte-li očem je řeč, volte NE!)"))
      if (TQuickEntity* container = loader->Get_Container()) objectModel()->AddElement(container);
  }
  // Destroyed only after the questions, because Get_Container takes the container from it.
  DestroyElement(loader);
  if (!restore) return;

  // ".NQ_" is the newer of the two backups that SaveProjectData leaves; ".NQ1" exists only while
  // the files change places.
  std::string dataPath = ResolvePath(data);
  std::string backup = ResolvePath(ChangeFileExt(data, ".NQ_"));
  std::string swap = ResolvePath(ChangeFileExt(data, ".NQ1"));
  if (!FileOperations().Exists(backup)) {
    UI().ShowMessage("Je to smutné, ale záložní soubor neexistuje! Bůh žehnej GISu.");
    return;
  }
  // The backup takes the data file's own name, so the rest of the program goes on with the usual
  // path. The unreadable file is kept under the backup's name.
  if (!swapDataAndBackup(dataPath, backup, swap)) {
    UI().ShowError("Záložní soubor " + backup + " se nepodařilo zaměnit s datovým souborem " +
                   dataPath + ".");
    return;
  }
  SetProgressText("Čtení záložního datového souboru ...");
  ProcessMessages();
  loader = TLoad::CreateAll(dataPath);
  try {
    loadIntoData(loader);
  } catch (const std::exception&) {
    AskConfirm("I při načítání dat Projektu ze zálohy došlo k Chybě, soubory budou vráceny do "
               "původního stavu bez ohledu na Vaši odpověď. Obraťte se s důvěrou na autory "
               "programu, naděje umírá poslední.");
    // The same exchange once more restores the original names. The answer to the question before
    // it is not used.
    if (!swapDataAndBackup(dataPath, backup, swap))
      UI().ShowError("Datový soubor " + dataPath + " se nepodařilo vrátit na místo.");
  }
  DestroyElement(loader);
}

// --- Saving ---------------------------------------------------------------------------------

void TMainTool::writeElement(TElement* element, const std::string& fileName) {
  std::string path = ResolvePath(fileName);
  // The saver works inside the callback and is destroyed whether it succeeds or throws. Errors
  // leave as exceptions, so each caller decides how to report them.
  FileOperations().Write(path, [&] {
    TSave* saver = TSave::CreateAll(path);
    saver->SetInput(element);
    try {
      saver->DoIt();
    } catch (...) {
      DestroyElement(saver);
      throw;
    }
    DestroyElement(saver);
  });
}

void TMainTool::SaveProject() {
  // Writes the project record only; the data goes through SaveProjectData, which calls this as one
  // of its steps.
  if (TNELPALHCProject* project = GetProject()) writeElement(project, Options()->FProjectFile);
}

// Writes the data to a fresh file, then shifts the backups and puts the fresh file in place. If
// states 3, 2 and 1 are in the data file, ".NQ_" and the oldest backup, then after saving state 4
// they hold 4, 3 and 2.
bool TMainTool::SaveProjectData() {
  TNELPALHCProject* project = GetProject();
  TElement* data = modelElement("DATA");
  // Nothing to save counts as success, so that a caller waiting for the answer can go on.
  if (!project || !data) return true;
  std::string name = project->GetDataFileName();
  std::string target = ResolvePath(name);
  std::string fresh = ResolvePath(ChangeFileExt(name, ".NQN"));
  std::string first = ResolvePath(ChangeFileExt(name, ".NQ_"));
  std::string second = ResolvePath(ChangeFileExt(name, ".NQ "));
  TFileOperations& files = FileOperations();
  try {
    // The slow and most failure-prone step comes first and touches neither the data file nor its
    // backups. A full disk shows up here, while the old state is still complete.
    writeElement(data, fresh);
    SaveProject();
    // The older backups move on only when the step before succeeded, so the
    // data file is there with the old state until the fresh one replaces it.
    if (!files.Remove(second)) failStep("Nelze smazat soubor " + second);
    // At the first save there is no backup and no data file yet; both tests for existence skip
    // those steps.
    if (files.Exists(first) && !files.Rename(first, second))
      failStep("Nelze přejmenovat soubor " + first + " na " + second);
    // A link or a copy, not a rename, keeps the data file under its own name until the last step
    // replaces it.
    if (files.Exists(target) && !files.LinkOrCopy(target, first))
      failStep("Nelze zálohovat soubor " + target + " do " + first);
    if (!files.Rename(fresh, target))
      failStep("Nelze přejmenovat soubor " + fresh + " na " + target);
  } catch (const std::exception& e) {
    // Removes the fresh file, which is of no use after a failure. The project keeps its Modified
    // mark, since only a complete save clears it.
    files.Remove(fresh);
    UI().ShowError("Projekt " + project->GetName() + " se nepodařilo uložit: " + e.what());
    return false;
  }
  project->SetModified(false);
  return true;
}

void TMainTool::On_tm_SaveProject(TNelpaMessage*&, bool&) {
  // Runs before the data is written, so what the script changes is saved too.
  SetExecuteScript("KUV\\Project_Before_Save.pex");
  SaveProjectData();
}

bool TMainTool::CheckProjectForSave() {
  // The editor hands its pending changes to the model first; otherwise the files and the question
  // below would miss them.
  if (TTool* editor = FindEditor(this)) editor->UpdateModel();
  bool saved = writeSideFile([] { SaveEditorModelFile(); });
  // The write stands on the left of && so that it runs even when an earlier one has failed. Turned
  // round, one failure would skip the files after it.
  saved = writeSideFile([this] { SaveMaps(); }) && saved;
  TNELPALHCProject* project = GetProject();
  if (!project) return saved;
  saved = writeSideFile([this] { SaveProjectionInfo(); }) && saved;
  // Declining leaves the answer as it was, so the caller goes on and the changes are given up.
  // Only a failed write makes it false.
  if (project->GetModified() &&
      AskConfirm("Projekt " + project->GetName() + " změněn - přejete si ho uložit ?")) {
    SetExecuteScript("KUV\\Project_Before_Save.pex");
    saved = SaveProjectData() && saved;
  }
  SetExecuteScript("KUV\\Project_CheckForSave.pex");
  return saved;
}

// Needs an open project. It moves name, folder, project file and caption together, because the
// names of the files to write are derived from them: "D:\P\Les2.NPR" gives the name "Les2" and the
// folder "D:\P\".
void TMainTool::renameProjectTo(const std::string& fileName, const std::string& captionSuffix) {
  TNELPALHCProject* project = GetProject();
  project->SetName(withoutExtension(fileName));
  project->SetDataDirectory(folderWithSeparator(fileName));
  Options()->FProjectFile = fileName;
  FProjectWindow->SetCaption(FCaptionString + project->GetName() + captionSuffix);
}

namespace {

// What save-as and archive put back: name, data folder, project file, caption.
struct TProjectPlace {
  std::string Name, DataDirectory, ProjectFile, Caption;
};

} // namespace

void TMainTool::On_tm_SaveProjectAs(TNelpaMessage*&, bool&) {
  TNELPALHCProject* project = GetProject();
  if (!project) return;
  TSaveFileRequest request = projectSaveRequest(Options()->FProjectDirectory);
  std::string file;
  if (!UI().AskSaveFile(request, file)) return;
  // Taken before anything changes, so that a failed save can put the project back where it was.
  TProjectPlace before{project->GetName(), project->GetDataDirectory(), Options()->FProjectFile,
                       FProjectWindow->GetCaption()};
  // A script run below may free the project; this reference then becomes null and nothing is
  // restored to it.
  TElementRef<TNELPALHCProject> kept = project;
  bool saved = false;
  try {
    // Written twice: here beside the old project file, so that its side files hold the current
    // state, and after the renaming and the script beside the new one.
    SaveMaps();
    SaveProjectionInfo();
    renameProjectTo(file, "");
    SetExecuteScript("KUV\\Project_Before_Save.pex");
    SaveMaps();
    SaveProjectionInfo();
    saved = SaveProjectData();
  } catch (const std::exception& e) {
    // The side files are written here without writeSideFile, so their errors arrive in this catch
    // and leave saved false.
    UI().ShowError("Projekt se nepodařilo uložit jako " + file + ": " + e.what());
  }
  // After a success the new place stays. After a failure the old one is put back, but only if the
  // same project still exists and is still the open one.
  if (saved || !kept || kept != GetProject()) return;
  kept->SetName(before.Name);
  kept->SetDataDirectory(before.DataDirectory);
  Options()->FProjectFile = before.ProjectFile;
  FProjectWindow->SetCaption(before.Caption);
}

void TMainTool::On_tm_ArchiveProjectAs(TNelpaMessage*&, bool&) {
  TNELPALHCProject* project = GetProject();
  if (!project) return;
  // Saving clears the mark, but an archive does not save the project in its own place. The mark is
  // therefore remembered and set again at the end.
  bool modified = project->GetModified();
  std::string folder = IncludePathDelimiter(Options()->FProjectDirectory);
  TSaveFileRequest request = projectSaveRequest(Options()->FProjectDirectory);
  // The proposal is the project's name with the time stamp, so successive archives get different
  // names without the user typing them.
  request.FileName = folder + project->GetName() + archiveStamp(Now()) + ".NPR";
  std::string file;
  if (!UI().AskSaveFile(request, file)) return;
  TProjectPlace before{project->GetName(), project->GetDataDirectory(), Options()->FProjectFile,
                       FProjectWindow->GetCaption()};
  TElementRef<TNELPALHCProject> kept = project;
  try {
    // The renaming comes before the writes, so maps, projection info and data all go beside the
    // archive. The project's own side files are not written here.
    renameProjectTo(file, " Archivace");
    SaveMaps();
    SaveProjectionInfo();
    // The answer is not needed: SaveProjectData shows its own error, and the old place is restored
    // either way.
    SaveProjectData();
  } catch (const std::exception& e) {
    UI().ShowError("Archiv projektu " + file + " se nepodařilo uložit: " + e.what());
  }
  // Unlike save as, this also runs after a success, because the user goes on working in the
  // original project.
  if (!kept) return;
  kept->SetName(before.Name);
  kept->SetDataDirectory(before.DataDirectory);
  kept->SetModified(modified);
  Options()->FProjectFile = before.ProjectFile;
  FProjectWindow->SetCaption(before.Caption);
}

// --- New project, properties, intro ---------------------------------------------------------

void TMainTool::on_tm_NewProject(TNelpaMessage*&, bool&) {
  TTool* dialog = createDialog("TLHCProjectDialog");
  if (!dialog) return; // no project dialog in this program
  TElementRef<TNELPALHCProject> project;
  std::string folder;
  try {
    // The caption is optional for the dialog class, while ProjectDirectory and Result are used
    // without a test.
    if (dialog->HasPropertyByName("Caption"))
      dialog->SetPropertyStringByName("Caption", "Nový projekt");
    dialog->SetPropertyStringByName("ProjectDirectory", Options()->FProjectDirectory);
    dialog->DoIt();
    // 1 is OK. The project and the folder are taken before the dialog is destroyed; with another
    // result the reference stays null and the method ends below.
    if (dialog->GetPropertyLongIntByName("Result") == 1) {
      project = As<TNELPALHCProject>(dialog->GetOutput());
      folder = dialog->GetPropertyStringByName("ProjectDirectory");
    }
  } catch (...) {
    DestroyElement(dialog);
    throw;
  }
  DestroyElement(dialog);
  if (!project) return;
  LogProject();
  // The name is typed by the user and is about to become a file name, so it gets the same test as
  // a name read from a file.
  if (!isSafeProjectName(project->GetName())) {
    UI().ShowError("Nepřípustný název projektu \"" + project->GetName() + "\"!");
    // Destroyed only when nobody owns it; an owner would otherwise keep a pointer to a freed
    // element.
    if (project->NoOwners()) DestroyElement(project);
    return;
  }
  std::error_code ec;
  // The overload with an error code does not throw, so a path that cannot be examined is reported
  // like a missing folder.
  if (!std::filesystem::is_directory(ResolvePath(folder), ec)) {
    UI().ShowMessage("Složka projektu \"" + folder + "\" neexistuje!");
    if (project->NoOwners()) DestroyElement(project);
    return;
  }
  std::string file = IncludePathDelimiter(folder) + project->GetName() + ".NPR";
  try {
    // The new project file is written while the old project is still open, so a failure here costs
    // nothing but the new project.
    writeElement(project, file);
  } catch (const std::exception& e) {
    UI().ShowError(e.what());
    if (project->NoOwners()) DestroyElement(project);
    return;
  }
  StartProgress("Tvorba nového projektu: " + project->GetName(), 0, 0);
  struct TProgressEnd {
    TMainTool& tool;
    ~TProgressEnd() { tool.EndProgress(); }
  } progressEnd{*this};
  // Must come before SetProject, as it saves whatever project is open, and that is still the old
  // one. Its scripts may free the new project, hence the test inside.
  if (!CheckProjectForSave()) {
    if (project && project->NoOwners()) DestroyElement(project);
    return;
  }
  CreateNewModel();
  if (!project) return;
  SetProject(project);
  Options()->FProjectFile = file;
  // The projection belongs to the previous project; it is removed first so that the script below
  // sets up the one for the new project.
  if (TSystemRegister* systemRegister = World()->GetSystemRegister())
    if (TElement* projection = systemRegister->FindElementName("Projection"))
      systemRegister->FreeElement(projection);
  SetExecuteScript("KUV\\ProjectionInfoModel.PEX");
  // The open editor shows the new, empty data at once, not the previous
  // project's map until it is next drawn, whatever the answer below.
  SetEditorData();
  // The reference is tested again because the script and the editor update ran in between. The
  // import is posted, so it starts after this method is done.
  if (project && AskConfirmWithCaption("Nový projekt",
                                       "Byl vytvořen nový projekt s názvem " + project->GetName() +
                                           ". Dosud neobsahuje žádná data - "
                                           "přejete si je importovat z DireDu?") == 1)
    PostMsg(tm_Import, nullptr, nullptr, false);
  CreateStat();
}

void TMainTool::On_tm_OpenProject(TNelpaMessage*&, bool&) {
  TOpenFileRequest request;
  request.Filter = "Projekty NELPA (*.NPR)|*.npr";
  request.InitialDir = Options()->FProjectDirectory;
  std::vector<std::string> files;
  // A cancelled dialog or an empty list loads nothing, and of several files only the first is
  // opened.
  if (UI().AskOpenFile(request, files) && !files.empty()) LoadProjectFromFile(files.front());
  // The editor is one of the main tool's tools: an open one stays as it is.
  if (Options()->FEditorOn && !FindEditor(this)) PostMsg(tm_Editor, this, nullptr, false);
}

void TMainTool::on_tm_SetUpProject(TNelpaMessage*&, bool&) {
  TNELPALHCProject* project = GetProject();
  if (!project) return;
  if (TTool* dialog = createDialog("TLHCProjectDialog")) {
    try {
      dialog->SetPropertyStringByName("ProjectDirectory", Options()->FProjectDirectory);
      // With an input the dialog edits this project in place, so there is no output to fetch
      // afterwards.
      dialog->SetInput(project);
      dialog->DoIt();
    } catch (...) {
      DestroyElement(dialog);
      throw;
    }
    DestroyElement(dialog);
  }
  try {
    // Runs also when no dialog class is registered. It writes the project record, not the data.
    SaveProject();
  } catch (const std::exception& e) {
    UI().ShowError(e.what());
  }
}

void TMainTool::on_tm_Intro(TNelpaMessage*&, bool&) {
  const std::vector<std::string>& arguments = Application().Arguments;
  // A file given at the start comes before both options. Opening the last project automatically is
  // considered only when the dialog is switched off, which matches the way the dialog ties its two
  // check boxes together.
  if (!arguments.empty())
    LoadProjectFromFile(arguments.front());
  else if (!Options()->FDontViewProjectIntroDialog)
    ViewProjectIntroDialog();
  else if (Options()->FAutoOpenLastProject)
    OpenLastProject();
  if (Options()->FEditorOn) PostMsg(tm_Editor, this, nullptr, false);
}

void TMainTool::ViewProjectIntroDialog() {
  TTool* dialog = createDialog("TProjectIntroDialog");
  if (!dialog) return; // no intro dialog in this program
  int32_t result = 0;
  try {
    // An empty file name leaves the choice of the last project disabled in the dialog.
    dialog->SetPropertyStringByName("LastProjectName", Options()->FProjectFile);
    dialog->DoIt();
    result = dialog->GetPropertyLongIntByName("Result");
    // Both options are taken over whatever the result is, so the check boxes count after Storno
    // too.
    Options()->FDontViewProjectIntroDialog = dialog->GetPropertyBooleanByName("DontViewDialog");
    Options()->FAutoOpenLastProject = dialog->GetPropertyBooleanByName("OpenLastProject");
  } catch (...) {
    DestroyElement(dialog);
    throw;
  }
  // Everything needed has been copied by now, so the dialog is gone before the next step opens
  // another one.
  DestroyElement(dialog);
  // Creating and opening are posted and run later; the last project is opened at once. Other
  // results, such as 2 for Storno, do nothing.
  if (result == 4)
    PostMsg(tm_NewProject, this, nullptr, false);
  else if (result == 5)
    PostMsg(tm_OpenProject, this, nullptr, false);
  else if (result == 6)
    OpenLastProject();
}

// --- The model and its side files -----------------------------------------------------------

void TMainTool::CreateNewModel() {
  SetProgressText("Rušení stávajícího modelu...");
  ProcessMessages();
  // Drops the whole old model, so pointers to its elements must not be used after this call.
  World()->SetObjectModel(nullptr);
  SetProgressText("Vytváření struktury nového  modelu...");
  ProcessMessages();
  // The script builds the new structure. The maps and the kinds are loaded after it because they
  // are added to that model.
  SetExecuteScript(GetScriptDirectory() + "Model.Pex");
  LoadMaps();
  SetProgressText("Struktura nového modelu zdárně vytvořena");
  LoadZnDBF();
  ProcessMessages();
}

void TMainTool::LoadZnDBF() {
  // The old table goes first, even if the file then proves to be missing, so a second call does
  // not leave two of them.
  freeModelElement(modelElement("Znacky_DBF"));
  std::string path = ExpandProgramPath("KUV\\Zn.nel");
  if (!fileExists(path)) {
    UI().ShowMessage("Soubor druhů " + path + " neexistuje! (což je asi chyba)");
    return;
  }
  if (TElement* kinds = loadFile(path)) objectModel()->AddElement(kinds);
}

void TMainTool::CheckModelVersion() {
  auto* model = As<TVersionInfoElement>(modelElement("Version"));
  auto* data = As<TEntity>(modelElement("DATA"));
  if (!model || !data) return;
  auto* version = As<TVersionInfoElement>(data->FindElementName("Version"));
  // Data without a version element counts as 0.0, so it is older than a model of any higher
  // version.
  std::pair<int32_t, int32_t> dataVersion{version ? version->GetMajorVersion() : 0,
                                          version ? version->GetMinorVersion() : 0};
  // Pairs compare the major number first: data 1.9 is older than model 2.0 and is upgraded, while
  // 2.1 is not. Equal or newer data is left alone.
  if (dataVersion < std::pair(model->GetMajorVersion(), model->GetMinorVersion()))
    SetExecuteScript("KUV\\UpgradeVersion.pex");
}

void TMainTool::LoadProjectionInfo() {
  // The previous info is removed before either branch supplies the next, so the model does not end
  // up with two.
  freeModelElement(modelElementOfClass("TProjectionInfoModel"));
  std::string file = ChangeFileExt(Options()->FProjectFile, ".NPP");
  // The info lies beside the project file with the extension ".NPP". Without a project file or
  // without that file, the script creates it instead.
  if (!Options()->FProjectFile.empty() && fileExists(file)) {
    if (TElement* info = loadFile(file)) objectModel()->AddElement(info);
  } else {
    SetExecuteScript("KUV\\ProjectionInfoModel.PEX");
  }
}

void TMainTool::SaveProjectionInfo() {
  TElement* info = modelElementOfClass("TProjectionInfoModel");
  // Without an element or a project file there is nothing to write or nowhere to put it, which is
  // not an error.
  if (!info || Options()->FProjectFile.empty()) return;
  writeElement(info, ChangeFileExt(Options()->FProjectFile, ".NPP"));
}

void TMainTool::LoadMaps() {
  freeModelElement(modelElement("MAPS"));
  std::string file = ChangeFileExt(Options()->FProjectFile, ".NMP");
  // The map file is read only for an open project that has one; in the other cases the script
  // makes the set of maps.
  if (!GetProject() || Options()->FProjectFile.empty() || !fileExists(file)) {
    SetExecuteScript("KUV\\Maps.PEX");
  } else if (TElement* maps = loadFile(file)) {
    objectModel()->AddElement(maps);
  }
  // Looked up again because the set may come from the script or from the file. Reset lets it find
  // its data layers in the present model.
  TElement* maps = modelElement("MAPS");
  if (isOfClass(maps, "TThematicMaps")) maps->SetPropertyBooleanByName("Reset", true);
}

void TMainTool::SaveMaps() {
  TElement* maps = modelElement("MAPS");
  if (!maps || Options()->FProjectFile.empty()) return;
  if (!isOfClass(maps, "TThematicMaps")) {
    // An element called MAPS of another class is not written, so an existing map file is left
    // alone; the protocol gets a line about it.
    PostTextMsg(tm_AddToProtocol, "Project Error: Maps not found", nullptr);
    return;
  }
  // The map set publishes its clearing as ClearIt: what is written holds
  // the definitions, not the data layers that Reset finds again.
  if (maps->HasPropertyByName("ClearIt")) maps->SetPropertyBooleanByName("ClearIt", true);
  writeElement(maps, ChangeFileExt(Options()->FProjectFile, ".NMP"));
  // Brings back the layers that ClearIt took away, as the same map set stays in use after the
  // write.
  maps->SetPropertyBooleanByName("Reset", true);
}

// --- Import, export, project manager, model changed -----------------------------------------

void TMainTool::On_tm_Import(TNelpaMessage*&, bool&) {
  if (!GetProject()) {
    UI().ShowMessage("Člověče, nemáte tady žádný projekt, něco si vytvořte nebo otevřete!");
    return;
  }
  // Automatic saving stays off until the method returns or throws, so that half-imported data is
  // not saved in between.
  TAutoSaveHold hold(*this);
  ProcessMessages();
  SetExecuteScript(Options()->FImportScript);
  ProcessMessages();
  // Fetched after the script, because the script may have replaced or closed the project that was
  // there at the start.
  if (TNELPALHCProject* project = GetProject()) {
    project->SetModified(true);
    project->SetLastChangesExported(true);
  }
}

// Does the same work as On_tm_Import, but shows a progress text, does not ask for an open project
// first and does not hold automatic saving itself.
void TMainTool::ImportData() {
  SetProgressText("Probíhá import externích dat ...");
  ProcessMessages();
  SetExecuteScript(Options()->FImportScript);
  ProcessMessages();
  if (TNELPALHCProject* project = GetProject()) {
    project->SetModified(true);
    project->SetLastChangesExported(true);
  }
}

void TMainTool::On_tm_ImportBlk(TNelpaMessage*&, bool&) {
  // The dialog and the builders belong to the data exchange layer, above
  // this one: they are made by class name, and without them nothing happens.
  const char* const names[] = {"TLayerImportDialog", "TModelScriptCreator",
                               "TModelByScriptCreator"};
  TTool* tools[3] = {};
  for (int i = 0; i < 3; ++i) {
    // The class is looked up before an instance is made, so an absent class leaves a null entry.
    if (GetRegisteredClass(names[i])) tools[i] = As<TTool>(CreateElementByClassName(names[i]));
  }
  // The names are copies of the three entries; the array keeps its own for the loop that destroys
  // them.
  auto [dialog, scripts, builder] = tools;
  TElement* lines = nullptr;
  TElement* script = nullptr;
  // All three are needed. With one of them absent nothing is run, and those that were made are
  // destroyed below.
  if (dialog && scripts && builder) {
    try {
      const std::string dataDirectory = Options()->FDataDirectory;
      dialog->SetPropertyStringByName("InitialDir", dataDirectory);
      dialog->DoIt();
      // The output of each tool is the input of the next: the dialog gives the lines, the second
      // tool turns them into a script, and the third builds the model from it.
      lines = dialog->GetOutput();
      // Storno without lines to start from builds nothing.
      if (lines) {
        scripts->SetInput(lines);
        scripts->SetPropertyStringByName("DataDirectory", dataDirectory);
        scripts->DoIt();
        script = scripts->GetOutput();
        builder->SetInput(script);
        builder->DoIt();
        if (TElement* model = builder->GetOutput()) {
          // Named before it is added, because the rest of the program finds the data by the name
          // "DATA".
          model->SetName("DATA");
          objectModel()->AddElement(model);
        }
      }
    } catch (const std::exception& e) {
      // A failure of these steps leaves things as they are; the protocol
      // says why.
      PostTextMsg(tm_AddToProtocol, e.what(), nullptr);
    }
  }
  // Runs after success, Storno and failure alike; an entry may be null here, so DestroyElement has
  // to accept that.
  for (TTool* tool : tools) DestroyElement(tool);
  // The lines and the script served only the build.
  if (script && script != lines && script->NoOwners()) DestroyElement(script);
  // An element that has an owner is left to it. When script and lines are the same element, the
  // test above skips it, so it is destroyed once, here.
  if (lines && lines->NoOwners()) DestroyElement(lines);
}

void TMainTool::On_tm_Export(TNelpaMessage*&, bool& handled) {
  TAutoSaveHold hold(*this);
  // Marks the message as dealt with before the script runs; the other handlers of the project
  // messages leave this flag alone.
  handled = true;
  SetExecuteScript(Options()->FExportScript);
}

void TMainTool::on_tm_ProjectManager(TNelpaMessage*&, bool&) {
  SetExecuteScript("KUV\\Project.PEX");
}

void TMainTool::On_tm_ModelChanged(TNelpaMessage*& message, bool&) {
  TNELPALHCProject* project = nullptr;
  // Data in the message decides which project is meant: the one found in that entity, not the open
  // one. Data that is no entity, or an entity without a project, marks nothing; a message without
  // data marks the open project.
  if (TElement* data = message->GetData()) {
    if (auto* entity = As<TEntity>(data))
      project = static_cast<TNELPALHCProject*>(
          entity->FindElementClass(&TNELPALHCProject::StaticClass()));
  } else {
    project = GetProject();
  }
  if (project) project->SetModified(true);
}

} // namespace kuv
