// Tools around the interpreter: grouping elements into group trees, running a script for each
// child, gathering block layers, running a script file and showing a message.
#include "library/script_tools.h"

#include "geometry/features.h"
#include "geometry/rect_entity.h"
#include "model/class_registry.h"
#include "model/entity_names.h"
#include "model/extent_changes.h"
#include "model/string_utils.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/handles.h"
#include "platform/locale_text.h"
#include "platform/ui_service.h"
#include "platform/utf8.h"
#include "script/kept_handle.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kuv {

// True when the element's class or one of its ancestors bears the name
// (classes whose libraries are above this one).
static bool isOfClassNamed(const TElement* element, std::string_view name) {
  for (const TClass* cls = element ? element->ClassType() : nullptr; cls; cls = cls->Parent())
    if (cls->Name() == name) return true;
  return false;
}

// --- TPropsAndClass ----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TPropsAndClass, TPropertyList, "t_Groupper") {
  using T = TPropsAndClass;
  b.FieldString<&T::FOwnerClassName>("OwnerClassName");
  b.FieldString<&T::FSocketName>("SocketName");
  b.FieldString<&T::FSocketClassName>("SocketClassName");
}

// --- TGroupper ---------------------------------------------------------------------------------

namespace {

// The classes told apart for every element, found once.
struct TGroupClasses {
  const TClass* named = &TNameEntity::StaticClass();
  const TClass* owner = &TOwnerEntity::StaticClass();
  const TClass* rect = &TRectEntity::StaticClass();
  const TClass* propertyList = &TPropertyList::StaticClass();
  const TClass* text = &TStringElement::StaticClass();
};

[[gnu::always_inline]] inline const TGroupClasses& groupClasses() {
  static const TGroupClasses known;
  return known;
}

// Classes whose instances are named by SetName alone (their SetName stores
// the name and counts one in NamedEntityRenames).
bool plainlyNamed(const TElement* element) {
  const TGroupClasses& c = groupClasses();
  const TClass* cls = element->ClassType();
  return cls == c.named || cls == c.owner || cls == c.rect;
}

uint64_t word64At(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

uint64_t word32At(const char* p) {
  uint32_t word;
  std::memcpy(&word, p, 4);
  return word;
}

// Whether the texts hold the same bytes; a short text (the usual key) is
// compared a word or two at a time without a call.
bool sameText(std::string_view a, std::string_view b) {
  const size_t n = a.size();
  if (n != b.size()) return false;
  const char* p = a.data();
  const char* q = b.data();
  if (n > 16) return std::memcmp(p, q, n) == 0;
  if (n >= 8)
    return ((word64At(p) ^ word64At(q)) | (word64At(p + n - 8) ^ word64At(q + n - 8))) == 0;
  if (n >= 4)
    return ((word32At(p) ^ word32At(q)) | (word32At(p + n - 4) ^ word32At(q + n - 4))) == 0;
  for (size_t i = 0; i < n; ++i)
    if (p[i] != q[i]) return false;
  return true;
}

// Bit 5 of every byte: set in each, it makes ASCII letters of either case
// one (and texts equal but for ASCII case hash alike).
constexpr uint64_t kAsciiCaseBits = 0x2020202020202020ull;

// The two halves of the full product, one over the other: every bit of
// either factor reaches the low bits.
uint64_t foldedProduct(uint64_t a, uint64_t b) {
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

// The hash of a text, read eight bytes at a time, with `fold` (0 or
// kAsciiCaseBits) set in every word.
uint64_t textHash(std::string_view text, uint64_t fold) {
  const size_t n = text.size();
  const char* p = text.data();
  uint64_t h = n * 0x9e3779b97f4a7c15ull;
  auto mix = [&h, fold](uint64_t word) {
    h = foldedProduct(h ^ (word | fold), 0xff51afd7ed558ccdull);
  };
  if (n >= 8) {
    for (size_t i = 0; i + 8 < n; i += 8) mix(word64At(p + i));
    mix(word64At(p + n - 8)); // the last eight bytes, over the word before
  } else if (n >= 4) {
    mix(word32At(p) << 32 | word32At(p + n - 4));
  } else if (n > 0) {
    const auto byte = [p](size_t i) { return uint64_t(static_cast<unsigned char>(p[i])); };
    mix(byte(0) << 16 | byte(n / 2) << 8 | byte(n - 1));
  }
  return foldedProduct(h, 0x9e3779b97f4a7c15ull);
}

// One more child in an order-sensitive fold of the children's addresses.
uint64_t foldChild(uint64_t fold, const TElement* child) {
  const uint64_t k = reinterpret_cast<uintptr_t>(child) * 0x9e3779b97f4a7c15ull;
  return (fold ^ k ^ (k >> 29)) * 0xff51afd7ed558ccdull + 1;
}

uint64_t foldChildren(TEntity* parent) {
  uint64_t fold = 0;
  for (TElement* child : parent->Elements()) fold = foldChild(fold, child);
  return fold;
}

// As<TEntity>, told by exact class for the usual groups and roots (all of
// them entities) before the walk up the class tree.
TEntity* asEntity(TElement* element) {
  if (element && plainlyNamed(element)) return static_cast<TEntity*>(element);
  return As<TEntity>(element);
}

} // namespace

// The groups found or made lately, by parent and key, so that a large
// group tree is not searched by name for every element. A parent's entries
// hold while its child count is the one the cache expects (groups that the
// tool appends keep them: an appended group comes after every known one);
// any other change of the parent drops them. An entry is used only while
// its group is alive and still at its place under that name.
struct TGroupper::TGroupCache {
  // Values by text in one array, in the order they came, with an open
  // addressing index over it (linear probing, at most three quarters
  // full). A text is found by its hash and then its bytes, or, with
  // `anyCase`, its bytes but for ASCII case; nothing is ever taken out but
  // all at once. An item (the text with its value) takes one cache line
  // when it fits in one: a large group tree is looked up at random, and
  // each lookup then waits for the memory once.
  template <class V, bool anyCase = false> class TTextTable {
  public:
    static uint64_t Hash(std::string_view text) {
      return textHash(text, anyCase ? kAsciiCaseBits : 0);
    }
    V* Find(std::string_view text, uint64_t hash) {
      if (FItems.empty()) return nullptr;
      const auto tag = static_cast<uint32_t>(hash >> 32);
      for (size_t i = hash & FMask;; i = (i + 1) & FMask) {
        const TSlot s = FSlots[i];
        if (s.item == 0) return nullptr;
        TItem& item = FItems[s.item - 1];
        if (s.tag == tag && (anyCase ? AsciiSameText(item.text, text) : sameText(item.text, text)))
          return &item.value;
      }
    }
    // The value of the text, added (as V{}) when there is none.
    V& Get(std::string_view text, uint64_t hash) {
      if (V* found = Find(text, hash)) return *found;
      if ((FItems.size() + 1) * 4 > FSlots.size() * 3) grow();
      FItems.push_back({std::string(text), V{}});
      place(hash, static_cast<uint32_t>(FItems.size()));
      return FItems.back().value;
    }
    void Clear() {
      if (FItems.empty()) return;
      FItems.clear();
      std::fill(FSlots.begin(), FSlots.end(), TSlot{});
    }

  private:
    struct alignas(std::bit_ceil(sizeof(std::string) + sizeof(V))) TItem {
      std::string text;
      V value;
    };
    struct TSlot {
      uint32_t item = 0; // 1 + the place in FItems; 0: free
      uint32_t tag = 0;  // the hash's upper half
    };
    void place(uint64_t hash, uint32_t item) {
      size_t i = hash & FMask;
      while (FSlots[i].item != 0) i = (i + 1) & FMask;
      FSlots[i] = {item, static_cast<uint32_t>(hash >> 32)};
    }
    void grow() {
      FSlots.assign(FSlots.empty() ? 16 : FSlots.size() * 2, TSlot{});
      FMask = FSlots.size() - 1;
      for (size_t k = 0; k < FItems.size(); ++k)
        place(Hash(FItems[k].text), static_cast<uint32_t>(k + 1));
    }
    std::vector<TItem> FItems;
    std::vector<TSlot> FSlots;
    size_t FMask = 0;
  };

  // A group found under its parent. What every lookup reads is here; the
  // child's handle, read only after some element has gone, is kept apart
  // (TParent::handles).
  struct TEntry {
    TElement* child = nullptr;
    // HandledElementsFreed when the child was last known alive (kNever:
    // look it up by handle).
    uint64_t alive = kNever;
    // NamedEntityRenames when the child, plainly named, last bore the key
    // (0: its name is read each time).
    uint64_t renames = 0;
    int32_t index = 0;
    uint32_t handle : 31 = 0; // 1 + its place in TParent::handles; 0: none yet
    uint32_t entity : 1 = 0;  // whether the child is an entity
    static constexpr uint64_t kNever = UINT64_MAX;
  };
  struct TParent {
    int count = -1;
    TTextTable<TEntry> groups;     // by the key as given
    std::vector<uint64_t> handles; // of the groups' children
    // ExtentChanges when `groups` started empty: while every change since
    // has been the tool's own appends (inStep), each entry's child is still
    // at its index.
    uint64_t since = 0;
    // Every child's name (ASCII case aside) with 1 + the first place it is
    // at, made when each child is a plain named entity (its name is the one
    // it was given) with a name in ASCII. It holds while the child count
    // stands at the value above, the names hold as at `renames` (namesHold)
    // and the children are the ones folded into `children`; that is known
    // without reading them while no list has changed since `changes` but by
    // the tool's own appends (see quiet).
    TTextTable<int, true> names;
    bool named = false;
    uint64_t renames = 0;
    uint64_t children = 0; // foldChildren when the index was made
    uint64_t changes = 0;  // ExtentChanges when it was last known to hold
  };
  std::unordered_map<uint64_t, TParent> byParent;
  // The root met last, by the handle of the output that named it.
  uint64_t rootHandle = 0;
  TEntity* root = nullptr;
  // The parent met last (a group tree is mostly filled level by level),
  // kept by handle: while it reads as the parent at hand, its handle need
  // not be looked up again.
  TKeptHandle lastParent;
  TParent* last = nullptr;
  // ExtentChanges moves with every change of any element list, on any
  // thread. From quietFrom to quietTo it moved only by the tool's own
  // appends, which took nothing out of any list: an index that held at a
  // count in that range holds still while the count stands at quietTo.
  uint64_t quietFrom = 0;
  uint64_t quietTo = 0;
  // Likewise NamedEntityRenames moved from renamesFrom to renamesTo only by
  // the names of groups the tool made: a name that held at a count in that
  // range holds still while the count stands at renamesTo.
  uint64_t renamesFrom = 0;
  uint64_t renamesTo = 0;

  // Whether the names of plainly named entities stand as they stood when
  // NamedEntityRenames was at `renames`.
  bool namesHold(uint64_t renames) const {
    const uint64_t now = NamedEntityRenames();
    return renames == now || (now == renamesTo && renames >= renamesFrom && renames <= renamesTo);
  }
  // Counts the naming of a group the tool made (the count was at `before`
  // just ahead of it) into the range when that naming was all that moved it.
  void ownName(const TElement* group, uint64_t before) {
    if (!plainlyNamed(group) || NamedEntityRenames() != before + 1) return;
    if (before != renamesTo) renamesFrom = before;
    renamesTo = before + 1;
  }

  // The present count, the quiet range starting anew there when the count
  // moved by something else.
  uint64_t stamp() {
    const uint64_t now = ExtentChanges();
    if (now != quietTo) quietFrom = quietTo = now;
    return now;
  }
  bool inStep(uint64_t changes) const {
    return ExtentChanges() == quietTo && changes >= quietFrom && changes <= quietTo;
  }
  // Adds the element to the entity; the quiet range follows when nothing
  // left a list meanwhile (the tool's work runs on its thread alone).
  void ownAdd(TEntity* entity, TElement* element) {
    const uint64_t before = ExtentChanges();
    const uint64_t removals = ListRemovals();
    entity->AddElement(element);
    const uint64_t after = ExtentChanges();
    if (ListRemovals() != removals)
      quietFrom = after;
    else if (before != quietTo)
      quietFrom = before;
    quietTo = after;
  }

  // The output as an entity (nil when it is none or gone); an element's
  // class stays, so it is told once for each element the output names.
  TEntity* rootOf(const TElementRef<TElement>& output) {
    TElement* element = output.Get();
    if (!element || output.Handle() != rootHandle) {
      rootHandle = output.Handle();
      root = asEntity(element);
    }
    return root;
  }

  // The parent's entries, emptied when the parent changed behind the cache.
  [[gnu::always_inline]] TParent& of(TEntity* parent) {
    if (!last || lastParent.Get() != parent) {
      const uint64_t handle = parent->Handle();
      last = &byParent[handle];
      lastParent.SetElement(handle, parent);
    }
    TParent& known = *last;
    if (known.count != parent->Count()) {
      known.groups.Clear();
      known.handles.clear();
      known.since = stamp();
      known.named = false;
      known.count = parent->Count();
    }
    return known;
  }

  // The entry's child while it lives (nil once it has gone).
  static TElement* childOf(const TParent& known, TEntry& entry) {
    if (entry.alive == HandledElementsFreed()) return entry.child;
    entry.alive = HandledElementsFreed();
    // Kept from an element: the handle names that element or nothing.
    entry.child = static_cast<TElement*>(HandleToObject(known.handles[entry.handle - 1]));
    return entry.child;
  }
  // Makes the entry name the child, at that place of the parent.
  static void keep(TParent& known, TEntry& entry, TElement* child, int index) {
    entry.child = child;
    // An element being destroyed is looked up, and so reads nil.
    entry.alive = child->Flags() & TElement::flagRetired ? TEntry::kNever : HandledElementsFreed();
    entry.renames = 0;
    entry.index = index;
    entry.entity = asEntity(child) != nullptr;
    if (entry.handle == 0) {
      known.handles.push_back(0);
      entry.handle = static_cast<uint32_t>(known.handles.size());
    }
    known.handles[entry.handle - 1] = child->Handle();
  }

  // Whether the parent's index of names holds, made anew when it does not
  // and can be (each child plainly named, in ASCII).
  bool indexed(TEntity* parent, TParent& known) {
    if (known.named && namesHold(known.renames)) {
      if (inStep(known.changes)) return true;
      if (known.children == foldChildren(parent)) {
        known.changes = stamp();
        return true;
      }
    }
    const uint64_t renames = NamedEntityRenames();
    known.names.Clear();
    known.named = false;
    for (int i = 0; i < parent->Count(); ++i) {
      TElement* child = parent->At(i);
      if (!child || !plainlyNamed(child)) return false;
      const std::string name = child->GetName();
      if (!IsAscii(name)) return false;
      int& place = known.names.Get(name, known.names.Hash(name));
      if (place == 0) place = i + 1;
    }
    known.named = true;
    known.renames = renames;
    known.children = foldChildren(parent);
    known.changes = stamp();
    return true;
  }
};

KUV_IMPLEMENT_CLASS(TGroupper, TTool, "t_Groupper") {
  using T = TGroupper;
  b.Object<TEntity, &T::GetCriterion, &T::SetCriterion>("Criterion");
  b.String<&T::GetOwnerClass, &T::SetOwnerClass>("OwnerClass");
  b.String<nullptr, &T::SetNextAssigment>("NextAssigment");
  b.FieldBoolean<&T::FDoItEmpty>("DoItEmpty");
}

TGroupper::TGroupper() = default;
TGroupper::~TGroupper() { delete FAssigments; }

void TGroupper::SetInput(TElement* element) {
  if (element && (element->Flags() & (TElement::flagHasHandle | TElement::flagRetired)) ==
                     TElement::flagHasHandle) {
    FInPut.SetKnown(element, AcquireHandle(static_cast<const TObject*>(element)));
    return;
  }
  TTool::SetInput(element);
}

void TGroupper::SetCriterion(TEntity* value) {
  if (value == FCriterion) return;
  if (FCriterion) FreeElement(FCriterion);
  FCriterion = value;
  if (value) AddElement(value);
}

void TGroupper::ForgetChild(TElement* child) {
  TTool::ForgetChild(child);
  if (child && child == FCriterion) FCriterion = nullptr;
}

std::string TGroupper::GetOwnerClass() const { return FOwnerClass ? FOwnerClass->Name() : ""; }

void TGroupper::SetOwnerClass(const std::string& value) { FOwnerClass = GetRegisteredClass(value); }

TStringListElement* TGroupper::Assigments() {
  if (!FAssigments) FAssigments = new TStringListElement;
  return FAssigments;
}

void TGroupper::SetNextAssigment(const std::string& value) { Assigments()->AddNameIsValue(value); }

namespace {

// The parent's first child named by the key, compared as FindElementName
// compares (equal after LocaleUpperCase); for a key in ASCII, names in ASCII
// are told apart by their bytes without reading the key again.
TElement* childNamed(TEntity* parent, const std::string& key) {
  if (!IsAscii(key)) return parent->FindElementName(key);
  for (TElement* child : parent->Elements()) {
    if (!child) continue;
    const std::string name = child->GetName();
    if (AsciiSameText(name, key)) return child; // true only for a name in ASCII
    if (!IsAscii(name) && LocaleSameText(name, key)) return child;
  }
  return nullptr;
}

} // namespace

// Inlined into groupStep, its one caller: this runs once per element.
[[gnu::always_inline]] inline TElement*
TGroupper::findChild(TEntity* parent, const std::string& key, uint64_t hash, TEntity*& group) {
  TGroupCache& cache = *FCache;
  TGroupCache::TParent& known = cache.of(parent);
  if (TGroupCache::TEntry* entry = known.groups.Find(key, hash)) {
    TElement* child = TGroupCache::childOf(known, *entry);
    if (child && (cache.inStep(known.since) ||
                  (entry->index < parent->Count() && parent->At(entry->index) == child))) {
      // A plainly named child keeps the name it had while no named entity
      // has been named since but the groups the tool made.
      group = entry->entity ? static_cast<TEntity*>(child) : nullptr;
      if (entry->renames != 0 && cache.namesHold(entry->renames)) return child;
      const std::string name = child->GetName();
      if (name == key || LocaleSameText(name, key)) {
        entry->renames = plainlyNamed(child) ? NamedEntityRenames() : 0;
        return child;
      }
    }
  }
  TElement* child = nullptr;
  if (IsAscii(key) && cache.indexed(parent, known)) {
    if (const int* place = known.names.Find(key, known.names.Hash(key)))
      child = parent->At(*place - 1);
  } else {
    child = childNamed(parent, key);
  }
  group = asEntity(child);
  if (child) TGroupCache::keep(known, known.groups.Get(key, hash), child, parent->IndexOf(child));
  return child;
}

void TGroupper::appendGroup(TEntity* parent, const std::string& key, uint64_t hash,
                            TElement* group) {
  TGroupCache::TParent& known = FCache->of(parent);
  FCache->ownAdd(parent, group);
  if (parent->Count() > 0 && parent->At(parent->Count() - 1) == group) {
    // The index takes the new group when it held just before: the group's
    // own naming is the only one since.
    if (known.named && known.count == parent->Count() - 1 && plainlyNamed(group) && IsAscii(key) &&
        group->GetName() == key) {
      int& place = known.names.Get(key, known.names.Hash(key));
      if (place == 0) place = parent->Count();
      known.renames = NamedEntityRenames();
      known.children = foldChild(known.children, group);
    } else {
      known.named = false;
    }
    known.count = parent->Count();
    TGroupCache::keep(known, known.groups.Get(key, hash), group, parent->Count() - 1);
  }
}

namespace {

// What the level's Element := input, then its Catenation, give. Items that
// are plain string values (the usual level) take their text as it is and
// give it back as it is: the key is joined from the texts read, without the
// list's general reading and writing of typed values.
std::string levelKey(TPropertyList* level, TElement* input) {
  const int count = level->Count();
  const TClass* plain = groupClasses().text;
  for (int i = 0; i < count; ++i) {
    TElement* item = level->At(i);
    if (!item || item->ClassType() != plain) {
      level->SetElement(input);
      return level->GetCatenation();
    }
  }
  if (count == 1) { // the usual level: its one text is the key
    auto* item = static_cast<TStringElement*>(level->At(0));
    std::string key = TPropertyList::ItemText(input, item->GetName());
    item->TStringElement::SetAsString(key);
    return key;
  }
  std::string key;
  for (int i = 0; i < count; ++i) {
    auto* item = static_cast<TStringElement*>(level->At(i));
    std::string text = TPropertyList::ItemText(input, item->GetName());
    item->TStringElement::SetAsString(text); // the class is told above
    if (i == 0) {
      key = std::move(text);
    } else {
      key += level->GetDelimiter();
      key += text;
    }
  }
  return key;
}

TElement* createNamed(const TClass* cls, const std::string& name) {
  TObject* object = cls ? cls->CreateInstance() : nullptr;
  auto* element = As<TElement>(object);
  if (!element) {
    delete object;
    return nullptr;
  }
  element->SetName(name);
  return element;
}

} // namespace

TEntity* TGroupper::groupStep(TEntity* parent, TPropertyList* level, TElement* input) {
  std::string key = levelKey(level, input);
  if (key.empty()) key = "___";
  // A plain property list (the usual level) is no TPropsAndClass.
  auto* props =
      level->ClassType() == groupClasses().propertyList ? nullptr : As<TPropsAndClass>(level);
  const TClass* socketClass = nullptr;
  if (props && !props->FSocketClassName.empty())
    socketClass = GetRegisteredClass(props->FSocketClassName);
  const uint64_t hash = TGroupCache::TTextTable<TGroupCache::TEntry>::Hash(key);
  TEntity* group = nullptr;
  if (findChild(parent, key, hash, group)) {
    if (!socketClass) return group;
    if (!group) return nullptr;
    if (auto* socket = As<TEntity>(group->FindElementName(props->FSocketName))) return socket;
    if (group->FindElementName(props->FSocketName)) return nullptr;
    TElement* socket = createNamed(socketClass, props->FSocketName);
    if (!socket) return nullptr;
    group->AddElement(socket);
    return As<TEntity>(socket);
  }
  const TClass* groupClass = nullptr;
  if (props && !props->FOwnerClassName.empty())
    groupClass = GetRegisteredClass(props->FOwnerClassName);
  else
    groupClass = FOwnerClass;
  if (!groupClass) groupClass = &TOwnerEntity::StaticClass();
  const uint64_t renames = NamedEntityRenames();
  TElement* made = createNamed(groupClass, key);
  if (!made) made = createNamed(&TOwnerEntity::StaticClass(), key);
  FCache->ownName(made, renames);
  appendGroup(parent, key, hash, made);
  group = asEntity(made);
  if (!socketClass || !group) return group;
  TElement* socket = createNamed(socketClass, props->FSocketName);
  if (!socket) return nullptr;
  group->AddElement(socket);
  return As<TEntity>(socket);
}

void TGroupper::DoIt() {
  ProcessMessages();
  TElement* input = GetInput();
  if (!input || !FCriterion) return;
  if (!FOwnerClass) FOwnerClass = &TNameEntity::StaticClass();
  if (!GetOutput()) SetOutput(new TOwnerEntity);
  if (!FCache) FCache = std::make_unique<TGroupCache>();
  TEntity* root = FCache->rootOf(FOutput);
  if (!root) return;
  TEntity* target = nullptr;
  // A plain property list (the usual criterion) is told by its class at once.
  auto* single = FCriterion->ClassType() == groupClasses().propertyList
                     ? static_cast<TPropertyList*>(FCriterion)
                     : As<TPropertyList>(FCriterion);
  if (single) {
    target = groupStep(root, single, input);
  } else {
    target = root;
    for (int i = 0; i < FCriterion->Count() && target; ++i)
      if (auto* level = As<TPropertyList>(FCriterion->At(i)))
        target = groupStep(target, level, input);
  }
  if (!target) return;
  if (FAssigments) {
    for (int i = 0; i < FAssigments->Count(); ++i) {
      try {
        target->SetPropertyStringByName(FAssigments->GetNameAtIndex(i),
                                        input->GetPropertyStringByName(FAssigments->GetString(i)));
      } catch (const std::exception&) {
        // a failing assignment is passed over
      }
    }
  }
  if (FDoItEmpty) return;
  FCache->ownAdd(target, input);
  // Groups of the usual classes are no rectangle entities.
  const TClass* targetClass = target->ClassType();
  if (targetClass == groupClasses().named || targetClass == groupClasses().owner ||
      !target->Is<TRectEntity>())
    return;
  // The rectangles of the target and of every rectangle entity above it.
  std::vector<TEntity*> pending{target};
  std::unordered_set<TEntity*> seen{target};
  while (!pending.empty()) {
    auto* rect = static_cast<TRectEntity*>(pending.back());
    pending.pop_back();
    rect->UpdateRect(input);
    for (int i = 0; i < rect->GetOwnersCount(); ++i) {
      TEntity* owner = rect->GetOwnerEntity(i);
      if (owner && owner->Is<TRectEntity>() && seen.insert(owner).second) pending.push_back(owner);
    }
  }
}

// --- TForEachDoScript --------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TForEachDoScript, TCommandLine, "t_ForEachDoScript") {
  using T = TForEachDoScript;
  b.Object<TElement, nullptr, &T::SetNextAutoVar>("NextAutoVar");
}

std::string TForEachDoScript::NumberToPropertyName(int32_t number) {
  if (number == 0) return "ActualDirectory";
  if (number == 1) return "FileName";
  return number > 1 ? "NextAutoVar" : std::string();
}

void TForEachDoScript::SetNextAutoVar(TElement* element) {
  if (!element) return;
  DeclareVar(element->GetName(), TType::_Pointer, nullptr);
  if (auto* variable = As<TElementVar>(GetActualVar())) variable->SetElement(element);
}

void TForEachDoScript::DoIt() {
  auto* entity = As<TEntity>(GetInput());
  if (!entity) return;
  const uint64_t handle = entity->Handle();
  const int count = entity->Count();
  for (int i = 0; i < count; ++i) {
    // The script may free the entity or its children.
    auto* live = As<TEntity>(TElement::FromHandle(handle));
    if (!live || i >= live->Count()) break;
    SetInput(live->At(i));
    TCommandLine::DoIt();
  }
}

// --- block layers ------------------------------------------------------------------------------

std::string BlockNameOfPath(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = last.find('.');
  return dot == std::string::npos ? std::string() : last.substr(0, dot);
}

namespace {

// The input's children, a TInterpretLayer replaced by its own children.
std::vector<TElement*> visitedLayers(TEntity* input) {
  std::vector<TElement*> layers;
  for (int i = 0; i < input->Count(); ++i) {
    TElement* child = input->At(i);
    if (!child) continue;
    if (auto* layer = As<TEntity>(child); layer && isOfClassNamed(child, "TInterpretLayer")) {
      for (int j = 0; j < layer->Count(); ++j)
        if (layer->At(j)) layers.push_back(layer->At(j));
    } else {
      layers.push_back(child);
    }
  }
  return layers;
}

} // namespace

KUV_IMPLEMENT_CLASS(TFindBlockLayer, TTool, "t_BlockLayers") {
  using T = TFindBlockLayer;
  b.FieldString<&T::FLayerType>("LayerType");
  b.FieldString<&T::FLayerName>("LayerName");
}

void TFindBlockLayer::DoIt() {
  auto* input = As<TEntity>(GetInput());
  auto* output = As<TEntity>(GetOutput());
  if (!input || !output) return;
  for (TElement* layer : visitedLayers(input)) {
    const std::string path = layer->GetPropertyStringByName("BlockName");
    if (path.empty()) continue;
    const std::string block = BlockNameOfPath(path);
    const std::string type = layer->GetPropertyStringByName("TYPE");
    if ((FLayerName.empty() || LocaleSameText(FLayerName, block)) &&
        (FLayerType.empty() || LocaleSameText(FLayerType, type)))
      output->AddElement(layer);
  }
}

KUV_IMPLEMENT_CLASS(TBlockLayersTool, TTool, "t_BlockLayers") {}

void TBlockLayersTool::DoIt() {
  auto* input = As<TEntity>(GetInput());
  auto* output = As<TEntity>(GetOutput());
  if (!input || !output) return;
  for (TElement* layer : visitedLayers(input)) {
    std::string groupName;
    if (isOfClassNamed(layer, "TRaster"))
      groupName = "RAS_RAK";
    else if (layer->Is<TGeometryElementCollection>())
      groupName = layer->GetPropertyStringByName("TYPE") + "_" +
                  BlockNameOfPath(layer->GetPropertyStringByName("BlockName"));
    else
      continue;
    TElement* found = output->FindElementName(groupName);
    auto* group = As<TRectEntity>(found);
    if (!found) {
      group = new TRectEntity;
      group->SetName(groupName);
      output->AddElement(group);
    }
    if (!group) continue;
    group->AddAndUpdateRect(layer);
    if (auto* rect = As<TRectEntity>(output)) rect->UpdateRect(group);
  }
}

// --- TScriptTool, TShowMessage -----------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TScriptTool, TTool, "t_ScriptTool") {
  b.FieldString<&TScriptTool::FScript>("Script");
}

std::string TScriptTool::NumberToPropertyName(int32_t) { return "Script"; }

void TScriptTool::DoIt() {
  TTool::DoIt();
  if (FScript.empty()) return;
  TCommandLine interpreter;
  interpreter.SetFileName(ExpandProgramPath(FScript));
  if (TWorld* world = World()) interpreter.SetActiveElement(world);
  interpreter.DoIt();
}

KUV_IMPLEMENT_CLASS(TShowMessage, TTool, "t_ShowMessage") {
  b.FieldString<&TShowMessage::FText>("Text");
}

std::string TShowMessage::NumberToPropertyName(int32_t) { return "Text"; }

void TShowMessage::DoIt() {
  TTool::DoIt();
  UI().ShowMessage(FText);
}

void RegisterScriptToolsClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const TClass* cls :
       {&TGroupper::StaticClass(), &TPropsAndClass::StaticClass(), &TForEachDoScript::StaticClass(),
        &TBlockLayersTool::StaticClass(), &TFindBlockLayer::StaticClass(),
        &TScriptTool::StaticClass(), &TShowMessage::StaticClass()})
    RegisterElementClass(cls);
}

} // namespace kuv
