// What the tests of the thematic map windows share: a tool that records the messages it gets.
#pragma once

#include "model/messages.h"
#include "model/technologies.h"
#include "model/tools.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kuv {

// Records the number, the data and the sender of every message it is sent, the texts of
// the scripts it is asked to run (as the main tool, 113) and the protocol
// texts (8).
class TThematicMessageSpy : public TTechnology {
  KUV_CLASS(TThematicMessageSpy)
public:
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    if (message) {
      Seen.push_back(message->GetMessage());
      Data.push_back(message->GetData());
      Senders.push_back(message->GetSender());
      if (auto* text = As<TNelpaTextMessage>(message)) {
        if (message->GetMessage() == tm_Run) Scripts.push_back(text->GetText());
        if (message->GetMessage() == tm_AddToProtocol) Texts.push_back(text->GetText());
      }
    }
    TTechnology::HandleMessage(message, handled);
  }
  std::vector<int32_t> Seen;
  std::vector<TElement*> Data;
  std::vector<TElement*> Senders;
  std::vector<std::string> Scripts;
  std::vector<std::string> Texts;
};

} // namespace kuv
