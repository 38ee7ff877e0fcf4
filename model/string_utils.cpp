// Shared text routines.
#include "model/string_utils.h"

#include "platform/utf8.h"

#include <cstdlib>
#include <unistd.h>

namespace kuv {

namespace {

// Converts, trims, splits and scans short texts and takes file paths apart. splitAt serves the
// plain splits and scanToken the three token readers, while SplitNameValueQuoted builds on
// ReadQuotedToken. Trimming goes through trimmedView, for which only code 32 and NUL are blank, so
// tabs and line ends stay. The path routines work on the text alone, except that GetProgramDir
// asks the system. The root folder is the one value kept between calls, and ExpandProgramPath
// reads it anew each time.
bool isBlank(char c) { return c == ' ' || c == '\0'; }

// The text with `fill` put in front of it up to `width` characters.
std::string padLeft(std::string text, int width, char fill) {
  // The signed comparison makes a zero or negative width add nothing; a text already wider is
  // returned whole, never cut.
  if (static_cast<int>(text.size()) < width)
    text.insert(0, static_cast<size_t>(width) - text.size(), fill);
  return text;
}

// Trims blanks and NUL characters from both ends.
std::string_view trimmedView(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// The text must not view the storage of left or right, because left is assigned before the right
// part is read.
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
  // A start of n + 1, just behind the last character, also lands here. That is how a text ending
  // in a delimiter yields one last empty token.
  if (start > 0 && static_cast<size_t>(start) > n) {
    // The largest int stays as it is, since adding 1 would overflow.
    next = start < INT32_MAX ? start + 1 : start;
    return {};
  }
  const size_t from = start < 1 ? 0 : static_cast<size_t>(start) - 1;
  bool quoteSeen = false;
  for (size_t i = from, len = 0; i < n;) {
    char32_t c = Utf8DecodeAt(text, i, &len);
    if (delimiters.Contains(c)) {
      delimiter = c;
      // i is 0-based and next 1-based, hence the extra 1: in "ab=c" the "=" is at i = 2 with
      // length 1, so next is 4, the position of "c".
      next = static_cast<int>(i + 1 + len);
      return std::string(text.substr(from, i - from));
    }
    if (!quoteSeen && quotes.Contains(c)) {
      quoteSeen = true;
      // Jumping behind the closing quote hides the delimiters in between. For "'a=b'=c" the quote
      // at 0 closes at 4, the scan resumes at 5, finds the second "=" there and sets next to 7.
      size_t close = text.find(text.substr(i, len), i + len);
      i = close == std::string_view::npos ? n : close + len;
      continue;
    }
    i += len;
  }
  // One more than a delimiter in last place gives: "ab=" ends with next = n + 1 and "ab" with n +
  // 2, so a caller looping while next <= n + 1 still gets the empty token after the final "=".
  next = static_cast<int>(n + 2);
  return std::string(text.substr(from));
}

std::string& rootFolder() {
  // Built on first use, so it is ready even when another static initializer calls SetRootFolder.
  static std::string folder;
  return folder;
}

} // namespace

// ---- Integer and float texts ----

int64_t StrToInt64Val(std::string_view text) { return text.empty() ? 0 : LeadingInt64Value(text); }

int32_t ExtractIntFromStr(std::string_view text) {
  size_t i = text.find_first_of("0123456789");
  if (i == std::string_view::npos) return 0;
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Tested after every digit, so value cannot overflow 64 bits however long the run is.
    // 2147483647 is still accepted; 2147483648 gives 0.
    if (value > INT32_MAX) return 0;
  }
  return static_cast<int32_t>(value);
}

int32_t SumCharCodes(std::string_view text) {
  // Unsigned, because wrapping is defined for it and signed overflow is not.
  uint32_t sum = 0;
  for (char16_t unit : Utf8ToUtf16(text)) sum += unit;
  return static_cast<int32_t>(sum);
}

std::string BoolToTrueFalse(bool value) { return value ? "TRUE" : "FALSE"; }

bool IsTrueText(std::string_view text) {
  return !text.empty() && (text[0] == 'T' || text[0] == 't');
}

std::string IntToStrWidth(int32_t value, int width, bool zeroPad) {
  if (!zeroPad) return padLeft(std::to_string(value), width, ' ');
  // Widened to 64 bits first, since the lowest 32-bit value has no positive counterpart in 32
  // bits.
  std::string digits = padLeft(std::to_string(std::abs(static_cast<int64_t>(value))), width, '0');
  return value < 0 ? "-" + digits : digits;
}

std::string FloatToStrWidth(double value, int width, int decimals) {
  return padLeft(FloatToStrFixed(value, decimals), width, ' ');
}

std::string IntToRoman(int32_t value) {
  struct TEntry {
    const char* numeral;
    int32_t value;
    bool repeated;
  };
  // The values must stay in descending order, as each entry is visited once. Entries not marked
  // repeated are taken at most once, because what remains after them is smaller than their own
  // value. 1994 goes M (994 left), CM (94), XC (4), IV (0), giving "MCMXCIV".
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
  // Decoded to whole characters first, because the loop below walks backwards.
  for (size_t i = 0; i < text.size();) chars += Utf8Next(text, i);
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
  // A lone quote is both front and back, and size() - 2 would wrap around for it.
  if (text.size() == 1) return {};
  return std::string(text.substr(1, text.size() - 2));
}

bool ReplaceChar(std::string& text, char32_t oldChar, char32_t newChar, bool all) {
  if (text.empty() || oldChar == 0 || newChar == oldChar) return false;
  std::string from, to;
  Utf8Append(from, oldChar);
  Utf8Append(to, newChar);
  bool replaced = false;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    // Continues behind the inserted character, whose length in bytes may differ from the old
    // one's.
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
  std::string encoded;
  Utf8Append(encoded, separator);
  return splitAt(text, encoded, left, right);
}

bool SplitNameValueQuoted(std::string_view text, std::string& name, std::string& value,
                          const TCharSet& quotes) {
  char32_t delimiter = 0;
  int next = 0;
  std::string left = ReadQuotedToken(text, TCharSet{U'='}, quotes, 1, delimiter, next);
  // Any other delimiter value is 0: the scan reached the end without an "=" outside the protected
  // section.
  if (delimiter != U'=') {
    name = trimmedView(text);
    value.clear();
    return false;
  }
  name = std::move(left);
  // next - 1 is the 0-based index behind the "=". For "a=" it is 2, equal to the size, which
  // substr accepts and answers with an empty value.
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

namespace {
// Searching bytes is enough here: in UTF-8 these ASCII characters never occur inside a longer
// character.
size_t lastDelimiter(std::string_view fileName) { return fileName.find_last_of("\\/:"); }
} // namespace

std::string ExtractFilePath(std::string_view fileName) {
  size_t at = lastDelimiter(fileName);
  return at == std::string_view::npos ? std::string() : std::string(fileName.substr(0, at + 1));
}

std::string ExtractFileName(std::string_view fileName) {
  size_t at = lastDelimiter(fileName);
  return std::string(at == std::string_view::npos ? fileName : fileName.substr(at + 1));
}

std::string ExtractFileExt(std::string_view fileName) {
  // Separators are searched along with the dot so that a dot in a folder name does not count: in
  // "a.b/c" the last hit is "/", so there is no extension. In ".profile" the dot is at 0 and the
  // whole name is the extension.
  size_t dot = fileName.find_last_of(".\\/:");
  if (dot == std::string_view::npos || fileName[dot] != '.') return {};
  return std::string(fileName.substr(dot));
}

std::string ChangeFileExt(std::string_view fileName, std::string_view extension) {
  size_t dot = fileName.find_last_of(".\\/:");
  if (dot != std::string_view::npos && fileName[dot] == '.') fileName = fileName.substr(0, dot);
  return std::string(fileName) + std::string(extension);
}

std::string IncludePathDelimiter(std::string_view folder) {
  std::string result(folder);
  if (result.empty() || result.back() == '\\' || result.back() == '/') return result;
  result += result.front() == '/' ? '/' : '\\';
  return result;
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
  // readlink reports no truncation, so a completely filled buffer is treated as a failure. It
  // writes no terminating NUL either, hence the resize to n below.
  if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return {};
  buf.resize(static_cast<size_t>(n));
  size_t slash = buf.rfind('/');
  if (slash == std::string::npos) return {};
  return buf.substr(0, slash + 1);
}

std::string GetWindowsDir() { return {}; }

void SetRootFolder(const std::string& folder) { rootFolder() = folder; }

std::string RootFolder() { return rootFolder(); }

// Joins text only, so ".." parts stay as they are. "/srv/app" with "a.txt" gives "/srv/app/a.txt",
// and "C:\data" gives "C:\data\a.txt". An empty base gets no separator, which leaves a relative
// path unchanged.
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
