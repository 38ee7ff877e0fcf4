// Shared set-up of the tool tests: a world whose main tool records every
// message it receives, and an owner that records what reaches it.
#pragma once

#include "model/technologies.h"
#include "model/tests/test_support.h"
#include "model/tools.h"
#include "model/worlds.h"
#include "platform/application.h"

#include <string>
#include <vector>

namespace kuv::test {
// Each test file gets its own copy of these classes.
namespace {

// One delivered message as a handler saw it.
struct TDelivered {
  int32_t number = 0;
  TElement* handler = nullptr;
  TElement* sender = nullptr;
  TElement* receiver = nullptr;
  std::string text;        // text messages
  std::string processName; // progress messages
  int32_t minimum = 0, maximum = 0, progress = 0;
};

inline std::vector<TDelivered>& Delivered() {
  static std::vector<TDelivered> log;
  return log;
}

// The texts of the delivered messages of that number, in order.
inline std::vector<std::string> DeliveredTexts(int32_t number) {
  std::vector<std::string> texts;
  for (const TDelivered& d : Delivered())
    if (d.number == number) texts.push_back(d.text);
  return texts;
}

inline void RecordDelivery(TElement* handler, TNelpaMessage* message) {
  TDelivered d;
  d.number = message->GetMessage();
  d.handler = handler;
  d.sender = message->GetSender();
  d.receiver = message->GetReceiver();
  if (auto* text = As<TNelpaTextMessage>(message)) d.text = text->GetText();
  if (auto* p = As<TProgressMessage>(message)) {
    d.processName = p->FProcessName;
    d.minimum = p->FMinProgress;
    d.maximum = p->FMaxProgress;
    d.progress = p->FProgress;
  }
  Delivered().push_back(d);
}

// The main tool of the test world: records, then handles as a technology.
class TRecordingMainTool : public TTechnology {
  KUV_CLASS(TRecordingMainTool)
public:
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    RecordDelivery(this, message);
    TTechnology::HandleMessage(message, handled);
  }
};

// An owner entity that records what reaches it.
class TRecordingOwner : public TOwnerEntity {
  KUV_CLASS(TRecordingOwner)
public:
  void HandleMessage(TNelpaMessage*& message, bool&) override { RecordDelivery(this, message); }
};

KUV_IMPLEMENT_CLASS(TRecordingMainTool, TTechnology, "tests") {}
KUV_IMPLEMENT_CLASS(TRecordingOwner, TOwnerEntity, "tests") {}

class ToolTest : public ModelTest {
protected:
  void SetUp() override {
    ModelTest::SetUp();
    SetMainThread();
    Delivered().clear();
    world = new TWorld;
    world->AttachToApplication();
    mainTool = new TRecordingMainTool;
    world->SetMainTool(mainTool);
  }
  void TearDown() override {
    ClearMessageQueue();
    delete world;
    Delivered().clear();
    ModelTest::TearDown();
  }
  // The numbers of the messages delivered so far, in order.
  static std::vector<int32_t> Numbers() {
    std::vector<int32_t> n;
    for (const TDelivered& d : Delivered()) n.push_back(d.number);
    return n;
  }

  TWorld* world = nullptr;
  TRecordingMainTool* mainTool = nullptr;
};

} // namespace
} // namespace kuv::test
