// The node finder of line networks: every node, or only those of a given number of line ends,
// with one branch per end; nodes not taken leave their lines.
#include "processing/network/break_line_connections.h"

#include "geometry/tests/topology_test_support.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <tuple>
#include <vector>

namespace kuv {
namespace {

using test::TopologyNet;

// A star of three lines at (0, 0), a chain of two lines through (20, 0) and one loose line.
void breakNodesNetwork(TopologyNet& net) {
  net.Line({{0, 0}, {10, 0}});
  net.Line({{0, 0}, {0, 10}});
  net.Line({{-10, -10}, {0, 0}});
  net.Line({{10, 0}, {20, 0}});
  net.Line({{30, 30}, {40, 40}});
}

TEST(BreakLineConnections, NodesByTheNumberOfLineEnds) {
  struct Case {
    bool all;
    int32_t connections;
    // (x, y, branches) of the nodes found, sorted.
    std::vector<std::tuple<double, double, int>> nodes;
  };
  const Case cases[] = {
      {true,
       0,
       {{-10, -10, 1}, {0, 0, 3}, {0, 10, 1}, {10, 0, 2}, {20, 0, 1}, {30, 30, 1}, {40, 40, 1}}},
      {false, 2, {{10, 0, 2}}},
      {false, 3, {{0, 0, 3}}},
      {false, 4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connections);
    TopologyNet net;
    breakNodesNetwork(net);
    auto* output = new TRectEntity;
    auto* finder = new TFindBreakLineConnections;
    finder->SetAllNodes(c.all);
    finder->SetConnectionsNumber(c.connections);
    finder->SetInput(net.Layer());
    finder->SetOutput(output);
    finder->DoIt();
    delete finder;
    std::vector<std::tuple<double, double, int>> found;
    for (TElement* e : output->Elements()) {
      TNode* node = AsNode(e);
      ASSERT_NE(node, nullptr);
      found.emplace_back(node->GetNodeX(), node->GetNodeY(), node->GetBranchCount());
      // Each branch names a line with an end at the node.
      for (int i = 0; i < node->GetBranchCount(); ++i) {
        TNodeBranch* branch = node->Branch(i);
        TPolyLineElement* line = branch->GetLine();
        ASSERT_NE(line, nullptr);
        const int end = branch->GetLineBegin() ? 0 : line->GetCoordsCount() - 1;
        EXPECT_EQ(line->GetX(end), node->GetNodeX());
        EXPECT_EQ(line->GetY(end), node->GetNodeY());
      }
    }
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, c.nodes);
    // Only the nodes taken still hold lines: each line's owners are its
    // layer and the nodes found at its ends.
    for (TElement* e : net.Layer()->Elements()) {
      int nodes = 0;
      for (int i = 0; i < e->GetOwnersCount(); ++i)
        nodes += AsNode(e->GetOwnerEntity(i)) != nullptr;
      int expected = 0;
      auto* line = static_cast<TPolyLineElement*>(e);
      for (const auto& [x, y, n] : c.nodes)
        for (int end : {0, line->GetCoordsCount() - 1})
          expected += line->GetX(end) == x && line->GetY(end) == y;
      EXPECT_EQ(nodes, expected);
    }
    delete output;
  }
}

TEST(BreakLineConnections, WithoutOutputNothingIsDone) {
  TopologyNet net;
  breakNodesNetwork(net);
  auto* finder = new TFindBreakLineConnections;
  finder->SetAllNodes(true);
  finder->SetInput(net.Layer());
  finder->DoIt();
  EXPECT_EQ(finder->GetNodesCount(), 0);
  delete finder;
  for (TElement* e : net.Layer()->Elements()) EXPECT_EQ(e->GetOwnersCount(), 1);
}

} // namespace
} // namespace kuv
