// A plain QPainter loop over a bitmap: the peer that benchmarks set beside the program's own
// drawing, so that no toolkit type leaves the platform layer.
#pragma once

#include "platform/graphic_objects.h"
#include "platform/pixel_types.h"

#include <cstdint>
#include <vector>

namespace kuv {

class TBitmap;

// Draws every polyline (pixel points) on the bitmap with a 1-pixel pen of
// that colour whose dash pattern is the given pixel lengths (on, off, ...).
void PeerDashedPolylines(TBitmap& bitmap, const std::vector<std::vector<TPoint>>& lines,
                         const std::vector<double>& pattern, TColor color);

} // namespace kuv
