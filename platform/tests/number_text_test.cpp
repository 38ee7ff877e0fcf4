// Tests of the float-to-text forms.
#include "platform/number_text.h"

#include "platform/regional_settings.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace kuv {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

struct TGeneralCase {
  double value;
  const char* comma;
  const char* point;
};

TEST(FloatToStrGeneral, WritesTheShortestFormWithTheGivenSeparator) {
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
  TRegionalSettings saved = RegionalSettings();
  SetRegionalSettings({',', "cs_CZ"});
  EXPECT_EQ(FloatToStrGeneral(1.5e-7), "1,5E-7");
  SetRegionalSettings({'.', "en_GB"});
  EXPECT_EQ(FloatToStrGeneral(1.5e-7), "1.5E-7");
  SetRegionalSettings(saved);
}

TEST(FloatToStrFixed23, WritesTwentyThreeCharacters) {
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
  SetRegionalSettings({',', "cs_CZ"});
  EXPECT_EQ(FloatToStrFixed(0.5, 2), "0,50");
  SetRegionalSettings(saved);
}

} // namespace
} // namespace kuv
