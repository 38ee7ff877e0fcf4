// Script library: comparing numbers and date-times, the current time, incrementing, rounding,
// angles and distances.
#include "library/number_tools.h"

#include "geometry/plane_geometry.h"
#include "model/typed_values.h"
#include "platform/date_time.h"
#include "platform/locale_text.h"
#include "platform/number_text.h"

#include <cmath>

namespace kuv {

namespace {

// Script tools that compare, round and measure numbers and date-times, giving text as Result or
// changing the value element they get as input. Operands arrive as properties, by name or by
// position through NumberToPropertyName, and DoIt computes from them. Rounding and angle
// normalising prefer a float input to their property and write the outcome back into it. Plain
// numbers become text through floatText, date-times through a pattern formatter that can also be
// called on its own.
constexpr double kTwoPi = 6.283185307179586;

std::string floatText(double value) { return FloatToStrGeneral(value); }

} // namespace

// --- TCompareValue -----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCompareValue, TResultTool, "t_PexPro1") {
  using T = TCompareValue;
  b.FieldFloat<&T::FV1>("V1");
  b.FieldFloat<&T::FV2>("V2");
  b.FieldFloat<&T::FEpsilon>("Epsilon");
}

std::string TCompareValue::NumberToPropertyName(int32_t number) {
  if (number == 0) return "V1";
  if (number == 1) return "V2";
  return number > 1 ? "Epsilon" : std::string();
}

void TCompareValue::DoIt() {
  double tolerance = FEpsilon;
  // The default grows with the operands, as the spacing of doubles does: near 1000000 it is about
  // 1e-6, while below magnitude 1 the floor of 1e-12 holds.
  if (tolerance == 0) tolerance = std::max(1e-12, 1e-12 * std::min(std::fabs(FV1), std::fabs(FV2)));
  if (std::fabs(FV1 - FV2) <= tolerance)
    FResult = "0";
  else
    FResult = FV1 < FV2 ? "-1" : "1";
}

// --- TCompareDateTime --------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCompareDateTime, TResultTool, "t_PexPro1") {
  using T = TCompareDateTime;
  b.FieldFloat<&T::FT1>("T1");
  b.FieldFloat<&T::FT2>("T2");
}

std::string TCompareDateTime::NumberToPropertyName(int32_t number) {
  if (number == 0) return "T1";
  return number > 0 ? "T2" : std::string();
}

void TCompareDateTime::DoIt() {
  const double day1 = std::trunc(FT1), day2 = std::trunc(FT2);
  // Different days decide by themselves, and values that are not finite have no usable time of
  // day, so both cases compare the raw numbers.
  if (day1 != day2 || !std::isfinite(FT1) || !std::isfinite(FT2)) {
    FResult = FT1 < FT2 ? "-1" : (FT1 > FT2 ? "1" : "0");
    return;
  }
  // Rounding to whole milliseconds (86400000 a day) hides floating-point noise: 0.5 becomes
  // 43200000. The absolute value makes -1.75 (18:00) later than -1.25 (6:00), though it is the
  // smaller number.
  const double ms1 = std::round(std::fabs(FT1 - day1) * 86400000.0);
  const double ms2 = std::round(std::fabs(FT2 - day2) * 86400000.0);
  // The fraction is the time of day, also before 1899-12-30 (-1.25 is 6:00).
  FResult = ms1 == ms2 ? "0" : (ms1 < ms2 ? "-1" : "1");
}

// --- TNow --------------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TNow, TResultTool, "t_PexPro1") { b.FieldString<&TNow::FFormat>("Format"); }

std::string TNow::NumberToPropertyName(int32_t) { return "Format"; }

void TNow::DoIt() {
  const double now = Now();
  if (FFormat == "I" || FFormat == "i") {
    FResult = floatText(now);
    return;
  }
  if (FFormat.empty()) FFormat = "d.m.yyyy";
  FResult = FormatDateTimePattern(FFormat, now);
}

// Scans the pattern once from left to right. A run of one letter, in either case, forms one field
// whose length picks the form; quoted text and other characters are copied, apart from "/".
std::string FormatDateTimePattern(const std::string& pattern, double value) {
  static const char* const shortDays[] = {"ne", "po", "út", "st", "čt", "pá", "so"};
  static const char* const longDays[] = {"neděle",  "pondělí", "úterý", "středa",
                                         "čtvrtek", "pátek",   "sobota"};
  static const char* const shortMonths[] = {"led", "úno", "bře", "dub", "kvě", "čvn",
                                            "čvc", "srp", "zář", "říj", "lis", "pro"};
  static const char* const longMonths[] = {"leden",  "únor",   "březen",   "duben",
                                           "květen", "červen", "červenec", "srpen",
                                           "září",   "říjen",  "listopad", "prosinec"};
  int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0, ms = 0;
  DecodeDateTime(value, year, month, day, hour, minute, second, ms);
  // Day of the week: day 0 (1899-12-30) was a Saturday.
  const auto days = static_cast<long long>(std::floor(value));
  // Index 0 is Sunday, as in the tables: day 0 gives 6 (Saturday) and day 1 gives 0. The second
  // modulo is for days before the epoch, where % can be negative: -7 gives -1, then 6.
  const int weekday = static_cast<int>(((days + 6) % 7 + 7) % 7);
  auto two = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  std::string out;
  bool afterHour = false;
  size_t i = 0;
  const size_t n = pattern.size();
  auto run = [&](char c) {
    // Setting bit 0x20 lowers an ASCII letter, so "Dd" counts as a run of two.
    size_t count = 0;
    while (i + count < n && (pattern[i + count] | 0x20) == c) ++count;
    return count;
  };
  while (i < n) {
    const char c = pattern[i];
    const char lower = static_cast<char>(c | 0x20);
    if (c == '"' || c == '\'') {
      // A quote is closed only by its own kind, so the other kind can stand inside. Without a
      // closing quote the rest of the pattern is literal, and i ends up past n, which stops the
      // loop.
      size_t end = pattern.find(c, i + 1);
      if (end == std::string::npos) end = n;
      out += pattern.substr(i + 1, end - i - 1);
      i = end + 1;
      continue;
    }
    if (c == '/') {
      out += '.';
      ++i;
      continue;
    }
    // The cast keeps bytes above 127 within what std::isalpha accepts. A count of 0 marks a
    // character to be copied singly.
    size_t count = std::isalpha(static_cast<unsigned char>(c)) ? run(lower) : 0;
    if (count == 0) {
      out += c;
      ++i;
      continue;
    }
    switch (lower) {
    case 'd':
      out += count == 1   ? std::to_string(day)
             : count == 2 ? two(day)
             : count == 3 ? shortDays[weekday]
                          : longDays[weekday];
      break;
    case 'm':
      // At 9:05, "hh:mm" gives "09:05", while in "d.m.yyyy" the same letter is the month. Three or
      // more letters are a month name even after an hour. The index (month + 11) % 12 maps January
      // to 0 and December to 11.
      if (afterHour && count <= 2)
        out += count == 1 ? std::to_string(minute) : two(minute);
      else
        out += count == 1   ? std::to_string(month)
               : count == 2 ? two(month)
               : count == 3 ? shortMonths[(month + 11) % 12]
                            : longMonths[(month + 11) % 12];
      break;
    case 'y':
      // One or two letters give two digits (2005 as "05"), three or more the full year.
      out += count <= 2 ? two(year % 100) : std::to_string(year);
      break;
    case 'h':
      out += count == 1 ? std::to_string(hour) : two(hour);
      break;
    case 'n':
      out += count == 1 ? std::to_string(minute) : two(minute);
      break;
    case 's':
      out += count == 1 ? std::to_string(second) : two(second);
      break;
    case 'z':
      // 7 milliseconds are "7" for a single letter and "007" for longer runs.
      out += count == 1 ? std::to_string(ms)
                        : (ms < 10    ? "00"
                           : ms < 100 ? "0"
                                      : "") +
                              std::to_string(ms);
      break;
    default:
      out += pattern.substr(i, count);
    }
    // Set only by letter runs. Separators and quoted text continue the loop earlier, so the hour
    // is still remembered across the ":" in "h:mm".
    afterHour = lower == 'h';
    i += count;
  }
  return out;
}

// --- TInc --------------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TInc, TTool, "t_PexPro1") {
  b.FieldInteger<&TInc::FIncValue>("IncValue").Stored(false);
}

std::string TInc::NumberToPropertyName(int32_t number) {
  return number == 0 ? "IncValue" : std::string();
}

void TInc::DoIt() {
  auto* value = As<TIntegerElement>(GetInput());
  if (!value) return;
  // Added as unsigned because signed overflow is undefined: 2147483647 plus 1 gives -2147483648.
  value->SetAsInteger(static_cast<int32_t>(static_cast<uint32_t>(value->GetAsInteger()) +
                                           static_cast<uint32_t>(FIncValue)));
}

// --- TRoundTo, TAngle22PI ----------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TRoundTo, TResultTool, "t_PexPro1") {
  using T = TRoundTo;
  b.FieldFloat<&T::FaValue>("aValue");
  b.FieldInteger<&T::FaDigit>("aDigit");
}

std::string TRoundTo::NumberToPropertyName(int32_t number) {
  // A float input already supplies the value, so position 0 moves on to aDigit. The answer depends
  // on the input at the time of the call, so the input has to be set before positions are
  // resolved.
  if (As<TFloatElement>(GetInput())) return number == 0 ? "aDigit" : std::string();
  if (number == 0) return "aValue";
  return number == 1 ? "aDigit" : std::string();
}

void TRoundTo::DoIt() {
  auto* input = As<TFloatElement>(GetInput());
  if (input) FaValue = input->GetAsFloat();
  // Only the lowest byte counts, read as signed: 258 acts as 2 and 255 as -1.
  const auto digit = static_cast<int8_t>(static_cast<uint8_t>(static_cast<uint32_t>(FaDigit)));
  const double rounded = RoundToDigit(FaValue, digit);
  if (input) input->SetAsFloat(rounded);
  FResult = floatText(rounded);
}

KUV_IMPLEMENT_CLASS(TAngle22PI, TResultTool, "t_PexPro1") {
  b.FieldFloat<&TAngle22PI::FaValue>("aValue");
}

std::string TAngle22PI::NumberToPropertyName(int32_t) { return "aValue"; }

void TAngle22PI::DoIt() {
  auto* input = As<TFloatElement>(GetInput());
  if (input) FaValue = input->GetAsFloat();
  double a = std::fabs(FaValue);
  // Whole turns are taken off the magnitude, then a negative angle is mirrored: 7 gives about
  // 0.717 and -1 about 5.283. The comparison is strict, so exactly 2π stays as it is, while -2π
  // becomes 0.
  if (a > kTwoPi) a -= std::trunc(a / kTwoPi) * kTwoPi;
  if (FaValue < 0) a = kTwoPi - a;
  if (input) input->SetAsFloat(a);
  FResult = floatText(a);
}

// --- TDistance, T_Angle ------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDistance, TResultTool, "t_PexPro1") {
  using T = TDistance;
  b.FieldFloat<&T::FX1>("X1");
  b.FieldFloat<&T::FY1>("Y1");
  b.FieldFloat<&T::FX2>("X2");
  b.FieldFloat<&T::FY2>("Y2");
}

std::string TDistance::NumberToPropertyName(int32_t number) {
  static const char* const names[] = {"X1", "Y1", "X2", "Y2"};
  return number >= 0 && number < 4 ? names[number] : std::string();
}

void TDistance::DoIt() { FResult = floatText(PointDistance(FX1, FY1, FX2, FY2)); }

KUV_IMPLEMENT_CLASS(T_Angle, TDistance, "t_PexPro1") {}

void T_Angle::DoIt() {
  double distance = 0, angle = 0;
  // The call yields both values; the distance is dropped here.
  DistanceAndAngle({FX1, FY1}, {FX2, FY2}, distance, angle);
  FResult = floatText(angle);
}

} // namespace kuv
