// Whole-file reading and writing: files are written whole or not at all.
#pragma once

#include <string>

namespace kuv {

// Reads the whole file. False when it does not exist (or is no regular
// file); a file that is there but cannot be read raises ENelpa
// "Cannot open file <name>".
bool ReadWholeFile(const std::string& fileName, std::string& bytes);

// Writes the bytes to a new file beside fileName (with the old file's
// permissions) and renames it over fileName, so the file is replaced whole
// or not at all. Raises ENelpa "Unable to write to <name>" on failure.
void WriteWholeFile(const std::string& fileName, const std::string& bytes);

} // namespace kuv
