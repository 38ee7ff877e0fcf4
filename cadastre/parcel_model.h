// The root of the cadastre model and its navigator, and the frame selector over it.
#pragma once

#include "cadastre/cadastre_elements.h"
#include "editing/frame_tools.h"
#include "exchange/islh_models.h"
#include "geometry/rect_entity.h"
#include "model/element_ref.h"

#include <cstdint>
#include <string>

namespace kuv {

// Its children are the cadastral areas. The chain of current items (area,
// group, parcel, part) holds no ownership; changing a level clears the
// levels below. Every find and create operation makes what it returns the
// current item of its level. Created by scripts among the children of
// "Data".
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
  Tgis_Katastr* CreateKatastrCislo(int32_t aCislo) override;
  Tgis_SkupinaParcel* GetSkupinaParcelCislo(int32_t aCislo);
  Tgis_SkupinaParcel* CreateSkupinaParcelCislo(int32_t aCislo);
  Tgis_SkupinaParcel* GetSkupinaParcelComment(const std::string& aComment);
  Tgis_SkupinaParcel* CreateSkupinaParcelComment(const std::string& aComment);
  // The current group becomes the found parcel's group.
  Tgis_Parcela* GetParcelaCislo(int32_t aParcis, int32_t aParpod, int32_t aKATUZE_KOD_PUV);
  // A new parcel joins the current group; the current group stays.
  Tgis_Parcela* CreateParcelaCislo(int32_t aParcis, int32_t aParpod,
                                   int32_t aKATUZE_KOD_PUV) override;
  Tgis_ParcelaCast* CreateParCast() override;
  Tgis_ParcelaCast* GetParCastPKCislo(int32_t aPKCis, int32_t aPKPod, bool aGP, bool UseGP);
  Tgis_ParcelaCast* CreateParCastPKCislo(int32_t aPKCis, int32_t aPKPod);
  Tgis_ParcelaCast* GetParCastPKCisloDil(int32_t aPKCis, int32_t aPKPod, int32_t aPKDil, bool aGP,
                                         bool UseGP);
  Tgis_ParcelaCast* CreateParCastPKCisloDil(int32_t aPKCis, int32_t aPKPod, int32_t aPKDil);
  Tgis_ParcelaCast* GetParCastDil(int32_t aPKDil, bool aGP, bool UseGP);
  Tgis_ParcelaCast* CreateParCastDil(int32_t aPKDil);
  // Clears the chain, then frees all areas.
  void FreeAll() override;

  TElement* CurrentParcela() override;
  TElement* CurrentParCast() override;
  bool IsParcelPart(const TElement* element) const override;

  bool GetAutoCreate() const { return FAutoCreate; }
  void SetAutoCreate(bool value) { FAutoCreate = value; }
  int32_t GetVersion() const { return FVersion; }
  void SetVersion(int32_t value) { FVersion = value; }
  bool GetFullTest() const { return FFullTest; }
  void SetFullTest(bool value) { FFullTest = value; }
  int32_t GetKatastr_Cislo() const;
  void SetKatastr_Cislo(int32_t value);
  int32_t GetSkupinaParcel_Cislo() const;
  void SetSkupinaParcel_Cislo(int32_t value);
  std::string GetSkupinaParcel_Comment() const;
  void SetSkupinaParcel_Comment(const std::string& value);
  // "PARCIS/PARPOD"; written as "PARCIS/PARPOD\KATUZE_KOD_PUV".
  std::string GetParcela_CisloPodlomeni() const;
  void SetParcela_CisloPodlomeni(const std::string& value);
  // "PKCIS/PKPOD" of the current part; writing never creates.
  std::string GetParCastPK_CisloPodlomeni() const;
  void SetParCastPK_CisloPodlomeni(const std::string& value);
  // Any assignment grows the extents bottom-up, from parcels to areas.
  void SetUpdateAll(bool);
  // Any assignment sorts every list of the model.
  void SetSort(bool);
  // True drops every link between the parcel groups and the forest.
  void SetDisconnect(bool value);

private:
  TElementRef<Tgis_Katastr> FKatastr;
  TElementRef<Tgis_SkupinaParcel> FSkupina;
  TElementRef<Tgis_Parcela> FParcela;
  TElementRef<Tgis_ParcelaCast> FParCast;
  bool FAutoCreate = false;
  bool FFullTest = false;
  int32_t FVersion = 0;
};

// Finds the parcel group under (X, Y) in its parcel model (the one in
// "Data", found when the selector is created). Output is the group found;
// the area, parcel and part found are kept beside it. The group found last
// is tried first on the next run.
class TParcelModelSelector : public TFrameSelector {
  KUV_CLASS(TParcelModelSelector)
public:
  TParcelModelSelector();
  void DoIt() override;
  void FindInput() override;
  // Whether the group is hit at (X, Y); a hit through a part sets
  // ActualParcela and ActualParCast.
  bool TestForXY(Tgis_SkupinaParcel* aSKP);

  Tgis_ParcelModel* GetParcelModel() const { return FParcelModel.Get(); }
  void SetParcelModel(Tgis_ParcelModel* value) { FParcelModel = value; }
  bool GetSelectByParcely() const { return FSelectByParcely; }
  void SetSelectByParcely(bool value) { FSelectByParcely = value; }
  Tgis_Katastr* GetActualKatastr() const { return FKatastr.Get(); }
  void SetActualKatastr(Tgis_Katastr* value) { FKatastr = value; }
  Tgis_SkupinaParcel* GetActualSkupinaParcel() const;
  void SetActualSkupinaParcel(Tgis_SkupinaParcel* value);
  Tgis_Parcela* GetActualParcela() const { return FParcela.Get(); }
  void SetActualParcela(Tgis_Parcela* value) { FParcela = value; }
  Tgis_ParcelaCast* GetActualParCast() const { return FParCast.Get(); }
  void SetActualParCast(Tgis_ParcelaCast* value) { FParCast = value; }

private:
  TElementRef<Tgis_ParcelModel> FParcelModel;
  TElementRef<Tgis_Katastr> FKatastr;
  TElementRef<Tgis_Parcela> FParcela;
  TElementRef<Tgis_ParcelaCast> FParCast;
  bool FSelectByParcely = false;
};

void RegisterParcelModelClasses();

} // namespace kuv
