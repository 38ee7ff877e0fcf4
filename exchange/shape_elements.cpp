// Shapefile features.
#include "exchange/shape_elements.h"

#include "exchange/shape_table.h"
#include "model/class_registry.h"
#include "model/property_access.h"
#include "model/string_utils.h"

namespace kuv {

// Gives shapefile features their published properties and their access to attribute rows by field
// name. A feature holds no table itself: each access goes through its object register to the table
// kept there, so features of one register share it. SetDBFRecord picks the row by FRecNo; the
// field getter and setter pass no record number, so the row has to be picked before them.
KUV_IMPLEMENT_CLASS(TSHPFileElement, TRegisteredGeometryElement, "C_SHP") {
  using T = TSHPFileElement;
  b.FieldInteger<&T::FShapeType>("ShapeType");
  b.FieldInteger<&T::FRecNo>("RecNo");
  b.FieldInteger<&T::FBarva>("Barva", TOrdType::otSWord);
  b.FieldInteger<&T::FZnacka>("Znacka", TOrdType::otSWord);
  b.String<&T::GetDBFName, nullptr>("DBFName").Stored(false);
  b.Object<TDatasetElement, &T::GetDBFTable, nullptr>("DBFTable").Stored(false);
}

KUV_IMPLEMENT_CLASS(TSHPAreaElement, TSHPFileElement, "C_SHP") {}
KUV_IMPLEMENT_CLASS(TSHPLineElement, TSHPFileElement, "C_SHP") {}
KUV_IMPLEMENT_CLASS(TSHPPointElement, TSHPFileElement, "C_SHP") {}

KUV_IMPLEMENT_CLASS(TSHPExportElement, TSHPFileElement, "C_SHP") {
  using T = TSHPExportElement;
  b.Object<TElement, &T::GetExportProperties, &T::SetExportProperties>("ExportProperties");
}

std::string TSHPFileElement::GetDBFName() {
  const std::string block = GetBlockName();
  // Only the extension changes, so a block "roads.shp" gives "roads.DBF".
  return block.empty() ? std::string() : ChangeFileExt(block, ".DBF");
}

TDatasetElement* TSHPFileElement::GetDBFTable() {
  // A register of another class gives nil here, and the callers then answer false or an empty
  // string, or do nothing.
  auto* reg = As<TShapeObjectRegister>(GetObjectRegister());
  return reg ? reg->GetDBF() : nullptr;
}

namespace {

TShapeDBFTable* tableOf(TSHPFileElement* feature) {
  return As<TShapeDBFTable>(feature->GetDBFTable());
}

} // namespace

bool TSHPFileElement::HasDBFItem(const std::string& aItem) {
  TShapeDBFTable* table = tableOf(this);
  if (!table) return false;
  // An exception while the table is being set or asked counts as "no such field", so a mere query
  // does not throw it on.
  try {
    return table->SetForName(GetDBFName()) && table->FieldExists(aItem);
  } catch (const std::exception&) {
    return false;
  }
}

bool TSHPFileElement::SetDBFRecord() {
  TShapeDBFTable* table = tableOf(this);
  return table && table->SetForNameRecNo(GetDBFName(), FRecNo);
}

std::string TSHPFileElement::GetDBFFieldAsString(const std::string& aItem) {
  TShapeDBFTable* table = tableOf(this);
  return table ? table->GetFieldAsString(aItem) : std::string();
}

void TSHPFileElement::SetDBFFieldAsString(const std::string& aItem, const std::string& aValue) {
  if (TShapeDBFTable* table = tableOf(this)) table->SetFieldAsString(aItem, aValue);
}

void TSHPFileElement::SetPropertyStringByName(std::string_view name, const std::string& value) {
  // A negative index means the class publishes no such name; the value is then dropped silently.
  if (ClassType()->PropIndex(name) >= 0)
    TRegisteredGeometryElement::SetPropertyStringByName(name, value);
}

std::string TSHPExportElement::GetPropertyStringByName(std::string_view name) {
  std::string value = TSHPFileElement::GetPropertyStringByName(name);
  // An empty value counts as no answer, so a property the shape does have but that reads empty is
  // also taken from the source feature.
  if (!value.empty()) return value;
  TElement* source = FExportProperties.Get();
  return source ? source->GetPropertyStringByName(name) : std::string();
}

void RegisterShapeElementClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TSHPFileElement::StaticClass());
  RegisterElementClass(&TSHPExportElement::StaticClass());
  RegisterElementClass(&TSHPAreaElement::StaticClass());
  RegisterElementClass(&TSHPLineElement::StaticClass());
}

} // namespace kuv
