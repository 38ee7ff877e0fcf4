// The clock service.
#include "platform/clock.h"

#include "platform/date_time.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <time.h>

namespace kuv {

namespace detail {
constinit TClockFn installedClock = nullptr;
constinit thread_local TCoarseReading lastCoarse;
} // namespace detail

using detail::installedClock;

namespace {

// Milliseconds since 1970 UTC as a local day count.
double localDays(int64_t ms) {
  // Time stamps come in bursts within one millisecond.
  thread_local int64_t cachedMs = INT64_MIN;
  thread_local double cachedDays = 0;
  if (ms == cachedMs) return cachedDays;
  int64_t seconds = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
  // The local offset is looked up once a minute per thread (offsets change
  // only on quarter hours), since the time zone lookup is costly.
  thread_local int64_t cachedMinute = INT64_MIN;
  thread_local int64_t cachedOffset = 0;
  int64_t minute = seconds >= 0 ? seconds / 60 : (seconds - 59) / 60;
  if (minute != cachedMinute) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    cachedOffset = local.tm_gmtoff;
    cachedMinute = minute;
  }
  // 25569 days lie between 1899-12-30 and 1970-01-01.
  cachedMs = ms;
  cachedDays = 25569.0 + static_cast<double>(ms + cachedOffset * 1000) / 86400000.0;
  return cachedDays;
}

} // namespace

double SystemClock() {
  using namespace std::chrono;
  return localDays(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

double CoarseSystemClock() {
  timespec now;
  if (clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0) return SystemClock();
  // The coarse clock moves once a tick: until it does, the answer stays.
  detail::TCoarseReading& last = detail::lastCoarse;
  if (now.tv_nsec == last.at.tv_nsec && now.tv_sec == last.at.tv_sec) return last.days;
  last.at = now;
  last.days = localDays(static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
  return last.days;
}

void SetClock(TClockFn clock) { installedClock = clock; }

double ClockNow() { return installedClock ? installedClock() : SystemClock(); }

} // namespace kuv
