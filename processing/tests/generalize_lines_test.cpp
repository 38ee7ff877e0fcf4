// Line generalisation: the vertex rules of the walk, the children it takes, and random noisy
// lines whose every removed vertex lies within the tolerance of the chord that replaced it.
#include "processing/lines/generalize_lines.h"

#include "exchange/dired_elements.h"
#include "geometry/geometry_elements.h"
#include "platform/ui_service.h"
#include "processing/register_classes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace kuv {
namespace {

using Points = std::vector<std::pair<double, double>>;

// The caller takes ownership, by handing the line to a layer or feature or by holding it in a
// smart pointer.
TPolyLineElement* polyline(const Points& p) {
  auto* line = new TPolyLineElement;
  for (auto [x, y] : p) line->AddXY(x, y);
  return line;
}

Points vertices(TPolyLineElement* line) {
  Points p;
  for (int i = 0; i < line->GetCoordsCount(); ++i) p.emplace_back(line->GetX(i), line->GetY(i));
  return p;
}

class GeneralizeLines : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterProcessingClasses();
    SetUserInterface(&ui);
  }
  // ui is a member of the fixture, so the global pointer to it must not outlive the test.
  void TearDown() override { SetUserInterface(nullptr); }
  THeadlessUserInterface ui;
};

TEST_F(GeneralizeLines, VertexRules) {
  Points straight;
  for (int i = 0; i < 10; ++i) straight.emplace_back(i, 2 * i);
  struct Case {
    const char* name;
    Points line;
    double tolerance;
    Points expected;
  };
  // The limit is inclusive: a middle vertex exactly 1 from its chord goes at tolerance 1. In the
  // corner row the walk stops at (4, 0), because on a chord from (10, 0) to (2, 3) that vertex
  // would lie about 2.1 away, over 0.5.
  const std::vector<Case> cases = {
      {"ten collinear", straight, 0.01, {{0, 0}, {9, 18}}},
      {"middle far", {{0, 0}, {5, 2}, {10, 0}}, 1, {{0, 0}, {5, 2}, {10, 0}}},
      {"middle near", {{0, 0}, {5, 0.5}, {10, 0}}, 1, {{0, 0}, {10, 0}}},
      {"exactly at the tolerance", {{0, 0}, {5, 1}, {10, 0}}, 1, {{0, 0}, {10, 0}}},
      {"-1 as 0.001: near", {{0, 0}, {5, 0.0005}, {10, 0}}, -1, {{0, 0}, {10, 0}}},
      {"-1 as 0.001: far", {{0, 0}, {5, 0.002}, {10, 0}}, -1, {{0, 0}, {5, 0.002}, {10, 0}}},
      {"two vertices", {{0, 0}, {10, 0}}, 1, {{0, 0}, {10, 0}}},
      // From the end: (10, 0) back to (4, 0) holds; (2, 3) does not.
      {"a corner",
       {{0, 0}, {2, 3}, {4, 0}, {7, 0.2}, {10, 0}},
       0.5,
       {{0, 0}, {2, 3}, {4, 0}, {10, 0}}},
      // A chord whose ends coincide measures from that point.
      {"back to the start", {{0, 0}, {0.2, 0}, {0, 0.1}, {0, 0}}, 0.5, {{0, 0}, {0, 0}}},
  };
  for (const Case& c : cases) {
    TPolyLineCollection layer;
    TPolyLineElement* line = polyline(c.line);
    layer.AddElement(line);
    TGeneralizeLines tool;
    tool.SetInput(&layer);
    tool.SetTolerance(c.tolerance);
    tool.DoIt();
    // The line is thinned in place, so the pointer added to the layer still shows the result.
    EXPECT_EQ(vertices(line), c.expected) << c.name;
    if (c.tolerance <= 0) {
      // The default that replaces a tolerance of zero or less is written back to the property, not
      // just used inside the run.
      EXPECT_EQ(tool.GetTolerance(), 0.001);
    }
  }
}

TEST_F(GeneralizeLines, TakesDiredLinesAndBarePolylinesOnly) {
  // The peaks rise 0.1 above the axis, well under the tolerance of 0.5, so a child that is taken
  // shrinks from five vertices to two and one passed over keeps all five.
  const Points zigzag = {{0, 0}, {1, 0.1}, {2, 0}, {3, 0.1}, {4, 0}};
  TGeometryElementCollection layer;
  auto* dired = new TDiredLineElement;
  dired->SetGeometry(polyline(zigzag));
  auto* plainFeature = new TGeometryElement;
  plainFeature->SetGeometry(polyline(zigzag));
  auto* area = new TAreaElement;
  for (auto [x, y] : zigzag) area->AddXY(x, y);
  TPolyLineElement* bare = polyline(zigzag);
  // The last child is a line feature with no geometry, which the tool has to pass over without
  // failing.
  for (TElement* e :
       std::initializer_list<TElement*>{dired, plainFeature, area, bare, new TDiredLineElement})
    layer.AddElement(e);
  TGeneralizeLines tool;
  tool.SetName("G");
  tool.SetInput(&layer);
  tool.SetTolerance(0.5);
  tool.DoIt();
  EXPECT_EQ(vertices(As<TPolyLineElement>(dired->GetGeometry())), (Points{{0, 0}, {4, 0}}));
  EXPECT_EQ(vertices(bare), (Points{{0, 0}, {4, 0}}));
  EXPECT_EQ(vertices(As<TPolyLineElement>(plainFeature->GetGeometry())), zigzag);
  EXPECT_EQ(area->GetCoordsCount(), 5);
  // No comment was set, so after the run it has taken the tool's name.
  EXPECT_EQ(tool.GetComment(), "G");
  EXPECT_EQ(tool.NumberToPropertyName(0), "Tolerance");
  EXPECT_EQ(tool.NumberToPropertyName(3), "Comment");
}

// Each vertex removed lies within the tolerance of the line through the kept
// vertices on either side of it, and a kept inner vertex could not have been
// skipped from the next kept vertex after it.
TEST_F(GeneralizeLines, RemovedVerticesLieNearTheirChords) {
  // A fixed seed repeats the same lines on every run with a given standard library.
  std::mt19937 random(158);
  std::normal_distribution<double> noise(0, 0.4);
  std::uniform_real_distribution<double> turn(-0.3, 0.3);
  const double tolerance = 0.5;
  // Distance to the endless line through a and b: the cross product over the chord's length, so
  // (5, 2) against (0, 0) to (10, 0) gives 20 / 10 = 2. When a and b coincide it is the distance
  // to that point, which avoids dividing by zero.
  auto distance = [](std::pair<double, double> p, std::pair<double, double> a,
                     std::pair<double, double> b) {
    const double dx = b.first - a.first, dy = b.second - a.second, len = std::hypot(dx, dy);
    const double px = p.first - a.first, py = p.second - a.second;
    return len > 0 ? std::abs(dx * py - dy * px) / len : std::hypot(px, py);
  };
  size_t before = 0, after = 0;
  for (int run = 0; run < 200; ++run) {
    Points p{{0, 0}};
    double heading = 0;
    for (int i = 0; i < 100; ++i) {
      // Each step is about one unit long with a small turn, and the noise is scaled down to a
      // deviation of 0.08, so many vertices fall within the tolerance.
      heading += turn(random);
      p.emplace_back(p.back().first + std::cos(heading) + noise(random) * 0.2,
                     p.back().second + std::sin(heading) + noise(random) * 0.2);
    }
    std::unique_ptr<TPolyLineElement> line(polyline(p));
    const int removed = TGeneralizeLines::GeneralizeLine(line.get(), tolerance);
    const Points kept = vertices(line.get());
    ASSERT_EQ(kept.size() + removed, p.size());
    ASSERT_EQ(kept.front(), p.front());
    ASSERT_EQ(kept.back(), p.back());
    size_t k = 0; // index in p of kept[j]
    std::vector<size_t> at;
    // Kept vertices are matched in order by exact coordinates. A vertex that was moved or put out
    // of order would find no match, leaving the index list short for the check below.
    for (size_t i = 0; i < p.size(); ++i)
      if (k < kept.size() && p[i] == kept[k]) {
        at.push_back(i);
        ++k;
      }
    ASSERT_EQ(at.size(), kept.size());
    for (size_t j = 0; j + 1 < at.size(); ++j) {
      for (size_t i = at[j] + 1; i < at[j + 1]; ++i)
        EXPECT_LE(distance(p[i], p[at[j]], p[at[j + 1]]), tolerance);
      // The chord one vertex further back fails.
      if (j > 0) {
        bool holds = true;
        // Starts at the kept vertex itself, since the longer chord would have to skip it too. At
        // least one vertex must break the tolerance, otherwise the walk stopped too early. The
        // first kept vertex is excluded because nothing lies before it.
        for (size_t i = at[j]; i < at[j + 1]; ++i)
          holds = holds && distance(p[i], p[at[j] - 1], p[at[j + 1]]) <= tolerance;
        EXPECT_FALSE(holds);
      }
    }
    // Summed over all 200 lines of 101 vertices, so one line that thins badly cannot fail the test
    // by itself.
    before += p.size();
    after += kept.size();
  }
  EXPECT_LT(after * 2, before); // most vertices go
}

} // namespace
} // namespace kuv
