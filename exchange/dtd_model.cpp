// Document models: declarations, attribute types, restrictions and the DTD text parser.
#include "exchange/dtd_model.h"

#include "model/class_registry.h"
#include "model/loading_scope.h"
#include "model/messages.h"
#include "model/sorted_entities.h"
#include "model/string_utils.h"
#include "model/technologies.h"
#include "model/typed_values.h"
#include "model/worlds.h"
#include "platform/code_pages.h"
#include "platform/file_io.h"
#include "platform/locale_text.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/ui_service.h"
#include "platform/utf8.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <unordered_set>

namespace kuv {

namespace {

const std::string kEmptyValue = "___";

// The key of a name in the indexes: its ASCII letters upper-cased.
std::string nameKey(std::string_view name) { return AsciiUpperCase(name); }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

} // namespace

// --- Txs_Restriction ----------------------------------------------------------------

struct Txs_Restriction::TCompiled {
  std::string Source;
  pcre2_code* Code = nullptr;
  pcre2_match_data* Data = nullptr;
  pcre2_match_context* Context = nullptr;
  ~TCompiled() {
    pcre2_match_context_free(Context);
    pcre2_match_data_free(Data);
    pcre2_code_free(Code);
  }
};

KUV_IMPLEMENT_CLASS(Txs_Restriction, TOwnerEntity, "e_XML") {
  using T = Txs_Restriction;
  b.String<&T::Getbase, &T::Setbase>("base");
  b.String<&T::GetPattern, &T::SetPattern>("Pattern");
  b.Boolean<&T::GetUsePattern, &T::SetUsePattern>("UsePattern");
  b.String<&T::GetminInclusive, &T::SetminInclusive>("minInclusive");
  b.Boolean<&T::GetUseminInclusive, &T::SetUseminInclusive>("UseminInclusive");
  b.String<&T::GetmaxInclusive, &T::SetmaxInclusive>("maxInclusive");
  b.Boolean<&T::GetUsemaxInclusive, &T::SetUsemaxInclusive>("UsemaxInclusive");
  b.Integer<&T::Get_Length, &T::Set_Length>("_Length");
  b.Boolean<&T::GetUse_Length, &T::SetUse_Length>("Use_Length");
  b.Integer<&T::GetminLength, &T::SetminLength>("minLength");
  b.Boolean<&T::GetuseminLength, &T::SetuseminLength>("useminLength");
  b.Integer<&T::GetmaxLength, &T::SetmaxLength>("maxLength");
  b.Boolean<&T::GetusemaxLength, &T::SetusemaxLength>("usemaxLength");
  b.Object<TSortedEntity, &T::GetEnumeration, &T::SetEnumeration>("Enumeration");
  b.Boolean<&T::GetuseEnumeration, &T::SetuseEnumeration>("useEnumeration");
}

Txs_Restriction::Txs_Restriction() = default;
Txs_Restriction::~Txs_Restriction() = default;

void Txs_Restriction::SetPattern(const std::string& v) {
  std::string pattern;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v.compare(i, 2, "()") == 0) {
      pattern += "(" + kEmptyValue + ")";
      ++i;
    } else {
      pattern += v[i];
    }
  }
  FPattern = pattern;
  FCompiled.reset();
}

void Txs_Restriction::SetEnumeration(TSortedEntity* v) { ExchangeFieldElement(FEnumeration, v); }

TStringElement* Txs_Restriction::AddEnumeration(const std::string& aValue) {
  if (!FEnumeration.Get()) SetEnumeration(new TSortedEntity);
  auto* item = new TStringElement;
  item->SetName(aValue.empty() ? kEmptyValue : aValue);
  FEnumeration->AddElement(item);
  FuseEnumeration = true;
  return item;
}

bool Txs_Restriction::patternMatches(const std::string& value) {
  if (!FCompiled || FCompiled->Source != FPattern) {
    FCompiled = std::make_unique<TCompiled>();
    FCompiled->Source = FPattern;
    int error = 0;
    PCRE2_SIZE offset = 0;
    // The whole value must match: anchored at both ends, whatever the pattern holds.
    FCompiled->Code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(FPattern.data()), FPattern.size(),
                      PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_ANCHORED | PCRE2_ENDANCHORED,
                      &error, &offset, nullptr);
    if (FCompiled->Code) {
      FCompiled->Data = pcre2_match_data_create_from_pattern(FCompiled->Code, nullptr);
      FCompiled->Context = pcre2_match_context_create(nullptr);
      if (!FCompiled->Data || !FCompiled->Context) throw std::bad_alloc();
      pcre2_set_match_limit(FCompiled->Context, 1000000);
      pcre2_set_depth_limit(FCompiled->Context, 10000);
    }
  }
  if (!FCompiled->Code) return false;
  int rc = pcre2_match(FCompiled->Code, reinterpret_cast<PCRE2_SPTR>(value.data()), value.size(), 0,
                       0, FCompiled->Data, FCompiled->Context);
  return rc >= 0;
}

bool Txs_Restriction::Check(const std::string& aValue, std::string& ErrStr) {
  bool result = true;
  ErrStr.clear();
  const auto length = static_cast<int64_t>(Utf8Length(aValue));
  if (FUse_Length && length != F_Length) {
    ErrStr += " Length=" + std::to_string(F_Length);
    result = false;
  }
  if (FuseminLength && length < FminLength) {
    ErrStr += " minLength=" + std::to_string(FminLength);
    result = false;
  }
  if (FusemaxLength && length > FmaxLength) {
    ErrStr += " maxLength=" + std::to_string(FmaxLength);
    result = false;
  }
  if (FUseminInclusive && StrToFloatAnySep(aValue) < StrToFloatAnySep(FminInclusive)) {
    ErrStr += " minInclusive=" + FminInclusive;
    result = false;
  }
  if (FUsemaxInclusive && StrToFloatAnySep(aValue) > StrToFloatAnySep(FmaxInclusive)) {
    ErrStr += " maxInclusive=" + FmaxInclusive;
    result = false;
  }
  const std::string& tested = aValue.empty() ? kEmptyValue : aValue;
  if (FuseEnumeration && FEnumeration.Get()) {
    bool found = false;
    TSortedEntity* list = FEnumeration.Get();
    for (int i = 0; i < list->Count() && !found; ++i)
      found = LocaleSameText(list->At(i)->GetName(), tested);
    if (!found) {
      ErrStr += " Enumeration! ";
      result = false;
    }
  }
  if (FUsePattern && !patternMatches(tested)) {
    ErrStr += " Pattern" + FPattern;
    result = false;
  }
  return result;
}

// --- Txs_Attribute ------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(Txs_Attribute, TOwnerEntity, "e_XML") {
  using T = Txs_Attribute;
  b.String<&T::GetValue, &T::SetValue>("Value");
  b.Object<Txs_Restriction, &T::GetRestriction, &T::SetRestriction>("Restriction");
  b.Boolean<&T::GetIsRestriction, nullptr>("IsRestriction");
  b.Object<Txs_Attribute, &T::Getxs_AType, &T::Setxs_ATypeElement>("xs_AType");
  b.String<&T::GetComment, &T::SetComment>("Comment");
}

bool Txs_Attribute::acceptsType(Txs_AttributeType* aType) {
  if (!aType) return true;
  // Walks every type reachable from aType; meeting this attribute would make a loop.
  std::vector<Txs_Attribute*> stack{aType};
  std::unordered_set<Txs_Attribute*> seen;
  while (!stack.empty()) {
    Txs_Attribute* a = stack.back();
    stack.pop_back();
    if (a == this) return false;
    if (!seen.insert(a).second) continue;
    if (auto* u = As<Txs_Union>(a)) {
      for (int i = 0; i < u->Count(); ++i)
        if (auto* m = As<Txs_AttributeType>(u->At(i))) stack.push_back(m);
    } else if (Txs_AttributeType* t = a->Getxs_AType()) {
      stack.push_back(t);
    }
  }
  return true;
}

void Txs_Attribute::Setxs_ATypeElement(Txs_Attribute* aType) {
  Setxs_AType(As<Txs_AttributeType>(aType));
}

void Txs_Attribute::Setxs_AType(Txs_AttributeType* aType) {
  if (aType && !acceptsType(aType)) return;
  ExchangeFieldElement(FAType, aType);
}

bool Txs_Attribute::isRestrictionAt(int depth) {
  if (FRestriction.Get()) return true;
  if (depth >= MaxTypeDepth) return false;
  Txs_AttributeType* t = FAType.Get();
  return t && t->isRestrictionAt(depth + 1);
}

Txs_Restriction* Txs_Attribute::restrictionAt(int depth) {
  if (Txs_Restriction* own = FRestriction.Get()) return own;
  if (depth < MaxTypeDepth)
    if (Txs_AttributeType* t = FAType.Get())
      if (t->isRestrictionAt(depth + 1)) return t->restrictionAt(depth + 1);
  return nullptr;
}

bool Txs_Attribute::GetIsRestriction() { return isRestrictionAt(0); }

Txs_Restriction* Txs_Attribute::GetRestriction() {
  if (Txs_Restriction* r = restrictionAt(0)) return r;
  auto* made = new Txs_Restriction;
  SetRestriction(made);
  if (made->NoOwners()) { // a union without members has nowhere to keep it
    DestroyElement(made);
    return nullptr;
  }
  return made;
}

void Txs_Attribute::SetRestriction(Txs_Restriction* aRestriction) {
  ExchangeFieldElement(FRestriction, aRestriction);
}

bool Txs_Attribute::checkAt(const std::string& aValue, std::string& ErrStr, int depth) {
  if (depth >= MaxTypeDepth) {
    ErrStr = " Type nesting too deep";
    return false;
  }
  if (Txs_AttributeType* t = FAType.Get()) return t->checkAt(aValue, ErrStr, depth + 1);
  if (isRestrictionAt(depth)) return restrictionAt(depth)->Check(aValue, ErrStr);
  return true;
}

bool Txs_Attribute::CheckRestriction(const std::string& aValue, std::string& ErrStr) {
  return checkAt(aValue, ErrStr, 0);
}

KUV_IMPLEMENT_CLASS(Txs_AttributeType, Txs_Attribute, "e_XML") {}

// --- Txs_Union ----------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(Txs_Union, Txs_AttributeType, "e_XML") {}

Txs_AttributeType* Txs_Union::Getxs_ATypes(int aIndex) {
  if (aIndex < 0 || aIndex >= Count()) return nullptr;
  return As<Txs_AttributeType>(At(aIndex));
}

void Txs_Union::Setxs_AType(Txs_AttributeType* aType) {
  if (!aType || !acceptsType(aType)) return;
  AddElement(aType);
  FLast = aType;
}

bool Txs_Union::isRestrictionAt(int depth) {
  if (depth >= MaxTypeDepth) return false;
  for (int i = 0; i < Count(); ++i)
    if (auto* m = As<Txs_AttributeType>(At(i)))
      if (m->isRestrictionAt(depth + 1)) return true;
  return false;
}

Txs_Restriction* Txs_Union::restrictionAt(int depth) {
  Txs_AttributeType* last = FLast.Get();
  if (!last || depth >= MaxTypeDepth) return nullptr;
  // The last member's restriction, made for it when it has none yet.
  if (Txs_Restriction* r = last->restrictionAt(depth + 1)) return r;
  auto* made = new Txs_Restriction;
  last->SetRestriction(made);
  return made;
}

void Txs_Union::SetRestriction(Txs_Restriction* aRestriction) {
  if (Txs_AttributeType* last = FLast.Get()) last->SetRestriction(aRestriction);
}

bool Txs_Union::checkAt(const std::string& aValue, std::string& ErrStr, int depth) {
  if (depth >= MaxTypeDepth) {
    ErrStr = " Type nesting too deep";
    return false;
  }
  std::string joined;
  bool first = true;
  for (int i = 0; i < Count(); ++i) {
    auto* m = As<Txs_AttributeType>(At(i));
    if (!m) continue;
    std::string text;
    if (m->checkAt(aValue, text, depth + 1)) return true;
    if (!first) joined += " or";
    joined += text;
    first = false;
  }
  ErrStr = joined;
  return false;
}

// --- Txs_Attributes, Txs_SimpleTypes ------------------------------------------------

KUV_IMPLEMENT_CLASS(Txs_Attributes, TOwnerEntity, "e_XML") {}

Txs_Attribute* Txs_Attributes::AddAttribute(const std::string& aName, const std::string& aValue) {
  auto* a = new Txs_Attribute;
  a->SetName(aName);
  a->SetValue(aValue);
  AddElement(a);
  return a;
}

Txs_Attribute* Txs_Attributes::GetAttribute(int aindex) {
  if (aindex < 0 || aindex >= Count()) return nullptr;
  return As<Txs_Attribute>(At(aindex));
}

Txs_Attribute* Txs_Attributes::GetAttributeByName(const std::string& aValue) {
  for (int i = 0; i < Count(); ++i)
    if (auto* a = As<Txs_Attribute>(At(i)))
      if (AsciiSameText(a->GetName(), aValue)) return a;
  return nullptr;
}

void Txs_Attributes::SetAttributeByName(const std::string& aName, const std::string& aValue) {
  if (Txs_Attribute* a = GetAttributeByName(aName)) a->SetValue(aValue);
}

KUV_IMPLEMENT_CLASS(Txs_SimpleTypes, TOwnerEntity, "e_XML") {}

Txs_AttributeType* Txs_SimpleTypes::FindType(const std::string& aName) {
  auto it = FIndex.find(nameKey(aName));
  if (it == FIndex.end()) return nullptr;
  Txs_AttributeType* t = it->second.Get();
  if (t && AsciiSameText(t->GetName(), aName)) return t;
  FIndex.erase(it); // freed or renamed since
  return nullptr;
}

Txs_AttributeType* Txs_SimpleTypes::AddType(const std::string& aName) {
  if (Txs_AttributeType* t = FindType(aName)) return t;
  auto* t = new Txs_AttributeType;
  t->SetName(aName);
  AddElement(t);
  FIndex[nameKey(aName)] = t;
  return t;
}

// --- TDTDElements -------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDTDElements, TOwnerEntity, "e_XML") {}

std::string TDTDElements::GetName() const { return Count() == 0 ? "EMPTY" : "ELEMENTS"; }

namespace {
std::string declarationKey(std::string_view name, bool type) {
  return (type ? "T:" : "E:") + nameKey(name);
}
} // namespace

void TDTDElements::AddElement(TElement* element) {
  auto* d = As<TDTDModelElement>(element);
  if (d && FindDeclarationOf(d->GetName(), d->ClassType()) == d) return; // listed already
  TOwnerEntity::AddElement(element);
  if (d) FIndex[declarationKey(d->GetName(), d->Is<Txs_Type>())] = d;
}

TDTDModelElement* TDTDElements::FindDeclarationOf(const std::string& aName, const TClass* cls) {
  auto it = FIndex.find(declarationKey(aName, cls->InheritsFrom(&Txs_Type::StaticClass())));
  if (it == FIndex.end()) return nullptr;
  TDTDModelElement* d = it->second.Get();
  if (d && AsciiSameText(d->GetName(), aName)) return d;
  FIndex.erase(it); // freed or renamed since
  return nullptr;
}

void TDTDElements::ReleaseAll() {
  while (Count() > 0) RemoveElementIndex(Count() - 1);
  FIndex.clear();
}

TDTDModelElement* TDTDElements::FindDeclaration(const std::string& aName) {
  if (TDTDModelElement* d = FindDeclarationOf(aName, &TDTDModelElement::StaticClass())) return d;
  return FindDeclarationOf(aName, &Txs_Type::StaticClass());
}

// --- TDTDModelElement ---------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDTDModelElement, TOwnerEntity, "e_XML") {
  using T = TDTDModelElement;
  b.Boolean<&T::GetEmpty, nullptr>("Empty");
  b.Boolean<&T::GetNoAttributes, nullptr>("NoAttributes");
  b.Object<TDTDElements, &T::GetDTDElements, &T::SetDTDElements>("DTDElements");
  b.Object<Txs_Attributes, &T::GetAttributes, &T::SetAttributes>("Attributes");
  b.Object<TDTDModelElement, &T::Getxs_Type, &T::Setxs_TypeElement>("xs_Type");
}

Txs_Type* TDTDModelElement::Getxs_Type() const { return static_cast<Txs_Type*>(FType.Get()); }

void TDTDModelElement::Setxs_TypeElement(TDTDModelElement* value) {
  Setxs_Type(As<Txs_Type>(value));
}

void TDTDModelElement::Setxs_Type(Txs_Type* value) {
  if (value == this) return;
  TDTDModelElement* present = FType.Get();
  if (present == value) return;
  if (present) RemoveElement(present); // the model's list owns it
  FType = value;
  if (value && IndexOf(value) < 0) AddElement(value);
}

bool TDTDModelElement::GetEmpty() {
  if (Txs_Type* t = Getxs_Type()) return t->GetEmpty();
  return !FDTDElements.Get() || FDTDElements->Count() == 0;
}

bool TDTDModelElement::GetNoAttributes() {
  if (Txs_Type* t = Getxs_Type()) return t->GetNoAttributes();
  return !FAttributes.Get() || FAttributes->Count() == 0;
}

TDTDElements* TDTDModelElement::GetDTDElements() {
  if (!FDTDElements.Get()) SetDTDElements(new TDTDElements);
  return FDTDElements.Get();
}

void TDTDModelElement::SetDTDElements(TDTDElements* value) {
  if (TDTDElements* present = FDTDElements.Get(); present && present != value) {
    // Its members belong to the model's list: let go of them, then of the list.
    present->ReleaseAll();
  }
  ExchangeFieldElement(FDTDElements, value);
}

Txs_Attributes* TDTDModelElement::GetAttributes() {
  if (Txs_Type* t = Getxs_Type()) return t->GetAttributes();
  if (!FAttributes.Get()) {
    auto* list = new Txs_Attributes;
    list->SetName("ATTLIST");
    SetAttributes(list);
  }
  return FAttributes.Get();
}

void TDTDModelElement::SetAttributes(Txs_Attributes* value) {
  ExchangeFieldElement(FAttributes, value);
}

TDTDModelElement* TDTDModelElement::FindDTDElement(const std::string& aName) {
  if (Txs_Type* t = Getxs_Type()) return t->FindDTDElement(aName);
  if (GetEmpty()) return nullptr;
  return FDTDElements->FindDeclaration(aName);
}

void TDTDModelElement::ClearAttributes() {
  if (GetNoAttributes()) return;
  Txs_Attributes* list = GetAttributes();
  for (int i = 0; i < list->Count(); ++i)
    if (auto* a = As<Txs_Attribute>(list->At(i))) a->SetValue("");
}

void TDTDModelElement::ReleaseReferences() {
  if (TDTDElements* list = FDTDElements.Get()) list->ReleaseAll();
  if (TDTDModelElement* t = FType.Get()) RemoveElement(t);
  FType = nullptr;
}

KUV_IMPLEMENT_CLASS(Txs_Type, TDTDModelElement, "e_XML") {}

// --- TDTDModel ----------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDTDModel, TOwnerEntity, "e_XML") {
  using T = TDTDModel;
  b.Object<TDTDModelElement, &T::GetRootElement, &T::SetRootElement>("RootElement");
  b.Object<TDTDElements, &T::GetDTDElements, &T::SetDTDElements>("DTDElements");
  b.String<&T::GetTemplateDTDFileName, &T::SetTemplateDTDFileName>("TemplateDTDFileName");
  b.String<&T::GetDTDFileName, &T::SetDTDFileName>("DTDFileName");
  b.Integer<&T::GetError, &T::SetError>("Error");
  b.Object<Txs_SimpleTypes, &T::Getxs_SimpleTypes, &T::Setxs_SimpleTypes>("xs_SimpleTypes");
}

TDTDModel::~TDTDModel() { freeDeclarations(); }

void TDTDModel::freeDeclarations() {
  TDTDElements* list = FDTDElements.Get();
  if (!list) return;
  for (int i = 0; i < list->Count(); ++i)
    if (auto* d = As<TDTDModelElement>(list->At(i))) d->ReleaseReferences();
  FreeElement(list);
  FDTDElements = nullptr;
}

TDTDElements* TDTDModel::GetDTDElements() {
  if (!FDTDElements.Get()) {
    auto* list = new TDTDElements;
    AddElement(list);
    FDTDElements = list;
  }
  return FDTDElements.Get();
}

Txs_SimpleTypes* TDTDModel::Getxs_SimpleTypes() {
  if (!FSimpleTypes.Get()) {
    auto* types = new Txs_SimpleTypes;
    types->SetName("SimpleTypes");
    Setxs_SimpleTypes(types);
  }
  return FSimpleTypes.Get();
}

void TDTDModel::Setxs_SimpleTypes(Txs_SimpleTypes* v) { ExchangeFieldElement(FSimpleTypes, v); }

void TDTDModel::SetTemplateDTDFileName(const std::string& aFileName) {
  FTemplateDTDFileName = ExpandProgramPath(aFileName);
  if (IsLoadUnderWay()) return; // a stored model only keeps the name
  FDTD.clear();
  std::string bytes;
  if (!ReadWholeFile(ResolvePath(FTemplateDTDFileName), bytes)) {
    FError = 1;
    return;
  }
  FDTD = SplitTextLines(DecodeTextFileBytes(bytes));
  ProcessDTD();
}

void TDTDModel::SetDTDFileName(const std::string& aFileName) {
  FDTDFileName = aFileName;
  if (IsLoadUnderWay()) return;
  std::string text;
  for (const std::string& line : FDTD) text += line + "\r\n";
  WriteWholeFile(ResolvePath(aFileName), EncodeAnsiText(text));
}

Txs_Type* TDTDModel::GetComplexType(const std::string& aName) {
  TDTDElements* list = GetDTDElements();
  if (auto* t = static_cast<Txs_Type*>(list->FindDeclarationOf(aName, &Txs_Type::StaticClass())))
    return t;
  auto* t = new Txs_Type;
  t->SetName(aName);
  list->AddElement(t);
  return t;
}

TDTDModelElement* TDTDModel::GetDTDElement(const std::string& aName) {
  TDTDModelElement* actual = FActualElement.Get();
  if (actual && actual->GetName() == aName) return actual;
  TDTDElements* list = GetDTDElements();
  TDTDModelElement* d = list->FindDeclaration(aName);
  if (!d) {
    d = new TDTDModelElement;
    d->SetName(aName);
    list->AddElement(d);
  }
  FActualElement = d;
  if (!FRootElement.Get()) FRootElement = d;
  return d;
}

TDTDModelElement* TDTDModel::FindDTDElement(const std::string& aName) {
  TDTDModelElement* actual = FActualElement.Get();
  if (actual && actual->GetName() == aName) return actual;
  TDTDModelElement* d = GetDTDElements()->FindDeclaration(aName);
  FActualElement = d;
  return d;
}

Txs_AttributeType* TDTDModel::AddSimleType(const std::string& aName) {
  return Getxs_SimpleTypes()->AddType(aName);
}

void TDTDModel::ProcessDTD() {
  FRootElement = nullptr;
  FActualElement = nullptr;
  freeDeclarations();
  GetDTDElements();
  const std::string source = FTemplateDTDFileName.empty() ? "DTD" : FTemplateDTDFileName;
  int32_t problems = 0;
  for (size_t lineIndex = 0; lineIndex < FDTD.size(); ++lineIndex) {
    const std::string& line = FDTD[lineIndex];
    const size_t n = line.size();
    const size_t bang = line.find('!');
    if (bang == std::string::npos || TrimSpaces(std::string_view(line).substr(0, bang)) != "<")
      continue;
    size_t i = bang + 1;
    size_t start = i;
    while (i < n && !isBlank(line[i])) ++i;
    const std::string keyword = line.substr(start, i - start);
    if (keyword.rfind("--", 0) == 0) continue; // a comment
    while (i < n && isBlank(line[i])) ++i;
    if (i + 1 >= n) continue;
    start = i;
    while (i < n && !isBlank(line[i])) ++i;
    TDTDModelElement* declared = GetDTDElement(line.substr(start, i - start));
    while (i < n && isBlank(line[i])) ++i;
    if (i + 1 >= n) continue;
    if (keyword == "ELEMENT" && line[i] == '(') {
      // The content list; one left open ends with the line.
      ++i;
      while (i < n) {
        start = i;
        while (i < n && std::string_view(")*+,?").find(line[i]) == std::string_view::npos) ++i;
        const std::string name = TrimSpaces(std::string_view(line).substr(start, i - start));
        if (!name.empty()) declared->GetDTDElements()->AddElement(GetDTDElement(name));
        if (i >= n || line[i] == ')') break;
        if (line[i] != ',')
          while (i < n && line[i] != ')' && line[i] != ',') ++i;
        if (i >= n || line[i] == ')') break;
        ++i;
      }
      if (i >= n) {
        ++problems;
        PostTextMsg(tm_AddToProtocol,
                    "CHYBA v " + source + ", řádek č." + std::to_string(lineIndex + 1) +
                        ": seznam elementů není uzavřen závorkou \")\"",
                    World() ? World()->GetMainTool() : nullptr);
      }
    } else if (keyword == "ATTLIST") {
      start = i;
      while (i < n && !isBlank(line[i])) ++i;
      declared->GetAttributes()->AddAttribute(line.substr(start, i - start), "");
    }
  }
  if (problems > 0)
    UI().ShowMessage("Při zpracování " + source + " nastalo chyb: " + std::to_string(problems) +
                     " (podrobnosti v protokolu)");
}

} // namespace kuv
