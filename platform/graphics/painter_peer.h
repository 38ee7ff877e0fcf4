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

// A stripe pattern for a textured brush: Width x Height cells, row by row, set where the colour
// is drawn; the others leave the pixel as it was.
struct TPeerPattern {
  int32_t Width = 0, Height = 0;
  std::vector<bool> Cells;
  TColor Color = 0;
};

// Fills areas (their rings of pixel points, even-odd) with a brush textured by a pattern, the
// pattern's top-left cell on each area's anchor pixel, on a white image of its own in the
// toolkit's fastest format.
class TTexturedAreasPeer {
public:
  TTexturedAreasPeer(int32_t width, int32_t height, const TPeerPattern& pattern);
  ~TTexturedAreasPeer();
  TTexturedAreasPeer(const TTexturedAreasPeer&) = delete;
  TTexturedAreasPeer& operator=(const TTexturedAreasPeer&) = delete;

  void Fill(const std::vector<std::vector<std::vector<TPoint>>>& areas,
            const std::vector<TPoint>& anchors);
  // The image's pixels onto a bitmap of the same size.
  void CopyTo(TBitmap& bitmap) const;

private:
  struct TImpl;
  TImpl* FImpl;
};

} // namespace kuv
