// The file steps of a save (exists, remove, rename, link or copy, write), replaceable in tests.
#pragma once

#include <functional>
#include <string>

namespace kuv {

// The steps with which the program replaces its files: each answers whether
// it succeeded, so a caller can stop before a later step would lose data. One
// process-wide instance; tests install one that fails a chosen step. Paths are
// platform paths (already resolved).
class TFileOperations {
public:
  virtual ~TFileOperations() = default;
  // A regular file of that name exists.
  virtual bool Exists(const std::string& path);
  // Removes the file; true also when there was none.
  virtual bool Remove(const std::string& path);
  // Renames `from` to `to`, replacing `to` in one step.
  virtual bool Rename(const std::string& from, const std::string& to);
  // Makes `to` a second name of `from` (a hard link) or, where the file system
  // has none, a copy written whole and flushed. `to` must not exist.
  virtual bool LinkOrCopy(const std::string& from, const std::string& to);
  // Runs `write`, which writes the file `path` whole (or raises and leaves it
  // as it was).
  virtual void Write(const std::string& path, const std::function<void()>& write);
};

// The installed operations (the plain ones unless a test installed others).
TFileOperations& FileOperations();
// Installs operations (not owned); nullptr restores the plain ones.
void SetFileOperations(TFileOperations* operations);

} // namespace kuv
