// The forest units.
#include "forest/forest_units.h"

#include "geometry/composite_geometries.h"
#include "model/class_registry.h"

namespace kuv {

KUV_IMPLEMENT_CLASS(Tgis_ForestUnit, TPropertyGeometryElement, "gis_Forest") {
  using T = Tgis_ForestUnit;
  b.FieldInteger<&T::FBarva>("Barva");
  b.FieldInteger<&T::FZnacka>("Znacka");
}

const TClass* Tgis_ForestUnit::GetMultiElementClass() { return &TMultiAreaElement::StaticClass(); }

KUV_IMPLEMENT_CLASS(Tgis_ItemsForestUnit, Tgis_ForestUnit, "gis_Forest") {}
KUV_IMPLEMENT_CLASS(Tgis_CisloForestUnit, Tgis_ItemsForestUnit, "gis_Forest") {}
KUV_IMPLEMENT_CLASS(Tgis_LS, Tgis_CisloForestUnit, "gis_Forest") {}
KUV_IMPLEMENT_CLASS(Tgis_Oddeleni, Tgis_CisloForestUnit, "gis_Forest") {}
KUV_IMPLEMENT_CLASS(Tgis_Porost, Tgis_ItemsForestUnit, "gis_Forest") {}
KUV_IMPLEMENT_CLASS(Tgis_PorostniSkupina, Tgis_ForestUnit, "gis_Forest") {}
KUV_IMPLEMENT_CLASS(Tgis_UserAreaElement, Tgis_PorostniSkupina, "gis_ForestAreas") {}
KUV_IMPLEMENT_CLASS(TTEZPlocha, Tgis_UserAreaElement, "gis_ForestAreas") {}
KUV_IMPLEMENT_CLASS(TSRFPlocha, Tgis_ForestUnit, "gis_ForestAreas") {}
KUV_IMPLEMENT_CLASS(Tgis_LT, Tgis_ForestUnit, "gis_ForestAreas") {}

void RegisterForestUnitClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  // The hierarchy, then the thematic areas; the abstract bases are not
  // registered.
  for (const TClass* cls :
       {&Tgis_ForestUnit::StaticClass(), &Tgis_PorostniSkupina::StaticClass(),
        &Tgis_Porost::StaticClass(), &Tgis_Oddeleni::StaticClass(), &Tgis_LS::StaticClass(),
        &Tgis_UserAreaElement::StaticClass(), &TTEZPlocha::StaticClass(),
        &TSRFPlocha::StaticClass(), &Tgis_LT::StaticClass()})
    RegisterElementClass(cls);
}

} // namespace kuv
