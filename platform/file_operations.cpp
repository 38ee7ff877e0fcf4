// The file steps of a save, replaceable in tests.
#include "platform/file_operations.h"

#include "platform/file_io.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kuv {

bool TFileOperations::Exists(const std::string& path) {
  struct stat info;
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool TFileOperations::Remove(const std::string& path) {
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool TFileOperations::Rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool TFileOperations::LinkOrCopy(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) == 0) return true;
  if (errno == EEXIST) return false;
  int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0) return false;
  bool copied = false;
  try {
    TReplacingFile copy(to);
    bool readFailed = false;
    while (copy.CopyFrom(source, size_t{1} << 20, &readFailed) > 0) {
    }
    if (!readFailed) {
      copy.Commit();
      copied = true;
    }
  } catch (...) {
    copied = false;
  }
  ::close(source);
  return copied;
}

void TFileOperations::Write(const std::string&, const std::function<void()>& write) { write(); }

namespace {
TFileOperations plainOperations;
TFileOperations* installed = &plainOperations;
} // namespace

TFileOperations& FileOperations() { return *installed; }

void SetFileOperations(TFileOperations* operations) {
  installed = operations ? operations : &plainOperations;
}

} // namespace kuv
