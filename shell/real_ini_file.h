// The main tool's ini file: the platform's ini file with tolerant floats and whole-section writes.
#pragma once

#include "platform/ini_file.h"

#include <string>
#include <string_view>
#include <vector>

namespace kuv {

// An ini file by name, as TIniFile, plus three operations the options use.
class TRealIniFile : public TIniFile {
public:
  using TIniFile::TIniFile;

  // The value as a number with "." as decimal separator; when that fails
  // at a "," the commas become points and the text is read again. An empty
  // value, a missing key or a text that still is no number gives
  // defaultValue ("3,75" reads 3.75, "1,5,2" the default).
  double ReadDouble(std::string_view section, std::string_view key, double defaultValue) const;
  // Writes the number in the regional settings' number format.
  void WriteDouble(std::string_view section, std::string_view key, double value);
  // Erases the section, then writes every "name=value" line as one key (name
  // and value split at the first "=" and trimmed of blanks; a line without
  // "=" gives a key with an empty value; a line without a name is skipped).
  void WriteSection(std::string_view section, const std::vector<std::string>& lines);
};

// Reads the whole text as a number with "." as decimal separator (blanks
// around it allowed); false when it is no number.
bool ParseDotDecimal(std::string_view text, double& value);

} // namespace kuv
