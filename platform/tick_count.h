// The millisecond tick: a monotonic 64-bit count that never wraps, replaceable in tests.
#pragma once

#include <cstdint>

namespace kuv {

// Milliseconds since an arbitrary start (the machine's monotonic clock).
uint64_t SystemTickCount64();

// The source TickCount64 reads; nullptr restores SystemTickCount64. One
// process-wide setting: tests set it before they read it.
using TTickCountFn = uint64_t (*)();
void SetTickCountSource(TTickCountFn source);

// The tick from the installed source.
uint64_t TickCount64();

} // namespace kuv
