// The union of areas bounded by shared lines: the operand checks with their error codes, shared
// lines and filled holes, and unions of neighbouring cells of a jittered grid against GEOS.
#include "network/geometry_operations.h"

#include "geometry/areas_from_lines.h"
#include "geometry/composite_geometries.h"
#include "geometry/tests/geometry_test_support.h"
#include "network/register_classes.h"

#include <geos_c.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace kuv {
namespace {

using Points = std::vector<std::pair<double, double>>;

// Each test draws lines, lets the area builder turn them into line-bounded areas, picks operands
// by a point inside them and checks the error code, area and holes of the union. The fixture owns
// the line layer and the built areas, while a result belongs to its tool until another owner takes
// it. Because the areas are built over the layer's lines, build must run before areaAt, and once
// per test, since a second call would overwrite the pointers that TearDown frees.
class GeometryUnionTest : public test::WorldGeometryTest {
protected:
  void SetUp() override {
    test::WorldGeometryTest::SetUp();
    RegisterNetworkClasses();
  }
  void TearDown() override {
    // The areas go before the layer whose lines bound them. A test that never got as far as
    // building leaves both pointers null, which delete accepts.
    delete areas;
    delete layer;
    test::WorldGeometryTest::TearDown();
  }
  // Builds the areas of the lines (kept by the fixture).
  void build(const std::vector<Points>& lines) {
    layer = new TPolyLineString;
    for (const Points& points : lines) {
      auto* line = new TPolyLineElement;
      for (auto [x, y] : points) line->AddXY(x, y);
      layer->AddAndUpdateRect(line);
    }
    TAreasFromClearLines builder;
    builder.SetInput(layer);
    builder.DoIt();
    areas = As<TEntity>(builder.GetOutput());
    // The builder is a local object; its output is detached here because the fixture keeps the
    // areas and frees them itself.
    builder.SetOutput(nullptr);
    ASSERT_NE(areas, nullptr);
  }
  // The built area whose inside holds the point, which becomes its
  // reference point (the builder places none).
  TPolyLineAreaElement* areaAt(double x, double y) {
    for (int i = 0; i < areas->Count(); ++i)
      if (auto* a = As<TPolyLineAreaElement>(areas->At(i)); a && a->IsHitByXY(x, y, 0)) {
        a->SetAbsRef(x, y);
        return a;
      }
    return nullptr;
  }
  // An area without a hole list counts as having 0 holes.
  static int holes(TAreaElement* area) { return area->GetHoles() ? area->GetHoles()->Count() : 0; }

  TPolyLineString* layer = nullptr;
  TEntity* areas = nullptr;
};

TEST_F(GeometryUnionTest, TwoAreasWithASharedLineBecomeOne) {
  // Two squares side by side, each side a line of its own.
  build({{{0, 0}, {10, 0}},
         {{10, 0}, {20, 0}},
         {{20, 0}, {20, 10}},
         {{20, 10}, {10, 10}},
         {{10, 10}, {0, 10}},
         {{0, 10}, {0, 0}},
         {{10, 0}, {10, 10}}});
  TPolyLineAreaElement* left = areaAt(5, 5);
  TPolyLineAreaElement* right = areaAt(15, 5);
  ASSERT_TRUE(left && right && left != right);
  // Index 6 is the last line passed to build, the side from (10, 0) to (10, 10) that both squares
  // use.
  TPolyLineElement* middle = As<TPolyLineElement>(layer->At(6));
  // Declared outside the inner block so that it is still there after the tool's destructor has
  // run.
  auto owner = std::make_unique<TOwnerEntity>();
  {
    TGeometryUnion tool;
    tool.SetGeometry1(left);
    tool.SetGeometry2(right);
    tool.DoIt();
    EXPECT_EQ(tool.GetError(), 0);
    auto* united = As<TPolyLineAreaElement>(tool.GetOutput());
    ASSERT_NE(united, nullptr);
    EXPECT_TRUE(united->IsMyOwner(&tool));
    // The sign of an area depends on the direction of its outline, so only the size is compared:
    // 100 + 100.
    EXPECT_NEAR(std::abs(united->GetArea()), 200, 1e-9);
    EXPECT_EQ(holes(united), 0);
    int lines = 0;
    for (int i = 0; i < united->Count(); ++i) {
      EXPECT_NE(united->At(i), middle);
      lines += As<TPolyLineElement>(united->At(i)) != nullptr;
    }
    // Seven lines were drawn and the shared one drops out, which leaves six on the outline.
    EXPECT_EQ(lines, 6);
    // Taken over by another entity, the result outlives the tool.
    owner->AddElement(united);
  }
  ASSERT_EQ(owner->Count(), 1);
  EXPECT_NEAR(std::abs(As<TAreaElement>(owner->At(0))->GetArea()), 200, 1e-9);
  // Both operands stand as they were.
  EXPECT_NEAR(std::abs(left->GetArea()), 100, 1e-9);
  // The union must not take the shared line away from its operands.
  EXPECT_TRUE(middle->IsMyOwner(left));
}

TEST_F(GeometryUnionTest, AHoleFilledByTheOtherAreaDisappears) {
  build({{{0, 0}, {0, 30}, {30, 30}, {30, 0}, {0, 0}},
         {{10, 10}, {10, 20}, {20, 20}, {20, 10}, {10, 10}}});
  TPolyLineAreaElement* inner = areaAt(15, 15);
  TPolyLineAreaElement* outer = areaAt(5, 5);
  ASSERT_TRUE(inner && outer && inner != outer);
  // Makes sure the starting state has a hole; without it the check for no holes after the union
  // would prove nothing.
  ASSERT_EQ(holes(outer), 1);
  TGeometryUnion tool;
  tool.SetGeometry1(outer);
  tool.SetGeometry2(inner);
  tool.DoIt();
  EXPECT_EQ(tool.GetError(), 0);
  auto* united = As<TAreaElement>(tool.GetOutput());
  ASSERT_NE(united, nullptr);
  EXPECT_EQ(holes(united), 0);
  // The ring of 900 - 100 = 800 plus the inner square of 100 gives the full 30 x 30.
  EXPECT_NEAR(std::abs(united->GetArea()), 900, 1e-9);
  // A second run frees the first result.
  TElementRef<TElement> first = united;
  tool.DoIt();
  EXPECT_FALSE(first);
  EXPECT_NE(tool.GetOutput(), nullptr);
}

TEST_F(GeometryUnionTest, OperandsThatCannotBeUnited) {
  build({{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}},
         {{10, 10}, {10, 20}, {20, 20}, {20, 10}, {10, 10}}});
  TPolyLineAreaElement* a = areaAt(5, 5);
  TPolyLineAreaElement* cornerOnly = areaAt(15, 15);
  ASSERT_TRUE(a && cornerOnly);
  auto plain1 =
      std::unique_ptr<TAreaElement>(test::makePoly<TAreaElement>({{0, 0}, {0, 1}, {1, 1}}));
  auto plain2 =
      std::unique_ptr<TAreaElement>(test::makePoly<TAreaElement>({{1, 0}, {0, 1}, {1, 1}}));
  // Neither a point nor a line is an area, so each stands for an operand of the wrong class.
  auto point = std::make_unique<TPointElement>();
  auto line = std::unique_ptr<TPolyLineElement>(test::makePoly({{0, 0}, {1, 1}}));
  struct Case {
    const char* name;
    TGeometry *g1, *g2;
    int error;
  };
  // The codes tell the reasons apart: 1 for an operand that is no area, 2 for a missing one, 3 for
  // a plain area mixed with a line-bounded one, 4 for areas without a common line, 6 for two plain
  // areas. The mixed and missing cases run in both orders, as the code must not depend on which
  // operand is at fault.
  const std::vector<Case> cases = {
      {"only a corner shared", a, cornerOnly, 4},
      {"two plain areas", plain1.get(), plain2.get(), 6},
      {"plain with line-bounded", plain1.get(), a, 3},
      {"line-bounded with plain", a, plain1.get(), 3},
      {"second missing", a, nullptr, 2},
      {"first missing", nullptr, a, 2},
      {"a point", point.get(), a, 1},
      {"a line", a, line.get(), 1},
  };
  for (const Case& c : cases) {
    // A new tool for each case, so no error or output carries over from the one before.
    TGeometryUnion tool;
    tool.SetGeometry1(c.g1);
    tool.SetGeometry2(c.g2);
    tool.DoIt();
    EXPECT_EQ(tool.GetError(), c.error) << c.name;
    EXPECT_EQ(tool.GetOutput(), nullptr) << c.name;
  }
  TGeometryDifference difference;
  TGeometryIntersection intersection;
  // Difference and intersection answer with error 6 and no output even for two line-bounded areas,
  // operands that the union gets far enough with to report 4.
  for (TGeometryTool* tool : std::initializer_list<TGeometryTool*>{&difference, &intersection}) {
    tool->SetGeometry1(a);
    tool->SetGeometry2(cornerOnly);
    tool->DoIt();
    EXPECT_EQ(tool->GetError(), 6);
    EXPECT_EQ(tool->GetOutput(), nullptr);
    EXPECT_FALSE(tool->CHeckParameters());
  }
  // The base class accepts no operands by itself, but it supplies the property names for numbers 1
  // and 2; number 0 has an empty name.
  TGeometryTool base;
  EXPECT_FALSE(base.CHeckParameters());
  EXPECT_EQ(base.GetError(), 1);
  EXPECT_EQ(base.NumberToPropertyName(0), "");
  EXPECT_EQ(base.NumberToPropertyName(1), "Geometry1");
  EXPECT_EQ(base.NumberToPropertyName(2), "Geometry2");
}

// Neighbouring cells of a grid whose nodes are jittered (general position):
// each union is GEOS's union of the two cells, one outline without holes.
TEST_F(GeometryUnionTest, UnionsOfGridCellsAreGeosUnions) {
  // The fixed seed repeats the same grid and the same picks on every run with a given standard
  // library.
  std::mt19937 random(154);
  std::uniform_real_distribution<double> jitter(-2.5, 2.5);
  const int n = 6;
  std::map<std::pair<int, int>, std::pair<double, double>> node;
  // i % n and j % n are 0 on the rim, so rim nodes keep that coordinate at 0 or 60 and the grid's
  // outline stays a square. Inside, a shift of at most 2.5 on a spacing of 10 keeps neighbouring
  // nodes at least 5 apart along their axis.
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j)
      node[{i, j}] = {10.0 * i + (i % n ? jitter(random) : 0),
                      10.0 * j + (j % n ? jitter(random) : 0)};
  std::vector<Points> lines;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) {
      // Each grid edge becomes one line of its own, so two neighbouring cells share exactly one
      // line.
      if (i < n) lines.push_back({node[{i, j}], node[{i + 1, j}]});
      if (j < n) lines.push_back({node[{i, j}], node[{i, j + 1}]});
    }
  build(lines);
  GEOSContextHandle_t ctx = GEOS_init_r();
  auto cell = [&](int i, int j) {
    // Five points for four corners, because a GEOS ring must repeat its first point at the end.
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(ctx, 5, 2);
    const std::pair<int, int> corners[] = {{i, j}, {i, j + 1}, {i + 1, j + 1}, {i + 1, j}, {i, j}};
    for (unsigned k = 0; k < 5; ++k) {
      auto [x, y] = node[corners[k]];
      GEOSCoordSeq_setXY_r(ctx, s, k, x, y);
    }
    // The ring takes over the sequence and the polygon the ring, so destroying the polygon later
    // frees them too.
    return GEOSGeom_createPolygon_r(ctx, GEOSGeom_createLinearRing_r(ctx, s), nullptr, 0);
  };
  // The mean of the corners lies inside the cell because the jitter cannot make it concave: a
  // corner pushed to (2.5, 2.5) at most reaches the line x + y = 5 through its neighbours at (7.5,
  // -2.5) and (-2.5, 7.5).
  auto centre = [&](int i, int j) {
    double x = 0, y = 0;
    for (auto c : {std::pair{i, j}, {i, j + 1}, {i + 1, j + 1}, {i + 1, j}}) {
      x += node[c].first / 4;
      y += node[c].second / 4;
    }
    return std::pair{x, y};
  };
  std::uniform_int_distribution<int> pick(0, n - 1);
  for (int run = 0; run < 25; ++run) {
    const int i = pick(random), j = pick(random);
    const bool across = run % 2 == 0;
    // Even runs take the neighbour in i, odd runs the one in j. In the last column or row the step
    // goes back, so i = 5 pairs with 4.
    const int i2 = across ? (i + 1 < n ? i + 1 : i - 1) : i;
    const int j2 = across ? j : (j + 1 < n ? j + 1 : j - 1);
    auto [x1, y1] = centre(i, j);
    auto [x2, y2] = centre(i2, j2);
    TPolyLineAreaElement* a = areaAt(x1, y1);
    TPolyLineAreaElement* b = areaAt(x2, y2);
    ASSERT_TRUE(a && b && a != b);
    TGeometryUnion tool;
    tool.SetGeometry1(a);
    tool.SetGeometry2(b);
    tool.DoIt();
    ASSERT_EQ(tool.GetError(), 0);
    auto* united = As<TAreaElement>(tool.GetOutput());
    ASSERT_NE(united, nullptr);
    GEOSGeometry* g1 = cell(i, j);
    GEOSGeometry* g2 = cell(i2, j2);
    GEOSGeometry* u = GEOSUnion_r(ctx, g1, g2);
    double expected = 0;
    GEOSArea_r(ctx, u, &expected);
    EXPECT_EQ(GEOSGeomTypeId_r(ctx, u), GEOS_POLYGON);
    // Confirms on the GEOS side that two cells with a common edge form one polygon without holes,
    // the shape expected of the tool's result.
    EXPECT_EQ(GEOSGetNumInteriorRings_r(ctx, u), 0);
    EXPECT_NEAR(std::abs(united->GetArea()), expected, 1e-7);
    EXPECT_EQ(holes(united), 0);
    // The second cell's centre must be inside as well, so a result that merely returned the first
    // cell would fail here too.
    EXPECT_TRUE(united->IsHitByXY(x2, y2, 0));
    for (GEOSGeometry* g : {g1, g2, u}) GEOSGeom_destroy_r(ctx, g);
  }
  GEOS_finish_r(ctx);
}

} // namespace
} // namespace kuv
