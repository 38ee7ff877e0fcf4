// The point between two sheet corners that the sheet systems divide their sheets by.
#pragma once

#include "geometry/geometry_types.h"

namespace kuv {

// a + t (b - a)
inline TDoubleCoord PointAlong(TDoubleCoord a, TDoubleCoord b, double t) {
  return {a.X + t * (b.X - a.X), a.Y + t * (b.Y - a.Y)};
}

} // namespace kuv
