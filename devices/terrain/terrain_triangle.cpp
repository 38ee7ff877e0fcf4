// A triangle of a terrain surface as a feature.
#include "devices/terrain/terrain_triangle.h"

#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "geometry/plane_geometry.h"
#include "model/class_registry.h"

#include <cmath>
#include <utility>

namespace kuv {

namespace {

struct TCorner {
  double x, y, z;
};

constexpr double kLevelTolerance = 1e-4;

} // namespace

KUV_IMPLEMENT_CLASS(TTerrainGeometryElement, TPropertyGeometryElement, "Terrain") {
  using T = TTerrainGeometryElement;
  b.Integer<&T::GetColor, &T::SetColor>("Color");
  b.Boolean<nullptr, &T::SetCalculate>("Calculate").Stored(false);
  b.Float<&T::GetSlope, &T::SetSlope>("Slope");
  b.Float<&T::GetOrientation, &T::SetOrientation>("Orientation");
  b.Float<&T::GetSlope_DEG, &T::SetSlope_DEG>("Slope_DEG").Stored(false);
  b.Float<&T::GetOrientation_DEG, &T::SetOrientation_DEG>("Orientation_DEG").Stored(false);
  b.Float<&T::GetMinZ, &T::SetMinZ>("MinZ");
  b.Float<&T::GetMaxZ, &T::SetMaxZ>("MaxZ");
  b.Float<&T::GetZ, nullptr>("Z").Stored(false);
}

void TTerrainGeometryElement::SetCalculate(bool) {
  FSlope = FOrientation = FMinZ = FMaxZ = 0;
  auto* area = As<TAreaElement>(GetGeometry());
  if (!area || area->GetCoordsCount() <= 2) return;
  TCorner corner[3];
  for (int i = 0; i < 3; ++i) {
    auto* vertex = As<T3DCoordinate>(area->GetCoordElement(i));
    if (!vertex) return;
    corner[i] = {vertex->GetX(), vertex->GetY(), vertex->GetZ()};
  }
  TCorner a = corner[0], b = corner[1], c = corner[2];
  if (std::fabs(a.z - b.z) <= kLevelTolerance && std::fabs(a.z - c.z) <= kLevelTolerance) {
    FMinZ = FMaxZ = a.z;
    return;
  }
  // A the highest, B the middle, C the lowest.
  if (b.z > a.z) std::swap(a, b);
  if (c.z > a.z) {
    TCorner former = a;
    a = c;
    c = b;
    b = former;
  } else if (c.z > b.z) {
    std::swap(b, c);
  }
  FMaxZ = a.z;
  FMinZ = c.z;
  // A becomes the extreme vertex farther in height from B.
  if (std::fabs(c.z - b.z) > std::fabs(a.z - b.z)) std::swap(a, c);
  // The point of B's height on C-A: B-P is a level line.
  double px = c.x, py = c.y;
  if (std::fabs(b.z - c.z) > kLevelTolerance) {
    double length = std::hypot(a.x - c.x, a.y - c.y);
    double along = length * std::fabs(b.z - c.z) / std::fabs(a.z - c.z);
    if (length > 0) {
      px = c.x + (a.x - c.x) * along / length;
      py = c.y + (a.y - c.y) * along / length;
    }
  }
  double fx = 0, fy = 0;
  PerpendicularFoot(b.x, b.y, px, py, a.x, a.y, fx, fy);
  double h = std::hypot(a.x - fx, a.y - fy);
  double dz = std::fabs(a.z - b.z);
  // Without a level line (B on the level point) or a distance to it, the
  // corners lie on one line in plan.
  double span = std::hypot(a.x - c.x, a.y - c.y) + std::hypot(b.x - c.x, b.y - c.y);
  if (h == 0 || std::hypot(b.x - px, b.y - py) <= 1e-12 * span) {
    // The corners lie on one line in plan: the plane stands upright.
    FSlope = M_PI / 2;
    return;
  }
  FSlope = DirectionAngle(h, dz);
  double distance = 0, angle = 0;
  if (a.z > b.z)
    DistanceAndAngle({a.x, a.y}, {fx, fy}, distance, angle);
  else
    DistanceAndAngle({fx, fy}, {a.x, a.y}, distance, angle);
  if (angle < 0) angle += 6.283185307179586;
  FOrientation = angle;
}

void RegisterTerrainTriangleClasses() {
  RegisterElementClass(&TTerrainGeometryElement::StaticClass());
}

} // namespace kuv
