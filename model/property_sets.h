// Property sets (free named attributes of an element) and views of an object's published
// properties.
#pragma once

#include "model/typed_values.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kuv {

struct TPropInfo;

// The common base of property sets: an element finds its set as its child
// of this class. Other subsystems derive their fixed property sets from it.
// Lives as any owner entity: created with new, freed by its last owner.
class TProperties : public TOwnerEntity {
  KUV_CLASS(TProperties)
};

// A property set that accepts any name: one typed value child per attribute,
// named by it. Property access by name reads and writes these children only
// (the set's own published properties are not reached by name); a name that
// no child carries reads as the empty text, 0 or false, and assigning it
// appends a new value of the assigned kind. An existing attribute keeps its
// class and converts what it is given. A child of that name that is no typed
// value answers like a missing one on reading and takes no assignment (no
// second child of the name is added). Children are found as the entity's
// name lookup finds them (first match, locale-aware without regard to case).
class TDynamicProperties : public TProperties {
  KUV_CLASS(TDynamicProperties)
public:
  bool HasPropertyByName(std::string_view aName) const override;
  std::string GetPropertyStringByName(std::string_view AName) override;
  void SetPropertyStringByName(std::string_view AName, const std::string& aValue) override;
  int32_t GetPropertyLongIntByName(std::string_view AName) override;
  void SetPropertyLongIntByName(std::string_view AName, int32_t aValue) override;
  int64_t GetPropertyIntByName(std::string_view AName) override;
  // Keeps the low 32 bits of the value.
  void SetPropertyIntByName(std::string_view AName, int64_t aValue) override;
  bool GetPropertyBooleanByName(std::string_view AName) override;
  void SetPropertyBooleanByName(std::string_view AName, bool aValue) override;

  // A new set holding a copy (by stored published properties) of each child
  // in order, owned by the caller. The set's own Name is not copied.
  TDynamicProperties* MakeSelfCopy();

private:
  // The child carrying the name (nil when none) and whether there is one.
  TTypeElement* attribute(std::string_view name, bool& found) const;
};

// One published property of one object. Owns nothing; an object freed
// since reads nil. Created by code (an instance view makes one for
// each selection and frees it with the next one or with itself). Without an
// object or property information it reads as empty, 0, false or tkUnknown
// and ignores writes.
class TProperty : public TNameElement {
  KUV_CLASS(TProperty)
public:
  TProperty() = default;
  TProperty(TObject* aInstance, const TPropInfo* aPropInfo, int32_t aIndex);

  TObject* GetInstance() const { return FInstance; }
  void SetInstance(TObject* aValue) { FInstance = aValue; }
  const TPropInfo* GetPropInfo() const { return FPropInfo; }
  void SetPropInfo(const TPropInfo* aValue) { FPropInfo = aValue; }
  int32_t GetPropIndex() const { return FIndex; }
  void SetPropIndex(int32_t aValue) { FIndex = aValue; }

  bool GetIsStored() const;
  TTypeKind GetTypeKind() const;
  std::string GetPropString() const;
  void SetPropString(const std::string& aValue);
  // The ordinal value of the property, cut to 32 bits; 0 for other kinds.
  int32_t GetPropLongInt() const;

protected:
  TElementRef<TObject> FInstance;
  const TPropInfo* FPropInfo = nullptr;
  int32_t FIndex = 0;
};

// The published properties of one object as an element that scripts and
// dialogs walk: one property is selected at a time (by number or name), read
// and written as text, and the view can list every property as a name and
// value item. Created empty by code; setting Instance makes it usable. It
// owns its selection (ActualProperty) and its items, never the object, which
// reads nil once it is freed. Setting Instance (to an object or to nil) drops the selection,
// so the view never reaches through a selection into an object it no longer
// shows; setting nil forgets the object and its count as well.
//
// Property access by name answers the view's own published properties first
// (Instance, PropName, Name and the rest), then those of the object, which
// it selects on the way.
class TInstanceProperties : public TPropertyList {
  KUV_CLASS(TInstanceProperties)
public:
  ~TInstanceProperties() override;

  TObject* GetInstance() const { return FInstance; }
  void SetInstance(TObject* aValue);
  // "Unknown class" without an object.
  std::string GetInstClassName() const;
  int32_t GetPropCount() const { return FPropCount; }
  std::string GetPropName() const;
  // Selects the object's property of that name; an unknown name keeps the selection.
  void SetPropName(const std::string& aValue);
  // -1 when nothing is selected.
  int32_t GetPropIndex() const;
  // Selects property number aValue; a number outside 0..PropCount-1 keeps the selection.
  void SetPropIndex(int32_t aValue);
  TProperty* GetActualProperty() const { return FActualProperty; }
  std::string GetPropString() const;
  void SetPropString(const std::string& aValue);
  TTypeKind GetPropKind() const;
  // Frees every item; true then lists each property as one item, name and
  // value text, in numbering order, leaving the last one selected.
  void SetIsList(bool aValue);

  std::string GetPropertyStringByName(std::string_view AName) override;
  void SetPropertyStringByName(std::string_view AName, const std::string& aValue) override;

private:
  // Selects the object's property of that name; false when there is none.
  bool selectByName(std::string_view name);
  void dropSelection();

  TElementRef<TObject> FInstance;
  const std::vector<TPropInfo>* FPropList = nullptr; // the object class's; nil when dropped
  int32_t FPropCount = 0;
  TProperty* FActualProperty = nullptr; // owned
};

// Registers the classes of this unit with the class registry (idempotent).
void RegisterPropertySetsClasses();

} // namespace kuv
