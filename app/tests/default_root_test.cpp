// The default root: a fresh root receives the program's files before the options are read,
// or the user's data folder does when the root takes none; then the start scripts run.
#include "app/all_classes.h"
#include "app/default_root_files.h"
#include "app/tests/test_files.h"
#include "exchange/data_import.h"
#include "geometry/rect_entity.h"
#include "model/element_store.h"
#include "model/messages.h"
#include "model/meta_models.h"
#include "model/store_tools.h"
#include "model/string_utils.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "platform/desktop_opener.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_controls.h"
#include "platform/regional_settings.h"
#include "platform/ui_service.h"
#include "shell/file_version.h"
#include "shell/main_tool.h"
#include "shell/options.h"
#include "shell/project_records.h"
#include "shell/text_protocol.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace kuv {
namespace {

namespace fs = std::filesystem;

// A program folder "prog" (the program file is "kuv" in it), whose Root.ini
// names the root, and a data folder that stands for $XDG_DATA_HOME.
class DefaultRoot : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterAllClasses();
    SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
    SetUserInterface(&ui);
    base = fs::temp_directory_path() /
           ("kuv_root_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base);
    fs::create_directories(base / "prog");
    savedExe = Application().ExeName;
    Application().ExeName = (base / "prog" / "kuv").string();
    Application().Arguments.clear();
    const char* data = std::getenv("XDG_DATA_HOME");
    savedData = data ? data : "";
    setenv("XDG_DATA_HOME", (base / "data").c_str(), 1);
    const std::vector<TDefaultFile>& files = DefaultRootFiles();
    SetDefaultRootFiles(files.data(), files.size());
  }

  void TearDown() override {
    delete World();
    ClearMessageQueue();
    SetDefaultRootFiles(nullptr, 0);
    SetRootFolder("");
    Application().ExeName = savedExe;
    Application().Arguments.clear();
    if (savedData.empty())
      unsetenv("XDG_DATA_HOME");
    else
      setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    SetUserInterface(nullptr);
    fs::remove_all(base);
  }

  // Starts the program's main tool with that root folder (from Root.ini).
  TMainTool* start(const fs::path& root) {
    test::WriteTestFile(base / "prog" / "Root.ini",
                        "[OPTIONS]\r\nRootDirectory=" + root.string() + "\r\n");
    TMainTool* tool = TMainTool::CreateWorld();
    tool->DoIt();
    return tool;
  }

  THeadlessUserInterface ui;
  fs::path base;
  std::string savedExe;
  std::string savedData;
};

TEST_F(DefaultRoot, FreshRootGetsEveryFileAndStartsWithoutAMissingFile) {
  TMainTool* tool = start(base / "root");
  const fs::path root = base / "root";
  for (const char* file : {"kuv.INI", "KUV/SysReg.Pex", "KUV/Model.Pex", "KUV/Zn.nel",
                           "KUV/Project_After_Load.pex", "KUV/Project_Before_Save.pex",
                           "KUV/Etc/WMS/WMS_Error.pex", "KUV/FormTool_CheckTransparency.pex"})
    EXPECT_TRUE(fs::is_regular_file(root / file)) << file;
  EXPECT_TRUE(ui.Shown.empty()) << ui.Texts()[0];
  // The options came from the default ini; the start scripts built the model.
  EXPECT_EQ(tool->Options()->FScriptDirectory, "KUV");
  EXPECT_TRUE(tool->Options()->FAutoSave);
  TElement* version = World()->GetObjectModel()->FindElementName("Version");
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->GetPropertyStringByName("MajorVersion"), "1");
  EXPECT_NE(World()->GetSystemRegister()->FindElementName("CURSORS"), nullptr);
  EXPECT_FALSE(fs::exists(base / "data" / "kuv"));
}

TEST_F(DefaultRoot, ProjectWithoutViewFileGetsAViewModelFromItsScript) {
  TMainTool* tool = start(base / "root");
  for (int run = 0; run < 2; ++run) {
    tool->SetPropertyStringByName("ExecuteScript", "KUV\\ProjectionInfoModel.PEX");
    TEntity* model = World()->GetObjectModel();
    int found = 0;
    for (int32_t i = 0; i < model->Count(); ++i)
      if (model->Get(i) && model->Get(i)->Get_ClassName() == "TProjectionInfoModel") ++found;
    EXPECT_EQ(found, 1) << "run " << run;
  }
  EXPECT_TRUE(ui.Shown.empty()) << ui.Texts()[0];
}

TEST_F(DefaultRoot, RootThatTakesNoFileGivesWayToTheUsersDataFolder) {
  test::WriteTestFile(base / "file", "not a folder");
  TMainTool* tool = start(base / "file" / "root");
  const fs::path data = base / "data" / "kuv";
  EXPECT_EQ(RootFolder(), data.string() + "/");
  EXPECT_TRUE(fs::is_regular_file(data / "kuv.INI"));
  EXPECT_TRUE(fs::is_regular_file(data / "KUV" / "Model.Pex"));
  EXPECT_EQ(tool->GetIniFileName(), data.string() + "/kuv.INI");
  EXPECT_TRUE(ui.Shown.empty());
  EXPECT_NE(World()->GetObjectModel()->FindElementName("Version"), nullptr);
}

TEST_F(DefaultRoot, FilesOfTheUserAreKeptAndARootWithItsIniIsLeftAlone) {
  const fs::path root = base / "root";
  test::WriteTestFile(root / "KUV" / "Model.Pex",
                      "WORLD.ObjectModel.CREATEELEMENT(TOwnerEntity, Vlastni)\r\n");
  start(root);
  EXPECT_EQ(test::ReadTestFile(root / "KUV" / "Model.Pex"),
            "WORLD.ObjectModel.CREATEELEMENT(TOwnerEntity, Vlastni)\r\n");
  EXPECT_NE(World()->GetObjectModel()->FindElementName("Vlastni"), nullptr);
  EXPECT_TRUE(fs::is_regular_file(root / "KUV" / "SysReg.Pex"));

  // Not fresh: a root that has its ini gets nothing, and says what is missing.
  delete World();
  ClearMessageQueue();
  const fs::path other = base / "other";
  test::WriteTestFile(other / "kuv.INI", "[Options]\r\nScriptDirectory=Skripty\r\n");
  start(other);
  EXPECT_FALSE(fs::exists(other / "KUV"));
  EXPECT_EQ(ui.Texts(), (std::vector<std::string>{
                            "Nelze nalézt soubor " + other.string() + "/Skripty\\SysReg.Pex",
                            "Nelze nalézt soubor " + other.string() + "/Skripty\\Model.Pex"}));
}

std::vector<std::string> openedOnDesktop;
bool recordDesktopOpen(const std::string& target) {
  openedOnDesktop.push_back(target);
  return true;
}

TEST_F(DefaultRoot, HelpOfAFreshRootOpensTheEmbeddedGuide) {
  TMainTool* tool = start(base / "root");
  openedOnDesktop.clear();
  SetDesktopOpener(&recordDesktopOpen);
  tool->PostMsg(tm_Help, nullptr, nullptr, false);
  for (int i = 0; i < 20 && PendingMessageCount() > 0; ++i) ProcessMessages();
  SetDesktopOpener(nullptr);
  const fs::path guide = base / "root" / "KUV" / "Napoveda" / "first-steps.html";
  EXPECT_EQ(openedOnDesktop, std::vector<std::string>{guide.string()});
  EXPECT_TRUE(ui.Shown.empty()) << ui.Texts()[0];
  // The page is the guide: the browser reads it as UTF-8, with its title and the places of
  // its pictures.
  const std::string page = test::ReadTestFile(guide);
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html lang=\"cs\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<title>KUV – první kroky</title>\n",
                       0),
            0u)
      << page.substr(0, 200);
  EXPECT_NE(page.find("<!-- screenshot: "), std::string::npos);
  EXPECT_NE(page.find("<h2>Import ukázkových dat</h2>"), std::string::npos);
  EXPECT_NE(page.find("<li><code>bylany.vfk</code> – "), std::string::npos);
  // No Markdown is left over: marks of bold text, list items and headings became tags.
  for (const char* mark : {"**", "\n- ", "\n#", "`"})
    EXPECT_EQ(page.find(mark), std::string::npos) << mark;
  EXPECT_EQ(page.substr(page.size() - 16), "</body>\n</html>\n");

  // Without the page, help says so and starts no viewer.
  fs::remove(guide);
  openedOnDesktop.clear();
  SetDesktopOpener(&recordDesktopOpen);
  tool->PostMsg(tm_Help, nullptr, nullptr, false);
  for (int i = 0; i < 20 && PendingMessageCount() > 0; ++i) ProcessMessages();
  SetDesktopOpener(nullptr);
  EXPECT_TRUE(openedOnDesktop.empty());
  EXPECT_EQ(ui.Texts(),
            std::vector<std::string>{"Příručka KUV\\Napoveda\\first-steps.html v kořenové "
                                     "složce programu neexistuje."});
}

// A fresh root with the screen's forms: the project dialog of a new project.
class FreshRootProject : public DefaultRoot {
protected:
  static void SetUpTestSuite() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_TRUE(StartGui());
  }

  static void deliver() {
    for (int i = 0; i < 20 && PendingMessageCount() > 0; ++i) ProcessMessages();
  }
};

TEST_F(FreshRootProject, StartAndTheSaveOfANewProjectWithTheSamplesTellNoReadOrWriteOnlyProperty) {
  // Told once in a run: forgotten, whatever ran before in this process.
  ForgetReportedClassFaults();
  TMainTool* tool = start(base / "root");
  deliver();
  fs::create_directories(base / "projekty");
  ui.OnShowModal = [this](TGuiForm* form) {
    auto* folder = static_cast<TGuiControl*>(form->FindComponent("ed_Data"));
    if (!folder) return; // the import question
    folder->SetCaption((base / "projekty").string());
    static_cast<TGuiControl*>(form->FindComponent("ed_Name"))->SetCaption("Novy");
  };
  ui.ModalAnswers = {mrOk, crNe};
  tool->PostMsg(tm_NewProject, nullptr, nullptr, false);
  deliver();
  auto* data = new TOwnerEntity;
  data->SetName("DATA");
  data->AddElement(new TOwnerEntity);
  World()->GetObjectModel()->AddElement(data);
  // The samples imported: the layers, the forest and the parcel models.
  for (const char* sample :
       {"bylany.vfk", "AC1003_LINE_Example.dxf", "smalltest.dgn", "plochy.shp", "lesni_plan.xml"}) {
    auto* import = new TImportDataFile;
    import->SetData(data);
    import->FFileName = std::string(KUV_SAMPLES) + "/" + sample;
    import->DoIt();
    EXPECT_EQ(import->GetError(), 0) << sample;
    DestroyElement(import);
  }
  tool->SetProjectChanged(true);
  tool->PostMsg(tm_SaveProject, nullptr, nullptr, false);
  deliver();
  EXPECT_TRUE(fs::is_regular_file(base / "projekty" / "Novy.NPR"));
  EXPECT_TRUE(fs::is_regular_file(base / "projekty" / "Novy.nel"));
  // Neither the saved data nor the root's page templates tell of such a
  // property when they are read again.
  for (const fs::path& file :
       {base / "projekty" / "Novy.nel", base / "root" / "KUV" / "Sablony" / "A4_na_vysku.nel"}) {
    SCOPED_TRACE(file.string());
    ASSERT_TRUE(fs::is_regular_file(file));
    ForgetReportedClassFaults();
    TLoad* loader = TLoad::CreateAll(file.string());
    loader->DoIt();
    EXPECT_NE(loader->GetOutput(), nullptr);
    DestroyElement(loader->GetOutput());
    delete loader;
    deliver();
  }
  if (TTextProtocol* protocol = tool->GetProtocol()) {
    for (const std::string& line : protocol->Lines())
      EXPECT_EQ(line.find("Read or Write Only!"), std::string::npos) << line;
  }
}

// Runs the program file in that folder; answers its exit status and what it
// wrote to the standard error.
int runProgram(const fs::path& program, const fs::path& folder,
               const std::vector<std::string>& arguments, std::string& errors) {
  const fs::path out = folder / "stderr.txt";
  std::string command = "cd '" + folder.string() + "' && '" + program.string() + "'";
  for (const std::string& argument : arguments) command += " '" + argument + "'";
  command += " 2> '" + out.string() + "' < /dev/null";
  int status = std::system(command.c_str());
  errors = test::ReadTestFile(out);
  fs::remove(out);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(DefaultRoot, ProgramFromAnEmptyFolderWritesItsRootAndEndsWithoutAWindow) {
  fs::create_directories(base / "empty");
  fs::copy_file(KUV_PROGRAM, base / "prog" / "kuv");
  std::string errors;
  EXPECT_EQ(runProgram(base / "prog" / "kuv", base / "empty", {}, errors), 0);
  EXPECT_EQ(errors, "");
  EXPECT_TRUE(fs::is_regular_file(base / "prog" / "kuv.INI"));
  EXPECT_TRUE(fs::is_regular_file(base / "prog" / "KUV" / "SysReg.Pex"));
  EXPECT_TRUE(fs::is_empty(base / "empty"));

  // With its root, a script argument runs before the system register.
  test::WriteTestFile(base / "empty" / "start.pex",
                      "WORLD.MainTool.ExecuteScript = 'chybi.pex'\r\n");
  EXPECT_EQ(runProgram(base / "prog" / "kuv", base / "empty", {"start.pex"}, errors), 0);
  EXPECT_NE(errors.find("chybi.pex"), std::string::npos) << errors;
}

// "KUV" + the day's "yymmdd" + ".log", that many days from today.
std::string dailyLogName(int days) {
  int year, month, day, hour, minute, second, millisecond;
  DecodeDateTime(ClockNow() + days, year, month, day, hour, minute, second, millisecond);
  char name[32];
  std::snprintf(name, sizeof name, "KUV%02d%02d%02d.log", year % 100, month, day);
  return name;
}

TEST_F(DefaultRoot, ProgramWhoseDailyLogCannotBeWrittenStillOpensItsProject) {
  fs::create_directories(base / "work");
  fs::copy_file(KUV_PROGRAM, base / "prog" / "kuv");
  // Folders in the log's place (today's and, for a run across midnight,
  // tomorrow's) stop its writing for root too.
  for (int days : {0, 1}) fs::create_directories(base / "prog" / dailyLogName(days));
  auto* project = new TNELPALHCProject;
  project->SetName("P");
  TSave* saver = TSave::CreateAll((base / "work" / "P.NPR").string());
  saver->SetInput(project);
  saver->DoIt();
  DestroyElement(saver);
  DestroyElement(project);

  std::string errors;
  EXPECT_EQ(runProgram(base / "prog" / "kuv", base / "work", {"P.NPR"}, errors), 0) << errors;
  // Opened: it has no data yet, and the program asks whether to import them.
  EXPECT_NE(errors.find("Projekt: P: Projekt neobsahuje dosud žádná data"), std::string::npos)
      << errors;
  // The failure is told once at most (without a window the protocol is not shown).
  const size_t failure = errors.find("Unable to write to ");
  if (failure != std::string::npos) {
    EXPECT_EQ(errors.find("Unable to write to ", failure + 1), std::string::npos) << errors;
  }
}

TEST(ProgramFile, CarriesTheVersionRecordTheMainWindowShows) {
  TFileVersion version;
  version.SetFileName(KUV_PROGRAM);
  EXPECT_EQ(version.GetError(), "");
  EXPECT_EQ(version.GetProductName(), "KUV");
  EXPECT_EQ(version.GetFileVersion(), "1.0.0.0");
  EXPECT_EQ(version.GetMajorVersion(), 1);
}

} // namespace
} // namespace kuv
