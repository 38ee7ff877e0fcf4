// The class registry: element classes by name, their properties, creation and copying.
#pragma once

#include "model/elements.h"
#include "platform/exceptions.h"

#include <string>

namespace kuv {

class TNelpaClass;

// A class name that the registry does not know.
class EClassNotFound : public ENelpa {
public:
  using ENelpa::ENelpa;
};

// The registry: one TNelpaClass child per registered class, in ascending
// order of class name (without regard to case). One global registry, created
// by the first registration and kept for the whole run: a hidden holder keeps
// it alive when the world that adopted it is destroyed.
class TNelpaClasses : public TOwnerEntity {
  KUV_CLASS(TNelpaClasses)
public:
  virtual void AddNelpaClass(TNelpaClass* entry);
  virtual void AddClass(const TClass* cls);
  virtual TNelpaClass* GetNelpaClassByName(std::string_view name);
  virtual const TClass* GetClass(std::string_view name);
  virtual const TClass* FindClass(std::string_view name);

  bool GetShowProperties() const { return FShowProperties; }
  void SetShowProperties(bool value) { FShowProperties = value; }
  bool GetSortByName() const { return FSortByName; }
  void SetSortByName(bool) {}
  TNelpaClass* ActualClass() const { return FActualClass; }
  TNelpaClass* Entry(int index) const;

private:
  // Found index (or -1) and insertion position (-1: append).
  void search(std::string_view name, int& found, int& insertAt) const;

  TElementRef<TNelpaClass> FActualClass;
  bool FShowProperties = false;
  bool FSortByName = false;
  int32_t FIndex = 0;
};

// One registry entry: a class, its published properties (inherited first)
// and, when the registry shows properties, one TNelpaClassProperty child per
// property. Its name is the class name and its ID the registration number.
class TNelpaClass : public TOwnerEntity {
  KUV_CLASS(TNelpaClass)
public:
  virtual bool GetPropertyStored(int index);
  virtual void ShowProperties();
  virtual int PropertyIndex(std::string_view name) const;

  const TClass* GetElementClass() const { return FElementClass; }
  void SetElementClass(const TClass* cls);
  std::string GetElementClassName() const;
  std::string GetAncestorClassName() const;
  int32_t GetPropCount() const { return FPropCount; }
  std::string GetUnit_Name() const;

  const TPropInfo* GetPropInfo(int index) const;
  std::string GetPropertyName(int index) const;
  int GetPropertyTypeKind(int index) const;
  const TClass* GetPropertyClass(int index) const;
  bool GetPropertyIsReadOnly(int index) const;
  bool GetPropertyIsWriteOnly(int index) const;
  bool GetPropertyIsReadOrWriteOnly(int index) const;
  bool IsClassName(std::string_view name) const;
  // Reports each stored class-typed property whose class is not an element
  // class as text message 8 to the main tool.
  void SelfCHeck();
  const std::string& NameRef() const { return FName; }

protected:
  const TClass* FElementClass = nullptr;
  int32_t FPropCount = 0;
};

// One published property of a registered class (the element store marks
// properties of stored classes that the program lost or that changed type).
class TNelpaClassProperty : public TNameElement {
  KUV_CLASS(TNelpaClassProperty)
public:
  const TPropInfo* FPropInfo = nullptr;
  int32_t FIndex = 0;
  int32_t FTrueIndex = 0;
  bool FLostProperty = false;
  int32_t FLostTypeKind = 0;
  bool FTypeMishmash = false;

  int32_t GetPropIndex() const { return FIndex; }
  void SetPropIndex(int32_t v) { FIndex = v; }
  int32_t GetTypeKind() const;
  int32_t GetLostTypeKind() const { return FLostTypeKind; }
  void SetLostTypeKind(int32_t v) { FLostTypeKind = v; }
  bool GetLostProperty() const { return FLostProperty; }
  void SetLostProperty(bool v) { FLostProperty = v; }
  bool GetTypeMishmash() const { return FTypeMishmash; }
  void SetTypeMishmash(bool v) { FTypeMishmash = v; }
};

// A property value of any kind, as TNelpaInstance reads and writes it.
struct TPropValue {
  int64_t Ordinal = 0; // ordinal kinds and tkInt64
  double Float = 0;
  std::string Text;
  TObject* Object = nullptr;
  TMethod Method;
};

// An entry bound to one element, to read and write its properties by index.
class TNelpaInstance : public TNelpaClass {
  KUV_CLASS(TNelpaInstance)
public:
  TElement* GetInstance() const { return FInstance; }
  void SetInstance(TElement* element);
  bool GetPropertyStored(int index) override;
  // Reads or writes one property by its kind; nothing without a getter or setter.
  void GetPropertyValue(int index, TPropValue& value) const;
  void SetPropertyValue(int index, const TPropValue& value);
  // A new element of the bound element's class with every stored property copied.
  TElement* CreateInstanceCopy();

private:
  TElementRef<TElement> FInstance;
};

// The global registry (nullptr before the first registration).
TNelpaClasses* NelpaClasses();
// Registers a class with the global registry, creating it on first use.
void RegisterElementClass(const TClass* cls);
// The class of that name (without regard to case), nullptr when unknown.
const TClass* GetRegisteredClass(std::string_view name);
// Whether the element's class is, or descends from, the registered class of
// that name; false for nil and for a name not registered.
bool InheritsFromRegistered(const TElement* element, std::string_view name);
// The same; an unknown name raises EClassNotFound "Nelpa nenašel třídu <name>".
const TClass* FindRegisteredClass(std::string_view name);
// A new element of the named class; a name not found is retried with "T" in
// front; unknown: shows "Neregistrovaný element: T<name>" and answers nil.
TElement* CreateElementByClassName(std::string_view name);
// Runs a tool of the named class (created as CreateElementByClassName does)
// with the element as its Input, then frees the tool; an exception of its
// DoIt passes on once the tool is freed. False when nothing was created or
// the class is no tool class (such an element is freed unrun).
bool RunToolByClassName(std::string_view name, TElement* element);
// A copy of the element with every stored property (references copied as
// references, children not copied); ID stays -1. nil for nil.
TElement* CreateElementCopy(TElement* element);

void RegisterClassRegistryClasses();

} // namespace kuv
