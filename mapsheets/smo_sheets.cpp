// Map-sheet spaces and the SMO sheet series.
#include "mapsheets/smo_sheets.h"

#include "model/class_registry.h"

namespace kuv {

// Binds the sheets' data to property names and hands the seven classes to the class registry,
// bases before the classes derived from them. The coarser series have empty bodies because they
// add no properties of their own.
KUV_IMPLEMENT_CLASS(TMapSpace, TRectEntity, "MapSpace") {
  using T = TMapSpace;
  b.FieldInteger<&T::FCislo>("Cislo");
  b.FieldString<&T::FZkratka>("Zkratka");
  // Bound to the virtual getter, so TSMO_5 reads as 5000 here.
  b.Float<&T::GetScale, &T::SetScale>("Scale");
}

KUV_IMPLEMENT_CLASS(TSMO_2, TMapSpace, "SMO") {
  using T = TSMO_2;
  b.FieldInteger<&T::FCol>("Col");
  b.FieldInteger<&T::FRow>("Row");
}

KUV_IMPLEMENT_CLASS(TSMO_5, TSMO_2, "SMO") {}
KUV_IMPLEMENT_CLASS(TSMO_10, TSMO_5, "SMO") {}
KUV_IMPLEMENT_CLASS(TSMO_25, TSMO_5, "SMO") {}
KUV_IMPLEMENT_CLASS(TSMO_50, TSMO_10, "SMO") {}
KUV_IMPLEMENT_CLASS(TSMO, TSMO_50, "SMO") {}

void RegisterSmoSheetClasses() {
  // From the second call on, nothing is registered again.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TMapSpace::StaticClass());
  RegisterElementClass(&TSMO_2::StaticClass());
  RegisterElementClass(&TSMO_5::StaticClass());
  RegisterElementClass(&TSMO_10::StaticClass());
  RegisterElementClass(&TSMO_25::StaticClass());
  RegisterElementClass(&TSMO_50::StaticClass());
  RegisterElementClass(&TSMO::StaticClass());
}

} // namespace kuv
