// Whole-file reading and writing.
#include "platform/file_io.h"

#include "platform/exceptions.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kuv {

bool ReadWholeFile(const std::string& fileName, std::string& bytes) {
  struct stat info;
  if (::stat(fileName.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw ENelpa("Cannot open file " + fileName);
  bytes.clear();
  bytes.reserve(static_cast<size_t>(info.st_size));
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

TReadingFile::~TReadingFile() {
  if (FFd >= 0) ::close(FFd);
}

bool TReadingFile::Open(const std::string& fileName) {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  FSize = 0;
  FFileName = fileName;
  struct stat info;
  if (::stat(fileName.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  FFd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (FFd < 0 || ::fstat(FFd, &info) != 0) throw ENelpa("Cannot open file " + fileName);
  FSize = static_cast<uint64_t>(info.st_size);
  (void)::posix_fadvise(FFd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return true;
}

size_t TReadingFile::Read(char* data, size_t size) {
  if (FFd < 0) throw ENelpa("Cannot open file " + FFileName);
  for (;;) {
    ssize_t n = ::read(FFd, data, size);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) throw ENelpa("Cannot open file " + FFileName);
  }
}

void WriteWholeFile(const std::string& fileName, const std::string& bytes) {
  TReplacingFile file(fileName);
  file.Write(bytes.data(), bytes.size());
  file.Commit();
}

TReplacingFile::TReplacingFile(const std::string& fileName) : FFileName(fileName) {
  static std::atomic<unsigned> counter{0};
  FTemporary = fileName + ".~" + std::to_string(getpid()) + "-" +
               std::to_string(counter.fetch_add(1)) + ".tmp";
  FFd = ::open(FTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (FFd < 0) throw ENelpa("Unable to write to " + fileName);
  struct stat old;
  if (::stat(fileName.c_str(), &old) == 0 && ::fchmod(FFd, old.st_mode & 07777) != 0) fail();
}

TReplacingFile::~TReplacingFile() {
  if (FFd < 0) return;
  ::close(FFd);
  ::unlink(FTemporary.c_str());
}

void TReplacingFile::fail() {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  ::unlink(FTemporary.c_str());
  throw ENelpa("Unable to write to " + FFileName);
}

void TReplacingFile::Write(const char* data, size_t size) {
  if (FFd < 0) fail();
  for (size_t done = 0; done < size;) {
    ssize_t n = ::write(FFd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail();
    done += static_cast<size_t>(n);
  }
  FWritten += size;
  startWriteBack();
}

void TReplacingFile::startWriteBack() {
  // Start writing large files back while more is written, so that the
  // final sync has little left to wait for.
  constexpr uint64_t kStep = 8 << 20;
  if (FWritten - FFlushedTo >= kStep) {
    (void)::sync_file_range(FFd, static_cast<off_t>(FFlushedTo),
                            static_cast<off_t>(FWritten - FFlushedTo), SYNC_FILE_RANGE_WRITE);
    FFlushedTo = FWritten;
  }
}

size_t TReplacingFile::CopyFrom(int sourceFd, size_t size, bool* readFailed) {
  if (readFailed) *readFailed = false;
  if (FFd < 0) fail();
  for (;;) {
    ssize_t n = ::copy_file_range(sourceFd, nullptr, FFd, nullptr, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n >= 0) {
      FWritten += static_cast<uint64_t>(n);
      startWriteBack();
      return static_cast<size_t>(n);
    }
    break;
  }
  // Not in the kernel (another kind of file, or a failure): read and write,
  // which also tells a failing read from a failing write.
  std::vector<char> buffer(std::min<size_t>(size, 1 << 20));
  for (;;) {
    ssize_t n = ::read(sourceFd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (readFailed) *readFailed = true;
      return 0;
    }
    Write(buffer.data(), static_cast<size_t>(n));
    return static_cast<size_t>(n);
  }
}

void TReplacingFile::WriteAt(uint64_t offset, const char* data, size_t size) {
  if (FFd < 0) fail();
  for (size_t done = 0; done < size;) {
    ssize_t n = ::pwrite(FFd, data + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail();
    done += static_cast<size_t>(n);
  }
}

void TReplacingFile::Commit() {
  if (FFd < 0) fail();
  bool ok = ::fsync(FFd) == 0;
  ok = (::close(FFd) == 0) && ok;
  FFd = -1;
  ok = ok && ::rename(FTemporary.c_str(), FFileName.c_str()) == 0;
  if (!ok) {
    ::unlink(FTemporary.c_str());
    throw ENelpa("Unable to write to " + FFileName);
  }
}

} // namespace kuv
