// Autosave on a manual clock (interval, unmodified, held, busy tools, failures) and the daily log.
#include "model/tools.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "platform/exceptions.h"
#include "platform/file_operations.h"
#include "shell/layer_statistics.h"
#include "shell/tests/project_support.h"
#include "shell/text_protocol.h"

#include <algorithm>

namespace kuv {
namespace {

// Tests autosave and the daily log on a clock that is moved by hand, so nothing waits for real
// time. The time is a global because the clock is installed as a plain function. The fixture sets
// it to 10:00 before each test and takes the clock out afterwards. Autosave tests open a project,
// move the clock, poll the timer, deliver the messages and look at the saved state; log tests use
// the same fixture and compare the written lines with the clock's times.
double manualNow = 0;
double manualClock() { return manualNow; }

class AutoSave : public test::ProjectTest {
protected:
  // Setting the time anew keeps minutes added by one test from reaching the next.
  void SetUp() override {
    ProjectTest::SetUp();
    manualNow = EncodeDateTime(2026, 12, 14, 10, 0, 0, 0);
    SetClock(&manualClock);
  }
  // Replaced file operations are local objects of a test, so the pointer to them is dropped here
  // at the latest, before the base class cleans up.
  void TearDown() override {
    SetClock(nullptr);
    SetFileOperations(nullptr);
    ProjectTest::TearDown();
  }

  // The clock counts in days and a day has 1440 minutes, so 30 minutes add 30/1440, about 0.0208.
  static void advanceMinutes(double minutes) { manualNow += minutes / 1440.0; }

  // An open project with DATA in memory, modified or not, and autosave set up.
  void openWithAutoSave(bool modified, int32_t interval) {
    open(makeProjectFile("Les"));
    setData("Automaticky");
    // Set after setData, so the flag is the one the test asked for whatever loading the data did
    // to it.
    tool->SetProjectChanged(modified);
    tool->Options()->FAutoSave = true;
    tool->Options()->FAutoSaveInterval = interval;
    tool->SetUpAutoSave();
    // Cleared last, so boxes found later come from the autosave and not from opening the project.
    ui.Clear();
  }

  // Polling only lets the timer look at the clock; the messages it causes have to be delivered
  // before the file is checked.
  void tick() {
    tool->GetAutoSaveTimer()->Poll();
    deliverAll();
  }
};

TEST_F(AutoSave, TimerSavesOnlyAModifiedProjectAfterItsInterval) {
  struct Case {
    const char* what;
    int32_t interval;
    bool modified;
    double minutes;
    bool saved;
  } cases[] = {
      {"modified, interval passed", 5, true, 5, true},
      {"modified, interval not yet passed", 5, true, 4, false},
      {"interval 0 never fires", 0, true, 600, false},
      {"unmodified", 5, false, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one folder: without closing the project and removing the file, the first
    // case's save would be read as the result of the later ones.
    tool->SetProject(nullptr);
    tool->Options()->FProjectFile.clear();
    std::filesystem::remove(folder / "Les.nel");
    openWithAutoSave(c.modified, c.interval);
    advanceMinutes(c.minutes);
    tick();
    EXPECT_EQ(fileState("Les.nel"), c.saved ? "Automaticky" : "");
    // Only a save clears the flag: modified with 4 of 5 minutes passed stays true, modified with 5
    // of 5 becomes false.
    EXPECT_EQ(tool->GetProjectChanged(), c.modified && !c.saved);
    EXPECT_FALSE(tool->GetAutoSaveNeeded());
    // True for interval 0 as well, so the enabled flag does not tell whether the timer will ever
    // fire.
    EXPECT_TRUE(tool->GetAutoSaveTimer()->GetEnabled());
    EXPECT_TRUE(ui.Shown.empty());
  }
}

TEST_F(AutoSave, HeldSaveHappensAsSoonAsNoAutoSaveIsReleased) {
  openWithAutoSave(true, 5);
  tool->SetPropertyBooleanByName("NoAutoSave", true);
  advanceMinutes(5);
  tick();
  EXPECT_EQ(fileState("Les.nel"), "");
  // The interval has passed but the save is held, so it is remembered as needed instead of being
  // lost.
  EXPECT_TRUE(tool->GetAutoSaveNeeded());
  tool->SetPropertyBooleanByName("NoAutoSave", false);
  // No tick and no delivery come between, so releasing the hold has to save within the property
  // setter itself.
  EXPECT_EQ(fileState("Les.nel"), "Automaticky");
  EXPECT_FALSE(tool->GetAutoSaveNeeded());
  EXPECT_FALSE(tool->GetProjectChanged());
}

TEST_F(AutoSave, ExportHoldsTheSaveUntilItsScriptEnds) {
  openWithAutoSave(true, 5);
  // The export script asks for a save while it runs.
  writeFile("export.pex", "WORLD.MainTool.TimeToAutoSave = 'True'\r\n"
                          "WORLD.ObjectModel.CREATEELEMENT(TNameEntity, Exported)\r\n");
  tool->Options()->FExportScript = path("export.pex");
  // The clock is not moved in this test, so the save can only come from the script's own request.
  sender->PostMsg(tm_Export, nullptr, nullptr, false);
  deliverAll();
  // The element is created after the request, which shows that the script ran on past it.
  EXPECT_NE(World()->GetObjectModel()->FindElementName("Exported"), nullptr);
  EXPECT_EQ(fileState("Les.nel"), "Automaticky");
  // The hold set for the export must be gone afterwards, or later autosaves would stay blocked.
  EXPECT_FALSE(tool->GetNoAutoSave());
}

TEST_F(AutoSave, BusyToolDefersTheSaveToItsMessage30) {
  openWithAutoSave(true, 5);
  auto* worker = new TTool;
  tool->AddTool(worker);
  worker->SetHighActivity(true);
  advanceMinutes(5);
  tick();
  EXPECT_EQ(fileState("Les.nel"), "");
  // The tick leaves a mark on the busy tool; when its high activity ends, the marked tool posts
  // the message that brings the save.
  EXPECT_TRUE(worker->GetZeroActivity());
  worker->SetHighActivity(false); // posts 30
  deliverAll();
  EXPECT_EQ(fileState("Les.nel"), "Automaticky");
  EXPECT_FALSE(worker->GetZeroActivity());
  EXPECT_TRUE(tool->GetAutoSaveTimer()->GetEnabled());
}

TEST_F(AutoSave, AttemptPutsTheTimerBackAsItWas) {
  for (bool enabled : {false, true}) {
    SCOPED_TRACE(enabled);
    tool->SetProject(nullptr);
    tool->Options()->FProjectFile.clear();
    openWithAutoSave(true, 5);
    tool->GetAutoSaveTimer()->SetEnabled(enabled);
    // Starts as true so that the check below also fails if no write takes place.
    bool seenDuringSave = true;
    struct Watch : TFileOperations {
      TAutoSaveTimer* timer;
      bool* seen;
      void Write(const std::string& path, const std::function<void()>& write) override {
        *seen = timer->GetEnabled();
        TFileOperations::Write(path, write);
      }
    } watch;
    watch.timer = tool->GetAutoSaveTimer();
    watch.seen = &seenDuringSave;
    SetFileOperations(&watch);
    // Posting the message directly starts an attempt without the timer, so the disabled case can
    // be tested as well.
    sender->PostMsg(tm_ReadyForZeroActivity, nullptr, nullptr, false);
    deliverAll();
    // The watch is a local of this loop round and must be unhooked before it goes out of scope.
    SetFileOperations(nullptr);
    EXPECT_FALSE(seenDuringSave);
    EXPECT_EQ(tool->GetAutoSaveTimer()->GetEnabled(), enabled);
    EXPECT_FALSE(tool->GetProjectChanged());
  }
}

// Fails every write.
struct FullDisk : TFileOperations {
  // The write callback is not called, so nothing reaches the disk.
  void Write(const std::string&, const std::function<void()>&) override {
    throw ENelpa("Disk je plný");
  }
};

TEST_F(AutoSave, FailedSaveIsShownOnceAndTheTimerRunsOn) {
  openWithAutoSave(true, 5);
  FullDisk full;
  SetFileOperations(&full);
  advanceMinutes(5);
  tick();
  SetFileOperations(nullptr);
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_NE(ui.Shown[0].text.find("Disk je plný"), std::string::npos);
  EXPECT_TRUE(tool->GetAutoSaveTimer()->GetEnabled());
  // The project stays marked as changed, which is what makes the next interval try again.
  EXPECT_TRUE(tool->GetProjectChanged());
  advanceMinutes(5);
  tick();
  EXPECT_EQ(fileState("Les.nel"), "Automaticky");
  // Still the one box from the first attempt; the successful save adds none.
  EXPECT_EQ(ui.Shown.size(), 1u);
}

// --- The daily log --------------------------------------------------------------------------

using DailyLog = AutoSave;

// DATA with Layers, each layer with that many plain children.
void setLayers(const std::vector<std::pair<std::string, int>>& layers) {
  test::ProjectTest::setData("vrstvy");
  auto* data = As<TEntity>(World()->GetObjectModel()->FindElementName("DATA"));
  auto* all = new TOwnerEntity;
  all->SetName("Layers");
  data->AddElement(all);
  for (const auto& [name, count] : layers) {
    auto* layer = new TOwnerEntity;
    layer->SetName(name);
    for (int i = 0; i < count; ++i) layer->AddElement(new TOwnerElement);
    all->AddElement(layer);
  }
}

TEntity* layer(const std::string& name) {
  auto* data = As<TEntity>(World()->GetObjectModel()->FindElementName("DATA"));
  return As<TEntity>(As<TEntity>(data->FindElementName("Layers"))->FindElementName(name));
}

TEST_F(DailyLog, StartProjectAndEndInOrder) {
  tool->Options()->FLOG = true;
  open(makeProjectFile("Les"));
  std::string start = DateTimeToText(manualNow);
  tool->LogStart();
  setLayers({{"LES", 2}, {"CESTY", 1}});
  // Takes the counts that the log compares with at the end. Afterwards LES grows from 2 to 3 and
  // is logged as count+:1, NOVA has no earlier count and is logged as NEW, and CESTY stays at 1
  // and gets no line.
  tool->CreateStat();
  layer("LES")->AddElement(new TOwnerElement);
  auto* added = new TOwnerEntity;
  added->SetName("NOVA");
  added->AddElement(new TOwnerElement);
  As<TEntity>(
      As<TEntity>(World()->GetObjectModel()->FindElementName("DATA"))->FindElementName("Layers"))
      ->AddElement(added);
  // Unsaved changes at the end give the "Ulozeno: NE" line.
  tool->SetProjectChanged(true);
  advanceMinutes(30);
  tool->LogEnd();
  EXPECT_EQ(readFile("KUV261214.log"), "*KUV START " + start +
                                           "\r\n"
                                           " Project: Les\r\n"
                                           "  LES  change  count+:1\r\n"
                                           "  NOVA  NEW  count:1\r\n"
                                           "  Ulozeno: NE (teda ne vsechno)\r\n"
                                           "*KUV END   " +
                                           DateTimeToText(manualNow) + "\r\n" +
                                           std::string(32, '*') + "\r\n");
}

TEST_F(DailyLog, OnlyAreaLayersCompareAreasAndUnchangedLayersWriteNoLine) {
  tool->Options()->FLOG = true;
  open(makeProjectFile("Les"));
  setLayers({{"LES", 1}, {"PLOCHY_ARE", 1}});
  tool->CreateStat();
  auto* stats = World()->GetObjectModel()->FindElement<TStatLayerInfos>();
  ASSERT_NE(stats, nullptr);
  // The measured areas as if the layers had lost their areas since.
  As<TStatLayerInfo>(stats->FindElementName("LES"))->SetArea(2);
  std::vector<std::string> lines;
  tool->LogLogProject(&lines);
  // LES now differs in area, but it is no area layer and its count is unchanged, so only the
  // project line appears.
  EXPECT_EQ(lines, std::vector<std::string>{" Project: Les"});
  As<TStatLayerInfo>(stats->FindElementName("PLOCHY_ARE"))->SetArea(2);
  lines.clear();
  tool->LogLogProject(&lines);
  // The recorded area is 2 and the layer's area is 0, so the difference is -2, written after the
  // fixed "+:". The "Ulozeno" line appears only when some layer has changed.
  EXPECT_EQ(lines, (std::vector<std::string>{" Project: Les", "  PLOCHY_ARE  change  area+:-2",
                                             "  Ulozeno: ANO"}));
}

TEST_F(DailyLog, EndAfterMidnightGoesToTheNewDaysFile) {
  tool->Options()->FLOG = true;
  manualNow = EncodeDateTime(2026, 12, 14, 23, 59, 0, 0);
  tool->LogStart();
  // From 23:59 this leads to 0:01 of the next day. The file is chosen by the clock at each write,
  // so the start and the end land in different files.
  advanceMinutes(2);
  tool->LogEnd();
  EXPECT_EQ(readFile("KUV261214.log"), "*KUV START 14.12.2026 23:59:00\r\n");
  EXPECT_EQ(readFile("KUV261215.log"),
            "*KUV END   15.12.2026 0:01:00\r\n" + std::string(32, '*') + "\r\n");
}

TEST_F(DailyLog, EachStartsLineIsOnDiskOnceTheLogIsUsedAgain) {
  tool->Options()->FLOG = true;
  tool->LogStart();
  advanceMinutes(1);
  tool->LogStart(); // reads what the first start wrote
  // The second start's line may still be waiting to be written, so the write is finished before
  // the file is read.
  FinishLogWrite();
  EXPECT_EQ(readFile("KUV261214.log"),
            "*KUV START 14.12.2026 10:00:00\r\n*KUV START 14.12.2026 10:01:00\r\n");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // No temporary file may be left beside the log.
  EXPECT_EQ(std::count_if(names.begin(), names.end(),
                          [](const std::string& n) { return n.ends_with(".tmp"); }),
            0);
}

// A folder in the log's place: the log cannot be written, not even by root.
TEST_F(DailyLog, LogThatCannotBeWrittenIsReportedOnceAndTheProjectStillOpens) {
  tool->Options()->FLOG = true;
  std::filesystem::create_directory(folder / "KUV261214.log");
  const std::string failure = "Unable to write to " + (folder / "KUV261214.log").string();
  const std::string les = makeProjectFile("Les");
  const std::string cesty = makeProjectFile("Cesty");
  // With the protocol closed, the lines counted below can only come from this test's log attempts.
  closeProtocol();
  tool->LogStart();
  open(les);
  ASSERT_NE(tool->GetProject(), nullptr);
  EXPECT_EQ(tool->GetProject()->GetName(), "Les");
  open(cesty);
  ASSERT_NE(tool->GetProject(), nullptr);
  EXPECT_EQ(tool->GetProject()->GetName(), "Cesty");
  tool->LogEnd();
  deliverAll();
  EXPECT_EQ(tool->GetText(), failure);
  ASSERT_NE(tool->GetProtocol(), nullptr);
  // One line in all, although the start, two projects and the end each went by with the log
  // blocked.
  EXPECT_EQ(tool->GetProtocol()->Lines(), std::vector<std::string>{failure});
  // The failure belongs in the protocol and must not interrupt the user with a box.
  for (const std::string& text : ui.Texts()) EXPECT_EQ(text.find("Unable"), std::string::npos);
  // The folder in the log's place must be neither removed nor replaced.
  EXPECT_TRUE(std::filesystem::is_directory(folder / "KUV261214.log"));
}

TEST_F(DailyLog, LogWhoseFolderIsGoneIsReportedOnceAndTheRunGoesOn) {
  tool->Options()->FLOG = true;
  // The log's path follows the root folder, so a root that does not exist makes each write fail.
  SetRootFolder((folder / "chybi").string());
  const std::string failure = "Unable to write to " + (folder / "chybi" / "KUV261214.log").string();
  closeProtocol();
  EXPECT_NO_THROW(tool->LogStart());
  EXPECT_NO_THROW(tool->LogProject());
  EXPECT_NO_THROW(tool->LogEnd());
  deliverAll();
  EXPECT_EQ(tool->GetText(), failure);
  ASSERT_NE(tool->GetProtocol(), nullptr);
  EXPECT_EQ(tool->GetProtocol()->Lines(), std::vector<std::string>{failure});
}

TEST_F(DailyLog, QuitEndsTheRunWhenTheLogCannotBeWritten) {
  tool->Options()->FLOG = true;
  std::filesystem::create_directory(folder / "KUV261214.log");
  tool->LogStart();
  // Answers the question that quitting asks; the failing log must not keep the program from ending
  // after it.
  ui.ChoiceAnswers = {TYesNoCancel::Yes};
  sender->PostMsg(tm_QuitTask, nullptr, nullptr, false);
  deliverAll();
  EXPECT_TRUE(Terminated());
}

TEST_F(DailyLog, LogOffWritesNothing) {
  // The option is not switched on here, so this relies on logging being off by default.
  tool->LogStart();
  open(makeProjectFile("Les"));
  tool->LogEnd();
  EXPECT_FALSE(std::filesystem::exists(folder / "KUV261214.log"));
}

} // namespace
} // namespace kuv
