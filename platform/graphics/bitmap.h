// Pictures in memory: 24-bit bitmaps with a canvas and scan lines, pictures loaded by file
// extension, and the JPEG, PNG and BMP writers.
#pragma once

#include "platform/exceptions.h"
#include "platform/graphic_objects.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kuv {

class TCanvas;
struct TImageData;
struct TGraphicAccess;

// A bitmap or picture that cannot be made, read or written (the message
// names the file or the size).
class EGraphicError : public ENelpa {
public:
  using ENelpa::ENelpa;
};

// Anything a canvas can draw: a bitmap or a loaded picture. Owned by
// whoever made it; a canvas drawing it only reads it.
class TGraphic {
public:
  TGraphic(const TGraphic&) = delete;
  TGraphic& operator=(const TGraphic&) = delete;
  virtual ~TGraphic();

  int32_t Width() const;
  int32_t Height() const;
  bool Empty() const { return Width() == 0 || Height() == 0; }

  // The pixel as a plain colour; -1 outside the picture.
  TColor Pixel(int32_t x, int32_t y) const;

protected:
  TGraphic();
  friend struct TGraphicAccess;
  std::unique_ptr<TImageData> data_;
};

// A 24-bit bitmap: Width x Height pixels, each scan line Width x 3 bytes of
// blue, green, red, padded to a multiple of 4 bytes. A new bitmap is white.
// Its canvas lives as long as the bitmap and follows its size.
//
// Making or resizing a bitmap can fail: a size of more than the bitmap cap in
// bytes (settable, for tests that make the failures happen), a size the
// memory cannot hold, or a negative side raises EGraphicError and leaves the
// bitmap as it was.
class TBitmap : public TGraphic {
public:
  TBitmap();
  TBitmap(int32_t width, int32_t height);
  ~TBitmap() override;

  // The bitmap, or nullptr when a bitmap of that size cannot be made.
  static TBitmap* TryCreate(int32_t width, int32_t height);

  // The largest bitmap in bytes (scan lines included) that may be made; 0
  // means no cap but the memory. Process-wide; tests set it and set 0 back.
  static void SetSizeCap(uint64_t bytes);
  static uint64_t SizeCap();

  void SetSize(int32_t width, int32_t height);
  void SetWidth(int32_t width) { SetSize(width, Height()); }
  void SetHeight(int32_t height) { SetSize(Width(), height); }

  TCanvas& Canvas();
  const TCanvas& Canvas() const;

  // Row y (0 at the top): BytesPerLine() bytes, of which the first Width x 3
  // hold blue, green, red. Rows outside the bitmap raise EGraphicError.
  uint8_t* ScanLine(int32_t y);
  const uint8_t* ScanLine(int32_t y) const;
  int32_t BytesPerLine() const;

  // Fills the whole bitmap with a colour.
  void Clear(TColor color);

  // A copy of another graphic's pixels (alpha dropped over white).
  void Assign(const TGraphic& graphic);

  // Reads a BMP file of any depth Qt reads (becomes 24-bit) or writes a
  // 24-bit BMP. Failures raise EGraphicError naming the file.
  void LoadFromFile(const std::string& path);
  void SaveToFile(const std::string& path) const;

private:
  std::unique_ptr<TCanvas> canvas_;
};

// A picture read from a file: BMP, JPEG, GIF or PNG by the file's extension
// (without regard to case; ".jpeg" and ".jpg" are both JPEG). Pictures with
// an alpha channel keep it and blend when drawn.
class TPicture : public TGraphic {
public:
  TPicture();
  ~TPicture() override;

  // Reads the file; an unknown extension or an unreadable file raises
  // EGraphicError naming the file and leaves the picture as it was.
  void LoadFromFile(const std::string& path);
  bool HasAlpha() const;
};

// Writers of a bitmap's pixels. Failures raise EGraphicError naming the file.
// JPEG: quality 1 to 100 (above 100 is 100; 0 or less means 90), 24-bit colour.
void SaveBitmapAsJpeg(const TBitmap& bitmap, const std::string& path, int32_t quality);
// PNG: with a key colour other than clNone, the pixels of that colour get
// alpha 0 and the rest alpha 255; with clNone the PNG has no alpha channel.
void SaveBitmapAsPng(const TBitmap& bitmap, const std::string& path, TColor keyColor = clNone);
// BMP: 24 bits per pixel, bottom-up rows, 96 dpi.
void SaveBitmapAsBmp(const TBitmap& bitmap, const std::string& path);

} // namespace kuv
