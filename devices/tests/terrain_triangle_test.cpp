/*
 * Checks the heights, slope and orientation that TTerrainGeometryElement works out from a
 * triangle's corners. The fixture fills an area, hands it to a feature and switches calculation
 * on, after which the tests read the getters. Random triangles are compared with planeFit, which
 * solves the same plane separately. Angles are in radians unless the method name ends in _DEG, and
 * orientation is the downhill direction, counter-clockwise from the x axis.
 */
#include "devices/terrain/terrain_triangle.h"

#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "model/tests/test_support.h"

#include <cmath>
#include <random>

namespace kuv::test {
namespace {

struct TCornerXYZ {
  double x, y, z;
};

class TerrainTriangleTest : public ModelTest {
protected:
  // A feature whose area has the corners with heights (or without, when flat2D).
  std::unique_ptr<TTerrainGeometryElement> triangle(const std::vector<TCornerXYZ>& corners,
                                                    bool withHeights = true) {
    auto feature = std::make_unique<TTerrainGeometryElement>();
    auto* area = new TAreaElement;
    for (const TCornerXYZ& c : corners) {
      if (withHeights) {
        auto* vertex = new T3DCoordinate;
        vertex->SetX(c.x);
        vertex->SetY(c.y);
        vertex->SetZ(c.z);
        area->AddElement(vertex);
      } else {
        area->AddXY(c.x, c.y);
      }
    }
    feature->SetGeometry(area);
    feature->SetCalculate(true);
    return feature;
  }
};

TEST_F(TerrainTriangleTest, TheWorkedTriangle) {
  // The height rises by 10 over 10 units of y, so the slope is atan(1) = 45 degrees and downhill
  // points along -y, 270 degrees. GetZ is the middle of minimum and maximum, 105, not the mean of
  // the three corners.
  auto t = triangle({{0, 0, 100}, {10, 0, 100}, {0, 10, 110}});
  EXPECT_DOUBLE_EQ(t->GetMinZ(), 100);
  EXPECT_DOUBLE_EQ(t->GetMaxZ(), 110);
  EXPECT_DOUBLE_EQ(t->GetZ(), 105);
  EXPECT_NEAR(t->GetSlope_DEG(), 45, 1e-9);
  EXPECT_NEAR(t->GetOrientation_DEG(), 270, 1e-9);
  t->SetSlope_DEG(30);
  EXPECT_DOUBLE_EQ(t->GetSlope(), 0.5235987755982988);
}

TEST_F(TerrainTriangleTest, FlatTrianglesLinesAndPlainAreas) {
  // Corner heights that differ by 0.00005 count as equal, so even the minimum reads 50 and not
  // 49.99995.
  auto flat = triangle({{0, 0, 50}, {10, 0, 50.00005}, {0, 10, 49.99995}});
  EXPECT_EQ(flat->GetSlope(), 0);
  EXPECT_EQ(flat->GetOrientation(), 0);
  EXPECT_EQ(flat->GetMinZ(), 50);
  EXPECT_EQ(flat->GetMaxZ(), 50);
  auto plain = triangle({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, false);
  EXPECT_EQ(plain->GetMaxZ(), 0);
  EXPECT_EQ(plain->GetSlope(), 0);
  TTerrainGeometryElement line;
  auto* poly = new TPolyLineElement;
  poly->AddXY(0, 0);
  poly->AddXY(10, 0);
  poly->AddXY(0, 10);
  line.SetGeometry(poly);
  // The 7 must give way to 0 once calculation is on, because a polyline is not an area.
  line.SetMaxZ(7);
  line.SetCalculate(true);
  EXPECT_EQ(line.GetMaxZ(), 0);
  // Corners on one line in plan with different heights: an upright plane.
  auto upright = triangle({{0, 0, 10}, {5, 5, 20}, {10, 10, 30}});
  EXPECT_NEAR(upright->GetSlope(), M_PI / 2, 1e-12);
  EXPECT_EQ(upright->GetMaxZ(), 30);
}

// The plane through the corners by the cross product: its slope and the
// direction of its steepest descent.
void planeFit(const TCornerXYZ& a, const TCornerXYZ& b, const TCornerXYZ& c, double& slope,
              double& downhill) {
  double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
  double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
  // The caller must rule out corners in line in plan, where nz is 0. For the worked triangle the
  // normal is (0, -100, 100), so gy is 1 and downhill is -90 degrees, turned into 270.
  double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
  double gx = -nx / nz, gy = -ny / nz; // z = z0 + gx x + gy y
  slope = std::atan(std::hypot(gx, gy));
  downhill = std::atan2(-gy, -gx);
  if (downhill < 0) downhill += 2 * M_PI;
}

TEST_F(TerrainTriangleTest, RandomTrianglesMatchTheirPlanes) {
  std::mt19937_64 random(138);
  std::uniform_real_distribution<double> xy(0, 100), z(0, 50);
  int checked = 0;
  while (checked < 10000) {
    TCornerXYZ a{xy(random), xy(random), z(random)}, b{xy(random), xy(random), z(random)},
        c{xy(random), xy(random), z(random)};
    double area2 = std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
    // Slivers under 100 square units and nearly equal heights are drawn again, uncounted, to stay
    // clear of ill-conditioned planes.
    if (area2 < 200 || std::fabs(a.z - b.z) < 1e-2 || std::fabs(b.z - c.z) < 1e-2 ||
        std::fabs(a.z - c.z) < 1e-2)
      continue;
    double slope = 0, downhill = 0;
    planeFit(a, b, c, slope, downhill);
    if (std::tan(slope) < 1e-3) continue;
    auto t = triangle({a, b, c});
    ASSERT_NEAR(t->GetSlope(), slope, 1e-9) << checked;
    // The remainder folds the difference into -pi to pi, so directions just either side of 0
    // compare as close.
    double difference = std::remainder(t->GetOrientation() - downhill, 2 * M_PI);
    ASSERT_NEAR(difference, 0, 1e-9) << checked;
    ASSERT_GE(t->GetOrientation(), 0);
    ASSERT_LT(t->GetOrientation(), 2 * M_PI);
    EXPECT_DOUBLE_EQ(t->GetMaxZ(), std::fmax(a.z, std::fmax(b.z, c.z)));
    EXPECT_DOUBLE_EQ(t->GetMinZ(), std::fmin(a.z, std::fmin(b.z, c.z)));
    ++checked;
  }
}

} // namespace
} // namespace kuv::test
