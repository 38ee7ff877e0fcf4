// The table of live object handles.
#include "platform/handles.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace kuv {

namespace {

// A short lock: the table is touched for a few nanoseconds at a time.
class SpinLock {
public:
  void lock() {
    while (flag.test_and_set(std::memory_order_acquire))
      while (flag.test(std::memory_order_relaxed)) std::this_thread::yield();
  }
  void unlock() { flag.clear(std::memory_order_release); }

private:
  std::atomic_flag flag;
};

struct HandleTable {
  SpinLock lock;
  std::unordered_map<uint64_t, void*> objects;
  std::unordered_map<const void*, uint64_t> handles;
  uint64_t counter = 0;
};

HandleTable& table() {
  static HandleTable* t = new HandleTable; // outlives every static object
  return *t;
}

// A bijection of the 62-bit counters onto 62-bit numbers, so that handles are
// spread over the whole range; bit 62 is set, giving 19-digit positive numbers.
uint64_t scatter(uint64_t n) {
  constexpr uint64_t mask = (uint64_t(1) << 62) - 1;
  n &= mask;
  n = (n * 0x2545F4914F6CDD1Dull) & mask; // odd multiplier: invertible mod 2^62
  n ^= n >> 31;
  n = (n * 0x9E3779B97F4A7C15ull) & mask;
  n ^= n >> 29;
  return n | (uint64_t(1) << 62);
}

} // namespace

static uint64_t acquireLocked(HandleTable& t, const void* object) {
  if (!object) return 0;
  auto it = t.handles.find(object);
  if (it != t.handles.end()) return it->second;
  uint64_t h = scatter(++t.counter);
  t.handles.emplace(object, h);
  t.objects.emplace(h, const_cast<void*>(object));
  return h;
}

uint64_t AcquireHandle(const void* object) {
  if (!object) return 0;
  HandleTable& t = table();
  std::lock_guard<SpinLock> guard(t.lock);
  return acquireLocked(t, object);
}

void AcquireHandles(const void* const* objects, uint64_t* handles, size_t count) {
  HandleTable& t = table();
  std::lock_guard<SpinLock> guard(t.lock);
  for (size_t i = 0; i < count; ++i) handles[i] = acquireLocked(t, objects[i]);
}

void* ResolveHandle(uint64_t handle) {
  if (handle == 0) return nullptr;
  HandleTable& t = table();
  std::lock_guard<SpinLock> guard(t.lock);
  auto it = t.objects.find(handle);
  return it == t.objects.end() ? nullptr : it->second;
}

void DropHandle(const void* object) {
  HandleTable& t = table();
  std::lock_guard<SpinLock> guard(t.lock);
  auto it = t.handles.find(object);
  if (it == t.handles.end()) return;
  t.objects.erase(it->second);
  t.handles.erase(it);
}

uint64_t LiveHandleCount() {
  HandleTable& t = table();
  std::lock_guard<SpinLock> guard(t.lock);
  return t.objects.size();
}

} // namespace kuv
