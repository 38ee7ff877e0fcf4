// The class registry: element classes by name, their properties, creation and copying.
#include "model/class_registry.h"

#include "model/element_holders.h"
#include "model/sorted_search.h"
#include "model/tools.h"
#include "platform/locale_text.h"
#include "platform/ui_service.h"

namespace kuv {

// --- the global registry -----------------------------------------------------------------

// Holds the registry besides the world that adopts it, so that destroying a
// world only detaches the registry (an entity does not consent to freeing).
static TEntity* registryHolder = nullptr;
// Set once, by the first RegisterElementClass; until then the free functions below find it null
// and either answer null or raise EClassNotFound.
static TNelpaClasses* registry = nullptr;

TNelpaClasses* NelpaClasses() { return registry; }

// Creates the holder and the registry on the first call. ShowProperties is switched on before
// AddClass runs, because AddClass looks at the flag while it builds an entry; set later, it would
// leave the first class without property children.
void RegisterElementClass(const TClass* cls) {
  if (!registry) {
    registryHolder = new TEntity;
    registry = new TNelpaClasses;
    registry->SetShowProperties(true);
    registryHolder->AddElement(registry);
  }
  registry->AddClass(cls);
}

const TClass* GetRegisteredClass(std::string_view name) {
  return registry ? registry->GetClass(name) : nullptr;
}

// The lookup is skipped for a null element, and a name that is not registered gives false instead
// of raising as FindRegisteredClass does.
bool InheritsFromRegistered(const TElement* element, std::string_view name) {
  const TClass* cls = element ? GetRegisteredClass(name) : nullptr;
  return cls && element->InheritsFrom(cls);
}

// An absent registry raises the same error as an unknown name, so callers have one exception to
// handle.
const TClass* FindRegisteredClass(std::string_view name) {
  if (!registry) throw EClassNotFound("Nelpa nenašel třídu " + std::string(name));
  return registry->FindClass(name);
}

// For "Line" the registry is asked for "Line" first and for "TLine" only when that fails.
TElement* CreateElementByClassName(std::string_view name) {
  try {
    const TClass* cls = GetRegisteredClass(name);
    std::string prefixed = "T" + std::string(name);
    if (!cls) cls = GetRegisteredClass(prefixed);
    if (!cls) {
      UI().ShowError("Neregistrovaný element: " + prefixed);
      return nullptr;
    }
    // Registration accepts any TClass, so a class that is not an element class is turned away
    // here; the static_cast below depends on this test.
    if (!cls->IsElementClass()) return nullptr;
    return static_cast<TElement*>(cls->CreateInstance());
  } catch (...) {
    // An exception from the lookup or from the constructor ends as null, so callers have to test
    // the result and cannot learn the cause.
    return nullptr;
  }
}

bool RunToolByClassName(std::string_view name, TElement* element) {
  TElement* created = CreateElementByClassName(name);
  if (!created) return false;
  auto* tool = As<TTool>(created);
  if (!tool) {
    // Nothing else has been given the new object yet, so a plain delete is enough here.
    delete created;
    return false;
  }
  // By handle: the tool may have been freed while it ran.
  const uint64_t handle = tool->Handle();
  // The handle is resolved again at the moment of release, so a tool that freed itself in DoIt is
  // not touched a second time. FreeElementEverywhere also takes the tool out of entities that it
  // joined while running.
  auto release = [handle] {
    if (auto* alive = As<TElement>(HandleToObject(handle))) FreeElementEverywhere(alive);
  };
  try {
    // The input goes in before DoIt, which may need it; both stand inside the try, so an exception
    // from either still releases the tool.
    tool->SetInput(element);
    tool->DoIt();
  } catch (...) {
    release();
    throw;
  }
  release();
  return true;
}

namespace {

// One property of an element read or written by its kind; nothing without a getter or setter.
void readProperty(const TPropInfo& p, TElement* element, TPropValue& value) {
  // A field without a matching getter keeps its old content, so a caller that reuses a TPropValue
  // has to reset it between properties.
  if (p.GetOrd) value.Ordinal = p.GetOrd(element);
  if (p.GetFloat) value.Float = p.GetFloat(element);
  if (p.GetStr) value.Text = p.GetStr(element);
  if (p.GetObj) value.Object = p.GetObj(element);
  if (p.GetMeth) value.Method = p.GetMeth(element);
}

void writeProperty(const TPropInfo& p, TElement* element, const TPropValue& value) {
  if (p.SetOrd) p.SetOrd(element, value.Ordinal);
  if (p.SetFloat) p.SetFloat(element, value.Float);
  if (p.SetStr) p.SetStr(element, value.Text);
  if (p.SetObj) {
    TObject* object = value.Object;
    // An object that does not descend from the property's class is replaced by null. The setter
    // still runs, so the target's reference is cleared, not left at its old value. A property
    // without PropClass takes any object.
    if (object && p.PropClass && !object->InheritsFrom(p.PropClass)) object = nullptr;
    p.SetObj(element, object);
  }
  if (p.SetMeth) {
    // Only a handler of the property's own event type may go in.
    const TMethod& method = value.Method;
    // A method without code or of another event type arrives as an empty TMethod, which the setter
    // receives in place of the handler.
    p.SetMeth(element, method.Code && method.Code->Type == p.EventType ? method : TMethod{});
  }
}

} // namespace

TElement* CreateElementCopy(TElement* element) {
  if (!element) return nullptr;
  // The stored properties in the class's order, read and written directly:
  // lines are copied this way by the thousand when they are cut.
  const TClass* cls = element->ClassType();
  auto* copy = static_cast<TElement*>(cls->CreateInstance());
  if (!copy) return nullptr;
  try {
    TPropValue value;
    for (int i = 0, count = cls->PropCount(); i < count; ++i) {
      const TPropInfo& p = cls->Prop(i);
      // Whether a property is stored is asked of the source element, not of the copy, which is
      // still being filled. Properties lacking a getter or a setter are passed over.
      if (!p.HasGetter() || !p.HasSetter() || !p.IsStored(element)) continue;
      // Clears what the previous property left, since readProperty fills just the fields that have
      // a getter.
      value = TPropValue{};
      readProperty(p, element, value);
      writeProperty(p, copy, value);
    }
  } catch (...) {
    // The copy has no owner yet, so it would leak if a getter or setter threw.
    delete copy;
    throw;
  }
  return copy;
}

// --- TNelpaClasses -----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TNelpaClasses, TOwnerEntity, "E_Class") {
  b.Boolean<&TNelpaClasses::GetShowProperties, &TNelpaClasses::SetShowProperties>("ShowProperties");
  b.Boolean<&TNelpaClasses::GetSortByName, &TNelpaClasses::SetSortByName>("SortByName");
}

// The cast is unchecked: it relies on the children being TNelpaClass entries, as AddClass and
// AddNelpaClass insert them.
TNelpaClass* TNelpaClasses::Entry(int index) const { return static_cast<TNelpaClass*>(At(index)); }

// Relies on the children being in ascending order of name, compared without regard to ASCII case.
// With entries TA and TC, the name TB gives found -1 and insertAt 1, while TD gives insertAt -1,
// meaning append.
void TNelpaClasses::search(std::string_view name, int& found, int& insertAt) const {
  NearestRightSearch(
      Count(), [&](int i) { return AsciiCompareText(name, Entry(i)->NameRef()); }, found, insertAt);
}

// Takes a ready entry under the name it already carries, so the name has to be set before the
// call. Unlike AddClass it creates no property children.
void TNelpaClasses::AddNelpaClass(TNelpaClass* entry) {
  if (!entry) return;
  int found, insertAt;
  search(entry->NameRef(), found, insertAt);
  // The ID follows the order of registration, the position follows the name: registering TB and
  // then TA in an empty registry gives TB the ID 0 and TA the ID 1, though TA stands first in the
  // list.
  entry->SetID(FIndex++);
  if (insertAt < 0)
    AddElement(entry);
  else
    InsertElement(insertAt, entry);
  FActualClass = entry;
}

void TNelpaClasses::AddClass(const TClass* cls) {
  auto* entry = new TNelpaClass;
  entry->SetElementClass(cls);
  if (cls) entry->SetName(cls->Name());
  entry->SetID(FIndex++);
  // The flag counts at the moment of registration; switching it later neither adds nor removes the
  // children of existing entries.
  if (FShowProperties) entry->ShowProperties();
  int found, insertAt;
  // The search comes after SetName, because the name decides the place. The found index is not
  // consulted, so registering a class twice makes two entries.
  search(entry->NameRef(), found, insertAt);
  if (insertAt < 0)
    AddElement(entry);
  else
    InsertElement(insertAt, entry);
  FActualClass = entry;
}

TNelpaClass* TNelpaClasses::GetNelpaClassByName(std::string_view name) {
  int found, insertAt;
  search(name, found, insertAt);
  if (found < 0) return nullptr;
  // A successful lookup moves ActualClass to the entry found, which is why lookups are not const;
  // a miss leaves the earlier one in place.
  FActualClass = Entry(found);
  return FActualClass;
}

const TClass* TNelpaClasses::GetClass(std::string_view name) {
  TNelpaClass* entry = GetNelpaClassByName(name);
  return entry ? entry->GetElementClass() : nullptr;
}

const TClass* TNelpaClasses::FindClass(std::string_view name) {
  const TClass* cls = GetClass(name);
  if (!cls) throw EClassNotFound("Nelpa nenašel třídu " + std::string(name));
  return cls;
}

// --- TNelpaClass ---------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TNelpaClass, TOwnerEntity, "E_Class") {
  // These properties have no setter: they are answers drawn from the bound class, and
  // SetElementClass is the way to change them.
  b.String<&TNelpaClass::GetElementClassName, nullptr>("ElementClassName");
  b.String<&TNelpaClass::GetAncestorClassName, nullptr>("AncestorClassName");
  b.Integer<&TNelpaClass::GetPropCount, nullptr>("PropCount");
  b.String<&TNelpaClass::GetUnit_Name, nullptr>("Unit_Name").Stored(false);
}

// Also renames the entry. The registry does not move an entry whose name changes, so the class has
// to be set before the entry is inserted, or the order that search needs is lost. A null class
// resets the count but keeps the old name.
void TNelpaClass::SetElementClass(const TClass* cls) {
  FElementClass = cls;
  FPropCount = 0;
  if (!cls) return;
  SetName(cls->Name());
  FPropCount = cls->PropCount();
}

std::string TNelpaClass::GetElementClassName() const {
  return FElementClass ? FElementClass->Name() : std::string();
}

std::string TNelpaClass::GetAncestorClassName() const {
  // A class at the root of the tree has no parent and gives an empty text, as does an entry
  // without a class.
  return FElementClass && FElementClass->Parent() ? FElementClass->Parent()->Name() : std::string();
}

std::string TNelpaClass::GetUnit_Name() const {
  return FElementClass ? FElementClass->UnitName() : std::string();
}

// The range check for the property queries below: they pass their index through here and treat
// null as "no such property".
const TPropInfo* TNelpaClass::GetPropInfo(int index) const {
  if (!FElementClass || index < 0 || index >= FElementClass->PropCount()) return nullptr;
  return &FElementClass->Prop(index);
}

std::string TNelpaClass::GetPropertyName(int index) const {
  const TPropInfo* p = GetPropInfo(index);
  return p ? p->Name : std::string();
}

int TNelpaClass::GetPropertyTypeKind(int index) const {
  const TPropInfo* p = GetPropInfo(index);
  return p ? p->Kind : tkUnknown;
}

const TClass* TNelpaClass::GetPropertyClass(int index) const {
  const TPropInfo* p = GetPropInfo(index);
  // PropClass is answered for class-typed properties alone; other kinds give null.
  return p && p->Kind == tkClass ? p->PropClass : nullptr;
}

bool TNelpaClass::GetPropertyStored(int index) {
  const TPropInfo* p = GetPropInfo(index);
  // Answers for the class without an element at hand, and an index without a property counts as
  // stored. TNelpaInstance overrides this to ask its element and answers false in that case.
  return !p || p->IsStoredByClass();
}

bool TNelpaClass::GetPropertyIsReadOnly(int index) const {
  const TPropInfo* p = GetPropInfo(index);
  // An index without a property answers true here and in the two queries below, so a caller that
  // skips such properties skips bad indexes too.
  return !p || !p->HasSetter();
}

bool TNelpaClass::GetPropertyIsWriteOnly(int index) const {
  const TPropInfo* p = GetPropInfo(index);
  return !p || !p->HasGetter();
}

bool TNelpaClass::GetPropertyIsReadOrWriteOnly(int index) const {
  const TPropInfo* p = GetPropInfo(index);
  return !p || !p->HasGetter() || !p->HasSetter();
}

int TNelpaClass::PropertyIndex(std::string_view name) const {
  return FElementClass ? FElementClass->PropIndex(name) : -1;
}

bool TNelpaClass::IsClassName(std::string_view name) const { return AsciiSameText(FName, name); }

void TNelpaClass::ShowProperties() {
  // The old children go first, so a repeated call rebuilds the list instead of doubling it, and an
  // entry without a class ends up with none.
  FreeAll();
  if (!FElementClass) return;
  for (const TPropInfo& p : FElementClass->Props()) {
    auto* property = new TNelpaClassProperty;
    property->SetName(p.Name);
    // Points at the class's own record, not at a copy, so the class's property list has to outlive
    // this child.
    property->FPropInfo = &p;
    // Both indexes start equal; the published PropIndex changes FIndex, while FTrueIndex keeps the
    // position in the class.
    property->FIndex = p.Index;
    property->FTrueIndex = p.Index;
    AddElement(property);
  }
}

// --- TNelpaClassProperty -------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TNelpaClassProperty, TNameElement, "E_Class") {
  b.Integer<&TNelpaClassProperty::GetPropIndex, &TNelpaClassProperty::SetPropIndex>("PropIndex");
  b.Enumeration<&TNelpaClassProperty::GetTypeKind, nullptr>("TypeKind", &TypeKindNames());
  b.Enumeration<&TNelpaClassProperty::GetLostTypeKind, &TNelpaClassProperty::SetLostTypeKind>(
      "LostTypeKind", &TypeKindNames());
  b.Boolean<&TNelpaClassProperty::GetLostProperty, &TNelpaClassProperty::SetLostProperty>(
      "LostProperty");
  b.Boolean<&TNelpaClassProperty::GetTypeMishmash, &TNelpaClassProperty::SetTypeMishmash>(
      "TypeMishmash");
}

int32_t TNelpaClassProperty::GetTypeKind() const {
  // For a property marked lost the kind comes from LostTypeKind, even if FPropInfo is set. Without
  // either the answer is 0.
  if (FLostProperty) return FLostTypeKind;
  return FPropInfo ? FPropInfo->Kind : 0;
}

// --- TNelpaInstance -----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TNelpaInstance, TNelpaClass, "E_Class") {}

// Binding also takes over the class, its name and its property count; null unbinds, after which
// reads and writes do nothing.
void TNelpaInstance::SetInstance(TElement* element) {
  FInstance = element;
  SetElementClass(element ? element->ClassType() : nullptr);
}

bool TNelpaInstance::GetPropertyStored(int index) {
  const TPropInfo* p = GetPropInfo(index);
  return p && FInstance && p->IsStored(FInstance);
}

void TNelpaInstance::GetPropertyValue(int index, TPropValue& value) const {
  const TPropInfo* p = GetPropInfo(index);
  // The value is left untouched here, so the caller cannot tell this case from a property that has
  // no getter.
  if (!p || !FInstance) return;
  readProperty(*p, FInstance, value);
}

void TNelpaInstance::SetPropertyValue(int index, const TPropValue& value) {
  const TPropInfo* p = GetPropInfo(index);
  if (!p || !FInstance) return;
  writeProperty(*p, FInstance, value);
}

TElement* TNelpaInstance::CreateInstanceCopy() {
  if (!FInstance) return nullptr;
  auto* copy = static_cast<TElement*>(FInstance->ClassType()->CreateInstance());
  if (!copy) return nullptr;
  TNelpaInstance target;
  // Both entries are bound to the same class, so index i means the same property in each. The
  // local target is just a means of writing and does not own the copy.
  target.SetInstance(copy);
  for (int i = 0; i < FPropCount; ++i) {
    // Needs no null test: FPropCount was taken from the same class that GetPropInfo checks the
    // index against.
    const TPropInfo* p = GetPropInfo(i);
    if (!p->HasGetter() || !p->HasSetter() || !GetPropertyStored(i)) continue;
    TPropValue value;
    GetPropertyValue(i, value);
    target.SetPropertyValue(i, value);
  }
  return copy;
}

void RegisterClassRegistryClasses() {
  // AddClass does not look for an existing entry, so without this guard a second call would list
  // the three classes twice.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TNelpaClass::StaticClass());
  RegisterElementClass(&TNelpaClasses::StaticClass());
  RegisterElementClass(&TNelpaClassProperty::StaticClass());
}

} // namespace kuv
