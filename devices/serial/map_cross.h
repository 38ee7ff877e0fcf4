// The cross that follows an external device's position on the map.
#pragma once

#include <cstdint>

namespace kuv {

class TDevice;

// Draws a silver cross in XOR mode at the page pixels, its arms from
// reach before to reach + 1 after the point, and restores the pen; drawn
// twice at one place it is gone. Nothing without a canvas.
void DrawXorCross(TDevice* device, int32_t x, int32_t y, int32_t reach);

} // namespace kuv
