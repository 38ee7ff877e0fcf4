// The user-interface service and its headless implementation.
#include "platform/ui_service.h"

#include "platform/application.h"
#include "platform/paths.h"
#include "platform/threads.h"

#include <filesystem>

#include <utility>

namespace kuv {

// Messages, errors and questions share one list, so Shown keeps the order in which they came.
void THeadlessUserInterface::ShowMessage(const std::string& text) {
  Shown.push_back({TShownText::Message, text});
}

void THeadlessUserInterface::ShowError(const std::string& text) {
  Shown.push_back({TShownText::Error, text});
}

bool THeadlessUserInterface::AskYesNo(const std::string& text) {
  Shown.push_back({TShownText::Question, text});
  // Nothing here waits for a user: each scripted answer is used once, in the order queued, and an
  // empty queue means No.
  if (Answers.empty()) return false;
  bool answer = Answers.front();
  Answers.pop_front();
  return answer;
}

TYesNoCancel THeadlessUserInterface::AskYesNoCancel(const std::string& text) {
  Shown.push_back({TShownText::Question, text});
  if (ChoiceAnswers.empty()) return TYesNoCancel::Cancel;
  TYesNoCancel answer = ChoiceAnswers.front();
  ChoiceAnswers.pop_front();
  return answer;
}

int THeadlessUserInterface::AskConfirm(const std::string& caption, const std::string& text) {
  Shown.push_back({TShownText::Question, text});
  // The caption goes to a list of its own, which grows only with confirm questions, so its indexes
  // do not match those of Shown.
  ConfirmCaptions.push_back(caption);
  if (ConfirmAnswers.empty()) return crStorno;
  int answer = ConfirmAnswers.front();
  ConfirmAnswers.pop_front();
  return answer;
}

int THeadlessUserInterface::ShowConfirmForm(TGuiForm* form, const std::string& caption,
                                            const std::string& text) {
  // A queued confirm answer decides without the form being shown, and AskConfirm does the
  // recording. Otherwise the question is recorded here and the base class calls the virtual
  // ShowModal, which counts the show, runs OnShowModal and takes from ModalAnswers. Either way the
  // question is recorded once.
  if (!ConfirmAnswers.empty()) return AskConfirm(caption, text);
  Shown.push_back({TShownText::Question, text});
  ConfirmCaptions.push_back(caption);
  return TUserInterface::ShowConfirmForm(form, caption, text);
}

bool THeadlessUserInterface::AskSaveFile(const TSaveFileRequest& request, std::string& file) {
  SaveFileRequests.push_back(request);
  // Cleared first, so a cancelled dialog leaves no old name behind. A queued empty string is used
  // up too and counts as cancel.
  file.clear();
  if (SaveFileAnswers.empty()) return false;
  file = std::move(SaveFileAnswers.front());
  SaveFileAnswers.pop_front();
  return !file.empty();
}

bool THeadlessUserInterface::AskOpenFile(const TOpenFileRequest& request,
                                         std::vector<std::string>& files) {
  FileRequests.push_back(request);
  files.clear();
  if (FileAnswers.empty()) return false;
  files = std::move(FileAnswers.front());
  FileAnswers.pop_front();
  // Keeps a script within what the request allows: three queued files without MultiSelect come
  // back as the first one alone.
  if (!request.MultiSelect && files.size() > 1) files.resize(1);
  return !files.empty();
}

void THeadlessUserInterface::Beep() { ++Beeps; }

void TUserInterface::ShowMessageAt(const std::string& text, int32_t, int32_t) { ShowMessage(text); }

int32_t TUserInterface::ShowModal(TGuiForm*) { return mrCancel; }
int TUserInterface::ShowConfirmForm(TGuiForm* form, const std::string&, const std::string&) {
  const int32_t result = ShowModal(form);
  // Only crAno and crNe pass through; whatever else closes the form counts as crStorno.
  return result == crAno || result == crNe ? result : crStorno;
}
bool TUserInterface::AskColor(int32_t&) { return false; }
bool TUserInterface::AskFont(TFontChoice&) { return false; }
bool TUserInterface::AskFindText(std::string&) { return false; }
bool TUserInterface::AskPrinter(TPlatformPrinterChoice&, bool) { return false; }
bool TUserInterface::AskFolder(const TFolderRequest&, std::string&) { return false; }
bool TUserInterface::JumpToHelp(const std::string&) { return false; }

std::string MissingFolderQuestion(const std::string& folder) {
  return "Složka \"" + folder + "\" neexistuje. Vytvořit ji?";
}

// Shared check for a folder picked in a dialog. An existing folder passes without a question; a
// missing one needs both CreateMissing and a Yes. The question goes through the virtual AskYesNo,
// so in the headless service it takes from Answers, and with none queued the folder is refused.
bool TUserInterface::acceptChosenFolder(const TFolderRequest& request, const std::string& folder) {
  if (folder.empty()) return false;
  std::error_code ec;
  // The disk is checked by the resolved path, while the texts show the folder as it was entered.
  const std::filesystem::path path = ResolvePath(folder);
  if (std::filesystem::is_directory(path, ec)) return true;
  if (!request.CreateMissing || !AskYesNo(MissingFolderQuestion(folder))) return false;
  std::filesystem::create_directories(path, ec);
  // The result of create_directories is not used, because it is also false when the directory
  // already exists; the error code and a second look at the disk decide.
  if (ec || !std::filesystem::is_directory(path, ec)) {
    ShowError("Složku \"" + folder + "\" nelze vytvořit.");
    return false;
  }
  return true;
}

namespace {

// With an empty queue the answer stays untouched, so the value the caller put there beforehand is
// the default.
template <class T> bool takeAnswer(std::deque<T>& queue, T& answer) {
  if (queue.empty()) return false;
  answer = std::move(queue.front());
  queue.pop_front();
  return true;
}

} // namespace

int32_t THeadlessUserInterface::ShowModal(TGuiForm* form) {
  ++ModalShows;
  // Runs before the answer is taken, so the callback can work with the form and still queue the
  // answer for this very show.
  if (OnShowModal) OnShowModal(form);
  int32_t answer = mrCancel;
  takeAnswer(ModalAnswers, answer);
  return answer;
}

bool THeadlessUserInterface::AskColor(int32_t& color) { return takeAnswer(ColorAnswers, color); }

bool THeadlessUserInterface::AskFont(TFontChoice& font) { return takeAnswer(FontAnswers, font); }

bool THeadlessUserInterface::AskFindText(std::string& text) {
  // Records the text the dialog starts with, before a queued answer overwrites it.
  FindRequests.push_back(text);
  return takeAnswer(FindAnswers, text);
}

bool THeadlessUserInterface::AskPrinter(TPlatformPrinterChoice& choice, bool setupOnly) {
  // Setup and print dialogs are counted apart but draw their answers from the same queue.
  ++(setupOnly ? PrinterSetups : PrintDialogs);
  return takeAnswer(PrinterAnswers, choice);
}

bool THeadlessUserInterface::AskFolder(const TFolderRequest& request, std::string& folder) {
  FolderRequests.push_back(request);
  folder.clear();
  std::string chosen;
  // The queued folder is used up even when the check refuses it, and the caller's string then
  // stays empty.
  if (!takeAnswer(FolderAnswers, chosen) || !acceptChosenFolder(request, chosen)) return false;
  folder = std::move(chosen);
  return true;
}

bool THeadlessUserInterface::JumpToHelp(const std::string& topic) {
  HelpTopics.push_back(topic);
  bool opened = false;
  takeAnswer(HelpAnswers, opened);
  return opened;
}

std::vector<std::string> THeadlessUserInterface::Texts() const {
  std::vector<std::string> texts;
  for (const auto& s : Shown) texts.push_back(s.text);
  return texts;
}

// Drops unused answers and the callback along with the records, so nothing queued for one run
// answers a question in the next.
void THeadlessUserInterface::Clear() {
  Shown.clear();
  Answers.clear();
  ChoiceAnswers.clear();
  ConfirmAnswers.clear();
  ConfirmCaptions.clear();
  FileRequests.clear();
  FileAnswers.clear();
  SaveFileRequests.clear();
  SaveFileAnswers.clear();
  Beeps = 0;
  OnShowModal = nullptr;
  ModalAnswers.clear();
  ModalShows = 0;
  ColorAnswers.clear();
  FontAnswers.clear();
  PrinterSetups = 0;
  PrintDialogs = 0;
  PrinterAnswers.clear();
  FindRequests.clear();
  FindAnswers.clear();
  FolderRequests.clear();
  FolderAnswers.clear();
  HelpTopics.clear();
  HelpAnswers.clear();
}

// Built on the first call and the same object ever after, so its records and answers last until
// Clear.
THeadlessUserInterface& DefaultHeadlessUI() {
  static THeadlessUserInterface ui;
  return ui;
}

// Not owned. UI() reads it on the main thread only and there is no lock, so it must be set there
// too.
static TUserInterface* installed = nullptr;

namespace {

// What a worker thread gets for UI(): every call runs on the main thread,
// against the service installed there, and the worker waits for it. A call
// that the queue discards before it ran shows nothing and answers No or
// Cancel.
class TMainThreadUserInterface : public TUserInterface {
public:
  void ShowMessage(const std::string& text) override {
    // Capturing by reference is sound because RunOnMainThread returns only once the work has run
    // or been discarded. UI() must be called inside the lambda: on the worker it would give this
    // forwarder again.
    RunOnMainThread([&] { UI().ShowMessage(text); });
  }
  void ShowError(const std::string& text) override {
    RunOnMainThread([&] { UI().ShowError(text); });
  }
  bool AskYesNo(const std::string& text) override {
    // Stays as the answer when the queue discards the call.
    bool answer = false;
    RunOnMainThread([&] { answer = UI().AskYesNo(text); });
    return answer;
  }
  TYesNoCancel AskYesNoCancel(const std::string& text) override {
    TYesNoCancel answer = TYesNoCancel::Cancel;
    RunOnMainThread([&] { answer = UI().AskYesNoCancel(text); });
    return answer;
  }
  int AskConfirm(const std::string& caption, const std::string& text) override {
    int answer = crStorno;
    RunOnMainThread([&] { answer = UI().AskConfirm(caption, text); });
    return answer;
  }
  int ShowConfirmForm(TGuiForm* form, const std::string& caption,
                      const std::string& text) override {
    int answer = crStorno;
    RunOnMainThread([&] { answer = UI().ShowConfirmForm(form, caption, text); });
    return answer;
  }
  bool AskSaveFile(const TSaveFileRequest& request, std::string& file) override {
    bool chosen = false;
    // The main thread fills a local, moved out after the wait. A discarded call therefore empties
    // the caller's string like a cancel, while an exception leaves it as it was.
    std::string chosenFile;
    RunOnMainThread([&] { chosen = UI().AskSaveFile(request, chosenFile); });
    file = std::move(chosenFile);
    return chosen;
  }
  bool AskOpenFile(const TOpenFileRequest& request, std::vector<std::string>& files) override {
    bool chosen = false;
    std::vector<std::string> chosenFiles;
    RunOnMainThread([&] { chosen = UI().AskOpenFile(request, chosenFiles); });
    files = std::move(chosenFiles);
    return chosen;
  }
  void Beep() override {
    RunOnMainThread([] { UI().Beep(); });
  }
  int32_t ShowModal(TGuiForm* form) override {
    int32_t answer = mrCancel;
    RunOnMainThread([&] { answer = UI().ShowModal(form); });
    return answer;
  }
  bool AskColor(int32_t& color) override {
    return ask(color, [](int32_t& c) { return UI().AskColor(c); });
  }
  bool AskFont(TFontChoice& font) override {
    return ask(font, [](TFontChoice& f) { return UI().AskFont(f); });
  }
  bool AskFindText(std::string& text) override {
    return ask(text, [](std::string& t) { return UI().AskFindText(t); });
  }
  bool AskPrinter(TPlatformPrinterChoice& choice, bool setupOnly) override {
    return ask(choice,
               [setupOnly](TPlatformPrinterChoice& c) { return UI().AskPrinter(c, setupOnly); });
  }
  bool AskFolder(const TFolderRequest& request, std::string& folder) override {
    bool chosen = false;
    std::string chosenFolder;
    RunOnMainThread([&] { chosen = UI().AskFolder(request, chosenFolder); });
    folder = std::move(chosenFolder);
    return chosen;
  }
  bool JumpToHelp(const std::string& topic) override {
    bool opened = false;
    RunOnMainThread([&] { opened = UI().JumpToHelp(topic); });
    return opened;
  }

private:
  // A dialog that starts from a value and changes it when confirmed: the
  // main thread works on a copy, which comes back only when confirmed.
  template <class T, class F> static bool ask(T& value, F dialog) {
    bool confirmed = false;
    T copy = value;
    // An exception from the dialog is raised again here, before the assignment, so the caller's
    // value stays unchanged then as well.
    RunOnMainThread([&] { confirmed = dialog(copy); });
    if (confirmed) value = std::move(copy);
    return confirmed;
  }
};

} // namespace

TUserInterface& UI() {
  if (!IsMainThread()) {
    // One forwarder serves all workers; it has no fields, so they can share it without a lock.
    static TMainThreadUserInterface forwarder;
    return forwarder;
  }
  return installed ? *installed : DefaultHeadlessUI();
}

// The caller keeps ownership, and the object must live as long as it is installed. With nullptr,
// UI() on the main thread falls back to the headless service.
void SetUserInterface(TUserInterface* ui) { installed = ui; }

} // namespace kuv
