// What the start-up asks of the command line and of the files it names.
#pragma once

#include <string>
#include <string_view>

namespace kuv {

// True when the path (as scripts write it) names an existing regular file.
bool FileExists(const std::string& path);
// True when the path (as scripts write it) names an existing folder.
bool FolderExists(const std::string& path);

// The first command-line argument with that extension (without regard to
// case); empty when there is none.
std::string FirstArgumentWithExtension(std::string_view extension);

} // namespace kuv
