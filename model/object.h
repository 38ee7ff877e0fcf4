// The root object, class records and the reflection of published properties.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace kuv {

class TObject;
class TClass;

// Kinds of published properties, numbered as stored files and scripts know them.
enum TTypeKind : uint8_t {
  tkUnknown = 0,
  tkInteger = 1,
  tkChar = 2,
  tkEnumeration = 3,
  tkFloat = 4,
  tkString = 5,
  tkSet = 6,
  tkClass = 7,
  tkMethod = 8,
  tkWChar = 9,
  tkLString = 10,
  tkWString = 11,
  tkVariant = 12,
  tkArray = 13,
  tkRecord = 14,
  tkInterface = 15,
  tkInt64 = 16,
  tkDynArray = 17,
  tkUString = 18,
  tkClassRef = 19,
  tkPointer = 20,
  tkProcedure = 21,
  tkMRecord = 22,
};

// The member names of TTypeKind, by number.
std::string_view TypeKindName(int kind);
// The same names as a list, for properties of kind TTypeKind.
const std::vector<std::string>& TypeKindNames();

// Width and signedness of an integer property; the setter receives values
// reduced to it.
enum class TOrdType : uint8_t { otSByte, otUByte, otSWord, otUWord, otSLong, otULong };

// Precision of a floating-point property (as the store records it).
enum class TFloatType : uint8_t { ftSingle, ftDouble, ftExtended, ftComp, ftCurr };

// The identity of an event type: the type F of the function that runs an
// event's handlers (its data object first, then the event's arguments).
// Events of one signature share it.
using TEventType = const void*;
template <class F> TEventType EventTypeOf() {
  static const char tag = 0;
  return &tag;
}

// The code of a method value: a registered event handler. A method value
// names its code by this record, never by an address, so method values can be
// written as text and read back safely. The code knows its event type, so it
// is only ever stored in an event property of that type.
struct TMethodCode {
  template <class F>
  TMethodCode(const char* name, F function)
      : Name(name), Function(reinterpret_cast<const void*>(function)), Type(EventTypeOf<F>()) {}
  const char* Name;
  const void* Function; // the thunk of type F
  TEventType Type;      // EventTypeOf<F>
  uint32_t Id = 0;      // assigned by RegisterMethodCode
};

// Registers a code record (idempotent) and answers its id.
uint32_t RegisterMethodCode(TMethodCode& code);
// The registered code of that id, nullptr when none.
const TMethodCode* FindMethodCode(uint32_t id);

// A method value: code plus the object it runs on. Empty when Code is nullptr.
struct TMethod {
  const TMethodCode* Code = nullptr;
  TObject* Data = nullptr;
  bool IsEmpty() const { return Code == nullptr; }
  friend bool operator==(const TMethod&, const TMethod&) = default;
};

// How a property's stored flag is decided.
enum class TStoredMode : uint8_t { Always, Never, Predicate };

// The reflection record of one published property. The accessor pointers of
// the property's kind are set; an absent getter or setter is nullptr.
struct TPropInfo {
  std::string Name;
  TTypeKind Kind = tkUnknown;
  TOrdType OrdType = TOrdType::otSLong;
  TFloatType FloatType = TFloatType::ftDouble;
  int Index = -1;
  const TClass* Declarer = nullptr;
  const TClass* PropClass = nullptr;              // tkClass: the class the property holds
  const std::vector<std::string>* EnumNames = {}; // tkEnumeration: member names by ordinal
  int SetCount = 0;                               // tkSet: number of members (bits)
  TStoredMode Stored = TStoredMode::Always;
  // Set when the class says whether it is stored.
  bool StoredDeclared = false;
  bool (*StoredFn)(const TObject*) = nullptr;

  // ordinal kinds (integer, char, wchar, enumeration, set) and tkInt64
  int64_t (*GetOrd)(const TObject*) = nullptr;
  void (*SetOrd)(TObject*, int64_t) = nullptr;
  double (*GetFloat)(const TObject*) = nullptr;
  void (*SetFloat)(TObject*, double) = nullptr;
  std::string (*GetStr)(const TObject*) = nullptr;
  void (*SetStr)(TObject*, const std::string&) = nullptr;
  TObject* (*GetObj)(const TObject*) = nullptr;
  void (*SetObj)(TObject*, TObject*) = nullptr; // receives only objects of PropClass or nullptr
  TMethod (*GetMeth)(const TObject*) = nullptr;
  void (*SetMeth)(TObject*, const TMethod&) = nullptr; // receives only codes of EventType
  TEventType EventType = nullptr;                      // tkMethod: the event type it holds

  bool HasGetter() const { return GetOrd || GetFloat || GetStr || GetObj || GetMeth; }
  bool HasSetter() const { return SetOrd || SetFloat || SetStr || SetObj || SetMeth; }
  // The stored flag for one object (the constant, or the predicate applied).
  bool IsStored(const TObject* object) const;
  // The stored flag as the class declares it: false only for a constant false.
  bool IsStoredByClass() const { return Stored != TStoredMode::Never; }
  // Whether files hold the property: a property without a getter or a setter
  // only when the class declares it stored.
  bool IsFiledByClass() const {
    return IsStoredByClass() && (StoredDeclared || (HasGetter() && HasSetter()));
  }
};

template <class C> class TClassBuilder;

// The member names of Boolean: "False", "True".
const std::vector<std::string>& BooleanNames();

// The class record (metaclass) of a reflected class: name, parent, factory,
// published properties (inherited first, each class's in declaration order)
// and the declaring unit. One static record per class, built on first use.
class TClass {
public:
  const std::string& Name() const { return FName; }
  const TClass* Parent() const { return FParent; }
  const std::string& UnitName() const { return FUnitName; }
  size_t InstanceSize() const { return FInstanceSize; }
  bool CanCreate() const { return FFactory != nullptr; }
  // A new object of the class (its virtual constructor); nullptr for an
  // abstract class.
  TObject* CreateInstance() const { return FFactory ? FFactory() : nullptr; }
  // The class itself or a descendant of other.
  bool InheritsFrom(const TClass* other) const {
    if (!other) return false;
    const size_t depth = other->FLine.size() - 1;
    return depth < FLine.size() && FLine[depth] == other;
  }
  // True for TElement and its descendants.
  bool IsElementClass() const;

  int PropCount() const { return static_cast<int>(FProps.size()); }
  const TPropInfo& Prop(int index) const { return FProps[static_cast<size_t>(index)]; }
  const std::vector<TPropInfo>& Props() const { return FProps; }
  // Index of the property of that name (ASCII letters compared without
  // regard to case), -1 when none. Hashed: no scan, no allocation.
  int PropIndex(std::string_view name) const;

  // Builds the record of class C (used by the KUV_IMPLEMENT_CLASS macros).
  // Records live for the whole run.
  template <class C>
  static const TClass& Build(const char* name, const TClass* parent, const char* unit,
                             void (*declare)(TClassBuilder<C>&));

  TClass(const TClass&) = delete;
  TClass& operator=(const TClass&) = delete;

private:
  TClass() = default;
  template <class C> friend class TClassBuilder;
  // Adds a property, or replaces the inherited one of the same name in its
  // place; answers its index.
  int addProperty(TPropInfo info);
  void buildIndex();

  std::string FName;
  const TClass* FParent = nullptr;
  // The classes from the root down to this one: a class inherits from
  // another when that one stands at the other's depth in this line.
  std::vector<const TClass*> FLine;
  std::string FUnitName;
  size_t FInstanceSize = 0;
  TObject* (*FFactory)() = nullptr;
  std::vector<TPropInfo> FProps;
  std::vector<int32_t> FSlots; // open-addressing hash of folded names -> index
};

// The root of every reflected object. It holds nothing but the class record
// reached through the virtual ClassType.
class TObject {
public:
  virtual ~TObject();
  static const TClass& StaticClass();
  virtual const TClass* ClassType() const { return &StaticClass(); }
  const std::string& ClassName() const { return ClassType()->Name(); }
  bool InheritsFrom(const TClass* cls) const { return ClassType()->InheritsFrom(cls); }
  template <class T> bool Is() const { return ClassType()->InheritsFrom(&T::StaticClass()); }
};

// The persistent base of elements (adds nothing; kept so that the class tree
// reads as stored files and scripts expect).
class TPersistent : public TObject {
public:
  static const TClass& StaticClass();
  const TClass* ClassType() const override { return &StaticClass(); }
};

// The object as a T, nullptr when it is nil or of another class.
template <class T> T* As(TObject* object) {
  return object && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}
template <class T> const T* As(const TObject* object) {
  return object && object->Is<T>() ? static_cast<const T*>(object) : nullptr;
}

// The object's handle number, assigned on first use; 0 for nil.
uint64_t ObjectToHandle(const TObject* object);
// The live object with that handle number; nil for 0, unknown or stale numbers.
TObject* HandleToObject(uint64_t handle);

// Object references as text: the handle number ("0" for nil).
std::string ObjectToText(const TObject* object);
// The live object that the text names; nil for "0", unknown, stale or
// malformed texts.
TObject* TextToObject(std::string_view text);

// Method values as text: "code id;data handle". Unknown parts read as nil.
std::string MethodToText(const TMethod& method);
TMethod TextToMethod(std::string_view text);
// The same for an event property of that type: a code of another event type
// reads as no code, so the method is empty.
TMethod TextToMethod(std::string_view text, TEventType eventType);

// --- declaring classes -------------------------------------------------------

// Inside the class body: the class record and ClassType.
#define KUV_CLASS(Self)                                                                            \
public:                                                                                            \
  static const ::kuv::TClass& StaticClass();                                                       \
  const ::kuv::TClass* ClassType() const override { return &StaticClass(); }                       \
  static void DeclareProperties(::kuv::TClassBuilder<Self>& b);                                    \
                                                                                                   \
private:

// In the source: the class record and the property declarations, whose body
// follows the macro (`b` is the builder).
#define KUV_IMPLEMENT_CLASS(Self, Parent, Unit)                                                    \
  const ::kuv::TClass& Self::StaticClass() {                                                       \
    static const ::kuv::TClass& cls =                                                              \
        ::kuv::TClass::Build<Self>(#Self, &Parent::StaticClass(), Unit, &Self::DeclareProperties); \
    return cls;                                                                                    \
  }                                                                                                \
  void Self::DeclareProperties([[maybe_unused]] ::kuv::TClassBuilder<Self>& b)

namespace detail {

template <class C> C* self(TObject* o) { return static_cast<C*>(o); }
template <class C> C* self(const TObject* o) { return static_cast<C*>(const_cast<TObject*>(o)); }

template <class C, auto G> int64_t getOrd(const TObject* o) {
  return static_cast<int64_t>((self<C>(o)->*G)());
}
template <class C, auto S, class V> void setOrd(TObject* o, int64_t v) {
  (self<C>(o)->*S)(static_cast<V>(v));
}
template <class C, auto G> double getFloat(const TObject* o) { return (self<C>(o)->*G)(); }
template <class C, auto S> void setFloat(TObject* o, double v) { (self<C>(o)->*S)(v); }
template <class C, auto G> std::string getStr(const TObject* o) { return (self<C>(o)->*G)(); }
template <class C, auto S> void setStr(TObject* o, const std::string& v) { (self<C>(o)->*S)(v); }
template <class C, auto G> TObject* getObj(const TObject* o) {
  return static_cast<TObject*>((self<C>(o)->*G)());
}
template <class C, auto S, class P> void setObj(TObject* o, TObject* v) {
  (self<C>(o)->*S)(static_cast<P*>(v));
}
template <class C, auto G> TMethod getMeth(const TObject* o) { return (self<C>(o)->*G)(); }
template <class C, auto S> void setMeth(TObject* o, const TMethod& v) { (self<C>(o)->*S)(v); }
template <class C, auto F> bool storedFn(const TObject* o) { return (self<C>(o)->*F)(); }

template <class C, auto F> int64_t getOrdField(const TObject* o) {
  return static_cast<int64_t>(self<C>(o)->*F);
}
template <class C, auto F, class V> void setOrdField(TObject* o, int64_t v) {
  self<C>(o)->*F = static_cast<V>(v);
}
template <class C, auto F> double getFloatField(const TObject* o) { return self<C>(o)->*F; }
template <class C, auto F> void setFloatField(TObject* o, double v) { self<C>(o)->*F = v; }
template <class C, auto F> std::string getStrField(const TObject* o) { return self<C>(o)->*F; }
template <class C, auto F> void setStrField(TObject* o, const std::string& v) {
  self<C>(o)->*F = v;
}
template <class C, auto F> TObject* getObjField(const TObject* o) {
  return static_cast<TObject*>(self<C>(o)->*F);
}
template <class C, auto F, class P> void setObjField(TObject* o, TObject* v) {
  self<C>(o)->*F = static_cast<P*>(v);
}

// The type of a data member.
template <class F> struct member_of;
template <class C, class V> struct member_of<V C::*> { using type = V; };

// The class of object that an object field holds: a pointer's target, or
// the element_type of a reference that does not own (model/element_ref.h).
template <class V> struct field_target { using type = std::remove_pointer_t<V>; };
template <class V>
requires requires { typename V::element_type; }
struct field_target<V> {
  using type = typename V::element_type;
};

template <auto F> constexpr bool absent = std::is_null_pointer_v<decltype(F)>;

// The parameter type of a one-argument member function.
template <class F> struct arg_of;
template <class C, class R, class A> struct arg_of<R (C::*)(A)> {
  using type = std::remove_cvref_t<A>;
};

} // namespace detail

// Declares the published properties of class C, one line each, in
// declaration order. Getters and setters are member-function pointers given
// as template arguments; nullptr stands for an absent one.
template <class C> class TClassBuilder {
public:
  explicit TClassBuilder(TClass& cls) : FClass(cls) {}

  // A 32-bit (or narrower) integer property.
  template <auto G, auto S>
  TClassBuilder& Integer(const char* name, TOrdType ordType = TOrdType::otSLong) {
    TPropInfo& p = begin(name, tkInteger);
    p.OrdType = ordType;
    ord<G, S>(p);
    return *this;
  }
  template <auto G, auto S> TClassBuilder& Int64(const char* name) {
    ord<G, S>(begin(name, tkInt64));
    return *this;
  }
  // A Boolean: an enumeration with the members False and True.
  template <auto G, auto S> TClassBuilder& Boolean(const char* name);
  template <auto G, auto S>
  TClassBuilder& Enumeration(const char* name, const std::vector<std::string>* names) {
    TPropInfo& p = begin(name, tkEnumeration);
    p.EnumNames = names;
    ord<G, S>(p);
    return *this;
  }
  // A set of up to 32 members, seen as its bit mask.
  template <auto G, auto S> TClassBuilder& Set(const char* name, int members) {
    TPropInfo& p = begin(name, tkSet);
    p.SetCount = members;
    ord<G, S>(p);
    return *this;
  }
  // An 8-bit character (tkChar) or a UTF-16 code unit (tkWChar).
  template <auto G, auto S> TClassBuilder& Char(const char* name, TTypeKind kind = tkChar) {
    ord<G, S>(begin(name, kind));
    return *this;
  }
  template <auto G, auto S>
  TClassBuilder& Float(const char* name, TFloatType floatType = TFloatType::ftDouble) {
    TPropInfo& p = begin(name, tkFloat);
    p.FloatType = floatType;
    if constexpr (!detail::absent<G>) p.GetFloat = &detail::getFloat<C, G>;
    if constexpr (!detail::absent<S>) p.SetFloat = &detail::setFloat<C, S>;
    return *this;
  }
  // A text property; tkUString unless another string kind is given.
  template <auto G, auto S> TClassBuilder& String(const char* name, TTypeKind kind = tkUString) {
    TPropInfo& p = begin(name, kind);
    if constexpr (!detail::absent<G>) p.GetStr = &detail::getStr<C, G>;
    if constexpr (!detail::absent<S>) p.SetStr = &detail::setStr<C, S>;
    return *this;
  }
  // An object reference holding objects of class P. The setter receives only
  // objects of class P (or nullptr).
  template <class P, auto G, auto S> TClassBuilder& Object(const char* name) {
    TPropInfo& p = begin(name, tkClass);
    p.PropClass = propClass<P>();
    if constexpr (!detail::absent<G>) p.GetObj = &detail::getObj<C, G>;
    if constexpr (!detail::absent<S>) {
      using Arg = typename detail::arg_of<decltype(S)>::type;
      p.SetObj = &detail::setObj<C, S, std::remove_pointer_t<Arg>>;
    }
    return *this;
  }
  // An event property whose handlers are functions of type F (see TMethodCode).
  template <class F, auto G, auto S> TClassBuilder& Method(const char* name) {
    TPropInfo& p = begin(name, tkMethod);
    p.EventType = EventTypeOf<F>();
    if constexpr (!detail::absent<G>) p.GetMeth = &detail::getMeth<C, G>;
    if constexpr (!detail::absent<S>) p.SetMeth = &detail::setMeth<C, S>;
    return *this;
  }

  // A record property: declared for its place in the numbering; records are
  // neither read nor written as text.
  TClassBuilder& Record(const char* name) {
    begin(name, tkRecord);
    return *this;
  }

  // Properties read and written directly on a data member.
  template <auto F>
  TClassBuilder& FieldInteger(const char* name, TOrdType ordType = TOrdType::otSLong) {
    TPropInfo& p = begin(name, tkInteger);
    p.OrdType = ordType;
    ordField<F>(p);
    return *this;
  }
  template <auto F> TClassBuilder& FieldInt64(const char* name) {
    ordField<F>(begin(name, tkInt64));
    return *this;
  }
  template <auto F> TClassBuilder& FieldBoolean(const char* name) {
    TPropInfo& p = begin(name, tkEnumeration);
    p.EnumNames = &BooleanNames();
    ordField<F>(p);
    return *this;
  }
  template <auto F>
  TClassBuilder& FieldEnumeration(const char* name, const std::vector<std::string>* names) {
    TPropInfo& p = begin(name, tkEnumeration);
    p.EnumNames = names;
    ordField<F>(p);
    return *this;
  }
  template <auto F> TClassBuilder& FieldSet(const char* name, int members) {
    TPropInfo& p = begin(name, tkSet);
    p.SetCount = members;
    ordField<F>(p);
    return *this;
  }
  template <auto F> TClassBuilder& FieldChar(const char* name, TTypeKind kind = tkChar) {
    ordField<F>(begin(name, kind));
    return *this;
  }
  template <auto F>
  TClassBuilder& FieldFloat(const char* name, TFloatType floatType = TFloatType::ftDouble) {
    TPropInfo& p = begin(name, tkFloat);
    p.FloatType = floatType;
    p.GetFloat = &detail::getFloatField<C, F>;
    p.SetFloat = &detail::setFloatField<C, F>;
    return *this;
  }
  template <auto F> TClassBuilder& FieldString(const char* name, TTypeKind kind = tkUString) {
    TPropInfo& p = begin(name, kind);
    p.GetStr = &detail::getStrField<C, F>;
    p.SetStr = &detail::setStrField<C, F>;
    return *this;
  }
  template <class P, auto F> TClassBuilder& FieldObject(const char* name) {
    TPropInfo& p = begin(name, tkClass);
    p.PropClass = propClass<P>();
    p.GetObj = &detail::getObjField<C, F>;
    using V = typename detail::member_of<decltype(F)>::type;
    p.SetObj = &detail::setObjField<C, F, typename detail::field_target<V>::type>;
    return *this;
  }

  // The stored flag of the property declared last.
  TClassBuilder& Stored(bool stored) {
    last().Stored = stored ? TStoredMode::Always : TStoredMode::Never;
    last().StoredDeclared = true;
    last().StoredFn = nullptr;
    return *this;
  }
  template <auto F> TClassBuilder& StoredBy() {
    last().Stored = TStoredMode::Predicate;
    last().StoredDeclared = true;
    last().StoredFn = &detail::storedFn<C, F>;
    return *this;
  }

private:
  TPropInfo& begin(const char* name, TTypeKind kind) {
    TPropInfo p;
    p.Name = name;
    p.Kind = kind;
    p.Declarer = &FClass;
    FLast = FClass.addProperty(std::move(p));
    return FClass.FProps[static_cast<size_t>(FLast)];
  }
  template <auto G, auto S> void ord(TPropInfo& p) {
    if constexpr (!detail::absent<G>) p.GetOrd = &detail::getOrd<C, G>;
    if constexpr (!detail::absent<S>) {
      using Arg = typename detail::arg_of<decltype(S)>::type;
      p.SetOrd = &detail::setOrd<C, S, Arg>;
    }
  }
  template <auto F> void ordField(TPropInfo& p) {
    using V = typename detail::member_of<decltype(F)>::type;
    p.GetOrd = &detail::getOrdField<C, F>;
    p.SetOrd = &detail::setOrdField<C, F, V>;
  }
  TPropInfo& last() { return FClass.FProps[static_cast<size_t>(FLast)]; }
  // The record of a property's class; a property holding the class being
  // declared takes the record under construction.
  template <class P> const TClass* propClass() {
    if constexpr (std::is_same_v<P, C>)
      return &FClass;
    else
      return &P::StaticClass();
  }

  TClass& FClass;
  int FLast = -1;
};

template <class C>
template <auto G, auto S>
TClassBuilder<C>& TClassBuilder<C>::Boolean(const char* name) {
  return Enumeration<G, S>(name, &BooleanNames());
}

template <class C>
const TClass& TClass::Build(const char* name, const TClass* parent, const char* unit,
                            void (*declare)(TClassBuilder<C>&)) {
  TClass* cls = new TClass; // lives for the whole run
  cls->FName = name;
  cls->FParent = parent;
  if (parent) cls->FLine = parent->FLine;
  cls->FLine.push_back(cls);
  cls->FUnitName = unit;
  cls->FInstanceSize = sizeof(C);
  if constexpr (std::is_default_constructible_v<C> && !std::is_abstract_v<C>)
    cls->FFactory = []() -> TObject* { return new C(); };
  if (parent) cls->FProps = parent->FProps;
  {
    TClassBuilder<C> builder(*cls);
    declare(builder);
  }
  cls->buildIndex();
  return *cls;
}

} // namespace kuv
