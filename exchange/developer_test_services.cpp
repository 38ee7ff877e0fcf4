// What the developer test window tries of the data exchange tools and of the colour palette.
#include "exchange/developer_test_services.h"

#include "exchange/xml_tools.h"
#include "shell/developer_test_form.h"
#include "symbology/color_palette.h"

#include <chrono>
#include <random>

namespace kuv {

namespace {

// Gives the developer test window two XML conversions, each run on a fresh TXMLTool, and a timing
// of colour lookups. InstallDeveloperTestServices puts all three into the object that
// DeveloperTestServices() returns, from where the window can call them.
std::string withXMLTool(std::string (TXMLTool::*convert)(const std::string&),
                        const std::string& text) {
  TXMLTool tool;
  return (tool.*convert)(text);
}

int64_t millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

// Returns the milliseconds for count calls of ColorCodeToColor, then for as many of
// TColorPalette::GetColor. The fixed seed makes each run draw the same indices.
std::pair<int64_t, int64_t> paletteTimes(int32_t count) {
  std::minstd_rand random(1);
  std::uniform_int_distribution<int> index(0, 14);
  // Volatile, so that the compiler cannot drop the loops whose results nobody reads.
  volatile TColor sink = 0;
  auto start = std::chrono::steady_clock::now();
  for (int32_t i = 0; i < count; ++i) sink = ColorCodeToColor(static_cast<int16_t>(index(random)));
  const int64_t byCode = millisecondsSince(start);
  // Filled before the clock is started again, so its 101 entries do not count in the second time.
  TColorPalette local;
  for (int i = 0; i <= 100; ++i) local.AddColorName(static_cast<TColor>(i * 10), "Color");
  start = std::chrono::steady_clock::now();
  for (int32_t i = 0; i < count; ++i) sink = local.GetColor(index(random));
  (void)sink;
  return {byCode, millisecondsSince(start)};
}

} // namespace

void InstallDeveloperTestServices() {
  TDeveloperTestServices& services = DeveloperTestServices();
  services.StrToXML = [](const std::string& text) {
    return withXMLTool(&TXMLTool::StrToXML, text);
  };
  services.XMLToStr = [](const std::string& text) {
    return withXMLTool(&TXMLTool::XMLToStr, text);
  };
  services.PaletteTimes = paletteTimes;
}

} // namespace kuv
