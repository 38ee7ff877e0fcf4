// Fitting a moving line layer to a fixed one: capture at the gravity distance, the choice among
// near fixed nodes, division at a fixed node near a line's body, a moving line replaced by the
// fixed line it follows, and the mean directions at a vertex.
#include "processing/lines/gravity_sync.h"

#include "geometry/features.h"
#include "geometry/tests/geometry_test_support.h"
#include "network/register_classes.h"

#include <cmath>
#include <string>
#include <vector>

namespace kuv {
namespace {

using GravityPoints = std::vector<std::pair<double, double>>;

GravityPoints gravityPointsOf(TPolyElement* line) {
  GravityPoints p;
  for (int i = 0; i < line->GetCoordsCount(); ++i) p.emplace_back(line->GetX(i), line->GetY(i));
  return p;
}

class GravitySync : public test::WorldGeometryTest {
protected:
  void SetUp() override {
    test::WorldGeometryTest::SetUp();
    RegisterNetworkClasses();
    RegisterGravitySyncClasses();
    moving = new TGeometryElementCollection;
    fixed = new TGeometryElementCollection;
  }
  void TearDown() override {
    delete tool;
    delete moving;
    delete fixed;
    test::WorldGeometryTest::TearDown();
  }
  TPolyLineElement* line(TGeometryElementCollection* layer, const GravityPoints& p) {
    auto* l = new TPolyLineElement;
    for (auto [x, y] : p) l->AddXY(x, y);
    layer->AddAndUpdateRect(l);
    return l;
  }
  // A fan of lines 100 long from (x, y) in the given directions (degrees).
  void fan(TGeometryElementCollection* layer, double x, double y, std::vector<double> degrees) {
    for (double d : degrees) {
      const double a = d * M_PI / 180;
      line(layer, {{x, y}, {x + 100 * std::cos(a), y + 100 * std::sin(a)}});
    }
  }
  void run(double gravity, bool marks = false) {
    delete tool;
    tool = new TSynchronizeLinesByGravity;
    tool->SetLines(moving);
    tool->SetFixedLines(fixed);
    tool->SetGravity(gravity);
    tool->SetGIndexSetting(marks);
    tool->DoIt();
  }
  std::vector<GravityPoints> lines(TGeometryElementCollection* layer) {
    std::vector<GravityPoints> out;
    for (TElement* e : layer->Elements()) out.push_back(gravityPointsOf(As<TPolyElement>(e)));
    return out;
  }
  TGeometryElementCollection* moving = nullptr;
  TGeometryElementCollection* fixed = nullptr;
  TSynchronizeLinesByGravity* tool = nullptr;
};

TEST_F(GravitySync, FreeEndCapturedWithinGravityOnly) {
  struct Case {
    std::string name;
    GravityPoints movingLine;
    GravityPoints expected;
  };
  const std::vector<Case> cases{
      {"an end at 0.9 G moves onto the fixed node", {{100, 9}, {100, 100}}, {{100, 0}, {100, 100}}},
      {"an end at 1.1 G stays", {{100, 11}, {100, 100}}, {{100, 11}, {100, 100}}},
      {"a dangling line shorter than G stays", {{100, 5}, {100, 12}}, {{100, 5}, {100, 12}}},
      {"an end on the node stays", {{100, 0}, {100, 100}}, {{100, 0}, {100, 100}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    moving->FreeAll();
    fixed->FreeAll();
    line(fixed, {{0, 0}, {100, 0}});
    line(moving, c.movingLine);
    run(10);
    EXPECT_EQ(tool->GetError(), 0);
    EXPECT_EQ(lines(moving), std::vector<GravityPoints>{c.expected});
    EXPECT_EQ(lines(fixed), (std::vector<GravityPoints>{{{0, 0}, {100, 0}}}));
  }
}

TEST_F(GravitySync, ThreeBranchNodePreferredUnlessTheNearerIsUnderHalfTheDistance) {
  struct Case {
    std::string name;
    double twoBranchDistance;
    bool movesToThreeBranch;
  };
  const std::vector<Case> cases{
      {"two-branch node somewhat nearer", 6, true},
      {"two-branch node under half the distance", 4, false},
  };
  const double a30 = M_PI / 6;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    moving->FreeAll();
    fixed->FreeAll();
    // The moving node of three branches at the origin; the fixed node of
    // three branches 9 below it; the fixed node of two branches on the
    // bisector at 30 degrees. No fixed branch runs within 30 degrees of a
    // moving one, so no line takes another's geometry.
    fan(moving, 0, 0, {90, 210, 330});
    fan(fixed, 0, -9, {270, 30, 150});
    const double tx = c.twoBranchDistance * std::cos(a30);
    const double ty = c.twoBranchDistance * std::sin(a30);
    fan(fixed, tx, ty, {30, 150});
    run(10);
    const std::pair<double, double> target =
        c.movesToThreeBranch ? std::pair<double, double>{0, -9} : std::pair{tx, ty};
    int ends = 0;
    for (const GravityPoints& p : lines(moving)) {
      // Every line of the fan now starts at the target; the far ends stay.
      EXPECT_NEAR(p.front().first, target.first, 1e-9);
      EXPECT_NEAR(p.front().second, target.second, 1e-9);
      EXPECT_NEAR(std::hypot(p.back().first, p.back().second), 100, 1e-9);
      ++ends;
    }
    EXPECT_EQ(ends, 3);
  }
}

TEST_F(GravitySync, LineDividedWhereAFixedNodeLiesNearItsBody) {
  line(fixed, {{50, 5}, {50, 100}});
  line(moving, {{0, 0}, {100, 0}});
  run(10);
  // The moving line was divided at the foot (50, 0), and the new node moved
  // onto the fixed end.
  std::vector<GravityPoints> got = lines(moving);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<GravityPoints>{{{0, 0}, {50, 5}}, {{50, 5}, {100, 0}}}));
  EXPECT_EQ(lines(fixed), (std::vector<GravityPoints>{{{50, 5}, {50, 100}}}));
}

TEST_F(GravitySync, MovingLineFollowingAFixedLineBecomesItsCopy) {
  const GravityPoints fixedLine{{0, 0}, {50, 3}, {100, 0}};
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed);
    moving->FreeAll();
    fixed->FreeAll();
    TPolyLineElement* f = line(fixed, fixedLine);
    GravityPoints m{{2, 1}, {50, -2}, {99, 1}};
    if (reversed) std::reverse(m.begin(), m.end());
    TPolyLineElement* l = line(moving, m);
    run(10, true);
    GravityPoints expected = fixedLine;
    if (reversed) std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(gravityPointsOf(l), expected);
    EXPECT_EQ(gravityPointsOf(f), fixedLine);
    // Marked: 1 at the start, 10 for the pair, 200 for the whole copy.
    EXPECT_EQ(l->GetGIndex(), 211);
    EXPECT_EQ(f->GetGIndex(), 211);
    ASSERT_EQ(tool->GetKomplementaries()->Count(), 1);
    auto* bridge = As<THBridge>(tool->GetKomplementaries()->At(0));
    ASSERT_NE(bridge, nullptr);
    EXPECT_TRUE(bridge->GetDone());
    EXPECT_EQ(bridge->GetSameDirection(), !reversed);
    EXPECT_EQ(bridge->GetA1(), f);
    EXPECT_EQ(bridge->GetA2(), l);
    EXPECT_TRUE(l->IsMyOwner(tool->GetSolvedL()));
  }
}

TEST_F(GravitySync, SharpVerticesBecomeLineEnds) {
  // Two spikes on one fixed line, one on a moving line; the layers lie apart.
  line(fixed, {{0, 0}, {50, 0}, {0, 5}, {50, 10}});
  line(moving, {{1000, 0}, {1100, 0}, {1000, 3}});
  run(1);
  std::vector<GravityPoints> gotFixed = lines(fixed), gotMoving = lines(moving);
  std::sort(gotFixed.begin(), gotFixed.end());
  std::sort(gotMoving.begin(), gotMoving.end());
  EXPECT_EQ(gotFixed,
            (std::vector<GravityPoints>{{{0, 0}, {50, 0}}, {{0, 5}, {50, 10}}, {{50, 0}, {0, 5}}}));
  EXPECT_EQ(gotMoving,
            (std::vector<GravityPoints>{{{1000, 0}, {1100, 0}}, {{1100, 0}, {1000, 3}}}));
}

TEST_F(GravitySync, MissingLayersAreErrors) {
  line(fixed, {{0, 0}, {10, 0}});
  run(10);
  EXPECT_EQ(tool->GetError(), 1);
  // An empty Lines takes Input.
  line(moving, {{0, 1}, {10, 20}});
  auto* other = new TGeometryElementCollection;
  delete tool;
  tool = new TSynchronizeLinesByGravity;
  tool->SetLines(other);
  tool->SetInput(moving);
  tool->SetGravity(5);
  tool->DoIt();
  EXPECT_EQ(tool->GetError(), 2);
  EXPECT_EQ(tool->GetLines(), moving);
  tool->SetFixedLines(fixed);
  tool->DoIt();
  EXPECT_EQ(tool->GetError(), 0);
  EXPECT_EQ(lines(moving), (std::vector<GravityPoints>{{{0, 0}, {10, 20}}}));
  // The positional arguments of scripts.
  EXPECT_EQ(tool->NumberToPropertyName(0), "FixedLines");
  EXPECT_EQ(tool->NumberToPropertyName(1), "Gravity");
  EXPECT_EQ(tool->NumberToPropertyName(2), "Test");
  delete other;
}

TEST_F(GravitySync, MeanDirectionsAtAVertex) {
  struct Case {
    std::string name;
    GravityPoints points;
    int index;
    double behind, ahead;
  };
  const double deg = M_PI / 180;
  const double bent = (45 * std::sqrt(200.0) + 90 * 10) / (std::sqrt(200.0) + 10) * deg;
  const std::vector<Case> cases{
      {"a right angle", {{0, 0}, {10, 0}, {10, 10}}, 1, M_PI, M_PI / 2},
      {"weighted by length", {{0, 0}, {10, 0}, {20, 10}, {20, 20}}, 1, M_PI, bent},
      {"across the seam",
       {{0, 0},
        {10 * std::cos(-10 * deg), 10 * std::sin(-10 * deg)},
        {10 * std::cos(-10 * deg) + 10 * std::cos(10 * deg),
         10 * std::sin(-10 * deg) + 10 * std::sin(10 * deg)}},
       0,
       0,
       0},
      {"the last vertex", {{0, 0}, {10, 0}}, 1, M_PI, 0},
      {"outside the line", {{0, 0}, {10, 0}}, 5, 0, 0},
  };
  auto* sync = new TSynchronizeLinesByGravity;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* l = new TPolyLineElement;
    for (auto [x, y] : c.points) l->AddXY(x, y);
    double behind = -1, ahead = -1;
    sync->FindLineAnglesAtIndex(l, c.index, behind, ahead);
    EXPECT_NEAR(behind, c.behind, 1e-9);
    EXPECT_NEAR(std::fmod(ahead + 1e-12, 2 * M_PI), c.ahead, 1e-9);
    delete l;
  }
  double a = -1, b = -1;
  sync->FindLineAnglesAtIndex(nullptr, 0, a, b);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  delete sync;
}

} // namespace
} // namespace kuv
