// The pixel engine under the canvas: stepped lines, even-odd and winding fills, spans with the
// pen modes and hatch patterns, on 24-bit rows of blue, green, red.
#pragma once

#include "platform/graphic_objects.h"

#include <cstdint>
#include <vector>

namespace kuv::raster {

// The pixels drawn on: rows of 3-byte pixels and the clip box inside them.
struct Target {
  uint8_t* Bits = nullptr;
  int64_t Stride = 0;
  int32_t ClipLeft = 0;
  int32_t ClipTop = 0;
  int32_t ClipRight = 0;
  int32_t ClipBottom = 0;
  bool Empty() const { return ClipRight <= ClipLeft || ClipBottom <= ClipTop; }
};

// What a drawn pixel becomes: the colour through the mode, only where the
// hatch pattern (8 rows of 8 bits, bit x of row y set where the pattern
// draws; nullptr: everywhere) has its bit at the pixel plus the origin.
struct Ink {
  uint8_t B = 0;
  uint8_t G = 0;
  uint8_t R = 0;
  TPenMode Mode = pmCopy;
  const uint8_t* Hatch = nullptr;
  int32_t OriginX = 0;
  int32_t OriginY = 0;
};

Ink MakeInk(TColor color, TPenMode mode);

// The 8 x 8 pattern of a hatch style; nullptr for solid and clear.
const uint8_t* HatchPattern(TBrushStyle style);

// Paints the pixels [x0, x1) of row y, which the caller has clipped.
void PaintSpan(const Target& target, const Ink& ink, int32_t y, int32_t x0, int32_t x1);

// Paints [x0, x1) of row y after clipping it to the target.
void PaintClippedSpan(const Target& target, const Ink& ink, int32_t y, int32_t x0, int32_t x1);

// A dash pattern: lengths of on and off runs, alternating, starting on.
struct DashPattern {
  const uint8_t* Runs = nullptr; // nullptr: solid
  int32_t RunCount = 0;
  int32_t Period = 0;
};
DashPattern PenDashes(TPenStyle style);

// Steps a 1-pixel line from (ax, ay) to (bx, by), B left out. phase is the
// position in the dash pattern at A and comes back as the position after
// the line; pixels outside the clip box still advance it.
void StepLine(const Target& target, const Ink& ink, const DashPattern& dashes, int64_t& phase,
              int32_t ax, int32_t ay, int32_t bx, int32_t by);

// Fills polygons scanline by scanline: a pixel is inside when its centre is.
// Vertices are in units of 1 / Scale pixel, pixel (x, y) covering
// [x, x + 1) x [y, y + 1). Its buffers are kept from fill to fill.
class Filler {
public:
  void Reset(int32_t scale);
  // An edge of a ring, in scaled units.
  void AddEdge(int64_t x0, int64_t y0, int64_t x1, int64_t y1);
  // The rings of points (count pairs, whole pixels) as edges (Scale 1).
  void AddRing(const int32_t* points, int32_t count);
  void Fill(const Target& target, const Ink& ink, bool evenOdd);

private:
  struct Edge {
    int32_t Row = 0;    // first row
    int32_t EndRow = 0; // row after the last
    int32_t Dir = 1;    // +1 down, -1 up
    int64_t F = 0;      // first pixel inside from this edge, minus 1
    int64_t Rem = 0;    // remainder of F's division, 0 <= Rem < Den
    int64_t Den = 0;
    int64_t StepQ = 0;
    int64_t StepR = 0;
    int64_t X0 = 0, Y0 = 0, DX = 0, DY = 0; // the edge, top end first
  };
  // Both members of one width: a crossing is read back right after it was
  // written, and a read spanning two writes of different widths stalls.
  struct Crossing {
    int64_t X;
    int64_t Dir;
  };
  void startEdge(Edge& edge, int32_t row) const;
  // Paints the spans of a row from the crossings of its active edges.
  void paintRow(const Target& target, const Ink& ink, bool evenOdd, int32_t row);
  int32_t scale_ = 1;
  std::vector<Edge> edges_;
  std::vector<int32_t> active_;
  std::vector<Crossing> crossings_;
};

} // namespace kuv::raster
