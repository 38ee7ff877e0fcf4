// The table of live object handles.
#include "platform/handles.h"

#include "platform/spin_lock.h"

#include <atomic>
#include <bit>
#include <mutex>
#include <thread>
#include <vector>

namespace kuv {

namespace {

// A handle is bit 62, a 30-bit generation and a 32-bit slot number. Slots are
// reused; the generation tells a stale handle from the slot's present one.
constexpr uint64_t kHandleBit = uint64_t(1) << 62;
constexpr uint32_t kGenerationMask = (uint32_t(1) << 30) - 1;
constexpr uint32_t kNoSlot = UINT32_MAX;

// The generation's bit 31 marks a retired handle (RetireHandle): it is kept
// out of the handle's number, so the handle then matches nothing.
constexpr uint32_t kRetiredBit = uint32_t(1) << 31;

struct Slot {
  const void* object = nullptr;
  uint32_t generation = 0;
  uint32_t nextFree = kNoSlot;
};

// Object -> slot: open addressing with linear probing; removal shifts the
// following entries back, so there are no tombstones. An entry keeps the
// key and its slot side by side: a lookup touches one cache line.
class ReverseIndex {
public:
  uint32_t find(const void* object) const {
    return entries.empty() ? kNoSlot : findFrom(home(object), object);
  }
  uint32_t findFrom(size_t i, const void* object) const {
    if (entries.empty()) return kNoSlot;
    for (;; i = (i + 1) & mask()) {
      if (entries[i].key == object) return entries[i].slot;
      if (!entries[i].key) return kNoSlot;
    }
  }
  // Asks the memory for the object's home entry ahead of a lookup.
  size_t prefetch(const void* object) const {
    if (entries.empty()) return 0;
    size_t i = home(object);
    __builtin_prefetch(&entries[i]);
    return i;
  }
  void insert(const void* object, uint32_t slot) {
    if ((count + 1) * 2 > entries.size()) grow();
    size_t i = home(object);
    while (entries[i].key) i = (i + 1) & mask();
    entries[i] = {object, slot};
    ++count;
  }
  bool erase(const void* object, uint32_t& slot) {
    if (entries.empty()) return false;
    size_t i = home(object);
    while (entries[i].key != object) {
      if (!entries[i].key) return false;
      i = (i + 1) & mask();
    }
    slot = entries[i].slot;
    entries[i] = {};
    --count;
    // Move back the entries of the cluster that the hole would cut off.
    for (size_t j = (i + 1) & mask(); entries[j].key; j = (j + 1) & mask()) {
      size_t h = home(entries[j].key);
      bool between = i <= j ? (i < h && h <= j) : (i < h || h <= j);
      if (between) continue;
      entries[i] = entries[j];
      entries[j] = {};
      i = j;
    }
    return true;
  }
  size_t size() const { return count; }
  size_t capacity() const { return entries.size(); }

private:
  struct Entry {
    const void* key = nullptr;
    uint32_t slot = 0;
  };
  size_t mask() const { return entries.size() - 1; }
  // The entries of the objects of one memory page follow each other in the
  // order of their addresses, one entry per 16-byte grain, so objects made
  // one after the other are looked up along one run of the index, which the
  // memory brings in ahead. Where a page's run starts is multiplicative
  // hashing of the page number (times an odd constant near 2^64 / golden
  // ratio, the high bits): the pages of one pool, side by side in memory,
  // start their runs spread evenly over the index instead of on top of each
  // other.
  size_t home(const void* object) const {
    const uint64_t address = reinterpret_cast<uintptr_t>(object);
    const uint64_t start = ((address >> kPageShift) * 0x9e3779b97f4a7c15ull) >> shift;
    const uint64_t within = (address >> kGrainShift) & (kRun - 1);
    return static_cast<size_t>(start + within) & mask();
  }
  static constexpr unsigned kPageShift = 12;
  static constexpr unsigned kGrainShift = 4;
  static constexpr size_t kRun = size_t(1) << (kPageShift - kGrainShift);
  void grow() {
    std::vector<Entry> old = std::move(entries);
    entries.assign(old.empty() ? kFirstCapacity : old.size() * 2, Entry{});
    shift = 64 - static_cast<unsigned>(std::countr_zero(entries.size()));
    count = 0;
    for (const Entry& e : old)
      if (e.key) insert(e.key, e.slot);
  }
  static constexpr size_t kFirstCapacity = 1024;
  std::vector<Entry> entries;
  size_t count = 0;
  unsigned shift = 64; // 64 - log2 of the capacity
};

struct HandleTable {
  TSpinLock lock;
  std::vector<Slot> slots;
  uint32_t freeHead = kNoSlot;
  ReverseIndex index;
};

HandleTable& table() {
  static HandleTable* t = new HandleTable; // outlives every static object
  return *t;
}

uint64_t handleOf(uint32_t slot, uint32_t generation) {
  return kHandleBit | (uint64_t(generation) << 32) | slot;
}

// The object's handle; home is its home entry in the reverse index (taken
// before the index last grew, or none).
uint64_t acquireLocked(HandleTable& t, const void* object, const size_t* home = nullptr) {
  if (!object) return 0;
  uint32_t slot = home ? t.index.findFrom(*home, object) : t.index.find(object);
  if (slot == kNoSlot) {
    if (t.freeHead != kNoSlot) {
      slot = t.freeHead;
      t.freeHead = t.slots[slot].nextFree;
    } else {
      slot = static_cast<uint32_t>(t.slots.size());
      t.slots.emplace_back();
    }
    t.slots[slot].object = object;
    t.slots[slot].nextFree = kNoSlot;
    t.index.insert(object, slot);
  }
  return handleOf(slot, t.slots[slot].generation & kGenerationMask);
}

} // namespace

uint64_t AcquireHandle(const void* object) {
  if (!object) return 0;
  HandleTable& t = table();
  std::lock_guard<TSpinLock> guard(t.lock);
  return acquireLocked(t, object);
}

void AcquireHandles(const void* const* objects, uint64_t* handles, size_t count) {
  HandleTable& t = table();
  std::lock_guard<TSpinLock> guard(t.lock);
  // The lookups of a batch wait for the memory together: each home entry is
  // asked for first. A batch that lets the index grow looks up afresh.
  constexpr size_t batch = 16;
  size_t homes[batch];
  for (size_t from = 0; from < count; from += batch) {
    const size_t n = count - from < batch ? count - from : batch;
    for (size_t k = 0; k < n; ++k)
      if (objects[from + k]) homes[k] = t.index.prefetch(objects[from + k]);
    const size_t capacity = t.index.capacity();
    for (size_t k = 0; k < n; ++k) {
      const void* object = objects[from + k];
      const bool homeKnown = object && t.index.capacity() == capacity;
      handles[from + k] = acquireLocked(t, object, homeKnown ? &homes[k] : nullptr);
    }
  }
}

void* ResolveHandle(uint64_t handle) {
  if ((handle >> 62) != 1) return nullptr;
  auto slot = static_cast<uint32_t>(handle);
  auto generation = static_cast<uint32_t>(handle >> 32) & kGenerationMask;
  HandleTable& t = table();
  std::lock_guard<TSpinLock> guard(t.lock);
  if (slot >= t.slots.size()) return nullptr;
  const Slot& s = t.slots[slot];
  return s.object && s.generation == generation ? const_cast<void*>(s.object) : nullptr;
}

void DropHandle(const void* object) {
  HandleTable& t = table();
  std::lock_guard<TSpinLock> guard(t.lock);
  uint32_t slot;
  if (!t.index.erase(object, slot)) return;
  Slot& s = t.slots[slot];
  s.object = nullptr;
  s.generation = (s.generation + 1) & kGenerationMask;
  s.nextFree = t.freeHead;
  t.freeHead = slot;
}

void RetireHandle(const void* object) {
  HandleTable& t = table();
  std::lock_guard<TSpinLock> guard(t.lock);
  uint32_t slot = t.index.find(object);
  if (slot != kNoSlot) t.slots[slot].generation |= kRetiredBit;
}

uint64_t LiveHandleCount() {
  HandleTable& t = table();
  std::lock_guard<TSpinLock> guard(t.lock);
  return t.index.size();
}

} // namespace kuv
