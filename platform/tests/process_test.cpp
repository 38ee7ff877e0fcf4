// Child processes: what they inherit, and their process ids kept until their owner is done.
#include "platform/process.h"

#include "platform/tests/test_folder.h"
#include "platform/tests/wait_until.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>

namespace kuv {
namespace {

namespace fs = std::filesystem;

std::set<int> openDescriptors(pid_t pid) {
  std::set<int> fds;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
    fds.insert(std::stoi(entry.path().filename().string()));
  return fds;
}

// Whether the process id names a child of this process, ended or not.
bool isOurChild(pid_t pid, char* state = nullptr) {
  // Read with the C library: the file may vanish while it is read.
  std::FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (!file) return false;
  char text[512] = {};
  size_t length = std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  const char* close = std::strrchr(text, ')');
  char s = 0;
  long parent = 0;
  if (length == 0 || !close || std::sscanf(close + 1, " %c %ld", &s, &parent) != 2) return false;
  if (state) *state = s;
  return parent == ::getpid();
}

bool isOurZombie(pid_t pid) {
  char state = 0;
  return isOurChild(pid, &state) && state == 'Z';
}

bool isAsleep(pid_t pid) {
  char state = 0;
  return isOurChild(pid, &state) && state == 'S';
}

TEST(Process, ChildSeesNoDescriptorOfOursBeyondTheStandardStreams) {
  int plain = ::open("/dev/null", O_RDONLY); // not close-on-exec
  int high = ::fcntl(plain, F_DUPFD, 200);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_GE(plain, 3);
  ASSERT_GE(high, 200);
  auto child = StartProcess("/bin/sleep", {"30"});
  ASSERT_TRUE(child);
  // Asleep: past the loader, which opens libraries of its own.
  ASSERT_TRUE(test::WaitUntil([&] { return isAsleep(child->Pid()); }));
  EXPECT_EQ(openDescriptors(child->Pid()), (std::set<int>{0, 1, 2}));
  EXPECT_TRUE(child->Signal(SIGKILL));
  EXPECT_EQ(child->Wait(), 128 + SIGKILL);
  for (int fd : {plain, high, ends[0], ends[1]}) ::close(fd);
}

// An ended child stays a zombie of ours while its owner keeps it, so its
// process id cannot be given to another process under the owner.
TEST(Process, EndedChildKeepsItsPidUntilItsOwnerIsDone) {
  auto child = StartProcess("/bin/sh", {"-c", "exit 3"});
  ASSERT_TRUE(child);
  ASSERT_TRUE(test::WaitUntil([&] { return !child->Running(); }));
  EXPECT_TRUE(isOurZombie(child->Pid()));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(isOurZombie(child->Pid()));
  EXPECT_TRUE(child->Signal(0));
  EXPECT_EQ(child->Wait(), 3);
  EXPECT_FALSE(isOurChild(child->Pid()));
  EXPECT_EQ(child->Wait(), 3);
  EXPECT_FALSE(child->Signal(0)); // reaped: the number may name another process by now
  EXPECT_FALSE(child->Running());
}

// A child whose owner let go is reaped as soon as it ends: no zombie stays.
TEST(Process, ChildLeftByItsOwnerIsReapedWhenItEnds) {
  for (bool endedFirst : {true, false}) {
    SCOPED_TRACE(endedFirst ? "ended before" : "running");
    pid_t pid = 0;
    {
      auto child = StartProcess("/bin/sh", {"-c", endedFirst ? "exit 0" : "sleep 0.2"});
      ASSERT_TRUE(child);
      pid = child->Pid();
      if (endedFirst) {
        ASSERT_TRUE(test::WaitUntil([&] { return !child->Running(); }));
      }
    }
    if (endedFirst) {
      EXPECT_FALSE(isOurChild(pid));
    }
    EXPECT_TRUE(test::WaitUntil([&] { return !isOurChild(pid); }));
  }
}

// A signal that this process ignores reaches the child with its default action.
TEST(Process, ChildStartsWithDefaultSignalActions) {
  struct sigaction ignore = {}, previous = {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGTERM, &ignore, &previous), 0);
  auto child = StartProcess("/bin/sleep", {"30"});
  ::sigaction(SIGTERM, &previous, nullptr);
  ASSERT_TRUE(child);
  EXPECT_TRUE(child->Signal(SIGTERM));
  EXPECT_EQ(child->Wait(), 128 + SIGTERM);
}

TEST(Process, ProgramThatCannotBeStartedGivesNothing) {
  fs::path folder = test::MakeTestFolder("kuv_process_");
  std::ofstream(folder / "plain.txt") << "#!/bin/sh\n";
  for (fs::path path : {fs::path("/nonexistent/program"), folder, folder / "plain.txt"}) {
    EXPECT_EQ(StartProcess(path.string(), {}), nullptr) << path;
  }
  fs::remove_all(folder);
}

} // namespace
} // namespace kuv
