// The user's regional settings.
#include "platform/regional_settings.h"

#include <cstdlib>
#include <string_view>

namespace kuv {

// Holds one settings object for the process and fills it from the first locale variable that is
// not empty. A load builds a whole new value and assigns it over the old one, so a reference
// handed out earlier stays valid and shows the new values. Nothing here locks, so a replacement
// must not run while another thread reads.
static TRegionalSettings& settings() {
  static TRegionalSettings s;
  return s;
}

const TRegionalSettings& RegionalSettings() { return settings(); }

void SetRegionalSettings(const TRegionalSettings& s) { settings() = s; }

// Languages whose numbers are written with a decimal comma.
static bool writesDecimalComma(std::string_view lang) {
  static constexpr std::string_view comma[] = {"cs", "sk", "de", "fr", "pl", "hu", "it", "es",
                                               "pt", "nl", "ru", "uk", "sl", "hr", "sv", "fi",
                                               "da", "nb", "nn", "ro", "bg", "el", "tr"};
  for (auto c : comma)
    if (lang == c) return true;
  return false;
}

void LoadRegionalSettingsFromEnvironment() {
  const char* value = nullptr;
  for (const char* name : {"KUV_LOCALE", "LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) {
      value = v;
      break;
    }
  }
  TRegionalSettings s; // Czech
  if (value) {
    std::string_view v(value);
    // Cuts off encoding and modifier: "en_GB.UTF-8" becomes "en_GB", and "C.UTF-8" becomes "C",
    // which keeps the defaults.
    v = v.substr(0, v.find_first_of(".@"));
    if (!v.empty() && v != "C" && v != "POSIX") {
      std::string_view lang = v.substr(0, v.find('_'));
      s.Locale = std::string(v);
      s.DecimalSeparator = writesDecimalComma(lang) ? ',' : '.';
    }
  }
  SetRegionalSettings(s);
}

} // namespace kuv
