// The clock service: the current local date-time, replaceable so that tests are deterministic.
#pragma once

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

// As ClockNow, from the coarse system clock when no other clock is
// installed: for time stamps taken by the million (element messages).
double ClockNowCoarse();

} // namespace kuv
