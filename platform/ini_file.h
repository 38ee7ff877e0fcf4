// Ini files with the Windows profile semantics: sections of key=value lines.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kuv {

// One ini file by name. The object holds no open file and no copy of the
// contents: every read reads the file as it is on disk, every write rewrites
// it at once (a temporary file beside it, then renamed over it, so the file
// is replaced whole or not at all). Two objects on one file therefore see each
// other's writes.
//
// Sections and keys compare without regard to case (LocaleSameText). The value
// of a key line is what follows its first "=", with blanks trimmed at both
// ends; there is no quoting or escaping. Lines starting with ";" are comments;
// they and every other line that is no key are kept on a rewrite. Lines before
// the first section header belong to no section. Where a section or a key
// appears twice, the first one is read and written.
//
// A file without a byte-order mark is read as Windows-1250; one with a BOM
// (UTF-8, UTF-16) is read by it and written back in the same encoding. Lines
// are written with CR LF. A missing file reads as empty and is created by the
// first write; a write that fails throws ENelpa
// "Unable to write to <file name>" and leaves the file as it was.
class TIniFile {
public:
  explicit TIniFile(std::string fileName);

  const std::string& FileName() const { return FFileName; }

  // The value of the key, or defaultValue when the section has no such key
  // (a key with an empty value gives the empty text).
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue) const;
  // Replaces the value of the key (keeping the key's spelling in the file) or
  // adds the key after the section's last line, or the section at the end of
  // the file.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);

  // An integer text of 32 bits (TryStrToInt32Text: decimal, or hexadecimal
  // after "$", "x", "X", "0x" or "0X"); defaultValue when the value is
  // missing, no number or out of range.
  int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;
  void WriteInteger(std::string_view section, std::string_view key, int value);

  // True for any integer other than 0 (written as "1" and "0"); defaultValue
  // when the value is no integer.
  bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;
  void WriteBool(std::string_view section, std::string_view key, bool value);

  // Reads a float text (TryStrToFloatText) with "." or "," as decimal
  // separator, or "INF", "-INF" or "NAN"; defaultValue when the value is
  // missing or no number. Writes FloatToStrGeneral: up to 15 significant
  // digits with the separator of the regional settings, fixed notation from
  // 0.0001 up to below 1E15 ("0,1", "1E-5", "1E20").
  double ReadFloat(std::string_view section, std::string_view key, double defaultValue) const;
  void WriteFloat(std::string_view section, std::string_view key, double value);

  // True when the section has at least one key: a section header with no keys
  // under it counts as missing.
  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;

  // The keys of the section in file order.
  std::vector<std::string> ReadSection(std::string_view section) const;
  // The names of all sections in file order.
  std::vector<std::string> ReadSections() const;
  // "key=value" for each key of the section in file order.
  std::vector<std::string> ReadSectionValues(std::string_view section) const;

  // Removes the section with its header and all its lines (a missing section
  // leaves the file untouched).
  void EraseSection(std::string_view section);
  // Removes the key's line (a missing key leaves the file untouched).
  void DeleteKey(std::string_view section, std::string_view key);

private:
  std::string FFileName;
};

// One section of an ini file read once: its reads answer what TIniFile's
// reads of the section answered when it was read, without reading the file
// again.
class TIniSection {
public:
  TIniSection(const TIniFile& file, std::string_view section);

  std::string ReadString(std::string_view key, std::string_view defaultValue) const;
  int ReadInteger(std::string_view key, int defaultValue) const;

private:
  // The value of the key's first appearance; nil when the key is missing.
  const std::string* find(std::string_view key) const;
  std::vector<std::pair<std::string, std::string>> FValues; // key lines in file order
};

} // namespace kuv
