// Fuzz target of the ini file reader: every section and key of the bytes read
// through both ways of reading, which must agree, and a key written into the
// first section, which must read back.
#include "fuzz/fuzz_support.h"
#include "platform/ini_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuv;
  TIniFile ini(fuzz::InputFile("input.ini", data, size));
  const auto sections = ini.ReadSections();
  for (const std::string& section : sections) {
    const TIniSection once(ini, section);
    for (const std::string& key : ini.ReadSection(section)) {
      if (once.ReadString(key, "\x01") != ini.ReadString(section, key, "\x01")) std::abort();
      if (once.ReadInteger(key, -7) != ini.ReadInteger(section, key, -7)) std::abort();
      (void)ini.ReadFloat(section, key, 0);
      (void)ini.ReadBool(section, key, false);
    }
    (void)ini.ReadSectionValues(section);
  }
  if (!sections.empty()) {
    try {
      ini.WriteString(sections.front(), "FuzzKey", "written");
    } catch (...) {
      return 0; // a file that cannot be written is reported, not half written
    }
    if (ini.ReadString(sections.front(), "FuzzKey", "") != "written") std::abort();
  }
  return 0;
}
