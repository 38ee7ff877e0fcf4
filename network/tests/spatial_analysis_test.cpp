// The spatial relation of two geometries: tables of the odd cases, and random lines and star
// polygons in general position compared with GEOS.
#include "network/spatial_analysis.h"

#include "geometry/composite_geometries.h"
#include "geometry/tests/geometry_test_support.h"
#include "network/tests/random_star.h"

#include <geos_c.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace kuv {
namespace {

using test::makePoly;

// Geometries passed through keep() live until TearDown, so a test can build them inline in a call.
// One tool serves the whole test and carries its settings from one call to the next.
class SpatialRelate : public test::GeometryTest {
protected:
  void TearDown() override {
    for (TElement* e : made) delete e;
    test::GeometryTest::TearDown();
  }
  // Holes and parts handed to a parent are made without keep(), so that TearDown deletes just the
  // parent.
  template <class T> T* keep(T* e) {
    made.push_back(e);
    return e;
  }
  TPolyLineElement* line(std::initializer_list<std::pair<double, double>> p) {
    return keep(makePoly<TPolyLineElement>(p));
  }
  TAreaElement* area(std::initializer_list<std::pair<double, double>> p) {
    return keep(makePoly<TAreaElement>(p));
  }
  // The reference point should lie inside the area, as the relation of areas can depend on it: a
  // square inside another has no crossing edges to be found by.
  TAreaElement* areaAt(std::initializer_list<std::pair<double, double>> p, double rx, double ry) {
    TAreaElement* a = area(p);
    a->SetAbsRefX(rx);
    a->SetAbsRefY(ry);
    return a;
  }
  // A square with a square hole in its middle: 0..10 with the hole 3..7.
  TAreaElement* ring() {
    // The reference point (1,1) lies in the band between the outer edge and the hole, so it
    // belongs to the area itself.
    TAreaElement* a = areaAt({{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 1, 1);
    a->AddHole(makePoly<TAreaElement>({{3, 3}, {3, 7}, {7, 7}, {7, 3}}));
    return a;
  }
  std::vector<TElement*> made;
  TSpatialAnalysisTool tool;
};

struct RelateCase {
  std::string name;
  // Functions instead of pointers, so a row's geometries are built when the row runs.
  std::function<TGeometry*()> a, b;
  double tolerance;
  bool notEnds;
  bool expected;
  // What GetInside() must give after the call. It can differ from the answer: two related areas
  // leave it false.
  bool inside;
};

TEST_F(SpatialRelate, TableOfPairs) {
  auto* point = keep(new TPointElement);
  point->SetMinX(5);
  point->SetMinY(5);
  auto multiArea = [&](double x0) {
    auto* m = keep(new TMultiAreaElement);
    // This far part comes first, so a line or square near x0 is found only if the search goes on
    // to the second part.
    m->AddElement(makePoly<TAreaElement>({{100, 100}, {100, 101}, {101, 101}, {101, 100}}));
    m->AddElement(makePoly<TAreaElement>({{x0, 0}, {x0, 4}, {x0 + 4, 4}, {x0 + 4, 0}}));
    m->ResetAndUpdate();
    return m;
  };
  // The square 0..10 bounded by two shared lines.
  auto chainArea = [&] {
    auto* a = keep(new TPolyLineAreaElement);
    a->AddPolyLine(makePoly<TPolyLineElement>({{0, 0}, {0, 10}, {10, 10}}), true);
    a->AddPolyLine(makePoly<TPolyLineElement>({{10, 10}, {10, 0}, {0, 0}}), true);
    return a;
  };
  auto sq = [&](double x0, double y0, double s) {
    return areaAt({{x0, y0}, {x0, y0 + s}, {x0 + s, y0 + s}, {x0 + s, y0}}, x0 + s / 2, y0 + s / 2);
  };
  const std::vector<RelateCase> cases{
      // Line with line.
      {"nearest vertices exactly at the tolerance",
       [&] {
         // (0,0) and (3,4) are exactly 5 apart, and a distance equal to the tolerance still
         // counts; at 4.999 the same pair fails.
         return line({{0, 0}, {-10, 0}});
       },
       [&] {
         return line({{3, 4}, {13, 4}});
       },
       5, false, true, false},
      {"nearest vertices just beyond the tolerance",
       [&] {
         return line({{0, 0}, {-10, 0}});
       },
       [&] {
         return line({{3, 4}, {13, 4}});
       },
       4.999, false, false, false},
      {"vertex exactly at the tolerance from a segment",
       [&] {
         return line({{0, 0}, {10, 0}});
       },
       [&] {
         // (5,2) is 2 from the segment but about 5.4 from its nearest vertex, so comparing
         // vertices alone would miss it.
         return line({{5, 2}, {5, 12}});
       },
       2, false, true, false},
      {"vertex just beyond the tolerance from a segment",
       [&] {
         return line({{0, 0}, {10, 0}});
       },
       [&] {
         return line({{5, 2}, {5, 12}});
       },
       1.999, false, false, false},
      {"ends near each other",
       [&] {
         return line({{0, 0}, {10, 0}});
       },
       [&] {
         return line({{12, 2}, {20, 10}});
       },
       3, false, true, false},
      {"ends near each other with NotEnds",
       [&] {
         return line({{0, 0}, {10, 0}});
       },
       [&] {
         // The ends (10,0) and (12,2) are about 2.83 apart, within 3, but with NotEnds two ends
         // near each other do not count. The same lines without it are related.
         return line({{12, 2}, {20, 10}});
       },
       3, true, false, false},
      {"ends touching with NotEnds meet through the segments",
       [&] {
         return line({{0, 0}, {10, 0}});
       },
       [&] {
         // NotEnds drops the comparison of the two ends, yet the segments still share (10,0), so
         // the answer stays true even with tolerance 0.
         return line({{10, 0}, {20, 5}});
       },
       0, true, true, false},
      {"inner vertex near an end with NotEnds",
       [&] {
         return line({{0, 0}, {5, 5}, {10, 0}});
       },
       [&] {
         // (5,5) is an inner vertex of the first line, so its distance of 1 to the end (5,6)
         // counts despite NotEnds.
         return line({{5, 6}, {5, 20}});
       },
       1, true, true, false},
      {"lines crossing without tolerance",
       [&] {
         return line({{0, 0}, {10, 10}});
       },
       [&] {
         return line({{0, 10}, {10, 0}});
       },
       0, false, true, false},
      {"parallel lines apart",
       [&] {
         return line({{0, 0}, {10, 0}});
       },
       [&] {
         return line({{0, 1}, {10, 1}});
       },
       0.5, false, false, false},
      // Line with area.
      {"line crossing with no vertex or midpoint inside",
       [&] {
         // The midpoint is (14.5, 3), outside the square. A line is tested against an area by its
         // vertices and midpoints, so this real crossing answers false.
         return line({{-1, 3}, {30, 3}});
       },
       [&] { return sq(0, 0, 10); }, 0, false, false, false},
      {"line crossing with its midpoint inside",
       [&] {
         // Here the midpoint is (5.5, 3), which lies inside, although both vertices are outside.
         return line({{-1, 3}, {12, 3}});
       },
       [&] { return sq(0, 0, 10); }, 0, false, true, true},
      {"area with line", [&] { return sq(0, 0, 10); },
       [&] {
         return line({{-5, 5}, {5, 5}, {5, 20}});
       },
       0, false, true, true},
      {"line outside the rectangle whatever the tolerance",
       [&] {
         // The line starts 1 away from the square, far within the tolerance of 100: the tolerance
         // has no effect between a line and an area.
         return line({{11, 0}, {20, 0}});
       },
       [&] { return sq(0, 0, 10); }, 100, false, false, false},
      {"line inside the hole",
       [&] {
         return line({{4, 4}, {6, 6}});
       },
       [&] { return ring(); }, 0, false, false, false},
      {"line from the hole into the area",
       [&] {
         // The midpoint (6.5, 6.5) is still in the hole; it is the vertex (9,9) that lies in the
         // area.
         return line({{4, 4}, {9, 9}});
       },
       [&] { return ring(); }, 0, false, true, true},
      {"second part of a multi-area",
       [&] {
         return line({{21, 1}, {22, 2}});
       },
       [&] { return multiArea(20); }, 0, false, true, true},
      {"area bounded by lines",
       [&] {
         return line({{2, 2}, {3, 3}});
       },
       chainArea, 0, false, true, true},
      // Area with area.
      {"squares sharing an edge", [&] { return sq(0, 0, 1); }, [&] { return sq(1, 0, 1); }, 0,
       false, false, false},
      {"squares sharing a corner", [&] { return sq(0, 0, 1); }, [&] { return sq(1, 1, 1); }, 0,
       false, false, false},
      {"square inside another", [&] { return sq(2, 2, 1); }, [&] { return sq(0, 0, 10); }, 0, false,
       true, false},
      {"square around another", [&] { return sq(0, 0, 10); }, [&] { return sq(2, 2, 1); }, 0, false,
       true, false},
      {"square in the hole", [&] { return sq(4, 4, 2); }, [&] { return ring(); }, 0, false, false,
       false},
      {"a cross: the edges cross, nothing else lies inside",
       [&] {
         // The bars run from -10 to 14, so the middles of their long edges lie at 2, outside the
         // other bar's range of -1 to 1. Corners and reference points are outside as well, which
         // leaves the crossing edges as the one sign of overlap.
         return areaAt({{-10, -1}, {-10, 1}, {14, 1}, {14, -1}}, -9, 0);
       },
       [&] {
         return areaAt({{-1, -10}, {-1, 14}, {1, 14}, {1, -10}}, 0, -9);
       },
       0, false, true, false},
      {"multi-area with multi-area", [&] { return multiArea(20); }, [&] { return multiArea(22); },
       0, false, true, false},
      {"multi-area apart from a square", [&] { return multiArea(20); },
       [&] { return sq(40, 0, 4); }, 0, false, false, false},
      // Points and nil.
      {"point in area", [&] { return point; }, [&] { return ring(); }, 0, false, false, false},
      {"area and point", [&] { return ring(); }, [&] { return point; }, 0, false, false, false},
      {"point and line", [&] { return point; },
       [&] {
         // The line starts exactly on the point and the tolerance is 100, yet a point is related
         // to nothing.
         return line({{5, 5}, {6, 6}});
       },
       100, false, false, false},
      {"nil", [&] { return nullptr; }, [&] { return ring(); }, 0, false, false, false},
  };
  for (const RelateCase& c : cases) {
    tool.SetTolerance(c.tolerance);
    tool.SetNotEnds(c.notEnds);
    // Both flags start as true, so the checks below also show that Relate clears what an earlier
    // call left behind.
    tool.SetInside(true);
    tool.SetOver(true);
    EXPECT_EQ(tool.Relate(c.a(), c.b()), c.expected) << c.name;
    EXPECT_EQ(tool.GetInside(), c.inside) << c.name;
    EXPECT_FALSE(tool.GetOver()) << c.name;
  }
}

// This calls the comparison of two vertex chains directly. It looks for proper crossings: a touch
// or a shared end does not count, and a shared stretch counts only when ends is set.
TEST_F(SpatialRelate, ChainCrossingTouchesOverlapsAndShortChains) {
  struct Case {
    std::string name;
    std::vector<std::pair<double, double>> p1, p2;
    // A closed chain gets an extra segment from its last vertex back to its first. The third flag,
    // ends, is passed on for the pair as a whole.
    bool closed1, closed2, ends;
    bool expected, inside;
  };
  // The triangle's closing segment runs from (10,10) to (0,0) and meets the line from (8,2) to
  // (2,8) at (5,5), so the answer changes with closed1 alone. In the shared stretch the chains
  // overlap from x = 5 to 10.
  const std::vector<Case> cases{
      {"proper crossing", {{0, 0}, {10, 10}}, {{0, 10}, {10, 0}}, false, false, false, true, false},
      {"a vertex on the other segment is a touch",
       {{0, 0}, {10, 0}},
       {{5, 0}, {5, 10}},
       false,
       false,
       false,
       false,
       false},
      {"shared end point",
       {{0, 0}, {10, 0}},
       {{10, 0}, {10, 10}},
       false,
       false,
       false,
       false,
       false},
      {"shared stretch without Ends",
       {{0, 0}, {10, 0}},
       {{5, 0}, {15, 0}},
       false,
       false,
       false,
       false,
       false},
      {"shared stretch with Ends",
       {{0, 0}, {10, 0}},
       {{5, 0}, {15, 0}},
       false,
       false,
       true,
       true,
       true},
      {"an open chain has no closing segment",
       {{0, 0}, {10, 0}, {10, 10}},
       {{8, 2}, {2, 8}},
       false,
       false,
       false,
       false,
       false},
      {"the closing segment of a closed chain crosses",
       {{0, 0}, {10, 0}, {10, 10}},
       {{8, 2}, {2, 8}},
       true,
       false,
       false,
       true,
       false},
      {"the closing segment crosses",
       {{0, 0}, {10, 0}, {10, 10}},
       {{2, 5}, {2, 8}, {6, 5}},
       true,
       false,
       false,
       true,
       false},
      {"one vertex", {{0, 0}}, {{0, 10}, {10, 0}}, false, false, true, false, false},
      {"repeated vertices are no segment",
       {{5, 5}, {5, 5}},
       {{0, 10}, {10, 0}},
       false,
       false,
       false,
       false,
       false},
  };
  for (const Case& c : cases) {
    auto* a = keep(new TPolyLineElement);
    for (auto [x, y] : c.p1) a->AddXY(x, y);
    auto* b = keep(new TPolyLineElement);
    for (auto [x, y] : c.p2) b->AddXY(x, y);
    // Inside is cleared before the call, so a true value afterwards comes from this pair.
    tool.SetInside(false);
    EXPECT_EQ(tool.Relate_2PolyElements(a, b, c.closed1, c.closed2, c.ends), c.expected) << c.name;
    EXPECT_EQ(tool.GetInside(), c.inside) << c.name;
  }
  // A missing chain answers false even with all three flags set.
  EXPECT_FALSE(tool.Relate_2PolyElements(nullptr, line({{0, 0}, {1, 1}}), true, true, true));
}

// Random lines and star-shaped polygons with coordinates in general position,
// each pair also asked of GEOS.
class SpatialRelateOracle : public SpatialRelate {
protected:
  void SetUp() override {
    SpatialRelate::SetUp();
    ctx = GEOS_init_r();
  }
  void TearDown() override {
    // A context must outlive the geometries made with it, so each test destroys its own before it
    // returns.
    GEOS_finish_r(ctx);
    SpatialRelate::TearDown();
  }
  using Points = std::vector<std::pair<double, double>>;
  GEOSCoordSequence* seq(const Points& p, bool close) {
    // GEOS wants a ring's first point repeated at its end, while our areas are filled without the
    // repeat. A closed star of 5 vertices thus gets 6 points.
    const unsigned n = static_cast<unsigned>(p.size() + (close ? 1 : 0));
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(ctx, n, 2);
    // The remainder wraps the extra index back to 0, which writes the first point again. For an
    // open line it changes nothing. The list must not be empty.
    for (unsigned i = 0; i < n; ++i)
      GEOSCoordSeq_setXY_r(ctx, s, i, p[i % p.size()].first, p[i % p.size()].second);
    return s;
  }
  Points randomLine() {
    std::uniform_real_distribution<double> c(0, 20);
    std::uniform_int_distribution<int> n(2, 5);
    Points p;
    for (int i = n(random); i > 0; --i) p.emplace_back(c(random), c(random));
    return p;
  }
  // A polygon star-shaped around its centre, which is its reference point.
  Points randomStar(double& cx, double& cy) {
    // In order: centre coordinates from 3 to 17, radii from 0.5 to 6, and 3 to 9 vertices.
    return test::RandomStar(random, {3, 17, 0.5, 6, 3, 9}, cx, cy);
  }
  TPolyLineElement* ourLine(const Points& p) {
    auto* l = keep(new TPolyLineElement);
    for (auto [x, y] : p) l->AddXY(x, y);
    return l;
  }
  TAreaElement* ourArea(const Points& p, double cx, double cy) {
    auto* a = keep(new TAreaElement);
    for (auto [x, y] : p) a->AddXY(x, y);
    // The star's centre lies inside it, so it can serve as the reference point.
    a->SetAbsRefX(cx);
    a->SetAbsRefY(cy);
    return a;
  }
  GEOSGeometry* geosPolygon(const Points& p) {
    // The polygon takes over the ring and the ring its coordinates, so the caller destroys the
    // polygon alone.
    return GEOSGeom_createPolygon_r(ctx, GEOSGeom_createLinearRing_r(ctx, seq(p, true)), nullptr,
                                    0);
  }
  GEOSContextHandle_t ctx = nullptr;
  // Each test gets a new fixture and so starts from the same seed, whatever other tests ran before
  // it.
  std::mt19937 random{150};
};

// Crossing lines have distance 0 and are related under any tolerance drawn here, so one comparison
// covers both crossing and nearness.
TEST_F(SpatialRelateOracle, LineWithLineIsGeosDistanceWithinTolerance) {
  std::uniform_real_distribution<double> tolerance(0, 3);
  int related = 0;
  for (int i = 0; i < 2000; ++i) {
    const Points p1 = randomLine(), p2 = randomLine();
    const double t = tolerance(random);
    GEOSGeometry* g1 = GEOSGeom_createLineString_r(ctx, seq(p1, false));
    GEOSGeometry* g2 = GEOSGeom_createLineString_r(ctx, seq(p2, false));
    double distance = 0;
    // GEOS returns 1 on success; otherwise the distance would be meaningless.
    ASSERT_EQ(GEOSDistance_r(ctx, g1, g2, &distance), 1);
    GEOSGeom_destroy_r(ctx, g1);
    GEOSGeom_destroy_r(ctx, g2);
    tool.SetTolerance(t);
    const bool ours = tool.Relate(ourLine(p1), ourLine(p2));
    related += ours;
    ASSERT_EQ(ours, distance <= t)
        << "pair " << i << " distance " << distance << " tolerance " << t;
  }
  // Both answers are common in the set.
  EXPECT_GT(related, 200);
  EXPECT_LT(related, 1800);
}

TEST_F(SpatialRelateOracle, AreaWithAreaIsGeosInteriorsIntersect) {
  int related = 0;
  for (int i = 0; i < 2000; ++i) {
    double ax, ay, bx, by;
    const Points pa = randomStar(ax, ay), pb = randomStar(bx, by);
    GEOSGeometry* ga = geosPolygon(pa);
    GEOSGeometry* gb = geosPolygon(pb);
    // The first place of the pattern is interior with interior, and the others are left open.
    // Polygons that just share an edge or a corner therefore do not match, as in the table. A
    // result of 2 means an exception, hence the comparison with 1.
    const bool expected = GEOSRelatePattern_r(ctx, ga, gb, "T********") == 1;
    GEOSGeom_destroy_r(ctx, ga);
    GEOSGeom_destroy_r(ctx, gb);
    const bool ours = tool.Relate(ourArea(pa, ax, ay), ourArea(pb, bx, by));
    related += ours;
    ASSERT_EQ(ours, expected) << "pair " << i;
  }
  // Each answer must occur more than 200 times, so a tool that gave the same answer to nearly all
  // pairs would fail.
  EXPECT_GT(related, 200);
  EXPECT_LT(related, 1800);
}

// The expected answer is built from points, not from GEOS's own line with polygon relation,
// because the tool tests just a line's vertices and segment midpoints. The cases where the two
// differ are counted.
TEST_F(SpatialRelateOracle, LineWithAreaIsGeosPointInPolygonOfVerticesAndMidpoints) {
  int related = 0, crossingButFalse = 0;
  for (int i = 0; i < 2000; ++i) {
    double cx, cy;
    const Points line = randomLine(), star = randomStar(cx, cy);
    GEOSGeometry* polygon = geosPolygon(star);
    // The probes are the vertices followed by one midpoint for each segment, so a line of 3
    // vertices gives 5 points.
    Points probes = line;
    for (size_t k = 1; k < line.size(); ++k)
      probes.emplace_back((line[k - 1].first + line[k].first) / 2,
                          (line[k - 1].second + line[k].second) / 2);
    bool expected = false;
    for (auto [x, y] : probes) {
      GEOSGeometry* pt = GEOSGeom_createPointFromXY_r(ctx, x, y);
      // GEOSContains is false for a point on the boundary, so a probe has to lie in the interior
      // to count.
      expected = expected || GEOSContains_r(ctx, polygon, pt) == 1;
      GEOSGeom_destroy_r(ctx, pt);
    }
    GEOSGeometry* gl = GEOSGeom_createLineString_r(ctx, seq(line, false));
    const bool crosses = GEOSIntersects_r(ctx, gl, polygon) == 1;
    GEOSGeom_destroy_r(ctx, gl);
    GEOSGeom_destroy_r(ctx, polygon);
    const bool ours = tool.Relate(ourLine(line), ourArea(star, cx, cy));
    related += ours;
    crossingButFalse += crosses && !ours;
    ASSERT_EQ(ours, expected) << "pair " << i;
    // Between a line and an area Inside always equals the answer, unlike the pairs of areas in the
    // table.
    ASSERT_EQ(tool.GetInside(), expected) << "pair " << i;
  }
  EXPECT_GT(related, 200);
  // Lines that cross with no vertex or midpoint inside occur and answer false.
  EXPECT_GT(crossingButFalse, 0);
}

} // namespace
} // namespace kuv
