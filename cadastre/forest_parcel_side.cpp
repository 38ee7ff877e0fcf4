// The parcel groups and the parcel model as the forest library reaches them.
#include "cadastre/forest_parcel_side.h"

#include "cadastre/cadastre_elements.h"
#include "cadastre/parcel_model.h"
#include "forest/parcel_side.h"

namespace kuv {

namespace {

// Gives the forest code access to parcel groups and the parcel model through plain TElement
// pointers, so that it needs no cadastre types. Each forwarding method casts its element with As
// and passes the call on; an element of another class is ignored, and ActualSkupinaParcel then
// returns null. InstallForestParcelSide hands the one instance to SetParcelSide.
class TCadastreParcelSide final : public TParcelSide {
public:
  const TClass* ParcelGroupClass() const override { return &Tgis_SkupinaParcel::StaticClass(); }
  const TClass* ParcelModelClass() const override { return &Tgis_ParcelModel::StaticClass(); }
  void NextPorost(TElement* aGroup, TElement* aStand) override {
    if (auto* group = As<Tgis_SkupinaParcel>(aGroup)) group->SetNextPorost(aStand);
  }
  void RemovePorost(TElement* aGroup, TElement* aStand) override {
    if (auto* group = As<Tgis_SkupinaParcel>(aGroup)) group->RemovePorost(aStand);
  }
  void NextSkupina(TElement* aGroup, TElement* aStandGroup) override {
    if (auto* group = As<Tgis_SkupinaParcel>(aGroup)) group->SetNextSkupina(aStandGroup);
  }
  void RemoveSkupina(TElement* aGroup, TElement* aStandGroup) override {
    if (auto* group = As<Tgis_SkupinaParcel>(aGroup)) group->RemoveSkupina(aStandGroup);
  }
  void CreateKatastrCislo(TElement* aModel, int32_t aCode) override {
    if (auto* model = As<Tgis_ParcelModel>(aModel)) model->CreateKatastrCislo(aCode);
  }
  void CreateSkupinaParcelCislo(TElement* aModel, int32_t aNumber) override {
    if (auto* model = As<Tgis_ParcelModel>(aModel)) model->CreateSkupinaParcelCislo(aNumber);
  }
  TElement* ActualSkupinaParcel(TElement* aModel) override {
    auto* model = As<Tgis_ParcelModel>(aModel);
    return model ? model->GetActualSkupinaParcel() : nullptr;
  }
  // Nothing here keeps the new selector, so the caller has to take care of it.
  TElement* NewParcelModelSelector() override { return new TParcelModelSelector; }
};

} // namespace

void InstallForestParcelSide() {
  // Static, because SetParcelSide gets its address and the object must outlive this call; a
  // repeated call installs the same object.
  static TCadastreParcelSide side;
  SetParcelSide(&side);
}

} // namespace kuv
