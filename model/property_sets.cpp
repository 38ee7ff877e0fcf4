// Property sets and views of an object's published properties.
#include "model/property_sets.h"

#include "model/class_registry.h"
#include "model/property_access.h"

namespace kuv {

namespace {

// Gives elements named attributes in two ways: as typed child elements that TDynamicProperties
// finds by name, converts and appends, and as a view of another object's published properties. In
// the view, TInstanceProperties takes an object through SetInstance, which caches the class's
// property table and count; selecting a number or name then builds a TProperty bound to the object
// and the table entry. Reads and writes go through that selection to the text routines of
// property_access. An instance must be set before anything can be selected, and each new selection
// frees the previous one.
constexpr const char* unitName = "PropertySets";

} // namespace

// --- TProperties, TDynamicProperties ----------------------------------------------------

KUV_IMPLEMENT_CLASS(TProperties, TOwnerEntity, unitName) {}

KUV_IMPLEMENT_CLASS(TDynamicProperties, TProperties, unitName) {}

// Three outcomes matter to callers: a typed child gives its pointer with found true, a child of
// another class gives nil with found true, and no child gives nil with found false. Setters append
// only in the last case, which keeps them from adding a name twice.
TTypeElement* TDynamicProperties::attribute(std::string_view name, bool& found) const {
  // The name lookup is the entity's (virtual, hence not const); it changes nothing.
  TElement* child = const_cast<TDynamicProperties*>(this)->FindElementName(std::string(name));
  found = child != nullptr;
  return As<TTypeElement>(child);
}

bool TDynamicProperties::HasPropertyByName(std::string_view aName) const {
  bool found;
  attribute(aName, found);
  return found;
}

std::string TDynamicProperties::GetPropertyStringByName(std::string_view AName) {
  bool found;
  TTypeElement* value = attribute(AName, found);
  return value ? value->GetAsString() : std::string();
}

void TDynamicProperties::SetPropertyStringByName(std::string_view AName,
                                                 const std::string& aValue) {
  bool found;
  if (TTypeElement* value = attribute(AName, found))
    value->SetAsString(aValue);
  else if (!found)
    AddElement(TStringElement::CreateAll(std::string(AName), aValue));
}

int32_t TDynamicProperties::GetPropertyLongIntByName(std::string_view AName) {
  bool found;
  TTypeElement* value = attribute(AName, found);
  return value ? value->GetAsInteger() : 0;
}

void TDynamicProperties::SetPropertyLongIntByName(std::string_view AName, int32_t aValue) {
  bool found;
  if (TTypeElement* value = attribute(AName, found))
    value->SetAsInteger(aValue);
  else if (!found)
    AddElement(TIntegerElement::CreateAll(std::string(AName), aValue));
}

int64_t TDynamicProperties::GetPropertyIntByName(std::string_view AName) {
  return GetPropertyLongIntByName(AName);
}

void TDynamicProperties::SetPropertyIntByName(std::string_view AName, int64_t aValue) {
  // The value wraps through uint32_t rather than being clamped: 4294967297 is passed on as 1 and
  // 4294967295 as -1.
  SetPropertyLongIntByName(AName, static_cast<int32_t>(static_cast<uint32_t>(aValue)));
}

bool TDynamicProperties::GetPropertyBooleanByName(std::string_view AName) {
  bool found;
  TTypeElement* value = attribute(AName, found);
  return value && value->GetAsBoolean();
}

void TDynamicProperties::SetPropertyBooleanByName(std::string_view AName, bool aValue) {
  bool found;
  if (TTypeElement* value = attribute(AName, found))
    value->SetAsBoolean(aValue);
  else if (!found)
    AddElement(TBooleanElement::CreateAll(std::string(AName), aValue));
}

TDynamicProperties* TDynamicProperties::MakeSelfCopy() {
  auto* copy = new TDynamicProperties;
  for (int i = 0; i < Count(); ++i)
    if (TElement* child = At(i)) copy->AddElement(CreateElementCopy(child));
  return copy;
}

// --- TProperty ----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TProperty, TNameElement, unitName) {
  using T = TProperty;
  // Setting Instance here leaves FPropInfo as it was, so the new object must be of a class that
  // information belongs to.
  b.Object<TObject, nullptr, &T::SetInstance>("Instance");
  b.FieldInteger<&T::FIndex>("PropIndex");
  b.Boolean<&T::GetIsStored, nullptr>("IsStored");
  b.Enumeration<&T::GetTypeKind, nullptr>("TypeKind", &TypeKindNames());
  b.String<&T::GetPropString, &T::SetPropString>("PropString");
  b.Integer<&T::GetPropLongInt, nullptr>("PropLongInt");
}

// aPropInfo must come from the class of aInstance, since its accessors are called on that object
// directly; aIndex is kept for reporting and plays no part in access.
TProperty::TProperty(TObject* aInstance, const TPropInfo* aPropInfo, int32_t aIndex)
    : FInstance(aInstance), FPropInfo(aPropInfo), FIndex(aIndex) {}

bool TProperty::GetIsStored() const {
  return FInstance && FPropInfo && FPropInfo->IsStored(FInstance);
}

TTypeKind TProperty::GetTypeKind() const { return FPropInfo ? FPropInfo->Kind : tkUnknown; }

std::string TProperty::GetPropString() const { return GetPropStringByInfo(FInstance, FPropInfo); }

void TProperty::SetPropString(const std::string& aValue) {
  SetPropStringByInfo(FInstance, FPropInfo, aValue);
}

int32_t TProperty::GetPropLongInt() const {
  if (!FInstance || !FPropInfo || !FPropInfo->GetOrd) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(FPropInfo->GetOrd(FInstance)));
}

// --- TInstanceProperties ------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TInstanceProperties, TPropertyList, unitName) {
  using T = TInstanceProperties;
  b.Object<TObject, &T::GetInstance, &T::SetInstance>("Instance");
  b.String<&T::GetInstClassName, nullptr>("InstClassName");
  b.Integer<&T::GetPropCount, nullptr>("PropCount");
  b.String<&T::GetPropName, &T::SetPropName>("PropName");
  b.Integer<&T::GetPropIndex, &T::SetPropIndex>("PropIndex");
  b.Object<TProperty, &T::GetActualProperty, nullptr>("ActualProperty");
  b.String<&T::GetPropString, &T::SetPropString>("PropString");
  b.Enumeration<&T::GetPropKind, nullptr>("PropKind", &TypeKindNames());
  // Write-only, since assigning it works as a command: SetIsList empties or rebuilds the items and
  // stores no flag.
  b.Boolean<nullptr, &T::SetIsList>("IsList");
}

TInstanceProperties::~TInstanceProperties() { dropSelection(); }

void TInstanceProperties::dropSelection() {
  delete FActualProperty;
  FActualProperty = nullptr;
}

// List and selection go before the object changes, so no TProperty remains bound to the old one.
// Items listed by SetIsList are not touched here and keep the old texts until it is called again.
void TInstanceProperties::SetInstance(TObject* aValue) {
  FPropList = nullptr;
  dropSelection();
  FInstance = aValue;
  if (!aValue) {
    FPropCount = 0;
    return;
  }
  SetName(aValue->ClassName() + "_Instance");
  // The kuv:: prefix is needed because the member GetPropCount hides the free function.
  FPropCount = kuv::GetPropCount(aValue);
  if (FPropCount > 0) FPropList = &aValue->ClassType()->Props();
}

std::string TInstanceProperties::GetInstClassName() const {
  return FInstance ? FInstance->ClassName() : std::string("Unknown class");
}

std::string TInstanceProperties::GetPropName() const {
  return FActualProperty ? FActualProperty->GetName() : std::string();
}

void TInstanceProperties::SetPropName(const std::string& aValue) { selectByName(aValue); }

bool TInstanceProperties::selectByName(std::string_view name) {
  if (!FInstance || !FPropList) return false;
  int index = GetPropIndexByName(FInstance, name);
  if (index < 0) return false;
  SetPropIndex(index);
  return true;
}

int32_t TInstanceProperties::GetPropIndex() const {
  return FActualProperty ? FActualProperty->GetPropIndex() : -1;
}

void TInstanceProperties::SetPropIndex(int32_t aValue) {
  // FInstance is tested as well because it turns nil when the object is freed, while FPropCount
  // and FPropList keep their values.
  if (aValue < 0 || aValue >= FPropCount || !FPropList || !FInstance) return;
  // Even selecting the same number again makes a new TProperty, so a pointer from
  // GetActualProperty must not be kept across a selection.
  dropSelection();
  const TPropInfo& info = (*FPropList)[static_cast<size_t>(aValue)];
  FActualProperty = new TProperty(FInstance, &info, aValue);
  FActualProperty->SetName(info.Name);
}

std::string TInstanceProperties::GetPropString() const {
  return FActualProperty ? FActualProperty->GetPropString() : std::string();
}

void TInstanceProperties::SetPropString(const std::string& aValue) {
  if (FActualProperty) FActualProperty->SetPropString(aValue);
}

TTypeKind TInstanceProperties::GetPropKind() const {
  return FActualProperty ? FActualProperty->GetTypeKind() : tkUnknown;
}

void TInstanceProperties::SetIsList(bool aValue) {
  FreeAll();
  if (!aValue || !FInstance || !FPropList) return;
  for (int32_t i = 0; i < FPropCount; ++i) {
    // Name and value are read through the selection, so each round selects first; with three
    // properties, number 2 stays selected at the end.
    SetPropIndex(i);
    AddNameString(GetPropName(), GetPropString());
  }
}

std::string TInstanceProperties::GetPropertyStringByName(std::string_view AName) {
  // The view's own names hide equal ones of the object: "PropCount" answers the view's count. The
  // object's property can still be reached by SetPropName and then GetPropString.
  int index = GetPropIndexByName(this, AName);
  if (index >= 0) return GetPropStringByIndex(this, index);
  return selectByName(AName) ? GetPropString() : std::string();
}

void TInstanceProperties::SetPropertyStringByName(std::string_view AName,
                                                  const std::string& aValue) {
  // Own names come first here too, so writing "PropName" changes the selection rather than the
  // object.
  int index = GetPropIndexByName(this, AName);
  if (index >= 0)
    SetPropStringByIndex(this, index, aValue);
  else if (selectByName(AName))
    SetPropString(aValue);
}

// --- registration -------------------------------------------------------------------------

void RegisterPropertySetsClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TDynamicProperties::StaticClass());
}

} // namespace kuv
