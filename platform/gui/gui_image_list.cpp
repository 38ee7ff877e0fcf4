// Image lists over the toolkit's pixmaps.
#include "platform/gui/gui_image_list.h"

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_menus.h"

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

#include <algorithm>
#include <cctype>

namespace kuv {

namespace {

using TPixmaps = std::vector<QPixmap>;
constexpr int32_t kGrey = 0x808080;

// The header keeps FPixmaps as a bare pointer so that it needs no toolkit types; each access casts
// it back to the same vector type the constructor allocated.
TPixmaps& pixmapsOf(void* p) { return *static_cast<TPixmaps*>(p); }

// Looks for the last dot or slash together, so a dot in a folder name does not count:
// "icons.png/open" stops at the slash and answers false, while "a/Open.PNG" answers true.
bool hasPngExtension(const std::string& path) {
  const size_t dot = path.find_last_of("./");
  if (dot == std::string::npos || path[dot] != '.') return false;
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == "png";
}

// The bitmap's pixels as a picture, the transparent colour see-through.
QPixmap pixmapOf(const TBitmap& bitmap, int32_t transparent) {
  if (bitmap.Empty()) return {};
  QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_ARGB32);
  for (int32_t y = 0; y < bitmap.Height(); ++y)
    for (int32_t x = 0; x < bitmap.Width(); ++x) {
      // Red is in the low byte here, so 0x00FF00 gives green 255 and 0x0000FF gives red 255. A
      // pixel equal to the transparent colour gets alpha 0.
      const auto color = static_cast<int32_t>(bitmap.Pixel(x, y));
      image.setPixelColor(x, y,
                          QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF,
                                 color == transparent ? 0 : 255));
    }
  return QPixmap::fromImage(image);
}

} // namespace

TGuiImageList::TGuiImageList(int32_t width, int32_t height)
    : FWidth(std::clamp(width, 1, 256)), FHeight(std::clamp(height, 1, 256)),
      FPixmaps(new TPixmaps) {
  RequireGui();
}

TGuiImageList::~TGuiImageList() { delete &pixmapsOf(FPixmaps); }

// Pictures already in the list keep their size; only those added later take the new one.
void TGuiImageList::SetWidth(int32_t value) { FWidth = std::clamp(value, 1, 256); }
void TGuiImageList::SetHeight(int32_t value) { FHeight = std::clamp(value, 1, 256); }

// Puts one entry at the end of each of the three vectors, which must stay in step because one
// index reads them all. An empty bitmap still takes an index, with a null pixmap.
int32_t TGuiImageList::Add(const TBitmap& bitmap, int32_t transparentColor) {
  auto copy = std::make_unique<TBitmap>(FWidth, FHeight);
  if (bitmap.Width() == FWidth && bitmap.Height() == FHeight)
    copy->Assign(bitmap);
  else if (!bitmap.Empty())
    copy->Canvas().StretchDraw(TRect{0, 0, FWidth, FHeight}, bitmap);
  else
    copy->SetSize(0, 0);
  // The pixmap is made first because the next line moves the copy away.
  pixmapsOf(FPixmaps).push_back(pixmapOf(*copy, transparentColor));
  FImages.push_back(std::move(copy));
  FTransparent.push_back(transparentColor);
  return Count() - 1;
}

int32_t TGuiImageList::AddFromFile(const std::string& path) {
  if (hasPngExtension(path)) {
    // A picture of an icon theme: its own see-through pixels, smoothly
    // scaled to the list's size; the bitmap holds it laid over white.
    QImageReader reader(QString::fromStdString(path), "png");
    // Holds the reader to the PNG format named above; a file it cannot decode gives a null image
    // and goes on to the bitmap path below.
    reader.setDecideFormatFromContent(false);
    QImage image = reader.read();
    if (!image.isNull()) {
      // The aspect ratio is ignored so that the result is exactly FWidth by FHeight, the bounds of
      // the loops below.
      if (image.width() != FWidth || image.height() != FHeight)
        image = image.scaled(FWidth, FHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      image = image.convertToFormat(QImage::Format_ARGB32);
      auto flat = std::make_unique<TBitmap>(FWidth, FHeight);
      for (int32_t y = 0; y < FHeight; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uint8_t* out = flat->ScanLine(y);
        for (int32_t x = 0; x < FWidth; ++x, out += 3) {
          const int a = qAlpha(in[x]);
          // Blends over white, with 127 added to round to the nearest: a blue of 0 at alpha 128
          // gives (0 + 255 * 127 + 127) / 255 = 127.
          out[0] = static_cast<uint8_t>((qBlue(in[x]) * a + 255 * (255 - a) + 127) / 255);
          out[1] = static_cast<uint8_t>((qGreen(in[x]) * a + 255 * (255 - a) + 127) / 255);
          out[2] = static_cast<uint8_t>((qRed(in[x]) * a + 255 * (255 - a) + 127) / 255);
        }
      }
      pixmapsOf(FPixmaps).push_back(QPixmap::fromImage(image));
      FImages.push_back(std::move(flat));
      FTransparent.push_back(kOpaque);
      return Count() - 1;
    }
  }
  TBitmap bitmap;
  int32_t transparent = kGrey;
  try {
    bitmap.LoadFromFile(path);
    if (!bitmap.Empty()) transparent = static_cast<int32_t>(bitmap.Pixel(0, 0));
  } catch (...) {
    bitmap.SetSize(0, 0);
    transparent = kGrey;
  }
  return Add(bitmap, transparent);
}

void TGuiImageList::ShowOn(TGuiAction& action, int32_t index) const {
  auto* native = static_cast<QAction*>(action.NativeAction());
  const auto* pixmap = static_cast<const QPixmap*>(NativeImage(index));
  native->setIcon(pixmap ? QIcon(*pixmap) : QIcon());
}

void TGuiImageList::Clear() {
  FImages.clear();
  FTransparent.clear();
  pixmapsOf(FPixmaps).clear();
}

// The pointer leads into the vector, so a later Add or Clear can leave it dangling; take what is
// needed from it at once.
const void* TGuiImageList::NativeImage(int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  const QPixmap& pixmap = pixmapsOf(FPixmaps)[static_cast<size_t>(index)];
  return pixmap.isNull() ? nullptr : &pixmap;
}

} // namespace kuv
