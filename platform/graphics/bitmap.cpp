// Bitmaps, pictures read by extension, and the JPEG, PNG and BMP writers over QtGui.
#include "platform/graphics/bitmap.h"

#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_app.h"
#include "platform/graphics/image_data.h"

#include <QImageReader>
#include <QImageWriter>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

namespace kuv {

namespace {

// Zero stands for no cap. Each user reads it once into a local, so the zero test and the
// comparison see the same number even if another thread changes it in between.
std::atomic<uint64_t> sizeCap{0};

// The largest bitmap the platform makes at all, as a 32-bit system would.
constexpr uint64_t kLargestBitmap = 0x7FFFFFFF;

QString toQString(const std::string& text) { return QString::fromStdString(text); }

std::string sizeText(int32_t width, int32_t height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

// Counts in 64 bits, with the row rounded up to a multiple of 4: width 5 gives 15, plus 3 is 18,
// masked to 16, so 5 x 2 takes 32 bytes. Two sides of up to 2^31 - 1 still fit. Sides must not be
// negative, since the casts would turn them into huge numbers.
uint64_t bytesOf(int32_t width, int32_t height) {
  const uint64_t line = (static_cast<uint64_t>(width) * 3 + 3) & ~uint64_t{3};
  return line * static_cast<uint64_t>(height);
}

std::string lowerExtension(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder name: "pics.v2/photo" has no extension, while
  // "pics.v2/Photo.JPG" gives "jpg".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

// Returns an image that is not null or throws, so callers store the result only after success and
// keep their old picture on failure.
QImage readImage(const std::string& path, const char* format) {
  StartGraphics();
  QImageReader reader(toQString(path), format);
  reader.setDecideFormatFromContent(false);
  reader.setAutoTransform(false);
  QImage image = reader.read();
  if (image.isNull())
    throw EGraphicError("Cannot read picture " + path + ": " + reader.errorString().toStdString());
  return image;
}

// The image as 24-bit rows, alpha laid over white.
QImage toBgr(const QImage& image) {
  if (!image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_BGR888);
  QImage flat(image.size(), QImage::Format_BGR888);
  flat.fill(Qt::white);
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    uchar* out = flat.scanLine(y);
    for (int x = 0; x < argb.width(); ++x, out += 3) {
      const int a = qAlpha(in[x]);
      // Adding 127 rounds to the nearest value: black at alpha 128 gives (0 + 32385 + 127) / 255 =
      // 127. Alpha 255 returns s unchanged and alpha 0 returns 255, plain white.
      const auto mix = [a](int s) {
        return static_cast<uchar>((s * a + 255 * (255 - a) + 127) / 255);
      };
      out[0] = mix(qBlue(in[x]));
      out[1] = mix(qGreen(in[x]));
      out[2] = mix(qRed(in[x]));
    }
  }
  return flat;
}

void writeImage(const QImage& image, const std::string& path, const char* format, int quality) {
  StartGraphics();
  QImageWriter writer(toQString(path), format);
  if (quality > 0) writer.setQuality(quality);
  if (!writer.write(image))
    throw EGraphicError("Cannot write picture " + path + ": " + writer.errorString().toStdString());
}

// Low byte first whatever the machine's own byte order, as BMP fields need: 0x1234 goes out as 34
// 12.
void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

} // namespace

// The image data exists from the start, holding a null image, so the sides read 0 and methods need
// no test of data_ itself.
TGraphic::TGraphic() : data_(std::make_unique<TImageData>()) {}
TGraphic::~TGraphic() = default;

int32_t TGraphic::Width() const { return data_->Image.width(); }
int32_t TGraphic::Height() const { return data_->Image.height(); }

TColor TGraphic::Pixel(int32_t x, int32_t y) const {
  const QImage& image = data_->Image;
  if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return -1;
  const QRgb c = image.pixel(x, y);
  return RGB(static_cast<uint8_t>(qRed(c)), static_cast<uint8_t>(qGreen(c)),
             static_cast<uint8_t>(qBlue(c)));
}

// The canvas refers to the image data for as long as the bitmap lives, so resizing and loading
// replace data_->Image and never data_ itself. canvas_ is destroyed before the base class frees
// data_.
TBitmap::TBitmap() : canvas_(new TCanvas(*data_)) {}

TBitmap::TBitmap(int32_t width, int32_t height) : TBitmap() { SetSize(width, height); }

TBitmap::~TBitmap() = default;

// The caller owns the result. Only EGraphicError becomes nullptr; other exceptions pass through. A
// zero side is no failure and gives an empty bitmap.
TBitmap* TBitmap::TryCreate(int32_t width, int32_t height) {
  try {
    return new TBitmap(width, height);
  } catch (const EGraphicError&) {
    return nullptr;
  }
}

void TBitmap::SetSizeCap(uint64_t bytes) { sizeCap.store(bytes, std::memory_order_relaxed); }
uint64_t TBitmap::SizeCap() { return sizeCap.load(std::memory_order_relaxed); }

// Builds the new image completely before replacing the old one, so each throw leaves the bitmap
// untouched.
void TBitmap::SetSize(int32_t width, int32_t height) {
  if (width < 0 || height < 0)
    throw EGraphicError("Bitmap of " + sizeText(width, height) + " pixels cannot be made");
  if (width == Width() && height == Height()) return;
  if (width == 0 || height == 0) {
    data_->Image = QImage();
    return;
  }
  const uint64_t bytes = bytesOf(width, height);
  const uint64_t cap = SizeCap();
  // Tested before any memory is asked for. A size equal to the cap is allowed: 1000 x 1000 takes
  // 3,000,000 bytes, which passes a cap of 3,000,000 and fails one of 2,999,999.
  if (bytes > kLargestBitmap || (cap != 0 && bytes > cap))
    throw EGraphicError("Bitmap of " + sizeText(width, height) + " pixels cannot be made");
  QImage image(width, height, QImage::Format_BGR888);
  if (image.isNull())
    throw EGraphicError("Bitmap of " + sizeText(width, height) + " pixels cannot be made");
  image.fill(Qt::white);
  // What the bitmap held stays at the top-left.
  const QImage& old = data_->Image;
  const int32_t keepW = std::min(width, old.isNull() ? 0 : old.width());
  const int32_t keepH = std::min(height, old.isNull() ? 0 : old.height());
  // Row by row, because the padded row lengths can differ. Both images are 24-bit, as SetSize,
  // Assign and LoadFromFile store no other format. Going from 10 x 10 to 4 x 20 copies 10 rows of
  // 12 bytes and leaves the rest white.
  for (int32_t y = 0; y < keepH; ++y)
    std::memcpy(image.scanLine(y), old.constScanLine(y), static_cast<size_t>(keepW) * 3);
  data_->Image = std::move(image);
}

TCanvas& TBitmap::Canvas() { return *canvas_; }
const TCanvas& TBitmap::Canvas() const { return *canvas_; }

// Fetch the pointer again after a resize, Assign or load, which replace the pixels. On an empty
// bitmap every y is out of range.
uint8_t* TBitmap::ScanLine(int32_t y) {
  if (y < 0 || y >= Height())
    throw EGraphicError("Scan line " + std::to_string(y) + " out of range");
  return data_->Image.scanLine(y);
}

const uint8_t* TBitmap::ScanLine(int32_t y) const {
  if (y < 0 || y >= Height())
    throw EGraphicError("Scan line " + std::to_string(y) + " out of range");
  return data_->Image.constScanLine(y);
}

int32_t TBitmap::BytesPerLine() const {
  return Width() == 0 ? 0 : static_cast<int32_t>(data_->Image.bytesPerLine());
}

void TBitmap::Clear(TColor color) {
  if (data_->Image.isNull()) return;
  const TColor rgb = ColorToRGB(color);
  data_->Image.fill(QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)));
}

void TBitmap::Assign(const TGraphic& graphic) {
  if (&graphic == this) return;
  const QImage& source = TGraphicAccess::Data(graphic).Image;
  const uint64_t cap = SizeCap();
  // Checked before anything changes. An empty source passes and empties this bitmap.
  if (!source.isNull() && cap != 0 && bytesOf(source.width(), source.height()) > cap)
    throw EGraphicError("Bitmap of " + sizeText(source.width(), source.height()) +
                        " pixels cannot be made");
  data_->Image = source.isNull() ? QImage() : toBgr(source);
  data_->DpiX = TGraphicAccess::Data(graphic).DpiX;
  data_->DpiY = TGraphicAccess::Data(graphic).DpiY;
}

void TBitmap::LoadFromFile(const std::string& path) {
  // The size is known once the file is read, so the cap is tested afterwards; the local image
  // keeps the bitmap intact if either step throws.
  const QImage image = readImage(path, "bmp");
  const uint64_t cap = SizeCap();
  if (cap != 0 && bytesOf(image.width(), image.height()) > cap)
    throw EGraphicError("Bitmap of " + sizeText(image.width(), image.height()) +
                        " pixels cannot be made");
  data_->Image = toBgr(image);
}

void TBitmap::SaveToFile(const std::string& path) const { SaveBitmapAsBmp(*this, path); }

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::LoadFromFile(const std::string& path) {
  const std::string ext = lowerExtension(path);
  const char* format = nullptr;
  if (ext == "bmp")
    format = "bmp";
  else if (ext == "jpg" || ext == "jpeg")
    format = "jpeg";
  else if (ext == "gif")
    format = "gif";
  else if (ext == "png")
    format = "png";
  else
    throw EGraphicError("Picture " + path + " is of an unknown kind (." + ext + ")");
  const QImage image = readImage(path, format);
  // Just two formats are stored, 32-bit with straight alpha or 24-bit; HasAlpha and the canvas's
  // texelAt tell them apart by format.
  data_->Image = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32)
                                         : image.convertToFormat(QImage::Format_BGR888);
}

// Goes by the format, so a picture whose pixels are all opaque still counts if it was read with an
// alpha channel. An empty picture gives false.
bool TPicture::HasAlpha() const { return data_->Image.format() == QImage::Format_ARGB32; }

void SaveBitmapAsJpeg(const TBitmap& bitmap, const std::string& path, int32_t quality) {
  if (bitmap.Empty()) throw EGraphicError("Cannot write picture " + path + ": the bitmap is empty");
  // Stays within 1 to 100, so writeImage does set it: 0 becomes 90, 150 becomes 100.
  const int q = quality <= 0 ? 90 : std::min(quality, 100);
  writeImage(TGraphicAccess::Data(bitmap).Image.convertToFormat(QImage::Format_RGB32), path, "jpeg",
             q);
}

void SaveBitmapAsPng(const TBitmap& bitmap, const std::string& path, TColor keyColor) {
  if (bitmap.Empty()) throw EGraphicError("Cannot write picture " + path + ": the bitmap is empty");
  const QImage& image = TGraphicAccess::Data(bitmap).Image;
  if (keyColor == clNone) {
    writeImage(image.convertToFormat(QImage::Format_RGB32), path, "png", -1);
    return;
  }
  // Resolved to a plain colour first, since the pixels below are compared as plain RGB values.
  const TColor key = ColorToRGB(keyColor);
  QImage argb(image.size(), QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    const uchar* in = image.constScanLine(y);
    QRgb* out = reinterpret_cast<QRgb*>(argb.scanLine(y));
    for (int x = 0; x < image.width(); ++x, in += 3) {
      const bool transparent = RGB(in[2], in[1], in[0]) == key;
      out[x] = qRgba(in[2], in[1], in[0], transparent ? 0 : 255);
    }
  }
  writeImage(argb, path, "png", -1);
}

void SaveBitmapAsBmp(const TBitmap& bitmap, const std::string& path) {
  const int32_t width = bitmap.Width(), height = bitmap.Height();
  const uint32_t line = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  const uint32_t imageBytes = line * static_cast<uint32_t>(height);
  std::vector<uint8_t> header;
  header.reserve(54);
  header.push_back('B');
  header.push_back('M');
  // Size of the whole file: a 5 x 2 bitmap has rows of 16 bytes, so 54 + 32 = 86.
  put32(header, 54 + imageBytes);
  put32(header, 0);
  put32(header, 54);
  put32(header, 40);
  put32(header, static_cast<uint32_t>(width));
  put32(header, static_cast<uint32_t>(height)); // positive: bottom-up rows
  put16(header, 1);
  put16(header, 24);
  put32(header, 0); // no compression
  put32(header, imageBytes);
  // BMP stores pixels per metre: 96 dpi is 96 * 1000 / 25.4 = 3779.5, rounded to 3780.
  const auto perMetre = [](int32_t dpi) {
    return static_cast<uint32_t>(std::lround(dpi * 1000.0 / 25.4));
  };
  put32(header, perMetre(bitmap.Canvas().PixelsPerInchX()));
  put32(header, perMetre(bitmap.Canvas().PixelsPerInchY()));
  put32(header, 0);
  put32(header, 0);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw EGraphicError("Cannot write picture " + path);
  out.write(reinterpret_cast<const char*>(header.data()),
            static_cast<std::streamsize>(header.size()));
  // Zeroed once; the copies below overwrite just the pixel bytes, so the padding stays 0.
  std::vector<char> row(line, 0);
  // The last row goes first, to match the positive height in the header.
  for (int32_t y = height - 1; y >= 0; --y) {
    std::memcpy(row.data(), bitmap.ScanLine(y), static_cast<size_t>(width) * 3);
    out.write(row.data(), static_cast<std::streamsize>(line));
  }
  // Closing flushes, so a write that fails at the very end is still seen by the test below. A
  // failure can leave a cut-off file, as opening has already emptied the old one.
  out.close();
  if (!out) throw EGraphicError("Cannot write picture " + path);
}

} // namespace kuv
