// Child processes: starting a program and keeping its process id until its owner is done.
#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace kuv {

namespace {

int exitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 0;
}

// Reaps the child, waiting for its end when blocking; false while it runs
// (without blocking) or when it cannot be waited for.
bool reap(pid_t pid, bool blocking, int& status) {
  for (;;) {
    pid_t got = ::waitpid(pid, &status, blocking ? 0 : WNOHANG);
    if (got == pid) return true;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) status = 0; // not our child any more: nothing left to reap
    return got < 0;
  }
}

// The file actions and attributes of a child: descriptors from 3 on closed,
// signals at their defaults and none blocked.
struct TSpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  bool hasActions = false;
  bool hasAttributes = false;
  bool ready = false;

  TSpawnSetup() {
    hasActions = posix_spawn_file_actions_init(&actions) == 0;
    hasAttributes = posix_spawnattr_init(&attributes) == 0;
    if (!hasActions || !hasAttributes) return;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    ready =
        posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0 &&
        posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
        posix_spawnattr_setsigdefault(&attributes, &all) == 0 &&
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
  }
  ~TSpawnSetup() {
    if (hasAttributes) posix_spawnattr_destroy(&attributes);
    if (hasActions) posix_spawn_file_actions_destroy(&actions);
  }
  TSpawnSetup(const TSpawnSetup&) = delete;
  TSpawnSetup& operator=(const TSpawnSetup&) = delete;
};

} // namespace

TProcess::~TProcess() {
  if (FReaped) return;
  int status;
  if (reap(FPid, false, status)) return;
  // Still running: reaped by a thread of its own when it ends.
  try {
    std::thread([pid = FPid] {
      int ended;
      reap(pid, true, ended);
    }).detach();
  } catch (...) {
    // No thread to be had: the child stays a zombie until this process ends.
  }
}

bool TProcess::Running() const {
  if (FReaped) return false;
  siginfo_t info{};
  for (;;) {
    int result = ::waitid(P_PID, static_cast<id_t>(FPid), &info, WEXITED | WNOHANG | WNOWAIT);
    if (result == 0) return info.si_pid == 0;
    if (errno != EINTR) return false;
  }
}

int TProcess::Wait() {
  if (!FReaped) {
    int status = 0;
    reap(FPid, true, status);
    FExitCode = exitCodeOf(status);
    FReaped = true;
  }
  return FExitCode;
}

bool TProcess::Signal(int signal) { return !FReaped && ::kill(FPid, signal) == 0; }

std::unique_ptr<TProcess> StartProcess(const std::string& path,
                                       const std::vector<std::string>& arguments) {
  try {
    std::vector<std::string> texts;
    texts.reserve(arguments.size() + 1);
    texts.push_back(path);
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);

    TSpawnSetup setup;
    if (!setup.ready) return nullptr;
    auto process = std::make_unique<TProcess>(0); // made first: a started child is never lost
    if (posix_spawn(&process->FPid, path.c_str(), &setup.actions, &setup.attributes, argv.data(),
                    environ) != 0) {
      process->FReaped = true; // nothing to reap
      return nullptr;
    }
    return process;
  } catch (...) {
    return nullptr;
  }
}

} // namespace kuv
