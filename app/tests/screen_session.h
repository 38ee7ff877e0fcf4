// The program tried on a virtual screen: programs on the path, polling, the output of a command,
// processes the test starts and ends, the virtual screen itself and a program started on it.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kuv::test {

// The lines of a text that are not empty, without their line ends.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> result;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) result.push_back(line);
    at = end + 1;
  }
  return result;
}

inline bool OnPath(const std::string& program) {
  return std::system(("command -v " + program + " > /dev/null 2>&1").c_str()) == 0;
}

// A picture of the screen or of a window as xwd writes it (the X window dump
// format, true colour of 24 or 32 bits a pixel): its pixels as 0xRRGGBB.
// Empty when the dump cannot be read.
struct TScreenPicture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  uint32_t at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

inline TScreenPicture ReadXwd(const std::string& raw) {
  auto card = [&](size_t field) -> uint32_t {
    const size_t at = field * 4;
    if (at + 4 > raw.size()) return 0;
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(raw[at + i]);
    return value;
  };
  const uint32_t headerSize = card(0), width = card(4), height = card(5), byteOrder = card(7),
                 bitsPerPixel = card(11), bytesPerLine = card(12), redMask = card(14),
                 greenMask = card(15), blueMask = card(16), colours = card(19);
  TScreenPicture picture;
  const uint32_t bytes = bitsPerPixel / 8;
  if (raw.size() < 100 || (bitsPerPixel != 32 && bitsPerPixel != 24) || width == 0 || height == 0 ||
      bytesPerLine < bytes * width)
    return picture;
  const size_t start = headerSize + static_cast<size_t>(colours) * 12;
  if (start + static_cast<size_t>(bytesPerLine) * height > raw.size()) return picture;
  // A channel's value scaled to 8 bits.
  auto channel = [](uint32_t value, uint32_t mask) -> uint32_t {
    if (mask == 0) return 0;
    while (!(mask & 1u)) {
      mask >>= 1;
      value >>= 1;
    }
    return (value & mask) * 255 / mask;
  };
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  picture.pixels.resize(static_cast<size_t>(width) * height);
  for (uint32_t y = 0; y < height; ++y) {
    const auto* row =
        reinterpret_cast<const unsigned char*>(raw.data()) + start + size_t{y} * bytesPerLine;
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t value = 0;
      for (uint32_t b = 0; b < bytes; ++b)
        value |= byteOrder == 0 ? uint32_t{row[x * bytes + b]} << (8 * b)
                                : uint32_t{row[x * bytes + b]} << (8 * (bytes - 1 - b));
      picture.pixels[size_t{y} * width + x] =
          channel(value, redMask) << 16 | channel(value, greenMask) << 8 | channel(value, blueMask);
    }
  }
  return picture;
}

// Polls until the condition holds or the time is up.
inline bool WaitFor(const std::function<bool()>& condition, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

// Waits until the process sleeps with its processor time standing still for
// about half a second: it has done what it was given. Keys and clicks sent
// while it still works (an import runs inside the message that started it)
// would land inside that work. False when the time ran out first.
inline bool WaitIdle(pid_t pid, double seconds) {
  long long last = -1;
  int still = 0;
  return WaitFor(
      [&] {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        const std::string text((std::istreambuf_iterator<char>(stat)), {});
        const size_t close = text.rfind(')');
        if (close == std::string::npos) return true; // gone
        std::istringstream fields(text.substr(close + 1));
        char state = '?';
        std::string skipped;
        fields >> state;
        for (int field = 4; field <= 13; ++field) fields >> skipped;
        long long user = -1, system = -1;
        fields >> user >> system;
        const long long now = user + system;
        still = state == 'S' && now == last ? still + 1 : 0;
        last = now;
        return still >= 10;
      },
      seconds);
}

// The standard output of a shell command.
inline std::string CommandOutput(const std::string& command) {
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    ::pclose(pipe);
  }
  return text;
}

// A process the test started; ended by its id when the test ends.
struct TestProcess {
  pid_t pid = -1;
  // A folder of the process's own, removed when it ends (a screen's frame buffer).
  std::string folder;
  void end() {
    if (pid <= 0) {
      removeFolder();
      return;
    }
    ::kill(pid, SIGTERM);
    int status = 0;
    if (!WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 5)) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
    pid = -1;
    removeFolder();
  }
  void removeFolder() {
    if (!folder.empty()) std::system(("rm -rf '" + folder + "'").c_str());
    folder.clear();
  }
  // False once it ended (and then reaped).
  bool running() {
    if (pid <= 0) return false;
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      return false;
    }
    return true;
  }
};

// The folder in which the virtual screen of the display keeps its frame buffer.
inline std::string FrameBufferFolder(const std::string& display) {
  return "/tmp/kuv_screen_" + display.substr(display.find(':') + 1);
}

// What the screen shows: its frame buffer itself, the pixels a viewer of the
// screen sees. (A dump of the root window by xwd is not that: it reads the
// windows of a program whose windows carry a colormap of their own, as the
// toolkit's do, through the lowest of them, and gives black for every window
// of the program that lies over another.) Empty when it cannot be read.
inline TScreenPicture ScreenPicture(const std::string& display) {
  std::ifstream file(FrameBufferFolder(display) + "/Xvfb_screen0", std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(file)), {});
  return ReadXwd(raw);
}

// Whether a program's error output says it could not reach its screen.
inline bool ScreenRefused(const std::string& errors) {
  return errors.find("could not connect to display") != std::string::npos;
}

// Starts a virtual screen of the size (1280 × 1024 unless given) as the
// process `screen`; answers its display name, empty when it did not start. The
// display number is taken from a wide range by the process id rather than the
// lowest free one, and a client must reach the screen before it counts:
// another server that takes the same number (one whose lock this process
// cannot see) shows as a failed connection and the next number is tried.
// The screen keeps its frame buffer in a file (ScreenPicture reads it).
inline std::string StartVirtualScreen(TestProcess& screen, const std::string& size = "1280x1024") {
  const unsigned seed =
      static_cast<unsigned>(::getpid()) * 2654435761u ^
      static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
  for (unsigned attempt = 0; attempt < 8; ++attempt) {
    const std::string wanted = std::to_string(300 + (seed + attempt * 7919u) % 20000u);
    int fds[2];
    if (::pipe(fds) != 0) return "";
    const std::string frames = FrameBufferFolder(":" + wanted);
    std::system(("rm -rf '" + frames + "' && mkdir -p '" + frames + "'").c_str());
    const std::string screenSize = size + "x24";
    screen.pid = ::fork();
    if (screen.pid == 0) {
      // A session of its own: signals meant for the test's process group
      // do not end the screen.
      ::setsid();
      ::dup2(fds[1], 3);
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
      const std::string name = ":" + wanted;
      ::execlp("Xvfb", "Xvfb", name.c_str(), "-displayfd", "3", "-screen", "0", screenSize.c_str(),
               "-fbdir", frames.c_str(), "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    // The number is written once the server listens; end of file when it gave up.
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty() && screen.running()) {
      const std::string display = ":" + number;
      if (!CommandOutput("DISPLAY=" + display + " xdotool getdisplaygeometry 2> /dev/null")
               .empty()) {
        screen.folder = frames;
        return display;
      }
    }
    screen.end();
    std::system(("rm -rf '" + frames + "'").c_str());
  }
  return "";
}

// Starts a window manager on the display as the process `manager`, as a
// desktop runs one: windows get frames, stacking and focus from it, and are
// shown, moved and raised through it. Answers whether it took the screen.
inline bool StartWindowManager(const std::string& display, TestProcess& manager) {
  if (!OnPath("openbox")) return false;
  manager.pid = ::fork();
  if (manager.pid == 0) {
    ::setsid();
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::setenv("DISPLAY", display.c_str(), 1);
    ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // A manager announces itself on the root window once it runs.
  return WaitFor(
      [&] {
        return manager.running() &&
               CommandOutput("DISPLAY=" + display +
                             " xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null")
                       .find("window id") != std::string::npos;
      },
      10);
}

// A program started on a virtual screen: the program and its arguments, the
// folder it runs in, the file its error output goes to (appended to, or
// started anew) and the variables set for it besides DISPLAY.
struct ProgramOnScreen {
  std::string Program;
  std::vector<std::string> Arguments;
  std::string Folder;
  std::string Errors;
  bool AppendErrors = false;
  std::string Display;
  std::vector<std::pair<std::string, std::string>> Environment;
};

// Starts the program as `process`, its input empty, without the toolkit's
// platform setting of the tests (it draws on the screen).
inline void StartProgramOnScreen(TestProcess& process, const ProgramOnScreen& run) {
  // Everything the child needs is made before the fork.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(run.Program.c_str()));
  for (const std::string& argument : run.Arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const int errorFlags = O_WRONLY | O_CREAT | (run.AppendErrors ? O_APPEND : O_TRUNC);
  process.pid = ::fork();
  if (process.pid != 0) return;
  if (::chdir(run.Folder.c_str()) != 0) ::_exit(127);
  ::setenv("DISPLAY", run.Display.c_str(), 1);
  for (const auto& [name, value] : run.Environment) ::setenv(name.c_str(), value.c_str(), 1);
  ::unsetenv("QT_QPA_PLATFORM");
  int err = ::open(run.Errors.c_str(), errorFlags, 0644);
  ::dup2(err, 2);
  int null = ::open("/dev/null", O_RDONLY);
  ::dup2(null, 0);
  ::execv(run.Program.c_str(), argv.data());
  ::_exit(127);
}

} // namespace kuv::test
