// The bitmap device the drawing benchmarks draw on: a square bitmap whose model units are its
// pixels (model (x, y) on pixel (x, side - y)), a black 1-pixel pen and a lime brush.
#pragma once

#include "drawing/bitmap_devices.h"
#include "platform/graphics/bitmap.h"

namespace kuv::bench {

struct DeviceOnBitmap {
  TBitmap bitmap;
  TBitmapDevice device;
  explicit DeviceOnBitmap(int side) : bitmap(side, side) {
    device.SetBitmap(&bitmap);
    device.GetProjection()->ChangeProjection({side / 2.0, side / 2.0}, device.GetPage()->GetHRes(),
                                             device.GetPage());
    *device.GetPen() = TPen{clBlack, psSolid, 1, pmCopy};
    *device.GetBrush() = TBrush{clLime, bsSolid};
  }
};

} // namespace kuv::bench
