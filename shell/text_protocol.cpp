// The protocol of texts that the main tool collects from message 8.
#include "shell/text_protocol.h"

#include "model/messages.h"

namespace kuv {

KUV_IMPLEMENT_CLASS(TTextProtocol, TOwnerElement, "T_maintl") {}

TTextProtocol::~TTextProtocol() {
  try {
    PostMsg(tm_Done, nullptr, nullptr, false);
  } catch (...) {
  }
}

void TTextProtocol::WriteText(const std::string& text) { FPending += text; }

void TTextProtocol::WriteLnText(const std::string& text) {
  FLines.push_back(FPending + text);
  FPending.clear();
}

void TTextProtocol::Clear() {
  FLines.clear();
  FPending.clear();
}

} // namespace kuv
