// The short forms of the confirm box with the buttons "&Ano", "&Storno" and "&Ne".
#include "shell/ask_confirm.h"

#include "platform/ui_service.h"

namespace kuv {

bool AskConfirm(const std::string& text) { return UI().AskConfirm("?", text) == crAno; }

int AskConfirmWithCaption(const std::string& caption, const std::string& text) {
  return UI().AskConfirm(caption, text);
}

} // namespace kuv
