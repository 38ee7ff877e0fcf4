// The DireD features.
#include "exchange/dired_elements.h"

#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"

namespace kuv {

KUV_IMPLEMENT_CLASS(TRegisteredGeometryElement, TPropertyGeometryElement, "E_Registers") {}

KUV_IMPLEMENT_CLASS(TDireDElement, TRegisteredGeometryElement, "E_Dired") {
  using T = TDireDElement;
  b.FieldInteger<&T::FCislo>("Cislo");
  b.FieldInteger<&T::FDruh>("Druh", TOrdType::otSWord);
  b.FieldInteger<&T::FBarva>("Barva", TOrdType::otSWord);
  b.FieldInteger<&T::FZnacka>("Znacka", TOrdType::otSWord);
  b.FieldInteger<&T::FPresnost>("Presnost", TOrdType::otUByte);
  b.FieldInteger<&T::FSymbol>("Symbol", TOrdType::otSWord);
  b.FieldBoolean<&T::FVyber>("Vyber");
}

KUV_IMPLEMENT_CLASS(TDiredPointElement, TDireDElement, "E_Dired") {}
KUV_IMPLEMENT_CLASS(TDiredLineElement, TDireDElement, "E_Dired") {
  using T = TDiredLineElement;
  b.FieldInteger<&T::FLeftArea>("LeftArea");
  b.FieldInteger<&T::FRightArea>("RightArea");
}

KUV_IMPLEMENT_CLASS(TDiredAreaElement, TDireDElement, "E_Dired") {
  using T = TDiredAreaElement;
  b.FieldInteger<&T::FLineNo>("LineNo");
  b.FieldInteger<&T::FPaterNo>("PaterNo");
  b.FieldBoolean<&T::FHasChildren>("HasChildren");
}

KUV_IMPLEMENT_CLASS(TDiredExportAreaElement, TDiredAreaElement, "E_Dired") {
  using T = TDiredExportAreaElement;
  b.Object<TElement, &T::GetExportProperties, &T::SetExportProperties>("ExportProperties");
}

std::string TDiredExportAreaElement::GetPropertyStringByName(std::string_view name) {
  std::string value = TDiredAreaElement::GetPropertyStringByName(name);
  if (value.empty() && FExportProperties) value = FExportProperties->GetPropertyStringByName(name);
  return value;
}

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
  RegisterElementClass(&TDiredExportAreaElement::StaticClass());
}

} // namespace kuv
