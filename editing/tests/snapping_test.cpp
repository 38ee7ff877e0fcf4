// Snapping a point onto the vertices and segments of lines in a frame tree and a snap tree.
#include "editing/snapping.h"

#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/quad_tree.h"
#include "geometry/register_classes.h"
#include "model/class_registry.h"
#include "model/tests/test_support.h"
#include "script/tests/pex_script_driver.h"

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace kuv {
namespace {

// Checks which vertex or segment of a line a point snaps to. SnapFixture builds two trees with
// known lines; a table-driven test sets up a new tool per SnapCase, runs DoIt and compares status,
// line, point and index. Two further tests cover a missing tree or switch, and a tree freed before
// the tool. The last suite runs scripts from a folder and checks their protocol. The trees, not
// the tools, hold the lines, so one fixture serves many tools in turn.
TPolyLineElement* makeLine(const char* name, std::vector<std::pair<double, double>> points) {
  auto* line = new TPolyLineElement;
  line->SetName(name);
  for (auto [x, y] : points) line->AddXY(x, y);
  return line;
}

// The lines of every case. In the frame tree, in this order: A (0,0)-(10,0)-(20,0), and the
// feature F whose geometry is B (0,5)-(10,5). In the snap tree: C (100,0)-(110,0)-(120,0).
class SnapFixture {
public:
  SnapFixture() {
    a = makeLine("A", {{0, 0}, {10, 0}, {20, 0}});
    b = makeLine("B", {{0, 5}, {10, 5}});
    c = makeLine("C", {{100, 0}, {110, 0}, {120, 0}});
    feature = new TGeometryElement;
    feature->SetGeometry(b);
    // The order matters for ties: the point (10, 2.5) is 2.5 away from both A's (10, 0) and B's
    // (10, 5), and the table expects A as the earlier candidate.
    frame->SetNextRectEntity(a);
    frame->SetNextRectEntity(feature);
    snap->SetNextRectEntity(c);
  }
  ~SnapFixture() {
    // Freeing the trees frees their lines too, including B, which hangs in the feature. Pointers
    // such as a or b are dead afterwards.
    DestroyElement(frame);
    DestroyElement(snap);
  }
  TElement* byName(const std::string& name) const {
    if (name == "A") return a;
    if (name == "B") return b;
    if (name == "C") return c;
    return nullptr;
  }

  TRectEntityQTree* frame = new TRectEntityQTree;
  TRectEntityQTree* snap = new TRectEntityQTree;
  TPolyLineElement* a;
  TPolyLineElement* b;
  TPolyLineElement* c;
  TGeometryElement* feature;
};

// Options: P vertices, B bodies, N NotEnds, R ray pointing down (-pi/2) with the tolerance,
// T TabuElement = A, S with the snap tree. Expected: status, line, snapped point, index, WasEnd.
struct SnapCase {
  const char* what;
  double x, y, distance;
  const char* options;
  double angleTolerance;
  int status;
  const char* line;
  double snapX, snapY;
  int index;
  bool wasEnd;
};

const double down = -std::numbers::pi / 2;

// Status 1 is a vertex, 2 a line body, 0 nothing. For a vertex the index is its own; for a body it
// is that of the segment's start, so (15, 0.5) between X 10 and 20 gives 1. Distances are radial
// and inclusive: 2 is taken at a limit of 2, but (11.5, 1.5) is about 2.12 from (10, 0) and is
// refused although both offsets are below 2.
const SnapCase snapCases[] = {
    {"vertex exactly at the distance", 10, 2, 2, "P", 0, 1, "A", 10, 0, 1, false},
    {"vertex a little further", 10, 2.001, 2, "P", 0, 0, "", 0, 0, -1, false},
    {"vertex inside the square, beyond the radius", 11.5, 1.5, 2, "P", 0, 0, "", 0, 0, -1, false},
    {"tie keeps the earlier candidate", 10, 2.5, 3, "P", 0, 1, "A", 10, 0, 1, false},
    {"nearer of two vertices", 10, 2.6, 3, "P", 0, 1, "B", 10, 5, 1, true},
    {"first vertex sets WasEnd", -0.5, 0.2, 1, "P", 0, 1, "A", 0, 0, 0, true},
    {"last vertex sets WasEnd", 20.5, 0, 1, "P", 0, 1, "A", 20, 0, 2, true},
    {"NotEnds skips the ends", 20.5, 0, 1, "PN", 0, 0, "", 0, 0, -1, false},
    {"NotEnds skips two-vertex lines", 10, 4.5, 1, "PN", 0, 0, "", 0, 0, -1, false},
    {"NotEnds takes an inner vertex", 10, 0.5, 1, "PN", 0, 1, "A", 10, 0, 1, false},
    {"vertex wins over body", 10.3, 0.2, 1, "PB", 0, 1, "A", 10, 0, 1, false},
    {"body only with vertices off", 10.3, 0.2, 1, "B", 0, 2, "A", 10.3, 0, 1, false},
    {"body foot within the segment", 15, 0.5, 1, "PB", 0, 2, "A", 15, 0, 1, false},
    {"body foot off the segment", 20.8, 0.5, 1, "B", 0, 0, "", 0, 0, -1, false},
    {"body of a feature's line", 5, 4.4, 1, "PB", 0, 2, "B", 5, 5, 0, false},
    {"plain mode takes the nearest vertex", 10, 3, 4, "P", 0, 1, "B", 10, 5, 1, true},
    {"ray passes over the nearest vertex beside it", 10, 3, 4, "PR", 0.3, 1, "A", 10, 0, 1, false},
    {"ray takes a vertex off the ray within the tolerance", 10.5, 3, 4, "PR", 0.5, 1, "A", 10, 0, 1,
     false},
    {"ray refuses vertices beyond the tolerance", 12, 3, 4, "PR", 0.3, 0, "", 0, 0, -1, false},
    {"ray body crossing along the ray", 5, 3, 4, "BR", 0, 2, "A", 5, 0, 0, false},
    {"ray body beyond the distance", 5, 4.5, 4, "BR", 0, 0, "", 0, 0, -1, false},
    {"TabuElement alone is never taken", 15, 0.5, 1, "PBT", 0, 0, "", 0, 0, -1, false},
    {"TabuElement leaves the others", 10, 2.5, 3, "PT", 0, 1, "B", 10, 5, 1, true},
    {"frame tree only", 110.5, 0, 1, "PB", 0, 0, "", 0, 0, -1, false},
    {"frame and snap tree", 110.5, 0, 1, "PBS", 0, 1, "C", 110, 0, 1, false},
};

bool has(const SnapCase& c, char option) {
  return std::string(c.options).find(option) != std::string::npos;
}

class Snapping : public test::ModelTest {
protected:
  void SetUp() override {
    ModelTest::SetUp();
    RegisterGeometryClasses();
    RegisterSnappingClasses();
  }
};

TEST_F(Snapping, CasesOfTheTable) {
  SnapFixture f;
  for (const SnapCase& c : snapCases) {
    SCOPED_TRACE(c.what);
    auto* tool = As<TPointLineSnapTool>(CreateElementByClassName("TPointLineSnapTool"));
    ASSERT_NE(tool, nullptr);
    tool->SetFrameQT(f.frame);
    if (has(c, 'S')) tool->SetSnapQT(f.snap);
    if (has(c, 'T')) tool->SetTabuElement(f.a);
    tool->SetSnapToLine(true);
    tool->SetSnapToLinePoint(has(c, 'P'));
    tool->SetSnapToLineBody(has(c, 'B'));
    tool->SetNotEnds(has(c, 'N'));
    tool->SetSnapInAngle(has(c, 'R'));
    tool->SetAngle(down);
    // The tolerance is in radians to either side of the ray. From (10.5, 3) the vertex (10, 0)
    // lies about 0.17 off straight down and passes with 0.5; from (12, 3) it lies about 0.59 off
    // and fails with 0.3, though it is within the distance of 4.
    tool->SetAngleTolerance(c.angleTolerance);
    tool->SetSnapDistance(c.distance);
    tool->SetX(c.x);
    tool->SetY(c.y);
    // A previous run's result must not leak into this one.
    tool->SetWasEnd(true);
    tool->SetSnapIndex(7);
    tool->DoIt();
    EXPECT_EQ(tool->GetSnapStatus(), c.status);
    EXPECT_EQ(tool->GetSnapped(), c.status != 0);
    EXPECT_EQ(tool->GetOutput(), f.byName(c.line));
    EXPECT_EQ(tool->GetSnapIndex(), c.index);
    EXPECT_EQ(tool->GetWasEnd(), c.wasEnd);
    if (c.status != 0) {
      EXPECT_NEAR(tool->GetSnapX(), c.snapX, 1e-9);
      EXPECT_NEAR(tool->GetSnapY(), c.snapY, 1e-9);
    }
    if (has(c, 'R')) {
      // Xa and Ya are the far end of the ray, 1.5 times the snap distance from the point: from
      // (10, 3) with distance 4 it is (10, -3). The comparison needs a tolerance because the
      // cosine of -pi/2 is not exactly zero in floating point.
      EXPECT_NEAR(tool->GetXa(), c.x, 1e-9);
      EXPECT_NEAR(tool->GetYa(), c.y - 1.5 * c.distance, 1e-9);
    }
    DestroyElement(tool);
  }
}

TEST_F(Snapping, NothingWithoutFrameTreeOrMasterSwitch) {
  SnapFixture f;
  auto* tool = As<TPointLineSnapTool>(CreateElementByClassName("TPointLineSnapTool"));
  tool->SetSnapToLinePoint(true);
  tool->SetSnapToLineBody(true);
  tool->SetSnapDistance(5);
  tool->SetX(10);
  tool->SetY(0);
  // The first pass has the switch on but no tree, the second a tree but the switch off. The point
  // (10, 0) is a vertex of A, so with both present it would snap. Output is filled beforehand to
  // show that a run without a result clears it.
  for (bool frame : {false, true}) {
    tool->SetFrameQT(frame ? f.frame : nullptr);
    tool->SetSnapToLine(!frame);
    tool->SetOutput(f.a);
    tool->DoIt();
    EXPECT_FALSE(tool->GetSnapped());
    EXPECT_EQ(tool->GetSnapStatus(), 0);
    EXPECT_EQ(tool->GetSnapIndex(), -1);
    EXPECT_EQ(tool->GetOutput(), nullptr);
  }
  DestroyElement(tool);
}

TEST_F(Snapping, FreedTreeAndTabuReadNilAndToolFreesNoLine) {
  auto* tool = As<TPointLineSnapTool>(CreateElementByClassName("TPointLineSnapTool"));
  {
    // The fixture ends with this block while the tool lives on, so the trees and lines are freed
    // while the tool has been pointed at them.
    SnapFixture f;
    tool->SetFrameQT(f.frame);
    tool->SetTabuElement(f.b);
    tool->SetSnapToLine(true);
    tool->SetSnapToLinePoint(true);
    tool->SetSnapDistance(1);
    tool->SetX(10);
    tool->SetY(0.5);
    tool->DoIt();
    EXPECT_TRUE(tool->GetSnapped());
    EXPECT_EQ(tool->GetSnapLines()->Count(), 1);
  }
  EXPECT_EQ(tool->GetFrameQT(), nullptr);
  EXPECT_EQ(tool->GetTabuElement(), nullptr);
  EXPECT_EQ(tool->GetSnapLines()->Count(), 0) << "the freed candidate is no longer listed";
  tool->DoIt();
  EXPECT_FALSE(tool->GetSnapped());
  DestroyElement(tool);
}

const std::filesystem::path scriptFolder = std::filesystem::path(KUV_TEST_DATA) / "scripts";

class SnappingPexScript : public ::testing::TestWithParam<std::string> {};

TEST_P(SnappingPexScript, ProtocolMatchesExpected) {
  test::CheckPexScript(scriptFolder, GetParam());
}

// PexScriptNames supplies the parameters from the folder, so the scripts found there decide which
// cases run.
INSTANTIATE_TEST_SUITE_P(Scripts, SnappingPexScript,
                         ::testing::ValuesIn(test::PexScriptNames(scriptFolder)),
                         test::PexTestName);

} // namespace
} // namespace kuv
