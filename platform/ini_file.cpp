// Ini files with the Windows profile semantics: sections of key=value lines.
#include "platform/ini_file.h"

#include "platform/exceptions.h"
#include "platform/file_io.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "platform/code_pages.h"
#include "platform/locale_text.h"
#include "platform/number_text.h"

namespace kuv {

namespace {

// The file's lines (UTF-8, without line breaks) and the encoding to write
// them back in.
struct TIniText {
  std::vector<std::string> lines;
  TTextEncoding encoding = TTextEncoding::Ansi;
};

// A section's lines: its header and the lines up to the next header.
struct TSectionRange {
  size_t header;
  size_t end;
};

std::string_view trimBlanks(std::string_view s) {
  size_t begin = s.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  size_t end = s.find_last_not_of(" \t");
  return s.substr(begin, end - begin + 1);
}

// A "[name]" line gives its name (blanks trimmed); a header lacking its "]"
// names what follows the "[".
bool sectionHeader(std::string_view line, std::string_view* name) {
  line = trimBlanks(line);
  if (line.empty() || line[0] != '[') return false;
  line.remove_prefix(1);
  size_t close = line.rfind(']');
  if (close != std::string_view::npos) line = line.substr(0, close);
  *name = trimBlanks(line);
  return true;
}

// A key line: no comment, no header, with an "=".
bool keyLine(std::string_view line, std::string_view* key, std::string_view* value) {
  line = trimBlanks(line);
  if (line.empty() || line[0] == ';' || line[0] == '[') return false;
  size_t equals = line.find('=');
  if (equals == std::string_view::npos) return false;
  *key = trimBlanks(line.substr(0, equals));
  *value = trimBlanks(line.substr(equals + 1));
  return true;
}

[[noreturn]] void writeFailed(const std::string& fileName) {
  throw ENelpa("Unable to write to " + fileName);
}

// Reads the file; a missing one gives no lines. *unreadable (when given) is set
// when the file is there but cannot be read, so that a write does not replace
// what it could not see.
TIniText load(const std::string& fileName, bool* unreadable = nullptr) {
  TIniText text;
  std::string bytes;
  bool failed = false;
  try {
    ReadWholeFile(fileName, bytes);
  } catch (const ENelpa&) {
    failed = true;
  }
  if (unreadable) *unreadable = failed;
  if (failed) return text;
  text.encoding = DetectBom(bytes);
  text.lines = SplitTextLines(DecodeTextFileBytes(bytes));
  return text;
}

// The file as a write starts from; one that is there but cannot be read
// fails the write.
TIniText loadForWrite(const std::string& fileName) {
  bool unreadable = false;
  TIniText text = load(fileName, &unreadable);
  if (unreadable) writeFailed(fileName);
  return text;
}

// Writes the lines to a new file beside fileName and renames it over
// fileName; the old file keeps its contents when anything fails.
void save(const std::string& fileName, const TIniText& text) {
  std::string joined;
  for (const auto& line : text.lines) {
    joined += line;
    joined += "\r\n";
  }
  std::string bytes = EncodeTextFileBytes(joined, text.encoding);

  try {
    WriteWholeFile(fileName, bytes);
  } catch (const ENelpa&) {
    writeFailed(fileName);
  }
}

std::optional<TSectionRange> findSection(const std::vector<std::string>& lines,
                                         std::string_view section) {
  std::optional<TSectionRange> found;
  std::string_view name;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!sectionHeader(lines[i], &name)) continue;
    if (found) {
      found->end = i;
      return found;
    }
    if (LocaleSameText(name, section)) found = TSectionRange{i, lines.size()};
  }
  return found;
}

// The line of the key's first appearance in the section.
std::optional<size_t> findKey(const std::vector<std::string>& lines, TSectionRange range,
                              std::string_view key) {
  std::string_view k, v;
  for (size_t i = range.header + 1; i < range.end; ++i)
    if (keyLine(lines[i], &k, &v) && LocaleSameText(k, key)) return i;
  return std::nullopt;
}

std::optional<std::string> readValue(const std::string& fileName, std::string_view section,
                                     std::string_view key) {
  TIniText text = load(fileName);
  auto range = findSection(text.lines, section);
  if (!range) return std::nullopt;
  auto line = findKey(text.lines, *range, key);
  if (!line) return std::nullopt;
  std::string_view k, v;
  keyLine(text.lines[*line], &k, &v);
  return std::string(v);
}

// A float as ReadFloat takes it: a float text with "." or "," as separator,
// or an infinity or NaN, so that what WriteFloat writes for them ("INF",
// "-INF", "NAN") reads back (from_chars also takes "inf", "infinity" and
// "nan" in any case, after an optional sign).
std::optional<double> readFloatText(std::string_view s) {
  double value = 0;
  if (TryStrToFloatText(s, '.', value) || TryStrToFloatText(s, ',', value)) return value;
  if (s.starts_with('+')) s.remove_prefix(1);
  auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error == std::errc() && end == s.data() + s.size() && !std::isfinite(value)) return value;
  return std::nullopt;
}

} // namespace

TIniFile::TIniFile(std::string fileName) : FFileName(std::move(fileName)) {}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
  auto value = readValue(FFileName, section, key);
  return value ? *value : std::string(defaultValue);
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  TIniText text = loadForWrite(FFileName);
  auto& lines = text.lines;
  auto range = findSection(lines, section);
  if (!range) {
    lines.push_back("[" + std::string(section) + "]");
    lines.push_back(std::string(key) + "=" + std::string(value));
  } else if (auto line = findKey(lines, *range, key)) {
    std::string_view k, v;
    keyLine(lines[*line], &k, &v);
    lines[*line] = std::string(k) + "=" + std::string(value);
  } else {
    // After the section's last line that is not blank, so blank lines that
    // part it from the next section stay below the new key.
    size_t at = range->header + 1;
    for (size_t i = range->header + 1; i < range->end; ++i)
      if (!trimBlanks(lines[i]).empty()) at = i + 1;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at),
                 std::string(key) + "=" + std::string(value));
  }
  save(FFileName, text);
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
  auto value = readValue(FFileName, section, key);
  int32_t number = 0;
  return value && TryStrToInt32Text(*value, number) ? number : defaultValue;
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, std::to_string(value));
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

double TIniFile::ReadFloat(std::string_view section, std::string_view key,
                           double defaultValue) const {
  auto value = readValue(FFileName, section, key);
  if (!value) return defaultValue;
  return readFloatText(*value).value_or(defaultValue);
}

void TIniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
  WriteString(section, key, FloatToStrGeneral(value));
}

bool TIniFile::SectionExists(std::string_view section) const {
  return !ReadSection(section).empty();
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
  return readValue(FFileName, section, key).has_value();
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
  std::vector<std::string> keys;
  TIniText text = load(FFileName);
  auto range = findSection(text.lines, section);
  if (!range) return keys;
  std::string_view k, v;
  for (size_t i = range->header + 1; i < range->end; ++i)
    if (keyLine(text.lines[i], &k, &v)) keys.emplace_back(k);
  return keys;
}

std::vector<std::string> TIniFile::ReadSections() const {
  std::vector<std::string> names;
  std::string_view name;
  for (const auto& line : load(FFileName).lines)
    if (sectionHeader(line, &name)) names.emplace_back(name);
  return names;
}

std::vector<std::string> TIniFile::ReadSectionValues(std::string_view section) const {
  std::vector<std::string> result;
  TIniText text = load(FFileName);
  auto range = findSection(text.lines, section);
  if (!range) return result;
  std::string_view k, v, firstKey, firstValue;
  for (size_t i = range->header + 1; i < range->end; ++i) {
    if (!keyLine(text.lines[i], &k, &v)) continue;
    // A key written twice reads as its first value, as ReadString gives it.
    keyLine(text.lines[*findKey(text.lines, *range, k)], &firstKey, &firstValue);
    result.push_back(std::string(k) + "=" + std::string(firstValue));
  }
  return result;
}

void TIniFile::EraseSection(std::string_view section) {
  TIniText text = loadForWrite(FFileName);
  auto range = findSection(text.lines, section);
  if (!range) return;
  text.lines.erase(text.lines.begin() + static_cast<std::ptrdiff_t>(range->header),
                   text.lines.begin() + static_cast<std::ptrdiff_t>(range->end));
  save(FFileName, text);
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
  TIniText text = loadForWrite(FFileName);
  auto range = findSection(text.lines, section);
  if (!range) return;
  auto line = findKey(text.lines, *range, key);
  if (!line) return;
  text.lines.erase(text.lines.begin() + static_cast<std::ptrdiff_t>(*line));
  save(FFileName, text);
}

// --- TIniSection --------------------------------------------------------------------------------

TIniSection::TIniSection(const TIniFile& file, std::string_view section) {
  TIniText text = load(file.FileName());
  auto range = findSection(text.lines, section);
  if (!range) return;
  std::string_view k, v;
  for (size_t i = range->header + 1; i < range->end; ++i)
    if (keyLine(text.lines[i], &k, &v)) FValues.emplace_back(k, v);
}

const std::string* TIniSection::find(std::string_view key) const {
  for (const auto& [k, v] : FValues)
    if (LocaleSameText(k, key)) return &v;
  return nullptr;
}

std::string TIniSection::ReadString(std::string_view key, std::string_view defaultValue) const {
  const std::string* value = find(key);
  return value ? *value : std::string(defaultValue);
}

int TIniSection::ReadInteger(std::string_view key, int defaultValue) const {
  const std::string* value = find(key);
  int32_t number = 0;
  return value && TryStrToInt32Text(*value, number) ? number : defaultValue;
}

} // namespace kuv
