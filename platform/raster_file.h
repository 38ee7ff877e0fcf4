// Raster files on disk: opening any raster the raster library reads, creating GeoTIFFs, reading
// and writing them row by row, and reading a window of one by nearest pixel.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace kuv {

// The affine georeference of a raster: x = [0] + column × [1] + row × [2],
// y = [3] + column × [4] + row × [5], at the pixel corners.
using TGeoTransform = std::array<double, 6>;

// An open raster file. Pixel rows are exchanged in one of two layouts: a
// 1-bit raster (RasterType 0) as bits, most significant first, 1 white and
// 0 black, padded to whole bytes; any other raster as 3 bytes a pixel (red,
// green, blue; grey and palette values turned into their colours). Failing
// opens and creates raise ENelpa; row calls answer false.
class TRasterFile {
public:
  ~TRasterFile();
  TRasterFile(const TRasterFile&) = delete;
  TRasterFile& operator=(const TRasterFile&) = delete;

  // The raster in the file, for reading or, with update, also for writing.
  // Only a regular file that holds its pixels is opened: a GeoTIFF, PNG,
  // JPEG or BMP (found by its content), with its world file beside it; a
  // description of other files, addresses or services is refused, and so
  // are the raster library's special names. Refused too: a raster whose
  // block (the part read at once) is larger than its file could hold, and a
  // georeference that is not a finite number.
  static std::unique_ptr<TRasterFile> Open(const std::string& path, bool update);
  // A block may take this many bytes, or this many for each byte of its
  // file when that is more (beyond what the strongest compression gives).
  static constexpr int64_t kMinBlockBound = int64_t{64} << 20;
  static constexpr int64_t kBlockPerFileByte = 4096;
  // A new GeoTIFF of that size: 1-bit (oneBit) or 24-bit colour, with a
  // compression code (0 none, 1 PackBits, 2 CCITT Group 3, 3 CCITT Group 4,
  // 4 LZW, 5 CCITT RLE). An existing file of that name is replaced.
  static std::unique_ptr<TRasterFile> Create(const std::string& path, int32_t columns, int32_t rows,
                                             bool oneBit, int16_t compression);

  int32_t Columns() const { return columns_; }
  int32_t Rows() const { return rows_; }
  // 0 1-bit, 1 8-bit grey, 2 8-bit palette, 5 24-bit colour.
  int16_t RasterType() const { return type_; }
  // The compression code of the file (0 for none and for kinds without a code).
  int16_t Compression() const;
  bool Tiled() const;
  // True when the file (or its world file) carries a georeference.
  bool GetGeoTransform(TGeoTransform& transform) const;
  void SetGeoTransform(const TGeoTransform& transform);
  // Bytes of one row in the exchange layout.
  int64_t RowBytes() const {
    return type_ == 0 ? (int64_t{columns_} + 7) / 8 : int64_t{columns_} * 3;
  }

  bool ReadRow(int32_t row, uint8_t* buffer);
  bool WriteRow(int32_t row, const uint8_t* buffer);

  // The window of the raster from the pixel position (x, y) with the extent
  // w × h pixels (fractions allowed, inside the raster) read by nearest pixel
  // into width × height pixels of blue, green, red, lineBytes apart. A 1-bit
  // raster gives black and white.
  bool ReadWindowBGR(double x, double y, double w, double h, int32_t width, int32_t height,
                     uint8_t* pixels, int64_t lineBytes);

  // The source pixels that ReadWindowBGR has read so far (the window's, whatever its target).
  int64_t PixelsRead() const { return pixelsRead_; }

  // Writes what is pending and closes the file; false when any write failed.
  bool Close();

private:
  explicit TRasterFile(void* dataset);
  void readLayout();
  bool oneBitWhiteIsOne() const;

  void* dataset_ = nullptr;
  int32_t columns_ = 0;
  int32_t rows_ = 0;
  int16_t type_ = 5;
  bool whiteIsOne_ = true;
  bool failed_ = false;
  int64_t pixelsRead_ = 0;
  std::array<std::array<uint8_t, 3>, 256> palette_{};
};

} // namespace kuv
