// The thematic areas of a forest map.
#include "forest/forest_areas.h"

#include "model/class_registry.h"

namespace kuv {

KUV_IMPLEMENT_CLASS(Tgis_UserAreaElement, Tgis_PorostniSkupina, "gis_ForestAreas") {}
KUV_IMPLEMENT_CLASS(TTEZPlocha, Tgis_UserAreaElement, "gis_ForestAreas") {}
KUV_IMPLEMENT_CLASS(TSRFPlocha, Tgis_ForestUnit, "gis_ForestAreas") {}
KUV_IMPLEMENT_CLASS(Tgis_LT, Tgis_ForestUnit, "gis_ForestAreas") {}

void RegisterForestAreaClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const TClass* cls : {&Tgis_UserAreaElement::StaticClass(), &TTEZPlocha::StaticClass(),
                            &TSRFPlocha::StaticClass(), &Tgis_LT::StaticClass()})
    RegisterElementClass(cls);
}

} // namespace kuv
