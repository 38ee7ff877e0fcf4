// Child processes: starting a program and keeping its process id until its owner is done.
#pragma once

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kuv {

// A child process that StartProcess started, owned by its caller. While the
// object lives, the child is not reaped unless Wait reaps it: an ended child
// stays a zombie that holds its process id, so Pid and Signal never reach
// another process that was given the same number. Once Wait has reaped it,
// Signal refuses. Freeing the object hands a child not yet reaped to a
// background reaper that reaps it as soon as it ends, so no zombie stays.
// Not thread-safe: one thread at a time uses one object.
class TProcess {
public:
  explicit TProcess(pid_t pid) : FPid(pid) {}
  ~TProcess();
  TProcess(const TProcess&) = delete;
  TProcess& operator=(const TProcess&) = delete;

  pid_t Pid() const { return FPid; }
  // Whether the child has not ended yet; never reaps it.
  bool Running() const;
  // Waits for the child to end and reaps it (once; later calls answer the
  // same). The exit code, or 128 plus the signal that ended it.
  int Wait();
  // Sends the signal to the child (0 only checks that it can be reached).
  // False when the child was reaped already or the system refused.
  bool Signal(int signal);

private:
  friend std::unique_ptr<TProcess> StartProcess(const std::string& path,
                                                const std::vector<std::string>& arguments);
  pid_t FPid;
  bool FReaped = false;
  int FExitCode = 0;
};

// Starts the program file at path (a Linux path, not searched in PATH) with
// the arguments after the program name, the caller's environment and
// current directory. The child gets only the standard streams 0 to 2 of this
// process: every other descriptor is closed in it, whether or not it was
// opened close-on-exec. Signals start with their default actions and none
// blocked. Nothing is waited for. nullptr when the program cannot be started;
// never throws.
std::unique_ptr<TProcess> StartProcess(const std::string& path,
                                       const std::vector<std::string>& arguments);

} // namespace kuv
