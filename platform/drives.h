// Drive letters on a file system without drives: which letters exist and what lies behind them.
#pragma once

#include <cstdint>

namespace kuv {

// This system has no drives; a drive letter names a folder through the
// KUV_DRIVE_<letter> mapping of platform/paths.h. Drive C always exists: it
// is its mapped folder or, unmapped, the root of the file system (where
// ResolvePath puts "C:\..."). Any other letter exists only while it is
// mapped to an existing folder.

// Bit i set for each existing drive, i = 0 for "A" up to 25 for "Z".
uint32_t LogicalDrivesMask();

// The kinds of drive, numbered as the drive-type enumeration of elements has them.
enum TPlatformDriveType : uint8_t {
  pdtUnknown = 0,
  pdtNoRootDir = 1, // the drive does not exist
  pdtRemovable = 2,
  pdtFixed = 3,
  pdtRemote = 4,
  pdtCDROM = 5,
  pdtRAMDisk = 6,
};

// The kind of the drive's folder, from the file system that holds it:
// network file systems are remote, tmpfs and ramfs RAM disks, ISO 9660 and
// UDF CD-ROMs, anything else fixed (removable media are not told apart).
// pdtNoRootDir for a letter that does not exist (LogicalDrivesMask) and for
// a character that is no ASCII letter.
TPlatformDriveType DriveTypeOf(char letter);

} // namespace kuv
