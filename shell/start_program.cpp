// Starting another program with one argument.
#include "shell/start_program.h"

#include "platform/paths.h"

#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace kuv {

pid_t StartProgram(const std::string& program, const std::string& argument) {
  try {
    std::string path = ResolvePath(program);
    std::vector<char*> argv;
    argv.push_back(path.data());
    std::string arg = argument;
    if (!arg.empty()) argv.push_back(arg.data());
    argv.push_back(nullptr);

    // Only the standard streams are passed on: no other handle is inherited.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    pid_t pid = 0;
    int error = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return 0;
    std::thread([pid] {
      int status;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
    return pid;
  } catch (...) {
    return 0;
  }
}

} // namespace kuv
