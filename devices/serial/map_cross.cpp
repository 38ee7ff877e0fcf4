// The cross that follows an external device's position on the map.
#include "devices/serial/map_cross.h"

#include "drawing/device.h"
#include "platform/graphics/canvas.h"

namespace kuv {

void DrawXorCross(TDevice* device, int32_t x, int32_t y, int32_t reach) {
  TCanvas* canvas = device ? device->GetHandle() : nullptr;
  if (!canvas) return;
  TPen saved = canvas->Pen();
  canvas->SetPen(TPen{clSilver, psSolid, 1, pmXor});
  canvas->MoveTo(x - reach, y);
  canvas->LineTo(x + reach + 1, y);
  canvas->MoveTo(x, y - reach);
  canvas->LineTo(x, y + reach + 1);
  canvas->SetPen(saved);
}

} // namespace kuv
