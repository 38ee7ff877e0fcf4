// The main tool's ini file: tolerant floats and whole-section writes.
#include "shell/real_ini_file.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace kuv {

namespace {

// Reads and writes floats in an ini file and replaces whole sections. ReadDouble tries the text
// with a point as decimal separator first; parseNumber reports where it stopped, and only a comma
// at that place leads to a second try. ParseDotDecimal offers the strict first try alone.
// WriteDouble uses the base class's regional format, so a decimal comma it writes comes back
// through that second try.
std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Reads the number; on failure `stop` is the offset where reading stopped.
bool parseNumber(std::string_view text, double& value, size_t& stop) {
  text = trimBlanks(text);
  size_t skipped = 0;
  // std::from_chars takes no leading plus sign, so it is cut off here and counted in skipped,
  // which keeps stop an offset into the trimmed text.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    skipped = 1;
  }
  stop = skipped;
  // Only digits, signs, points and exponents make a number here: no
  // "inf", "nan" or hexadecimal forms.
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) ||
                        text.front() == '-' || text.front() == '.'))
    return false;
  double result = 0;
  auto [ptr, ec] =
      std::from_chars(text.data(), text.data() + text.size(), result, std::chars_format::general);
  stop = skipped + static_cast<size_t>(ptr - text.data());
  if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(result)) return false;
  value = result;
  return true;
}

} // namespace

bool ParseDotDecimal(std::string_view text, double& value) {
  size_t stop = 0;
  return parseNumber(text, value, stop);
}

double TRealIniFile::ReadDouble(std::string_view section, std::string_view key,
                                double defaultValue) const {
  std::string text = ReadString(section, key, "");
  if (trimBlanks(text).empty()) return defaultValue;
  double value = 0;
  size_t stop = 0;
  if (parseNumber(text, value, stop)) return value;
  std::string_view trimmed = trimBlanks(text);
  // The offset stop counts from the trimmed text, so the cut blanks are added back: " 3,75" has
  // lead 1 and stop 1, and text[2] is the comma.
  size_t lead = static_cast<size_t>(trimmed.data() - text.data());
  if (lead + stop >= text.size() || text[lead + stop] != ',') return defaultValue;
  for (char& c : text)
    if (c == ',') c = '.';
  return parseNumber(text, value, stop) ? value : defaultValue;
}

void TRealIniFile::WriteDouble(std::string_view section, std::string_view key, double value) {
  WriteFloat(section, key, value);
}

void TRealIniFile::WriteSection(std::string_view section, const std::vector<std::string>& lines) {
  EraseSection(section);
  for (const std::string& line : lines) {
    std::string_view text = line;
    size_t equals = text.find('=');
    // Without "=" equals is npos and substr takes the whole line as the name. The value needs its
    // own case, as npos + 1 wraps to 0.
    std::string_view name = trimBlanks(text.substr(0, equals));
    std::string_view value =
        equals == std::string_view::npos ? std::string_view() : trimBlanks(text.substr(equals + 1));
    if (name.empty()) continue;
    WriteString(section, name, value);
  }
}

} // namespace kuv
