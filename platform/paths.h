// Windows-style paths of scripts and stored files mapped onto this file system.
#pragma once

#include <string>
#include <string_view>

namespace kuv {

// The path to use on this system for a path as scripts and stored files
// write it ("\" separators, names in any case, maybe a drive letter):
// - "\" becomes "/"; a drive letter ("C:") is dropped, so the rest counts
//   from the file system root, unless the environment maps the drive
//   (KUV_DRIVE_C=/srv/data puts "C:\x" at "/srv/data/x"); a network path
//   ("\\server\share\x") counts from the root as "/server/share/x";
// - a relative path stays relative (to the current folder);
// - each component that does not exist as written is matched, without regard
//   to case, against the folder's entries, and the existing name is used;
//   from the first component that matches nothing on, the rest is kept as
//   given, so new files keep the name they were given.
std::string ResolvePath(std::string_view path);

// The folder that the environment maps the drive letter to (KUV_DRIVE_C for
// "C" or "c"); empty when it maps none or the character is no ASCII letter.
std::string DriveMapping(char letter);

} // namespace kuv
