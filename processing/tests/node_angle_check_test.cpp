// The node angle check: sharp pairs of neighbouring lines at a node, met from both sides, and
// nodes that are none.
#include "processing/checks/node_angle_check.h"

#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "platform/number_text.h"
#include "platform/ui_service.h"
#include "processing/register_classes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace kuv {
namespace {

using NodeAngleVertices = std::vector<std::pair<double, double>>;

// Runs TCheck_LIN_NodeAngles over small layers of lines that meet, or nearly meet, at (0, 0) and
// checks which lines get an error element and with what angle. Each row of nodeAngleCases becomes
// line features through nodeAngleLine, which returns the added feature so that the test can later
// match an error to its line by the shared geometry. Both lines of a sharp pair are expected,
// since the pair is met from either side. One more test on the same fixture runs the check without
// its layer.
TGeometryElement* nodeAngleLine(TEntity* layer, const NodeAngleVertices& v) {
  auto* feature = new TGeometryElement;
  auto* line = new TPolyLineElement;
  for (auto [x, y] : v) line->AddXY(x, y);
  feature->SetGeometry(line);
  layer->AddElement(feature);
  return feature;
}

struct NodeAngleCase {
  const char* name;
  std::vector<NodeAngleVertices> lines;
  double minValue;
  // The indexes of the lines that get an error element at (0, 0), in the
  // order of the elements, and the angle they bear.
  std::vector<int> onLines;
  double angle;
};

class NodeAngleCheck : public ::testing::TestWithParam<NodeAngleCase> {
protected:
  void SetUp() override {
    RegisterProcessingClasses();
    SetUserInterface(&ui);
  }
  void TearDown() override { SetUserInterface(nullptr); }
  THeadlessUserInterface ui;
};

// In radians, and below the 0.1 that the check uses when no minimum is given.
const double kSharp = 0.05;

TEST_P(NodeAngleCheck, SharpPairsAtNodes) {
  const NodeAngleCase& c = GetParam();
  TPolyLineCollection layer;
  std::vector<TGeometryElement*> features;
  for (const NodeAngleVertices& v : c.lines) features.push_back(nodeAngleLine(&layer, v));
  TCheck_LIN_NodeAngles check;
  check.SetLines(&layer);
  check.SetMinValue(c.minValue);
  check.SetCreateErrorElements(true);
  check.SetErrorCode(7300);
  check.DoIt();
  // DoIt replaces a minimum of 0 by 0.1 and leaves any other value of the cases as it was set.
  EXPECT_EQ(check.GetMinValue(), c.minValue == 0 ? 0.1 : c.minValue);
  std::vector<int> on;
  if (check.GetHasErrors()) {
    TErrorElementCollection* errors = check.GetErrors();
    for (int i = 0; i < errors->Count(); ++i) {
      auto* error = As<TErrorGeometryElement>(errors->At(i));
      // The error element carries the geometry object of the line it marks, so comparing pointers
      // gives the line's index in the case.
      for (size_t f = 0; f < features.size(); ++f)
        if (features[f]->GetGeometry() == error->GetGeometry()) on.push_back(static_cast<int>(f));
      EXPECT_EQ(error->GetErrX(), 0);
      EXPECT_EQ(error->GetErrY(), 0);
      EXPECT_EQ(error->GetErrorCode(), 7300);
      // GetValue holds one angle after the run. Comparing every error with it works because a case
      // has at most one sharp pair, whose two errors bear the same angle.
      EXPECT_EQ(error->GetName(), FloatToStrGeneral(check.GetValue()));
    }
    EXPECT_NEAR(check.GetValue(), c.angle, 1e-9);
  }
  std::sort(on.begin(), on.end());
  EXPECT_EQ(on, c.onLines);
  EXPECT_TRUE(ui.Shown.empty());
}

// Some rows sit close to a limit. The gap row has an angle of about 0.05, which would be reported
// if 0.0001 still counted as a node. The row with 1.5 over 10 gives atan(0.15), about 0.149, below
// its minimum of 0.2. The last row has 0.2 against a minimum of 0.19 and passes.
const NodeAngleCase nodeAngleCases[] = {
    {"SharpPairMetFromBothSides",
     {{{0, 0}, {10, 0}}, {{0, 0}, {10 * std::cos(kSharp), 10 * std::sin(kSharp)}}},
     0,
     {0, 1},
     kSharp},
    {"ThreeAtOneHundredTwenty",
     {{{0, 0}, {10, 0}},
      {{0, 0}, {-5, 10 * std::sin(2.0943951023931953)}},
      {{0, 0}, {-5, -10 * std::sin(2.0943951023931953)}}},
     0,
     {},
     0},
    {"GapOfATenthOfAMillimetreIsNoNode", {{{0, 0}, {10, 0}}, {{0, 0.0001}, {10, 0.5}}}, 0, {}, 0},
    {"RepeatedVertexAtTheNodeGivesAngleZero",
     {{{0, 0}, {10, 0}}, {{0, 0}, {0, 0}, {0, 10}}},
     0,
     {0, 1},
     0},
    {"BelowTheGivenMinimum",
     {{{0, 0}, {10, 0}}, {{0, 0}, {10, 1.5}}},
     0.2,
     {0, 1},
     std::atan(0.15)},
    {"AtTheGivenMinimumPasses",
     {{{0, 0}, {10, 0}}, {{0, 0}, {10 * std::cos(0.2), 10 * std::sin(0.2)}}},
     0.19,
     {},
     0},
};

INSTANTIATE_TEST_SUITE_P(Cases, NodeAngleCheck, ::testing::ValuesIn(nodeAngleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NodeAngleCheck, MissingLinesAreReported) {
  TCheck_LIN_NodeAngles check;
  check.SetName("Uhly");
  check.DoIt();
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].text, "Uhly- Input si žádá linie a ty nejsou !!!!");
  // The default of 0.1 is filled in only after the layer has been found, so the early return
  // leaves 0.
  EXPECT_EQ(check.GetMinValue(), 0) << "nothing is set before the layer is there";
}

} // namespace
} // namespace kuv
