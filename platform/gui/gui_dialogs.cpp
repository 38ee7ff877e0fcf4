// The user-interface service over the toolkit's message boxes and file dialogs.
#include "platform/gui/gui_dialogs.h"

#include "platform/application.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_focus.h"
#include "platform/gui/gui_printing.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/paths.h"
#include "platform/screen_cursors.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace kuv {

namespace {

// Puts the program's messages, questions and choices before the user as modal toolkit windows and
// turns the answers into the program's own types. Message boxes pass through runBox, and file and
// folder dialogs through runDialog, so both get their stacking decided just before their modal
// loop starts. Questions with standard buttons share askQuestion, and file filters are rewritten
// by ToolkitFileFilter. The service also hooks itself to the shared wait cursor when built and
// unhooks when destroyed, so its lifetime decides whether that cursor shows.
QString toQ(const std::string& s) { return QString::fromStdString(s); }
QString title() { return toQ(Application().Title); }

// A box or dialog stands above the windows that stay on top (the protocol
// window, say): the window manager keeps those above every ordinary window,
// and a modal window under one could be neither read nor answered.
void keepAboveStayOnTop(QWidget& dialog) {
  // Changing a window flag hides a window that already shows, so this has to run before exec. The
  // dialog passes itself so that it is not counted among the other windows.
  if (StayOnTopWindowShownBesides(&dialog)) dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

int runBox(QMessageBox& box) {
  keepAboveStayOnTop(box);
  return box.exec();
}

int runDialog(QDialog& dialog) {
  keepAboveStayOnTop(dialog);
  return dialog.exec();
}

} // namespace

// Reads the filter as pairs of description and patterns separated by bars. For example
// "A|*.a;*.b|B|*.c" becomes "A (*.a *.b);;B (*.c)". An empty filter gives an empty result.
std::string ToolkitFileFilter(const std::string& filter) {
  std::string out;
  size_t start = 0;
  while (start < filter.size()) {
    size_t bar = filter.find('|', start);
    // A last description with no bar after it has no patterns and is dropped.
    if (bar == std::string::npos) break;
    size_t next = filter.find('|', bar + 1);
    std::string description = filter.substr(start, bar - start);
    // The last pair has no closing bar, so its patterns run to the end of the string.
    std::string patterns =
        filter.substr(bar + 1, next == std::string::npos ? std::string::npos : next - bar - 1);
    // The program separates patterns with semicolons, the toolkit with spaces; ";;" is reserved
    // there for dividing entries.
    for (char& c : patterns)
      if (c == ';') c = ' ';
    if (!out.empty()) out += ";;";
    out += description + " (" + patterns + ")";
    if (next == std::string::npos) break;
    start = next + 1;
  }
  return out;
}

void TGuiUserInterface::ShowMessage(const std::string& text) {
  QMessageBox box(QMessageBox::Information, title(), toQ(text), QMessageBox::Ok,
                  QApplication::activeWindow());
  runBox(box);
}

void TGuiUserInterface::ShowMessageAt(const std::string& text, int32_t screenX, int32_t screenY) {
  QMessageBox box(QMessageBox::Information, title(), toQ(text), QMessageBox::Ok,
                  QApplication::activeWindow());
  // The move must come before runBox, which returns only once the box is closed.
  box.move(screenX, screenY);
  runBox(box);
}

void TGuiUserInterface::ShowError(const std::string& text) {
  QMessageBox box(QMessageBox::Critical, title(), toQ(text), QMessageBox::Ok,
                  QApplication::activeWindow());
  runBox(box);
}

namespace {

// A question with the toolkit's standard buttons under the system's own
// captions; answers the button pressed (the escape button when closed).
QMessageBox::StandardButton askQuestion(const std::string& text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) {
  QMessageBox box(QMessageBox::Question, title(), toQ(text), buttons, QApplication::activeWindow());
  static const struct {
    QMessageBox::StandardButton button;
    const char* caption;
  } captions[] = {
      {QMessageBox::Yes, "&Ano"}, {QMessageBox::No, "&Ne"}, {QMessageBox::Cancel, "&Storno"}};
  // The box returns null for a standard button it was not given, as with Cancel in a yes/no
  // question, and that caption is skipped.
  for (const auto& c : captions)
    if (QAbstractButton* button = box.button(c.button))
      button->setText(QString::fromUtf8(c.caption));
  if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
  // With standard buttons, exec returns the pressed button's own value, so the cast gives it back
  // unchanged.
  return static_cast<QMessageBox::StandardButton>(runBox(box));
}

} // namespace

bool TGuiUserInterface::AskYesNo(const std::string& text) {
  // Any answer other than Yes counts as false, including closing the box.
  return askQuestion(text, QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton) ==
         QMessageBox::Yes;
}

TYesNoCancel TGuiUserInterface::AskYesNoCancel(const std::string& text) {
  // Cancel is the default button, so pressing Enter at once changes nothing; an unexpected result
  // also falls to Cancel below.
  switch (askQuestion(text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                      QMessageBox::Cancel)) {
  case QMessageBox::Yes:
    return TYesNoCancel::Yes;
  case QMessageBox::No:
    return TYesNoCancel::No;
  default:
    return TYesNoCancel::Cancel;
  }
}

int TGuiUserInterface::AskConfirm(const std::string& caption, const std::string& text) {
  QMessageBox box(QMessageBox::Question, toQ(caption), toQ(text), QMessageBox::NoButton,
                  QApplication::activeWindow());
  QAbstractButton* ano = box.addButton(QStringLiteral("&Ano"), QMessageBox::YesRole);
  QAbstractButton* storno = box.addButton(QStringLiteral("&Storno"), QMessageBox::RejectRole);
  QAbstractButton* ne = box.addButton(QStringLiteral("&Ne"), QMessageBox::NoRole);
  // Escape and the window's close button count as a press of storno, so a dismissed box ends in
  // crStorno.
  box.setEscapeButton(storno);
  runBox(box);
  // These buttons are not standard ones, so the value exec returns does not identify them and the
  // clicked button is compared by pointer.
  if (box.clickedButton() == ano) return crAno;
  if (box.clickedButton() == ne) return crNe;
  return crStorno;
}

bool TGuiUserInterface::AskOpenFile(const TOpenFileRequest& request,
                                    std::vector<std::string>& files) {
  // Cleared first, so a cancelled dialog leaves the caller with an empty list and not an old
  // selection.
  files.clear();
  QString dir = toQ(request.InitialDir);
  // A given file name replaces the initial folder as the starting path.
  if (!request.FileName.empty()) dir = toQ(request.FileName);
  QFileDialog dialog(QApplication::activeWindow(), toQ(request.Title), dir,
                     toQ(ToolkitFileFilter(request.Filter)));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // MultiSelect is tested first, and its mode accepts only existing files whatever FileMustExist
  // says. A name that does not exist yet can be chosen only when both are false.
  dialog.setFileMode(request.MultiSelect     ? QFileDialog::ExistingFiles
                     : request.FileMustExist ? QFileDialog::ExistingFile
                                             : QFileDialog::AnyFile);
  if (runDialog(dialog) != QDialog::Accepted) return false;
  for (const QString& f : dialog.selectedFiles())
    if (!f.isEmpty()) files.push_back(f.toStdString());
  return !files.empty();
}

bool TGuiUserInterface::AskSaveFile(const TSaveFileRequest& request, std::string& file) {
  file.clear();
  QFileDialog dialog(QApplication::activeWindow(), toQ(request.Title), toQ(request.InitialDir),
                     toQ(ToolkitFileFilter(request.Filter)));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  if (!request.FileName.empty()) dialog.selectFile(toQ(request.FileName));
  std::string ext = request.DefaultExt;
  // The extension may come with or without its dot: ".npr" and "npr" both give the suffix "npr",
  // so a typed "plan" is returned as "plan.npr". A lone "." leaves nothing and sets no suffix.
  if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
  if (!ext.empty()) dialog.setDefaultSuffix(toQ(ext));
  // The toolkit asks before overwriting unless told otherwise, so the option is set only when no
  // prompt is wanted.
  if (!request.OverwritePrompt) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (runDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  file = dialog.selectedFiles().front().toStdString();
  return true;
}

namespace {

// Shown only while the toolkit's application object exists (a console run
// keeps the service without one).
void showQtWaitCursor(bool on) {
  if (!QApplication::instance()) return;
  // The toolkit keeps override cursors on a stack, so a call with true must be matched by one with
  // false, or the wait cursor stays.
  if (on)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

} // namespace

TGuiUserInterface::TGuiUserInterface() {
  SetWaitCursorShow(&showQtWaitCursor);
  // The wait may have begun before the service existed, when this hook could not be told, so the
  // cursor is brought up to date here.
  if (WaitCursorOn()) showQtWaitCursor(true);
}

TGuiUserInterface::~TGuiUserInterface() {
  // Takes back the cursor still pushed during a wait; once the hook is cleared below, the end of
  // that wait can no longer do it.
  if (WaitCursorOn()) showQtWaitCursor(false);
  SetWaitCursorShow(nullptr);
}

void TGuiUserInterface::Beep() { QApplication::beep(); }

bool TGuiUserInterface::AskFolder(const TFolderRequest& request, std::string& folder) {
  folder.clear();
  QFileDialog dialog(QApplication::activeWindow(), toQ(request.Caption),
                     toQ(ResolvePath(request.Folder)));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  // The toolkit's own dialog lets a new folder's name be typed.
  if (request.CreateMissing) dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (runDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  const std::string chosen = dialog.selectedFiles().front().toStdString();
  // The choice is handed over only after acceptChosenFolder agrees; a refusal leaves folder empty,
  // just like a cancel.
  if (!acceptChosenFolder(request, chosen)) return false;
  folder = chosen;
  return true;
}

int32_t TGuiUserInterface::ShowModal(TGuiForm* form) {
  // A null form is answered as if the user had cancelled it.
  return form ? RunFormModal(*form) : mrCancel;
}

bool TGuiUserInterface::AskColor(int32_t& color) {
  // The colour is packed with red in the lowest byte, then green, then blue: 0xFF8040 means red
  // 64, green 128 and blue 255. The result is packed the same way, and a cancel leaves color
  // unchanged.
  QColor initial(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
  QColor chosen = QColorDialog::getColor(initial, QApplication::activeWindow(), title());
  if (!chosen.isValid()) return false;
  color = chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16);
  return true;
}

bool TGuiUserInterface::AskFont(TFontChoice& font) {
  QFont initial(toQ(font.Name));
  // The toolkit rejects point sizes of zero or less, so then the font keeps its default size.
  if (font.Size > 0) initial.setPointSize(font.Size);
  // Style is a set of bits: 1 bold, 2 italic, 4 underline, 8 strikeout, so 5 is bold and
  // underlined. The same bits are put together again from the chosen font.
  initial.setBold(font.Style & 1);
  initial.setItalic(font.Style & 2);
  initial.setUnderline(font.Style & 4);
  initial.setStrikeOut(font.Style & 8);
  bool ok = false;
  QFont chosen = QFontDialog::getFont(&ok, initial, QApplication::activeWindow(), title());
  if (!ok) return false;
  font.Name = chosen.family().toStdString();
  font.Size = chosen.pointSize();
  font.Style = static_cast<uint8_t>((chosen.bold() ? 1 : 0) | (chosen.italic() ? 2 : 0) |
                                    (chosen.underline() ? 4 : 0) | (chosen.strikeOut() ? 8 : 0));
  return true;
}

bool TGuiUserInterface::AskPrinter(TPlatformPrinterChoice& choice, bool setupOnly) {
  return RunToolkitPrinterDialog(choice, setupOnly);
}

bool TGuiUserInterface::AskFindText(std::string& text) {
  bool ok = false;
  QString chosen = QInputDialog::getText(QApplication::activeWindow(), title(), QString(),
                                         QLineEdit::Normal, toQ(text), &ok);
  // An empty entry counts as a cancel, and in both cases text keeps its former value.
  if (!ok || chosen.isEmpty()) return false;
  text = chosen.toStdString();
  return true;
}

} // namespace kuv
