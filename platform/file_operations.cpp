// The file steps of a save, replaceable in tests.
#include "platform/file_operations.h"

#include "platform/file_io.h"

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kuv {

namespace {

// Closes descriptors of removed files on a thread of its own: the last close
// of a removed file gives its space back, which takes long for a large file
// (a data backup) and need not be waited for. Pending ones are closed when
// the program ends.
class TLateCloser {
public:
  ~TLateCloser() {
    {
      std::lock_guard<std::mutex> hold(FLock);
      FEnded = true;
    }
    FChanged.notify_all();
    if (FThread.joinable()) FThread.join();
  }
  void Close(int fd) {
    {
      std::lock_guard<std::mutex> hold(FLock);
      if (!FEnded) {
        FPending.push_back(fd);
        if (!FThread.joinable()) FThread = std::thread([this] { run(); });
        fd = -1;
      }
    }
    if (fd >= 0)
      ::close(fd);
    else
      FChanged.notify_all();
  }

private:
  void run() {
    std::unique_lock<std::mutex> hold(FLock);
    for (;;) {
      FChanged.wait(hold, [this] { return FEnded || !FPending.empty(); });
      if (FPending.empty()) return;
      std::vector<int> closing;
      closing.swap(FPending);
      hold.unlock();
      for (int fd : closing) ::close(fd);
      hold.lock();
    }
  }
  std::mutex FLock;
  std::condition_variable FChanged;
  std::vector<int> FPending;
  bool FEnded = false;
  std::thread FThread;
};

TLateCloser& lateCloser() {
  static TLateCloser closer;
  return closer;
}

} // namespace

bool TFileOperations::Exists(const std::string& path) {
  struct stat info;
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool TFileOperations::Remove(const std::string& path) {
  // A large file is held open while its name goes, and closed later.
  constexpr off_t kLarge = off_t{1} << 20;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  struct stat info;
  if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < kLarge)) {
    ::close(fd);
    fd = -1;
  }
  const bool removed = ::unlink(path.c_str()) == 0;
  const bool none = !removed && errno == ENOENT;
  if (fd >= 0) {
    if (removed)
      lateCloser().Close(fd);
    else
      ::close(fd);
  }
  return removed || none;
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
