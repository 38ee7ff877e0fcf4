// The stand dialog's colour schemes (default, ZELK, user script), its colour preview and the
// cursor-movement profiles of "START\PKDET.ini".
#include "forest/stand_dialog.h"

#include "drawing/interpret_script.h"
#include "editing/graphic_frame.h"
#include "exchange/dired_elements.h"
#include "geometry/composite_geometries.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/string_utils.h"
#include "model/typed_values.h"
#include "platform/application.h"
#include "platform/gui/gui_focus.h"
#include "platform/gui/gui_grid_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_shape.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/ini_file.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "symbology/color_palette.h"
#include "symbology/renderer_table.h"

#include <filesystem>

namespace kuv {

namespace {

// Works out the colour and hatch shown for a stand in the dialog, and moves the keyboard cursor
// through its controls by a named profile. A change of the group text goes to one of three
// schemes: the user script, ZELK, or the default, which looks the colour up in COLORS by the value
// of ed_VS. ZELK and the default write their result both to the controls and to ARE, the sample
// area drawn by the preview frame, so the two have to stay in step. For the cursor,
// SetCursorMovingName loads a profile into combo_PKD, and MoveKurzor then reads its order from
// there, so a profile must be loaded before Enter can move anything.
constexpr uint16_t kEnterKey = 0x0D;

// Passing the error code keeps the file system test from throwing; an unreadable path, a directory
// or an empty text just gives false.
bool fileExists(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_regular_file(ResolvePath(path), error);
}

std::string listText(TIntegerListElement* list) {
  std::string text;
  for (int i = 0; i < list->Count(); ++i)
    text += (i ? "," : "") + std::to_string(list->GetInteger(i));
  return text;
}

void setListText(TIntegerListElement* list, const std::string& text) {
  // Emptied first, so that afterwards the list holds the items of the new text alone.
  list->FreeAll();
  list->SetValuesString(text);
}

// The item at index, or the fallback past the list's ends.
int32_t itemOr(TIntegerListElement* list, int index, int32_t fallback) {
  return index >= 0 && index < list->Count() ? list->GetInteger(index) : fallback;
}

// Walks up through the parents, because a control can be marked visible itself while a hidden
// panel around it keeps it off the screen.
bool shownAll(const TGuiControl* control) {
  for (const TGuiControl* c = control; c; c = c->GetParentControl())
    if (!c->GetVisible()) return false;
  return true;
}

// Compares without regard to ASCII case. The casts to unsigned char are needed because tolower is
// undefined for negative values, which accented bytes would give where char is signed.
bool sameFolded(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// A profile entry "SG_x" means the row of the grid SG whose first column reads x, not a control of
// that name.
bool isGridEntry(const std::string& entry) {
  return entry.size() >= 3 && sameFolded(entry.substr(0, 3), "SG_");
}

} // namespace

// Reading stops at the first character that is no digit, so " 12a" gives 12. The sum is kept in 64
// bits and capped at INT32_MAX in each round, so a long run of digits cannot overflow.
int32_t StandGroupNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  int64_t n = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    n = std::min<int64_t>(n * 10 + (text[i] - '0'), INT32_MAX);
  return static_cast<int32_t>(n);
}

// Differs from StandGroupNumber once there are two digits: "12" gives 1 here and 12 there.
// ApplyZelk uses both, the number for the treeless limit and the digit for the age.
int32_t StandGroupFirstDigit(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  return i < text.size() && text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : 0;
}

// --- the lists ---

TIntegerListElement* TLHCPDialog::list(const char* name) {
  // Looked up by name on every call, so the dialog keeps no pointer to the list; the first request
  // adds an empty one as a child.
  if (auto* found = As<TIntegerListElement>(FindElementName(name))) return found;
  auto* made = new TIntegerListElement;
  made->SetName(name);
  AddElement(made);
  return made;
}

TIntegerListElement* TLHCPDialog::GetColors() { return list("COLORS"); }
TIntegerListElement* TLHCPDialog::GetZelk_Colors() { return list("ZELK_COLORS"); }
TIntegerListElement* TLHCPDialog::GetZelk_Srafy() { return list("ZELK_SRAFY"); }
std::string TLHCPDialog::GetColorList() { return listText(GetColors()); }
void TLHCPDialog::SetColorList(const std::string& value) { setListText(GetColors(), value); }
std::string TLHCPDialog::GetZelk_ColorList() { return listText(GetZelk_Colors()); }
void TLHCPDialog::SetZelk_ColorList(const std::string& value) {
  setListText(GetZelk_Colors(), value);
}
std::string TLHCPDialog::GetZelk_SrafaList() { return listText(GetZelk_Srafy()); }
void TLHCPDialog::SetZelk_SrafaList(const std::string& value) {
  setListText(GetZelk_Srafy(), value);
}

// --- the schemes ---

int32_t TLHCPDialog::GetColor() {
  // The user scheme wins over ZELK when both flags are set. Its colour is read back from ARE, the
  // place SetEdBarva writes to, while ZELK takes what ApplyZelk last left in FzelkColor.
  if (FUser) return FARE ? FARE->FBarva : 0;
  TLHCPDIalog_Form* form = GetForm();
  if (FZelk) return form ? form->FzelkColor : 0;
  return itemOr(GetColors(), GetEdVs(), 0);
}

void TLHCPDialog::redrawPreview() {
  // Without a device there is nothing to draw on, so the call does nothing.
  if (TNelpaGraphicFrame* frame = FGFrame.Get(); frame && frame->GetDevice()) frame->DoIt();
}

// Acts on true only; false does not hide or reset the colour. GetColor is read once, before ARE is
// changed, so the control and the preview show the same code.
void TLHCPDialog::SetShowColor(bool value) {
  if (!value) return;
  const int32_t color = GetColor();
  TLHCPDIalog_Form* form = GetForm();
  if (form && form->p_Color) form->p_Color->SetColor(ColorCodeToColor(static_cast<int16_t>(color)));
  if (TDiredAreaElement* are = FARE.Get()) {
    are->FBarva = static_cast<int16_t>(color);
    are->FZnacka = static_cast<int16_t>(GetEdSrafa());
  }
  redrawPreview();
}

void TLHCPDialog::SetZelkChange(bool) {
  if (TLHCPDIalog_Form* form = GetForm()) form->ApplyZelk();
}

// The argument is not used. Without a script file on disk the setup script is started instead, so
// the user can be led to choose one.
void TLHCPDialog::SetUserChange(bool) {
  if (fileExists(FUserScript.Get())) {
    PostStoredScript(this, FUserScript);
    return;
  }
  PostTextMsg(tm_Run, "KUV\\Etc\\DET\\Dialog\\Setup_user_script.pex", nullptr);
}

void TLHCPDialog::SetZelk(bool value) {
  FZelk = value;
  // Switching the scheme off leaves the caption as it was.
  if (value) SetUserText("ZELK");
}

void TLHCPDialog::SetUserText(const std::string& value) {
  TLHCPDIalog_Form* form = GetForm();
  if (form && form->l_User) form->l_User->SetCaption(value);
}

// Changes ARE alone: neither p_Color nor the preview is refreshed here, so the new colour shows
// after a later redraw or SetShowColor(true).
void TLHCPDialog::SetEdBarva(int32_t value) {
  if (TDiredAreaElement* are = FARE.Get()) are->FBarva = static_cast<int16_t>(value);
}

// Falls back to hatch 1 when there is no control or its text is no integer, the same value the
// schemes start from.
int32_t TLHCPDialog::GetEdSrafa() const {
  TLHCPDIalog_Form* form = GetForm();
  if (!form || !form->ed_Srafa) return 1;
  int32_t value = 0;
  return TryStrToInt32Text(form->ed_Srafa->GetCaption(), value) ? value : 1;
}

void TLHCPDialog::SetEdSrafa(int32_t value) {
  TLHCPDIalog_Form* form = GetForm();
  if (form && form->ed_Srafa) form->ed_Srafa->SetCaption(std::to_string(value));
  if (TDiredAreaElement* are = FARE.Get()) are->FZnacka = static_cast<int16_t>(value);
}

int32_t TLHCPDialog::GetEdVs() const {
  TLHCPDIalog_Form* form = GetForm();
  return form && form->ed_VS ? form->ed_VS->GetValue() : 0;
}

void TLHCPDialog::SetEdVs(int32_t value) {
  TLHCPDIalog_Form* form = GetForm();
  if (form && form->ed_VS) form->ed_VS->SetValue(value);
}

void TLHCPDIalog_Form::ed_SkupinaChange() {
  TLHCPDialog* dialog = Dialog();
  if (!dialog || !ed_Skupina) return;
  // The checks run in the same order of precedence as GetColor: user script, then ZELK, then the
  // default below.
  if (GetChecked(*cb_user)) {
    dialog->SetUserChange(true);
    return;
  }
  if (GetChecked(*cb_Zelk)) {
    dialog->SetZelkChange(true);
    return;
  }
  ed_Srafa->SetCaption("1");
  const std::string text = ed_Skupina->GetText();
  int32_t age = 0;
  if (!text.empty()) {
    const int32_t n = StandGroupNumber(text);
    // With a limit of 100, "12a" clears the treeless box and gives age 12, while "101" ticks it
    // and leaves the age at 0. A number equal to the limit still counts as a stand. An empty text
    // gives age 0 and leaves the box alone.
    if (n > GetMezBezlesi()) {
      SetChecked(*cb_Bezlesi, true);
      ed_Srafa->SetCaption("1");
    } else {
      SetChecked(*cb_Bezlesi, false);
      age = n;
    }
  }
  ed_VS->SetValue(age);
}

void TLHCPDIalog_Form::ed_VSChange() {
  TLHCPDialog* dialog = Dialog();
  // The other two schemes set the colour themselves. Without this test, the value ApplyZelk puts
  // into ed_VS could bring the default colouring in on top of theirs.
  if (!dialog || GetChecked(*cb_Zelk) || GetChecked(*cb_user)) return;
  dialog->SetShowColor(true);
}

void TLHCPDIalog_Form::ApplyZelk() {
  TLHCPDialog* dialog = Dialog();
  if (!dialog || !ed_Skupina) return;
  const std::string stand = ed_Porost->GetText();
  const std::string group = ed_Skupina->GetText();
  // These values stand for an empty group, a group above the treeless limit and, except for the
  // age, a first digit outside 1 to 5.
  int32_t hatch = 1, color = 15, age = 0;
  if (!group.empty()) {
    if (StandGroupNumber(group) > GetMezBezlesi()) {
      Sh_Zelk->SetVisible(false);
    } else {
      age = StandGroupFirstDigit(group);
      if (age < 1 || age > 5) {
        Sh_Zelk->SetVisible(false);
      } else {
        Sh_Zelk->SetVisible(true);
        const size_t at =
            stand.empty() ? std::string::npos : dialog->GetZelk_PorostList().find(stand);
        // The position of the stand text in the list picks the colour, shifted by one: with the
        // list "ABC", stand "C" is found at 2 and takes item 3 of ZELK_COLORS. A stand not in the
        // list, or an empty one, gets 13; a position past the end of the colours gets 15.
        color = at == std::string::npos
                    ? 13
                    : itemOr(dialog->GetZelk_Colors(), static_cast<int>(at) + 1, 15);
        static const TGuiBrushStyle brushes[] = {
            TGuiBrushStyle::bsDiagCross, TGuiBrushStyle::bsFDiagonal, TGuiBrushStyle::bsBDiagonal,
            TGuiBrushStyle::bsCross};
        // Age 1 keeps its stand colour but has no hatch. Ages 2 to 5 map to indexes 0 to 3 of both
        // the brushes and ZELK_SRAFY, so "3b" takes bsFDiagonal and the second hatch code.
        if (age == 1) {
          Sh_Zelk->SetVisible(false);
        } else {
          Sh_Zelk->SetBrushStyle(brushes[age - 2]);
          hatch = itemOr(dialog->GetZelk_Srafy(), age - 2, 1);
        }
      }
    }
  }
  ed_VS->SetValue(age);
  ed_Srafa->SetCaption(std::to_string(hatch));
  p_Color->SetColor(ColorCodeToColor(static_cast<int16_t>(color)));
  FzelkColor = color;
  if (TDiredAreaElement* are = dialog->GetARE()) {
    are->FBarva = static_cast<int16_t>(color);
    are->FZnacka = static_cast<int16_t>(hatch);
  }
  dialog->redrawPreview();
}

void TLHCPDIalog_Form::combo_PKChange() {
  if (TLHCPDialog* dialog = Dialog()) dialog->SetCursorMovingName(combo_PK->GetText());
  ProcessMessages();
}

void TLHCPDIalog_Form::l_UserClick() {
  if (TLHCPDialog* dialog = Dialog())
    dialog->PostTextMsg(tm_Run, "KUV\\Etc\\DET\\Dialog\\Setup_user_script.pex", nullptr);
}

// --- the preview ---

TDiredAreaElement* TLHCPDialog::GetARE() const { return FARE.Get(); }
void TLHCPDialog::SetARE(TDiredAreaElement* value) { FARE = value; }
TNelpaGraphicFrame* TLHCPDialog::GetGFrame() const { return FGFrame.Get(); }
void TLHCPDialog::SetGFrame(TNelpaGraphicFrame* value) { FGFrame = value; }

// ARE is made even when there is no form, because the user scheme stores its colour there; only
// the frame depends on the controls.
void TLHCPDialog::buildPreview() {
  TLHCPDIalog_Form* form = GetForm();
  auto* are = new TDiredAreaElement;
  are->SetName("ARE");
  are->FBarva = 15;
  are->FZnacka = 1;
  auto* line = new TPolyLineElement;
  // A square of 1000 by 1000 units centred on the origin; the fifth point repeats the first to
  // close the ring.
  for (auto [x, y] : {std::pair{-500.0, -500.0},
                      {500.0, -500.0},
                      {500.0, 500.0},
                      {-500.0, 500.0},
                      {-500.0, -500.0}})
    line->AddXY(x, y);
  auto* shape = new TPolyLineAreaElement;
  shape->AddAndUpdateRect(line);
  are->SetGeometry(shape);
  AddElement(are);
  FARE = are;
  if (!form || !form->Panel_Skupina) return;
  auto* frame = new TNelpaGraphicFrame;
  AddTool(frame);
  FGFrame = frame;
  frame->SetOwner(form->Panel_Skupina);
  frame->SetParent(form->Panel_Skupina);
  // The frame takes the exact place and size of p_Color, so the drawn sample appears where the
  // plain colour field lies.
  frame->SetLeft(form->p_Color->GetLeft());
  frame->SetTop(form->p_Color->GetTop());
  frame->SetWidth(form->p_Color->GetWidth());
  frame->SetHeight(form->p_Color->GetHeight());
  frame->SetVisible(true);
  frame->SetPageColor(0x0000FF);
  auto* creator = new TUniversalDiredScriptCreator;
  creator->DoIt();
  frame->SetInterpretScript(As<TInterpretScript>(creator->GetOutput()));
  // The creator lets go of the script before it is destroyed, since the frame goes on using it.
  creator->SetOutput(nullptr);
  DestroyElement(creator);
  frame->SetInput(are);
  frame->SetScale(5000);
  frame->SetScale(2000);
}

// --- the cursor profiles ---

std::string TLHCPDialog::ProfileFileName() { return ExpandProgramPath("START\\PKDET.ini"); }

void TLHCPDialog::loadProfileNames() {
  TLHCPDIalog_Form* form = GetForm();
  if (!form || !form->combo_PK) return;
  const std::string file = ProfileFileName();
  // A missing file leaves the combo as it is, so "Default" is added only together with the names
  // from the file.
  if (!fileExists(file)) return;
  form->combo_PK->Clear();
  form->combo_PK->AddItem("Default");
  for (const std::string& name : TIniFile(ResolvePath(file)).ReadSection("PK"))
    form->combo_PK->AddItem(name);
}

// Does nothing while FDET is off or when the name is already the current one. The name is stored
// before the form and file are checked, so it is kept even when no profile can be loaded.
void TLHCPDialog::SetCursorMovingName(const std::string& value) {
  if (!FDET || value == FCursorMovingName) return;
  FCursorMovingName = value;
  TLHCPDIalog_Form* form = GetForm();
  if (!form || !form->combo_PKD) return;
  const std::string file = ProfileFileName();
  if (!fileExists(file)) return;
  const std::string entries = TIniFile(ResolvePath(file)).ReadString("PK", value, "");
  form->combo_PKD->Clear();
  for (const std::string& name : CommaItems(entries)) form->combo_PKD->AddItem(name);
  TGuiForm* window = form->Window();
  const bool shown = window->GetVisible();
  for (int i = 0; i < window->ComponentCount(); ++i)
    if (auto* c = dynamic_cast<TGuiControl*>(window->Component(i)); c && c->IsWindowed()) {
      // All windowed controls first go to the back of the tab order, so those the profile does not
      // name end up behind those it does.
      c->SetTabOrder(1000);
      if (shown && shownAll(c) && c->GetEnabled()) FocusControl(*c);
    }
  const std::vector<std::string> names = CommaItems(entries);
  // Walked backwards, because each control is put at position 0 in turn: for "A,B,C" the order is
  // C, B, A, and A, placed last, comes out in front. The parent is moved forward too, as tab order
  // counts within a parent.
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    TGuiControl* c =
        isGridEntry(*it) ? form->SG : dynamic_cast<TGuiControl*>(window->FindComponent(*it));
    if (!c || !c->IsWindowed()) continue;
    if (TGuiControl* parent = c->GetParentControl()) parent->SetTabOrder(0);
    c->SetTabOrder(0);
    if (shown && shownAll(c) && c->GetEnabled()) FocusControl(*c);
  }
  form->combo_PK->SetHint("Pohyb " + entries);
  form->combo_PK->SetShowHint(true);
  // An empty name asks for the first entry, which works because combo_PKD was filled above.
  if (shown) form->MoveKurzor("");
}

bool TLHCPDIalog_Form::focusControl(TGuiControl* control) {
  if (!control) return false;
  FLastFocused = control;
  if (Window()->GetVisible()) FocusControl(*control);
  // True means a control was chosen, not that it received the focus.
  return true;
}

// Finds the name in combo_PKD without regard to case and takes the entry after it, wrapping at the
// end: with three entries, the one at 2 leads to 0. A name listed twice is matched at its first
// place, and a name not listed gives false.
bool TLHCPDIalog_Form::MoveKurzor(const std::string& controlName) {
  if (!combo_PKD) return false;
  const int32_t count = combo_PKD->Count();
  if (count == 0) return false;
  int32_t next = 0;
  if (!controlName.empty()) {
    int32_t at = -1;
    for (int32_t i = 0; i < count && at < 0; ++i)
      if (sameFolded(combo_PKD->ItemText(i), controlName)) at = i;
    if (at < 0) return false;
    next = (at + 1) % count;
  }
  const std::string entry = combo_PKD->ItemText(next);
  if (isGridEntry(entry)) {
    const std::string attribute = entry.substr(3);
    // The attribute must match the first column exactly, case included; the cursor then goes to
    // the value in column 1. With no matching row the grid is still focused, at its current cell.
    for (int32_t row = 0; row < SG->GetRowCount(); ++row)
      if (SG->GetCell(0, row) == attribute) {
        SG->SetCurrent(1, row);
        break;
      }
    focusControl(SG);
    return true;
  }
  TGuiForm* window = Window();
  int start = -1;
  for (int i = 0; i < window->ComponentCount() && start < 0; ++i)
    if (sameFolded(window->Component(i)->GetName(), entry)) start = i;
  if (start < 0) return false;
  // If the named control is hidden or cannot take the focus, the search goes on through the
  // window's components in their own order, not to the next profile entry, and it does not wrap.
  for (int i = start; i < window->ComponentCount(); ++i)
    if (auto* c = dynamic_cast<TGuiControl*>(window->Component(i));
        c && c->IsWindowed() && shownAll(c))
      return focusControl(c);
  return false;
}

bool TLHCPDIalog_Form::movesOnEnter(TGuiControl* control) const {
  if (!control || !control->IsWindowed()) return false;
  // Tested first, because the combos among these would otherwise be accepted by the type check at
  // the end.
  if (control == ed_NewKAT || control == ed_MezBezlesi || control == combo_PK ||
      control == combo_PKD)
    return false;
  if (control == SG || control == cb_AreaOnly) return true;
  if (control->GetKind() == TGuiControlKind::Button || control->GetKind() == TGuiControlKind::Edit)
    return true;
  return dynamic_cast<TGuiItemComboBox*>(control) || dynamic_cast<TGuiSpinEdit*>(control);
}

void TLHCPDIalog_Form::Control_KeyPress(TGuiControl* control, uint16_t key) {
  if (key != kEnterKey || !movesOnEnter(control)) return;
  if (control == SG) {
    // The current row's attribute is tried as an entry of its own, so Enter can step from row to
    // row. If the profile does not list it, the grid's own name is tried.
    if (!MoveKurzor("SG_" + SG->GetCell(0, SG->GetRow()))) MoveKurzor(SG->GetName());
    return;
  }
  MoveKurzor(control->GetName());
}

} // namespace kuv
