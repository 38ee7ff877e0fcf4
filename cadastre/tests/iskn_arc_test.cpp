// Boundary arcs through three points: chords, direction, and the arcs refused.
#include "cadastre/iskn_arc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace kuv {
namespace {

double arcDistance(const TIsknXY& a, const TIsknXY& b) { return std::hypot(a.X - b.X, a.Y - b.Y); }

bool arcSamePoint(const TIsknXY& a, const TIsknXY& b) { return arcDistance(a, b) < 1e-6; }

TEST(IsknArc, VerticesLieOnTheCircleAndChordsStayWithinATenth) {
  struct TCase {
    const char* name;
    TIsknXY centre;
    double r;
    double a0, a1, a2; // angles of the three points
  } cases[] = {
      {"quarter, counter-clockwise", {0, 0}, 10, 0, 0.7, 1.5},
      {"quarter, clockwise", {0, 0}, 10, 1.5, 0.7, 0},
      {"across angle 0", {-650000, -1070000}, 25, 5.9, 0.1, 0.5},
      {"nearly a full circle", {100, 100}, 3, 0.2, 3.2, 6.0},
      {"large radius, short arc", {-651000, -1069000}, 5000, 1.0, 1.01, 1.02},
  };
  for (const TCase& c : cases) {
    auto at = [&](double a) {
      return TIsknXY{c.centre.X + c.r * std::cos(a), c.centre.Y + c.r * std::sin(a)};
    };
    std::vector<TIsknXY> v;
    ASSERT_TRUE(IsknArcVertices(at(c.a0), at(c.a1), at(c.a2), v)) << c.name;
    ASSERT_GE(v.size(), 3u) << c.name;
    // The ends are the first and last point, in whichever order.
    EXPECT_TRUE((arcSamePoint(v.front(), at(c.a0)) && arcSamePoint(v.back(), at(c.a2))) ||
                (arcSamePoint(v.front(), at(c.a2)) && arcSamePoint(v.back(), at(c.a0))))
        << c.name;
    double nearestToMiddle = 1e300;
    for (size_t i = 0; i < v.size(); ++i) {
      EXPECT_NEAR(arcDistance(v[i], c.centre), c.r, 1e-6) << c.name << " vertex " << i;
      nearestToMiddle = std::min(nearestToMiddle, arcDistance(v[i], at(c.a1)));
      if (i == 0) continue;
      const double chord = arcDistance(v[i - 1], v[i]);
      const double sagitta = c.r - std::sqrt(c.r * c.r - chord * chord / 4);
      EXPECT_LE(sagitta, 0.1 + 1e-9) << c.name << " chord " << i;
    }
    // The arc passes the middle point (within one chord's reach).
    EXPECT_LT(nearestToMiddle, 2 * std::sqrt(0.2 * c.r) + 1e-6) << c.name;
  }
}

TEST(IsknArc, ATinyArcIsItsTwoEnds) {
  std::vector<TIsknXY> v;
  ASSERT_TRUE(IsknArcVertices({0.04, 0}, {0, 0.04}, {-0.04, 0}, v));
  ASSERT_EQ(v.size(), 2u);
}

TEST(IsknArc, StraightAndRunawayArcsAreRefused) {
  struct TCase {
    const char* name;
    TIsknXY p0, p1, p2;
    const char* why;
  } cases[] = {
      {"collinear", {0, 0}, {5, 5}, {10, 10}, "tři body leží na jedné přímce"},
      {"two equal points", {1, 1}, {1, 1}, {4, 2}, "tři body leží na jedné přímce"},
      {"collinear at large coordinates",
       {-651244.47, -1069564.22},
       {-651240.47, -1069564.11},
       {-651236.47, -1069564.0},
       "tři body leží na jedné přímce"},
      // Nearly straight, the middle point beyond an end: the arc goes the long way round
      // (a boundary of the village sample).
      {"runaway",
       {-651217.3, -1069525.41},
       {-651240.47, -1069564.11},
       {-651212.4, -1069517.22},
       "více než desetkrát delší"},
  };
  for (const TCase& c : cases) {
    std::vector<TIsknXY> v{{1, 2}};
    std::string why;
    EXPECT_FALSE(IsknArcVertices(c.p0, c.p1, c.p2, v, &why)) << c.name;
    EXPECT_TRUE(v.empty()) << c.name;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
  }
}

} // namespace
} // namespace kuv
