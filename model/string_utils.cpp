// Shared text routines.
#include "model/string_utils.h"

#include "platform/number_text.h"
#include "platform/regional_settings.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <unistd.h>

namespace kuv {

namespace {

constexpr char32_t invalidChar = 0xFFFD;

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The code point that starts at byte `i` and its length in bytes. A byte
// that does not start a valid UTF-8 sequence (a continuation byte among
// them) gives U+FFFD and the length 1.
char32_t decodeAt(std::string_view s, size_t i, size_t& length) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(i);
  length = 1;
  if (c < 0x80) return c;
  size_t need = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1, cp = c & 0x1F, minimum = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2, cp = c & 0x0F, minimum = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3, cp = c & 0x07, minimum = 0x10000;
  } else {
    return invalidChar;
  }
  if (i + need >= s.size()) return invalidChar;
  for (size_t k = 1; k <= need; ++k) {
    if (!isContinuation(byte(i + k))) return invalidChar;
    cp = cp << 6 | (byte(i + k) & 0x3F);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return invalidChar;
  length = need + 1;
  return cp;
}

std::string encode(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18 & 0x07));
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

bool isBlank(char c) { return c == ' ' || c == '\0'; }

int digitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads an integer text of the width `bits`: true and the value for an
// integer text, false and the leading value otherwise. The value is in the
// low `bits` bits of the result, sign-extended.
bool readIntegerText(std::string_view s, int bits, int64_t& value) {
  size_t i = 0, n = s.size();
  while (i < n && s[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  bool hex = false;
  if (i < n && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
    hex = true, ++i;
  } else if (i + 1 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true, i += 2;
  }
  const uint64_t signBit = uint64_t{1} << (bits - 1);
  const uint64_t limit = hex ? signBit - 1 + signBit : negative ? signBit : signBit - 1;
  const uint64_t base = hex ? 16 : 10;
  uint64_t acc = 0;
  size_t digits = 0;
  bool ok = true;
  for (; i < n; ++i, ++digits) {
    int d = digitValue(s[i], hex);
    if (d < 0 || acc > (limit - static_cast<uint64_t>(d)) / base) {
      ok = false;
      break;
    }
    acc = acc * base + static_cast<uint64_t>(d);
  }
  if (digits == 0) ok = false;
  uint64_t u = negative ? 0 - acc : acc;
  if (bits == 32)
    value = static_cast<int32_t>(static_cast<uint32_t>(u));
  else
    value = static_cast<int64_t>(u);
  return ok;
}

locale_t cNumericLocale() {
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// Trims blanks and NUL characters from both ends.
std::string_view trimmedView(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

bool splitAt(std::string_view text, std::string_view separator, std::string& left,
             std::string& right) {
  size_t at = text.find(separator);
  if (at == std::string_view::npos) {
    left = trimmedView(text);
    right.clear();
    return false;
  }
  left = trimmedView(text.substr(0, at));
  right = trimmedView(text.substr(at + separator.size()));
  return true;
}

// The untrimmed token of ReadToken; with quote characters, the first quoted
// section met before a delimiter is taken as it stands.
std::string scanToken(std::string_view text, const TCharSet& delimiters, const TCharSet& quotes,
                      int start, char32_t& delimiter, int& next) {
  delimiter = 0;
  const size_t n = text.size();
  if (n == 0) {
    next = start;
    return {};
  }
  if (start > 0 && static_cast<size_t>(start) > n) {
    next = start < INT32_MAX ? start + 1 : start;
    return {};
  }
  const size_t from = start < 1 ? 0 : static_cast<size_t>(start) - 1;
  bool quoteSeen = false;
  for (size_t i = from, len = 0; i < n;) {
    char32_t c = decodeAt(text, i, len);
    if (delimiters.Contains(c)) {
      delimiter = c;
      next = static_cast<int>(i + 1 + len);
      return std::string(text.substr(from, i - from));
    }
    if (!quoteSeen && quotes.Contains(c)) {
      quoteSeen = true;
      size_t close = text.find(text.substr(i, len), i + len);
      i = close == std::string_view::npos ? n : close + len;
      continue;
    }
    i += len;
  }
  next = static_cast<int>(n + 2);
  return std::string(text.substr(from));
}

std::string& rootFolder() {
  static std::string folder;
  return folder;
}

} // namespace

// ---- Integer and float texts ----

bool TryStrToInt64Text(std::string_view text, int64_t& out) {
  int64_t v = 0;
  if (!readIntegerText(text, 64, v)) return false;
  out = v;
  return true;
}

bool TryStrToInt32Text(std::string_view text, int32_t& out) {
  int64_t v = 0;
  if (!readIntegerText(text, 32, v)) return false;
  out = static_cast<int32_t>(v);
  return true;
}

int64_t LeadingInt64Value(std::string_view text) {
  int64_t v = 0;
  readIntegerText(text, 64, v);
  return v;
}

int32_t LeadingInt32Value(std::string_view text) {
  int64_t v = 0;
  readIntegerText(text, 32, v);
  return static_cast<int32_t>(v);
}

bool TryStrToFloatText(std::string_view s, char separator, double& out, bool* outOfRange) {
  if (outOfRange) *outOfRange = false;
  size_t i = 0, n = s.size();
  while (i < n && s[i] == ' ') ++i;
  std::string normal; // the number with "." as separator, for the C library
  if (i < n && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-') normal += '-';
    ++i;
  }
  size_t digits = 0;
  bool separatorSeen = false;
  for (; i < n; ++i) {
    if (s[i] >= '0' && s[i] <= '9') {
      normal += s[i];
      ++digits;
    } else if (s[i] == separator && !separatorSeen) {
      normal += '.';
      separatorSeen = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    normal += 'e';
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) normal += s[i++];
    size_t expDigits = 0;
    for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i, ++expDigits) normal += s[i];
    if (expDigits == 0) return false;
  }
  while (i < n && s[i] == ' ') ++i;
  if (i != n) return false;
  errno = 0;
  char* end = nullptr;
  double v = strtod_l(normal.c_str(), &end, cNumericLocale());
  if (errno == ERANGE && std::isinf(v)) {
    if (outOfRange) *outOfRange = true;
    return false;
  }
  out = v;
  return true;
}

bool IsFloatStrAnySep(std::string_view text) {
  double v = 0;
  char separator = RegionalSettings().DecimalSeparator;
  if (TryStrToFloatText(text, separator, v)) return true;
  std::string swapped(text);
  SwapDecimalSeparator(swapped, '.', ',');
  return TryStrToFloatText(swapped, separator, v);
}

double StrToFloatAnySep(std::string_view text) {
  double v = 0;
  char separator = RegionalSettings().DecimalSeparator;
  if (TryStrToFloatText(text, separator, v)) return v;
  std::string swapped(text);
  SwapDecimalSeparator(swapped, '.', ',');
  if (TryStrToFloatText(swapped, separator, v)) return v;
  return 0;
}

void SwapDecimalSeparator(std::string& text, char a, char b) {
  for (char& c : text) {
    if (c == a || c == b) {
      c = c == a ? b : a;
      return;
    }
  }
}

int64_t StrToInt64Val(std::string_view text) { return text.empty() ? 0 : LeadingInt64Value(text); }

int32_t ExtractIntFromStr(std::string_view text) {
  size_t i = text.find_first_of("0123456789");
  if (i == std::string_view::npos) return 0;
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > INT32_MAX) return 0;
  }
  return static_cast<int32_t>(value);
}

int32_t SumCharCodes(std::string_view text) {
  uint32_t sum = 0;
  for (size_t i = 0, len = 0; i < text.size(); i += len) {
    char32_t cp = decodeAt(text, i, len);
    if (cp >= 0x10000) {
      sum += 0xD800 + ((cp - 0x10000) >> 10);
      sum += 0xDC00 + ((cp - 0x10000) & 0x3FF);
    } else {
      sum += cp;
    }
  }
  return static_cast<int32_t>(sum);
}

std::string BoolToTrueFalse(bool value) { return value ? "TRUE" : "FALSE"; }

bool IsTrueText(std::string_view text) {
  return !text.empty() && (text[0] == 'T' || text[0] == 't');
}

std::string IntToStrWidth(int32_t value, int width, bool zeroPad) {
  if (!zeroPad) {
    std::string s = std::to_string(value);
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), ' ');
    return s;
  }
  std::string digits = std::to_string(std::abs(static_cast<int64_t>(value)));
  if (static_cast<int>(digits.size()) < width)
    digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
  return value < 0 ? "-" + digits : digits;
}

std::string FloatToStrWidth(double value, int width, int decimals) {
  std::string s = FloatToStrFixed(value, decimals);
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), ' ');
  return s;
}

std::string IntToRoman(int32_t value) {
  struct TEntry {
    const char* numeral;
    int32_t value;
    bool repeated;
  };
  static constexpr TEntry table[] = {{"M", 1000, true},  {"CM", 900, false}, {"D", 500, false},
                                     {"XD", 490, false}, {"CD", 400, false}, {"C", 100, true},
                                     {"XC", 90, false},  {"L", 50, false},   {"XL", 40, false},
                                     {"X", 10, true},    {"IX", 9, false},   {"V", 5, false},
                                     {"IV", 4, false},   {"I", 1, true}};
  std::string out;
  int32_t r = value;
  for (const TEntry& e : table) {
    if (r <= 0) break;
    if (e.value > r) continue;
    if (e.repeated) {
      for (int32_t k = r / e.value; k > 0; --k) out += e.numeral;
      r %= e.value;
    } else {
      out += e.numeral;
      r -= e.value;
    }
  }
  return out;
}

int32_t RomanToInt(std::string_view text) {
  std::u32string chars;
  for (size_t i = 0, len = 0; i < text.size(); i += len) chars += decodeAt(text, i, len);
  int64_t sign = 1, previous = 0, sum = 0;
  for (auto it = chars.rbegin(); it != chars.rend(); ++it) {
    char32_t c = *it >= 'a' && *it <= 'z' ? *it - 32 : *it;
    int64_t v;
    switch (c) {
    case 'I':
      v = 1;
      break;
    case 'V':
      v = 5;
      break;
    case 'X':
      v = 10;
      break;
    case 'L':
      v = 50;
      break;
    case 'C':
      v = 100;
      break;
    case 'D':
      v = 500;
      break;
    case 'M':
      v = 1000;
      break;
    default:
      v = previous * sign;
    }
    if (v > previous) sign = 1;
    if (v < previous) sign = -1;
    sum += v * sign;
    previous = v;
  }
  return static_cast<int32_t>(static_cast<uint32_t>(sum));
}

// ---- Editing texts ----

std::string TrimSpaces(std::string_view text) { return std::string(trimmedView(text)); }

std::string RemoveSpaces(std::string_view text) {
  std::string out;
  for (char c : text)
    if (!isBlank(c)) out += c;
  return out;
}

std::string StripQuotes(std::string_view text) {
  if (text.empty() || text.front() != '\'' || text.back() != '\'') return std::string(text);
  if (text.size() == 1) return {};
  return std::string(text.substr(1, text.size() - 2));
}

bool ReplaceChar(std::string& text, char32_t oldChar, char32_t newChar, bool all) {
  if (text.empty() || oldChar == 0 || newChar == oldChar) return false;
  const std::string from = encode(oldChar), to = encode(newChar);
  bool replaced = false;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
    replaced = true;
    if (!all) break;
  }
  return replaced;
}

std::string EnsureTPrefix(std::string& className) {
  if (!className.empty() && className[0] != 'T' && className[0] != 't') className.insert(0, "T");
  return className;
}

// ---- Splitting and tokens ----

bool SplitNameValue(std::string_view text, std::string& name, std::string& value) {
  return splitAt(text, "=", name, value);
}

bool SplitAtChar(std::string_view text, char32_t separator, std::string& left, std::string& right) {
  return splitAt(text, encode(separator), left, right);
}

bool SplitNameValueQuoted(std::string_view text, std::string& name, std::string& value,
                          const TCharSet& quotes) {
  char32_t delimiter = 0;
  int next = 0;
  std::string left = ReadQuotedToken(text, TCharSet{U'='}, quotes, 1, delimiter, next);
  if (delimiter != U'=') {
    name = trimmedView(text);
    value.clear();
    return false;
  }
  name = std::move(left);
  value = trimmedView(text.substr(static_cast<size_t>(next - 1)));
  return true;
}

std::string ReadToken(std::string_view text, const TCharSet& delimiters, int start,
                      char32_t& delimiter, int& next) {
  return scanToken(text, delimiters, TCharSet{}, start, delimiter, next);
}

std::string ReadTrimmedToken(std::string_view text, const TCharSet& delimiters, int start,
                             char32_t& delimiter, int& next) {
  return TrimSpaces(scanToken(text, delimiters, TCharSet{}, start, delimiter, next));
}

std::string ReadQuotedToken(std::string_view text, const TCharSet& delimiters,
                            const TCharSet& quotes, int start, char32_t& delimiter, int& next) {
  return TrimSpaces(scanToken(text, delimiters, quotes, start, delimiter, next));
}

// ---- Paths ----

std::string IncludeBackslash(std::string& path) {
  if (path.empty()) return "\\";
  if (path.back() != '\\') path += '\\';
  return path;
}

std::string AppendBackslash(std::string& path) { return IncludeBackslash(path); }

std::string RemoveBackslash(std::string& path) {
  if (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

bool IsPathRelative(std::string_view path) {
  if (path.find(':') != std::string_view::npos) return false;
  if (path.starts_with("\\\\")) return false;
  if (path.starts_with('/')) return false;
  return true;
}

std::string GetProgramDir() {
  std::string buf(4096, '\0');
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
  if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return {};
  buf.resize(static_cast<size_t>(n));
  size_t slash = buf.rfind('/');
  if (slash == std::string::npos) return {};
  return buf.substr(0, slash + 1);
}

std::string GetWindowsDir() { return {}; }

void SetRootFolder(const std::string& folder) { rootFolder() = folder; }

std::string RootFolder() { return rootFolder(); }

static std::string expandAgainst(std::string base, std::string_view path) {
  if (!base.empty() && base.back() != '\\' && base.back() != '/')
    base += base.front() == '/' ? '/' : '\\';
  if (path.empty()) return base;
  if (IsPathRelative(path)) return base + std::string(path);
  return std::string(path);
}

std::string ExpandProgramPath(std::string_view path) {
  std::string root = RootFolder();
  return expandAgainst(root.empty() ? GetProgramDir() : root, path);
}

std::string ExpandRelativePath(std::string_view base, std::string_view path) {
  if (base.empty()) return ExpandProgramPath(path);
  return expandAgainst(std::string(base), path);
}

} // namespace kuv
