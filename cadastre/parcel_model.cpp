// The parcel model and its frame selector.
#include "cadastre/parcel_model.h"

#include "cadastre/cadastre_elements.h"
#include "geometry/coordinates.h"
#include "model/class_registry.h"
#include "model/worlds.h"

namespace kuv {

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
  b.Boolean<nullptr, &T::SetUpdateAll>("UpdateAll").Stored(false);
  b.Integer<&T::GetVersion, &T::SetVersion>("Version");
  b.Boolean<&T::GetAutoCreate, &T::SetAutoCreate>("AutoCreate");
}

void Tgis_ParcelModel::SetActualKatastr(Tgis_Katastr* value) {
  FKatastr = value;
  SetActualSkupinaParcel(nullptr);
}
void Tgis_ParcelModel::SetActualSkupinaParcel(Tgis_SkupinaParcel* value) {
  FSkupina = value;
  SetActualParcela(nullptr);
}
void Tgis_ParcelModel::SetActualParcela(Tgis_Parcela* value) {
  FParcela = value;
  FParCast = nullptr;
}

Tgis_Katastr* Tgis_ParcelModel::GetKatastrCislo(int32_t aCislo) {
  if (Tgis_Katastr* area = FKatastr.Get(); area && area->GetCislo() == aCislo) return area;
  Tgis_Katastr* found = nullptr;
  for (int i = 0; i < Count() && !found; ++i)
    if (auto* area = As<Tgis_Katastr>(At(i)); area && area->GetCislo() == aCislo) found = area;
  SetActualKatastr(found);
  return found;
}

TElement* Tgis_ParcelModel::CreateKatastrCislo(int32_t aCislo) {
  if (Tgis_Katastr* found = GetKatastrCislo(aCislo)) return found;
  auto* area = new Tgis_Katastr;
  area->SetCislo(aCislo);
  AddElement(area);
  SetActualKatastr(area);
  return area;
}

Tgis_Parcela* Tgis_ParcelModel::GetParcelaCislo(int32_t aParcis, int32_t aParpod,
                                                int32_t aKATUZE_KOD_PUV) {
  if (Tgis_Parcela* parcel = FParcela.Get();
      parcel && parcel->GetCislo() == aParcis && parcel->FPARPOD == aParpod &&
      (aKATUZE_KOD_PUV < 0 || parcel->FKATUZE_KOD_PUV == aKATUZE_KOD_PUV))
    return parcel;
  Tgis_Katastr* area = FKatastr.Get();
  if (!area) return nullptr;
  Tgis_Parcela* found = area->GetParcelaCislo(aParcis, aParpod, aKATUZE_KOD_PUV);
  SetActualSkupinaParcel(nullptr);
  SetActualParcela(found);
  return found;
}

TElement* Tgis_ParcelModel::CreateParcelaCislo(int32_t aParcis, int32_t aParpod,
                                               int32_t aKATUZE_KOD_PUV) {
  Tgis_Katastr* area = FKatastr.Get();
  if (!area) return nullptr;
  Tgis_Parcela* parcel = area->CreateParcelaCislo(aParcis, aParpod, aKATUZE_KOD_PUV);
  SetActualParcela(parcel);
  return parcel;
}

TElement* Tgis_ParcelModel::CreateParCast() {
  Tgis_Parcela* parcel = FParcela.Get();
  FParCast = parcel ? parcel->CreateParCast() : nullptr;
  return FParCast.Get();
}

TElement* Tgis_ParcelModel::CurrentParcela() { return FParcela.Get(); }
TElement* Tgis_ParcelModel::CurrentParCast() { return FParCast.Get(); }

bool Tgis_ParcelModel::IsParcelPart(const TElement* element) const {
  return element && element->Is<Tgis_ParcelaCast>();
}

int32_t Tgis_ParcelModel::GetKatastr_Cislo() const {
  Tgis_Katastr* area = FKatastr.Get();
  return area ? area->GetCislo() : -1;
}

void Tgis_ParcelModel::SetKatastr_Cislo(int32_t value) {
  if (FAutoCreate)
    CreateKatastrCislo(value);
  else
    GetKatastrCislo(value);
}

void Tgis_ParcelModel::SetUpdateAll(bool) {
  for (int i = 0; i < Count(); ++i) {
    auto* area = As<Tgis_Katastr>(At(i));
    if (!area) continue;
    if (Tgis_KParcely* parcels = area->GetParcely()) {
      for (int p = 0; p < parcels->Count(); ++p)
        if (auto* parcel = As<TRectEntity>(parcels->At(p))) parcel->Update();
      parcels->Update();
    }
    area->Update();
  }
}

// --- selector -----------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TParcelModelSelector, TFrameSelector, "gis_ParcelSelector") {
  using T = TParcelModelSelector;
  b.Object<Tgis_ParcelModel, &T::GetParcelModel, &T::SetParcelModel>("ParcelModel");
  b.Object<Tgis_Katastr, &T::GetActualKatastr, &T::SetActualKatastr>("ActualKatastr");
  b.Object<Tgis_Parcela, &T::GetActualParcela, &T::SetActualParcela>("ActualParcela").Stored(false);
  b.Object<Tgis_ParcelaCast, &T::GetActualParCast, &T::SetActualParCast>("ActualParCast")
      .Stored(false);
}

TParcelModelSelector::TParcelModelSelector() { TParcelModelSelector::FindInput(); }

void TParcelModelSelector::FindInput() {
  FParcelModel = nullptr;
  TWorld* world = World();
  TObjectModel* objects = world ? world->GetObjectModel() : nullptr;
  auto* data = objects ? As<TEntity>(objects->FindElementName("Data")) : nullptr;
  if (data) FParcelModel = data->FindElement<Tgis_ParcelModel>();
}

namespace {

bool holdsPoint(TElement* element, double x, double y) {
  auto* rect = As<TRectEntity>(element);
  if (!rect) return false;
  double x1, y1, x2, y2;
  rect->GetExtent(x1, y1, x2, y2);
  return x >= x1 && x <= x2 && y >= y1 && y <= y2;
}

bool hitsPoint(TElement* element, double x, double y) {
  auto* feature = As<TGeometryElement>(element);
  return feature && !feature->GetNoGeometry() && feature->IsHitByXY(x, y, 0);
}

} // namespace

void TParcelModelSelector::DoIt() {
  Tgis_ParcelModel* model = FParcelModel.Get();
  if (!model) return;
  FParcela = nullptr;
  FParCast = nullptr;
  if (GetBusy()) return;
  SetBusy(true);
  FKatastr = nullptr;
  SetOutput(nullptr);
  for (int i = 0; i < model->Count(); ++i) {
    auto* area = As<Tgis_Katastr>(model->At(i));
    if (!area || !holdsPoint(area, FX, FY)) continue;
    if (hitsPoint(area, FX, FY)) FKatastr = area;
    Tgis_KParcely* parcels = area->GetParcely();
    if (!parcels) continue;
    for (int p = 0; p < parcels->Count(); ++p) {
      auto* parcel = As<TEntity>(parcels->At(p));
      if (!parcel) continue;
      for (int c = 0; c < parcel->Count(); ++c)
        if (auto* part = As<Tgis_ParcelaCast>(parcel->At(c)); part && hitsPoint(part, FX, FY)) {
          FParCast = part;
          FKatastr = area;
          SetBusy(false);
          return;
        }
    }
  }
  SetBusy(false);
}

void RegisterParcelModelClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&Tgis_ParcelModel::StaticClass());
  RegisterElementClass(&TParcelModelSelector::StaticClass());
}

} // namespace kuv
