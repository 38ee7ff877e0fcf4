// Published properties read and written as text, by name or by number.
#include "model/property_access.h"

#include "model/object.h"
#include "model/string_utils.h"
#include "platform/locale_text.h"
#include "platform/number_text.h"
#include "platform/ui_service.h"
#include "platform/utf8.h"

namespace kuv {

namespace {

// Finds a property's TPropInfo in the object's class, by number or by name, and converts its value
// to or from text according to its Kind. The by-name and by-index calls do the lookup and hand the
// result, possibly null, to the ByInfo calls, which check object, info and accessor. From there
// readValue or writeValue picks the conversion and calls the accessor inside a try block, so an
// exception ends as an error text, a false answer or a message. The object calls skip the text and
// use GetObj and SetObj directly. Nothing is kept between calls.
const TPropInfo* propAt(const TObject* object, int index) {
  if (!object) return nullptr;
  const TClass* cls = object->ClassType();
  if (index < 0 || index >= cls->PropCount()) return nullptr;
  return &cls->Prop(index);
}

const TPropInfo* propNamed(const TObject* object, std::string_view name) {
  if (!object || name.empty()) return nullptr;
  const TClass* cls = object->ClassType();
  int index = cls->PropIndex(name);
  return index < 0 ? nullptr : &cls->Prop(index);
}

// A lone surrogate such as 0xD800 has no valid UTF-8 form, so it is replaced before encoding; a
// tkWChar value can hold one.
std::string charText(uint32_t code) {
  std::string text;
  Utf8Append(text, code >= 0xD800 && code <= 0xDFFF ? kReplacementCharacter : char32_t(code));
  return text;
}

// The first UTF-16 code unit of the text (a high surrogate for characters
// beyond the basic plane).
uint32_t firstUtf16Unit(std::string_view text) {
  char32_t cp = Utf8DecodeAt(text, 0);
  // For U+1F600, 0xF600 >> 10 is 0x3D, which gives 0xD83D; the low half of the pair is dropped, as
  // the property holds a single unit.
  return cp > 0xFFFF ? 0xD800 + ((cp - 0x10000) >> 10) : cp;
}

// Kinds whose failed read is shown as "Err Ord Value"; tkInt64 is not among them and gets "Err
// Value".
bool isOrdinalKind(TTypeKind kind) {
  return kind == tkInteger || kind == tkChar || kind == tkEnumeration || kind == tkSet ||
         kind == tkWChar;
}

// Wraps the number to the declared storage size instead of refusing it: 300 becomes 44 as otUByte,
// and 200 becomes -56 as otSByte.
int64_t reduceToWidth(int64_t v, TOrdType type) {
  switch (type) {
  case TOrdType::otSByte:
    return static_cast<int8_t>(v);
  case TOrdType::otUByte:
    return static_cast<uint8_t>(v);
  case TOrdType::otSWord:
    return static_cast<int16_t>(v);
  case TOrdType::otUWord:
    return static_cast<uint16_t>(v);
  case TOrdType::otSLong:
    return static_cast<int32_t>(v);
  case TOrdType::otULong:
    return static_cast<uint32_t>(v);
  }
  return v;
}

std::string readValue(const TObject* object, const TPropInfo& p) {
  switch (p.Kind) {
  case tkInteger:
    // The signed cast makes an otULong value of 4294967295 read as "-1"; writing "-1" back gives
    // 4294967295 again through reduceToWidth.
    return std::to_string(static_cast<int32_t>(p.GetOrd(object)));
  case tkChar:
    return charText(static_cast<uint32_t>(p.GetOrd(object) & 0xFF));
  case tkWChar:
    return charText(static_cast<uint32_t>(p.GetOrd(object) & 0xFFFF));
  case tkEnumeration: {
    int64_t ord = p.GetOrd(object);
    // An ordinal without a name is given as its number, which writeValue accepts too, so the text
    // can still be written back.
    if (p.EnumNames && ord >= 0 && ord < static_cast<int64_t>(p.EnumNames->size()))
      return (*p.EnumNames)[static_cast<size_t>(ord)];
    return std::to_string(ord);
  }
  case tkSet:
    return std::to_string(static_cast<uint32_t>(p.GetOrd(object)));
  case tkFloat:
    return FloatToStrGeneral(p.GetFloat(object));
  case tkString:
  case tkUString:
    return p.GetStr(object);
  case tkClass:
    return ObjectToText(p.GetObj(object));
  case tkMethod:
    return MethodToText(p.GetMeth(object));
  case tkInt64:
    return std::to_string(p.GetOrd(object));
  default:
    return {};
  }
}

// Writes the text into the property; false when the text cannot be taken
// (a set written with a text that is not a number).
bool writeValue(TObject* object, const TPropInfo& p, const std::string& text) {
  int64_t number = 0;
  switch (p.Kind) {
  case tkInteger:
    // Text that is no number writes 0 here and for tkInt64, whereas a set refuses it.
    if (!TryStrToInt64Text(text, number)) number = 0;
    if (p.SetOrd) p.SetOrd(object, reduceToWidth(number, p.OrdType));
    return true;
  case tkChar:
  case tkWChar: {
    uint32_t unit = text.empty() ? 0 : firstUtf16Unit(text);
    if (p.SetOrd) p.SetOrd(object, p.Kind == tkChar ? (unit & 0xFF) : unit);
    return true;
  }
  case tkEnumeration: {
    // A number is tried first and goes to the setter without a check against EnumNames; only other
    // text is looked up as a name.
    if (!TryStrToInt64Text(text, number)) {
      // A name that no member has leaves the property as it is.
      if (!p.EnumNames) return true;
      number = -1;
      // The loop runs on after a match, so with equal names the last one counts; -1 stays when
      // none matches.
      for (size_t i = 0; i < p.EnumNames->size(); ++i)
        if (AsciiSameText((*p.EnumNames)[i], text)) number = static_cast<int64_t>(i);
      if (number < 0) return true;
    }
    if (p.SetOrd) p.SetOrd(object, number);
    return true;
  }
  case tkSet:
    if (!TryStrToInt64Text(text, number)) return false;
    if (p.SetOrd) p.SetOrd(object, static_cast<uint32_t>(number));
    return true;
  case tkFloat:
    if (p.SetFloat) p.SetFloat(object, text.empty() ? 0.0 : StrToFloatAnySep(text));
    return true;
  case tkString:
  case tkLString:
  case tkUString:
    if (p.SetStr) p.SetStr(object, text);
    return true;
  case tkClass: {
    // Text that yields no object, or one of the wrong class, still calls the setter, with nil.
    // SetPropObjectByName refuses a wrong class instead.
    TObject* value = TextToObject(text);
    if (value && p.PropClass && !value->InheritsFrom(p.PropClass)) value = nullptr;
    if (p.SetObj) p.SetObj(object, value);
    return true;
  }
  case tkMethod:
    if (p.SetMeth) p.SetMeth(object, TextToMethod(text, p.EventType));
    return true;
  case tkInt64:
    if (!TryStrToInt64Text(text, number)) number = 0;
    if (p.SetOrd) p.SetOrd(object, number);
    return true;
  default:
    return true;
  }
}

} // namespace

int GetPropCount(const TObject* object) { return object ? object->ClassType()->PropCount() : 0; }

std::string GetPropNameByIndex(const TObject* object, int index) {
  const TPropInfo* p = propAt(object, index);
  return p ? p->Name : std::string();
}

int GetPropIndexByName(const TObject* object, std::string_view name) {
  return object ? object->ClassType()->PropIndex(name) : -1;
}

std::string GetPropStringByInfo(const TObject* object, const TPropInfo* info) {
  if (!object || !info || !info->HasGetter()) return {};
  try {
    return readValue(object, *info);
  } catch (...) {
    if (isOrdinalKind(info->Kind)) return "Err Ord Value";
    if (info->Kind == tkClass || info->Kind == tkMethod) return {};
    return "Err Value";
  }
}

bool TrySetPropStringByInfo(TObject* object, const TPropInfo* info, const std::string& text) {
  if (!object || !info || !info->HasSetter()) return false;
  try {
    return writeValue(object, *info, text);
  } catch (...) {
    return false;
  }
}

// A missing setter is passed over in silence; the message appears only when writeValue answers
// false or throws.
void SetPropStringByInfo(TObject* object, const TPropInfo* info, const std::string& text) {
  if (!object || !info || !info->HasSetter()) return;
  bool ok;
  try {
    ok = writeValue(object, *info, text);
  } catch (...) {
    ok = false;
  }
  if (!ok) UI().ShowMessage("Error filling property " + info->Name + " by string " + text);
}

std::string GetPropStringByIndex(const TObject* object, int index) {
  return GetPropStringByInfo(object, propAt(object, index));
}

std::string GetPropStringByName(const TObject* object, std::string_view name) {
  return GetPropStringByInfo(object, propNamed(object, name));
}

void SetPropStringByIndex(TObject* object, int index, const std::string& text) {
  SetPropStringByInfo(object, propAt(object, index), text);
}

bool SetPropStringByName(TObject* object, std::string_view name, const std::string& text) {
  const TPropInfo* p = propNamed(object, name);
  if (!p) return false;
  SetPropStringByInfo(object, p, text);
  return true;
}

// Nil can mean an empty reference, an unknown name, another kind or a getter that threw; callers
// cannot tell these apart.
TObject* GetPropObjectByName(const TObject* object, std::string_view name) {
  const TPropInfo* p = propNamed(object, name);
  if (!p || p->Kind != tkClass || !p->GetObj) return nullptr;
  try {
    return p->GetObj(object);
  } catch (...) {
    return nullptr;
  }
}

bool SetPropObjectByName(TObject* object, std::string_view name, TObject* value) {
  const TPropInfo* p = propNamed(object, name);
  if (!p || p->Kind != tkClass || !p->SetObj) return false;
  if (value && p->PropClass && !value->InheritsFrom(p->PropClass)) return false;
  p->SetObj(object, value);
  return true;
}

} // namespace kuv
