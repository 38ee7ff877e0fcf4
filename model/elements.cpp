// Elements, entities and owner lists.
#include "model/elements.h"
#include "model/entity_names.h"

#include "model/class_registry.h"
#include "model/element_store.h"
#include "model/extent_changes.h"
#include "model/messages.h"
#include "model/prefetch.h"
#include "model/property_access.h"
#include "model/string_utils.h"
#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/fixed_pool.h"
#include "platform/handles.h"
#include "platform/locale_text.h"
#include "platform/ui_service.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kuv {

// --- TSuperList ------------------------------------------------------------------

TSuperList::Block TSuperList::emptyBlock = {0, 0, {nullptr}};

// The blocks of short lists (up to 64 entries: owner lists, vertex lists)
// come from pools, one per capacity, so that making and growing a list takes
// no trip through the heap; longer lists live on the heap.
namespace {

constexpr uint32_t kPooledCapacity = 64;

template <uint32_t Capacity>
using TListBlockPool = TFixedPool<8 + 8 * Capacity, 4096, (Capacity <= 8 ? 2048 : 512)>;

// Calls use with (a nil pointer to) the pool of blocks of that capacity;
// false for a capacity no pool keeps.
using TPooledCapacities = std::integer_sequence<uint32_t, 1, 4, 8, 16, 32, kPooledCapacity>;

template <class Use> bool withListPool(uint32_t capacity, Use use) {
  return [&]<uint32_t... Capacities>(std::integer_sequence<uint32_t, Capacities...>) {
    return ((capacity == Capacities &&
             (use(static_cast<TListBlockPool<Capacities>*>(nullptr)), true)) ||
            ...);
  }
  (TPooledCapacities{});
}

// The smallest pooled capacity that holds count entries; count itself when
// no pool does.
uint32_t pooledCapacityFor(uint32_t count) {
  uint32_t capacity = count;
  [&]<uint32_t... Capacities>(std::integer_sequence<uint32_t, Capacities...>) {
    (void)((count <= Capacities && (capacity = Capacities, true)) || ...);
  }
  (TPooledCapacities{});
  return capacity;
}

// The capacity a full list grows to: one entry first (most elements have
// one owner, and a feature one geometry), then 4, then doubling up to 1024
// and half as much again beyond.
constexpr uint32_t grownCapacity(uint32_t capacity) {
  return capacity < 1      ? 1
         : capacity < 4    ? 4
         : capacity < 1024 ? capacity * 2
                           : capacity + capacity / 2;
}

void* allocateBlock(uint32_t capacity, size_t bytes) {
  void* block = nullptr;
  if (!withListPool(capacity, [&block](auto* pool) {
        block = std::remove_pointer_t<decltype(pool)>::Allocate();
      }))
    block = std::malloc(bytes);
  return block;
}

void freeBlock(void* block, uint32_t capacity) {
  if (!withListPool(capacity,
                    [block](auto* pool) { std::remove_pointer_t<decltype(pool)>::Free(block); }))
    std::free(block);
}

} // namespace

void TSuperList::releaseBlock() { freeBlock(FBlock, FBlock->capacity); }

void TSuperList::indexError(int index) {
  throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

template <uint32_t Capacity> TSuperList::Block* TSuperList::freshBlock() {
  static_assert(Capacity <= kPooledCapacity);
  auto* b = static_cast<Block*>(TListBlockPool<Capacity>::Allocate());
  b->count = 0;
  b->capacity = Capacity;
  return b;
}

void TSuperList::grow() {
  // A list without a block takes one of a single entry (as growTo would
  // make it), straight from its pool.
  if (!FBlock || FBlock == &emptyBlock) {
    static_assert(grownCapacity(0) == 1);
    FBlock = freshBlock<1>();
    return;
  }
  growTo(grownCapacity(FBlock->capacity));
}

void TSuperList::growTo(uint32_t newCapacity) {
  uint32_t count = FBlock ? FBlock->count : 0;
  uint32_t capacity = FBlock ? FBlock->capacity : 0;
  static_assert(offsetof(Block, items) == 8, "the pools' block sizes count an 8-byte header");
  size_t bytes = offsetof(Block, items) + sizeof(TElement*) * newCapacity;
  const bool held = FBlock && FBlock != &emptyBlock;
  Block* b;
  if (held && capacity > kPooledCapacity) {
    b = static_cast<Block*>(std::realloc(FBlock, bytes));
  } else {
    b = static_cast<Block*>(allocateBlock(newCapacity, bytes));
    if (b) {
      b->count = count;
      if (held) {
        std::memcpy(b->items, FBlock->items, sizeof(TElement*) * count);
        freeBlock(FBlock, capacity);
      }
    }
  }
  if (!b) throw std::bad_alloc();
  b->capacity = newCapacity;
  FBlock = b;
}

void TSuperList::Reserve(uint32_t count) {
  if (FBlock && FBlock != &emptyBlock && count <= FBlock->capacity) return;
  if (!FBlock) FBlock = &emptyBlock;
  if (count == 0) return;
  growTo(pooledCapacityFor(count)); // as growing would end with
}

void TSuperList::Append(TElement* const* elements, size_t count) {
  if (count == 0) return;
  NoteExtentChange();
  NoteListChange();
  const size_t total = static_cast<size_t>(Count()) + count;
  if (total > UINT32_MAX) throw std::bad_alloc();
  const uint32_t capacity = FBlock ? FBlock->capacity : 0;
  if (total > capacity) growTo(std::max(static_cast<uint32_t>(total), grownCapacity(capacity)));
  std::memcpy(FBlock->items + FBlock->count, elements, sizeof(TElement*) * count);
  FBlock->count = static_cast<uint32_t>(total);
}

TElement* TSuperList::Get(int index) const {
  if (index < 0 || index >= Count()) indexError(index);
  return FBlock->items[index];
}

void TSuperList::Put(int index, TElement* element) {
  NoteListRemoval();
  NoteExtentChange();
  NoteListChange();
  if (index < 0 || index >= Count()) indexError(index);
  FBlock->items[index] = element;
}

void TSuperList::Insert(int index, TElement* element) {
  NoteExtentChange();
  NoteListChange();
  if (index < 0 || index > Count()) indexError(index);
  if (!FBlock || FBlock->count == FBlock->capacity) grow();
  std::memmove(&FBlock->items[index + 1], &FBlock->items[index],
               sizeof(TElement*) * (FBlock->count - static_cast<uint32_t>(index)));
  FBlock->items[index] = element;
  ++FBlock->count;
}

void TSuperList::Delete(int index) {
  NoteListRemoval();
  NoteExtentChange();
  NoteListChange();
  if (index < 0 || index >= Count()) indexError(index);
  std::memmove(&FBlock->items[index], &FBlock->items[index + 1],
               sizeof(TElement*) * (FBlock->count - static_cast<uint32_t>(index) - 1));
  --FBlock->count;
}

bool TSuperList::Remove(TElement* element) {
  NoteListRemoval();
  NoteExtentChange();
  NoteListChange();
  int index = IndexOf(element);
  if (index < 0) return false;
  Delete(index);
  return true;
}

int TSuperList::IndexOf(const TElement* element) const {
  int n = Count();
  for (int i = 0; i < n; ++i)
    if (FBlock->items[i] == element) return i;
  return -1;
}

void TSuperList::Exchange(int a, int b) {
  NoteListRemoval();
  NoteExtentChange();
  NoteListChange();
  if (a < 0 || a >= Count()) indexError(a);
  if (b < 0 || b >= Count()) indexError(b);
  std::swap(FBlock->items[a], FBlock->items[b]);
}

void TSuperList::clearBlock() {
  freeBlock(FBlock, FBlock->capacity);
  FBlock = &emptyBlock;
}

// --- TOwnerList ------------------------------------------------------------------

void TOwnerList::Add(TElement* element) {
  if (single()) spread();
  if (element && (!FList.FBlock || FList.FBlock == &TSuperList::emptyBlock)) {
    NoteExtentChange();
    FList.FBlock =
        reinterpret_cast<TSuperList::Block*>(reinterpret_cast<uintptr_t>(element) | kSingle);
    return;
  }
  FList.Add(element);
}

void TOwnerList::Insert(int index, TElement* element) {
  if (single()) spread();
  if (index == 0 && FList.Count() == 0) {
    Add(element);
    return;
  }
  FList.Insert(index, element);
}

void TOwnerList::Delete(int index) {
  if (!single()) {
    FList.Delete(index);
    gather();
    return;
  }
  NoteListRemoval();
  NoteExtentChange();
  if (index != 0) TSuperList::indexError(index);
  FList.FBlock = &TSuperList::emptyBlock;
}

bool TOwnerList::removeFromBlock(TElement* element, bool gatherOne) {
  // As TSuperList::Remove, without its second bounds check and without a
  // call to move the few owners after the one taken out.
  NoteListRemoval();
  NoteExtentChange();
  TSuperList::Block* block = FList.FBlock;
  const uint32_t count = block ? block->count : 0;
  TElement** items = block ? block->items : nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    if (items[i] != element) continue;
    if (count - i > 8) {
      std::memmove(&items[i], &items[i + 1], sizeof(TElement*) * (count - i - 1));
    } else {
      for (uint32_t j = i + 1; j < count; ++j) items[j - 1] = items[j];
    }
    block->count = count - 1;
    if (gatherOne) gather();
    return true;
  }
  return false;
}

void TOwnerList::gather() {
  if (FList.Count() != 1 || !FList[0]) return;
  TElement* owner = FList[0];
  FList.Release();
  FList.FBlock = reinterpret_cast<TSuperList::Block*>(reinterpret_cast<uintptr_t>(owner) | kSingle);
}

void TOwnerList::spread() {
  TElement* owner = only();
  // Room for 4, as the list would have grown to by its second entry.
  static_assert(grownCapacity(grownCapacity(0)) == 4);
  TSuperList::Block* block = TSuperList::freshBlock<4>();
  block->items[block->count++] = owner;
  FList.FBlock = block;
}

// --- visit markers -----------------------------------------------------------------

static int32_t visitMarker = 0;

int32_t NewVisitMarker() {
  static std::minstd_rand random(
      static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
  int32_t marker;
  do {
    marker = -static_cast<int32_t>(random() % 32000);
  } while (marker == visitMarker);
  visitMarker = marker;
  return marker;
}

int32_t CurrentVisitMarker() { return visitMarker; }

// --- walks over the tree -----------------------------------------------------------

namespace {

// A stamping walk (StampAndSize, ResetIDs) keeps the entities whose children
// it has still to visit on a list of its own, so that the C++ stack stays
// flat however deep the tree goes, as freeing does. The outermost call of the
// operation on this thread runs the walk; the calls that the walk makes for
// the entities below only stamp their entity and queue it. Each entity is
// stamped before it is queued, so it is queued once.
using TStampWalk = std::vector<TEntity*>;
thread_local TStampWalk* sizeWalk = nullptr;
thread_local TStampWalk* resetWalk = nullptr;

// Queues the entity when a walk of its kind is under way; false when none is.
bool queueInWalk(TStampWalk* walk, TEntity* entity) {
  if (!walk) return false;
  walk->push_back(entity);
  return true;
}

// Runs a walk from the entity (stamped already): `visit` for each child not
// stamped yet of the entity and of every entity queued meanwhile.
template <class Visit> void runStampWalk(TStampWalk*& active, TEntity* entity, Visit visit) {
  TStampWalk pending{entity};
  active = &pending;
  struct End {
    TStampWalk*& active;
    ~End() { active = nullptr; }
  } end{active};
  while (!pending.empty()) {
    TEntity* next = pending.back();
    pending.pop_back();
    for (int i = 0; i < next->Count(); ++i) {
      TElement* child = next->At(i);
      if (child && child->GetID() != visitMarker) visit(child);
    }
  }
}

// A set of owners in one open-addressed table, so that a search up a long
// chain allocates nothing per owner.
class TAskedOwners {
public:
  // False when the owner is in the set already.
  bool Insert(const TEntity* owner) {
    if ((FCount + 1) * 2 > FSlots.size()) grow();
    const size_t mask = FSlots.size() - 1;
    for (size_t i = slotOf(owner, mask);; i = (i + 1) & mask) {
      if (!FSlots[i]) {
        FSlots[i] = owner;
        ++FCount;
        return true;
      }
      if (FSlots[i] == owner) return false;
    }
  }

private:
  static size_t slotOf(const TEntity* owner, size_t mask) {
    uint64_t h = reinterpret_cast<uintptr_t>(owner) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h ^ (h >> 32)) & mask;
  }
  void grow() {
    std::vector<const TEntity*> old(FSlots.empty() ? 16 : FSlots.size() * 2, nullptr);
    old.swap(FSlots);
    FCount = 0;
    for (const TEntity* owner : old)
      if (owner) Insert(owner);
  }
  std::vector<const TEntity*> FSlots; // a power of two long; nil: free
  size_t FCount = 0;
};

// The searches up through the owners (FindClassInOwners and its kin) put
// their question to each owner, which puts it to its own owners in turn. The
// outermost search of this thread keeps the owners still to ask on a stack of
// its own, in the order the question reaches them, and asks each owner once:
// one met again (shared, or in a loop of owners) has no answer the first
// time did not give. The searches that it asks only put their owners there.
struct TOwnerSearch {
  std::vector<TEntity*> pending;
  TAskedOwners asked;
};
thread_local TOwnerSearch* ownerSearch = nullptr;

// Puts the question `ask` (the owner's own search) to the owners, first to
// last, and answers the first answer that is not nil.
template <class OwnerAt, class Ask> TElement* searchOwners(int count, OwnerAt ownerAt, Ask ask) {
  auto queue = [&](TOwnerSearch& search) {
    for (int i = count; i-- > 0;)
      if (TEntity* owner = ownerAt(i)) search.pending.push_back(owner);
  };
  if (TOwnerSearch* search = ownerSearch) {
    queue(*search);
    return nullptr;
  }
  TOwnerSearch search;
  ownerSearch = &search;
  struct End {
    ~End() { ownerSearch = nullptr; }
  } end;
  queue(search);
  while (!search.pending.empty()) {
    TEntity* owner = search.pending.back();
    search.pending.pop_back();
    if (!search.asked.Insert(owner)) continue;
    if (TElement* found = ask(owner)) return found;
  }
  return nullptr;
}

} // namespace

// --- TElement ------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TElement, TPersistent, "Elements") {
  b.Integer<&TElement::GetID, &TElement::SetID>("ID").Stored(false);
  b.String<&TElement::GetName, &TElement::SetName>("Name").StoredBy<&TElement::StoreName>();
  b.Integer<&TElement::GetOwnersCount, nullptr>("OwnersCount").Stored(false);
  b.Integer<&TElement::GetSize, nullptr>("Size").Stored(false);
  b.Integer<&TElement::GetWholeSize, nullptr>("WholeSize").Stored(false);
  b.String<&TElement::Get_ClassName, nullptr>("_ClassName").Stored(false);
}

namespace detail {
std::atomic<uint64_t> handledElementsFreed{0};
} // namespace detail

namespace {

using detail::handledElementsFreed;

// The element-handle pairs this thread used last (messages name the same
// sender and receiver over and over), with the count of freed elements they
// were taken at: while no element with a handle has been freed since, an
// element at a remembered address is the same element with the same handle.
// Plain data, so that reaching it costs no initialisation check.
struct RecentHandles {
  static constexpr unsigned kSize = 4;
  const TElement* element[kSize];
  uint64_t handle[kSize];
  uint64_t freed;
  unsigned next;

  // Forgets everything once an element with a handle has been freed.
  void check() {
    uint64_t now = handledElementsFreed.load(std::memory_order_relaxed);
    if (now != freed) *this = RecentHandles{{}, {}, now, 0};
  }
  // Unrolled: a hit in the first entry, the common one, costs one comparison.
  uint64_t handleOf(const TElement* e) const {
#pragma GCC unroll 4
    for (unsigned i = 0; i < kSize; ++i)
      if (element[i] == e) return handle[i];
    return 0;
  }
  const TElement* elementOf(uint64_t h) const {
#pragma GCC unroll 4
    for (unsigned i = 0; i < kSize; ++i)
      if (handle[i] == h) return element[i];
    return nullptr;
  }
  void remember(const TElement* e, uint64_t h) {
    if (handleOf(e)) return;
    element[next] = e;
    handle[next] = h;
    next = (next + 1) % kSize;
  }
};

thread_local RecentHandles recentHandles{};

} // namespace

namespace {

thread_local TElementWatch* elementWatch = nullptr;

} // namespace

bool ElementWatchOn() { return elementWatch != nullptr; }

TElementWatch* SetElementWatch(TElementWatch* watch) {
  TElementWatch* previous = elementWatch;
  elementWatch = watch;
  return previous;
}

namespace {

// Holds beyond the first of plain elements that more than one entity holds
// (rare: an element is normally held by one entity only).
std::mutex extraHoldsLock;
std::unordered_map<const TElement*, int>& extraHolds() {
  static auto* holds = new std::unordered_map<const TElement*, int>;
  return *holds;
}

} // namespace

TElement::~TElement() {
  if (FFlags & flagHeldMore) {
    std::lock_guard lock(extraHoldsLock);
    extraHolds().erase(this);
  }
  if ((FFlags & flagWatched) && elementWatch) elementWatch->ElementDestroyed(this);
  if (FFlags & flagHasHandle) DropElementHandle(this);
}

void DropElementHandle(const TElement* element) {
  if (!element || !(element->Flags() & TElement::flagHasHandle)) return;
  DropHandle(static_cast<const TObject*>(element));
  element->SetFlag(TElement::flagHasHandle, false);
  handledElementsFreed.fetch_add(1, std::memory_order_relaxed);
}

// --- freeing ---------------------------------------------------------------------------

namespace {

// The elements that the tear-down under way on this thread has still to
// free (see DestroyElement); nil while none is under way. Most tear-downs
// queue a few elements (a feature its geometry), so the first ones wait on
// the stack and only a longer queue takes memory from the heap.
class TTearDown {
public:
  TTearDown() = default;
  TTearDown(const TTearDown&) = delete;
  TTearDown& operator=(const TTearDown&) = delete;
  ~TTearDown() {
    if (FItems != FInline) delete[] FItems;
  }
  bool Empty() const { return FCount == 0; }
  size_t Size() const { return FCount; }
  void Push(TElement* element) {
    if (FCount == FCapacity) grow();
    FItems[FCount++] = element;
  }
  TElement* Pop() { return FItems[--FCount]; }
  // The entry that comes out `ahead` pops after the next one; nil past the bottom.
  TElement* Ahead(size_t ahead) const {
    return ahead < FCount ? FItems[FCount - 1 - ahead] : nullptr;
  }
  // Reverses the entries from position `from` to the end.
  void ReverseFrom(size_t from) { std::reverse(FItems + from, FItems + FCount); }

private:
  void grow() {
    auto* items = new TElement*[FCapacity * 2];
    std::copy(FItems, FItems + FCount, items);
    if (FItems != FInline) delete[] FItems;
    FItems = items;
    FCapacity *= 2;
  }
  TElement* FInline[16];
  TElement** FItems = FInline;
  size_t FCount = 0;
  size_t FCapacity = 16;
};
thread_local TTearDown* tearDown = nullptr;

// The entity whose FreeAll or FreeElement asks its child IsPossibleToFree
// now (nil when none does). The answer is the same whichever owner is asked
// first; the one that asks is at hand, while the others lie far away.
thread_local TEntity* freeingOwner = nullptr;

class TFreeingOwner {
public:
  explicit TFreeingOwner(TEntity* entity) : FPrevious(std::exchange(freeingOwner, entity)) {}
  ~TFreeingOwner() { freeingOwner = FPrevious; }
  TFreeingOwner(const TFreeingOwner&) = delete;
  TFreeingOwner& operator=(const TFreeingOwner&) = delete;

private:
  TEntity* FPrevious;
};

// True when the entity freeing the element now is one of its owners and
// refuses. The owners' answers have no effects of their own, and every one
// of them must consent, so that refusal decides as the asking in order
// would. An owner entity is asked this way only when no empty entry comes
// before the freeing one in its owner list: the asking in order reports
// such an entry, and is left to do so.
bool refusedByFreeingOwner(const TElement* element) {
  TEntity* asking = freeingOwner;
  if (!asking || !(element->Flags() & TElement::flagOwnerEntity)) return false;
  for (TElement* owner : static_cast<const TOwnerEntity*>(element)->Owners()) {
    if (!owner) return false;
    if (owner == asking) return !asking->CanFreeElement(const_cast<TElement*>(element));
  }
  return false;
}

// Frees one element of the tear-down. What its destruction queues comes out
// in the order it was queued, before anything queued earlier.
void destroyNow(TTearDown& t, TElement* element) {
  size_t mark = t.Size();
  delete element;
  t.ReverseFrom(mark);
}

// Takes an element that waits in the queue out of the entities that still
// list it as its owner, as its destructor would have done at once; so the
// queue holds only elements that nothing reaches.
void detachFromOwners(TElement* element) {
  if (element->NoOwners()) return;
  if (auto* entity = As<TOwnerEntity>(element))
    entity->RemoveFromOwners();
  else if (auto* owned = As<TOwnerElement>(element))
    owned->RemoveFromOwners();
}

// Asks for the memory that the elements waiting next in the queue will read
// as they go: a long queue is the children of one entity (the slots of a
// register, the features of a layer), each far from the others, and each
// one's destruction reads its header, then its lists, then its last child
// (a slot's feature) and that one's lists, every read waiting for the one
// before. The steps lie so far apart that each read has arrived by the next.
void prefetchQueued(const TTearDown& t) {
  constexpr size_t kHeader = 12, kLists = 6, kChild = 3, kChildLists = 1;
  PrefetchLines(t.Ahead(kHeader));
  PrefetchOwnersOf(t.Ahead(kLists));
  PrefetchChildrenOf(t.Ahead(kLists));
  // An entity's children go from the last.
  auto lastChild = [&t](size_t ahead) -> const TElement* {
    const TElement* e = t.Ahead(ahead);
    if (!e || !(e->Flags() & TElement::flagOwnerEntity)) return nullptr;
    const auto* entity = static_cast<const TOwnerEntity*>(e);
    return entity->Count() > 0 ? entity->At(entity->Count() - 1) : nullptr;
  };
  PrefetchLines(lastChild(kChild));
  const TElement* child = lastChild(kChildLists);
  PrefetchOwnersOf(child);
  PrefetchChildrenOf(child);
}

// Delivers the pending messages outside the tear-down under way: an element
// that a handler frees is freed at once, not left to the outer walk.
void processMessagesOutsideTearDown() {
  TTearDown* outer = std::exchange(tearDown, nullptr);
  struct Restore {
    TTearDown* outer;
    ~Restore() { tearDown = outer; }
  } restore{outer};
  ProcessMessages();
}

} // namespace

void RetireElement(const TElement* element) {
  if (!element || (element->Flags() & TElement::flagRetired)) return;
  element->SetFlag(TElement::flagRetired, true);
  if (!(element->Flags() & TElement::flagHasHandle)) return;
  RetireHandle(static_cast<const TObject*>(element));
  handledElementsFreed.fetch_add(1, std::memory_order_relaxed);
}

// As DestroyElement, for a child that FreeAll has just taken out of its
// last owner: an owner entity left without owners is queued without asking.
static void destroyDetached(TElement* element) {
  TTearDown* active = tearDown;
  if (!active || !(element->Flags() & TElement::flagOwnerEntity) ||
      static_cast<TOwnerEntity*>(element)->Owners().Count() != 0) {
    DestroyElement(element);
    return;
  }
  RetireElement(element);
  active->Push(element);
}

void DestroyElement(TElement* element) {
  if (!element) return;
  RetireElement(element);
  if (TTearDown* active = tearDown) {
    detachFromOwners(element);
    active->Push(element);
    return;
  }
  TTearDown t;
  tearDown = &t;
  struct End {
    ~End() { tearDown = nullptr; }
  } end;
  // It leaves the entities that still hold it while it is whole, so that an
  // owner's RemoveElement may still read it.
  detachFromOwners(element);
  destroyNow(t, element);
  while (!t.Empty()) {
    prefetchQueued(t);
    destroyNow(t, t.Pop());
  }
}

// Handle and FromHandle answer most calls from the recently used handles:
// that path saves no registers and calls nothing, the table's is apart.
uint64_t TElement::Handle() const {
  RecentHandles& r = recentHandles;
  r.check();
  if (uint64_t h = r.handleOf(this)) return h;
  auto fromTable = [](const TElement* self, RecentHandles& recent) __attribute__((noinline)) {
    uint64_t h = AcquireHandle(static_cast<const TObject*>(self));
    if (!(self->FFlags & flagHasHandle)) {
      self->FFlags |= flagHasHandle;
      self->HandleTaken();
    }
    if (self->FFlags & flagRetired) RetireHandle(static_cast<const TObject*>(self));
    recent.remember(self, h);
    return h;
  };
  return fromTable(this, r);
}

void TElement::Handles(TElement* const* elements, uint64_t* handles, size_t count) {
  // Looked up in the table in batches, whose lookups wait for the memory
  // together; the few handles remembered for single lookups are of no use
  // for many elements, and are left as they are.
  constexpr size_t batch = 64;
  const void* objects[batch];
  for (size_t from = 0; from < count; from += batch) {
    const size_t n = std::min(batch, count - from);
    for (size_t k = 0; k < n; ++k) objects[k] = static_cast<const TObject*>(elements[from + k]);
    AcquireHandles(objects, handles + from, n);
    for (size_t k = 0; k < n; ++k) {
      TElement* e = elements[from + k];
      if (!e || (e->FFlags & flagHasHandle)) continue;
      e->FFlags |= flagHasHandle;
      e->HandleTaken();
      if (e->FFlags & flagRetired) RetireHandle(static_cast<const TObject*>(e));
    }
  }
}

TElement* TElement::FromHandle(uint64_t handle) {
  if (!handle) return nullptr;
  RecentHandles& r = recentHandles;
  r.check();
  if (const TElement* e = r.elementOf(handle))
    return e->FFlags & flagRetired ? nullptr : const_cast<TElement*>(e);
  auto fromTable = [](uint64_t h, RecentHandles & recent) __attribute__((noinline)) {
    TElement* e = As<TElement>(static_cast<TObject*>(ResolveHandle(h)));
    if (e) recent.remember(e, h);
    return e;
  };
  return fromTable(handle, r);
}

int32_t TElement::GetSize() { return static_cast<int32_t>(ClassType()->InstanceSize()); }

int32_t TElement::GetWholeSize() {
  NewVisitMarker();
  return StampAndSize();
}

int32_t TElement::StampAndSize() {
  FID = visitMarker;
  return GetSize();
}

std::string TElement::GetName() const { return ClassName(); }
void TElement::SetName(const std::string&) {}
TEntity* TElement::GetOwnerEntity(int) { return nullptr; }
void TElement::PutOwner(int, TEntity*) {}
int32_t TElement::GetOwnersCount() const { return 0; }
bool TElement::StoreName() const { return false; }
bool TElement::NoElements() const { return true; }

TElement* TElement::CreateEnvelope() {
  auto* envelope = static_cast<TElement*>(ClassType()->CreateInstance());
  if (!envelope) return nullptr;
  envelope->FID = 0;
  envelope->SetName("Obálka: " + GetName());
  return envelope;
}

void TElement::HandleMessage(TNelpaMessage*&, bool&) {}
void TElement::OnTimer() {}
// A plain element keeps no owner list, only how often it is held, so that
// an entity freeing its children frees it only when no other still holds
// it (IsPossibleToFree). An entity that drops it without RemoveOwner (Put,
// Clear) still counts as holding it.
void TElement::AddOwner(TEntity*) {
  if (!(FFlags & flagHeld)) {
    FFlags |= flagHeld;
    return;
  }
  std::lock_guard lock(extraHoldsLock);
  ++extraHolds()[this];
  FFlags |= flagHeldMore;
}

void TElement::RemoveOwner(TEntity*) {
  if (!(FFlags & flagHeldMore)) {
    FFlags &= ~flagHeld;
    return;
  }
  std::lock_guard lock(extraHoldsLock);
  auto found = extraHolds().find(this);
  if (found != extraHolds().end() && --found->second > 0) return;
  if (found != extraHolds().end()) extraHolds().erase(found);
  FFlags &= ~flagHeldMore;
}
bool TElement::IsMyOwner(const TEntity*) const { return false; }
bool TElement::NoOwners() const { return GetOwnersCount() <= 0; }
TEntity* TElement::FindOwnerClass(const TClass*) { return nullptr; }
TEntity* TElement::FindOwnerName(const std::string&) { return nullptr; }

TElement* TElement::FindClassInOwners(const TClass* cls) {
  if (InheritsFrom(cls)) return this;
  return searchOwners(
      GetOwnersCount(), [this](int i) { return GetOwnerEntity(i); },
      [cls](TEntity* o) { return o->FindClassInOwners(cls); });
}

TElement* TElement::FindClassWithOwnerInOwners(const TClass* cls, const TEntity* owner) {
  if (InheritsFrom(cls) && IsMyOwner(owner)) return this;
  return searchOwners(
      GetOwnersCount(), [this](int i) { return GetOwnerEntity(i); },
      [cls, owner](TEntity* o) { return o->FindClassWithOwnerInOwners(cls, owner); });
}

TElement* TElement::FindFirstClassWithOwnerInOwners(const TClass* cls, const TEntity* owner) {
  if (InheritsFrom(cls)) return IsMyOwner(owner) ? this : nullptr;
  return searchOwners(
      GetOwnersCount(), [this](int i) { return GetOwnerEntity(i); },
      [cls, owner](TEntity* o) { return o->FindFirstClassWithOwnerInOwners(cls, owner); });
}

bool TElement::IsPossibleToFree() {
  if (FFlags & flagHeldMore) return false;
  int n = GetOwnersCount();
  if (n <= 1) return true;
  if (refusedByFreeingOwner(this)) return false;
  for (int i = 0; i < n; ++i)
    if (TEntity* owner = GetOwnerEntity(i))
      if (!owner->CanFreeElement(this)) return false;
  return true;
}

void TElement::ResetID() {
  NewVisitMarker();
  ResetIDs();
}

void TElement::ResetIDs() { FID = visitMarker; }

bool TElement::HasPropertyByName(std::string_view name) const {
  return GetPropIndexByName(this, name) >= 0;
}

std::string TElement::GetPropertyStringByName(std::string_view name) {
  return GetPropStringByName(this, name);
}

void TElement::SetPropertyStringByName(std::string_view name, const std::string& value) {
  SetPropStringByName(this, name, value);
}

int32_t TElement::GetPropertyLongIntByName(std::string_view name) {
  int64_t v;
  if (!TryStrToInt64Text(GetPropertyStringByName(name), v) || v < INT32_MIN || v > INT32_MAX)
    return 0;
  return static_cast<int32_t>(v);
}

void TElement::SetPropertyLongIntByName(std::string_view name, int32_t value) {
  SetPropertyStringByName(name, std::to_string(value));
}

int64_t TElement::GetPropertyIntByName(std::string_view name) {
  int64_t v;
  return TryStrToInt64Text(GetPropertyStringByName(name), v) ? v : 0;
}

void TElement::SetPropertyIntByName(std::string_view name, int64_t value) {
  SetPropertyStringByName(name, std::to_string(value));
}

bool TElement::GetPropertyBooleanByName(std::string_view name) {
  std::string text = GetPropertyStringByName(name);
  return !text.empty() && (text[0] == 'T' || text[0] == 't');
}

void TElement::SetPropertyBooleanByName(std::string_view name, bool value) {
  SetPropertyStringByName(name, value ? "TRUE" : "FALSE");
}

// --- the old stream form ------------------------------------------------------------

namespace {

// The element at a position of the elements read so far; a position not read
// yet (or none at all) raises the list's index error.
TElement* readAt(TEntity* index, int32_t position) {
  if (!index || position < 0 || position >= index->Count())
    throw EListError("List index out of bounds (" + std::to_string(position) + ")");
  return index->Get(position);
}

} // namespace

void TElement::Load(TValueReader& reader, TEntity*) { FID = reader.ReadInteger(); }

void TElement::Save(TValueWriter& writer) {
  writer.WriteString(ClassName());
  writer.WriteInteger(FID);
}

TElement* TElement::LoadElement(TValueReader& reader, TEntity* index) {
  int32_t position = reader.ReadInteger();
  return position < 0 ? nullptr : readAt(index, position);
}

void TElement::SaveElement(const TElement* element, TValueWriter& writer) {
  writer.WriteInteger(element ? element->GetID() : -1);
}

void TNameElement::Load(TValueReader& reader, TEntity* index) {
  TElement::Load(reader, index);
  SetName(reader.ReadString());
}

void TNameElement::Save(TValueWriter& writer) {
  TElement::Save(writer);
  writer.WriteString(GetName());
}

void TEntity::Load(TValueReader& reader, TEntity* index) {
  TElement::Load(reader, index);
  reader.ReadListBegin();
  while (!reader.NextIsListEnd()) AddElement(readAt(index, reader.ReadInteger()));
  reader.ReadListEnd();
}

void TEntity::Save(TValueWriter& writer) {
  TElement::Save(writer);
  writer.WriteListBegin();
  for (TElement* child : FElements)
    if (child) writer.WriteInteger(child->GetID());
  writer.WriteListEnd();
}

void TNameEntity::Load(TValueReader& reader, TEntity* index) {
  TEntity::Load(reader, index);
  SetName(reader.ReadString());
}

void TNameEntity::Save(TValueWriter& writer) {
  TEntity::Save(writer);
  writer.WriteString(GetName());
}

// --- TNameElement --------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TNameElement, TElement, "Elements") {}

int32_t TNameElement::GetSize() {
  return static_cast<int32_t>(ClassType()->InstanceSize() + FName.size() + 1);
}
std::string TNameElement::GetName() const { return FName.empty() ? ClassName() : FName; }
void TNameElement::SetName(const std::string& name) { FName = name; }
bool TNameElement::StoreName() const { return !FName.empty(); }

// --- owner lists -----------------------------------------------------------------------

namespace {

TEntity* ownerAt(const TOwnerList& owners, int index) {
  if (index < 0 || index >= owners.Count()) return nullptr;
  return static_cast<TEntity*>(owners[index]);
}

void putOwner(TOwnerList& owners, int index, TEntity* entity) {
  if (index == 0)
    owners.Add(entity);
  else
    owners.Insert(index, entity);
}

void removeOwner(TOwnerList& owners, TEntity* entity) {
  if (owners.Exists()) owners.Remove(entity);
}

TEntity* findOwnerClass(const TOwnerList& owners, const TClass* cls, bool throughEnvelopes) {
  for (TElement* o : owners) {
    auto* owner = static_cast<TEntity*>(o);
    if (throughEnvelopes)
      if (auto* envelope = As<TEnvelopeEntity>(owner)) owner = envelope->Owner();
    if (owner && owner->InheritsFrom(cls)) return owner;
  }
  return nullptr;
}

TEntity* findOwnerName(const TOwnerList& owners, const std::string& name, bool throughEnvelopes) {
  for (TElement* o : owners) {
    auto* owner = static_cast<TEntity*>(o);
    if (throughEnvelopes)
      if (auto* envelope = As<TEnvelopeEntity>(owner)) owner = envelope->Owner();
    if (owner && owner->GetName() == name) return owner;
  }
  return nullptr;
}

} // namespace

// --- TOwnerElement -----------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TOwnerElement, TNameElement, "Elements") {}

TOwnerElement::~TOwnerElement() { RemoveFromOwners(); }

void TOwnerElement::RemoveFromOwners() {
  // Each owner's RemoveElement calls back RemoveOwner, which shortens the list.
  while (FOwners.Count() > 0) {
    int last = FOwners.Count() - 1;
    auto* owner = static_cast<TEntity*>(FOwners[last]);
    if (owner) owner->RemoveElement(this);
    if (FOwners.Count() > last) FOwners.Delete(last);
  }
  FOwners.Release();
}

TEntity* TOwnerElement::GetOwnerEntity(int index) { return ownerAt(FOwners, index); }
void TOwnerElement::PutOwner(int index, TEntity* entity) { putOwner(FOwners, index, entity); }
int32_t TOwnerElement::GetOwnersCount() const { return FOwners.Count(); }
void TOwnerElement::AddOwner(TEntity* entity) { FOwners.Add(entity); }
void TOwnerElement::RemoveOwner(TEntity* entity) { removeOwner(FOwners, entity); }
bool TOwnerElement::IsMyOwner(const TEntity* entity) const { return FOwners.IndexOf(entity) >= 0; }
bool TOwnerElement::NoOwners() const { return FOwners.Count() == 0; }
TEntity* TOwnerElement::FindOwnerClass(const TClass* cls) {
  return findOwnerClass(FOwners, cls, false);
}
TEntity* TOwnerElement::FindOwnerName(const std::string& name) {
  return findOwnerName(FOwners, name, false);
}

// --- TEntity ---------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TEntity, TElement, "Elements") {
  b.Object<TElement, nullptr, &TEntity::SetNextElement>("NextElement").Stored(false);
  b.Object<TElement, nullptr, &TEntity::SetElementToFree>("ElementToFree").Stored(false);
  b.Object<TElement, nullptr, &TEntity::SetElementToRemove>("ElementToRemove").Stored(false);
  b.Object<TElement, nullptr, &TEntity::SetAddAllFrom>("AddAllFrom").Stored(false);
  b.Object<TElement, nullptr, &TEntity::SetAddAllFromRev>("AddAllFromRev").Stored(false);
  b.Integer<&TEntity::GetWholeCount, nullptr>("WholeCount").Stored(false);
  b.Integer<&TEntity::GetCount, nullptr>("Count").Stored(false);
  b.Integer<&TEntity::GetLastIndex, nullptr>("LastIndex").Stored(false);
}

TEntity::~TEntity() {
  // Nothing reaches the entity while its children go, not even a message
  // that the pumping of FreeAll delivers.
  RetireElement(this);
  TEntity::FreeAll();
  FElements.Release();
}

int32_t TEntity::StampAndSize() {
  FID = visitMarker;
  // Below the outermost call an entity answers its own size; the walk adds
  // those of its children. Sizes add up as 32-bit integers do, wrapping.
  if (queueInWalk(sizeWalk, this)) return GetSize();
  auto size = static_cast<uint32_t>(GetSize());
  runStampWalk(sizeWalk, this,
               [&size](TElement* child) { size += static_cast<uint32_t>(child->StampAndSize()); });
  return static_cast<int32_t>(size);
}

bool TEntity::NoElements() const { return FElements.Count() == 0; }

TElement* TEntity::CreateEnvelope() {
  TElement* envelope = TElement::CreateEnvelope();
  auto* entity = As<TEntity>(envelope);
  if (!entity) return envelope;
  for (int i = 0; i < FElements.Count(); ++i) {
    TElement* child = FElements[i];
    if (!child) continue;
    entity->AddElement(child->NoOwners() ? child->CreateEnvelope() : child);
  }
  return envelope;
}

void TEntity::OnTimer() {
  for (int i = 0; i < FElements.Count(); ++i)
    if (TElement* child = FElements[i]) child->OnTimer();
}

void TEntity::ResetIDs() {
  FID = visitMarker;
  if (queueInWalk(resetWalk, this)) return;
  runStampWalk(resetWalk, this, [](TElement* child) { child->ResetIDs(); });
}

int32_t TEntity::GetCount() {
  FElements.Create();
  return FElements.Count();
}

int32_t TEntity::GetLastIndex() { return GetCount() - 1; }

TElement* TEntity::Get(int index) {
  if (!FElements.Exists()) {
    FElements.Create();
    return nullptr;
  }
  return FElements.Get(index);
}

void TEntity::Put(int index, TElement* element) {
  FElements.Create();
  if (index == 0 && FElements.Count() == 0)
    FElements.Add(element);
  else
    FElements.Put(index, element);
}

int TEntity::IndexOf(const TElement* element) const { return FElements.IndexOf(element); }

void TEntity::FreeAll() {
  if (FElements.Count() == 0) return; // as NoElements, without the virtual call
  if (FElements.Count() > 200) processMessagesOutsideTearDown();
  try {
    freeChildren(false);
  } catch (const std::exception& e) {
    UI().ShowMessage(GetName() + " TEntity.FreeAll\n" + e.what());
  }
}

void TEntity::HardFreeAll() {
  if (FElements.Count() == 0) return;
  if (FElements.Count() > 200) processMessagesOutsideTearDown();
  try {
    freeChildren(true);
  } catch (const std::exception& e) {
    UI().ShowMessage(std::string("TEntity.HardFreeAll\n") + e.what());
  }
}

void TEntity::freeChildren(bool hard) {
  // From the last child to the first. A freed child's destructor may remove
  // further entries of itself from this list; each visited entry is cleared
  // first, so the walk never meets a freed child and only has to follow the
  // list's shortening. A child that a destructor adds meanwhile is freed by
  // another walk over what the list then holds.
  // The children are asked for a few entries ahead, and the owner lists of
  // owner entities half as far ahead (their headers have come by then): a
  // long list of them (a layer of features) lies far apart in memory, and
  // each child's first read would otherwise wait for it alone.
  // The last children, which no step asks for ahead, are asked for at
  // once (a short list, an area's boundary lines, has no others), and their
  // owner lists when their headers have come.
  constexpr int kAhead = 16, kOwnersAhead = 8;
  const int last = FElements.Count() - 1;
  for (int i = last; i >= 0 && i > last - kAhead; --i) PrefetchLines(FElements[i]);
  for (int i = last; i >= 0 && i > last - kOwnersAhead; --i) PrefetchOwnersOf(FElements[i]);
  for (bool again = true; again;) {
    for (int i = FElements.Count() - 1; i >= 0; i = std::min(i - 1, FElements.Count() - 1)) {
      if (i >= kAhead) PrefetchLines(FElements[i - kAhead]);
      if (i >= kOwnersAhead) PrefetchOwnersOf(FElements[i - kOwnersAhead]);
      TElement* child = FElements[i];
      if (!child) continue;
      if (hard) {
        FElements.Put(i, nullptr);
        try {
          child->RemoveOwner(this);
          DestroyElement(child);
        } catch (...) {
        }
        continue;
      }
      bool canFree;
      {
        TFreeingOwner asking(this);
        canFree = child->IsPossibleToFree();
      }
      FElements.Put(i, nullptr);
      if (child->Flags() & flagOwnerEntity) { // most children: without the virtual calls
        static_cast<TOwnerEntity*>(child)->RemoveOwner(this);
        if (canFree) destroyDetached(child);
        continue;
      }
      child->RemoveOwner(this);
      if (canFree) DestroyElement(child);
    }
    again = std::any_of(FElements.begin(), FElements.end(), [](TElement* e) { return e; });
  }
  FElements.Clear();
}

void TEntity::FastFreeAll() {
  // Depth first without recursion: `open` holds the entities whose children
  // are being freed, innermost last; each is freed once it is empty (this
  // one is only emptied). An entity met again inside itself is not opened
  // twice.
  std::vector<TEntity*> open{this};
  std::unordered_set<TEntity*> opened{this};
  while (!open.empty()) {
    TEntity* entity = open.back();
    TSuperList& list = entity->FElements;
    if (list.Count() == 0) {
      open.pop_back();
      opened.erase(entity);
      list.Clear();
      if (entity != this) DestroyElement(entity);
      continue;
    }
    TElement* child = list[list.Count() - 1];
    list.Delete(list.Count() - 1);
    if (!child) continue;
    child->RemoveOwner(entity);
    auto* sub = As<TEntity>(child);
    if (sub && opened.count(sub)) continue; // freed when its own turn ends
    if (sub && sub->Count() > 0) {
      open.push_back(sub);
      opened.insert(sub);
    } else {
      DestroyElement(child);
    }
  }
}

TElement* TEntity::CreateElement(const std::string& className, const std::string& name) {
  const TClass* cls = GetRegisteredClass(className);
  if (!cls || !cls->IsElementClass()) return nullptr;
  auto* element = static_cast<TElement*>(cls->CreateInstance());
  if (!element) return nullptr;
  element->SetName(name);
  AddElement(element);
  return element;
}

void TEntity::AddElement(TElement* element) {
  if (!element) return;
  FElements.Create();
  element->AddOwner(this);
  FElements.Add(element);
}

void TEntity::InsertElement(int index, TElement* element) {
  if (!element) return;
  if (!FElements.Exists()) {
    if (index != 0) return;
    FElements.Create();
  }
  FElements.Insert(index, element);
  element->AddOwner(this);
}

void TEntity::RemoveElement(TElement* element) {
  if (!element || !FElements.Exists()) return;
  try {
    element->RemoveOwner(this);
  } catch (...) {
    UI().Beep();
  }
  FElements.Remove(element);
}

void TEntity::RemoveElementIndex(int index) {
  if (index < 0 || index >= FElements.Count()) return;
  if (TElement* element = FElements[index]) {
    try {
      element->RemoveOwner(this);
    } catch (...) {
      UI().Beep();
    }
  }
  FElements.Delete(index);
}

void TEntity::freeEntry(int index, TElement* element) {
  FElements.Delete(index);
  // Asked while the entity still counts among the owners; detached either
  // way (a destroyed element's other owners let go of it in its destructor).
  bool canFree;
  {
    TFreeingOwner asking(this);
    canFree = element->IsPossibleToFree();
  }
  element->RemoveOwner(this);
  if (canFree) DestroyElement(element);
}

void TEntity::FreeElement(TElement* element) {
  if (!element || !FElements.Exists()) return;
  // Only a child is the entity's to free: an element it does not hold (itself
  // included) belongs to others.
  int index = FElements.IndexOf(element);
  if (index < 0) return;
  try {
    freeEntry(index, element);
  } catch (const std::exception& e) {
    UI().ShowMessage(std::string("TEntity.FreeElement\n") + e.what());
  }
}

void TEntity::FreeElementIndex(int index) {
  if (index < 0 || index >= FElements.Count()) return;
  try {
    TElement* element = FElements[index];
    if (element)
      freeEntry(index, element);
    else
      FElements.Delete(index);
  } catch (const std::exception& e) {
    UI().ShowMessage(std::string("TEntity.FreeElement\n") + e.what());
  }
}

TElement* TEntity::FindElementClass(const TClass* cls) {
  for (TElement* child : FElements)
    if (child && child->InheritsFrom(cls)) return child;
  return nullptr;
}

TElement* TEntity::FindElementName(const std::string& name) {
  for (TElement* child : FElements)
    if (child && LocaleSameText(child->GetName(), name)) return child;
  return nullptr;
}

TElement* TEntity::FindElementByProperty(std::string_view propertyName, const std::string& value) {
  for (TElement* child : FElements)
    if (child && LocaleSameText(child->GetPropertyStringByName(propertyName), value)) return child;
  return nullptr;
}

TElement* TEntity::FindElementByProperty(const std::string& value) {
  return FindElementName(value);
}

bool TEntity::CanFreeElement(TElement*) { return false; }

void TEntity::Clear() { FElements.Clear(); }

void TEntity::ExchangeElements(TElement* a, TElement* b) {
  FElements.Exchange(FElements.IndexOf(a), FElements.IndexOf(b));
}

void TEntity::ExchangeElementsIndex(int a, int b) {
  if (FElements.Exists()) FElements.Exchange(a, b);
}

void TEntity::GetElements(TEntity* source, int first, int last) {
  if (!source) return;
  for (int i = first; i <= last; ++i) AddElement(source->Get(i));
}

int TEntity::GetClassCount(const TClass* cls) const {
  int n = 0;
  for (TElement* child : FElements)
    if (child && child->InheritsFrom(cls)) ++n;
  return n;
}

TElement* TEntity::FindOrCreateElementName(const TClass* cls, const std::string& name) {
  if (TElement* found = FindElementName(name)) return found;
  if (!cls || !cls->IsElementClass()) return nullptr;
  auto* element = static_cast<TElement*>(cls->CreateInstance());
  if (!element) return nullptr;
  element->SetName(name);
  AddElement(element);
  return element;
}

void TEntity::ExchangeFieldElement(TElement*& field, TElement* element) {
  if (field == element && element) return; // freeing it would leave the field dangling
  if (field) {
    FreeElement(field);
    field = element;
    AddElement(element);
  } else {
    field = element;
    if (IndexOf(element) < 0) AddElement(element);
  }
}

TElement* TEntity::GetElement(const std::string& name) {
  if (auto* aliases = FindElement<TAliases>())
    if (TElement* aliased = aliases->GetAlias(name)) return aliased;
  return FindElementName(name);
}

void TEntity::SetElement(const std::string& name, TElement* element) {
  auto* aliases = FindElement<TAliases>();
  if (!aliases) {
    aliases = new TAliases;
    AddElement(aliases);
  }
  TElement* previous = aliases->GetAlias(name);
  if (previous && previous == element) {
    // Already the alias: freeing it first would add a freed element.
    if (IndexOf(element) < 0) AddElement(element);
    return;
  }
  if (previous) FreeElement(previous);
  aliases->SetAlias(name, element);
  AddElement(element);
}

int32_t TEntity::GetWholeCount() {
  // The entries of the child list of every entity below, each entity once,
  // counted without recursion.
  const int32_t marker = NewVisitMarker();
  int64_t n = 0;
  std::vector<TEntity*> work{this};
  FID = marker;
  while (!work.empty()) {
    TEntity* entity = work.back();
    work.pop_back();
    n += entity->Count();
    for (TElement* child : entity->Elements()) {
      if (!child || child->GetID() == marker) continue;
      child->SetID(marker);
      if (auto* sub = As<TEntity>(child)) work.push_back(sub);
    }
  }
  return static_cast<int32_t>(std::min<int64_t>(n, INT32_MAX));
}

void TEntity::AddSortedByName(TElement* element) {
  int n = FElements.Count();
  if (n == 0) {
    AddElement(element);
    return;
  }
  // An empty entry (left by Put) has no name and is passed over.
  std::string name = element->GetName();
  TElement* last = FElements[n - 1];
  if (last && last->GetName() > name) {
    for (int i = 0; i < n; ++i) {
      if (FElements[i] && FElements[i]->GetName() > name) {
        InsertElement(i, element);
        return;
      }
    }
  }
  AddElement(element);
}

void TEntity::SetAddAllFrom(TElement* e) {
  auto* source = As<TEntity>(e);
  if (!source) return;
  for (int i = 0, n = source->Count(); i < n; ++i) AddElement(source->At(i));
}

void TEntity::SetAddAllFromRev(TElement* e) {
  auto* source = As<TEntity>(e);
  if (!source) return;
  for (int i = source->Count() - 1; i >= 0; --i) AddElement(source->At(i));
}

// --- TAliases, TAliasElement -------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TAliases, TEntity, "Elements") {}

TElement* TAliases::GetAlias(const std::string& name) {
  auto* alias = As<TAliasElement>(FindElementName(name));
  return alias ? alias->GetElement() : nullptr;
}

void TAliases::SetAlias(const std::string& name, TElement* element) {
  if (!element) return;
  auto* alias = As<TAliasElement>(FindElementName(name));
  if (!alias) {
    alias = new TAliasElement;
    alias->SetName(name);
    AddElement(alias);
  }
  alias->SetElement(element);
}

KUV_IMPLEMENT_CLASS(TAliasElement, TOwnerElement, "Elements") {}

// --- TQuickEntity ----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TQuickEntity, TEntity, "Elements") {
  b.Boolean<nullptr, &TQuickEntity::SetClearIt>("ClearIt").Stored(false);
}

void TQuickEntity::AddElement(TElement* element) {
  if (!element) return;
  FElements.Add(element);
}

void TQuickEntity::InsertElement(int index, TElement* element) {
  if (!element) return;
  if (!FElements.Exists()) {
    if (index != 0) return;
    FElements.Create();
  }
  FElements.Insert(index, element);
}

// --- TEnvelopeEntity -------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TEnvelopeEntity, TEntity, "Elements") {}

void TEnvelopeEntity::AddOwner(TEntity* entity) { FOwner = entity; }

TEntity* TEnvelopeEntity::FindOwnerClass(const TClass* cls) {
  if (InheritsFrom(cls)) return this;
  if (FOwner && FOwner->InheritsFrom(cls)) return FOwner;
  return nullptr;
}

// An envelope's searches go on through the entity it was added to.
TElement* TEnvelopeEntity::FindClassInOwners(const TClass* cls) {
  if (InheritsFrom(cls)) return this;
  return searchOwners(
      1, [this](int) { return FOwner.Get(); },
      [cls](TEntity* o) { return o->FindClassInOwners(cls); });
}

TElement* TEnvelopeEntity::FindClassWithOwnerInOwners(const TClass* cls, const TEntity* owner) {
  if (InheritsFrom(cls) && FOwner == owner) return this;
  return searchOwners(
      1, [this](int) { return FOwner.Get(); },
      [cls, owner](TEntity* o) { return o->FindClassWithOwnerInOwners(cls, owner); });
}

TElement* TEnvelopeEntity::FindFirstClassWithOwnerInOwners(const TClass* cls,
                                                           const TEntity* owner) {
  if (InheritsFrom(cls)) return FOwner == owner ? this : nullptr;
  return searchOwners(
      1, [this](int) { return FOwner.Get(); },
      [cls, owner](TEntity* o) { return o->FindFirstClassWithOwnerInOwners(cls, owner); });
}

// --- TNameEntity -------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TNameEntity, TEntity, "Elements") {}

int32_t TNameEntity::GetSize() {
  auto size = ClassType()->InstanceSize();
  if (!FName.empty()) size += FName.size() + 1;
  return static_cast<int32_t>(size);
}
std::string TNameEntity::GetName() const { return FName.empty() ? ClassName() : FName; }
namespace {
std::atomic<uint64_t> namedEntityRenames{0};
} // namespace

uint64_t NamedEntityRenames() { return namedEntityRenames.load(std::memory_order_relaxed); }

void TNameEntity::SetName(const std::string& name) {
  FName = name;
  namedEntityRenames.fetch_add(1, std::memory_order_relaxed);
}
bool TNameEntity::StoreName() const { return !FName.empty(); }

// --- TOwnerEntity --------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TOwnerEntity, TNameEntity, "Elements") {}

TOwnerEntity::~TOwnerEntity() { RemoveFromOwners(); }

void TOwnerEntity::RemoveFromOwners() {
  // From the last owner back to the first; RemoveElement calls back
  // RemoveOwner, which shortens the list, so the index follows its length.
  for (int i = FOwners.Count() - 1; i >= 0; i = std::min(i - 1, FOwners.Count() - 1)) {
    TElement* o = FOwners[i];
    auto* owner = As<TEntity>(o);
    try {
      if (!owner) {
        UI().ShowMessage("TOwnerEntity.Destroy: Špatný vlastník");
        continue;
      }
      if (owner->Count() > 0) owner->RemoveElement(this);
    } catch (const std::exception&) {
      UI().ShowMessage("TOwnerEntity.Destroy: chyba cyklu uvolňování , " + owner->ClassName() +
                       " : " + owner->GetName());
      break;
    }
  }
  FOwners.Release();
}

TEntity* TOwnerEntity::GetOwnerEntity(int index) {
  if (index < 0 || index >= FOwners.Count()) return nullptr;
  TElement* o = FOwners[index];
  if (!o) {
    UI().ShowMessage("TOwnerEntity(" + GetName() + ").GetOwner: Objekt vlastníka je prázdný");
    return nullptr;
  }
  auto* owner = As<TEntity>(o);
  if (!owner) {
    UI().ShowMessage("TOwnerEntity(" + GetName() + ").GetOwner: Objekt vlastníka není TEntity");
    return nullptr;
  }
  return owner;
}

void TOwnerEntity::PutOwner(int index, TEntity* entity) { putOwner(FOwners, index, entity); }
bool TOwnerEntity::IsMyOwner(const TEntity* entity) const { return FOwners.IndexOf(entity) >= 0; }
TEntity* TOwnerEntity::FindOwnerClass(const TClass* cls) {
  return findOwnerClass(FOwners, cls, true);
}
TEntity* TOwnerEntity::FindOwnerName(const std::string& name) {
  return findOwnerName(FOwners, name, true);
}

TElement* TOwnerEntity::CreateSubEntity(const TClass* cls, const std::string& name) {
  std::string n = name.empty() ? "no name" : name;
  if (TElement* found = FindElementName(n)) return found;
  if (!cls || !cls->IsElementClass()) return nullptr;
  auto* element = static_cast<TElement*>(cls->CreateInstance());
  if (!element) return nullptr;
  element->SetName(n);
  AddSortedByName(element);
  return element;
}

// --- TStringEntity, TYouShallNotPass ------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TStringEntity, TOwnerEntity, "Elements") {
  b.String<&TStringEntity::GetValue, &TStringEntity::SetValue>("Value");
}

KUV_IMPLEMENT_CLASS(TYouShallNotPass, TElement, "Elements") {}

void RegisterElementsClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const TClass* cls :
       {&TElement::StaticClass(), &TNameElement::StaticClass(), &TOwnerElement::StaticClass(),
        &TEntity::StaticClass(), &TNameEntity::StaticClass(), &TOwnerEntity::StaticClass(),
        &TEnvelopeEntity::StaticClass(), &TQuickEntity::StaticClass(),
        &TNelpaMessage::StaticClass(), &TStringEntity::StaticClass(),
        &TYouShallNotPass::StaticClass()})
    RegisterElementClass(cls);
}

} // namespace kuv
