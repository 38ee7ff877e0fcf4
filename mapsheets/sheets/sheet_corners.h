// What the sheet systems share: the point between two sheet corners that they divide their
// sheets by, and the numbers of sheet names.
#pragma once

#include "geometry/geometry_types.h"
#include "platform/number_text.h"

#include <cstdint>
#include <string>

namespace kuv {

// a + t (b - a)
inline TDoubleCoord PointAlong(TDoubleCoord a, TDoubleCoord b, double t) {
  return {a.X + t * (b.X - a.X), a.Y + t * (b.Y - a.Y)};
}

// The integer that a part of a sheet name reads; 0 when it is none.
inline int32_t IntegerOr0(const std::string& text) {
  int32_t value = 0;
  return TryStrToInt32Text(text, value) ? value : 0;
}

} // namespace kuv
