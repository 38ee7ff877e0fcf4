// The failure of a file operation.
#pragma once

#include "platform/exceptions.h"

#include <string>

namespace kuv {

// A file operation that failed: the code and the text say which.
class EInOutError : public ENelpa {
public:
  EInOutError(int code, const std::string& message) : ENelpa(message), ErrorCode(code) {}
  int ErrorCode;
};

} // namespace kuv
