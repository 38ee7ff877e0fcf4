// Dates and times as day counts, their parts and their text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kuv {

// A date-time is a double counting days since 1899-12-30 00:00 local time,
// the fraction being the time of day. Before 1899-12-30 the whole part is
// the (negative) day and the fraction, taken without its sign, is still the
// time of day: -1.25 is 1899-12-29 06:00, -0.5 is 1899-12-30 12:00.
// Years run from 1 to 9999 in the proleptic Gregorian calendar.

// The day count of a date and time. Throws EConvertError when a part is out
// of range (year 1..9999, a day of that month, hour 0..23, minute and second
// 0..59, millisecond 0..999).
double EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                      int millisecond);

// As EncodeDateTime, giving false instead of throwing.
bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                       int millisecond, double& result);

// The parts of a day count, the time rounded to the millisecond (a time that
// rounds to midnight goes to the next day). A NaN or infinite value gives 0
// in every part; day counts beyond about ±2^31 are clamped to that range.
void DecodeDateTime(double value, int& year, int& month, int& day, int& hour, int& minute,
                    int& second, int& millisecond);

// The current local date-time from the clock service (platform/clock.h).
double Now();

// Today: the whole part of Now().
double Date();

// The Czech short date and long time, "d.m.yyyy h:nn:ss": day and month
// without leading zeros, a four-digit year, hours without a leading zero,
// minutes and seconds with two digits ("29.2.2024 7:05:00"). Used in logs.
std::string DateTimeToText(double value);

// Reads a date-time as DateTimeToText writes it, "d.m.yyyy h:nn:ss"; the
// seconds or the whole time may be left out, parts may have leading zeros
// and blanks may surround the text. False, with value unchanged, for any
// other text and for a date or time that does not exist.
bool TryTextToDateTime(std::string_view text, double& value);

// The local date-time of a moment given in seconds since 1970-01-01 00:00
// UTC (a file's time), by the time-zone rules in force at that moment.
double UnixTimeToDateTime(int64_t seconds);

// The moment of a local date-time, in seconds since 1970-01-01 00:00 UTC,
// and its milliseconds. A local time that does not occur or occurs twice
// (where the clocks change) gives a moment next to it. False for a NaN or
// infinite value.
bool DateTimeToUnixTime(double value, int64_t& seconds, int& millisecond);

} // namespace kuv
