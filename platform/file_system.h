// Entries of the disk for the file elements: what an entry is, folder listings, dates, modes,
// moves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kuv {

// Paths here are this system's own (platform/paths.h turns the paths of
// scripts and stored files into such). No function throws; a failure answers
// false and changes nothing.

// What the file system tells about one entry.
struct TFileStatus {
  bool IsFolder = false;
  bool IsRegular = false;      // a plain file: no folder, device, pipe or socket
  bool OwnerWritable = false;  // the owner may write it
  int64_t Size = 0;            // bytes
  int64_t ModifiedSeconds = 0; // last write, seconds since 1970-01-01 UTC
  int32_t ModifiedNanoseconds = 0;
};

// The entry the path names, links followed; false when there is none.
bool GetFileStatus(const std::string& path, TFileStatus& status);

// Where a folder lies on the disk: the same folder reached by two paths
// (through a link) has the same identity.
struct TFolderIdentity {
  uint64_t Device = 0;
  uint64_t Inode = 0;
  bool operator==(const TFolderIdentity&) const = default;
};

struct TFolderEntry {
  std::string Name; // as the folder holds it
  TFileStatus Status;
};

// The entries of the folder in the order the file system gives them ("."
// and ".." left out) and the folder's identity. Links are followed; a link
// that leads nowhere is listed as itself, an entry gone meanwhile not at
// all. False when the folder is missing or cannot be read.
bool ReadFolder(const std::string& path, std::vector<TFolderEntry>& entries,
                TFolderIdentity& identity);

// Sets the last-write time of a regular file, opening it for reading and
// writing (so a file that may not be written keeps its time). Milliseconds
// from 0 to 999.
bool SetFileModifiedTime(const std::string& path, int64_t seconds, int32_t milliseconds);

// Read-only takes the write permission from everyone; writable gives it back
// to the owner (the group and the others keep what they have).
bool SetFileReadOnly(const std::string& path, bool readOnly);

// Moves the entry to the new path, never over an existing entry.
bool MoveFileNoReplace(const std::string& from, const std::string& to);

// True when the path names an entry inside the folder (at any depth, not the
// folder itself), both taken as they are on the disk: ".." and links are
// resolved (relative paths count from the current folder), so a link that
// leads out is outside. The entry need not exist. False for an empty path or
// folder.
bool IsInsideFolder(const std::string& path, const std::string& folder);

} // namespace kuv
