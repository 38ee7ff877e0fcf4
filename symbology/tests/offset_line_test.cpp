// The parallel of a polyline: ends, inner and outer bends, arcs, accuracy limits and short input.
#include "symbology/offset_line.h"

#include "drawing/register_classes.h"
#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "geometry/rect_entity.h"
#include "geometry/register_classes.h"
#include "model/register_classes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kuv {
namespace {

using TBody = std::vector<TDoubleCoord>;

class ParalelTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModelClasses();
    RegisterGeometryClasses();
  }

  // The parallel of the line made by DoIt, as points; the output entity is freed.
  TBody paralel(const TBody& line, double R, bool vpravo, double p) {
    auto* poly = new TPolyLineElement;
    for (const TDoubleCoord& c : line) poly->AddXY(c.X, c.Y);
    auto* tool = new TParalel;
    tool->Setup(R, vpravo, p);
    tool->SetInput(poly);
    tool->DoIt();
    auto* output = As<TRectEntity>(tool->GetOutput());
    EXPECT_NE(output, nullptr);
    TBody points;
    if (output) {
      for (int i = 0; i < output->Count(); ++i) {
        auto* c = As<T2DCoordinate>(output->Get(i));
        EXPECT_NE(c, nullptr);
        if (c) points.push_back({c->GetX(), c->GetY()});
      }
      EXPECT_EQ(output->GetOwnersCount(), 0) << "the caller owns the output";
    }
    delete output;
    delete tool;
    delete poly;
    return points;
  }
};

void expectPoints(const TBody& got, const TBody& expected, const char* what) {
  ASSERT_EQ(got.size(), expected.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].X, expected[i].X, 1e-9) << what << " point " << i;
    EXPECT_NEAR(got[i].Y, expected[i].Y, 1e-9) << what << " point " << i;
  }
}

TEST_F(ParalelTest, BendsEndsAndAccuracy) {
  const double R = 2, s = std::sqrt(0.5) * R;
  const TBody leftTurn{{0, 0}, {10, 0}, {10, 10}};
  const TBody rightTurn{{0, 0}, {10, 0}, {10, -10}};
  const struct {
    const char* what;
    TBody line;
    bool vpravo;
    double p;
    TBody expected;
  } cases[] = {
      {"two vertices, right", {{0, 0}, {10, 0}}, true, 0, {{0, -R}, {10, -R}}},
      {"two vertices, left", {{0, 0}, {10, 0}}, false, 0, {{0, R}, {10, R}}},
      // The outer bend of a left turn: the mitre point R*sqrt(2) from B.
      {"outer mitre", leftTurn, true, 0, {{0, -R}, {10 + R, -R}, {10 + R, 10}}},
      // p = 10: trunc((pi/2) / (2 acos 0.9)) + 2 = 3 points on the arc.
      {"outer arc",
       leftTurn,
       true,
       10,
       {{0, -R}, {10, -R}, {10 + s, -s}, {10 + R, 0}, {10 + R, 10}}},
      {"inner mitre", leftTurn, false, 10, {{0, R}, {10 - R, R}, {10 - R, 10}}},
      {"inner mitre of a right turn", rightTurn, true, 0, {{0, -R}, {10 - R, -R}, {10 - R, -10}}},
      // p above 99 is 99: the arc keeps only its two ends.
      {"p 150", leftTurn, true, 150, {{0, -R}, {10, -R}, {10 + R, 0}, {10 + R, 10}}},
      {"negative p", leftTurn, true, -5, {{0, -R}, {10 + R, -R}, {10 + R, 10}}},
      {"straight on", {{0, 0}, {5, 0}, {10, 0}}, true, 0, {{0, -R}, {5, -R}, {10, -R}}},
      // A line turning back on itself: one point on the normal.
      {"turning back", {{0, 0}, {10, 0}, {0, 0}}, true, 0, {{0, -R}, {10, -R}, {0, R}}},
  };
  for (const auto& c : cases) expectPoints(paralel(c.line, R, c.vpravo, c.p), c.expected, c.what);
}

TEST_F(ParalelTest, SharpCornerMitreReachesFar) {
  // An inner angle of 10 degrees: the mitre lies R / sin(5 degrees) from the vertex.
  const double a = 10 * M_PI / 180;
  const TBody line{{0, 0}, {10, 0}, {10 - 10 * std::cos(a), 10 * std::sin(a)}};
  const TBody got = paralel(line, 1, false, 0);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_NEAR(std::hypot(got[1].X - 10, got[1].Y), 1 / std::sin(a / 2), 1e-9);
}

TEST_F(ParalelTest, AnAccuracyTooFineGivesAFiniteArc) {
  // Around the outer bend of a left turn at (10, 0), every arc point R from the vertex.
  const double R = 2;
  for (double p : {1e-3, 1e-9, 1e-15, 1e-300}) {
    const TBody got = paralel({{0, 0}, {10, 0}, {10, 10}}, R, true, p);
    ASSERT_GE(got.size(), 5u) << p;
    EXPECT_LE(got.size(), 1024u + 4u) << p;
    for (size_t i = 1; i + 1 < got.size(); ++i)
      EXPECT_NEAR(std::hypot(got[i].X - 10, got[i].Y), R, 1e-9) << p << " point " << i;
  }
}

TEST_F(ParalelTest, FewerThanTwoVerticesGiveAnEmptyEntity) {
  for (const TBody& line : {TBody{}, TBody{{3, 4}}}) {
    EXPECT_TRUE(paralel(line, 2, true, 0).empty());
  }
  // Without an input the output is an empty entity too.
  auto* tool = new TParalel;
  tool->DoIt();
  auto* output = As<TRectEntity>(tool->GetOutput());
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(output->Count(), 0);
  delete output;
  delete tool;
}

} // namespace
} // namespace kuv
