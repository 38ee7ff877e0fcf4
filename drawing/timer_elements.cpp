// Timer elements: the tick alarm and the time-of-day stopwatch.
#include "drawing/timer_elements.h"

#include "model/class_registry.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "platform/tick_count.h"

#include <cmath>
#include <string_view>
#include <vector>

namespace kuv {

namespace {

constexpr double msPerDay = 86400000.0;

// The time of day now, as a fraction of a day.
double timeOfDay() {
  // The clock counts in days, so the fraction is the time of day: 2.25 gives 0.25, which is six
  // o'clock.
  double now = ClockNow();
  return now - std::floor(now);
}

// A time value as "h:m:s.ms": its time-of-day part, to the millisecond.
std::string timeText(double value) {
  // Whole days and the sign are dropped, so 1.5 and -0.5 both give "12:0:0.0".
  double ms = std::round(std::fabs(value - std::trunc(value)) * msPerDay);
  if (!std::isfinite(ms)) ms = 0;
  // Rounding can reach a full day; the remainder turns that into 0 instead of hour 24.
  auto total = static_cast<int64_t>(ms) % 86400000;
  int64_t h = total / 3600000, m = total / 60000 % 60, s = total / 1000 % 60, milli = total % 1000;
  // Fields are not padded: 5 milliseconds appear as ".5", which SetIntervalText reads back as 5
  // milliseconds.
  return std::to_string(h) + ":" + std::to_string(m) + ":" + std::to_string(s) + "." +
         std::to_string(milli);
}

// Strips control characters as well as spaces. The cast keeps bytes above 127 from counting as
// negative and being stripped. The result points into the caller's text.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

} // namespace

// --- TTickElement ------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TTickElement, TOwnerElement, "E_Tick") {
  using T = TTickElement;
  b.Integer<&T::GetInterval, &T::SetInterval>("Interval", TOrdType::otULong);
  b.Boolean<&T::GetPause, &T::SetPause>("Pause");
  b.Boolean<&T::GetAlarm, nullptr>("Alarm");
}

void TTickElement::Reset() {
  FStartTime = FLastTime = TickCount64();
  FPause = false;
}

// Reading the alarm also rearms it. The interval must be exceeded: with a last time of 5000 and an
// interval of 1000, tick 6000 gives false and 6001 true. The next interval runs from the moment of
// reading, so a late read yields one alarm, not several.
bool TTickElement::GetAlarm() {
  if (FPause) return false;
  uint64_t now = TickCount64();
  if (now <= FLastTime + FInterval) return false;
  FLastTime = now;
  return true;
}

// --- TTimeElement ------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TTimeElement, TOwnerElement, "E_Tick") {
  using T = TTimeElement;
  b.String<&T::GetIntervalText, &T::SetIntervalText>("Interval");
  b.Integer<&T::GetAlarmCount, nullptr>("AlarmCount");
  b.Boolean<&T::GetMultiAlarm, &T::SetMultiAlarm>("MultiAlarm");
  b.Boolean<&T::GetAlarm, nullptr>("Alarm");
  b.Boolean<nullptr, &T::SetStart>("Start");
  b.Boolean<nullptr, &T::SetStop>("Stop");
  b.String<&T::GetTimeStr, nullptr>("TimeStr");
}

void TTimeElement::Reset() {
  FStartTime = FLastTime = timeOfDay();
  FAlarmCount = 0;
}

// Start time stays as it is, so TimeStr then gives the span from start to stop.
void TTimeElement::SetStop(bool value) {
  if (value) FLastTime = timeOfDay();
}

// Measures up to FLastTime, not to now; reading Alarm moves that time and so changes this text.
std::string TTimeElement::GetTimeStr() const { return timeText(FLastTime - FStartTime); }

std::string TTimeElement::GetIntervalText() const { return timeText(FInterval); }

// Fields are taken from the right: "1:30" is 1 minute 30 seconds, stored as 90000 ms divided by
// the day's 86400000. With more than three colon fields, only the last three count.
void TTimeElement::SetIntervalText(const std::string& text) {
  std::vector<std::string_view> fields;
  std::string_view rest = text;
  for (;;) {
    size_t colon = rest.find(':');
    fields.push_back(trimmed(rest.substr(0, colon)));
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  // Hours, minutes, seconds, milliseconds; fields missing in front count as 0.
  std::string_view parts[4] = {"0", "0", "", ""};
  std::string_view last = fields.back();
  size_t dot = last.find('.');
  parts[2] = trimmed(last.substr(0, dot));
  parts[3] = dot == std::string_view::npos ? std::string_view("0") : trimmed(last.substr(dot + 1));
  size_t n = fields.size();
  if (n >= 2) parts[1] = fields[n - 2];
  if (n >= 3) parts[0] = fields[n - 3];
  int32_t values[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    if (!TryStrToInt32Text(parts[i], values[i])) {
      // The first unreadable field and all after it become 0, so "1:x:5" means one hour.
      for (int j = i; j < 4; ++j) values[j] = 0;
      break;
    }
  }
  // Nothing carries over between fields: "90" is out of range for seconds and sets the interval to
  // 0, not to a minute and a half.
  bool valid = values[0] >= 0 && values[0] < 24 && values[1] >= 0 && values[1] < 60 &&
               values[2] >= 0 && values[2] < 60 && values[3] >= 0 && values[3] < 1000;
  FInterval =
      valid ? (((values[0] * 60.0 + values[1]) * 60.0 + values[2]) * 1000.0 + values[3]) / msPerDay
            : 0;
}

bool TTimeElement::GetAlarm() {
  double now = timeOfDay();
  double elapsed = now - FLastTime;
  // FLastTime moves on every read, whether or not the alarm is given.
  FLastTime = now;
  if (!(elapsed > FInterval)) return false;
  if (FMultiAlarm) {
    // Counts how many intervals have passed. With an interval of 1 s and 3.2 s elapsed, times is
    // 3; the count rises by 3 and drops by 1 for the alarm reported now, leaving 2 more.
    double ratio = FInterval > 0 ? std::nearbyint(elapsed / FInterval) : 2147483647.0;
    auto times = static_cast<int32_t>(std::fmin(ratio, 2147483647.0));
    // The bound is tested before adding, so the sum cannot overflow.
    if (FAlarmCount < 2147483647 - times) FAlarmCount += times;
    --FAlarmCount;
  }
  return true;
}

void RegisterTimerElementsClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TTimeElement::StaticClass());
}

} // namespace kuv
