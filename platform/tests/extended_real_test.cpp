// The 80-bit extended real: exact widening, rounding to nearest and the edges of the range.
#include "platform/extended_real.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kuv {
namespace {

struct Extended {
  uint64_t significand;
  uint16_t word; // sign and biased exponent
};

Extended widen(double v) {
  unsigned char b[kExtendedSize];
  DoubleToExtended(v, b);
  Extended e{0, 0};
  for (int i = 0; i < 8; ++i) e.significand |= uint64_t{b[i]} << (8 * i);
  e.word = static_cast<uint16_t>(b[8] | (b[9] << 8));
  return e;
}

double narrow(Extended e) {
  unsigned char b[kExtendedSize];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(e.significand >> (8 * i));
  b[8] = static_cast<unsigned char>(e.word);
  b[9] = static_cast<unsigned char>(e.word >> 8);
  return ExtendedToDouble(b);
}

constexpr uint64_t kOne = uint64_t{1} << 63;
const double kMax = std::numeric_limits<double>::max();
const double kMinNormal = std::numeric_limits<double>::min();
const double kMinSub = std::numeric_limits<double>::denorm_min();
const double kInf = std::numeric_limits<double>::infinity();

TEST(ExtendedReal, WideningGivesTheKnownEncodings) {
  struct Case {
    double value;
    Extended expected;
  } cases[] = {
      {1.0, {kOne, 0x3FFF}},
      {-2.0, {kOne, 0xC000}},
      {0.5, {kOne, 0x3FFE}},
      {0.0, {0, 0}},
      {-0.0, {0, 0x8000}},
      {kInf, {kOne, 0x7FFF}},
      {-kInf, {kOne, 0xFFFF}},
      {kMax, {0xFFFFFFFFFFFFF800u, 0x43FE}},
      {kMinNormal, {kOne, 0x3C01}},
      {kMinSub, {kOne, 0x3BCD}},                             // 2^-1074
      {kMinNormal - kMinSub, {0xFFFFFFFFFFFFF000u, 0x3C00}}, // largest subnormal
  };
  for (const Case& c : cases) {
    Extended e = widen(c.value);
    EXPECT_EQ(e.significand, c.expected.significand) << c.value;
    EXPECT_EQ(e.word, c.expected.word) << c.value;
  }
}

TEST(ExtendedReal, EveryKindOfDoubleComesBackBitForBit) {
  const double values[] = {0.0,        -0.0, 1.0,   -1.0,       0.1,     1.0 / 3.0,
                           123456.789, kMax, -kMax, kMinNormal, kMinSub, -kMinSub,
                           3.5e-310,   kInf, -kInf, 1e300,      -1e-300};
  for (double v : values) {
    double back = narrow(widen(v));
    EXPECT_EQ(std::bit_cast<uint64_t>(back), std::bit_cast<uint64_t>(v)) << v;
  }
  double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(std::isnan(narrow(widen(nan))));
  EXPECT_TRUE(std::isnan(narrow(widen(-nan))));
  EXPECT_TRUE(std::signbit(narrow(widen(-nan))));
}

TEST(ExtendedReal, NarrowingRoundsToNearestAndTiesToEven) {
  const uint64_t ulp = uint64_t{1} << 11; // one double unit at the significand's scale
  const uint64_t half = ulp / 2;
  struct Case {
    Extended in;
    double expected;
  } cases[] = {
      {{kOne + half, 0x3FFF}, 1.0},                                  // tie, 1.0 is even
      {{kOne + half + 1, 0x3FFF}, std::nextafter(1.0, 2.0)},         // just above the tie
      {{kOne + ulp + half, 0x3FFF}, 1.0 + 2 * std::ldexp(1.0, -52)}, // tie from odd goes up
      {{kOne + half - 1, 0x3FFF}, 1.0},
      {{~uint64_t{0}, 0x3FFF}, 2.0},         // rounding carries into the exponent
      {{0xFFFFFFFFFFFFFC00u, 0x43FE}, kInf}, // max plus half a unit: tie to even overflows
      {{0xFFFFFFFFFFFFFBFFu, 0x43FE}, kMax}, // just below that tie
      {{kOne, 0x43FF}, kInf},                // 2^1024
      {{kOne, 0x7FFE}, kInf},                // the largest extended exponent
      {{kOne, 0xFFFE}, -kInf},
      {{kOne, 0x3BCC}, 0.0},                       // 2^-1075: half the smallest subnormal, tie to 0
      {{kOne + 1, 0x3BCC}, kMinSub},               // a hair above it
      {{kOne + (kOne >> 1), 0x3BCD}, 2 * kMinSub}, // 1.5 units: tie to the even 2
      {{kOne, 0x3BCB}, 0.0},                       // a quarter unit
      {{kOne, 0x0001}, 0.0},                       // the smallest normal extended
      {{kOne, 0x8001}, -0.0},
      {{1, 0x0000}, 0.0},               // an extended subnormal
      {{kOne - 1, 0x3C01}, kMinNormal}, // rounds up across into the normal range
      {{kOne >> 1, 0x4000}, 2.0 / 2},   // an unnormal: 0.5 * 2^1
      {{kOne, 0x0000}, 0.0},            // a pseudo-denormal
  };
  for (const Case& c : cases) {
    double got = narrow(c.in);
    EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(c.expected))
        << std::hex << c.in.significand << " " << c.in.word << " gives " << got;
  }
}

TEST(ExtendedReal, ExponentOfAllOnesIsInfinityOrNan) {
  EXPECT_EQ(narrow({kOne, 0x7FFF}), kInf);
  EXPECT_EQ(narrow({0, 0x7FFF}), kInf); // pseudo-infinity
  EXPECT_EQ(narrow({kOne, 0xFFFF}), -kInf);
  EXPECT_TRUE(std::isnan(narrow({kOne | 1, 0x7FFF}))); // payload below the double's reach
  EXPECT_TRUE(std::isnan(narrow({0xC000000000000000u, 0x7FFF})));
  EXPECT_TRUE(std::isnan(narrow({0x4000000000000000u, 0x7FFF}))); // pseudo-NaN
}

} // namespace
} // namespace kuv
