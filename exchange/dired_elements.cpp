// The DireD features.
#include "exchange/dired_elements.h"

#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"

#include <cmath>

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
  b.Char<&T::GetPhysicalObjectType, nullptr>("PhysicalObjectType").Stored(false);
  b.Char<&T::GetObjectType, nullptr>("ObjectType").Stored(false);
  b.FieldBoolean<&T::FVyber>("Vyber");
  b.FieldBoolean<&T::FIsDone>("IsDone").Stored(false);
  b.String<&T::GetDBFName, nullptr>("DBFName").Stored(false);
  b.Object<TDireDElement, &T::GetSourceDiredElement, nullptr>("SourceDiredElement").Stored(false);
}

KUV_IMPLEMENT_CLASS(TDiredPointElement, TDireDElement, "E_Dired") {}

KUV_IMPLEMENT_CLASS(TDiredExportPointElement, TDiredPointElement, "E_Dired") {
  using T = TDiredExportPointElement;
  b.Object<TElement, &T::GetExportProperties, &T::SetExportProperties>("ExportProperties");
}

KUV_IMPLEMENT_CLASS(TDiredLineElement, TDireDElement, "E_Dired") {
  using T = TDiredLineElement;
  b.FieldInteger<&T::FLeftArea>("LeftArea");
  b.FieldInteger<&T::FRightArea>("RightArea");
  b.Float<&T::GetDelka, nullptr>("Delka").Stored(false);
}

KUV_IMPLEMENT_CLASS(TDiredAreaElement, TDireDElement, "E_Dired") {
  using T = TDiredAreaElement;
  b.Float<&T::GetHektars, nullptr>("Hektars").Stored(false);
  b.FieldInteger<&T::FLineNo>("LineNo");
  b.FieldInteger<&T::FPaterNo>("PaterNo");
  b.FieldBoolean<&T::FHasChildren>("HasChildren");
  b.Float<&T::GetFixedArea, &T::SetFixedArea>("FixedArea").Stored(false);
  b.Integer<&T::GetFixedAreaIndex, &T::SetFixedAreaIndex>("FixedAreaIndex", TOrdType::otUByte)
      .Stored(false);
}

KUV_IMPLEMENT_CLASS(TDiredExportAreaElement, TDiredAreaElement, "E_Dired") {
  using T = TDiredExportAreaElement;
  b.Object<TElement, &T::GetExportProperties, &T::SetExportProperties>("ExportProperties");
}

char TDireDElement::GetPhysicalObjectType() {
  TGeometry* geometry = GetGeometry();
  if (!geometry) return ' ';
  if (geometry->Is<TPointElement>()) return 'B';
  if (geometry->Is<TTextElement>()) return 'T';
  if (geometry->Is<TPolyLineElement>()) return 'L';
  if (geometry->Is<TAreaElement>()) return 'P';
  return 'X';
}

namespace {

// The slot of the feature's register entry: its first owner that is itself
// held by an object register (named by a letter) under a named block
// register; nil when the feature is filed nowhere.
TEntity* registerSlot(TElement* feature, std::string* blockName) {
  for (int i = 0; i < feature->GetOwnersCount(); ++i) {
    auto* slot = As<TOwnerEntity>(feature->GetOwnerEntity(i));
    if (!slot || slot->GetOwnersCount() == 0) continue;
    auto* objectRegister = As<TRectEntity>(slot->GetOwnerEntity(0));
    if (!objectRegister || objectRegister->GetName().size() != 1) continue;
    if (objectRegister->GetOwnersCount() == 0) continue;
    auto* blockRegister = As<TRectEntity>(objectRegister->GetOwnerEntity(0));
    if (!blockRegister) continue;
    if (blockName) *blockName = blockRegister->GetName();
    return slot;
  }
  return nullptr;
}

} // namespace

std::string TDireDElement::GetDBFName() {
  std::string block;
  TEntity* slot = registerSlot(this, &block);
  if (!slot || block.empty() || slot->Count() == 0) return std::string();
  auto* head = As<TDireDElement>(slot->At(0));
  if (!head) return std::string();
  return DiredTableName(block, GetObjectType(), head->FDruh);
}

TDireDElement* TDiredExportPointElement::GetSourceDiredElement() {
  auto* source = As<TDireDElement>(GetExportProperties());
  return source ? source : this;
}

std::string TDiredExportPointElement::GetPropertyStringByName(std::string_view name) {
  std::string value = TDiredPointElement::GetPropertyStringByName(name);
  TElement* more = GetExportProperties();
  if (value.empty() && more) value = more->GetPropertyStringByName(name);
  return value;
}

TDireDElement* TDiredExportAreaElement::GetSourceDiredElement() {
  auto* source = As<TDireDElement>(GetExportProperties());
  return source ? source : this;
}

std::string TDiredExportAreaElement::GetPropertyStringByName(std::string_view name) {
  std::string value = TDiredAreaElement::GetPropertyStringByName(name);
  TElement* more = GetExportProperties();
  if (value.empty() && more) value = more->GetPropertyStringByName(name);
  return value;
}

double TDiredLineElement::GetDelka() {
  auto* poly = As<TPolyElement>(GetGeometry());
  if (!poly) return 0;
  const double length = poly->GetLength();
  return std::isfinite(length) ? length : 0;
}

double TDiredAreaElement::GetHektars() {
  auto* area = As<TAreaElement>(GetGeometry());
  if (!area) return 0;
  return area->GetArea() / 10000;
}

double TDiredAreaElement::GetFixedArea() {
  auto* area = As<TAreaElement>(GetGeometry());
  return area ? area->GetFixedArea() : 0;
}

void TDiredAreaElement::SetFixedArea(double value) {
  if (auto* area = As<TAreaElement>(GetGeometry())) area->SetFixedArea(value);
}

uint8_t TDiredAreaElement::GetFixedAreaIndex() {
  auto* area = As<TAreaElement>(GetGeometry());
  return area ? area->GetFixedAreaIndex() : 0;
}

void TDiredAreaElement::SetFixedAreaIndex(uint8_t value) {
  if (auto* area = As<TAreaElement>(GetGeometry())) area->SetFixedAreaIndex(value);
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
  RegisterElementClass(&TDiredExportPointElement::StaticClass());
  RegisterElementClass(&TDiredExportAreaElement::StaticClass());
}

} // namespace kuv
