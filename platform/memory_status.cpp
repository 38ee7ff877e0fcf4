// The memory status read from /proc and the process limits.
#include "platform/memory_status.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

namespace kuv {

namespace {

// Turns the "name: number" lines of /proc and an address-space limit into memory figures, counted
// in 64 bits and narrowed to 32 only when stored. SystemMemoryStatus gathers the inputs, and
// MemoryStatusFromTexts computes from its arguments alone, so it works on any texts.
// GetMemoryStatus chooses between that path and an installed function by one atomic pointer that
// the whole process shares.
constexpr uint64_t kCap = 0xFFFFFFFFu;

// Takes the minimum before the cast, so 8 GB becomes 4,294,967,295 instead of wrapping to 0.
uint32_t capped(uint64_t bytes) { return static_cast<uint32_t>(std::min(bytes, kCap)); }

// The value of a "Name:   123 kB" line in bytes; 0 when the line is missing.
uint64_t procValue(std::string_view text, std::string_view name) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    // Moved on before the tests below, so that their continue reaches the next line.
    at = end + 1;
    // The length test keeps line[name.size()] in range, and the colon test rejects a longer name
    // that merely starts with this one.
    if (line.size() <= name.size() || line.substr(0, name.size()) != name ||
        line[name.size()] != ':')
      continue;
    std::string_view rest = line.substr(name.size() + 1);
    const size_t digits = rest.find_first_not_of(" \t");
    if (digits == std::string_view::npos) return 0;
    rest.remove_prefix(digits);
    uint64_t value = 0;
    const auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (ec != std::errc()) return 0;
    const std::string_view unit = rest.substr(static_cast<size_t>(ptr - rest.data()));
    const bool kilobytes = unit.find("kB") != std::string_view::npos;
    // Saturates instead of overflowing in the multiplication; otherwise "16 kB" gives 16384.
    if (kilobytes && value > UINT64_MAX / 1024) return UINT64_MAX;
    return kilobytes ? value * 1024 : value;
  }
  return 0;
}

// A file that cannot be opened gives an empty text, whose values then all count as 0.
std::string readFile(const char* path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::atomic<TMemoryStatusFn> source{nullptr};

} // namespace

TMemoryStatus MemoryStatusFromTexts(std::string_view meminfo, std::string_view selfStatus,
                                    uint64_t addressSpaceLimit) {
  const uint64_t totalPhys = procValue(meminfo, "MemTotal");
  uint64_t availPhys = procValue(meminfo, "MemAvailable");
  // MemFree stands in when MemAvailable is missing or 0.
  if (availPhys == 0) availPhys = procValue(meminfo, "MemFree");
  // Keeps the subtraction for the load from wrapping below zero.
  availPhys = std::min(availPhys, totalPhys);
  const uint64_t totalSwap = procValue(meminfo, "SwapTotal");
  const uint64_t freeSwap = std::min(procValue(meminfo, "SwapFree"), totalSwap);
  TMemoryStatus status;
  // Guards the division. With 1000 bytes in total and 250 available the load is 750 * 100 / 1000 =
  // 75; fractions are dropped.
  if (totalPhys > 0)
    status.MemoryLoad = static_cast<uint32_t>((totalPhys - availPhys) * 100 / totalPhys);
  status.TotalPhys = capped(totalPhys);
  status.AvailPhys = capped(availPhys);
  // Added in 64 bits and capped afterwards, so 3 GB of memory plus 2 GB of swap gives the cap and
  // not a wrapped 1 GB.
  status.TotalPageFile = capped(totalPhys + totalSwap);
  status.AvailPageFile = capped(availPhys + freeSwap);
  if (addressSpaceLimit > 0) {
    const uint64_t used = procValue(selfStatus, "VmSize");
    status.TotalVirtual = capped(addressSpaceLimit);
    // A process already at or over its limit has 0 left.
    status.AvailVirtual = capped(used < addressSpaceLimit ? addressSpaceLimit - used : 0);
  } else {
    status.TotalVirtual = status.TotalPageFile;
    status.AvailVirtual = status.AvailPageFile;
  }
  return status;
}

TMemoryStatus SystemMemoryStatus() {
  rlimit limit{};
  uint64_t addressSpace = 0;
  // A failed call and an unlimited setting both leave 0, which MemoryStatusFromTexts takes as no
  // limit.
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    addressSpace = limit.rlim_cur;
  return MemoryStatusFromTexts(readFile("/proc/meminfo"), readFile("/proc/self/status"),
                               addressSpace);
}

void SetMemoryStatusSource(TMemoryStatusFn fn) { source.store(fn, std::memory_order_relaxed); }

TMemoryStatus GetMemoryStatus() {
  // Loaded once, so the pointer tested is the pointer called even if another thread changes the
  // source in between.
  const TMemoryStatusFn fn = source.load(std::memory_order_relaxed);
  return fn ? fn() : SystemMemoryStatus();
}

} // namespace kuv
