// The DireD line dialog and the kind controls of the DireD dialog forms.
#include "editing/dired_dialogs.h"

#include "editing/color_dialog.h"
#include "editing/snapping.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/property_access.h"
#include "model/property_sets.h"
#include "model/typed_values.h"
#include "model/worlds.h"
#include "platform/date_time.h"
#include "platform/gui/gui_grid_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/locale_text.h"
#include "platform/number_text.h"
#include "symbology/color_palette.h"

#include <algorithm>

namespace kuv {

// --- the catalogue by name -----------------------------------------------------------------------

TEntity* FindDiredCatalogue() {
  // Answers nil when there is no world, no object model, no registered catalogue class or no
  // element of that class in the model; the callers go on without a catalogue then.
  TWorld* world = World();
  TEntity* model = world ? world->GetObjectModel() : nullptr;
  const TClass* cls = GetRegisteredClass("TDiredDruhy");
  if (!model || !cls) return nullptr;
  return As<TEntity>(model->FindElementClass(cls));
}

// The letter is the name of the catalogue property that holds the kinds; the line dialog passes
// "L".
TEntity* DiredCatalogueKinds(TEntity* catalogue, const char* letter) {
  if (!catalogue) return nullptr;
  return As<TEntity>(GetPropObjectByName(catalogue, letter));
}

TElement* FindDiredKind(TEntity* kinds, int32_t code) {
  if (!kinds) return nullptr;
  // The first kind with the code wins if several share it.
  for (int i = 0; i < kinds->Count(); ++i)
    if (TElement* kind = kinds->At(i); kind && DiredKindCode(kind) == code) return kind;
  return nullptr;
}

int32_t DiredKindCode(TElement* kind) { return kind ? kind->GetPropertyLongIntByName("KOD") : 0; }

// A kind named "Plot" with code 12 reads "Plot[12]". An entry without a kind shows the bare number
// instead, so the two forms cannot be mistaken for each other. The kind must not be nil.
std::string DiredKindEntryText(TElement* kind) {
  return kind->GetName() + "[" + std::to_string(DiredKindCode(kind)) + "]";
}

// Cuts at commas, trims blanks and tabs around each part and drops the empty ones: "A, B,,C" gives
// A, B and C. Blanks inside a name stay.
std::vector<std::string> SplitDiredNames(const std::string& text) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    // The last part has no comma after it. Ending it at the text's size puts the next start one
    // past the size, which stops the loop.
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(start, end - start);
    const size_t first = part.find_first_not_of(" \t");
    const size_t last = part.find_last_not_of(" \t");
    if (first != std::string::npos) names.push_back(part.substr(first, last - first + 1));
    start = end + 1;
  }
  return names;
}

std::string JoinDiredCodes(TIntegerListElement* codes) {
  std::string text;
  for (int i = 0; i < codes->Count(); ++i) {
    if (i) text += ",";
    text += std::to_string(codes->GetInteger(i));
  }
  return text;
}

// Only adds: parts that are no number and codes already in the list are passed over. "3,x,3,5"
// added to a list holding 5 leaves 5, 3.
void AddDiredCodes(TIntegerListElement* codes, const std::string& text) {
  for (const std::string& part : SplitDiredNames(text))
    if (int32_t code = 0; TryStrToInt32Text(part, code) && !codes->ValueExists(code))
      codes->AddInteger(code);
}

// Refills the list from the catalogue. With "ALL" every kind is shown and its code joins druhy;
// otherwise only kinds whose code is in druhy are shown, and codes that were there before the call
// count too. False means there were no kinds and the list was left as it was.
bool FillDiredKinds(TDiredKindControls& list, TEntity* kinds, TIntegerListElement* druhy,
                    const std::string& value) {
  const bool all = AsciiSameText(value, "ALL");
  // Done before the test for kinds, so that the codes are kept even when there is no catalogue to
  // show them from.
  if (!all) AddDiredCodes(druhy, value);
  if (!kinds) return false;
  list.ClearKinds();
  for (int i = 0; i < kinds->Count(); ++i) {
    TElement* kind = kinds->At(i);
    if (!kind) continue;
    const int32_t code = DiredKindCode(kind);
    if (!all && !druhy->ValueExists(code)) continue;
    list.AddKind(DiredKindEntryText(kind), kind);
    if (all && !druhy->ValueExists(code)) druhy->AddInteger(code);
  }
  return true;
}

// Makes sure that the code has an entry and selects it. A catalogue kind that the list leaves out
// is appended, so a feature's own kind can be shown even if it is not among the offered ones. A
// code without a kind gets an entry with just its number, such as "42", which a later call finds
// again by its text.
int32_t SelectDiredKindEntry(TDiredKindControls& list, TEntity* kinds, int32_t code) {
  int32_t index = -1;
  if (TElement* kind = FindDiredKind(kinds, code)) {
    index = list.IndexOfKind(kind);
    if (index < 0) index = list.AddKind(DiredKindEntryText(kind), kind);
  } else {
    const std::string text = std::to_string(code);
    index = list.IndexOfText(text);
    if (index < 0) index = list.AddKind(text, nullptr);
  }
  list.Select(index);
  return index;
}

// --- TDiredKindControls --------------------------------------------------------------------------

namespace {

template <class C>
C* placed(C* control, TGuiForm* window, TGuiControl* parent, const std::string& name, int32_t left,
          int32_t top, int32_t width, int32_t height) {
  // PlaceControl hands back the plain control type; returning the argument keeps the caller's own
  // type, so that it can go on with SetMinValue or SetColCount.
  PlaceControl(control, window, parent, name, left, top, width, height);
  return control;
}

TGuiControl* label(TGuiForm* window, TGuiControl* parent, const std::string& name,
                   const std::string& caption, int32_t left, int32_t top, int32_t width) {
  TGuiControl* l =
      placed(new TGuiControl(TGuiControlKind::Label), window, parent, name, left, top, width, 14);
  l->SetCaption(caption);
  return l;
}

// The lowest row of the group starts at 69 and is 21 high, so it ends at 90 and leaves 2 below it.
// A further row needs a larger height here, which also moves the dynamic panel down.
constexpr int32_t groupHeight = 92;
constexpr int32_t gridRowHeight = 20;

} // namespace

void TDiredKindControls::Create(TGuiForm* window, int32_t top, int32_t width) {
  // Without a window no control is made and the references stay empty. The other methods then do
  // nothing or answer a default: -1 for an index, 0 for a number, an empty text.
  if (!window) return;
  FWindow = window;
  using K = TGuiControlKind;
  TGuiControl* group =
      placed(new TGuiControl(K::Panel), window, nullptr, "GroupPanel", 0, top, width, groupHeight);
  FGroupPanel = group;
  auto* combo = placed(new TGuiItemComboBox, window, group, "ComboDruh", 4, 2, width - 8, 21);
  combo->SetHint("Druh linie");
  combo->SetShowHint(true);
  FComboDruh = combo;
  label(window, group, "Label5", "Barva:", 4, 28, 44);
  TGuiControl* color =
      placed(new TGuiControl(K::Panel), window, group, "ColorPanel", 60, 26, width - 64, 18);
  FColorPanel = color;
  SetOnControlClick(*color, [this] { ColorPanelClick(); });
  label(window, group, "Label6", "Značka:", 4, 50, 50);
  auto* znacka = placed(new TGuiSpinEdit, window, group, "ed_Znacka", 60, 47, width - 64, 21);
  znacka->SetMinValue(0);
  znacka->SetMaxValue(100000);
  Fed_Znacka = znacka;
  label(window, group, "Label4", "Atr.původu:", 4, 72, 56);
  auto* atr = placed(new TGuiSpinEdit, window, group, "ed_AtrPuv", 60, 69, width - 64, 21);
  atr->SetMinValue(0);
  atr->SetMaxValue(10);
  atr->SetHint("Atribut původu (přesnost) linie");
  atr->SetShowHint(true);
  Fed_AtrPuv = atr;

  // Starts right under the group and has room for one grid row; SetDynamicProps gives it its real
  // height or hides it.
  TGuiControl* dynamic = placed(new TGuiControl(K::Panel), window, nullptr, "PanelDynamic", 0,
                                top + groupHeight, width, gridRowHeight + 4);
  FPanelDynamic = dynamic;
  auto* grid = placed(new TGuiStringGrid, window, dynamic, "SG", 2, 2, width - 4, gridRowHeight);
  grid->SetColCount(2);
  grid->SetRowCount(1);
  grid->SetFixedCols(0);
  grid->SetFixedRows(0);
  grid->SetColWidth(0, 64);
  grid->SetColWidth(1, 183);
  grid->SetDefaultRowHeight(gridRowHeight);
  grid->SetEditing(true);
  FSG = grid;
}

// The casts in these getters rely on Create having put a control of just that type into each
// reference.
TGuiItemComboBox* TDiredKindControls::ComboDruh() const {
  return static_cast<TGuiItemComboBox*>(FComboDruh.Get());
}
TGuiSpinEdit* TDiredKindControls::ed_Znacka() const {
  return static_cast<TGuiSpinEdit*>(Fed_Znacka.Get());
}
TGuiSpinEdit* TDiredKindControls::ed_AtrPuv() const {
  return static_cast<TGuiSpinEdit*>(Fed_AtrPuv.Get());
}
TGuiStringGrid* TDiredKindControls::SG() const { return static_cast<TGuiStringGrid*>(FSG.Get()); }

void TDiredKindControls::ClearKinds() {
  if (TGuiItemComboBox* combo = ComboDruh()) combo->Clear();
}

int32_t TDiredKindControls::AddKind(const std::string& text, TElement* kind) {
  TGuiItemComboBox* combo = ComboDruh();
  // The entry keeps the kind's handle and not its pointer, and 0 when it has no kind.
  return combo ? combo->AddItem(text, kind ? kind->Handle() : 0) : -1;
}

TElement* TDiredKindControls::KindOf(int32_t index) const {
  TGuiItemComboBox* combo = ComboDruh();
  if (!combo || index < 0 || index >= combo->Count()) return nullptr;
  // A kind freed since the list was filled reads nil.
  return TElement::FromHandle(combo->ItemData(index));
}

int32_t TDiredKindControls::IndexOfKind(TElement* kind) const {
  TGuiItemComboBox* combo = ComboDruh();
  // A nil kind must be turned away here: KindOf reads nil for a freed kind, so the comparison
  // below would match such an entry.
  if (!combo || !kind) return -1;
  for (int32_t i = 0; i < combo->Count(); ++i)
    if (KindOf(i) == kind) return i;
  return -1;
}

int32_t TDiredKindControls::IndexOfText(const std::string& text) const {
  TGuiItemComboBox* combo = ComboDruh();
  if (!combo) return -1;
  for (int32_t i = 0; i < combo->Count(); ++i)
    if (combo->ItemText(i) == text) return i;
  return -1;
}

int32_t TDiredKindControls::Count() const {
  TGuiItemComboBox* combo = ComboDruh();
  return combo ? combo->Count() : 0;
}

int32_t TDiredKindControls::Selected() const {
  TGuiItemComboBox* combo = ComboDruh();
  return combo ? combo->GetItemIndex() : -1;
}

void TDiredKindControls::Select(int32_t index) {
  if (TGuiItemComboBox* combo = ComboDruh()) combo->SetItemIndex(index);
}

std::string TDiredKindControls::EntryText(int32_t index) const {
  TGuiItemComboBox* combo = ComboDruh();
  return combo && index >= 0 && index < combo->Count() ? combo->ItemText(index) : std::string();
}

std::string TDiredKindControls::EditText() const {
  TGuiItemComboBox* combo = ComboDruh();
  return combo ? combo->GetText() : std::string();
}

// The panel's caption is where the chosen colour is kept; ColorCode reads it back from there.
void TDiredKindControls::ShowColor(int32_t code) {
  TGuiControl* panel = ColorPanel();
  if (!panel) return;
  panel->SetCaption(std::to_string(code));
  // Only the palette lookup is limited to 16 bits, since the cast could otherwise turn a large
  // code into a different one. Code 40000 is coloured as 32767, but the caption still says 40000.
  panel->SetColor(ColorCodeToColor(static_cast<int16_t>(std::clamp<int32_t>(code, -32768, 32767))));
}

int32_t TDiredKindControls::ColorCode() const {
  int32_t code = 0;
  // A caption that is no number counts as colour 0.
  return TryStrToInt32Text(ColorText(), code) ? code : 0;
}

std::string TDiredKindControls::ColorText() const {
  TGuiControl* panel = ColorPanel();
  return panel ? panel->GetCaption() : std::string();
}

int32_t TDiredKindControls::Znacka() const {
  TGuiSpinEdit* edit = ed_Znacka();
  return edit ? edit->GetValue() : 0;
}
void TDiredKindControls::SetZnacka(int32_t value) {
  if (TGuiSpinEdit* edit = ed_Znacka()) edit->SetValue(value);
}
int32_t TDiredKindControls::AtrPuv() const {
  TGuiSpinEdit* edit = ed_AtrPuv();
  return edit ? edit->GetValue() : 0;
}
void TDiredKindControls::SetAtrPuv(int32_t value) {
  if (TGuiSpinEdit* edit = ed_AtrPuv()) edit->SetValue(value);
}

// Gives each name a grid row and fits the grid and its panel to the rows. Only the name column is
// written; the values come through SetDynamicProp. The form has to lay itself out again
// afterwards, because Bottom changes with the panel's height and visibility.
void TDiredKindControls::SetDynamicProps(const std::vector<std::string>& names) {
  TGuiControl* panel = PanelDynamic();
  TGuiStringGrid* grid = SG();
  if (!panel || !grid) return;
  if (names.empty()) {
    panel->SetVisible(false);
    return;
  }
  const auto rows = static_cast<int32_t>(names.size());
  grid->SetRowCount(rows);
  for (int32_t row = 0; row < rows; ++row) grid->SetCell(0, row, names[static_cast<size_t>(row)]);
  // At most 12 rows add to the height. Three names give 3 * 21 + 4 = 67 for the grid and 71 for
  // the panel; 15 names give 12 * 21 + 4 = 256 and 260, though the grid holds all 15 rows.
  const int32_t height = std::min<int32_t>(rows, 12) * (gridRowHeight + 1) + 4;
  grid->SetBounds(grid->GetLeft(), grid->GetTop(), grid->GetWidth(), height);
  panel->SetBounds(panel->GetLeft(), panel->GetTop(), panel->GetWidth(), height + 4);
  panel->SetVisible(true);
}

// Names are compared without regard to ASCII case and the first matching row is taken; a name
// without a row is ignored.
void TDiredKindControls::SetDynamicProp(const std::string& name, const std::string& value) {
  TGuiStringGrid* grid = SG();
  if (!grid) return;
  for (int32_t row = 0; row < grid->GetRowCount(); ++row)
    if (AsciiSameText(grid->GetCell(0, row), name)) {
      grid->SetCell(1, row, value);
      return;
    }
}

std::string TDiredKindControls::GetDynamicProp(const std::string& name) const {
  TGuiStringGrid* grid = SG();
  if (!grid) return {};
  for (int32_t row = 0; row < grid->GetRowCount(); ++row)
    if (AsciiSameText(grid->GetCell(0, row), name)) return grid->GetCell(1, row);
  // A name without a row reads the same as a row with an empty value.
  return {};
}

void TDiredKindControls::ColorPanelClick() {
  TGuiForm* window = FWindow.Get();
  if (!window) return;
  TSimpleColordialog picker;
  // The picker starts with the shown code, so closing it without a choice puts the same code back.
  // That is why the modal result need not be looked at.
  picker.SetColor(ColorCode());
  if (TGuiForm* form = picker.Form())
    form->SetBounds(window->GetLeft() + window->GetWidth() + 1, window->GetTop(), form->GetWidth(),
                    form->GetHeight());
  picker.ShowModal();
  // The picker shows the code it had when it was closed without a choice.
  ShowColor(picker.GetColor());
}

// The lower edge of what is visible. In the line form the group starts at 34 and ends at 34 + 92 =
// 126; with three dynamic rows the panel below it adds 71, which gives 197.
int32_t TDiredKindControls::Bottom() const {
  TGuiControl* dynamic = PanelDynamic();
  if (dynamic && dynamic->GetVisible()) return dynamic->GetTop() + dynamic->GetHeight();
  TGuiControl* group = GroupPanel();
  return group ? group->GetTop() + group->GetHeight() : 0;
}

// --- TDiredLineDialog_Form -----------------------------------------------------------------------

namespace {
constexpr int32_t lineFormWidth = 117;
constexpr int32_t bevelHeight = 33;
} // namespace

TDiredLineDialog_Form::TDiredLineDialog_Form() {
  SetCaption("DiredLineDialog_Form");
  TGuiForm* window = Window();
  // Without the windowing layer the form has no window, and FKinds is left without controls.
  if (!window) return;
  FBevel1 = PlaceControl(new TGuiControl(TGuiControlKind::Frame), window, nullptr, "Bevel1", 0, 0,
                         lineFormWidth, bevelHeight);
  // The frame lies behind the length and count labels.
  FKinds.Create(window, bevelHeight + 1, lineFormWidth);
  // Can be bound only after Create, which makes the combo box.
  if (TGuiItemComboBox* combo = FKinds.ComboDruh()) combo->OnChange = [this] { ComboDruhChange(); };
  if (TGuiControl* snap = SnapPanel()) snap->SetHint("Parametry chytání");
  Relayout();
}

void TDiredLineDialog_Form::SetDynamicProps(const std::vector<std::string>& names) {
  FKinds.SetDynamicProps(names);
  // The dynamic panel may have grown, shrunk or vanished, so the panels below it have to move.
  Relayout();
}

// Takes over the selected kind's own colour and symbol number, replacing what the controls show.
// Code that selects an entry for a feature and wants to keep the feature's values sets the index
// with SetDruhIndex instead. An empty list leaves the remembered index alone.
void TDiredLineDialog_Form::ComboDruhChange() {
  if (FKinds.Count() == 0) return;
  FDruhIndex = FKinds.Selected();
  if (TElement* kind = FKinds.KindOf(FDruhIndex)) {
    FKinds.ShowColor(kind->GetPropertyLongIntByName("Barva"));
    FKinds.SetZnacka(kind->GetPropertyLongIntByName("Znacka"));
  }
}

// Stacks the snap panel and the buttons under the kind controls, one pixel apart, and ends the
// window at the lower edge of the buttons. With the dynamic panel hidden the snap panel starts at
// 126 + 1 = 127.
void TDiredLineDialog_Form::Relayout() {
  TGuiForm* window = Window();
  TGuiControl* snap = SnapPanel();
  TGuiControl* buttons = Panel1();
  if (!window || !snap || !buttons) return;
  int32_t top = FKinds.Bottom() + 1;
  snap->SetBounds(0, top, lineFormWidth, snap->GetHeight());
  top += snap->GetHeight() + 1;
  buttons->SetBounds(0, top, lineFormWidth, buttons->GetHeight());
  top += buttons->GetHeight();
  window->SetBounds(window->GetLeft(), window->GetTop(), lineFormWidth, top);
}

// --- TDiredLineDialog ----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDiredLineDialog, TLineDialog, "t_LineDialog") {
  using T = TDiredLineDialog;
  b.String<&T::GetDruhyList, &T::SetDruhyList>("DruhyList");
  b.Integer<&T::GetActiveDruhIndex, &T::SetActiveDruhIndex>("ActiveDruhIndex");
  b.Integer<&T::GetPresnost, &T::SetPresnost>("Presnost");
  b.String<&T::GetDynamicProps, &T::SetDynamicProps>("DynamicProps");
  // ActiveDruh and ActiveDruhText have no setter: they follow from the selection in the form.
  b.Integer<&T::GetActiveDruh, nullptr>("ActiveDruh");
  b.String<&T::GetActiveDruhText, nullptr>("ActiveDruhText");
}

// TNoForm keeps the base class from making its own form. The call is qualified because during
// construction a virtual call would not reach a derived class anyway.
TDiredLineDialog::TDiredLineDialog() : TLineDialog(TNoForm{}) { TDiredLineDialog::CreateForm(); }

// Nil when there is no form or it is of another type; the callers test for that.
TDiredLineDialog_Form* TDiredLineDialog::GetTLForm() const {
  return dynamic_cast<TDiredLineDialog_Form*>(FForm);
}

void TDiredLineDialog::CreateForm() {
  auto* form = new TDiredLineDialog_Form;
  SetaForm(form);
  form->SetTool(this);
  form->SetIsPossibleToClose(false);
  if (TGuiForm* window = form->Window()) window->OnShow = [this] { OnFormShow(); };
}

// Made on first use and added as a child of the dialog.
TIntegerListElement* TDiredLineDialog::GetDruhy() {
  if (!FDruhy) {
    auto* list = new TIntegerListElement;
    AddElement(list);
    FDruhy = list;
  }
  return FDruhy;
}

std::string TDiredLineDialog::GetDruhyList() { return JoinDiredCodes(GetDruhy()); }

void TDiredLineDialog::SetDruhyList(const std::string& value) {
  TDiredLineDialog_Form* form = GetTLForm();
  // Stands in when there is no form: it has no controls, so filling it shows nothing, but the
  // codes still reach the dialog's own list.
  TDiredKindControls none;
  TEntity* kinds = DiredCatalogueKinds(FindDiredCatalogue(), "L");
  if (!FillDiredKinds(form ? form->Kinds() : none, kinds, GetDruhy(), value) || !form) return;
  // Filling has cleared the combo box, so the remembered index is selected again. It may have been
  // set before there were any entries to select.
  form->Kinds().Select(FActiveDruhIndex);
  form->ComboDruhChange();
}

// Answers the live selection in the combo box, which can differ from the value last set.
int32_t TDiredLineDialog::GetActiveDruhIndex() const {
  TDiredLineDialog_Form* form = GetTLForm();
  return form && form->ComboDruh() ? form->Kinds().Selected() : -1;
}

void TDiredLineDialog::SetActiveDruhIndex(int32_t value) {
  // Remembered even without a form or entries, because SetDruhyList selects it after filling the
  // list.
  FActiveDruhIndex = value;
  TDiredLineDialog_Form* form = GetTLForm();
  if (!form || !form->ComboDruh()) return;
  form->Kinds().Select(value);
  form->ComboDruhChange();
}

// Prefers the kind behind the remembered index. An entry without a kind is read from its text, so
// the entry "42" gives 42.
int32_t TDiredLineDialog::GetActiveDruh() const {
  TDiredLineDialog_Form* form = GetTLForm();
  if (!form) return 0;
  const TDiredKindControls& list = form->Kinds();
  if (TElement* kind = list.KindOf(form->GetDruhIndex())) return DiredKindCode(kind);
  return LeadingInt32Value(list.EntryText(list.Selected()));
}

std::string TDiredLineDialog::GetActiveDruhText() const {
  TDiredLineDialog_Form* form = GetTLForm();
  return form ? form->Kinds().EditText() : std::string();
}

namespace {

// The DireD attributes that the dialog shows and writes.
struct TDiredLineValues {
  int32_t Druh = 0, Barva = 0, Znacka = 0, Presnost = 0;
  // Compares all four values; DoIt uses it to tell whether the feature was changed.
  bool operator==(const TDiredLineValues&) const = default;
};

TDiredLineValues readValues(TElement* feature) {
  return {feature->GetPropertyLongIntByName("Druh"), feature->GetPropertyLongIntByName("Barva"),
          feature->GetPropertyLongIntByName("Znacka"),
          feature->GetPropertyLongIntByName("Presnost")};
}

// Without a catalogue no kind could be chosen, so withDruh is false then and the feature keeps its
// own.
void writeValues(TElement* feature, const TDiredLineValues& values, bool withDruh) {
  if (withDruh) feature->SetPropertyLongIntByName("Druh", values.Druh);
  feature->SetPropertyLongIntByName("Barva", values.Barva);
  feature->SetPropertyLongIntByName("Znacka", values.Znacka);
  feature->SetPropertyLongIntByName("Presnost", values.Presnost);
}

// The answers after which the dialog writes into the feature: all but
// Storno (2), the copy (7) and the next line (8).
bool writesFeature(int32_t result) {
  return result == 1 || result == 3 || result == 4 || result == 5 || result == 6 || result == 9;
}

} // namespace

void WriteDiredAttributes(TElement* feature, const std::vector<std::string>& names,
                          const TDiredKindControls& controls) {
  auto* attributed = As<TPropertyGeometryElement>(feature);
  if (!attributed || names.empty()) return;
  // A feature without an attribute set gets one first, so that unknown names have somewhere to go.
  if (attributed->GetNoProperties()) attributed->SetProperties(new TDynamicProperties);
  TElement* set = attributed->GetProperties();
  for (const std::string& name : names) {
    // A name that has no grid row gives an empty text, and that is written as well.
    const std::string value = controls.GetDynamicProp(name);
    // A name the feature does not know becomes an attribute of its set.
    if (feature->HasPropertyByName(name))
      feature->SetPropertyStringByName(name, value);
    else if (set)
      set->SetPropertyStringByName(name, value);
  }
}

// Runs in three steps: fill the controls from the input, let the user answer through the handler
// or the window, then write the answer back. The input is either a DireD line, which is edited in
// place, or a bare polyline, which is wrapped in a new feature. Anything else passes through as
// the output without a dialog.
void TDiredLineDialog::DoIt() {
  TElement* input = GetInput();
  SetOutput(input);
  TEntity* catalogue = FindDiredCatalogue();
  TEntity* kinds = DiredCatalogueKinds(catalogue, "L");
  const std::vector<std::string> names = SplitDiredNames(FDynamicProps);
  TDiredLineDialog_Form* form = GetTLForm();
  if (!form) return;
  TDiredKindControls& list = form->Kinds();
  form->SetDynamicProps(names);
  // With a handler set the window is not shown; the handler gets the values and returns the
  // answer.
  const bool hook = static_cast<bool>(FOnUserLineDialog);

  TElement* feature = nullptr;
  bool made = false;
  TDiredLineValues before;
  if (InheritsFromRegistered(input, "TDiredLineElement")) {
    feature = input;
    before = readValues(feature);
    if (!hook && kinds) {
      // Selects without ComboDruhChange, which would show the kind's colour and symbol. The lines
      // below show the feature's own values.
      form->SetDruhIndex(SelectDiredKindEntry(list, kinds, before.Druh));
    }
    list.ShowColor(before.Barva);
    list.SetAtrPuv(before.Presnost);
    list.SetZnacka(before.Znacka);
    for (const std::string& name : names)
      list.SetDynamicProp(name, feature->GetPropertyStringByName(name));
  } else if (auto* line = As<TPolyLineElement>(input)) {
    // The polyline becomes the geometry of a new feature, which gets its own UUID, the world's UID
    // and the present time. The values in before stay 0 for it.
    feature = CreateElementByClassName("TDiredLineElement");
    auto* created = As<TGeometryElement>(feature);
    if (!created) {
      DestroyElement(feature);
      return;
    }
    made = true;
    created->CreateUUID();
    created->SetUID(World() ? World()->GetUID() : std::string());
    created->SetTimeStamp(Now());
    created->SetGeometry(line);
    SetOutput(created);
    // A new line starts with the precision last confirmed in the window or set through the
    // property.
    list.SetAtrPuv(FPresnost);
  } else {
    return;
  }
  // The feature may be destroyed while the user answers, so it is fetched again from this
  // reference afterwards and tested for nil.
  TElementRef<TElement> held(feature);
  // With nothing selected yet the first entry is taken, together with its colour and symbol.
  if (list.Selected() < 0 && list.Count() > 0) {
    list.Select(0);
    form->SetDruhIndex(0);
    form->ComboDruhChange();
  }

  if (hook) {
    TPointLineSnapTool* snap = FSnapTool;
    // For a new feature these are all 0, so the handler has to fill in the kind, colour, symbol
    // and precision itself.
    TDiredLineValues chosen = before;
    bool hasSnap = snap != nullptr;
    // The snap settings go out as local copies and are put back into the tool only after an answer
    // that writes.
    bool toLine = snap && snap->GetSnapToLine();
    bool toPoint = snap && snap->GetSnapToLinePoint();
    bool toBody = snap && snap->GetSnapToLineBody();
    double distance = snap ? snap->GetSnapDistance() : 0;
    auto* line = As<TPolyLineElement>(As<TGeometryElement>(feature)->GetGeometry());
    // An answer left at 0 is none of the writing ones: nothing is stored and a feature made here
    // is dropped.
    int32_t result = 0;
    FOnUserLineDialog(true, line ? line->GetLength() : 0, line ? line->GetCoordsCount() : 0,
                      hasSnap, toLine, toPoint, toBody, distance, GetDruhyList(), chosen.Druh,
                      chosen.Barva, chosen.Znacka, chosen.Presnost, result);
    FResult = result;
    feature = held.Get();
    if (feature && writesFeature(FResult)) {
      // Has to come before the writing, as the feature still holds its old values here.
      if (!(chosen == readValues(feature))) FModified = true;
      writeValues(feature, chosen, true);
      // The handler may have freed the snap tool.
      if (TPointLineSnapTool* after = FSnapTool) {
        after->SetSnapToLine(toLine);
        after->SetSnapToLinePoint(toPoint);
        after->SetSnapToLineBody(toBody);
      }
    }
  } else {
    TLineDialog::DoIt();
    feature = held.Get();
    // Without the windowing layer there is nothing chosen to write.
    if (feature && writesFeature(FResult) && list.ComboDruh()) {
      // Starts from the feature's present values, so the kind is kept when there is no catalogue.
      TDiredLineValues chosen = readValues(feature);
      chosen.Barva = list.ColorCode();
      // Kept in the dialog as the starting precision for the next new line.
      FPresnost = list.AtrPuv();
      chosen.Presnost = FPresnost;
      chosen.Znacka = list.Znacka();
      if (kinds) {
        // The same rule as in GetActiveDruh: the kind behind the remembered index, else the number
        // at the start of the entry's text.
        if (TElement* kind = list.KindOf(form->GetDruhIndex()))
          chosen.Druh = DiredKindCode(kind);
        else
          chosen.Druh = LeadingInt32Value(list.EntryText(list.Selected()));
      }
      writeValues(feature, chosen, kinds != nullptr);
      // Compares what the feature now holds with the values read before the dialog. For a new
      // feature those are 0, so any value other than 0 counts as a change.
      if (!(readValues(feature) == before)) FModified = true;
      WriteDiredAttributes(feature, names, list);
    }
  }

  // A feature made here that is not to be stored goes again; the polyline
  // stays with the editor that drew it.
  if (made && (feature = held.Get()) && !writesFeature(FResult)) {
    if (auto* created = As<TGeometryElement>(feature)) {
      // The polyline has to leave the feature first, or it would be destroyed along with it. The
      // output then goes back to the input, so the caller never gets the destroyed feature.
      if (TGeometry* geometry = created->GetGeometry(); geometry == input)
        created->RemoveElement(geometry);
    }
    DestroyElement(feature);
    SetOutput(input);
  }
}

void RegisterDiredDialogClasses() {
  static bool done = false;
  // A second call does nothing, so the class is registered once however often this runs.
  if (done) return;
  done = true;
  RegisterElementClass(&TDiredLineDialog::StaticClass());
}

} // namespace kuv
