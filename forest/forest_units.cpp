// The forest units and the collections of their sub-units.
#include "forest/forest_units.h"

#include "geometry/composite_geometries.h"
#include "geometry/coordinates.h"
#include "model/class_registry.h"
#include "platform/number_text.h"

#include <vector>

namespace kuv {

KUV_IMPLEMENT_CLASS(Tgis_ForestUnit, TPropertyGeometryElement, "gis_Forest") {
  using T = Tgis_ForestUnit;
  b.FieldInteger<&T::FBarva>("Barva");
  b.FieldInteger<&T::FZnacka>("Znacka");
}

const TClass* Tgis_ForestUnit::GetMultiElementClass() { return &TMultiAreaElement::StaticClass(); }

// --- collections --------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(Tgis_ForestModelCollection, TOwnerEntity, "gis_Forest") {}
KUV_IMPLEMENT_CLASS(Tgis_LSCollection, Tgis_ForestModelCollection, "gis_Forest") {}
KUV_IMPLEMENT_CLASS(Tgis_OddeleniCollection, Tgis_ForestModelCollection, "gis_Forest") {}
KUV_IMPLEMENT_CLASS(Tgis_DilecCollection, Tgis_ForestModelCollection, "gis_Forest") {}
KUV_IMPLEMENT_CLASS(Tgis_PorostCollection, Tgis_ForestModelCollection, "gis_Forest") {}
KUV_IMPLEMENT_CLASS(Tgis_PorostniSkupinaCollection, Tgis_ForestModelCollection, "gis_Forest") {}

Tgis_ForestUnit* Tgis_ForestModelCollection::GetForestUnit(int aIndex) {
  return aIndex >= 0 && aIndex < Count() ? As<Tgis_ForestUnit>(At(aIndex)) : nullptr;
}

// --- units with sub-units -----------------------------------------------------------

KUV_IMPLEMENT_CLASS(Tgis_ItemsForestUnit, Tgis_ForestUnit, "gis_Forest") {
  using T = Tgis_ItemsForestUnit;
  b.Object<Tgis_ForestModelCollection, &T::GetItems, &T::SetItems>("Items").Stored(false);
  b.Boolean<&T::GetNoItems, nullptr>("NoItems").Stored(false);
  b.Boolean<nullptr, &T::SetUpdateAll>("UpdateAll").Stored(false);
}

Tgis_ForestModelCollection* Tgis_ItemsForestUnit::GetItems() {
  const TClass* cls = CollectionClass();
  if (!cls) return nullptr;
  for (int i = 0; i < Count(); ++i)
    if (TElement* child = At(i); child && child->ClassType() == cls)
      return static_cast<Tgis_ForestModelCollection*>(child);
  return nullptr;
}

void Tgis_ItemsForestUnit::SetItems(Tgis_ForestModelCollection* value) {
  Tgis_ForestModelCollection* old = GetItems();
  if (old == value) return;
  if (old) FreeElement(old);
  if (value) AddElement(value);
}

bool Tgis_ItemsForestUnit::GetNoItems() {
  Tgis_ForestModelCollection* items = GetItems();
  return !items || items->Count() == 0;
}

void Tgis_ItemsForestUnit::CheckItems() {
  if (GetItems()) return;
  const TClass* cls = CollectionClass();
  if (!cls) return;
  AddElement(static_cast<TElement*>(cls->CreateInstance()));
}

Tgis_ForestUnit* Tgis_ItemsForestUnit::CreateItemName(const std::string& Value) {
  const TClass* cls = GetItemClass();
  CheckItems();
  Tgis_ForestModelCollection* items = GetItems();
  if (!cls || !items) return nullptr;
  auto* unit = static_cast<Tgis_ForestUnit*>(cls->CreateInstance());
  unit->SetName(Value);
  items->AddElement(unit);
  return unit;
}

Tgis_ForestUnit* Tgis_ItemsForestUnit::GetItemName(const std::string& Value) {
  Tgis_ForestModelCollection* items = GetItems();
  return items ? As<Tgis_ForestUnit>(items->FindElementName(Value)) : nullptr;
}

void Tgis_ItemsForestUnit::SetUpdateAll(bool value) {
  if (!value || !GetNoGeometry() || GetNoItems()) return;
  // Depth first without recursion: a unit's rectangle is rebuilt after
  // those of all its sub-units.
  struct Frame {
    Tgis_ItemsForestUnit* unit;
    Tgis_ForestModelCollection* items;
    int next;
  };
  std::vector<Frame> stack;
  GetRect()->Reset();
  stack.push_back({this, GetItems(), 0});
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next >= top.items->Count()) {
      Tgis_ItemsForestUnit* done = top.unit;
      stack.pop_back();
      if (!stack.empty()) stack.back().unit->UpdateRect(done);
      continue;
    }
    TElement* child = top.items->At(top.next++);
    auto* sub = As<Tgis_ItemsForestUnit>(child);
    if (sub && sub->GetNoGeometry() && !sub->GetNoItems()) {
      sub->GetRect()->Reset();
      stack.push_back({sub, sub->GetItems(), 0});
    } else if (child) {
      top.unit->UpdateRect(child);
    }
  }
}

// --- numbered units -----------------------------------------------------------------

KUV_IMPLEMENT_CLASS(Tgis_CisloForestUnit, Tgis_ItemsForestUnit, "gis_Forest") {
  using T = Tgis_CisloForestUnit;
  b.Integer<&T::GetCislo, &T::SetCislo>("Cislo");
}

std::string Tgis_CisloForestUnit::GetName() const { return std::to_string(FCislo); }

void Tgis_CisloForestUnit::SetName(const std::string& name) {
  int32_t value;
  if (TryStrToInt32Text(name, value)) FCislo = value;
}

Tgis_CisloForestUnit* Tgis_CisloForestUnit::CreateItemCislo(int32_t Value) {
  const TClass* cls = GetItemClass();
  CheckItems();
  Tgis_ForestModelCollection* items = GetItems();
  if (!cls || !items) return nullptr;
  auto* unit = As<Tgis_CisloForestUnit>(static_cast<TElement*>(cls->CreateInstance()));
  if (!unit) return nullptr;
  unit->SetCislo(Value);
  items->AddElement(unit);
  return unit;
}

Tgis_CisloForestUnit* Tgis_CisloForestUnit::GetItemCislo(int32_t Value) {
  Tgis_ForestModelCollection* items = GetItems();
  if (!items) return nullptr;
  for (int i = 0; i < items->Count(); ++i)
    if (auto* unit = As<Tgis_CisloForestUnit>(items->At(i)); unit && unit->GetCislo() == Value)
      return unit;
  return nullptr;
}

KUV_IMPLEMENT_CLASS(Tgis_LHC, Tgis_CisloForestUnit, "gis_Forest") {
  using T = Tgis_LHC;
  b.Integer<&T::GetCislo, &T::SetCislo>("LHC_KOD").Stored(false);
  b.FieldString<&T::FNazev>("Nazev");
  b.FieldInteger<&T::FLHC_TRM>("LHC_TRM");
  b.FieldInteger<&T::FROK>("ROK");
  b.FieldString<&T::FLHC_TAX>("LHC_TAX");
}
const TClass* Tgis_LHC::CollectionClass() const { return &Tgis_LSCollection::StaticClass(); }
const TClass* Tgis_LHC::GetItemClass() const { return &Tgis_LS::StaticClass(); }

KUV_IMPLEMENT_CLASS(Tgis_LS, Tgis_CisloForestUnit, "gis_Forest") {}
const TClass* Tgis_LS::CollectionClass() const { return &Tgis_OddeleniCollection::StaticClass(); }
const TClass* Tgis_LS::GetItemClass() const { return &Tgis_Oddeleni::StaticClass(); }

KUV_IMPLEMENT_CLASS(Tgis_Oddeleni, Tgis_CisloForestUnit, "gis_Forest") {}
const TClass* Tgis_Oddeleni::CollectionClass() const {
  return &Tgis_DilecCollection::StaticClass();
}
const TClass* Tgis_Oddeleni::GetItemClass() const { return &Tgis_Dilec::StaticClass(); }

KUV_IMPLEMENT_CLASS(Tgis_Dilec, Tgis_ItemsForestUnit, "gis_Forest") {}
const TClass* Tgis_Dilec::CollectionClass() const { return &Tgis_PorostCollection::StaticClass(); }
const TClass* Tgis_Dilec::GetItemClass() const { return &Tgis_Porost::StaticClass(); }

KUV_IMPLEMENT_CLASS(Tgis_Porost, Tgis_ItemsForestUnit, "gis_Forest") {}
const TClass* Tgis_Porost::CollectionClass() const {
  return &Tgis_PorostniSkupinaCollection::StaticClass();
}
const TClass* Tgis_Porost::GetItemClass() const { return &Tgis_PorostniSkupina::StaticClass(); }

KUV_IMPLEMENT_CLASS(Tgis_PorostniSkupina, Tgis_ForestUnit, "gis_Forest") {
  using T = Tgis_PorostniSkupina;
  b.FieldInteger<&T::FVEK_ST>("VEK_ST", TOrdType::otUByte);
  b.FieldInteger<&T::FZnacka>("KOD_SRF").Stored(false);
}

void RegisterForestUnitClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  // The hierarchy with its collections; the abstract bases are not
  // registered.
  for (const TClass* cls :
       {&Tgis_ForestUnit::StaticClass(), &Tgis_PorostniSkupina::StaticClass(),
        &Tgis_PorostniSkupinaCollection::StaticClass(), &Tgis_Porost::StaticClass(),
        &Tgis_PorostCollection::StaticClass(), &Tgis_Dilec::StaticClass(),
        &Tgis_DilecCollection::StaticClass(), &Tgis_Oddeleni::StaticClass(),
        &Tgis_OddeleniCollection::StaticClass(), &Tgis_LS::StaticClass(),
        &Tgis_LSCollection::StaticClass(), &Tgis_LHC::StaticClass()})
    RegisterElementClass(cls);
}

} // namespace kuv
