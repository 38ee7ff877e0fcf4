// The record objects of shapefiles: the file header, the record header, the box with its counts,
// a point and an index entry, each holding its fields in file order and file byte order.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kuv {

// A little-endian field of the record objects, kept as its bytes.
inline int32_t ShpGetLE32(const unsigned char* p) {
  return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                              uint32_t(p[3]) << 24);
}
inline void ShpPutLE32(unsigned char* p, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline int32_t ShpGetBE32(const unsigned char* p) {
  return static_cast<int32_t>(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 |
                              uint32_t(p[3]));
}
inline void ShpPutBE32(unsigned char* p, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * (3 - i)));
}
inline double ShpGetDouble(const unsigned char* p) {
  double value;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&value, p, sizeof value);
  } else {
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = bits << 8 | p[i];
    std::memcpy(&value, &bits, sizeof value);
  }
  return value;
}
inline void ShpPutDouble(unsigned char* p, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(bits >> (8 * i));
}

// Shape types that the program knows.
enum : int32_t {
  shpNull = 0,
  shpPoint = 1,
  shpPolyLine = 3,
  shpPolygon = 5,
  shpPolyLineZ = 13,
  shpPolygonZ = 15,
  shpPolyLineM = 23,
};

// The 100-byte header of the main and the index file. FileLength reads in
// bytes (twice the stored word count) and is written in words.
struct TShpFileHeader {
  static constexpr size_t Size = 100;
  unsigned char Bytes[Size] = {};

  int32_t GetFileCode() const { return ShpGetBE32(Bytes); }
  void SetFileCode(int32_t v) { ShpPutBE32(Bytes, v); }
  int64_t GetFileLength() const { return int64_t(uint32_t(ShpGetBE32(Bytes + 24))) * 2; }
  void SetFileLength(int32_t words) { ShpPutBE32(Bytes + 24, words); }
  int32_t GetVersion() const { return ShpGetLE32(Bytes + 28); }
  void SetVersion(int32_t v) { ShpPutLE32(Bytes + 28, v); }
  int32_t GetShapeType() const { return ShpGetLE32(Bytes + 32); }
  void SetShapeType(int32_t v) { ShpPutLE32(Bytes + 32, v); }
  double GetXMin() const { return ShpGetDouble(Bytes + 36); }
  double GetYMin() const { return ShpGetDouble(Bytes + 44); }
  double GetXMax() const { return ShpGetDouble(Bytes + 52); }
  double GetYMax() const { return ShpGetDouble(Bytes + 60); }
  void SetXMin(double v) { ShpPutDouble(Bytes + 36, v); }
  void SetYMin(double v) { ShpPutDouble(Bytes + 44, v); }
  void SetXMax(double v) { ShpPutDouble(Bytes + 52, v); }
  void SetYMax(double v) { ShpPutDouble(Bytes + 60, v); }
};

// The record header with the shape type that opens the content. RecLength
// reads in bytes (twice the stored word count) and is written in words.
struct TShpFileRecHeader {
  static constexpr size_t Size = 12;
  unsigned char Bytes[Size] = {};

  int32_t GetRecNo() const { return ShpGetBE32(Bytes); }
  void SetRecNo(int32_t v) { ShpPutBE32(Bytes, v); }
  int64_t GetRecLength() const { return int64_t(ShpGetBE32(Bytes + 4)) * 2; }
  void SetRecLength(int32_t words) { ShpPutBE32(Bytes + 4, words); }
  int32_t GetShapeType() const { return ShpGetLE32(Bytes + 8); }
  void SetShapeType(int32_t v) { ShpPutLE32(Bytes + 8, v); }
};

// The box and counts of a polyline or polygon record; the part starts and
// the points follow it in the file.
struct TShpArcRec {
  static constexpr size_t Size = 40;
  unsigned char Bytes[Size] = {};

  double GetXmin() const { return ShpGetDouble(Bytes); }
  double GetYmin() const { return ShpGetDouble(Bytes + 8); }
  double GetXmax() const { return ShpGetDouble(Bytes + 16); }
  double GetYmax() const { return ShpGetDouble(Bytes + 24); }
  void SetXmin(double v) { ShpPutDouble(Bytes, v); }
  void SetYmin(double v) { ShpPutDouble(Bytes + 8, v); }
  void SetXmax(double v) { ShpPutDouble(Bytes + 16, v); }
  void SetYmax(double v) { ShpPutDouble(Bytes + 24, v); }
  int32_t GetNumParts() const { return ShpGetLE32(Bytes + 32); }
  void SetNumParts(int32_t v) { ShpPutLE32(Bytes + 32, v); }
  int32_t GetNumPoints() const { return ShpGetLE32(Bytes + 36); }
  void SetNumPoints(int32_t v) { ShpPutLE32(Bytes + 36, v); }
};

struct TShpPolygonRec : TShpArcRec {};

struct TShpPointRec {
  static constexpr size_t Size = 16;
  unsigned char Bytes[Size] = {};

  double GetX() const { return ShpGetDouble(Bytes); }
  double GetY() const { return ShpGetDouble(Bytes + 8); }
  void SetX(double v) { ShpPutDouble(Bytes, v); }
  void SetY(double v) { ShpPutDouble(Bytes + 8, v); }
};

// One entry of the index file: both fields in 16-bit words.
struct TShpIndexRec {
  static constexpr size_t Size = 8;
  unsigned char Bytes[Size] = {};

  int32_t GetOffset() const { return ShpGetBE32(Bytes); }
  void SetOffset(int32_t v) { ShpPutBE32(Bytes, v); }
  int32_t GetContentLength() const { return ShpGetBE32(Bytes + 4); }
  void SetContentLength(int32_t v) { ShpPutBE32(Bytes + 4, v); }
};

// The type letter of a shape type: "P" point, "L" line types, "A" polygon
// types, "N" anything else.
inline const char* ShpTypeLetter(int32_t shapeType) {
  switch (shapeType) {
  case shpPoint:
    return "P";
  case shpPolyLine:
  case shpPolyLineZ:
  case shpPolyLineM:
    return "L";
  case shpPolygon:
  case shpPolygonZ:
    return "A";
  default:
    return "N";
  }
}

} // namespace kuv
