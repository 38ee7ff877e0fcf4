// What the tests of the thematic map windows share: a tool that records the messages it gets.
#pragma once

#include "model/messages.h"
#include "model/tools.h"

#include <cstdint>
#include <vector>

namespace kuv {

// Records the number and the data of every message it is sent.
class TThematicMessageSpy : public TTool {
  KUV_CLASS(TThematicMessageSpy)
public:
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    if (message) {
      Seen.push_back(message->GetMessage());
      Data.push_back(message->GetData());
    }
    TTool::HandleMessage(message, handled);
  }
  std::vector<int32_t> Seen;
  std::vector<TElement*> Data;
};

} // namespace kuv
