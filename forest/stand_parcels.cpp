// Stands and stand groups on the parcel groups: the links, and the values read through them.
#include "forest/forest_units.h"
#include "forest/parcel_side.h"
#include "forest/taxators.h"
#include "model/property_access.h"

namespace kuv {

namespace {

// Resolves the parcel group of a stand or stand group and reads cadastral, owner and OLH values
// from it by property name. A link is followed through owners: from the unit to the link list that
// holds it, then to the parcel group around that list. The parcel group class and the link changes
// come from the TParcelSide set with SetParcelSide; until then lookups find nothing and the
// getters return their defaults. A stand group prefers its own link and otherwise takes that of
// its stand.
TParcelSide* gParcelSide = nullptr;

// The first parcel group holding the unit in a link list of class L.
template <class L> TElement* parcelGroupLinking(TElement* unit) {
  if (!gParcelSide) return nullptr;
  TEntity* links = unit->FindOwner<L>();
  return links ? links->FindOwnerClass(gParcelSide->ParcelGroupClass()) : nullptr;
}

int32_t parcelGroupInteger(TElement* group, std::string_view name) {
  // A result of 0 can mean either no parcel group or a property that holds 0.
  return group ? group->GetPropertyLongIntByName(name) : 0;
}
std::string parcelGroupText(TElement* group, std::string_view name, const char* none = "") {
  // The fallback stands in for a missing group only; an empty property of an existing group comes
  // back empty.
  return group ? group->GetPropertyStringByName(name) : none;
}
TElement* parcelGroupObject(TElement* group, std::string_view name) {
  // The cast turns a property object that is not a TElement into null, the same answer as for no
  // group.
  return group ? dynamic_cast<TElement*>(GetPropObjectByName(group, name)) : nullptr;
}

} // namespace

TParcelSide* ParcelSide() { return gParcelSide; }
// Only the pointer is kept and nothing here deletes it, so the object must stay alive until
// another one or null is set.
void SetParcelSide(TParcelSide* aSide) { gParcelSide = aSide; }
bool IsParcelGroup(const TElement* aElement) {
  return gParcelSide && aElement && aElement->InheritsFrom(gParcelSide->ParcelGroupClass());
}

// --- stand -----------------------------------------------------------------------------

TElement* Tgis_Porost::GetSkupinaParcel() {
  return parcelGroupLinking<TForest_ParcelConnectionEntity>(this);
}

void Tgis_Porost::SetSkupinaParcel(TElement* value) {
  // Null passes, as it means unlinking. Without a parcel side IsParcelGroup is false for any
  // value, so the calls below do not meet a null gParcelSide.
  if (value && !IsParcelGroup(value)) return;
  TElement* current = GetSkupinaParcel();
  if (current && current == value) return;
  // The old link goes before the new one is made, so that the owner search cannot meet two link
  // lists for one stand.
  if (current) gParcelSide->RemovePorost(current, this);
  if (value) gParcelSide->NextPorost(value, this);
}

int32_t Tgis_Porost::GetSK_PARC() { return parcelGroupInteger(GetSkupinaParcel(), "Cislo"); }
int32_t Tgis_Porost::GetKU_KOD() { return parcelGroupInteger(GetSkupinaParcel(), "KU_KOD"); }
uint8_t Tgis_Porost::GetKATPAR_KOD() {
  // Only the low 8 bits survive the cast: 260 would be read as 4.
  return static_cast<uint8_t>(parcelGroupInteger(GetSkupinaParcel(), "KATPAR_KOD"));
}
TElement* Tgis_Porost::GetMajitel() { return parcelGroupObject(GetSkupinaParcel(), "Majitel"); }
std::string Tgis_Porost::GetVLASTNIK() {
  return parcelGroupText(GetSkupinaParcel(), "Vlastnik", "0");
}
TElement* Tgis_Porost::GetOLH() { return parcelGroupObject(GetSkupinaParcel(), "OLH"); }

// --- stand group -----------------------------------------------------------------------

TElement* Tgis_PorostniSkupina::GetSkupinaParcel() {
  // The own link is tried first because it is the exception to what the stand says.
  if (TElement* own = parcelGroupLinking<TForest_ParcelDetailConnectionEntity>(this)) return own;
  Tgis_Porost* stand = Get_Porost();
  return stand ? stand->GetSkupinaParcel() : nullptr;
}

void Tgis_PorostniSkupina::SetSkupinaParcel(TElement* value) {
  if (value && !IsParcelGroup(value)) return;
  if (Tgis_Porost* stand = Get_Porost()) {
    TElement* standGroup = stand->GetSkupinaParcel();
    if (!standGroup) {
      // A stand without a parcel group takes the value itself, so its other groups that have no
      // own link read it too.
      stand->SetSkupinaParcel(value);
      stand->FMultiKatastr = false;
      return;
    }
    if (standGroup == value) {
      // The stand already supplies this value, so an own link is superfluous; once it is removed,
      // GetSkupinaParcel falls through to the stand.
      if (TElement* own = parcelGroupLinking<TForest_ParcelDetailConnectionEntity>(this))
        gParcelSide->RemoveSkupina(own, this);
      return;
    }
    stand->FMultiKatastr = true;
  }
  // Reached by a group without a stand, or one whose stand has another parcel group. With the
  // stand on A, setting B links only this group to B, and its siblings go on reading A.
  TElement* own = parcelGroupLinking<TForest_ParcelDetailConnectionEntity>(this);
  if (own && own == value) return;
  if (own) gParcelSide->RemoveSkupina(own, this);
  if (value) gParcelSide->NextSkupina(value, this);
}

int32_t Tgis_PorostniSkupina::GetSK_PARC() {
  // The getters from here on repeat the lookup at each call and cache nothing, so a changed link
  // shows at the next read.
  return parcelGroupInteger(GetSkupinaParcel(), "Cislo");
}
int32_t Tgis_PorostniSkupina::GetKU_KOD() {
  return parcelGroupInteger(GetSkupinaParcel(), "KU_KOD");
}
uint8_t Tgis_PorostniSkupina::GetKATPAR_KOD() {
  return static_cast<uint8_t>(parcelGroupInteger(GetSkupinaParcel(), "KATPAR_KOD"));
}
int32_t Tgis_PorostniSkupina::GetKU_KOD_() {
  return parcelGroupInteger(GetSkupinaParcel(), "KU_KOD_");
}
std::string Tgis_PorostniSkupina::GetKU_Nazev() {
  return parcelGroupText(GetSkupinaParcel(), "KU_Nazev");
}
int32_t Tgis_PorostniSkupina::GetORP() { return parcelGroupInteger(GetSkupinaParcel(), "ORP"); }
std::string Tgis_PorostniSkupina::GetORP_Nazev() {
  return parcelGroupText(GetSkupinaParcel(), "ORP_Nazev");
}
std::string Tgis_PorostniSkupina::GetKraj() { return parcelGroupText(GetSkupinaParcel(), "Kraj"); }
std::string Tgis_PorostniSkupina::GetKraj_Nazev() {
  return parcelGroupText(GetSkupinaParcel(), "Kraj_Nazev");
}
int32_t Tgis_PorostniSkupina::GetLV() { return parcelGroupInteger(GetSkupinaParcel(), "LV"); }
int32_t Tgis_PorostniSkupina::GetLVc() { return parcelGroupInteger(GetSkupinaParcel(), "LVc"); }
TElement* Tgis_PorostniSkupina::GetMajitel() {
  return parcelGroupObject(GetSkupinaParcel(), "Majitel");
}
TElement* Tgis_PorostniSkupina::GetOLH() { return parcelGroupObject(GetSkupinaParcel(), "OLH"); }
std::string Tgis_PorostniSkupina::GetVLASTNIK() {
  return parcelGroupText(GetSkupinaParcel(), "Vlastnik", "0");
}
int32_t Tgis_PorostniSkupina::GetMAJ_DRUH() {
  return parcelGroupInteger(GetSkupinaParcel(), "MAJ_DRUH");
}
std::string Tgis_PorostniSkupina::GetMAJ_KOD() {
  // With no parcel group the code reads "0", while the name and address below read as empty text.
  return parcelGroupText(GetSkupinaParcel(), "MAJ_KOD", "0");
}
std::string Tgis_PorostniSkupina::GetMAJ_Name() {
  return parcelGroupText(GetSkupinaParcel(), "MAJ_Name");
}
std::string Tgis_PorostniSkupina::GetMAJ_Adresa() {
  return parcelGroupText(GetSkupinaParcel(), "MAJ_Adresa");
}
std::string Tgis_PorostniSkupina::GetOLH_ID() {
  return parcelGroupText(GetSkupinaParcel(), "OLH_ID");
}
std::string Tgis_PorostniSkupina::GetOLH_PR_TIT() {
  return parcelGroupText(GetSkupinaParcel(), "OLH_PR_TIT");
}
std::string Tgis_PorostniSkupina::GetOLH_Name() {
  return parcelGroupText(GetSkupinaParcel(), "OLH_Name");
}
std::string Tgis_PorostniSkupina::GetOLH_Adresa() {
  return parcelGroupText(GetSkupinaParcel(), "OLH_Adresa");
}

} // namespace kuv
