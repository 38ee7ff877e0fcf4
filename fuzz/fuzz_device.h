// The device of the fuzz targets that draw: 200 × 200 pixels at 4 pixels a millimetre, scale
// 1:1000; it keeps a pen and draws nothing, so that the renderers still walk all they draw.
#pragma once

#include "drawing/device.h"
#include "drawing/page.h"

namespace kuv::fuzz {

class TFuzzDevice : public TDevice {
public:
  explicit TFuzzDevice(double virtualScale) {
    FPage->SetRect(0, 0, 200, 200);
    FPage->SetResolution(4000, 4000);
    FProjection->ChangeProjection({100, 100}, 1000, FPage);
    FProjection->SetVirtualScale(virtualScale);
  }
  TPen* GetPen() override { return &FPen; }
  void SetPen(const TPen& value) override { FPen = value; }

  TPen FPen;
};

} // namespace kuv::fuzz
