// The text window: writing, the user's actions and the code-page tools.
#include "shell/text_window.h"

#include "drawing/device.h"
#include "drawing/interpret.h"
#include "drawing/universal_interpret.h"
#include "platform/application.h"
#include "platform/code_pages.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/ui_service.h"
#include "platform/utf8.h"
#include "shell/czech_code_pages.h"
#include "shell/memo_form_device.h"
#include "shell/nelpa_dialog.h"

#include <cctype>
#include <memory>
#include <stdexcept>

namespace kuv {

namespace {

// Builds a window with a rich edit, two tool bars and a status bar, and keeps the edit's last line
// in step with the pending string S. A listing arrives through WriteText and WriteLnText, and
// Busy, set by StartWriting and cleared by EndOfWriting, holds off the close meanwhile. FModified
// joins writing to the file actions: new text sets it, a completed load or save clears it, and
// opening or closing asks about saving while it is set. CloseQuery deletes the attached device at
// once, but leaves the form to a later main-thread call because its window's event is still
// running.
const char* const kModifiedQuestion = "Obsah souboru byl změněn ... uložit?";

// The window goes after its close event has ended.
class TFreeTextWindow : public TMainThreadCall {
public:
  explicit TFreeTextWindow(TStdtxtForm* form) : FForm(form) {}
  void Run() override { delete FForm; }
  // A call that is dropped instead of run frees the form as well, so the form is not leaked.
  void Drop() override { delete FForm; }

private:
  TStdtxtForm* FForm;
};

// The new control belongs to the form given as owner, which is why callers never delete it.
// SetParentForm or SetParentControl must still follow to place it.
TGuiControl* control(TGuiControlKind kind, TGuiForm* owner, const std::string& name) {
  auto* c = new TGuiControl(kind);
  c->SetOwner(owner);
  c->SetName(name);
  return c;
}

bool hasTxtExtension(const std::string& path) {
  size_t dot = path.find_last_of('.');
  // A dot counts only in the last path component: "/data.txt/list" has no extension, while
  // "/data/list.txt" gives ".txt".
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
  std::string ext = path.substr(dot);
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // bytes of accented letters can be.
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext == ".TXT";
}

std::string folderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  // The slash is kept, so "/a/b.txt" gives "/a/"; a bare file name gives an empty folder.
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

TStdtxtForm::TStdtxtForm() {
  RequireGui();
  FWindow = new TGuiForm;
  FWindow->SetCaption("StdtxtForm");
  FWindow->SetBounds(348, 181, 492, 339);

  FStatusBar = control(TGuiControlKind::StatusBar, FWindow, "StatusBar");
  FStatusBar->SetParentForm(FWindow);
  FStatusBar->SetBounds(0, 0, 492, 20);
  FStatusBar->SetAlign(TGuiAlign::alBottom);

  TGuiControl* coolBar = control(TGuiControlKind::ControlBar, FWindow, "CoolBar");
  coolBar->SetParentForm(FWindow);
  coolBar->SetBounds(0, 0, 492, 74);
  coolBar->SetAlign(TGuiAlign::alTop);

  FToolBar1 = control(TGuiControlKind::ToolBar, FWindow, "ToolBar1");
  FToolBar1->SetParentControl(coolBar);
  FToolBar1->SetBounds(0, 0, 492, 46);
  FToolBar1->SetAlign(TGuiAlign::alTop);
  struct TAction {
    const char* name;
    const char* caption;
    const char* hint;
    void (TStdtxtForm::*run)();
  };
  // The order here is the order on the tool bar. The captions are also the keys that ActionButton
  // looks up, so changing one changes what its callers must pass.
  const TAction actions[] = {
      {"Open", "Otevřít", "Otevření souboru", &TStdtxtForm::OpenExecute},
      {"Save", "Uložit", "Uložení do souboru", &TStdtxtForm::SaveExecute},
      {"FindText", "Najít text", "Vyhledání textu", &TStdtxtForm::FindTextExecute},
      {"SetFont", "Změna písma", "Nastavení písma", &TStdtxtForm::SetFontExecute},
      {"Abort", "Přerušit", "Přerušení výpisu", &TStdtxtForm::AbortExecute},
      {"CloseForm", "Zavřít", "Zavření formuláře", &TStdtxtForm::CloseFormExecute},
      {"CodePages", "CP", "", &TStdtxtForm::ToggleCodePageTools},
  };
  int32_t left = 0;
  for (const TAction& a : actions) {
    TGuiControl* button = control(TGuiControlKind::Button, FWindow, std::string("tb_") + a.name);
    button->SetParentControl(FToolBar1);
    // Separators stand before Abort and before Close.
    if (a.run == &TStdtxtForm::AbortExecute || a.run == &TStdtxtForm::CloseFormExecute) left += 8;
    // Each button is 78 wide (43 * 2 - 8). The first four start at 0, 78, 156 and 234; with the 8
    // added for each separator, Abort starts at 320 and Close at 406.
    button->SetBounds(left, 2, 43 * 2 - 8, 42);
    left += 43 * 2 - 8;
    button->SetCaption(a.caption);
    button->SetHint(a.hint);
    button->SetShowHint(true);
    // The member pointer is copied because the table is local to the constructor, while the click
    // handler outlives it.
    auto run = a.run;
    SetOnClick(*button, [this, run] { (this->*run)(); });
  }

  FToolBar2 = control(TGuiControlKind::ToolBar, FWindow, "ToolBar2");
  FToolBar2->SetParentControl(coolBar);
  FToolBar2->SetBounds(0, 46, 492, 28);
  FToolBar2->SetAlign(TGuiAlign::alTop);
  Fcb_WrapLines = control(TGuiControlKind::CheckBox, FWindow, "cb_WrapLines");
  Fcb_WrapLines->SetParentControl(FToolBar2);
  Fcb_WrapLines->SetBounds(4, 2, 130, 22);
  Fcb_WrapLines->SetCaption("Zalamovat řádky");
  Fcb_WrapLines->SetFontName("Arial");
  Fcb_WrapLines->SetFontHeight(-13);
  // FRichEdit is created only further down; the handler reads the member at the click, not now.
  SetOnClick(*Fcb_WrapLines, [this] { FRichEdit->SetWordWrap(GetChecked(*Fcb_WrapLines)); });
  Fed_cp = control(TGuiControlKind::Edit, FWindow, "ed_cp");
  Fed_cp->SetParentControl(FToolBar2);
  Fed_cp->SetBounds(140, 2, 90, 22);
  Fb_cp = control(TGuiControlKind::Button, FWindow, "b_cp");
  Fb_cp->SetParentControl(FToolBar2);
  Fb_cp->SetBounds(234, 2, 40, 22);
  Fb_cp->SetCaption("CP");
  SetOnClick(*Fb_cp, [this] { DetectCodePage(); });
  Fcb_cp = control(TGuiControlKind::CheckBox, FWindow, "cb_cp");
  Fcb_cp->SetParentControl(FToolBar2);
  Fcb_cp->SetBounds(278, 2, 60, 22);
  Fcb_cp->SetCaption("výběr");
  Fb_Translate = control(TGuiControlKind::Button, FWindow, "b_Translate");
  Fb_Translate->SetParentControl(FToolBar2);
  Fb_Translate->SetBounds(342, 2, 60, 22);
  Fb_Translate->SetCaption("česky");
  SetOnClick(*Fb_Translate, [this] { TranslateSelection(); });
  // The four code-page tools start hidden and are switched together by ToggleCodePageTools.
  for (TGuiControl* c : {Fed_cp, Fb_cp, Fcb_cp, Fb_Translate}) c->SetVisible(false);

  FRichEdit = new TGuiRichEdit;
  FRichEdit->SetOwner(FWindow);
  FRichEdit->SetName("RichEdit");
  FRichEdit->SetParentForm(FWindow);
  FRichEdit->SetAlign(TGuiAlign::alClient);
  FRichEdit->SetEditFont({"MS Sans Serif", 10, 0});
  // This line goes in before the handlers are attached, so it neither marks the text as modified
  // nor runs updateStatus.
  FRichEdit->AddLine("");
  FRichEdit->OnChange = [this] { FModified = true; };
  FRichEdit->OnSelectionChange = [this] { updateStatus(); };

  FWindow->OnCloseQuery = [this] { return CloseQuery(); };
  FWindow->SetVisible(true);
  // Cleared last, so that nothing done while building the window counts as a change to be saved.
  FModified = false;
}

TStdtxtForm::~TStdtxtForm() {
  // The device is still attached here only when the form is deleted without CloseQuery, which
  // detaches it first. A memo device is then told that the form is going, before the window is
  // deleted, and is itself left alive.
  if (auto* device = As<TMemoFormDevice>(Device.Get())) device->FormGone();
  delete FWindow;
}

TGuiControl* TStdtxtForm::ActionButton(const std::string& caption) const {
  for (int i = 0; i < FWindow->ComponentCount(); ++i)
    if (auto* c = dynamic_cast<TGuiControl*>(FWindow->Component(i)))
      if (c->GetParentControl() == FToolBar1 && c->GetCaption() == caption) return c;
  return nullptr;
}

// --- writing ---

void TStdtxtForm::WriteText(const std::string& text) {
  // S holds the whole pending line, so the last line is replaced and not extended: "ab" and then
  // "c" sets it first to "ab", then to "abc". The replaced line is written in the present colour
  // throughout.
  S += text;
  const int32_t lines = FRichEdit->LineCount();
  // With no line to replace, for example in an emptied text, the pending line is added as a new
  // one.
  if (lines == 0)
    FRichEdit->AddLine(S, FTextColor);
  else
    FRichEdit->SetLine(lines - 1, S, FTextColor);
  FModified = true;
}

void TStdtxtForm::WriteLnText(const std::string& text) {
  WriteText(text);
  // S is emptied only after WriteText has put the finished line in place. The blank added below is
  // not part of S, so the next WriteText replaces it and no leading blank stays in the text.
  S.clear();
  FRichEdit->CaretToEnd();
  FRichEdit->SetSelColor(FTextColor);
  FRichEdit->AddLine(" ", FTextColor);
  FRichEdit->CaretToEnd();
  FRichEdit->ScrollToCaret();
}

void TStdtxtForm::Clear() {
  FRichEdit->Clear();
  // Without this the next WriteText would bring the old pending text back.
  S.clear();
}

void TStdtxtForm::SetTextColor(int32_t value) {
  // An unchanged colour returns early and spares the last line from being deleted and added again.
  if (value == FTextColor) return;
  FTextColor = value;
  const int32_t lines = FRichEdit->LineCount();
  // With no line to recolour, only the colour for coming input is set.
  if (lines == 0) {
    FRichEdit->SetSelColor(value);
    return;
  }
  // The pending line is taken out and added again in the new colour.
  std::string last = FRichEdit->Line(lines - 1);
  FRichEdit->DeleteLine(lines - 1);
  FRichEdit->CaretToEnd();
  FRichEdit->SetSelColor(value);
  // The line returns in a single colour, so pending text written before the change takes the new
  // colour too. Finished lines keep theirs, and S is not touched.
  FRichEdit->AddLine(last, value);
}

void TStdtxtForm::StartWriting() {
  // Busy must be set before the messages are processed, since one of them may be a close request,
  // which CloseQuery then refuses. It is a flag and not a count: one EndOfWriting ends it however
  // many starts came before.
  Busy = true;
  ProcessMessages();
}

void TStdtxtForm::EndOfWriting() { Busy = false; }

// --- actions ---

void TStdtxtForm::setInitialDir(const std::string& path) { FInitialDir = folderOf(path); }

void TStdtxtForm::OpenExecute() {
  if (FModified && AnoNe(kModifiedQuestion)) SaveExecute();
  TOpenFileRequest request;
  request.Filter = "Text, RTF|*.txt;*.rtf";
  request.InitialDir = FInitialDir;
  std::vector<std::string> files;
  if (!UI().AskOpenFile(request, files)) return;
  // A confirmed request must deliver at least one file, as front() is taken unchecked; further
  // files are ignored. The folder is remembered even when the load then fails.
  setInitialDir(files.front());
  try {
    FRichEdit->LoadFromFile(files.front());
  } catch (const std::exception& e) {
    UI().ShowError(e.what());
    return;
  }
  // Cleared after the load, so that a change reported by the edit during loading does not count as
  // the user's. A failed load returns earlier and keeps the flag as it was.
  FModified = false;
}

void TStdtxtForm::SaveExecute() {
  TSaveFileRequest request;
  request.Title = "Uložení protokolu do souboru";
  request.Filter = "textový soubor (*.TXT)|*.txt|RTF soubor (RTF)|*.rtf";
  request.DefaultExt = "TXT";
  request.InitialDir = FInitialDir;
  request.OverwritePrompt = true;
  std::string file;
  if (!UI().AskSaveFile(request, file)) return;
  // The extension of the chosen name decides the format, not the filter picked: "a.txt" is saved
  // as plain text, other names as RTF. Both ways out below switch plain text off again, as it is
  // meant for this one save.
  FRichEdit->SetPlainText(hasTxtExtension(file));
  setInitialDir(file);
  try {
    FRichEdit->SaveToFile(file);
  } catch (const std::exception& e) {
    FRichEdit->SetPlainText(false);
    UI().ShowError(e.what());
    // FModified stays set after a failed save, so the next open or close asks again.
    return;
  }
  FRichEdit->SetPlainText(false);
  FModified = false;
}

void TStdtxtForm::FindTextExecute() {
  // The dialog edits a copy that starts as the last searched text; cancelling leaves FFindText
  // unchanged.
  std::string text = FFindText;
  if (!UI().AskFindText(text)) return;
  FFindText = text;
  Find(text);
}

void TStdtxtForm::Find(const std::string& text) {
  // Starting one past the selection lets a repeated search move on: with a hit selected at 10, the
  // next search begins at 11. A failed search is not retried from the top and leaves the selection
  // alone.
  const int32_t found = FRichEdit->FindText(text, FRichEdit->GetSelStart() + 1);
  if (found < 0) {
    UI().ShowMessage("Text " + text + " Nenalezen !");
    return;
  }
  // The selection is measured in UTF-16 units, not bytes: "říz" is 5 bytes in UTF-8 but 3 units.
  FRichEdit->Select(found, static_cast<int32_t>(Utf8ToUtf16(text).size()));
  FRichEdit->ScrollToCaret();
  FRichEdit->SetFocus();
}

void TStdtxtForm::SetFontExecute() {
  TFontChoice font = FRichEdit->GetEditFont();
  if (UI().AskFont(font)) FRichEdit->SetEditFont(font);
}

void TStdtxtForm::AbortExecute() {
  TDevice* device = Device.Get();
  if (!device) return;
  try {
    // The interpreters are found among the owners of the device. Each loop flags only the first
    // match of its class, and only the second one writes the notice into the text.
    for (int i = 0; i < device->GetOwnersCount(); ++i)
      if (auto* universal = As<TUniversalInterpret>(device->GetOwnerEntity(i))) {
        universal->SetBreakWork(true);
        break;
      }
    for (int i = 0; i < device->GetOwnersCount(); ++i)
      if (auto* renderer = As<TInterpret>(device->GetOwnerEntity(i))) {
        renderer->SetBreakWork(true);
        FRichEdit->AddLine("***** Přerušeno uživatelem !!!!!! *****", FTextColor);
        FRichEdit->AddLine("  ", FTextColor);
        break;
      }
  } catch (const std::exception&) {
  }
}

void TStdtxtForm::CloseFormExecute() { FWindow->Close(); }

void TStdtxtForm::ToggleCodePageTools() {
  // The visibility of b_cp stands for all four tools, so they must not be shown or hidden singly.
  const bool show = !Fb_cp->GetVisible();
  for (TGuiControl* c : {Fed_cp, Fb_cp, Fcb_cp, Fb_Translate}) c->SetVisible(show);
}

void TStdtxtForm::DetectCodePage() {
  const std::string text = GetChecked(*Fcb_cp) ? FRichEdit->GetSelText() : FRichEdit->GetText();
  const char* name = "unknown";
  // Detection works on single-byte text, hence the encoding first. The result only goes into the
  // ed_cp field; the text itself is not changed.
  switch (DetectCzechCodePage(EncodeAnsiText(text))) {
  case cpKamenicky:
    name = "Kameníci";
    break;
  case cpPlainAscii:
    name = "IBM";
    break;
  case cpUndecided:
    name = "několik";
    break;
  case cpCP852:
    name = "Latin 2";
    break;
  case cpWindows1250:
    name = "Windows";
    break;
  default:
    break;
  }
  Fed_cp->SetCaption(name);
}

void TStdtxtForm::TranslateSelection() {
  const std::string bytes = EncodeAnsiText(FRichEdit->GetSelText());
  const int detected = DetectCzechCodePage(bytes);
  // An undecided result is accepted only if the bytes also pass as CP852; otherwise the selection
  // stays as it is. Example: "ř" is byte FD in CP852, which Windows-1250 shows as "ý"; encoding
  // gives FD back, and the conversion turns it into "ř".
  if (detected == cpCP852 || (detected == cpUndecided && IsCP852Text(bytes)))
    FRichEdit->SetSelText(CodePageToUtf8(CP852ToWin1250(bytes), TCodePage::cpWindows));
}

bool TStdtxtForm::CloseQuery() {
  FWindow->SetStayOnTop(false);
  ProcessMessages();
  // Busy is tested after the messages were processed, so a listing that started or ended among
  // them counts. This is the only case that refuses the close; declining to save does not.
  if (Busy) return false;
  if (FModified && AnoNe(kModifiedQuestion)) SaveExecute();
  FClosed = true;
  ProcessMessages();
  if (TDevice* device = Device.Get()) {
    // The reference is cleared before the delete, so that neither this form nor its destructor
    // reaches for a device that is going.
    Device = nullptr;
    try {
      delete device;
    } catch (const std::exception&) {
    }
  }
  // The window's close event is still on the stack, so deleting the form here would pull the
  // window from under it. Until the posted call runs, the form exists with GetClosed() true.
  PostMainThreadCall(std::make_unique<TFreeTextWindow>(this));
  return true;
}

// --- status ---

void TStdtxtForm::updateStatus() {
  // Reads as line/column - selection start/text length, for example "3/7 - 42/1200".
  FStatusBar->SetCaption(std::to_string(FRichEdit->CaretLine()) + "/" +
                         std::to_string(FRichEdit->CaretColumn()) + " - " +
                         std::to_string(FRichEdit->GetSelStart()) + "/" +
                         std::to_string(FRichEdit->TextLength()));
}

} // namespace kuv
