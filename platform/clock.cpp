// The clock service.
#include "platform/clock.h"

#include "platform/date_time.h"

#include <chrono>
#include <cstdint>
#include <ctime>

namespace kuv {

static TClockFn installedClock = nullptr;

double SystemClock() {
  using namespace std::chrono;
  auto now = system_clock::now();
  int64_t ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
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
  return 25569.0 + static_cast<double>(ms + cachedOffset * 1000) / 86400000.0;
}

void SetClock(TClockFn clock) { installedClock = clock; }

double ClockNow() { return installedClock ? installedClock() : SystemClock(); }

} // namespace kuv
