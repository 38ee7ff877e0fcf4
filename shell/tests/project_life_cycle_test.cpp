// Projects on real files: open, save with backups, faults in every save step, restore, save as,
// archive.
#include "model/loading_scope.h"
#include "model/meta_models.h"
#include "platform/exceptions.h"
#include "platform/file_operations.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_controls.h"
#include "shell/tests/project_support.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace kuv {
namespace {

using Project = test::ProjectTest;

// Each save moves the data one place back, from .nel to .NQ_ and from there to ".NQ ", whose
// extension ends with a space. After S2 the files hold S2 and S1; S3 pushes S1 into the oldest
// place. Les.NQN holds the fresh data only during a save, so it must be gone.
TEST_F(Project, ThreeSavesLeaveDataAndTwoBackups) {
  open(makeProjectFile("Les"));
  ASSERT_NE(tool->GetProject(), nullptr);
  for (const char* state : {"S1", "S2", "S3"}) saveState(state);
  EXPECT_EQ(fileState("Les.nel"), "S3");
  EXPECT_EQ(fileState("Les.NQ_"), "S2");
  EXPECT_EQ(fileState("Les.NQ "), "S1");
  EXPECT_FALSE(std::filesystem::exists(folder / "Les.NQN"));
  EXPECT_FALSE(tool->GetProjectChanged());
}

TEST_F(Project, SaveWithoutDataWritesNothingAndKeepsModified) {
  open(makeProjectFile("Les"));
  // Remembered to prove that the project file was not rewritten either, since its existence alone
  // would not show that.
  auto before = std::filesystem::last_write_time(folder / "Les.NPR");
  // The project is marked changed, but the model holds no data. The mark has to survive the save,
  // because nothing reached the disk.
  tool->SetProjectChanged(true);
  sender->PostMsg(tm_SaveProject, nullptr, nullptr, false);
  deliverAll();
  EXPECT_TRUE(tool->GetProjectChanged());
  EXPECT_FALSE(std::filesystem::exists(folder / "Les.nel"));
  EXPECT_FALSE(std::filesystem::exists(folder / "Les.NQN"));
  EXPECT_EQ(std::filesystem::last_write_time(folder / "Les.NPR"), before);
}

TEST_F(Project, OpeningTheCurrentFileAgainDoesNothing) {
  std::string file = makeProjectFile("Les");
  open(file);
  TNELPALHCProject* project = tool->GetProject();
  // This state exists only in memory, so a second reading of the project would lose it and be
  // noticed.
  setData("V paměti");
  ui.Clear();
  // The counter shows whether the second opening pumped messages, as a real opening might; one
  // round is allowed for the delivery in open().
  uint64_t pumped = ProcessMessagesCount();
  open(file);
  EXPECT_EQ(tool->GetProject(), project);
  EXPECT_EQ(modelState(), "V paměti");
  EXPECT_TRUE(ui.Shown.empty());
  EXPECT_LE(ProcessMessagesCount() - pumped, 1u); // only the test's own delivery
}

TEST_F(Project, LastProjectIsOpenedWhenNoProjectIsOpen) {
  std::string file = makeProjectFile("Les");
  // The options already name this file, but no project is open. The file name alone must not count
  // as "already open", or the last project could never be opened at start.
  tool->Options()->FProjectFile = file;
  open(file);
  ASSERT_NE(tool->GetProject(), nullptr);
  EXPECT_EQ(tool->GetProject()->GetName(), "Les");
  EXPECT_EQ(tool->GetProjectWindow()->GetCaption(), "Les");
  EXPECT_TRUE(tool->GetProjectWindow()->ProjectActionsEnabled);
  // The data directory ends with a separator, so a file name can be appended to it directly.
  EXPECT_EQ(tool->GetProject()->GetDataDirectory(), folder.string() + "/");
}

TEST_F(Project, MissingProjectFileIsShownAndChangesNothing) {
  std::string file = path("Nikde.NPR");
  open(file);
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Projektový soubor " + file + " asi umřel!!!"});
  EXPECT_EQ(tool->GetProject(), nullptr);
  EXPECT_EQ(tool->Options()->FProjectFile, "");
}

TEST_F(Project, RefusedProjectFilesChangeNothing) {
  struct Case {
    const char* what;
    // The files are readable, but the first holds no project, and the others hold a project whose
    // name contains a path separator or is "..". The name goes into file names such as Les.nel, so
    // a name like that could lead out of the folder.
    bool project; // else a plain entity
    const char* name;
  } cases[] = {
      {"no project", false, "Cizi"},
      {"backslash", true, "..\\venku"},
      {"slash", true, "a/b"},
      {"dots", true, ".."},
  };
  std::string current = makeProjectFile("Les");
  open(current);
  setData("Drahá data");
  // The open project has unsaved changes, so a refusal that came too late would show as lost data
  // or a cleared mark.
  tool->SetProjectChanged(true);
  TNELPALHCProject* project = tool->GetProject();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TElement* root = c.project ? new TNELPALHCProject : new TOwnerEntity;
    root->SetName(c.name);
    std::string file = path(std::string("cizi_") + c.what + ".NPR");
    save(root, file);
    // The element served only to write the file; it has to go before the opening, which must work
    // from the file alone.
    DestroyElement(root);
    ui.Clear();
    open(file);
    // Exactly one text, the error: the bad file is refused before anyone is asked about saving the
    // changed project.
    ASSERT_EQ(ui.Shown.size(), 1u);
    EXPECT_EQ(ui.Shown[0].kind, TShownText::Error);
    EXPECT_NE(ui.Shown[0].text.find(file), std::string::npos);
    EXPECT_EQ(tool->GetProject(), project);
    EXPECT_TRUE(tool->GetProjectChanged());
    EXPECT_EQ(tool->Options()->FProjectFile, current);
    EXPECT_EQ(modelState(), "Drahá data");
    EXPECT_FALSE(tool->GetInProgress());
  }
}

// Writes bytes that no reader takes for an element file.
void writeGarbage(const std::filesystem::path& file) {
  // The stream is a temporary, so it is closed and its bytes are written when the statement ends.
  std::ofstream(file, std::ios::binary) << "to není soubor prvků";
}

// Compares raw bytes, because the files checked with it hold no elements that could be loaded.
std::string bytesOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(Project, UnreadableDataWithAnoSwapsInTheBackup) {
  std::string file = makeProjectFile("Les");
  open(file);
  saveState("Záloha");
  saveState("Poslední");
  // After the two saves .nel holds "Poslední" and .NQ_ holds "Záloha". The next lines move
  // "Poslední" into the backup's place and put garbage into .nel, so the newest state can only
  // come from the backup.
  std::filesystem::remove(folder / "Les.NQ_");
  std::filesystem::rename(folder / "Les.nel", folder / "Les.NQ_");
  writeGarbage(folder / "Les.nel");
  // Without a current project the same file is really opened again instead of being skipped.
  tool->SetProject(nullptr);
  ui.Clear();
  ui.ConfirmAnswers = {crAno}; // restore from the backup
  open(file);
  EXPECT_EQ(modelState(), "Poslední");
  EXPECT_EQ(fileState("Les.nel"), "Poslední");
  // The two files change places: the unreadable one is kept as the backup instead of being
  // deleted, and Les.NQ1 is not left behind.
  EXPECT_EQ(bytesOf(folder / "Les.NQ_"), "to není soubor prvků");
  EXPECT_FALSE(std::filesystem::exists(folder / "Les.NQ1"));
}

TEST_F(Project, BothUnreadableLeavesTheFilesAsBefore) {
  std::string file = makeProjectFile("Les");
  writeGarbage(folder / "Les.nel");
  // The text differs from the garbage in the data file, so two files left in each other's place
  // would be noticed.
  std::ofstream(folder / "Les.NQ_", std::ios::binary) << "ani záloha ne";
  ui.ConfirmAnswers = {crAno, crAno};
  open(file);
  EXPECT_EQ(bytesOf(folder / "Les.nel"), "to není soubor prvků");
  EXPECT_EQ(bytesOf(folder / "Les.NQ_"), "ani záloha ne");
  EXPECT_FALSE(std::filesystem::exists(folder / "Les.NQ1"));
  // The first text is the offer to use the backup, the second says that the backup failed as well;
  // both must exist before the second is read.
  ASSERT_GE(ui.Shown.size(), 2u);
  EXPECT_NE(ui.Shown[1].text.find("I při načítání dat Projektu ze zálohy"), std::string::npos);
  EXPECT_EQ(modelState(), "");
}

TEST_F(Project, UnreadableDataWithoutBackupSaysSo) {
  std::string file = makeProjectFile("Les");
  writeGarbage(folder / "Les.nel");
  // The user agrees to the backup, but there is none. The unreadable data file has to stay as it
  // was.
  ui.ConfirmAnswers = {crAno};
  open(file);
  EXPECT_EQ(bytesOf(folder / "Les.nel"), "to není soubor prvků");
  EXPECT_NE(std::find(ui.Texts().begin(), ui.Texts().end(),
                      "Je to smutné, ale záložní soubor neexistuje! Bůh žehnej GISu."),
            ui.Texts().end());
}

// File operations that fail at the n-th step and record every step.
class FailingFiles : public TFileOperations {
public:
  // Steps are counted from 0 across all operations together. With -1 no step ever matches, so the
  // object only records.
  explicit FailingFiles(int failAt) : FFailAt(failAt) {}
  // A failing step returns false before the real operation is called, so it leaves the disk
  // untouched. The attempt is recorded either way.
  bool Remove(const std::string& path) override {
    return next("remove " + ext(path)) && TFileOperations::Remove(path);
  }
  bool Rename(const std::string& from, const std::string& to) override {
    return next("rename " + ext(from) + ">" + ext(to)) && TFileOperations::Rename(from, to);
  }
  bool LinkOrCopy(const std::string& from, const std::string& to) override {
    return next("link " + ext(from) + ">" + ext(to)) && TFileOperations::LinkOrCopy(from, to);
  }
  // Write returns nothing, so its failure is an exception, thrown before a single byte is written.
  void Write(const std::string& path, const std::function<void()>& write) override {
    if (!next("write " + ext(path))) throw ENelpa("Disk je plný");
    TFileOperations::Write(path, write);
  }
  std::vector<std::string> Steps;

private:
  // Cuts at the last dot and keeps it, so "Les.NQ " becomes ".NQ " with its space. The steps can
  // then be compared without the folder's name.
  static std::string ext(const std::string& path) { return path.substr(path.rfind('.')); }
  // Compares first and counts afterwards. With failAt 2 the first two steps pass, the third fails
  // and all later ones pass again, so any cleaning up after the failure works normally.
  bool next(const std::string& step) {
    Steps.push_back(step);
    return FStep++ != FFailAt;
  }
  int FFailAt;
  int FStep = 0;
};

TEST_F(Project, SaveStepsInOrder) {
  open(makeProjectFile("Les"));
  // Three saves first, so that the data file and both backups exist and every step of the fourth
  // save has a file to work on.
  for (const char* state : {"S1", "S2", "S3"}) saveState(state);
  FailingFiles files(-1);
  // The program keeps using this object until it is replaced, so it has to be taken out before the
  // local variable ends.
  SetFileOperations(&files);
  saveState("S4");
  SetFileOperations(nullptr);
  // The order protects the data: the new state is written completely beside the old one, then the
  // backups move back by one. The data file is linked or copied to .NQ_ rather than moved, so .nel
  // exists until the last rename replaces it.
  EXPECT_EQ(files.Steps,
            (std::vector<std::string>{"write .NQN", "write .NPR", "remove .NQ ", "rename .NQ_>.NQ ",
                                      "link .nel>.NQ_", "rename .NQN>.nel"}));
  EXPECT_EQ(fileState("Les.nel"), "S4");
}

TEST_F(Project, FailedSaveStepKeepsTheDataFileAndModified) {
  const char* steps[] = {"write .NQN",       "write .NPR",     "remove .NQ ",
                         "rename .NQ_>.NQ ", "link .nel>.NQ_", "rename .NQN>.nel"};
  // One round for each of the six steps, each failing in an otherwise normal fourth save.
  for (int failAt = 0; failAt < 6; ++failAt) {
    SCOPED_TRACE(steps[failAt]);
    // Each round starts without the files of the previous one. The project is closed and its
    // remembered name cleared as well, so the opening below starts afresh.
    for (const char* name : {"Les.nel", "Les.NQ_", "Les.NQ ", "Les.NQN"})
      std::filesystem::remove(folder / name);
    tool->SetProject(nullptr);
    tool->Options()->FProjectFile.clear();
    open(makeProjectFile("Les"));
    for (const char* state : {"S1", "S2", "S3"}) saveState(state);
    ui.Clear();
    FailingFiles files(failAt);
    SetFileOperations(&files);
    saveState("S4");
    SetFileOperations(nullptr);
    // Checked before the access by index: if the save stopped earlier than planned, the failing
    // step was never reached.
    ASSERT_GT(files.Steps.size(), static_cast<size_t>(failAt));
    EXPECT_EQ(files.Steps[failAt], steps[failAt]);
    // Even when the very last rename fails, .nel still holds S3, since no earlier step takes it
    // away.
    EXPECT_EQ(fileState("Les.nel"), "S3");
    EXPECT_TRUE(tool->GetProjectChanged());
    ASSERT_EQ(ui.Shown.size(), 1u);
    EXPECT_EQ(ui.Shown[0].kind, TShownText::Error);
    EXPECT_NE(ui.Shown[0].text.find("Projekt Les se nepodařilo uložit"), std::string::npos);
    // The failed save also removes the fresh data it had written.
    EXPECT_FALSE(std::filesystem::exists(folder / "Les.NQN"));
    // The next save goes through.
    saveState("S5");
    // The steps finished before the failure, such as a backup already moved, must not block the
    // next save.
    EXPECT_EQ(fileState("Les.nel"), "S5");
    EXPECT_FALSE(tool->GetProjectChanged());
  }
}

TEST_F(Project, ArchiveWritesACopyAndKeepsTheProject) {
  std::string file = makeProjectFile("Les");
  tool->Options()->FProjectDirectory = folder.string() + "/";
  open(file);
  // The disk gets one state and the memory then another, so the checks can tell which of them the
  // archive took: the one in memory.
  saveState("Uloženo");
  setData("Rozpracováno");
  tool->SetProjectChanged(true);
  std::string caption = tool->GetProjectWindow()->GetCaption();
  ui.SaveFileAnswers = {path("Archiv.NPR")};
  sender->PostMsg(tm_ArchiveProjectAs, nullptr, nullptr, false);
  deliverAll();
  EXPECT_EQ(fileState("Archiv.nel"), "Rozpracováno");
  EXPECT_TRUE(std::filesystem::exists(folder / "Archiv.NPR"));
  EXPECT_EQ(fileState("Les.nel"), "Uloženo");
  // Archiving is not saving: the project keeps its name, folder and file, and it stays marked as
  // changed because its own data file still holds the older state.
  TNELPALHCProject* project = tool->GetProject();
  EXPECT_EQ(project->GetName(), "Les");
  EXPECT_EQ(project->GetDataDirectory(), folder.string() + "/");
  EXPECT_TRUE(project->GetModified());
  EXPECT_FALSE(project->GetLastChangesExported());
  EXPECT_EQ(tool->Options()->FProjectFile, file);
  EXPECT_EQ(tool->GetProjectWindow()->GetCaption(), caption);
  ASSERT_EQ(ui.SaveFileRequests.size(), 1u);
  const std::string& proposed = ui.SaveFileRequests[0].FileName;
  // The proposal is the project's path followed by 14 more characters, which are cut off here
  // without being checked.
  EXPECT_EQ(proposed.substr(0, proposed.size() - 14), path("Les"));
}

TEST_F(Project, SaveAsWritesEveryFileUnderTheNewName) {
  std::string file = makeProjectFile("Les");
  open(file);
  // Gives the model some projections, the content of the project's .NPP file, so that this side
  // file has to appear under the new name as well.
  auto* info = new TProjectionInfoModel;
  info->GetProjections()->ProjectionChange(1, 2, 3, 4);
  World()->GetObjectModel()->AddElement(info);
  setData("Nová");
  tool->SetProjectChanged(true);
  ui.SaveFileAnswers = {path("Kopie.NPR")};
  sender->PostMsg(tm_SaveProjectAs, nullptr, nullptr, false);
  deliverAll();
  EXPECT_EQ(fileState("Kopie.nel"), "Nová");
  EXPECT_TRUE(std::filesystem::exists(folder / "Kopie.NPR"));
  EXPECT_TRUE(std::filesystem::exists(folder / "Kopie.NPP"));
  // Unlike archiving, saving under a new name moves the work there: the project, the remembered
  // file and the window's caption all change, and the changed mark is cleared.
  EXPECT_EQ(tool->GetProject()->GetName(), "Kopie");
  EXPECT_EQ(tool->Options()->FProjectFile, path("Kopie.NPR"));
  EXPECT_EQ(tool->GetProjectWindow()->GetCaption(), "Kopie");
  EXPECT_FALSE(tool->GetProjectChanged());
}

TEST_F(Project, FailedSaveAsPutsTheProjectBack) {
  std::string file = makeProjectFile("Les");
  open(file);
  setData("Nová");
  tool->SetProjectChanged(true);
  ui.SaveFileAnswers = {path("Kopie.NPR")};
  // The very first file step fails. The project already has to carry the new name for writing, so
  // the name, the file and the caption all have to be put back.
  FailingFiles files(0);
  SetFileOperations(&files);
  sender->PostMsg(tm_SaveProjectAs, nullptr, nullptr, false);
  deliverAll();
  SetFileOperations(nullptr);
  EXPECT_EQ(tool->GetProject()->GetName(), "Les");
  EXPECT_EQ(tool->Options()->FProjectFile, file);
  EXPECT_EQ(tool->GetProjectWindow()->GetCaption(), "Les");
  EXPECT_TRUE(tool->GetProjectChanged());
  EXPECT_FALSE(std::filesystem::exists(folder / "Kopie.nel"));
  EXPECT_EQ(ui.Shown.back().kind, TShownText::Error);
}

TEST_F(Project, VersionCheckComparesMajorAndMinorAsOnePair) {
  writeFile("KUV/UpgradeVersion.pex", "WORLD.ObjectModel.CREATEELEMENT(TNameEntity, Upgraded)\r\n");
  // Comparing the numbers one by one would go wrong in two rows: 2.0 against 1.5 needs no upgrade
  // although 0 is below 5, and 0.9 against 1.0 needs one although 9 is above 0. Equal versions
  // need none.
  struct Case {
    int dataMajor, dataMinor, modelMajor, modelMinor;
    bool upgrades;
  } cases[] = {
      {2, 0, 1, 5, false}, {1, 5, 1, 5, false}, {1, 4, 1, 5, true},
      {0, 9, 1, 0, true},  {0, 0, 0, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dataMajor) + "." + std::to_string(c.dataMinor) + " vs " +
                 std::to_string(c.modelMajor) + "." + std::to_string(c.modelMinor));
    // Drops the model of the previous case, with its Upgraded element; GetObjectModel then
    // supplies a new one.
    World()->SetObjectModel(nullptr);
    TObjectModel* model = World()->GetObjectModel();
    auto* modelVersion = new TVersionInfoElement;
    // Both version elements have the same name, and only their place tells them apart: this one
    // lies in the model itself, the other in its DATA.
    modelVersion->SetName("Version");
    modelVersion->SetMajorVersion(c.modelMajor);
    modelVersion->SetMinorVersion(c.modelMinor);
    model->AddElement(modelVersion);
    setData("x");
    auto* dataVersion = new TVersionInfoElement;
    dataVersion->SetName("Version");
    dataVersion->SetMajorVersion(c.dataMajor);
    dataVersion->SetMinorVersion(c.dataMinor);
    As<TEntity>(model->FindElementName("DATA"))->AddElement(dataVersion);
    tool->CheckModelVersion();
    // The script creates Upgraded, so finding the element means that the upgrade ran.
    EXPECT_EQ(model->FindElementName("Upgraded") != nullptr, c.upgrades);
  }
}

TEST_F(Project, FirstArgumentOpensWhateverItsExtensionWithoutTheIntro) {
  makeProjectFile("Les");
  // The extension is made unknown on purpose: a file given as the first argument is taken whatever
  // it is called.
  std::filesystem::rename(folder / "Les.NPR", folder / "Les.xyz");
  Application().Arguments = {path("Les.xyz")};
  // The intro is allowed by the options, so it is the argument alone that keeps it away.
  tool->Options()->FDontViewProjectIntroDialog = false;
  writeFile("KUV/Project_After_Load.pex",
            "WORLD.ObjectModel.CREATEELEMENT(TNameEntity, Loaded)\r\n");
  sender->PostMsg(tm_Intro, nullptr, nullptr, false);
  deliverAll();
  ASSERT_NE(tool->GetProject(), nullptr);
  EXPECT_EQ(tool->GetProject()->GetName(), "Les");
  EXPECT_EQ(tool->Options()->FProjectFile, path("Les.xyz"));
  // The after-load script ran too, so opening through the argument does the same work as any other
  // opening.
  EXPECT_NE(World()->GetObjectModel()->FindElementName("Loaded"), nullptr);
}

TEST_F(Project, ModelChangedMarksTheProjectItNames) {
  open(makeProjectFile("Les"));
  // This project is never the main tool's current one; it only lies inside an entity, where the
  // message has to find it.
  auto* other = new TNELPALHCProject;
  auto* holder = new TOwnerEntity;
  holder->AddElement(other);
  World()->GetWorkPlace()->AddElement(holder);
  auto* plain = new TOwnerElement;
  World()->GetWorkPlace()->AddElement(plain);
  // The message's data decides whose mark is set: a project inside the given element, nobody if
  // there is none inside, and the current project when no data is given.
  struct Case {
    const char* what;
    TElement* data;
    bool current, others;
  } cases[] = {
      {"entity holding a project", holder, false, true},
      {"element without projects", plain, false, false},
      {"no data", nullptr, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both marks are cleared in every round, so a mark left by an earlier case cannot pass for a
    // new one.
    tool->SetProjectChanged(false);
    other->SetModified(false);
    sender->PostMsg(tm_ModelChanged, nullptr, c.data, false);
    deliverAll();
    EXPECT_EQ(tool->GetProjectChanged(), c.current);
    EXPECT_EQ(other->GetModified(), c.others);
  }
}

TEST_F(Project, ImportNeedsAProjectAndMarksItChangedAndExported) {
  // Without a project the message ends in a text for the user and no script is run.
  sender->PostMsg(tm_Import, nullptr, nullptr, false);
  deliverAll();
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{
                            "Člověče, nemáte tady žádný projekt, něco si vytvořte nebo otevřete!"});
  open(makeProjectFile("Les"));
  writeFile("import.pex", "WORLD.ObjectModel.CREATEELEMENT(TNameEntity, Imported)\r\n");
  tool->Options()->FImportScript = path("import.pex");
  sender->PostMsg(tm_Import, nullptr, nullptr, false);
  deliverAll();
  EXPECT_NE(World()->GetObjectModel()->FindElementName("Imported"), nullptr);
  // An import changes the data, so the project needs saving, and it is recorded as exported at the
  // same time. Automatic saving must not stay blocked afterwards.
  EXPECT_TRUE(tool->GetProject()->GetModified());
  EXPECT_TRUE(tool->GetProject()->GetLastChangesExported());
  EXPECT_FALSE(tool->GetNoAutoSave());
}

TEST_F(Project, ReloadProjectDataReadsTheDataFileAgain) {
  open(makeProjectFile("Les"));
  saveState("Na disku");
  setData("V paměti");
  // The property acts like a command: false does nothing, while true reads the file again and
  // drops the state in memory.
  tool->SetPropertyBooleanByName("ReloadProjectDATA", false);
  EXPECT_EQ(modelState(), "V paměti");
  tool->SetPropertyBooleanByName("ReloadProjectDATA", true);
  EXPECT_EQ(modelState(), "Na disku");
}

TEST_F(Project, FailedSaveOfTheCurrentProjectStopsTheOpening) {
  std::string current = makeProjectFile("Les");
  open(current);
  setData("Neuloženo");
  tool->SetProjectChanged(true);
  std::string other = makeProjectFile("Jiny");
  // The opening saves the changed project first, and that save fails. Going on would throw away
  // the only copy of the new state, so the opening has to stop.
  FailingFiles files(0); // the fresh data cannot be written
  SetFileOperations(&files);
  ui.Clear();
  ui.ConfirmAnswers = {crAno}; // save the changed project first
  open(other);
  SetFileOperations(nullptr);
  EXPECT_EQ(tool->GetProject()->GetName(), "Les");
  EXPECT_EQ(tool->Options()->FProjectFile, current);
  EXPECT_EQ(modelState(), "Neuloženo");
  EXPECT_TRUE(tool->GetProjectChanged());
  // The stopped opening has to clear this flag too; otherwise the tool would seem busy for good.
  EXPECT_FALSE(tool->GetInProgress());
  // The offer to save and then the error; nothing else is shown.
  ASSERT_EQ(ui.Shown.size(), 2u);
  EXPECT_EQ(ui.Shown[1].kind, TShownText::Error);
}

// Quitting with a changed project first offers to save it and then asks whether to quit: the
// save answered either way stays done when the quit is then declined.
TEST_F(Project, QuitOffersToSaveTheChangedProjectBeforeAskingToQuit) {
  // The two answers are independent: saving and then staying, not saving and then cancelling,
  // saving and then quitting. The quitting row comes last, because the program counts as
  // terminated from then on.
  const struct {
    int32_t Save;
    TYesNoCancel Quit;
    const char* Saved; // what the data file holds afterwards
    bool Ended;
  } rows[] = {
      {crAno, TYesNoCancel::No, "Změněno", false},
      {crNe, TYesNoCancel::Cancel, "", false},
      {crAno, TYesNoCancel::Yes, "Změněno", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Saved);
    // Removes what the previous round saved, so an empty state in the second row really means that
    // nothing was written.
    std::filesystem::remove(folder / "Les.nel");
    open(makeProjectFile("Les"));
    setData("Změněno");
    tool->SetProjectChanged(true);
    ui.Clear();
    ui.ConfirmAnswers = {row.Save};
    ui.ChoiceAnswers = {row.Quit};
    sender->PostMsg(tm_QuitTask, nullptr, nullptr, false);
    deliverAll();
    // The order matters: the offer to save comes before the question about quitting.
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Projekt Les změněn - přejete si ho uložit ?",
                                                    "Opravdu ukončit aplikaci ?"}));
    EXPECT_EQ(fileState("Les.nel"), row.Saved);
    EXPECT_EQ(Terminated(), row.Ended);
  }
}

// A full disk at quit: each side file that cannot be written is shown, the
// changed project is still offered for saving and the quit asks its
// question, every time it is asked for.
TEST_F(Project, SideFilesThatCannotBeWrittenAtQuitAreShownAndTheQuitGoesOn) {
  open(makeProjectFile("Les"));
  // This model and the EDITOR tool model each have a side file to be written at quit, Les.NPP and
  // KUV64EDITOR.NEL. The directories made below under those names make both writes fail.
  World()->GetObjectModel()->AddElement(new TProjectionInfoModel);
  auto* editorModel = new TToolModel;
  editorModel->SetName("EDITOR");
  World()->GetSystemRegister()->AddElement(editorModel);
  setData("Neuloženo");
  tool->SetProjectChanged(true);
  // Folders in their places stop the writing, for root too.
  for (const char* side : {"Les.NPP", "KUV64EDITOR.NEL"})
    std::filesystem::create_directory(folder / side);
  ui.Clear();
  ui.ConfirmAnswers = {crAno};
  ui.ChoiceAnswers = {TYesNoCancel::No};
  sender->PostMsg(tm_QuitTask, nullptr, nullptr, false);
  deliverAll();
  // The count is checked before the four entries are read by index: two errors, the offer to save,
  // the question.
  ASSERT_EQ(ui.Shown.size(), 4u) << testing::PrintToString(ui.Texts());
  EXPECT_EQ(ui.Shown[0].kind, TShownText::Error);
  EXPECT_NE(ui.Shown[0].text.find(path("KUV64EDITOR.NEL")), std::string::npos) << ui.Shown[0].text;
  EXPECT_EQ(ui.Shown[1].kind, TShownText::Error);
  EXPECT_NE(ui.Shown[1].text.find(path("Les.NPP")), std::string::npos) << ui.Shown[1].text;
  EXPECT_EQ(ui.Shown[2].text, "Projekt Les změněn - přejete si ho uložit ?");
  EXPECT_EQ(ui.Shown[3].text, "Opravdu ukončit aplikaci ?");
  // The failed side files did not prevent the project's own data from being saved.
  EXPECT_EQ(fileState("Les.nel"), "Neuloženo");
  EXPECT_FALSE(Terminated());

  ui.Clear();
  ui.ChoiceAnswers = {TYesNoCancel::Yes};
  sender->PostMsg(tm_QuitTask, nullptr, nullptr, false);
  deliverAll();
  // One text fewer than before: the first attempt saved the project, so only the two errors and
  // the question remain.
  EXPECT_EQ(ui.Shown.size(), 3u) << testing::PrintToString(ui.Texts());
  EXPECT_EQ(ui.Shown.back().text, "Opravdu ukončit aplikaci ?");
  EXPECT_TRUE(Terminated());
}

TEST_F(Project, SideFileThatCannotBeWrittenStopsTheOpeningAndSaysWhy) {
  std::string current = makeProjectFile("Les");
  open(current);
  World()->GetObjectModel()->AddElement(new TProjectionInfoModel);
  // A directory in the place of the side file makes its writing fail. At quit such a failure is
  // only reported, but here the opening stops, because going on would lose the current project's
  // projections.
  std::filesystem::create_directory(folder / "Les.NPP");
  ui.Clear();
  open(makeProjectFile("Jiny"));
  EXPECT_EQ(tool->GetProject()->GetName(), "Les");
  EXPECT_EQ(tool->Options()->FProjectFile, current);
  EXPECT_FALSE(tool->GetInProgress());
  // The project was not marked changed, so no offer to save comes before the error.
  ASSERT_EQ(ui.Shown.size(), 1u) << testing::PrintToString(ui.Texts());
  EXPECT_EQ(ui.Shown[0].kind, TShownText::Error);
  EXPECT_NE(ui.Shown[0].text.find(path("Les.NPP")), std::string::npos) << ui.Shown[0].text;
}

// The pipe on which a save in a child process tells that it is writing.
int stallSignal = -1;

// An element whose writing stops a save in the middle: it tells so on the
// pipe and waits there to be killed.
class TStallingElement : public TOwnerElement {
  KUV_CLASS(TStallingElement)
public:
  // Runs when the writer asks for the property's value, that is, in the middle of a save. One byte
  // tells the parent so; the loop is there because pause returns after a handled signal, and only
  // the kill is meant to end the wait.
  std::string GetStall() const {
    if (stallSignal >= 0) {
      [[maybe_unused]] ssize_t told = ::write(stallSignal, "!", 1);
      for (;;) ::pause();
    }
    return "";
  }
  // The property needs a setter as well; there is nothing to store.
  void SetStall(const std::string&) {}
};
KUV_IMPLEMENT_CLASS(TStallingElement, TOwnerElement, "tests") {
  using T = TStallingElement;
  // Registering the getter as a property is what makes a save call it.
  b.String<&T::GetStall, &T::SetStall>("Stall");
}

// The save that the test below runs in a process of its own (this program,
// started afresh) and kills: it writes the data of the project "Les" in the
// folder that KUV_STALL_FOLDER names, enough of it to be on disk in part, and
// stops at its end.
TEST_F(Project, DISABLED_SaveOfAChildProcessThatStallsUntilKilled) {
  const char* from = std::getenv("KUV_STALL_FOLDER");
  const char* signal = std::getenv("KUV_STALL_SIGNAL");
  // Without both variables the test is skipped, so running all disabled tests by hand does not
  // hang here.
  if (!from || !signal) GTEST_SKIP();
  SetRootFolder(from);
  // The project is put together in memory instead of being opened, so the child changes nothing in
  // the parent's folder before its save.
  auto* project = new TNELPALHCProject;
  project->SetName("Les");
  project->SetDataDirectory(std::string(from) + "/");
  tool->SetProject(project);
  tool->Options()->FProjectFile = std::string(from) + "/Les.NPR";
  setData("Zabito");
  auto* data = As<TEntity>(World()->GetObjectModel()->FindElementName("DATA"));
  // The many elements push part of the data out to the disk before the writing reaches the end;
  // the parent checks that the temporary is not empty.
  for (int k = 0; k < 20000; ++k) {
    auto* element = new TOwnerElement;
    element->SetName("prvek " + std::to_string(k));
    data->AddElement(element);
  }
  // Added last, so that everything else is written before the save stalls.
  data->AddElement(new TStallingElement);
  tool->SetProjectChanged(true);
  // Set only now, directly before the save, so that nothing earlier can stall by reading the
  // property.
  stallSignal = std::atoi(signal);
  tool->SaveProjectData();
}

// Every save that was killed while it wrote left its temporary beside the
// fresh data; the next save removes what the earlier ones left, and only
// that, and the data file and its backups stay whole throughout.
TEST_F(Project, SaveRemovesWhatKilledSavesLeftAndTheBackupsStayWhole) {
  open(makeProjectFile("Les"));
  // After these two saves .nel holds B and .NQ_ holds A; neither may change while the child
  // processes are being killed.
  saveState("A");
  saveState("B");
  // Collects every name ending in .tmp. The order of a directory listing is not fixed, so the
  // checks use only the number of names or a list with a single name.
  auto temporaries = [this] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (std::string name = entry.path().filename().string(); name.ends_with(".tmp"))
        names.push_back(name);
    return names;
  };
  std::error_code ec;
  // The child has to run this same program, and on Linux this link gives its path whatever it was
  // started as.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  ASSERT_FALSE(ec);
  // The child runs the one stalling test, whatever share of the tests this
  // process was given.
  std::vector<std::pair<std::string, std::string>> shardSettings;
  // GoogleTest reads these variables at start. Inherited, they could assign the stalling test to
  // another shard, so the child would skip it. They are removed for the children and put back
  // after the loop.
  for (const char* name : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE"})
    if (const char* value = std::getenv(name)) {
      shardSettings.emplace_back(name, value);
      unsetenv(name);
    }
  std::vector<pid_t> killed;
  for (int i = 0; i < 3; ++i) {
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    setenv("KUV_STALL_FOLDER", folder.c_str(), 1);
    // The number of the pipe's writing end is passed as text. The pipe is made without
    // close-on-exec, so that end stays open under the same number in the new program.
    setenv("KUV_STALL_SIGNAL", std::to_string(pipe[1]).c_str(), 1);
    const char* argv[] = {
        self.c_str(), "--gtest_filter=Project.DISABLED_SaveOfAChildProcessThatStallsUntilKilled",
        "--gtest_also_run_disabled_tests", nullptr};
    // This descriptor closes by itself at exec, but the copies made by dup2 do not, so the child's
    // output stays silent. All strings and descriptors are prepared before the fork; after it the
    // child makes only plain system calls.
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    pid_t child = ::fork();
    if (child == 0) {
      ::close(pipe[0]);
      ::dup2(quiet, 1);
      ::dup2(quiet, 2);
      ::execv(argv[0], const_cast<char* const*>(argv));
      ::_exit(127);
    }
    // The child has its own copy of the environment, so the variables can go at once, before any
    // check can leave the test.
    unsetenv("KUV_STALL_FOLDER");
    unsetenv("KUV_STALL_SIGNAL");
    ::close(quiet);
    ::close(pipe[1]);
    ASSERT_GT(child, 0);
    char told = 0;
    // Waits until the child is in the middle of its save. The parent has already closed its own
    // writing end, so if the child ends early, read returns 0 instead of waiting forever.
    const ssize_t got = ::read(pipe[0], &told, 1); // the child is writing
    ::close(pipe[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    // The child is collected before the byte is checked, so a failed check leaves no process
    // behind.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(got, 1);
    // Ended by the signal and not by an exit, so the child really was stopped inside the save.
    ASSERT_TRUE(WIFSIGNALED(status));
    killed.push_back(child);
    // It left its temporary, with part of the data in it (each save removed
    // what the one killed before it left).
    std::vector<std::string> left = temporaries();
    ASSERT_EQ(left.size(), 1u);
    // The temporary's name holds the process that wrote it: for process 4321 it starts with
    // "Les.NQN.~4321-".
    EXPECT_TRUE(left[0].starts_with("Les.NQN.~" + std::to_string(child) + "-")) << left[0];
    EXPECT_GT(std::filesystem::file_size(folder / left[0]), 0u);
    // The kill came while the fresh data was being written, the first step of a save, so neither
    // the data file nor its backup had been touched.
    EXPECT_EQ(fileState("Les.nel"), "B");
    EXPECT_EQ(fileState("Les.NQ_"), "A");
  }
  for (const auto& [name, value] : shardSettings) setenv(name.c_str(), value.c_str(), 1);
  // Seven more, as a crash leaves them: a temporary with the start of the data.
  for (int i = 0; i < 7; ++i)
    writeFile("Les.NQN.~" + std::to_string(killed[i % 3]) + "-" + std::to_string(100 + i) + ".tmp",
              "TPF0");
  // One left by the last killed child and the seven made here. Their numbers 100 to 106 keep the
  // names apart, although the three process numbers repeat.
  EXPECT_EQ(temporaries().size(), 8u);
  // The temporary of another file is not this save's.
  const std::string other = "Jiny.NQN.~" + std::to_string(killed[0]) + "-1.tmp";
  writeFile(other, "TPF0");

  saveState("C");
  // All eight temporaries of Les.NQN are gone, and the one belonging to Jiny is still there
  // although it carries the number of the same ended process.
  EXPECT_EQ(temporaries(), std::vector<std::string>{other});
  // The save went through all its steps: C is the data, B and A moved back by one place each.
  EXPECT_EQ(fileState("Les.nel"), "C");
  EXPECT_EQ(fileState("Les.NQ_"), "B");
  EXPECT_EQ(fileState("Les.NQ "), "A");
  EXPECT_FALSE(std::filesystem::exists(folder / "Les.NQN"));
  EXPECT_FALSE(tool->GetProjectChanged());
}

TEST_F(Project, ActingPropertiesOnlyKeepTheirValueWhileALoadIsUnderWay) {
  std::string file = makeProjectFile("Les");
  open(file);
  saveState("Na disku");
  setData("V paměti");
  tool->SetProjectChanged(true);
  // Automatic saving is blocked first and then made due, so the save is waiting; lifting the block
  // is what would normally let it run.
  tool->SetNoAutoSave(true);
  tool->SetTimeToAutoSave(true); // due, held
  std::string other = makeProjectFile("Jiny");
  {
    // While this object lives, a load counts as under way. The properties are set by name, as a
    // load sets them, and each would otherwise act: open a project, read the data again or save.
    TLoadScope load;
    tool->SetPropertyStringByName("ProjectFromFile", other);
    tool->SetPropertyBooleanByName("ReloadProjectDATA", true);
    tool->SetPropertyBooleanByName("NoAutoSave", false);
    tool->SetPropertyBooleanByName("TimeToAutoSave", true);
  }
  // Delivered after the scope has ended, so work that was only put off by a message would show up
  // here.
  deliverAll();
  EXPECT_EQ(tool->GetProject()->GetName(), "Les");
  EXPECT_EQ(modelState(), "V paměti");
  // The file still holds the older state, so the waiting automatic save did not run although its
  // block was lifted.
  EXPECT_EQ(fileState("Les.nel"), "Na disku");
  EXPECT_FALSE(tool->GetNoAutoSave()); // the value is kept
  EXPECT_TRUE(tool->GetProjectChanged());
}

} // namespace
} // namespace kuv

namespace kuv {
namespace {

// The project dialog answers what the test puts into its form.
class NewProject : public test::ProjectTest {
protected:
  static void SetUpTestSuite() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_TRUE(StartGui());
  }
  // The base has to be set up first, since the folder used below comes from it. The hook reads
  // nextFolder and nextName at each showing, so a test can change them between two projects.
  void SetUp() override {
    ProjectTest::SetUp();
    nextFolder = folder.string();
    nextName = "Novy";
    ui.OnShowModal = [this](TGuiForm* form) {
      auto edit = [form](const char* name) {
        return static_cast<TGuiControl*>(form->FindComponent(name));
      };
      // Only the project dialog has ed_Data; any other form is left as it is and just takes its
      // queued answer.
      if (!edit("ed_Data")) return; // the confirm box
      edit("ed_Data")->SetCaption(nextFolder);
      edit("ed_Name")->SetCaption(nextName);
    };
  }
  void create(int32_t dialogAnswer = mrOk) {
    // Put in front because the dialog is shown first: with crNe queued by the test, the answers
    // become mrOk for the dialog and crNe for the import question.
    ui.ModalAnswers.push_front(dialogAnswer);
    sender->PostMsg(tm_NewProject, nullptr, nullptr, false);
    deliverAll();
  }
  std::string nextFolder, nextName;
};

TEST_F(NewProject, WritesTheProjectFileAndNoDataFile) {
  ui.ModalAnswers = {crNe}; // no import
  create();
  ASSERT_NE(tool->GetProject(), nullptr);
  EXPECT_EQ(tool->GetProject()->GetName(), "Novy");
  EXPECT_EQ(tool->Options()->FProjectFile, folder.string() + "/Novy.NPR");
  EXPECT_TRUE(std::filesystem::exists(folder / "Novy.NPR"));
  // The data file appears only with the first save; a new project has its project file alone.
  EXPECT_FALSE(std::filesystem::exists(folder / "Novy.nel"));
  EXPECT_FALSE(tool->GetInProgress());
  EXPECT_EQ(ui.ModalShows, 2) << "the dialog and the import question";
}

TEST_F(NewProject, RefusalsChangeNothing) {
  std::string current = makeProjectFile("Les");
  open(current);
  setData("Drahá data");
  // The first case fails on the folder, the second on the name, which would lead to a file outside
  // the folder. Each has a message of its own.
  struct Case {
    const char* what;
    std::string folder, name, message;
  } cases[] = {
      {"missing folder", (folder / "nikde").string(), "Novy",
       "Složka projektu \"" + (folder / "nikde").string() + "\" neexistuje!"},
      {"name leaving the folder", folder.string(), "..\\Novy",
       "Nepřípustný název projektu \"..\\Novy\"!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    nextFolder = c.folder;
    nextName = c.name;
    ui.Shown.clear();
    // No answer is queued for an import question, since a refused project never gets that far.
    create();
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(tool->GetProject()->GetName(), "Les");
    EXPECT_EQ(tool->Options()->FProjectFile, current);
    EXPECT_EQ(modelState(), "Drahá data");
    EXPECT_FALSE(std::filesystem::exists(folder / "Novy.NPR"));
  }
}

// With the editor open, a new project hands the editor its new, empty data before it asks about
// importing, so the map shows the previous project no longer; once, whatever the answer.
TEST_F(NewProject, OpenEditorGetsTheNewDataBeforeTheImportQuestion) {
  // Every run of the script adds one more element named PREDANO, so counting them tells how often
  // the editor was handed its data.
  writeFile("KUV/EditorData.PEX", "WORLD.ObjectModel.CREATEELEMENT(TNameEntity, PREDANO)\r\n");
  tool->Options()->FEditorDataScript = path("KUV/EditorData.PEX");
  auto* editor = new TTechnology;
  // The editor counts as open when a tool of this name belongs to the main tool.
  editor->SetName("EDITOR");
  tool->AddTool(editor);
  // The last index is included and empty places are skipped.
  auto handed = [] {
    TObjectModel* model = World()->GetObjectModel();
    int n = 0;
    for (int i = 0; i <= model->GetLastIndex(); ++i)
      if (model->Get(i) && model->Get(i)->GetName() == "PREDANO") ++n;
    return n;
  };
  // The fixture's hook is copied and called from the new one, which would otherwise replace the
  // filling in of the form.
  const auto fillForm = ui.OnShowModal;
  int atQuestion = -1;
  ui.OnShowModal = [&](TGuiForm* form) {
    // A form without ed_Data is the import question. The count is taken at that moment; -1 would
    // mean that the question never came.
    if (!form->FindComponent("ed_Data")) atQuestion = handed();
    fillForm(form);
  };
  for (const int32_t answer : {crNe, crAno}) {
    SCOPED_TRACE(answer);
    setData("Předchozí projekt");
    // The second round needs another name, because the first project's file is already in the
    // folder.
    nextName = answer == crNe ? "Novy" : "Druhy";
    atQuestion = -1;
    ui.ModalAnswers = {answer};
    create();
    ASSERT_NE(tool->GetProject(), nullptr);
    EXPECT_EQ(tool->GetProject()->GetName(), nextName);
    EXPECT_EQ(atQuestion, 1);
    // Still 1 after the question, so neither answer hands the data over again. It is 1 in the
    // second round as well, because the new project starts with a new model.
    EXPECT_EQ(handed(), 1);
    EXPECT_EQ(modelState(), "");
  }
}

TEST_F(NewProject, CancelledDialogChangesNothing) {
  // The cancel is the only answer queued; no project is made, and no message or error follows.
  create(mrCancel);
  EXPECT_EQ(tool->GetProject(), nullptr);
  EXPECT_TRUE(ui.Shown.empty());
}

} // namespace
} // namespace kuv
