// Input events: what CreateAll sets and what reaches the receiver through the queue.
#include "drawing/input_events.h"

#include "drawing/tests/world_test_support.h"
#include "model/worlds.h"

namespace kuv {
namespace {

// Outlives the single test, so SetUp empties it.
std::vector<std::string> received;

// Writes each delivered input event as text.
class TEventRecorder : public TOwnerEntity {
  KUV_CLASS(TEventRecorder)
public:
  // Builds one line per event: the message number, a mark for data, then the fields of the first
  // type that fits, and last whether the sender is the expected one.
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    std::string text = std::to_string(message->GetMessage()) + (message->GetData() ? " data" : "");
    if (auto* mouse = As<TNelpaMouseEvent>(message))
      text += " mouse " + std::to_string(mouse->GetShift()) + " " +
              std::to_string(mouse->GetButton()) + " " + std::to_string(mouse->GetX()) + "," +
              std::to_string(mouse->GetY()) + (mouse->GetActiveDevice() ? " active" : "");
    else if (auto* key = As<TNelpaKeyEvent>(message))
      text += " key " + std::to_string(key->GetShift()) + " " + std::to_string(key->GetKey());
    else if (auto* shift = As<TNelpaShiftEvent>(message))
      text += " shift " + std::to_string(shift->GetShift());
    else if (auto* cursor = As<TNelpaCursorEvent>(message))
      text += " cursor " + std::to_string(cursor->GetCursor());
    else if (auto* external = As<TNelpaExternalDeviceEvent>(message))
      text += " external " + std::to_string(external->GetButton()) + " " +
              std::to_string(external->GetX()) + "," + std::to_string(external->GetY());
    text += message->GetSender() == sender ? " from sender" : "";
    received.push_back(text);
    handled = true;
  }
  // Compared by address and not owned; the test must set it before the queue is run.
  TElement* sender = nullptr;
};
KUV_IMPLEMENT_CLASS(TEventRecorder, TOwnerEntity, "tests") {}

class InputEvents : public test::DrawingWorldTest {
protected:
  void SetUp() override {
    DrawingWorldTest::SetUp();
    received.clear();
  }
};

TEST_F(InputEvents, EachEventReachesItsReceiverWithItsFields) {
  auto* tool = new TEventRecorder;
  world->AddElement(tool);
  // Lives on the stack and has to outlast ProcessMessages, since the queued events name it as
  // their sender.
  TOwnerElement window;
  tool->sender = &window;
  // A shift state is a set of bits. Ctrl and left together print as 12, shift alone as 1 and
  // double as 64.
  const TShiftState ctrlLeft = (1u << ssCtrl) | (1u << ssLeft);
  // One coordinate is negative and the other exceeds 65535, so cutting either to 16 bits would
  // show in the text.
  TNelpaMouseEvent::CreateAll(tm_MouseDown, &window, tool, ctrlLeft, mbRight, -5, 70000, true)
      ->Post();
  TNelpaKeyEvent::CreateAll(tm_Keydown, &window, tool, 1u << ssShift, 0x2E)->Post();
  TNelpaShiftEvent::CreateAll(tm_DragEnd, &window, tool, 1u << ssDouble)->Post();
  TNelpaCursorEvent::CreateAll(tm_Cursor, &window, tool, 3)->Post();
  // These coordinates are floating point, which std::to_string prints with six decimals: -7.5e5
  // becomes -750000.000000.
  TNelpaExternalDeviceEvent::CreateAll(tm_ExternalDeviceDown, &window, tool, 2, -7.5e5, -1.25e6)
      ->Post();
  // Until this call the events just wait; they then arrive in the order they were posted.
  ProcessMessages();
  EXPECT_EQ(received, (std::vector<std::string>{
                          "67 mouse 12 1 -5,70000 active from sender",
                          "66 key 1 46 from sender",
                          "75 shift 64 from sender",
                          "78 cursor 3 from sender",
                          "80 external 2 -750000.000000,-1250000.000000 from sender",
                      }));
}

TEST_F(InputEvents, EventToAFreedReceiverIsDropped) {
  auto* tool = new TEventRecorder;
  world->AddElement(tool);
  TNelpaMouseEvent::CreateAll(tm_MouseMove, nullptr, tool, 0, mbLeft, 1, 2, false)->Post();
  // The event is already in the queue when its receiver goes, so delivery has to notice the loss
  // instead of calling a dead object.
  world->FreeElement(tool);
  ProcessMessages();
  EXPECT_TRUE(received.empty());
}

} // namespace
} // namespace kuv
