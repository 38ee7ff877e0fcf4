// The cadastre elements: the common base, the lists, the cadastral area and the base of group,
// parcel and part.
#include "cadastre/cadastre_elements.h"

#include "cadastre/owners.h"
#include "forest/taxators.h"
#include "geometry/composite_geometries.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/string_utils.h"
#include "platform/locale_text.h"
#include "platform/number_text.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace kuv {

// Only the first character counts: a leading A or a sets the flag, any other text clears it ("NE"
// gives false), and empty text leaves the flag as it was.
void SetFlagText(bool& flag, const std::string& value) {
  if (!value.empty()) flag = value[0] == 'A' || value[0] == 'a';
}

// --- common base --------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(Tgis_KatastralElement, TPropertyGeometryElement, "gis_Parcel") {
  using T = Tgis_KatastralElement;
  b.FieldString<&T::FaID>("aID");
  b.Integer<&T::GetCislo, &T::SetCislo>("Cislo");
  b.FieldInteger<&T::FBarva>("Barva");
  b.FieldInteger<&T::FZnacka>("Znacka");
  b.String<&T::GetVlastnik, nullptr>("Vlastnik").Stored(false);
  b.Object<Tgis_Majitel, &T::GetMajitel, &T::SetMajitel>("Majitel").Stored(false);
  b.Boolean<&T::GetSameMajitel, nullptr>("SameMajitel").Stored(false);
  b.Integer<&T::GetMAJ_DRUH, nullptr>("MAJ_DRUH").Stored(false);
  b.String<&T::GetMAJ_KOD, nullptr>("MAJ_KOD").Stored(false);
  b.String<&T::GetMAJ_Name, nullptr>("MAJ_Name").Stored(false);
  b.String<&T::GetMAJ_Adresa, nullptr>("MAJ_Adresa").Stored(false);
  b.Object<TGis_OLH, &T::GetOLH, &T::SetOLH>("OLH").Stored(false);
  b.String<&T::GetOLH_ID, nullptr>("OLH_ID").Stored(false);
  b.String<&T::GetOLH_PR_TIT, nullptr>("OLH_PR_TIT").Stored(false);
  b.String<&T::GetOLH_Name, nullptr>("OLH_Name").Stored(false);
  b.String<&T::GetOLH_Adresa, nullptr>("OLH_Adresa").Stored(false);
  b.Boolean<&T::GetSameOLH, nullptr>("SameOLH").Stored(false);
}

const TClass* Tgis_KatastralElement::GetMultiElementClass() {
  return &TMultiAreaElement::StaticClass();
}

// KeyChanging runs while the old number is still in place, because a parcel's indexed list must
// find the entry under the old key to take it out. Setting the same value again returns first, so
// no index entry is disturbed.
void Tgis_KatastralElement::SetCislo(int32_t value) {
  if (value == FCislo) return;
  KeyChanging();
  FCislo = value;
}

// Owner and forest manager are not kept in a field: the element is a child of its holder, and
// changing the holder means leaving one child list and joining another. A null value only takes it
// out.
void Tgis_KatastralElement::setHolder(TEntity* old, TEntity* value) {
  if (old == value) return;
  if (old) old->RemoveElement(this);
  if (value) value->AddElement(this);
}

Tgis_Majitel* Tgis_KatastralElement::GetMajitel() { return FindOwner<Tgis_Majitel>(); }
// The old holder is looked up with FindOwner and not GetMajitel, since derived classes answer
// GetMajitel with the area's owner too, and this element is not that owner's child.
void Tgis_KatastralElement::SetMajitel(Tgis_Majitel* value) {
  setHolder(FindOwner<Tgis_Majitel>(), value);
}
TGis_OLH* Tgis_KatastralElement::GetOLH() { return FindOwner<TGis_OLH>(); }
void Tgis_KatastralElement::SetOLH(TGis_OLH* value) { setHolder(FindOwner<TGis_OLH>(), value); }

// Without an owner the codes read "0" here and in GetMAJ_KOD, while names and addresses read as
// empty text.
std::string Tgis_KatastralElement::GetVlastnik() {
  Tgis_Majitel* owner = GetMajitel();
  return owner ? owner->GetCislo() : "0";
}
int32_t Tgis_KatastralElement::GetMAJ_DRUH() {
  Tgis_Majitel* owner = GetMajitel();
  return owner ? owner->GetMAJ_DRUH() : 0;
}
std::string Tgis_KatastralElement::GetMAJ_KOD() {
  Tgis_Majitel* owner = GetMajitel();
  return owner ? owner->GetMAJ_KOD() : "0";
}
std::string Tgis_KatastralElement::GetMAJ_Name() {
  Tgis_Majitel* owner = GetMajitel();
  return owner ? owner->GetFullName() : "";
}
std::string Tgis_KatastralElement::GetMAJ_Adresa() {
  Tgis_Majitel* owner = GetMajitel();
  return owner ? owner->FAdresa : "";
}
std::string Tgis_KatastralElement::GetOLH_ID() {
  TGis_OLH* olh = GetOLH();
  return olh ? olh->FOLH_ID : "";
}
std::string Tgis_KatastralElement::GetOLH_PR_TIT() {
  TGis_OLH* olh = GetOLH();
  return olh ? olh->FOLH_PR_TIT : "";
}
std::string Tgis_KatastralElement::GetOLH_Name() {
  TGis_OLH* olh = GetOLH();
  return olh ? olh->GetFullName() : "";
}
std::string Tgis_KatastralElement::GetOLH_Adresa() {
  TGis_OLH* olh = GetOLH();
  return olh ? olh->FAdresa : "";
}

// --- the parcel list of an area and its index ---------------------------------------

namespace parcel_index {

// The number goes into the upper 32 bits and the subdivision into the lower: (12, 3) gives 12 *
// 2^32 + 3 = 51539607555. The inner casts to uint32_t keep a negative subdivision from being
// sign-extended over the number's half.
uint64_t key2(int32_t parcis, int32_t parpod) {
  return (uint64_t(uint32_t(parcis)) << 32) | uint32_t(parpod);
}

struct Key3 {
  uint64_t number;
  int32_t former;
  bool operator==(const Key3&) const = default;
};
// The product is taken first and the former area is then mixed into its low 32 bits. The
// multiplication may wrap, which is well defined for unsigned values, and equal keys still hash
// alike as the map requires.
struct Key3Hash {
  size_t operator()(const Key3& k) const {
    return std::hash<uint64_t>()(k.number * 0x9E3779B97F4A7C15ull ^ uint32_t(k.former));
  }
};

using Positions = std::vector<uint32_t>; // ascending list positions

// Keeps the list ascending and free of duplicates: 5 put into {2, 7} gives {2, 5, 7}, and putting
// 7 in again changes nothing. FindParcela relies on the order when it takes the front, and on the
// second rule when a parcel was queued twice.
void insertPosition(Positions& list, uint32_t position) {
  auto at = std::lower_bound(list.begin(), list.end(), position);
  if (at == list.end() || *at != position) list.insert(at, position);
}

// A position that is not there is ignored, so removing under a key where the parcel was never
// entered leaves other parcels' entries alone. The list may end up empty and stays in its map.
void erasePosition(Positions& list, uint32_t position) {
  auto at = std::lower_bound(list.begin(), list.end(), position);
  if (at != list.end() && *at == position) list.erase(at);
}

} // namespace parcel_index

// Positions of the parcels by (number, subdivision) and by (number,
// subdivision, former area), ascending, so that the first position is the
// parcel a walk in list order meets first. Appended parcels are taken in at
// the next search; any other change of the list rebuilds it then; a listed
// parcel that changes its key is taken out and put back under its new key.
struct Tgis_KParcely::Index {
  // Serves searches that accept any former area; by3 serves those that name one. Both always get
  // the same positions, so add and remove must touch the two together.
  std::unordered_map<uint64_t, parcel_index::Positions> by2;
  std::unordered_map<parcel_index::Key3, parcel_index::Positions, parcel_index::Key3Hash> by3;
  // Where each indexed parcel stands in the list. A parcel missing here has not been indexed yet,
  // and a key change needs no work for it.
  std::unordered_map<const TElement*, uint32_t> position;
  // Parcels already taken out under their old key and waiting for the next search to enter them
  // under the new one. A parcel can be in here more than once.
  std::vector<Tgis_Parcela*> changed;
  // How many list entries from the start have been examined, children that are not parcels
  // included, so it compares directly with the list's Count().
  int count = 0;
  // The entry that stood at count - 1 after the last search. If another element stands there now,
  // the list was changed behind the index.
  TElement* last = nullptr;
  bool valid = false;

  // Leaves the index marked invalid as well; FindParcela sets valid again once it has cleared it
  // for a rebuild.
  void clear() {
    by2.clear();
    by3.clear();
    position.clear();
    changed.clear();
    count = 0;
    last = nullptr;
    valid = false;
  }
  // Reads the key from the parcel as it is now, so for a changed parcel it may run only after the
  // new values are set.
  void add(Tgis_Parcela* parcel, uint32_t at) {
    uint64_t k = parcel_index::key2(parcel->GetCislo(), parcel->GetPARPOD());
    parcel_index::insertPosition(by2[k], at);
    parcel_index::insertPosition(by3[parcel_index::Key3{k, parcel->GetKATUZE_KOD_PUV()}], at);
  }
  // Also reads the current key, so it must run before the parcel's number, subdivision or former
  // area is overwritten. It uses find rather than operator[] so that a key without parcels does
  // not gain an empty entry.
  void remove(Tgis_Parcela* parcel, uint32_t at) {
    uint64_t k = parcel_index::key2(parcel->GetCislo(), parcel->GetPARPOD());
    if (auto it = by2.find(k); it != by2.end()) parcel_index::erasePosition(it->second, at);
    if (auto it = by3.find(parcel_index::Key3{k, parcel->GetKATUZE_KOD_PUV()}); it != by3.end())
      parcel_index::erasePosition(it->second, at);
  }
};

KUV_IMPLEMENT_CLASS(Tgis_KParcely, TAreaCollection, "gis_Parcel") {}

// The index is created with the list, which is why the overrides below use FIndex without a null
// check.
Tgis_KParcely::Tgis_KParcely() : FIndex(std::make_unique<Index>()) {}
// Defined here because unique_ptr needs the complete Index type to destroy it, and that type is
// only complete in this file.
Tgis_KParcely::~Tgis_KParcely() = default;

// Brings the index up to date first, then looks the key up. A negative former area means any
// former area. The result is the first matching parcel in list order, or null; the search itself
// does not walk the list unless the index has to be rebuilt.
Tgis_Parcela* Tgis_KParcely::FindParcela(int32_t aParcis, int32_t aParpod,
                                         int32_t aKATUZE_KOD_PUV) {
  Index& index = *FIndex;
  const int n = Count();
  // The list may have changed in ways that no override saw (children
  // exchanged directly): its last indexed entry must still be in place.
  if (index.valid && (index.count > n || (index.count > 0 && At(index.count - 1) != index.last)))
    index.valid = false;
  if (!index.valid) {
    // With count back at 0, the loop that normally takes in appended entries now runs over the
    // whole list, so a rebuild needs no code of its own.
    index.clear();
    index.valid = true;
  }
  // By now the new values are set, so add enters each parcel under its new key at its old
  // position. A parcel no longer in the position map is passed over; one queued twice is entered
  // once, because insertPosition drops duplicates.
  for (Tgis_Parcela* parcel : index.changed)
    if (auto it = index.position.find(parcel); it != index.position.end())
      index.add(parcel, it->second);
  index.changed.clear();
  // Only entries past the examined ones are read: with count 100 and 103 entries now, positions
  // 100 to 102. Children that are not parcels are skipped but still take up a position.
  for (int i = index.count; i < n; ++i)
    if (auto* parcel = As<Tgis_Parcela>(At(i))) {
      index.position[parcel] = uint32_t(i);
      index.add(parcel, uint32_t(i));
    }
  index.count = n;
  // Remembered for the check at the start of the next search.
  index.last = n > 0 ? At(n - 1) : nullptr;

  const parcel_index::Positions* found = nullptr;
  uint64_t k = parcel_index::key2(aParcis, aParpod);
  // Zero is a former area like any other; only a negative value widens the search to all of them.
  if (aKATUZE_KOD_PUV < 0) {
    if (auto it = index.by2.find(k); it != index.by2.end()) found = &it->second;
  } else if (auto it = index.by3.find(parcel_index::Key3{k, aKATUZE_KOD_PUV});
             it != index.by3.end()) {
    found = &it->second;
  }
  // An empty list is possible: its last parcel may have moved to another key.
  if (!found || found->empty()) return nullptr;
  // The positions are ascending, so the front is the parcel that a walk from the start of the list
  // would meet first.
  return As<Tgis_Parcela>(At(int(found->front())));
}

// Called by a parcel just before one of its key fields changes. Nothing is needed when the index
// is invalid, as the rebuild reads the new key, nor when the parcel was appended after the last
// search, as it will be read then with whatever key it has.
void Tgis_KParcely::ParcelKeyChanging(Tgis_Parcela* parcel) {
  Index& index = *FIndex;
  if (!index.valid) return;
  auto it = index.position.find(parcel);
  if (it == index.position.end()) return;
  index.remove(parcel, it->second);
  // If number and subdivision change one after the other, the parcel is queued twice. The second
  // removal finds nothing under the in-between key, and the next search enters the parcel once,
  // under the final key.
  index.changed.push_back(parcel);
}

// Does not invalidate the index, unlike the overrides below: an appended element leaves the
// earlier positions as they are, and FindParcela takes in the tail. Filling a list while searching
// it therefore does not rebuild the index for each parcel.
void Tgis_KParcely::AddElement(TElement* element) { TAreaCollection::AddElement(element); }
// An insertion shifts the positions behind it, so the stored ones no longer hold. The rebuild
// waits for the next search, so a run of such changes costs only one.
void Tgis_KParcely::InsertElement(int index, TElement* element) {
  FIndex->valid = false;
  TAreaCollection::InsertElement(index, element);
}
// Removal moves the later entries forward. The index is marked before the base class acts, so it
// already counts as invalid while the list is changing.
void Tgis_KParcely::RemoveElement(TElement* element) {
  FIndex->valid = false;
  TAreaCollection::RemoveElement(element);
}
void Tgis_KParcely::RemoveElementIndex(int index) {
  FIndex->valid = false;
  TAreaCollection::RemoveElementIndex(index);
}
// The list keeps its length here, but the replaced position may belong to another key now.
void Tgis_KParcely::Put(int index, TElement* element) {
  FIndex->valid = false;
  TAreaCollection::Put(index, element);
}
void Tgis_KParcely::FreeElement(TElement* element) {
  FIndex->valid = false;
  TAreaCollection::FreeElement(element);
}
void Tgis_KParcely::FreeElementIndex(int index) {
  FIndex->valid = false;
  TAreaCollection::FreeElementIndex(index);
}
void Tgis_KParcely::FreeAll() {
  FIndex->valid = false;
  TAreaCollection::FreeAll();
}

KUV_IMPLEMENT_CLASS(Tgis_SkupinyParcel, TAreaCollection, "gis_Parcel") {}
KUV_IMPLEMENT_CLASS(Tgis_Parcely, TAreaCollection, "gis_Parcel") {}
KUV_IMPLEMENT_CLASS(Tgis_ParCasti, TAreaCollection, "gis_Parcel") {}

// --- cadastral area -----------------------------------------------------------------

KUV_IMPLEMENT_CLASS(Tgis_Katastr, Tgis_KatastralElement, "gis_Parcel") {
  using T = Tgis_Katastr;
  b.Integer<&T::GetKU_KOD, &T::SetKU_KOD>("KU_KOD").Stored(false);
  // The same value is published under two names, Cislo_ and KU_KOD_; only this one lacks the
  // Stored(false) mark.
  b.Integer<&T::GetCislo_, &T::SetCislo_>("Cislo_");
  b.Integer<&T::GetCislo_, &T::SetCislo_>("KU_KOD_").Stored(false);
  // Write-only and used as a command: assigning either true or false swaps the two numbers.
  b.Boolean<nullptr, &T::SetSwapCislo>("SwapCislo").Stored(false);
  b.FieldString<&T::FNazev>("Nazev");
  b.FieldInteger<&T::FORP>("ORP");
  b.FieldString<&T::FORP_Nazev>("ORP_Nazev");
  b.FieldString<&T::FKraj>("Kraj");
  b.FieldString<&T::FKraj_Nazev>("Kraj_Nazev");
  b.FieldString<&T::FPoznamka>("Poznamka");
  b.Object<Tgis_SkupinyParcel, &T::GetSkupinyParcel, &T::SetSkupinyParcel>("SkupinyParcel")
      .Stored(false);
  // Write-only: assigning a group adds it to the area's group list instead of replacing anything.
  // NextParcela works the same way for parcels.
  b.Object<Tgis_SkupinaParcel, nullptr, &T::SetNextSkupinaParcel>("NextSkupinaParcel")
      .Stored(false);
  b.Object<Tgis_KParcely, &T::GetParcely, &T::SetParcely>("Parcely").Stored(false);
  b.Object<Tgis_Parcela, nullptr, &T::SetNextParcela>("NextParcela").Stored(false);
}

namespace {

// The child list of class L kept in field, looked up among the children
// when the field is empty.
template <class L> L* childList(TEntity* entity, TElementRef<L>& field) {
  L* list = field.Get();
  // The remembered list counts only while it is still a child of this entity; otherwise the
  // children are searched again.
  if (list && list->IsMyOwner(entity)) return list;
  list = entity->FindElement<L>();
  // Stores the result even when it is null, so a reference to a list that has left the entity does
  // not linger.
  field = list;
  return list;
}

// Replaces the child list: the old one is freed, the new one added.
template <class L> void replaceList(TEntity* entity, TElementRef<L>& field, L* value) {
  L* old = childList(entity, field);
  // Needed before the free below: setting the list that is already in place would otherwise free
  // it and then add it again.
  if (old == value) return;
  if (old) entity->FreeElement(old);
  if (value) entity->AddElement(value);
  field = value;
}

// Adds element to the child list, made on first use, growing its rectangle.
template <class L> void addToList(TEntity* entity, TElementRef<L>& field, TElement* element) {
  // Null is ignored. The published adapters depend on this, because they pass null on when the
  // assigned element is of another class.
  if (!element) return;
  L* list = childList(entity, field);
  if (!list) {
    list = new L;
    entity->AddElement(list);
    field = list;
  }
  list->AddAndUpdateRect(element);
}

} // namespace

Tgis_KParcely* Tgis_Katastr::GetParcely() { return childList(this, FParcely); }
void Tgis_Katastr::SetParcely(Tgis_KParcely* value) { replaceList(this, FParcely, value); }
// Adds without looking for a parcel of the same number; CreateParcelaCislo makes that search
// first.
void Tgis_Katastr::SetNextParcela(Tgis_Parcela* value) { addToList(this, FParcely, value); }
Tgis_SkupinyParcel* Tgis_Katastr::GetSkupinyParcel() { return childList(this, FSkupiny); }
void Tgis_Katastr::SetSkupinyParcel(Tgis_SkupinyParcel* value) {
  replaceList(this, FSkupiny, value);
}
void Tgis_Katastr::SetNextSkupinaParcel(Tgis_SkupinaParcel* value) {
  addToList(this, FSkupiny, value);
}
// A list that was never made and an empty one count alike, and asking does not create the list.
bool Tgis_Katastr::GetNoParcela() {
  Tgis_KParcely* list = GetParcely();
  return !list || list->Count() == 0;
}
bool Tgis_Katastr::GetNoSkupinaParcel() {
  Tgis_SkupinyParcel* list = GetSkupinyParcel();
  return !list || list->Count() == 0;
}

// The argument is ignored; each write exchanges the two numbers, so 10 and 20 become 20 and 10 and
// a second write restores them. FCislo is set through SetCislo so that KeyChanging still runs.
void Tgis_Katastr::SetSwapCislo(bool) {
  int32_t other = FCislo_;
  FCislo_ = FCislo;
  SetCislo(other);
}

Tgis_Parcela* Tgis_Katastr::GetParcelaCislo(int32_t aParcis, int32_t aParpod,
                                            int32_t aKATUZE_KOD_PUV) {
  Tgis_KParcely* list = GetParcely();
  return list ? list->FindParcela(aParcis, aParpod, aKATUZE_KOD_PUV) : nullptr;
}

// Finds or makes. A parcel found is returned as it is and aSKP is ignored for it; the group
// matters only for a new parcel.
Tgis_Parcela* Tgis_Katastr::CreateParcelaCislo(int32_t aParcis, int32_t aParpod,
                                               int32_t aKATUZE_KOD_PUV, Tgis_SkupinaParcel* aSKP) {
  if (Tgis_Parcela* found = GetParcelaCislo(aParcis, aParpod, aKATUZE_KOD_PUV)) return found;
  auto* parcel = new Tgis_Parcela;
  // The key is set before the parcel joins the list, so the index meets it for the first time with
  // its final key and no entry has to be moved.
  parcel->SetCislo(aParcis);
  parcel->SetPARPOD(aParpod);
  // A negative value is only the search's sign for any former area and is not stored. Asking for
  // (12, 3, -1) without a match makes a parcel with former area 0, which the same question finds
  // next time.
  parcel->SetKATUZE_KOD_PUV(aKATUZE_KOD_PUV < 0 ? 0 : aKATUZE_KOD_PUV);
  SetNextParcela(parcel);
  // A group of another area is silently passed over: the parcel is still made and returned, but
  // without a group.
  if (aSKP && aSKP->GetKatastr() == this) parcel->SetSkupinaParcel(aSKP);
  return parcel;
}

// A plain walk over the list, which has no index; the first group with the number wins.
Tgis_SkupinaParcel* Tgis_Katastr::GetSkupinaParcelCislo(int32_t aCislo) {
  Tgis_SkupinyParcel* list = GetSkupinyParcel();
  if (!list) return nullptr;
  for (int i = 0; i < list->Count(); ++i)
    if (auto* group = As<Tgis_SkupinaParcel>(list->At(i)); group && group->GetCislo() == aCislo)
      return group;
  return nullptr;
}

Tgis_SkupinaParcel* Tgis_Katastr::CreateSkupinaParcelCislo(int32_t aCislo) {
  if (Tgis_SkupinaParcel* found = GetSkupinaParcelCislo(aCislo)) return found;
  auto* group = new Tgis_SkupinaParcel;
  group->SetCislo(aCislo);
  SetNextSkupinaParcel(group);
  return group;
}

Tgis_SkupinaParcel* Tgis_Katastr::GetSkupinaParcelComment(const std::string& aComment) {
  // Empty text and "0" both stand for the group numbered 0, so that group is looked up by number
  // and never by its comment.
  if (aComment.empty() || aComment == "0") return GetSkupinaParcelCislo(0);
  Tgis_SkupinyParcel* list = GetSkupinyParcel();
  if (!list) return nullptr;
  for (int i = 0; i < list->Count(); ++i)
    if (auto* group = As<Tgis_SkupinaParcel>(list->At(i));
        group && !group->FComment.empty() && LocaleSameText(group->FComment, aComment))
      return group;
  return nullptr;
}

// Follows the same rule as GetSkupinaParcelComment for empty text and "0", so that the group made
// here is the one found there later.
Tgis_SkupinaParcel* Tgis_Katastr::CreateSkupinaParcelComment(const std::string& aComment) {
  if (aComment.empty() || aComment == "0") return CreateSkupinaParcelCislo(0);
  if (Tgis_SkupinaParcel* found = GetSkupinaParcelComment(aComment)) return found;
  auto* group = new Tgis_SkupinaParcel;
  SetNextSkupinaParcel(group);
  // The group has already been added, so the count includes it and the number is at least 1, which
  // keeps 0 for the group without a comment. With one group in the list, the new one gets number
  // 2. The list cannot be null here, since adding the group created it.
  group->SetCislo(GetSkupinyParcel()->Count());
  group->FComment = aComment;
  return group;
}

// --- base of group, parcel and part -------------------------------------------------

KUV_IMPLEMENT_CLASS(Tgis_ParcelaElement, Tgis_KatastralElement, "gis_Parcel") {
  using T = Tgis_ParcelaElement;
  b.Float<&T::GetPlocha, nullptr>("Plocha").Stored(false);
  b.Float<&T::GetPlocha_ha, nullptr>("Plocha_ha").Stored(false);
  b.Float<&T::GetVymera, &T::SetVymera>("Vymera");
  b.Float<nullptr, &T::SetAddVymera>("AddVymera").Stored(false);
  b.Integer<&T::GetKU_KOD, nullptr>("KU_KOD").Stored(false);
  b.Integer<&T::GetKU_KOD_, nullptr>("KU_KOD_").Stored(false);
  b.String<&T::GetKU_Nazev, nullptr>("KU_Nazev").Stored(false);
  b.String<&T::GetKraj, nullptr>("Kraj").Stored(false);
  b.String<&T::GetKraj_Nazev, nullptr>("Kraj_Nazev").Stored(false);
  b.String<&T::GetORP_Nazev, nullptr>("ORP_Nazev").Stored(false);
  b.String<&T::GetKU_Poznamka, nullptr>("KU_Poznamka").Stored(false);
  b.Integer<&T::GetORP, nullptr>("ORP").Stored(false);
  b.FieldInteger<&T::FKATPAR_KOD>("KATPAR_KOD");
  b.FieldInteger<&T::FKVAL_P>("KVAL_P", TOrdType::otUByte);
  b.FieldString<&T::FTEL_ID>("TEL_ID");
  b.Integer<&T::GetSKUPAR_CIS, &T::SetSKUPAR_CIS>("SKUPAR_CIS").Stored(false);
  b.String<&T::GetSKUPAR_Comment, &T::SetSKUPAR_Comment>("SKUPAR_Comment").Stored(false);
  b.Object<Tgis_KatastralElement, &T::GetKatastr, &T::SetKatastrRef>("Katastr").Stored(false);
  b.Boolean<&T::GetMultiparcela, nullptr>("Multiparcela").Stored(false);
  b.Float<&T::GetMultiVymera, nullptr>("MultiVymera").Stored(false);
  b.Object<Tgis_Majitel, &T::GetKUMajitel, nullptr>("KUMajitel").Stored(false);
  b.Boolean<&T::GetIsKUMajitel, nullptr>("IsKUMajitel").Stored(false);
  b.Object<TGis_OLH, &T::GetKUOLH, nullptr>("KUOLH").Stored(false);
  b.Boolean<&T::GetIsKUOLH, nullptr>("IsKUOLH").Stored(false);
}

// Measured from the geometry, in contrast to Vymera, which is a value that can be set. A geometry
// that is not an area gives 0.
double Tgis_ParcelaElement::GetPlocha() {
  auto* area = As<TAreaElement>(GetGeometry());
  return area ? area->GetArea() : 0;
}

// -1 tells an element outside any cadastral area from one whose area has the number 0. GetKU_KOD_
// does the same, while GetORP gives 0 and the texts are empty.
int32_t Tgis_ParcelaElement::GetKU_KOD() {
  Tgis_Katastr* area = GetKatastr();
  return area ? area->GetCislo() : -1;
}
int32_t Tgis_ParcelaElement::GetKU_KOD_() {
  Tgis_Katastr* area = GetKatastr();
  return area ? area->FCislo_ : -1;
}
std::string Tgis_ParcelaElement::GetKU_Nazev() {
  Tgis_Katastr* area = GetKatastr();
  return area ? area->FNazev : "";
}
std::string Tgis_ParcelaElement::GetKraj() {
  Tgis_Katastr* area = GetKatastr();
  return area ? area->FKraj : "";
}
std::string Tgis_ParcelaElement::GetKraj_Nazev() {
  Tgis_Katastr* area = GetKatastr();
  return area ? area->FKraj_Nazev : "";
}
std::string Tgis_ParcelaElement::GetORP_Nazev() {
  Tgis_Katastr* area = GetKatastr();
  return area ? area->FORP_Nazev : "";
}
std::string Tgis_ParcelaElement::GetKU_Poznamka() {
  Tgis_Katastr* area = GetKatastr();
  return area ? area->FPoznamka : "";
}
int32_t Tgis_ParcelaElement::GetORP() {
  Tgis_Katastr* area = GetKatastr();
  return area ? area->FORP : 0;
}
// The holder set on the cadastral area itself, whatever the parcel or its parts say.
Tgis_Majitel* Tgis_ParcelaElement::GetKUMajitel() {
  Tgis_Katastr* area = GetKatastr();
  return area ? area->GetMajitel() : nullptr;
}
TGis_OLH* Tgis_ParcelaElement::GetKUOLH() {
  Tgis_Katastr* area = GetKatastr();
  return area ? area->GetOLH() : nullptr;
}

// --- owner and forest manager of groups and parcels ---------------------------------

namespace {

// These small functions map a holder class to its accessors, so that the rules for owner and
// forest manager are written once as templates below and cannot drift apart.
template <class H> H* holderOf(Tgis_KatastralElement* e);
template <> Tgis_Majitel* holderOf(Tgis_KatastralElement* e) { return e->GetMajitel(); }
template <> TGis_OLH* holderOf(Tgis_KatastralElement* e) { return e->GetOLH(); }
void putHolder(Tgis_KatastralElement* e, Tgis_Majitel* value) { e->SetMajitel(value); }
void putHolder(Tgis_KatastralElement* e, TGis_OLH* value) { e->SetOLH(value); }
template <class H> bool sameHolder(Tgis_KatastralElement* e);
template <> bool sameHolder<Tgis_Majitel>(Tgis_KatastralElement* e) { return e->GetSameMajitel(); }
template <> bool sameHolder<TGis_OLH>(Tgis_KatastralElement* e) { return e->GetSameOLH(); }

// Null both when there is no area and when the area has no holder; callers then turn to the parts.
template <class H> H* areaHolder(Tgis_ParcelaElement* e) {
  Tgis_Katastr* area = e->GetKatastr();
  return area ? holderOf<H>(area) : nullptr;
}

// The parts of a parcel in child order.
template <class F> void forEachPart(Tgis_Parcela* parcel, F&& f) {
  // Children that are not parts are passed over. The callback must not take parts out of this
  // parcel, or the loop would skip the one that moves up.
  for (int i = 0; i < parcel->Count(); ++i)
    if (auto* part = As<Tgis_ParcelaCast>(parcel->At(i))) f(part);
}

template <class H> H* parcelHolder(Tgis_Parcela* parcel) {
  // Only the first part is asked. If it has no holder the answer is null even when a later part
  // has one; parcelSame tells whether the parts agree.
  for (int i = 0; i < parcel->Count(); ++i)
    if (auto* part = As<Tgis_ParcelaCast>(parcel->At(i))) return holderOf<H>(part);
  return nullptr;
}

// Parts compared with the first part that has one; a later part without one
// or with another differs.
template <class H> bool parcelSame(Tgis_Parcela* parcel) {
  H* first = nullptr;
  bool same = true;
  forEachPart(parcel, [&](Tgis_ParcelaCast* part) {
    H* h = holderOf<H>(part);
    // Parts without a holder are overlooked only until one is found: holders (none, A, A) count as
    // the same, (A, none) do not. A parcel without parts, or with no holder at all, counts as the
    // same.
    if (!first)
      first = h;
    else if (h != first)
      same = false;
  });
  return same;
}

// The area's holder takes precedence over anything set on the parts. Without one, the first part
// speaks for the whole group.
template <class H> H* groupHolder(Tgis_SkupinaParcel* group) {
  if (H* h = areaHolder<H>(group)) return h;
  Tgis_ParcelaCast* first = group->GetFirstParCast();
  return first ? holderOf<H>(first) : nullptr;
}

// A group keeps no holder of its own: the value goes to its parcels, which hand it to their parts,
// and to the parts listed directly. If the area has a holder, groupHolder goes on answering with
// that one.
template <class H> void groupPut(Tgis_SkupinaParcel* group, H* value) {
  if (Tgis_Parcely* parcels = group->GetParcely())
    for (int i = 0; i < parcels->Count(); ++i)
      if (auto* parcel = As<Tgis_Parcela>(parcels->At(i))) putHolder(parcel, value);
  if (Tgis_ParCasti* parts = group->GetParCasti())
    for (int i = 0; i < parts->Count(); ++i)
      if (auto* part = As<Tgis_ParcelaCast>(parts->At(i))) putHolder(part, value);
}

// Each parcel must agree within itself and also with the group's holder, since two parcels can
// each be uniform and still differ from each other. The parts listed directly are compared one by
// one, and an empty group counts as the same.
template <class H> bool groupSame(Tgis_SkupinaParcel* group) {
  H* mine = holderOf<H>(group);
  if (Tgis_Parcely* parcels = group->GetParcely())
    for (int i = 0; i < parcels->Count(); ++i)
      if (auto* parcel = As<Tgis_Parcela>(parcels->At(i));
          parcel && (!sameHolder<H>(parcel) || holderOf<H>(parcel) != mine))
        return false;
  if (Tgis_ParCasti* parts = group->GetParCasti())
    for (int i = 0; i < parts->Count(); ++i)
      if (auto* part = As<Tgis_ParcelaCast>(parts->At(i)); part && holderOf<H>(part) != mine)
        return false;
  return true;
}

// Text that is not a whole number reads as 0 instead of failing, so the name setters below accept
// any input.
int32_t intOrZero(const std::string& text) {
  int32_t value = 0;
  return TryStrToInt32Text(TrimSpaces(text), value) ? value : 0;
}

// Owner links of a group: an element added unless it is in already.
template <class L> void addLink(TEntity* group, TElementRef<L>& field, TElement* element) {
  if (!element) return;
  L* list = childList(group, field);
  if (!list) {
    list = new L;
    group->AddElement(list);
    field = list;
  }
  // Setting the same link again does nothing. Unlike addToList this does not update the list's
  // rectangle.
  if (list->IndexOf(element) < 0) list->AddElement(element);
}

template <class L> bool emptyList(L* list) { return !list || list->Count() == 0; }

} // namespace

// --- parcel group -------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(Tgis_SkupinaParcel, Tgis_ParcelaElement, "gis_Parcel") {
  using T = Tgis_SkupinaParcel;
  b.Object<Tgis_Parcely, &T::GetParcely, &T::SetParcely>("Parcely").Stored(false);
  // Write-only: assigning a parcel adds it to the group. The property is typed with the common
  // base class, and the adapter at the end of the file narrows it.
  b.Object<Tgis_ParcelaElement, nullptr, &T::SetNextParcelaRef>("NextParcela").Stored(false);
  b.Object<Tgis_ParCasti, &T::GetParCasti, &T::SetParCasti>("ParCasti").Stored(false);
  b.Object<Tgis_ParcelaElement, nullptr, &T::SetNextParCastRef>("NextParCast").Stored(false);
  b.Object<TForest_ParcelConnectionEntity, &T::GetPorosty, &T::SetPorosty>("Porosty").Stored(false);
  b.Object<TForest_ParcelDetailConnectionEntity, &T::GetSkupiny, &T::SetSkupiny>("Skupiny").Stored(
      false);
  b.Object<TElement, nullptr, &T::SetNextPorost>("NextPorost").Stored(false);
  b.Object<TElement, nullptr, &T::SetNextSkupina>("NextSkupina").Stored(false);
  b.Boolean<nullptr, &T::SetDisconnect>("Disconnect").Stored(false);
  b.Boolean<&T::GetForestConnected, nullptr>("ForestConnected").Stored(false);
  b.FieldString<&T::FComment>("Comment");
  b.Boolean<&T::GetNoParcela, nullptr>("NoParcela").Stored(false);
  b.Boolean<&T::GetNoParcast, nullptr>("NoParcast").Stored(false);
  b.Boolean<&T::GetNoPorosty, nullptr>("NoPorosty").Stored(false);
  b.Boolean<&T::GetNoSkupiny, nullptr>("NoSkupiny").Stored(false);
  b.Integer<&T::GetLV, nullptr>("LV").Stored(false);
  b.Integer<&T::GetLVc, nullptr>("LVc").Stored(false);
}

Tgis_Majitel* Tgis_SkupinaParcel::GetMajitel() { return groupHolder<Tgis_Majitel>(this); }
void Tgis_SkupinaParcel::SetMajitel(Tgis_Majitel* value) { groupPut(this, value); }
bool Tgis_SkupinaParcel::GetSameMajitel() { return groupSame<Tgis_Majitel>(this); }
TGis_OLH* Tgis_SkupinaParcel::GetOLH() { return groupHolder<TGis_OLH>(this); }
void Tgis_SkupinaParcel::SetOLH(TGis_OLH* value) { groupPut(this, value); }
bool Tgis_SkupinaParcel::GetSameOLH() { return groupSame<TGis_OLH>(this); }

// Goes up in two steps, from the group to the area's list of groups and from that list to the
// area, because the group is not a direct child of the area.
Tgis_Katastr* Tgis_SkupinaParcel::GetKatastr() {
  TEntity* list = FindOwnerClass(&Tgis_SkupinyParcel::StaticClass());
  return list ? list->FindOwner<Tgis_Katastr>() : nullptr;
}

Tgis_Parcely* Tgis_SkupinaParcel::GetParcely() { return childList(this, FParcely); }
void Tgis_SkupinaParcel::SetParcely(Tgis_Parcely* value) { replaceList(this, FParcely, value); }
void Tgis_SkupinaParcel::SetNextParcela(Tgis_Parcela* value) { addToList(this, FParcely, value); }
Tgis_ParCasti* Tgis_SkupinaParcel::GetParCasti() { return childList(this, FParCasti); }
void Tgis_SkupinaParcel::SetParCasti(Tgis_ParCasti* value) { replaceList(this, FParCasti, value); }
void Tgis_SkupinaParcel::SetNextParCast(Tgis_ParcelaCast* value) {
  addToList(this, FParCasti, value);
}
TForest_ParcelConnectionEntity* Tgis_SkupinaParcel::GetPorosty() {
  return childList(this, FPorosty);
}
void Tgis_SkupinaParcel::SetPorosty(TForest_ParcelConnectionEntity* value) {
  replaceList(this, FPorosty, value);
}
TForest_ParcelDetailConnectionEntity* Tgis_SkupinaParcel::GetSkupiny() {
  return childList(this, FSkupiny);
}
void Tgis_SkupinaParcel::SetSkupiny(TForest_ParcelDetailConnectionEntity* value) {
  replaceList(this, FSkupiny, value);
}
void Tgis_SkupinaParcel::SetNextPorost(TElement* value) { addLink(this, FPorosty, value); }
void Tgis_SkupinaParcel::SetNextSkupina(TElement* value) { addLink(this, FSkupiny, value); }

// Only true acts; false is ignored and connects nothing.
void Tgis_SkupinaParcel::SetDisconnect(bool value) {
  if (!value) return;
  if (auto* links = GetPorosty()) FreeElement(links);
  if (auto* links = GetSkupiny()) FreeElement(links);
  // Both fields are cleared after the lists are freed. The next SetNextPorost or SetNextSkupina
  // makes a new list.
  FPorosty = nullptr;
  FSkupiny = nullptr;
}

bool Tgis_SkupinaParcel::GetForestConnected() { return !GetNoPorosty() || !GetNoSkupiny(); }
bool Tgis_SkupinaParcel::GetNoParcela() { return emptyList(GetParcely()); }
bool Tgis_SkupinaParcel::GetNoParcast() { return emptyList(GetParCasti()); }
bool Tgis_SkupinaParcel::GetNoPorosty() { return emptyList(GetPorosty()); }
bool Tgis_SkupinaParcel::GetNoSkupiny() { return emptyList(GetSkupiny()); }

// Read through the first part, which takes it from its parcel, whereas GetLVc reads a field of the
// part itself. Both give 0 for a group without parts.
int32_t Tgis_SkupinaParcel::GetLV() {
  Tgis_ParcelaCast* first = GetFirstParCast();
  return first ? first->GetLV() : 0;
}
int32_t Tgis_SkupinaParcel::GetLVc() {
  Tgis_ParcelaCast* first = GetFirstParCast();
  return first ? first->FLVC : 0;
}

// Parts listed directly in the group come before those of its parcels. Among the parcels only the
// first is looked into, so a group whose first parcel has no parts gives null.
Tgis_ParcelaCast* Tgis_SkupinaParcel::GetFirstParCast() {
  if (Tgis_ParCasti* parts = GetParCasti(); parts && parts->Count() > 0)
    return As<Tgis_ParcelaCast>(parts->At(0));
  if (Tgis_Parcely* parcels = GetParcely(); parcels && parcels->Count() > 0)
    if (auto* parcel = As<Tgis_Parcela>(parcels->At(0)))
      for (int i = 0; i < parcel->Count(); ++i)
        if (auto* part = As<Tgis_ParcelaCast>(parcel->At(i))) return part;
  return nullptr;
}

// Here the former area must match exactly, even a negative one; there is no value for any area as
// in the cadastral area's search. The group's list has no index, so this walks it.
Tgis_Parcela* Tgis_SkupinaParcel::GetParcelaCislo(int32_t aParcis, int32_t aParpod,
                                                  int32_t aKATUZE_KOD_PUV) {
  Tgis_Parcely* list = GetParcely();
  if (!list) return nullptr;
  for (int i = 0; i < list->Count(); ++i)
    if (auto* parcel = As<Tgis_Parcela>(list->At(i));
        parcel && parcel->GetCislo() == aParcis && parcel->GetPARPOD() == aParpod &&
        parcel->GetKATUZE_KOD_PUV() == aKATUZE_KOD_PUV)
      return parcel;
  return nullptr;
}

// The new parcel joins this group's list only. Its GetKatastr stays null until it is also put into
// an area's parcel list, for example with SetKatastr.
Tgis_Parcela* Tgis_SkupinaParcel::CreateParcelaCislo(int32_t aParcis, int32_t aParpod,
                                                     int32_t aKATUZE_KOD_PUV) {
  if (Tgis_Parcela* found = GetParcelaCislo(aParcis, aParpod, aKATUZE_KOD_PUV)) return found;
  auto* parcel = new Tgis_Parcela;
  parcel->SetCislo(aParcis);
  parcel->SetPARPOD(aParpod);
  parcel->SetKATUZE_KOD_PUV(aKATUZE_KOD_PUV);
  SetNextParcela(parcel);
  return parcel;
}

// This and the three methods below do nothing when the list was never made.
void Tgis_SkupinaParcel::RemovePorost(TElement* aValue) {
  if (auto* list = GetPorosty()) list->RemoveElement(aValue);
}
void Tgis_SkupinaParcel::RemoveSkupina(TElement* aValue) {
  if (auto* list = GetSkupiny()) list->RemoveElement(aValue);
}
void Tgis_SkupinaParcel::RemoveParcela(TElement* aValue) {
  if (auto* list = GetParcely()) list->RemoveElement(aValue);
}
void Tgis_SkupinaParcel::RemoveParCast(TElement* aValue) {
  if (auto* list = GetParCasti()) list->RemoveElement(aValue);
}

// --- parcel -------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(Tgis_Parcela, Tgis_ParcelaElement, "gis_Parcel") {
  using T = Tgis_Parcela;
  // The number again under a second name; the base class already publishes it as Cislo, so this
  // one is marked Stored(false).
  b.Integer<&T::GetCislo, &T::SetCislo>("PARCIS").Stored(false);
  b.Integer<&T::GetPARCISAbs, nullptr>("PARCISAbs").Stored(false);
  b.Integer<&T::GetPARPOD, &T::SetPARPOD>("PARPOD");
  b.Integer<&T::GetKATUZE_KOD_PUV, &T::SetKATUZE_KOD_PUV>("KATUZE_KOD_PUV");
  // Derived from the sign of the number and the PK flag; writing it changes both.
  b.Integer<&T::GetPAR_SKU_KN, &T::SetPAR_SKU_KN>("PAR_SKU_KN", TOrdType::otUByte).Stored(false);
  b.FieldInteger<&T::FLV>("LV");
  b.Object<Tgis_ParcelaElement, &T::GetSkupinaParcel, &T::SetSkupinaParcelRef>("SkupinaParcel")
      .Stored(false);
  b.FieldInteger<&T::FKultura>("Kultura");
  b.FieldBoolean<&T::FParZar>("ParZar");
  b.FieldBoolean<&T::FPUPFL>("PUPFL");
  b.String<&T::GetParZar_Text, &T::SetParZar_Text>("ParZar_Text").Stored(false);
  b.String<&T::GetPUPFL_Text, &T::SetPUPFL_Text>("PUPFL_Text").Stored(false);
  b.FieldBoolean<&T::FPK>("PK");
}

// The subdivision is shown only when above 0: 12 and 3 give "12/3", 12 and 0 give "12". A negative
// number keeps its sign.
std::string Tgis_Parcela::GetName() const {
  std::string name = std::to_string(FCislo);
  if (FPARPOD > 0) name += "/" + std::to_string(FPARPOD);
  return name;
}

// The reverse of GetName: "12/3" sets number 12 and subdivision 3, and "12" sets the subdivision
// to 0. Both go through the setters so that the indexes hear of the change.
void Tgis_Parcela::SetName(const std::string& name) {
  const size_t slash = name.find('/');
  SetPARPOD(slash == std::string::npos ? 0 : intOrZero(name.substr(slash + 1)));
  // Without a slash the position is npos, and substr then takes the whole text.
  SetCislo(intOrZero(name.substr(0, slash)));
}

// A parcel can be listed by several owners, and only the lists of class Tgis_KParcely keep an
// index. Any setter of a field that is part of the search key must call this before it writes the
// field.
void Tgis_Parcela::KeyChanging() {
  for (int i = 0; i < GetOwnersCount(); ++i)
    if (auto* list = As<Tgis_KParcely>(GetOwnerEntity(i))) list->ParcelKeyChanging(this);
}

void Tgis_Parcela::SetPARPOD(int32_t value) {
  if (value == FPARPOD) return;
  KeyChanging();
  FPARPOD = value;
}

// Part of the three-value key, so it follows the same order as the number: report first, then
// write.
void Tgis_Parcela::SetKATUZE_KOD_PUV(int32_t value) {
  if (value == FKATUZE_KOD_PUV) return;
  KeyChanging();
  FKATUZE_KOD_PUV = value;
}

Tgis_Majitel* Tgis_Parcela::GetMajitel() { return parcelHolder<Tgis_Majitel>(this); }
// The parcel stores no owner itself, so with no parts the value is lost; parts added later do not
// receive it.
void Tgis_Parcela::SetMajitel(Tgis_Majitel* value) {
  forEachPart(this, [&](Tgis_ParcelaCast* part) { part->SetMajitel(value); });
}
bool Tgis_Parcela::GetSameMajitel() { return parcelSame<Tgis_Majitel>(this); }
TGis_OLH* Tgis_Parcela::GetOLH() { return parcelHolder<TGis_OLH>(this); }
void Tgis_Parcela::SetOLH(TGis_OLH* value) {
  forEachPart(this, [&](Tgis_ParcelaCast* part) { part->SetOLH(value); });
}
bool Tgis_Parcela::GetSameOLH() { return parcelSame<TGis_OLH>(this); }

double Tgis_Parcela::GetPlocha() {
  double sum = 0;
  forEachPart(this, [&](Tgis_ParcelaCast* part) { sum += part->GetPlocha(); });
  return sum;
}

// The sum of the parts' own Vymera. The parcel's Vymera is a separate value, which the parts show
// as PAR_Vymera.
double Tgis_Parcela::GetMultiVymera() {
  double sum = 0;
  forEachPart(this, [&](Tgis_ParcelaCast* part) { sum += part->GetVymera(); });
  return sum;
}

Tgis_Katastr* Tgis_Parcela::GetKatastr() {
  TEntity* list = FindOwnerClass(&Tgis_KParcely::StaticClass());
  return list ? list->FindOwner<Tgis_Katastr>() : nullptr;
}

// Takes the parcel out of the old area's list before adding it to the new one. Null only removes
// it, and a parcel already in that area is not touched.
void Tgis_Parcela::SetKatastr(Tgis_Katastr* value) {
  Tgis_Katastr* old = GetKatastr();
  if (old == value) return;
  if (old)
    if (Tgis_KParcely* list = old->GetParcely()) list->RemoveElement(this);
  if (value) value->SetNextParcela(this);
}

int32_t Tgis_Parcela::GetSKUPAR_CIS() {
  Tgis_SkupinaParcel* group = GetSkupinaParcel();
  return group ? group->GetCislo() : -1;
}

std::string Tgis_Parcela::GetSKUPAR_Comment() {
  Tgis_SkupinaParcel* group = GetSkupinaParcel();
  return group ? group->FComment : "";
}

// Negative numbers give 1, others 2, and the PK flag adds 3: number -12 with PK set reads 4. Zero
// counts with the positive numbers.
uint8_t Tgis_Parcela::GetPAR_SKU_KN() const {
  if (FPK) return FCislo >= 0 ? 5 : 4;
  return FCislo >= 0 ? 2 : 1;
}

// The reverse of the getter: codes 1, 4 and 6 make the number negative. Writing 4 to parcel 12
// gives -12 with PK set, which reads as 4 again. The number goes through SetCislo because the
// change of sign changes the search key.
void Tgis_Parcela::SetPAR_SKU_KN(uint8_t value) {
  FPK = false;
  const int32_t magnitude = GetPARCISAbs();
  SetCislo(value == 1 || value == 4 || value == 6 ? -magnitude : magnitude);
  FPK = value > 2;
}

// A parcel can be in an area's list and a group's list at once. The two lists have classes of
// their own, Tgis_KParcely and Tgis_Parcely, and the class alone tells which owner leads to the
// group.
Tgis_SkupinaParcel* Tgis_Parcela::GetSkupinaParcel() {
  TEntity* list = FindOwnerClass(&Tgis_Parcely::StaticClass());
  return list ? list->FindOwner<Tgis_SkupinaParcel>() : nullptr;
}

void Tgis_Parcela::SetSkupinaParcel(Tgis_SkupinaParcel* value) {
  Tgis_SkupinaParcel* old = GetSkupinaParcel();
  if (old == value) return;
  if (old) old->RemoveParcela(this);
  if (value) value->SetNextParcela(this);
}

void Tgis_Parcela::SetParZar_Text(const std::string& value) { SetFlagText(FParZar, value); }
void Tgis_Parcela::SetPUPFL_Text(const std::string& value) { SetFlagText(FPUPFL, value); }

Tgis_ParcelaCast* Tgis_Parcela::CreateParCast() {
  auto* part = new Tgis_ParcelaCast;
  AddElement(part);
  return part;
}

// Counts parts only; Count() would include children of other classes.
int32_t Tgis_Parcela::PartCount() const {
  int32_t n = 0;
  for (int i = 0; i < Count(); ++i)
    if (At(i) && At(i)->Is<Tgis_ParcelaCast>()) ++n;
  return n;
}

namespace {

// The first part child after `after` (from the first when `after` is nil or
// no child) that matches.
template <class M>
Tgis_ParcelaCast* nextPart(Tgis_Parcela* parcel, Tgis_ParcelaCast* after, M&& matches) {
  // With a start part the search goes on behind it, so passing in each result walks all matches
  // until null. A start part that is not a child of this parcel begins the walk from the front
  // again.
  int start = 0;
  if (after) {
    int at = parcel->IndexOf(after);
    if (at >= 0) start = at + 1;
  }
  for (int i = start; i < parcel->Count(); ++i)
    if (auto* part = As<Tgis_ParcelaCast>(parcel->At(i)); part && matches(part)) return part;
  return nullptr;
}

// The values are captured by copy because the returned function outlives these parameters. With
// useGP false the GP flag is not compared and gp has no effect.
auto pkMatch(int32_t cis, int32_t pod, bool gp, bool useGP) {
  return [=](Tgis_ParcelaCast* p) {
    return p->FPKCIS == cis && p->FPKPOD == pod && (!useGP || p->FGP == gp);
  };
}
auto pkDilMatch(int32_t cis, int32_t pod, int32_t dil, bool gp, bool useGP) {
  return [=](Tgis_ParcelaCast* p) {
    return p->FPKCIS == cis && p->FPKPOD == pod && p->FPK_Dil == dil && (!useGP || p->FGP == gp);
  };
}
auto dilMatch(int32_t dil, bool gp, bool useGP) {
  return [=](Tgis_ParcelaCast* p) { return p->FPK_Dil == dil && (!useGP || p->FGP == gp); };
}

} // namespace

Tgis_ParcelaCast* Tgis_Parcela::GetParcastPKCislo(int32_t aPKCis, int32_t aPKPod, bool aGP,
                                                  bool UseGP) {
  return nextPart(this, nullptr, pkMatch(aPKCis, aPKPod, aGP, UseGP));
}
// The search ignores the GP flag, so an existing part with these numbers is returned whether or
// not it is set. A new part is added to the parcel first and then given its numbers.
Tgis_ParcelaCast* Tgis_Parcela::CreateParcastPKCislo(int32_t aPKCis, int32_t aPKPod) {
  if (Tgis_ParcelaCast* found = GetParcastPKCislo(aPKCis, aPKPod, false, false)) return found;
  Tgis_ParcelaCast* part = CreateParCast();
  part->FPKCIS = aPKCis;
  part->FPKPOD = aPKPod;
  return part;
}
Tgis_ParcelaCast* Tgis_Parcela::GetParcastPKCisloDil(int32_t aPKCis, int32_t aPKPod, int32_t aPKDil,
                                                     bool aGP, bool UseGP) {
  return nextPart(this, nullptr, pkDilMatch(aPKCis, aPKPod, aPKDil, aGP, UseGP));
}
Tgis_ParcelaCast* Tgis_Parcela::CreateParcastPKCisloDil(int32_t aPKCis, int32_t aPKPod,
                                                        int32_t aPKDil) {
  if (Tgis_ParcelaCast* found = GetParcastPKCisloDil(aPKCis, aPKPod, aPKDil, false, false))
    return found;
  Tgis_ParcelaCast* part = CreateParCast();
  part->FPKCIS = aPKCis;
  part->FPKPOD = aPKPod;
  part->FPK_Dil = aPKDil;
  return part;
}
// Compares the FPK_Dil value alone, so the match may carry any PK number.
Tgis_ParcelaCast* Tgis_Parcela::GetParcastDil(int32_t aPKDil, bool aGP, bool UseGP) {
  return nextPart(this, nullptr, dilMatch(aPKDil, aGP, UseGP));
}
Tgis_ParcelaCast* Tgis_Parcela::CreateParcastDil(int32_t aPKDil) {
  if (Tgis_ParcelaCast* found = GetParcastDil(aPKDil, false, false)) return found;
  Tgis_ParcelaCast* part = CreateParCast();
  part->FPK_Dil = aPKDil;
  return part;
}
// Null as aParcast gives the first match, the same as GetParcastPKCislo.
Tgis_ParcelaCast* Tgis_Parcela::GetNextParcastPKCislo(Tgis_ParcelaCast* aParcast, int32_t aPKCis,
                                                      int32_t aPKPod, bool aGP, bool UseGP) {
  return nextPart(this, aParcast, pkMatch(aPKCis, aPKPod, aGP, UseGP));
}
Tgis_ParcelaCast* Tgis_Parcela::GetNextParcastPKCisloDil(Tgis_ParcelaCast* aParcast, int32_t aPKCis,
                                                         int32_t aPKPod, int32_t aPKDil, bool aGP,
                                                         bool UseGP) {
  return nextPart(this, aParcast, pkDilMatch(aPKCis, aPKPod, aPKDil, aGP, UseGP));
}
Tgis_ParcelaCast* Tgis_Parcela::GetNextParcastDil(Tgis_ParcelaCast* aParcast, int32_t aPKDil,
                                                  bool aGP, bool UseGP) {
  return nextPart(this, aParcast, dilMatch(aPKDil, aGP, UseGP));
}

// Parts without geometry are skipped before the hit test. Where several parts are hit, the first
// in child order is returned.
Tgis_ParcelaCast* Tgis_Parcela::GetParCastByXY(double aX, double aY) {
  return nextPart(this, nullptr, [&](Tgis_ParcelaCast* part) {
    return !part->GetNoGeometry() && part->IsHitByXY(aX, aY, 0);
  });
}

// --- parcel part --------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(Tgis_ParcelaCast, Tgis_ParcelaElement, "gis_Parcel") {
  using T = Tgis_ParcelaCast;
  // Properties that read through the parcel, such as this one, show the same value in all its
  // parts, and writing one changes the parcel for all of them.
  b.Integer<&T::GetPARCIS, &T::SetPARCIS>("PARCIS").Stored(false);
  b.Integer<&T::GetPARPOD, &T::SetPARPOD>("PARPOD").Stored(false);
  b.Integer<&T::GetPARCISAbs, nullptr>("PARCISAbs").Stored(false);
  b.Integer<&T::GetKATUZE_KOD_PUV, nullptr>("KATUZE_KOD_PUV").Stored(false);
  b.Integer<&T::GetPAR_SKU_KN, &T::SetPAR_SKU_KN>("PAR_SKU_KN", TOrdType::otUByte).Stored(false);
  b.Integer<&T::GetLV, &T::SetLV>("LV");
  b.FieldInteger<&T::FLVC>("LVC");
  b.Object<Tgis_ParcelaElement, &T::GetSkupinaParcel, &T::SetSkupinaParcelRef>("SkupinaParcel")
      .Stored(false);
  b.Object<Tgis_ParcelaElement, &T::GetParcela, &T::SetParcelaRef>("Parcela").Stored(false);
  b.Float<&T::GetPAR_Vymera, &T::SetPAR_Vymera>("PAR_Vymera").Stored(false);
  b.Integer<&T::GetKultura, &T::SetKultura>("Kultura").Stored(false);
  b.FieldInteger<&T::FKulturaC>("KulturaC");
  b.FieldBoolean<&T::FParZar>("ParZar");
  b.Boolean<&T::GetPUPFL, &T::SetPUPFL>("PUPFL").Stored(false);
  b.FieldBoolean<&T::FPUPFLc>("PUPFLc");
  b.String<&T::GetParZar_Text, &T::SetParZar_Text>("ParZar_Text").Stored(false);
  b.String<&T::GetPUPFLc_Text, &T::SetPUPFLc_Text>("PUPFLc_Text").Stored(false);
  b.String<&T::GetPUPFL_Text, &T::SetPUPFL_Text>("PUPFL_Text").Stored(false);
  b.FieldInteger<&T::FPKCIS>("PKCIS");
  b.FieldInteger<&T::FPKPOD>("PKPOD");
  b.FieldInteger<&T::FPK_Dil>("PK_Dil");
  b.Boolean<&T::GetPK, &T::SetPK>("PK").Stored(false);
  b.String<&T::GetPK_Text, nullptr>("PK_Text").Stored(false);
  b.FieldBoolean<&T::FGP>("GP");
  b.FieldBoolean<&T::FNEP>("NEP");
  b.String<&T::GetGP_Text, &T::SetGP_Text>("GP_Text").Stored(false);
  b.String<&T::GetNEP_TEXT, &T::SetNEP_TEXT>("NEP_TEXT").Stored(false);
  b.String<&T::GetParName, nullptr>("ParName").Stored(false);
  b.String<&T::GetParNameAbs, nullptr>("ParNameAbs").Stored(false);
  b.String<&T::GetParNameAbsDTTO, nullptr>("ParNameAbsDTTO").Stored(false);
  b.String<&T::GetPKName, &T::SetPKName>("PKName").Stored(false);
  b.String<&T::GetPKNameDtto, nullptr>("PKNameDtto").Stored(false);
  b.Integer<&T::GetPARCAST, nullptr>("PARCAST").Stored(false);
  b.FieldInteger<&T::FSuperID>("SuperID");
  b.FieldString<&T::FZmena>("Zmena");
  b.FieldString<&T::FPoznamka>("Poznamka");
  b.FieldInteger<&T::FATR_PUV>("ATR_PUV");
}

// FindOwner is not const, so the constness is cast away here, in one place, to let the const
// getters below look up the parcel.
Tgis_Parcela* Tgis_ParcelaCast::GetParcela() const {
  return const_cast<Tgis_ParcelaCast*>(this)->FindOwner<Tgis_Parcela>();
}

void Tgis_ParcelaCast::SetParcela(Tgis_Parcela* value) { setHolder(GetParcela(), value); }

// The parcel's name, followed by the part's place when the parcel has more than one child: the
// second part of 12/3 is "12/3.2". Without a parcel the name is "?".
std::string Tgis_ParcelaCast::GetName() const {
  Tgis_Parcela* parcel = GetParcela();
  if (!parcel) return "?";
  std::string name = parcel->GetName();
  if (parcel->Count() > 1) name += "." + std::to_string(GetPARCAST());
  return name;
}

// Renames the whole parcel, for all its parts. Everything from the dot on is dropped, since a
// part's place follows from the child order: "12/3.2" passes on "12/3".
void Tgis_ParcelaCast::SetName(const std::string& name) {
  if (Tgis_Parcela* parcel = GetParcela()) parcel->SetName(name.substr(0, name.find('.')));
}

// The area's owner hides the one linked to this part; the part's own link shows only when the area
// has none.
Tgis_Majitel* Tgis_ParcelaCast::GetMajitel() {
  if (Tgis_Majitel* owner = areaHolder<Tgis_Majitel>(this)) return owner;
  return Tgis_KatastralElement::GetMajitel();
}
TGis_OLH* Tgis_ParcelaCast::GetOLH() {
  if (TGis_OLH* olh = areaHolder<TGis_OLH>(this)) return olh;
  return Tgis_KatastralElement::GetOLH();
}

Tgis_Katastr* Tgis_ParcelaCast::GetKatastr() {
  Tgis_Parcela* parcel = GetParcela();
  return parcel ? parcel->GetKatastr() : nullptr;
}
void Tgis_ParcelaCast::SetKatastr(Tgis_Katastr* value) {
  if (Tgis_Parcela* parcel = GetParcela()) parcel->SetKatastr(value);
}
int32_t Tgis_ParcelaCast::GetSKUPAR_CIS() {
  Tgis_SkupinaParcel* group = GetSkupinaParcel();
  return group ? group->GetCislo() : -1;
}
std::string Tgis_ParcelaCast::GetSKUPAR_Comment() {
  Tgis_SkupinaParcel* group = GetSkupinaParcel();
  return group ? group->FComment : "";
}
bool Tgis_ParcelaCast::GetMultiparcela() {
  Tgis_Parcela* parcel = GetParcela();
  return parcel && parcel->GetMultiparcela();
}
double Tgis_ParcelaCast::GetMultiVymera() {
  Tgis_Parcela* parcel = GetParcela();
  return parcel ? parcel->GetMultiVymera() : 0;
}

// The group that lists this part directly, without regard to the group of its parcel.
Tgis_SkupinaParcel* Tgis_ParcelaCast::GetPCSkupinaParcel() {
  TEntity* list = FindOwnerClass(&Tgis_ParCasti::StaticClass());
  return list ? list->FindOwner<Tgis_SkupinaParcel>() : nullptr;
}

void Tgis_ParcelaCast::SetPCSkupinaParcel(Tgis_SkupinaParcel* value) {
  Tgis_SkupinaParcel* old = GetPCSkupinaParcel();
  if (old == value) return;
  if (old) old->RemoveParCast(this);
  if (value) value->SetNextParCast(this);
}

// The direct link goes first, so a part moved on its own keeps its group whatever its parcel
// belongs to.
Tgis_SkupinaParcel* Tgis_ParcelaCast::GetSkupinaParcel() {
  if (Tgis_SkupinaParcel* own = GetPCSkupinaParcel()) return own;
  Tgis_Parcela* parcel = GetParcela();
  return parcel ? parcel->GetSkupinaParcel() : nullptr;
}

// Keeps groups in one of two forms: the whole parcel in one group, or its parts listed separately.
// Say parts A and B are in G1 through their parcel. Moving A to G2 lists A in G2 and B in G1 and
// takes the parcel out; moving B to G2 as well puts the parcel into G2 and drops both direct
// links.
void Tgis_ParcelaCast::SetSkupinaParcel(Tgis_SkupinaParcel* value) {
  Tgis_Parcela* parcel = GetParcela();
  if (!parcel || value == GetSkupinaParcel()) return;
  if (parcel->PartCount() <= 1) {
    // The direct link must go, because GetSkupinaParcel would prefer it to the parcel's group set
    // next.
    SetPCSkupinaParcel(nullptr);
    parcel->SetSkupinaParcel(value);
    return;
  }
  SetPCSkupinaParcel(value);
  // Read before the parcel leaves its group below; the parts that stay behind need it.
  Tgis_SkupinaParcel* parcelGroup = parcel->GetSkupinaParcel();
  bool allInValue = true;
  forEachPart(parcel, [&](Tgis_ParcelaCast* part) {
    // The other parts belonged to the group only through the parcel, so they get a direct link
    // now, or they would lose their group when the parcel leaves it.
    if (!part->GetPCSkupinaParcel()) part->SetPCSkupinaParcel(parcelGroup);
    if (part->GetPCSkupinaParcel() != value) allInValue = false;
  });
  if (allInValue) {
    parcel->SetSkupinaParcel(value);
    // With the direct links gone the parts follow the parcel again, and a later move of the parcel
    // takes them along.
    forEachPart(parcel, [](Tgis_ParcelaCast* part) { part->SetPCSkupinaParcel(nullptr); });
  } else {
    parcel->SetSkupinaParcel(nullptr);
  }
}

int32_t Tgis_ParcelaCast::GetPARCIS() const {
  Tgis_Parcela* parcel = GetParcela();
  return parcel ? parcel->GetCislo() : 0;
}
void Tgis_ParcelaCast::SetPARCIS(int32_t value) {
  if (Tgis_Parcela* parcel = GetParcela()) parcel->SetCislo(value);
}
int32_t Tgis_ParcelaCast::GetPARPOD() const {
  Tgis_Parcela* parcel = GetParcela();
  return parcel ? parcel->GetPARPOD() : 0;
}
void Tgis_ParcelaCast::SetPARPOD(int32_t value) {
  if (Tgis_Parcela* parcel = GetParcela()) parcel->SetPARPOD(value);
}
int32_t Tgis_ParcelaCast::GetPARCISAbs() const {
  Tgis_Parcela* parcel = GetParcela();
  return parcel ? parcel->GetPARCISAbs() : 0;
}
int32_t Tgis_ParcelaCast::GetKATUZE_KOD_PUV() const {
  Tgis_Parcela* parcel = GetParcela();
  return parcel ? parcel->GetKATUZE_KOD_PUV() : 0;
}

// NEP overrides everything and gives 3; then GP gives 6 or 7, PK gives 4 or 5, and otherwise the
// sign alone gives 1 or 2. The order counts, as a part can have several of these set: number -12
// with both GP and PK reads 6.
uint8_t Tgis_ParcelaCast::GetPAR_SKU_KN() const {
  const uint8_t k = GetPARCIS() < 0 ? 1 : 2;
  if (FNEP) return 3;
  if (FGP) return k + 5;
  if (GetPK()) return k + 3;
  return k;
}

// GP is kept on the part, the sign and PK on the parcel, so this also affects the parcel's other
// parts. Writing 6 sets GP, makes the parcel's number negative and sets its PK; with NEP unset it
// reads back as 6.
void Tgis_ParcelaCast::SetPAR_SKU_KN(uint8_t value) {
  FGP = value > 5;
  if (value == 3) FNEP = true;
  if (Tgis_Parcela* parcel = GetParcela()) parcel->SetPAR_SKU_KN(value);
}

int32_t Tgis_ParcelaCast::GetLV() const {
  Tgis_Parcela* parcel = GetParcela();
  return parcel ? parcel->FLV : 0;
}
void Tgis_ParcelaCast::SetLV(int32_t value) {
  if (Tgis_Parcela* parcel = GetParcela()) parcel->FLV = value;
}
// The parcel's value, not this part's own Vymera.
double Tgis_ParcelaCast::GetPAR_Vymera() const {
  Tgis_Parcela* parcel = GetParcela();
  return parcel ? parcel->GetVymera() : 0;
}
void Tgis_ParcelaCast::SetPAR_Vymera(double value) {
  if (Tgis_Parcela* parcel = GetParcela()) parcel->SetVymera(value);
}
int32_t Tgis_ParcelaCast::GetKultura() const {
  Tgis_Parcela* parcel = GetParcela();
  return parcel ? parcel->FKultura : 0;
}
void Tgis_ParcelaCast::SetKultura(int32_t value) {
  if (Tgis_Parcela* parcel = GetParcela()) parcel->FKultura = value;
}
bool Tgis_ParcelaCast::GetPUPFL() const {
  Tgis_Parcela* parcel = GetParcela();
  return parcel && parcel->FPUPFL;
}
void Tgis_ParcelaCast::SetPUPFL(bool value) {
  if (Tgis_Parcela* parcel = GetParcela()) parcel->FPUPFL = value;
}
// "NE" for a part without a parcel matches GetPUPFL, which is false then, and SetFlagText reads
// that text as false.
std::string Tgis_ParcelaCast::GetPUPFL_Text() const {
  Tgis_Parcela* parcel = GetParcela();
  return parcel ? parcel->GetPUPFL_Text() : "NE";
}
void Tgis_ParcelaCast::SetPUPFL_Text(const std::string& value) {
  if (Tgis_Parcela* parcel = GetParcela()) parcel->SetPUPFL_Text(value);
}
// This flag, PUPFLc, GP and NEP belong to the part itself, so setting them leaves its siblings
// alone; PUPFL and PK go to the parcel.
void Tgis_ParcelaCast::SetParZar_Text(const std::string& value) { SetFlagText(FParZar, value); }
void Tgis_ParcelaCast::SetPUPFLc_Text(const std::string& value) { SetFlagText(FPUPFLc, value); }
void Tgis_ParcelaCast::SetGP_Text(const std::string& value) { SetFlagText(FGP, value); }
void Tgis_ParcelaCast::SetNEP_TEXT(const std::string& value) { SetFlagText(FNEP, value); }
void Tgis_ParcelaCast::SetPK(bool value) {
  if (Tgis_Parcela* parcel = GetParcela()) parcel->FPK = value;
}

std::string Tgis_ParcelaCast::GetParName() const {
  Tgis_Parcela* parcel = GetParcela();
  return parcel ? parcel->GetName() : "?";
}
// Like the parcel's name but built from GetPARCISAbs.
std::string Tgis_ParcelaCast::GetParNameAbs() const {
  Tgis_Parcela* parcel = GetParcela();
  if (!parcel) return "?";
  std::string name = std::to_string(parcel->GetPARCISAbs());
  if (parcel->GetPARPOD() > 0) name += "/" + std::to_string(parcel->GetPARPOD());
  return name;
}
// Short form for a listing under the same number: parcels 12, 12/1 and 12/2 read "12", "../1" and
// "../2".
std::string Tgis_ParcelaCast::GetParNameAbsDTTO() const {
  Tgis_Parcela* parcel = GetParcela();
  if (!parcel) return "?";
  if (parcel->GetPARPOD() > 0) return "../" + std::to_string(parcel->GetPARPOD());
  return std::to_string(parcel->GetPARCISAbs());
}
std::string Tgis_ParcelaCast::GetPKName() const {
  std::string name = std::to_string(FPKCIS);
  if (FPKPOD > 0) name += "/" + std::to_string(FPKPOD);
  return name;
}
// Reads "45/2" as number 45 and subdivision 2; without a slash the subdivision becomes 0. These
// fields are not part of the parcel index's key, so they are written directly.
void Tgis_ParcelaCast::SetPKName(const std::string& value) {
  const size_t slash = value.find('/');
  FPKPOD = slash == std::string::npos ? 0 : intOrZero(value.substr(slash + 1));
  FPKCIS = intOrZero(value.substr(0, slash));
}
std::string Tgis_ParcelaCast::GetPKNameDtto() const {
  if (FPKPOD > 0) return "../" + std::to_string(FPKPOD);
  return std::to_string(FPKCIS);
}

// The place of this part among the parcel's parts, counted from 1 and worked out anew at each
// call, so it shifts when an earlier part is removed. Children of other classes do not count; 0
// means there is no parcel.
int32_t Tgis_ParcelaCast::GetPARCAST() const {
  Tgis_Parcela* parcel = GetParcela();
  if (!parcel) return 0;
  int32_t n = 0;
  for (int i = 0; i < parcel->Count(); ++i) {
    TElement* child = parcel->At(i);
    if (!child || !child->Is<Tgis_ParcelaCast>()) continue;
    ++n;
    if (child == this) return n;
  }
  return 0;
}

// --- adapters of the published element properties ---------------------------------

void Tgis_ParcelaElement::SetKatastrRef(Tgis_KatastralElement* value) {
  // An element of another class turns into null here, which takes the element out of its area just
  // as assigning null does.
  SetKatastr(As<Tgis_Katastr>(value));
}
void Tgis_SkupinaParcel::SetNextParcelaRef(Tgis_ParcelaElement* value) {
  // Null from a class that does not fit is ignored by the list, so nothing is added.
  SetNextParcela(As<Tgis_Parcela>(value));
}
void Tgis_SkupinaParcel::SetNextParCastRef(Tgis_ParcelaElement* value) {
  SetNextParCast(As<Tgis_ParcelaCast>(value));
}
void Tgis_Parcela::SetSkupinaParcelRef(Tgis_ParcelaElement* value) {
  SetSkupinaParcel(As<Tgis_SkupinaParcel>(value));
}
void Tgis_ParcelaCast::SetSkupinaParcelRef(Tgis_ParcelaElement* value) {
  SetSkupinaParcel(As<Tgis_SkupinaParcel>(value));
}
void Tgis_ParcelaCast::SetParcelaRef(Tgis_ParcelaElement* value) {
  SetParcela(As<Tgis_Parcela>(value));
}

// The static flag makes repeated calls harmless, so each caller that needs these classes can call
// this without asking whether another has done so.
void RegisterCadastreElementClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  // The abstract bases are not registered.
  for (const TClass* cls : {&Tgis_Katastr::StaticClass(), &Tgis_KParcely::StaticClass(),
                            &Tgis_SkupinyParcel::StaticClass(), &Tgis_Parcely::StaticClass(),
                            &Tgis_ParCasti::StaticClass(), &Tgis_SkupinaParcel::StaticClass(),
                            &Tgis_Parcela::StaticClass(), &Tgis_ParcelaCast::StaticClass()})
    RegisterElementClass(cls);
}

} // namespace kuv
