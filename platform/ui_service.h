// The user-interface service: message boxes, questions, the file dialogs and the beep.
#pragma once

#include <deque>
#include <string>
#include <vector>

namespace kuv {

// How an open-file dialog is set up.
struct TOpenFileRequest {
  std::string Title;
  std::string Filter;     // file-type filter as scripts write it ("Text|*.txt|All|*.*")
  std::string InitialDir; // the folder the dialog opens in
  std::string FileName;   // the proposed file
  bool MultiSelect = false;
};

// How a save-file dialog is set up.
struct TSaveFileRequest {
  std::string Title;
  std::string Filter;          // as for TOpenFileRequest
  std::string InitialDir;      // the folder the dialog opens in
  std::string FileName;        // the proposed file
  std::string DefaultExt;      // added to a chosen name without extension
  bool OverwritePrompt = true; // asks before a chosen file that exists is replaced
};

// The answer of a question with Yes, No and Cancel.
enum class TYesNoCancel { Yes, No, Cancel };

// The answers of the confirm box, by its buttons "&Ano", "&Storno" and "&Ne".
inline constexpr int crAno = 1;
inline constexpr int crStorno = 2;
inline constexpr int crNe = 3;

// Every text the system shows the user goes through the one installed
// service. The GUI installs its dialog implementation; tests and batch runs
// use THeadlessUserInterface, which records what was shown.
class TUserInterface {
public:
  virtual ~TUserInterface() = default;
  // A plain message box at the default position.
  virtual void ShowMessage(const std::string& text) = 0;
  // A message box of the error type with an OK button.
  virtual void ShowError(const std::string& text) = 0;
  // A question with Yes and No buttons; true for Yes.
  virtual bool AskYesNo(const std::string& text) = 0;
  // A confirmation box with Yes, No and Cancel; closing it is Cancel.
  virtual TYesNoCancel AskYesNoCancel(const std::string& text) = 0;
  // The confirm box with that caption and text and the buttons "&Ano",
  // "&Storno" and "&Ne"; answers crAno, crStorno or crNe (closing it is
  // crStorno).
  virtual int AskConfirm(const std::string& caption, const std::string& text) = 0;
  // The system's open-file dialog, modal; true when the user confirmed, with
  // the chosen files (at least one; one unless MultiSelect) in `files`.
  virtual bool AskOpenFile(const TOpenFileRequest& request, std::vector<std::string>& files) = 0;
  // The system's save-file dialog, modal; true when the user confirmed, with
  // the chosen file in `file`.
  virtual bool AskSaveFile(const TSaveFileRequest& request, std::string& file) = 0;
  // The system beep.
  virtual void Beep() = 0;
};

// What a headless run showed, in order.
struct TShownText {
  enum Kind { Message, Error, Question } kind;
  std::string text;
};

// Records every text and answers questions from queues that the test fills:
// Answers for Yes/No (empty: No), ChoiceAnswers for Yes/No/Cancel (empty:
// Cancel), ConfirmAnswers for the confirm box (empty: crStorno); the
// captions of confirm boxes go to ConfirmCaptions. File dialogs are recorded
// apart and answered from FileAnswers (a list of chosen files, or an empty
// list, and an empty queue, for Cancel) and SaveFileAnswers (a file, or an
// empty text, and an empty queue, for Cancel).
class THeadlessUserInterface : public TUserInterface {
public:
  void ShowMessage(const std::string& text) override;
  void ShowError(const std::string& text) override;
  bool AskYesNo(const std::string& text) override;
  TYesNoCancel AskYesNoCancel(const std::string& text) override;
  int AskConfirm(const std::string& caption, const std::string& text) override;
  bool AskOpenFile(const TOpenFileRequest& request, std::vector<std::string>& files) override;
  bool AskSaveFile(const TSaveFileRequest& request, std::string& file) override;
  void Beep() override;

  std::vector<TShownText> Shown;
  std::deque<bool> Answers;
  std::deque<TYesNoCancel> ChoiceAnswers;
  std::deque<int> ConfirmAnswers;
  std::vector<std::string> ConfirmCaptions;
  std::vector<TOpenFileRequest> FileRequests;
  std::deque<std::vector<std::string>> FileAnswers;
  std::vector<TSaveFileRequest> SaveFileRequests;
  std::deque<std::string> SaveFileAnswers;
  int Beeps = 0;

  // The texts shown so far, without their kinds.
  std::vector<std::string> Texts() const;
  void Clear();
};

// The installed service. A headless one is installed until something else is.
// The service is the main thread's: on any other thread UI() answers one
// that runs each call on the main thread and waits for it (RunOnMainThread).
TUserInterface& UI();

// Installs a service (not owned; nullptr restores the default headless one).
void SetUserInterface(TUserInterface* ui);

// The default headless service (what UI() gives unless another was installed).
THeadlessUserInterface& DefaultHeadlessUI();

} // namespace kuv
