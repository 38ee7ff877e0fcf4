// The spatial relation of two geometries: a table of the odd cases, and random lines and
// polygons compared with GEOS.
#include "processing/network/spatial_analysis.h"

#include "geometry/composite_geometries.h"
#include "geometry/tests/geometry_test_support.h"

#include <geos_c.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace kuv {
namespace {

using test::makePoly;

// Checks Relate on a table of pairs with known answers and on random shapes whose answer comes
// from GEOS. The fixture holds one tool for all calls of a test and a list of the geometries
// passed through keep, which TearDown deletes. Holes and the parts of composites are not passed
// through keep, so only their top geometry is in that list. A geometry made inside a loop
// therefore lives until the end of its test.
class SpatialRelate : public test::GeometryTest {
protected:
  void TearDown() override {
    // The geometries go first, while whatever the base fixture set up is still in place.
    for (TElement* e : made) delete e;
    test::GeometryTest::TearDown();
  }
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
  // A square with a square hole in its middle: 0..10 with the hole 3..7.
  TAreaElement* ring() {
    TAreaElement* a = area({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
    a->AddHole(makePoly<TAreaElement>({{3, 3}, {3, 7}, {7, 7}, {7, 3}}));
    return a;
  }
  std::vector<TElement*> made;
  TSpatialAnalysisTool tool;
};

TEST_F(SpatialRelate, TableOfPairs) {
  struct Case {
    std::string name;
    // Functions rather than pointers, so a row's shapes are built only when the loop reaches it;
    // point, multiArea and chain are built beforehand and returned as they are.
    std::function<TGeometry*()> a, b;
    bool expected;
  };
  auto* point = keep(new TPointElement);
  point->SetMinX(5);
  point->SetMinY(5);
  auto* multiArea = keep(new TMultiAreaElement);
  // This part lies far from the line (21,1)-(22,2), so a true answer has to come from the part
  // added next.
  multiArea->AddElement(makePoly<TAreaElement>({{100, 100}, {100, 101}, {101, 101}, {101, 100}}));
  multiArea->AddElement(makePoly<TAreaElement>({{20, 0}, {20, 4}, {24, 4}, {24, 0}}));
  // A chain whose last part alone reaches x = 30.
  auto* chain = keep(new TMultiPolyLineElement);
  chain->AddPolyLine(makePoly<TPolyLineElement>({{0, 20}, {10, 20}}), true);
  chain->AddPolyLine(makePoly<TPolyLineElement>({{10, 20}, {30, 20}}), true);

  const std::vector<Case> cases{
      {"lines crossing",
       [&] {
         return line({{0, 0}, {10, 10}});
       },
       [&] {
         return line({{0, 10}, {10, 0}});
       },
       true},
      {"line ending on another",
       [&] {
         // The end (5, 5) lies on the other line, so one cross product is zero and the touching
         // branch decides.
         return line({{5, 5}, {5, 20}});
       },
       [&] {
         return line({{0, 5}, {10, 5}});
       },
       true},
      {"parallel lines apart",
       [&] {
         return line({{0, 0}, {10, 0}});
       },
       [&] {
         return line({{0, 1}, {10, 1}});
       },
       false},
      {"collinear overlap",
       [&] {
         // All four cross products are zero here; the overlap shows only because (10, 0) falls
         // within 5..15.
         return line({{0, 0}, {10, 0}});
       },
       [&] {
         return line({{5, 0}, {15, 0}});
       },
       true},
      {"collinear apart",
       [&] {
         return line({{0, 0}, {4, 0}});
       },
       [&] {
         return line({{5, 0}, {15, 0}});
       },
       false},
      {"line inside area",
       [&] {
         // No segments meet, so the answer comes from the vertex (1, 1): inside the outer ring and
         // outside the hole.
         return line({{1, 1}, {2, 2}});
       },
       [&] { return ring(); }, true},
      {"line inside the hole",
       [&] {
         return line({{4, 4}, {6, 6}});
       },
       [&] { return ring(); }, false},
      {"line across the hole border",
       [&] {
         // The line leaves the hole exactly through its corner (7, 7), so this is a touch of two
         // edges and not a proper crossing.
         return line({{4, 4}, {8, 8}});
       },
       [&] { return ring(); }, true},
      {"line in the notch of a concave area",
       [&] {
         // The boxes overlap, yet a ray from (4, 6) towards larger x passes the edges at x = 7 and
         // x = 10: two flips, hence outside.
         return line({{4, 6}, {6, 8}});
       },
       [&] {
         return area({{0, 0}, {0, 10}, {3, 10}, {3, 5}, {7, 5}, {7, 10}, {10, 10}, {10, 0}});
       },
       false},
      {"area inside area",
       [&] {
         return area({{1, 1}, {1, 2}, {2, 2}, {2, 1}});
       },
       [&] { return ring(); }, true},
      {"area containing area", [&] { return ring(); },
       [&] {
         // The reverse of the row before, which needs the second of the two containment calls in
         // Relate.
         return area({{1, 1}, {1, 2}, {2, 2}, {2, 1}});
       },
       true},
      {"area inside the hole",
       [&] {
         return area({{4, 4}, {4, 6}, {6, 6}, {6, 4}});
       },
       [&] { return ring(); }, false},
      {"areas sharing an edge",
       [&] {
         // The boxes share only x = 1, so this row fails if the box rejection stops being strict.
         return area({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
       },
       [&] {
         return area({{1, 0}, {1, 1}, {2, 1}, {2, 0}});
       },
       true},
      {"areas apart",
       [&] {
         return area({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
       },
       [&] {
         return area({{3, 0}, {3, 1}, {4, 1}, {4, 0}});
       },
       false},
      {"point in area", [&] { return point; }, [&] { return ring(); }, false},
      {"area and point", [&] { return ring(); }, [&] { return point; }, false},
      {"second part of a multi-area",
       [&] {
         return line({{21, 1}, {22, 2}});
       },
       [&] { return multiArea; }, true},
      {"last part of a chain",
       [&] {
         // Meets the chain at (25, 20), past the first part's end at x = 10.
         return line({{25, 15}, {25, 25}});
       },
       [&] { return chain; }, true},
      {"nil", [&] { return nullptr; }, [&] { return ring(); }, false},
  };
  for (const Case& c : cases) EXPECT_EQ(tool.Relate(c.a(), c.b()), c.expected) << c.name;
}

// Small random lines, triangles and rectangles on an integer grid, each pair
// asked of GEOS too: touching and shared edges are common there.
TEST_F(SpatialRelate, AgreesWithGeosOnRandomShapes) {
  GEOSContextHandle_t ctx = GEOS_init_r();
  // A fixed seed gives the same shapes on each run of a build, so a reported pair number can be
  // looked up again.
  std::mt19937 random(36);
  std::uniform_int_distribution<int> coord(0, 8);
  // One shape in both forms: geometry is deleted by the fixture, geos by the loop below.
  struct Shape {
    TGeometry* geometry;
    GEOSGeometry* geos;
  };
  auto seq = [&](const std::vector<std::pair<double, double>>& p, bool close) {
    // GEOS wants a ring to repeat its first point: three vertices give n = 4, and index 3 wraps to
    // 3 % 3 = 0.
    const unsigned n = static_cast<unsigned>(p.size() + (close ? 1 : 0));
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(ctx, n, 2);
    for (unsigned i = 0; i < n; ++i) {
      const auto& q = p[i % p.size()];
      GEOSCoordSeq_setXY_r(ctx, s, i, q.first, q.second);
    }
    return s;
  };
  auto makeShape = [&](int kind) -> Shape {
    std::vector<std::pair<double, double>> p;
    if (kind == 2) {
      int x0 = coord(random), y0 = coord(random), x1 = coord(random), y1 = coord(random);
      // Widens a rectangle of zero width, so x1 can reach 9 although coord stops at 8.
      if (x0 == x1) ++x1;
      if (y0 == y1) ++y1;
      p = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    } else {
      for (int i = 0; i < 3; ++i) p.emplace_back(coord(random), coord(random));
    }
    if (kind == 0) {
      auto* l = new TPolyLineElement;
      for (auto [x, y] : p) l->AddXY(x, y);
      return {keep(l), GEOSGeom_createLineString_r(ctx, seq(p, false))};
    }
    // Twice the signed area, zero for collinear vertices: (0,0), (2,2), (4,4) gives 2 * 4 - 2 * 4
    // = 0. Small integers keep the comparison with zero exact.
    auto twice = [&] {
      return (p[1].first - p[0].first) * (p[2].second - p[0].second) -
             (p[1].second - p[0].second) * (p[2].first - p[0].first);
    };
    while (kind == 1 && twice() == 0) // no flat triangles
      p = {{coord(random), coord(random)},
           {coord(random), coord(random)},
           {coord(random), coord(random)}};
    auto* a = new TAreaElement;
    for (auto [x, y] : p) a->AddXY(x, y);
    // The ring takes over the sequence and the polygon takes over the ring, so destroying the
    // polygon frees all three.
    GEOSGeometry* shell = GEOSGeom_createLinearRing_r(ctx, seq(p, true));
    return {keep(a), GEOSGeom_createPolygon_r(ctx, shell, nullptr, 0)};
  };
  int disagreements = 0;
  for (int i = 0; i < 3000; ++i) {
    // Any nine successive values of i cover all nine pairs of kinds; i = 5 gives kinds 2 and 1.
    Shape a = makeShape(i % 3), b = makeShape((i / 3) % 3);
    // GEOS returns 2 on an exception, which counts here as not intersecting.
    const bool expected = GEOSIntersects_r(ctx, a.geos, b.geos) == 1;
    // The counter moves only on a mismatch, and only the first four are reported, enough to fail
    // the test without flooding the log.
    if (tool.Relate(a.geometry, b.geometry) != expected && ++disagreements < 5)
      ADD_FAILURE() << "pair " << i << " GEOS says " << expected;
    GEOSGeom_destroy_r(ctx, a.geos);
    GEOSGeom_destroy_r(ctx, b.geos);
  }
  // The context goes last, because destroying the shapes still needs it.
  GEOS_finish_r(ctx);
}

} // namespace
} // namespace kuv
