// The parcel groups and the parcel model as the forest library sees them. The cadastre library,
// which stands above this one, implements the interface and installs it when its classes are
// registered; until then no forest unit lies on a parcel group and no parcel model is filled.
// The values of a parcel group (number, cadastral area, owner, forest manager, land register)
// are read through its published properties by name.
#pragma once

#include <cstdint>

namespace kuv {

class TClass;
class TElement;

class TParcelSide {
public:
  // The class of the parcel groups and of the parcel model.
  virtual const TClass* ParcelGroupClass() const = 0;
  virtual const TClass* ParcelModelClass() const = 0;
  // The link lists of a parcel group: the stands that lie on it and the
  // stand groups linked to it themselves. Adding never links twice;
  // removing drops the unit from the list without freeing it.
  virtual void NextPorost(TElement* aGroup, TElement* aStand) = 0;
  virtual void RemovePorost(TElement* aGroup, TElement* aStand) = 0;
  virtual void NextSkupina(TElement* aGroup, TElement* aStandGroup) = 0;
  virtual void RemoveSkupina(TElement* aGroup, TElement* aStandGroup) = 0;
  // The navigator of a parcel model: the cadastral area and the parcel
  // group in it, each found or created and made current.
  virtual void CreateKatastrCislo(TElement* aModel, int32_t aCode) = 0;
  virtual void CreateSkupinaParcelCislo(TElement* aModel, int32_t aNumber) = 0;
  virtual TElement* ActualSkupinaParcel(TElement* aModel) = 0;
  // A new parcel-model selector, owned by the caller.
  virtual TElement* NewParcelModelSelector() = 0;

protected:
  ~TParcelSide() = default;
};

// The installed parcel side; nil until the cadastre installs one.
TParcelSide* ParcelSide();
void SetParcelSide(TParcelSide* aSide);
// True when the element is a parcel group (false without a parcel side).
bool IsParcelGroup(const TElement* aElement);

} // namespace kuv
