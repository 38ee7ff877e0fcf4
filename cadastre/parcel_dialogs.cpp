// The parcel and parcel-group dialog and the cadastral-area dialog: filling the forms from the
// model and writing them back.
#include "cadastre/parcel_dialogs.h"

#include "cadastre/cadastre_elements.h"
#include "cadastre/owners.h"
#include "cadastre/parcel_model.h"
#include "forest/forest_model_selector.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/property_sets.h"
#include "model/worlds.h"
#include "platform/number_text.h"
#include "platform/regional_settings.h"
#include "platform/ui_service.h"
#include "shell/script_controls.h"

#include <cmath>
#include <cstdlib>

namespace kuv {

namespace {

// Runs two modal dialogs that edit cadastral objects through a named-control form. Each DoIt looks
// up the parcel model and the owners, fills the form from the output element or, when there is
// none, for a new object, shows it, and on result 1 takes the controls back and writes. A write
// first checks the number texts, then finds or creates the target objects, moves geometry where
// the numbers now point elsewhere, sets the output and copies the fields. Both sides share the
// model's actual area and group, which the form's choices change while the dialog is open. The
// helpers at the top parse and format numbers and move areas between elements.
std::string trimmed(const std::string& text) {
  // The range is half open: for "  12 " a stops at 2 and b at 4, giving "12". A text of spaces
  // only ends with a equal to b and gives an empty one. The cast keeps isspace defined for bytes
  // above 127, as in Czech letters.
  size_t a = 0, b = text.size();
  while (a < b && std::isspace(static_cast<unsigned char>(text[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1]))) --b;
  return text.substr(a, b - a);
}

// The integer of an edit; an empty text is 0.
bool editInteger(const std::string& text, int32_t& value) {
  const std::string t = trimmed(text);
  // Zeroed before the parse, so an empty text leaves a defined 0 together with the result true.
  value = 0;
  return t.empty() || TryStrToInt32Text(t, value);
}

// "12" gives 12, while an empty text and "12a" both give 0. A caller that must tell a mistake from
// a zero has to run numbersValid first, as the write-backs do.
int32_t integerOr0(const std::string& text) {
  int32_t value = 0;
  return editInteger(text, value) ? value : 0;
}

// A number of an edit in the regional format (or with a point); an empty
// text is 0.
bool editFloat(const std::string& text, double& value) {
  // With a decimal comma set, "1,5" passes the first attempt and "1.5" the second, so both
  // spellings are read as the same number.
  const std::string t = trimmed(text);
  value = 0;
  return t.empty() || TryStrToFloatText(t, RegionalSettings().DecimalSeparator, value) ||
         TryStrToFloatText(t, '.', value);
}

// "0.####": at most four decimals, no trailing zeros.
std::string hectares(double value) {
  // The four fixed decimals mean the loop stops at the separator at the latest and never reaches
  // the integer part: "10,0000" becomes "10," and then "10", while "1,2500" becomes "1,25".
  std::string text = FloatToStrFixed(value, 4, RegionalSettings().DecimalSeparator);
  while (!text.empty() && text.back() == '0') text.pop_back();
  // Drops the separator left behind when all decimals were zeros. The next line turns "-0", from a
  // tiny negative value, into "0".
  if (!text.empty() && !std::isdigit(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text.empty() || text == "-0" ? "0" : text;
}

// A geometry that is no area counts as 0. The callers divide the result by 10000 to show hectares.
double areaOf(TElement* geometry) {
  auto* area = As<TAreaElement>(geometry);
  return area ? area->GetArea() : 0;
}

// Null if there is no world, no object model in it or no entity named "DATA". The callers use it
// as a test before searching for the lists.
TEntity* dataOfWorld() {
  TWorld* world = World();
  TObjectModel* objects = world ? world->GetObjectModel() : nullptr;
  return objects ? As<TEntity>(objects->FindElementName("DATA")) : nullptr;
}

// The first element of the class among the children of "DATA", else among the children of its
// groups: an import leaves each file's model and lists in a group of its own, where the parcel
// model selector finds the model too.
template <class T> T* dataChildOf() { return As<T>(FindDataModel(T::StaticClass())); }

// The checks of the numbers a write-back will read: the first text that is
// no number is named in a message and the write-back does not start.
struct TNumberCheck {
  const char* Control;
  const char* Label;
  // Chooses the parser and the wording of the message: true accepts a fraction, false whole
  // numbers only.
  bool Float;
};

// The order of the table is the order of checking, and only the first failure is reported. It
// changes neither form nor model, so the caller can simply give up.
bool numbersValid(const TParcelDialogForm& form, const std::vector<TNumberCheck>& checks) {
  for (const TNumberCheck& check : checks) {
    const std::string text = form.Text(check.Control);
    int32_t n = 0;
    double d = 0;
    // Both parsers accept an empty text as 0, so a field left blank passes.
    if (check.Float ? editFloat(text, d) : editInteger(text, n)) continue;
    UI().ShowMessage(std::string(check.Label) + ": \"" + text + "\" není " +
                     (check.Float ? "číslo" : "celé číslo") + "!");
    return false;
  }
  return true;
}

// Moves the whole geometry of one element to another.
void moveGeometry(TGeometryElement* from, TGeometryElement* to) {
  TGeometry* geometry = from->GetGeometry();
  // Moving an element's geometry onto itself would end in freeing what it still uses, so that case
  // leaves early.
  if (!geometry || from == to) return;
  // The receiver takes the geometry before the old element lets go of it; the other way round it
  // could be gone before it arrived.
  to->AddGeometry(geometry);
  // Detached, or freed when its parts went into the other's geometry.
  from->FreeElement(geometry);
  from->Update();
  to->Update();
}

// Takes the one area out of the element's geometry (the geometry itself
// when it is that area); a multi-area left empty goes. The area must be held
// elsewhere already.
void takeArea(TGeometryElement* from, TGeometry* area) {
  TGeometry* geometry = from->GetGeometry();
  if (!geometry || !area) return;
  // The element holds this single area directly, so there is no container to take it out of.
  if (geometry == area) {
    from->FreeElement(area);
  } else if (geometry->IndexOf(area) >= 0) {
    // From three areas two remain and the container is recalculated; from one area none remain and
    // the empty container is freed.
    geometry->RemoveElement(area);
    if (geometry->Count() == 0)
      from->FreeElement(geometry);
    else
      geometry->ResetAndUpdate();
  }
  from->Update();
}

// Counts only the parts of a multi-area. An element with one plain area gives 0, not 1, which the
// callers allow for by comparing with more than one or keeping the text "1".
int32_t areaCount(TGeometryElement* element) {
  auto* multi = As<TMultiAreaElement>(element ? element->GetGeometry() : nullptr);
  return multi ? multi->Count() : 0;
}

// The ownership summary of a part: the owners of its owner's title deed.
std::string ownershipSummary(Tgis_ParcelaCast* part) {
  // Kept as the answer for an owner without a title deed. With a deed the lines built below are
  // returned instead, even if no share gave one.
  std::string text = part->GetMAJ_Name() + "\r\n" + part->GetMAJ_Adresa();
  Tgis_Majitel* owner = part->GetMajitel();
  if (!owner) return "Bez majitele!";
  tgis_Tel* deed = owner->GetTel();
  if (!deed) return text;
  std::string lines;
  // Puts the line break before each line but the first, so the text does not end with an empty
  // line.
  auto line = [&](const std::string& l) { lines += (lines.empty() ? "" : "\r\n") + l; };
  for (int i = 0; i < deed->GetOwnersCount(); ++i) {
    auto* share = As<Tgis_Vlastnictvi>(deed->GetOwnerEntity(i));
    if (!share) continue;
    // The deed's owners are shares, and the persons are the owners of a share. The loop stops at
    // the first person; a share without one adds no line.
    Tgis_Person* person = nullptr;
    for (int k = 0; k < share->GetOwnersCount() && !person; ++k)
      person = As<Tgis_Person>(share->GetOwnerEntity(k));
    if (!person) continue;
    // One line per share: the right's code, the kind of subject, the fraction and the name.
    // Numerator 1 and denominator 2 show as "1/2".
    line(std::to_string(share->FTYPRAV_KOD) + " " + person->FOPSUB_TYPE + " " +
         std::to_string(share->FPODIL_CITATEL) + "/" + std::to_string(share->FPODIL_JMENOVATEL) +
         "  " + person->GetJmeno_Full());
    // For "BSM" the two partners are listed with their own names and addresses in place of one
    // address; a missing partner is skipped.
    if (person->FOPSUB_TYPE != "BSM") {
      line("  ....." + person->GetAdresa_Full());
    } else {
      for (Tgis_Person* partner : {person->GetPartner1(), person->GetPartner2()})
        if (partner) line("  ....." + partner->GetJmeno_Full() + " " + partner->GetAdresa_Full());
    }
  }
  return lines;
}

} // namespace

// --- The parcel and parcel-group form ----------------------------------------------------------

TKatastrPDialog_Form::TKatastrPDialog_Form() {
  // The layout comes first, then the starting texts. They are set with putText so that no handler
  // runs while the owners, managers and model are still unset.
  buildLayout();
  for (const auto& [name, text] : std::vector<std::pair<const char*, const char*>>{
           {"l_Area", "00000000"},
           {"l_AreaCount", "1"},
           {"Label9", "Počet částí parcely:"},
           {"l_pcArea", "00000000"},
           {"l_pcNumber", "1"},
           {"l_MajName", "..............."},
           {"l_KUNazev", "............................................................"},
           {"l_PARSKUKN", "2"}})
    putText(name, text);
  SetHint("cb_AreaOnly", "Zaškrtnutí znamená, že potvrzené změny se týkají jediné geometrické "
                         "plochy, v opačném případě zahrnují celý objekt");
}

// Shared by both forms. Null owners give an empty list, and elements of another class are passed
// over.
void TParcelDialogForm::listOwners(Tgis_Majitele* owners) {
  std::vector<std::string> numbers;
  for (int i = 0; owners && i < owners->Count(); ++i)
    if (auto* owner = As<Tgis_Majitel>(owners->At(i))) numbers.push_back(owner->GetCislo());
  setItems("ed_Vlastnik", numbers);
}

void TKatastrPDialog_Form::SetMajitele(Tgis_Majitele* value) {
  // Kept besides filling the list, because ed_VlastnikChange looks the typed number up in it and
  // the write-back creates owners there.
  FMajitele = value;
  listOwners(value);
}

// Null empties the list. The stored reference serves both the lookup while typing and the
// write-back.
void TKatastrPDialog_Form::SetOLHs(TGis_OLHs* value) {
  FOLHs = value;
  std::vector<std::string> ids;
  for (int i = 0; value && i < value->Count(); ++i)
    if (auto* manager = As<TGis_OLH>(value->At(i))) ids.push_back(manager->FOLH_ID);
  setItems("ed_OLH", ids);
}

void TKatastrPDialog_Form::SetOnlyPSKManipulate(bool value) {
  FOnlyPSKManipulate = value;
  // True switches the three controls off; false changes no control.
  if (value)
    for (const char* name : {"ed_KU", "ed_Kategorie", "BitBtn1"}) SetEnabled(name, false);
}

// Starts the rows over with empty values, so it must run before SetDynamicProp fills them. Without
// names the whole panel is hidden.
void TKatastrPDialog_Form::SetDynamicProps(const std::vector<std::string>& names) {
  FGrid.clear();
  for (const std::string& name : names) FGrid.emplace_back(name, std::string());
  SetVisible("PanelDynamic", !names.empty());
}

// The first row with the name decides, and an unknown name gives an empty text.
std::string TKatastrPDialog_Form::GetDynamicProp(const std::string& name) const {
  for (const auto& [n, value] : FGrid)
    if (n == name) return value;
  return {};
}

// Changes an existing row only. Rows come from SetDynamicProps, so a name not listed there is
// ignored.
void TKatastrPDialog_Form::SetDynamicProp(const std::string& name, const std::string& value) {
  for (auto& [n, v] : FGrid)
    if (n == name) {
      v = value;
      return;
    }
}

// Derives the code shown in "l_PARSKUKN" from the number, the check boxes and the PK number. A
// number of -15 with PK number 7 gives 1 + 3 = 4; with "cb_GP" checked it is 1 + 5 = 6, as that
// case wins over the PK number.
void TKatastrPDialog_Form::FillParskukn() {
  int32_t code = integerOr0(Text("ed_Cislo")) < 0 ? 1 : 2;
  if (Checked("cb_GP"))
    code += 5;
  else if (integerOr0(Text("ed_PKCis")) > 0)
    code += 3;
  // Replaces whatever was added up before, so it has to come last.
  if (Checked("cb_NEP")) code = 3;
  putText("l_PARSKUKN", std::to_string(code));
}

// Fills the group and parcel lists for the model's actual area. Without an area both lists become
// empty, so no entries of an earlier area stay behind.
void TKatastrPDialog_Form::fillAreaLists() {
  Tgis_ParcelModel* model = FPModel.Get();
  Tgis_Katastr* area = model ? model->GetActualKatastr() : nullptr;
  std::vector<std::string> groups, parcels;
  FParcels.clear();
  if (area) {
    // The owner number only matters in the restricted mode, where just the groups with this owner
    // are offered.
    const int32_t owner = integerOr0(Text("ed_Vlastnik"));
    if (Tgis_SkupinyParcel* list = area->GetSkupinyParcel())
      for (int i = 0; i < list->Count(); ++i)
        if (auto* group = As<Tgis_SkupinaParcel>(list->At(i));
            group && (!FOnlyPSKManipulate || group->GetPropertyLongIntByName("VLASTNIK") == owner))
          groups.push_back(group->GetName());
    // Parcels are listed only while their panel is shown, which is why DoIt sets its visibility
    // before FormShow.
    if (Visible("Panel_Parcela"))
      if (Tgis_KParcely* list = area->GetParcely())
        for (int i = 0; i < list->Count(); ++i)
          if (auto* parcel = As<Tgis_Parcela>(list->At(i))) {
            // The text and the reference are added together: entry n of the list is entry n of
            // FParcels, which ListedParcel depends on.
            parcels.push_back(parcel->GetName());
            FParcels.emplace_back(parcel);
          }
  }
  setItems("ed_SkParc", groups);
  setItems("ed_Parcela", parcels);
}

// Runs after the values were filled in. It drops colours set by the handlers on the way and lines
// the area and group texts up with the model's actual objects.
void TKatastrPDialog_Form::FormShow() {
  SetFontColor("ed_Vlastnik", clWindowText);
  SetFontColor("ed_OLH", clWindowText);
  Tgis_ParcelModel* model = FPModel.Get();
  if (!model) return;
  std::vector<std::string> areas;
  for (int i = 0; i < model->Count(); ++i)
    if (auto* area = As<Tgis_Katastr>(model->At(i))) areas.push_back(area->GetName());
  setItems("ed_KU", areas);
  if (Tgis_Katastr* area = model->GetActualKatastr()) {
    putText("ed_KU", area->GetName());
    Tgis_SkupinaParcel* group = model->GetActualSkupinaParcel();
    putText("ed_SkParc", group ? group->GetName() : std::string());
    // Called once the texts are set; it reads the owner from the form and the area from the model.
    fillAreaLists();
  } else if (!FNewObject) {
    // An existing object without an actual area shows both fields blank, while a new one keeps the
    // texts it has.
    putText("ed_KU", "");
    putText("ed_SkParc", "");
  }
}

// A text that is no integer changes nothing. Otherwise the model's area is set first, because
// fillAreaLists reads it from there.
void TKatastrPDialog_Form::ed_KUClick() {
  Tgis_ParcelModel* model = FPModel.Get();
  int32_t code = 0;
  if (!model || !TryStrToInt32Text(trimmed(Text("ed_KU")), code)) return;
  model->SetKatastr_Cislo(code);
  fillAreaLists();
  // The group number belonged to the previous area and would be misleading in the new one.
  putText("ed_SkParc", "");
  Tgis_Katastr* area = model->GetActualKatastr();
  putText("l_KUNazev", area ? area->FNazev : std::string("....."));
}

void TKatastrPDialog_Form::ed_SkParcClick() {
  Tgis_ParcelModel* model = FPModel.Get();
  int32_t number = 0;
  if (!model || !TryStrToInt32Text(trimmed(Text("ed_SkParc")), number)) return;
  model->SetSkupinaParcel_Cislo(number);
  putText("ed_SkParc", "");
}

// Gives null for an index outside the list, so the caller needs only one test.
Tgis_Parcela* TKatastrPDialog_Form::ListedParcel(int32_t index) const {
  return index >= 0 && index < static_cast<int32_t>(FParcels.size())
             ? FParcels[static_cast<size_t>(index)].Get()
             : nullptr;
}

void TKatastrPDialog_Form::ed_ParcelaClick(int32_t index) {
  Tgis_Parcela* parcel = ListedParcel(index);
  if (!parcel) return;
  // The number goes through SetText so that ed_CisloChange sets "cb_Stavebni" and the derived code
  // from it. The other two have no dependents and use putText.
  SetText("ed_Cislo", parcel->GetPropertyStringByName("PARCIS"));
  putText("ed_Podlomeni", parcel->GetPropertyStringByName("PARPOD"));
  putText("ed_SkParc", parcel->GetPropertyStringByName("Skupar_Cis"));
}

// Derives the check box from the sign: -15 checks it and 15 clears it. A zero or a half-typed text
// such as "-" leaves it alone. It also serves the PK number, for the sake of the final
// FillParskukn.
void TKatastrPDialog_Form::ed_CisloChange() {
  int32_t number = 0;
  if (TryStrToInt32Text(trimmed(Text("ed_Cislo")), number) && number != 0)
    SetChecked("cb_Stavebni", number < 0);
  FillParskukn();
}

// The reverse of ed_CisloChange: checking the box turns 15 into "-15" and clearing it turns it
// back. Taking the magnitude first keeps a second sign change from undoing the first.
void TKatastrPDialog_Form::cb_StavebniClick() {
  int32_t number = 0;
  if (TryStrToInt32Text(trimmed(Text("ed_Cislo")), number) && number != 0) {
    const int32_t magnitude = std::abs(number);
    putText("ed_Cislo", std::to_string(Checked("cb_Stavebni") ? -magnitude : magnitude));
  }
  FillParskukn();
}

// Shows the state of the number by colour: red for none or "0", the normal colour for an owner
// found in the list, lime for a number the list does not have.
void TKatastrPDialog_Form::ed_VlastnikChange() {
  const std::string text = Text("ed_Vlastnik");
  if (text.empty() || text == "0") {
    SetFontColor("ed_Vlastnik", clRed);
    putText("l_MajName", ".....");
    return;
  }
  Tgis_Majitele* owners = FMajitele.Get();
  // With no list there is nothing to compare with, so colour and name stay as they were.
  if (!owners) return;
  if (Tgis_Majitel* owner = owners->GetMajitelCislo(text)) {
    SetFontColor("ed_Vlastnik", clWindowText);
    putText("l_MajName", owner->GetFullName() + " " + owner->FAdresa);
  } else {
    SetFontColor("ed_Vlastnik", clLime);
    putText("l_MajName", ".....");
  }
}

// Uses the same colours as the owner number and also fills in the title of a manager it finds.
void TKatastrPDialog_Form::ed_OLHChange() {
  const std::string text = Text("ed_OLH");
  if (text.empty() || text == "0") {
    SetFontColor("ed_OLH", clRed);
    putText("ed_OLH_PR_TIT", "");
    return;
  }
  TGis_OLHs* managers = FOLHs.Get();
  if (!managers) return;
  if (TGis_OLH* manager = managers->GetOLH_ID(text)) {
    SetFontColor("ed_OLH", clWindowText);
    putText("ed_OLH_PR_TIT", manager->FOLH_PR_TIT);
  } else {
    // The title is left as typed here; writeParcel stores it with the manager of this number.
    SetFontColor("ed_OLH", clLime);
  }
}

// Reached from SetText only; texts stored by putText or TakeBack do not come here.
void TKatastrPDialog_Form::textChanged(const std::string& name) {
  if (name == "ed_Cislo" || name == "ed_PKCis")
    ed_CisloChange();
  else if (name == "ed_Vlastnik")
    ed_VlastnikChange();
  else if (name == "ed_OLH")
    ed_OLHChange();
}

// The check boxes not named here have no dependents; their state is simply read at write-back.
void TKatastrPDialog_Form::clicked(const std::string& name) {
  if (name == "cb_Stavebni")
    cb_StavebniClick();
  else if (name == "cb_GP" || name == "cb_NEP")
    FillParskukn();
}

// Only the parcel list passes its index on, to find the parcel in FParcels; the other two handlers
// read the chosen text.
void TKatastrPDialog_Form::chosen(const std::string& name, int32_t index) {
  if (name == "ed_KU")
    ed_KUClick();
  else if (name == "ed_SkParc")
    ed_SkParcClick();
  else if (name == "ed_Parcela")
    ed_ParcelaClick(index);
}

// --- The parcel and parcel-group dialog --------------------------------------------------------

KUV_IMPLEMENT_CLASS(TKatastrPDialog, TNelpaDialog, "t_KatastrPDialog") {
  using T = TKatastrPDialog;
  b.Object<TElement, &T::GetFrame, &T::SetFrame>("Frame").Stored(false);
  b.FieldString<&T::FComment>("Comment");
  b.FieldString<&T::FNewObjectText>("NewObjectText");
  b.FieldString<&T::FOldObjectText>("OldObjectText");
  b.FieldInteger<&T::FColor>("Color");
  b.FieldBoolean<&T::FPAR>("PAR");
  b.FieldBoolean<&T::FOnlyPSKManipulate>("OnlyPSKManipulate");
  b.FieldString<&T::FDynamicProps>("DynamicProps");
  b.FieldString<&T::FIniFile>("IniFile");
}

// The base is told to make no form and this class creates its own. The qualified name shows which
// version runs, since a constructor does not call overrides of derived classes.
TKatastrPDialog::TKatastrPDialog() : TNelpaDialog(TNoForm{}) { TKatastrPDialog::CreateForm(); }

void TKatastrPDialog::CreateForm() {
  auto* form = new TKatastrPDialog_Form;
  SetaForm(form);
  form->SetTool(this);
  form->SetIsPossibleToClose(false);
  SetupFromIni();
}

// Null when there is no form or one of another class, so callers that may run without a form test
// the result.
TKatastrPDialog_Form* TKatastrPDialog::Form() const {
  return dynamic_cast<TKatastrPDialog_Form*>(FForm);
}

// When the selector itself is removed the reference is cleared, and the next GetPMSelector creates
// a new one.
void TKatastrPDialog::ForgetChild(TElement* child) {
  TNelpaDialog::ForgetChild(child);
  if (child && child == FSelector.Get()) FSelector = nullptr;
}

// Created at first use and added as a child of the dialog; FSelector only remembers which child it
// is.
TParcelModelSelector* TKatastrPDialog::GetPMSelector() {
  if (TParcelModelSelector* selector = FSelector.Get()) return selector;
  auto* selector = new TParcelModelSelector;
  AddElement(selector);
  FSelector = selector;
  return selector;
}

Tgis_ParcelModel* TKatastrPDialog::Model() {
  TParcelModelSelector* selector = GetPMSelector();
  return selector->GetParcelModel();
}

bool TKatastrPDialog::GetChangeAreaOnly() const {
  TKatastrPDialog_Form* form = Form();
  return form && form->Checked("cb_AreaOnly");
}

// The sort order is set before the form receives the list, because listOwners copies the numbers
// in the order it finds them.
void TKatastrPDialog::SetMajitele() {
  TKatastrPDialog_Form* form = Form();
  TEntity* data = dataOfWorld();
  if (!form || !data) return;
  if (auto* owners = dataChildOf<Tgis_Majitele>()) {
    owners->SetSortByCislo(true);
    form->SetMajitele(owners);
  }
}

void TKatastrPDialog::SetOLHs() {
  TKatastrPDialog_Form* form = Form();
  if (!form) return;
  if (auto* managers = dataChildOf<TGis_OLHs>()) form->SetOLHs(managers);
}

// The order counts: lists and model first, then visibility, then values, then FormShow, which
// reads all of these, and Refresh before the dialog is shown.
void TKatastrPDialog::DoIt() {
  TKatastrPDialog_Form* form = Form();
  if (!form) return;
  SetupFromIni();
  TParcelModelSelector* selector = GetPMSelector();
  // The selector looks for its input before it is asked for the parcel model.
  selector->FindInput();
  form->SetDynamicProps(SplitCommaText(FDynamicProps));
  Tgis_ParcelModel* model = selector->GetParcelModel();
  form->SetPModel(model);
  SetMajitele();
  SetOLHs();
  // An existing output means editing it; without one a new object is to be created. The rest of
  // the run goes by this flag.
  FNewObject = GetOutput() == nullptr;
  form->SetNewObject(FNewObject);
  form->SetVisible("Panel_Parcela", FPAR);
  if (!FPAR) {
    // The same layout serves parcel groups: the label is reworded, the fields of a single part are
    // hidden and the owner fields are only shown, not edited.
    form->SetText("Label9", "Počet Geom.ploch");
    for (const char* name : {"Label24", "l_pcNumber", "l_Plocha", "l_pcArea", "Label21", "l_Vymera",
                             "Label23", "ed_PCVymera"})
      form->SetVisible(name, false);
    for (const char* name : {"ed_Vlastnik", "ed_OLH", "ed_OLH_PR_TIT", "cb_IsKUMajitel"})
      form->SetEnabled(name, false);
  }
  form->SetOnlyPSKManipulate(FOnlyPSKManipulate);
  form->SetCaption((FNewObject ? FNewObjectText : FOldObjectText) + FComment);
  auto* input = As<TRectEntity>(GetInput());
  // For a new parcel the selector is asked what lies at the position of the input, to offer its
  // area and group in advance.
  if (FNewObject && FPAR && model) {
    if (input) {
      selector->SetX(input->GetX());
      selector->SetY(input->GetY());
      selector->DoIt();
    }
    auto* group = input ? As<Tgis_SkupinaParcel>(selector->GetOutput()) : nullptr;
    Tgis_Katastr* area = input ? selector->GetActualKatastr() : nullptr;
    if (group) {
      // Both are set from the group, so the actual area matches the group even if another was
      // actual before.
      model->SetActualKatastr(group->GetKatastr());
      model->SetActualSkupinaParcel(group);
    } else if (area) {
      model->SetActualKatastr(area);
      form->SetText("ed_KU", area->GetName());
      form->SetText("l_KUNazev", area->FNazev);
    } else {
      // Nothing was found at that place, so the area left from earlier work is dropped; otherwise
      // FormShow would offer it.
      model->SetActualKatastr(nullptr);
    }
  }
  // An input of 12500 becomes 1.25 hectares; without an area it shows "0".
  form->SetText("l_pcArea", hectares(areaOf(input) / 10000));
  form->SetText("l_AreaCount", "1");
  form->SetText("l_Area", "?");
  form->SetChecked("cb_AreaOnly", FPAR);
  form->SetVisible("cb_AreaOnly", true);
  if (FNewObject)
    form->SetVisible("cb_AreaOnly", false);
  else if (FPAR)
    prepareParcel(As<Tgis_ParcelaCast>(GetOutput()));
  else
    prepareGroup(As<Tgis_SkupinaParcel>(GetOutput()));
  // Filled only for an existing object; a new one keeps the empty values set by SetDynamicProps.
  if (!FNewObject)
    for (const std::string& name : SplitCommaText(FDynamicProps))
      form->SetDynamicProp(name, GetOutput()->GetPropertyStringByName(name));
  // A hidden box must not stay checked, since GetChangeAreaOnly reads only the check and would
  // limit the change without the user seeing it.
  if (!form->Visible("cb_AreaOnly")) form->SetChecked("cb_AreaOnly", false);
  if (!FDontShowForm) form->FormShow();
  form->Refresh();
  TNelpaDialog::DoIt();
  // Any other result ends here, before a form value is written to the objects.
  if (FResult != 1) return;
  // Has to come before the write, which reads only the form's state and not the widgets.
  form->TakeBack();
  // The properties go to the output, which the write may have replaced, so they follow it and are
  // skipped if it gave up.
  if (FPAR ? writeParcel() : writeGroup()) writeDynamic();
}

// Loads an existing part and its parcel. The box for a single area is hidden before the test for a
// parcel, so it is not offered in either case.
void TKatastrPDialog::prepareParcel(Tgis_ParcelaCast* part) {
  TKatastrPDialog_Form* form = Form();
  Tgis_Parcela* parcel = part ? part->GetParcela() : nullptr;
  form->SetVisible("cb_AreaOnly", false);
  if (!parcel) return;
  form->SetText("l_Area", hectares(parcel->GetPlocha_ha()));
  // FormShow takes the area and group texts from the model, so the actual objects have to be those
  // of this part.
  if (Tgis_ParcelModel* model = Model()) {
    model->SetActualKatastr(parcel->GetKatastr());
    model->SetActualSkupinaParcel(part->GetSkupinaParcel());
    model->SetActualParcela(parcel);
    model->SetActualParCast(part);
  }
  // These belong to the parcel as a whole and are shared by its parts; the next table reads what
  // each part has of its own.
  for (const auto& [control, property] :
       std::vector<std::pair<const char*, const char*>>{{"ed_Vymera", "Vymera"},
                                                        {"ed_Cislo", "PARCIS"},
                                                        {"ed_Podlomeni", "PARPOD"},
                                                        {"ed_KATUZE_KOD_PUV", "KATUZE_KOD_PUV"},
                                                        {"ed_LV", "LV"},
                                                        {"ed_Kultura", "Kultura"}})
    form->SetText(control, parcel->GetPropertyStringByName(property));
  // The order matters for "ed_OLH": its handler may overwrite the title, and the row after it then
  // puts the part's own title back.
  for (const auto& [control, property] :
       std::vector<std::pair<const char*, const char*>>{{"ed_PCVymera", "Vymera"},
                                                        {"l_pcNumber", "PARCAST"},
                                                        {"ed_KU", "KU_KOD"},
                                                        {"ed_SkParc", "SKUPAR_CIS"},
                                                        {"ed_Kategorie", "KATPAR_KOD"},
                                                        {"ed_ATR_PUV", "ATR_PUV"},
                                                        {"ed_LVC", "LVC"},
                                                        {"ed_PKCis", "PKCIS"},
                                                        {"ed_PKPod", "PKPOD"},
                                                        {"ed_PK_Dil", "PK_Dil"},
                                                        {"ed_SuperID", "SuperID"},
                                                        {"ed_Vlastnik", "Vlastnik"},
                                                        {"ed_OLH", "OLH_ID"},
                                                        {"ed_OLH_PR_TIT", "OLH_PR_TIT"}})
    form->SetText(control, part->GetPropertyStringByName(property));
  // Set apart from the number, since ed_CisloChange leaves the box alone for 0, while here 0
  // counts as checked like a negative number.
  form->SetChecked("cb_Stavebni", parcel->GetCislo() < 1);
  form->SetChecked("cb_GP", part->FGP);
  form->SetChecked("cb_NEP", part->FNEP);
  form->SetChecked("cb_PUPFL", parcel->FPUPFL);
  form->SetChecked("cb_PUPFLc", part->FPUPFLc);
  form->SetChecked("cb_PARZAR", part->FParZar);
  form->SetText("ed_Poznamka", part->FPoznamka);
  form->SetChecked("cb_IsKUMajitel", part->GetIsKUMajitel());
  form->SetText("l_KUNazev", part->GetKU_Nazev());
  // Follows the owner number, whose handler has just written this label, so the part's own name
  // and address are what stays.
  form->SetText("l_MajName", part->GetMAJ_Name() + " " + part->GetMAJ_Adresa());
  form->SetHint("ed_Vlastnik", ownershipSummary(part));
  form->SetText("l_AreaCount", std::to_string(parcel->PartCount()));
  // SetChecked calls no handler, so the code has to be worked out again now that "cb_GP" and
  // "cb_NEP" are loaded.
  form->FillParskukn();
}

void TKatastrPDialog::prepareGroup(Tgis_SkupinaParcel* group) {
  TKatastrPDialog_Form* form = Form();
  form->SetHint("ed_Vlastnik", "");
  // Offering a change of one area makes sense only when the group has more than one.
  form->SetVisible("cb_AreaOnly", areaCount(group) > 1);
  if (!group) return;
  form->SetText("ed_Vymera", group->GetPropertyStringByName("Vymera"));
  if (Tgis_ParcelModel* model = Model()) {
    model->SetActualKatastr(group->GetKatastr());
    model->SetActualSkupinaParcel(group);
  }
  form->SetText("ed_KU", group->GetPropertyStringByName("KU_KOD"));
  form->SetText("ed_SkParc", group->GetPropertyStringByName("SKUPAR_CIS"));
  form->SetText("ed_Kategorie", group->GetPropertyStringByName("KATPAR_KOD"));
  form->SetText("l_Area", hectares(group->GetPlocha_ha()));
  // A group with a single plain area counts as 0 here and keeps the "1" set by DoIt.
  if (areaCount(group) > 0) form->SetText("l_AreaCount", std::to_string(areaCount(group)));
  form->SetText("ed_Vlastnik", group->GetPropertyStringByName("Vlastnik"));
  form->SetText("ed_OLH", group->GetPropertyStringByName("OLH_ID"));
  form->SetText("l_KUNazev", group->GetKU_Nazev());
  form->SetText("l_MajName", group->GetMAJ_Name() + " " + group->GetMAJ_Adresa());
  form->SetChecked("cb_IsKUMajitel", group->GetIsKUMajitel());
}

bool TKatastrPDialog::writeParcel() {
  TKatastrPDialog_Form* form = Form();
  Tgis_ParcelModel* model = Model();
  // All numbers are checked before anything is created, so a typing mistake leaves the model
  // untouched.
  if (!numbersValid(*form, {{"ed_KU", "Katastr", false},
                            {"ed_SkParc", "Sk.parcel", false},
                            {"ed_Cislo", "Číslo", false},
                            {"ed_Podlomeni", "Podlomení", false},
                            {"ed_KATUZE_KOD_PUV", "KATUZE_KOD_PUV", false},
                            {"ed_LV", "LV", false},
                            {"ed_Kultura", "Kultura", false},
                            {"ed_ATR_PUV", "ATR_PUV", false},
                            {"ed_PKCis", "PK Číslo", false},
                            {"ed_PKPod", "PK Podlomení", false},
                            {"ed_PK_Dil", "PK_Dil", false},
                            {"ed_Kategorie", "Katpar_kod", false},
                            {"ed_LVC", "LVc", false},
                            {"ed_SuperID", "Super ID", false},
                            {"ed_Vymera", "Výměra", true},
                            {"ed_PCVymera", "Výměra části", true}}))
    return false;
  if (!model) {
    UI().ShowMessage("Model parcel nebyl nalezen!");
    return false;
  }
  auto number = [&](const char* control) { return integerOr0(form->Text(control)); };
  // Area, group and parcel are taken in this order because the later calls are given no area; they
  // depend on what the model has as actual.
  model->CreateKatastrCislo(number("ed_KU"));
  // An empty group text asks for no group, whereas number() would have turned it into group 0.
  if (!trimmed(form->Text("ed_SkParc")).empty())
    model->CreateSkupinaParcelCislo(number("ed_SkParc"));
  Tgis_Parcela* parcel = model->CreateParcelaCislo(number("ed_Cislo"), number("ed_Podlomeni"),
                                                   number("ed_KATUZE_KOD_PUV"));
  if (!parcel) return false;
  Tgis_ParcelaCast* part = nullptr;
  if (FNewObject) {
    part = model->CreateParCast();
    if (auto* geometry = As<TGeometry>(GetInput())) part->AddGeometry(geometry);
    parcel->ResetAndUpdate();
  } else {
    part = As<Tgis_ParcelaCast>(GetOutput());
    if (!part) return false;
    Tgis_Parcela* old = part->GetParcela();
    // The number now names another parcel: the part is added there before the old parcel gives it
    // up. An old parcel left without parts is destroyed, otherwise it is recalculated.
    if (old != parcel) {
      parcel->AddElement(part);
      if (old) {
        old->RemoveElement(part);
        if (old->Count() == 0)
          DestroyElement(old);
        else
          old->ResetAndUpdate();
      }
      parcel->ResetAndUpdate();
      if (Tgis_SkupinaParcel* group = model->GetActualSkupinaParcel())
        part->SetSkupinaParcel(group);
    }
  }
  if (!part) return false;
  if (Tgis_SkupinaParcel* group = model->GetActualSkupinaParcel()) part->SetSkupinaParcel(group);
  // writeDynamic and the dialog's user read the result from the output, which for a new part is
  // set only here.
  SetOutput(part);
  double value = 0;
  // The result can be ignored because numbersValid has accepted the text. editFloat sets the value
  // to 0 first, so nothing carries over between the two fields.
  editFloat(form->Text("ed_Vymera"), value);
  parcel->SetVymera(value);
  editFloat(form->Text("ed_PCVymera"), value);
  part->SetVymera(value);
  parcel->FLV = number("ed_LV");
  parcel->FKultura = number("ed_Kultura");
  parcel->FPUPFL = form->Checked("cb_PUPFL");
  part->FATR_PUV = number("ed_ATR_PUV");
  part->FPKCIS = number("ed_PKCis");
  part->FPKPOD = number("ed_PKPod");
  part->FPK_Dil = number("ed_PK_Dil");
  part->FGP = form->Checked("cb_GP");
  part->FNEP = form->Checked("cb_NEP");
  part->FPoznamka = form->Text("ed_Poznamka");
  part->FKATPAR_KOD = number("ed_Kategorie");
  part->FLVC = number("ed_LVC");
  part->FPUPFLc = form->Checked("cb_PUPFLc");
  part->FParZar = form->Checked("cb_PARZAR");
  part->FSuperID = number("ed_SuperID");
  part->FZnacka = 1;
  part->FBarva = FColor;
  // Stays null for an empty text, for "0" or without an owners list, and null is then what is set
  // as the owner below.
  Tgis_Majitel* owner = nullptr;
  const std::string ownerText = form->Text("ed_Vlastnik");
  if (!ownerText.empty() && ownerText != "0" && form->GetMajitele())
    owner = form->GetMajitele()->CreateMajitelCislo(ownerText);
  const std::string managerText = form->Text("ed_OLH");
  // Only a number that was entered sets a manager; the title is stored with the manager, not with
  // the part.
  if (!managerText.empty() && managerText != "0" && form->GetOLHs()) {
    TGis_OLH* manager = form->GetOLHs()->CreateOLH_ID(managerText);
    manager->FOLH_PR_TIT = form->Text("ed_OLH_PR_TIT");
    part->SetOLH(manager);
  }
  Tgis_Katastr* area = part->GetKatastr();
  // With the box checked the owner goes to the whole area and the part's own is not touched.
  // Unchecked, the area's owner is cleared and the part gets it.
  if (form->Checked("cb_IsKUMajitel")) {
    if (area) area->SetMajitel(owner);
  } else {
    if (area) area->SetMajitel(nullptr);
    part->SetMajitel(owner);
  }
  return true;
}

bool TKatastrPDialog::writeGroup() {
  TKatastrPDialog_Form* form = Form();
  Tgis_ParcelModel* model = Model();
  if (!numbersValid(*form, {{"ed_KU", "Katastr", false},
                            {"ed_SkParc", "Sk.parcel", false},
                            {"ed_Kategorie", "Katpar_kod", false},
                            {"ed_Vymera", "Výměra", true}}))
    return false;
  // Looks at the texts rather than the numbers, since an empty field would otherwise pass as
  // number 0.
  const bool placed =
      !trimmed(form->Text("ed_KU")).empty() && !trimmed(form->Text("ed_SkParc")).empty();
  // Only a new group is refused without both numbers. An existing one skips the move and has just
  // its fields written.
  if (!FOnlyPSKManipulate && FNewObject && !placed) {
    UI().ShowMessage("Skupina parcel potřebuje katastr a číslo skupiny!");
    return false;
  }
  if (!model) {
    UI().ShowMessage("Model parcel nebyl nalezen!");
    return false;
  }
  const int32_t groupNumber = integerOr0(form->Text("ed_SkParc"));
  auto* edited = As<Tgis_SkupinaParcel>(GetOutput());
  auto* input = As<TGeometry>(GetInput());
  // In this mode groups are only looked up, never created. If the number belongs to another group,
  // the edited one is merged into it: geometry first, then parcels and parts.
  if (FOnlyPSKManipulate) {
    Tgis_Katastr* area = model->GetActualKatastr();
    Tgis_SkupinaParcel* found = area ? area->GetSkupinaParcelCislo(groupNumber) : nullptr;
    if (found && edited && found != edited) {
      moveGeometry(edited, found);
      if (Tgis_Parcely* parcels = edited->GetParcely())
        for (int i = 0; i < parcels->Count(); ++i)
          found->SetNextParcela(As<Tgis_Parcela>(parcels->At(i)));
      if (Tgis_ParCasti* parts = edited->GetParCasti())
        for (int i = 0; i < parts->Count(); ++i)
          found->SetNextParCast(As<Tgis_ParcelaCast>(parts->At(i)));
      // The lists are dropped from the old group only after their contents were passed to the
      // other.
      edited->SetParcely(nullptr);
      edited->SetParCasti(nullptr);
      edited = found;
    }
  } else if (placed) {
    Tgis_Katastr* area = model->CreateKatastrCislo(integerOr0(form->Text("ed_KU")));
    if (FNewObject) {
      edited = model->CreateSkupinaParcelCislo(groupNumber);
      if (input) edited->AddGeometry(input);
    } else if (GetChangeAreaOnly()) {
      // Only the input area changes group. The target takes it before takeArea removes it from the
      // edited group, as that helper requires; with an unchanged number nothing moves.
      Tgis_SkupinaParcel* target = model->CreateSkupinaParcelCislo(groupNumber);
      if (target && edited && target != edited && input) {
        target->AddGeometry(input);
        takeArea(edited, input);
        edited = target;
      }
    } else {
      // A lookup and not a creation: if the number is taken in that area, the geometry joins the
      // existing group; if not, the group itself may move to the area.
      Tgis_SkupinaParcel* target = area ? area->GetSkupinaParcelCislo(groupNumber) : nullptr;
      if (target && edited && target != edited) {
        moveGeometry(edited, target);
        edited = target;
      } else if (edited && area && edited->GetKatastr() != area) {
        // Remembered before the group joins the new area, because its own area may change with
        // that step and the old list has to be found afterwards.
        Tgis_Katastr* old = edited->GetKatastr();
        area->SetNextSkupinaParcel(edited);
        if (old && old->GetSkupinyParcel()) old->GetSkupinyParcel()->RemoveElement(edited);
      }
    }
  }
  // Can be reached in the restricted mode with no group to edit.
  if (!edited) return false;
  SetOutput(edited);
  double value = 0;
  editFloat(form->Text("ed_Vymera"), value);
  edited->SetVymera(value);
  edited->FKATPAR_KOD = integerOr0(form->Text("ed_Kategorie"));
  edited->FZnacka = 1;
  edited->FBarva = FColor;
  return true;
}

void TKatastrPDialog::writeDynamic() {
  const std::vector<std::string> names = SplitCommaText(FDynamicProps);
  auto* output = As<TPropertyGeometryElement>(GetOutput());
  // Nothing to do without configured names or with an output of a class that holds no such
  // properties.
  if (names.empty() || !output) return;
  // An element without a property set gets one first, so that the values have somewhere to go.
  if (output->GetNoProperties()) output->SetProperties(new TDynamicProperties);
  // The names are split from the same text as the form's rows in DoIt, so each has its row; a
  // value left blank is written as an empty text.
  for (const std::string& name : names)
    output->SetPropertyStringByName(name, Form()->GetDynamicProp(name));
}

// --- The cadastral-area form -------------------------------------------------------------------

TKUPDialog_Form::TKUPDialog_Form() {
  buildLayout();
  for (const auto& [name, text] :
       std::vector<std::pair<const char*, const char*>>{{"l_Area", "00000000"},
                                                        {"l_AreaCount", "1"},
                                                        {"l_SumArea", "00000000"},
                                                        {"l_MajName", "..............."}})
    putText(name, text);
  // Shown checked and locked: in this dialog the owner is set on the area itself, so there is no
  // choice to make.
  SetChecked("cb_IsKUMajitel", true);
  SetEnabled("cb_IsKUMajitel", false);
  SetHint("cb_AreaOnly", "Zaškrtnutí znamená, že potvrzené změny se týkají jediné geometrické "
                         "plochy, v opačném případě zahrnují celý objekt");
}

// Builds two lists over the same areas, one by code and one by name. Null leaves both empty.
void TKUPDialog_Form::SetPModel(Tgis_ParcelModel* value) {
  FPModel = value;
  FByCode.clear();
  FByName.clear();
  std::vector<std::pair<std::string, Tgis_Katastr*>> codes, names;
  for (int i = 0; value && i < value->Count(); ++i)
    if (auto* area = As<Tgis_Katastr>(value->At(i))) {
      codes.emplace_back(area->GetName(), area);
      // An area without a name shows as "?" so that its entry can still be seen and chosen.
      names.emplace_back(area->FNazev.empty() ? std::string("?") : area->FNazev, area);
    }
  // Compares texts, not numbers, so "100" comes before "99". The sort is stable: areas with equal
  // names keep the model's order.
  auto byText = [](const auto& a, const auto& b) { return a.first < b.first; };
  std::stable_sort(codes.begin(), codes.end(), byText);
  std::stable_sort(names.begin(), names.end(), byText);
  std::vector<std::string> codeTexts, nameTexts;
  // The sorted pairs are split into texts and references in step, so that a list index finds its
  // area in FByCode or FByName.
  for (const auto& [text, area] : codes) {
    codeTexts.push_back(text);
    FByCode.emplace_back(area);
  }
  for (const auto& [text, area] : names) {
    nameTexts.push_back(text);
    FByName.emplace_back(area);
  }
  setItems("c_KU", codeTexts);
  setItems("c_Nazev", nameTexts);
}

void TKUPDialog_Form::SetMajitele(Tgis_Majitele* value) {
  FMajitele = value;
  listOwners(value);
}

// Sets the model's actual area even to null, but then leaves the texts as they are. putText keeps
// this from setting off handlers.
void TKUPDialog_Form::SetForKU(Tgis_Katastr* area) {
  if (Tgis_ParcelModel* model = FPModel.Get()) model->SetActualKatastr(area);
  if (!area) return;
  putText("ed_KU", area->GetPropertyStringByName("CISLO"));
  putText("ed_Cislo_", area->GetPropertyStringByName("CISLO_"));
  putText("ed_Nazev", area->FNazev);
  putText("ed_ORP", area->GetPropertyStringByName("ORP"));
  putText("ed_ORP_Nazev", area->FORP_Nazev);
  putText("ed_Kraj", area->FKraj);
  putText("ed_Kraj_Nazev", area->FKraj_Nazev);
  putText("ed_Vlastnik", area->GetPropertyStringByName("Vlastnik"));
}

void TKUPDialog_Form::chooseArea(const std::vector<TElementRef<Tgis_Katastr>>& areas,
                                 int32_t index) {
  // The flag blocks a choice that arrives while the fields are being set, either from here or from
  // DoIt.
  if (FKUSetting || index < 0 || index >= static_cast<int32_t>(areas.size())) return;
  FKUSetting = true;
  Tgis_Katastr* area = areas[static_cast<size_t>(index)].Get();
  Tgis_ParcelModel* model = FPModel.Get();
  // Choosing the area that is already actual does not reload it, so texts the user has edited are
  // kept.
  if (area && (!model || model->GetActualKatastr() != area)) SetForKU(area);
  FKUSetting = false;
}

void TKUPDialog_Form::c_KUClick(int32_t index) { chooseArea(FByCode, index); }
void TKUPDialog_Form::c_NazevClick(int32_t index) { chooseArea(FByName, index); }

void TKUPDialog_Form::chosen(const std::string& name, int32_t index) {
  if (name == "c_KU")
    c_KUClick(index);
  else if (name == "c_Nazev")
    c_NazevClick(index);
}

// --- The cadastral-area dialog -----------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TKUPDialog, TNelpaDialog, "t_KatastrPDialog") {
  using T = TKUPDialog;
  b.Object<TElement, &T::GetFrame, &T::SetFrame>("Frame").Stored(false);
  b.FieldString<&T::FComment>("Comment");
  b.FieldString<&T::FNewObjectText>("NewObjectText");
  b.FieldString<&T::FOldObjectText>("OldObjectText");
  b.FieldInteger<&T::FColor>("Color");
}

TKUPDialog::TKUPDialog() : TNelpaDialog(TNoForm{}) { TKUPDialog::CreateForm(); }

void TKUPDialog::CreateForm() {
  auto* form = new TKUPDialog_Form;
  SetaForm(form);
  form->SetTool(this);
  form->SetIsPossibleToClose(false);
}

TKUPDialog_Form* TKUPDialog::Form() const { return dynamic_cast<TKUPDialog_Form*>(FForm); }

bool TKUPDialog::GetChangeAreaOnly() const {
  TKUPDialog_Form* form = Form();
  return form && form->Checked("cb_AreaOnly");
}

// Forgets the model of the previous run first, so that one found then is not used if the search
// fails now.
void TKUPDialog::FindPModel() {
  FPModel = nullptr;
  if (!dataOfWorld()) return;
  FPModel = dataChildOf<Tgis_ParcelModel>();
  if (FPModel && Form()) Form()->SetPModel(FPModel.Get());
}

void TKUPDialog::SetMajitele() {
  if (auto* owners = dataChildOf<Tgis_Majitele>(); owners && Form()) {
    owners->SetSortByCislo(true);
    Form()->SetMajitele(owners);
  }
}

void TKUPDialog::DoIt() {
  TKUPDialog_Form* form = Form();
  if (!form) return;
  FindPModel();
  SetMajitele();
  FNewObject = GetOutput() == nullptr;
  form->SetNewObject(FNewObject);
  form->SetCaption((FNewObject ? FNewObjectText : FOldObjectText) + FComment);
  const std::string inputArea = hectares(areaOf(GetInput()) / 10000);
  form->SetText("l_Area", inputArea);
  // The input's own area stands for the total until the areas of an existing object are counted
  // below.
  form->SetText("l_SumArea", inputArea);
  form->SetText("l_AreaCount", "1");
  form->SetVisible("cb_AreaOnly", false);
  if (auto* area = As<Tgis_Katastr>(GetOutput())) {
    // With several areas "l_Area" keeps showing the input alone, while "l_SumArea" changes to the
    // whole geometry.
    if (areaCount(area) > 1) {
      form->SetVisible("cb_AreaOnly", true);
      form->SetText("l_AreaCount", std::to_string(areaCount(area)));
      form->SetText("l_SumArea", hectares(areaOf(area->GetGeometry()) / 10000));
    }
    if (FPModel) FPModel->SetActualKatastr(area);
    // While the flag is set chooseArea ignores choices, so loading the fields cannot switch to
    // another area.
    form->SetKUSetting(true);
    form->SetForKU(area);
    form->SetKUSetting(false);
  }
  // Checked whenever it is offered, so by default only the one area changes; hidden means
  // unchecked, and then the whole object is edited.
  form->SetChecked("cb_AreaOnly", form->Visible("cb_AreaOnly"));
  form->Refresh();
  TNelpaDialog::DoIt();
  if (FResult != 1) return;
  // The write reads the form's state, so texts still held by the edits are collected first.
  form->TakeBack();
  write();
}

bool TKUPDialog::write() {
  TKUPDialog_Form* form = Form();
  Tgis_ParcelModel* model = FPModel.Get();
  // Runs before the model is touched. The code of the region is a text field and is not checked.
  if (!numbersValid(*form, {{"ed_KU", "Katastr", false},
                            {"ed_Cislo_", "Jiný kód katastru", false},
                            {"ed_ORP", "ORP", false}}))
    return false;
  if (!model) {
    UI().ShowMessage("Model parcel nebyl nalezen!");
    return false;
  }
  const int32_t code = integerOr0(form->Text("ed_KU"));
  auto* edited = As<Tgis_Katastr>(GetOutput());
  auto* input = As<TGeometry>(GetInput());
  Tgis_Katastr* target = nullptr;
  // Also taken when the output is no cadastral area: there is nothing to edit, so the object for
  // the code receives the input.
  if (FNewObject || !edited) {
    target = model->CreateKatastrCislo(code);
    if (input) target->AddGeometry(input);
  } else if (GetChangeAreaOnly()) {
    target = model->CreateKatastrCislo(code);
    // With the code unchanged the area is already where it belongs. Otherwise the target takes it
    // first, and only then is it removed from the old object.
    if (target != edited && input) {
      target->AddGeometry(input);
      if (As<TMultiAreaElement>(edited->GetGeometry())) takeArea(edited, input);
    }
  } else {
    // Only looks the code up. If 200 is unused, object 100 stays the target and SetCislo below
    // renumbers it; if 200 exists, the geometry moves there and the fields are written to that
    // object.
    target = model->GetKatastrCislo(code);
    if (!target)
      target = edited;
    else if (target != edited)
      moveGeometry(edited, target);
  }
  if (!target) return false;
  SetOutput(target);
  target->SetCislo(code);
  target->SetCislo_(integerOr0(form->Text("ed_Cislo_")));
  target->FNazev = form->Text("ed_Nazev");
  target->FORP = integerOr0(form->Text("ed_ORP"));
  target->FORP_Nazev = form->Text("ed_ORP_Nazev");
  target->FKraj = form->Text("ed_Kraj");
  target->FKraj_Nazev = form->Text("ed_Kraj_Nazev");
  const std::string ownerText = form->Text("ed_Vlastnik");
  // An empty text or "0" leaves the present owner in place.
  if (!ownerText.empty() && ownerText != "0" && form->GetMajitele())
    target->SetMajitel(form->GetMajitele()->CreateMajitelCislo(ownerText));
  target->FBarva = FColor;
  target->FZnacka = 1;
  return true;
}

// The static flag makes repeated calls harmless: the two classes are registered on the first call
// only.
void RegisterParcelDialogClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TKatastrPDialog::StaticClass());
  RegisterElementClass(&TKUPDialog::StaticClass());
}

} // namespace kuv
