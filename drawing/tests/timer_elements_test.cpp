// Timer elements: the tick alarm on the monotonic tick and the time-of-day stopwatch.
#include "drawing/timer_elements.h"

#include "drawing/tests/drawing_test_support.h"
#include "platform/clock.h"
#include "platform/tick_count.h"

#include <cmath>

namespace kuv {
namespace {

// Tests both timers without waiting: the tick and clock sources are replaced by functions
// returning plain variables, so time moves only when a test moves it. The tick is in milliseconds,
// the clock in days. The fixture installs both sources before each test and takes them out
// afterwards, but the variables keep their values, so a test sets its start time before resetting
// or starting a timer.
uint64_t fakeTick = 0;
uint64_t readFakeTick() { return fakeTick; }

double fakeNow = 0;
double readFakeNow() { return fakeNow; }

constexpr double kMs = 1.0 / 86400000.0;

class TimerElements : public test::DrawingTest {
protected:
  void SetUp() override {
    DrawingTest::SetUp();
    SetTickCountSource(&readFakeTick);
    SetClock(&readFakeNow);
  }
  void TearDown() override {
    SetTickCountSource(nullptr);
    SetClock(nullptr);
    DrawingTest::TearDown();
  }
};

TEST_F(TimerElements, TickAlarmRingsOncePerIntervalHoweverOftenPolled) {
  // The second start lies 150 ms below 2^32, so the polls cross the 32-bit boundary before the
  // first ring.
  for (uint64_t start : {uint64_t{1000}, (uint64_t{1} << 32) - 150}) {
    SCOPED_TRACE(start);
    fakeTick = start;
    TTickElement tick;
    tick.SetInterval(200);
    tick.Reset();
    int rings = 0;
    // A ring restarts the interval at the poll that saw it, so a fifth would come only at 1005.
    for (int ms = 1; ms <= 1000; ++ms) {
      fakeTick = start + static_cast<uint64_t>(ms);
      if (tick.GetAlarm()) ++rings;
    }
    // More than 200 ms each time: at 201, 402, 603 and 804.
    EXPECT_EQ(rings, 4);
  }
}

TEST_F(TimerElements, TickAlarmKeepsWorkingPastFortyNineDays) {
  fakeTick = (uint64_t{1} << 32) - 10; // 49.7 days of uptime
  TTickElement tick;
  tick.SetInterval(200);
  tick.Reset();
  fakeTick += 100;
  EXPECT_FALSE(tick.GetAlarm());
  fakeTick += 101;
  // 100 + 101 = 201 ms have passed, just over the interval; asking again at the same tick finds
  // nothing elapsed.
  EXPECT_TRUE(tick.GetAlarm());
  EXPECT_FALSE(tick.GetAlarm());
}

TEST_F(TimerElements, PausedTickNeverRingsAndResetEndsThePause) {
  fakeTick = 0;
  TTickElement tick;
  tick.SetInterval(10);
  tick.Reset();
  tick.SetPause(true);
  fakeTick = 1000;
  EXPECT_FALSE(tick.GetAlarm());
  // Measuring restarts at 1000, so the paused time is not made up and 1011 is 11 ms later.
  tick.Reset();
  EXPECT_FALSE(tick.GetPause());
  fakeTick = 1011;
  EXPECT_TRUE(tick.GetAlarm());
}

TEST_F(TimerElements, IntervalTextGivesHoursMinutesSecondsAndMilliseconds) {
  struct Case {
    const char* text;
    int64_t ms;
    const char* readBack;
  };
  // Fields count from the right, seconds last, and the digits after the point are whole
  // milliseconds: "2.5" is 2 s and 5 ms, 2005. A field out of range, such as 25 hours or 60
  // seconds, gives 0.
  const Case cases[] = {
      {"1:30", 90000, "0:1:30.0"},
      {"2.5", 2005, "0:0:2.5"},
      {"25:00:00", 0, "0:0:0.0"},
      {"1:5:3.40", 3903040, "1:5:3.40"},
      {" 7 : 8 ", 428000, "0:7:8.0"},
      {"9:1:2:3", 3723000, "1:2:3.0"}, // fields in front of the hours are ignored
      {"x:30", 0, "0:0:0.0"},          // a failed field and the ones after it stay 0
      {"1:x", 60000, "0:1:0.0"},
      {"0:60", 0, "0:0:0.0"},
      {"", 0, "0:0:0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TTimeElement time;
    time.SetIntervalText(c.text);
    // The interval is a fraction of a day, so it is rounded back to whole milliseconds.
    EXPECT_EQ(std::llround(time.GetInterval() / kMs), c.ms);
    EXPECT_EQ(time.GetIntervalText(), c.readBack);
  }
}

TEST_F(TimerElements, TimeStrWritesTheStopwatchWithoutLeadingZeros) {
  fakeNow = 45000.25;
  TTimeElement time;
  time.SetStart(true);
  fakeNow += (3600000 + 5 * 60000 + 3000 + 40) * kMs;
  time.SetStop(true);
  EXPECT_EQ(time.GetTimeStr(), "1:5:3.40");
}

TEST_F(TimerElements, TimeAlarmPolledMoreOftenThanTheIntervalNeverRings) {
  fakeNow = 45000.5;
  TTimeElement time;
  time.SetIntervalText("0.100");
  time.Reset();
  for (int i = 0; i < 50; ++i) {
    // Even a silent poll restarts the interval, so steps of 60 ms never add up to 100, though 3000
    // ms pass in all.
    fakeNow += 60 * kMs;
    EXPECT_FALSE(time.GetAlarm());
  }
  fakeNow += 101 * kMs;
  EXPECT_TRUE(time.GetAlarm());
}

TEST_F(TimerElements, MultiAlarmCountsTheMissedAlarms) {
  fakeNow = 45000.5;
  TTimeElement time;
  time.SetIntervalText("1");
  time.SetMultiAlarm(true);
  time.Reset();
  fakeNow += 3400 * kMs; // 3.4 intervals: 3 alarms, of which 2 were missed
  EXPECT_TRUE(time.GetAlarm());
  EXPECT_EQ(time.GetAlarmCount(), 2);
}

} // namespace
} // namespace kuv
