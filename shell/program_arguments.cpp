// What the start-up asks of the command line and of the files it names.
#include "shell/program_arguments.h"

#include "platform/application.h"
#include "platform/locale_text.h"
#include "platform/paths.h"

#include <filesystem>
#include <system_error>

namespace kuv {

// Tests paths and searches the command line for the start-up. Both path tests answer false for an
// empty path, and a file system error also gives false because the error_code overloads do not
// throw.
bool FileExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(ResolvePath(path), ec);
}

bool FolderExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(ResolvePath(path), ec);
}

std::string FirstArgumentWithExtension(std::string_view extension) {
  for (const std::string& argument : Application().Arguments) {
    std::string_view text(argument);
    // The size test keeps the subtraction from wrapping below zero. Only the tail is compared, so
    // the extension needs its dot: "nel" would also match "funnel".
    if (text.size() >= extension.size() &&
        AsciiSameText(text.substr(text.size() - extension.size()), extension))
      return argument;
  }
  return {};
}

} // namespace kuv
