// The short forms of the confirm box with the buttons "&Ano", "&Storno" and "&Ne".
#include "shell/ask_confirm.h"

#include "platform/threads.h"
#include "platform/ui_service.h"
#include "shell/project_dialogs.h"

namespace kuv {

namespace {

int runConfirmDialog(const std::string& caption, const std::string& text) {
  auto* dialog = new TNelpaConfirmDialog;
  struct TFree {
    TNelpaConfirmDialog* dialog;
    ~TFree() { DestroyElement(dialog); }
  } free{dialog};
  dialog->SetText(text);
  dialog->SetCaption(caption);
  dialog->DoIt();
  return dialog->GetResult();
}

} // namespace

// The short question's caption says what it is: a question (the program's title marks its
// message boxes, and its question to quit).
bool AskConfirm(const std::string& text) {
  return AskConfirmWithCaption(kQuestionCaption, text) == crAno;
}

int AskConfirmWithCaption(const std::string& caption, const std::string& text) {
  // Forms live on the main thread only; a question the queue discarded
  // (program end) counts as closed.
  int result = crStorno;
  RunOnMainThread([&] { result = runConfirmDialog(caption, text); });
  return result;
}

} // namespace kuv
