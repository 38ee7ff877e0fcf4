// Tests of nodes, branches, the face walk and the sharp-vertex marker.
#include "geometry/topology_nodes.h"

#include "geometry/tests/topology_test_support.h"
#include "model/messages.h"

#include <cmath>
#include <new>
#include <utility>

namespace kuv::test {
namespace {

// Branch angles in these tests lie above 0 and up to 2 * kPi. A branch pointing along +X therefore
// has the angle 2 * kPi and sorts last, and 0 is left for a branch without a line.
constexpr double kPi = 3.14159265358979323846;

// Most tests build nodes by hand with TNode::AddLine, whose flag says whether the line's beginning
// (true) or its end (false) lies at the node. They then question the branches it returns. Nodes
// made with new are deleted by the test, while lines made through a TopologyNet are left to the
// net.
class TopologyNodesTest : public GeometryTest {};

TEST_F(TopologyNodesTest, BranchesAreOrderedByAngleNorthWestSouthEast) {
  TopologyNet net;
  TPolyLineElement* east = net.Line({{0, 0}, {1, 0}});
  TPolyLineElement* north = net.Line({{0, 0}, {0, 1}});
  TPolyLineElement* west = net.Line({{0, 0}, {-1, 0}});
  TPolyLineElement* south = net.Line({{0, 0}, {0, -1}});
  auto* node = new TNode;
  // The lines go in by another order than the expected one, so the result shows that the node
  // sorts by angle and does not just keep the order of insertion.
  for (TPolyLineElement* line : {east, north, west, south}) node->AddLine(line, true);
  ASSERT_EQ(node->GetBranchCount(), 4);
  TPolyLineElement* expected[4] = {north, west, south, east};
  const double angles[4] = {kPi / 2, kPi, 3 * kPi / 2, 2 * kPi};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(node->Branch(i)->GetLine(), expected[i]);
    EXPECT_NEAR(node->Branch(i)->GetAngle(), angles[i], 1e-12);
  }
  TNodeBranch* eastBranch = node->GetBranchOfLine(east, true);
  TNodeBranch* northBranch = node->GetBranchOfLine(north, true);
  // Left means the next larger angle and right the next smaller, both going round in a circle.
  // East is last at index 3 and north first at index 0, so these two calls cross the wrap in each
  // direction.
  EXPECT_EQ(node->GetNextBranchLeft(eastBranch), northBranch);
  EXPECT_EQ(node->GetNextBranchRight(northBranch), eastBranch);
  EXPECT_EQ(node->GetNextBranchLeft(nullptr), nullptr);
  // Lines follow the branches, each once.
  EXPECT_EQ(node->Count(), 8);
  // Adding the same end of the same line again gives back the existing branch and leaves the count
  // at 8, that is four branches and four lines.
  EXPECT_EQ(node->AddLine(east, true), eastBranch);
  EXPECT_EQ(node->Count(), 8);
  EXPECT_DOUBLE_EQ(node->GetNodeX(), 0);
  // The point lies exactly 0.5 from the node, just within 0.51. The negative tolerance must be
  // refused even though its square, 0.25, equals the squared distance.
  EXPECT_TRUE(node->IsHitByXY(0.3, 0.4, 0.51));
  EXPECT_FALSE(node->IsHitByXY(0.3, 0.4, -0.5));
  delete node;
}

// Both ends of the ring meet at one node, so only the begin flag tells its two branches apart. The
// node's count is 3: two branches, and the line once.
TEST_F(TopologyNodesTest, ClosedLineGivesTwoBranchesThatFindEachOther) {
  TopologyNet net;
  TPolyLineElement* ring = net.Line({{0, 0}, {0, 5}, {5, 5}, {0, 0}});
  auto* node = new TNode;
  TNodeBranch* first = node->AddLine(ring, true);
  TNodeBranch* last = node->AddLine(ring, false);
  EXPECT_EQ(node->GetBranchCount(), 2);
  EXPECT_EQ(node->Count(), 3);
  TNode* other = nullptr;
  TNodeBranch* otherBranch = nullptr;
  first->GiveLineSecondNodeBranch(other, otherBranch);
  EXPECT_EQ(other, node);
  EXPECT_EQ(otherBranch, last);
  last->GiveLineSecondNodeBranch(other, otherBranch);
  EXPECT_EQ(otherBranch, first);
  delete node;
}

TEST_F(TopologyNodesTest, OtherEndIsFoundWhateverNodeTheBranchIsLinkedTo) {
  TopologyNet net;
  TPolyLineElement* line = net.Line({{0, 0}, {5, 0}});
  TPolyLineElement* elsewhereLine = net.Line({{9, 9}, {9, 4}});
  auto* start = new TNode;
  auto* end = new TNode;
  auto* elsewhere = new TNode;
  TNodeBranch* leaving = start->AddLine(line, true);
  TNodeBranch* arriving = end->AddLine(line, false);
  elsewhere->AddLine(elsewhereLine, true);
  // Both results are set to null before each call, so a value left from an earlier pass cannot be
  // taken for a new answer.
  auto otherEnd = [&] {
    TNode* other = nullptr;
    TNodeBranch* otherBranch = nullptr;
    leaving->GiveLineSecondNodeBranch(other, otherBranch);
    return std::make_pair(other, otherBranch);
  };
  // Not linked, linked right, linked to nodes without the line's other end.
  for (TNode* link : {static_cast<TNode*>(nullptr), end, elsewhere, start}) {
    // SetNode changes only the branch's link; the branch itself stays in the start node. The link
    // is thus no more than a hint, and a wrong or null one must still lead to the real other end.
    leaving->SetNode(link);
    EXPECT_EQ(otherEnd(), std::make_pair(end, arriving));
  }
  // The other end gone, a link to its old node finds nothing.
  leaving->SetNode(end);
  end->FreeBranch(arriving);
  EXPECT_EQ(otherEnd(),
            std::make_pair(static_cast<TNode*>(nullptr), static_cast<TNodeBranch*>(nullptr)));
  delete start;
  delete end;
  delete elsewhere;
}

// Guards against a reference that recognises its element by address alone. Such a reference to the
// first branch would come alive again as soon as the second is built in the same place.
TEST_F(TopologyNodesTest, ReferenceReadsTheElementMadeWhereAFreedOneWas) {
  // Both branches live at one place, one after the other.
  alignas(TNodeBranch) unsigned char place[sizeof(TNodeBranch)];
  auto* first = ::new (place) TNodeBranch;
  TTopoRef toFirst;
  toFirst.Set(first);
  // Only the destructor runs; the storage stays, so the next branch is certain to get the same
  // address.
  first->~TNodeBranch();
  auto* second = ::new (place) TNodeBranch;
  TTopoRef toSecond;
  toSecond.Set(second);
  TTopoRef again;
  again.Set(second);
  // Another element with a handle goes: the references look their handles up anew.
  auto* unrelated = new TNodeBranch;
  TTopoRef toUnrelated;
  toUnrelated.Set(unrelated);
  delete unrelated;
  // A live branch now stands at the address this reference was set to, but it is not the same
  // element, so the answer must be null.
  EXPECT_EQ(toFirst.Get(), nullptr);
  EXPECT_EQ(toUnrelated.Get(), nullptr);
  EXPECT_EQ(toSecond.Get(), second);
  EXPECT_EQ(again.Get(), second);
  // The branch lives in a local buffer, so it is ended by calling its destructor; delete would try
  // to free memory that never came from the heap.
  second->~TNodeBranch();
  EXPECT_EQ(toSecond.Get(), nullptr);
  EXPECT_EQ(again.Get(), nullptr);
}

TEST_F(TopologyNodesTest, MeanAngleAveragesAcrossTheSeam) {
  struct Case {
    double firstAngle, secondAngle, expected;
  } cases[] = {
      {0.1, 2 * kPi - 0.1, 2 * kPi}, // across +X: the mean is +X, not pi
      {2 * kPi - 0.1, 0.1, 2 * kPi}, // the same from the other side
      {1.0, 1.4, 1.2},               // away from the seam: plain mean
      {2 * kPi - 0.3, 2 * kPi - 0.1, 2 * kPi - 0.2},
  };
  for (const Case& c : cases) {
    TopologyNet net;
    // Four vertices, segments of equal length: the first three segments count.
    double x1 = std::cos(c.firstAngle), y1 = std::sin(c.firstAngle);
    // Each step has length 1 and the directions alternate between first and second angle, so the
    // first three segments weigh the same and the first angle counts twice.
    double x2 = x1 + std::cos(c.secondAngle), y2 = y1 + std::sin(c.secondAngle);
    double x3 = x2 + std::cos(c.firstAngle), y3 = y2 + std::sin(c.firstAngle);
    double x4 = x3 + std::cos(c.secondAngle), y4 = y3 + std::sin(c.secondAngle);
    TPolyLineElement* line = net.Line({{0, 0}, {x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}});
    auto* branch = new TNodeBranch;
    branch->SetLine(line);
    branch->SetLineBegin(true);
    // Segments 1..3 count: two at the first angle, one at the second.
    double expected = (2 * c.firstAngle + c.secondAngle) / 3;
    // Directions more than half a turn apart are averaged across +X, so the second is moved by a
    // full turn to lie next to the first. With 0.1 and 2 * kPi - 0.1 the second becomes -0.1 and
    // the mean is (0.2 - 0.1) / 3, about 0.033; without the shift it would point almost the
    // opposite way at times.
    if (std::fabs(c.firstAngle - c.secondAngle) > kPi) {
      double second = c.secondAngle + (c.secondAngle < c.firstAngle ? 2 * kPi : -2 * kPi);
      expected = (2 * c.firstAngle + second) / 3;
      // Brings the mean back into the range above 0 and up to 2 * kPi. A mean of exactly 0 becomes
      // 2 * kPi, the value used for +X.
      if (expected <= 0) expected += 2 * kPi;
      if (expected > 2 * kPi) expected -= 2 * kPi;
    }
    EXPECT_NEAR(branch->GetMAngle(), expected, 1e-9) << c.firstAngle << " " << c.secondAngle;
    EXPECT_GT(branch->GetMAngle(), 0);
    EXPECT_LE(branch->GetMAngle(), 2 * kPi);
    delete branch;
  }
}

TEST_F(TopologyNodesTest, SquareFaceWalkedBothWaysGivesPlusAndMinusArea) {
  TopologyNet net;
  AddSquare(net, 0, 0, 10);
  // The nodes must exist before GetNodeOfLineEnd can look up the node and branch of a line's end.
  net.BuildNodes();
  TNode* corner = nullptr;
  TNodeBranch* up = nullptr;
  GetNodeOfLineEnd(static_cast<TPolyLineElement*>(net.Layer()->At(0)), true, corner, up);
  ASSERT_NE(up, nullptr);
  TNodeBranch* down = nullptr;
  GetNodeOfLineEnd(static_cast<TPolyLineElement*>(net.Layer()->At(3)), false, corner, down);
  ASSERT_NE(down, nullptr);
  struct Case {
    TNodeBranch* start;
    double area;
  } cases[] = {{up, 100}, {down, -100}};
  // Each walk passes the four sides of the square and yields 10 * 10 = 100. The sign tells the two
  // directions apart: positive when starting with the first line's beginning, negative when
  // starting with the last line's end.
  for (const Case& c : cases) {
    double area = 0;
    bool ok = false;
    int32_t count = 0;
    c.start->GiveRightAreaPropertyAndSet(area, ok, count, false);
    EXPECT_TRUE(ok);
    EXPECT_EQ(count, 4);
    EXPECT_NEAR(area, c.area, 1e-9);
  }
}

TEST_F(TopologyNodesTest, BranchWithoutNodeAtTheOtherEndIsNotWalked) {
  TopologyNet net;
  TPolyLineElement* line = net.Line({{0, 0}, {5, 0}});
  auto* node = new TNode;
  auto* far = new TNode;
  TNodeBranch* branch = node->AddLine(line, true);
  // The far node holds no branch of this line, so the link leads nowhere and the line has no
  // second node.
  branch->SetNode(far);
  // An unlikely starting value, so that the check below can tell an area left untouched from one
  // that was computed, even as 0.
  double area = 12345;
  bool ok = false;
  int32_t count = 0;
  branch->GiveRightAreaPropertyAndSet(area, ok, count, true);
  EXPECT_TRUE(ok);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(area, 12345);
  // The walk still reports ok and counts the starting branch; this mark on the branch is what
  // tells that no proper face was found.
  EXPECT_TRUE(branch->GetNotRegularArea());
  delete node;
  delete far;
}

TEST_F(TopologyNodesTest, FreedLineReadsNilInItsBranch) {
  auto* line = makePoly({{0, 0}, {5, 0}});
  auto* node = new TNode;
  TNodeBranch* branch = node->AddLine(line, true);
  auto* holder = new TPolyLineString;
  holder->AddElement(line);
  delete line;
  EXPECT_EQ(branch->GetLine(), nullptr);
  // With its line gone the branch answers 0, an angle that no branch with a direction has.
  EXPECT_EQ(branch->GetAngle(), 0);
  delete node;
  delete holder;
}

// The message describes a line divided at vertex 2, with the piece taking vertices 0 to 2. Index 1
// goes to the piece unchanged, index 3 stays on the line as 3 - 2 = 1, and the dividing vertex
// itself stays on the line as index 0.
TEST_F(TopologyNodesTest, SingularityFollowsItsVertexWhenTheLineIsDivided) {
  struct Case {
    int32_t index;
    bool movesToPiece;
    int32_t newIndex;
  } cases[] = {{1, true, 1}, {3, false, 1}, {2, false, 0}};
  for (const Case& c : cases) {
    auto* line = makePoly({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
    auto* piece = makePoly({{0, 0}, {1, 0}, {2, 0}});
    auto* layer = new TPolyLineString;
    layer->AddElement(line);
    layer->AddElement(piece);
    auto* singularity = new TSingularity;
    singularity->SetLine(line);
    singularity->SetCoordIndex(c.index);
    // The message is handed straight to the singularity and the line keeps its five vertices, so
    // only the reaction to the message is tested. The test owns the message and deletes it.
    auto* message = TNelpaMessage::CreateAll(64, line, singularity, piece, false);
    bool handled = false;
    singularity->HandleMessage(message, handled);
    delete message;
    EXPECT_EQ(singularity->GetLine(), c.movesToPiece ? piece : line) << c.index;
    EXPECT_EQ(singularity->GetCoordIndex(), c.newIndex) << c.index;
    delete singularity;
    delete layer;
  }
}

// Vertices inserted into or taken out of a line before a singularity's vertex
// shift its index, so that it keeps naming the same vertex; changes at or after
// it leave the index alone.
TEST_F(TopologyNodesTest, SingularityKeepsItsVertexWhenVerticesComeAndGoBeforeIt) {
  // Covers the different ways of changing a line's vertices, by index and by element, with and
  // without freeing the vertex; each has to keep the index up to date.
  enum Change { InsertXY, InsertShared, RemoveIndex, FreeIndex, Remove, Free, Append };
  struct Case {
    const char* name;
    Change change;
    int at;
    int32_t expected; // the index of the singularity at (2, 0) afterwards
  } cases[] = {
      {"inserted before", InsertXY, 1, 3},
      {"inserted at its place", InsertXY, 2, 3},
      {"inserted after", InsertXY, 3, 2},
      {"shared vertex inserted first", InsertShared, 0, 3},
      {"removed before", RemoveIndex, 0, 1},
      {"freed before", FreeIndex, 1, 1},
      {"removed by element before", Remove, 1, 1},
      {"freed by element before", Free, 0, 1},
      {"removed after", RemoveIndex, 3, 2},
      {"appended", Append, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* line = makePoly({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
    // Serves two ends: it lends its vertex to the shared insertion and carries the singularity
    // that must not react.
    auto* other = makePoly({{9, 9}});
    auto* layer = new TPolyLineString;
    layer->AddElement(line);
    layer->AddElement(other);
    auto* singularity = new TSingularity;
    singularity->SetLine(line);
    singularity->SetCoordIndex(2);
    // Its index is never set and must still be 0 at the end, whatever happens to the first line.
    auto* bystander = new TSingularity; // on another line
    bystander->SetLine(other);
    switch (c.change) {
    case InsertXY:
      line->InsertXY(c.at, 7, 7);
      break;
    case InsertShared:
      line->InsertElement(c.at, other->GetCoordElement(0));
      break;
    case RemoveIndex: {
      // Taking a vertex out does not free it, so its address is fetched first and the test deletes
      // it afterwards. The Free variants do both in one call.
      T2DCoordinate* vertex = line->GetCoordElement(c.at);
      line->RemoveElementIndex(c.at);
      delete vertex;
      break;
    }
    case FreeIndex:
      line->FreeElementIndex(c.at);
      break;
    case Remove: {
      T2DCoordinate* vertex = line->GetCoordElement(c.at);
      line->RemoveElement(vertex);
      delete vertex;
      break;
    }
    case Free:
      line->FreeElement(line->GetCoordElement(c.at));
      break;
    case Append:
      line->AddXY(5, 0);
      break;
    }
    EXPECT_EQ(singularity->GetLine(), line);
    EXPECT_EQ(singularity->GetCoordIndex(), c.expected);
    // Checks the vertex itself and not just the number. After an insertion at 1 the x values run
    // 0, 7, 1, 2, 3, 4 and index 3 gives 2; after removing index 0 they run 1, 2, 3, 4 and index 1
    // gives 2.
    EXPECT_EQ(line->GetX(singularity->GetCoordIndex()), 2);
    EXPECT_EQ(bystander->GetCoordIndex(), 0);
    delete singularity;
    delete bystander;
    delete layer;
  }
}

} // namespace
} // namespace kuv::test
