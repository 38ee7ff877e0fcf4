// The protocol of texts that the main tool collects from message 8.
#pragma once

#include "model/elements.h"

#include <string>
#include <vector>

namespace kuv {

// The lines of the protocol, in the order they came. The main tool creates
// it on the first protocol text and frees it when the main tool goes; freed
// earlier (a script may free it), it posts message 3 (Done) with no receiver
// so that the main tool forgets it, and the next text starts a new one.
class TTextProtocol : public TOwnerElement {
  KUV_CLASS(TTextProtocol)
public:
  ~TTextProtocol() override;

  // Appends the text to the pending line.
  void WriteText(const std::string& text);
  // Appends the text to the pending line and ends it.
  void WriteLnText(const std::string& text);
  void Clear();

  // The finished lines.
  const std::vector<std::string>& Lines() const { return FLines; }
  // The pending (unfinished) line.
  const std::string& PendingLine() const { return FPending; }

private:
  std::vector<std::string> FLines;
  std::string FPending;
};

} // namespace kuv
