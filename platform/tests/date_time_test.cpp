// Tests of day counts, their parts, their text and the clock service.
#include "platform/date_time.h"

#include "platform/clock.h"
#include "platform/exceptions.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>

namespace kuv {
namespace {

// The parts of a moment and the day count they stand for: whole days from 30.12.1899, with the
// time of day as the fraction.
struct TDateCase {
  int y, mo, d, h, mi, s, ms;
  double value;
};

// Before the base day the sign belongs to the whole days only, and the fraction still counts
// forward from midnight: -1.25 is day -1, 29.12.1899, at 0.25 of a day, 6:00. Arithmetic that
// takes the value as a plain point on a line goes wrong there.
const TDateCase dateCases[] = {
    {1899, 12, 30, 0, 0, 0, 0, 0.0},       {1899, 12, 31, 0, 0, 0, 0, 1.0},
    {1900, 1, 1, 0, 0, 0, 0, 2.0},         {1900, 3, 1, 0, 0, 0, 0, 61.0}, // 1900 is no leap year
    {1970, 1, 1, 0, 0, 0, 0, 25569.0},     {2000, 1, 1, 0, 0, 0, 0, 36526.0},
    {2024, 2, 29, 12, 0, 0, 0, 45351.5},   {1899, 12, 30, 18, 0, 0, 0, 0.75},
    {1899, 12, 29, 6, 0, 0, 0, -1.25},     {1899, 12, 28, 12, 0, 0, 0, -2.5},
    {1800, 1, 1, 0, 0, 0, 0, -36522.0},    {1, 1, 1, 0, 0, 0, 0, -693593.0},
    {9999, 12, 31, 0, 0, 0, 0, 2958465.0},
};

TEST(EncodeDateTime, GivesTheDayCount) {
  for (const auto& c : dateCases)
    EXPECT_DOUBLE_EQ(EncodeDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms), c.value)
        << c.y << "-" << c.mo << "-" << c.d;
}

TEST(DecodeDateTime, GivesTheParts) {
  for (const auto& c : dateCases) {
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(c.value, y, mo, d, h, mi, s, ms);
    EXPECT_EQ((std::array{y, mo, d, h, mi, s, ms}),
              (std::array{c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms}))
        << c.value;
  }
}

TEST(DecodeDateTime, ReturnsEveryMillisecondOfEncode) {
  const int times[][4] = {{0, 0, 0, 1}, {23, 59, 59, 999}, {13, 7, 45, 123}, {6, 0, 0, 500}};
  // 1650 and July 1899 give negative counts, where the fraction runs the other way. 9999 has the
  // largest count, about 2.96 million, where neighbouring doubles lie some 40 microseconds apart,
  // still fine enough to bring back each millisecond.
  for (int year : {1650, 1899, 1900, 2023, 9999}) {
    for (const auto& t : times) {
      double v = EncodeDateTime(year, 7, 14, t[0], t[1], t[2], t[3]);
      int y, mo, d, h, mi, s, ms;
      DecodeDateTime(v, y, mo, d, h, mi, s, ms);
      EXPECT_EQ((std::array{y, mo, d, h, mi, s, ms}),
                (std::array{year, 7, 14, t[0], t[1], t[2], t[3]}))
          << v;
    }
  }
}

// The missing 1e-10 of a day is 8.64 microseconds, so the time rounds to a full 24 hours and has
// to carry into the day. The carry goes away from zero: 1.9999999999 becomes day 2, 1.1.1900, and
// -1.9999999999 becomes day -2, 28.12.1899.
TEST(DecodeDateTime, TimeRoundingToMidnightGoesToTheNextDay) {
  int y, mo, d, h, mi, s, ms;
  DecodeDateTime(1.9999999999, y, mo, d, h, mi, s, ms);
  EXPECT_EQ((std::array{y, mo, d, h, mi, s, ms}), (std::array{1900, 1, 1, 0, 0, 0, 0}));
  DecodeDateTime(-1.9999999999, y, mo, d, h, mi, s, ms);
  EXPECT_EQ((std::array{y, mo, d, h, mi, s, ms}), (std::array{1899, 12, 28, 0, 0, 0, 0}));
}

TEST(DecodeDateTime, NegativeFractionBelowOneDayIsTheTimeOfTheBaseDay) {
  int y, mo, d, h, mi, s, ms;
  // The whole part of -0.5 is 0, so the value means the same noon as 0.5. Two values can thus
  // decode to the same parts.
  DecodeDateTime(-0.5, y, mo, d, h, mi, s, ms);
  EXPECT_EQ((std::array{y, mo, d, h, mi, s, ms}), (std::array{1899, 12, 30, 12, 0, 0, 0}));
}

TEST(DecodeDateTime, NotANumberGivesZeroParts) {
  // The parts start at 1 so that the zeros expected below must have been written by the call.
  int y = 1, mo = 1, d = 1, h = 1, mi = 1, s = 1, ms = 1;
  DecodeDateTime(std::numeric_limits<double>::quiet_NaN(), y, mo, d, h, mi, s, ms);
  EXPECT_EQ((std::array{y, mo, d, h, mi, s, ms}), (std::array{0, 0, 0, 0, 0, 0, 0}));
  DecodeDateTime(1e300, y, mo, d, h, mi, s, ms); // clamped, but no failure
  EXPECT_GT(y, 9999);
}

TEST(EncodeDateTime, RejectsPartsOutOfRange) {
  // 1900 can be divided by 100 but not by 400 and so has no 29 February, while 2000, tried at the
  // end, has one. Years run from 1 to 9999.
  const int bad[][7] = {
      {2023, 13, 1, 0, 0, 0, 0}, {2023, 0, 1, 0, 0, 0, 0},    {2023, 2, 29, 0, 0, 0, 0},
      {1900, 2, 29, 0, 0, 0, 0}, {2023, 4, 31, 0, 0, 0, 0},   {0, 1, 1, 0, 0, 0, 0},
      {10000, 1, 1, 0, 0, 0, 0}, {2023, 1, 1, 24, 0, 0, 0},   {2023, 1, 1, 0, 60, 0, 0},
      {2023, 1, 1, 0, 0, 60, 0}, {2023, 1, 1, 0, 0, 0, 1000}, {2023, 1, 1, -1, 0, 0, 0},
  };
  for (const auto& b : bad) {
    EXPECT_THROW(EncodeDateTime(b[0], b[1], b[2], b[3], b[4], b[5], b[6]), EConvertError)
        << b[0] << "-" << b[1] << "-" << b[2] << " " << b[3] << ":" << b[4] << ":" << b[5];
    // The form that returns false must leave its output alone: the 7 has to be there after each
    // refusal.
    double v = 7;
    EXPECT_FALSE(TryEncodeDateTime(b[0], b[1], b[2], b[3], b[4], b[5], b[6], v));
    EXPECT_EQ(v, 7);
  }
  double v = 0;
  EXPECT_TRUE(TryEncodeDateTime(2000, 2, 29, 0, 0, 0, 0, v));
}

TEST(DateTimeToText, WritesCzechShortDateAndLongTime) {
  // Day, month and hour are written without a leading zero, minutes and seconds with two digits,
  // the year with four. Milliseconds are dropped, not rounded, so 23:59:59.999 stays in the old
  // year.
  const std::pair<double, const char*> cases[] = {
      {EncodeDateTime(2024, 2, 29, 7, 5, 0, 0), "29.2.2024 7:05:00"},
      {EncodeDateTime(2023, 12, 31, 23, 59, 59, 999), "31.12.2023 23:59:59"},
      {EncodeDateTime(812, 1, 2, 0, 0, 9, 0), "2.1.0812 0:00:09"},
      {-1.25, "29.12.1899 6:00:00"},
      {0, "30.12.1899 0:00:00"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(DateTimeToText(value), text) << value;
}

TEST(TryTextToDateTime, ReadsWhatDateTimeToTextWrites) {
  // Reading accepts more than writing produces: leading zeros, extra spaces, a time without
  // seconds, or no time at all, which means midnight.
  const std::pair<const char*, double> cases[] = {
      {"29.2.2024 7:05:00", EncodeDateTime(2024, 2, 29, 7, 5, 0, 0)},
      {" 01.02.2024  07:05 ", EncodeDateTime(2024, 2, 1, 7, 5, 0, 0)},
      {"31.12.2023", EncodeDateTime(2023, 12, 31, 0, 0, 0, 0)},
      {"2.1.0812 0:00:09", EncodeDateTime(812, 1, 2, 0, 0, 9, 0)},
  };
  for (const auto& [text, expected] : cases) {
    double value = -7;
    EXPECT_TRUE(TryTextToDateTime(text, value)) << text;
    EXPECT_EQ(value, expected) << text;
  }
  // A time needs its minutes and cannot stand without a date; hour 24 and second 60 are refused.
  // The value passed in must survive the refusal.
  for (const char* bad : {"", "29.2.2023", "1.13.2024", "1.1.2024 24:00", "1.1.2024 7",
                          "1.1.2024 7:5:60", "1.1.12345", "1.1.2024x", "7:05", "1-1-2024"}) {
    double value = -7;
    EXPECT_FALSE(TryTextToDateTime(bad, value)) << bad;
    EXPECT_EQ(value, -7) << bad;
  }
}

TEST(UnixTime, ConvertsToTheLocalDateTimeAndBack) {
  for (int64_t seconds : {int64_t{0}, int64_t{1623745230}, int64_t{1700000000}, int64_t{-86400}}) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    // The expected parts come from the C library's local time, so the test holds in whatever time
    // zone the machine is set to.
    localtime_r(&t, &local);
    double expected = EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                     local.tm_hour, local.tm_min, local.tm_sec, 0);
    double value = UnixTimeToDateTime(seconds);
    EXPECT_EQ(value, expected) << seconds;
    int64_t back = 0;
    int millisecond = -1;
    // A quarter of a second is added to the day count and must come back as 250 milliseconds
    // without changing the second. The count is positive even for -86400, a day before the Unix
    // epoch, so adding moves forward in time.
    EXPECT_TRUE(DateTimeToUnixTime(value + 0.25 / 86400, back, millisecond));
    EXPECT_EQ(back, seconds);
    EXPECT_EQ(millisecond, 250);
  }
  int64_t seconds = 7;
  int millisecond = 7;
  EXPECT_FALSE(DateTimeToUnixTime(std::numeric_limits<double>::quiet_NaN(), seconds, millisecond));
}

double fixedClock() { return -1.25; }

TEST(Clock, ReplacedClockFeedsNowAndDate) {
  SetClock(fixedClock);
  EXPECT_EQ(Now(), -1.25);
  // Date cuts toward zero: -1.25 gives -1, where rounding down would give -2, the day before.
  EXPECT_EQ(Date(), -1.0);
  // The clock is shared by the whole process, so nullptr puts the system clock back for the tests
  // that follow. Day 40000 lies in 2009, which a present-day reading is past.
  SetClock(nullptr);
  EXPECT_GT(Now(), 40000.0);
}

TEST(Clock, CoarseClockFollowsTheReplacedClock) {
  SetClock(fixedClock);
  EXPECT_EQ(ClockNowCoarse(), -1.25);
  SetClock(nullptr);
  EXPECT_GT(ClockNowCoarse(), 40000.0);
}

TEST(Clock, CoarseClocksKeepToTheSystemClock) {
  SetClock(nullptr);
  const double tick = 0.05 / 86400; // 50 ms: well above any coarse clock's tick
  // Read for longer than the tolerance, over many of the coarse clock's
  // ticks: a reading kept for its tick must move on with the next one.
  const struct {
    const char* name;
    double (*read)();
  } clocks[] = {{"CoarseSystemClock", &CoarseSystemClock},
                {"ClockNowCoarse", [] { return ClockNowCoarse(); }}};
  for (const auto& clock : clocks) {
    SCOPED_TRACE(clock.name);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(120);
    while (std::chrono::steady_clock::now() < end) {
      // The coarse reading is taken between two exact ones, so a pause of the thread widens the
      // allowed span instead of failing the test.
      double before = SystemClock();
      double coarse = clock.read();
      double after = SystemClock();
      // An assertion that ends the test is used because the loop would otherwise report the same
      // failure over and over until its time is up.
      ASSERT_GE(coarse, before - tick);
      ASSERT_LE(coarse, after + tick);
    }
  }
}

TEST(Clock, SystemClockIsTheLocalTimeOfTheMachine) {
  SetClock(nullptr);
  std::time_t before = std::time(nullptr);
  double now = Now();
  std::time_t after = std::time(nullptr);
  std::tm local{};
  localtime_r(&before, &local);
  double expected = EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                   local.tm_hour, local.tm_min, local.tm_sec, 0);
  EXPECT_GE(now, expected);
  // The expected value is the first reading in whole seconds. Now may be later by the time that
  // passed between the two readings, plus up to one second for the fraction cut off.
  EXPECT_LE(now, expected + (static_cast<double>(after - before) + 1) / 86400);
  double today = Date();
  EXPECT_GE(today, std::trunc(now));
  EXPECT_LE(today, std::trunc(now) + 1); // midnight may pass between the two readings
}

} // namespace
} // namespace kuv
