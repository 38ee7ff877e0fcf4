// The plain records of the geometry: a point and an extent of doubles.
#pragma once

namespace kuv {

struct TDoubleCoord {
  double X = 0;
  double Y = 0;
};

struct TDoubleRect {
  double MinX = 0;
  double MinY = 0;
  double MaxX = 0;
  double MaxY = 0;
};

} // namespace kuv
