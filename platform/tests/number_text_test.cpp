// Tests of numbers as text: the integer and float readers and the float-to-text forms.
#include "platform/number_text.h"

#include "platform/regional_settings.h"
#include "platform/tests/regional_settings_guard.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>

namespace kuv {
namespace {

using test::RegionalSettingsGuard;

// ---- Integer texts ----

struct TIntCase {
  const char* text;
  bool ok32;
  int32_t value32; // the value, or the leading value when not an integer text
  bool ok64;
  int64_t value64;
};

// Runs each text through two kinds of reader at both widths. The strict ones accept only a text
// that is a number to its end and fits; the leading ones return what was read up to the point
// where reading stopped, or 0 when there was no digit.
TEST(IntegerText, ReadsAtBothWidthsWithTheLeadingValueOnFailure) {
  // Hex digits fill the bits of the type, so "$FFFFFFFF" is -1 at 32 bits but 4294967295 at 64,
  // and the minus in "-$FFFFFFFF" turns -1 into 1. Decimal stops before the digit that would
  // overflow: "2147483648" leaves 214748364 at 32 bits. Leading spaces are skipped, but a tab, a
  // trailing space or a space after the sign is not.
  const TIntCase cases[] = {
      {"0", true, 0, true, 0},
      {"123", true, 123, true, 123},
      {"   -42", true, -42, true, -42},
      {"+7", true, 7, true, 7},
      {"$FF", true, 255, true, 255},
      {"xff", true, 255, true, 255},
      {"X1a", true, 26, true, 26},
      {"0x10", true, 16, true, 16},
      {"0X10", true, 16, true, 16},
      {"-$10", true, -16, true, -16},
      {"$FFFFFFFF", true, -1, true, 0xFFFFFFFF},
      {"$80000000", true, INT32_MIN, true, 0x80000000},
      {"-$FFFFFFFF", true, 1, true, -0xFFFFFFFFLL},
      {"$FFFFFFFFF", false, -1, true, 0xFFFFFFFFFLL},
      {"$FFFFFFFFFFFFFFFF", false, -1, true, -1},
      {"2147483647", true, INT32_MAX, true, INT32_MAX},
      {"-2147483648", true, INT32_MIN, true, INT32_MIN},
      {"2147483648", false, 214748364, true, 2147483648LL},
      {"9223372036854775807", false, 922337203, true, INT64_MAX},
      {"-9223372036854775808", false, -922337203, true, INT64_MIN},
      {"9223372036854775808", false, 922337203, false, 922337203685477580LL},
      {"12ab", false, 12, false, 12},
      {"-12 ", false, -12, false, -12},
      {"ab", false, 0, false, 0},
      {"", false, 0, false, 0},
      {"   ", false, 0, false, 0},
      {"-", false, 0, false, 0},
      {"$", false, 0, false, 0},
      {"0x", false, 0, false, 0},
      {"$1G", false, 1, false, 1},
      {"1.5", false, 1, false, 1},
      {"\t5", false, 0, false, 0},
      {"- 5", false, 0, false, 0},
      {"+-5", false, 0, false, 0},
  };
  for (const auto& c : cases) {
    // No row expects 99, so finding it afterwards proves that a failed read left the variable
    // alone.
    int32_t v32 = 99;
    EXPECT_EQ(TryStrToInt32Text(c.text, v32), c.ok32) << '"' << c.text << '"';
    EXPECT_EQ(v32, c.ok32 ? c.value32 : 99) << '"' << c.text << '"';
    EXPECT_EQ(LeadingInt32Value(c.text), c.value32) << '"' << c.text << '"';
    int64_t v64 = 99;
    EXPECT_EQ(TryStrToInt64Text(c.text, v64), c.ok64) << '"' << c.text << '"';
    EXPECT_EQ(v64, c.ok64 ? c.value64 : 99) << '"' << c.text << '"';
    EXPECT_EQ(LeadingInt64Value(c.text), c.value64) << '"' << c.text << '"';
  }
}

// ---- Float texts ----

TEST(StrToFloatAnySep, ReadsEitherSeparatorInBothFormats) {
  // The value is 0 for bad text too, so only isFloat tells "-0" from "". A number too small,
  // "1e-400", counts as a float of value 0, while one too large, "1e400", is refused. Thousands
  // separators are refused as well.
  struct {
    const char* text;
    double value;
    bool isFloat;
  } const cases[] = {
      {"2,5", 2.5, true},  {"2.5", 2.5, true},  {"1.000,5", 0, false}, {"1e3", 1000, true},
      {" 7 ", 7, true},    {"", 0, false},      {"abc", 0, false},     {"1.2.3", 0, false},
      {"1,,2", 0, false},  {"-.5", -0.5, true}, {"5.", 5, true},       {"+1,5E-2", 0.015, true},
      {".", 0, false},     {"1e", 0, false},    {"1e+", 0, false},     {"1 2", 0, false},
      {"INF", 0, false},   {"1e400", 0, false}, {"1e-400", 0, true},   {"\t1", 0, false},
      {"1 000", 0, false}, {"0x10", 0, false},  {"-0", 0, true},       {"1,5e3", 1500, true},
  };
  // Each row must give the same result whichever separator the process uses; the guard puts the
  // settings back at the end of each round.
  for (char separator : {',', '.'}) {
    RegionalSettingsGuard guard(separator);
    for (const auto& c : cases) {
      EXPECT_EQ(StrToFloatAnySep(c.text), c.value) << '"' << c.text << "\" with " << separator;
      EXPECT_EQ(IsFloatStrAnySep(c.text), c.isFloat) << '"' << c.text << "\" with " << separator;
    }
  }
}

TEST(TryStrToFloatText, TellsAValueBeyondTheRangeFromBadText) {
  double v = 3;
  bool outOfRange = false;
  EXPECT_FALSE(TryStrToFloatText("-1e309", '.', v, &outOfRange));
  EXPECT_TRUE(outOfRange);
  EXPECT_EQ(v, 3);
  // outOfRange is still true from the call above, so this also shows that bad text clears it.
  EXPECT_FALSE(TryStrToFloatText("1x", '.', v, &outOfRange));
  EXPECT_FALSE(outOfRange);
  EXPECT_TRUE(TryStrToFloatText("4,9e-324", ',', v, &outOfRange));
  EXPECT_GT(v, 0); // the least subnormal is kept
  // Unlike the AnySep readers, this one takes only the separator it is given; the range flag may
  // be left out.
  EXPECT_FALSE(TryStrToFloatText("2,5", '.', v));
}

TEST(SwapDecimalSeparator, ExchangesTheFirstOfEither) {
  // Only the first separator of either kind changes: "1.000,5" becomes "1,000,5" and its later
  // comma stays.
  const std::pair<const char*, const char*> cases[] = {
      {"1.5", "1,5"}, {"1,5", "1.5"}, {"1.000,5", "1,000,5"}, {"15", "15"}, {"", ""}};
  for (const auto& [text, expected] : cases) {
    std::string s = text;
    SwapDecimalSeparator(s, '.', ',');
    EXPECT_EQ(s, expected) << text;
  }
}

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

struct TGeneralCase {
  double value;
  const char* comma;
  const char* point;
};

TEST(FloatToStrGeneral, WritesTheShortestFormWithTheGivenSeparator) {
  // At most 15 significant digits are written, so 0.1 + 0.2, which differs from 0.3 only in the
  // 17th, gives "0,3". Exponent form starts at 1E15 and below 0.0001, judged after rounding:
  // 0.00009999999999999999 rounds to 0.0001 and stays plain. Negative zero loses its sign.
  const TGeneralCase cases[] = {
      {0.0, "0", "0"},
      {-0.0, "0", "0"},
      {1.5, "1,5", "1.5"},
      {-2.5, "-2,5", "-2.5"},
      {100, "100", "100"},
      {1234.5, "1234,5", "1234.5"},
      {0.1 + 0.2, "0,3", "0.3"},
      {2.349999947473407, "2,34999994747341", "2.34999994747341"},
      {0.0001, "0,0001", "0.0001"},
      {0.000123, "0,000123", "0.000123"},
      {0.00009, "9E-5", "9E-5"},
      {1.5e-7, "1,5E-7", "1.5E-7"},
      {999999999999999, "999999999999999", "999999999999999"},
      {999999999999999.9, "1E15", "1E15"}, // rounds up to 15 digits, then to exponent form
      {1e15, "1E15", "1E15"},
      {1e20, "1E20", "1E20"},
      {-1e20, "-1E20", "-1E20"},
      {123456789012345678.0, "1,23456789012346E17", "1.23456789012346E17"},
      {1e-300, "1E-300", "1E-300"},
      {DBL_MAX, "1,79769313486232E308", "1.79769313486232E308"},
      {0.00009999999999999999, "0,0001", "0.0001"},
      {inf, "INF", "INF"},
      {-inf, "-INF", "-INF"},
      {nan, "NAN", "NAN"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FloatToStrGeneral(c.value, ','), c.comma) << c.value;
    EXPECT_EQ(FloatToStrGeneral(c.value, '.'), c.point) << c.value;
  }
}

TEST(FloatToStrGeneral, UsesTheProcessDecimalSeparator) {
  // The settings belong to the whole process, so they are put back at the end; a failed EXPECT
  // does not leave the test early, so that line is still reached.
  TRegionalSettings saved = RegionalSettings();
  SetRegionalSettings({',', "cs_CZ"});
  EXPECT_EQ(FloatToStrGeneral(1.5e-7), "1,5E-7");
  SetRegionalSettings({'.', "en_GB"});
  EXPECT_EQ(FloatToStrGeneral(1.5e-7), "1.5E-7");
  SetRegionalSettings(saved);
}

TEST(FloatToStrFixed23, WritesTwentyThreeCharacters) {
  // The width is a sign or space, one digit, the point, 14 digits, E, the exponent's sign and four
  // digits: 1 + 1 + 1 + 14 + 1 + 1 + 4 = 23. Rounding may carry into the exponent:
  // 9.999999999999999 has 16 digits, so at 15 it becomes 1.00000000000000E+0001. The names for
  // infinity and NaN are padded on the left to the same width.
  const std::pair<double, const char*> cases[] = {
      {1.5, " 1.50000000000000E+0000"},
      {-0.001, "-1.00000000000000E-0003"},
      {0.0, " 0.00000000000000E+0000"},
      {-0.0, " 0.00000000000000E+0000"},
      {9.999999999999999, " 1.00000000000000E+0001"},
      {-9.9999999999999999e-5, "-1.00000000000000E-0004"},
      {123.456, " 1.23456000000000E+0002"},
      {1.0 / 3, " 3.33333333333333E-0001"},
      {1e300, " 1.00000000000000E+0300"},
      {-DBL_MAX, "-1.79769313486232E+0308"},
      {5e-324, " 4.94065645841247E-0324"},
      {inf, "                   +Inf"},
      {-inf, "                   -Inf"},
      {nan, "                    Nan"},
  };
  for (const auto& [value, text] : cases) {
    std::string out = FloatToStrFixed23(value);
    EXPECT_EQ(out, text) << value;
    EXPECT_EQ(out.size(), 23u) << value;
  }
}

TEST(FloatToStrFixed, RoundsTheBinaryValueCorrectly) {
  // Rounding goes by the exact value the double holds, not by its decimal spelling, so 2.345 goes
  // up while 1.005 goes down. Negative decimals act as 0, so 12.5 with -1 is a tie that goes to
  // the even 12. A result that rounds to zero drops its minus: -0.001 gives "0,00".
  struct {
    double value;
    int decimals;
    const char* text;
  } const cases[] = {
      {2.345, 2, "2,35"},                  // 2.34500000000000019984...
      {1.005, 2, "1,00"},                  // 1.00499999999999989342...
      {3, 0, "3"},          {2.5, 0, "2"}, // an exact tie goes to even
      {-1.25, 3, "-1,250"}, {-0.001, 2, "0,00"},
      {12.5, -1, "12"},     {1e20, 1, "100000000000000000000,0"},
      {inf, 2, "INF"},      {nan, 2, "NAN"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FloatToStrFixed(c.value, c.decimals, ','), c.text) << c.value;
}

TEST(FloatToStrFixed, UsesTheProcessDecimalSeparator) {
  TRegionalSettings saved = RegionalSettings();
  SetRegionalSettings({'.', "en_GB"});
  EXPECT_EQ(FloatToStrFixed(0.5, 2), "0.50");
  // The same number is written again after only the settings changed, so the separator has to be
  // looked up on each call.
  SetRegionalSettings({',', "cs_CZ"});
  EXPECT_EQ(FloatToStrFixed(0.5, 2), "0,50");
  SetRegionalSettings(saved);
}

} // namespace
} // namespace kuv
