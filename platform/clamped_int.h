// Conversion of doubles to integers without the undefined cases: the one helper for it.
#pragma once

#include <limits>
#include <type_traits>

namespace kuv {

// The value truncated toward zero into Int. A value past Int's range gives
// the nearest end of the range, and NaN gives 0, where a plain conversion is
// undefined (and gives garbage, a negative count say).
template <class Int> constexpr Int TruncClamped(double value) {
  static_assert(std::is_integral_v<Int>);
  using Limits = std::numeric_limits<Int>;
  // The lowest value is a double exactly; one past the highest is a power of two.
  constexpr double lowest = static_cast<double>(Limits::min());
  constexpr double pastHighest = static_cast<double>(Limits::max() / 2 + 1) * 2.0;
  if (value != value) return 0;
  if (value <= lowest) return Limits::min();
  if (value >= pastHighest) return Limits::max();
  return static_cast<Int>(value);
}

} // namespace kuv
