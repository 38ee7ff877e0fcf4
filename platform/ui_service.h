// The user-interface service: message boxes, questions, the file dialogs and the beep.
#pragma once

#include "platform/printing.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace kuv {

class TGuiForm;

// The modal results of forms and their buttons.
inline constexpr int32_t mrNone = 0;
inline constexpr int32_t mrOk = 1;
inline constexpr int32_t mrCancel = 2;
inline constexpr int32_t mrYes = 6;
inline constexpr int32_t mrNo = 7;

// A font as the font dialog offers it.
struct TFontChoice {
  std::string Name;
  int32_t Size = 10; // points
  uint8_t Style = 0; // bits: bold 1, italic 2, underline 4, strike-out 8
};

// How an open-file dialog is set up.
struct TOpenFileRequest {
  std::string Title;
  std::string Filter;     // file-type filter as scripts write it ("Text|*.txt|All|*.*")
  std::string InitialDir; // the folder the dialog opens in
  std::string FileName;   // the proposed file
  bool MultiSelect = false;
  // Off: a name typed for a file that does not exist yet is accepted too.
  bool FileMustExist = true;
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

// How a folder dialog is set up.
struct TFolderRequest {
  std::string Caption; // the dialog's title
  std::string Folder;  // the folder it opens in (a missing one: where it can)
  // A chosen folder that does not exist is created after the user agrees
  // (MissingFolderQuestion); off: only existing folders can be chosen.
  bool CreateMissing = true;
};

// The question before a missing folder that the user chose is created.
std::string MissingFolderQuestion(const std::string& folder);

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
  // A plain message box at a screen point; the base shows it where
  // ShowMessage does.
  virtual void ShowMessageAt(const std::string& text, int32_t screenX, int32_t screenY);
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
  // The program's own confirm form with that caption and text, shown
  // modally; its buttons give crAno, crStorno and crNe, anything else
  // (closing it) answers crStorno. The base shows it as ShowModal does.
  virtual int ShowConfirmForm(TGuiForm* form, const std::string& caption, const std::string& text);
  // The system's open-file dialog, modal; true when the user confirmed, with
  // the chosen files (at least one; one unless MultiSelect) in `files`.
  virtual bool AskOpenFile(const TOpenFileRequest& request, std::vector<std::string>& files) = 0;
  // The system's save-file dialog, modal; true when the user confirmed, with
  // the chosen file in `file`.
  virtual bool AskSaveFile(const TSaveFileRequest& request, std::string& file) = 0;
  // The system beep.
  virtual void Beep() = 0;
  // Shows the form modally until a button or the code gives it a modal
  // result, or the user closes it (mrCancel); answers that result. Every
  // modal form of the program goes through here. The base answers mrCancel
  // without showing anything.
  virtual int32_t ShowModal(TGuiForm* form);
  // The colour dialog starting from `color` (red in the low byte); true with
  // the chosen colour when the user confirmed. The base answers false.
  virtual bool AskColor(int32_t& color);
  // The font dialog starting from `font`; true with the chosen font when the
  // user confirmed. The base answers false.
  virtual bool AskFont(TFontChoice& font);
  // The find dialog starting from `text`; true with the text to find when
  // the user asked to find it. The base answers false.
  virtual bool AskFindText(std::string& text);
  // The system's printer set-up dialog (setupOnly) or print dialog starting
  // from `choice`; true with the chosen printer and settings when the user
  // confirmed. The base answers false.
  virtual bool AskPrinter(TPlatformPrinterChoice& choice, bool setupOnly);
  // The folder dialog; true with the chosen folder (as the user wrote or
  // picked it) in `folder`. A chosen folder that does not exist is created
  // when the request allows it and the user answers Yes to
  // MissingFolderQuestion; No, or a folder that cannot be made, answers
  // false. The base answers false.
  virtual bool AskFolder(const TFolderRequest& request, std::string& folder);
  // Opens the help system at the topic of that name (the topic names are the
  // help's, "ctx_PrintDialog" say); true when a topic opened. Without a help
  // system installed, false; the base has none.
  virtual bool JumpToHelp(const std::string& topic);

protected:
  // The common end of a folder dialog: an existing folder is taken; a
  // missing one is created after the question (see AskFolder).
  bool acceptChosenFolder(const TFolderRequest& request, const std::string& folder);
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
// empty text, and an empty queue, for Cancel). A modal form is handed to
// OnShowModal, where a test sets its controls, and then answered from
// ModalAnswers (empty: mrCancel); colours, fonts and find texts come from
// their queues (empty: Cancel), and so do the printer dialogs. Folder
// dialogs are recorded in FolderRequests and answered from FolderAnswers (a
// folder, or an empty text, and an empty queue, for Cancel); a missing
// folder is then asked about as AskFolder says, answered from Answers. Help
// jumps are recorded in HelpTopics and answered from HelpAnswers (empty:
// false, as without a help system).
class THeadlessUserInterface : public TUserInterface {
public:
  void ShowMessage(const std::string& text) override;
  void ShowError(const std::string& text) override;
  bool AskYesNo(const std::string& text) override;
  TYesNoCancel AskYesNoCancel(const std::string& text) override;
  int AskConfirm(const std::string& caption, const std::string& text) override;
  // Recorded as a confirm box; answered from ConfirmAnswers while it holds
  // one, else the form goes to OnShowModal and ModalAnswers.
  int ShowConfirmForm(TGuiForm* form, const std::string& caption, const std::string& text) override;
  bool AskOpenFile(const TOpenFileRequest& request, std::vector<std::string>& files) override;
  bool AskSaveFile(const TSaveFileRequest& request, std::string& file) override;
  void Beep() override;
  int32_t ShowModal(TGuiForm* form) override;
  bool AskColor(int32_t& color) override;
  bool AskFont(TFontChoice& font) override;
  bool AskFindText(std::string& text) override;
  bool AskPrinter(TPlatformPrinterChoice& choice, bool setupOnly) override;
  bool AskFolder(const TFolderRequest& request, std::string& folder) override;
  bool JumpToHelp(const std::string& topic) override;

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
  std::function<void(TGuiForm* form)> OnShowModal;
  std::deque<int32_t> ModalAnswers;
  int ModalShows = 0;
  std::deque<int32_t> ColorAnswers;
  std::deque<TFontChoice> FontAnswers;
  std::vector<std::string> FindRequests; // the texts the find dialog started from
  std::deque<std::string> FindAnswers;
  // Printer dialogs: how many were set up only, and the choices to answer.
  int PrinterSetups = 0;
  int PrintDialogs = 0;
  std::deque<TPlatformPrinterChoice> PrinterAnswers;
  std::vector<TFolderRequest> FolderRequests;
  std::deque<std::string> FolderAnswers;
  std::vector<std::string> HelpTopics;
  std::deque<bool> HelpAnswers;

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
