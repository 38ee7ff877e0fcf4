// Files of the program's tests: reading and writing them whole, and the state of a folder's
// entries to compare before and after a run.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace kuv::test {

inline std::string ReadTestFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes the text as the file's bytes, making its folders first.
inline void WriteTestFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Everything the disk tells of the entries under a folder, links not
// followed: kind, permissions, and for files the time of the last write and
// the bytes, for links their target. Keyed by the path below the folder.
inline std::map<std::string, std::string> FolderState(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    const fs::file_status status = entry.symlink_status();
    std::string state = std::to_string(static_cast<int>(status.type())) + " " +
                        std::to_string(static_cast<int>(status.permissions()));
    if (fs::is_regular_file(status)) {
      state += " " + std::to_string(entry.last_write_time().time_since_epoch().count()) + " ";
      state += ReadTestFile(entry.path());
    } else if (fs::is_symlink(status)) {
      state += " -> " + fs::read_symlink(entry.path()).string();
    }
    entries[fs::relative(entry.path(), folder).string()] = state;
  }
  return entries;
}

} // namespace kuv::test
