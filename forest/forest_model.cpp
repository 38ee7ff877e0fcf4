// The forest model root and navigator.
#include "forest/forest_model.h"

#include "forest/forest_model_selector.h"
#include "forest/forest_units.h"
#include "forest/unit_walk.h"
#include "geometry/coordinates.h"
#include "model/class_registry.h"
#include "model/sorted_entities.h"
#include "platform/locale_text.h"

namespace kuv {

// Keeps a path of current units through the forest hierarchy, from Tgis_LHC down to
// Tgis_PorostniSkupina, and moves it by number or by name. A find tries the current unit of its
// level first, otherwise searches the unit above and makes the outcome current, nil included. A
// create runs that find and adds a unit only on a miss, so a path is built from the top down. The
// property setters choose between find and create through FAutoCreate. Sorting, extent updates and
// the compartment lists work on the same tree.
KUV_IMPLEMENT_CLASS(Tgis_ForestModel, TRectEntity, "gis_ForestModel") {
  using T = Tgis_ForestModel;
  b.Object<Tgis_LHC, &T::GetActualLHC, &T::SetActualLHC>("ActualLHC").Stored(false);
  b.Object<Tgis_LS, &T::GetActualLS, &T::SetActualLS>("ActualLS").Stored(false);
  b.Object<Tgis_Oddeleni, &T::GetActualOddeleni, &T::SetActualOddeleni>("ActualOddeleni")
      .Stored(false);
  b.Object<Tgis_Dilec, &T::GetActualDilec, &T::SetActualDilec>("ActualDilec").Stored(false);
  b.Object<Tgis_Porost, &T::GetActualPorost, &T::SetActualPorost>("ActualPorost").Stored(false);
  b.Object<Tgis_PorostniSkupina, &T::GetActualSkupina, &T::SetActualSkupina>("ActualSkupina")
      .Stored(false);
  b.Integer<&T::GetLHC_Cislo, &T::SetLHC_Cislo>("LHC_Cislo").Stored(false);
  // Without a setter the value can only follow the current Tgis_LHC.
  b.Integer<&T::GetLHC_ROK, nullptr>("LHC_ROK").Stored(false);
  b.Integer<&T::GetLS_Cislo, &T::SetLS_Cislo>("LS_Cislo").Stored(false);
  b.Integer<&T::GetOddeleni_Cislo, &T::SetOddeleni_Cislo>("Oddeleni_Cislo").Stored(false);
  b.String<&T::GetDilec_Name, &T::SetDilec_Name>("Dilec_Name").Stored(false);
  b.String<&T::GetPorost_Name, &T::SetPorost_Name>("Porost_Name").Stored(false);
  b.String<&T::GetSkupina_Name, &T::SetSkupina_Name>("Skupina_Name").Stored(false);
  b.Boolean<&T::GetAutoCreate, &T::SetAutoCreate>("AutoCreate").Stored(false);
  // UpdateAll and Sort have no getter: they are commands that run when a script assigns them.
  b.Boolean<nullptr, &T::SetUpdateAll>("UpdateAll").Stored(false);
  b.Boolean<nullptr, &T::SetSort>("Sort").Stored(false);
}

namespace {

// Names the unit by the handle it keeps; a unit being freed is named the
// ordinary way, which reads nil at once.
template <class Unit> void keepCurrent(TElementRef<Unit>& current, Unit* unit) {
  // Nil has no handle to ask for, so it is told apart before Flags() is read.
  if (!unit)
    current.SetKnown(nullptr, 0);
  else if (!(unit->Flags() & TElement::flagRetired))
    current.SetKnown(unit, unit->KeptHandle());
  else
    current = unit;
}

} // namespace

// Each setter clears the next level through that level's own setter, so the clearing runs down to
// FSkupina. It also happens when the same unit is assigned again: setting the current LHC anew
// still drops the LS and everything below it.
void Tgis_ForestModel::SetActualLHC(Tgis_LHC* value) {
  keepCurrent(FLHC, value);
  SetActualLS(nullptr);
}
void Tgis_ForestModel::SetActualLS(Tgis_LS* value) {
  keepCurrent(FLS, value);
  SetActualOddeleni(nullptr);
}
void Tgis_ForestModel::SetActualOddeleni(Tgis_Oddeleni* value) {
  keepCurrent(FOddeleni, value);
  SetActualDilec(nullptr);
}
void Tgis_ForestModel::SetActualDilec(Tgis_Dilec* value) {
  keepCurrent(FDilec, value);
  SetActualPorost(nullptr);
}
// The last step of the clearing: FSkupina has no level below it, so it is reset directly.
void Tgis_ForestModel::SetActualPorost(Tgis_Porost* value) {
  keepCurrent(FPorost, value);
  FSkupina = nullptr;
}

void Tgis_ForestModel::SetActualSkupina(Tgis_PorostniSkupina* value) {
  keepCurrent(FSkupina, value);
}

// --- find ---------------------------------------------------------------------------

Tgis_LHC* Tgis_ForestModel::GetLHCCislo(int32_t Value) {
  // A match returns before SetActualLHC, which keeps the lower levels. With LHC 5 and LS 2
  // current, asking for 5 leaves LS 2 current, while asking for 7 clears it, whether or not 7
  // exists.
  if (Tgis_LHC* lhc = FLHC.Get(); lhc && lhc->GetCislo() == Value) return lhc;
  Tgis_LHC* found = nullptr;
  // The loop ends at the first match, so among units with the same number the one earliest in the
  // list wins.
  for (int i = 0; i < Count() && !found; ++i)
    if (auto* lhc = As<Tgis_LHC>(At(i)); lhc && lhc->GetCislo() == Value) found = lhc;
  // On a miss this stores nil and so empties the whole chain.
  SetActualLHC(found);
  return found;
}

Tgis_LS* Tgis_ForestModel::GetLSCislo(int32_t Value) {
  if (Tgis_LS* ls = FLS.Get(); ls && ls->GetCislo() == Value) return ls;
  Tgis_LHC* lhc = FLHC.Get();
  // Without a current LHC there is nothing to search, and the chain is left as it is; a miss in
  // the search below does clear the LS and the levels under it.
  if (!lhc) return nullptr;
  auto* found = As<Tgis_LS>(lhc->GetItemCislo(Value));
  SetActualLS(found);
  return found;
}

Tgis_Oddeleni* Tgis_ForestModel::GetOddeleniCislo(int32_t Value) {
  if (Tgis_Oddeleni* odd = FOddeleni.Get(); odd && odd->GetCislo() == Value) return odd;
  // The one find that can skip a level: with no LS current, the districts of the current LHC are
  // searched for one that holds the number. When an LS is current only that one is searched, even
  // if another district has the number.
  if (!FLS.Get()) {
    Tgis_LHC* lhc = FLHC.Get();
    Tgis_ForestModelCollection* districts = lhc ? lhc->GetItems() : nullptr;
    if (!districts) return nullptr;
    Tgis_LS* holder = nullptr;
    for (int i = 0; i < districts->Count() && !holder; ++i)
      if (auto* ls = As<Tgis_LS>(districts->At(i)); ls && ls->GetItemCislo(Value)) holder = ls;
    // No district has the number, so the chain stays unchanged.
    if (!holder) return nullptr;
    // The holder has to become current first, because the lookup below goes through FLS; setting
    // it later would clear the compartment just found.
    SetActualLS(holder);
  }
  auto* found = As<Tgis_Oddeleni>(FLS.Get()->GetItemCislo(Value));
  SetActualOddeleni(found);
  return found;
}

namespace {

// The three steps of a find by name: the current unit when its name
// matches, else a lookup in the unit above; nil without a unit above.
template <class Unit>
Unit* findByName(Unit* current, Tgis_ItemsForestUnit* above, const std::string& value,
                 bool& changed) {
  // Tells the caller whether to write the result into the chain. It stays false when the current
  // unit matches, so the levels below survive, and when there is no unit above to search.
  changed = false;
  if (current && LocaleSameText(current->GetName(), value)) return current;
  if (!above) return nullptr;
  // Set before the lookup result is known: a miss counts as a change too, and the caller then
  // makes nil current.
  changed = true;
  return As<Unit>(above->GetItemName(value));
}

} // namespace

// The search covers only the current Tgis_Oddeleni; a sub-compartment of that name elsewhere is
// not found.
Tgis_Dilec* Tgis_ForestModel::GetDilecName(const std::string& Value) {
  bool changed;
  Tgis_Dilec* found = findByName(FDilec.Get(), FOddeleni.Get(), Value, changed);
  if (changed) SetActualDilec(found);
  return found;
}

Tgis_Porost* Tgis_ForestModel::GetPorostName(const std::string& Value) {
  bool changed;
  Tgis_Porost* found = findByName(FPorost.Get(), FDilec.Get(), Value, changed);
  if (changed) SetActualPorost(found);
  return found;
}

Tgis_PorostniSkupina* Tgis_ForestModel::GetSkupinaName(const std::string& Value) {
  bool changed;
  Tgis_PorostniSkupina* found = findByName(FSkupina.Get(), FPorost.Get(), Value, changed);
  if (changed) SetActualSkupina(found);
  return found;
}

// --- find or create -----------------------------------------------------------------

TElement* Tgis_ForestModel::CreateLHCCislo(int32_t Value) {
  // On a miss the find has already cleared the chain, so the new unit starts with no current units
  // below it.
  if (Tgis_LHC* found = GetLHCCislo(Value)) return found;
  auto* lhc = new Tgis_LHC;
  // The number is set before the unit joins the model, so it is never a child without its number.
  lhc->SetCislo(Value);
  AddElement(lhc);
  SetActualLHC(lhc);
  return lhc;
}

TElement* Tgis_ForestModel::CreateLSCislo(int32_t Value) {
  if (Tgis_LS* found = GetLSCislo(Value)) return found;
  Tgis_LHC* lhc = FLHC.Get();
  // A district can't exist without its LHC: nothing is created and the caller gets nil.
  if (!lhc) return nullptr;
  auto* ls = As<Tgis_LS>(lhc->CreateItemCislo(Value));
  SetActualLS(ls);
  return ls;
}

TElement* Tgis_ForestModel::CreateOddeleniCislo(int32_t Value) {
  if (Tgis_Oddeleni* found = GetOddeleniCislo(Value)) return found;
  Tgis_LS* ls = FLS.Get();
  // The find can pick a district by itself, but a create can't. With no LS current and number 12
  // in none of the districts, nothing shows where 12 belongs, so the result is nil.
  if (!ls) return nullptr;
  auto* odd = As<Tgis_Oddeleni>(ls->CreateItemCislo(Value));
  SetActualOddeleni(odd);
  return odd;
}

TElement* Tgis_ForestModel::CreateDilecName(const std::string& Value) {
  // A find that matches the current unit keeps the stands below it current; one that had to
  // search, or a creation, clears them.
  if (Tgis_Dilec* found = GetDilecName(Value)) return found;
  Tgis_Oddeleni* odd = FOddeleni.Get();
  if (!odd) return nullptr;
  auto* dil = As<Tgis_Dilec>(odd->CreateItemName(Value));
  SetActualDilec(dil);
  return dil;
}

TElement* Tgis_ForestModel::CreatePorostName(const std::string& Value) {
  if (Tgis_Porost* found = GetPorostName(Value)) return found;
  Tgis_Dilec* dil = FDilec.Get();
  if (!dil) return nullptr;
  auto* por = As<Tgis_Porost>(dil->CreateItemName(Value));
  SetActualPorost(por);
  return por;
}

TElement* Tgis_ForestModel::CreateSkupinaName(const std::string& Value) {
  if (Tgis_PorostniSkupina* found = GetSkupinaName(Value)) return found;
  Tgis_Porost* por = FPorost.Get();
  if (!por) return nullptr;
  auto* psk = As<Tgis_PorostniSkupina>(por->CreateItemName(Value));
  SetActualSkupina(psk);
  return psk;
}

TElement* Tgis_ForestModel::CurrentDilec() { return FDilec.Get(); }

// Works from the bottom up: the units bring their own extents up to date first, and only then is
// the model's rectangle gathered from them. In the reverse order it would be built from outdated
// extents. An empty model returns before the reset and keeps its rectangle.
void Tgis_ForestModel::UpdateAllUnits() {
  if (Count() == 0) return;
  for (int i = 0; i < Count(); ++i)
    if (auto* lhc = As<Tgis_LHC>(At(i))) lhc->SetUpdateAll(true);
  // The reset lets the rectangle shrink as well as grow.
  GetRect()->Reset();
  for (int i = 0; i < Count(); ++i)
    if (TElement* child = At(i)) UpdateRect(child);
}

// Uses a selector of its own for each call, so no result or cached extent carries over from an
// earlier point. Setting the model replaces the one the selector's constructor looked up, which
// may be another. The found unit is not owned by the selector and outlives it.
TElement* Tgis_ForestModel::StandGroupAt(double x, double y) {
  TForestModelSelector selector;
  selector.SetForestModel(this);
  selector.SetFrameClass(&Tgis_PorostniSkupina::StaticClass());
  selector.SetX(x);
  selector.SetY(y);
  selector.DoIt();
  return selector.GetActualFrame();
}

void Tgis_ForestModel::SortAll() {
  TSortElementsByInteger byNumber;
  // The name is compared as an integer here: 9 comes before 10, while text order would put 10
  // first.
  byNumber.SetPropertyName("Name");
  TSortElementsByString byName;
  byName.SetPropertyName("Name");
  TSortElementsByInteger byAge;
  byAge.SetPropertyName("VEK_ST");
  auto sort = [](TSortElements& tool, TEntity* list) {
    tool.SetInput(list);
    tool.DoIt();
    // The tools are reused for many lists; dropping the input keeps them from holding on to a list
    // already sorted.
    tool.SetInput(nullptr);
  };
  // The model is not a Tgis_ItemsForestUnit, so the walk's visitor never receives it and its own
  // list is sorted here.
  sort(byNumber, this);
  WalkItemsUnits(
      this,
      [&](Tgis_ItemsForestUnit* unit) {
        Tgis_ForestModelCollection* items = unit->GetItems();
        if (!items) return;
        // The class of the holder, not of the items, decides the order. Tgis_CisloForestUnit is
        // tested last, so it takes only holders that the tests before it did not match.
        if (As<Tgis_Oddeleni>(unit) || As<Tgis_Dilec>(unit))
          sort(byName, items);
        else if (As<Tgis_Porost>(unit))
          sort(byAge, items);
        else if (As<Tgis_CisloForestUnit>(unit))
          sort(byNumber, items);
      },
      [&](Tgis_ItemsForestUnit* unit) { ReportLoop(this, unit); });
}

namespace {

// The current unit, or the first one when there is none.
Tgis_LHC* currentOrFirst(Tgis_ForestModel& model) {
  // Reading may change the chain: children of other classes are passed over, and the first
  // Tgis_LHC found becomes current. The result is nil when the model has none.
  if (!model.GetActualLHC())
    for (int i = 0; i < model.Count(); ++i)
      if (auto* lhc = As<Tgis_LHC>(model.At(i))) {
        model.SetActualLHC(lhc);
        break;
      }
  return model.GetActualLHC();
}

// Visits in collection order, district by district; a nil unit or an empty level simply yields no
// visits.
template <class Visit> void forEachOddeleni(Tgis_LHC* lhc, Visit visit) {
  Tgis_ForestModelCollection* districts = lhc ? lhc->GetItems() : nullptr;
  if (!districts) return;
  for (int i = 0; i < districts->Count(); ++i) {
    auto* ls = As<Tgis_LS>(districts->At(i));
    Tgis_ForestModelCollection* odds = ls ? ls->GetItems() : nullptr;
    if (!odds) continue;
    for (int j = 0; j < odds->Count(); ++j)
      if (TElement* odd = odds->At(j)) visit(odd);
  }
}

} // namespace

// Districts with 3 and 4 compartments give 7; a model without any Tgis_LHC gives 0.
int32_t Tgis_ForestModel::GetOddCount() {
  int32_t count = 0;
  forEachOddeleni(currentOrFirst(*this), [&](TElement*) { ++count; });
  return count;
}

// Without a current or first unit the list is still made and returned, just empty, so the caller
// has a list to release in either case.
TEntity* Tgis_ForestModel::FindOdds() {
  auto* odds = new TOwnerEntity;
  odds->SetName("ODDS");
  forEachOddeleni(currentOrFirst(*this), [&](TElement* odd) { odds->AddElement(odd); });
  return odds;
}

int32_t Tgis_ForestModel::GetLHC_Cislo() const {
  Tgis_LHC* lhc = FLHC.Get();
  return lhc ? lhc->GetCislo() : -1;
}

// The returned unit is dropped because the chain already records it. With FAutoCreate off, an
// unknown number leaves no current LHC, and the property then reads -1.
void Tgis_ForestModel::SetLHC_Cislo(int32_t value) {
  if (FAutoCreate)
    CreateLHCCislo(value);
  else
    GetLHCCislo(value);
}

std::string Tgis_ForestModel::GetDilec_Name() const {
  Tgis_Dilec* dil = FDilec.Get();
  return dil ? dil->GetName() : std::string();
}

void Tgis_ForestModel::SetDilec_Name(const std::string& value) {
  if (FAutoCreate)
    CreateDilecName(value);
  else
    GetDilecName(value);
}

// Reads 0 without a current unit, unlike the number properties, which read -1.
int32_t Tgis_ForestModel::GetLHC_ROK() const {
  Tgis_LHC* lhc = FLHC.Get();
  return lhc ? lhc->FROK : 0;
}

int32_t Tgis_ForestModel::GetLS_Cislo() const {
  Tgis_LS* ls = FLS.Get();
  return ls ? ls->GetCislo() : -1;
}

void Tgis_ForestModel::SetLS_Cislo(int32_t value) {
  if (FAutoCreate)
    CreateLSCislo(value);
  else
    GetLSCislo(value);
}

int32_t Tgis_ForestModel::GetOddeleni_Cislo() const {
  Tgis_Oddeleni* odd = FOddeleni.Get();
  return odd ? odd->GetCislo() : -1;
}

// With no LS current, this assignment can also move the LS, since the find searches the districts.
void Tgis_ForestModel::SetOddeleni_Cislo(int32_t value) {
  if (FAutoCreate)
    CreateOddeleniCislo(value);
  else
    GetOddeleniCislo(value);
}

std::string Tgis_ForestModel::GetPorost_Name() const {
  Tgis_Porost* por = FPorost.Get();
  return por ? por->GetName() : std::string();
}

void Tgis_ForestModel::SetPorost_Name(const std::string& value) {
  if (FAutoCreate)
    CreatePorostName(value);
  else
    GetPorostName(value);
}

std::string Tgis_ForestModel::GetSkupina_Name() const {
  Tgis_PorostniSkupina* psk = FSkupina.Get();
  return psk ? psk->GetName() : std::string();
}

void Tgis_ForestModel::SetSkupina_Name(const std::string& value) {
  if (FAutoCreate)
    CreateSkupinaName(value);
  else
    GetSkupinaName(value);
}

// The results in between can be dropped, as each step leaves its unit current for the next.
// Building (1, 2, 3, "A", "1") and then (1, 2, 3, "A", "2") matches the current unit on the first
// four levels, and only the stand is looked up and created.
Tgis_Porost* Tgis_ForestModel::CreatePorost(int32_t aLHC, int32_t aLS, int32_t aOddeleni,
                                            const std::string& aDilec, const std::string& aPorost) {
  CreateLHCCislo(aLHC);
  CreateLSCislo(aLS);
  CreateOddeleniCislo(aOddeleni);
  CreateDilecName(aDilec);
  return As<Tgis_Porost>(CreatePorostName(aPorost));
}

Tgis_PorostniSkupina* Tgis_ForestModel::CreateSkupina(int32_t aLHC, int32_t aLS, int32_t aOddeleni,
                                                      const std::string& aDilec,
                                                      const std::string& aPorost,
                                                      const std::string& aSkupina) {
  // The stand reaches the next call through FPorost.
  CreatePorost(aLHC, aLS, aOddeleni, aDilec, aPorost);
  return As<Tgis_PorostniSkupina>(CreateSkupinaName(aSkupina));
}

void RegisterForestModelClasses() {
  // Repeated calls register the class only once.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&Tgis_ForestModel::StaticClass());
}

} // namespace kuv
