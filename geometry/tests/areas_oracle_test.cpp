// The areas built from generated line sets agree with the faces GEOS finds in the same lines.
#include "geometry/areas_from_lines.h"

#include "geometry/tests/built_faces.h"
#include "geometry/tests/geometry_test_support.h"
#include "geometry/tests/geos_faces.h"
#include "model/worlds.h"

#include <cmath>
#include <random>
#include <vector>

namespace kuv::test {
namespace {

using Lines = std::vector<LinePoints>;

// A random offset in [0, max) on a 0.1 grid, so that nodes stay apart.
double jitter(std::mt19937& random, double max) {
  return std::floor(std::uniform_real_distribution<double>(0, max)(random) * 10) / 10;
}

LinePoints closedSquare(double x, double y, double s) {
  return {{x, y}, {x, y + s}, {x + s, y + s}, {x + s, y}, {x, y}};
}

// Straight lines crossing at right angles, overshooting by 1.5 m.
Lines crossings(std::mt19937& random) {
  Lines lines;
  for (int k = 0; k < 6; ++k) {
    const double at = 20 * k + jitter(random, 5);
    lines.push_back({{-1.5, at}, {101.5, at}});
    lines.push_back({{at, -1.5}, {at, 101.5}});
  }
  return lines;
}

// A frame, lines from side to side ending on it, and pieces ending on those lines.
Lines tJunctions(std::mt19937& random) {
  Lines lines{closedSquare(0, 0, 100)};
  std::vector<double> xs;
  for (int k = 1; k < 5; ++k) {
    xs.push_back(20 * k + jitter(random, 5));
    lines.push_back({{xs.back(), 0}, {xs.back(), 100}});
  }
  for (size_t k = 0; k + 1 < xs.size(); ++k) {
    const double y = 10 + jitter(random, 80);
    lines.push_back({{xs[k], y}, {xs[k + 1], y}});
  }
  return lines;
}

// Bent lines across straight ones, which cross them inside segments.
Lines bentLines(std::mt19937& random) {
  Lines lines;
  for (double x : {0.0, 100.0}) lines.push_back({{x, -2}, {x, 102}});
  for (int k = 0; k < 4; ++k) lines.push_back({{15 + 20.0 * k, -2}, {15 + 20.0 * k, 102}});
  for (int k = 0; k < 5; ++k) {
    LinePoints bent;
    for (int i = 0; i <= 10; ++i) bent.emplace_back(10 * i, 10 + 20 * k + jitter(random, 6) - 3);
    lines.push_back(bent);
  }
  return lines;
}

// A frame cut in four, an island in each quarter and an island inside one of them.
Lines islands(std::mt19937& random) {
  Lines lines{closedSquare(0, 0, 100)};
  lines.push_back({{50, -1}, {50, 101}});
  lines.push_back({{-1, 50}, {101, 50}});
  for (double x : {0.0, 50.0})
    for (double y : {0.0, 50.0})
      lines.push_back(closedSquare(x + 5 + jitter(random, 5), y + 5 + jitter(random, 5),
                                   20 + jitter(random, 10)));
  lines.push_back(closedSquare(13, 13, 4));
  return lines;
}

class AreasOracleTest : public WorldGeometryTest {};

TEST_F(AreasOracleTest, AreasAgreeWithTheFacesOfNodedLines) {
  struct Case {
    const char* name;
    Lines (*generate)(std::mt19937&);
  } cases[] = {{"exact crossings and overshoots", crossings},
               {"T-junctions", tJunctions},
               {"bent lines", bentLines},
               {"islands", islands}};
  for (const Case& c : cases)
    for (unsigned seed = 1; seed <= 3; ++seed) {
      std::mt19937 random(seed);
      const Lines lines = c.generate(random);
      const std::vector<double> expected = GeosFaceAreas(lines);
      const std::vector<double> built = BuiltFaceAreas(lines);
      ASSERT_GT(expected.size(), 3u) << c.name;
      ASSERT_EQ(built.size(), expected.size()) << c.name << " seed " << seed;
      for (size_t i = 0; i < built.size(); ++i)
        EXPECT_NEAR(built[i], expected[i], 1e-3) << c.name << " seed " << seed << " #" << i;
    }
}

} // namespace
} // namespace kuv::test
