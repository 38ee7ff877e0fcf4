// The queue of posted messages: order, nested delivery, clearing, waking the loop.
#include "platform/application.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace kuv {
namespace {

constexpr uint32_t kTestMessage = 0x8000 + 7;

// Records what the hook delivers and what the queue discards; a test may
// give the hook something to do at one message number.
class Queue : public ::testing::Test {
protected:
  void SetUp() override {
    SetMainThread();
    ClearMessageQueue();
    SetMessageHook([this](TWinMessage& m, bool& handled) {
      delivered.push_back(m.LParam);
      handled = true;
      if (m.LParam == actAt && action) action();
    });
    SetMessageDiscard([this](const TWinMessage& m) { discarded.push_back(m.LParam); });
  }
  void TearDown() override {
    ClearMessageQueue();
    SetMessageHook(nullptr);
    SetDefaultMessageHook(nullptr);
    SetMessageDiscard(nullptr);
  }
  static void post(intptr_t number) { PostAppMessage(TWinMessage{kTestMessage, 0, number}); }
  static void postRange(intptr_t from, intptr_t to) {
    for (intptr_t i = from; i < to; ++i) post(i);
  }
  static std::vector<intptr_t> range(intptr_t from, intptr_t to) {
    std::vector<intptr_t> r;
    for (intptr_t i = from; i < to; ++i) r.push_back(i);
    return r;
  }

  std::vector<intptr_t> delivered;
  std::vector<intptr_t> discarded;
  intptr_t actAt = -1;
  std::function<void()> action;
};

// Which thread is the main one is asked at every script line, and may be
// changed by any thread: each thread sees the change at once, and only the
// main thread delivers.
TEST_F(Queue, MainThreadSetElsewhereIsSeenAtOnce) {
  ASSERT_TRUE(IsMainThread());
  bool otherSawItselfMain = false;
  std::thread([&] {
    EXPECT_FALSE(IsMainThread());
    SetMainThread();
    otherSawItselfMain = IsMainThread();
  }).join();
  EXPECT_TRUE(otherSawItselfMain);
  EXPECT_FALSE(IsMainThread());
  post(1);
  ProcessMessages();
  EXPECT_TRUE(delivered.empty());
  SetMainThread();
  EXPECT_TRUE(IsMainThread());
  ProcessMessages();
  EXPECT_EQ(delivered, range(1, 2));
}

TEST_F(Queue, ManyMessagesArriveInPostingOrder) {
  postRange(0, 5000);
  EXPECT_EQ(PendingMessageCount(), 5000u);
  ProcessMessages();
  EXPECT_EQ(delivered, range(0, 5000));
  EXPECT_EQ(PendingMessageCount(), 0u);
  postRange(5000, 5100); // the queue's storage is used again
  ProcessMessages();
  EXPECT_EQ(delivered, range(0, 5100));
}

// A handler pumps the queue at various places, also where the queue's
// storage blocks meet: the nested call goes on where the outer one was and
// delivers what was posted before it, and the outer call stops at what was
// pending when it began.
TEST_F(Queue, NestedCallGoesOnWhereTheOuterOneWas) {
  for (intptr_t at : {0, 1, 338, 339, 340, 341, 679, 680, 999}) {
    SCOPED_TRACE(at);
    delivered.clear();
    actAt = at;
    action = [] {
      post(2000); // before the nested call: delivered by it
      ProcessMessages();
      post(3000); // after it: waits for the next call
    };
    postRange(0, 1000);
    ProcessMessages();
    std::vector<intptr_t> expected = range(0, 1000);
    expected.push_back(2000);
    EXPECT_EQ(delivered, expected);
    EXPECT_EQ(PendingMessageCount(), 1u);
    ProcessMessages();
    EXPECT_EQ(delivered.back(), 3000);
    EXPECT_EQ(PendingMessageCount(), 0u);
  }
}

TEST_F(Queue, ClearInsideDeliveryDiscardsTheRestOnce) {
  actAt = 400;
  action = [] { ClearMessageQueue(); };
  postRange(0, 1000);
  ProcessMessages();
  EXPECT_EQ(delivered, range(0, 401));
  EXPECT_EQ(discarded, range(401, 1000));
  EXPECT_EQ(PendingMessageCount(), 0u);
  post(5);
  ProcessMessages();
  EXPECT_EQ(delivered.back(), 5);
  EXPECT_EQ(discarded.size(), 599u);
}

TEST_F(Queue, UnhandledMessagesAreDiscarded) {
  SetMessageHook([this](TWinMessage& m, bool& handled) {
    delivered.push_back(m.LParam);
    handled = m.LParam % 2 == 0;
  });
  postRange(0, 4);
  ProcessMessages();
  EXPECT_EQ(delivered, range(0, 4));
  EXPECT_EQ(discarded, (std::vector<intptr_t>{1, 3}));
}

// The default hook takes the messages while no hook is set, and only then.
TEST_F(Queue, DefaultHookStandsInWhileNoHookIsSet) {
  std::vector<intptr_t> byDefault;
  SetDefaultMessageHook([&](TWinMessage& m, bool& handled) {
    byDefault.push_back(m.LParam);
    handled = m.LParam != 2;
  });
  post(0);
  ProcessMessages();
  SetMessageHook(nullptr);
  postRange(1, 3);
  ProcessMessages();
  EXPECT_EQ(delivered, range(0, 1));
  EXPECT_EQ(byDefault, range(1, 3));
  EXPECT_EQ(discarded, (std::vector<intptr_t>{2}));
}

TEST_F(Queue, MessagesPostedWhileTheMainThreadDeliversKeepTheirOrder) {
  std::thread poster([] { postRange(0, 20000); });
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (delivered.size() < 20000 && std::chrono::steady_clock::now() < deadline) {
    ProcessMessages();
    std::this_thread::yield();
  }
  poster.join();
  EXPECT_EQ(delivered, range(0, 20000));
}

// The loop sleeps while the queue is empty; a message posted later wakes it.
TEST_F(Queue, PostWakesTheSleepingLoop) {
  ResetTerminated();
  actAt = 2;
  action = [] { Terminate(); };
  std::thread poster([] {
    for (intptr_t i = 0; i < 3; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      post(i);
    }
  });
  RunMessageLoop();
  poster.join();
  ResetTerminated();
  EXPECT_EQ(delivered, range(0, 3));
}

// Posters race the loop as it goes to sleep and wakes, over and over: no
// wakeup is lost (each message arrives long before a stand-by Terminate
// would end the loop), and a Terminate from another thread ends the loop.
TEST_F(Queue, RacingPostersNeverLeaveTheLoopAsleep) {
  ResetTerminated();
  constexpr int kPosters = 3;
  constexpr intptr_t kEach = 300;
  std::atomic<int> arrived{0};
  SetMessageHook([&](TWinMessage&, bool& handled) {
    handled = true;
    arrived.fetch_add(1);
  });
  std::vector<std::thread> posters;
  for (int p = 0; p < kPosters; ++p)
    posters.emplace_back([p] {
      for (intptr_t i = 0; i < kEach; ++i) {
        post(i);
        // Now and then long enough for the loop to fall asleep.
        if ((i + p) % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
    });
  std::atomic<bool> standByFired{false};
  std::thread ender([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (arrived.load() < kPosters * kEach && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    standByFired = arrived.load() < kPosters * kEach;
    Terminate();
  });
  RunMessageLoop();
  for (auto& t : posters) t.join();
  ender.join();
  ResetTerminated();
  EXPECT_FALSE(standByFired.load());
  EXPECT_EQ(arrived.load(), kPosters * kEach);
}

std::atomic<int> pumped{0};

TEST_F(Queue, ProcessMessagesRunsTheEventPumpAFewMillisecondsApartOnTheMainThread) {
  pumped = 0;
  SetEventPump([] { ++pumped; });
  for (int i = 0; i < 200; ++i) ProcessMessages();
  // The first call runs it; the rest within a few milliseconds mostly do not.
  EXPECT_GE(pumped.load(), 1);
  EXPECT_LT(pumped.load(), 100);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const int before = pumped.load();
  std::thread([] { ProcessMessages(); }).join();
  EXPECT_EQ(pumped.load(), before); // not on other threads
  ProcessMessages();
  EXPECT_EQ(pumped.load(), before + 1);
  // Messages are delivered with the pump as without it.
  post(5);
  ProcessMessages();
  EXPECT_EQ(delivered, std::vector<intptr_t>{5});
  const int last = pumped.load();
  SetEventPump(nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ProcessMessages();
  EXPECT_EQ(pumped.load(), last);
}

} // namespace
} // namespace kuv
