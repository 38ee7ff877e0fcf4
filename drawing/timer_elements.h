// Timer elements: the millisecond alarm that keeps long drawing passes responsive, and a
// clock-time stopwatch for scripts.
#pragma once

#include "model/elements.h"

#include <cstdint>
#include <string>

namespace kuv {

// An interval alarm on the monotonic millisecond tick (TickCount64). Created and owned by whoever
// polls it (the universal renderer keeps one as a child). The tick is 64 bits wide, so the alarm
// keeps working however long the system runs.
class TTickElement : public TOwnerElement {
  KUV_CLASS(TTickElement)
public:
  // Starts the interval anew from now and ends a pause.
  void Reset();
  // True once per interval: when more than Interval milliseconds passed since
  // the last ring or reset; never while paused.
  bool GetAlarm();

  uint32_t GetInterval() const { return FInterval; }
  void SetInterval(uint32_t value) { FInterval = value; }
  bool GetPause() const { return FPause; }
  void SetPause(bool value) { FPause = value; }
  uint64_t GetLastTime() const { return FLastTime; }
  uint64_t GetStartTime() const { return FStartTime; }

private:
  uint32_t FInterval = 0;
  bool FPause = false;
  uint64_t FLastTime = 0;
  uint64_t FStartTime = 0;
};

// A stopwatch and alarm on the time of day (the clock service's, a fraction
// of a day), for scripts. Every Alarm query restarts the measurement, so a
// script that polls more often than the interval never hears it.
class TTimeElement : public TOwnerElement {
  KUV_CLASS(TTimeElement)
public:
  // StartTime and LastTime := now; AlarmCount := 0.
  void Reset();
  bool GetAlarm();
  void SetStart(bool value) {
    if (value) Reset();
  }
  void SetStop(bool value);
  // LastTime - StartTime as "h:m:s.ms" without leading zeros.
  std::string GetTimeStr() const;
  std::string GetIntervalText() const;
  // "h:m:s.ms" with fields left out from the front; a time that is not a
  // valid time of day gives 0.
  void SetIntervalText(const std::string& text);

  double GetStartTime() const { return FStartTime; }
  void SetStartTime(double value) { FStartTime = value; }
  double GetLastTime() const { return FLastTime; }
  void SetLastTime(double value) { FLastTime = value; }
  double GetInterval() const { return FInterval; }
  void SetInterval(double value) { FInterval = value; }
  int32_t GetAlarmCount() const { return FAlarmCount; }
  bool GetMultiAlarm() const { return FMultiAlarm; }
  void SetMultiAlarm(bool value) { FMultiAlarm = value; }

private:
  double FStartTime = 0;
  double FLastTime = 0;
  double FInterval = 0;
  int32_t FAlarmCount = 0;
  bool FMultiAlarm = false;
};

void RegisterTimerElementsClasses();

} // namespace kuv
