// Shared text routines: integer and float texts, splitting and tokens, trimming, Roman numerals,
// paths.
#pragma once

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
// An integer text of a width (32 or 64 bits): any number of leading blanks,
// an optional "+" or "-", then decimal digits, or hexadecimal digits after
// "$", "x", "X", "0x" or "0X"; at least one digit and nothing after the
// digits. A decimal value must fit the signed range of the width; a
// hexadecimal one may use every bit ("$FFFFFFFF" is -1 at 32 bits, "-$1" is
// -1, "-$FFFFFFFF" is 1).
//
// The leading value of any text is its value when it is an integer text;
// otherwise the value of the digits read before the first offending
// character (a digit that would leave the width offends), with the sign
// applied, or 0 when there were none.

// True and the value for an integer text; false for anything else, `out`
// then left unchanged.
bool TryStrToInt64Text(std::string_view text, int64_t& out);
bool TryStrToInt32Text(std::string_view text, int32_t& out);

// The leading value at 64 and at 32 bits; never fails.
int64_t LeadingInt64Value(std::string_view text);
int32_t LeadingInt32Value(std::string_view text);

// A float text with the decimal separator `separator`: optional blanks, an
// optional sign, digits with at most one separator (at least one digit),
// optionally "E" or "e" with an optional sign and digits, optional blanks,
// nothing else; no thousand separators. True and the value (a result too
// small for a double gives 0); false for anything else, `out` unchanged, and
// *outOfRange (when given) tells whether the text failed only for a value
// beyond the range of a double.
bool TryStrToFloatText(std::string_view text, char separator, double& out,
                       bool* outOfRange = nullptr);

// True when the text is a float text in the process number format, or
// becomes one after SwapDecimalSeparator(".", ","), tried on a copy.
bool IsFloatStrAnySep(std::string_view text);

// The number read as IsFloatStrAnySep reads it; 0 when both attempts fail.
double StrToFloatAnySep(std::string_view text);

// Replaces the first character that is `a` or `b` by the other one; nothing
// when neither occurs.
void SwapDecimalSeparator(std::string& text, char a, char b);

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
