// The peer of the line-drawing benchmarks: a plain QPainter drawing line segments onto a
// bitmap, for measuring our own drawing against it.
#pragma once

#include "platform/graphic_objects.h"

#include <cstddef>
#include <cstdint>

namespace kuv {

class TBitmap;

// Draws batches of segments with one QPainter::drawLines call each, in a pen
// of the given colour and width, on a bitmap the caller keeps alive.
class TLineSegmentsPeer {
public:
  TLineSegmentsPeer(TBitmap& bitmap, TColor color, int32_t width);
  ~TLineSegmentsPeer();
  TLineSegmentsPeer(const TLineSegmentsPeer&) = delete;
  TLineSegmentsPeer& operator=(const TLineSegmentsPeer&) = delete;

  // xy holds 4 numbers per segment: x1, y1, x2, y2 in pixels.
  void DrawLines(const int32_t* xy, size_t segments);

private:
  struct TImpl;
  TImpl* FImpl;
};

} // namespace kuv
