// The clock service: the current local date-time, replaceable so that tests are deterministic.
#pragma once

#include <time.h>

namespace kuv {

// A clock gives the current local date-time as a day count (see date_time.h).
using TClockFn = double (*)();

// The system clock: local time of the machine, to the millisecond.
double SystemClock();

// The same read from the system's coarse clock: to within its tick (a few
// milliseconds), at a fraction of the cost.
double CoarseSystemClock();

// Installs the clock that ClockNow() reads from now on; nullptr restores
// SystemClock. One process-wide setting, not guarded for threads: tests set
// it before they read it.
void SetClock(TClockFn clock);

// The current local date-time from the installed clock.
double ClockNow();

namespace detail {
extern constinit TClockFn installedClock;
// The coarse clock's last reading on this thread and its day count.
struct TCoarseReading {
  timespec at{-1, 0};
  double days = 0;
};
extern constinit thread_local TCoarseReading lastCoarse;
} // namespace detail

// As ClockNow, from the coarse system clock when no other clock is
// installed: for time stamps taken by the million (element messages).
// Inline: while the coarse clock stays on the same tick, the day count
// worked out for that tick is the answer.
inline double ClockNowCoarse() {
  if (detail::installedClock) return detail::installedClock();
  timespec now;
  const detail::TCoarseReading& last = detail::lastCoarse;
  if (clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0 && now.tv_nsec == last.at.tv_nsec &&
      now.tv_sec == last.at.tv_sec)
    return last.days;
  return CoarseSystemClock();
}

} // namespace kuv
