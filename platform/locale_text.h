// Text comparison and upper-casing: by the regional locale (ICU) and by ASCII rules.
#pragma once

#include <string>
#include <string_view>

namespace kuv {

// Upper case by the locale of the regional settings (full case mapping: "ß"
// gives "SS"). Pure ASCII input is upper-cased without ICU.
std::string LocaleUpperCase(std::string_view utf8);

// Collation order of the locale of the regional settings without regard to
// case: accents count, case does not (Czech: "c" < "č" < "d", "h" < "ch" < "i").
// Returns <0, 0 or >0. Safe to call from several threads: each thread keeps
// its own collator and makes it anew when the locale changes.
int LocaleCompareText(std::string_view a, std::string_view b);

// True when both texts are equal after LocaleUpperCase.
bool LocaleSameText(std::string_view a, std::string_view b);

// Upper-cases the ASCII letters a-z only; every other byte stays.
std::string AsciiUpperCase(std::string_view s);

// Equal when equal after AsciiUpperCase.
bool AsciiSameText(std::string_view a, std::string_view b);

// Byte order after AsciiUpperCase (bytes unsigned); <0, 0 or >0.
int AsciiCompareText(std::string_view a, std::string_view b);

} // namespace kuv
