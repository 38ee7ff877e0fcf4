// The map registration record.
#include "model/tamrel.h"

#include "model/class_registry.h"

namespace kuv {

// Publishes the record's fields as named properties, so that code holding only a property name can
// reach them, and enters the class in the registry once, however many times the registration
// function is called.
KUV_IMPLEMENT_CLASS(TTamrel_MapRegElement, TOwnerEntity, "e_Tamrel") {
  using T = TTamrel_MapRegElement;
  b.FieldString<&T::FMapID>("MapID");
  b.FieldString<&T::FMapName>("MapName");
  b.FieldString<&T::FMapDir>("MapDir");
  b.FieldString<&T::FSubject>("Subject");
  b.FieldString<&T::FProject>("Project");
  b.FieldString<&T::Fuser>("user");
  b.FieldInteger<&T::FPlocha>("Plocha");
  b.FieldInteger<&T::Fcf>("cf");
}

void RegisterTamrelClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TTamrel_MapRegElement::StaticClass());
}

} // namespace kuv
