// The cadastre elements: cadastral areas, parcel groups, parcels and parcel parts, each a
// feature drawn with its colour code and area symbol.
#pragma once

#include "geometry/features.h"

#include <cstdint>

namespace kuv {

// The base of the cadastre elements: number, colour code (Barva) and area
// symbol (Znacka). An element may hold several area parts, gathered into
// one multi-part area.
class Tgis_KatastralElement : public TPropertyGeometryElement {
  KUV_CLASS(Tgis_KatastralElement)
public:
  bool GetMultiElement() override { return true; }
  const TClass* GetMultiElementClass() override;

  int32_t FBarva = 0;
  int32_t FZnacka = 0;
};

// Cadastral area.
class Tgis_Katastr : public Tgis_KatastralElement {
  KUV_CLASS(Tgis_Katastr)
};

// The base of group, parcel and part.
class Tgis_ParcelaElement : public Tgis_KatastralElement {
  KUV_CLASS(Tgis_ParcelaElement)
};

// Parcel group.
class Tgis_SkupinaParcel : public Tgis_ParcelaElement {
  KUV_CLASS(Tgis_SkupinaParcel)
};

// Parcel.
class Tgis_Parcela : public Tgis_ParcelaElement {
  KUV_CLASS(Tgis_Parcela)
};

// Parcel part.
class Tgis_ParcelaCast : public Tgis_ParcelaElement {
  KUV_CLASS(Tgis_ParcelaCast)
};

void RegisterCadastreElementClasses();

} // namespace kuv
