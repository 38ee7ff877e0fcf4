// Starting another program with one argument.
#include "shell/start_program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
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
  pid_t pid = StartProgram((dir / "ECHO.SH").string(), argument);
  EXPECT_GT(pid, 0);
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

TEST(StartProgram, MissingProgramGivesZero) {
  EXPECT_EQ(StartProgram("/nonexistent/program", "x"), 0);
}

} // namespace
} // namespace kuv
