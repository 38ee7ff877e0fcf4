// The root object, class records and object references as text.
#include "model/object.h"

#include "model/elements.h"
#include "platform/handles.h"

#include <atomic>
#include <charconv>
#include <mutex>

namespace kuv {

const std::vector<std::string>& BooleanNames() {
  static const std::vector<std::string>* names = new std::vector<std::string>{"False", "True"};
  return *names;
}

std::string_view TypeKindName(int kind) {
  static constexpr std::string_view names[] = {
      "tkUnknown", "tkInteger",  "tkChar",    "tkEnumeration", "tkFloat",   "tkString",
      "tkSet",     "tkClass",    "tkMethod",  "tkWChar",       "tkLString", "tkWString",
      "tkVariant", "tkArray",    "tkRecord",  "tkInterface",   "tkInt64",   "tkDynArray",
      "tkUString", "tkClassRef", "tkPointer", "tkProcedure",   "tkMRecord"};
  if (kind < 0 || kind >= static_cast<int>(std::size(names))) return {};
  return names[kind];
}

const std::vector<std::string>& TypeKindNames() {
  static const std::vector<std::string>* names = [] {
    auto* n = new std::vector<std::string>;
    for (int k = 0; k <= tkMRecord; ++k) n->emplace_back(TypeKindName(k));
    return n;
  }();
  return *names;
}

bool TPropInfo::IsStored(const TObject* object) const {
  switch (Stored) {
  case TStoredMode::Always:
    return true;
  case TStoredMode::Never:
    return false;
  case TStoredMode::Predicate:
    return object && StoredFn && StoredFn(object);
  }
  return false;
}

// --- class records -------------------------------------------------------------

bool TClass::InheritsFrom(const TClass* other) const {
  for (const TClass* c = this; c; c = c->FParent)
    if (c == other) return true;
  return false;
}

bool TClass::IsElementClass() const { return InheritsFrom(&TElement::StaticClass()); }

namespace {

inline unsigned char asciiUpper(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

uint32_t foldedHash(std::string_view s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ asciiUpper(c)) * 16777619u;
  return h;
}

bool foldedEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (asciiUpper(static_cast<unsigned char>(a[i])) !=
        asciiUpper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

} // namespace

int TClass::addProperty(TPropInfo info) {
  for (size_t i = 0; i < FProps.size(); ++i) {
    if (foldedEqual(FProps[i].Name, info.Name)) {
      info.Index = static_cast<int>(i);
      FProps[i] = std::move(info);
      return static_cast<int>(i);
    }
  }
  info.Index = static_cast<int>(FProps.size());
  FProps.push_back(std::move(info));
  return static_cast<int>(FProps.size()) - 1;
}

void TClass::buildIndex() {
  size_t size = 8;
  while (size < FProps.size() * 2) size *= 2;
  FSlots.assign(size, -1);
  for (size_t i = 0; i < FProps.size(); ++i) {
    size_t slot = foldedHash(FProps[i].Name) & (size - 1);
    while (FSlots[slot] >= 0) slot = (slot + 1) & (size - 1);
    FSlots[slot] = static_cast<int32_t>(i);
  }
}

int TClass::PropIndex(std::string_view name) const {
  if (FSlots.empty() || name.empty()) return -1;
  size_t mask = FSlots.size() - 1;
  for (size_t slot = foldedHash(name) & mask;; slot = (slot + 1) & mask) {
    int32_t i = FSlots[slot];
    if (i < 0) return -1;
    if (foldedEqual(FProps[static_cast<size_t>(i)].Name, name)) return i;
  }
}

// --- root classes ----------------------------------------------------------------

// Objects other than elements that were given a handle; while there are any,
// destroying an object looks its handle up.
static std::atomic<uint64_t> foreignHandles{0};

TObject::~TObject() {
  if (foreignHandles.load(std::memory_order_relaxed)) DropHandle(this);
}

const TClass& TObject::StaticClass() {
  static const TClass& cls =
      TClass::Build<TObject>("TObject", nullptr, "System", [](TClassBuilder<TObject>&) {});
  return cls;
}

const TClass& TPersistent::StaticClass() {
  static const TClass& cls = TClass::Build<TPersistent>(
      "TPersistent", &TObject::StaticClass(), "Classes", [](TClassBuilder<TPersistent>&) {});
  return cls;
}

// --- references as text --------------------------------------------------------

uint64_t ObjectToHandle(const TObject* object) {
  if (!object) return 0;
  if (const TElement* e = As<TElement>(object)) return e->Handle();
  uint64_t h = AcquireHandle(object);
  foreignHandles.fetch_add(1, std::memory_order_relaxed);
  return h;
}

TObject* HandleToObject(uint64_t handle) { return static_cast<TObject*>(ResolveHandle(handle)); }

std::string ObjectToText(const TObject* object) { return std::to_string(ObjectToHandle(object)); }

static bool readUnsigned(std::string_view text, uint64_t& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  text.remove_prefix(i);
  if (text.empty()) return false;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && ptr == text.data() + text.size();
}

TObject* TextToObject(std::string_view text) {
  uint64_t h;
  if (!readUnsigned(text, h)) return nullptr;
  return HandleToObject(h);
}

// --- method values ---------------------------------------------------------------

namespace {
struct MethodCodes {
  std::mutex lock;
  std::vector<TMethodCode*> codes;
};
MethodCodes& methodCodes() {
  static MethodCodes* m = new MethodCodes;
  return *m;
}
} // namespace

uint32_t RegisterMethodCode(TMethodCode& code) {
  MethodCodes& m = methodCodes();
  std::lock_guard<std::mutex> guard(m.lock);
  if (code.Id == 0) {
    m.codes.push_back(&code);
    code.Id = static_cast<uint32_t>(m.codes.size());
  }
  return code.Id;
}

const TMethodCode* FindMethodCode(uint32_t id) {
  MethodCodes& m = methodCodes();
  std::lock_guard<std::mutex> guard(m.lock);
  if (id == 0 || id > m.codes.size()) return nullptr;
  return m.codes[id - 1];
}

std::string MethodToText(const TMethod& method) {
  uint32_t code = method.Code ? method.Code->Id : 0;
  return std::to_string(code) + ";" + ObjectToText(method.Data);
}

TMethod TextToMethod(std::string_view text) {
  TMethod m;
  size_t semi = text.find(';');
  std::string_view codeText = text.substr(0, semi);
  std::string_view dataText =
      semi == std::string_view::npos ? std::string_view{} : text.substr(semi + 1);
  uint64_t code;
  if (readUnsigned(codeText, code) && code <= UINT32_MAX)
    m.Code = FindMethodCode(static_cast<uint32_t>(code));
  if (m.Code) m.Data = TextToObject(dataText);
  return m;
}

TMethod TextToMethod(std::string_view text, TEventType eventType) {
  TMethod m = TextToMethod(text);
  return m.Code && m.Code->Type == eventType ? m : TMethod{};
}

} // namespace kuv
