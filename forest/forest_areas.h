// The thematic areas of a forest map: user and felling areas attached to a
// stand group, hatched areas and forest typology areas.
#pragma once

#include "forest/forest_units.h"

namespace kuv {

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

void RegisterForestAreaClasses();

} // namespace kuv
