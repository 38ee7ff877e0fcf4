// The millisecond tick: a monotonic 64-bit count that never wraps, replaceable in tests.
#pragma once

#include <cstdint>

namespace kuv {

// Milliseconds since an arbitrary start, from the machine's coarse monotonic
// clock: it moves in steps of a few milliseconds (TickCountResolution), and
// reading it costs a few nanoseconds, so a long pass may ask it after every
// element it handles.
uint64_t SystemTickCount64();

// The step of SystemTickCount64 in milliseconds (at least 1).
uint64_t TickCountResolution();

// The source TickCount64 reads; nullptr restores SystemTickCount64. One
// process-wide setting: tests set it before they read it.
using TTickCountFn = uint64_t (*)();
void SetTickCountSource(TTickCountFn source);

// The tick from the installed source.
uint64_t TickCount64();

} // namespace kuv
