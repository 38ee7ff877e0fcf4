// The user's regional settings: decimal separator and collation locale.
#pragma once

#include <string>

namespace kuv {

// One process-wide object, read from the environment at start and fixed
// explicitly by tests. Czech settings are the default.
struct TRegionalSettings {
  char DecimalSeparator = ',';
  std::string Locale = "cs_CZ"; // ICU locale name used for upper-casing and collation
};

// The settings in force. Until LoadRegionalSettingsFromEnvironment or
// SetRegionalSettings is called they are the Czech defaults.
const TRegionalSettings& RegionalSettings();

// Replaces the settings (tests fix them this way).
void SetRegionalSettings(const TRegionalSettings& settings);

// Reads KUV_LOCALE, then LC_ALL, LC_NUMERIC and LANG ("en_GB.UTF-8" and the like).
// A Czech, Slovak or unset/"C"/"POSIX" locale gives the Czech settings; any
// other language gives its own name with "." as decimal separator except for
// the languages that write ",".
void LoadRegionalSettingsFromEnvironment();

} // namespace kuv
