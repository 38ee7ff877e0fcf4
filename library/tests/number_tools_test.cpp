/*
 * Checks comparing, rounding, angle, counting and date tools through the text they return, with
 * decimal commas as scripts write them. Tools given a number element as input also write to that
 * element, so its value is checked beside Result. Time comes from a replaceable clock, fixed for
 * one test and then released.
 */
#include "library/number_tools.h"

#include "library/tests/library_fixture.h"
#include "model/typed_values.h"
#include "platform/clock.h"
#include "platform/date_time.h"

#include <cmath>

namespace kuv {
namespace {

class NumberTools : public test::LibraryTest {};

TEST_F(NumberTools, CompareValueWithTolerance) {
  // With epsilon 0 the results fit a tolerance of 1e-12 times the values' size, but at least
  // 1e-12: near 1000000 that is 1e-6, so 1e-7 apart is equal and 2e-6 is not. A given epsilon
  // includes its limit, as 1 and 1,5 show.
  const struct {
    std::string v1, v2, epsilon, result;
  } cases[] = {
      {"1", "1,0000000000001", "0", "0"},
      {"0", "0,000000000002", "0", "-1"},
      {"0,000000000002", "0", "0", "1"},
      {"1000000", "1000000,0000001", "0", "0"},
      {"1000000", "1000000,000002", "0", "-1"},
      {"1", "1,5", "0,5", "0"},
      {"2", "1,4", "0,5", "1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.result, call("TCompareValue", {c.v1, c.v2, c.epsilon})) << c.v1 << " " << c.v2;
}

TEST_F(NumberTools, CompareDateTimeByWholeMilliseconds) {
  const double base = EncodeDateTime(2021, 3, 5, 10, 0, 0, 0);
  const double ms = 1.0 / 86400000.0;
  // In a negative date the whole part counts days back while the fraction still runs forward. So
  // -1.25 is earlier than -1.5, though the larger number.
  const struct {
    double t1, t2;
    std::string result;
  } cases[] = {
      {base, base + 0.4 * ms, "0"}, {base + 0.4 * ms, base, "0"},
      {base, base + 2 * ms, "-1"},  {base + 2 * ms, base, "1"},
      {base, base + 1, "-1"},       {-1.25, -1.5, "-1"}, // 6:00 and 12:00 of 1899-12-29
  };
  for (const auto& c : cases) {
    TTool* t = tool("TCompareDateTime", nullptr, {});
    // The cast is unchecked, so the class name above must stay the same as this type.
    auto* compare = static_cast<TCompareDateTime*>(t);
    compare->FT1 = c.t1;
    compare->FT2 = c.t2;
    compare->DoIt();
    EXPECT_EQ(c.result, compare->GetResult()) << c.t1 << " " << c.t2;
    delete t;
  }
}

double fixedNow() { return EncodeDateTime(2021, 3, 5, 14, 7, 9, 250); }

TEST_F(NumberTools, NowFormats) {
  SetClock(&fixedNow);
  // 14:07:09.250 is 50829.25 of 86400 seconds, or 0,5883015046 of a day. An empty format is
  // replaced by d.m.yyyy and kept, and a slash comes out as the date separator, here a dot.
  const struct {
    std::string format, result, keptFormat;
  } cases[] = {
      {"i", "44260,5883015046", "i"},
      {"I", "44260,5883015046", "I"},
      {"", "5.3.2021", "d.m.yyyy"},
      {"dd/mm/yy hh:nn:ss.zzz", "05.03.21 14:07:09.250", "dd/mm/yy hh:nn:ss.zzz"},
      {"dddd d. mmmm yyyy 'v' h:mm", "pátek 5. březen 2021 v 14:07", "dddd d. mmmm yyyy 'v' h:mm"},
  };
  for (const auto& c : cases) {
    TTool* t = tool("TNow", nullptr, {c.format});
    t->DoIt();
    EXPECT_EQ(c.result, t->GetPropertyStringByName("Result")) << c.format;
    EXPECT_EQ(c.keptFormat, t->GetPropertyStringByName("Format"));
    delete t;
  }
  SetClock(nullptr);
}

TEST_F(NumberTools, IncChangesOnlyIntegerElements) {
  TIntegerElement number;
  number.SetAsInteger(5);
  call("TInc", &number, {"-1"});
  EXPECT_EQ(4, number.GetAsInteger());
  // Adding past the largest 32-bit value wraps round to the smallest.
  number.SetAsInteger(2147483647);
  call("TInc", &number, {"1"});
  EXPECT_EQ(-2147483647 - 1, number.GetAsInteger());
  TStringElement text;
  text.SetAsString("5");
  call("TInc", &text, {"-1"});
  EXPECT_EQ("5", text.GetAsString());
  // Only position 0 names IncValue.
  TTool* t = tool("TInc", nullptr, {"1"});
  EXPECT_EQ("", t->NumberToPropertyName(1));
  delete t;
}

TEST_F(NumberTools, AnglesAndRounding) {
  // Angles outside 0 to 2π are shifted by a full turn (7 - 2π = 0,7168), while 2π itself stays.
  // The digit of TRoundTo is a power of ten; 254 read as a signed byte is -2. Its 2,34999994747341
  // fits 235 times a single-precision 0,01.
  const struct {
    std::string tool;
    std::vector<std::string> arguments;
    std::string result;
  } cases[] = {
      {"TAngle22PI", {"7"}, "0,716814692820414"},
      {"TAngle22PI", {"-1"}, "5,28318530717959"},
      {"TAngle22PI", {"6,283185307179586"}, "6,28318530717959"},
      {"TAngle22PI", {"0"}, "0"},
      {"TRoundTo", {"2,345", "-2"}, "2,34999994747341"},
      {"TRoundTo", {"1234", "2"}, "1200"},
      {"TRoundTo", {"2,345", "254"}, "2,34999994747341"}, // only the low 8 bits count
      {"TDistance", {"0", "0", "1", "-1"}, "1,4142135623731"},
      {"T_Angle", {"0", "0", "1", "-1"}, "-0,785398163397448"},
      {"T_Angle", {"0", "0", "-1", "0"}, "3,14159265358979"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.result, callRow(c.tool, nullptr, c.arguments)) << c.tool << " " << c.arguments[0];
}

TEST_F(NumberTools, FloatElementInputReceivesResult) {
  TFloatElement value;
  value.SetAsFloat(7);
  EXPECT_EQ("0,716814692820414", call("TAngle22PI", &value, {}));
  // The element holds the full double, not the 15 digits of the text.
  EXPECT_NEAR(7 - 2 * M_PI, value.GetAsFloat(), 1e-15);
  value.SetAsFloat(2.345);
  // With a float element as input, position 0 is aDigit.
  EXPECT_EQ("2,34999994747341", call("TRoundTo", &value, {"-2"}));
  EXPECT_DOUBLE_EQ(2.349999947473407, value.GetAsFloat());
}

} // namespace
} // namespace kuv
