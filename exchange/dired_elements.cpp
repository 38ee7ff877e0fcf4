// The DireD features.
#include "exchange/dired_elements.h"

#include "exchange/registers.h"
#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/property_access.h"

namespace kuv {

KUV_IMPLEMENT_CLASS(TRegisteredGeometryElement, TPropertyGeometryElement, "E_Registers") {
  using T = TRegisteredGeometryElement;
  b.Integer<&T::GetOrigNo, nullptr>("OrigNo");
  b.FieldBoolean<&T::FIsDone>("IsDone");
  b.Object<TObjectRegister, &T::GetObjectRegister, nullptr>("ObjectRegister");
  b.Object<TBlockRegister, &T::GetBlockRegister, nullptr>("BlockRegister");
  b.String<&T::GetBlockName, nullptr>("BlockName");
}

TObjectRegister* TRegisteredGeometryElement::GetObjectRegister() {
  TEntity* slot = FindOwnerClass(&TObjectOwner::StaticClass());
  return slot ? As<TObjectRegister>(slot->FindOwnerClass(&TObjectRegister::StaticClass()))
              : nullptr;
}

TBlockRegister* TRegisteredGeometryElement::GetBlockRegister() {
  TObjectRegister* reg = GetObjectRegister();
  return reg ? As<TBlockRegister>(reg->FindOwnerClass(&TBlockRegister::StaticClass())) : nullptr;
}

TRegisteredGeometryElement* TRegisteredGeometryElement::GetMainObject() {
  auto* slot = As<TObjectOwner>(FindOwnerClass(&TObjectOwner::StaticClass()));
  if (!slot) return nullptr;
  if (slot->Count() == 1 && slot->At(0) == this) return this;
  return slot->Count() > 0 ? As<TRegisteredGeometryElement>(slot->At(0)) : nullptr;
}

int32_t TRegisteredGeometryElement::GetOrigNo() {
  TEntity* slot = FindOwnerClass(&TObjectOwner::StaticClass());
  if (!slot) return -1;
  auto* reg = As<TObjectRegister>(slot->FindOwnerClass(&TObjectRegister::StaticClass()));
  return reg ? reg->SlotNumber(slot, GetSpaceID()) : -1;
}

std::string TRegisteredGeometryElement::GetBlockName() {
  TObjectRegister* reg = GetObjectRegister();
  return reg ? reg->GetBlockName() : std::string();
}

bool TRegisteredGeometryElement::HasDBFItem(const std::string&) { return false; }

std::string TRegisteredGeometryElement::GetDBFFieldAsString(const std::string&) { return {}; }

void TRegisteredGeometryElement::SetDBFFieldAsString(const std::string&, const std::string&) {}

bool TRegisteredGeometryElement::SetDBFRecord() { return false; }

TRegisteredGeometryElement* TRegisteredGeometryElement::CreateDuplicate() {
  auto* copy = As<TRegisteredGeometryElement>(static_cast<TObject*>(ClassType()->CreateInstance()));
  if (!copy) return nullptr;
  const TClass* cls = ClassType();
  const int last = cls->PropIndex("LastIndex");
  for (int i = last + 1; i < cls->PropCount(); ++i) {
    const TPropInfo& info = cls->Prop(i);
    // References are not copied: a shared point or rectangle would have two
    // owners that each free it.
    if (info.Kind == tkClass || info.Kind == tkClassRef || info.Kind == tkMethod ||
        !info.HasGetter() || !info.HasSetter())
      continue;
    SetPropStringByIndex(copy, i, GetPropStringByIndex(this, i));
  }
  return copy;
}

bool TRegisteredGeometryElement::HasPropertyByName(std::string_view name) const {
  if (TPropertyGeometryElement::HasPropertyByName(name)) return true;
  auto* self = const_cast<TRegisteredGeometryElement*>(this);
  try {
    return self->GetObjectRegister() && self->HasDBFItem(std::string(name));
  } catch (const std::exception&) {
    return false;
  }
}

std::string TRegisteredGeometryElement::GetPropertyStringByName(std::string_view name) {
  std::string value = TPropertyGeometryElement::GetPropertyStringByName(name);
  if (!value.empty()) return value;
  try {
    if (GetObjectRegister() && SetDBFRecord()) return GetDBFFieldAsString(std::string(name));
  } catch (const std::exception&) {
    // a missing table, field or row reads as no value
  }
  return {};
}

void TRegisteredGeometryElement::SetPropertyStringByName(std::string_view name,
                                                         const std::string& value) {
  try {
    if (TPropertyGeometryElement::HasPropertyByName(name))
      TPropertyGeometryElement::SetPropertyStringByName(name, value);
    else if (GetObjectRegister() && SetDBFRecord())
      SetDBFFieldAsString(std::string(name), value);
  } catch (const std::exception&) {
    // a value the row does not take is dropped
  }
}

KUV_IMPLEMENT_CLASS(TDireDElement, TRegisteredGeometryElement, "E_Dired") {
  using T = TDireDElement;
  b.FieldInteger<&T::FCislo>("Cislo");
  b.FieldInteger<&T::FDruh>("Druh", TOrdType::otSWord);
  b.FieldInteger<&T::FBarva>("Barva", TOrdType::otSWord);
  b.FieldInteger<&T::FZnacka>("Znacka", TOrdType::otSWord);
  b.FieldInteger<&T::FPresnost>("Presnost", TOrdType::otUByte);
  b.FieldInteger<&T::FSymbol>("Symbol", TOrdType::otSWord);
}

KUV_IMPLEMENT_CLASS(TDiredPointElement, TDireDElement, "E_Dired") {}
KUV_IMPLEMENT_CLASS(TDiredLineElement, TDireDElement, "E_Dired") {}
KUV_IMPLEMENT_CLASS(TDiredAreaElement, TDireDElement, "E_Dired") {}

KUV_IMPLEMENT_CLASS(TDiredTextElement, TDireDElement, "E_Dired") {
  using T = TDiredTextElement;
  b.FieldSet<&T::FTextAtrib>("TextAtrib", 4);
  b.Object<TCoordinate, &T::GetStartPoint, &T::SetStartPoint>("StartPoint");
  b.FieldEnumeration<&T::FCodePage>("CodePage", &CodePageNames());
  b.FieldInteger<&T::FDiredFont>("DiredFont", TOrdType::otUByte);
  b.FieldFloat<&T::FHeight>("Height");
  b.FieldFloat<&T::FWidthCoef>("WidthCoef");
  b.FieldFloat<&T::FDirection>("Direction");
  b.FieldFloat<&T::FSlope>("Slope");
  b.FieldFloat<&T::FDistance>("Distance");
  b.FieldInteger<&T::FTextMode>("TextMode", TOrdType::otUByte);
  b.String<&T::GetText, &T::SetText>("Text").Stored(false);
}

TDiredTextElement::~TDiredTextElement() { delete FStartPoint; }

TCoordinate* TDiredTextElement::GetStartPoint() {
  if (!FStartPoint) FStartPoint = new T2DCoordinate;
  return FStartPoint;
}

void TDiredTextElement::SetStartPoint(TCoordinate* value) {
  if (value == FStartPoint) return;
  delete FStartPoint;
  FStartPoint = value;
}

std::string TDiredTextElement::GetText() {
  auto* text = As<TTextElement>(GetGeometry());
  return text ? text->GetText() : std::string();
}

void TDiredTextElement::SetText(const std::string& value) {
  if (auto* text = As<TTextElement>(GetGeometry())) text->SetText(value);
}

void RegisterDiredElementClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TRegisteredGeometryElement::StaticClass());
  RegisterElementClass(&TDireDElement::StaticClass());
  RegisterElementClass(&TDiredPointElement::StaticClass());
  RegisterElementClass(&TDiredTextElement::StaticClass());
  RegisterElementClass(&TDiredLineElement::StaticClass());
  RegisterElementClass(&TDiredAreaElement::StaticClass());
}

} // namespace kuv
