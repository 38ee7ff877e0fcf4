// The code page that the bytes of a map text are in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kuv {

// 8-bit code page of a text's bytes: DOS code page 437, code page 852, the
// Kamenický code page, Windows-1250. Stored in one byte.
enum class TCodePage : uint8_t { cpIBM, cpLatin2, cpKamenickych, cpWindows };

// The member names, in ordinal order.
inline const std::vector<std::string>& CodePageNames() {
  static const std::vector<std::string> names{"cpIBM", "cpLatin2", "cpKamenickych", "cpWindows"};
  return names;
}

} // namespace kuv
