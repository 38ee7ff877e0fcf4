// The control state of the parcel dialogs' forms and their windows: the controls show the
// state and hand the user's typing, clicks and choices back to it.
#include "cadastre/parcel_dialogs.h"

#include "platform/gui/gui_application.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_grid_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_text_controls.h"

namespace kuv {

// Keeps what a dialog shows in maps keyed by control name and mirrors it in widgets built from a
// table of specs. A user's action enters through SetText, Click or Choose, which store the new
// value, call the form's textChanged, clicked or chosen, and are followed by a Refresh that pushes
// the state back to the widgets. FRefreshing mutes the widget handlers while Refresh writes, so
// that its own changes are not taken for input. Before a write-back TakeBack reads the edits and
// the grid once more. With no window the maps still work alone, and Refresh and TakeBack do
// nothing.
struct TParcelDialogForm::TWindow {
  // The map does not delete the widgets. buildWindow also looks parents up here while it works
  // through the table.
  std::map<std::string, TGuiControl*> controls;
  // The same widgets as in controls for kind 'C', kept with their own type so that Refresh can
  // reach the item list without a cast.
  std::map<std::string, TGuiItemComboBox*> combos;
  // The kind letter from the spec; Refresh and TakeBack choose by it which part of the state
  // belongs to the widget.
  std::map<std::string, char> kinds;
  // One grid per form: a second 'G' spec would replace the pointer. It stays null for a layout
  // without a grid.
  TGuiStringGrid* grid = nullptr;
};

// Defaulted here and not in the header, because TWindow is complete only in this file and
// destroying the owned window state needs the full type.
TParcelDialogForm::TParcelDialogForm() = default;
TParcelDialogForm::~TParcelDialogForm() = default;

// Reads with find, so asking for an unknown name adds no entry. Refresh relies on this: it tells a
// label with a stored text from one that keeps its layout caption by the entry's existence.
std::string TParcelDialogForm::Text(const std::string& name) const {
  auto it = FTexts.find(name);
  return it == FTexts.end() ? std::string() : it->second;
}

// Stores without calling textChanged. Handlers use it to write dependent controls without setting
// off further handlers.
void TParcelDialogForm::putText(const std::string& name, const std::string& text) {
  FTexts[name] = text;
}

// The text is stored before the hook runs, so textChanged already reads the new value. The hook
// runs even when the text is the same as before.
void TParcelDialogForm::SetText(const std::string& name, const std::string& text) {
  FTexts[name] = text;
  textChanged(name);
}

// A name that was never set counts as unchecked.
bool TParcelDialogForm::Checked(const std::string& name) const {
  auto it = FChecks.find(name);
  return it != FChecks.end() && it->second;
}

// Unlike Click it calls no hook, so code that loads the model into the form must bring dependent
// values up to date itself.
void TParcelDialogForm::SetChecked(const std::string& name, bool value) { FChecks[name] = value; }

// Toggles the stored value, not one read from the widget, and does so before clicked, so the
// handler sees the new state. A name never set becomes checked.
void TParcelDialogForm::Click(const std::string& name) {
  FChecks[name] = !Checked(name);
  clicked(name);
}

// The shared empty vector gives an unknown name something to refer to. The reference follows the
// stored list, so a later setItems for the same name changes what it shows.
const std::vector<std::string>& TParcelDialogForm::Items(const std::string& name) const {
  static const std::vector<std::string> none;
  auto it = FItems.find(name);
  return it == FItems.end() ? none : it->second;
}

void TParcelDialogForm::setItems(const std::string& name, std::vector<std::string> items) {
  FItems[name] = std::move(items);
}

// With three items the indexes 0 to 2 are taken; -1 or 3 changes nothing. The item's text is
// copied into the state before chosen runs, because a handler may refill lists. The index is
// passed on since a text alone need not identify an item.
void TParcelDialogForm::Choose(const std::string& name, int32_t index) {
  const std::vector<std::string>& items = Items(name);
  if (index < 0 || index >= static_cast<int32_t>(items.size())) return;
  FTexts[name] = items[static_cast<size_t>(index)];
  chosen(name, index);
}

// Visible unless something was stored, so a form only has to name the controls it hides.
bool TParcelDialogForm::Visible(const std::string& name) const {
  auto it = FVisible.find(name);
  return it == FVisible.end() || it->second;
}

void TParcelDialogForm::SetVisible(const std::string& name, bool value) { FVisible[name] = value; }

// The default is enabled, as with Visible.
bool TParcelDialogForm::Enabled(const std::string& name) const {
  auto it = FEnabled.find(name);
  return it == FEnabled.end() || it->second;
}

void TParcelDialogForm::SetEnabled(const std::string& name, bool value) { FEnabled[name] = value; }

std::string TParcelDialogForm::Hint(const std::string& name) const {
  auto it = FHints.find(name);
  return it == FHints.end() ? std::string() : it->second;
}

void TParcelDialogForm::SetHint(const std::string& name, const std::string& value) {
  FHints[name] = value;
}

// Controls without a stored colour get the normal window text colour, which is also what handlers
// set to end a red or lime mark.
TColor TParcelDialogForm::FontColor(const std::string& name) const {
  auto it = FFontColors.find(name);
  return it == FFontColors.end() ? clWindowText : it->second;
}

void TParcelDialogForm::SetFontColor(const std::string& name, TColor value) {
  FFontColors[name] = value;
}

// Creates the widgets in table order and connects their events to the state. A parent must stand
// before its children in specs: looking up a name not yet created would add a null entry to
// controls.
void TParcelDialogForm::buildWindow(int32_t width, int32_t height,
                                    const std::vector<TControlSpec>& specs) {
  TGuiForm* window = Window();
  // Without a window FWindow stays null, which is what Refresh and TakeBack test for.
  if (!window) return;
  window->SetBounds(window->GetLeft(), window->GetTop(), width, height);
  FWindow = std::make_unique<TWindow>();
  TWindow& w = *FWindow;
  for (const TControlSpec& spec : specs) {
    // Three cases: no parent named, "Panel1", which belongs to the form and has no row in the
    // table, or a panel created by an earlier row.
    TGuiControl* parent = !spec.Parent                           ? nullptr
                          : std::string(spec.Parent) == "Panel1" ? Panel1()
                                                                 : w.controls[spec.Parent];
    // A string of its own, because the handlers below capture it by value and run long after the
    // table passed in is gone.
    const std::string name = spec.Name;
    w.kinds[name] = spec.Kind;
    TGuiControl* control = nullptr;
    switch (spec.Kind) {
    case 'C': {
      auto* combo = new TGuiItemComboBox;
      PlaceControl(combo, window, parent, name, spec.Left, spec.Top, spec.Width, spec.Height);
      // Refresh clears and refills the combo, which must not count as the user's change; hence the
      // test of FRefreshing first.
      combo->OnChange = [this, name, combo] {
        if (FRefreshing) return;
        const int32_t index = combo->GetItemIndex();
        // A list choice is told from typing by comparing the text with the selected item. Picking
        // "15" at index 1 gives Choose with 1; typing "17" gives SetText, even if the combo still
        // reports index 1.
        if (index >= 0 && combo->GetText() == combo->ItemText(index))
          Choose(name, index);
        else
          SetText(name, combo->GetText());
        // A handler may have changed other controls, as choosing a cadastral area refills the
        // group list, so the whole form is shown again.
        Refresh();
      };
      w.combos[name] = combo;
      control = combo;
      break;
    }
    case 'G': {
      auto* grid = new TGuiStringGrid;
      PlaceControl(grid, window, parent, name, spec.Left, spec.Top, spec.Width, spec.Height);
      grid->SetColCount(2);
      grid->SetFixedCols(1);
      // No heading row, so row n of the grid is entry n of FGrid; Refresh and TakeBack count on
      // the same numbering.
      grid->SetFixedRows(0);
      grid->SetColWidth(1, 250);
      grid->SetEditing(true);
      w.grid = grid;
      control = grid;
      break;
    }
    default: {
      // A letter other than E, X, B and P makes a label. Edits and check boxes get handlers below;
      // a button gets only its modal result, from the spec's Tag.
      const TGuiControlKind kind = spec.Kind == 'E'   ? TGuiControlKind::Edit
                                   : spec.Kind == 'X' ? TGuiControlKind::CheckBox
                                   : spec.Kind == 'B' ? TGuiControlKind::Button
                                   : spec.Kind == 'P' ? TGuiControlKind::Panel
                                                      : TGuiControlKind::Label;
      control = PlaceNewControl(window, parent, kind, name, spec.Left, spec.Top, spec.Width,
                                spec.Height, spec.Caption ? spec.Caption : "");
      if (spec.Kind == 'E')
        SetOnTextChange(*control, [this, name, control] {
          // Each change of the text passes through the state and a full Refresh, which also writes
          // this edit's caption. Without the test that write could start the handler again.
          if (FRefreshing) return;
          SetText(name, control->GetCaption());
          Refresh();
        });
      else if (spec.Kind == 'X')
        SetOnClick(*control, [this, name] {
          if (FRefreshing) return;
          Click(name);
          Refresh();
        });
      else if (spec.Kind == 'B')
        SetButtonModalResult(*control, spec.Tag);
      break;
    }
    }
    w.controls[name] = control;
  }
}

// Reads the edits directly and calls no textChanged, so dependent controls stay as they are.
// Combos and check boxes are left out because their handlers keep the state current. The grid has
// no handler here, so without this step typed property values would be lost.
void TParcelDialogForm::TakeBack() {
  if (!FWindow) return;
  for (const auto& [name, control] : FWindow->controls)
    if (FWindow->kinds[name] == 'E') FTexts[name] = control->GetCaption();
  // Only the value column is read; the names in column 0 come from FGrid and stay there.
  if (TGuiStringGrid* grid = FWindow->grid)
    for (size_t row = 0; row < FGrid.size(); ++row)
      FGrid[row].second = grid->GetCell(1, static_cast<int32_t>(row));
}

// Copies the state to the widgets, one way only. It must be called after state changes made by
// code, since the setters do not touch the window.
void TParcelDialogForm::Refresh() {
  if (!FWindow) return;
  FRefreshing = true;
  for (const auto& [name, control] : FWindow->controls) {
    const char kind = FWindow->kinds[name];
    control->SetVisible(Visible(name));
    control->SetEnabled(Enabled(name));
    if (!Hint(name).empty()) control->SetHint(Hint(name));
    control->SetFontColor(FontColor(name));
    if (kind == 'C') {
      TGuiItemComboBox* combo = FWindow->combos[name];
      // The list is rebuilt first and the text set last, so a typed value that is no item of the
      // list is still shown.
      combo->Clear();
      for (const std::string& item : Items(name)) combo->AddItem(item);
      combo->SetText(Text(name));
    } else if (kind == 'X') {
      // The namespace is needed: inside this class the plain name would find the member
      // SetChecked, which takes a control name.
      kuv::SetChecked(*control, Checked(name));
    } else if (kind == 'E' || ((kind == 'L') && FTexts.count(name))) {
      // A label is written only if a text was stored for it. "Label2" has none and keeps its "ha",
      // while "l_Area" shows its stored value.
      control->SetCaption(Text(name));
    }
  }
  if (TGuiStringGrid* grid = FWindow->grid) {
    grid->SetRowCount(static_cast<int32_t>(FGrid.size()));
    for (size_t row = 0; row < FGrid.size(); ++row) {
      grid->SetCell(0, static_cast<int32_t>(row), FGrid[row].first);
      grid->SetCell(1, static_cast<int32_t>(row), FGrid[row].second);
    }
  }
  FRefreshing = false;
}

// --- The layouts -------------------------------------------------------------------------------

void TKatastrPDialog_Form::buildLayout() {
  // Each row gives name, kind, parent, left, top, width, height, caption and, for the button, a
  // modal result. The names are the keys the form code uses; a renamed control is not reported but
  // reads as empty or unchecked. Rows with a parent are placed in its coordinates: "ed_Cislo" at 4
  // lies near the top of "Panel_Parcela", which itself starts at 178.
  const std::vector<TControlSpec> specs = {
      {"Label1", 'L', nullptr, 8, 10, 50, 16, "Plocha:"},
      {"l_Area", 'L', nullptr, 60, 10, 70, 16, nullptr},
      {"Label2", 'L', nullptr, 132, 10, 20, 16, "ha"},
      {"Label3", 'L', nullptr, 180, 10, 55, 16, "Výměra:"},
      {"ed_Vymera", 'E', nullptr, 240, 6, 80, 22, nullptr},
      {"Label4", 'L', nullptr, 324, 10, 20, 16, "ha"},
      {"Label9", 'L', nullptr, 370, 10, 140, 16, nullptr},
      {"l_AreaCount", 'L', nullptr, 520, 10, 60, 16, nullptr},
      {"l_Plocha", 'L', nullptr, 8, 38, 80, 16, "Plocha části:"},
      {"l_pcArea", 'L', nullptr, 90, 38, 70, 16, nullptr},
      {"Label21", 'L', nullptr, 160, 38, 20, 16, "ha"},
      {"l_Vymera", 'L', nullptr, 180, 38, 85, 16, "Výměra části:"},
      {"ed_PCVymera", 'E', nullptr, 270, 34, 80, 22, nullptr},
      {"Label23", 'L', nullptr, 354, 38, 20, 16, "ha"},
      {"Label24", 'L', nullptr, 380, 38, 135, 16, "Číslo části parcely :"},
      {"l_pcNumber", 'L', nullptr, 520, 38, 60, 16, nullptr},
      {"Label5", 'L', nullptr, 8, 68, 50, 16, "Katastr"},
      {"ed_KU", 'C', nullptr, 60, 64, 100, 22, nullptr},
      {"l_KUNazev", 'L', nullptr, 170, 68, 410, 16, nullptr},
      {"Label6", 'L', nullptr, 8, 96, 50, 16, "Sk.parcel"},
      {"ed_SkParc", 'C', nullptr, 60, 92, 100, 22, nullptr},
      {"Label7", 'L', nullptr, 180, 96, 65, 16, "Katpar_kod"},
      {"ed_Kategorie", 'C', nullptr, 250, 92, 80, 22, nullptr},
      {"Label8", 'L', nullptr, 8, 124, 50, 16, "Vlastník"},
      {"ed_Vlastnik", 'C', nullptr, 60, 120, 120, 22, nullptr},
      {"cb_IsKUMajitel", 'X', nullptr, 190, 122, 90, 20, "(Celé KU)"},
      {"l_MajName", 'L', nullptr, 290, 124, 290, 16, nullptr},
      {"Label10", 'L', nullptr, 8, 152, 50, 16, "OLH_ID"},
      {"ed_OLH", 'C', nullptr, 60, 148, 120, 22, nullptr},
      {"Label11", 'L', nullptr, 190, 152, 75, 16, "OLH_PR_TIT"},
      {"ed_OLH_PR_TIT", 'E', nullptr, 270, 148, 120, 22, nullptr},
      {"Panel_Parcela", 'P', nullptr, 0, 178, 600, 176, nullptr},
      {"Label12", 'L', "Panel_Parcela", 8, 8, 40, 16, "Číslo"},
      {"ed_Cislo", 'E', "Panel_Parcela", 50, 4, 70, 22, nullptr},
      {"Label13", 'L', "Panel_Parcela", 124, 8, 8, 16, "/"},
      {"ed_Podlomeni", 'E', "Panel_Parcela", 134, 4, 40, 22, nullptr},
      {"Label14", 'L', "Panel_Parcela", 178, 8, 70, 16, "Podlomení"},
      {"ed_Parcela", 'C', "Panel_Parcela", 250, 4, 120, 22, nullptr},
      {"cb_Stavebni", 'X', "Panel_Parcela", 380, 6, 90, 20, "Stavební"},
      {"Label15", 'L', "Panel_Parcela", 8, 36, 40, 16, "LV"},
      {"ed_LV", 'E', "Panel_Parcela", 50, 32, 60, 22, nullptr},
      {"Label16", 'L', "Panel_Parcela", 120, 36, 30, 16, "LVc"},
      {"ed_LVC", 'E', "Panel_Parcela", 150, 32, 60, 22, nullptr},
      {"Label17", 'L', "Panel_Parcela", 220, 36, 50, 16, "Kultura"},
      {"ed_Kultura", 'E', "Panel_Parcela", 270, 32, 50, 22, nullptr},
      {"Label18", 'L', "Panel_Parcela", 8, 64, 60, 16, "PK Číslo"},
      {"ed_PKCis", 'E', "Panel_Parcela", 70, 60, 60, 22, nullptr},
      {"Label19", 'L', "Panel_Parcela", 134, 64, 8, 16, "/"},
      {"ed_PKPod", 'E', "Panel_Parcela", 144, 60, 40, 22, nullptr},
      {"Label20", 'L', "Panel_Parcela", 188, 64, 80, 16, "- Podlomení"},
      {"Label22", 'L', "Panel_Parcela", 270, 64, 45, 16, "PK_Dil"},
      {"ed_PK_Dil", 'E', "Panel_Parcela", 316, 60, 50, 22, nullptr},
      {"Label25", 'L', "Panel_Parcela", 376, 64, 55, 16, "Super ID"},
      {"ed_SuperID", 'E', "Panel_Parcela", 432, 60, 60, 22, nullptr},
      {"cb_PUPFL", 'X', "Panel_Parcela", 8, 90, 80, 20, "PUPFL"},
      {"cb_PUPFLc", 'X', "Panel_Parcela", 90, 90, 80, 20, "PUPFLc"},
      {"cb_PARZAR", 'X', "Panel_Parcela", 172, 90, 80, 20, "PARZAR"},
      {"cb_GP", 'X', "Panel_Parcela", 254, 90, 130, 20, "Grafický příděl"},
      {"cb_NEP", 'X', "Panel_Parcela", 390, 90, 60, 20, "NEP"},
      {"Label26", 'L', "Panel_Parcela", 8, 120, 80, 16, "PAR_SKU_KN:"},
      {"l_PARSKUKN", 'L', "Panel_Parcela", 90, 120, 30, 16, nullptr},
      {"Label27", 'L', "Panel_Parcela", 130, 120, 115, 16, "KATUZE_KOD_PUV"},
      {"ed_KATUZE_KOD_PUV", 'E', "Panel_Parcela", 250, 116, 70, 22, nullptr},
      {"Label28", 'L', "Panel_Parcela", 330, 120, 60, 16, "ATR_PUV:"},
      {"ed_ATR_PUV", 'E', "Panel_Parcela", 390, 116, 60, 22, nullptr},
      {"Label29", 'L', "Panel_Parcela", 8, 148, 70, 16, "Poznámka:"},
      {"ed_Poznamka", 'E', "Panel_Parcela", 80, 144, 500, 22, nullptr},
      {"PanelAreaOnly", 'P', nullptr, 0, 356, 600, 26, nullptr},
      {"cb_AreaOnly", 'X', "PanelAreaOnly", 8, 3, 500, 20,
       "Změny jen pro aktuální geometrickou plochu"},
      {"PanelDynamic", 'P', nullptr, 0, 384, 600, 100, nullptr},
      {"SG", 'G', "PanelDynamic", 0, 0, 596, 96, nullptr},
      {"BitBtn1", 'B', "Panel1", 200, 5, 110, 28, "Z&rušit plochu", 3}};
  // The panels stack without overlap: 178 + 176 = 354, then 356 + 26 = 382, then 384 + 100 = 484,
  // inside the height of 540. Making one taller means moving those below it.
  buildWindow(600, 540, specs);
}

void TKUPDialog_Form::buildLayout() {
  // Here "ed_KU" is a plain edit with the separate list "c_KU" beside it, while in the parcel form
  // "ed_KU" is itself the combo. There is no 'G' row, so the window's grid stays null.
  const std::vector<TControlSpec> specs = {
      {"Label1", 'L', nullptr, 8, 10, 50, 16, "Plocha:"},
      {"l_Area", 'L', nullptr, 60, 10, 70, 16, nullptr},
      {"Label2", 'L', nullptr, 132, 10, 20, 16, "ha"},
      {"Label3", 'L', nullptr, 160, 10, 110, 16, "Počet geom.ploch :"},
      {"l_AreaCount", 'L', nullptr, 272, 10, 30, 16, nullptr},
      {"Label4", 'L', nullptr, 306, 10, 50, 16, "celkem:"},
      {"l_SumArea", 'L', nullptr, 356, 10, 70, 16, nullptr},
      {"Label5", 'L', nullptr, 428, 10, 20, 16, "ha"},
      {"Label6", 'L', nullptr, 8, 40, 120, 16, "Katastr"},
      {"ed_KU", 'E', nullptr, 130, 36, 80, 22, nullptr},
      {"c_KU", 'C', nullptr, 220, 36, 220, 22, nullptr},
      {"Label7", 'L', nullptr, 8, 68, 120, 16, "Název"},
      {"ed_Nazev", 'E', nullptr, 130, 64, 180, 22, nullptr},
      {"c_Nazev", 'C', nullptr, 320, 64, 120, 22, nullptr},
      {"Label8", 'L', nullptr, 8, 96, 120, 16, "Jiný kód katastru"},
      {"ed_Cislo_", 'E', nullptr, 130, 92, 80, 22, nullptr},
      {"Label9", 'L', nullptr, 8, 124, 120, 16, "ORP.................Název"},
      {"ed_ORP", 'E', nullptr, 130, 120, 80, 22, nullptr},
      {"ed_ORP_Nazev", 'E', nullptr, 220, 120, 220, 22, nullptr},
      {"Label10", 'L', nullptr, 8, 152, 120, 16, "Kraj...................Název"},
      {"ed_Kraj", 'E', nullptr, 130, 148, 80, 22, nullptr},
      {"ed_Kraj_Nazev", 'E', nullptr, 220, 148, 220, 22, nullptr},
      {"Label11", 'L', nullptr, 8, 180, 120, 16, "Vlastník"},
      {"ed_Vlastnik", 'C', nullptr, 130, 176, 100, 22, nullptr},
      {"cb_IsKUMajitel", 'X', nullptr, 240, 178, 90, 20, "(Celé KU)"},
      {"l_MajName", 'L', nullptr, 330, 180, 110, 16, nullptr},
      {"PanelAreaOnly", 'P', nullptr, 0, 206, 460, 26, nullptr},
      {"cb_AreaOnly", 'X', "PanelAreaOnly", 8, 3, 440, 20,
       "Změny jen pro aktuální geometrickou plochu"},
      {"BitBtn1", 'B', "Panel1", 200, 5, 110, 28, "Z&rušit plochu", 3}};
  buildWindow(460, 290, specs);
}

} // namespace kuv
