// Starting another program with one argument.
#pragma once

#include <string>
#include <sys/types.h>

namespace kuv {

// Starts the program (a path as scripts write it, resolved with ResolvePath)
// with the argument as its one argument, exactly as given (quotes and blanks
// included); an empty argument starts it with none. Nothing is waited for:
// the process is reaped in the background when it ends, so none is left
// behind. Answers the process id, 0 when the start failed. Never throws.
pid_t StartProgram(const std::string& program, const std::string& argument);

} // namespace kuv
