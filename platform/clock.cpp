// The clock service.
#include "platform/clock.h"

#include "platform/date_time.h"

#include <chrono>
#include <ctime>

namespace kuv {

static TClockFn installedClock = nullptr;

double SystemClock() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t seconds = system_clock::to_time_t(now);
  auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  if (ms < 0) ms += 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                        local.tm_min, local.tm_sec < 60 ? local.tm_sec : 59, static_cast<int>(ms));
}

void SetClock(TClockFn clock) { installedClock = clock; }

double ClockNow() { return installedClock ? installedClock() : SystemClock(); }

} // namespace kuv
