// Entries of the disk for the file elements, over the POSIX calls.
#include "platform/file_system.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace kuv {

namespace {

// GetFileStatus and ReadFolder both fill their status here, so an entry reads the same by path or
// in a listing.
TFileStatus statusOf(const struct stat& st) {
  TFileStatus s;
  s.IsFolder = S_ISDIR(st.st_mode);
  s.IsRegular = S_ISREG(st.st_mode);
  // Only the owner's bit counts: mode 0464 gives false although the group may write.
  s.OwnerWritable = (st.st_mode & S_IWUSR) != 0;
  s.Size = static_cast<int64_t>(st.st_size);
  s.ModifiedSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
  s.ModifiedNanoseconds = static_cast<int32_t>(st.st_mtim.tv_nsec);
  return s;
}

} // namespace

bool GetFileStatus(const std::string& path, TFileStatus& status) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
  status = statusOf(st);
  return true;
}

bool ReadFolder(const std::string& path, std::vector<TFolderEntry>& entries,
                TFolderIdentity& identity) {
  entries.clear();
  if (path.empty()) return false;
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return false;
  struct stat self {};
  // Asks the open handle, not the path, so the identity belongs to the folder being listed even if
  // the path is renamed meanwhile.
  if (::fstat(::dirfd(dir), &self) != 0) {
    ::closedir(dir);
    return false;
  }
  identity = {static_cast<uint64_t>(self.st_dev), static_cast<uint64_t>(self.st_ino)};
  while (dirent* d = ::readdir(dir)) {
    std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    // A link that leads nowhere fails the first call; the second describes the link itself, which
    // is neither folder nor regular.
    if (::fstatat(::dirfd(dir), d->d_name, &st, 0) != 0 &&
        ::fstatat(::dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
      continue; // gone meanwhile
    entries.push_back({std::move(name), statusOf(st)});
  }
  ::closedir(dir);
  return true;
}

bool SetFileModifiedTime(const std::string& path, int64_t seconds, int32_t milliseconds) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // O_NONBLOCK and O_NOCTTY matter if a device takes the name after the check above.
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct timespec times[2];
  times[0].tv_sec = 0;
  // Leaves the access time as it is; tv_sec is then ignored.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(seconds);
  // 999 becomes 999000000, still under the full second that futimens refuses.
  times[1].tv_nsec = static_cast<long>(milliseconds) * 1000000L;
  bool ok = ::futimens(fd, times) == 0;
  ::close(fd);
  return ok;
}

bool SetFileReadOnly(const std::string& path, bool readOnly) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
  mode_t mode = st.st_mode & 07777;
  // 0664 turns into 0444 and back into 0644: the group's write bit is not restored.
  mode_t wanted = readOnly ? mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH) : mode | S_IWUSR;
  return wanted == mode || ::chmod(path.c_str(), wanted) == 0;
}

bool MoveFileNoReplace(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty()) return false;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Other errors, such as EEXIST for a taken name, are final; only a missing flag leads to the
  // fallback.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
  // A file system without the flag: look first (a race can still replace).
  struct stat st {};
  // lstat also sees a dangling link as taken, and only ENOENT proves the name free.
  if (::lstat(to.c_str(), &st) == 0 || errno != ENOENT) return false;
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool IsInsideFolder(const std::string& path, const std::string& folder) {
  namespace fs = std::filesystem;
  if (path.empty() || folder.empty()) return false;
  std::error_code ec;
  // Resolves the part that exists and tidies the rest by text, so the entry may be missing.
  const fs::path entry = fs::weakly_canonical(fs::absolute(path, ec), ec);
  if (ec) return false;
  const fs::path base = fs::weakly_canonical(fs::absolute(folder, ec), ec);
  if (ec) return false;
  auto e = entry.begin();
  // Whole parts are compared, so /a/bc is not inside /a/b.
  for (const fs::path& part : base) {
    if (part.empty()) continue; // a trailing separator
    if (e == entry.end() || *e != part) return false;
    ++e;
  }
  // A non-empty part must remain: /a/b/ against /a/b leaves only an empty one, the folder itself.
  for (; e != entry.end(); ++e)
    if (!e->empty()) return true;
  return false;
}

} // namespace kuv
