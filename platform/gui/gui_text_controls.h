// Controls beyond the basic ones: the rich edit, the gauge, button and check-box events, and the
// modal loop of forms.
#pragma once

#include "platform/gui/gui_controls.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kuv {

struct TFontChoice;
struct TRichText;

// A multi-line text editor with coloured text, over a panel that it fills.
// Positions are character indexes (line ends count one); lines are the
// paragraphs. Formatted (the default): files are read and written as RTF;
// plain: as text in Windows-1250.
class TGuiRichEdit : public TGuiControl {
public:
  TGuiRichEdit();

  std::string GetText() const;
  void SetText(const std::string& text);
  int32_t LineCount() const;
  std::string Line(int32_t index) const;
  std::vector<std::string> Lines() const;
  void Clear();
  // Adds a line at the end, in that colour (red in the low byte).
  void AddLine(const std::string& text, int32_t color = 0);
  // Replaces the text of an existing line, in that colour.
  void SetLine(int32_t index, const std::string& text, int32_t color = 0);
  void DeleteLine(int32_t index);
  int32_t TextLength() const;

  int32_t GetSelStart() const;
  void SetSelStart(int32_t value);
  int32_t GetSelLength() const;
  void SetSelLength(int32_t value);
  // Selects length characters from start.
  void Select(int32_t start, int32_t length);
  std::string GetSelText() const;
  // Replaces the selection with the text (in the selection's colour).
  void SetSelText(const std::string& text);
  // The caret's line (from 0) and column.
  int32_t CaretLine() const;
  int32_t CaretColumn() const;
  // Moves the caret to the end of the text.
  void CaretToEnd();
  // Colour (red in the low byte) of text typed or inserted at the caret from now on.
  void SetSelColor(int32_t color);
  // Colour of the character at that index.
  int32_t ColorAt(int32_t index) const;
  void ScrollToCaret();

  bool GetWordWrap() const;
  void SetWordWrap(bool value);
  bool GetPlainText() const { return FPlainText; }
  void SetPlainText(bool value) { FPlainText = value; }
  bool GetReadOnly() const;
  void SetReadOnly(bool value);
  TFontChoice GetEditFont() const;
  void SetEditFont(const TFontChoice& font);

  // The text with its colours, and back.
  TRichText GetRichText() const;
  void SetRichText(const TRichText& text);
  // RTF when formatted, else Windows-1250 text with CR LF line ends;
  // raises std::runtime_error when the file cannot be written.
  void SaveToFile(const std::string& path) const;
  // An RTF file as formatted text, any other file as plain text (by its
  // byte-order mark, else Windows-1250); raises std::runtime_error when the
  // file cannot be read.
  void LoadFromFile(const std::string& path);
  // The index of the first match at or after start, ASCII and Czech letter
  // case ignored; -1 when there is none.
  int32_t FindText(const std::string& text, int32_t start) const;
  // Gives the edit the keyboard focus.
  void SetFocus();

  // Any change of the text, and any change of the selection or caret.
  std::function<void()> OnChange;
  std::function<void()> OnSelectionChange;

private:
  void* FEdit = nullptr; // owned by the panel's widget
  bool FPlainText = false;
  // An empty text is no line until a line is added (then it is one empty line).
  bool FNoLines = true;
  bool FScrollPending = false;
};

// A horizontal bar gauge. The position is kept inside minimum..maximum (a
// minimum above the maximum makes the range that one value).
class TGuiGauge : public TGuiControl {
public:
  TGuiGauge();
  int32_t GetMinValue() const { return FMin; }
  void SetMinValue(int32_t value);
  int32_t GetMaxValue() const { return FMax; }
  void SetMaxValue(int32_t value);
  int32_t GetProgress() const { return FProgress; }
  void SetProgress(int32_t value);
  // The bar's colour, red in the low byte.
  void SetForeColor(int32_t color);

private:
  void apply();
  void* FBar = nullptr; // owned by the panel's widget
  int32_t FMin = 0, FMax = 100, FProgress = 0;
};

// What a click of a button or check box does.
void SetOnClick(TGuiControl& control, std::function<void()> handler);
// A button whose click gives its form that modal result.
void SetButtonModalResult(TGuiControl& button, int32_t result);
bool GetChecked(const TGuiControl& checkBox);
void SetChecked(TGuiControl& checkBox, bool value);
// A label whose text stands centred in its width; whether it does.
void SetLabelCentred(TGuiControl& label);
bool GetLabelCentred(const TGuiControl& label);
// A label whose text wraps at word boundaries within its width; whether it
// does.
void SetLabelWordWrap(TGuiControl& label, bool value);
bool GetLabelWordWrap(const TGuiControl& label);
// The height in pixels the label needs to show its whole text at its width
// (wrapped when it wraps); 0 for a control that is no label.
int32_t LabelTextHeight(const TGuiControl& label);
// Clicks the button or check box as the user would.
void ClickControl(TGuiControl& control);

// Shows the form modally: runs the toolkit's loop until the form gets a
// modal result (from a button, or SetModalResult) or is closed (mrCancel),
// then hides it. Escape presses the button that gives mrCancel, when there is
// one. Posted messages keep being delivered meanwhile.
int32_t RunFormModal(TGuiForm& form);

} // namespace kuv
