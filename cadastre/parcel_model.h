// The root of the cadastre model and its navigator, and the frame selector over it.
#pragma once

#include "cadastre/cadastre_elements.h"
#include "editing/frame_tools.h"
#include "exchange/islh_models.h"
#include "geometry/rect_entity.h"
#include "model/element_ref.h"

#include <cstdint>

namespace kuv {

// Its children are the cadastral areas. The chain of current items (area,
// group, parcel, part) holds no ownership; changing a level clears the
// levels below. Created by scripts among the children of "Data".
class Tgis_ParcelModel : public TRectEntity, public TParcelModelSink {
  KUV_CLASS(Tgis_ParcelModel)
public:
  Tgis_Katastr* GetActualKatastr() const { return FKatastr.Get(); }
  void SetActualKatastr(Tgis_Katastr* value);
  Tgis_SkupinaParcel* GetActualSkupinaParcel() const { return FSkupina.Get(); }
  void SetActualSkupinaParcel(Tgis_SkupinaParcel* value);
  Tgis_Parcela* GetActualParcela() const { return FParcela.Get(); }
  void SetActualParcela(Tgis_Parcela* value);
  Tgis_ParcelaCast* GetActualParCast() const { return FParCast.Get(); }
  void SetActualParCast(Tgis_ParcelaCast* value) { FParCast = value; }

  Tgis_Katastr* GetKatastrCislo(int32_t aCislo);
  Tgis_Parcela* GetParcelaCislo(int32_t aParcis, int32_t aParpod, int32_t aKATUZE_KOD_PUV);

  TElement* CreateKatastrCislo(int32_t aCislo) override;
  TElement* CreateParcelaCislo(int32_t aParcis, int32_t aParpod, int32_t aKATUZE_KOD_PUV) override;
  TElement* CreateParCast() override;
  TElement* CurrentParcela() override;
  TElement* CurrentParCast() override;
  bool IsParcelPart(const TElement* element) const override;

  bool GetAutoCreate() const { return FAutoCreate; }
  void SetAutoCreate(bool value) { FAutoCreate = value; }
  int32_t GetVersion() const { return FVersion; }
  void SetVersion(int32_t value) { FVersion = value; }
  int32_t GetKatastr_Cislo() const;
  void SetKatastr_Cislo(int32_t value);
  // Any assignment grows the extents of the areas and their parcels.
  void SetUpdateAll(bool);

private:
  TElementRef<Tgis_Katastr> FKatastr;
  TElementRef<Tgis_SkupinaParcel> FSkupina;
  TElementRef<Tgis_Parcela> FParcela;
  TElementRef<Tgis_ParcelaCast> FParCast;
  bool FAutoCreate = false;
  int32_t FVersion = 0;
};

// Finds the cadastral area and the parcel part under (X, Y) in the parcel
// model of "Data" (found when the selector is created). Output is the
// parcel group found (groups are not built yet, so it stays nil); the area,
// parcel and part found are kept in their own references.
class TParcelModelSelector : public TFrameSelector {
  KUV_CLASS(TParcelModelSelector)
public:
  TParcelModelSelector();
  void DoIt() override;
  void FindInput() override;

  Tgis_ParcelModel* GetParcelModel() const { return FParcelModel.Get(); }
  void SetParcelModel(Tgis_ParcelModel* value) { FParcelModel = value; }
  Tgis_Katastr* GetActualKatastr() const { return FKatastr.Get(); }
  void SetActualKatastr(Tgis_Katastr* value) { FKatastr = value; }
  Tgis_Parcela* GetActualParcela() const { return FParcela.Get(); }
  void SetActualParcela(Tgis_Parcela* value) { FParcela = value; }
  Tgis_ParcelaCast* GetActualParCast() const { return FParCast.Get(); }
  void SetActualParCast(Tgis_ParcelaCast* value) { FParCast = value; }

private:
  TElementRef<Tgis_ParcelModel> FParcelModel;
  TElementRef<Tgis_Katastr> FKatastr;
  TElementRef<Tgis_Parcela> FParcela;
  TElementRef<Tgis_ParcelaCast> FParCast;
};

void RegisterParcelModelClasses();

} // namespace kuv
