// The Windows-1250 bytes of definition files and texts, to and from UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kuv {

// The lines of a definition file's Windows-1250 bytes, as UTF-8.
std::vector<std::string> AnsiFileLines(std::string_view bytes);
// UTF-8 text as Windows-1250 bytes ("?" for characters the page lacks).
std::string Utf8ToAnsiBytes(std::string_view utf8);
// Windows-1250 bytes with their Czech and Slovak letters turned into the
// bytes of code page 852; other bytes kept.
std::string AnsiToCP852Letters(std::string_view ansi);

} // namespace kuv
