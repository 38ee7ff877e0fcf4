// The binary element store: what its writer and reader share (reports,
// class defaults, the elements of unknown classes) and the freeing of what a
// load made.
#include "model/element_store.h"

#include "model/class_registry.h"
#include "model/element_store_layout.h"
#include "model/messages.h"
#include "platform/application.h"
#include "platform/handles.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace kuv {

// --- reports -------------------------------------------------------------------------------------

void TStoreReport::Text(const std::string& text) {
  auto* message = new TNelpaTextMessage;
  message->SetMessage(tm_AddToProtocol);
  message->SetText(text);
  message->Post();
}
void TStoreReport::StartProgress(const std::string&, int64_t) {}
void TStoreReport::Progress(int64_t) {}
void TStoreReport::ProgressText(const std::string&) {}
void TStoreReport::EndProgress() {}
void TStoreReport::PumpMessages() { ProcessMessages(); }

namespace {

// The class faults told so far: class, property and fault.
std::mutex toldMutex;
std::unordered_set<std::string> told;

} // namespace

void ForgetReportedClassFaults() {
  std::lock_guard<std::mutex> lock(toldMutex);
  told.clear();
}

namespace store {

// Class, property and fault are joined with NUL characters between them, so the pairs "TA"/"Bc"
// and "TAB"/"c" make different keys. A key already in the set ends the call without a report.
void reportClassFault(TStoreReport& report, const std::string& className,
                      const std::string& property, const char* fault) {
  {
    // The lock covers the set alone and is released before report.Text, so a report's own code
    // never runs while the mutex is held.
    std::lock_guard<std::mutex> lock(toldMutex);
    if (!told.insert(className + '\0' + property + '\0' + fault).second) return;
  }
  report.Text(className + " property " + quoted(property) + fault);
}

TStoreReport& defaultReport() {
  static TStoreReport report;
  return report;
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

bool isStringKind(int kind) { return kind == tkString || kind == tkLString || kind == tkUString; }

// Folds the wide kinds into the narrow ones, so a class record does not tell tkUString from
// tkLString, nor tkWChar from tkChar.
int storedKind(int kind) {
  if (kind == tkUString) return tkLString;
  if (kind == tkWChar) return tkChar;
  return kind;
}

// tkInt64 and tkLString are not in the list and so answer false.
bool isWrittenKind(int kind) {
  switch (kind) {
  case tkInteger:
  case tkEnumeration:
  case tkSet:
  case tkChar:
  case tkWChar:
  case tkFloat:
  case tkString:
  case tkUString:
  case tkClass:
    return true;
  default:
    return false;
  }
}

// The order of the tests matters: equal kinds apply first, so tkClass to tkClass never reaches the
// refusals below. A stored tkInteger goes into a tkInt64 as it is, into a string by conversion,
// and into a tkFloat not at all.
TCompat compatibility(int s, int r) {
  if (s == r) return TCompat::Apply;
  if (r == tkInt64 && s == tkInteger) return TCompat::Apply;
  // The writer stores both character kinds as 2, which reads as 9.
  if ((r == tkWChar && s == tkChar) || (r == tkChar && s == tkWChar)) return TCompat::Apply;
  if (isStringKind(r)) {
    if (s == tkString || s == tkLString) return TCompat::Apply;
    if (s == tkClass) return TCompat::Incompatible;
    return TCompat::Convert;
  }
  // Stored text can be converted to any kind but an object; what is left, such as a float for an
  // integer property, does not fit.
  if (r != tkClass && (s == tkString || s == tkLString)) return TCompat::Convert;
  return TCompat::Incompatible;
}

// --- class defaults --------------------------------------------------------------------------

const TClassDefaults& classDefaults(const TClass* cls) {
  // Entries are never removed and each sits in its own allocation, so the reference handed out
  // stays good while the map grows.
  static std::unordered_map<const TClass*, std::unique_ptr<TClassDefaults>> cache;
  auto& slot = cache[cls];
  if (slot) return *slot;
  // The entry is in the cache before the instance is made. A class whose creation raises or gives
  // nil therefore keeps Known at 0 for its properties and is not tried again.
  slot = std::make_unique<TClassDefaults>();
  TClassDefaults& d = *slot;
  size_t n = static_cast<size_t>(cls->PropCount());
  d.Known.assign(n, 0);
  d.Ordinals.assign(n, 0);
  d.Texts.assign(n, std::string());
  d.ObjectSet.assign(n, 0);
  TObject* fresh = nullptr;
  try {
    fresh = cls->CreateInstance();
  } catch (...) {
    fresh = nullptr;
  }
  if (!fresh) return d;
  for (size_t i = 0; i < n; ++i) {
    const TPropInfo& p = cls->Prop(static_cast<int>(i));
    try {
      if (p.GetOrd && (p.Kind == tkInteger || p.Kind == tkEnumeration || p.Kind == tkSet)) {
        // The value is cut to 32 bits and widened again with its sign, so 4294967295 is held as
        // -1. A comparison with these defaults has to narrow its value the same way.
        d.Ordinals[i] = static_cast<int32_t>(p.GetOrd(fresh));
        d.Known[i] = 1;
      } else if (p.GetStr && isStringKind(p.Kind)) {
        d.Texts[i] = p.GetStr(fresh);
        d.Known[i] = 1;
      } else if (p.GetObj && p.Kind == tkClass) {
        // Just the fact that an object was set is kept, since the pointer would not outlive the
        // fresh instance deleted below.
        d.ObjectSet[i] = p.GetObj(fresh) != nullptr;
        d.Known[i] = 1;
      }
    } catch (...) {
      d.Known[i] = 0;
    }
  }
  try {
    delete fresh;
  } catch (...) {
  }
  return d;
}

} // namespace store

// --- TUnknownClassEntity -----------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TUnknownClassEntity, TOwnerEntity, "NelpaStore") {}

TElement* TUnknownClassEntity::ElementOf(const TStoredValue& value) {
  return As<TElement>(static_cast<TObject*>(ResolveHandle(value.Element)));
}

// --- watching a load -------------------------------------------------------------------------

namespace store {

// SetElementWatch puts this watch in place and answers the one before it, which End restores.
// Nested watches must therefore end in reverse order.
TLoadWatch::TLoadWatch(std::vector<TElement*>& elements, TEntity* scratch)
    : FElements(elements), FScratch(scratch), FOuter(SetElementWatch(this)) {}

TLoadWatch::~TLoadWatch() { End(); }

void TLoadWatch::End() {
  // A second End, such as the destructor's after an explicit one, must do nothing, or it would
  // displace a watch set in between.
  if (FEnded) return;
  FEnded = true;
  SetElementWatch(FOuter);
}

void TLoadWatch::ElementDestroyed(TElement* element) {
  if (!FEnded) {
    // Enters the positions added since the last death: with FIndexed 3 and five elements, 3 and 4
    // are entered. A load without deaths never builds the map.
    for (; FIndexed < FElements.size(); ++FIndexed)
      if (FElements[FIndexed]) FPositions[FElements[FIndexed]] = FIndexed;
    auto it = FPositions.find(element);
    if (it != FPositions.end() && it->second < FElements.size() &&
        FElements[it->second] == element) {
      size_t position = it->second;
      FElements[position] = nullptr;
      ++FDeaths;
      // The slot is emptied, not removed, so positions in both lists keep matching. The scratch
      // list may be shorter or hold something else there, hence both checks.
      if (FScratch && position < static_cast<size_t>(FScratch->Count()) &&
          FScratch->At(static_cast<int>(position)) == element)
        FScratch->Put(static_cast<int>(position), nullptr);
      FPositions.erase(it);
      return;
    }
  }
  // Elements that are not in this list, and all of them after End, are passed on to the watch that
  // was there before.
  if (FOuter) FOuter->ElementDestroyed(element);
}

} // namespace store

// --- freeing loaded elements --------------------------------------------------------------------

void FreeUnreachableElements(const std::vector<TElement*>& elements,
                             const std::vector<uint8_t>& elementMarks, TElement* output) {
  // Elements that the load's own code freed meanwhile are nil: leave them out.
  std::vector<TElement*> compact;
  std::vector<uint8_t> compactMarks;
  // The lists are copied only when there are nil entries. Elements {A, nil, B} with marks {1, 0,
  // 4} become {A, B} and {1, 4}, so one index still serves both.
  bool holes = std::find(elements.begin(), elements.end(), nullptr) != elements.end();
  if (holes)
    for (size_t i = 0; i < elements.size(); ++i)
      if (elements[i]) {
        compact.push_back(elements[i]);
        compactMarks.push_back(elementMarks[i]);
      }
  const std::vector<TElement*>& loaded = holes ? compact : elements;
  const std::vector<uint8_t>& marks = holes ? compactMarks : elementMarks;
  // Mark what the result and the elements owned or referenced from outside reach.
  std::unordered_map<TElement*, size_t> position;
  for (size_t i = 0; i < loaded.size(); ++i) position.emplace(loaded[i], i);
  std::vector<uint8_t> live(loaded.size(), 0);
  std::vector<size_t> work;
  // Marks a loaded element live and queues it once, which ends the walk on cycles. Elements from
  // outside the load are ignored, so nothing is followed through them.
  auto reach = [&](TElement* e) {
    auto it = position.find(e);
    if (it == position.end() || live[it->second]) return;
    live[it->second] = 1;
    work.push_back(it->second);
  };
  if (output) reach(output);
  // The walk starts from the result, kept elements and those with an owner though this load
  // parented them nowhere. kLoadParented alone is no start, because that parent may itself be
  // unreachable.
  for (size_t i = 0; i < loaded.size(); ++i)
    if ((marks[i] & kLoadKept) || (!(marks[i] & kLoadParented) && !loaded[i]->NoOwners()))
      reach(loaded[i]);
  while (!work.empty()) {
    TElement* e = loaded[work.back()];
    work.pop_back();
    if (auto* entity = As<TEntity>(e))
      for (int i = 0; i < entity->Count(); ++i)
        if (TElement* child = entity->At(i)) reach(child);
    // Published object properties count as links. A getter that raises is skipped, and its target
    // then lives only if something else reaches it.
    for (const TPropInfo& info : e->ClassType()->Props()) {
      if (info.Kind != tkClass || !info.GetObj) continue;
      try {
        if (auto* target = As<TElement>(info.GetObj(e))) reach(target);
      } catch (...) {
      }
    }
    // References of an unknown class exist only as stored handles, not as properties, so they are
    // followed separately.
    if (auto* unknown = As<TUnknownClassEntity>(e))
      for (const TStoredValue& v : unknown->StoredValues)
        if (TElement* target = TUnknownClassEntity::ElementOf(v)) reach(target);
  }
  std::vector<TElement*> dead;
  for (size_t i = 0; i < loaded.size(); ++i)
    if (!live[i]) dead.push_back(loaded[i]);
  // A live element may be a child of a dead one: take it out of that list first.
  for (TElement* d : dead)
    if (auto* entity = As<TEntity>(d))
      for (int i = entity->Count() - 1; i >= 0; --i) {
        auto it = position.find(entity->At(i));
        if (it != position.end() && live[it->second]) entity->RemoveElementIndex(i);
      }
  FreeElementsApart(dead.data(), dead.size());
}

void FreeElementsApart(TElement* const* elements, size_t count) {
  std::vector<uint64_t> handles(count);
  // Handles are taken while all the elements are still alive. Deleting one may free others, so
  // later steps resolve the handle again instead of using the array's pointer.
  TElement::Handles(elements, handles.data(), count);
  auto alive = [&](size_t i) -> TElement* {
    return As<TElement>(static_cast<TObject*>(ResolveHandle(handles[i])));
  };
  // Children that are not in the set (made by the elements themselves) stay
  // and go with their entity.
  std::unordered_set<const TElement*> members(elements, elements + count);
  for (size_t i = 0; i < count; ++i) {
    auto* entity = As<TEntity>(alive(i));
    if (!entity) continue;
    try {
      // Going backwards keeps the indexes still to be visited valid. The count is tested again at
      // each step because a removal may shorten the list by more than one.
      for (int k = entity->Count() - 1; k >= 0; --k)
        if (k < entity->Count() && members.count(entity->At(k))) entity->RemoveElementIndex(k);
    } catch (...) {
    }
  }
  // Deleting starts only after all entities have let go of the set's members, so an entity does
  // not take along a member that is still to be handled here. An element already gone resolves to
  // nil and is passed over.
  for (size_t i = 0; i < count; ++i) {
    if (TElement* e = alive(i)) {
      try {
        delete e;
      } catch (...) {
      }
    }
  }
}

} // namespace kuv
