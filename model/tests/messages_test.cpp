// Element messages through the application queue: delivery, owners, freeing, threads.
#include "model/messages.h"

#include "model/technologies.h"
#include "model/tests/test_support.h"
#include "model/worlds.h"
#include "platform/application.h"

#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>

namespace kuv {
namespace {

// A copy of what one handler call was given, taken at that moment so the tests can check it after
// the message is gone. The pointers may name elements freed since, so compare them but do not
// follow them.
struct Delivery {
  int32_t number;
  TElement* handler;
  TElement* receiver;
  TElement* data;
  std::string text;
};

// Shared by the recorders of both fixtures, in the order their handlers ran. Messages empties it
// in SetUp; MessagesWithoutAWorld has no SetUp of its own, so its test empties it itself.
std::vector<Delivery> deliveries;

// A technology (so it can be the main tool) that records what it receives;
// it can consume or fail.
class TRecorder : public TTechnology {
  KUV_CLASS(TRecorder)
public:
  // Reports the message as handled, which ends a walk over owners.
  bool consume = false;
  // Throws after the call is recorded, so a failing recorder still adds an entry to deliveries.
  bool fail = false;
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    // Null unless the message carries text; the entry's text is then left empty.
    auto* text = As<TNelpaTextMessage>(message);
    // Recorded before the throw below, and before anything a derived handler does once this
    // returns: TFreesItsMessage frees the message straight after calling this.
    deliveries.push_back({message->GetMessage(), this, message->GetReceiver(), message->GetData(),
                          text ? text->GetText() : ""});
    if (fail) throw std::runtime_error("handler failed");
    if (consume) handled = true;
  }
};
KUV_IMPLEMENT_CLASS(TRecorder, TTechnology, "tests") {}

// Stands in for message data and shows whether it was freed, by counting live instances. Several
// tests expect exactly zero, so a probe leaked by one test would make later ones in the same run
// fail.
class TProbe : public TOwnerElement {
  KUV_CLASS(TProbe)
public:
  TProbe() { ++alive; }
  ~TProbe() override { --alive; }
  static inline int alive = 0;
};
KUV_IMPLEMENT_CLASS(TProbe, TOwnerElement, "tests") {}

// Gives a test an empty record, an attached world without a main tool, and this thread as the main
// one, which ProcessMessages needs in order to deliver anything.
class Messages : public test::ModelTest {
protected:
  void SetUp() override {
    ModelTest::SetUp();
    SetMainThread();
    deliveries.clear();
    world = new TWorld;
    world->AttachToApplication();
  }
  void TearDown() override {
    // Emptied before the world goes, so that a message left pending by a test is neither delivered
    // while the world is freed nor carried into the next test.
    ClearMessageQueue();
    delete world;
    ModelTest::TearDown();
  }
  // The world holds the recorder, so a test that wants it gone early goes through
  // world->FreeElement and must not use the pointer afterwards.
  TRecorder* addRecorder() {
    auto* r = new TRecorder;
    world->AddElement(r);
    return r;
  }
  TWorld* world = nullptr;
};

TEST_F(Messages, MessageWithoutReceiverReachesTheMainTool) {
  auto* tool = new TRecorder;
  world->SetMainTool(tool);
  TNameElement sender;
  sender.PostMsg(tm_Done, nullptr, nullptr, false);
  sender.PostTextMsg(tm_AddToProtocol, "Hotovo", nullptr);
  // Posting only queues: the handler has not run until ProcessMessages is called.
  EXPECT_TRUE(deliveries.empty());
  ProcessMessages();
  ASSERT_EQ(deliveries.size(), 2u);
  EXPECT_EQ(deliveries[0].number, tm_Done);
  // The message was posted with a null receiver, so the main tool has been filled in as receiver
  // by the time its handler reads it.
  EXPECT_EQ(deliveries[0].receiver, tool);
  EXPECT_EQ(deliveries[1].text, "Hotovo");
}

TEST_F(Messages, WithoutMainToolAMessageWithoutReceiverIsFreedUndelivered) {
  TNameElement sender;
  auto* data = new TProbe;
  auto* m = TNelpaMessage::CreateAll(tm_Done, &sender, nullptr, data, false);
  // The message itself cannot be looked at once it is freed, so its data is the evidence: with
  // this set, the probe goes when the message does.
  m->SetKillData(true);
  m->Post();
  ProcessMessages();
  EXPECT_TRUE(deliveries.empty());
  EXPECT_EQ(TProbe::alive, 0);
  EXPECT_EQ(PendingMessageCount(), 0u);
}

TEST_F(Messages, PostToOwnersPostsOneMessagePerOwnerInOrder) {
  TRecorder* owners[3] = {addRecorder(), addRecorder(), addRecorder()};
  auto* child = new TProbe;
  // One child may have several owners; the order in which they took it is the order the test
  // expects them to be served in.
  for (auto* o : owners) o->AddElement(child);
  child->PostMsgToOwners(tm_Review, child, false);
  ProcessMessages();
  ASSERT_EQ(deliveries.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(deliveries[i].handler, owners[i]);
    EXPECT_EQ(deliveries[i].data, child);
  }
  // With no owners there is nobody to post to, so nothing is queued.
  TProbe lonely;
  lonely.PostMsgToOwners(tm_Review, nullptr, false);
  EXPECT_EQ(PendingMessageCount(), 0u);
}

TEST_F(Messages, PostItKeepsTheNumberForZero) {
  TRecorder* r = addRecorder();
  for (int32_t given : {0, 7}) {
    auto* m = TNelpaMessage::CreateAll(tm_Review, nullptr, r, nullptr, false);
    // Setting this property posts the message as well, which is why there is no call to Post. A
    // number other than zero replaces the message's own: 7 is delivered as 7, while 0 leaves
    // tm_Review in place.
    m->SetPropertyStringByName("PostIt", std::to_string(given));
    ProcessMessages();
    ASSERT_FALSE(deliveries.empty());
    EXPECT_EQ(deliveries.back().number, given ? given : tm_Review);
  }
}

TEST_F(Messages, OnlyTheKillDataPropertyFreesTheData) {
  TEntity keeper;
  auto* kept = new TProbe;
  keeper.AddElement(kept);
  // The last argument is true here and the probe still survives, so that flag does not make the
  // message free its data. With no receiver and no main tool the message is just freed.
  TNelpaMessage::CreateAll(tm_Done, nullptr, nullptr, kept, true)->Post();
  ProcessMessages();
  EXPECT_EQ(TProbe::alive, 1);

  auto* m = TNelpaMessage::CreateAll(tm_Done, nullptr, nullptr, kept, false);
  m->SetPropertyStringByName("KillData", "True");
  m->Post();
  ProcessMessages();
  EXPECT_EQ(TProbe::alive, 0);
  // Freeing the data through the message also takes it out of the entity that held it, so the
  // keeper is not left with a dead child.
  EXPECT_EQ(keeper.GetCount(), 0);
}

TEST_F(Messages, DataFreedBeforeDeliveryIsNotFreedAgain) {
  auto* data = new TProbe;
  auto* m = TNelpaMessage::CreateAll(tm_Done, nullptr, nullptr, data, false);
  m->SetKillData(true);
  m->Post();
  // The message is still pending and set to free this probe. It has to notice that the probe is
  // gone; a second free would run the destructor on dead memory and could take the count below
  // zero.
  delete data;
  ProcessMessages();
  EXPECT_EQ(TProbe::alive, 0);
}

TEST_F(Messages, OwnersHandleMessageStopsAtTheFirstThatHandles) {
  TRecorder* owners[3] = {addRecorder(), addRecorder(), addRecorder()};
  owners[1]->consume = true;
  auto* child = new TProbe;
  for (auto* o : owners) o->AddElement(child);
  TNelpaMessage* m = TNelpaMessage::CreateAll(tm_Review, child, nullptr, nullptr, false);
  bool handled = false;
  // This calls the owners directly, without the queue, so the message stays the test's to delete.
  // The first owner records and lets it pass, the second records and consumes, and the third is
  // not asked: two entries.
  child->OwnersHandleMessage(m, handled);
  EXPECT_TRUE(handled);
  ASSERT_EQ(deliveries.size(), 2u);
  EXPECT_EQ(deliveries[1].handler, owners[1]);

  deliveries.clear();
  handled = false;
  TProbe lonely;
  // An element without owners reports the message as handled although nobody saw it, so a true
  // result does not prove that a handler ran.
  lonely.OwnersHandleMessage(m, handled);
  EXPECT_TRUE(handled);
  EXPECT_TRUE(deliveries.empty());
  delete m;
}

TEST_F(Messages, FailingOwnerIsReportedAndSkipped) {
  TRecorder* owners[2] = {addRecorder(), addRecorder()};
  owners[0]->fail = true;
  auto* child = new TProbe;
  for (auto* o : owners) o->AddElement(child);
  TNelpaMessage* m = TNelpaMessage::CreateAll(tm_Review, child, nullptr, nullptr, false);
  bool handled = false;
  child->OwnersHandleMessage(m, handled);
  // The exception is caught for the one owner that threw, and the walk goes on to the next. Both
  // record, since a recorder notes the call before it throws.
  EXPECT_EQ(deliveries.size(), 2u);
  ASSERT_EQ(ui.Shown.size(), 1u);
  // The text shown for the error is the number of the message, tm_Review, which is 34.
  EXPECT_EQ(ui.Shown[0].text, "34");
  EXPECT_EQ(ui.Shown[0].kind, TShownText::Error);
  delete m;
}

TEST_F(Messages, ReceiverFreedAfterPostingIsNotCalled) {
  TRecorder* r = addRecorder();
  auto* data = new TProbe;
  r->AddElement(data);
  TNelpaMessage* m = TNelpaMessage::CreateAll(tm_Review, nullptr, r, data, false);
  // Both things the message names, its receiver and the data it is to free, are gone before it is
  // taken from the queue. It must neither call the one nor free the other again.
  m->SetKillData(true);
  m->Post();
  world->FreeElement(r); // frees the data too
  ProcessMessages();
  EXPECT_TRUE(deliveries.empty());
  EXPECT_EQ(TProbe::alive, 0);
}

// An element that posts to itself is named by its handle: a message left
// by one that was freed reaches nobody, even when the next element is made
// at the same address and posts the same way.
TEST_F(Messages, SelfAddressedMessagesFollowTheElementNotItsAddress) {
  // Several rounds make it likelier that the new recorder gets the address of the freed one. The
  // expectations hold whether or not that happens.
  for (int round = 0; round < 3; ++round) {
    TRecorder* gone = addRecorder();
    gone->PostMsg(tm_Review, gone, gone, false);
    // Leaves the tm_Review message pending with its receiver and data both gone, so only tm_Show
    // may arrive.
    world->FreeElement(gone);
    TRecorder* made = addRecorder();
    made->PostMsg(tm_Show, made, made, false);
    ProcessMessages();
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].number, tm_Show);
    EXPECT_EQ(deliveries[0].handler, made);
    EXPECT_EQ(deliveries[0].receiver, made);
    EXPECT_EQ(deliveries[0].data, made);
    deliveries.clear();
    world->FreeElement(made);
  }
}

// Receivers are found again for each message: one freed by an earlier
// handler of the same delivery is not called, however recently it was.
TEST_F(Messages, ReceiverFreedByAnEarlierHandlerIsNotCalled) {
  class TFreer : public TRecorder {
  public:
    TElement* victim = nullptr;
    void HandleMessage(TNelpaMessage*& message, bool& handled) override {
      TRecorder::HandleMessage(message, handled);
      // The victim is cleared before it is freed, so a later message to this handler finds nothing
      // left to free.
      if (victim) world()->FreeElement(std::exchange(victim, nullptr));
    }
    // A class local to the test body has no fixture object to reach the world through. The cast
    // holds because this element is added to the world and to nothing else.
    TWorld* world() { return static_cast<TWorld*>(GetOwnerEntity(0)); }
  };
  std::vector<TRecorder*> others;
  for (int i = 0; i < 6; ++i) others.push_back(addRecorder());
  auto* freer = new TFreer;
  world->AddElement(freer);
  TRecorder* doomed = others[2];
  // Queues 0 to 5, then 10 to 15 followed by 99, then 20 to 25. Handling 99 frees others[2], so 2
  // and 12 have already arrived by then and 22 is the only number missing from the expected order.
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 6; ++i) others[i]->PostMsg(round * 10 + i, others[i], nullptr, false);
    if (round == 1) freer->PostMsg(99, freer, nullptr, false);
  }
  freer->victim = doomed;
  ProcessMessages();
  std::vector<int32_t> order;
  for (auto& d : deliveries) order.push_back(d.number);
  EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 10, 11, 12, 13, 14, 15, 99, 20, 21, 23,
                                         24, 25}));
  // Compares addresses only, since one of the recorders has been freed by now.
  for (auto& d : deliveries) EXPECT_EQ(d.receiver, d.handler);
}

TEST_F(Messages, FailingHandlerDoesNotStopTheQueue) {
  TRecorder* failing = addRecorder();
  failing->fail = true;
  TRecorder* fine = addRecorder();
  auto* data = new TProbe;
  auto* m = TNelpaMessage::CreateAll(tm_Review, nullptr, failing, data, false);
  m->SetKillData(true); // freeing the message frees this
  m->Post();
  fine->PostMsg(tm_Done, fine, nullptr, false);
  ProcessMessages();
  // The failing recorder's entry comes first, as it was noted before the throw; the second shows
  // that the queue went on. The probe count then shows that the message whose handler threw was
  // freed along with its data.
  ASSERT_EQ(deliveries.size(), 2u);
  EXPECT_EQ(deliveries[1].handler, fine);
  EXPECT_EQ(TProbe::alive, 0);
}

TEST_F(Messages, EnvelopePassesMessagesToItsOwner) {
  TRecorder* owner = addRecorder();
  auto* envelope = new TEnvelopeEntity;
  owner->AddElement(envelope);
  envelope->PostMsg(tm_Resize, envelope, nullptr, false);
  ProcessMessages();
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].handler, owner);
  // The message was addressed to the envelope, yet the owner's handler sees itself as the
  // receiver, so passing it on also changes the receiver.
  EXPECT_EQ(deliveries[0].receiver, owner);
}

TEST_F(Messages, EnvelopeWhoseOwnerWasFreedPassesNothingOn) {
  auto* owner = new TRecorder;
  world->AddElement(owner);
  TEnvelopeEntity envelope;
  owner->AddElement(&envelope);
  // Lets go of the envelope without freeing it. It lives on the stack, so it must not be among the
  // owner's children when the owner is freed.
  owner->RemoveElement(&envelope); // the envelope still names it
  world->FreeElement(owner);
  // The owner the envelope still names must read as gone, both in this lookup and when the
  // envelope tries to pass the message on below.
  EXPECT_EQ(envelope.FindOwnerClass(&TRecorder::StaticClass()), nullptr);
  envelope.PostMsg(tm_Resize, &envelope, nullptr, false);
  ProcessMessages();
  EXPECT_TRUE(deliveries.empty());
}

TEST_F(Messages, SendDeliversAtOnce) {
  TRecorder* r = addRecorder();
  r->SendMsg(tm_Review, r, nullptr, false);
  EXPECT_EQ(deliveries.size(), 1u);
  // Sending runs the handler before the call returns and leaves nothing in the queue.
  EXPECT_EQ(PendingMessageCount(), 0u);
}

TEST_F(Messages, ProcessMessagesDeliversOnlyWhatWasPendingAtTheCall) {
  // A handler that posts again and pumps inside its own delivery.
  class TPumper : public TRecorder {
  public:
    void HandleMessage(TNelpaMessage*& message, bool& handled) override {
      TRecorder::HandleMessage(message, handled);
      // Only message 1 posts and pumps, so the nested deliveries of 2 and 3 do not start further
      // rounds.
      if (message->GetMessage() == 1) {
        PostMsg(3, this, nullptr, false);
        ProcessMessages(); // delivers 2 and 3
        PostMsg(4, this, nullptr, false);
      }
    }
  };
  auto* p = new TPumper;
  world->AddElement(p);
  p->PostMsg(1, p, nullptr, false);
  p->PostMsg(2, p, nullptr, false);
  ProcessMessages();
  std::vector<int32_t> order;
  for (auto& d : deliveries) order.push_back(d.number);
  // The outer call starts with 1 and 2 pending. While 1 is handled, the inner call takes 2 and 3,
  // and 4 is posted after that. The outer call must then stop, as 4 was not pending when it began.
  // A plain count of two would go wrong here: with 2 already taken, the outer call would deliver 4
  // in its place.
  EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 3}));
  ProcessMessages();
  EXPECT_EQ(deliveries.back().number, 4);
}

TEST_F(Messages, MessagesFromAnotherThreadArriveOnTheMainThreadInOrder) {
  TRecorder* r = addRecorder();
  std::thread::id handlerThread;
  std::thread worker([r] {
    for (int i = 0; i < 100; ++i) r->PostMsg(i, r, nullptr, false);
    ProcessMessages(); // not the main thread: delivers nothing
  });
  // Once the worker has ended, its posts are all queued and its own pump has returned, so the
  // empty record below shows that the pump delivered nothing.
  worker.join();
  EXPECT_TRUE(deliveries.empty());
  ProcessMessages();
  ASSERT_EQ(deliveries.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(deliveries[i].number, i);
}

TEST_F(Messages, MessageLoopRunsUntilTerminated) {
  class TQuitter : public TRecorder {
  public:
    void HandleMessage(TNelpaMessage*& message, bool& handled) override {
      TRecorder::HandleMessage(message, handled);
      if (message->GetMessage() == tm_QuitTask) Terminate();
    }
  };
  auto* q = new TQuitter;
  world->AddElement(q);
  // A termination left over from earlier would end the loop before the messages were handled. The
  // second reset, after the loop, keeps this test's own Terminate from reaching later tests.
  ResetTerminated();
  // Posts from another thread, so the messages may arrive before the loop starts or while it is
  // already running; the loop has to cope with both.
  std::thread poster([q] {
    q->PostMsg(tm_Done, q, nullptr, false);
    q->PostMsg(tm_QuitTask, q, nullptr, false);
  });
  RunMessageLoop();
  poster.join();
  ResetTerminated();
  ASSERT_EQ(deliveries.size(), 2u);
  EXPECT_EQ(deliveries[1].number, tm_QuitTask);
}

TEST_F(Messages, UndeliveredMessagesAreFreedWithTheQueue) {
  auto* data = new TProbe;
  auto* m = TNelpaMessage::CreateAll(tm_Done, nullptr, nullptr, data, false);
  m->SetKillData(true);
  m->Post();
  ClearMessageQueue();
  // Clearing the queue frees an unheld message, and its data with it when kill data is set, just
  // as delivery would.
  EXPECT_EQ(TProbe::alive, 0);
}

TEST_F(Messages, MessagePropertiesReadTheirElements) {
  TRecorder* r = addRecorder();
  auto* m = TNelpaMessage::CreateAll(tm_Review, r, r, nullptr, false);
  EXPECT_EQ(m->GetPropertyStringByName("Receiver"), ObjectToText(r));
  EXPECT_EQ(m->GetPropertyStringByName("Message"), "34");
  EXPECT_EQ(m->GetPropertyStringByName("KillData"), "False");
  EXPECT_GT(m->GetTime(), 40000.0);
  // This message was neither posted nor given to a holder, so nothing else will free it.
  delete m;
}

// --- who frees a message --------------------------------------------------------------------

// A message that an entity holds is delivered and stays the entity's child.
// A delivered message is freed whether or not something kept its handle;
// a kept reference reads nil afterwards.
TEST_F(Messages, DeliveredMessageIsFreedAndItsKeptReferenceReadsNil) {
  TRecorder* r = addRecorder();
  for (const bool keepHandle : {false, true}) {
    SCOPED_TRACE(keepHandle ? "handle kept" : "no handle");
    deliveries.clear();
    const int before = TProbe::alive;
    auto* data = new TProbe;
    auto* m = TNelpaMessage::CreateAll(tm_Review, nullptr, r, data, false);
    m->SetKillData(keepHandle); // both ways of ending: with and without data to free
    // Stays empty in the first pass, so the nil check below says something only in the second,
    // where the reference did name the message.
    TElementRef<TNelpaMessage> kept;
    if (keepHandle) kept = m;
    m->Post();
    ProcessMessages();
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(kept.Get(), nullptr);
    // Kill data follows keepHandle. With it the new probe goes with the message and the count is
    // back at its old value; without it the probe remains, one more than before, and is deleted
    // here.
    EXPECT_EQ(TProbe::alive, keepHandle ? before : before + 1);
    if (!keepHandle) delete data;
  }
}

TEST_F(Messages, HeldMessageIsDeliveredAndStaysWithItsHolder) {
  TRecorder* r = addRecorder();
  TEntity holder;
  auto* m = TNelpaMessage::CreateAll(tm_Review, nullptr, r, nullptr, false);
  holder.AddElement(m);
  // Gives the message number 5 and posts it. The new number stays with the message after delivery,
  // as the holder's copy shows below.
  m->SetPropertyStringByName("PostIt", "5");
  ProcessMessages();
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].number, 5);
  ASSERT_EQ(holder.GetCount(), 1);
  EXPECT_EQ(m->GetPropertyStringByName("Message"), "5");
  holder.FreeElement(m);
}

// Holders, the kill-data setting and the message's progress are kept
// together: none of them disturbs the others, whatever the mix.
TEST_F(Messages, HoldersAndKillDataKeepApartThroughDelivery) {
  // One mix to try: how many entities hold the message, and whether it frees its data.
  struct Case {
    int holders;
    bool killData;
  };
  for (Case c : {Case{0, false}, Case{0, true}, Case{1, false}, Case{1, true}, Case{3, false},
                 Case{3, true}}) {
    SCOPED_TRACE(testing::Message() << c.holders << " holders, kill data " << c.killData);
    deliveries.clear();
    TRecorder* r = addRecorder();
    auto* data = new TProbe;
    // Taken after the probe is made, so it includes it: freeing the data shows as one less.
    const int aliveBefore = TProbe::alive;
    std::vector<std::unique_ptr<TEntity>> holders;
    auto* m = TNelpaMessage::CreateAll(tm_Review, nullptr, r, data, false);
    // Lets the test ask whether the message still exists; the plain pointer cannot tell.
    TElementRef<TNelpaMessage> kept(m);
    for (int i = 0; i < c.holders; ++i) {
      holders.push_back(std::make_unique<TEntity>());
      holders.back()->AddElement(m);
    }
    m->SetKillData(c.killData);
    EXPECT_EQ(m->GetKillData(), c.killData);
    EXPECT_EQ(m->Held(), c.holders > 0);
    m->Post();
    m->Post(); // posted once only
    ProcessMessages();
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].data, data);
    if (c.holders == 0) {
      EXPECT_EQ(kept.Get(), nullptr); // freed after its delivery
      EXPECT_EQ(TProbe::alive, aliveBefore - (c.killData ? 1 : 0));
    } else {
      ASSERT_EQ(kept.Get(), m); // its holders' to free
      EXPECT_TRUE(m->Held());
      EXPECT_EQ(m->GetKillData(), c.killData);
      // Delivery alone does not free the data of a held message, even with kill data set. The data
      // goes when the message does, at the last holder's FreeElement below.
      EXPECT_EQ(TProbe::alive, aliveBefore);
      // Letting go of all but one holder leaves it held.
      for (int i = 1; i < c.holders; ++i) holders[i]->RemoveElement(m);
      EXPECT_TRUE(m->Held());
      EXPECT_EQ(m->GetKillData(), c.killData);
      m->Post(); // delivered already: not again
      ProcessMessages();
      EXPECT_EQ(deliveries.size(), 1u);
      holders[0]->FreeElement(m);
      EXPECT_EQ(TProbe::alive, aliveBefore - (c.killData ? 1 : 0));
    }
    // With kill data the probe has already gone with the message, so only the other cases have it
    // left to free.
    if (!c.killData) DestroyElement(data);
    world->FreeElement(r);
  }
}

TEST_F(Messages, SendItOfAHeldMessageLeavesItWithItsHolder) {
  TRecorder* r = addRecorder();
  TEntity holder;
  auto* m = TNelpaMessage::CreateAll(tm_Review, nullptr, r, nullptr, false);
  holder.AddElement(m);
  // Unlike PostIt, this property delivers before the assignment returns, so the entry is there
  // without a call to ProcessMessages. The number 6 replaces tm_Review in the message itself too.
  m->SetPropertyStringByName("SendIt", "6");
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].number, 6);
  EXPECT_EQ(m->GetMessage(), 6);
  EXPECT_EQ(holder.GetCount(), 1);
}

// Posting or sending a message again, before or after its delivery, does
// not deliver it again.
TEST_F(Messages, MessageIsDeliveredAtMostOnce) {
  TRecorder* r = addRecorder();
  auto* unheld = TNelpaMessage::CreateAll(tm_Review, nullptr, r, nullptr, false);
  // After ProcessMessages this message is freed, as nobody holds it, so it is posted twice
  // beforehand and not touched again.
  unheld->Post();
  unheld->Post();
  ProcessMessages();
  EXPECT_EQ(deliveries.size(), 1u);

  deliveries.clear();
  TEntity holder;
  auto* held = TNelpaMessage::CreateAll(tm_Review, nullptr, r, nullptr, false);
  holder.AddElement(held);
  held->Post();
  held->Post();
  ProcessMessages();
  // Using the message after its delivery is possible only because the holder kept it. Neither the
  // queued way nor the direct one delivers it a second time.
  held->Post();
  held->Send();
  ProcessMessages();
  EXPECT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(holder.GetCount(), 1);
}

TEST_F(Messages, HeldMessageFreedBeforeDeliveryIsNotDelivered) {
  TRecorder* r = addRecorder();
  TEntity holder;
  auto* m = TNelpaMessage::CreateAll(tm_Review, nullptr, r, nullptr, false);
  holder.AddElement(m);
  m->Post();
  // Queued behind the message about to be freed, to show that the gap it leaves does not hold up
  // the next one.
  r->PostMsg(tm_Done, r, nullptr, false);
  holder.FreeElement(m);
  ProcessMessages();
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].number, tm_Done);
  EXPECT_EQ(PendingMessageCount(), 0u);
}

// The holder frees the message inside its own delivery: the dispatcher
// does not free it again, and the handler sees it gone.
TEST_F(Messages, HeldMessageFreedDuringItsDeliveryIsFreedOnce) {
  class TFreesItsMessage : public TRecorder {
  public:
    TEntity* holder = nullptr;
    bool sawNil = false;
    void HandleMessage(TNelpaMessage*& message, bool& handled) override {
      // The base class must run first, since it reads the message that the next line frees.
      TRecorder::HandleMessage(message, handled);
      holder->FreeElement(message);
      // The parameter is a reference to the caller's pointer, so the caller finds it null as well.
      sawNil = message == nullptr;
    }
  };
  auto* r = new TFreesItsMessage;
  world->AddElement(r);
  TEntity holder;
  r->holder = &holder;
  auto* m = TNelpaMessage::CreateAll(tm_Review, nullptr, r, nullptr, false);
  holder.AddElement(m);
  m->Post();
  ProcessMessages();
  EXPECT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(holder.GetCount(), 0);
  EXPECT_TRUE(r->sawNil);
}

TEST_F(Messages, HeldMessageLeftInTheQueueStaysWithItsHolder) {
  TEntity holder;
  auto* m = TNelpaMessage::CreateAll(tm_Review, nullptr, nullptr, nullptr, false);
  holder.AddElement(m);
  m->Post();
  // Takes the held message out of the queue without freeing it or delivering it; the holder still
  // has it, with its number unchanged.
  ClearMessageQueue();
  ASSERT_EQ(holder.GetCount(), 1);
  EXPECT_EQ(m->GetMessage(), tm_Review);
}

// An entity being freed pumps messages (more than 200 children); a pending
// message that would free it as its data must not reach it.
TEST_F(Messages, EntityBeingFreedIsNotFreedAgainByAMessage) {
  // One way of freeing the entity. The lambdas capture nothing, so they convert to the plain
  // function pointer and get what they need as arguments.
  struct Case {
    const char* name;
    bool inMiddle; // held by an entity between it and the world
    void (*free)(TWorld* world, TEntity* holder, TEntity* entity);
  };
  const Case cases[] = {
      {"delete", false, [](TWorld*, TEntity*, TEntity* entity) { delete entity; }},
      {"FreeElement", false,
       [](TWorld* world, TEntity*, TEntity* entity) { world->FreeElement(entity); }},
      {"FreeAll of its holder", true,
       [](TWorld* world, TEntity* holder, TEntity*) { world->FreeElement(holder); }},
  };
  for (const Case& c : cases) {
    auto* entity = new TOwnerEntity;
    TEntity* holder = world;
    if (c.inMiddle) {
      holder = new TOwnerEntity;
      world->AddElement(holder);
    }
    holder->AddElement(entity);
    // One more than the 200 children above which freeing an entity pumps messages.
    for (int i = 0; i < 201; ++i) entity->AddElement(new TProbe);
    auto* m = TNelpaMessage::CreateAll(tm_Done, nullptr, nullptr, entity, false);
    // With no receiver and no main tool the message is freed as soon as it is pumped, and it would
    // free the entity with it while the entity's own freeing is still running.
    m->SetKillData(true);
    m->Post();
    c.free(world, holder, entity);
    EXPECT_EQ(TProbe::alive, 0) << c.name;
    // The loop does not call ProcessMessages, so an empty queue shows that the message was dealt
    // with during the freeing itself.
    EXPECT_EQ(PendingMessageCount(), 0u) << c.name;
  }
}

// A program without a world (a batch run, a converter) still has its element
// messages delivered to their receivers, before any world comes and after one
// goes: a divided line's owners follow it whether or not a world is there.
// Only the main tool, which is the world's, is missing: a message without a
// receiver is freed undelivered.
class MessagesWithoutAWorld : public test::ModelTest {
protected:
  void TearDown() override {
    ClearMessageQueue();
    ModelTest::TearDown();
  }
};

TEST_F(MessagesWithoutAWorld, ReachTheirReceivers) {
  SetMainThread();
  deliveries.clear();
  for (bool afterAWorld : {false, true}) {
    SCOPED_TRACE(afterAWorld ? "after a world" : "no world yet");
    if (afterAWorld) {
      auto* world = new TWorld;
      world->AttachToApplication();
      // Leaves the application without a world again, which has to behave like never having had
      // one.
      delete world;
    }
    deliveries.clear();
    TOwnerEntity holder;
    auto* receiver = new TRecorder;
    holder.AddElement(receiver);
    auto* data = new TProbe;
    receiver->PostMsg(tm_DivideGeometry, receiver, data, false);
    auto* orphan = TNelpaMessage::CreateAll(tm_Done, receiver, nullptr, new TProbe, false);
    orphan->SetKillData(true);
    orphan->Post();
    // Overtakes the two messages already queued, so tm_Review is the first entry and
    // tm_DivideGeometry the second.
    receiver->SendMsg(tm_Review, receiver, nullptr, false);
    ASSERT_EQ(deliveries.size(), 1u); // the sent one, at once
    ProcessMessages();
    ASSERT_EQ(deliveries.size(), 2u);
    EXPECT_EQ(deliveries[0].number, tm_Review);
    EXPECT_EQ(deliveries[1].number, tm_DivideGeometry);
    EXPECT_EQ(deliveries[1].receiver, receiver);
    EXPECT_EQ(deliveries[1].data, data);
    EXPECT_EQ(TProbe::alive, 1); // the orphan's data went with it
    EXPECT_EQ(PendingMessageCount(), 0u);
    // Its message was posted without kill data, so the probe outlives the delivery and is the
    // test's to free; otherwise the next pass would count two.
    delete data;
  }
}

} // namespace
} // namespace kuv
