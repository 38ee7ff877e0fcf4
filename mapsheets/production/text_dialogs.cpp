// The text dialogs of map sheets.
#include "mapsheets/production/text_dialogs.h"

#include "drawing/text_block.h"
#include "geometry/page_layout.h"
#include "model/class_registry.h"
#include "model/typed_values.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_grid_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_menus.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/ui_service.h"

#include <algorithm>

namespace kuv {

// Lets the user edit texts of the input element in modal windows built in code: a grid for a set
// of texts, a memo for the lines of one block. Each tool creates its form as a local object, fills
// the control from the model, shows it modally and writes back only when the result is mrOk, so
// cancelling leaves the model untouched. The wrapper class holds plain pointers into its window
// and deletes that window at the end, so those pointers must not be kept after DoIt. Without a
// running GUI both tools return at once.
KUV_IMPLEMENT_CLASS(TVarTextDialog, TTool, "MSTextDialogs") {}
KUV_IMPLEMENT_CLASS(TD_TxtBlkTool, TTool, "MSTextDialogs") {}

namespace {

// The least number of grid rows. With 4 texts, rows 4 to 8 stay blank and are not read back.
constexpr int kDefaultRows = 9;

TGuiControl* button(TGuiForm* form, TGuiControl* parent, const std::string& name,
                    const std::string& caption, int left, int32_t result) {
  TGuiControl* b =
      PlaceControl(new TGuiControl(TGuiControlKind::Button), form, parent, name, left, 6, 90, 27);
  b->SetCaption(caption);
  // The modal result is what DoIt compares with mrOk after the window closes.
  SetButtonModalResult(*b, result);
  return b;
}

} // namespace

// --- Tf_AskForText ---------------------------------------------------------------------

Tf_AskForText::Tf_AskForText() {
  FForm = new TGuiForm;
  FForm->SetName("f_AskForText");
  FForm->SetCaption("Nastavení proměnných textů");
  FForm->SetBounds(0, 0, 260, 260);
  FHeader = new TGuiHeaderControl;
  PlaceControl(FHeader, FForm, nullptr, "Header", 0, 0, 260, 17);
  FHeader->SetAlign(TGuiAlign::alTop);
  FHeader->AddSection("Název", 100);
  FHeader->AddSection("Text", 34);
  FGrid = new TGuiStringGrid;
  PlaceControl(FGrid, FForm, nullptr, "Grid", 0, 17, 260, 200);
  FGrid->SetColCount(2);
  FGrid->SetRowCount(kDefaultRows);
  FGrid->SetFixedCols(0);
  FGrid->SetFixedRows(0);
  // The same 100 as the first header section, so that the captions stand above their columns from
  // the start.
  FGrid->SetColWidth(0, 100);
  FGrid->SetColWidth(1, 140);
  TGuiControl* panel = PlaceControl(new TGuiControl(TGuiControlKind::Panel), FForm, nullptr,
                                    "Panel1", 0, 217, 260, 40);
  panel->SetAlign(TGuiAlign::alBottom);
  // The grid takes the space that the header at the top and the panel at the bottom leave free.
  FGrid->SetAlign(TGuiAlign::alClient);
  FOKBtn = button(FForm, panel, "OKBtn", "Potvrzení", 30, mrOk);
  FCancelBtn = button(FForm, panel, "CancelBtn", "Storno", 140, mrCancel);
  FPopup = new TGuiMenu;
  FPopup->SetOwner(FForm);
  FPopup->SetName("PopupMenu1");
  // The untitled submenu serves as the root of the popup: its index is the parent of the item
  // below and also what the grid is given to open.
  const int popup = FPopup->AddSubmenu("");
  FPopup->AddItem(popup, "Nastavení písma", [this] { ChooseFont(); });
  FGrid->SetPopupMenu(FPopup, popup);
  // The handlers capture this, so the object must stay where it was constructed; the deleted copy
  // operations help to keep it so. The index is checked because it comes from the header, not from
  // the grid.
  FHeader->OnSectionResize = [this](int32_t index, int32_t width) {
    if (index >= 0 && index < FGrid->GetColCount()) FGrid->SetColWidth(index, width);
  };
  FForm->OnResize = [this] { FormResize(); };
}

Tf_AskForText::~Tf_AskForText() { delete FForm; }

void Tf_AskForText::ChooseFont() {
  TFontChoice font;
  font.Name = FGrid->GetFontName();
  font.Size = FGrid->GetFontSize();
  font.Style = FGrid->GetFontStyle();
  // The dialog starts from the grid's present font, and a refusal leaves the grid as it was.
  if (!UI().AskFont(font)) return;
  FGrid->SetFontName(font.Name);
  FGrid->SetFontSize(font.Size);
  FGrid->SetFontStyle(font.Style);
}

void Tf_AskForText::FormResize() {
  // With a form width of 260 and a first column of 100 the second gets 160; a form narrower than
  // the first column gives 0, not a negative width.
  FGrid->SetColWidth(1, std::max(0, FForm->GetWidth() - FGrid->GetColWidth(0)));
}

// --- TVarTextDialog --------------------------------------------------------------------

TEntity* TVarTextDialog::GetTexts() const { return As<TEntity>(GetInput()); }

int TVarTextDialog::GetTextCount() const {
  TEntity* texts = GetTexts();
  return texts ? texts->Count() : 0;
}

TText* TVarTextDialog::GetText(int aIndex) const {
  TEntity* texts = GetTexts();
  // Null for a missing input, an index out of range or a child that is not a TText. The name and
  // string getters then return an empty string and the setter does nothing.
  return texts && aIndex >= 0 && aIndex < texts->Count() ? As<TText>(texts->At(aIndex)) : nullptr;
}

std::string TVarTextDialog::GetTextName(int aIndex) const {
  TText* text = GetText(aIndex);
  return text ? text->GetName() : std::string();
}

std::string TVarTextDialog::GetTextString(int aIndex) const {
  TText* text = GetText(aIndex);
  return text ? text->FText : std::string();
}

void TVarTextDialog::SetTextString(int aIndex, const std::string& aValue) {
  if (TText* text = GetText(aIndex)) text->FText = aValue;
}

void TVarTextDialog::DoIt() {
  const int count = GetTextCount();
  if (count == 0 || !GuiRunning()) return;
  Tf_AskForText form;
  // Grown only when needed, never cut below the default.
  if (count > kDefaultRows) form.Grid()->SetRowCount(count);
  // Row i stands for child i in both directions. A child of another class still occupies a row,
  // blank and ignored on return, so the numbering stays aligned.
  for (int i = 0; i < count; ++i) {
    form.Grid()->SetCell(0, i, GetTextName(i));
    form.Grid()->SetCell(1, i, GetTextString(i));
  }
  if (UI().ShowModal(form.Form()) != mrOk) return;
  for (int i = 0; i < count; ++i) SetTextString(i, form.Grid()->GetCell(1, i));
}

// --- TD_txtblkForm ---------------------------------------------------------------------

TD_txtblkForm::TD_txtblkForm() {
  FForm = new TGuiForm;
  FForm->SetName("D_txtblkForm");
  FForm->SetBounds(0, 0, 469, 298);
  FListBox = new TGuiMemo;
  PlaceControl(FListBox, FForm, nullptr, "ListBox", 8, 8, 401, 257);
  FBitBtn1 = PlaceControl(new TGuiControl(TGuiControlKind::Button), FForm, nullptr, "BitBtn1", 416,
                          8, 41, 33);
  FBitBtn1->SetCaption("OK");
  SetButtonModalResult(*FBitBtn1, mrOk);
  FBitBtn2 = PlaceControl(new TGuiControl(TGuiControlKind::Button), FForm, nullptr, "BitBtn2", 416,
                          48, 41, 33);
  FBitBtn2->SetCaption("Storno");
  SetButtonModalResult(*FBitBtn2, mrCancel);
}

TD_txtblkForm::~TD_txtblkForm() { delete FForm; }

// --- TD_TxtBlkTool ---------------------------------------------------------------------

void TD_TxtBlkTool::DoIt() {
  auto* block = As<TTextBlock>(GetInput());
  if (!block || !GuiRunning()) return;
  TD_txtblkForm form;
  form.ListBox()->SetLines(block->GetLines()->CreateStringList());
  form.Form()->SetCaption(block->GetName());
  if (UI().ShowModal(form.Form()) != mrOk) return;
  TStringListElement* lines = block->GetLines();
  // The old lines go only after confirmation.
  lines->FreeAll();
  // Sorting is switched off before the first line is added, so that the block keeps the order of
  // the memo.
  block->SetSorted(false);
  for (const std::string& line : form.ListBox()->Lines()) lines->AddString(line);
}

void RegisterTextDialogClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  // TVarTextDialog is left out, since code creates it directly and not by class name.
  RegisterElementClass(&TD_TxtBlkTool::StaticClass());
}

} // namespace kuv
