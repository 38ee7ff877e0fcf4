// The program's default root: the files a fresh root folder receives before the options are
// read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kuv {

// One default file: its path relative to the root ("\" or "/" between
// folders; "$INI" stands for the main ini file) and its bytes, or the
// function that writes it to the path it is given (true when it did).
struct TDefaultFile {
  std::string_view Name;
  std::string_view Bytes;
  bool (*Write)(const std::string& path) = nullptr;
};

// The program hands over its default files (kept, not copied: they live as
// long as the program). nullptr or no file: no default root.
void SetDefaultRootFiles(const TDefaultFile* files, size_t count);
bool HasDefaultRoot();

// Writes into the root folder each default file that it lacks, the main ini
// file under iniFile's name; each file is written whole (into a temporary
// file renamed over the name) or not at all. Files that exist are kept.
// False when a file could not be written.
bool WriteDefaultRoot(const std::string& rootFolder, const std::string& iniFile);

// The folder of the program's data for this user: $XDG_DATA_HOME/kuv, or
// $HOME/.local/share/kuv; empty when neither variable is set.
std::string FallbackRootFolder();

} // namespace kuv
