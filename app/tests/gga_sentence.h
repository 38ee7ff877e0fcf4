// An NMEA GGA sentence of a GPS fix, as a receiver sends it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace kuv::test {

// The sentence of a fix at the latitude and longitude (degrees north and east), with its
// checksum and line end; the minutes have five decimals.
inline std::string GgaSentence(double latitude, double longitude) {
  const auto degrees = [](double value) { return static_cast<int>(value); };
  char body[160];
  std::snprintf(body, sizeof body,
                "GPGGA,120000.00,%02d%08.5f,N,%03d%08.5f,E,1,08,0.9,300.0,M,45.0,M,,",
                degrees(latitude), (latitude - degrees(latitude)) * 60, degrees(longitude),
                (longitude - degrees(longitude)) * 60);
  uint8_t sum = 0;
  for (const char* c = body; *c; ++c) sum = static_cast<uint8_t>(sum ^ static_cast<uint8_t>(*c));
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return "$" + std::string(body) + tail;
}

} // namespace kuv::test
