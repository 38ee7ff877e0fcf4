// Typed value elements (one value of a simple kind, convertible to every other kind) and the
// integer and string lists built of them.
#pragma once

#include "model/elements.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace kuv {

// The kind code of a typed value, numbered as stored files and scripts know it.
enum class TType : uint8_t {
  _Boolean = 0,
  _Char = 1,
  _Byte = 2,
  _Float = 3,
  _String = 4,
  _Integer = 5,
  _Pointer = 6,
  _Other = 7,
};

// The member names of TType, by number ("_Boolean" .. "_Other").
const std::vector<std::string>& TypeNames();
// The text of a kind as TypeAsString gives it ("boolean" .. "pointer"; empty for _Other).
std::string TypeText(TType aTyp);

// A single value of some kind. This base holds no value: its getters give the
// zero of their kind (0, character #0, 0.0, false, empty text, nil) and its
// setters do nothing; a value class overrides the accessors it can answer.
// Conversions never raise towards the caller: a text that does not convert
// gives 0 or leaves the value as it was, as each class tells.
//
// Values are created with new (the plain constructor, CreateValue, CreateAll
// or by class name) and live like any owner element: as children of one or
// more entities, freed by their last owner, or deleted by whoever holds a
// free one (SelfCopy hands its copy to the caller).
class TTypeElement : public TOwnerElement {
  KUV_CLASS(TTypeElement)
public:
  virtual TType GetTyp() const;
  virtual std::string GetTypeAsString() const;
  virtual uint8_t GetAsByte() const;
  virtual void SetAsByte(uint8_t aValue);
  virtual int32_t GetAsInteger() const;
  virtual void SetAsInteger(int32_t aValue);
  virtual int64_t GetAsNativeInt() const;
  virtual void SetAsNativeInt(int64_t aValue);
  virtual char16_t GetAsChar() const;
  virtual void SetAsChar(char16_t aValue);
  virtual std::string GetAsString() const;
  virtual void SetAsString(const std::string& aValue);
  virtual double GetAsFloat() const;
  virtual void SetAsFloat(double aValue);
  virtual bool GetAsBoolean() const;
  virtual void SetAsBoolean(bool aValue);
  virtual TObject* GetAsPointer() const;
  virtual void SetAsPointer(TObject* aValue);
  // The Name with the ASCII letters a..z upper-cased.
  virtual std::string GetUpperName() const;
  // A new element of the same class with the same value and stored Name,
  // owned by the caller; nil here.
  virtual TTypeElement* SelfCopy() const;
};

// What every value class has in the same form: the value FValue of type V,
// the kind code and its text, and the two constructors. Self is the value
// class that derives from it. It adds no class record: the parent that
// scripts and stored files see is TTypeElement.
template <class Self, class V, TType Kind> class TTypedValue : public TTypeElement {
public:
  using TArg = std::conditional_t<std::is_scalar_v<V>, V, const V&>;

  static Self* CreateValue(TArg aValue) { return CreateAll({}, aValue); }
  static Self* CreateAll(const std::string& aName, TArg aValue) {
    return created<Self>(aName, aValue);
  }
  TType GetTyp() const override { return Kind; }
  std::string GetTypeAsString() const override { return TypeText(Kind); }

protected:
  // A new E with that name and value.
  template <class E> static E* created(const std::string& aName, V aValue) {
    auto* e = new E;
    e->FName = aName;
    e->FValue = std::move(aValue);
    return e;
  }
  // The copy that SelfCopy gives: an element of this one's class (its
  // registered constructor, or Self when that class cannot be created) with
  // the stored Name and the value.
  Self* copyValue() const {
    Self* copy = As<Self>(ClassType()->CreateInstance());
    if (!copy) copy = new Self;
    copy->FName = FName;
    copy->FValue = FValue;
    return copy;
  }

  V FValue{};
};

// A Boolean. Reads 0 through AsInteger and nil through AsPointer, whatever
// its value; its text is "true" or "false".
class TBooleanElement : public TTypedValue<TBooleanElement, bool, TType::_Boolean> {
  KUV_CLASS(TBooleanElement)
public:
  bool GetAsBoolean() const override;
  void SetAsBoolean(bool aValue) override;
  uint8_t GetAsByte() const override;
  void SetAsByte(uint8_t aValue) override;
  std::string GetAsString() const override;
  void SetAsString(const std::string& aValue) override;
  TBooleanElement* SelfCopy() const override { return copyValue(); }
};

// One UTF-16 code unit. Its text is that one character (a lone surrogate
// reads as U+FFFD); set from a text it takes the first code unit.
class TCharElement : public TTypedValue<TCharElement, char16_t, TType::_Char> {
  KUV_CLASS(TCharElement)
public:
  char16_t GetAsChar() const override;
  void SetAsChar(char16_t aValue) override;
  uint8_t GetAsByte() const override;
  void SetAsByte(uint8_t aValue) override;
  std::string GetAsString() const override;
  void SetAsString(const std::string& aValue) override;
  int32_t GetAsInteger() const override;
  void SetAsInteger(int32_t aValue) override;
  int64_t GetAsNativeInt() const override;
  void SetAsNativeInt(int64_t aValue) override;
  TCharElement* SelfCopy() const override { return copyValue(); }
};

// An unsigned 8-bit number. Its numeric setters keep the low 8 bits and
// store through AsByte; a failure there leaves the value as it was.
class TByteElement : public TTypedValue<TByteElement, uint8_t, TType::_Byte> {
  KUV_CLASS(TByteElement)
public:
  uint8_t GetAsByte() const override;
  void SetAsByte(uint8_t aValue) override;
  bool GetAsBoolean() const override;
  void SetAsBoolean(bool aValue) override;
  char16_t GetAsChar() const override;
  void SetAsChar(char16_t aValue) override;
  double GetAsFloat() const override;
  void SetAsFloat(double aValue) override;
  std::string GetAsString() const override;
  void SetAsString(const std::string& aValue) override;
  int32_t GetAsInteger() const override;
  void SetAsInteger(int32_t aValue) override;
  int64_t GetAsNativeInt() const override;
  void SetAsNativeInt(int64_t aValue) override;
  TByteElement* SelfCopy() const override { return copyValue(); }
};

// A double. Its text is the 23-character scientific form; it reads false
// through AsBoolean whatever its value. Its integer getters truncate AsFloat
// (a failure there gives 0).
class TFloatElement : public TTypedValue<TFloatElement, double, TType::_Float> {
  KUV_CLASS(TFloatElement)
public:
  double GetAsFloat() const override;
  void SetAsFloat(double aValue) override;
  std::string GetAsString() const override;
  void SetAsString(const std::string& aValue) override;
  int32_t GetAsInteger() const override;
  void SetAsInteger(int32_t aValue) override;
  int64_t GetAsNativeInt() const override;
  void SetAsNativeInt(int64_t aValue) override;
  TFloatElement* SelfCopy() const override { return copyValue(); }
};

class TIntegerListElement;

// A text (UTF-8). Numbers are read from it as integer or float texts and
// written into it as their decimal texts; a Boolean is written as "TRUE" or
// "FALSE".
class TStringElement : public TTypedValue<TStringElement, std::string, TType::_String> {
  KUV_CLASS(TStringElement)
public:
  // A string value filled by the NameIsValue setter.
  static TStringElement* CreateAllFromString(const std::string& aValue);

  std::string GetAsString() const override;
  void SetAsString(const std::string& aValue) override;
  int32_t GetAsInteger() const override;
  void SetAsInteger(int32_t aValue) override;
  int64_t GetAsNativeInt() const override;
  void SetAsNativeInt(int64_t aValue) override;
  double GetAsFloat() const override;
  void SetAsFloat(double aValue) override;
  bool GetAsBoolean() const override;
  void SetAsBoolean(bool aValue) override;
  TStringElement* SelfCopy() const override { return copyValue(); }

  // Name + "=" + value.
  std::string GetNameIsValue() const;
  // Splits at the first "=" (both parts trimmed): a name and a value set
  // both; a left part alone becomes the value; an empty text or an empty
  // left part changes nothing.
  void SetNameIsValue(const std::string& aValue);

  // The leading integer part at 64 bits; OKej tells whether the whole value
  // is an integer text (an empty value: 0 and false).
  int64_t GetLongInt(bool& OKej) const;
  // AsBoolean; OKej is always true.
  bool GetBoolean(bool& OKej) const;
  // The value as a float text with the process decimal separator only;
  // 0 and false when it is not one.
  double GetDouble(bool& OKej) const;
  void SetLongInt(int64_t aValue);
  void SetDouble(double aValue);
  // The integers of the value (as a text-line reader finds them) in a new
  // list owned by the caller; nil when there is none.
  TIntegerListElement* CreateIntegerList() const;
};

// A reference to an object. The reference is kept as the object's handle,
// so it owns nothing and can never dangle: once the object is freed the
// value reads as nil ("0" as text). As a number (AsInteger, AsNativeInt) it
// is that handle number; a number written into it is resolved through the
// table of handles, a number that names no live object giving nil. FValue
// holds the handle, 0 for nil.
class TPointerElement : public TTypedValue<TPointerElement, uint64_t, TType::_Pointer> {
  KUV_CLASS(TPointerElement)
public:
  // Constructors taking the object itself.
  static TPointerElement* CreateValue(TObject* aValue);
  static TPointerElement* CreateAll(const std::string& aName, TObject* aValue);

  TObject* GetAsPointer() const override;
  void SetAsPointer(TObject* aValue) override;
  int32_t GetAsInteger() const override;
  void SetAsInteger(int32_t aValue) override;
  int64_t GetAsNativeInt() const override;
  void SetAsNativeInt(int64_t aValue) override;
  std::string GetAsString() const override;
  void SetAsString(const std::string& aValue) override;
  // Copies the reference, not aClassName.
  TPointerElement* SelfCopy() const override { return copyValue(); }

  // Value: the reference (AsPointer).
  TObject* GetValue() const { return GetAsPointer(); }
  void SetValue(TObject* aValue) { SetAsPointer(aValue); }
  // _Element: the reference when it is an element, else nil.
  TElement* Get_Element() const;
  void Set_Element(TElement* aValue) { SetAsPointer(aValue); }

  // aClassName: the class name the reference is meant to hold; kept, never checked.
  const std::string& GetaClassName() const { return FClassName; }
  void SetaClassName(const std::string& aValue) { FClassName = aValue; }

protected:
  std::string FClassName;
};

// A string value that holds a file path; layer scripts tell it from other
// strings by its class.
class TPathElement : public TStringElement {
  KUV_CLASS(TPathElement)
public:
  static TPathElement* CreateValue(const std::string& aValue);
  static TPathElement* CreateAll(const std::string& aName, const std::string& aValue);
  static TPathElement* CreateAllFromString(const std::string& aValue);
};

// A 32-bit integer.
class TIntegerElement : public TTypedValue<TIntegerElement, int32_t, TType::_Integer> {
  KUV_CLASS(TIntegerElement)
public:
  int32_t GetAsInteger() const override;
  void SetAsInteger(int32_t aValue) override;
  bool GetAsBoolean() const override;
  void SetAsBoolean(bool aValue) override;
  // The low 8 bits of AsInteger; 0 when that fails with EOverflow.
  uint8_t GetAsByte() const override;
  void SetAsByte(uint8_t aValue) override;
  double GetAsFloat() const override;
  void SetAsFloat(double aValue) override;
  std::string GetAsString() const override;
  void SetAsString(const std::string& aValue) override;
  int64_t GetAsNativeInt() const override;
  void SetAsNativeInt(int64_t aValue) override;
  // The value taken as a handle number (a 32-bit number names no live
  // object, so this reads nil); set stores the low 32 bits of the handle.
  TObject* GetAsPointer() const override;
  void SetAsPointer(TObject* aValue) override;
  TIntegerElement* SelfCopy() const override { return copyValue(); }
};

// An ordered list of integers: its children are TIntegerElement items that
// it owns (freeing the list frees the items it alone holds). With Sorted on,
// AddInteger keeps ascending order (and, with Duplicates off, skips a value
// already present). An index outside the list raises EListError.
class TIntegerListElement : public TOwnerEntity {
  KUV_CLASS(TIntegerListElement)
public:
  // Integers (indexed).
  int32_t GetInteger(int aIndex);
  void SetInteger(int aIndex, int32_t aValue);
  void AddInteger(int32_t aValue);
  bool ValueExists(int32_t aValue);
  // Adds each comma-separated part that is a 32-bit integer text.
  void SetValuesString(const std::string& aValue);

  bool GetSorted() const { return FSorted; }
  void SetSorted(bool aValue) { FSorted = aValue; }
  bool GetDuplicates() const { return FDuplicates; }
  void SetDuplicates(bool aValue) { FDuplicates = aValue; }
  bool GetNoValue() const { return Count() == 0; }

protected:
  bool FSorted = false;
  bool FDuplicates = false;
};

// An ordered list of named texts: its children are TStringElement items that
// it owns. It doubles as a property bag: reading a property by name that no
// published property answers reads the item of that name, writing one
// updates or appends the item. Item names need not be unique; lookups take
// the first match, comparing ASCII letters without regard to case. Items
// that are no string values are passed over by the lookups by name. An
// index outside the list raises EListError.
//
// The platform string list of this class is a vector of lines.
class TStringListElement : public TOwnerEntity {
  KUV_CLASS(TStringListElement)
public:
  // A new list filled by AddStringList.
  static TStringListElement* CreateFromStringList(const std::vector<std::string>& aStringList);

  // Strings, Names, UpperNames and StringElements (indexed).
  std::string GetString(int aIndex);
  void SetString(int aIndex, const std::string& aValue);
  std::string GetNameAtIndex(int aIndex);
  void SetNameAtIndex(int aIndex, const std::string& aName);
  std::string GetUpperNameAtIndex(int aIndex);
  TElement* GetStringElement(int aIndex);
  // Replaces the item at the index; the list becomes an owner of the new
  // item and lets the old one go as FreeElement would. Nil does nothing.
  void SetStringElement(int aIndex, TElement* aElement);

  TStringElement* GetStringElementByName(std::string_view aName);
  std::string GetStringByName(std::string_view aName);
  int64_t GetIntegerByName(std::string_view aName);
  bool GetBooleanByName(std::string_view aName);
  double GetDoubleByName(std::string_view aName);
  void SetStringByName(std::string_view aName, const std::string& aValue);
  void SetIntegerByName(std::string_view aName, int64_t aValue);
  void SetDoubleByName(std::string_view aName, double aValue);

  void AddString(const std::string& aValue);
  TStringElement* AddNameString(const std::string& aName, const std::string& aValue);
  void AddNameIsValue(const std::string& aValue);
  void AddStringList(const std::vector<std::string>& aStringList);
  // The item values in order.
  std::vector<std::string> CreateStringList();
  void ParamToNames();

  // Command properties.
  void SetNextValue(const std::string& aValue) { AddString(aValue); }
  void SetNextName(const std::string& aName);
  void SetNextNameIsValue(const std::string& aValue) { AddNameIsValue(aValue); }
  // The text's lines (split at CR LF, LF or CR) given to AddStringList.
  void SetNextStringList(const std::string& aLines);

  // Joins and splits at Separator ("," when it is #0).
  std::string GetNamesString();
  void SetNamesString(const std::string& aValue);
  std::string GetValuesString();
  void SetValuesString(const std::string& aValue);
  std::string GetNameIsValueString();
  void SetNameIsValueString(const std::string& aValue);

  // Adds the lines of the file (encoding by its byte-order mark, else
  // Windows-1250) after the present items; a missing file adds nothing, an
  // unreadable one raises ENelpa.
  void LoadFromFile(const std::string& aFileName);
  // Writes one line per item (the Name alone when Simple, else Name=value)
  // in Windows-1250 with CR LF, replacing the file whole or not at all; a
  // failure raises ENelpa "Unable to write to <file>".
  void SaveToFile(const std::string& aFileName);

  std::string GetPropertyStringByName(std::string_view AName) override;
  void SetPropertyStringByName(std::string_view AName, const std::string& aValue) override;

  bool GetSimple() const { return FSimple; }
  void SetSimple(bool aValue) { FSimple = aValue; }
  char16_t GetSeparator() const { return FSeparator; }
  void SetSeparator(char16_t aValue) { FSeparator = aValue; }

protected:
  bool FSimple = false;
  char16_t FSeparator = 0;

private:
  // The separator of the joins and splits, made "," first when it is #0.
  char32_t separator();
};

// A string list whose items name properties of another element: setting
// Element copies each named property into its item as text (a name that
// begins with "-" copies the property with its sign changed). Catenation
// joins the item values with Delimiter.
class TPropertyList : public TStringListElement {
  KUV_CLASS(TPropertyList)
public:
  using TEntity::SetElement;
  void SetElement(TElement* aElement);
  // What an item named NAME reads from ELEMENT: the property's text, or, for a
  // name starting with '-', the property named by the rest with its sign turned.
  static std::string ItemText(TElement* element, std::string name);
  std::string GetCatenation();
  const std::string& GetDelimiter() const { return FDelimiter; }
  void SetDelimiter(const std::string& aValue) { FDelimiter = aValue; }

protected:
  std::string FDelimiter;
};

// Registers the classes of this unit with the class registry (idempotent).
void RegisterTypedValueClasses();

} // namespace kuv
