// Script library: concatenation, digits, splitting, substrings, case, replacement, code pages
// and digests of texts.
#include "library/string_tools.h"

#include "model/string_utils.h"
#include "model/typed_values.h"
#include "platform/code_pages.h"
#include "platform/hashes.h"
#include "platform/locale_text.h"
#include "platform/utf8.h"
#include "shell/czech_code_pages.h"

#include <unicode/uchar.h>

#include <vector>

namespace kuv {

// --- TCat --------------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCat, TResultTool, "t_PexPro1") {
  using T = TCat;
  // The property has a setter and no getter, and the setter appends: the arguments "a" and "b"
  // leave "ab" in FNextString.
  b.String<nullptr, &T::SetNextString>("NextString").Stored(false);
}

std::string TCat::NumberToPropertyName(int32_t) { return "NextString"; }

// Joins in FResult first and writes back to the element last, so the element is read before it
// changes. FNextString is not cleared, so running twice on an element "a" with NextString "b"
// gives "ab" and then "abb".
void TCat::DoIt() {
  auto* input = As<TStringElement>(GetInput());
  FResult = input ? input->GetAsString() : std::string();
  FResult += FNextString;
  if (input) input->SetAsString(FResult);
}

// --- TStringToInteger --------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TStringToInteger, TResultTool, "t_PexPro1") {
  b.FieldString<&TStringToInteger::FaString>("aString");
}

std::string TStringToInteger::NumberToPropertyName(int32_t) { return "aString"; }

// A string element given as input takes precedence over aString, even when its text is empty.
// Everything before the first digit is skipped, a minus sign included: "ab-12c7" gives "12".
void TStringToInteger::DoIt() {
  auto* input = As<TStringElement>(GetInput());
  const std::string text = input ? input->GetAsString() : FaString;
  size_t pos = 0;
  while (pos < text.size() && (text[pos] < '0' || text[pos] > '9')) ++pos;
  uint64_t value = 0;
  // False from the start when the scan met no digit, which leads to the "0" below.
  bool fits = pos < text.size();
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    value = value * 10 + static_cast<uint64_t>(text[pos] - '0');
    // Testing after each digit stops the loop as soon as the value passes the 32-bit maximum, so
    // the 64-bit accumulator cannot wrap however long the run is. "2147483647" is kept and
    // "2147483648" gives "0".
    if (value > 2147483647u) fits = false;
    if (!fits) break;
  }
  // Printing the number instead of copying the digits drops leading zeros: "007" gives "7".
  FResult = fits ? std::to_string(value) : "0";
}

// --- TStringToDelimiter ------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TStringToDelimiter, TResultTool, "t_PexPro1") {
  using T = TStringToDelimiter;
  b.FieldString<&T::FaString>("aString");
  b.FieldString<&T::FaDelimiter>("aDelimiter");
  b.FieldInteger<&T::FaStart>("aStart");
}

std::string TStringToDelimiter::NumberToPropertyName(int32_t number) {
  static const char* const names[] = {"aString", "aDelimiter", "aStart"};
  return number >= 0 && number < 3 ? names[number] : std::string();
}

void TStringToDelimiter::DoIt() {
  char32_t delimiter = U'=';
  if (!FaDelimiter.empty()) {
    size_t pos = 0;
    // Decodes one whole code point, so a delimiter outside ASCII works too. Later characters of
    // aDelimiter are ignored.
    delimiter = Utf8Next(FaDelimiter, pos);
  }
  std::string left, right;
  SplitAtChar(FaString, delimiter, left, right);
  FResult = FaStart == 0 ? left : FaStart == 1 ? right : std::string();
}

// --- TStringCopy -------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TStringCopy, TResultTool, "t_PexPro1") {
  using T = TStringCopy;
  b.FieldString<&T::FaString>("aString");
  b.FieldInteger<&T::FaStart>("aStart");
  b.FieldInteger<&T::FaCount>("aCount");
}

std::string TStringCopy::NumberToPropertyName(int32_t number) {
  static const char* const names[] = {"aString", "aStart", "aCount"};
  return number >= 0 && number < 3 ? names[number] : std::string();
}

// Positions count characters while substr needs bytes, so both ends are converted to byte offsets.
// For "Nový" with aStart 3 and aCount 5, start is 2, count is cut to 2, and bytes 2 to 5 give
// "vý".
void TStringCopy::DoIt() {
  FResult.clear();
  // Must come before the casts to size_t, where a negative number would turn into a huge one.
  if (FaStart <= 0 || FaCount <= 0) return;
  const size_t length = Utf8Length(FaString);
  const auto start = static_cast<size_t>(FaStart) - 1;
  if (start >= length) return;
  const size_t from = Utf8ByteOffset(FaString, start);
  // Limits the count to what is left of the text, so that start + count stays within it. The check
  // above guarantees that length - start is at least 1.
  const size_t count = std::min(static_cast<size_t>(FaCount), length - start);
  const size_t to = Utf8ByteOffset(FaString, start + count);
  FResult = FaString.substr(from, to - from);
}

// --- TUpperCase --------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TUpperCase, TResultTool, "t_PexPro1") {
  b.FieldString<&TUpperCase::FText>("Text");
}

std::string TUpperCase::NumberToPropertyName(int32_t) { return "Text"; }

void TUpperCase::DoIt() {
  if (!FText.empty()) FResult = LocaleUpperCase(FText);
}

// --- TStringReplace, TStringTranslate ----------------------------------------------------------

std::string ReplaceIgnoringCase(const std::string& text, const std::string& pattern,
                                const std::string& replacement) {
  // Without this return an empty pattern would match everywhere without advancing pos, and the
  // loop below would not end.
  if (pattern.empty()) return text;
  // Code points of the pattern, upper-cased; the text is compared point by
  // point from each start.
  std::vector<char32_t> wanted;
  for (size_t pos = 0; pos < pattern.size();)
    wanted.push_back(
        static_cast<char32_t>(u_toupper(static_cast<UChar32>(Utf8Next(pattern, pos)))));
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t probe = pos;
    size_t matched = 0;
    // Running out of text leaves matched short of the full size, so a pattern cut off by the end
    // of the text is no match.
    while (matched < wanted.size() && probe < text.size()) {
      const auto c = static_cast<char32_t>(u_toupper(static_cast<UChar32>(Utf8Next(text, probe))));
      if (c != wanted[matched]) break;
      ++matched;
    }
    if (matched == wanted.size()) {
      out += replacement;
      // Scanning resumes behind the matched characters, so matches do not overlap: "aaa" with "aa"
      // replaced by "b" gives "ba".
      pos = probe;
    } else {
      // No match starts here, so one whole code point is copied with its original bytes. This
      // keeps the case of unmatched text and keeps pos on a character boundary.
      size_t next = pos;
      Utf8Next(text, next);
      out.append(text, pos, next - pos);
      pos = next;
    }
  }
  return out;
}

KUV_IMPLEMENT_CLASS(TStringReplace, TResultTool, "t_PexPro1") {
  using T = TStringReplace;
  b.FieldString<&T::FaString>("aString");
  b.FieldString<&T::FOldPattern>("OldPattern");
  b.FieldString<&T::FNewPattern>("NewPattern");
}

std::string TStringReplace::NumberToPropertyName(int32_t number) {
  static const char* const names[] = {"aString", "OldPattern", "NewPattern"};
  return number >= 0 && number < 3 ? names[number] : std::string();
}

void TStringReplace::DoIt() { FResult = ReplaceIgnoringCase(FaString, FOldPattern, FNewPattern); }

KUV_IMPLEMENT_CLASS(TStringTranslate, TStringReplace, "t_PexPro1") {
  using T = TStringTranslate;
  b.Object<TStringListElement, &T::GetTranslateTable, &T::SetTranslateTable>("TranslateTable");
}

// Replaces the inherited order: the second argument is the table here, and the inherited pattern
// properties have no position.
std::string TStringTranslate::NumberToPropertyName(int32_t number) {
  if (number == 0) return "aString";
  return number == 1 ? "TranslateTable" : std::string();
}

// Keeps the found or new list in FTranslateTable, so later calls return the same one until it is
// replaced or forgotten.
TStringListElement* TStringTranslate::GetTranslateTable() {
  if (!FTranslateTable) {
    if (auto* found = FindElement<TStringListElement>()) {
      FTranslateTable = found;
    } else {
      FTranslateTable = new TStringListElement;
      AddElement(FTranslateTable);
    }
  }
  return FTranslateTable;
}

void TStringTranslate::SetTranslateTable(TStringListElement* value) {
  // Assigning the table already held must do nothing, because the next line would free it and the
  // field would then keep a dead pointer.
  if (value == FTranslateTable) return;
  if (FTranslateTable) FreeElement(FTranslateTable);
  FTranslateTable = value;
  // A list that is already a child of this tool is not added a second time.
  if (value && !value->IsMyOwner(this)) AddElement(value);
}

// Clears the field when the child concerned is the table, so that neither the getter nor DoIt goes
// on using a list the tool has lost.
void TStringTranslate::ForgetChild(TElement* child) {
  TStringReplace::ForgetChild(child);
  if (child && child == FTranslateTable) FTranslateTable = nullptr;
}

void TStringTranslate::DoIt() {
  std::string text = FaString;
  if (TStringListElement* table = FTranslateTable) {
    // Each entry works on the result of the entries before it, so their order matters: with a=b
    // followed by b=c, the text "a" ends as "c".
    for (int i = 0; i < table->Count(); ++i)
      text = ReplaceIgnoringCase(text, table->GetNameAtIndex(i), table->GetString(i));
  }
  FResult = text;
}

// --- TConvertCodePage --------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TConvertCodePage, TResultTool, "t_PexPro1") {
  using T = TConvertCodePage;
  b.FieldString<&T::FText>("Text");
  b.String<&T::GetCP1, &T::SetCP1>("CP1");
  b.String<&T::GetCP2, &T::SetCP2>("CP2");
}

namespace {

// Maps single code points without locale rules. The setters below use it so that names differing
// only in case compare equal in DoIt and fit the lower-case prefixes of codePageCode.
std::string lowerCase(const std::string& text) {
  std::string out;
  for (size_t pos = 0; pos < text.size();)
    Utf8Append(out, static_cast<char32_t>(u_tolower(static_cast<UChar32>(Utf8Next(text, pos)))));
  return out;
}

} // namespace

void TConvertCodePage::SetCP1(const std::string& value) { FCP1 = lowerCase(value); }
void TConvertCodePage::SetCP2(const std::string& value) { FCP2 = lowerCase(value); }

std::string TConvertCodePage::NumberToPropertyName(int32_t number) {
  static const char* const names[] = {"Text", "CP1", "CP2"};
  return number >= 0 && number < 3 ? names[number] : std::string();
}

namespace {

// The code of a code-page name: 0 plain ASCII, 1 Windows-1250, 2 CP852,
// 3 Kamenický, 4 ISO 8859-2, 5 UTF-8; -1 unknown.
int codePageCode(const std::string& name) {
  // The first three bytes decide, so "windows-1250" and "1250" both give 1.
  const std::string head = name.substr(0, 3);
  if (head == "ans" || head == "ibm") return 0;
  if (head == "win" || head == "125") return 1;
  if (head == "lat" || head == "852") return 2;
  if (head == "kam") return 3;
  if (head == "885") return 4;
  if (head == "utf") return 5;
  return -1;
}

// The converters work on bytes while tool texts are UTF-8. These two helpers lead in and out, and
// bytes of any target page come back as the characters Windows-1250 gives them.
std::string ansi(const std::string& text) { return EncodeAnsiText(text); }
std::string fromAnsi(const std::string& bytes) {
  return CodePageToUtf8(bytes, TCodePage::cpWindows);
}
// The ANSI bytes of the text taken as UTF-8 (malformed bytes become U+FFFD).
std::string decodedUtf8(const std::string& text) {
  // The characters of the text stand for UTF-8 bytes here: "Ă©" encodes to C3 A9, which decodes to
  // "é".
  const std::string bytes = ansi(text);
  std::string out;
  for (size_t pos = 0; pos < bytes.size();) Utf8Append(out, Utf8Next(bytes, pos));
  return out;
}

} // namespace

void TConvertCodePage::DoIt() {
  // Set first, so each early return and each pair without a case leaves the text unchanged.
  FResult = FText;
  if (FCP1 == FCP2 || Utf8Length(FCP1) < 3 || Utf8Length(FCP2) < 3) return;
  const int from = codePageCode(FCP1), to = codePageCode(FCP2);
  if (from < 0 || to < 0) return;
  const std::string& t = FText;
  // Both codes are single digits, so source and target form a unique two-digit key: CP852 (2) to
  // ISO 8859-2 (4) is 24. Sources 0, 3 and 4 and target 3 have no case.
  switch (from * 10 + to) {
  case 10:
    FResult = fromAnsi(Win1250ToPlainAscii(ansi(t)));
    break;
  case 12:
    FResult = fromAnsi(Win1250ToCP852(ansi(t)));
    break;
  case 14:
    FResult = fromAnsi(Win1250ToIso88592(ansi(t)));
    break;
  case 15:
    FResult = Utf8EncodeAsAnsi(t);
    break;
  // Sources in CP852 go through Windows-1250 first, the form the second converter expects.
  case 20:
    FResult = fromAnsi(Win1250ToPlainAscii(CP852ToWin1250(ansi(t))));
    break;
  case 21:
    FResult = fromAnsi(CP852ToWin1250(ansi(t)));
    break;
  case 24:
    FResult = fromAnsi(Win1250ToIso88592(CP852ToWin1250(ansi(t))));
    break;
  case 25:
    FResult = Utf8EncodeAsAnsi(fromAnsi(CP852ToWin1250(ansi(t))));
    break;
  case 50:
    FResult = fromAnsi(Win1250ToPlainAscii(ansi(decodedUtf8(t))));
    break;
  // The decoded text is the result as it is. The other cases with a UTF-8 source encode it to ANSI
  // bytes again for their converter.
  case 51:
    FResult = decodedUtf8(t);
    break;
  case 52:
    FResult = fromAnsi(Win1250ToCP852(ansi(decodedUtf8(t))));
    break;
  case 54:
    FResult = fromAnsi(Win1250ToIso88592(ansi(decodedUtf8(t))));
    break;
  default:
    break;
  }
}

// --- THashString -------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(THashString, TResultTool, "t_PexPro1") {
  using T = THashString;
  b.FieldString<&T::FaString>("aString");
  b.String<&T::GetHashType, &T::SetHashType>("HashType");
}

// Upper case lets "md5" or "sha1" match the comparisons in DoIt.
void THashString::SetHashType(const std::string& value) { FHashType = LocaleUpperCase(value); }

std::string THashString::NumberToPropertyName(int32_t number) {
  if (number == 0) return "aString";
  return number > 0 ? "HashType" : std::string();
}

// Hashing ANSI bytes makes the digest differ from one over UTF-8: "é" enters as the single byte
// E9, not as C3 A9.
void THashString::DoIt() {
  FResult = "0";
  if (FHashType == "MD5")
    FResult = Md5Hex(ansi(FaString));
  else if (FHashType == "SHA1" || FHashType.empty())
    FResult = Sha1Hex(ansi(FaString));
}

} // namespace kuv
