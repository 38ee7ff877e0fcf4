// The pixels behind a graphic: a Qt image with its resolution (private to platform/graphics).
#pragma once

#include "platform/graphics/bitmap.h"

#include <QImage>

#include <cstdint>

namespace kuv {

// Bitmaps hold Format_BGR888 (rows of blue, green, red bytes); pictures
// keep Format_ARGB32 when they have an alpha channel, else Format_BGR888.
struct TImageData {
  QImage Image;
  int32_t DpiX = 96;
  int32_t DpiY = 96;
};

// The pixels of any graphic, for the canvas and the writers.
struct TGraphicAccess {
  static TImageData& Data(const TGraphic& graphic) { return *graphic.data_; }
};

} // namespace kuv
