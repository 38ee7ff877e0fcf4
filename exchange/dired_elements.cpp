// The DireD features.
#include "exchange/dired_elements.h"

#include "exchange/dired_dbf_table.h"
#include "exchange/registers.h"
#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/property_access.h"
#include "platform/dbase_file.h"
#include "platform/fixed_pool.h"

#include <cmath>
#include <type_traits>

namespace kuv {

// Each entry ties a property name to a getter and setter; a nullptr setter makes the property
// read-only, and CreateDuplicate passes over it. The entries here other than IsDone are looked up
// through the owner chain on each read, so they change when the feature moves to another slot.
KUV_IMPLEMENT_CLASS(TRegisteredGeometryElement, TPropertyGeometryElement, "E_Registers") {
  using T = TRegisteredGeometryElement;
  b.Integer<&T::GetOrigNo, nullptr>("OrigNo");
  b.FieldBoolean<&T::FIsDone>("IsDone");
  b.Object<TObjectRegister, &T::GetObjectRegister, nullptr>("ObjectRegister");
  b.Object<TBlockRegister, &T::GetBlockRegister, nullptr>("BlockRegister");
  b.String<&T::GetBlockName, nullptr>("BlockName");
}

// Climbs in two steps, from the feature to its TObjectOwner slot and from that slot to the
// register. Returns nullptr for a feature that stands outside a register, so callers test the
// result.
TObjectRegister* TRegisteredGeometryElement::GetObjectRegister() {
  TEntity* slot = FindOwnerClass(&TObjectOwner::StaticClass());
  return slot ? As<TObjectRegister>(slot->FindOwnerClass(&TObjectRegister::StaticClass()))
              : nullptr;
}

TBlockRegister* TRegisteredGeometryElement::GetBlockRegister() {
  TObjectRegister* reg = GetObjectRegister();
  return reg ? As<TBlockRegister>(reg->FindOwnerClass(&TBlockRegister::StaticClass())) : nullptr;
}

// The first element of a slot is its main object. In a slot holding A and B, both A and B get A; a
// lone feature gets itself. The result is nullptr outside a slot or when the first element is of
// another class.
TRegisteredGeometryElement* TRegisteredGeometryElement::GetMainObject() {
  auto* slot = As<TObjectOwner>(FindOwnerClass(&TObjectOwner::StaticClass()));
  if (!slot) return nullptr;
  if (slot->Count() == 1 && slot->At(0) == this) return this;
  return slot->Count() > 0 ? As<TRegisteredGeometryElement>(slot->At(0)) : nullptr;
}

// The number belongs to the slot and is asked of the register by slot and space ID, so features
// sharing both get the same number. -1 means there is no slot or no register.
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

// This class has no attribute table, so this and the next three methods answer "nothing there".
// The property lookups below call them and find a table only where a derived class such as
// TDireDElement supplies its own versions.
bool TRegisteredGeometryElement::HasDBFItem(const std::string&) { return false; }

std::string TRegisteredGeometryElement::GetDBFFieldAsString(const std::string&) { return {}; }

void TRegisteredGeometryElement::SetDBFFieldAsString(const std::string&, const std::string&) {}

bool TRegisteredGeometryElement::SetDBFRecord() { return false; }

// Makes a new object of the same run-time class and carries property values over as text.
// Properties without both a getter and a setter, and those holding objects, keep what the
// constructor gave them.
TRegisteredGeometryElement* TRegisteredGeometryElement::CreateDuplicate() {
  auto* copy = As<TRegisteredGeometryElement>(static_cast<TObject*>(ClassType()->CreateInstance()));
  if (!copy) return nullptr;
  const TClass* cls = ClassType();
  // Copying starts behind LastIndex, so that property and the ones before it are left alone in the
  // copy.
  const int last = cls->PropIndex("LastIndex");
  for (int i = last + 1; i < cls->PropCount(); ++i) {
    const TPropInfo& info = cls->Prop(i);
    // References are not copied: a shared point or rectangle would have two
    // owners that each free it.
    if (info.Kind == tkClass || info.Kind == tkClassRef || info.Kind == tkMethod ||
        !info.HasGetter() || !info.HasSetter())
      continue;
    // Both objects have the same class, so index i means the same property in each.
    SetPropStringByIndex(copy, i, GetPropStringByIndex(this, i));
  }
  return copy;
}

// Published properties are tried first, then the fields of the attribute table. The cast is needed
// because the table lookup is not const: in a DireD feature it makes another table current, so
// even this query can move the table.
bool TRegisteredGeometryElement::HasPropertyByName(std::string_view name) const {
  if (TPropertyGeometryElement::HasPropertyByName(name)) return true;
  auto* self = const_cast<TRegisteredGeometryElement*>(this);
  try {
    return self->GetObjectRegister() && self->HasDBFItem(std::string(name));
  } catch (const std::exception&) {
    return false;
  }
}

// An empty published value counts as no value and leads on to the table, so a field of the same
// name can answer for an empty property.
std::string TRegisteredGeometryElement::GetPropertyStringByName(std::string_view name) {
  std::string value = TPropertyGeometryElement::GetPropertyStringByName(name);
  if (!value.empty()) return value;
  try {
    // SetDBFRecord must come first, because the field is read from whatever row is current.
    if (GetObjectRegister() && SetDBFRecord()) return GetDBFFieldAsString(std::string(name));
  } catch (const std::exception&) {
    // a missing table, field or row reads as no value
  }
  return {};
}

// A published property takes the value before a table field of the same name can. Errors end here,
// so a caller cannot tell from this method whether the value was stored.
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
  b.Char<&T::GetPhysicalObjectType, nullptr>("PhysicalObjectType").Stored(false);
  b.Char<&T::GetObjectType, nullptr>("ObjectType").Stored(false);
  b.FieldBoolean<&T::FVyber>("Vyber");
  b.String<&T::GetDBFName, nullptr>("DBFName").Stored(false);
  b.Object<TDatasetElement, &T::GetDBFTable, nullptr>("DBFTable").Stored(false);
  b.Object<TDireDElement, &T::GetSourceDiredElement, nullptr>("SourceDiredElement").Stored(false);
}

namespace {

// The size is rounded up to a multiple of 8: 100 gives (100 + 7) / 8 * 8 = 104, and 104 stays 104.
// Sizes that round to the same number name the same pool type.
template <size_t Size> using TDiredFeaturePool = TFixedPool<(Size + 7) / 8 * 8, 4096, 1024>;

// Calls f with the pool of the size, false when no pool serves it.
template <class F> bool withDiredFeaturePool(size_t size, F f) {
  // The choice goes by size and not by class, so another class of exactly the same size is served
  // by the same pool. The three sizes must differ from each other, since equal case labels do not
  // compile.
  switch (size) {
  case sizeof(TDiredPointElement):
    // The null pointer only carries the pool type to the generic lambda, which reads the type from
    // it and never follows the pointer.
    f(static_cast<TDiredFeaturePool<sizeof(TDiredPointElement)>*>(nullptr));
    return true;
  case sizeof(TDiredLineElement):
    f(static_cast<TDiredFeaturePool<sizeof(TDiredLineElement)>*>(nullptr));
    return true;
  case sizeof(TDiredAreaElement):
    f(static_cast<TDiredFeaturePool<sizeof(TDiredAreaElement)>*>(nullptr));
    return true;
  default:
    return false;
  }
}

} // namespace

// Derived classes inherit this operator, and size is that of the class being created. Sizes
// without a pool go to the global operator new.
void* TDireDElement::operator new(size_t size) {
  void* block = nullptr;
  if (withDiredFeaturePool(size, [&block](auto* pool) {
        block = std::remove_pointer_t<decltype(pool)>::Allocate();
      }))
    return block;
  return ::operator new(size);
}

// Must choose the same way as operator new, or a block would return to the wrong allocator. That
// depends on size being the one of the created class, so deleting through a base pointer needs a
// virtual destructor.
void TDireDElement::operator delete(void* p, size_t size) {
  if (!withDiredFeaturePool(size,
                            [p](auto* pool) { std::remove_pointer_t<decltype(pool)>::Free(p); }))
    ::operator delete(p);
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

// The letter follows from the geometry actually held: a space for none and X for a kind not
// listed. The tests run in order and the first class that fits decides.
char TDireDElement::GetPhysicalObjectType() {
  TGeometry* geometry = GetGeometry();
  if (!geometry) return ' ';
  if (geometry->Is<TPointElement>()) return 'B';
  if (geometry->Is<TTextElement>()) return 'T';
  if (geometry->Is<TPolyLineElement>()) return 'L';
  if (geometry->Is<TAreaElement>()) return 'P';
  return 'X';
}

// The block folder and the kind come from the main object, but the type letter from this feature.
// With block C:\B, a main object of Druh 12 and letter L here, the name is C:\B\L0012.DBF.
std::string TDireDElement::GetDBFName() {
  TRegisteredGeometryElement* head = GetMainObject();
  auto* headDired = As<TDireDElement>(head);
  if (!headDired) return std::string();
  const std::string block = headDired->GetBlockName();
  // Without this test an empty block would still give a path, one starting at the root separator.
  if (block.empty()) return std::string();
  return DiredTableName(block, std::string(1, GetObjectType()), headDired->FDruh);
}

// The table belongs to the register side and not to the feature. Its current file and row may have
// been set for another feature, so the methods below select the file again before they rely on it.
TDatasetElement* TDireDElement::GetDBFTable() {
  auto* reg = As<TDiredObjectRegister>(GetObjectRegister());
  return reg ? reg->GetDBF() : nullptr;
}

namespace {

TDiredDBFTable* tableOf(TDireDElement* feature) {
  return As<TDiredDBFTable>(feature->GetDBFTable());
}

} // namespace

// Makes this feature's table current and checks the field, but does not look for the row. A
// missing table, a failed switch or an exception all count as "no such field".
bool TDireDElement::HasDBFItem(const std::string& aItem) {
  TDiredDBFTable* table = tableOf(this);
  if (!table) return false;
  try {
    if (!table->SetForName(GetDBFName())) return false;
    // FieldExists cuts the table part off its argument, turning L0012.VYSKA into VYSKA, so it gets
    // a copy.
    std::string field = aItem;
    return table->FieldExists(field);
  } catch (const std::exception&) {
    return false;
  }
}

// Selects both the file and the row of this feature. GetDBFFieldAsString and SetDBFFieldAsString
// work on the current row and rely on this having returned true.
bool TDireDElement::SetDBFRecord() {
  TDiredDBFTable* table = tableOf(this);
  if (!table) return false;
  try {
    return table->SetForNameCislo(GetDBFName(), GetOrigNo());
  } catch (const std::exception&) {
    return false;
  }
}

std::string TDireDElement::GetDBFFieldAsString(const std::string& aItem) {
  TDiredDBFTable* table = tableOf(this);
  return table ? table->GetFieldAsString(aItem) : std::string();
}

// Writes to the current row; this method itself starts no edit and posts nothing.
void TDireDElement::SetDBFFieldAsString(const std::string& aItem, const std::string& aValue) {
  if (TDiredDBFTable* table = tableOf(this)) table->SetFieldAsString(aItem, aValue);
}

// Published properties are set directly. For a table field the table is switched to writing for
// this one change and back to read-only afterwards; an unknown name is ignored.
void TDireDElement::SetPropertyStringByName(std::string_view name, const std::string& value) {
  // The qualified call asks for published properties only. The unqualified one would also say yes
  // to table fields and send them down this branch.
  if (TPropertyGeometryElement::HasPropertyByName(name)) {
    TPropertyGeometryElement::SetPropertyStringByName(name, value);
    return;
  }
  if (!GetObjectRegister() || !HasDBFItem(std::string(name))) return;
  TDiredDBFTable* table = tableOf(this);
  if (!table) return;
  try {
    // The table is closed before its read-only setting changes, and SetForNameCislo then makes it
    // current again for the write.
    table->CloseTable();
    table->SetReadOnly(false);
    if (table->SetForNameCislo(GetDBFName(), FCislo) && table->GetTable()) {
      // The field is set between Edit and Post, so the change reaches the row as one step.
      table->GetTable()->Edit();
      table->SetFieldAsString(std::string(name), value);
      table->GetTable()->Post();
    }
  } catch (const std::exception&) {
    // a row that cannot be written stays as it was
  }
  // Stands in its own try so that it also runs after a failed write. The table is left closed, so
  // the row selected before this call is no longer current.
  try {
    table->CloseTable();
    table->SetReadOnly(true);
  } catch (const std::exception&) {
  }
}

// Gives the DireD feature set as ExportProperties, or this element when there is none or it is of
// another class, so the result is never null.
TDireDElement* TDiredExportPointElement::GetSourceDiredElement() {
  auto* source = As<TDireDElement>(GetExportProperties());
  return source ? source : this;
}

// The element's own value wins; ExportProperties is asked only when that value is empty.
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

// Geometry that is not a poly element gives 0, and so does a length that is infinite or not a
// number.
double TDiredLineElement::GetDelka() {
  auto* poly = As<TPolyElement>(GetGeometry());
  if (!poly) return 0;
  const double length = poly->GetLength();
  return std::isfinite(length) ? length : 0;
}

// Divides the area by 10,000, the square metres in a hectare: 25,000 gives 2.5.
double TDiredAreaElement::GetHektars() {
  auto* area = As<TAreaElement>(GetGeometry());
  if (!area) return 0;
  return area->GetArea() / 10000;
}

// The fixed area and its index are kept in the area geometry, not here. Without such geometry the
// getters give 0 and the setters drop the value.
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

// Created on first use, so callers never get null; the element keeps ownership.
TCoordinate* TDiredTextElement::GetStartPoint() {
  if (!FStartPoint) FStartPoint = new T2DCoordinate;
  return FStartPoint;
}

// Takes ownership of value and frees the point held before. The equality test keeps the element
// from deleting the very point it is given. After setting null, the next GetStartPoint makes a new
// point.
void TDiredTextElement::SetStartPoint(TCoordinate* value) {
  if (value == FStartPoint) return;
  delete FStartPoint;
  FStartPoint = value;
}

std::string TDiredTextElement::GetText() {
  auto* text = As<TTextElement>(GetGeometry());
  return text ? text->GetText() : std::string();
}

// The text lives in the geometry, so a value set while there is no text geometry is lost.
void TDiredTextElement::SetText(const std::string& value) {
  if (auto* text = As<TTextElement>(GetGeometry())) text->SetText(value);
}

// Only the first call registers; later calls return at once. Base classes are listed before the
// classes derived from them, and a new feature class needs its line here too.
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
