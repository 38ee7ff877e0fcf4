// Small geometries that the renderer tests draw.
#pragma once

#include "geometry/geometry_elements.h"

namespace kuv::test {

// The square area with its lower left corner at (x, y).
inline TAreaElement* square(double x, double y, double side) {
  auto* area = new TAreaElement;
  area->AddXY(x, y);
  area->AddXY(x + side, y);
  area->AddXY(x + side, y + side);
  area->AddXY(x, y + side);
  return area;
}

} // namespace kuv::test
