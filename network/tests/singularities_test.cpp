// Sharp vertices of lines: the angle rule, repeated vertices, the exempt vertices next to the
// ends, and the entity the marks go to.
#include "network/singularities.h"

#include "geometry/features.h"
#include "geometry/tests/geometry_test_support.h"
#include "geometry/topology_nodes.h"

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

namespace kuv {
namespace {

using test::makePoly;

class SingularityFinder : public test::GeometryTest {};

// Each row puts one line into a layer of its own and lists the vertices to be marked, in vertex
// order, with the angle between the two segments meeting there. A straight vertex has the angle
// pi, so sharper means smaller.
TEST_F(SingularityFinder, TableOfLines) {
  struct Case {
    std::string name;
    std::vector<std::pair<double, double>> points;
    double angle;
    bool noBorder;
    double borderLength;
    // (index, angle) of the singularities found.
    std::vector<std::pair<int, double>> found;
  };
  const double pi = M_PI;
  // The default limit is 135 degrees: the rows with 1.01 and 0.99 give about 134.7 and 135.3. The
  // spike's first segment is 5 long, so vertex 1 is exempt under a border length of 10 but not
  // under 2. In the three-vertex row vertex 1 lies 20 from the start and about 1 from the end, yet
  // is still marked.
  const std::vector<Case> cases{
      {"straight line", {{0, 0}, {5, 0}, {10, 0}}, 0, false, 0, {}},
      {"right-angle corner", {{0, 0}, {10, 0}, {10, 10}}, 0, false, 0, {{1, pi / 2}}},
      {"repeated vertex", {{0, 0}, {5, 0}, {5, 0}, {10, 0}}, 0, false, 0, {{1, 0}, {2, 0}}},
      {"vertex 1e-11 from its neighbour counts as repeated",
       {{0, 0}, {5, 0}, {5 + 1e-11, 0}, {10, 0}},
       0,
       false,
       0,
       {{1, 0}, {2, 0}}},
      {"just below the default angle",
       {{-1, 1.01}, {0, 0}, {10, 0}},
       0,
       false,
       0,
       {{1, std::acos(-1 / std::sqrt(2.0201))}}},
      {"just above the default angle", {{-1, 0.99}, {0, 0}, {10, 0}}, 0, false, 0, {}},
      {"a smaller angle given", {{0, 0}, {10, 0}, {10, 10}}, 1.0, false, 0, {}},
      {"spike next to the start, exempt",
       {{0, 0}, {5, 0}, {0, 0.1}, {0, 50}},
       0,
       true,
       0,
       {{2, std::acos(-0.1 / std::sqrt(25.01))}}},
      {"spike next to the start, beyond the border length",
       {{0, 0}, {5, 0}, {0, 0.1}, {0, 50}},
       0,
       true,
       2,
       {{1, std::atan2(0.1, 5)}, {2, std::acos(-0.1 / std::sqrt(25.01))}}},
      {"three vertices: only the start distance counts",
       {{0, 0}, {20, 0}, {19, 0.1}},
       0,
       true,
       0,
       {{1, std::atan2(0.1, 1)}}},
      {"two vertices", {{0, 0}, {10, 0}}, 0, false, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* line = new TPolyLineElement;
    for (auto [x, y] : c.points) line->AddXY(x, y);
    auto* layer = new TEntity;
    layer->AddElement(line);
    auto* finder = new TFindSingularities;
    finder->SetAngle(c.angle);
    finder->SetNoBorderPoints(c.noBorder);
    finder->SetBorderLength(c.borderLength);
    finder->SetInput(layer);
    finder->DoIt();
    EXPECT_EQ(finder->GetError(), 0);
    auto* out = As<TRectEntity>(finder->GetOutput());
    ASSERT_NE(out, nullptr);
    // The count must match before the loop, which indexes the expected list by the position of the
    // mark.
    ASSERT_EQ(out->Count(), static_cast<int>(c.found.size()));
    for (int i = 0; i < out->Count(); ++i) {
      auto* s = As<TSingularity>(out->At(i));
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->GetLine(), line);
      EXPECT_EQ(s->GetCoordIndex(), c.found[i].first);
      EXPECT_NEAR(s->GetAngle(), c.found[i].second, 1e-9);
      // Exact equality is meant: the mark carries the vertex's own coordinates, unrounded.
      EXPECT_EQ(s->GetSX(), line->GetX(s->GetCoordIndex()));
      EXPECT_EQ(s->GetSY(), line->GetY(s->GetCoordIndex()));
      EXPECT_EQ(s->GetMinX(), s->GetSX() - 1);
      EXPECT_EQ(s->GetMaxY(), s->GetSY() + 1);
    }
    // An angle of 0 asks for the default, which can be read back after the run.
    if (c.angle == 0) {
      EXPECT_DOUBLE_EQ(finder->GetAngle(), 3 * M_PI / 4);
    }
    // A border length of 0 likewise turns into 10 when the vertices near the ends are exempt.
    if (c.noBorder && c.borderLength == 0) {
      EXPECT_EQ(finder->GetBorderLength(), 10);
    }
    // The marks are deleted before the layer whose line they refer to.
    delete out;
    delete finder;
    delete layer;
  }
}

// The feature's corner at (10,0) has an angle of about 0.1 and gives one mark, which names the
// geometry and not the feature. The point feature gives none and is no error.
TEST_F(SingularityFinder, FeaturesStandForTheirLinesAndBadInputIsAnError) {
  auto* layer = new TEntity;
  auto* feature = new TGeometryElement;
  feature->SetGeometry(makePoly({{0, 0}, {10, 0}, {0, 1}}));
  layer->AddElement(feature);
  auto* point = new TGeometryElement;
  point->SetGeometry(new TPointElement);
  layer->AddElement(point);
  auto* finder = new TFindSingularities;
  finder->SetInput(layer);
  finder->DoIt();
  auto* out = As<TEntity>(finder->GetOutput());
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out->Count(), 1);
  EXPECT_EQ(As<TSingularity>(out->At(0))->GetLine(), feature->GetGeometry());
  delete out;
  // The output was just deleted, so the finder's pointer to it is cleared before the finder is
  // used again.
  finder->SetOutput(nullptr);
  finder->SetInput(nullptr);
  finder->DoIt();
  EXPECT_EQ(finder->GetError(), 1);
  EXPECT_EQ(finder->GetOutput(), nullptr);
  delete finder;
  delete layer;
}

} // namespace
} // namespace kuv
