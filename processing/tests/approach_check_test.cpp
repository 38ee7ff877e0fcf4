// The approaching-lines check: findings at vertices, feet and crossings on each examined line,
// shared nodes left alone, the crossing that cannot be computed, and the older snapping method.
#include "processing/checks/approach_check.h"

#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "platform/tests/growth.h"
#include "platform/ui_service.h"
#include "processing/checks/check_framework.h"
#include "processing/register_classes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace kuv {
namespace {

using ApproachVertices = std::vector<std::pair<double, double>>;

// Runs TCheck_LIN_Approaching over small hand-made layers and compares the error elements it
// leaves with lists of text. Each test fills its layers through approachLine, sets up the check,
// runs DoIt and reads the result through findings, which traces an error back to its feature by
// comparing geometry pointers. The feature names given here are therefore the names seen in the
// expected lists. The fixture registers the classes and installs a headless user interface, whose
// Shown list holds the messages a run puts up.
TGeometryElement* approachLine(TEntity* layer, const std::string& name, const ApproachVertices& v) {
  auto* feature = new TGeometryElement;
  feature->SetName(name);
  auto* line = new TPolyLineElement;
  for (auto [x, y] : v) line->AddXY(x, y);
  feature->SetGeometry(line);
  layer->AddElement(feature);
  return feature;
}

struct ApproachCase {
  // Becomes part of the test's name through the generator below, so it must be unique and hold
  // only letters, digits and underscores.
  const char* name;
  std::vector<ApproachVertices> lines;
  double tolerance;
  bool ends;
  bool neighborhood;
  // "feature: text @ x y" of every error element, sorted.
  std::vector<std::string> findings;
};

class ApproachCheck : public ::testing::TestWithParam<ApproachCase> {
protected:
  void SetUp() override {
    RegisterProcessingClasses();
    SetUserInterface(&ui);
  }
  // The interface is a member of the fixture, so the pointer handed out in SetUp is withdrawn
  // before the member is destroyed.
  void TearDown() override { SetUserInterface(nullptr); }

  // Every error element as "owner feature: name @ x y", sorted.
  static std::vector<std::string> findings(TCheckTool& check, TEntity* layer) {
    std::vector<std::string> result;
    // GetErrors is asked only when there are errors; otherwise the list stays empty.
    if (!check.GetHasErrors()) return result;
    TErrorElementCollection* errors = check.GetErrors();
    for (int i = 0; i < errors->Count(); ++i) {
      auto* error = As<TErrorGeometryElement>(errors->At(i));
      // Stays "?" when the geometry belongs to no feature of this layer, so an error on a line of
      // another layer shows up in the comparison.
      std::string owner = "?";
      for (int f = 0; f < layer->Count(); ++f)
        if (As<TGeometryElement>(layer->At(f))->GetGeometry() == error->GetGeometry())
          owner = layer->At(f)->GetName();
      char text[160];
      // %g prints 10.0 as "10" and 0.2 with a dot; the comma in findings such as "BL 0,2" comes
      // from the check's own name for the error.
      std::snprintf(text, sizeof text, "%s: %s @ %g %g", owner.c_str(), error->GetName().c_str(),
                    error->GetErrX(), error->GetErrY());
      result.push_back(text);
    }
    // Sorting frees the expected lists from the order in which the check meets the lines.
    std::sort(result.begin(), result.end());
    return result;
  }

  THeadlessUserInterface ui;
};

TEST_P(ApproachCheck, FindingsOnEachExaminedLine) {
  const ApproachCase& c = GetParam();
  TPolyLineCollection layer;
  char name = 'a';
  // Lines are named a, b and so on in the order of the table row.
  for (const ApproachVertices& v : c.lines) approachLine(&layer, std::string(1, name++), v);
  TCheck_LIN_Approaching check;
  check.SetLines(&layer);
  check.SetTolerance(c.tolerance);
  check.SetEnds(c.ends);
  check.SetENdsNeighborhood(c.neighborhood);
  check.SetFullCheck(true);
  check.SetCreateErrorElements(true);
  check.SetErrorCode(7100);
  check.DoIt();
  EXPECT_EQ(findings(check, &layer), c.findings);
  EXPECT_TRUE(ui.Shown.empty());
  // A second run records nothing new.
  const int before = check.GetHasErrors() ? check.GetErrors()->Count() : 0;
  check.DoIt();
  EXPECT_EQ(check.GetHasErrors() ? check.GetErrors()->Count() : 0, before);
}

const ApproachCase approachCases[] = {
    {"SharedEnd", {{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}}, 0.5, false, false, {}},
    {"SharedEndWithEnds",
     {{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}},
     0.5,
     true,
     true,
     {"a: BB 0 @ 10 0", "b: BB 0 @ 10 0"}},
    {"SharedEndNeighbourVertexSkipped",
     {{{0, 0}, {10, 0}}, {{10, 0}, {10.3, 0.05}, {10.3, 10}}},
     0.5,
     false,
     false,
     {}},
    {"Crossing",
     {{{0, 0}, {10, 10}}, {{0, 10}, {10, 0}}},
     0.5,
     false,
     false,
     {"a: LL @ 5 5", "b: LL @ 5 5"}},
    {"VertexNearSegment",
     {{{5, 0.2}, {5, 10}}, {{0, 0}, {10, 0}}},
     0.5,
     false,
     false,
     {"a: BL 0,2 @ 5 0.2", "b: LB 0,2 @ 5 0"}},
    {"FarApart", {{{0, 0}, {10, 0}}, {{0, 5}, {4, 9}}}, 0.5, false, false, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ApproachCheck, ::testing::ValuesIn(approachCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Copies of each line too: every line whose crossing could not be computed
// goes to ErrLines, once.
TEST_F(ApproachCheck, ParallelSegmentsTakeTheErrorPathAndGoToErrLines) {
  // First one line of each kind, then three copies of a and two of b.
  for (const auto& [as, bs] : {std::pair{1, 1}, std::pair{3, 2}}) {
    SCOPED_TRACE(as);
    TPolyLineCollection layer;
    std::vector<TGeometry*> lines;
    std::vector<std::string> expected;
    // Parallel, 2.1 apart, their extents overlapping.
    for (int i = 0; i < as; ++i) {
      // The distance to the b lines is 3 / sqrt(2), about 2.12, well over the tolerance of 0.5, so
      // the findings expected here do not come from nearness.
      lines.push_back(approachLine(&layer, "a", {{0, 0}, {10, 10}})->GetGeometry());
      expected.push_back("a: ERR @ 0 0");
    }
    for (int i = 0; i < bs; ++i) {
      lines.push_back(approachLine(&layer, "b", {{0, 3}, {7, 10}})->GetGeometry());
      // All a entries precede the b entries, so this list already has the sorted order that
      // findings returns.
      expected.push_back("b: ERR @ 0 3");
    }
    TOwnerEntity errLines;
    TCheck_LIN_Approaching check;
    check.SetLines(&layer);
    check.SetErrLines(&errLines);
    check.SetTolerance(0.5);
    check.SetCreateErrorElements(true);
    check.DoIt();
    EXPECT_EQ(findings(check, &layer), expected);
    EXPECT_EQ(errLines.Count(), as + bs) << "each line once";
    // The count equals the number of distinct lines, so finding each of them also proves that none
    // was added twice.
    for (TGeometry* line : lines) EXPECT_GE(errLines.IndexOf(line), 0);
  }
}

TEST_F(ApproachCheck, WithoutFullCheckOnlyTheFirstFindingOfAPair) {
  TPolyLineCollection layer;
  approachLine(&layer, "a", {{5, 0.2}, {5, 10}});
  approachLine(&layer, "b", {{0, 0}, {10, 0}, {10, 0.1}});
  TCheck_LIN_Approaching check;
  check.SetLines(&layer);
  check.SetTolerance(0.5);
  check.SetCreateErrorElements(true);
  check.DoIt();
  // One finding of the pair still makes two entries, one for each line: the vertex (5, 0.2) on a
  // and its foot (5, 0) on b.
  EXPECT_EQ(findings(check, &layer),
            (std::vector<std::string>{"a: BL 0,2 @ 5 0.2", "b: LB 0,2 @ 5 0"}));
}

TEST_F(ApproachCheck, MissingLayersAreReportedUnlessSilent) {
  TPolyLineCollection layer;
  approachLine(&layer, "a", {{0, 0}, {10, 0}});
  TPolyLineCollection empty;
  TCheck_LIN_Approaching check;
  // No Lines are set yet, which gives the first message.
  check.DoIt();
  check.SetLines(&layer);
  check.SetTwoLayers(true);
  // A reference layer that is set but empty counts as missing and gives the second message.
  check.SetRefLines(&empty);
  check.DoIt();
  check.SetSilentMode(true);
  check.DoIt();
  // Silent mode is still on, and the run before this added no message. The old method is
  // nevertheless expected to show its own, the third.
  check.SetOld(true);
  check.SetLines(&empty);
  check.DoIt();
  ASSERT_EQ(ui.Shown.size(), 3u);
  EXPECT_EQ(ui.Shown[0].text, "CheckLinApproaching - Lines !!!!");
  EXPECT_EQ(ui.Shown[1].text, "CheckLinApproaching - RefLines !!!!");
  EXPECT_EQ(ui.Shown[2].text, "CheckLinApproaching - Input si žádá linie a ty nejsou !!!!");
  EXPECT_FALSE(check.GetHasErrors());
}

TEST_F(ApproachCheck, TwoLayersComparesWithTheReferenceLayerOnly) {
  TPolyLineCollection layer;
  TPolyLineCollection reference;
  approachLine(&layer, "a", {{0, 0}, {10, 10}});
  approachLine(&layer, "b", {{0, 10}, {10, 0}});
  // The end (5, 0.3) is about 3.3 from both diagonals, while a and b cross each other at (5, 5).
  // An empty result thus shows that lines of the same layer are not compared.
  approachLine(&reference, "r", {{5, 0.3}, {5, -10}});
  TCheck_LIN_Approaching check;
  check.SetLines(&layer);
  check.SetRefLines(&reference);
  check.SetTwoLayers(true);
  check.SetTolerance(0.5);
  check.SetFullCheck(true);
  check.SetCreateErrorElements(true);
  check.DoIt();
  EXPECT_EQ(findings(check, &layer), std::vector<std::string>{}) << "a and b are not compared";
  // Lies 0.3 below the end of r, within the tolerance, with the foot at (5, 0).
  approachLine(&layer, "c", {{0, 0}, {10, 0}});
  check.DoIt();
  // r also crosses c at the foot: one error element for the one position.
  EXPECT_EQ(findings(check, &layer), (std::vector<std::string>{"c: LB 0,3 @ 5 0"}));
}

// A layer imported twice or more: each copy gets the findings one copy gets,
// and the lines near the pile get theirs once, as with a single copy.
TEST_F(ApproachCheck, EveryCopyOfAPileHasTheFindingsOfOne) {
  for (const int copies : {2, 5}) {
    SCOPED_TRACE(copies);
    TPolyLineCollection layer;
    std::vector<std::string> expected;
    for (int i = 0; i < copies; ++i) {
      const std::string name = "c" + std::to_string(i);
      // Copies coincide along their whole length, yet only the inner vertex (10, 0) is expected as
      // a finding between them; the ends at (0, 0) and (10, 10) are not.
      approachLine(&layer, name, {{0, 0}, {10, 0}, {10, 10}});
      expected.push_back(name + ": BB 0 @ 10 0");
      expected.push_back(name + ": LB 0,3 @ 5 0");
    }
    // Its lower end is 0.3 above the first segment of each copy. With two copies the list has 2 *
    // 2 + 1 = 5 entries, with five it has 11.
    approachLine(&layer, "n", {{5, 0.3}, {5, 10}});
    expected.push_back("n: BL 0,3 @ 5 0.3");
    std::sort(expected.begin(), expected.end());
    TCheck_LIN_Approaching check;
    check.SetLines(&layer);
    check.SetTolerance(0.5);
    check.SetFullCheck(true);
    check.SetCreateErrorElements(true);
    check.DoIt();
    EXPECT_EQ(findings(check, &layer), expected);
  }
}

// Copies are compared once per class: the time grows with their number, not
// with its square.
TEST_F(ApproachCheck, APileOfCopiesIsCheckedInTimeAlongItsSize) {
  const double growth = test::FourfoldGrowth(
      [](int n) {
        TPolyLineCollection layer;
        for (int i = 0; i < n; ++i) approachLine(&layer, "c", {{0, 0}, {10, 0}, {10, 10}});
        TCheck_LIN_Approaching check;
        check.SetLines(&layer);
        check.SetTolerance(0.5);
        check.SetCreateErrorElements(true);
        // Only the check is timed; building the layer stays outside the measurement.
        const double seconds = test::ProcessorSeconds([&] { check.DoIt(); });
        // Without the full check each copy gets a single error element, however many others it
        // coincides with.
        EXPECT_EQ(check.GetErrors()->Count(), n);
        return seconds;
      },
      1000);
  // For four times the copies, linear work takes about 4 times as long and quadratic work about 16
  // times; 9 lies between them and leaves room for noise.
  EXPECT_LT(growth, 9);
}

TEST_F(ApproachCheck, OldMethodSnapsInnerVerticesAndLeavesSharedEnds) {
  TPolyLineCollection layer;
  approachLine(&layer, "a", {{0, 0}, {10, 0}});
  approachLine(&layer, "b", {{10, 0}, {10, 10}});
  // The inner vertex (25, 0.2) is 0.2 from d's end (25, 0), within the tolerance, while c's own
  // ends are 5 away from it.
  approachLine(&layer, "c", {{20, 0}, {25, 0.2}, {30, 0}});
  approachLine(&layer, "d", {{25, 0}, {25, -10}});
  TCheck_LIN_Approaching check;
  check.SetOld(true);
  check.SetLines(&layer);
  check.SetTolerance(0.5);
  check.SetFullCheck(true);
  check.SetCreateErrorElements(true);
  check.SetErrorCode(7200);
  check.DoIt();
  std::vector<std::string> found = findings(check, &layer);
  // Unnamed findings read as the class name. The shared end of a and b is no
  // finding; c's inner vertex snaps to d's
  // end, and d's end onto c's body.
  EXPECT_EQ(found, (std::vector<std::string>{"c: TErrorGeometryElement @ 25 0.2",
                                             "d: TErrorGeometryElement @ 25 0"}));
}

} // namespace
} // namespace kuv
