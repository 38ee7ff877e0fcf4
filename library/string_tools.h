// Script library: concatenation, digits, splitting, substrings, case, replacement, code pages
// and digests of texts.
#pragma once

#include "model/tools.h"

#include <cstdint>
#include <string>

namespace kuv {

class TStringListElement;

// Result: the text of a string value element given as input (else empty)
// followed by NextString, which every positional argument appends to; the
// string element then holds the result.
class TCat : public TResultTool {
  KUV_CLASS(TCat)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  void SetNextString(const std::string& value) { FNextString += value; }
  std::string FNextString;
};

// The first run of decimal digits of aString (or of a string element given
// as input) as a 32-bit integer; "0" without digits or beyond 32 bits.
class TStringToInteger : public TResultTool {
  KUV_CLASS(TStringToInteger)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  std::string FaString;
};

// The trimmed part of aString before (aStart 0) or after (aStart 1) the first
// aDelimiter character ("=" when empty); empty for other aStart values.
class TStringToDelimiter : public TResultTool {
  KUV_CLASS(TStringToDelimiter)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  std::string FaString, FaDelimiter;
  int32_t FaStart = 0;
};

// At most aCount characters of aString from character aStart (from 1).
class TStringCopy : public TResultTool {
  KUV_CLASS(TStringCopy)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  std::string FaString;
  int32_t FaStart = 0, FaCount = 0;
};

// Text in upper case by the locale's rules; an empty Text leaves Result.
class TUpperCase : public TResultTool {
  KUV_CLASS(TUpperCase)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  std::string FText;
};

// aString with every OldPattern, found without regard to case, replaced by
// NewPattern (replacements are not scanned again).
class TStringReplace : public TResultTool {
  KUV_CLASS(TStringReplace)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  std::string FaString, FOldPattern, FNewPattern;
};

// aString with each name of TranslateTable (in order, case ignored)
// replaced by its value. The table is a child of the tool: reading it
// without one adopts the first string list child or makes an empty one;
// writing frees the one held before.
class TStringTranslate : public TStringReplace {
  KUV_CLASS(TStringTranslate)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  TStringListElement* GetTranslateTable();
  void SetTranslateTable(TStringListElement* value);

protected:
  void ForgetChild(TElement* child) override;

private:
  TStringListElement* FTranslateTable = nullptr;
};

// Text converted between the Czech code pages named by CP1 and CP2 (see
// the converters of shell/czech_code_pages.h); unknown or equal names, or
// names shorter than three characters, leave it unchanged.
class TConvertCodePage : public TResultTool {
  KUV_CLASS(TConvertCodePage)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  const std::string& GetCP1() const { return FCP1; }
  const std::string& GetCP2() const { return FCP2; }
  // Both stored in lower case.
  void SetCP1(const std::string& value);
  void SetCP2(const std::string& value);
  std::string FText, FCP1, FCP2;
};

// The MD5 ("MD5") or SHA-1 ("SHA1" or empty) digest of aString's
// Windows-1250 bytes in lower-case hex; "0" for any other HashType.
class THashString : public TResultTool {
  KUV_CLASS(THashString)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  const std::string& GetHashType() const { return FHashType; }
  // Stored in upper case.
  void SetHashType(const std::string& value);
  std::string FaString, FHashType;
};

// Every occurrence of pattern in text, compared by simple upper-case
// mapping, replaced by replacement; the text itself for an empty pattern.
std::string ReplaceIgnoringCase(const std::string& text, const std::string& pattern,
                                const std::string& replacement);

} // namespace kuv
