// Shared text routines: character sets, number conversions, splitting and tokens, trimming, Roman
// numerals, paths.
#pragma once

#include "platform/number_text.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kuv {

// Texts are UTF-8. Positions that these routines take and give are 1-based
// BYTE positions in the UTF-8 text; a position past a character is the
// position of its first byte plus its length in bytes.

// A set of characters with the codes 0 to 255. A character is matched by its
// code point, so a UTF-8 continuation byte never matches and a code point
// above 255 is never a member (codes above 255 given to Add are ignored).
class TCharSet {
public:
  constexpr TCharSet() = default;
  constexpr TCharSet(std::initializer_list<char32_t> chars) {
    for (char32_t c : chars) Add(c);
  }
  // The codes from `first` to `last`, both included.
  static constexpr TCharSet Range(char32_t first, char32_t last) {
    TCharSet s;
    s.AddRange(first, last);
    return s;
  }
  constexpr TCharSet& Add(char32_t c) {
    if (c < 256) bits[c / 64] |= uint64_t{1} << (c % 64);
    return *this;
  }
  constexpr TCharSet& AddRange(char32_t first, char32_t last) {
    for (char32_t c = first; c <= last && c < 256; ++c) Add(c);
    return *this;
  }
  constexpr bool Contains(char32_t c) const {
    return c < 256 && (bits[c / 64] >> (c % 64) & 1) != 0;
  }
  friend constexpr TCharSet operator+(TCharSet a, const TCharSet& b) {
    for (int i = 0; i < 4; ++i) a.bits[i] |= b.bits[i];
    return a;
  }

private:
  uint64_t bits[4] = {};
};

// ---- Integer and float texts ----
//
// The integer and float text readers (TryStrToInt64Text, TryStrToFloatText,
// StrToFloatAnySep and their kin) are in platform/number_text.h.

// 0 for an empty text; otherwise the leading value at 64 bits (an element
// reference written as text turned back into a number).
int64_t StrToInt64Val(std::string_view text);

// The run of decimal digits that follows the first digit-free stretch, read
// without sign; 0 when there is no digit or the run does not fit 32 bits
// ("parc. 123/4" gives 123, "-5" gives 5).
int32_t ExtractIntFromStr(std::string_view text);

// The sum of the text's UTF-16 code units, wrapping at 32 bits. A byte that
// is not part of valid UTF-8 counts as U+FFFD.
int32_t SumCharCodes(std::string_view text);

// "TRUE" or "FALSE".
std::string BoolToTrueFalse(bool value);

// True when the first character is "T" or "t".
bool IsTrueText(std::string_view text);

// With `zeroPad`, the digits zero-padded to at least `width` digits behind
// the minus sign (-42, 4 gives "-0042"); without it, the decimal text
// right-aligned with blanks to at least `width` characters.
std::string IntToStrWidth(int32_t value, int width, bool zeroPad);

// Fixed notation with exactly `decimals` decimals and the process decimal
// separator, right-aligned with blanks to at least `width` characters.
std::string FloatToStrWidth(double value, int width, int decimals);

// The Roman numeral of a positive number, by the table M CM D XD CD C XC L
// XL X IX V IV I (so 490 is "XD"); empty for 0 and negative numbers.
std::string IntToRoman(int32_t value);

// The value of a Roman numeral read from its last character to its first
// (a smaller value before a larger one subtracts; "IIX" is 8, "XD" 490).
// ASCII letters of either case; a character that is no Roman digit repeats
// the previous value with the current sign. 0 for an empty text.
int32_t RomanToInt(std::string_view text);

// ---- Editing texts ----

// The text without leading and trailing blanks (code 32) and NUL characters;
// tabs stay.
std::string TrimSpaces(std::string_view text);

// The text with every blank and NUL character removed.
std::string RemoveSpaces(std::string_view text);

// Without the enclosing "'" when the text begins and ends with one (a lone
// "'" counts as both and gives the empty text); otherwise unchanged.
std::string StripQuotes(std::string_view text);

// Replaces the first occurrence of `oldChar`, or with `all` every one, by
// `newChar`; true when anything was replaced. Nothing happens for an empty
// text, an `oldChar` of #0 or a `newChar` equal to `oldChar`.
bool ReplaceChar(std::string& text, char32_t oldChar, char32_t newChar, bool all);

// Puts "T" in front of a non-empty class name whose first character is not
// "T" or "t"; gives the resulting name.
std::string EnsureTPrefix(std::string& className);

// ---- Splitting and tokens ----

// At the first "=": the trimmed parts before and after it, true. Without
// one: name = the trimmed text, value empty, false.
bool SplitNameValue(std::string_view text, std::string& name, std::string& value);

// At the first `separator`: the trimmed parts before and after it (right
// empty when the separator is last), true. Without one: left = the trimmed
// text, right empty, false.
bool SplitAtChar(std::string_view text, char32_t separator, std::string& left, std::string& right);

// As SplitNameValue, but an "=" inside the quoted section that
// ReadQuotedToken protects does not split; the name keeps its quotes.
bool SplitNameValueQuoted(std::string_view text, std::string& name, std::string& value,
                          const TCharSet& quotes);

// The text from `start` up to (without) the first character at or after
// `start` that is in `delimiters`. `delimiter` is that character, or 0 when
// the end was reached; `next` is the position after it (the length + 2 at
// the end). An empty text gives the empty token, 0 and next = start; a start
// beyond the end the empty token, 0 and next = start + 1. A start below 1
// scans from 1.
std::string ReadToken(std::string_view text, const TCharSet& delimiters, int start,
                      char32_t& delimiter, int& next);

// As ReadToken, the token trimmed (TrimSpaces).
std::string ReadTrimmedToken(std::string_view text, const TCharSet& delimiters, int start,
                             char32_t& delimiter, int& next);

// As ReadTrimmedToken, except that when the scan meets a quote character
// before any delimiter, everything up to the next occurrence of that same
// character is taken as it stands, and the scan then goes on to the next
// delimiter (later quotes protect nothing). The token keeps its quotes;
// without a closing quote it runs to the end of the text.
std::string ReadQuotedToken(std::string_view text, const TCharSet& delimiters,
                            const TCharSet& quotes, int start, char32_t& delimiter, int& next);

// ---- Paths ----

// Appends "\" unless the path ends with one and gives the path; an empty
// path stays empty, the result then being "\".
std::string IncludeBackslash(std::string& path);
std::string AppendBackslash(std::string& path);

// Removes one trailing "\" when present and gives the path.
std::string RemoveBackslash(std::string& path);

// The parts of a file name. Both "\" and "/" separate folders, and ":"
// ends a drive ("C:a.txt").

// Everything up to and including the last "\", "/" or ":"; empty when
// there is none.
std::string ExtractFilePath(std::string_view fileName);

// Everything after the last "\", "/" or ":".
std::string ExtractFileName(std::string_view fileName);

// From the last "." of the name part on, the dot included ("a.b.txt" gives
// ".txt", "name." gives "."); empty when the name part has no dot.
std::string ExtractFileExt(std::string_view fileName);

// The file name with its extension (ExtractFileExt) replaced by `extension`,
// which is put there as given (dot included); appended when there is none.
std::string ChangeFileExt(std::string_view fileName, std::string_view extension);

// The folder with a separator at its end: unchanged when it ends with "\"
// or "/"; else "/" is appended to a path of this system (one that begins
// with "/") and "\" to any other. An empty folder stays empty (no folder).
std::string IncludePathDelimiter(std::string_view folder);

// False when the path contains ":" anywhere, begins with two backslashes, or
// (on this platform) begins with "/"; true otherwise, so a path that begins
// with a single "\" counts as relative.
bool IsPathRelative(std::string_view path);

// The folder of the running program (/proc/self/exe), ending with "/";
// empty when it cannot be found.
std::string GetProgramDir();

// Empty: this platform has no Windows directory.
std::string GetWindowsDir();

// The process-wide root folder, empty at start; the shell sets it from the
// RootDirectory option.
void SetRootFolder(const std::string& folder);
std::string RootFolder();

// The root folder (or, while it is empty, GetProgramDir()) as base: an empty
// path gives the base, a relative path the base followed by it, any other
// path is returned unchanged. A base that does not end with "\" or "/" gets
// a separator: "/" when the base begins with "/", "\" otherwise.
std::string ExpandProgramPath(std::string_view path);

// As ExpandProgramPath with `base` as the base; an empty base gives
// ExpandProgramPath(path).
std::string ExpandRelativePath(std::string_view base, std::string_view path);

} // namespace kuv
