// The autosave timer as the main tool holds it: enabled, interval and the tick.
#pragma once

#include <cstdint>
#include <functional>

namespace kuv {

// The autosave timer. The main tool holds one of its own, which ticks only
// when Poll finds its interval passed on the clock (platform/clock.h); the
// main window installs its own timer in its place (TMainTool::SetAutoSaveTimer)
// and calls Fire on every tick. Enabling a disabled timer, or changing the
// interval, starts the interval anew; an interval of 0 never ticks.
class TAutoSaveTimer {
public:
  virtual ~TAutoSaveTimer() = default;
  virtual bool GetEnabled() const { return FEnabled; }
  virtual void SetEnabled(bool value);
  // Milliseconds.
  virtual int32_t GetInterval() const { return FInterval; }
  virtual void SetInterval(int32_t value);
  // One tick: runs OnTimer.
  void Fire();
  // Ticks once when enabled and the interval has passed since it started.
  void Poll();

  std::function<void()> OnTimer;

private:
  bool FEnabled = false;
  int32_t FInterval = 0;
  double FStarted = 0;
};

// Waits until the daily log written by the start is on disk; raises what
// failed in writing it (once).
void FinishLogWrite();

} // namespace kuv
