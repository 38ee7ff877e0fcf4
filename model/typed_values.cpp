// Typed value elements and the integer and string lists built of them.
#include "model/typed_values.h"

#include "platform/file_io.h"
#include "platform/paths.h"

#include "model/class_registry.h"
#include "model/property_access.h"
#include "model/string_utils.h"
#include "model/text_line_reader.h"
#include "platform/code_pages.h"
#include "platform/exceptions.h"
#include "platform/locale_text.h"
#include "platform/number_text.h"
#include "platform/regional_settings.h"
#include "platform/utf8.h"

#include <cstdint>
#include <iterator>

namespace kuv {

namespace {

constexpr const char* unitName = "TypedValues";

// A number rounded toward zero to 64 bits; beyond that range, or not a
// number, the least 64-bit integer.
int64_t truncated(double v) {
  // 2^63 has an exact double while the largest 64-bit integer has none, which is why the upper
  // bound is tested with < and the lower one with >=.
  constexpr double limit = 9223372036854775808.0; // 2^63
  // The range test is negated as a whole so that NaN, which fails both comparisons, lands here
  // too. The cast below is undefined for a value out of range, so it must not be reached with one.
  if (!(v >= -limit && v < limit)) return INT64_MIN;
  return static_cast<int64_t>(v);
}

// Keeps the value modulo 2^32: 4294967301 gives 5 and 2147483648 gives -2147483648. The marker
// INT64_MIN from truncated() has 32 zero low bits, so it becomes 0 here, and likewise in low8().
int32_t low32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
uint8_t low8(int64_t v) { return static_cast<uint8_t>(v); }

// The live object that a handle number names; nil for 0 and negative numbers.
TObject* objectOfNumber(int64_t n) {
  // The sign is tested before the cast, because a negative number would otherwise turn into a huge
  // unsigned handle.
  return n > 0 ? HandleToObject(static_cast<uint64_t>(n)) : nullptr;
}

bool hasEquals(std::string_view text) { return text.find('=') != std::string_view::npos; }

// The item at the index; an index outside the list raises EListError.
TElement* itemAt(TEntity* list, int index) {
  TElement* item = list->Get(index);
  if (!item) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return item;
}

// An item's value as text; an item that is no typed value reads as empty.
std::string valueText(TElement* item) {
  // The lists are entities that may hold other kinds of elements too, so the cast is checked
  // before the value is read.
  auto* value = As<TTypeElement>(item);
  return value ? value->GetAsString() : std::string();
}

int32_t integerOf(TElement* item) {
  auto* value = As<TTypeElement>(item);
  return value ? value->GetAsInteger() : 0;
}

// Calls f(i, part) for each part of the text split again and again at the
// first separator (SplitAtChar: parts trimmed; a separator at the end yields
// a last, empty part). A part whose handling fails is passed over. An empty
// text has no parts.
template <class F> void forEachPart(const std::string& text, char32_t separator, F&& f) {
  // Without this return the loop would still call f once with an empty part, because it calls f
  // before it looks for the end.
  if (text.empty()) return;
  std::string rest = text, left, right;
  // The text "a, b," gives f(0, "a"), f(1, "b") and f(2, ""). The index counts parts and not
  // successes: it moves on even when f throws, so later parts keep their positions.
  for (int i = 0;; ++i) {
    bool found = SplitAtChar(rest, separator, left, right);
    try {
      f(i, left);
    } catch (...) {
    }
    if (!found) break;
    // The remainder becomes the text of the next round without a copy; left and right are filled
    // anew by the next split.
    rest.swap(right);
  }
}

void appendChar(std::string& text, char32_t c) { Utf8Append(text, c); }

} // namespace

const std::vector<std::string>& TypeNames() {
  // The vector is allocated once and stays for the life of the process, so the address handed to
  // the "Typ" property remains valid even during static destruction. Its order must follow the
  // codes of TType.
  static const std::vector<std::string>* names = new std::vector<std::string>{
      "_Boolean", "_Char", "_Byte", "_Float", "_String", "_Integer", "_Pointer", "_Other"};
  return *names;
}

std::string TypeText(TType aTyp) {
  static constexpr const char* texts[] = {"boolean", "char",    "byte",    "float",
                                          "string",  "integer", "pointer", ""};
  auto index = static_cast<size_t>(aTyp);
  // The code is checked against the table, so a number outside TType gives an empty text like
  // _Other does; _Float, code 3, gives "float".
  return index < std::size(texts) ? texts[index] : "";
}

// --- TTypeElement ----------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TTypeElement, TOwnerElement, unitName) {
  using T = TTypeElement;
  // These properties are views of one value and are marked Stored(false); the value classes
  // publish their own "Value" without that mark. The accessors named here are virtual, so this
  // single registration reaches the overrides of each value class.
  b.Enumeration<&T::GetTyp, nullptr>("Typ", &TypeNames()).Stored(false);
  b.String<&T::GetTypeAsString, nullptr>("TypeAsString").Stored(false);
  b.Integer<&T::GetAsByte, &T::SetAsByte>("AsByte", TOrdType::otUByte).Stored(false);
  b.Integer<&T::GetAsInteger, &T::SetAsInteger>("AsInteger").Stored(false);
  b.Int64<&T::GetAsNativeInt, &T::SetAsNativeInt>("AsNativeInt").Stored(false);
  b.Char<&T::GetAsChar, &T::SetAsChar>("AsChar", tkWChar).Stored(false);
  b.String<&T::GetAsString, &T::SetAsString>("AsString").Stored(false);
  b.Float<&T::GetAsFloat, &T::SetAsFloat>("AsFloat").Stored(false);
  b.Boolean<&T::GetAsBoolean, &T::SetAsBoolean>("AsBoolean").Stored(false);
  // A second name for AsString, served by the same accessors.
  b.String<&T::GetAsString, &T::SetAsString>("Text").Stored(false);
  b.String<&T::GetUpperName, nullptr>("UpperName").Stored(false);
}

TType TTypeElement::GetTyp() const { return TType::_Other; }
std::string TTypeElement::GetTypeAsString() const { return {}; }
uint8_t TTypeElement::GetAsByte() const { return 0; }
void TTypeElement::SetAsByte(uint8_t) {}
int32_t TTypeElement::GetAsInteger() const { return 0; }
void TTypeElement::SetAsInteger(int32_t) {}
int64_t TTypeElement::GetAsNativeInt() const { return 0; }
void TTypeElement::SetAsNativeInt(int64_t) {}
char16_t TTypeElement::GetAsChar() const { return 0; }
void TTypeElement::SetAsChar(char16_t) {}
std::string TTypeElement::GetAsString() const { return {}; }
void TTypeElement::SetAsString(const std::string&) {}
double TTypeElement::GetAsFloat() const { return 0; }
void TTypeElement::SetAsFloat(double) {}
bool TTypeElement::GetAsBoolean() const { return false; }
void TTypeElement::SetAsBoolean(bool) {}
TObject* TTypeElement::GetAsPointer() const { return nullptr; }
void TTypeElement::SetAsPointer(TObject*) {}
std::string TTypeElement::GetUpperName() const { return AsciiUpperCase(GetName()); }
TTypeElement* TTypeElement::SelfCopy() const { return nullptr; }

// --- TBooleanElement -------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TBooleanElement, TTypeElement, unitName) {
  b.Boolean<&TBooleanElement::GetAsBoolean, &TBooleanElement::SetAsBoolean>("Value");
}

bool TBooleanElement::GetAsBoolean() const { return FValue; }
void TBooleanElement::SetAsBoolean(bool aValue) { FValue = aValue; }
uint8_t TBooleanElement::GetAsByte() const { return FValue ? 1 : 0; }
void TBooleanElement::SetAsByte(uint8_t aValue) { FValue = aValue != 0; }
std::string TBooleanElement::GetAsString() const { return FValue ? "true" : "false"; }

// Accepts the two words in any ASCII case. Another text, such as "1" or "yes", leaves the value as
// it was; nothing is trimmed first.
void TBooleanElement::SetAsString(const std::string& aValue) {
  std::string upper = AsciiUpperCase(aValue);
  if (upper == "TRUE")
    FValue = true;
  else if (upper == "FALSE")
    FValue = false;
}

// --- TCharElement ----------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCharElement, TTypeElement, unitName) {
  b.Char<&TCharElement::GetAsChar, &TCharElement::SetAsChar>("Value", tkWChar);
}

char16_t TCharElement::GetAsChar() const { return FValue; }
void TCharElement::SetAsChar(char16_t aValue) { FValue = aValue; }
// Characters above 255 lose their high byte: U+0141 (321) reads as 65.
uint8_t TCharElement::GetAsByte() const { return low8(FValue); }
void TCharElement::SetAsByte(uint8_t aValue) { FValue = aValue; }

std::string TCharElement::GetAsString() const {
  std::string text;
  appendChar(text, FValue);
  return text;
}

void TCharElement::SetAsString(const std::string& aValue) {
  if (aValue.empty()) return;
  size_t length = 0;
  // Decoding serves just to learn how many bytes the first character takes, so that one character
  // and not the whole text is converted to UTF-16. A character outside the basic plane becomes two
  // units, of which the first is kept: U+1F600 stores 0xD83D.
  Utf8DecodeAt(aValue, 0, &length);
  FValue = Utf8ToUtf16(std::string_view(aValue).substr(0, length))[0];
}

int32_t TCharElement::GetAsInteger() const { return FValue; }

void TCharElement::SetAsInteger(int32_t aValue) {
  // Numbers are accepted from 1 to 255 and ignored otherwise: 65 stores "A", while 0 and 300 leave
  // the old character. The getter has no such limit and returns the whole code unit, up to 65535.
  if (aValue >= 1 && aValue <= 255) FValue = static_cast<char16_t>(aValue);
}

int64_t TCharElement::GetAsNativeInt() const { return FValue; }

void TCharElement::SetAsNativeInt(int64_t aValue) {
  // The range is tested on the full 64-bit number before it is narrowed, so 4294967361 is refused
  // and not taken for its low part, 65.
  if (aValue >= 1 && aValue <= 255) FValue = static_cast<char16_t>(aValue);
}

// --- TByteElement ----------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TByteElement, TTypeElement, unitName) {
  b.Integer<&TByteElement::GetAsByte, &TByteElement::SetAsByte>("Value", TOrdType::otUByte);
}

uint8_t TByteElement::GetAsByte() const { return FValue; }
void TByteElement::SetAsByte(uint8_t aValue) { FValue = aValue; }
bool TByteElement::GetAsBoolean() const { return FValue != 0; }
void TByteElement::SetAsBoolean(bool aValue) { FValue = aValue ? 1 : 0; }
char16_t TByteElement::GetAsChar() const { return FValue; }
void TByteElement::SetAsChar(char16_t aValue) { FValue = low8(aValue); }
double TByteElement::GetAsFloat() const { return FValue; }

void TByteElement::SetAsFloat(double aValue) {
  try {
    // Rounds toward zero and then wraps: 300.7 becomes 300 and stores 44, -1.5 becomes -1 and
    // stores 255, and NaN stores 0. SetAsByte is virtual, so the guard covers an override that
    // throws.
    SetAsByte(low8(truncated(aValue)));
  } catch (...) {
  }
}

std::string TByteElement::GetAsString() const { return std::to_string(FValue); }

void TByteElement::SetAsString(const std::string& aValue) {
  try {
    int32_t n;
    // A text that is no 32-bit integer changes nothing; one that is but exceeds a byte wraps, so
    // "300" stores 44.
    if (TryStrToInt32Text(aValue, n)) SetAsByte(low8(n));
  } catch (...) {
  }
}

int32_t TByteElement::GetAsInteger() const { return FValue; }

void TByteElement::SetAsInteger(int32_t aValue) {
  try {
    SetAsByte(low8(aValue));
  } catch (...) {
  }
}

int64_t TByteElement::GetAsNativeInt() const { return FValue; }

void TByteElement::SetAsNativeInt(int64_t aValue) {
  try {
    SetAsByte(low8(aValue));
  } catch (...) {
  }
}

// --- TFloatElement ---------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TFloatElement, TTypeElement, unitName) {
  b.Float<&TFloatElement::GetAsFloat, &TFloatElement::SetAsFloat>("Value");
}

double TFloatElement::GetAsFloat() const { return FValue; }
void TFloatElement::SetAsFloat(double aValue) { FValue = aValue; }
std::string TFloatElement::GetAsString() const { return FloatToStrFixed23(FValue); }
// There is no test before the assignment, unlike in the integer classes: the old value is replaced
// by whatever the conversion returns.
void TFloatElement::SetAsString(const std::string& aValue) { FValue = StrToFloatAnySep(aValue); }

int32_t TFloatElement::GetAsInteger() const {
  try {
    // 3.9 gives 3 and -3.9 gives -3. A result beyond 32 bits keeps its low bits, so 4294967301.0
    // gives 5, and 1e30 or NaN gives 0 by way of INT64_MIN.
    return low32(truncated(GetAsFloat()));
  } catch (...) {
    return 0;
  }
}

void TFloatElement::SetAsInteger(int32_t aValue) { FValue = aValue; }

int64_t TFloatElement::GetAsNativeInt() const {
  try {
    return truncated(GetAsFloat());
  } catch (...) {
    return 0;
  }
}

// A double holds integers exactly up to 2^53; beyond that the number may be rounded, as
// 9007199254740993 becomes 9007199254740992.
void TFloatElement::SetAsNativeInt(int64_t aValue) { FValue = static_cast<double>(aValue); }

// --- TStringElement --------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TStringElement, TTypeElement, unitName) {
  using T = TStringElement;
  b.String<&T::GetAsString, &T::SetAsString>("Value");
  b.String<&T::GetNameIsValue, &T::SetNameIsValue>("NameIsValue").Stored(false);
}

// The caller owns the new element until it is added to an entity.
TStringElement* TStringElement::CreateAllFromString(const std::string& aValue) {
  auto* e = new TStringElement;
  e->SetNameIsValue(aValue);
  return e;
}

std::string TStringElement::GetAsString() const { return FValue; }
void TStringElement::SetAsString(const std::string& aValue) { FValue = aValue; }

int32_t TStringElement::GetAsInteger() const {
  int32_t n;
  // The whole text has to be a 32-bit integer, so "12abc" gives 0 here, whereas GetLongInt reads
  // its leading 12.
  return TryStrToInt32Text(FValue, n) ? n : 0;
}

void TStringElement::SetAsInteger(int32_t aValue) { FValue = std::to_string(aValue); }

int64_t TStringElement::GetAsNativeInt() const {
  int64_t n;
  return TryStrToInt64Text(FValue, n) ? n : 0;
}

void TStringElement::SetAsNativeInt(int64_t aValue) { FValue = std::to_string(aValue); }
double TStringElement::GetAsFloat() const { return StrToFloatAnySep(FValue); }
void TStringElement::SetAsFloat(double aValue) { FValue = FloatToStrGeneral(aValue); }

bool TStringElement::GetAsBoolean() const {
  // Numbers are tried before words: "0" is false and "2" is true. After that the words TRUE and
  // ANO count as true in any ASCII case, and other words are false.
  if (IsFloatStrAnySep(FValue)) return StrToFloatAnySep(FValue) != 0;
  std::string upper = AsciiUpperCase(FValue);
  return upper == "TRUE" || upper == "ANO";
}

void TStringElement::SetAsBoolean(bool aValue) { FValue = BoolToTrueFalse(aValue); }

std::string TStringElement::GetNameIsValue() const { return GetName() + "=" + GetAsString(); }

// Traced: "a=1" sets the name a and the value 1; "abc" and "a=" both have an empty right part, so
// abc or a becomes the value and the name stays; "=x" changes nothing.
void TStringElement::SetNameIsValue(const std::string& aValue) {
  if (aValue.empty()) return;
  std::string left, right;
  SplitNameValue(aValue, left, right);
  if (left.empty()) return;
  if (right.empty()) {
    FValue = left;
  } else {
    SetName(left);
    FValue = right;
  }
}

int64_t TStringElement::GetLongInt(bool& OKej) const {
  int64_t n;
  OKej = TryStrToInt64Text(FValue, n);
  // The flag and the number are independent: "12abc" returns 12 with OKej false, so a caller that
  // needs a strict integer must look at OKej.
  return OKej ? n : LeadingInt64Value(FValue);
}

bool TStringElement::GetBoolean(bool& OKej) const {
  OKej = true;
  return GetAsBoolean();
}

double TStringElement::GetDouble(bool& OKej) const {
  double v = 0;
  // Stricter than GetAsFloat, which takes any separator. With a decimal comma in the regional
  // settings "1,5" gives 1.5 here, and a text that does not convert gives 0 instead of a partial
  // number.
  OKej = TryStrToFloatText(FValue, RegionalSettings().DecimalSeparator, v);
  return OKej ? v : 0;
}

void TStringElement::SetLongInt(int64_t aValue) { FValue = std::to_string(aValue); }
void TStringElement::SetDouble(double aValue) { SetAsFloat(aValue); }

TIntegerListElement* TStringElement::CreateIntegerList() const {
  auto* list = new TIntegerListElement;
  try {
    // The reader moves through the text by itself, and its error flag is what ends the loop. The
    // flag must be tested before the number is added, because the number that comes with a failed
    // read is not an item.
    TCtiRadekClass reader(FValue);
    for (;;) {
      int32_t n = reader.DejLongInt();
      if (reader.ChybaCteni) break;
      // The new list has Sorted off, so the integers are appended in the order of the text and
      // repeated ones are kept.
      list->AddInteger(n);
    }
  } catch (...) {
    // Until it is returned nobody else owns the list, so it is deleted here before the exception
    // goes on.
    delete list;
    throw;
  }
  // Callers get nil and not an empty list, so they must test the result before using it.
  if (list->Count() == 0) {
    delete list;
    return nullptr;
  }
  return list;
}

// --- TPointerElement -------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TPointerElement, TTypeElement, unitName) {
  using T = TPointerElement;
  b.FieldString<&T::FClassName>("aClassName");
  b.Object<TElement, &T::Get_Element, &T::Set_Element>("_Element");
}

TPointerElement* TPointerElement::CreateValue(TObject* aValue) { return CreateAll({}, aValue); }

// Together with CreateValue this hides the inherited factories, whose argument would be the raw
// handle number and not the object.
TPointerElement* TPointerElement::CreateAll(const std::string& aName, TObject* aValue) {
  return created<TPointerElement>(aName, ObjectToHandle(aValue));
}

// The handle is resolved anew at each read. FValue may still hold the number of a freed object, so
// read the reference through this getter and not from the field.
TObject* TPointerElement::GetAsPointer() const { return HandleToObject(FValue); }
void TPointerElement::SetAsPointer(TObject* aValue) { FValue = ObjectToHandle(aValue); }
// Carries the low 32 bits of the handle; to pass a reference on as a number and back, use
// AsNativeInt, which keeps it whole.
int32_t TPointerElement::GetAsInteger() const { return low32(GetAsNativeInt()); }
void TPointerElement::SetAsInteger(int32_t aValue) { SetAsNativeInt(aValue); }

int64_t TPointerElement::GetAsNativeInt() const {
  // Goes from handle to object and back instead of returning FValue, so that a handle whose object
  // is gone reads as 0 and not as its old number.
  return static_cast<int64_t>(ObjectToHandle(GetAsPointer()));
}

// The number is resolved before it is stored: one that names no live object leaves nil behind, not
// the number itself.
void TPointerElement::SetAsNativeInt(int64_t aValue) { SetAsPointer(objectOfNumber(aValue)); }
std::string TPointerElement::GetAsString() const { return ObjectToText(GetAsPointer()); }

void TPointerElement::SetAsString(const std::string& aValue) {
  int64_t n;
  // "0" clears the reference, while a text that is no integer leaves it as it was.
  if (TryStrToInt64Text(aValue, n)) SetAsNativeInt(n);
}

TElement* TPointerElement::Get_Element() const { return As<TElement>(GetAsPointer()); }

// --- TPathElement ----------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TPathElement, TStringElement, unitName) {}

// The three factories are declared again because the inherited ones would build a plain
// TStringElement.
TPathElement* TPathElement::CreateValue(const std::string& aValue) { return CreateAll({}, aValue); }

TPathElement* TPathElement::CreateAll(const std::string& aName, const std::string& aValue) {
  // Name and value are stored as given, so a path that contains "=" is not split;
  // CreateAllFromString does split it.
  return created<TPathElement>(aName, aValue);
}

TPathElement* TPathElement::CreateAllFromString(const std::string& aValue) {
  auto* e = new TPathElement;
  e->SetNameIsValue(aValue);
  return e;
}

// --- TIntegerElement -------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TIntegerElement, TTypeElement, unitName) {
  b.Integer<&TIntegerElement::GetAsInteger, &TIntegerElement::SetAsInteger>("Value");
}

int32_t TIntegerElement::GetAsInteger() const { return FValue; }
void TIntegerElement::SetAsInteger(int32_t aValue) { FValue = aValue; }
bool TIntegerElement::GetAsBoolean() const { return FValue != 0; }
void TIntegerElement::SetAsBoolean(bool aValue) { FValue = aValue ? 1 : 0; }

uint8_t TIntegerElement::GetAsByte() const {
  try {
    // Wraps like the other narrow reads: 256 gives 0 and -1 gives 255. GetAsInteger is virtual; an
    // exception from an override other than EOverflow goes through to the caller.
    return low8(GetAsInteger());
  } catch (const EOverflow&) {
    return 0;
  }
}

void TIntegerElement::SetAsByte(uint8_t aValue) { FValue = aValue; }
double TIntegerElement::GetAsFloat() const { return FValue; }

void TIntegerElement::SetAsFloat(double aValue) {
  try {
    // A number outside 32 bits keeps its low bits after truncation: 4294967301.9 stores 5, and
    // 1e30 or NaN stores 0.
    SetAsInteger(low32(truncated(aValue)));
  } catch (...) {
  }
}

std::string TIntegerElement::GetAsString() const { return std::to_string(FValue); }

void TIntegerElement::SetAsString(const std::string& aValue) {
  try {
    int32_t n;
    if (TryStrToInt32Text(aValue, n)) SetAsInteger(n);
  } catch (...) {
  }
}

int64_t TIntegerElement::GetAsNativeInt() const { return FValue; }
// Stores the low 32 bits directly, without going through SetAsInteger as the float and text
// setters do.
void TIntegerElement::SetAsNativeInt(int64_t aValue) { FValue = low32(aValue); }
TObject* TIntegerElement::GetAsPointer() const { return objectOfNumber(FValue); }

void TIntegerElement::SetAsPointer(TObject* aValue) {
  FValue = low32(static_cast<int64_t>(ObjectToHandle(aValue)));
}

// --- TIntegerListElement ---------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TIntegerListElement, TOwnerEntity, unitName) {
  b.String<nullptr, &TIntegerListElement::SetValuesString>("ValuesString").Stored(false);
}

int32_t TIntegerListElement::GetInteger(int aIndex) { return integerOf(itemAt(this, aIndex)); }

void TIntegerListElement::SetInteger(int aIndex, int32_t aValue) {
  // The index is checked first, so a wrong one raises even though an item that is no typed value
  // is passed over silently. The item stays in its place: ascending order is the work of
  // AddInteger, and neither this setter nor switching Sorted on moves anything.
  if (auto* value = As<TTypeElement>(itemAt(this, aIndex))) value->SetAsInteger(aValue);
}

void TIntegerListElement::AddInteger(int32_t aValue) {
  if (FSorted) {
    // Duplicates has an effect only while Sorted is on; an unsorted list takes repeated values
    // regardless.
    if (!FDuplicates && ValueExists(aValue)) return;
    for (int i = 0; i < Count(); ++i) {
      // Inserts before the first greater item, so an equal value goes after those already there:
      // adding 3 to 1, 3, 5 puts it at index 2. This relies on the list being in ascending order
      // already.
      if (integerOf(At(i)) > aValue) {
        InsertElement(i, TIntegerElement::CreateValue(aValue));
        return;
      }
    }
  }
  // Reached when the list is unsorted, is empty or holds no greater value; the end is then the
  // right place in each case.
  AddElement(TIntegerElement::CreateValue(aValue));
}

// A linear search that works for unsorted lists too. An item that is no typed value counts as 0.
bool TIntegerListElement::ValueExists(int32_t aValue) {
  for (int i = 0; i < Count(); ++i)
    if (integerOf(At(i)) == aValue) return true;
  return false;
}

void TIntegerListElement::SetValuesString(const std::string& aValue) {
  // Adds to the present items and goes through AddInteger, so the sorting rules hold: with Sorted
  // on, "3, x, 1" put into an empty list gives 1, 3, and x is skipped.
  forEachPart(aValue, U',', [this](int, const std::string& part) {
    int32_t n;
    if (TryStrToInt32Text(part, n)) AddInteger(n);
  });
}

// --- TStringListElement ----------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TStringListElement, TOwnerEntity, unitName) {
  using T = TStringListElement;
  // The write-only properties here act as commands: each assignment to NextValue, NextName or
  // NextNameIsValue asks for one more item, and assigning a file name to LoadFromFile or
  // SaveToFile runs that operation.
  b.String<nullptr, &T::SetNextValue>("NextValue").Stored(false);
  b.String<nullptr, &T::SetNextName>("NextName").Stored(false);
  b.String<nullptr, &T::SetNextNameIsValue>("NextNameIsValue").Stored(false);
  b.String<nullptr, &T::SetNextStringList>("NextStringList").Stored(false);
  b.String<&T::GetNamesString, &T::SetNamesString>("NamesString").Stored(false);
  b.String<&T::GetValuesString, &T::SetValuesString>("ValuesString").Stored(false);
  b.String<&T::GetNameIsValueString, &T::SetNameIsValueString>("NameIsValueString").Stored(false);
  b.String<nullptr, &T::LoadFromFile>("LoadFromFile").Stored(false);
  b.String<nullptr, &T::SaveToFile>("SaveToFile").Stored(false);
  b.FieldBoolean<&T::FSimple>("Simple");
  b.FieldChar<&T::FSeparator>("Separator", tkWChar);
}

TStringListElement*
TStringListElement::CreateFromStringList(const std::vector<std::string>& aStringList) {
  auto* list = new TStringListElement;
  list->AddStringList(aStringList);
  return list;
}

std::string TStringListElement::GetString(int aIndex) { return valueText(itemAt(this, aIndex)); }

void TStringListElement::SetString(int aIndex, const std::string& aValue) {
  if (auto* value = As<TTypeElement>(itemAt(this, aIndex))) value->SetAsString(aValue);
}

std::string TStringListElement::GetNameAtIndex(int aIndex) {
  return itemAt(this, aIndex)->GetName();
}

void TStringListElement::SetNameAtIndex(int aIndex, const std::string& aName) {
  itemAt(this, aIndex)->SetName(aName);
}

std::string TStringListElement::GetUpperNameAtIndex(int aIndex) {
  TElement* item = itemAt(this, aIndex);
  if (auto* value = As<TTypeElement>(item)) return value->GetUpperName();
  return AsciiUpperCase(item->GetName());
}

TElement* TStringListElement::GetStringElement(int aIndex) { return itemAt(this, aIndex); }

void TStringListElement::SetStringElement(int aIndex, TElement* aElement) {
  // The index is checked before the nil test, so a wrong index raises even when the new element is
  // nil.
  TElement* old = itemAt(this, aIndex);
  // Putting back the same element must stop here, since the steps below would release the very
  // item that stays in the list.
  if (!aElement || old == aElement) return;
  Put(aIndex, aElement);
  // The new item gets its owner before the old one is let go. The old item is destroyed when it
  // may be freed; otherwise it merely loses this list as owner and lives on with its others.
  aElement->AddOwner(this);
  if (old->IsPossibleToFree())
    DestroyElement(old);
  else
    old->RemoveOwner(this);
}

// An item of another kind is skipped even when its name matches. The result still belongs to the
// list, so callers must not delete it.
TStringElement* TStringListElement::GetStringElementByName(std::string_view aName) {
  for (int i = 0; i < Count(); ++i) {
    auto* item = As<TStringElement>(At(i));
    if (item && AsciiSameText(item->GetName(), aName)) return item;
  }
  return nullptr;
}

std::string TStringListElement::GetStringByName(std::string_view aName) {
  TStringElement* item = GetStringElementByName(aName);
  // A missing name and an empty value look the same here; use GetStringElementByName to tell them
  // apart.
  return item ? item->GetAsString() : std::string();
}

int64_t TStringListElement::GetIntegerByName(std::string_view aName) {
  TStringElement* item = GetStringElementByName(aName);
  bool ok;
  // The success flag is dropped, so a value such as "12abc" reads as 12.
  return item ? item->GetLongInt(ok) : 0;
}

bool TStringListElement::GetBooleanByName(std::string_view aName) {
  TStringElement* item = GetStringElementByName(aName);
  return item && item->GetAsBoolean();
}

double TStringListElement::GetDoubleByName(std::string_view aName) {
  TStringElement* item = GetStringElementByName(aName);
  bool ok;
  return item ? item->GetDouble(ok) : 0;
}

void TStringListElement::SetStringByName(std::string_view aName, const std::string& aValue) {
  TStringElement* item = GetStringElementByName(aName);
  // An unknown name is appended at the end with an empty value, which the next step fills. With
  // repeated names the first match alone is updated.
  if (!item) item = AddNameString(std::string(aName), {});
  item->SetAsString(aValue);
}

void TStringListElement::SetIntegerByName(std::string_view aName, int64_t aValue) {
  TStringElement* item = GetStringElementByName(aName);
  if (!item) item = AddNameString(std::string(aName), {});
  // The number is kept as decimal text in a string item, so GetIntegerByName parses it again at
  // each read.
  item->SetLongInt(aValue);
}

void TStringListElement::SetDoubleByName(std::string_view aName, double aValue) {
  TStringElement* item = GetStringElementByName(aName);
  if (!item) item = AddNameString(std::string(aName), {});
  item->SetDouble(aValue);
}

void TStringListElement::AddString(const std::string& aValue) {
  AddElement(TStringElement::CreateValue(aValue));
}

TStringElement* TStringListElement::AddNameString(const std::string& aName,
                                                  const std::string& aValue) {
  TStringElement* item = TStringElement::CreateAll(aName, aValue);
  AddElement(item);
  return item;
}

void TStringListElement::SetNextName(const std::string& aName) { AddNameString(aName, {}); }

void TStringListElement::AddNameIsValue(const std::string& aValue) {
  // A text without "=" is ignored. One with "=" always adds an item, even when its left part is
  // empty: "=x" adds an item with neither name nor value.
  if (hasEquals(aValue)) AddElement(TStringElement::CreateAllFromString(aValue));
}

void TStringListElement::AddStringList(const std::vector<std::string>& aStringList) {
  for (const std::string& line : aStringList) {
    // Empty lines are skipped. "a=1" becomes the name a with the value 1, but a line without "="
    // becomes a name with an empty value, unlike AddString, which stores its text as the value.
    if (line.empty()) continue;
    if (hasEquals(line))
      AddNameIsValue(line);
    else
      SetNextName(line);
  }
}

void TStringListElement::SetNextStringList(const std::string& aLines) {
  AddStringList(SplitTextLines(aLines));
}

std::vector<std::string> TStringListElement::CreateStringList() {
  std::vector<std::string> lines;
  lines.reserve(static_cast<size_t>(Count()));
  // Names are left out, so this does not undo AddStringList: the lines "a=1" and "color" come back
  // as "1" and an empty line.
  for (int i = 0; i < Count(); ++i) lines.push_back(valueText(At(i)));
  return lines;
}

// Turns values of the form "a=1", as AddString stores them, into named items in place. Both parts
// are always written, so "a=" gives the name a and an empty value; values without "=" stay
// untouched.
void TStringListElement::ParamToNames() {
  for (int i = 0; i < Count(); ++i) {
    auto* item = As<TStringElement>(At(i));
    if (!item) continue;
    std::string value = item->GetAsString();
    if (!hasEquals(value)) continue;
    std::string name, rest;
    SplitNameValue(value, name, rest);
    item->SetName(name);
    item->SetAsString(rest);
  }
}

char32_t TStringListElement::separator() {
  // The default is written back to the field, so even reading one of the joined texts can change
  // the published Separator from #0 to a comma.
  if (FSeparator == 0) FSeparator = u',';
  return FSeparator;
}

std::string TStringListElement::GetNamesString() {
  char32_t sep = separator();
  std::string text;
  for (int i = 0; i < Count(); ++i) {
    // Items without a name still take their place, as in "a,,c". Names are not quoted, so one that
    // contains the separator will be split when the text is read back.
    if (i > 0) appendChar(text, sep);
    text += At(i)->GetName();
  }
  return text;
}

void TStringListElement::SetNamesString(const std::string& aValue) {
  // Appends one item for each part without clearing the list; empty parts become items with an
  // empty name.
  forEachPart(aValue, separator(), [this](int, const std::string& part) { SetNextName(part); });
}

std::string TStringListElement::GetValuesString() {
  char32_t sep = separator();
  std::string text;
  for (int i = 0; i < Count(); ++i) {
    if (i > 0) appendChar(text, sep);
    text += valueText(At(i));
  }
  return text;
}

void TStringListElement::SetValuesString(const std::string& aValue) {
  // Parts overwrite the items by position and keep their names; the surplus is appended. With two
  // items "x,y,z" sets both and adds z, "x" alone leaves the second as it was, and an empty part
  // empties its item.
  forEachPart(aValue, separator(), [this](int i, const std::string& part) {
    if (i < Count())
      SetString(i, part);
    else
      AddString(part);
  });
}

std::string TStringListElement::GetNameIsValueString() {
  char32_t sep = separator();
  std::string text;
  for (int i = 0; i < Count(); ++i) {
    if (i > 0) appendChar(text, sep);
    text += At(i)->GetName() + "=" + valueText(At(i));
  }
  return text;
}

void TStringListElement::SetNameIsValueString(const std::string& aValue) {
  // Parts without "=" are dropped by AddNameIsValue: "a=1,b,c=3" adds a and c.
  forEachPart(aValue, separator(), [this](int, const std::string& part) { AddNameIsValue(part); });
}

void TStringListElement::LoadFromFile(const std::string& aFileName) {
  std::string bytes;
  if (!ReadWholeFile(ResolvePath(aFileName), bytes)) return;
  // The bytes are decoded before they are split, since the encoding decides which bytes are line
  // ends. The lines then follow the rules of AddStringList, so blank ones add nothing.
  AddStringList(SplitTextLines(DecodeTextFileBytes(bytes)));
}

void TStringListElement::SaveToFile(const std::string& aFileName) {
  // The whole text is put together in memory before the file is touched. With Simple on, the
  // values are not written and a later load gives items with names alone.
  std::string text;
  for (int i = 0; i < Count(); ++i) {
    TElement* item = At(i);
    text += item->GetName();
    if (!FSimple) text += "=" + valueText(item);
    text += "\r\n";
  }
  WriteWholeFile(ResolvePath(aFileName), EncodeAnsiText(text));
}

std::string TStringListElement::GetPropertyStringByName(std::string_view AName) {
  std::string text = TOwnerEntity::GetPropertyStringByName(AName);
  // A published property is asked first, and the item of that name answers when the result is
  // empty, so an item can stand in for a published property whose text is empty.
  return text.empty() ? GetStringByName(AName) : text;
}

void TStringListElement::SetPropertyStringByName(std::string_view AName,
                                                 const std::string& aValue) {
  // Writing decides by whether the property is published and not by its text: a published name
  // never creates an item, and any other name updates or appends one.
  int index = GetPropIndexByName(this, AName);
  if (index >= 0)
    SetPropStringByIndex(this, index, aValue);
  else
    SetStringByName(AName, aValue);
}

// --- TPropertyList ---------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TPropertyList, TStringListElement, unitName) {
  using T = TPropertyList;
  // The cast picks this class's overload, because the using declaration in the class brings in the
  // inherited SetElement as well.
  b.Object<TElement, nullptr, static_cast<void (T::*)(TElement*)>(&T::SetElement)>("Element");
  b.String<&T::GetCatenation, nullptr>("Catenation");
  b.FieldString<&T::FDelimiter>("Delimiter");
}

std::string TPropertyList::ItemText(TElement* element, std::string name) {
  // Decided before the erase below, which removes the very character that is tested.
  const bool negate = !name.empty() && name[0] == '-';
  if (negate) name.erase(0, 1);
  std::string text = element->GetPropertyStringByName(name);
  if (negate) {
    // The sign is turned in the text, not by arithmetic: for "-Width" the text "12" gives "-12",
    // "-12" gives "12" and "0" gives "-0". Nothing checks that the text is a number.
    if (!text.empty() && text[0] == '-')
      text.erase(0, 1);
    else
      text.insert(0, "-");
  }
  return text;
}

void TPropertyList::SetElement(TElement* aElement) {
  if (!aElement) return;
  // The values are copies taken now; later changes in the element do not show until Element is set
  // again. The item names are kept, so the same list can be filled from one element after another.
  for (int i = 0; i < Count(); ++i) SetString(i, ItemText(aElement, GetNameAtIndex(i)));
}

std::string TPropertyList::GetCatenation() {
  std::string text;
  for (int i = 0; i < Count(); ++i) {
    // The delimiter is a text of any length, separate from the one-character Separator; while it
    // is empty the values run together, so "12" and "34" give "1234".
    if (i > 0) text += FDelimiter;
    text += valueText(At(i));
  }
  return text;
}

// --- registration ----------------------------------------------------------------------

void RegisterTypedValueClasses() {
  static bool done = false;
  if (done) return;
  // Set before the loop, so a nested or repeated call returns at once and no class is registered
  // twice.
  done = true;
  // A class added to this unit needs its own entry in this list to be registered.
  for (const TClass* cls : {&TTypeElement::StaticClass(), &TBooleanElement::StaticClass(),
                            &TCharElement::StaticClass(), &TByteElement::StaticClass(),
                            &TFloatElement::StaticClass(), &TIntegerListElement::StaticClass(),
                            &TStringElement::StaticClass(), &TIntegerElement::StaticClass(),
                            &TPointerElement::StaticClass(), &TStringListElement::StaticClass(),
                            &TPathElement::StaticClass(), &TPropertyList::StaticClass()})
    RegisterElementClass(cls);
}

} // namespace kuv
