// The text window: listings and protocols written line by line, with find, font, open and save,
// the abort of a running listing and the Czech code-page tools.
#pragma once

#include "model/element_ref.h"

#include <cstdint>
#include <string>

namespace kuv {

class TDevice;
class TGuiControl;
class TGuiForm;
class TGuiRichEdit;

// A window of text that a text device writes into. The window lives until
// the user closes it; the close frees the window (after its event) and the
// device attached to it. It refuses to close while Busy (a listing is
// being written). Needs the windowing layer.
class TStdtxtForm {
public:
  TStdtxtForm();
  ~TStdtxtForm();
  TStdtxtForm(const TStdtxtForm&) = delete;
  TStdtxtForm& operator=(const TStdtxtForm&) = delete;

  // Appends the text to the pending line S, which is the window's last line.
  void WriteText(const std::string& text);
  // WriteText, then ends the line: the next line starts as one blank, in the
  // present TextColor.
  void WriteLnText(const std::string& text);
  // Empties the text and the pending line.
  void Clear();
  // A listing starts (the window cannot be closed) and ends.
  void StartWriting();
  void EndOfWriting();

  bool GetClosed() const { return FClosed; }
  bool GetModified() const { return FModified; }
  void SetModified(bool value) { FModified = value; }
  int32_t GetTextColor() const { return FTextColor; }
  void SetTextColor(int32_t value);

  // The user's actions.
  void OpenExecute();
  void SaveExecute();
  // Asks for the text to find, then finds it.
  void FindTextExecute();
  // One find request: from one character after the selection's start, case ignored.
  void Find(const std::string& text);
  void SetFontExecute();
  void AbortExecute();
  void CloseFormExecute();
  // Shows or hides the code-page tools.
  void ToggleCodePageTools();
  // "CP": detects the code page of the text (of the selection with "výběr").
  void DetectCodePage();
  // "česky": a CP852 selection read as Windows-1250 is repaired.
  void TranslateSelection();
  // The close query: false while Busy.
  bool CloseQuery();

  TGuiForm* Window() const { return FWindow; }
  TGuiRichEdit* RichEdit() const { return FRichEdit; }
  TGuiControl* StatusBar() const { return FStatusBar; }
  TGuiControl* cb_WrapLines() const { return Fcb_WrapLines; }
  TGuiControl* ed_cp() const { return Fed_cp; }
  TGuiControl* b_cp() const { return Fb_cp; }
  TGuiControl* cb_cp() const { return Fcb_cp; }
  TGuiControl* b_Translate() const { return Fb_Translate; }
  // The tool-bar button of that action's caption ("Otevřít", "Uložit" ...), or nil.
  TGuiControl* ActionButton(const std::string& caption) const;

  // The pending last line.
  std::string S;
  bool Busy = false;
  // The text device that writes into the window, or nil.
  TElementRef<TDevice> Device;

private:
  void updateStatus();
  void setInitialDir(const std::string& path);

  TGuiForm* FWindow = nullptr; // owned; owns the controls
  TGuiRichEdit* FRichEdit = nullptr;
  TGuiControl* FStatusBar = nullptr;
  TGuiControl* FToolBar1 = nullptr;
  TGuiControl* FToolBar2 = nullptr;
  TGuiControl* Fcb_WrapLines = nullptr;
  TGuiControl* Fed_cp = nullptr;
  TGuiControl* Fb_cp = nullptr;
  TGuiControl* Fcb_cp = nullptr;
  TGuiControl* Fb_Translate = nullptr;
  bool FClosed = false;
  bool FModified = false;
  int32_t FTextColor = 0;
  std::string FInitialDir;
  std::string FFindText;
};

} // namespace kuv
