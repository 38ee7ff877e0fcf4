// The user-interface service and its headless implementation.
#include "platform/ui_service.h"

#include <utility>

namespace kuv {

void THeadlessUserInterface::ShowMessage(const std::string& text) {
  Shown.push_back({TShownText::Message, text});
}

void THeadlessUserInterface::ShowError(const std::string& text) {
  Shown.push_back({TShownText::Error, text});
}

bool THeadlessUserInterface::AskYesNo(const std::string& text) {
  Shown.push_back({TShownText::Question, text});
  if (Answers.empty()) return false;
  bool answer = Answers.front();
  Answers.pop_front();
  return answer;
}

bool THeadlessUserInterface::AskOpenFile(const TOpenFileRequest& request,
                                         std::vector<std::string>& files) {
  FileRequests.push_back(request);
  files.clear();
  if (FileAnswers.empty()) return false;
  files = std::move(FileAnswers.front());
  FileAnswers.pop_front();
  if (!request.MultiSelect && files.size() > 1) files.resize(1);
  return !files.empty();
}

void THeadlessUserInterface::Beep() { ++Beeps; }

std::vector<std::string> THeadlessUserInterface::Texts() const {
  std::vector<std::string> texts;
  for (const auto& s : Shown) texts.push_back(s.text);
  return texts;
}

void THeadlessUserInterface::Clear() {
  Shown.clear();
  Answers.clear();
  FileRequests.clear();
  FileAnswers.clear();
  Beeps = 0;
}

THeadlessUserInterface& DefaultHeadlessUI() {
  static THeadlessUserInterface ui;
  return ui;
}

static TUserInterface* installed = nullptr;

TUserInterface& UI() { return installed ? *installed : DefaultHeadlessUI(); }

void SetUserInterface(TUserInterface* ui) { installed = ui; }

} // namespace kuv
