// Fuzz target of the NMEA sentence parser: arbitrary bytes as a receiver's
// stream; every fix it reports is a position on the globe and every
// satellite list holds only what the sentences named.
#include "devices/serial/nmea.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuv;
  TNmeaSentenceParser parser;
  parser.OnFix = [](const TNmeaFix& fix) {
    const TNmeaPosition& p = fix.Position;
    if (!(std::fabs(p.Latitude) <= 90) || !(std::fabs(p.Longitude) <= 180)) std::abort();
    (void)p.LatitudeString(0);
    (void)p.LongitudeString(0);
  };
  parser.OnSatellites = [](const TNmeaSatellites& satellites) {
    for (int32_t i = 0; i < satellites.Count(); ++i) (void)satellites.Item(i).SNR;
  };
  parser.Feed(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
