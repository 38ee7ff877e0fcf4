// An owner that records the external-device messages (number 80) reaching it.
#pragma once

#include "drawing/input_events.h"
#include "model/tests/tool_test_support.h"

#include <vector>

namespace kuv::test {
// Each test file gets its own copy of these.
namespace {

struct TDeviceMessage {
  TElement* receiver;
  int32_t button;
  double x, y;
};

inline std::vector<TDeviceMessage>& DeviceMessages() {
  static std::vector<TDeviceMessage> messages;
  return messages;
}

class TDeviceOwner : public TOwnerEntity {
  KUV_CLASS(TDeviceOwner)
public:
  void HandleMessage(TNelpaMessage*& message, bool&) override {
    if (auto* event = As<TNelpaExternalDeviceEvent>(message))
      DeviceMessages().push_back({this, event->GetButton(), event->GetX(), event->GetY()});
    else
      RecordDelivery(this, message);
  }
};
KUV_IMPLEMENT_CLASS(TDeviceOwner, TOwnerEntity, "tests") {}

} // namespace
} // namespace kuv::test
