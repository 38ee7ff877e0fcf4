// A polygon shapefile of one square written byte by byte, for the tests of the readers that
// take shapefiles from a data folder.
#pragma once

#include "exchange/shape_format.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace kuv::testing {

// One polygon record of the square (x, y)..(x + size, y + size); no index or table beside it.
inline void WriteSquareShapefile(const std::filesystem::path& path, double x, double y,
                                 double size) {
  const double ring[5][2] = {{x, y}, {x, y + size}, {x + size, y + size}, {x + size, y}, {x, y}};
  const int contentBytes = 4 + 32 + 4 + 4 + 4 + 5 * 16;
  std::vector<unsigned char> bytes(100 + 8 + contentBytes, 0);
  unsigned char* h = bytes.data();
  ShpPutBE32(h, 9994);
  ShpPutBE32(h + 24, static_cast<int32_t>(bytes.size() / 2));
  ShpPutLE32(h + 28, 1000);
  ShpPutLE32(h + 32, 5);
  const double box[4] = {x, y, x + size, y + size};
  for (int i = 0; i < 4; ++i) ShpPutDouble(h + 36 + 8 * i, box[i]);
  unsigned char* r = h + 100;
  ShpPutBE32(r, 1);
  ShpPutBE32(r + 4, contentBytes / 2);
  unsigned char* c = r + 8;
  ShpPutLE32(c, 5);
  for (int i = 0; i < 4; ++i) ShpPutDouble(c + 4 + 8 * i, box[i]);
  ShpPutLE32(c + 36, 1);
  ShpPutLE32(c + 40, 5);
  ShpPutLE32(c + 44, 0);
  for (int i = 0; i < 5; ++i) {
    ShpPutDouble(c + 48 + 16 * i, ring[i][0]);
    ShpPutDouble(c + 56 + 16 * i, ring[i][1]);
  }
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

} // namespace kuv::testing
