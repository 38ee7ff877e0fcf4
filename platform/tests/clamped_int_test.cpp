// Doubles to integers: truncated within the range, clamped past it, NaN to 0.
#include "platform/clamped_int.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace kuv {
namespace {

// One double is checked against two widths at once, so a row shows where the narrower type clamps
// while the wider one still holds the value: 2147483648.0 is one past INT32_MAX but exact as an
// int64_t. Truncation goes toward zero, so -2147483648.9 is still within the 32-bit range.
TEST(ClampedInt, TruncatesWithinTheRangeAndClampsPastIt) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    int32_t to32;
    int64_t to64;
  } cases[] = {
      {2.9, 2, 2},
      {-2.9, -2, -2},
      {2147483647.9, INT32_MAX, 2147483647},
      {2147483648.0, INT32_MAX, 2147483648},
      {-2147483648.9, INT32_MIN, -2147483648},
      {-2147483649.0, INT32_MIN, -2147483649},
      {1e12, INT32_MAX, 1000000000000},
      {9223372036854774784.0, INT32_MAX, 9223372036854774784}, // the last double below 2^63
      {9223372036854775808.0, INT32_MAX, INT64_MAX},
      {-9223372036854775808.0, INT32_MIN, INT64_MIN},
      {1e300, INT32_MAX, INT64_MAX},
      {-1e300, INT32_MIN, INT64_MIN},
      {inf, INT32_MAX, INT64_MAX},
      {-inf, INT32_MIN, INT64_MIN},
      {nan, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TruncClamped<int32_t>(c.value), c.to32) << c.value;
    EXPECT_EQ(TruncClamped<int64_t>(c.value), c.to64) << c.value;
  }
  // An unsigned target has 0 as its lower bound: -5.0 must not wrap round. 4294967296.0 is 2^32,
  // one past UINT32_MAX.
  EXPECT_EQ(TruncClamped<uint32_t>(-5.0), 0u);
  EXPECT_EQ(TruncClamped<uint32_t>(4294967296.0), UINT32_MAX);
}

} // namespace
} // namespace kuv
