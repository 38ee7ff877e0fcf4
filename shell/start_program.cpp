// Starting another program with one argument.
#include "shell/start_program.h"

#include "platform/paths.h"

#include <vector>

namespace kuv {

// Turns an exception from resolving the path or starting the process into nullptr, so the caller
// has a single failure to test for.
std::unique_ptr<TProcess> StartProgram(const std::string& program, const std::string& argument) {
  try {
    std::vector<std::string> arguments;
    if (!argument.empty()) arguments.push_back(argument);
    return StartProcess(ResolvePath(program), arguments);
  } catch (...) {
    return nullptr;
  }
}

} // namespace kuv
