// The program's default root: the files a fresh root folder receives before the options are
// read.
#include "shell/default_root.h"

#include "platform/paths.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace kuv {

namespace {

const TDefaultFile* defaultFiles = nullptr;
size_t defaultFileCount = 0;

// Writes the file beside the target under a temporary name, flushes it to
// the disk and renames it over the target.
bool writeWhole(const std::filesystem::path& target, const TDefaultFile& file) {
  std::error_code ec;
  std::filesystem::create_directories(target.parent_path(), ec);
  if (ec) return false;
  std::filesystem::path temporary = target;
  temporary += ".tmp" + std::to_string(::getpid());
  bool written = false;
  if (file.Write) {
    try {
      written = file.Write(temporary.string());
    } catch (...) {
      written = false;
    }
    FILE* out = written ? std::fopen(temporary.c_str(), "rb+") : nullptr;
    written = out && ::fsync(::fileno(out)) == 0;
    if (out) written = std::fclose(out) == 0 && written;
  } else if (FILE* out = std::fopen(temporary.c_str(), "wb")) {
    written = std::fwrite(file.Bytes.data(), 1, file.Bytes.size(), out) == file.Bytes.size() &&
              std::fflush(out) == 0 && ::fsync(::fileno(out)) == 0;
    written = std::fclose(out) == 0 && written;
  }
  if (written) std::filesystem::rename(temporary, target, ec);
  if (!written || ec) {
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}

} // namespace

void SetDefaultRootFiles(const TDefaultFile* files, size_t count) {
  defaultFiles = files;
  defaultFileCount = files ? count : 0;
}

bool HasDefaultRoot() { return defaultFileCount > 0; }

bool WriteDefaultRoot(const std::string& rootFolder, const std::string& iniFile) {
  bool complete = true;
  const std::filesystem::path root(ResolvePath(rootFolder));
  for (size_t i = 0; i < defaultFileCount; ++i) {
    const TDefaultFile& file = defaultFiles[i];
    std::filesystem::path target;
    if (file.Name == "$INI") {
      target = ResolvePath(iniFile);
    } else {
      std::string name(file.Name);
      for (char& c : name)
        if (c == '\\') c = '/';
      // Folders that exist already are matched without regard to case.
      target = ResolvePath((root / name).string());
    }
    std::error_code ec;
    if (std::filesystem::exists(target, ec)) continue;
    if (!writeWhole(target, file)) complete = false;
  }
  return complete;
}

std::string FallbackRootFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && *data) return std::string(data) + "/kuv/";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.local/share/kuv/";
  return {};
}

} // namespace kuv
