// The table of live object handles.
#include "platform/handles.h"

#include <mutex>
#include <unordered_map>

namespace kuv {

namespace {

struct HandleTable {
  std::mutex lock;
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

uint64_t AcquireHandle(const void* object) {
  if (!object) return 0;
  HandleTable& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.handles.find(object);
  if (it != t.handles.end()) return it->second;
  uint64_t h = scatter(++t.counter);
  t.handles.emplace(object, h);
  t.objects.emplace(h, const_cast<void*>(object));
  return h;
}

void* ResolveHandle(uint64_t handle) {
  if (handle == 0) return nullptr;
  HandleTable& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.objects.find(handle);
  return it == t.objects.end() ? nullptr : it->second;
}

void DropHandle(const void* object) {
  HandleTable& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.handles.find(object);
  if (it == t.handles.end()) return;
  t.objects.erase(it->second);
  t.handles.erase(it);
}

uint64_t LiveHandleCount() {
  HandleTable& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.objects.size();
}

} // namespace kuv
