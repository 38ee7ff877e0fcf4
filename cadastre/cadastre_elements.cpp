// The cadastre elements.
#include "cadastre/cadastre_elements.h"

#include "geometry/composite_geometries.h"
#include "model/class_registry.h"

namespace kuv {

KUV_IMPLEMENT_CLASS(Tgis_KatastralElement, TPropertyGeometryElement, "gis_Parcel") {
  using T = Tgis_KatastralElement;
  b.FieldInteger<&T::FBarva>("Barva");
  b.FieldInteger<&T::FZnacka>("Znacka");
}

const TClass* Tgis_KatastralElement::GetMultiElementClass() {
  return &TMultiAreaElement::StaticClass();
}

KUV_IMPLEMENT_CLASS(Tgis_Katastr, Tgis_KatastralElement, "gis_Parcel") {}
KUV_IMPLEMENT_CLASS(Tgis_ParcelaElement, Tgis_KatastralElement, "gis_Parcel") {}
KUV_IMPLEMENT_CLASS(Tgis_SkupinaParcel, Tgis_ParcelaElement, "gis_Parcel") {}
KUV_IMPLEMENT_CLASS(Tgis_Parcela, Tgis_ParcelaElement, "gis_Parcel") {}
KUV_IMPLEMENT_CLASS(Tgis_ParcelaCast, Tgis_ParcelaElement, "gis_Parcel") {}

void RegisterCadastreElementClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  // The abstract bases are not registered.
  for (const TClass* cls : {&Tgis_Katastr::StaticClass(), &Tgis_SkupinaParcel::StaticClass(),
                            &Tgis_Parcela::StaticClass(), &Tgis_ParcelaCast::StaticClass()})
    RegisterElementClass(cls);
}

} // namespace kuv
