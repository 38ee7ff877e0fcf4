// Plane geometry: angles, sides, distances, intersections, ray crossings, clipping, quad-tree
// cells and rounding.
#include "geometry/plane_geometry.h"

#include "geometry/tests/geometry_test_support.h"
#include "platform/exceptions.h"

#include <cmath>
#include <random>
#include <vector>

namespace kuv {
namespace {

// Written with more digits than a double holds, so it is the nearest double to the true value.
constexpr double pi = 3.14159265358979323846;

using PlaneGeometry = test::GeometryTest;

// The range excludes 0 and includes 2 pi: the direction along positive X gives 2 pi, and so does
// the null vector. Code that expects 0 for that direction must allow for this.
TEST(PlaneGeometryAngles, DirectionAngleRunsFromAboveZeroToTwoPi) {
  struct Case {
    double dx, dy, angle;
  } cases[] = {
      {1, 0, 2 * pi},      {0, 1, pi / 2},       {-1, 0, pi},
      {0, -1, 3 * pi / 2}, {0, 0, 2 * pi},       {1, 1, pi / 4},
      {-1, 1, 3 * pi / 4}, {-1, -1, 5 * pi / 4}, {1, -1, 7 * pi / 4},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(DirectionAngle(c.dx, c.dy), c.angle, 1e-15) << c.dx << "," << c.dy;
}

// Here the angle is the arc tangent of the slope, with pi added when X decreases, so the results
// run from below zero to 3 pi / 2. The direction (1, -1) gives -pi / 4, where DirectionAngle gives
// 7 pi / 4. A vertical step is handled apart, and two equal points give distance 0 and angle pi /
// 2.
TEST(PlaneGeometryAngles, DistanceAndAngleIsNotNormalised) {
  struct Case {
    TDoubleCoord b;
    double distance, angle;
  } cases[] = {
      {{1, -1}, std::sqrt(2.0), -pi / 4},     {{0, -2}, 2, 3 * pi / 2}, {{0, 0}, 0, pi / 2},
      {{-3, 4}, 5, std::atan(4.0 / -3) + pi}, {{2, 0}, 2, 0},
  };
  for (const Case& c : cases) {
    double distance, angle;
    DistanceAndAngle({0, 0}, c.b, distance, angle);
    EXPECT_NEAR(distance, c.distance, 1e-15);
    EXPECT_NEAR(angle, c.angle, 1e-15);
  }
}

// Both 0 and 2 pi are possible results: 2 pi is left as it is, but -2 pi folds to 0. Callers
// cannot compare two normalised angles for equality without allowing for that pair.
TEST(PlaneGeometryAngles, NormalizeAngleKeepsTwoPiAndFoldsNegatives) {
  EXPECT_NEAR(NormalizeAngle(-pi / 2), 3 * pi / 2, 1e-15);
  // The limit is wider here because 5 pi is itself rounded more coarsely than pi.
  EXPECT_NEAR(NormalizeAngle(5 * pi), pi, 1e-14);
  EXPECT_EQ(NormalizeAngle(2 * pi), 2 * pi);
  EXPECT_EQ(NormalizeAngle(-2 * pi), 0);
}

// The six bytes hold an exponent, a sign and 39 fraction bits, so a value survives the trip with a
// relative error of at most 2 to the power -39.
TEST(PlaneGeometryAngles, SixByteRealsKeepThirtyNineFractionBits) {
  for (double v : {0.0, 1.0, -1.0, 0.5, 3.141592653589793, -123456.789, 1e30, 1e-30}) {
    double back = Real48ToDouble(DoubleToReal48(v));
    // The limit scales with the value, so 0 must come back exactly.
    EXPECT_NEAR(back, v, std::fabs(v) * std::ldexp(1.0, -39)) << v;
  }
  TReal48 one = DoubleToReal48(1.0);
  // Byte 0 is the exponent, and 129 stands for a factor of 1. The fraction of 1.0 is zero and its
  // leading one is not stored, so the other bytes are empty.
  EXPECT_EQ(one.Bytes[0], 129);
  for (int i = 1; i < 6; ++i) EXPECT_EQ(one.Bytes[i], 0);
  // The sign is the top bit of the last byte. The value -2 has an empty fraction, so that bit
  // stands alone.
  EXPECT_EQ(DoubleToReal48(-2.0).Bytes[5], 0x80);
  // The largest six-byte value is about 1.7e38, so 1e300 has to raise an exception rather than
  // wrap around.
  EXPECT_THROW(DoubleToReal48(1e300), EOverflow);
}

// Degrees are brought into one turn during the conversion: -90 becomes 270 and 450 becomes 90. The
// limit of 1e-11 leaves room for the rounding of the six-byte format.
TEST(PlaneGeometryAngles, SixByteAngleFunctions) {
  auto deg = [](double d) { return Real48ToDouble(DegToRadReal48(DoubleToReal48(d))); };
  EXPECT_NEAR(deg(90), pi / 2, 1e-11);
  EXPECT_NEAR(deg(-90), 3 * pi / 2, 1e-11);
  EXPECT_NEAR(deg(450), pi / 2, 1e-11);
  auto acos = [](double x) { return Real48ToDouble(ArcCosReal48(DoubleToReal48(x))); };
  // Arguments outside -1 to 1 are clamped, so 1.5 acts as 1 and -2 as -1. A cosine pushed slightly
  // over the limit by rounding therefore still gives an angle.
  EXPECT_EQ(acos(1.5), 0);
  EXPECT_NEAR(acos(-2), pi, 1e-11);
  EXPECT_NEAR(acos(0.5), pi / 3, 1e-11);
}

// The vertex is the middle argument. Arms to (0, 1) and (0, -1) both give pi / 2, so the result
// does not tell the side of the turn. An arm of zero length has no direction and gives 0.
TEST(PlaneGeometryAngles, VertexAngleIsUnsignedAndZeroForNullVectors) {
  EXPECT_NEAR(VertexAngle({1, 0}, {0, 0}, {0, 1}), pi / 2, 1e-11);
  EXPECT_NEAR(VertexAngle({1, 0}, {0, 0}, {0, -1}), pi / 2, 1e-11);
  EXPECT_NEAR(VertexAngle({1, 0}, {0, 0}, {-1, 0}), pi, 1e-11);
  EXPECT_EQ(VertexAngle({0, 0}, {0, 0}, {1, 1}), 0);
}

// The distance may not point backwards: -3 leaves the result at the start (2, 3) instead of going
// to (2, 0). With 4 at a right angle the point is (2, 7).
TEST(PlaneGeometryAngles, PolarPointWithNegativeDistanceIsTheStart) {
  TDoubleCoord p;
  PolarPoint({2, 3}, pi / 2, -3, p);
  EXPECT_EQ(p.X, 2);
  EXPECT_EQ(p.Y, 3);
  PolarPoint({2, 3}, pi / 2, 4, p);
  EXPECT_NEAR(p.X, 2, 1e-15);
  EXPECT_NEAR(p.Y, 7, 1e-15);
}

// The line runs from (0, 0) towards (10, 0), so negative Y is its right side. A point on the line
// is on neither side, which means that not being right does not imply being left.
TEST(PlaneGeometrySides, RightAndLeftAreStrict) {
  EXPECT_TRUE(IsRightOfLine({0, 0}, {10, 0}, {5, -1}));
  EXPECT_FALSE(IsRightOfLine({0, 0}, {10, 0}, {5, 1}));
  EXPECT_FALSE(IsRightOfLine({0, 0}, {10, 0}, {5, 0}));
  EXPECT_TRUE(IsLeftOfLine(0, 0, 10, 0, 5, 1));
  EXPECT_FALSE(IsLeftOfLine(0, 0, 10, 0, 5, 0));
  EXPECT_FALSE(IsLeftOfLine(0, 0, 10, 0, 5, -1));
}

// Corners are numbered row by row, while the outline has to be walked around, so the last two are
// exchanged: 3 gives 4 and 4 gives 3. A number outside 1 to 4 gives 0. The inside test relies on
// this walk running clockwise.
TEST(PlaneGeometrySides, QuadrangleTakesItsCornersInTheOrderOneTwoFourThree) {
  EXPECT_EQ(QuadCornerOrder(3), 4);
  EXPECT_EQ(QuadCornerOrder(4), 3);
  EXPECT_EQ(QuadCornerOrder(5), 0);
  // Corners 1, 2, 4, 3 run clockwise: (0,0), (0,2), (2,2), (2,0).
  const TDoubleCoord corners[4] = {{0, 0}, {0, 2}, {2, 0}, {2, 2}};
  EXPECT_TRUE(PointInQuadrangle(1, 1, corners));
  EXPECT_TRUE(PointInQuadrangle(0, 1, corners)); // on an edge
  EXPECT_FALSE(PointInQuadrangle(3, 1, corners));
  EXPECT_FALSE(PointInQuadrangle(1, -0.1, corners));
}

TEST(PlaneGeometryTests, PointsSegmentsAndFeet) {
  // The offsets 0.3 and 0.4 make a distance of 0.5, and a distance equal to the limit still counts
  // as near.
  EXPECT_TRUE(PointsAreNear(0, 0, 0.3, 0.4, 0.5));
  EXPECT_FALSE(PointsAreNear(0, 0, 0.3, 0.4, 0.49));
  // The box has a small allowance of its own: 0.00005 past the edge is accepted and 0.001 is not.
  EXPECT_TRUE(PointInSegmentBox(2.00005, 1, 0, 0, 2, 2));
  EXPECT_FALSE(PointInSegmentBox(2.001, 1, 0, 0, 2, 2));
  EXPECT_TRUE(PointOnSegment(1, 1, 0, 0, 2, 2));
  EXPECT_FALSE(PointOnSegment(1, 1.001, 0, 0, 2, 2));
  EXPECT_TRUE(PointOnSegment(5, 3, 5, 0, 5, 10)); // vertical
  // The boxes are 0.5 apart in X, so a margin of 0.5 just joins them and 0.4 leaves a gap.
  EXPECT_TRUE(SegmentBoxesOverlap(0, 0, 1, 1, 1.5, 0, 2, 1, 0.5));
  EXPECT_FALSE(SegmentBoxesOverlap(0, 0, 1, 1, 1.5, 0, 2, 1, 0.4));

  double x, y;
  // The arguments are the start, the target, the length of the step and the grid; a grid of 0
  // means no rounding.
  StepTowardsPoint(0, 0, 10, 0, 4, 0, x, y);
  EXPECT_EQ(x, 4);
  // A step of 12 is longer than the way of 10, so it ends at the target and does not pass it.
  StepTowardsPoint(0, 0, 10, 0, 12, 0, x, y);
  EXPECT_EQ(x, 10);
  StepTowardsPoint(0, 0, 10, 0, 2.5, 1, x, y); // rounded to the grid, ties to even
  EXPECT_EQ(x, 2);

  PerpendicularFoot(0, 0, 10, 10, 10, 0, x, y);
  EXPECT_NEAR(x, 5, 1e-12);
  EXPECT_NEAR(y, 5, 1e-12);
  bool onSegment;
  double fx, fy, distance;
  // The foot is computed on the endless line and the flag tells whether it lies on the segment.
  // From (30, 0) the foot is (15, 15), past the end (10, 10), yet the distance is still measured
  // to that foot: the root of 15 * 15 + 15 * 15.
  ProjectPointOnLine(30, 0, 0, 0, 10, 10, onSegment, fx, fy, distance);
  EXPECT_FALSE(onSegment);
  EXPECT_NEAR(fx, 15, 1e-12);
  EXPECT_NEAR(distance, std::sqrt(450.0), 1e-12);
  ProjectPointOnLine(20, 0, 0, 0, 10, 10, onSegment, fx, fy, distance);
  EXPECT_TRUE(onSegment); // the foot is the segment's end
}

// The crossing is that of the endless lines, and the two flags tell whether it lies on each
// segment. Lines y = x and x = 3 cross at (3, 3), which is beyond the first segment's end (1, 1)
// but on the second. Level and upright segments have no usable slope in one direction and get
// cases of their own.
TEST(PlaneGeometryIntersection, CrossingsParallelsAndEnds) {
  struct Case {
    double x1, y1, x2, y2, x3, y3, x4, y4;
    bool parallel, onFirst, onSecond;
    double x, y;
  } cases[] = {
      {0, 0, 2, 2, 0, 2, 2, 0, false, true, true, 1, 1},
      {0, 0, 2, 0, 3, 0, 5, 0, true, false, false, 0, 0},   // collinear horizontals
      {0, 0, 2, 0, 0, 1, 2, 1, true, false, false, 0, 0},   // parallel horizontals
      {0, 0, 2, 2, 0, 1, 2, 3, true, false, false, 0, 0},   // parallel diagonals
      {0, 0, 2, 2, 2, 2, 4, 0, false, true, true, 2, 2},    // meeting at the ends
      {0, 0, 1, 1, 3, 0, 3, 5, false, false, true, 3, 3},   // beyond the first
      {0, 0, 4, 0, 2, -1, 2, -3, false, true, false, 2, 0}, // first horizontal
      {1, 1, 1, 5, 0, 3, 2, 3, false, true, true, 1, 3},    // second horizontal
  };
  for (const Case& c : cases) {
    double x, y;
    bool parallel, onFirst, onSecond;
    LineIntersection(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4, x, y, parallel, onFirst,
                     onSecond);
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " " << c.x3 << "," << c.y3);
    EXPECT_EQ(parallel, c.parallel);
    EXPECT_EQ(onFirst, c.onFirst);
    EXPECT_EQ(onSecond, c.onSecond);
    // Parallel lines have no single crossing point, so the coordinates are not compared for them.
    if (!c.parallel) {
      EXPECT_NEAR(x, c.x, 1e-12);
      EXPECT_NEAR(y, c.y, 1e-12);
    }
    // The short form must agree with the two flags. Collinear segments count as parallel and so as
    // not crossing, even where they overlap.
    EXPECT_EQ(SegmentsIntersect(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4),
              c.onFirst && c.onSecond);
  }
}

// Touches are decided on the given coordinates, not on the rounded crossing point.
TEST(PlaneGeometryIntersection, TouchingSegmentsAreDecidedExactly) {
  struct Case {
    const char* name;
    double x1, y1, x2, y2, x3, y3, x4, y4;
    bool touch;
  } cases[] = {
      {"shared end", 0, 0, 2, 4, 2, 4, 0, 1, true},
      {"shared end, both reversed", 2, 4, 0, 0, 0, 1, 2, 4, true},
      {"shared start", 0.1, 0.2, 0.7, 0.3, 0.1, 0.2, -0.3, 0.9, true},
      {"shared end in S-JTSK", -700000.13, -1100000.71, -700123.37, -1100456.93, -700123.37,
       -1100456.93, -699871.03, -1100012.29, true},
      {"end of the second inside the first", 0, 0, 6, 2, 3, 1, 5, -7, true},
      {"end of the first inside the second", 3, 1, 5, -7, 0, 0, 6, 2, true},
      {"end on the first, far from the origin", -700000, -1100000, -699994, -1099998, -699997,
       -1099999, -699990, -1100011, true},
      {"crossing", 0, 0, 2, 2, 0, 2, 2, 0, true},
      {"collinear overlap counts as parallel", 0, 0, 4, 2, 2, 1, 6, 3, false},
      {"collinear, touching ends, counts as parallel", 0, 0, 2, 1, 2, 1, 4, 2, false},
      {"end a step above the shared end", 0, 0, 2, 4, 2, 4.000000000000001, 0, 1, false},
      {"end a step off the first", 0, 0, 6, 2, 3, 1.0000000000000002, 5, 7, false},
      {"end a step short of the first", 0, 0, 6, 2, 3, 0.9999999999999999, 5, -7, false},
      {"apart", 0, 0, 1, 1, 2, 0, 3, -5, false},
      {"a point on the first", 0, 0, 6, 2, 3, 1, 3, 1, true},
      {"a point off the first", 0, 0, 6, 2, 3, 1.0000000000000002, 3, 1.0000000000000002, false},
  };
  // Each pair is asked in both orders, since the answer must not depend on which segment comes
  // first. Cases with 1.0000000000000002 are one representable step away from a touch, so a
  // tolerance anywhere in the test would make them fail.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SegmentsIntersect(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4), c.touch);
    EXPECT_EQ(SegmentsIntersect(c.x3, c.y3, c.x4, c.y4, c.x1, c.y1, c.x2, c.y2), c.touch);
  }
  // Segments with a common end always touch, whatever their coordinates.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> east(-900000, -400000), north(-1300000, -900000);
  // Misses are counted and compared once, so a failure gives one message and not up to 2000. The
  // fixed seed makes it repeatable.
  int missed = 0;
  for (int i = 0; i < 2000; ++i) {
    double px = east(random), py = north(random);
    double ax = east(random), ay = north(random), bx = east(random), by = north(random);
    // The common point ends the first segment and starts the second, with exactly the same
    // coordinates in both.
    if (!SegmentsIntersect(ax, ay, px, py, px, py, bx, by)) ++missed;
  }
  EXPECT_EQ(missed, 0);
  // The crossing point itself is still the rounded one; the flags are exact.
  double x, y;
  bool parallel, onFirst, onSecond;
  LineIntersection(0, 0, 2, 4, 2, 4, 0, 1, x, y, parallel, onFirst, onSecond);
  EXPECT_FALSE(parallel);
  EXPECT_TRUE(onFirst);
  EXPECT_TRUE(onSecond);
  EXPECT_NEAR(x, 2, 1e-12);
  EXPECT_NEAR(y, 4, 1e-12);
}

// Each line is given as slope and offset: y = x and y = -x + 2 meet at (1, 1). Equal slopes are
// parallel, and a slope as steep as 2e17 is reported as parallel whatever the other slope is, here
// -1.
TEST(PlaneGeometryIntersection, SolveLinePairReportsParallelLines) {
  double x, y;
  bool parallel;
  SolveLinePair(1, 0, -1, 2, x, y, parallel);
  EXPECT_FALSE(parallel);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 1);
  SolveLinePair(2, 0, 2, 1, x, y, parallel);
  EXPECT_TRUE(parallel);
  SolveLinePair(2e17, 0, -1, 0, x, y, parallel);
  EXPECT_TRUE(parallel);
}

// A polygon of vertices (owned by the entity).
TEntity* polygon(std::initializer_list<std::pair<double, double>> points) {
  // Neighbouring points are joined in the given order and the last one closes back to the first.
  // The caller deletes the entity.
  return test::makePoly<TAreaElement>(points);
}

// The two inside tests, one on an entity and one on a plain array, must give the same answer. Rays
// from x = 1 at heights 4 and 6 pass exactly through the tip of the notch and the tip of the
// spike; a tip must count as two crossings or none, or the result would flip. At height 5 the ray
// meets two notch sides, two spike sides and the right edge, five in all, so the point is inside.
TEST_F(PlaneGeometry, PointInPolygonCountsOutlinePointsOutside) {
  TEntity* square = polygon({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
  // A notch from the top down to (5, 4), and a spike from the bottom up to (15, 6).
  TEntity* notched = polygon(
      {{0, 0}, {14, 0}, {15, 6}, {16, 0}, {20, 0}, {20, 10}, {6, 10}, {5, 4}, {4, 10}, {0, 10}});
  // A diamond whose first vertex lies on the rays through its middle.
  TEntity* diamond = polygon({{0, 5}, {5, 10}, {10, 5}, {5, 0}});
  struct Case {
    TEntity* polygon;
    double x, y;
    bool inside;
  } cases[] = {
      {square, 0.5, 0.5, true}, {square, 0.5, 0, false},   {square, 1, 0.5, false},
      {square, 0, 0, false},    {square, 1.5, 0.5, false}, {notched, 1, 4, true},
      {notched, 1, 6, true},    {notched, 5, 8, false},    {notched, 15, 3, false},
      {notched, 1, 5, true},    {diamond, 2, 5, true},     {diamond, -1, 5, false},
      {diamond, 5, 5, true},    {diamond, 11, 5, false},   {diamond, 0, 5, false},
  };
  // The outline as plain vertices answers alike.
  auto ringOf = [](TEntity* entity) {
    std::vector<TDoubleCoord> ring;
    // An entity may hold children that are not vertices; those are passed over, so the ring can be
    // shorter than Count.
    for (int i = 0; i < entity->Count(); ++i)
      if (auto* vertex = As<T2DCoordinate>(entity->At(i)))
        ring.push_back({vertex->GetX(), vertex->GetY()});
    return ring;
  };
  for (const Case& c : cases) {
    T2DCoordinate p(c.x, c.y);
    EXPECT_EQ(PointInPolygon(c.polygon, &p), c.inside) << c.x << "," << c.y;
    const std::vector<TDoubleCoord> ring = ringOf(c.polygon);
    EXPECT_EQ(PointInRing(ring.data(), static_cast<int>(ring.size()), c.x, c.y), c.inside)
        << c.x << "," << c.y;
  }
  // Fewer than three vertices enclose nothing, so even the middle of the two points is outside,
  // and an empty ring may come with a null pointer.
  TEntity* two = polygon({{0, 0}, {1, 1}});
  T2DCoordinate p(0.5, 0.5);
  EXPECT_FALSE(PointInPolygon(two, &p));
  const std::vector<TDoubleCoord> twoRing = ringOf(two);
  EXPECT_FALSE(PointInRing(twoRing.data(), 2, 0.5, 0.5));
  EXPECT_FALSE(PointInRing(nullptr, 0, 0.5, 0.5));
  for (TEntity* e : {square, notched, diamond, two}) delete e;
}

// A square of four vertices and the same square with a vertex on every unit
// of its outline (more vertices than a small outline has) answer alike, also
// on rows through the added vertices and on the outline.
TEST_F(PlaneGeometry, PointInPolygonAnswersAlikeForFewAndManyVertices) {
  // The reference shape: the answers of the dense outline must equal those of these four corners.
  TEntity* plain = polygon({{0, 0}, {0, 40}, {40, 40}, {40, 0}});
  auto* dense = new TAreaElement;
  // Each of the four loops stops one step before the corner with which the next one starts. That
  // gives 160 different vertices with no corner repeated.
  for (int k = 0; k < 40; ++k) dense->AddXY(0, k);
  for (int k = 0; k < 40; ++k) dense->AddXY(k, 40);
  for (int k = 40; k > 0; --k) dense->AddXY(40, k);
  for (int k = 40; k > 0; --k) dense->AddXY(k, 0);
  // Rows at 20 run through added vertices on both sides, while the row at 20.5 passes between
  // them.
  const struct Case {
    double x, y;
    bool inside;
  } cases[] = {
      {20, 20, true},  {0.5, 20, true},   {39.5, 7, true},   {20.5, 20.5, true},
      {0, 20, false},  {40, 20, false},   {20, 40, false},   {-1, 20, false},
      {41, 20, false}, {20, -0.5, false}, {20, 40.5, false},
  };
  for (const Case& c : cases) {
    T2DCoordinate p(c.x, c.y);
    EXPECT_EQ(PointInPolygon(plain, &p), c.inside) << c.x << "," << c.y;
    EXPECT_EQ(PointInPolygon(dense, &p), c.inside) << c.x << "," << c.y;
  }
  delete plain;
  delete dense;
}

// The inside test counts the crossings of the ray as the crossings it
// reports with their places do: a point off the outline is inside when it
// counts an odd number of them, a point on the outline is not. Rings of
// vertices on a coarse grid give vertices and horizontal edges on the rays,
// repeated vertices and points on edges and corners; the grid is also laid
// far from the origin (also past the end of the ray), and its rows brought
// closer than edges that are not level are told apart.
TEST_F(PlaneGeometry, PointInsideCountsTheCrossingsTheRayReports) {
  // The seed is fixed so that the same rings are drawn in every run, and the trace with grid name
  // and round number is enough to find a failing one again.
  std::mt19937 random(20261216);
  const struct Grid {
    const char* name;
    double xStep, yStep, offset;
  } grids[] = {{"unit", 1, 1, 0},
               {"skewed", 0.37, 0.37, -1.1},
               {"far", 1.5, 1.5, 1e6},
               {"rows closer than level edges", 1, 1e-21, 0},
               {"beyond the end of the ray", 1e120, 1e120, 0}};
  for (const Grid& g : grids)
    for (int round = 0; round < 150; ++round) {
      SCOPED_TRACE(std::string(g.name) + " " + std::to_string(round));
      // Rings have 3 to 8 vertices. On only five columns and five rows, repeated vertices, level
      // edges and self-crossing outlines are frequent.
      const int n = 3 + static_cast<int>(random() % 6);
      std::vector<TDoubleCoord> ring;
      // The same vertices go into an array and into an entity, so both inside tests see one
      // outline.
      auto* area = new TAreaElement;
      for (int k = 0; k < n; ++k) {
        const double x = g.offset + g.xStep * static_cast<double>(random() % 5);
        const double y = g.offset + g.yStep * static_cast<double>(random() % 5);
        ring.push_back({x, y});
        area->AddXY(x, y);
      }
      // The probes go in half steps from half a step before the grid to half a step past it. Even
      // numbers fall on the grid lines, where vertices and level edges lie, and odd numbers
      // between them, which makes 121 points for each ring.
      for (int i = -1; i <= 9; ++i)
        for (int j = -1; j <= 9; ++j) {
          const double x = g.offset + g.xStep * i / 2, y = g.offset + g.yStep * j / 2;
          bool onOutline = false;
          for (int k = 0; k < n; ++k) {
            // The remainder leads from the last vertex back to the first, so the closing edge is
            // tested too.
            const TDoubleCoord &a = ring[k], &b = ring[(k + 1) % n];
            onOutline = onOutline || PointOnSegment(x, y, a.X, a.Y, b.X, b.Y);
          }
          double nearest, second;
          int32_t count;
          HorizontalRayCrossings(area, x, y, nearest, second, count);
          // The expected answer is built from two other functions: the outline test comes first,
          // because the number of crossings says nothing certain about a point lying on an edge.
          const bool expected = !onOutline && count % 2 == 1;
          EXPECT_EQ(PointInRing(ring.data(), n, x, y), expected) << x << "," << y;
          T2DCoordinate p(x, y);
          EXPECT_EQ(PointInPolygon(area, &p), expected) << x << "," << y;
        }
      delete area;
    }
}

// The ray runs towards growing X, and the results are X coordinates, not distances: from x = -5
// the nearest crossing is 0 and the second 10. The value 1e20 stands for a crossing that does not
// exist, so the count has to be looked at before the places are used.
TEST_F(PlaneGeometry, RayCrossingsGiveTheNearestCrossings) {
  TEntity* square = polygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
  double nearest, second;
  int32_t count;
  HorizontalRayCrossings(square, -5, 5, nearest, second, count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(nearest, 0);
  EXPECT_EQ(second, 10);
  HorizontalRayCrossings(square, 5, 5, nearest, second, count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(nearest, 10);
  EXPECT_EQ(second, 1e20);

  double left, right;
  // This form looks both ways along the row, so the count covers both sides, and each side without
  // a crossing keeps 1e20.
  TwoSidedRayCrossings(square, 5, 5, left, right, count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 10);
  TwoSidedRayCrossings(square, 5, 20, left, right, count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(left, 1e20);
  EXPECT_EQ(right, 1e20);
  delete square;
}

// The out code has one bit for each side: 1 for X below the rectangle, 2 for X above it, 4 for Y
// above it and 8 for Y below it. A corner region adds two of them, so (-1, -1) gives 1 + 8 = 9.
TEST(PlaneGeometryClipping, CohenSutherland) {
  const TRect rect{0, 0, 100, 50};
  EXPECT_EQ(OutCode(rect, -1, 25), 1);
  EXPECT_EQ(OutCode(rect, 101, 25), 2);
  EXPECT_EQ(OutCode(rect, 50, 51), 4);
  EXPECT_EQ(OutCode(rect, 50, -1), 8);
  EXPECT_EQ(OutCode(rect, -1, -1), 9);
  bool inside, needsClip;
  // Both ends carry the bit for the left side, so the whole segment is outside and needs no
  // clipping. With its second end at x = 50 the codes share no bit and differ from zero, and the
  // segment must be clipped.
  CheckSegmentInRect(rect, -10, 10, -5, 20, inside, needsClip);
  EXPECT_FALSE(inside);
  EXPECT_FALSE(needsClip);
  CheckSegmentInRect(rect, -10, 10, 50, 20, inside, needsClip);
  EXPECT_TRUE(needsClip);

  struct Case {
    int32_t x1, y1, x2, y2;
    bool visible;
    int32_t ox1, oy1, ox2, oy2;
  } cases[] = {
      {10, 10, 90, 40, true, 10, 10, 90, 40},    // inside: unchanged
      {-20, 10, -5, 40, false, -20, 10, -5, 40}, // wholly left
      // Through both sides: each outside end is moved in turn, so they come out exchanged.
      {-50, 25, 150, 25, true, 100, 25, 0, 25},
      {50, -10, 50, 60, true, 50, 50, 50, 0},   // vertical through top and bottom
      {50, 25, 150, 75, true, 100, 50, 50, 25}, // end 1 inside: swapped before moving
  };
  for (const Case& c : cases) {
    int32_t x1, y1, x2, y2;
    bool visible;
    // A visible segment may come back with its ends exchanged, so callers cannot rely on its
    // direction. From (50, 25) to (150, 75) the right side is met at (100, 50), and that point
    // comes out first. A segment that is not visible comes back with its coordinates unchanged.
    ClipSegmentToRect(rect, c.x1, c.y1, c.x2, c.y2, x1, y1, x2, y2, visible);
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2);
    EXPECT_EQ(visible, c.visible);
    EXPECT_EQ(x1, c.ox1);
    EXPECT_EQ(y1, c.oy1);
    EXPECT_EQ(x2, c.ox2);
    EXPECT_EQ(y2, c.oy2);
  }
}

// These roundings are not the usual ones for whole numbers: FloorInt takes -2.0 down to -3 and
// CeilInt takes 2.0 up to 3. NextPowerOfTwo is likewise strictly greater than its argument, so 4
// gives 8, and zero or a negative number gives 1.
TEST(PlaneGeometryQuadCells, FloorCeilAndPowersOfTwo) {
  EXPECT_EQ(FloorInt(-2.0), -3);
  EXPECT_EQ(FloorInt(2.7), 2);
  EXPECT_EQ(CeilInt(2.0), 3);
  EXPECT_EQ(CeilInt(-2.7), -2);
  struct Case {
    int64_t n, power;
  } powers[] = {{0, 1}, {-5, 1}, {1, 2}, {3, 4}, {4, 8}, {8, 16}, {1000, 1024}};
  for (const Case& c : powers) EXPECT_EQ(NextPowerOfTwo(c.n), c.power) << c.n;
  EXPECT_EQ(PowerOfTwoSpan(3.5), 8);
  // The first argument is the step and the second the value. A step of 0 aligns to whole numbers;
  // a step of 4 takes 9.5 down to 8. Zero and negative values go strictly below themselves, so 0
  // gives -4 and -4 gives -8.
  EXPECT_EQ(AlignToStep(0, 2.5), 2);
  EXPECT_EQ(AlignToStep(4, 9.5), 8);
  EXPECT_EQ(AlignToStep(4, 0), -4);
  EXPECT_EQ(AlignToStep(4, -2), -4);
  EXPECT_EQ(AlignToStep(4, -4), -8);
}

// A cell has a power of two as its size and an origin aligned below the lower bound. Aligning
// moves the start away from the upper bound, so the size may have to be doubled until the far end
// is covered.
TEST(PlaneGeometryQuadCells, SquaresCoverTheirRectangles) {
  int64_t origin, size;
  SpanCell(1, 6, origin, size);
  EXPECT_EQ(size, 8);
  EXPECT_EQ(origin, 0);
  SpanCell(7, 10, origin, size); // 8 from 0 would end before 10: doubled
  EXPECT_EQ(origin, 0);
  EXPECT_EQ(size, 16);
  SpanCell(-3, -1, origin, size); // aligned below -3, then doubled to reach -1
  EXPECT_EQ(origin, -8);
  EXPECT_EQ(size, 8);
  int64_t ox, oy;
  // The corners may come in any order, here the larger one first. Both axes share one size, so the
  // X range from 1 to 10 sets it to 16 although Y covers only 2.
  QuadSquareForRect(10, 3, 1, 1, ox, oy, size);
  EXPECT_EQ(ox, 0);
  EXPECT_EQ(oy, 0);
  EXPECT_EQ(size, 16);
  EXPECT_LE(static_cast<double>(ox), 1);
  EXPECT_GE(static_cast<double>(ox + size), 10);
}

// The first two arguments are the present origin and size, the next two the new bounds. Bounds
// that already fit change nothing. Going down to -3 moves the origin to -8, and the size must grow
// with it so that the old end at 8 stays covered.
TEST(PlaneGeometryQuadCells, ExtendQuadSpanGrowsOverNewExtents) {
  int64_t origin, size;
  ExtendQuadSpan(0, 8, 1, 7, origin, size);
  EXPECT_EQ(origin, 0);
  EXPECT_EQ(size, 8);
  ExtendQuadSpan(0, 8, -3, 5, origin, size);
  EXPECT_EQ(origin, -8);
  EXPECT_LE(static_cast<double>(origin), -3);
  EXPECT_GE(static_cast<double>(origin + size), 8);
  // A size of 0 means that there is no span yet, so only the new bounds from 2.5 to 9.5 have to be
  // covered.
  ExtendQuadSpan(0, 0, 2.5, 9.5, origin, size);
  EXPECT_LE(static_cast<double>(origin), 2.5);
  EXPECT_GE(static_cast<double>(origin + size), 9.5);
}

// Equal bounds have no width, yet the size must come out as at least 1, because a size of 0 would
// again read as no span.
TEST(PlaneGeometryQuadCells, ExtendQuadSpanOfASinglePointHasAUnitSize) {
  int64_t origin = 0, size = 0;
  ExtendQuadSpan(0, 0, 5, 5, origin, size);
  EXPECT_EQ(origin, 5);
  EXPECT_GE(size, 1);
}

// The second argument is the power of ten of the step: -2 rounds to hundredths and 2 to hundreds.
// The step 0.01 is held in single precision, so 1.005 becomes 101 such steps, which is
// 1.0099999774 and not 1.01. Halves go away from zero, and 2.4999999999 is close enough to a half
// to go up to 3.
TEST(PlaneGeometryRounding, RoundToDigitUsesTheSinglePrecisionStep) {
  struct Case {
    double x;
    int8_t n;
    double result;
  } cases[] = {
      {1.005, -2, 1.0099999774247408},
      {-2.5, 0, -3},
      {2.5, 0, 3},
      {2.4999999999, 0, 3},
      {1234.5, 2, 1200},
      {-0.004, -2, 0},
      {0, -3, 0},
  };
  // The comparison is exact on purpose: a step in double precision would give a slightly different
  // first result and has to be noticed.
  for (const Case& c : cases) EXPECT_EQ(RoundToDigit(c.x, c.n), c.result) << c.x;
}

} // namespace
} // namespace kuv
