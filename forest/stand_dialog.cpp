// The stand properties dialog: its form, the unit cascade and categories, and the write-back on OK.
#include "forest/stand_dialog.h"

#include "editing/frame_tools.h"
#include "editing/graphic_frame.h"
#include "exchange/dired_elements.h"
#include "forest/forest_model.h"
#include "forest/forest_model_selector.h"
#include "forest/forest_units.h"
#include "forest/parcel_side.h"
#include "forest/taxators.h"
#include "geometry/composite_geometries.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/string_utils.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/gui/gui_focus.h"
#include "platform/gui/gui_grid_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_shape.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/number_pattern.h"
#include "platform/number_text.h"
#include "platform/ui_service.h"

#include <algorithm>
#include <cctype>

namespace kuv {

namespace {

// Lets the user place an area in the forest hierarchy and edit the attributes of its stand or,
// with FDET set, its stand group. DoIt runs the round: fillForm loads the controls from the input
// area, the output unit and the parcel group under the area, the base class shows the window, and
// on result 1 checkNumbers and writeBack store the answer. While the window is open, cascade keeps
// the combos and the current units of the forest model in step. The output may be another unit
// afterwards, because saving can create a unit or merge into an existing one.
constexpr int32_t kRed = 0x0000FF;
constexpr int32_t kBlue = 0xFF0000;
constexpr int32_t kWindowText = 0;
constexpr int32_t kGrey = 0x808080;
constexpr uint16_t kEnter = 0x0D;

// The unit number of a combo text; -1 when it is no number.
int32_t numberOr(const std::string& text, int32_t fallback) {
  // Outer spaces are dropped first. The fallback is the caller's choice: the unit numbers pass -1
  // and GetMezBezlesi passes 100.
  int32_t value = 0;
  return TryStrToInt32Text(TrimSpaces(text), value) ? value : fallback;
}

template <class T>
T* place(T* control, TGuiForm* window, TGuiControl* parent, const std::string& name, int32_t left,
         int32_t top, int32_t width, int32_t height) {
  PlaceControl(control, window, parent, name, left, top, width, height);
  return control;
}

TGuiControl* control(TGuiForm* window, TGuiControl* parent, TGuiControlKind kind,
                     const std::string& name, const std::string& caption, int32_t left, int32_t top,
                     int32_t width, int32_t height) {
  auto* c = place(new TGuiControl(kind), window, parent, name, left, top, width, height);
  if (!caption.empty()) c->SetCaption(caption);
  return c;
}

TGuiControl* label(TGuiForm* window, TGuiControl* parent, const std::string& name,
                   const std::string& caption, int32_t left, int32_t top, int32_t width = 60) {
  return control(window, parent, TGuiControlKind::Label, name, caption, left, top, width, 14);
}

TGuiItemComboBox* combo(TGuiForm* window, TGuiControl* parent, const std::string& name,
                        int32_t left, int32_t top, int32_t width, bool bold = false) {
  auto* c = place(new TGuiItemComboBox, window, parent, name, left, top, width, 21);
  if (bold) c->SetFontStyle(1);
  return c;
}

// The names of the items of a unit, in collection order.
std::vector<std::string> itemNames(TElement* unit) {
  // A model is walked directly, whereas a unit keeps its children in a separate list that may be
  // absent. Any other element gives no names, so its combo ends up empty.
  std::vector<std::string> names;
  if (auto* model = As<Tgis_ForestModel>(unit)) {
    for (int i = 0; i < model->Count(); ++i)
      if (TElement* child = model->At(i)) names.push_back(child->GetName());
  } else if (auto* items = As<Tgis_ItemsForestUnit>(unit)) {
    if (Tgis_ForestModelCollection* list = items->GetItems())
      for (int i = 0; i < list->Count(); ++i)
        if (TElement* child = list->At(i)) names.push_back(child->GetName());
  }
  return names;
}

std::string nameOf(TElement* unit) { return unit ? unit->GetName() : std::string(); }

std::string upper(std::string text) {
  // The cast is needed because toupper is undefined for negative values, which bytes above 0x7F
  // are where char is signed. The conversion works on single bytes and knows nothing of multi-byte
  // letters.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}
std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Takes the area out of the unit's geometry (the geometry itself, or a part
// of it); the area lives on with its other owners.
void takeAreaOut(Tgis_ForestUnit* unit, TElement* area) {
  TGeometry* geometry = unit ? unit->GetGeometry() : nullptr;
  if (!geometry || !area) return;
  // The area may be the unit's whole geometry or one part of it. For a part, the geometry is
  // updated before the unit, so that the unit updates from the remaining parts. Callers attach the
  // area to its new unit first, otherwise dropping it here could leave it without an owner.
  if (geometry == area) {
    unit->FreeElement(area);
  } else if (geometry->IndexOf(area) >= 0) {
    geometry->FreeElement(area);
    geometry->Update();
  }
  unit->Update();
}

// The parcel model among the children of the object model's "Data".
TElement* parcelModel() {
  TParcelSide* side = ParcelSide();
  TWorld* world = World();
  TObjectModel* objects = world ? world->GetObjectModel() : nullptr;
  auto* data = objects ? As<TEntity>(objects->FindElementName("Data")) : nullptr;
  return side && data ? data->FindElementClass(side->ParcelModelClass()) : nullptr;
}

// Moves the whole geometry of one unit onto another, which keeps its own.
void mergeGeometry(Tgis_ForestUnit* from, Tgis_ForestUnit* into) {
  TGeometry* geometry = from->GetGeometry();
  if (!geometry) return;
  // The new owner takes the geometry before the old one lets go, so it is never without an owner
  // in between. The emptied unit is not deleted here.
  into->AddGeometry(geometry);
  from->FreeElement(geometry);
  from->Update();
}

} // namespace

std::vector<std::string> CommaItems(const std::string& text) {
  std::vector<std::string> parts;
  // Empty text gives no items, but empty parts are kept and nothing is trimmed: "a,,b" gives "a",
  // "" and "b", and "a, b" gives "a" and " b" with its space. Callers compare the parts literally,
  // so a stray space makes a different name.
  if (text.empty()) return parts;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma == std::string::npos ? comma : comma - start));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

// --- the form ------------------------------------------------------------------------------------

TLHCPDIalog_Form::TLHCPDIalog_Form() {
  SetCaption("LHCPDIalog_Form");
  TGuiForm* window = Window();
  // Without a window no controls are created, which is why DoIt, cascade and FormShow test ed_LHC
  // or SG before touching the rest.
  if (!window) return;
  using K = TGuiControlKind;
  window->SetBounds(window->GetLeft(), window->GetTop(), 260, 520);
  window->SetAutoSize(true);
  Panel1()->SetAlign(TGuiAlign::alTop);
  BitBtn1 = control(window, Panel1(), K::Button, "BitBtn1", "Z&rušit plochu", 184, 5, 75, 28);
  // The answer 3 differs from the 1 that DoIt writes back, so writeBack does not run for this
  // button and no unit takes the fields.
  SetButtonModalResult(*BitBtn1, 3);

  Panel_Porost = control(window, nullptr, K::Panel, "Panel_Porost", "", 0, 43, 260, 200);
  Panel_Porost->SetAlign(TGuiAlign::alTop);
  TGuiControl* p = Panel_Porost;
  const char* unitLabels[] = {"LHC", "LS", "Oddělení", "Dílec", "Porost"};
  for (int i = 0; i < 5; ++i)
    label(window, p, std::string("Label") + std::to_string(i + 1), unitLabels[i], 4, 4 + i * 24);
  ed_LHC = combo(window, p, "ed_LHC", 64, 2, 70);
  // These entries last only until FormShow runs with a model, which refills the list from the
  // model's units.
  ed_LHC->AddItem("1234");
  ed_LHC->AddItem("2345");
  ed_LHC->AddItem("3456");
  ed_LS = combo(window, p, "ed_LS", 64, 26, 70);
  ed_Oddeleni = combo(window, p, "ed_Oddeleni", 64, 50, 70, true);
  ed_Dilec = combo(window, p, "ed_Dilec", 64, 74, 70, true);
  ed_Porost = combo(window, p, "ed_Porost", 64, 98, 70, true);
  SpeedButton1 = control(window, p, K::Button, "SpeedButton1", "X", 136, 2, 20, 20);
  SpeedButton2 = control(window, p, K::Button, "SpeedButton2", ">", 136, 26, 20, 20);
  SpeedButton3 = control(window, p, K::Button, "SpeedButton3", "<", 136, 50, 20, 20);
  for (TGuiControl* b : {SpeedButton1, SpeedButton2, SpeedButton3}) b->SetEnabled(false);
  const char* parcelLabels[] = {"Sk.parcel", "Katastr", "Kategorie", "Vlastník"};
  // The arrays here are read by one index and must keep the same order. Row 2, for instance, joins
  // the caption Kategorie, ed_Kategorie and l_katparkod, with its label at 4 + 2 * 24 = 52 and its
  // combo at 18 + 48 = 66.
  TGuiItemComboBox** parcelCombos[] = {&ed_SkParc, &ed_KU, &ed_Kategorie, &ed_Vlastnik};
  const char* parcelNames[] = {"ed_SkParc", "ed_KU", "ed_Kategorie", "ed_Vlastnik"};
  TGuiControl** blueLabels[] = {&l_SKP, &l_ku, &l_katparkod, &l_vlastnik};
  const char* blueNames[] = {"l_SKP", "l_ku", "l_katparkod", "l_vlastnik"};
  for (int i = 0; i < 4; ++i) {
    label(window, p, std::string("LabelP") + std::to_string(i + 1), parcelLabels[i], 160,
          4 + i * 24, 50);
    *parcelCombos[i] = combo(window, p, parcelNames[i], 160, 18 + i * 24, 60);
    (*parcelCombos[i])->SetTabOrder(-1);
    *blueLabels[i] = label(window, p, blueNames[i], "---", 222, 20 + i * 24, 36);
    (*blueLabels[i])->SetFontColor(kBlue);
  }
  p_Achtung =
      control(window, p, K::Panel, "p_Achtung", "! ! ! SKP nenalezena ! ! !", 4, 124, 252, 20);
  p_Achtung->SetColor(kRed);
  p_Achtung->SetFontColor(0xFFFFFF);
  p_Achtung->SetFontStyle(1);
  p_Achtung->SetVisible(false);
  label(window, p, "Label_KATS", "KATS", 4, 150, 30);
  ed_KATS = control(window, p, K::Edit, "ed_KATS", "", 36, 148, 90, 21);
  ed_KAT = combo(window, p, "ed_KAT", 130, 148, 50);
  label(window, p, "Label_NewKAT", "Nová:", 184, 150, 30);
  ed_NewKAT = combo(window, p, "ed_NewKAT", 214, 148, 44);
  label(window, p, "Label_ZVL", "ZVL_STATUT:", 4, 176, 70);
  ed_ZVL_STATUT = control(window, p, K::Edit, "ed_ZVL_STATUT", "", 76, 174, 50, 21);
  label(window, p, "Label_KatPozn", "kat pozn:", 130, 176, 50);
  ed_KAT_Poznamka = control(window, p, K::Edit, "ed_KAT_Poznamka", "", 180, 174, 78, 21);

  Panel_Skupina = control(window, nullptr, K::Panel, "Panel_Skupina", "", 0, 243, 260, 120);
  Panel_Skupina->SetAlign(TGuiAlign::alTop);
  TGuiControl* s = Panel_Skupina;
  l_User = label(window, s, "l_User", "...", 4, 2, 60);
  l_User->SetFontColor(kRed);
  l_User->SetFontStyle(1);
  label(window, s, "l_Skupina", "Skupina", 4, 20);
  ed_Skupina = combo(window, s, "ed_Skupina", 64, 18, 70, true);
  label(window, s, "Label_Taxator", "Taxátor:", 4, 44);
  combo_Taxator = combo(window, s, "combo_Taxator", 64, 42, 100);
  Combo_TaxPro = combo(window, s, "Combo_TaxPro", 168, 42, 50, true);
  for (const char* level : {"ODD", "DIL", "POR"}) Combo_TaxPro->AddItem(level);
  Combo_TaxPro->SetText("ODD");
  label(window, s, "Label_VS", "Věk. stupeň", 4, 68);
  ed_VS = place(new TGuiSpinEdit, window, s, "ed_VS", 64, 66, 44, 21);
  ed_VS->SetTabOrder(-1);
  label(window, s, "Label_LVS", "LVS :", 112, 68, 30);
  ed_LVS = place(new TGuiSpinEdit, window, s, "ed_LVS", 142, 66, 44, 21);
  ed_LVS->SetTabOrder(-1);
  label(window, s, "Label_Srafa", "Šrafa", 4, 94);
  ed_Srafa = control(window, s, K::Edit, "ed_Srafa", "", 64, 92, 44, 21);
  p_Color = control(window, s, K::Panel, "p_Color", "", 190, 66, 66, 48);
  Sh_Zelk = place(new TGuiShape, window, p_Color, "Sh_Zelk", 0, 0, 66, 48);
  Sh_Zelk->SetBrushStyle(TGuiBrushStyle::bsDiagCross);
  Sh_Zelk->SetVisible(false);

  Panel4 = control(window, nullptr, K::Panel, "Panel4", "", 0, 363, 260, 110);
  Panel4->SetAlign(TGuiAlign::alTop);
  TGuiControl* q = Panel4;
  TGuiControl* mez = label(window, q, "Label_Mez", "Mez bezlesí", 4, 4);
  mez->SetFontColor(kGrey);
  ed_MezBezlesi = control(window, q, K::Edit, "ed_MezBezlesi", "100", 64, 2, 40, 21);
  ed_MezBezlesi->SetTabOrder(-1);
  cb_Bezlesi = control(window, q, K::CheckBox, "cb_Bezlesi", "Bezlesí", 110, 4, 70, 17);
  cb_Bezlesi->SetEnabled(false);
  cb_VSdleSK =
      control(window, q, K::CheckBox, "cb_VSdleSK", "Věkový stupeň podle skupiny", 4, 24, 200, 17);
  cb_VSdleSK->SetEnabled(false);
  cb_Zelk = control(window, q, K::CheckBox, "cb_Zelk", "Zelk ...", 4, 44, 70, 17);
  cb_user = control(window, q, K::CheckBox, "cb_user", "User", 80, 44, 60, 17);
  label(window, q, "Label_Plocha", "Plocha:", 4, 66, 40);
  l_Area = label(window, q, "l_Area", "", 46, 66, 80);
  label(window, q, "Label_m2", "m2", 128, 66, 20);
  label(window, q, "Label_Count", "Počet geometrických ploch:", 4, 84, 140);
  l_AreaCount = label(window, q, "l_AreaCount", "1", 146, 84, 30);
  label(window, q, "Label_Vymera", "Výměra:", 150, 66, 40);
  ed_Vymera = control(window, q, K::Edit, "ed_Vymera", "", 190, 62, 50, 21);
  label(window, q, "Label_ha", "ha", 242, 66, 16);
  label(window, q, "Label_Kval", "Kval:", 180, 4, 30);
  l_Kval = label(window, q, "l_Kval", "-", 210, 4, 20);
  l_Svym = label(window, q, "l_Svym", "---", 180, 24, 70);
  combo_PK = combo(window, q, "combo_PK", 180, 86, 76);
  combo_PK->SetHint("Pohyb kurzoru v dialogu");
  combo_PK->AddItem("Default");
  combo_PK->SetText("Default");
  combo_PKD = combo(window, q, "combo_PKD", 180, 86, 76);
  combo_PKD->SetVisible(false);

  PanelDynamic = control(window, nullptr, K::Panel, "PanelDynamic", "", 0, 473, 260, 60);
  PanelDynamic->SetAlign(TGuiAlign::alTop);
  SG = place(new TGuiStringGrid, window, PanelDynamic, "SG", 4, 2, 252, 56);
  SG->SetColCount(2);
  SG->SetFixedCols(0);
  SG->SetFixedRows(0);
  SG->SetColWidth(0, 64);
  SG->SetColWidth(1, 183);
  SG->SetDefaultRowHeight(20);
  SG->SetEditing(true);

  PanelAreaOnly = control(window, nullptr, K::Panel, "PanelAreaOnly", "", 0, 533, 260, 24);
  PanelAreaOnly->SetAlign(TGuiAlign::alTop);
  cb_AreaOnly = control(window, PanelAreaOnly, K::CheckBox, "cb_AreaOnly",
                        "Změny jen pro aktuální geometrickou plochu", 4, 4, 252, 17);
  cb_AreaOnly->SetHint("Zaškrtnutí znamená, že potvrzené změny se týkají jediné vybrané plochy, "
                       "v opačném případě celého objektu");
  cb_AreaOnly->SetShowHint(true);
  // The layout above is the design's; the screen's fonts may want wider labels.
  FitLabelsToCaptions(*window);

  // Events.
  ed_LHC->OnChange = [this] { ed_LHCClick(true); };
  ed_LS->OnChange = [this] { ed_LSClick(true); };
  ed_Oddeleni->OnChange = [this] { ed_OddeleniClick(true); };
  ed_Dilec->OnChange = [this] {
    // The text is rewritten only when its case is wrong, so if SetText raises the event again, the
    // second pass finds nothing to change. The case is settled before the model is asked for the
    // unit by name.
    const std::string text = ed_Dilec->GetText();
    if (upper(text) != text) ed_Dilec->SetText(upper(text));
    ed_DilecClick(true);
  };
  ed_Porost->OnChange = [this] {
    const std::string text = ed_Porost->GetText();
    if (lower(text) != text) ed_Porost->SetText(lower(text));
    ed_PorostClick(true);
  };
  ed_Skupina->OnChange = [this] {
    const std::string text = ed_Skupina->GetText();
    if (lower(text) != text) ed_Skupina->SetText(lower(text));
    ed_SkupinaChange();
  };
  ed_VS->OnChange = [this] { ed_VSChange(); };
  ed_LVS->OnChange = [this] { ed_VSChange(); };
  ed_NewKAT->OnChange = [this] { ed_NewKATClick(); };
  SetOnTextChange(*ed_KATS, [this] { ed_KATSChange(); });
  ed_KAT->OnChange = [this] { ed_KATClick(); };
  combo_PK->OnChange = [this] { combo_PKChange(); };
  SetOnControlClick(*l_User, [this] { l_UserClick(); });
  // Enter on a control moves the cursor by the profile; the key still goes on.
  auto keys = window->OnKeyDown;
  window->OnKeyDown = [this, keys](uint16_t key, uint32_t shift) {
    if (key == kEnter) Control_KeyPress(FocusedControl(*Window()), key);
    if (keys) keys(key, shift);
  };
}

Tgis_ForestModel* TLHCPDIalog_Form::GetFModel() const { return FModel.Get(); }
void TLHCPDIalog_Form::SetFModel(Tgis_ForestModel* value) { FModel = value; }
Tgis_Taxator_Collection* TLHCPDIalog_Form::GetTaxators() const { return FTaxators.Get(); }
void TLHCPDIalog_Form::SetTaxators(Tgis_Taxator_Collection* value) { FTaxators = value; }

TLHCPDialog* TLHCPDIalog_Form::Dialog() const { return As<TLHCPDialog>(GetTool()); }

int32_t TLHCPDIalog_Form::GetMezBezlesi() const {
  if (!ed_MezBezlesi) return 100;
  return numberOr(ed_MezBezlesi->GetCaption(), 100);
}

void TLHCPDIalog_Form::SetMezBezlesi(int32_t value) {
  if (ed_MezBezlesi) ed_MezBezlesi->SetCaption(std::to_string(value));
}

void TLHCPDIalog_Form::SetDynamicProps(const std::vector<std::string>& names) {
  if (!SG) return;
  // With no names the panel is hidden and the old rows stay in the grid. They are not written to a
  // unit, since writeDynamicProps goes by FDynamicProps and not by the rows.
  PanelDynamic->SetVisible(!names.empty());
  if (names.empty()) return;
  SG->SetRowCount(static_cast<int32_t>(names.size()));
  for (size_t i = 0; i < names.size(); ++i) {
    SG->SetCell(0, static_cast<int32_t>(i), names[i]);
    SG->SetCell(1, static_cast<int32_t>(i), "");
  }
}

void TLHCPDIalog_Form::fillItems(TGuiItemComboBox* combo, TElement* unit) {
  combo->Clear();
  for (const std::string& name : itemNames(unit)) combo->AddItem(name);
}

void TLHCPDIalog_Form::clearBelow(int level) {
  TGuiItemComboBox* combos[] = {ed_LHC, ed_LS, ed_Oddeleni, ed_Dilec, ed_Porost, ed_Skupina};
  for (int i = level + 1; i < 6; ++i) {
    combos[i]->SetText("");
    combos[i]->Clear();
  }
}

// Handles a change at one level, 0 for ed_LHC to 4 for ed_Porost; level 5 would run past the
// arrays. The model is the state between the levels: the text is set there, and the unit that is
// current afterwards supplies the list of the next combo. Choosing 3 in ed_LS calls
// SetLS_Cislo(3), fills ed_Oddeleni from the current unit, clears the texts of the four combos
// from ed_Oddeleni down and the lists of the last three.
void TLHCPDIalog_Form::cascade(int level, bool byUser) {
  TGuiItemComboBox* combos[] = {ed_LHC, ed_LS, ed_Oddeleni, ed_Dilec, ed_Porost, ed_Skupina};
  if (!ed_LHC) return;
  combos[level + 1]->Clear();
  Tgis_ForestModel* model = FModel.Get();
  if (!model) return;
  const std::string text = combos[level]->GetText();
  if (byUser) {
    switch (level) {
    case 0:
      // Text that is no number goes to the model as -1 and is not refused here; checkNumbers
      // refuses it on saving, once all five levels are filled.
      model->SetLHC_Cislo(numberOr(text, -1));
      break;
    case 1:
      model->SetLS_Cislo(numberOr(text, -1));
      break;
    case 2:
      model->SetOddeleni_Cislo(numberOr(text, -1));
      break;
    case 3:
      model->SetDilec_Name(text);
      break;
    default:
      model->SetPorost_Name(text);
      break;
    }
  }
  TElement* current[] = {model->GetActualLHC(), model->GetActualLS(), model->GetActualOddeleni(),
                         model->GetActualDilec(), model->GetActualPorost()};
  if (current[level]) fillItems(combos[level + 1], current[level]);
  // After the user's change the lower texts go, and the lists below the next level.
  if (byUser)
    for (int i = level + 1; i < 6; ++i) {
      combos[i]->SetText("");
      if (i > level + 1) combos[i]->Clear();
    }
  if (level != 4) return;
  // The stand level shows the stand's categories and its groups.
  ed_KATS->SetCaption("");
  if (Tgis_Porost* stand = model->GetActualPorost()) {
    ed_KATS->SetCaption(stand->FKATS);
    ed_ZVL_STATUT->SetCaption(stand->FZVL_STATUT);
    ed_KAT_Poznamka->SetCaption(stand->FKAT_Poznamka);
    fillItems(ed_Skupina, stand);
  }
  if (TLHCPDialog* dialog = Dialog()) {
    if (GetChecked(*cb_user)) dialog->SetUserChange(true);
    if (GetChecked(*cb_Zelk)) dialog->SetZelkChange(true);
  }
}

void TLHCPDIalog_Form::ed_LHCClick(bool byUser) { cascade(0, byUser); }
void TLHCPDIalog_Form::ed_LSClick(bool byUser) { cascade(1, byUser); }
void TLHCPDIalog_Form::ed_OddeleniClick(bool byUser) { cascade(2, byUser); }
void TLHCPDIalog_Form::ed_DilecClick(bool byUser) { cascade(3, byUser); }
void TLHCPDIalog_Form::ed_PorostClick(bool byUser) { cascade(4, byUser); }

void TLHCPDIalog_Form::FormShow() {
  if (!SG) return;
  // The height is made to fit the rows: 3 rows of height 20 give 3 * (20 + 1) + 4 = 67.
  SG->SetHeight(SG->GetRowCount() * (SG->GetDefaultRowHeight() + 1) + 4);
  TGuiForm* window = Window();
  window->SetAutoSize(false);
  ProcessMessages();
  window->SetAutoSize(true);
  window->Realign();
  ProcessMessages();
  Tgis_ForestModel* model = FModel.Get();
  if (!model) return;
  fillItems(ed_LHC, model);
  combo_Taxator->Clear();
  if (Tgis_Taxator_Collection* taxators = FTaxators.Get())
    for (int i = 0; i < taxators->Count(); ++i)
      if (TElement* taxator = taxators->At(i)) combo_Taxator->AddItem(taxator->GetName());
  TGuiItemComboBox* combos[] = {ed_LHC, ed_LS, ed_Oddeleni, ed_Dilec, ed_Porost};
  auto fillFromModel = [&] {
    // The chain is read inside the lambda, since the branch for a new object changes the current
    // units just before calling it.
    TElement* chain[] = {model->GetActualLHC(), model->GetActualLS(), model->GetActualOddeleni(),
                         model->GetActualDilec(), model->GetActualPorost()};
    for (int i = 0; i < 4; ++i) {
      combos[i + 1]->Clear();
      if (chain[i]) fillItems(combos[i + 1], chain[i]);
    }
    ed_Skupina->Clear();
    if (chain[4]) fillItems(ed_Skupina, chain[4]);
  };
  // There are three starting points. Current units in the model, such as those set by fillForm,
  // win and give the texts. Otherwise a new object tries the texts still in the combos on the
  // model, and they stay only if they lead to a current LHC. An existing object without current
  // units starts with empty texts.
  if (model->GetActualLHC()) {
    TElement* chain[] = {model->GetActualLHC(), model->GetActualLS(), model->GetActualOddeleni(),
                         model->GetActualDilec(), model->GetActualPorost()};
    for (int i = 0; i < 5; ++i) combos[i]->SetText(nameOf(chain[i]));
    fillFromModel();
  } else if (FNewObject) {
    // The numbers and names go in from the top down, as each unit is sought within the one above
    // it.
    model->SetLHC_Cislo(numberOr(ed_LHC->GetText(), -1));
    model->SetLS_Cislo(numberOr(ed_LS->GetText(), -1));
    model->SetOddeleni_Cislo(numberOr(ed_Oddeleni->GetText(), -1));
    model->SetDilec_Name(ed_Dilec->GetText());
    model->SetPorost_Name(ed_Porost->GetText());
    if (model->GetActualLHC())
      fillFromModel();
    else
      for (TGuiItemComboBox* c : combos) c->SetText("");
  } else {
    for (TGuiItemComboBox* c : combos) c->SetText("");
  }
  if (!MoveKurzor("")) {
    if (Panel_Skupina->GetVisible())
      focusControl(ed_Skupina);
    else
      focusControl(ed_LHC);
  }
}

// --- categories ---

void TLHCPDIalog_Form::ed_NewKATClick() {
  const std::string chosen = ed_NewKAT->GetText();
  if (chosen.empty()) return;
  const std::string kats = ed_KATS->GetCaption();
  if (kats.find(chosen) != std::string::npos) return;
  // A new category goes to the end, so the first one, which ed_KAT shows, is kept: "10" and a
  // choice of "21" give "10,21".
  ed_KATS->SetCaption(kats.empty() ? chosen : kats + "," + chosen);
}

// Keeps ed_KAT on the first item of the category text and colours the text red when an item is not
// in ed_NewKAT, which fillForm loads from FKATSList. The comparison is literal, so "10, 21" turns
// red for the space in " 21" even if "21" is listed. Empty text has no unknown item and keeps the
// normal colour. FNoKatChange holds all this back while ed_KATClick rewrites the text.
void TLHCPDIalog_Form::ed_KATSChange() {
  if (FNoKatChange || !ed_KATS) return;
  const std::vector<std::string> items = CommaItems(ed_KATS->GetCaption());
  if (items.empty()) {
    ed_KAT->SetText("");
  } else if (ed_KAT->GetText() != items[0]) {
    ed_KAT->SetText(items[0]);
  }
  bool known = true;
  for (const std::string& item : items) {
    bool found = false;
    for (int32_t i = 0; i < ed_NewKAT->Count() && !found; ++i)
      found = ed_NewKAT->ItemText(i) == item;
    known = known && found;
  }
  ed_KATS->SetFontColor(known ? kWindowText : kRed);
}

void TLHCPDIalog_Form::ed_KATDropDown() {
  ed_KAT->Clear();
  for (const std::string& item : CommaItems(ed_KATS->GetCaption())) ed_KAT->AddItem(item);
}

// Makes the chosen category the first one and keeps the order of the others: "10,21,32" with a
// choice of "32" becomes "32,10,21". With fewer than two items, an unlisted choice or one already
// in front, there is nothing to move.
void TLHCPDIalog_Form::ed_KATClick() {
  std::vector<std::string> items = CommaItems(ed_KATS->GetCaption());
  if (items.size() < 2) return;
  const std::string chosen = ed_KAT->GetText();
  auto at = std::find(items.begin(), items.end(), chosen);
  if (at == items.end() || at == items.begin()) return;
  items.erase(at);
  items.insert(items.begin(), chosen);
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ",") + item;
  // The flag keeps ed_KATSChange from answering this rewrite, which would work on ed_KAT and the
  // colour again while the user's choice is being handled.
  FNoKatChange = true;
  ed_KATS->SetCaption(text);
  FNoKatChange = false;
}

// --- the dialog ----------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TLHCPDialog, TNelpaDialog, "t_LHCPDialog") {
  using T = TLHCPDialog;
  // A null getter makes a property write-only and a null setter makes it read-only. Stored(false)
  // marks values that belong to the open dialog and not to its saved settings.
  b.Object<TElement, &T::GetFrame, &T::SetFrame>("Frame").Stored(false);
  b.String<&T::GetComment, &T::SetComment>("Comment");
  b.String<&T::GetNewObjectText, &T::SetNewObjectText>("NewObjectText");
  b.String<&T::GetOldObjectText, &T::SetOldObjectText>("OldObjectText");
  b.Boolean<&T::GetDET, &T::SetDET>("DET");
  b.Integer<&T::GetMezBezlesi, &T::SetMezBezlesi>("MezBezlesi");
  b.String<&T::GetColorList, &T::SetColorList>("ColorList");
  b.String<&T::GetZelk_ColorList, &T::SetZelk_ColorList>("Zelk_ColorList");
  b.String<&T::GetZelk_PorostList, &T::SetZelk_PorostList>("Zelk_PorostList");
  b.String<&T::GetZelk_SrafaList, &T::SetZelk_SrafaList>("Zelk_SrafaList");
  b.Integer<&T::GetColor, nullptr>("Color").Stored(false);
  b.Integer<&T::GetZAKColor, &T::SetZAKColor>("ZAKColor");
  b.Boolean<nullptr, &T::SetShowColor>("ShowColor").Stored(false);
  b.Boolean<nullptr, &T::SetZelkChange>("ZelkChange").Stored(false);
  b.Boolean<nullptr, &T::SetUserChange>("UserChange").Stored(false);
  b.String<&T::GetDynamicProps, &T::SetDynamicProps>("DynamicProps");
  b.String<&T::GettxLHC, &T::SettxLHC>("txLHC");
  b.String<&T::GettxLS, &T::SettxLS>("txLS");
  b.String<&T::GettxOddeleni, &T::SettxOddeleni>("txOddeleni");
  b.String<&T::GettxDilec, &T::SettxDilec>("txDilec");
  b.String<&T::GettxPorost, &T::SettxPorost>("txPorost");
  b.String<&T::GettxTaxator, &T::SettxTaxator>("txTaxator");
  b.String<&T::GettxTaxPro, &T::SettxTaxPro>("txTaxPro");
  b.Boolean<&T::GetZelk, &T::SetZelk>("Zelk");
  b.String<&T::GetKATSList, &T::SetKATSList>("KATSList");
  b.String<&T::GetCursorMovingName, &T::SetCursorMovingName>("CursorMovingName");
  b.String<&T::GetCursorMoving, &T::SetCursorMoving>("CursorMoving").Stored(false);
  b.Object<TNelpaGraphicFrame, &T::GetGFrame, &T::SetGFrame>("GFrame");
  b.Boolean<&T::GetUser, &T::SetUser>("User");
  b.String<&T::GetUserScript, &T::SetUserScript>("UserScript");
  b.String<nullptr, &T::SetUserText>("UserText").Stored(false);
  b.Object<TDiredAreaElement, &T::GetARE, &T::SetARE>("ARE");
  b.Integer<&T::GetEdBarva, &T::SetEdBarva>("EdBarva").Stored(false);
  b.Integer<&T::GetEdSrafa, &T::SetEdSrafa>("EdSrafa").Stored(false);
  b.Integer<&T::GetEdVs, &T::SetEdVs>("EdVs").Stored(false);
  b.String<&T::GetPorost, nullptr>("Porost").Stored(false);
  b.String<&T::GetSkupina, nullptr>("Skupina").Stored(false);
}

// The base class is told to create no form, because a virtual call from its constructor would not
// reach this class. The form is built here instead, once the members of this class exist.
TLHCPDialog::TLHCPDialog() : TNelpaDialog(TNoForm{}) { TLHCPDialog::CreateForm(); }

TLHCPDialog::~TLHCPDialog() = default;

TLHCPDIalog_Form* TLHCPDialog::GetForm() const { return dynamic_cast<TLHCPDIalog_Form*>(FForm); }

void TLHCPDialog::CreateForm() {
  auto* form = new TLHCPDIalog_Form;
  SetaForm(form);
  form->SetTool(this);
  form->SetIsPossibleToClose(false);
  if (TGuiForm* window = form->Window())
    window->OnShow = [this, form] {
      OnFormShow();
      form->FormShow();
    };
  loadProfileNames();
  buildPreview();
}

void TLHCPDialog::ForgetChild(TElement* child) {
  TNelpaDialog::ForgetChild(child);
  // Dropping the reference lets the getter below create a new selector at the next use instead of
  // handing out one that is gone.
  if (child == FFMSelector.Get()) FFMSelector = nullptr;
  if (child == FPMSelector.Get()) FPMSelector = nullptr;
}

TForestModelSelector* TLHCPDialog::GetFMSelector() {
  if (!FFMSelector) {
    auto* selector = new TForestModelSelector;
    AddElement(selector);
    FFMSelector = selector;
  }
  return FFMSelector.Get();
}

TFrameSelector* TLHCPDialog::GetPMSelector() {
  // Without a parcel side this stays null and is tried again at each call, so a cadastre installed
  // later is still picked up. Callers must accept null.
  if (!FPMSelector)
    if (TParcelSide* side = ParcelSide())
      if (auto* selector = As<TFrameSelector>(side->NewParcelModelSelector())) {
        AddElement(selector);
        FPMSelector = selector;
      }
  return FPMSelector.Get();
}

Tgis_Taxator_Collection* TLHCPDialog::GetTaxators() const { return FindTaxatorCollection(World()); }

bool TLHCPDialog::GetChangeAreaOnly() const {
  TLHCPDIalog_Form* form = GetForm();
  return form && form->cb_AreaOnly && GetChecked(*form->cb_AreaOnly);
}

std::string TLHCPDialog::GetPorost() const {
  TLHCPDIalog_Form* form = GetForm();
  return form && form->ed_Porost ? form->ed_Porost->GetText() : std::string();
}

std::string TLHCPDialog::GetSkupina() const {
  TLHCPDIalog_Form* form = GetForm();
  return form && form->ed_Skupina ? form->ed_Skupina->GetText() : std::string();
}

// Runs one round of the dialog. Without the form's controls only the base behaviour remains.
// Otherwise the limit, the User box and the Zelk box are kept whatever the answer, while the other
// fields are written to a unit only for result 1. A failed number check turns the result into 2,
// so the caller does not take it for a stored answer.
void TLHCPDialog::DoIt() {
  TLHCPDIalog_Form* form = GetForm();
  if (!form || !form->ed_LHC) {
    TNelpaDialog::DoIt();
    return;
  }
  fillForm();
  TNelpaDialog::DoIt();
  // Whatever the answer.
  SetMezBezlesi(form->GetMezBezlesi());
  SetUser(GetChecked(*form->cb_user));
  SetZelk(GetChecked(*form->cb_Zelk));
  if (FResult != 1) return;
  if (!checkNumbers()) {
    FResult = 2;
    return;
  }
  writeBack();
}

void TLHCPDialog::fillForm() {
  TLHCPDIalog_Form* form = GetForm();
  TForestModelSelector* fm = GetFMSelector();
  fm->FindInput();
  TFrameSelector* pm = GetPMSelector();
  if (pm) {
    pm->FindInput();
    if (TElement* parcels = parcelModel()) parcels->SetPropertyStringByName("UpdateAll", "True");
  }
  // The selector is to find whole stands, as a new stand group takes its place in the hierarchy
  // from the stand under the area.
  if (FDET) fm->SetFrameClassName("Tgis_Porost");
  Tgis_ForestModel* model = fm->GetForestModel();

  form->ed_NewKAT->Clear();
  for (const std::string& kat : CommaItems(FKATSList)) form->ed_NewKAT->AddItem(kat);
  form->SetDynamicProps(CommaItems(FDynamicProps));
  form->SetFModel(model);
  form->SetTaxators(GetTaxators());
  // An output already set means that an existing unit is edited; this flag selects the branches
  // here, in FormShow and in both save methods.
  FNewObject = GetOutput() == nullptr;
  form->SetNewObject(FNewObject);
  form->Panel_Skupina->SetVisible(FDET);
  form->Panel_Porost->SetEnabled(true);
  form->SetMezBezlesi(FMezBezlesi);
  SetChecked(*form->cb_user, FUser);
  SetChecked(*form->cb_Zelk, FZelk);
  if (FUser) PostTextMsg(tm_Run, "KUV\\Etc\\DET\\Dialog\\Get_user_script.pex", nullptr);

  // The parcel group under the area.
  auto* area = As<TRectEntity>(GetInput());
  double x = 0, y = 0;
  if (area) {
    x = area->GetAbsRefX();
    y = area->GetAbsRefY();
  }
  // Cleared first so that no group from an earlier round remains when the selector or the area is
  // missing. Null also brings up the red warning panel below.
  FParcelGroup = nullptr;
  if (pm && area) {
    pm->SetPropertyStringByName("SelectByParcely", "True");
    pm->SetX(x);
    pm->SetY(y);
    pm->DoIt();
    FParcelGroup = pm->GetOutput();
  }
  for (TGuiControl* l : {form->l_SKP, form->l_ku, form->l_katparkod, form->l_vlastnik}) {
    l->SetCaption("---");
    l->SetFontColor(kBlue);
  }
  form->l_Kval->SetCaption("-");
  form->l_Svym->SetCaption("---");
  TElement* group = FParcelGroup.Get();
  form->p_Achtung->SetVisible(group == nullptr);
  form->ed_KU->SetText(group ? group->GetPropertyStringByName("KU_KOD") : "");
  form->ed_SkParc->SetText(group ? group->GetName() : "");
  form->ed_Kategorie->SetText(group ? group->GetPropertyStringByName("KATPAR_KOD") : "");
  form->ed_Vlastnik->SetText(group ? group->GetPropertyStringByName("VLASTNIK") : "");

  if (FNewObject) {
    SetCaption(FNewObjectText + FComment);
    // A blank is enough here, since writeBack trims the text and writes FixedArea only when
    // something is left.
    form->ed_Vymera->SetCaption(" ");
    if (FDET && model) {
      fm->SetX(x);
      fm->SetY(y);
      fm->DoIt();
      // The stand under the reference point becomes current with its whole chain, and FormShow
      // takes the combo texts from there. With no stand the LHC is cleared, so FormShow falls back
      // on the texts already in the combos.
      if (auto* stand = As<Tgis_Porost>(fm->GetOutput())) {
        model->SetActualLHC(stand->Get_LHC());
        model->SetActualLS(stand->Get_LS());
        model->SetActualOddeleni(stand->Get_Oddeleni());
        model->SetActualDilec(stand->Get_Dilec());
        model->SetActualPorost(stand);
      } else {
        model->SetActualLHC(nullptr);
      }
    }
  } else {
    SetCaption(FOldObjectText + FComment);
    form->ed_Vymera->SetCaption(area ? area->GetPropertyStringByName("FixedArea") : "");
  }
  auto* shape = As<TAreaElement>(GetInput());
  form->l_Area->SetCaption(FormatFloatPattern("0.####", shape ? shape->GetArea() : 0));
  form->l_AreaCount->SetCaption("1");
  // The box ends up ticked exactly when it is shown, that is for a unit with several areas.
  // Otherwise the last line of this method unticks it, and GetChangeAreaOnly then answers false,
  // so saving takes the whole unit.
  SetChecked(*form->cb_AreaOnly, true);
  form->cb_AreaOnly->SetVisible(false);
  if (auto* unit = As<Tgis_ForestUnit>(GetOutput())) {
    TGeometry* own = unit->GetGeometry();
    if (own && own->InheritsFrom(&TMultiAreaElement::StaticClass()) && own->Count() > 1) {
      form->cb_AreaOnly->SetVisible(true);
      form->l_AreaCount->SetCaption(std::to_string(own->Count()));
    }
    // This order starts with l_ku and differs from the order on the form; it must match the names
    // in the next line. The labels show the values of the unit, whereas the ed_ combos above show
    // those of the parcel group found under the area.
    TGuiControl* labels[] = {form->l_ku, form->l_SKP, form->l_katparkod, form->l_vlastnik};
    const char* names[] = {"KU_KOD", "SK_PARC", "KATPAR_KOD", "VLASTNIK"};
    for (int i = 0; i < 4; ++i) labels[i]->SetCaption(unit->GetPropertyStringByName(names[i]));
    std::string taxPro = unit->GetTaxPro();
    form->combo_Taxator->SetText(unit->GetTaxator());
    form->Combo_TaxPro->SetText(taxPro == "?" ? "ODD" : taxPro);
    if (auto* skupina = As<Tgis_PorostniSkupina>(unit); skupina && FDET) {
      if (model) {
        model->SetActualLHC(skupina->Get_LHC());
        model->SetActualLS(skupina->Get_LS());
        model->SetActualOddeleni(skupina->Get_Oddeleni());
        model->SetActualDilec(skupina->Get_Dilec());
        model->SetActualPorost(skupina->Get_Porost());
        model->SetActualSkupina(skupina);
      }
      form->ed_Skupina->SetText(skupina->GetSkupina());
      form->ed_Srafa->SetCaption(skupina->GetPropertyStringByName("Znacka"));
      // The two groups are compared by identity, so the labels also turn red when only one of them
      // exists.
      if (skupina->GetSkupinaParcel() != group)
        for (TGuiControl* l : labels) l->SetFontColor(kRed);
      form->l_Kval->SetCaption(skupina->GetPropertyStringByName("KVAL_P"));
      form->l_Kval->SetFontColor(skupina->GetKVAL_P() == 1 ? kBlue : kRed);
      form->l_Svym->SetCaption("(" + skupina->GetPropertyStringByName("Vymera") + ")");
      form->ed_VS->SetValue(skupina->FVEK_ST);
      form->ed_LVS->SetValue(skupina->FLVS);
      form->ed_KATS->SetCaption(skupina->GetKATS());
      form->ed_ZVL_STATUT->SetCaption(skupina->GetZVL_STATUT());
      form->ed_KAT_Poznamka->SetCaption(skupina->GetKAT_Poznamka());
    } else if (auto* stand = As<Tgis_Porost>(unit)) {
      if (model) {
        model->SetActualLHC(stand->Get_LHC());
        model->SetActualLS(stand->Get_LS());
        model->SetActualOddeleni(stand->Get_Oddeleni());
        model->SetActualDilec(stand->Get_Dilec());
        model->SetActualPorost(stand);
      }
      form->ed_KATS->SetCaption(stand->FKATS);
      form->ed_ZVL_STATUT->SetCaption(stand->FZVL_STATUT);
      form->ed_KAT_Poznamka->SetCaption(stand->FKAT_Poznamka);
    }
    // The rows carry the names that SetDynamicProps wrote earlier in this method, so that call has
    // to come first.
    for (int32_t row = 0; row < form->SG->GetRowCount(); ++row) {
      const std::string name = form->SG->GetCell(0, row);
      if (!name.empty()) form->SG->SetCell(1, row, unit->GetPropertyStringByName(name));
    }
  }
  if (!form->cb_AreaOnly->GetVisible()) SetChecked(*form->cb_AreaOnly, false);
}

// Lets the save go ahead unless all five levels are filled and one of the first three is not a
// number; Dílec and Porost are names and are not converted. With an empty level the save methods
// skip the hierarchy. Without this check numberOr would turn a text such as "abc" into -1, and the
// model would be asked to create a unit of that number.
bool TLHCPDialog::checkNumbers() {
  TLHCPDIalog_Form* form = GetForm();
  TGuiItemComboBox* texts[] = {form->ed_LHC, form->ed_LS, form->ed_Oddeleni, form->ed_Dilec,
                               form->ed_Porost};
  for (TGuiItemComboBox* c : texts)
    if (c->GetText().empty()) return true; // nothing is converted then
  const char* fields[] = {"LHC", "LS", "Oddělení"};
  for (int i = 0; i < 3; ++i) {
    int32_t value = 0;
    if (!TryStrToInt32Text(TrimSpaces(texts[i]->GetText()), value)) {
      UI().ShowMessage(FComment + ": " + fields[i] + " \"" + texts[i]->GetText() +
                       "\" není číslo, nic se neuložilo");
      return false;
    }
  }
  return true;
}

void TLHCPDialog::writeBack() {
  TLHCPDIalog_Form* form = GetForm();
  // The texts are copied to these fields first, because the save methods and attachTaxator read
  // the fields and not the combos.
  FtxLHC = form->ed_LHC->GetText();
  FtxLS = form->ed_LS->GetText();
  FtxOddeleni = form->ed_Oddeleni->GetText();
  FtxDilec = form->ed_Dilec->GetText();
  FtxPorost = form->ed_Porost->GetText();
  FtxTaxator = form->combo_Taxator->GetText();
  FtxTaxPro = form->Combo_TaxPro->GetText();
  if (FtxTaxPro == "?") FtxTaxPro = "ODD";
  if (TElement* input = GetInput(); input && !TrimSpaces(form->ed_Vymera->GetCaption()).empty())
    input->SetPropertyStringByName("FixedArea", form->ed_Vymera->GetCaption());
  TElement* parcelGroup = FParcelGroup.Get();
  if (FDET)
    saveSkupina(parcelGroup);
  else
    savePorost(parcelGroup);
  // The output is read again only now, as both save methods may have replaced it with a new or
  // merged unit.
  auto* saved = As<Tgis_ForestUnit>(GetOutput());
  attachTaxator(saved);
  writeDynamicProps(saved);
}

// Stores the answer in a stand group. With a full path and a model, a new area goes to the named
// group, a single area moves there from the old group, or the whole old group is merged into a
// namesake or moved to another stand. Without them a new group is made outside the hierarchy, and
// an old one keeps its place. In the end the group becomes the output and takes the attributes
// from the form.
void TLHCPDialog::saveSkupina(TElement* parcelGroup) {
  TLHCPDIalog_Form* form = GetForm();
  Tgis_ForestModel* model = form->GetFModel();
  auto* input = As<TGeometry>(GetInput());
  auto* old = As<Tgis_PorostniSkupina>(GetOutput());
  Tgis_PorostniSkupina* saved = old;
  const bool complete = !FtxLHC.empty() && !FtxLS.empty() && !FtxOddeleni.empty() &&
                        !FtxDilec.empty() && !FtxPorost.empty();
  const std::string name = form->ed_Skupina->GetText();
  if (complete && model) {
    // The path is created from the top down and left current, which CreateSkupinaName and
    // GetActualPorost below rely on.
    model->CreateLHCCislo(numberOr(FtxLHC, -1));
    model->CreateLSCislo(numberOr(FtxLS, -1));
    model->CreateOddeleniCislo(numberOr(FtxOddeleni, -1));
    model->CreateDilecName(FtxDilec);
    model->CreatePorostName(FtxPorost);
    if (FNewObject) {
      saved = As<Tgis_PorostniSkupina>(model->CreateSkupinaName(name));
      // AddGeometry and not SetGeometry: the named group may exist already and hold other areas.
      if (saved && input) saved->AddGeometry(input);
    } else if (GetChangeAreaOnly()) {
      saved = As<Tgis_PorostniSkupina>(model->CreateSkupinaName(name));
      // If the name leads back to the same group, the area is already in place and only the
      // attributes change. Otherwise it is added to the new group before the old one releases it.
      if (saved && saved != old && input) {
        saved->AddGeometry(input);
        takeAreaOut(old, input);
      }
    } else if (old) {
      // GetSkupinaName only looks the name up, so renaming creates no empty group. With no
      // namesake the old group stays the target and gets its new name from SetSkupina below.
      Tgis_PorostniSkupina* other = model->GetSkupinaName(name);
      if (other && other != old) {
        mergeGeometry(old, other);
        saved = other;
      } else if (Tgis_Porost* stand = model->GetActualPorost();
                 stand && old->Get_Porost() != stand) {
        old->Set_Porost(stand);
      }
    }
  } else if (FNewObject) {
    saved = new Tgis_PorostniSkupina;
    if (input) saved->SetGeometry(input);
  }
  if (!saved) return;
  SetOutput(saved);
  saved->SetSkupina(name);
  // The fields are single bytes, so the value is limited first: 300 becomes 255, where a bare cast
  // would give 44.
  saved->FVEK_ST = static_cast<uint8_t>(std::clamp(form->ed_VS->GetValue(), 0, 255));
  saved->FLVS = static_cast<uint8_t>(std::clamp(form->ed_LVS->GetValue(), 0, 255));
  saved->SetPropertyStringByName("Znacka", form->ed_Srafa->GetCaption());
  saved->SetKATS(form->ed_KATS->GetCaption());
  saved->SetZVL_STATUT(form->ed_ZVL_STATUT->GetCaption());
  saved->SetKAT_Poznamka(form->ed_KAT_Poznamka->GetCaption());
  if (saved->FZnacka < 999) saved->FZnacka = 1;
  saved->FBarva = GetColor();
  // With no parcel group under the area an existing link is left alone.
  if (parcelGroup) saved->SetSkupinaParcel(parcelGroup);
}

// Follows the pattern of saveSkupina one level higher. The path is created down to the Dílec, and
// the stand itself is created only for a new object or a single area. When the whole stand is
// edited, it is merged into a namesake or moved to the chosen Dílec.
void TLHCPDialog::savePorost(TElement* parcelGroup) {
  TLHCPDIalog_Form* form = GetForm();
  Tgis_ForestModel* model = form->GetFModel();
  auto* input = As<TGeometry>(GetInput());
  auto* old = As<Tgis_Porost>(GetOutput());
  Tgis_Porost* saved = old;
  const bool complete = !FtxLHC.empty() && !FtxLS.empty() && !FtxOddeleni.empty() &&
                        !FtxDilec.empty() && !FtxPorost.empty();
  if (complete && model) {
    model->CreateLHCCislo(numberOr(FtxLHC, -1));
    model->CreateLSCislo(numberOr(FtxLS, -1));
    model->CreateOddeleniCislo(numberOr(FtxOddeleni, -1));
    model->CreateDilecName(FtxDilec);
    if (FNewObject) {
      saved = As<Tgis_Porost>(model->CreatePorostName(FtxPorost));
      if (saved && input) saved->AddGeometry(input);
    } else if (GetChangeAreaOnly()) {
      saved = As<Tgis_Porost>(model->CreatePorostName(FtxPorost));
      if (saved && saved != old && input) {
        saved->AddGeometry(input);
        takeAreaOut(old, input);
      }
    } else if (old) {
      Tgis_Porost* other = model->GetPorostName(FtxPorost);
      if (other && other != old) {
        mergeGeometry(old, other);
        saved = other;
      } else if (Tgis_Dilec* dilec = model->GetActualDilec(); dilec && old->Get_Dilec() != dilec) {
        dilec->CheckItems();
        if (Tgis_ForestModelCollection* items = dilec->GetItems()) {
          // The new list takes the stand before the others release it, so it keeps an owner
          // throughout. The loop runs backwards because each removal shortens the owner list;
          // owners that are not stand collections are left in place.
          items->AddElement(old);
          for (int i = old->GetOwnersCount() - 1; i >= 0; --i)
            if (auto* list = As<Tgis_PorostCollection>(old->GetOwnerEntity(i));
                list && list != items)
              list->RemoveElement(old);
        }
      }
    }
  } else if (FNewObject) {
    saved = new Tgis_Porost;
    if (input) saved->SetGeometry(input);
  }
  if (!saved) return;
  SetOutput(saved);
  const std::string letter = FtxPorost.empty() ? std::string() : FtxPorost.substr(0, 1);
  if (!letter.empty()) saved->SetPorost(letter[0]);
  saved->FZnacka = 1;
  saved->FBarva = FZAKColor;
  saved->FKATS = form->ed_KATS->GetCaption();
  saved->FZVL_STATUT = form->ed_ZVL_STATUT->GetCaption();
  saved->FKAT_Poznamka = form->ed_KAT_Poznamka->GetCaption();
  if (parcelGroup) saved->SetSkupinaParcel(parcelGroup);
}

void TLHCPDialog::attachTaxator(Tgis_ForestUnit* unit) {
  const std::string name = TrimSpaces(FtxTaxator);
  if (!unit || name.empty() || name == "-") return;
  Tgis_Taxator_Collection* taxators = GetTaxators();
  if (!taxators) return;
  // The level text picks the unit that receives the taxator, which may lie above the one saved:
  // DIL attaches him to the Dílec. A unit outside the hierarchy may have no such parent, hence the
  // test at the end.
  Tgis_Taxator* taxator = taxators->FindOrCreateTaxator(name);
  Tgis_ForestUnit* target = nullptr;
  if (FtxTaxPro == "ODD")
    target = unit->Get_Oddeleni();
  else if (FtxTaxPro == "DIL")
    target = unit->Get_Dilec();
  else if (FtxTaxPro == "POR")
    target = unit->Get_Porost();
  if (target) target->Set_Taxator(taxator);
}

void TLHCPDialog::writeDynamicProps(TElement* unit) {
  const std::vector<std::string> names = CommaItems(FDynamicProps);
  if (names.empty() || !unit) return;
  TLHCPDIalog_Form* form = GetForm();
  // The property set is created first, since the named values need a place to go. It is made by
  // class name, so TDynamicProperties must be registered by then.
  if (auto* feature = As<TPropertyGeometryElement>(unit); feature && feature->GetNoProperties())
    feature->SetProperties(CreateElementByClassName("TDynamicProperties"));
  for (const std::string& name : names) {
    // Each name is looked up in column 0 and the first match counts. A name without a row writes
    // an empty value over the old one.
    std::string value;
    for (int32_t row = 0; row < form->SG->GetRowCount(); ++row)
      if (form->SG->GetCell(0, row) == name) {
        value = form->SG->GetCell(1, row);
        break;
      }
    unit->SetPropertyStringByName(name, value);
  }
}

void RegisterStandDialogClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TLHCPDialog::StaticClass());
}

} // namespace kuv
