// RegionalSettingsGuard: fixes the process number format for one test.
#pragma once

#include "platform/regional_settings.h"

namespace kuv::test {

// Lives on a test's stack: sets the decimal separator (with a matching
// locale) on creation and puts back the settings it found when destroyed.
class RegionalSettingsGuard {
public:
  explicit RegionalSettingsGuard(char separator) : saved(RegionalSettings()) {
    SetRegionalSettings({separator, separator == ',' ? "cs_CZ" : "en_GB"});
  }
  ~RegionalSettingsGuard() { SetRegionalSettings(saved); }
  RegionalSettingsGuard(const RegionalSettingsGuard&) = delete;
  RegionalSettingsGuard& operator=(const RegionalSettingsGuard&) = delete;

private:
  TRegionalSettings saved;
};

} // namespace kuv::test
