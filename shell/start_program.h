// Starting another program with one argument.
#pragma once

#include "platform/process.h"

#include <memory>
#include <string>

namespace kuv {

// Starts the program (a path as scripts write it, resolved with ResolvePath)
// with the argument as its one argument, exactly as given (quotes and blanks
// included); an empty argument starts it with none. The child inherits no
// descriptor but the standard streams. Nothing is waited for. Answers the
// process, which the caller owns: it keeps the child's process id valid until
// the caller frees it, and a child not yet ended then is reaped in the
// background when it ends. nullptr when the start failed. Never throws.
std::unique_ptr<TProcess> StartProgram(const std::string& program, const std::string& argument);

} // namespace kuv
