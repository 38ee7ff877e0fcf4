// Drive letters mapped onto folders.
#include "platform/drives.h"

#include "platform/paths.h"

#include <cctype>
#include <string>
#include <sys/stat.h>
#include <sys/vfs.h>

namespace kuv {

namespace {

// The folder behind an existing drive; empty when the drive does not exist.
std::string driveFolder(char letter) {
  if (!std::isalpha(static_cast<unsigned char>(letter))) return {};
  char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  std::string folder = DriveMapping(upper);
  if (folder.empty() && upper == 'C') folder.push_back('/');
  if (folder.empty()) return {};
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  return folder;
}

} // namespace

uint32_t LogicalDrivesMask() {
  uint32_t mask = 0;
  for (int i = 0; i < 26; ++i)
    if (!driveFolder(static_cast<char>('A' + i)).empty()) mask |= uint32_t{1} << i;
  return mask;
}

TPlatformDriveType DriveTypeOf(char letter) {
  std::string folder = driveFolder(letter);
  if (folder.empty()) return pdtNoRootDir;
  struct statfs fs {};
  if (::statfs(folder.c_str(), &fs) != 0) return pdtUnknown;
  switch (static_cast<uint32_t>(fs.f_type)) {
  case 0x6969u:     // NFS
  case 0x517Bu:     // SMB
  case 0xFF534D42u: // CIFS
  case 0xFE534D42u: // SMB2
  case 0x564C:      // NCP
  case 0x5346414Fu: // AFS
  case 0x01021997u: // 9P
    return pdtRemote;
  case 0x01021994u: // tmpfs
  case 0x858458F6u: // ramfs
    return pdtRAMDisk;
  case 0x9660u:     // ISO 9660
  case 0x15013346u: // UDF
    return pdtCDROM;
  default:
    return pdtFixed;
  }
}

} // namespace kuv
