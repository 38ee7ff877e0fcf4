// Starting another program with one argument.
#include "shell/start_program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace kuv {
namespace {

namespace fs = std::filesystem;

// Runs a shell script that writes its argument count and arguments to a file.
std::string runAndRead(const std::string& argument) {
  fs::path dir = fs::temp_directory_path() / ("kuv_start_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path script = dir / "Echo.sh";
  fs::path out = dir / "out.txt";
  {
    std::ofstream s(script);
    s << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << out.string() << ".tmp'\nmv '"
      << out.string() << ".tmp' '" << out.string() << "'\n";
  }
  fs::permissions(script, fs::perms::owner_all);
  auto child = StartProgram((dir / "ECHO.SH").string(), argument);
  EXPECT_TRUE(child);
  std::string text;
  for (int i = 0; i < 500 && text.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    std::stringstream ss;
    ss << in.rdbuf();
    text = ss.str();
  }
  fs::remove_all(dir);
  return text;
}

TEST(StartProgram, PassesTheArgumentAsOneArgumentWhateverItHolds) {
  EXPECT_EQ(runAndRead("say \"hi\" & $HOME; rm -rf x"), "1|say \"hi\" & $HOME; rm -rf x|");
  EXPECT_EQ(runAndRead(""), "0|");
}

TEST(StartProgram, MissingProgramGivesNothing) {
  EXPECT_EQ(StartProgram("/nonexistent/program", "x"), nullptr);
}

// The child inherits no descriptor of ours but the standard streams, and its
// process id stays ours (a zombie once it ended) until the caller lets go.
TEST(StartProgram, ChildInheritsNothingAndKeepsItsPidForTheCaller) {
  int plain = ::open("/dev/null", O_RDONLY); // not close-on-exec
  auto sleeper = StartProgram("/bin/sleep", "30");
  ASSERT_TRUE(sleeper);
  std::this_thread::sleep_for(std::chrono::milliseconds(200)); // past the loader's own files
  std::set<int> fds;
  for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(sleeper->Pid()) + "/fd"))
    fds.insert(std::stoi(e.path().filename().string()));
  EXPECT_EQ(fds, (std::set<int>{0, 1, 2}));
  sleeper->Signal(SIGKILL);
  sleeper->Wait();
  ::close(plain);

  auto child = StartProgram("/bin/true", "");
  ASSERT_TRUE(child);
  for (int i = 0; i < 1000 && child->Running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(child->Signal(0)); // still ours
  EXPECT_EQ(child->Wait(), 0);
}

} // namespace
} // namespace kuv
