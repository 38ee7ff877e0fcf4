// The forest units: the levels of the forest hierarchy and the thematic areas of a forest map,
// each a feature drawn with its colour code and area symbol.
#pragma once

#include "geometry/features.h"

#include <cstdint>

namespace kuv {

// The base of every forest unit: its colour code (Barva) and area symbol
// (Znacka). A unit may hold several area parts, gathered into one
// multi-part area.
class Tgis_ForestUnit : public TPropertyGeometryElement {
  KUV_CLASS(Tgis_ForestUnit)
public:
  bool GetMultiElement() override { return true; }
  const TClass* GetMultiElementClass() override;

  int32_t FBarva = 0;
  int32_t FZnacka = 0;
};

// A unit with sub-units.
class Tgis_ItemsForestUnit : public Tgis_ForestUnit {
  KUV_CLASS(Tgis_ItemsForestUnit)
};

// A unit with sub-units that is identified by its number.
class Tgis_CisloForestUnit : public Tgis_ItemsForestUnit {
  KUV_CLASS(Tgis_CisloForestUnit)
};

// District.
class Tgis_LS : public Tgis_CisloForestUnit {
  KUV_CLASS(Tgis_LS)
};

// Compartment.
class Tgis_Oddeleni : public Tgis_CisloForestUnit {
  KUV_CLASS(Tgis_Oddeleni)
};

// Stand.
class Tgis_Porost : public Tgis_ItemsForestUnit {
  KUV_CLASS(Tgis_Porost)
};

// Stand group: the area unit of the forest map.
class Tgis_PorostniSkupina : public Tgis_ForestUnit {
  KUV_CLASS(Tgis_PorostniSkupina)
};

// A user area of a stand group; it holds one area part.
class Tgis_UserAreaElement : public Tgis_PorostniSkupina {
  KUV_CLASS(Tgis_UserAreaElement)
public:
  bool GetMultiElement() override { return false; }
};

// Felling area.
class TTEZPlocha : public Tgis_UserAreaElement {
  KUV_CLASS(TTEZPlocha)
};

// Hatched area of the hatch layer.
class TSRFPlocha : public Tgis_ForestUnit {
  KUV_CLASS(TSRFPlocha)
};

// Forest typology area.
class Tgis_LT : public Tgis_ForestUnit {
  KUV_CLASS(Tgis_LT)
};

void RegisterForestUnitClasses();

} // namespace kuv
