// The parcel model: the chain of current items, find and create along it, text forms and the
// whole-model commands.
#include "cadastre/parcel_model.h"

#include "cadastre/cadastre_elements.h"
#include "model/class_registry.h"
#include "model/sorted_entities.h"
#include "model/string_utils.h"
#include "platform/number_text.h"

namespace kuv {

// Publishes the model so that it can be driven by assigning properties: setting a number or a text
// moves the current item, and with AutoCreate some setters also create it. Current items and
// commands are marked as not stored; Version and AutoCreate are the two entries without that mark.
KUV_IMPLEMENT_CLASS(Tgis_ParcelModel, TRectEntity, "gis_ParcelModel") {
  using T = Tgis_ParcelModel;
  b.Object<Tgis_Katastr, &T::GetActualKatastr, &T::SetActualKatastr>("ActualKatastr").Stored(false);
  b.Object<Tgis_SkupinaParcel, &T::GetActualSkupinaParcel, &T::SetActualSkupinaParcel>(
       "ActualSkupinaParcel")
      .Stored(false);
  b.Object<Tgis_Parcela, &T::GetActualParcela, &T::SetActualParcela>("ActualParcela").Stored(false);
  b.Object<Tgis_ParcelaCast, &T::GetActualParCast, &T::SetActualParCast>("ActualParCast")
      .Stored(false);
  b.Integer<&T::GetKatastr_Cislo, &T::SetKatastr_Cislo>("Katastr_Cislo").Stored(false);
  b.Integer<&T::GetSkupinaParcel_Cislo, &T::SetSkupinaParcel_Cislo>("SkupinaParcel_Cislo")
      .Stored(false);
  b.String<&T::GetSkupinaParcel_Comment, &T::SetSkupinaParcel_Comment>("SkupinaParcel_Comment")
      .Stored(false);
  b.String<&T::GetParcela_CisloPodlomeni, &T::SetParcela_CisloPodlomeni>("Parcela_CisloPodlomeni")
      .Stored(false);
  b.String<&T::GetParCastPK_CisloPodlomeni, &T::SetParCastPK_CisloPodlomeni>(
       "ParCastPK_CisloPodlomeni")
      .Stored(false);
  // This and the next two are commands with a setter and no getter: assigning a value runs the
  // action.
  b.Boolean<nullptr, &T::SetUpdateAll>("UpdateAll").Stored(false);
  b.Boolean<nullptr, &T::SetSort>("Sort").Stored(false);
  b.Boolean<nullptr, &T::SetDisconnect>("Disconnect").Stored(false);
  b.Boolean<&T::GetFullTest, &T::SetFullTest>("FullTest").Stored(false);
  b.Integer<&T::GetVersion, &T::SetVersion>("Version");
  b.Boolean<&T::GetAutoCreate, &T::SetAutoCreate>("AutoCreate");
}

// The current items form a chain of area, group, parcel and part, and setting one clears those
// below it. They must be set from the outside in; setting the area last would lose the group,
// parcel and part.
void Tgis_ParcelModel::SetActualKatastr(Tgis_Katastr* value) {
  FKatastr = value;
  SetActualSkupinaParcel(nullptr);
}
void Tgis_ParcelModel::SetActualSkupinaParcel(Tgis_SkupinaParcel* value) {
  FSkupina = value;
  SetActualParcela(nullptr);
}
// This is the end of the chain, so the part is cleared directly. Passing null clears the parcel
// and its part but leaves the area and group.
void Tgis_ParcelModel::SetActualParcela(Tgis_Parcela* value) {
  FParcela = value;
  FParCast = nullptr;
}

// --- areas and groups ---------------------------------------------------------------

Tgis_Katastr* Tgis_ParcelModel::GetKatastrCislo(int32_t aCislo) {
  // When the area is already current it is returned as it is, and the current group, parcel and
  // part survive. Any other search resets them.
  if (Tgis_Katastr* area = FKatastr.Get(); area && area->GetCislo() == aCislo) return area;
  Tgis_Katastr* found = nullptr;
  for (int i = 0; i < Count() && !found; ++i)
    if (auto* area = As<Tgis_Katastr>(At(i)); area && area->GetCislo() == aCislo) found = area;
  // This also runs when nothing was found, so an unknown number leaves the model without a current
  // area.
  SetActualKatastr(found);
  return found;
}

Tgis_Katastr* Tgis_ParcelModel::CreateKatastrCislo(int32_t aCislo) {
  // The search has already cleared the current chain when it fails, and the new area then becomes
  // the current one with nothing below it.
  if (Tgis_Katastr* found = GetKatastrCislo(aCislo)) return found;
  auto* area = new Tgis_Katastr;
  area->SetCislo(aCislo);
  AddElement(area);
  SetActualKatastr(area);
  return area;
}

Tgis_SkupinaParcel* Tgis_ParcelModel::GetSkupinaParcelCislo(int32_t aCislo) {
  if (Tgis_SkupinaParcel* group = FSkupina.Get(); group && group->GetCislo() == aCislo)
    return group;
  Tgis_Katastr* area = FKatastr.Get();
  // Groups are looked up within the current area. Without one the method returns null and leaves
  // the current items alone; with one, a number that is not found clears the group and everything
  // below.
  if (!area) return nullptr;
  Tgis_SkupinaParcel* found = area->GetSkupinaParcelCislo(aCislo);
  SetActualSkupinaParcel(found);
  return found;
}

Tgis_SkupinaParcel* Tgis_ParcelModel::CreateSkupinaParcelCislo(int32_t aCislo) {
  Tgis_Katastr* area = FKatastr.Get();
  if (!area) return nullptr;
  Tgis_SkupinaParcel* group = area->CreateSkupinaParcelCislo(aCislo);
  // There is no shortcut for the group already current, so asking for it again still clears the
  // current parcel and part.
  SetActualSkupinaParcel(group);
  return group;
}

Tgis_SkupinaParcel* Tgis_ParcelModel::GetSkupinaParcelComment(const std::string& aComment) {
  Tgis_Katastr* area = FKatastr.Get();
  if (!area) return nullptr;
  Tgis_SkupinaParcel* group = area->GetSkupinaParcelComment(aComment);
  // Groups are searched by comment without comparing the current one first, so even a repeated
  // request clears the current parcel and part.
  SetActualSkupinaParcel(group);
  return group;
}

Tgis_SkupinaParcel* Tgis_ParcelModel::CreateSkupinaParcelComment(const std::string& aComment) {
  Tgis_Katastr* area = FKatastr.Get();
  if (!area) return nullptr;
  Tgis_SkupinaParcel* group = area->CreateSkupinaParcelComment(aComment);
  SetActualSkupinaParcel(group);
  return group;
}

// --- parcels and parts --------------------------------------------------------------

Tgis_Parcela* Tgis_ParcelModel::GetParcelaCislo(int32_t aParcis, int32_t aParpod,
                                                int32_t aKATUZE_KOD_PUV) {
  // A negative aKATUZE_KOD_PUV matches any former area: a request for 120/3 with -1 accepts the
  // current parcel 120/3 whatever its code, while a code of 7 must agree exactly.
  if (Tgis_Parcela* parcel = FParcela.Get();
      parcel && parcel->GetCislo() == aParcis && parcel->GetPARPOD() == aParpod &&
      (aKATUZE_KOD_PUV < 0 || parcel->GetKATUZE_KOD_PUV() == aKATUZE_KOD_PUV))
    return parcel;
  Tgis_Katastr* area = FKatastr.Get();
  if (!area) return nullptr;
  Tgis_Parcela* found = area->GetParcelaCislo(aParcis, aParpod, aKATUZE_KOD_PUV);
  // The group has to be set before the parcel, because its setter clears the parcel. A parcel that
  // is not found clears both and keeps the area.
  SetActualSkupinaParcel(found ? found->GetSkupinaParcel() : nullptr);
  SetActualParcela(found);
  return found;
}

Tgis_Parcela* Tgis_ParcelModel::CreateParcelaCislo(int32_t aParcis, int32_t aParpod,
                                                   int32_t aKATUZE_KOD_PUV) {
  Tgis_Katastr* area = FKatastr.Get();
  if (!area) return nullptr;
  // The current group is handed to the area along with the numbers, and it may be null. It stays
  // current afterwards, unlike in GetParcelaCislo, which switches to the group of the parcel
  // found.
  Tgis_Parcela* parcel =
      area->CreateParcelaCislo(aParcis, aParpod, aKATUZE_KOD_PUV, FSkupina.Get());
  SetActualParcela(parcel);
  return parcel;
}

namespace {

// A part operation of the current parcel: none clears the current part.
template <class F> Tgis_ParcelaCast* partOf(Tgis_Parcela* parcel, F&& op) {
  // The operation runs only with a parcel present, so the lambdas need no check of their own.
  // Callers assign the result to FParCast, and that assignment is what clears the part when there
  // is no parcel or no match.
  return parcel ? op(parcel) : nullptr;
}

} // namespace

Tgis_ParcelaCast* Tgis_ParcelModel::CreateParCast() {
  FParCast = partOf(FParcela.Get(), [](Tgis_Parcela* p) { return p->CreateParCast(); });
  return FParCast.Get();
}
Tgis_ParcelaCast* Tgis_ParcelModel::GetParCastPKCislo(int32_t aPKCis, int32_t aPKPod, bool aGP,
                                                      bool UseGP) {
  // The current part is not compared first: each call asks the parcel again and replaces FParCast
  // with the answer. The other part methods work the same way.
  FParCast = partOf(FParcela.Get(), [&](Tgis_Parcela* p) {
    return p->GetParcastPKCislo(aPKCis, aPKPod, aGP, UseGP);
  });
  return FParCast.Get();
}
Tgis_ParcelaCast* Tgis_ParcelModel::CreateParCastPKCislo(int32_t aPKCis, int32_t aPKPod) {
  FParCast = partOf(FParcela.Get(),
                    [&](Tgis_Parcela* p) { return p->CreateParcastPKCislo(aPKCis, aPKPod); });
  return FParCast.Get();
}
Tgis_ParcelaCast* Tgis_ParcelModel::GetParCastPKCisloDil(int32_t aPKCis, int32_t aPKPod,
                                                         int32_t aPKDil, bool aGP, bool UseGP) {
  FParCast = partOf(FParcela.Get(), [&](Tgis_Parcela* p) {
    return p->GetParcastPKCisloDil(aPKCis, aPKPod, aPKDil, aGP, UseGP);
  });
  return FParCast.Get();
}
Tgis_ParcelaCast* Tgis_ParcelModel::CreateParCastPKCisloDil(int32_t aPKCis, int32_t aPKPod,
                                                            int32_t aPKDil) {
  FParCast = partOf(FParcela.Get(), [&](Tgis_Parcela* p) {
    return p->CreateParcastPKCisloDil(aPKCis, aPKPod, aPKDil);
  });
  return FParCast.Get();
}
// Looks in the current parcel by aPKDil alone, where GetParCastPKCisloDil also needs the two PK
// numbers.
Tgis_ParcelaCast* Tgis_ParcelModel::GetParCastDil(int32_t aPKDil, bool aGP, bool UseGP) {
  FParCast =
      partOf(FParcela.Get(), [&](Tgis_Parcela* p) { return p->GetParcastDil(aPKDil, aGP, UseGP); });
  return FParCast.Get();
}
Tgis_ParcelaCast* Tgis_ParcelModel::CreateParCastDil(int32_t aPKDil) {
  FParCast = partOf(FParcela.Get(), [&](Tgis_Parcela* p) { return p->CreateParcastDil(aPKDil); });
  return FParCast.Get();
}

void Tgis_ParcelModel::FreeAll() {
  // The current items are let go before the base class frees the elements, so none of them is left
  // referring to a freed one.
  SetActualKatastr(nullptr);
  TRectEntity::FreeAll();
}

TElement* Tgis_ParcelModel::CurrentParcela() { return FParcela.Get(); }
TElement* Tgis_ParcelModel::CurrentParCast() { return FParCast.Get(); }

bool Tgis_ParcelModel::IsParcelPart(const TElement* element) const {
  return element && element->Is<Tgis_ParcelaCast>();
}

// --- published numbers and texts ----------------------------------------------------

int32_t Tgis_ParcelModel::GetKatastr_Cislo() const {
  Tgis_Katastr* area = FKatastr.Get();
  // -1 stands for no current area. 0 would not do as the mark, because it can be a number in its
  // own right.
  return area ? area->GetCislo() : -1;
}

void Tgis_ParcelModel::SetKatastr_Cislo(int32_t value) {
  // Both branches pass through GetKatastrCislo, so assigning the number of the current area again
  // keeps the current group, parcel and part.
  if (FAutoCreate)
    CreateKatastrCislo(value);
  else
    GetKatastrCislo(value);
}

int32_t Tgis_ParcelModel::GetSkupinaParcel_Cislo() const {
  Tgis_SkupinaParcel* group = FSkupina.Get();
  return group ? group->GetCislo() : -1;
}

void Tgis_ParcelModel::SetSkupinaParcel_Cislo(int32_t value) {
  // The branches differ for the group already current: the lookup returns it and keeps the parcel
  // and part, while the creating call clears them.
  if (FAutoCreate)
    CreateSkupinaParcelCislo(value);
  else
    GetSkupinaParcelCislo(value);
}

std::string Tgis_ParcelModel::GetSkupinaParcel_Comment() const {
  Tgis_SkupinaParcel* group = FSkupina.Get();
  return group ? group->FComment : "";
}

void Tgis_ParcelModel::SetSkupinaParcel_Comment(const std::string& value) {
  // This looks up and does not create, whatever FAutoCreate says. A comment that no group carries
  // leaves the current area without a current group.
  GetSkupinaParcelComment(value);
}

namespace {

// Blanks around the number are allowed. Callers set their own default when this returns false, so
// they do not depend on what value then holds.
bool readInt(const std::string& text, int32_t& value) {
  return TryStrToInt32Text(TrimSpaces(text), value);
}

} // namespace

std::string Tgis_ParcelModel::GetParcela_CisloPodlomeni() const {
  Tgis_Parcela* parcel = FParcela.Get();
  if (!parcel) return "";
  // Gives "120/3", or "120/0" for a parcel without a subdivision. The former area code is not part
  // of the text, so assigning this text back matches any former area.
  return std::to_string(parcel->GetCislo()) + "/" + std::to_string(parcel->GetPARPOD());
}

// Reads number, subdivision and former area code: "120/3\7" gives 120, 3 and 7, and "120/x\7"
// gives 120, 0 and -1, since an unreadable subdivision also discards the code. An unreadable
// number counts as 0 and the lookup or creation still goes ahead.
void Tgis_ParcelModel::SetParcela_CisloPodlomeni(const std::string& value) {
  int32_t parcis = 0, parpod = 0, former = -1;
  std::string first, second;
  SplitAtChar(value, '/', first, second);
  if (!first.empty() && !readInt(first, parcis)) parcis = 0;
  if (!second.empty()) {
    std::string pod, code;
    SplitAtChar(second, '\\', pod, code);
    if (!readInt(pod, parpod))
      parpod = 0; // the former area is then not read
    else if (!code.empty() && !readInt(code, former))
      former = -1;
  }
  if (FAutoCreate)
    CreateParcelaCislo(parcis, parpod, former);
  else
    GetParcelaCislo(parcis, parpod, former);
}

std::string Tgis_ParcelModel::GetParCastPK_CisloPodlomeni() const {
  Tgis_ParcelaCast* part = FParCast.Get();
  if (!part) return "";
  return std::to_string(part->FPKCIS) + "/" + std::to_string(part->FPKPOD);
}

void Tgis_ParcelModel::SetParCastPK_CisloPodlomeni(const std::string& value) {
  std::string first, second;
  SplitAtChar(value, '/', first, second);
  int32_t pkcis = 0, pkpod = 0;
  if (!readInt(first, pkcis)) pkcis = 0;
  if (!readInt(second, pkpod)) pkpod = 0;
  // The text "7/2" asks the current parcel for 7 and 2 with both flags off. Nothing is created
  // here, and without a match the current part is cleared.
  GetParCastPKCislo(pkcis, pkpod, false, false);
}

// --- whole-model commands -----------------------------------------------------------

namespace {

// Updates the members but not the list itself, so the caller has to update the list afterwards.
void updateEach(TEntity* list) {
  for (int i = 0; i < list->Count(); ++i)
    if (auto* rect = As<TRectEntity>(list->At(i))) rect->Update();
}

} // namespace

// The argument is ignored, so assigning false runs the command too. The work goes from the inside
// out: parcels, their list, the group, the list of groups and finally the area, so each container
// is updated after its contents.
void Tgis_ParcelModel::SetUpdateAll(bool) {
  for (int i = 0; i < Count(); ++i) {
    auto* area = As<Tgis_Katastr>(At(i));
    if (!area) continue;
    if (Tgis_SkupinyParcel* groups = area->GetSkupinyParcel()) {
      for (int g = 0; g < groups->Count(); ++g) {
        auto* group = As<Tgis_SkupinaParcel>(groups->At(g));
        if (!group) continue;
        if (Tgis_Parcely* parcels = group->GetParcely()) {
          updateEach(parcels);
          parcels->Update();
        }
        if (Tgis_ParCasti* parts = group->GetParCasti()) parts->Update();
        group->Update();
      }
      groups->Update();
    }
    // The area also keeps a parcel list of its own besides those of the groups, and it must be
    // done before the area is updated.
    if (Tgis_KParcely* parcels = area->GetParcely()) {
      updateEach(parcels);
      parcels->Update();
    }
    area->Update();
  }
}

// The argument is ignored here as well. Two tools serve the whole model, one ordering by Name as a
// number and one by PARCIS and then PARPOD, so 12/1 comes before 12/3.
void Tgis_ParcelModel::SetSort(bool) {
  TSortElementsByInteger byNumber;
  byNumber.SetPropertyName("Name");
  TSortElementsBy2Integers byParcel;
  byParcel.SetPropertyName("PARCIS");
  byParcel.SetPropertyName1("PARPOD");
  auto sort = [](TSortElements& tool, TEntity* list) {
    // A missing list is accepted, which lets the calls below pass their getters' results
    // unchecked.
    if (!list) return;
    tool.SetInput(list);
    tool.DoIt();
    // The input is taken away after each run, so neither tool still holds a list of the model when
    // it is destroyed.
    tool.SetInput(nullptr);
  };
  // The areas themselves are ordered first, so the loop that follows walks them in their final
  // order.
  sort(byNumber, this);
  for (int i = 0; i < Count(); ++i) {
    auto* area = As<Tgis_Katastr>(At(i));
    if (!area) continue;
    sort(byParcel, area->GetParcely());
    Tgis_SkupinyParcel* groups = area->GetSkupinyParcel();
    sort(byNumber, groups);
    if (!groups) continue;
    for (int g = 0; g < groups->Count(); ++g)
      if (auto* group = As<Tgis_SkupinaParcel>(groups->At(g))) {
        sort(byParcel, group->GetParcely());
        sort(byParcel, group->GetParCasti());
      }
  }
}

void Tgis_ParcelModel::SetDisconnect(bool value) {
  // Unlike the update and sort commands this one heeds its argument: false does nothing, and there
  // is no way back to the connected state here.
  if (!value) return;
  for (int i = 0; i < Count(); ++i) {
    auto* area = As<Tgis_Katastr>(At(i));
    Tgis_SkupinyParcel* groups = area ? area->GetSkupinyParcel() : nullptr;
    if (!groups) continue;
    for (int g = 0; g < groups->Count(); ++g)
      if (auto* group = As<Tgis_SkupinaParcel>(groups->At(g))) group->SetDisconnect(true);
  }
}

void RegisterParcelModelClasses() {
  static bool done = false;
  // The flag makes repeated calls harmless, so several callers may ask for registration and each
  // class is registered once.
  if (done) return;
  done = true;
  RegisterElementClass(&Tgis_ParcelModel::StaticClass());
  RegisterElementClass(&TParcelModelSelector::StaticClass());
}

} // namespace kuv
