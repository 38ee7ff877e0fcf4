// The exception hierarchy: every failure of the system derives from ENelpa.
#pragma once

#include <stdexcept>
#include <string>

namespace kuv {

class ENelpa : public std::runtime_error {
public:
  explicit ENelpa(const std::string& message) : std::runtime_error(message) {}
};

// A number too large for its target.
class EOverflow : public ENelpa {
public:
  using ENelpa::ENelpa;
};

// A text that does not convert to the value asked for.
class EConvertError : public ENelpa {
public:
  using ENelpa::ENelpa;
};

// A floating-point division by zero ("Floating point division by zero").
class EZeroDivide : public ENelpa {
public:
  using ENelpa::ENelpa;
};

// A floating-point operation without a valid result, such as 0 / 0 or a
// value too large for an integer ("Invalid floating point operation").
class EInvalidOp : public ENelpa {
public:
  using ENelpa::ENelpa;
};

// An index outside a list.
class EListError : public ENelpa {
public:
  using ENelpa::ENelpa;
};

// A failure reported by the operating system.
class EOSError : public ENelpa {
public:
  using ENelpa::ENelpa;
};

} // namespace kuv
