// Tests of the topology tools: nodes, connection and joining, dangling lines, and areas of faces.
#include "geometry/topology_tools.h"

#include "geometry/tests/topology_test_support.h"
#include "model/class_registry.h"

#include <cmath>

namespace kuv {

// A line with the integer attribute "Druh", as layers of the map publish it.
class TDruhLine : public TPolyLineElement {
  KUV_CLASS(TDruhLine)
public:
  int32_t FDruh = 0;
};

// The class lives in this test file, so the tools can reach the value through the published name
// "Druh" but not through the C++ type. The joining cases below depend on that.
KUV_IMPLEMENT_CLASS(TDruhLine, TPolyLineElement, "TopologyTest") {
  b.FieldInteger<&TDruhLine::FDruh>("Druh");
}

namespace test {
namespace {

constexpr double kPi = 3.14159265358979323846;

class TopologyToolsTest : public GeometryTest {};

TEST_F(TopologyToolsTest, EndsCloserThanTheToleranceShareANode) {
  // Offsets are measured from the joint at (0, 0). An offset of 0.0001 along one axis already
  // separates the ends, while 0.00005 along both axes, about 0.00007 apart, still merges them.
  struct Case {
    double dx, dy;
    size_t nodesAtJoint;
  } cases[] = {{0.00005, 0, 1}, {0.00005, 0.00005, 1}, {0.0001, 0, 2}, {0, 0.0001, 2}};
  for (const Case& c : cases) {
    TopologyNet net;
    net.Line({{-10, 0}, {0, 0}});
    net.Line({{c.dx, c.dy}, {10, 5}});
    net.BuildNodes();
    // The far ends at (-10, 0) and (10, 5) give two nodes, so the total is 3 when the joint is
    // shared and 4 when it is not.
    EXPECT_EQ(net.Nodes().size(), 2 + c.nodesAtJoint) << c.dx << " " << c.dy;
  }
}

TEST_F(TopologyToolsTest, EndsNearACellBorderMeetAcrossLeaves) {
  // A square whose lower-left corner is made of two ends 0.00003 apart on
  // both sides of the first split line (x = 50); 300 short lines far away
  // fill the root so that it splits.
  TopologyNet net;
  // The 150 lines bring 300 ends. Neighbours stand 0.01 apart, far beyond the tolerance, so they
  // stay separate and remain dangling lines that bound no face.
  for (int i = 0; i < 150; ++i) net.Line({{90 + i * 0.01, 90}, {90 + i * 0.01, 95}});
  // The corner ends fall at 49.999985 and 50.000015, in different halves of the split yet well
  // within the distance at which ends share a node.
  const double e = 0.000015;
  net.Line({{50 - e, 10}, {50 - e, 40}});
  net.Line({{50 - e, 40}, {80, 40}});
  net.Line({{80, 40}, {80, 10}});
  net.Line({{80, 10}, {50 + e, 10}});
  // These two stubs stretch the layer to 0..100 in both directions, which puts the first split at
  // x = 50. Moving them would move the split away from the corner under test.
  net.Line({{0, 0}, {0, 0.5}});
  net.Line({{100, 100}, {100, 99.5}});
  net.BuildAreas();
  std::vector<double> areas = net.BoundedAreas();
  // If the root had not split, both corner ends would lie in one cell and the test would say
  // nothing about meeting across leaves.
  ASSERT_FALSE(net.Tree()->GetLast());
  EXPECT_DOUBLE_EQ(net.Tree()->HalfX(), 50);
  ASSERT_EQ(areas.size(), 1u);
  // The left side at 50 - e makes the true area 30 * 30.000015 = 900.00045, so the tolerance has
  // to cover the small gap in the corner.
  EXPECT_NEAR(areas[0], 30 * 30, 0.01);
}

TEST_F(TopologyToolsTest, ChainJoinedAtPseudoNodesKeepsTheFirstLine) {
  // A limit of 0 means no limit. A shared vertex is counted once in a join: A with B has 2 + 2 - 1
  // = 3 vertices, and adding C gives 4, hence the limits 4, 3 and 2.
  struct Case {
    int32_t maxCoordsCount;
    int druhB;
    bool joinDifferent;
    int linesLeft;
  } cases[] = {
      {0, 0, false, 1}, // joined: A extended by B and C
      {4, 0, false, 1}, // exactly the joined vertex count
      {3, 0, false, 2}, // room for A and B only
      {2, 0, false, 3}, // room for no join
      {0, 7, false, 3}, // B's "Druh" differs from A's and C's
      {0, 7, true, 1},  // unless joining different lines is on
  };
  for (const Case& c : cases) {
    TopologyNet net;
    auto* a = new TDruhLine;
    a->AddXY(0, 10);
    a->AddXY(10, 0);
    a->SetName("A");
    auto* b = new TDruhLine;
    b->AddXY(10, 0);
    b->AddXY(20, -5);
    b->FDruh = c.druhB;
    auto* cLine = new TDruhLine;
    cLine->AddXY(20, -5);
    cLine->AddXY(30, -20);
    net.Add(a);
    net.Add(b);
    net.Add(cLine);
    // Joined lines leave the layer, so b and cLine must not be used after this call; the checks go
    // through a and the layer.
    net.BuildNodes(true, c.maxCoordsCount, c.joinDifferent);
    EXPECT_EQ(net.Layer()->Count(), c.linesLeft) << c.maxCoordsCount << " " << c.druhB;
    EXPECT_EQ(net.Layer()->At(0), a);
    // Three lines of two vertices have 2 in A, and each join adds one: 3 lines left give 2, 2
    // lines give 3 and 1 line gives 4.
    EXPECT_EQ(a->GetCoordsCount(), 5 - c.linesLeft);
    // An open chain of n lines has n + 1 nodes, so the pseudo node has to disappear together with
    // the line that was joined there.
    EXPECT_EQ(net.Nodes().size(), static_cast<size_t>(c.linesLeft + 1));
    if (c.linesLeft == 1) {
      ASSERT_EQ(a->GetCoordsCount(), 4);
      EXPECT_EQ(a->GetName(), "A");
      EXPECT_DOUBLE_EQ(a->GetX(0), 0);
      EXPECT_DOUBLE_EQ(a->GetX(2), 20);
      EXPECT_DOUBLE_EQ(a->GetX(3), 30);
      // A alone spanned x 0..10 and y 0..10. The rectangle must grow with the join, or searches by
      // rectangle would miss the added part.
      EXPECT_DOUBLE_EQ(a->GetMaxX(), 30);
      EXPECT_DOUBLE_EQ(a->GetMinY(), -20);
    }
  }
}

TEST_F(TopologyToolsTest, JoiningAtTheBeginOfTheFirstLinePrependsTheOther) {
  TopologyNet net;
  // The shared point (10, 0) is the begin of this line and the end of the other. The line added
  // first survives, so the other's vertices have to go in front: (0, 5), (10, 0), (20, 5).
  TPolyLineElement* a = net.Line({{10, 0}, {20, 5}});
  net.Line({{0, 5}, {10, 0}});
  net.BuildNodes(true);
  ASSERT_EQ(net.Layer()->Count(), 1);
  ASSERT_EQ(a->GetCoordsCount(), 3);
  EXPECT_DOUBLE_EQ(a->GetX(0), 0);
  EXPECT_DOUBLE_EQ(a->GetY(0), 5);
  EXPECT_DOUBLE_EQ(a->GetX(2), 20);
  // The far nodes point at each other through the joined line.
  std::vector<TNode*> nodes = net.Nodes();
  ASSERT_EQ(nodes.size(), 2u);
  for (TNode* node : nodes) {
    ASSERT_EQ(node->GetBranchCount(), 1);
    EXPECT_EQ(node->Branch(0)->GetLine(), a);
    EXPECT_NE(node->Branch(0)->GetNode(), nullptr);
    EXPECT_NE(node->Branch(0)->GetNode(), node);
  }
}

TEST_F(TopologyToolsTest, SquareGivesItsAreaAndAnOuterBoundary) {
  TopologyNet net;
  AddSquare(net, 0, 0, 10);
  std::vector<TAreaElement*> areas = net.BuildAreas();
  // A closed outline yields two areas over the same four lines: the face inside and the outer
  // boundary, which is marked as a hole and carries the same positive area.
  ASSERT_EQ(areas.size(), 2u);
  int holes = 0;
  for (TAreaElement* area : areas) {
    EXPECT_NEAR(area->GetFixedArea(), 100, 1e-9);
    EXPECT_EQ(area->Count(), 4);
    if (area->GetIsHole()) ++holes;
  }
  EXPECT_EQ(holes, 1);
  TAreaElement* inner = areas[0]->GetIsHole() ? areas[1] : areas[0];
  int pointing = 0;
  for (TNode* node : net.Nodes())
    for (int i = 0; i < node->GetBranchCount(); ++i)
      if (node->Branch(i)->GetRightArea() == inner) ++pointing;
  // The square has four nodes with two branches each. Of the two branches along a side, one has
  // the interior on its right, so 4 of the 8 point at the inner area.
  EXPECT_EQ(pointing, 4);
  EXPECT_NEAR(inner->GetArea(), 100, 1e-9);
}

TEST_F(TopologyToolsTest, FacesOfAThousandthOrLessGiveNoArea) {
  // The limit applies to the area, not the side: 0.03 gives 0.0009 and 0.0316 gives 0.00099856,
  // both dropped, while 0.032 gives 0.001024 and is kept.
  struct Case {
    double side;
    size_t areas;
  } cases[] = {{0.03, 0}, {0.0316, 0}, {0.032, 1}};
  for (const Case& c : cases) {
    TopologyNet net;
    AddSquare(net, 0, 0, c.side);
    // The outer boundary is dropped along with its face, so the count is 0 or 2.
    EXPECT_EQ(net.BuildAreas().size(), c.areas * 2) << c.side;
  }
}

TEST_F(TopologyToolsTest, DanglingChainsGoWhole) {
  // The forked spur needs repeated removal: the line to (3, 3) becomes dangling only after both
  // tips beyond it are gone. The free line is loose at both ends and touches nothing.
  struct Case {
    const char* name;
    std::vector<std::vector<std::pair<double, double>>> spur;
  } cases[] = {
      {"single spur", {{{0, 0}, {3, 3}}}},
      {"forked spur", {{{0, 0}, {3, 3}}, {{3, 3}, {5, 4}}, {{3, 3}, {4, 6}}}},
      {"spur of two lines", {{{10, 10}, {7, 7}}, {{7, 7}, {5, 6}}}},
      {"free line inside", {{{4, 4}, {6, 6}}}},
  };
  for (const Case& c : cases) {
    TopologyNet net;
    AddSquare(net, 0, 0, 10);
    for (const auto& points : c.spur) {
      auto* line = new TPolyLineElement;
      for (auto [x, y] : points) line->AddXY(x, y);
      net.Add(line);
    }
    std::vector<TAreaElement*> areas = net.BuildAreas();
    ASSERT_EQ(areas.size(), 2u) << c.name;
    for (TAreaElement* area : areas) {
      EXPECT_EQ(area->Count(), 4) << c.name;
      EXPECT_NEAR(area->GetFixedArea(), 100, 1e-9) << c.name;
    }
    // A corner that still held a spur would have three branches, and an emptied spur node would
    // have none, so 2 everywhere shows that lines, branches and nodes went together.
    for (TNode* node : net.Nodes()) EXPECT_EQ(node->GetBranchCount(), 2) << c.name;
  }
}

TEST_F(TopologyToolsTest, ThreeHundredSpokesWithTheirRimGiveThreeHundredAreas) {
  // A small wheel keeps the area tree's cells few: every wedge touches the hub.
  TopologyNet net;
  const int n = 300;
  const double r = 0.45;
  double px = 0, py = 0;
  // The loop runs once past the last spoke, and i % n repeats angle 0 exactly, so the last rim
  // line ends on the very point where the first began.
  for (int i = 0; i <= n; ++i) {
    const double a = 2 * kPi * (i % n) / n;
    const double x = r * std::cos(a), y = r * std::sin(a);
    if (i < n) net.Line({{0, 0}, {x, y}});
    if (i > 0) net.Line({{px, py}, {x, y}});
    px = x;
    py = y;
  }
  net.BuildAreas();
  std::vector<double> areas = net.BoundedAreas();
  ASSERT_EQ(areas.size(), 300u);
  // A wedge is a triangle of about 0.00212, above the thousandth below which no area is made. A
  // much smaller radius would leave no areas to count.
  const double wedge = 0.5 * r * r * std::sin(2 * kPi / n);
  for (double area : areas) EXPECT_NEAR(area, wedge, 1e-9);
}

TEST_F(TopologyToolsTest, IslandOfManyLinesGivesItsAreaAndItsOuterBoundary) {
  // An island bounded by 5,200 lines: the walks are bounded by the network,
  // not by a fixed number of branches.
  TopologyNet net;
  AddSquare(net, -100, -100, 200);
  const int n = 5200;
  double px = 50, py = 0;
  for (int i = 1; i <= n; ++i) {
    const double a = 2 * kPi * (i % n) / n;
    const double x = 50 * std::cos(a), y = 50 * std::sin(a);
    net.Line({{px, py}, {x, y}});
    px = x;
    py = y;
  }
  std::vector<TAreaElement*> areas = net.BuildAreas();
  // The island and the square each give a face and an outer boundary. The square's face still
  // measures 40000, so the island inside it is not subtracted.
  ASSERT_EQ(areas.size(), 4u);
  const double island = 0.5 * n * 50 * 50 * std::sin(2 * kPi / n);
  std::vector<std::pair<double, bool>> found;
  for (TAreaElement* area : areas) found.emplace_back(area->GetFixedArea(), area->GetIsHole());
  std::sort(found.begin(), found.end());
  EXPECT_NEAR(found[0].first, island, 1e-6);
  EXPECT_NEAR(found[1].first, island, 1e-6);
  // The two island areas may differ by rounding, so their order after sorting is not fixed; the
  // test asks only that one of them is the hole.
  EXPECT_NE(found[0].second, found[1].second);
  EXPECT_NEAR(found[2].first, 40000, 1e-6);
  EXPECT_NEAR(found[3].first, 40000, 1e-6);
  for (TAreaElement* area : areas) {
    if (std::fabs(area->GetFixedArea() - island) < 1e-3) {
      EXPECT_EQ(area->Count(), n);
    }
  }
}

// Keeps borrowed pointers to the areas it is handed, so they may be read only while the net that
// owns the areas is alive.
class RecordingPlacer : public TAreaLabelPlacer {
public:
  void PlaceLabelPoint(TAreaElement* area) override { placed.push_back(area); }
  void PlaceLabelPoints(TEntity*) override { ++lists; }
  std::vector<TAreaElement*> placed;
  int lists = 0;
};

TEST_F(TopologyToolsTest, PlacerIsCalledOnceForEveryBoundedFace) {
  RecordingPlacer placer;
  SetAreaLabelPlacer(&placer);
  TopologyNet net;
  AddSquare(net, 0, 0, 10);
  // Three more lines complete a second square on the side x = 10 of the first. Two faces and one
  // common outer boundary make the 3 areas.
  net.Line({{10, 10}, {20, 10}});
  net.Line({{20, 10}, {20, 0}});
  net.Line({{20, 0}, {10, 0}});
  std::vector<TAreaElement*> areas = net.BuildAreas();
  // The placer is a local object registered outside the test. It is withdrawn before the first
  // ASSERT, because a failing ASSERT returns at once and would leave the pointer behind for later
  // tests.
  SetAreaLabelPlacer(nullptr);
  ASSERT_EQ(areas.size(), 3u);
  ASSERT_EQ(placer.placed.size(), 2u);
  EXPECT_NE(placer.placed[0], placer.placed[1]);
  for (TAreaElement* area : placer.placed) EXPECT_FALSE(area->GetIsHole());
}

TEST_F(TopologyToolsTest, ToolsAreCreatedByClassName) {
  // Classes are looked up by text, so the spelling given here is part of the contract: renaming a
  // class or dropping its registration fails here.
  for (const char* name :
       {"TProchazecListuQTree", "TPutLinesIntoNodes", "TPutNodesIntoQTree", "TNodesConector",
        "TDeleteDirectRelationsToLinesInQTree", "TCreateAreaForBranch", "TCreateAreasForQTree",
        "TNode", "TNodeBranch", "TSingularity", "TSpaceLineBegEndCell", "TOznacLinie",
        "THledacLinii", "THledacPloch", "TReadLinesIntoQTree"}) {
    TElement* element = CreateElementByClassName(name);
    ASSERT_NE(element, nullptr) << name;
    EXPECT_EQ(element->ClassName(), name);
    delete element;
  }
}

} // namespace
} // namespace test
} // namespace kuv
