// The root object, class records and object references as text.
#include "model/object.h"

#include "model/elements.h"
#include "platform/handles.h"

#include <atomic>
#include <charconv>
#include <cstring>
#include <mutex>

namespace kuv {

const std::vector<std::string>& BooleanNames() {
  // Allocated once and not deleted, so the reference stays valid even while static objects are
  // destroyed. The position equals the boolean's value: False at 0, True at 1.
  static const std::vector<std::string>* names = new std::vector<std::string>{"False", "True"};
  return *names;
}

std::string_view TypeKindName(int kind) {
  static constexpr std::string_view names[] = {
      "tkUnknown", "tkInteger",  "tkChar",    "tkEnumeration", "tkFloat",   "tkString",
      "tkSet",     "tkClass",    "tkMethod",  "tkWChar",       "tkLString", "tkWString",
      "tkVariant", "tkArray",    "tkRecord",  "tkInterface",   "tkInt64",   "tkDynArray",
      "tkUString", "tkClassRef", "tkPointer", "tkProcedure",   "tkMRecord"};
  // The kind is used directly as the table position, so the names must keep the order of the kind
  // numbers. A kind outside the table answers an empty name.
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
    // A nil object or a missing predicate counts as not stored.
    return object && StoredFn && StoredFn(object);
  }
  return false;
}

// --- class records -------------------------------------------------------------

bool TClass::IsElementClass() const { return InheritsFrom(&TElement::StaticClass()); }

namespace {

uint64_t loadWord(const char* p) {
  uint64_t w;
  // Copied with memcpy because p may be unaligned; the caller must guarantee eight readable bytes.
  std::memcpy(&w, p, sizeof w);
  return w;
}

// A short name (under eight bytes) as one word, the bytes past its end zero.
uint64_t loadShort(const char* p, size_t n) {
  uint64_t w = 0;
  // The cast to unsigned char keeps a byte past 0x7F from being sign-extended over the higher
  // bytes of the word.
  for (size_t i = 0; i < n; ++i) w |= uint64_t(static_cast<unsigned char>(p[i])) << (8 * i);
  return w;
}

// The word with its ASCII lower-case letters made upper case; other bytes,
// those past 0x7F included, stay as they are.
uint64_t asciiUpperWord(uint64_t w) {
  constexpr uint64_t high = 0x8080808080808080ull;
  // With the high bits cleared, no byte sum exceeds 0x9E, so nothing carries into the neighbouring
  // byte. For 'a', 0x61 + 0x1F = 0x80 sets the mark, while 0x61 + 0x05 does not; shifting the mark
  // right by 2 gives 0x20, and the xor turns 0x61 into 0x41.
  const uint64_t low7 = w & ~high;
  const uint64_t fromA = low7 + 0x1f1f1f1f1f1f1f1full; // high bit from 'a' up
  const uint64_t pastZ = low7 + 0x0505050505050505ull; // high bit from '{' up
  const uint64_t lower = fromA & ~pastZ & ~w & high;
  return w ^ (lower >> 2);
}

// Hashes eight bytes at a time with bit 0x20 set in each, so that ASCII
// letters of either case hash alike (a few other bytes do too; the names
// are compared in full anyway). A name of eight bytes or more ends with
// its last eight bytes.
uint32_t foldedHash(std::string_view s) {
  constexpr uint64_t fold = 0x2020202020202020ull;
  constexpr uint64_t mul = 0x9e3779b97f4a7c15ull;
  const char* p = s.data();
  const size_t n = s.size();
  // The length seeds the hash. It separates short names such as "ab" and "ab ", whose folded words
  // are equal because padding zeros also become 0x20.
  uint64_t h = n * mul;
  if (n < 8) {
    h = (h ^ (loadShort(p, n) | fold)) * mul;
  } else {
    // Stops before the last eight bytes, which are loaded separately. With n = 12 the loop takes
    // bytes 0 to 7 and the final load bytes 4 to 11; with n = 8 the loop does not run.
    for (size_t i = 0; i + 8 < n; i += 8) {
      h = (h ^ (loadWord(p + i) | fold)) * mul;
      h ^= h >> 32;
    }
    h = (h ^ (loadWord(p + n - 8) | fold)) * mul;
  }
  h ^= h >> 29;
  h *= 0xbf58476d1ce4e5b9ull;
  // Mixes the high bits into the low ones, since the slot is taken from the low bits.
  return static_cast<uint32_t>(h ^ (h >> 32));
}

bool foldedEqual(std::string_view a, std::string_view b) {
  const size_t n = a.size();
  // Equal lengths keep the loads below within both names and stop zero padding from passing for
  // part of a name.
  if (n != b.size()) return false;
  if (n < 8)
    return asciiUpperWord(loadShort(a.data(), n)) == asciiUpperWord(loadShort(b.data(), n));
  for (size_t i = 0; i + 8 < n; i += 8)
    if (asciiUpperWord(loadWord(a.data() + i)) != asciiUpperWord(loadWord(b.data() + i)))
      return false;
  return asciiUpperWord(loadWord(a.data() + n - 8)) == asciiUpperWord(loadWord(b.data() + n - 8));
}

} // namespace

// A name already present, without regard to case, is replaced in place and keeps its index;
// otherwise the property is appended. FSlots is not touched, so PropIndex finds a new name only
// after buildIndex has run.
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
  // The size is a power of two, so a mask can replace the modulo, and at least twice the property
  // count: 5 properties give 16 slots. At least half the slots stay empty, which guarantees that
  // every probe ends.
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
  // Without slots the mask below would wrap around, so a class whose index is not built answers
  // -1.
  if (FSlots.empty() || name.empty()) return -1;
  size_t mask = FSlots.size() - 1;
  for (size_t slot = foldedHash(name) & mask;; slot = (slot + 1) & mask) {
    int32_t i = FSlots[slot];
    // Collisions were placed in the next free slot, so an empty one proves the name is absent.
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
  // Asking for the parent's record here builds it first, whatever class is requested first.
  static const TClass& cls = TClass::Build<TPersistent>(
      "TPersistent", &TObject::StaticClass(), "Classes", [](TClassBuilder<TPersistent>&) {});
  return cls;
}

// --- references as text --------------------------------------------------------

uint64_t ObjectToHandle(const TObject* object) {
  if (!object) return 0;
  // Elements supply their own handle and are not counted in foreignHandles.
  if (const TElement* e = As<TElement>(object)) return e->Handle();
  uint64_t h = AcquireHandle(object);
  foreignHandles.fetch_add(1, std::memory_order_relaxed);
  return h;
}

TObject* HandleToObject(uint64_t handle) { return static_cast<TObject*>(ResolveHandle(handle)); }

std::string ObjectToText(const TObject* object) { return std::to_string(ObjectToHandle(object)); }

// Skips leading spaces only; the rest must be digits to the end. "  42" reads as 42, while "42 ",
// "-1" and a number too large for 64 bits fail.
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

// An Id is the one-based position in the list, leaving 0 for unregistered; registering again
// returns the same Id. The address is kept and not removed, so the code record must outlive all
// lookups.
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

// Writes the code's Id and the object's handle, parted by a semicolon: Id 3 with nil data gives
// "3;0". A missing code is written as 0.
std::string MethodToText(const TMethod& method) {
  uint32_t code = method.Code ? method.Code->Id : 0;
  return std::to_string(code) + ";" + ObjectToText(method.Data);
}

TMethod TextToMethod(std::string_view text) {
  TMethod m;
  size_t semi = text.find(';');
  // Without a semicolon the whole text is the code and the data is nil.
  std::string_view codeText = text.substr(0, semi);
  std::string_view dataText =
      semi == std::string_view::npos ? std::string_view{} : text.substr(semi + 1);
  uint64_t code;
  // The range check comes before the cast, which would otherwise turn 4294967297 into Id 1.
  if (readUnsigned(codeText, code) && code <= UINT32_MAX)
    m.Code = FindMethodCode(static_cast<uint32_t>(code));
  // The object is resolved only for a known code, so a failed read gives a wholly empty method.
  if (m.Code) m.Data = TextToObject(dataText);
  return m;
}

TMethod TextToMethod(std::string_view text, TEventType eventType) {
  TMethod m = TextToMethod(text);
  // A method of another event type is answered as empty, so it cannot be called with the wrong
  // signature.
  return m.Code && m.Code->Type == eventType ? m : TMethod{};
}

} // namespace kuv
