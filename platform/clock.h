// The clock service: the current local date-time, replaceable so that tests are deterministic.
#pragma once

namespace kuv {

// A clock gives the current local date-time as a day count (see date_time.h).
using TClockFn = double (*)();

// The system clock: local time of the machine, to the millisecond.
double SystemClock();

// Installs the clock that ClockNow() reads from now on; nullptr restores
// SystemClock. One process-wide setting, not guarded for threads: tests set
// it before they read it.
void SetClock(TClockFn clock);

// The current local date-time from the installed clock.
double ClockNow();

} // namespace kuv
