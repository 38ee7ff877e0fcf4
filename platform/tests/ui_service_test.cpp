// The user-interface service: the folder dialog, the help jump, and calls from worker threads.
#include "platform/ui_service.h"

#include "platform/application.h"
#include "platform/tests/test_folder.h"
#include "platform/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace kuv {
namespace {

// Runs a given function as the body of a thread; the object is freed through the main thread's
// queue once its end is delivered or discarded.
class TWorker : public TThread {
public:
  explicit TWorker(std::function<void()> work) : FWork(std::move(work)) {}

protected:
  void Execute() override { FWork(); }

private:
  std::function<void()> FWork;
};

// Installs a service for one test and restores the default one.
struct TInstalledUI {
  // Keeps the service by address, so the service has to be declared first; reverse destruction
  // then restores the default while the service still exists.
  explicit TInstalledUI(TUserInterface& ui) { SetUserInterface(&ui); }
  ~TInstalledUI() { SetUserInterface(nullptr); }
};

// A headless service that notes which calls reached it and on which thread.
class TNotingUI : public THeadlessUserInterface {
public:
  std::vector<std::string> calls;
  std::vector<std::thread::id> threads;
  // Both lists grow together, so entry i of one belongs to entry i of the other. They have no lock
  // and rely on the calls coming from one thread, which the tests check.
  void note(const char* call) {
    calls.push_back(call);
    threads.push_back(std::this_thread::get_id());
  }
  // Like the overrides below, notes the call first and then leaves the answer to the headless
  // base, which takes it from the lists the test filled.
  int32_t ShowModal(TGuiForm* form) override {
    note("modal");
    return THeadlessUserInterface::ShowModal(form);
  }
  bool AskColor(int32_t& color) override {
    note("colour");
    return THeadlessUserInterface::AskColor(color);
  }
  bool AskFont(TFontChoice& font) override {
    note("font");
    return THeadlessUserInterface::AskFont(font);
  }
  bool AskFindText(std::string& text) override {
    note("find");
    return THeadlessUserInterface::AskFindText(text);
  }
  bool AskPrinter(TPlatformPrinterChoice& choice, bool setupOnly) override {
    note("printer");
    return THeadlessUserInterface::AskPrinter(choice, setupOnly);
  }
  bool AskFolder(const TFolderRequest& request, std::string& folder) override {
    note("folder");
    return THeadlessUserInterface::AskFolder(request, folder);
  }
  bool JumpToHelp(const std::string& topic) override {
    note("help");
    return THeadlessUserInterface::JumpToHelp(topic);
  }
};

// Each test starts with its own thread as the main one and an empty queue; workers are waited for
// before the queue is cleared, and the folder goes last, with the fixture.
class UserInterface : public ::testing::Test {
protected:
  void SetUp() override {
    SetMainThread();
    ClearMessageQueue();
  }
  void TearDown() override {
    WaitForThreads();
    ClearMessageQueue();
  }
  // Nobody keeps the pointer: the thread is freed when its end is handled, so a test has to call
  // WaitForThreads before the locals captured by `work` go away.
  static void start(std::function<void()> work) { (new TWorker(std::move(work)))->Start(); }
  // gtest builds the fixture anew for each test while that test is current, so MakeTestFolder
  // finds its name and each test gets its own folder.
  struct TFolder {
    std::filesystem::path dir = test::MakeTestFolder("kuv_ui_");
    ~TFolder() { std::filesystem::remove_all(dir); }
    const std::filesystem::path& path() const { return dir; }
  } folder;
};

// Every dialog a worker asks for runs on the main thread against the
// installed service, and its answer comes back to the worker.
TEST_F(UserInterface, WorkerCallsReachTheMainThreadsServiceWithTheirAnswers) {
  TNotingUI ui;
  TInstalledUI installed(ui);
  // One answer is laid ready per dialog; a dialog without one counts as cancelled, as the next
  // test relies on.
  ui.ModalAnswers = {mrOk};
  ui.ColorAnswers = {0x123456};
  ui.FontAnswers = {TFontChoice{"Arial", 12, 1}};
  ui.FindAnswers = {"needle"};
  TPlatformPrinterChoice printer;
  printer.Device = "Tiskárna";
  ui.PrinterAnswers = {printer};
  ui.FolderAnswers = {folder.path().string()};
  ui.HelpAnswers = {true};

  int32_t modal = 0, color = 0;
  TFontChoice font;
  std::string find = "hay", chosenFolder;
  TPlatformPrinterChoice chosenPrinter;
  bool colorOk = false, fontOk = false, findOk = false, printerOk = false, folderOk = false,
       helpOk = false;
  // The lambda writes to the test's locals by reference from another thread. They may be read only
  // after WaitForThreads, which also delivers the seven calls, as the worker blocks in each until
  // the main thread has answered.
  start([&] {
    modal = UI().ShowModal(nullptr);
    colorOk = UI().AskColor(color);
    fontOk = UI().AskFont(font);
    findOk = UI().AskFindText(find);
    // The true asks for the setup alone, which the service counts in PrinterSetups.
    printerOk = UI().AskPrinter(chosenPrinter, true);
    folderOk = UI().AskFolder({"Vyber", "C:\\", true}, chosenFolder);
    helpOk = UI().JumpToHelp("ctx_PrintDialog");
  });
  WaitForThreads();

  EXPECT_EQ(ui.calls, (std::vector<std::string>{"modal", "colour", "font", "find", "printer",
                                                "folder", "help"}));
  EXPECT_EQ(ui.threads, std::vector<std::thread::id>(7, std::this_thread::get_id()));
  EXPECT_EQ(modal, mrOk);
  EXPECT_TRUE(colorOk && fontOk && findOk && printerOk && folderOk && helpOk);
  EXPECT_EQ(color, 0x123456);
  EXPECT_EQ(font.Name, "Arial");
  EXPECT_EQ(find, "needle");
  // The text the caller passes in reaches the dialog as its first value, and the answer "needle"
  // then replaces it.
  EXPECT_EQ(ui.FindRequests, std::vector<std::string>{"hay"});
  EXPECT_EQ(chosenPrinter.Device, "Tiskárna");
  EXPECT_EQ(ui.PrinterSetups, 1);
  EXPECT_EQ(chosenFolder, folder.path().string());
  EXPECT_EQ(ui.HelpTopics, std::vector<std::string>{"ctx_PrintDialog"});
}

// Cancelled dialogs asked from a worker leave the worker's values alone.
TEST_F(UserInterface, CancelledDialogsOfAWorkerKeepItsValues) {
  TNotingUI ui;
  TInstalledUI installed(ui);
  int32_t color = 7;
  std::string find = "hay", chosenFolder = "old";
  // Starts true, so a false at the end proves that the worker came to its assignment.
  bool anyOk = true;
  start([&] {
    // With no answers laid ready each call gives false, so the || chain goes on through all four
    // dialogs; a true from one of them would skip the rest and fail the check.
    anyOk = UI().AskColor(color) || UI().AskFindText(find) ||
            UI().AskFolder({"", "", true}, chosenFolder) || UI().JumpToHelp("x");
  });
  WaitForThreads();
  EXPECT_FALSE(anyOk);
  EXPECT_EQ(color, 7);
  EXPECT_EQ(find, "hay");
  // Unlike the colour and the search text, the folder does not stay as it was: cancelling empties
  // "old".
  EXPECT_EQ(chosenFolder, "");
}

TEST_F(UserInterface, MissingFolderIsCreatedOnlyAfterYes) {
  // In the third case a Yes is ready, but creating is not allowed, so no question may be asked and
  // the folder is refused.
  struct Case {
    bool createMissing;
    std::deque<bool> answers;
    bool chosen;
    size_t questions;
  } cases[] = {
      {true, {true}, true, 1},
      {true, {false}, false, 1},
      {false, {true}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.createMissing << " " << c.chosen);
    THeadlessUserInterface ui;
    // Two levels are missing ("new1/deep" or "new0/deep"), so after a Yes the parent has to be
    // created as well.
    const std::string missing =
        (folder.path() / ("new" + std::to_string(c.chosen)) / "deep").string();
    std::filesystem::remove_all(missing);
    ui.FolderAnswers = {missing};
    ui.Answers = c.answers;
    // Filled beforehand, to show that a refusal empties the result and does not just leave it
    // alone.
    std::string chosen = "x";
    EXPECT_EQ(ui.AskFolder({"Vyber", folder.path().string(), c.createMissing}, chosen), c.chosen);
    EXPECT_EQ(chosen, c.chosen ? missing : "");
    EXPECT_EQ(std::filesystem::is_directory(missing), c.chosen);
    // Has to stop the test on a mismatch, since Shown[0] is read next.
    ASSERT_EQ(ui.Shown.size(), c.questions);
    if (c.questions) {
      EXPECT_EQ(ui.Shown[0].text, MissingFolderQuestion(missing));
    }
  }
}

TEST_F(UserInterface, WithoutAHelpSystemTheJumpAnswersFalse) {
  THeadlessUserInterface ui;
  // Without a prepared help answer the jump fails, yet the topic is still noted.
  EXPECT_FALSE(ui.JumpToHelp("Tf_SetScale_Edit1"));
  EXPECT_EQ(ui.HelpTopics, std::vector<std::string>{"Tf_SetScale_Edit1"});
  // Overrides no JumpToHelp, and its other questions answer yes, so the false below can come only
  // from the base class.
  struct TNoHelp : TUserInterface {
    void ShowMessage(const std::string&) override {}
    void ShowError(const std::string&) override {}
    bool AskYesNo(const std::string&) override { return true; }
    TYesNoCancel AskYesNoCancel(const std::string&) override { return TYesNoCancel::Yes; }
    int AskConfirm(const std::string&, const std::string&) override { return crAno; }
    bool AskOpenFile(const TOpenFileRequest&, std::vector<std::string>&) override { return true; }
    bool AskSaveFile(const TSaveFileRequest&, std::string&) override { return true; }
    void Beep() override {}
  } base;
  EXPECT_FALSE(base.JumpToHelp("ctx_PrintDialog"));
}

} // namespace
} // namespace kuv
