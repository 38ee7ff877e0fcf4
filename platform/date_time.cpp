// Dates and times as day counts.
#include "platform/date_time.h"

#include "platform/clock.h"
#include "platform/exceptions.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace kuv {

namespace {

constexpr int64_t msPerDay = 86400000;
// Days from 1970-01-01 to 1899-12-30.
constexpr int64_t epochShift = -25569;

// Century years are leap years only when divisible by 400: 2000 is one, 1900 is not.
bool isLeap(int64_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

// The month must already be known to be 1..12, since it indexes the array unchecked.
// TryEncodeDateTime tests it first in its chain of conditions.
int daysInMonth(int64_t y, int m) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t daysFromCivil(int64_t y, int m, int d) {
  // The year is counted from March, so January and February belong to the year before and the leap
  // day falls at its end.
  y -= m <= 2;
  // Eras are blocks of 400 years, each 146097 days long. Subtracting 399 makes the division round
  // down for negative years.
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  // With March as month 0, (153 * month + 2) / 5 gives the days before that month: 0, 31, 61, 92
  // and so on.
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the count this formula gives for 1970-01-01: era 4 with 584388 days plus 135080 days
  // within the era. Subtracting it makes that date 0.
  return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int64_t& y, int& m, int& d) {
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  // The three corrections take out the leap days before dividing by 365, so the last day of a leap
  // year does not spill into the next year.
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February get back the year that daysFromCivil took from them.
  y = yoe + era * 400 + (m <= 2);
}

} // namespace

bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                       int millisecond, double& result) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > daysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59 || millisecond < 0 || millisecond > 999)
    return false;
  // Subtracting the negative shift adds 25569, so 1970-01-01 becomes day 25569.
  double days = static_cast<double>(daysFromCivil(year, month, day) - epochShift);
  double time =
      static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + millisecond) / msPerDay;
  // The time moves away from zero on negative days: 1899-12-28 18:00 is day -2 and becomes -2.75,
  // not -1.25.
  result = days < 0 ? days - time : days + time;
  return true;
}

double EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                      int millisecond) {
  double result = 0;
  if (!TryEncodeDateTime(year, month, day, hour, minute, second, millisecond, result)) {
    char text[120];
    std::snprintf(text, sizeof text, "Invalid date-time %d-%d-%d %d:%d:%d.%d", year, month, day,
                  hour, minute, second, millisecond);
    throw EConvertError(text);
  }
  return result;
}

void DecodeDateTime(double value, int& year, int& month, int& day, int& hour, int& minute,
                    int& second, int& millisecond) {
  year = month = day = hour = minute = second = millisecond = 0;
  if (!std::isfinite(value)) return;
  constexpr double limit = 2147483647.0;
  // The whole part is clamped before the cast, because converting a double beyond the range of
  // int64_t is undefined.
  double whole = std::trunc(value);
  if (whole > limit) whole = limit;
  if (whole < -limit) whole = -limit;
  int64_t days = static_cast<int64_t>(whole);
  // The sign is dropped, matching how TryEncodeDateTime builds negative values: -2.75 gives 0.75
  // of a day, 64800000 ms, hour 18.
  int64_t ms = std::llround(std::fabs(value - std::trunc(value)) * msPerDay);
  if (ms >= msPerDay) {
    // Rounding can reach a full day, as for 1.9999999999, and the hour would then come out as 24.
    ms -= msPerDay;
    days += value < 0 ? -1 : 1;
  }
  int64_t y = 0;
  civilFromDays(days + epochShift, y, month, day);
  year = static_cast<int>(y);
  millisecond = static_cast<int>(ms % 1000);
  second = static_cast<int>(ms / 1000 % 60);
  minute = static_cast<int>(ms / 60000 % 60);
  hour = static_cast<int>(ms / 3600000);
}

double Now() { return ClockNow(); }

double Date() { return std::trunc(Now()); }

std::string DateTimeToText(double value) {
  int y, mo, d, h, mi, s, ms;
  DecodeDateTime(value, y, mo, d, h, mi, s, ms);
  char text[64];
  std::snprintf(text, sizeof text, "%d.%d.%04d %d:%02d:%02d", d, mo, y, h, mi, s);
  return text;
}

namespace {

// Reads the decimal digits at pos (at most maxDigits of them) into value.
bool readNumber(std::string_view text, size_t& pos, int maxDigits, int& value) {
  size_t start = pos;
  value = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' &&
         pos - start < static_cast<size_t>(maxDigits))
    value = value * 10 + (text[pos++] - '0');
  // Fails when there is no digit and also when another digit follows the permitted ones: "123"
  // with a maximum of 2 is refused, not read as 12.
  return pos > start && (pos == text.size() || text[pos] < '0' || text[pos] > '9');
}

bool readTime(std::string_view text, size_t& pos, int& hour, int& minute, int& second) {
  // The seconds may be missing, so they need a value before anything is read.
  second = 0;
  if (!readNumber(text, pos, 2, hour) || pos >= text.size() || text[pos] != ':') return false;
  ++pos;
  if (!readNumber(text, pos, 2, minute)) return false;
  if (pos < text.size() && text[pos] == ':') {
    ++pos;
    if (!readNumber(text, pos, 2, second)) return false;
  }
  return true;
}

} // namespace

bool TryTextToDateTime(std::string_view text, double& value) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  size_t pos = 0;
  int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
  if (!readNumber(text, pos, 2, day) || pos >= text.size() || text[pos] != '.') return false;
  ++pos;
  if (!readNumber(text, pos, 2, month) || pos >= text.size() || text[pos] != '.') return false;
  ++pos;
  if (!readNumber(text, pos, 4, year)) return false;
  if (pos < text.size()) {
    if (text[pos] != ' ') return false;
    while (pos < text.size() && text[pos] == ' ') ++pos;
    // The time must end exactly at the end of the text, so "1.2.2024 7:05x" is refused.
    if (!readTime(text, pos, hour, minute, second) || pos != text.size()) return false;
  }
  // The parts have been checked only for their form. A date such as 29.2.2023 is turned down here,
  // and value is written only on success.
  return TryEncodeDateTime(year, month, day, hour, minute, second, 0, value);
}

double UnixTimeToDateTime(int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  double result = 0;
  if (localtime_r(&t, &local) &&
      TryEncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                        local.tm_min, local.tm_sec, 0, result))
    return result;
  // Outside the years 1..9999: the same count without the calendar.
  return static_cast<double>(seconds) / 86400.0 - static_cast<double>(epochShift);
}

bool DateTimeToUnixTime(double value, int64_t& seconds, int& millisecond) {
  if (!std::isfinite(value)) return false;
  int year, month, day, hour, minute, second;
  DecodeDateTime(value, year, month, day, hour, minute, second, millisecond);
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // A negative flag leaves it to mktime to find out whether summer time applies at that local
  // time.
  local.tm_isdst = -1;
  seconds = static_cast<int64_t>(std::mktime(&local));
  return true;
}

} // namespace kuv
