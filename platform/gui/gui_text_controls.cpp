// The rich edit over the toolkit's text edit, the gauge, click events and the modal loop.
#include "platform/gui/gui_text_controls.h"

#include "platform/code_pages.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_focus.h"
#include "platform/rich_text.h"
#include "platform/ui_service.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QEventLoop>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kuv {

namespace {

// Wraps a QPlainTextEdit and a QProgressBar as controls and adds helpers for buttons, labels and
// modal forms. The rich edit keeps its text in the toolkit's document; reading, editing, searching
// and saving go through that document or cursors on it. FNoLines is kept beside it because the
// document cannot tell no lines from one empty line. For modal forms, SetButtonModalResult makes a
// button store a result in its form, and RunFormModal waits for that result.
QString toQ(const std::string& s) { return QString::fromStdString(s); }
QWidget* widgetOf(void* p) { return static_cast<QWidget*>(p); }

QColor qColor(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
int32_t ourColor(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

// Puts a widget into the control's panel, filling it.
void fill(TGuiControl& panel, QWidget* child) {
  auto* layout = new QVBoxLayout(widgetOf(panel.NativeWidget()));
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot open file " + path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

// --- rich edit ---

TGuiRichEdit::TGuiRichEdit() : TGuiControl(TGuiControlKind::Panel) {
  // The plain-text edit keeps the colours of characters and lays out long
  // protocols far faster than the rich one.
  auto* edit = new QPlainTextEdit;
  edit->setLineWrapMode(QPlainTextEdit::NoWrap);
  edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  fill(*this, edit);
  FEdit = edit;
  // The handler is looked at when the signal arrives, so it can be set, changed or cleared at any
  // time after construction.
  QObject::connect(edit, &QPlainTextEdit::textChanged, [this] {
    if (OnChange) GuardedGuiCall(OnChange);
  });
  QObject::connect(edit, &QPlainTextEdit::cursorPositionChanged, [this] {
    if (OnSelectionChange) GuardedGuiCall(OnSelectionChange);
  });
  // Caret moves and selection changes are separate signals that call the same handler, so one
  // action of the user can call it twice.
  QObject::connect(edit, &QPlainTextEdit::selectionChanged, [this] {
    if (OnSelectionChange) GuardedGuiCall(OnSelectionChange);
  });
}

#define EDIT static_cast<QPlainTextEdit*>(FEdit)

std::string TGuiRichEdit::GetText() const {
  // The raw text keeps no-break spaces; paragraphs end in U+2029 there.
  return EDIT->document()->toRawText().replace(QChar(0x2029), QChar('\n')).toStdString();
}

void TGuiRichEdit::SetText(const std::string& text) {
  EDIT->setPlainText(toQ(text));
  FNoLines = text.empty();
}

int32_t TGuiRichEdit::LineCount() const {
  QTextDocument* doc = EDIT->document();
  // A QTextDocument has at least one block even when empty. After SetText("") the count is
  // therefore 0 by the flag, and AddLine("") makes it 1 although the document is still empty.
  if (FNoLines && doc->isEmpty()) return 0;
  return doc->blockCount();
}

std::string TGuiRichEdit::Line(int32_t index) const {
  QTextBlock block = EDIT->document()->findBlockByNumber(index);
  // An index outside the text finds an invalid block and gives an empty string.
  return block.isValid() ? block.text().toStdString() : std::string();
}

std::vector<std::string> TGuiRichEdit::Lines() const {
  std::vector<std::string> lines;
  for (int32_t i = 0; i < LineCount(); ++i) lines.push_back(Line(i));
  return lines;
}

void TGuiRichEdit::Clear() {
  EDIT->clear();
  FNoLines = true;
}

namespace {

QTextCharFormat colored(int32_t color) {
  QTextCharFormat format;
  format.setForeground(qColor(color));
  return format;
}

} // namespace

void TGuiRichEdit::AddLine(const std::string& text, int32_t color) {
  // Writes through a cursor of its own, so a selection elsewhere in the text stays as it is.
  QTextCursor cursor(EDIT->document());
  cursor.movePosition(QTextCursor::End);
  // The break goes before the new line and not after it, so no empty line trails at the end. The
  // flag is cleared only afterwards, since LineCount depends on it here.
  if (LineCount() > 0) cursor.insertBlock(QTextBlockFormat(), colored(color));
  cursor.insertText(toQ(text), colored(color));
  FNoLines = false;
}

void TGuiRichEdit::SetLine(int32_t index, const std::string& text, int32_t color) {
  QTextBlock block = EDIT->document()->findBlockByNumber(index);
  if (!block.isValid()) return;
  QTextCursor cursor(block);
  // The end of a block lies before its separator, so the neighbouring lines stay apart.
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  cursor.insertText(toQ(text), colored(color));
}

void TGuiRichEdit::DeleteLine(int32_t index) {
  QTextBlock block = EDIT->document()->findBlockByNumber(index);
  if (!block.isValid()) return;
  QTextCursor cursor(block);
  if (block.next().isValid()) {
    cursor.setPosition(block.next().position(), QTextCursor::KeepAnchor);
  } else if (block.previous().isValid()) {
    cursor.setPosition(block.previous().position() + block.previous().length() - 1);
    cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
  } else {
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    FNoLines = true; // the only line
  }
  cursor.removeSelectedText();
}

// The toolkit also counts the separator that closes the last block, hence the minus one: "ab\nc"
// gives 4. Positions count UTF-16 units, so they differ from byte offsets in the UTF-8 strings of
// GetText once the text is not plain ASCII.
int32_t TGuiRichEdit::TextLength() const { return EDIT->document()->characterCount() - 1; }

int32_t TGuiRichEdit::GetSelStart() const { return EDIT->textCursor().selectionStart(); }
void TGuiRichEdit::SetSelStart(int32_t value) { Select(value, 0); }
int32_t TGuiRichEdit::GetSelLength() const {
  QTextCursor c = EDIT->textCursor();
  return c.selectionEnd() - c.selectionStart();
}
void TGuiRichEdit::SetSelLength(int32_t value) { Select(GetSelStart(), value); }

void TGuiRichEdit::Select(int32_t start, int32_t length) {
  const int32_t n = TextLength();
  // The start is limited first and the length then to what remains: in a text of 10, start 8 with
  // length 5 selects 2. Negative values become 0.
  start = std::clamp(start, 0, n);
  length = std::clamp(length, 0, n - start);
  QTextCursor c = EDIT->textCursor();
  c.setPosition(start);
  c.setPosition(start + length, QTextCursor::KeepAnchor);
  EDIT->setTextCursor(c);
}

std::string TGuiRichEdit::GetSelText() const {
  // The toolkit marks paragraph ends in a selection with U+2029.
  return EDIT->textCursor().selectedText().replace(QChar(0x2029), QChar('\n')).toStdString();
}

void TGuiRichEdit::SetSelText(const std::string& text) {
  QTextCursor c = EDIT->textCursor();
  // Replaces the selection, or inserts at the caret when nothing is selected. textCursor gives a
  // copy, so it has to be set back for the caret to follow.
  c.insertText(toQ(text));
  EDIT->setTextCursor(c);
}

int32_t TGuiRichEdit::CaretLine() const { return EDIT->textCursor().blockNumber(); }
int32_t TGuiRichEdit::CaretColumn() const { return EDIT->textCursor().positionInBlock(); }

void TGuiRichEdit::CaretToEnd() {
  QTextCursor c = EDIT->textCursor();
  c.movePosition(QTextCursor::End);
  EDIT->setTextCursor(c);
}

// Merging changes only the colour and keeps the rest of the format; without a selection it applies
// to text typed next at the caret.
void TGuiRichEdit::SetSelColor(int32_t color) { EDIT->mergeCurrentCharFormat(colored(color)); }

int32_t TGuiRichEdit::ColorAt(int32_t index) const {
  QTextCursor c(EDIT->document());
  // A cursor reports the format of the character before it, so the character at index 0 is read
  // from position 1.
  c.setPosition(std::clamp(index + 1, 0, TextLength()));
  return ourColor(c.charFormat().foreground().color());
}

void TGuiRichEdit::ScrollToCaret() {
  // Once for all the lines written before the window next runs its events:
  // each scroll lays the text out.
  if (FScrollPending) return;
  FScrollPending = true;
  // The edit is the timer's context object, so the pending call is dropped when the edit is
  // destroyed first.
  QTimer::singleShot(0, EDIT, [this] {
    FScrollPending = false;
    static_cast<QPlainTextEdit*>(FEdit)->ensureCursorVisible();
  });
}

bool TGuiRichEdit::GetWordWrap() const { return EDIT->lineWrapMode() != QPlainTextEdit::NoWrap; }
void TGuiRichEdit::SetWordWrap(bool value) {
  EDIT->setLineWrapMode(value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}
bool TGuiRichEdit::GetReadOnly() const { return EDIT->isReadOnly(); }
void TGuiRichEdit::SetReadOnly(bool value) { EDIT->setReadOnly(value); }

TFontChoice TGuiRichEdit::GetEditFont() const {
  QFont f = EDIT->document()->defaultFont();
  TFontChoice font;
  font.Name = f.family().toStdString();
  // A font set in pixels has no point size, so it is converted at 96 dots an inch and rounded: 13
  // pixels give (936 + 48) / 96, which is 10 points.
  font.Size = f.pointSize() > 0 ? f.pointSize() : (f.pixelSize() * 72 + 48) / 96;
  // One bit for each style, as SetEditFont reads them back: bold with underline is 5.
  font.Style = static_cast<uint8_t>((f.bold() ? 1 : 0) | (f.italic() ? 2 : 0) |
                                    (f.underline() ? 4 : 0) | (f.strikeOut() ? 8 : 0));
  return font;
}

void TGuiRichEdit::SetEditFont(const TFontChoice& font) {
  QFont f(toQ(font.Name));
  if (font.Size > 0) f.setPointSize(font.Size);
  f.setBold(font.Style & 1);
  f.setItalic(font.Style & 2);
  f.setUnderline(font.Style & 4);
  f.setStrikeOut(font.Style & 8);
  EDIT->setFont(f);
  // GetEditFont reads the document's default font, and text inserted without a font of its own
  // uses it too.
  EDIT->document()->setDefaultFont(f);
  // The whole text takes the font, keeping its colours.
  QTextCursor c(EDIT->document());
  c.select(QTextCursor::Document);
  QTextCharFormat format;
  format.setFont(f);
  c.mergeCharFormat(format);
}

TRichText TGuiRichEdit::GetRichText() const {
  TRichText text;
  TFontChoice font = GetEditFont();
  text.FontName = font.Name;
  text.FontSize = font.Size;
  for (QTextBlock block = EDIT->document()->begin(); block.isValid(); block = block.next()) {
    if (block != EDIT->document()->begin()) {
      // The line end takes the colour of the text before it.
      int32_t color = text.Runs.empty() ? 0 : text.Runs.back().Color;
      text.Append("\n", color);
    }
    // A fragment is a stretch of text in one format. An empty line has none, so it appears only as
    // its line end.
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      text.Append(fragment.text().toStdString(),
                  ourColor(fragment.charFormat().foreground().color()));
    }
  }
  return text;
}

void TGuiRichEdit::SetRichText(const TRichText& text) {
  EDIT->clear();
  FNoLines = text.Runs.empty();
  // The font is set before the text goes in, because the runs carry only a colour and take their
  // font from the document. An empty name keeps the present font.
  if (!text.FontName.empty()) {
    TFontChoice font = GetEditFont();
    font.Name = text.FontName;
    if (text.FontSize > 0) font.Size = text.FontSize;
    SetEditFont(font);
  }
  QTextCursor c(EDIT->document());
  for (const TRichRun& run : text.Runs) {
    QTextCharFormat format = colored(run.Color);
    QString s = toQ(run.Text);
    // Lines become blocks.
    const QStringList parts = s.split(QChar('\n'));
    // A break is inserted only between parts. A run "a\n" splits into "a" and an empty part, so
    // the next run carries on at the start of the new line.
    for (qsizetype i = 0; i < parts.size(); ++i) {
      if (i > 0) c.insertBlock(QTextBlockFormat(), format);
      c.insertText(parts[i], format);
    }
  }
}

void TGuiRichEdit::SaveToFile(const std::string& path) const {
  std::string bytes;
  if (FPlainText) {
    // Each line, the last one included, ends in CR LF.
    for (const std::string& line : Lines()) bytes += EncodeAnsiText(line) + "\r\n";
  } else {
    bytes = WriteRtf(GetRichText());
  }
  // The contents are complete before the file is opened and truncated, so an exception while
  // encoding leaves an existing file as it was.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("Cannot create file " + path);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing writes out what is still buffered, so the check after it also catches a disk that
  // fills up at the end.
  out.close();
  if (!out) throw std::runtime_error("Cannot write file " + path);
}

void TGuiRichEdit::LoadFromFile(const std::string& path) {
  std::string bytes = readFile(path);
  // The format is judged by the contents; FPlainText governs saving only.
  if (LooksLikeRtf(bytes)) {
    SetRichText(ReadRtf(bytes));
  } else {
    std::string text;
    for (const std::string& line : SplitTextLines(DecodeTextFileBytes(bytes)))
      text += (text.empty() ? "" : "\n") + line;
    SetText(text);
  }
}

int32_t TGuiRichEdit::FindText(const std::string& text, int32_t start) const {
  if (text.empty()) return -1;
  QTextCursor from(EDIT->document());
  from.setPosition(std::clamp(start, 0, TextLength()));
  // Without flags the search ignores case, and it does not match across a line end. The result is
  // a document position, as Select takes it.
  QTextCursor found = EDIT->document()->find(toQ(text), from);
  return found.isNull() ? -1 : found.selectionStart();
}

void TGuiRichEdit::SetFocus() { EDIT->setFocus(); }

#undef EDIT

// --- gauge ---

TGuiGauge::TGuiGauge() : TGuiControl(TGuiControlKind::Panel) {
  auto* bar = new QProgressBar;
  bar->setTextVisible(false);
  fill(*this, bar);
  FBar = bar;
  apply();
}

void TGuiGauge::SetMinValue(int32_t value) {
  FMin = value;
  apply();
}
void TGuiGauge::SetMaxValue(int32_t value) {
  FMax = value;
  apply();
}
void TGuiGauge::SetProgress(int32_t value) {
  FProgress = value;
  apply();
}

void TGuiGauge::apply() {
  // A maximum below the minimum counts as equal to it: minimum 50 with maximum 10 gives the range
  // 50 to 50. FMax keeps the value set, so lowering the minimum later brings it back into use.
  const int32_t high = std::max(FMin, FMax);
  // The limited value replaces the stored one: progress 80 cut to 50 by a smaller maximum stays 50
  // when the maximum grows again.
  FProgress = std::clamp(FProgress, FMin, high);
  auto* bar = static_cast<QProgressBar*>(FBar);
  bar->setRange(FMin, high);
  bar->setValue(FProgress);
}

void TGuiGauge::SetForeColor(int32_t color) {
  auto* bar = static_cast<QProgressBar*>(FBar);
  QPalette p = bar->palette();
  p.setColor(QPalette::Highlight, qColor(color));
  bar->setPalette(p);
}

// --- clicks and the modal loop ---

void SetOnClick(TGuiControl& control, std::function<void()> handler) {
  auto* button = qobject_cast<QAbstractButton*>(widgetOf(control.NativeWidget()));
  if (!button) return;
  // A button has one handler at a time. This also removes the one from SetButtonModalResult, so a
  // later SetOnClick takes away the button's effect on the form.
  QObject::disconnect(button, &QAbstractButton::clicked, nullptr, nullptr);
  QObject::connect(button, &QAbstractButton::clicked,
                   [handler = std::move(handler)] { GuardedGuiCall(handler); });
}

namespace {
// The property of a button's widget that holds the modal result it gives.
const char* const kModalResult = "kuvModalResult";
} // namespace

void SetButtonModalResult(TGuiControl& button, int32_t result) {
  // The property lets RunFormModal find the cancelling button for Escape; the click handler below
  // is what passes the result to the form.
  if (QWidget* w = widgetOf(button.NativeWidget())) w->setProperty(kModalResult, result);
  TGuiRef<TGuiControl> ref(&button);
  SetOnClick(button, [ref, result] {
    TGuiControl* b = ref.Get();
    if (!b) return;
    // The form that holds the button, through its parents.
    TGuiControl* c = b;
    while (c && !c->GetParentForm()) c = c->GetParentControl();
    if (c) c->GetParentForm()->SetModalResult(result);
  });
}

bool GetChecked(const TGuiControl& checkBox) {
  auto* box = qobject_cast<QAbstractButton*>(widgetOf(checkBox.NativeWidget()));
  return box && box->isChecked();
}

void SetLabelCentred(TGuiControl& label) {
  if (auto* text = qobject_cast<QLabel*>(widgetOf(label.NativeWidget())))
    text->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
}

bool GetLabelCentred(const TGuiControl& label) {
  auto* text = qobject_cast<QLabel*>(widgetOf(label.NativeWidget()));
  // Looks at the horizontal alignment alone, though SetLabelCentred sets both directions.
  return text && (text->alignment() & Qt::AlignHCenter);
}

void SetLabelWordWrap(TGuiControl& label, bool value) {
  if (auto* text = qobject_cast<QLabel*>(widgetOf(label.NativeWidget()))) text->setWordWrap(value);
}

bool GetLabelWordWrap(const TGuiControl& label) {
  auto* text = qobject_cast<QLabel*>(widgetOf(label.NativeWidget()));
  return text && text->wordWrap();
}

int32_t LabelTextHeight(const TGuiControl& label) {
  auto* text = qobject_cast<QLabel*>(widgetOf(label.NativeWidget()));
  if (!text) return 0;
  // Measured at the label's present width, so a wrapped label must have its width before this is
  // asked. A negative answer means that the height does not depend on the width, and the size hint
  // serves instead.
  const int height = text->heightForWidth(text->width());
  return height >= 0 ? height : text->sizeHint().height();
}

// Changing the state this way does not emit clicked, so a handler from SetOnClick stays quiet;
// ClickControl does run it.
void SetChecked(TGuiControl& checkBox, bool value) {
  if (auto* box = qobject_cast<QAbstractButton*>(widgetOf(checkBox.NativeWidget())))
    box->setChecked(value);
}

void ClickControl(TGuiControl& control) {
  if (auto* button = qobject_cast<QAbstractButton*>(widgetOf(control.NativeWidget())))
    button->click();
}

int32_t RunFormModal(TGuiForm& form) {
  RequireGui();
  TGuiRef<TGuiForm> ref(&form);
  // Clears the result of an earlier showing, which would otherwise end the loop at its first
  // check.
  form.SetModalResult(mrNone);
  QWidget* w = widgetOf(form.NativeWidget());
  // Qt applies a change of modality only when the window is next shown, so it is set while the
  // form is still to be shown.
  w->setWindowModality(Qt::ApplicationModal);
  // Escape presses the form's button that cancels (Storno), when it has one.
  QShortcut escape(QKeySequence(Qt::Key_Escape), w);
  QObject::connect(&escape, &QShortcut::activated, [w] {
    // The search covers nested panels too and clicks the first match that is visible and enabled;
    // with none, Escape does nothing.
    for (QAbstractButton* button : w->findChildren<QAbstractButton*>())
      if (button->property(kModalResult).toInt() == mrCancel && button->isVisible() &&
          button->isEnabled()) {
        button->click();
        return;
      }
  });
  // Above a window that stays on top while it is modal, as the boxes are.
  const bool onTop = w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
  // Changing a window flag hides a window already on screen, so this comes before the form is made
  // visible.
  if (!onTop && StayOnTopWindowShownBesides(w)) w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  form.SetVisible(true);
  QEventLoop loop;
  QTimer poll;
  // Looks at the form every 10 milliseconds and leaves the loop once a result is set or the form
  // is no longer visible.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    TGuiForm* f = ref.Get();
    if (!f || f->GetModalResult() != mrNone || !f->GetVisible()) loop.quit();
  });
  poll.start(10);
  loop.exec();
  TGuiForm* f = ref.Get();
  if (!f) return mrCancel;
  int32_t result = f->GetModalResult();
  // A form hidden without a result, as by its close box, counts as cancelled.
  if (result == mrNone) result = mrCancel;
  f->SetVisible(false);
  QWidget* shown = widgetOf(f->NativeWidget());
  shown->setWindowModality(Qt::NonModal);
  // The flag is taken off only if the form did not have it before the call.
  if (!onTop) shown->setWindowFlag(Qt::WindowStaysOnTopHint, false);
  return result;
}

} // namespace kuv
