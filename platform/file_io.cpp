// Whole-file reading and writing.
#include "platform/file_io.h"

#include "platform/exceptions.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kuv {

bool ReadWholeFile(const std::string& fileName, std::string& bytes) {
  struct stat info;
  if (::stat(fileName.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw ENelpa("Cannot open file " + fileName);
  bytes.clear();
  char buffer[65536];
  bool failed = false;
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  if (failed) throw ENelpa("Cannot open file " + fileName);
  return true;
}

void WriteWholeFile(const std::string& fileName, const std::string& bytes) {
  static std::atomic<unsigned> counter{0};
  std::string temporary = fileName + ".~" + std::to_string(getpid()) + "-" +
                          std::to_string(counter.fetch_add(1)) + ".tmp";
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) throw ENelpa("Unable to write to " + fileName);
  bool ok = true;
  struct stat old;
  if (::stat(fileName.c_str(), &old) == 0) ok = ::fchmod(fd, old.st_mode & 07777) == 0;
  for (size_t done = 0; ok && done < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      done += static_cast<size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(temporary.c_str(), fileName.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    throw ENelpa("Unable to write to " + fileName);
  }
}

} // namespace kuv
