// Fuzz target of the tablet's report cutter and decoder: the first line of
// the input is the report format (a template or a binary layout, as line 7
// of a configuration file), the rest arbitrary clusters, cut at each byte
// 0xFE. No report is read past its end, whatever the layout names, and no
// more of a text line is kept than a report's length.
#include "devices/serial/tablet_config.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuv;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  size_t end = bytes.find('\n');
  std::string format = bytes.substr(0, end);
  std::string rest = end == std::string::npos ? "" : bytes.substr(end + 1);
  TTabletConfig config;
  std::string error;
  std::vector<std::string> lines = {"'COM1'", "9600", "'N'", "8", "1", "''", format, "''"};
  if (!ParseTabletConfig(lines, config, error)) return 0;
  TTabletDecoder decoder;
  decoder.Config = config;
  decoder.MoveTolerance = 0;
  int actions = 0;
  decoder.OnAction = [&](double, double, int32_t, bool) { ++actions; };
  size_t start = 0;
  for (;;) {
    size_t cut = rest.find('\xfe', start);
    decoder.Feed(rest.substr(start, cut == std::string::npos ? std::string::npos : cut - start));
    if (decoder.FTextWord.size() > static_cast<size_t>(std::max(config.DelkaVystupnihoRetezce, 0)))
      __builtin_trap();
    if (cut == std::string::npos) break;
    start = cut + 1;
  }
  return 0;
}
