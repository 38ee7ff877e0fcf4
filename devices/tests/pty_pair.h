// A pseudo-terminal pair for the serial tests: the port opens the terminal
// side by its path, the test writes and reads the other side.
#pragma once

#include "platform/application.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <stdlib.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace kuv::test {
namespace {

class TPtyPair {
public:
  TPtyPair() {
    FMaster = posix_openpt(O_RDWR | O_NOCTTY);
    if (FMaster < 0 || grantpt(FMaster) != 0 || unlockpt(FMaster) != 0) return;
    const char* name = ptsname(FMaster);
    if (name) FPath = name;
    // Raw on the terminal side too, so that what the test writes arrives as it is.
    termios mode{};
    int slave = ::open(FPath.c_str(), O_RDWR | O_NOCTTY);
    if (slave >= 0) {
      if (tcgetattr(slave, &mode) == 0) {
        cfmakeraw(&mode);
        tcsetattr(slave, TCSANOW, &mode);
      }
      ::close(slave);
    }
  }
  ~TPtyPair() {
    if (FMaster >= 0) ::close(FMaster);
  }
  TPtyPair(const TPtyPair&) = delete;
  TPtyPair& operator=(const TPtyPair&) = delete;

  const std::string& Path() const { return FPath; }
  int Master() const { return FMaster; }
  bool Ok() const { return FMaster >= 0 && !FPath.empty(); }

  void Write(const std::string& bytes) const {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(FMaster, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }
  // What arrives on the test's side within the time.
  std::string Read(size_t want, int timeoutMs) const {
    std::string got;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got.size() < want && std::chrono::steady_clock::now() < until) {
      pollfd entry{FMaster, POLLIN, 0};
      if (::poll(&entry, 1, 10) <= 0) continue;
      char buffer[256];
      ssize_t n = ::read(FMaster, buffer, sizeof buffer);
      if (n > 0) got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }

private:
  int FMaster = -1;
  std::string FPath;
};

// Delivers the main thread's queue until the condition holds or the time
// passed; answers the condition.
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    ProcessMessages();
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

inline void PumpFor(int ms) {
  PumpUntil([] { return false; }, ms);
}

// A millisecond tick that the test moves (the worker reads it too).
inline std::atomic<uint64_t>& FakeTick() {
  static std::atomic<uint64_t> tick{1000000};
  return tick;
}
inline uint64_t FakeTickSource() { return FakeTick().load(); }

} // namespace
} // namespace kuv::test
