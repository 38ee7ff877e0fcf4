// Whole-file reading and writing.
#include "platform/file_io.h"

#include "platform/exceptions.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kuv {

// The stat up front sorts the outcomes: a name it cannot find gives false with bytes untouched,
// while a failure after that point raises. When a read fails midway, bytes keeps the part already
// read.
bool ReadWholeFile(const std::string& fileName, std::string& bytes) {
  struct stat info;
  if (::stat(fileName.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw ENelpa("Soubor " + fileName + " nelze otevřít");
  bytes.clear();
  // The size only saves reallocations. The loop reads until read answers 0, so a file that grew or
  // shrank since the stat is still taken to its real end.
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
  if (failed) throw ENelpa("Soubor " + fileName + " nelze přečíst");
  return true;
}

TReadingFile::~TReadingFile() {
  if (FFd >= 0) ::close(FFd);
}

// May be called again on the same object: the earlier descriptor is closed and the size reset
// first, so after a false answer Read raises instead of going on in the old file.
bool TReadingFile::Open(const std::string& fileName) {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  FSize = 0;
  FFileName = fileName;
  struct stat info;
  if (::stat(fileName.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  FFd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  // The size comes from the open descriptor, since the name may have come to stand for another
  // file after the stat.
  if (FFd < 0 || ::fstat(FFd, &info) != 0) throw ENelpa("Soubor " + fileName + " nelze otevřít");
  FSize = static_cast<uint64_t>(info.st_size);
  (void)::posix_fadvise(FFd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return true;
}

size_t TReadingFile::Read(char* data, size_t size) {
  if (FFd < 0) throw ENelpa("Soubor " + FFileName + " nelze otevřít");
  for (;;) {
    ssize_t n = ::read(FFd, data, size);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) throw ENelpa("Soubor " + FFileName + " nelze přečíst");
  }
}

namespace {

// The serial numbers of this process's temporaries whose writes are under
// way (from before the file is made until it is gone). Never freed: a write
// may still end on a thread of its own while the program ends.
std::mutex underWayLock;
// Callers hold underWayLock for as long as they use the set.
std::set<unsigned>& underWay() {
  static auto* serials = new std::set<unsigned>;
  return *serials;
}

bool isUnderWayHere(unsigned serial) {
  std::lock_guard<std::mutex> hold(underWayLock);
  return underWay().count(serial) > 0;
}

// A decimal number (no sign, no blanks) of at most `max`.
bool parseNumber(std::string_view text, uint64_t max, uint64_t& value) {
  // Ten digits are enough for UINT32_MAX (4294967295) and cannot overflow the 64-bit value.
  // 4294967296 passes this test too and is turned down by the comparison with max at the end.
  if (text.empty() || text.size() > 10) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value <= max;
}

// True while a process of that number exists (also one of another user).
bool processExists(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

} // namespace

// FUnderWay is a member, so it is built before the constructor body of TReplacingFile makes the
// file and destroyed after the destructor body has unlinked it. The temporary thus never exists
// without its serial being listed.
TReplacingFile::TUnderWay::TUnderWay() {
  static std::atomic<unsigned> counter{0};
  Serial = counter.fetch_add(1);
  std::lock_guard<std::mutex> hold(underWayLock);
  underWay().insert(Serial);
}

TReplacingFile::TUnderWay::~TUnderWay() {
  std::lock_guard<std::mutex> hold(underWayLock);
  underWay().erase(Serial);
}

// For "/data/a.xlsx" the folder is "/data/" and the prefix "a.xlsx.~"; the entry
// "a.xlsx.~4711-3.tmp" then leaves the middle "4711-3", process 4711 and serial 3. A folder that
// cannot be opened is passed over silently.
void RemoveInterruptedWrites(const std::string& fileName) {
  const size_t slash = fileName.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : fileName.substr(0, slash + 1);
  const std::string prefix =
      (slash == std::string::npos ? fileName : fileName.substr(slash + 1)) + ".~";
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const pid_t self = ::getpid();
  std::vector<std::string> gone;
  while (const dirent* entry = ::readdir(dir)) {
    // "<pid>-<n>" between the prefix and ".tmp".
    std::string_view name = entry->d_name;
    if (name.size() <= prefix.size() + 4 || !name.starts_with(prefix) || !name.ends_with(".tmp"))
      continue;
    std::string_view middle = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    const size_t dash = middle.find('-');
    uint64_t pid = 0, serial = 0;
    // The limit INT32_MAX keeps the number positive as a pid_t, and 0 is refused because kill
    // would take it as the caller's own process group.
    if (dash == std::string_view::npos || !parseNumber(middle.substr(0, dash), INT32_MAX, pid) ||
        !parseNumber(middle.substr(dash + 1), UINT32_MAX, serial) || pid == 0)
      continue;
    // A file bearing this process's own number may be left from an earlier process that had the
    // same number, so the list of serials decides there, not whether the process exists.
    if (static_cast<pid_t>(pid) == self ? isUnderWayHere(static_cast<unsigned>(serial))
                                        : processExists(static_cast<pid_t>(pid)))
      continue;
    // Names are collected first and removed after closedir, so the folder does not change while it
    // is being read.
    gone.emplace_back(name);
  }
  ::closedir(dir);
  for (const std::string& name : gone) {
    const std::string path = (slash == std::string::npos ? std::string() : folder) + name;
    struct stat info;
    // lstat, so that a symbolic link of a matching name is not taken for the regular file it
    // points to.
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(path.c_str());
  }
}

void WriteWholeFile(const std::string& fileName, const std::string& bytes) {
  TReplacingFile file(fileName);
  file.Write(bytes.data(), bytes.size());
  file.Commit();
}

TReplacingFile::TReplacingFile(const std::string& fileName) : FFileName(fileName) {
  FTemporary =
      fileName + ".~" + std::to_string(getpid()) + "-" + std::to_string(FUnderWay.Serial) + ".tmp";
  // O_EXCL makes an existing file of that name an error instead of writing into it.
  FFd = ::open(FTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (FFd < 0) throw ENelpa("Unable to write to " + fileName);
  struct stat old;
  // The mode given to open is cut by the umask, hence the separate fchmod. A constructor that
  // throws gets no destructor call, so fail itself has to close and unlink.
  if (::stat(fileName.c_str(), &old) == 0 && ::fchmod(FFd, old.st_mode & 07777) != 0) fail();
}

TReplacingFile::~TReplacingFile() {
  if (FFd >= 0) ::close(FFd);
  if (!FCommitted) ::unlink(FTemporary.c_str());
}

void TReplacingFile::fail() {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  ::unlink(FTemporary.c_str());
  throw ENelpa("Unable to write to " + FFileName);
}

// write may take only part of the data, so the loop goes on from what is done. A result of 0
// counts as a failure, which keeps the loop from running forever.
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
  // With pieces of 3 MiB the third brings FWritten to 9 MiB, and bytes 0 to 9 MiB are started; the
  // next start comes at 18 MiB.
  if (FWritten - FFlushedTo >= kStep) {
    (void)::sync_file_range(FFd, static_cast<off_t>(FFlushedTo),
                            static_cast<off_t>(FWritten - FFlushedTo), SYNC_FILE_RANGE_WRITE);
    FFlushedTo = FWritten;
  }
}

// One call copies one piece, possibly less than size, so callers repeat it until it answers 0. A
// failed copy_file_range leaves both positions alone, and the fallback carries on from the same
// place.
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
      // The 0 looks like the end of the source; only readFailed tells them apart, as LinkOrCopy
      // checks before it commits.
      if (readFailed) *readFailed = true;
      return 0;
    }
    Write(buffer.data(), static_cast<size_t>(n));
    return static_cast<size_t>(n);
  }
}

// pwrite does not move the descriptor's position, so a later Write still appends at the end, and
// FWritten stays the length appended. It has to come before Sync, which closes the descriptor.
void TReplacingFile::WriteAt(uint64_t offset, const char* data, size_t size) {
  if (FFd < 0) fail();
  for (size_t done = 0; done < size;) {
    ssize_t n = ::pwrite(FFd, data + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail();
    done += static_cast<size_t>(n);
  }
}

// From here on Write, CopyFrom and WriteAt raise and remove the temporary, as there is no
// descriptor left.
const std::string& TReplacingFile::HandOverByName() {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  FByName = true;
  return FTemporary;
}

void TReplacingFile::Sync() {
  if (FSynced) return;
  if (FByName) {
    // fsync works on the file, not on what this descriptor wrote, so a fresh read-only one also
    // puts the other writer's data on disk.
    const int fd = ::open(FTemporary.c_str(), O_RDONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    if (!ok) fail();
  } else {
    if (FFd < 0) fail();
    bool ok = ::fsync(FFd) == 0;
    ok = (::close(FFd) == 0) && ok;
    // Cleared before fail, which would otherwise close the same number a second time.
    FFd = -1;
    if (!ok) fail();
  }
  FSynced = true;
}

// Syncing before the rename means fileName never comes to name data not yet on disk. The folder is
// not synced here; CommitTogether does that.
void TReplacingFile::Commit() {
  Sync();
  if (::rename(FTemporary.c_str(), FFileName.c_str()) != 0) {
    ::unlink(FTemporary.c_str());
    throw ENelpa("Unable to write to " + FFileName);
  }
  FCommitted = true;
}

namespace {

// The folder of the file, "." for a bare name.
std::string folderOf(const std::string& fileName) {
  // "dir/a" gives "dir", "/a" gives "/" and "a" gives ".".
  const size_t slash = fileName.find_last_of('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : fileName.substr(0, slash));
}

// Syncs the folder, so that the renames in it last; a file system that
// cannot sync a folder is taken as it is.
void syncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool ok = fd >= 0 && (::fsync(fd) == 0 || errno == EINVAL);
  if (fd >= 0) ::close(fd);
  if (!ok) throw ENelpa("Unable to write to " + folder);
}

} // namespace

void CommitTogether(const std::vector<TReplacingFile*>& files) {
  for (TReplacingFile* file : files)
    if (file) file->Sync();
  std::set<std::string> synced;
  // Takes in only files already renamed, so it also serves after a failure partway; the set has
  // each folder synced once however many files share it.
  auto syncFolders = [&] {
    for (TReplacingFile* file : files)
      if (file && file->FCommitted) {
        const std::string folder = folderOf(file->FFileName);
        if (synced.insert(folder).second) syncFolder(folder);
      }
  };
  try {
    for (TReplacingFile* file : files)
      if (file) file->Commit();
  } catch (const ENelpa&) {
    try {
      syncFolders();
    } catch (const ENelpa&) {
      // The rename's failure is the one told.
    }
    // The inner handler has ended by now, so this raises the rename's error again.
    throw;
  }
  // A failure here raises although the files already stand under their final names.
  syncFolders();
}

} // namespace kuv
