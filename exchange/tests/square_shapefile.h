// Polygon shapefiles written byte by byte: one square for the tests of the readers that take
// shapefiles from a data folder, and records of rings given point by point.
#pragma once

#include "exchange/shape_format.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

namespace kuv::testing {

using TShapeRingXY = std::vector<std::pair<double, double>>;
// The rings of one polygon record, in file order.
using TShapePolygonRecord = std::vector<TShapeRingXY>;

// The square (x, y)..(x + size, y + size), closed, clockwise or counter-clockwise.
inline TShapeRingXY ShapeSquare(double x, double y, double size, bool clockwise = true) {
  TShapeRingXY ring = {{x, y}, {x, y + size}, {x + size, y + size}, {x + size, y}, {x, y}};
  if (!clockwise) std::reverse(ring.begin(), ring.end());
  return ring;
}

struct TShapefileBytes {
  std::vector<unsigned char> Shp, Shx;
};

// The main file and the index of polygon records, numbered from 1.
inline TShapefileBytes PolygonShapefileBytes(const std::vector<TShapePolygonRecord>& records) {
  TShapefileBytes out;
  out.Shp.resize(100, 0);
  out.Shx.resize(100, 0);
  double box[4] = {0, 0, 0, 0};
  bool first = true;
  auto put = [](std::vector<unsigned char>& bytes, size_t size) {
    bytes.resize(bytes.size() + size, 0);
    return bytes.data() + bytes.size() - size;
  };
  for (size_t r = 0; r < records.size(); ++r) {
    const TShapePolygonRecord& rings = records[r];
    double rbox[4] = {0, 0, 0, 0};
    int32_t numPoints = 0;
    for (const TShapeRingXY& ring : rings)
      for (const auto& [x, y] : ring) {
        if (numPoints++ == 0) {
          rbox[0] = rbox[2] = x;
          rbox[1] = rbox[3] = y;
        }
        rbox[0] = std::min(rbox[0], x), rbox[1] = std::min(rbox[1], y);
        rbox[2] = std::max(rbox[2], x), rbox[3] = std::max(rbox[3], y);
      }
    if (first) std::copy_n(rbox, 4, box);
    first = false;
    box[0] = std::min(box[0], rbox[0]), box[1] = std::min(box[1], rbox[1]);
    box[2] = std::max(box[2], rbox[2]), box[3] = std::max(box[3], rbox[3]);
    const int32_t numParts = static_cast<int32_t>(rings.size());
    const int32_t contentBytes = 44 + 4 * numParts + 16 * numPoints;
    unsigned char* entry = put(out.Shx, 8);
    ShpPutBE32(entry, static_cast<int32_t>(out.Shp.size() / 2));
    ShpPutBE32(entry + 4, contentBytes / 2);
    unsigned char* h = put(out.Shp, 8 + static_cast<size_t>(contentBytes));
    ShpPutBE32(h, static_cast<int32_t>(r + 1));
    ShpPutBE32(h + 4, contentBytes / 2);
    unsigned char* c = h + 8;
    ShpPutLE32(c, 5);
    for (int i = 0; i < 4; ++i) ShpPutDouble(c + 4 + 8 * i, rbox[i]);
    ShpPutLE32(c + 36, numParts);
    ShpPutLE32(c + 40, numPoints);
    unsigned char* p = c + 44 + 4 * numParts;
    int32_t start = 0;
    for (int32_t k = 0; k < numParts; ++k) {
      ShpPutLE32(c + 44 + 4 * k, start);
      for (const auto& [x, y] : rings[static_cast<size_t>(k)]) {
        ShpPutDouble(p, x);
        ShpPutDouble(p + 8, y);
        p += 16;
      }
      start += static_cast<int32_t>(rings[static_cast<size_t>(k)].size());
    }
  }
  for (std::vector<unsigned char>* bytes : {&out.Shp, &out.Shx}) {
    unsigned char* head = bytes->data();
    ShpPutBE32(head, 9994);
    ShpPutBE32(head + 24, static_cast<int32_t>(bytes->size() / 2));
    ShpPutLE32(head + 28, 1000);
    ShpPutLE32(head + 32, 5);
    for (int i = 0; i < 4; ++i) ShpPutDouble(head + 36 + 8 * i, box[i]);
  }
  return out;
}

inline void WriteShapeBytes(const std::filesystem::path& path,
                            const std::vector<unsigned char>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// The records as a ".shp" with its ".shx" beside it (no table).
inline void WritePolygonShapefile(const std::filesystem::path& path,
                                  const std::vector<TShapePolygonRecord>& records) {
  const TShapefileBytes bytes = PolygonShapefileBytes(records);
  WriteShapeBytes(path, bytes.Shp);
  std::filesystem::path index = path;
  WriteShapeBytes(index.replace_extension(".shx"), bytes.Shx);
}

// One polygon record of the square (x, y)..(x + size, y + size); no index or table beside it.
inline void WriteSquareShapefile(const std::filesystem::path& path, double x, double y,
                                 double size) {
  WriteShapeBytes(path, PolygonShapefileBytes({{ShapeSquare(x, y, size)}}).Shp);
}

} // namespace kuv::testing
