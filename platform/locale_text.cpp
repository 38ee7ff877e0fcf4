// Text comparison and upper-casing: by the regional locale (ICU) and by ASCII rules.
#include "platform/locale_text.h"

#include <algorithm>
#include <memory>

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/coll.h>
#include <unicode/locid.h>

#include "platform/regional_settings.h"
#include "platform/utf8.h"

namespace kuv {

// Upper-cases and compares texts either byte by byte, by ASCII rules, or through ICU by the locale
// of RegionalSettings(). Equality compares upper-cased texts, while ordering asks a collator that
// each thread caches. The ASCII functions serve as the short way for pure ASCII input in
// upper-casing and equality, and as the way out when ordering gets no collator or an ICU error.
static char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

std::string AsciiUpperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = asciiUpper(c);
  return out;
}

bool AsciiSameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (asciiUpper(a[i]) != asciiUpper(b[i])) return false;
  return true;
}

int AsciiCompareText(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Unsigned, so that bytes from 0x80 up sort after the ASCII ones even where char is signed.
    auto x = static_cast<unsigned char>(asciiUpper(a[i]));
    auto y = static_cast<unsigned char>(asciiUpper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // With an equal common part the shorter text comes first: "ab" against "ABC" gives -1.
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

std::string LocaleUpperCase(std::string_view utf8) {
  if (IsAscii(utf8)) return AsciiUpperCase(utf8);
  std::string out;
  out.reserve(utf8.size());
  icu::StringByteSink<std::string> sink(&out);
  UErrorCode status = U_ZERO_ERROR;
  icu::CaseMap::utf8ToUpper(RegionalSettings().Locale.c_str(), 0,
                            icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())), sink,
                            nullptr, status);
  // ICU fails only on texts past 2 GB or without memory; keep the text then.
  if (U_FAILURE(status)) return std::string(utf8);
  return out;
}

bool LocaleSameText(std::string_view a, std::string_view b) {
  if (a == b) return true;
  // Both sides must be ASCII for this short way: an ASCII text can equal one that is not, as
  // "STRASSE" does "straße" once ß has become SS.
  if (IsAscii(a) && IsAscii(b)) return AsciiSameText(a, b);
  return LocaleUpperCase(a) == LocaleUpperCase(b);
}

namespace {

// One thread's collator and the locale it was made for. A locale that ICU
// cannot open leaves collator empty; comparisons then fall back to ASCII rules.
struct TThreadCollator {
  std::string locale;
  bool made = false;
  std::unique_ptr<icu::Collator> collator;
};

icu::Collator* threadCollator() {
  thread_local TThreadCollator cache;
  const std::string& locale = RegionalSettings().Locale;
  // The made flag also covers a failed open: the empty collator is kept and ICU is not asked again
  // until the locale name changes. The pointer returned stays owned by the cache and is valid
  // until that remake.
  if (!cache.made || cache.locale != locale) {
    UErrorCode status = U_ZERO_ERROR;
    cache.collator.reset(icu::Collator::createInstance(icu::Locale(locale.c_str()), status));
    if (U_FAILURE(status)) cache.collator.reset();
    // Secondary strength compares letters and accents and leaves out the tertiary level, where
    // case differs.
    if (cache.collator) cache.collator->setStrength(icu::Collator::SECONDARY);
    cache.locale = locale;
    cache.made = true;
  }
  return cache.collator.get();
}

} // namespace

int LocaleCompareText(std::string_view a, std::string_view b) {
  icu::Collator* collator = threadCollator();
  if (!collator) return AsciiCompareText(a, b);
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult r =
      collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                            icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
  if (U_FAILURE(status)) return AsciiCompareText(a, b);
  return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

} // namespace kuv
