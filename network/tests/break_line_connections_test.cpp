// The node finder of line networks: every node, or only those of a given number of line ends,
// with one branch per end; nodes not taken leave their lines.
#include "network/break_line_connections.h"

#include "drawing/page.h"
#include "geometry/features.h"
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

TEST(BreakLineConnections, WithoutOutputANewListTakesTheNodes) {
  TopologyNet net;
  breakNodesNetwork(net);
  auto* finder = new TFindBreakLineConnections;
  finder->SetConnectionsNumber(0); // below 1: free ends
  finder->SetInput(net.Layer());
  finder->DoIt();
  auto* output = As<TOwnerEntity>(finder->GetOutput());
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(finder->GetConnectionsNumber(), 1);
  EXPECT_EQ(finder->GetNodesCount(), 5);
  EXPECT_EQ(output->Count(), 5);
  for (TElement* e : output->Elements()) EXPECT_EQ(AsNode(e)->GetBranchCount(), 1);
  delete finder;
  delete output;
  // The lines keep their layer and nothing else.
  for (TElement* e : net.Layer()->Elements()) EXPECT_EQ(e->GetOwnersCount(), 1);
}

TEST(BreakLineConnections, AllNodesForcesEveryNodeAndBranchesKnowTheFarNode) {
  TopologyNet net;
  breakNodesNetwork(net);
  auto* finder = new TFindBreakLineConnections;
  finder->SetAllNodes(true);
  finder->SetConnectionsNumber(3);
  finder->SetInput(net.Layer());
  finder->DoIt();
  EXPECT_EQ(finder->GetConnectionsNumber(), 0);
  auto* output = As<TEntity>(finder->GetOutput());
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(output->Count(), 7);
  // Every branch is connected to the node at its line's other end.
  for (TElement* e : output->Elements()) {
    TNode* node = AsNode(e);
    for (int i = 0; i < node->GetBranchCount(); ++i) {
      TNode* far = node->Branch(i)->GetNode();
      ASSERT_NE(far, nullptr);
      EXPECT_NE(far, node);
      EXPECT_GE(output->IndexOf(far), 0);
    }
  }
  delete finder;
  delete output;
}

// A projection showing a fixed model rectangle.
class BreakNodesFixedView : public TProjection {
public:
  explicit BreakNodesFixedView(TDoubleRect r) : view(r) {}
  TDoubleRect GetModelView() override { return view; }
  TDoubleRect GetCLipModelView() override { return view; }
  void SetCenterPoint(const TDoubleCoord&) override {}
  void SetCenter_X(double) override {}
  void SetCenter_Y(double) override {}
  void SetScale(double) override {}
  void SetModelView(const TDoubleRect&) override {}
  void SetCLipModelView(const TDoubleRect&) override {}
  TDoubleRect view;
};

TEST(BreakLineConnections, ByProjectionKeepsOnlyNodesStrictlyInsideTheView) {
  TopologyNet net;
  breakNodesNetwork(net);
  // The view -5..10 x -5..15: the node (10, 0) lies on its border, the loose
  // line (30, 30)-(40, 40) lies outside and is not taken in at all.
  auto* view = new BreakNodesFixedView(TDoubleRect{-5, -5, 10, 15});
  auto* output = new TRectEntity;
  auto* finder = new TFindBreakLineConnections;
  finder->SetAllNodes(true);
  finder->SetByProjection(true);
  finder->SetProjection(view);
  finder->SetInput(net.Layer());
  finder->SetOutput(output);
  finder->DoIt();
  std::vector<std::tuple<double, double, int>> found;
  for (TElement* e : output->Elements()) {
    TNode* node = AsNode(e);
    found.emplace_back(node->GetNodeX(), node->GetNodeY(), node->GetBranchCount());
  }
  std::sort(found.begin(), found.end());
  // (20, 0) is outside; (10, 0) was a node of two lines but lies on the border.
  const std::vector<std::tuple<double, double, int>> expected{{0, 0, 3}, {0, 10, 1}};
  EXPECT_EQ(found, expected);
  // A freed projection reads as none: the whole layer is taken.
  delete view;
  EXPECT_EQ(finder->GetProjection(), nullptr);
  output->FreeAll();
  finder->DoIt();
  EXPECT_EQ(output->Count(), 7);
  delete finder;
  delete output;
}

TEST(BreakLineConnections, LinesInNodesGivesEachFeatureOnceInOrder) {
  TopologyNet net;
  // Features of a layer, each over one line; one line has no feature.
  auto* layer = new TOwnerEntity;
  std::vector<TGeometryElement*> features;
  auto feature = [&](TPolyLineElement* line) {
    auto* f = new TGeometryElement;
    f->SetGeometry(line);
    layer->AddElement(f);
    features.push_back(f);
  };
  feature(net.Line({{0, 0}, {10, 0}}));
  feature(net.Line({{10, 0}, {10, 10}}));
  net.Line({{10, 10}, {0, 10}});
  auto* nodes = new TRectEntity;
  auto* finder = new TFindBreakLineConnections;
  finder->SetAllNodes(true);
  finder->SetInput(net.Layer());
  finder->SetOutput(nodes);
  finder->DoIt();
  delete finder;
  auto* lines = new TFindLinesInNodesForEntity;
  lines->SetInput(nodes);
  lines->SetLinesEntity(layer);
  lines->DoIt();
  auto* out = As<TEntity>(lines->GetOutput());
  ASSERT_NE(out, nullptr);
  std::vector<TElement*> got(out->Elements().begin(), out->Elements().end());
  std::vector<TElement*> want;
  for (TElement* e : nodes->Elements()) {
    TElement* line = As<TEntity>(e)->FindElementClass(&TPolyLineElement::StaticClass());
    for (TGeometryElement* f : features)
      if (f->GetGeometry() == line && std::find(want.begin(), want.end(), f) == want.end())
        want.push_back(f);
  }
  EXPECT_EQ(got, want);
  EXPECT_EQ(got.size(), 2u);
  delete out;
  // Without LinesEntity nothing is done.
  lines->SetLinesEntity(nullptr);
  lines->SetOutput(nullptr);
  lines->DoIt();
  EXPECT_EQ(lines->GetOutput(), nullptr);
  delete lines;
  delete nodes;
  delete layer;
}

} // namespace
} // namespace kuv
