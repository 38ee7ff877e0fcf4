/*
 * Runs worker threads against the main thread's message queue and checks who runs what, and when.
 * A finished worker posts its end to that queue; delivering it calls the end event and frees the
 * thread object, while discarding it only frees the object. Turns and calls to the user interface
 * travel the same way, so a worker waits until the test's thread processes, waits for or clears
 * messages. The tests poll PendingMessageCount to catch a message while it is still queued, and
 * call WaitForThreads before they read what a worker wrote without atomics.
 */
#include "platform/threads.h"

#include "platform/application.h"
#include "platform/tests/wait_until.h"
#include "platform/ui_service.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kuv {
namespace {

// A thread that runs a function and counts its own destruction.
class TProbeThread : public TThread {
public:
  // Keeps only a reference to the counter, so the counter must outlive the thread object; the
  // tests declare it first and wait for the end before they return.
  TProbeThread(std::function<void()> work, std::atomic<int>& freed)
      : FWork(std::move(work)), FFreed(freed) {}
  ~TProbeThread() override { ++FFreed; }

protected:
  void Execute() override { FWork(); }

private:
  std::function<void()> FWork;
  std::atomic<int>& FFreed;
};

// Makes the test's thread the main one and starts with an empty queue. At the end the workers are
// waited for before the queue is cleared, so that their ends are delivered and not discarded.
class Threads : public ::testing::Test {
protected:
  void SetUp() override {
    SetMainThread();
    ClearMessageQueue();
  }
  void TearDown() override {
    WaitForThreads();
    ClearMessageQueue();
  }
};

TEST_F(Threads, EndEventRunsOnTheMainThreadAfterExecuteAndFreesTheThread) {
  std::atomic<int> freed{0};
  std::atomic<bool> executed{false};
  std::thread::id workerId, endId;
  bool executedBeforeEnd = false;
  auto* thread = new TProbeThread(
      [&] {
        workerId = std::this_thread::get_id();
        executed = true;
      },
      freed);
  thread->SetOnTerminate([&] {
    endId = std::this_thread::get_id();
    executedBeforeEnd = executed;
  });
  thread->Start();
  // WaitUntil delivers nothing, so the end stays queued and the object has to be alive still:
  // freed is 0 and one thread counts as live.
  ASSERT_TRUE(test::WaitUntil([&] { return PendingMessageCount() > 0; }));
  EXPECT_EQ(freed, 0); // the end waits for the main thread
  EXPECT_EQ(LiveThreadCount(), 1u);
  // Delivers the queued end here, on the test's thread. The pointer in `thread` dangles
  // afterwards, which is why only the counter is checked.
  WaitForThreads();
  EXPECT_TRUE(executedBeforeEnd);
  EXPECT_EQ(endId, std::this_thread::get_id());
  EXPECT_NE(workerId, std::this_thread::get_id());
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(LiveThreadCount(), 0u);
}

TEST_F(Threads, ExceptionLeavingExecuteIsDroppedAndTheEndStillRuns) {
  std::atomic<int> freed{0};
  int ends = 0;
  // One exception derives from std::exception and the other is a plain int, so a handler for
  // std::exception alone would not pass.
  for (auto raise : std::vector<std::function<void()>>{[] { throw std::runtime_error("failed"); },
                                                       [] { throw 42; }}) {
    auto* thread = new TProbeThread(raise, freed);
    thread->SetOnTerminate([&] { ++ends; });
    thread->Start();
  }
  WaitForThreads();
  EXPECT_EQ(ends, 2);
  EXPECT_EQ(freed, 2);
}

TEST_F(Threads, DiscardedEndFreesTheThreadWithoutItsEvent) {
  std::atomic<int> freed{0};
  bool ended = false;
  auto* thread = new TProbeThread([] {}, freed);
  thread->SetOnTerminate([&] { ended = true; });
  thread->Start();
  ASSERT_TRUE(test::WaitUntil([&] { return PendingMessageCount() > 0; }));
  // Discarding the end frees the object before the call returns, as the checks follow with no
  // further wait.
  ClearMessageQueue();
  EXPECT_FALSE(ended);
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(LiveThreadCount(), 0u);
}

TEST_F(Threads, ThreadNeverStartedIsFreedByItsMaker) {
  std::atomic<int> freed{0};
  // Without Start nothing is posted and no live thread is counted, so a plain delete is the whole
  // cleanup.
  delete new TProbeThread([] {}, freed);
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(LiveThreadCount(), 0u);
}

// The worker's steps (inside its turn, one a ProcessMessages apart) and the
// main thread's steps (one a ProcessMessages apart) alternate and never
// overlap.
TEST_F(Threads, TurnsInterleaveWithTheMainThreadAndNeverOverlap) {
  std::atomic<int> freed{0};
  std::atomic<bool> mainWorking{false};
  std::atomic<bool> overlap{false};
  std::vector<std::string> log; // written by both threads, never at once
  auto* thread = new TProbeThread(
      [&] {
        // Blocks until the main thread grants the turn while it handles messages, and holds the
        // turn until Execute returns.
        TMainThreadTurn turn;
        for (int step = 1; step <= 3; ++step) {
          if (mainWorking) overlap = true;
          log.push_back("w" + std::to_string(step));
          // Called inside a turn, this lets the main thread go on and comes back with the turn
          // granted again, so an "m" falls between w1 and w2.
          ProcessMessages();
        }
      },
      freed);
  thread->Start();
  // Bounded at 200 rounds, so a worker that never ends cannot keep this loop running;
  // WaitForThreads then delivers what is left.
  for (int i = 0; i < 200 && LiveThreadCount() > 0; ++i) {
    mainWorking = true;
    log.push_back("m");
    mainWorking = false;
    ProcessMessages();
    // With nothing queued the worker has not asked yet, and the pause gives it time to.
    if (PendingMessageCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  WaitForThreads();
  EXPECT_FALSE(overlap);
  std::vector<std::string> workerSteps;
  for (size_t i = 0; i < log.size(); ++i) {
    if (log[i] == "m") continue;
    workerSteps.push_back(log[i]);
    if (i > 0) {
      EXPECT_EQ(log[i - 1], "m") << "two worker steps without a main step between";
    }
  }
  EXPECT_EQ(workerSteps, (std::vector<std::string>{"w1", "w2", "w3"}));
}

TEST_F(Threads, TurnOnTheMainThreadDoesNothing) {
  bool delivered = false;
  struct TProbeCall : TMainThreadCall {
    explicit TProbeCall(bool& delivered) : delivered(delivered) {}
    void Run() override { delivered = true; }
    void Drop() override {}
    bool& delivered;
  };
  {
    // The main thread would wait for itself if this asked for a turn. The call posted inside the
    // scope must still be delivered, and outside a worker's turn there is nothing to yield, hence
    // false.
    TMainThreadTurn turn;
    PostMainThreadCall(std::make_unique<TProbeCall>(delivered));
    ProcessMessages();
  }
  EXPECT_TRUE(delivered);
  EXPECT_FALSE(YieldMainThreadTurn());
}

TEST_F(Threads, DiscardedTurnRequestIsGrantedAllTheSame) {
  std::atomic<int> freed{0};
  std::atomic<bool> worked{false};
  auto* thread = new TProbeThread(
      [&] {
        TMainThreadTurn turn;
        worked = true;
      },
      freed);
  thread->Start();
  ASSERT_TRUE(test::WaitUntil([&] { return PendingMessageCount() > 0; }));
  ClearMessageQueue(); // grants the turn while discarding
  // No wait comes before this check, so the clear may not return until the worker has done its
  // work in the turn.
  EXPECT_TRUE(worked);
  WaitForThreads();
  EXPECT_EQ(freed, 1);
}

// A headless service that notes the thread of every call.
class TThreadNotingUI : public THeadlessUserInterface {
public:
  void ShowMessage(const std::string& text) override {
    threads.push_back(std::this_thread::get_id());
    THeadlessUserInterface::ShowMessage(text);
  }
  bool AskYesNo(const std::string& text) override {
    threads.push_back(std::this_thread::get_id());
    return THeadlessUserInterface::AskYesNo(text);
  }
  std::vector<std::thread::id> threads;
};

// Installs a service for one test and restores the default one.
struct TInstalledUI {
  // Hands over a bare pointer: the service must be declared before this object, so that the
  // default is back before the service is destroyed.
  explicit TInstalledUI(TUserInterface& ui) { SetUserInterface(&ui); }
  ~TInstalledUI() { SetUserInterface(nullptr); }
};

// A worker, in a turn or not, that asks the user: the service runs on the
// main thread, and the answer comes back to the worker.
TEST_F(Threads, UserInterfaceAskedFromAWorkerRunsOnTheMainThread) {
  for (bool inTurn : {false, true}) {
    SCOPED_TRACE(inTurn ? "in a turn" : "without a turn");
    TThreadNotingUI ui;
    TInstalledUI installed(ui);
    ui.Answers = {true};
    std::atomic<int> freed{0};
    std::atomic<bool> answer{false};
    auto* thread = new TProbeThread(
        [&] {
          // The optional lets the same body run with and without a turn; once filled, the turn
          // lasts to the end of the lambda.
          std::optional<TMainThreadTurn> turn;
          if (inTurn) turn.emplace();
          UI().ShowMessage("hi");
          answer = UI().AskYesNo("go?");
        },
        freed);
    thread->Start();
    WaitForThreads();
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"hi", "go?"}));
    EXPECT_EQ(ui.threads, (std::vector<std::thread::id>(2, std::this_thread::get_id())));
    EXPECT_TRUE(answer);
  }
}

TEST_F(Threads, ErrorOfWorkOnTheMainThreadIsRaisedOnTheWorker) {
  for (bool inTurn : {false, true}) {
    SCOPED_TRACE(inTurn ? "in a turn" : "without a turn");
    std::atomic<int> freed{0};
    std::string caught;
    std::thread::id ranOn;
    auto* thread = new TProbeThread(
        [&] {
          std::optional<TMainThreadTurn> turn;
          if (inTurn) turn.emplace();
          try {
            // The exception is thrown on the main thread and must be carried over to the worker,
            // where this call raises it again with its text.
            RunOnMainThread([&] {
              ranOn = std::this_thread::get_id();
              throw std::runtime_error("refused");
            });
          } catch (const std::runtime_error& e) {
            caught = e.what();
          }
        },
        freed);
    thread->Start();
    WaitForThreads();
    EXPECT_EQ(caught, "refused");
    EXPECT_EQ(ranOn, std::this_thread::get_id());
  }
}

// A question that the queue discards before the main thread came to it is
// never shown and answers No; the worker goes on.
TEST_F(Threads, QuestionDiscardedWithTheQueueAnswersNo) {
  THeadlessUserInterface ui;
  TInstalledUI installed(ui);
  ui.Answers = {true};
  std::atomic<int> freed{0};
  // -1 means not answered yet. As the service would answer Yes, a 0 can only come from the
  // discarded question.
  std::atomic<int> answer{-1};
  auto* thread = new TProbeThread([&] { answer = UI().AskYesNo("go?") ? 1 : 0; }, freed);
  thread->Start();
  ASSERT_TRUE(test::WaitUntil([&] { return PendingMessageCount() > 0; }));
  ClearMessageQueue();
  // The main thread delivers nothing here, so the clear alone must have released the worker.
  ASSERT_TRUE(test::WaitUntil([&] { return answer >= 0; }));
  EXPECT_EQ(answer, 0);
  EXPECT_TRUE(ui.Shown.empty());
  WaitForThreads();
}

} // namespace
} // namespace kuv
