// The frame selector that finds the parcel group under a point of the map.
#include "cadastre/parcel_model.h"
#include "forest/forest_model_selector.h"

#include "model/class_registry.h"
#include "model/worlds.h"

namespace kuv {

// Finds the parcel group under the point FX, FY and makes it the selector's output. DoIt tries the
// current group again first and walks the areas of the model only when that misses. TestForXY
// decides for one group and leaves the parcel and part it hit in FParcela and FParCast. Extents
// are compared before exact geometry, which rules out distant elements cheaply.
KUV_IMPLEMENT_CLASS(TParcelModelSelector, TFrameSelector, "gis_ParcelSelector") {
  using T = TParcelModelSelector;
  b.Object<Tgis_ParcelModel, &T::GetParcelModel, &T::SetParcelModel>("ParcelModel");
  b.Boolean<&T::GetSelectByParcely, &T::SetSelectByParcely>("SelectByParcely");
  b.Object<Tgis_Katastr, &T::GetActualKatastr, &T::SetActualKatastr>("ActualKatastr");
  b.Object<Tgis_SkupinaParcel, &T::GetActualSkupinaParcel, &T::SetActualSkupinaParcel>(
       "ActualSkupinaParcel")
      .Stored(false);
  b.Object<Tgis_Parcela, &T::GetActualParcela, &T::SetActualParcela>("ActualParcela").Stored(false);
  b.Object<Tgis_ParcelaCast, &T::GetActualParCast, &T::SetActualParCast>("ActualParCast")
      .Stored(false);
}

TParcelModelSelector::TParcelModelSelector() { TParcelModelSelector::FindInput(); }

void TParcelModelSelector::FindInput() {
  FParcelModel = As<Tgis_ParcelModel>(FindDataModel(Tgis_ParcelModel::StaticClass()));
}

// The actual group has no field of its own; it is the output of the selector, so both always
// agree.
Tgis_SkupinaParcel* TParcelModelSelector::GetActualSkupinaParcel() const {
  return As<Tgis_SkupinaParcel>(GetOutput());
}

void TParcelModelSelector::SetActualSkupinaParcel(Tgis_SkupinaParcel* value) { SetOutput(value); }

namespace {

// The edges belong to the extent, so a point on a common border passes for both neighbours.
bool holdsPoint(TRectEntity* rect, double x, double y) {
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

// Unless FSelectByParcely is set, a group with its own geometry decides alone and its parts are
// not looked at, so FParcela and FParCast stay null. In the other cases the group is hit when one
// of its parts is.
bool TParcelModelSelector::TestForXY(Tgis_SkupinaParcel* aSKP) {
  if (!aSKP) return false;
  if (!FSelectByParcely) {
    if (!holdsPoint(aSKP, FX, FY)) return false;
    if (!aSKP->GetNoGeometry()) return hitsPoint(aSKP, FX, FY);
  }
  if (Tgis_Parcely* parcels = aSKP->GetParcely();
      parcels && parcels->Count() > 0 && holdsPoint(parcels, FX, FY))
    for (int p = 0; p < parcels->Count(); ++p) {
      auto* parcel = As<Tgis_Parcela>(parcels->At(p));
      if (!parcel) continue;
      for (int c = 0; c < parcel->Count(); ++c)
        if (auto* part = As<Tgis_ParcelaCast>(parcel->At(c)); part && hitsPoint(part, FX, FY)) {
          FParCast = part;
          FParcela = parcel;
          return true;
        }
    }
  if (Tgis_ParCasti* parts = aSKP->GetParCasti();
      parts && parts->Count() > 0 && holdsPoint(parts, FX, FY))
    for (int c = 0; c < parts->Count(); ++c)
      if (auto* part = As<Tgis_ParcelaCast>(parts->At(c)); part && hitsPoint(part, FX, FY)) {
        FParCast = part;
        FParcela = part->GetParcela();
        return true;
      }
  return false;
}

void TParcelModelSelector::DoIt() {
  Tgis_ParcelModel* model = FParcelModel.Get();
  if (!model) return;
  FParcela = nullptr;
  FParCast = nullptr;
  if (GetBusy()) return;
  // Each way out below has to clear this flag, or every later run would stop at the test above.
  SetBusy(true);
  if (Tgis_SkupinaParcel* current = GetActualSkupinaParcel(); current && TestForXY(current)) {
    SetBusy(false);
    return;
  }
  // Cleared only after the current group has missed; while it still holds the point, the area
  // found with it stays.
  FKatastr = nullptr;
  SetOutput(nullptr);
  for (int i = 0; i < model->Count(); ++i) {
    auto* area = As<Tgis_Katastr>(model->At(i));
    if (!area || !holdsPoint(area, FX, FY)) continue;
    // Kept even when no group is hit, so a point between the groups still yields its area.
    if (hitsPoint(area, FX, FY)) FKatastr = area;
    if (Tgis_SkupinyParcel* groups = area->GetSkupinyParcel(); groups && groups->Count() > 0) {
      for (int g = 0; g < groups->Count(); ++g)
        if (auto* group = As<Tgis_SkupinaParcel>(groups->At(g)); group && TestForXY(group)) {
          SetOutput(group);
          FKatastr = area;
          SetBusy(false);
          return;
        }
    } else if (Tgis_KParcely* parcels = area->GetParcely()) {
      // An area without groups is searched through its parcels. A hit sets the part and the area,
      // and the output stays null.
      for (int p = 0; p < parcels->Count(); ++p) {
        auto* parcel = As<TEntity>(parcels->At(p));
        if (!parcel) continue;
        for (int c = 0; c < parcel->Count(); ++c)
          if (hitsPoint(parcel->At(c), FX, FY)) {
            FParCast = As<Tgis_ParcelaCast>(parcel->At(c));
            FKatastr = area;
            SetBusy(false);
            return;
          }
      }
    }
  }
  SetBusy(false);
}

} // namespace kuv
