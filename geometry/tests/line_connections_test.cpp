// The nodes of a line network handed to an entity: all of them, or those of a given degree.
#include "geometry/line_connections.h"

#include "geometry/tests/geometry_test_support.h"
#include "geometry/topology_nodes.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace kuv {
namespace {

using test::makePoly;

// A star of three lines meeting at (10, 0), and a fourth line going on
// from the end (20, 0):
//   (0,0)-(10,0), (10,0)-(10,10), (10,0)-(20,0), (20,0)-(30,5).
class LineConnections : public test::WorldGeometryTest {
protected:
  void SetUp() override {
    WorldGeometryTest::SetUp();
    layer = new TPolyLineString;
    for (auto* line : {makePoly({{0, 0}, {10, 0}}), makePoly({{10, 0}, {10, 10}}),
                       makePoly({{10, 0}, {20, 0}}), makePoly({{20, 0}, {30, 5}})})
      layer->AddAndUpdateRect(line);
  }
  void TearDown() override {
    delete nodes;
    delete layer;
    WorldGeometryTest::TearDown();
  }
  // (x, y, branches) of each node handed over, sorted.
  std::vector<std::tuple<double, double, int>> find(bool all, int32_t connections) {
    delete nodes;
    nodes = new TNameEntity;
    TFindBreakLineConnections tool;
    tool.SetInput(layer);
    tool.SetOutput(nodes);
    tool.SetAllNodes(all);
    tool.SetConnectionsNumber(connections);
    tool.DoIt();
    EXPECT_EQ(tool.GetOutput(), nodes);
    std::vector<std::tuple<double, double, int>> result;
    for (int i = 0; i < nodes->Count(); ++i) {
      TNode* node = AsNode(nodes->At(i));
      EXPECT_NE(node, nullptr);
      if (node) result.emplace_back(node->GetNodeX(), node->GetNodeY(), node->GetBranchCount());
    }
    std::sort(result.begin(), result.end());
    return result;
  }

  TPolyLineString* layer = nullptr;
  TNameEntity* nodes = nullptr;
};

TEST_F(LineConnections, AllNodesOrThoseOfOneDegree) {
  using Nodes = std::vector<std::tuple<double, double, int>>;
  EXPECT_EQ(find(true, 0), (Nodes{{0, 0, 1}, {10, 0, 3}, {10, 10, 1}, {20, 0, 2}, {30, 5, 1}}));
  EXPECT_EQ(find(false, 2), (Nodes{{20, 0, 2}}));
  EXPECT_EQ(find(false, 3), (Nodes{{10, 0, 3}}));
  EXPECT_EQ(find(false, 4), Nodes{});
  // A node handed over knows its lines: the branches name the lines that end there.
  find(false, 2);
  TNode* joint = AsNode(nodes->At(0));
  ASSERT_NE(joint, nullptr);
  std::vector<TElement*> lines;
  for (int i = 0; i < joint->GetBranchCount(); ++i) lines.push_back(joint->Branch(i)->GetLine());
  std::sort(lines.begin(), lines.end());
  std::vector<TElement*> expected{layer->At(2), layer->At(3)};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lines, expected);
}

TEST_F(LineConnections, WithoutAnOutputEntityThereIsNoOutput) {
  TFindBreakLineConnections tool;
  tool.SetInput(layer);
  tool.SetAllNodes(true);
  tool.DoIt();
  EXPECT_EQ(tool.GetOutput(), nullptr);
  auto* name = new TNameElement;
  tool.SetOutput(name); // no entity
  tool.DoIt();
  EXPECT_EQ(tool.GetOutput(), nullptr);
  delete name;
  // An empty input gives an output with no nodes.
  auto* empty = new TPolyLineString;
  auto* out = new TNameEntity;
  tool.SetInput(empty);
  tool.SetOutput(out);
  tool.DoIt();
  EXPECT_EQ(out->Count(), 0);
  delete out;
  delete empty;
}

} // namespace
} // namespace kuv
