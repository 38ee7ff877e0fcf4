// Writing numbers by a digit pattern.
#include "platform/number_pattern.h"

#include "platform/number_text.h"
#include "platform/regional_settings.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace kuv {

namespace {

// Writes a number by a digit pattern. FormatFloatPattern cuts the pattern at each ";" into at most
// three sections, dropping what follows a third one, and picks a section by the value's sign.
// formatSection then gets the magnitude and whether to write a minus, rounds, fits the digits to
// the placeholders and puts the surrounding text back. An empty pattern, an infinity or a NaN goes
// to FloatToStrGeneral instead.
std::vector<std::string_view> splitSections(std::string_view pattern) {
  std::vector<std::string_view> sections;
  size_t start = 0;
  for (size_t i = 0; i <= pattern.size(); ++i)
    if (i == pattern.size() || pattern[i] == ';') {
      sections.push_back(pattern.substr(start, i - start));
      start = i + 1;
      if (sections.size() == 3) break;
    }
  return sections;
}

bool isPlaceholder(char c) { return c == '0' || c == '#'; }

// One section applied to a value that is not negative.
std::string formatSection(std::string_view section, double value, char separator, bool minus) {
  size_t first = section.find_first_of("0#");
  // A section without placeholders is plain text, so the third section of "0;-0;none" writes
  // "none" for zero.
  if (first == std::string_view::npos) return std::string(section);
  size_t last = section.find_last_of("0#");
  // A decimal point right after the last placeholder belongs to the number.
  std::string_view prefix = section.substr(0, first);
  // From the first to the last placeholder: "#,##0.00 m" has the body "#,##0.00" and the suffix "
  // m".
  std::string_view body = section.substr(first, last - first + 1);
  std::string_view suffix = section.substr(last + 1);
  const size_t point = body.find('.');
  std::string_view intPart = body.substr(0, point);
  std::string_view fracPart = point == std::string_view::npos ? "" : body.substr(point + 1);
  int minInt = 0, minFrac = 0, maxFrac = 0;
  bool grouping = false;
  for (char c : intPart) {
    if (c == '0') ++minInt;
    if (c == ',') grouping = true;
  }
  for (char c : fracPart)
    if (isPlaceholder(c)) {
      ++maxFrac;
      // A "0" also forces the places before it, so "0.#0" shows two decimals at least.
      if (c == '0') minFrac = maxFrac;
    }
  // Halves round away from zero.
  const double scale = std::pow(10.0, maxFrac);
  // Done before printing because printf takes exact halves to the even digit: 2.5 by "0" becomes 3
  // here, not 2. From 1e15 up the scaled value is left to printf.
  if (value * scale < 1e15) value = std::round(value * scale) / scale;
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.*f", maxFrac, value);
  std::string digits = buffer;
  std::string whole = digits, frac;
  if (const size_t dot = digits.find('.'); dot != std::string::npos) {
    whole = digits.substr(0, dot);
    frac = digits.substr(dot + 1);
  }
  // 1.5 by "0.0##" prints as "1.500" and is cut back to "1.5", as only one decimal is required.
  while (static_cast<int>(frac.size()) > minFrac && !frac.empty() && frac.back() == '0')
    frac.pop_back();
  // Without a "0" before the point a lone zero goes: 0.5 by "#.##" starts at the separator.
  if (whole == "0" && minInt == 0) whole.clear();
  while (static_cast<int>(whole.size()) < minInt) whole.insert(whole.begin(), '0');
  // Works from the right, so an insertion does not shift the places still to come: "1234567"
  // becomes "1234 567", then "1 234 567". Padding zeros are grouped too.
  if (grouping)
    for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3)
      whole.insert(static_cast<size_t>(i), 1, ' ');
  std::string out(prefix);
  // No minus when only zeros remain after rounding: -0.001 by "0.00" gives "0.00". The blank in
  // the first set skips the grouping.
  if (minus && (whole.find_first_not_of("0 ") != std::string::npos ||
                frac.find_first_not_of('0') != std::string::npos))
    out += '-';
  out += whole;
  if (!frac.empty()) {
    out += separator;
    out += frac;
  }
  out += suffix;
  return out;
}

} // namespace

std::string FormatFloatPattern(std::string_view pattern, double value, char decimalSeparator) {
  if (pattern.empty() || !std::isfinite(value)) return FloatToStrGeneral(value, decimalSeparator);
  const std::vector<std::string_view> sections = splitSections(pattern);
  if (value == 0 && sections.size() == 3 && !sections[2].empty())
    return formatSection(sections[2], 0, decimalSeparator, false);
  // The section brings its own sign, hence no minus: -5 by "0;(0)" gives "(5)". A missing or empty
  // second section falls through to the first, with a minus.
  if (value < 0 && sections.size() >= 2 && !sections[1].empty())
    return formatSection(sections[1], -value, decimalSeparator, false);
  return formatSection(sections[0], std::fabs(value), decimalSeparator, value < 0);
}

std::string FormatFloatPattern(std::string_view pattern, double value) {
  return FormatFloatPattern(pattern, value, RegionalSettings().DecimalSeparator);
}

} // namespace kuv
