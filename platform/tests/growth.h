// How the processor time of a piece of work grows with its size, for the tests that show work
// bounded by what the input holds without running hostile sizes.
#pragma once

#include <algorithm>
#include <functional>

#include <time.h>

namespace kuv::test {

// Processor seconds the process spent in the work.
inline double ProcessorSeconds(const std::function<void()>& work) {
  timespec from{}, to{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &from);
  work();
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &to);
  return static_cast<double>(to.tv_sec - from.tv_sec) +
         static_cast<double>(to.tv_nsec - from.tv_nsec) * 1e-9;
}

// The time of the work at 4n over its time at n, each the least of two runs;
// `timed` does the work at a size and answers the processor seconds of the
// part it measures. About 4 for work that grows with its size, 16 for work
// that grows with its square.
inline double FourfoldGrowth(const std::function<double(int n)>& timed, int n) {
  const double small = std::min(timed(n), timed(n));
  const double large = std::min(timed(4 * n), timed(4 * n));
  return large / std::max(small, 1e-6);
}

} // namespace kuv::test
