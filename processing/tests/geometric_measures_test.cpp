// The measures under the geometric checks: the range rule, vertex angles in ring order, segment
// lengths, the label point in its area (GEOS as oracle), a point on a line, and the orphans a
// long-lived tree must drop.
#include "processing/checks/geometric_measures.h"

#include "geometry/composite_geometries.h"
#include "geometry/quad_tree.h"
#include "geometry/tests/geometry_test_support.h"

#include <geos_c.h>

#include <cmath>
#include <random>
#include <vector>

namespace kuv {
namespace {

using test::makePoly;

// Feeds small hand-made shapes to the measure functions and compares the results with worked
// tables, or with GEOS for random polygons. The walkers report through a callback: visitor() hands
// one out that copies each measure into the recorder and answers whether to go on, and the test
// then reads the collected list. The callback holds a pointer to its recorder, so the recorder
// must outlive the walk. Geometry tests share a fixture that destroys the registered top-level
// objects afterwards; holes, parts and boundary lines handed to a parent are not registered.
struct MeasuresSeen {
  std::vector<TShapeMeasure> all;
  TShapeVisitor visitor(bool goOn = true) {
    return [this, goOn](const TShapeMeasure& m) {
      all.push_back(m);
      return goOn;
    };
  }
};

TEST(GeometricMeasuresRange, TableOfStates) {
  struct Case {
    double value, min, max;
    bool outSide;
    int state;
  };
  // With outSide false both bounds are allowed: 0.5 gives 0, 0.49 gives 1 (too low) and 3.01 gives
  // 2 (too high). With outSide true the closed range itself is forbidden: 0.5, 1.0 and 3.0 give 3,
  // while 0.4 and 3.1 give 0. NaN gives 0 either way, so an undefined measure is not reported.
  const Case cases[] = {
      {0.5, 0.5, 3.0, false, 0},  {3.0, 0.5, 3.0, false, 0}, {0.49, 0.5, 3.0, false, 1},
      {3.01, 0.5, 3.0, false, 2}, {0.5, 0.5, 3.0, true, 3},  {3.0, 0.5, 3.0, true, 3},
      {1.0, 0.5, 3.0, true, 3},   {0.4, 0.5, 3.0, true, 0},  {3.1, 0.5, 3.0, true, 0},
      {NAN, 0.5, 3.0, false, 0},  {NAN, 0.5, 3.0, true, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RangeState(c.value, c.min, c.max, c.outSide), c.state)
        << c.value << " in " << c.min << ".." << c.max << (c.outSide ? " outside" : "");
}

TEST(GeometricMeasuresRange, RayAngles) {
  struct Case {
    double ax, ay, vx, vy, bx, by, angle;
  };
  // The angle lies at (vx, vy), between the rays to (ax, ay) and (bx, by). In the first row the
  // rays from (1,0) point to opposite sides, hence pi. The last row guards against NaN: the arc
  // cosine of a value below -1 is NaN, which EXPECT_NEAR does not accept.
  const Case cases[] = {
      {0, 0, 1, 0, 2, 0, M_PI},       // straight
      {0, 0, 1, 0, 0, 0, 0},          // folded back onto itself
      {1, 0, 0, 0, 0, 1, M_PI / 2},   // right angle
      {0, 0, 0, 0, 5, 5, 0},          // null ray
      {1e-11, 0, 0, 0, 5, 5, 0},      // shorter than 1e-10 on both axes
      {3, 0, 0, 0, 1e6, 1e-9, 1e-15}, // a sliver, not clamped to 0
      {-1, 1e-17, 0, 0, 1, 0, M_PI},  // a cosine rounding past -1
  };
  for (const Case& c : cases)
    EXPECT_NEAR(RayAngle(c.ax, c.ay, c.vx, c.vy, c.bx, c.by), c.angle, 1e-12)
        << c.ax << "," << c.ay << " " << c.vx << "," << c.vy << " " << c.bx << "," << c.by;
}

class GeometricMeasures : public test::GeometryTest {
protected:
  // Objects go in the order they were registered, before the base fixture is torn down. A test
  // that destroys a registered object itself must first take it out of the list.
  void TearDown() override {
    for (TElement* e : made) DestroyElement(e);
    test::GeometryTest::TearDown();
  }
  // Returns the pointer with its own type, so a creation can be wrapped in place. Register owners
  // only, not what was given to them.
  template <class T> T* keep(T* e) {
    made.push_back(e);
    return e;
  }
  std::vector<TElement*> made;
};

TEST_F(GeometricMeasures, AnglesOfTheTriangleComeInRingOrder) {
  auto* triangle = keep(makePoly<TAreaElement>({{0, 0}, {100, 0}, {50, 1}}));
  MeasuresSeen seen;
  WalkVertexAngles(triangle, seen.visitor());
  ASSERT_EQ(seen.all.size(), 3u);
  // The apex stands 1 above the middle of a base of 100, so each base angle is atan2(1, 50), about
  // 0.02, and the apex gets the rest of pi, about 3.10. The walk starts at the second vertex and
  // ends with the first, whose angle needs the last vertex as its neighbour.
  const double base = std::atan2(1, 50), top = M_PI - 2 * base;
  const double expected[3][3] = {{base, 100, 0}, {top, 50, 1}, {base, 0, 0}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(seen.all[i].value, expected[i][0], 1e-12) << i;
    EXPECT_EQ(seen.all[i].x, expected[i][1]) << i;
    EXPECT_EQ(seen.all[i].y, expected[i][2]) << i;
  }
}

TEST_F(GeometricMeasures, LinesHolesAndPartsGiveTheirRingsInOrder) {
  struct Case {
    const char* name;
    TPolyElement* geometry;
    bool stopAtFirst;
    std::vector<std::pair<double, double>> vertices;
  };
  auto* withHole = keep(makePoly<TAreaElement>({{0, 0}, {0, 10}, {10, 10}, {10, 0}}));
  withHole->AddHole(makePoly<TAreaElement>({{3, 3}, {3, 7}, {7, 7}}));
  auto* multi = keep(new TMultiAreaElement);
  auto* partA = makePoly<TAreaElement>({{20, 0}, {20, 4}, {24, 4}});
  partA->AddHole(makePoly<TAreaElement>({{21, 1}, {21, 2}, {22, 2}}));
  multi->AddElement(partA);
  multi->AddElement(makePoly<TAreaElement>({{30, 0}, {30, 4}, {34, 4}}));
  multi->AddElement(partA); // a part named twice is examined once
  // A line yields its inner vertices, a ring yields all of its own starting from the second, and
  // fewer than three vertices yield nothing. Holes follow their outer ring, before the next part.
  // In the row that stops early, a false answer ends just the current ring: (0,10) is followed by
  // (3,7) from the hole.
  const std::vector<Case> cases{
      {"straight line", keep(makePoly({{0, 0}, {1, 0}, {2, 0}})), false, {{1, 0}}},
      {"two-vertex line", keep(makePoly({{0, 0}, {1, 0}})), false, {}},
      {"two-vertex area", keep(makePoly<TAreaElement>({{0, 0}, {1, 0}})), false, {}},
      {"open line", keep(makePoly({{0, 0}, {1, 0}, {1, 1}, {2, 1}})), false, {{1, 0}, {1, 1}}},
      {"area with hole",
       withHole,
       false,
       {{0, 10}, {10, 10}, {10, 0}, {0, 0}, {3, 7}, {7, 7}, {3, 3}}},
      {"area with hole, first of each ring", withHole, true, {{0, 10}, {3, 7}}},
      {"multi-area",
       multi,
       false,
       {{20, 4}, {24, 4}, {20, 0}, {21, 2}, {22, 2}, {21, 1}, {30, 4}, {34, 4}, {30, 0}}},
  };
  for (const Case& c : cases) {
    MeasuresSeen seen;
    WalkVertexAngles(c.geometry, seen.visitor(!c.stopAtFirst));
    std::vector<std::pair<double, double>> got;
    for (const TShapeMeasure& m : seen.all) got.push_back({m.x, m.y});
    EXPECT_EQ(got, c.vertices) << c.name;
  }
  // The table compares positions only, so the angle of the straight line is checked separately
  // here.
  MeasuresSeen straight;
  WalkVertexAngles(cases[0].geometry, straight.visitor());
  EXPECT_DOUBLE_EQ(straight.all.at(0).value, M_PI);
}

TEST_F(GeometricMeasures, SegmentLengthsLeaveTheClosingSegmentAndStopOnRequest) {
  // The closing segment (0,5)->(0,0) is the short one.
  auto* area = keep(makePoly<TAreaElement>({{0, 0}, {10, 0}, {10, 5}, {0, 5.5}, {0, 5}}));
  MeasuresSeen seen;
  WalkSegmentLengths(area, seen.visitor());
  // Five vertices give four stored segments; the closing one would have been the fifth.
  ASSERT_EQ(seen.all.size(), 4u);
  EXPECT_DOUBLE_EQ(seen.all[0].value, 10);
  EXPECT_DOUBLE_EQ(seen.all[1].value, 5);
  EXPECT_DOUBLE_EQ(seen.all[3].value, 0.5);
  // A length is reported at the start of its segment: the 0.5 belongs to (0,5.5)->(0,5).
  EXPECT_EQ(seen.all[3].x, 0);
  EXPECT_EQ(seen.all[3].y, 5.5);
  MeasuresSeen first;
  WalkSegmentLengths(area, first.visitor(false));
  EXPECT_EQ(first.all.size(), 1u);
  MeasuresSeen single;
  WalkSegmentLengths(keep(makePoly({{1, 1}})), single.visitor());
  EXPECT_TRUE(single.all.empty());
}

TEST_F(GeometricMeasures, PointOnLineAtTheTolerance) {
  auto* line = keep(makePoly({{0, 0}, {10, 0}, {10, 10}}));
  struct Case {
    double x, y, tolerance;
    bool hit;
  };
  // A hit needs either a vertex at a distance up to and including the tolerance, or a
  // perpendicular foot on a segment at a distance strictly below it. For (12,12) both feet fall
  // off the segments, but the vertex (10,10) is about 2.83 away, within 5.
  const Case cases[] = {
      {5, 0.5, 0.5, false},   // perpendicular distance must be below the tolerance
      {5, 0.49, 0.5, true},   //
      {-0.5, 0, 0.5, true},   // within the tolerance of a vertex, bound included
      {-0.51, 0, 0.5, false}, // beyond the end: the foot is off the segment
      {10.3, 5, 0.5, true},   // second segment
      {12, 12, 5, true},      // near the last vertex only
      {5, 3, 2, false},       //
      {5, 0, 0, false},       // tolerance 0: on the segment is not below it
      {10, 10, 0, true},      // but a vertex itself is within it
  };
  for (const Case& c : cases)
    EXPECT_EQ(LineHitByPoint(line, c.x, c.y, c.tolerance), c.hit)
        << c.x << "," << c.y << " tol " << c.tolerance;
}

// Star polygons with a star hole around their centre, and random points:
// inside as GEOS says (points on a border are not drawn at random).
TEST_F(GeometricMeasures, PointInAreaAgreesWithGeos) {
  GEOSContextHandle_t geos = GEOS_init_r();
  // The fixed seed repeats the same draws on every run, so a failing shape number can be
  // reproduced.
  std::mt19937 random(40103);
  std::uniform_real_distribution<double> unit(0, 1);
  // The angle moves steadily one way round the centre while only the radius is random, so the ring
  // cannot cross itself.
  auto star = [&](double cx, double cy, double rmin, double rmax, int n) {
    std::vector<std::pair<double, double>> p;
    for (int i = 0; i < n; ++i) {
      const double a = -2 * M_PI * i / n, r = rmin + (rmax - rmin) * unit(random);
      p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return p;
  };
  auto ring = [&](const std::vector<std::pair<double, double>>& p) {
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(geos, static_cast<unsigned>(p.size() + 1), 2);
    // GEOS wants a closed ring, so the index wraps and the first point is written again at the
    // end. The area built below gets each point once.
    for (size_t i = 0; i <= p.size(); ++i) {
      const auto& [x, y] = p[i % p.size()];
      GEOSCoordSeq_setXY_r(geos, seq, static_cast<unsigned>(i), x, y);
    }
    return GEOSGeom_createLinearRing_r(geos, seq);
  };
  auto area = [&](const std::vector<std::pair<double, double>>& p) {
    auto* a = new TAreaElement;
    for (auto [x, y] : p) a->AddXY(x, y);
    return a;
  };
  int inside = 0, total = 0;
  for (int shape = 0; shape < 40; ++shape) {
    const double cx = 100 * unit(random), cy = 100 * unit(random);
    const auto outer = star(cx, cy, 5, 20, 5 + shape % 9);
    // The hole has to stay inside the outer star for the GEOS polygon to be valid. With at least 5
    // vertices at radius 5 or more, the outer edges come no closer to the centre than 5 *
    // cos(36°), about 4.05, and the hole reaches 4 at most. Keep this margin when changing radii
    // or vertex counts.
    const auto inner = star(cx, cy, 1, 4, 3 + shape % 5);
    TAreaElement* mine = keep(area(outer));
    if (shape % 2) mine->AddHole(area(inner));
    GEOSGeometry* holes[1] = {shape % 2 ? ring(inner) : nullptr};
    // The polygon takes over the shell and the hole ring, so destroying it frees them too. For
    // even shapes the hole count is 0 and the null entry is not used.
    GEOSGeometry* theirs = GEOSGeom_createPolygon_r(geos, ring(outer), holes, shape % 2);
    for (int k = 0; k < 50; ++k) {
      // The square reaches 22 from the centre and the star at most 20, so there is always room for
      // points outside.
      const double x = cx - 22 + 44 * unit(random), y = cy - 22 + 44 * unit(random);
      GEOSGeometry* point = GEOSGeom_createPointFromXY_r(geos, x, y);
      // GEOS answers 2 on an error, so the result is compared with 1 rather than taken as a truth
      // value.
      const bool expected = GEOSContains_r(geos, theirs, point) == 1;
      GEOSGeom_destroy_r(geos, point);
      EXPECT_EQ(AreaHoldsPoint(mine, x, y), expected) << shape << ": " << x << "," << y;
      inside += expected;
      ++total;
    }
    GEOSGeom_destroy_r(geos, theirs);
  }
  // Of 2000 points, more than 200 and fewer than 1800 must be inside; otherwise a function with
  // one constant answer could nearly pass.
  EXPECT_GT(inside, total / 10); // the draw reaches both sides
  EXPECT_LT(inside, total - total / 10);
  GEOS_finish_r(geos);
}

TEST_F(GeometricMeasures, MultiAreaAndLineBoundedAreaHoldTheirPoints) {
  auto* multi = keep(new TMultiAreaElement);
  auto* part = makePoly<TAreaElement>({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
  part->AddHole(makePoly<TAreaElement>({{3, 3}, {3, 7}, {7, 7}, {7, 3}}));
  multi->AddElement(part);
  multi->AddElement(makePoly<TAreaElement>({{20, 0}, {20, 4}, {24, 4}, {24, 0}}));
  auto* bounded = keep(new TPolyLineAreaElement);
  // Both lines run from (0,0) to (10,10), so one must be followed backwards to close the square;
  // they are added with opposite flags.
  bounded->AddPolyLine(makePoly({{0, 0}, {0, 10}, {10, 10}}), true);
  bounded->AddPolyLine(makePoly({{0, 0}, {10, 0}, {10, 10}}), false);
  struct Case {
    TAreaElement* area;
    double x, y;
    bool inside;
  };
  // (5,5) lies in the hole of the first part, and (15,2) in the gap between the two parts.
  const Case cases[] = {{multi, 1, 1, true},   {multi, 5, 5, false},  {multi, 22, 2, true},
                        {multi, 15, 2, false}, {bounded, 5, 5, true}, {bounded, 11, 5, false}};
  for (const Case& c : cases)
    EXPECT_EQ(AreaHoldsPoint(c.area, c.x, c.y), c.inside) << c.x << "," << c.y;
}

TEST_F(GeometricMeasures, OrphansLeaveTheTreeAndHeldGeometriesStay) {
  auto* tree = keep(new TRectEntityQTree);
  tree->SetMaxLeafCount(2); // several leaves, elements stored in more than one
  std::vector<TEntity*> features;
  std::vector<TPolyLineElement*> lines;
  for (int i = 0; i < 8; ++i) {
    auto* feature = keep(new TEntity);
    auto* line = makePoly({{i * 10.0, 0}, {i * 10.0 + 15, 15}});
    // The line is now held by its feature and by the tree. It is not registered for teardown, as
    // the feature is.
    feature->AddElement(line);
    tree->SetNextRectEntity(line);
    features.push_back(feature);
    lines.push_back(line);
  }
  // The features of lines 2 and 5 go; the tree alone keeps their lines.
  for (int i : {2, 5}) {
    // Taken off the list first, or TearDown would destroy the feature a second time.
    made.erase(std::find(made.begin(), made.end(), features[static_cast<size_t>(i)]));
    DestroyElement(features[static_cast<size_t>(i)]);
  }
  DropOrphansOfTree(tree, -100, -100, 200, 200);
  // A line stored in several leaves may be met more than once, so distinct pointers are collected
  // before counting.
  std::vector<TElement*> stored;
  TQTreeWalker walk;
  for (TElement* e = walk.GetFirstElementForRectangle(tree, -100, -100, 200, 200, 0); e;
       e = walk.GetNextElement())
    if (std::find(stored.begin(), stored.end(), e) == stored.end()) stored.push_back(e);
  EXPECT_EQ(stored.size(), 6u);
  for (int i = 0; i < 8; ++i) {
    if (i == 2 || i == 5) continue;
    EXPECT_NE(std::find(stored.begin(), stored.end(), lines[static_cast<size_t>(i)]), stored.end())
        << i;
  }
}

} // namespace
} // namespace kuv
