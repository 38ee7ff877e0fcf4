// Tests of the line-end tree and the element walkers.
#include "geometry/line_end_tree.h"

#include "geometry/tests/topology_test_support.h"
#include "platform/application.h"

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kuv::test {
namespace {

// Checks the quad tree of line ends and the walkers that fill or read it. A scene's lines are
// built in a TopologyNet, their ends are filed into a root cell by AddLine or AddLines, and the
// result is judged by counts and sub-cells, or as text from treeDump when two trees must be alike.
// The walkers are run through SetInput, DoIt and GetOutput in that order, with their options set
// before DoIt. A root cell from makeCell belongs to the test, which deletes it.
class LineEndTreeTest : public GeometryTest {};

// The bounds go in before the first end is filed, because a cell that overflows is split at the
// middle of them.
TSpaceLineBegEndCell* makeCell(double minX, double minY, double maxX, double maxY) {
  auto* cell = new TSpaceLineBegEndCell;
  cell->SetMinX(minX);
  cell->SetMinY(minY);
  cell->SetMaxX(maxX);
  cell->SetMaxY(maxY);
  return cell;
}

// The cells of a tree, their children in order and the lines of each list in
// order (lines numbered as the layer holds them).
std::string treeDump(TSpaceLineBegEndCell* cell, TPolyLineString* layer) {
  // Positions in the layer stand in for pointers, so a failed comparison prints text that can be
  // read and traced back to the scene.
  std::map<const TElement*, int> number;
  for (int i = 0; i < layer->Count(); ++i) number[layer->At(i)] = i;
  std::string out;
  std::function<void(TSpaceLineBegEndCell*)> dump = [&](TSpaceLineBegEndCell* c) {
    // Bounds and the leaf mark are part of the text, so two trees with the same lines but
    // different splits do not compare equal.
    out += "[" + c->GetName() + " " + std::to_string(c->GetMinX()) + " " +
           std::to_string(c->GetMinY()) + " " + std::to_string(c->GetMaxX()) + " " +
           std::to_string(c->GetMaxY()) + (c->GetLast() ? " leaf" : "");
    for (int i = 0; i < c->Count(); ++i) {
      TElement* child = c->At(i);
      // A child is either a sub-cell, dumped by recursion, or a list of lines. The order of both
      // is kept in the text.
      if (auto* sub = As<TSpaceLineBegEndCell>(child)) {
        dump(sub);
        continue;
      }
      auto* list = As<TPolyLineString>(child);
      // ASSERT_NE returns from this call of the lambda alone; the outer calls go on, and the test
      // is still marked as failed.
      ASSERT_NE(list, nullptr);
      out += " " + list->GetName() + ":";
      // at() throws for a line the layer does not hold, so a stray line in the tree cannot slip by
      // unnoticed.
      for (int k = 0; k < list->Count(); ++k) out += std::to_string(number.at(list->At(k))) + ",";
    }
    out += "]";
  };
  dump(cell);
  return out;
}

// Each scene is filed twice, end by end and in bulk, and the dumps must match in cells, bounds and
// the order of lines within each list.
TEST_F(LineEndTreeTest, FillingAtOnceGivesTheTreeOfFilingEachEndInTurn) {
  struct Case {
    const char* name;
    std::function<void(TopologyNet&)> lines;
  };
  const Case cases[] = {
      {"grid of cell sides, several levels",
       [](TopologyNet& net) {
         // Gives 31 * 30 lines each way, 1860 lines and 3720 ends. Four quarters average 930 ends,
         // well over the 256 a leaf takes before it splits, so one level of cells is not enough.
         for (int j = 0; j <= 30; ++j)
           for (int i = 0; i < 30; ++i) {
             net.Line({{i * 10.0, j * 10.0}, {(i + 1) * 10.0, j * 10.0}});
             net.Line({{j * 10.0, i * 10.0}, {j * 10.0, (i + 1) * 10.0}});
           }
       }},
      {"300 spokes from one point, then ends elsewhere split the full leaf",
       [](TopologyNet& net) {
         // The 300 begins coincide, so no split can part them; the other ends lie on a circle of
         // radius 80.
         for (int i = 0; i < 300; ++i) {
           const double a = 2 * 3.14159265358979 * i / 300;
           net.Line({{10, 10}, {10 + 80 * std::cos(a), 10 + 80 * std::sin(a)}});
         }
         // These begins run from x = 10.001 to 10.040, close beside the shared point but separable
         // from it.
         for (int i = 0; i < 40; ++i) net.Line({{10 + 1e-3 * (i + 1), 10}, {90, -90.0 + i}});
       }},
      {"ends closer than the cells can halve, among others",
       [](TopologyNet& net) {
         // Doubles just above 0.5 are about 1.1e-16 apart, so these begins differ and yet all lie
         // within 4e-14 of each other.
         for (int i = 0; i < 200; ++i) net.Line({{0.5 + i * 2e-16, 0.5}, {-50.0 + i * 0.25, 60}});
         for (int i = 0; i < 200; ++i) net.Line({{0.5 + i * 2e-16, 0.5 + i * 1e-16}, {0.5, 0.5}});
       }},
      {"closed lines and ends on the half lines",
       [](TopologyNet& net) {
         // First and last vertex coincide, so both ends of a line fall into the same cell. With
         // the next loop the scene has 600 ends, enough to force a split.
         for (int i = 0; i < 150; ++i) net.Line({{i * 0.5, 0}, {i * 0.5, 5}, {i * 0.5, 0}});
         for (int i = 0; i < 150; ++i) net.Line({{37.5, i * 0.5}, {0, 37.5}});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TopologyNet net;
    c.lines(net);
    TPolyLineString* layer = net.Layer();
    double minX, minY, maxX, maxY;
    // Both trees get the layer's own extent, so their cells are halved at the same coordinates.
    layer->GetExtent(minX, minY, maxX, maxY);
    std::vector<TPolyElement*> lines;
    for (int i = 0; i < layer->Count(); ++i) lines.push_back(As<TPolyElement>(layer->At(i)));
    // Passed over, as AddLine passes them: a nil line and one without vertices.
    lines.insert(lines.begin() + 3, nullptr);
    // This line is not in the layer, so the test deletes it itself, and treeDump would throw if
    // the tree had filed it.
    auto* bare = new TPolyLineElement;
    // Positions 3 and 5 lie among real lines, so a filling that stopped at the first unusable
    // entry would lose the rest and fail.
    lines.insert(lines.begin() + 5, bare);
    auto* oneByOne = makeCell(minX, minY, maxX, maxY);
    for (TPolyElement* line : lines) {
      // Begin before end, line after line: the order within the lists depends on this sequence,
      // and AddLines has to reproduce it.
      oneByOne->AddLine(line, true);
      oneByOne->AddLine(line, false);
    }
    auto* atOnce = makeCell(minX, minY, maxX, maxY);
    atOnce->AddLines(lines.data(), lines.size());
    const std::string expected = treeDump(oneByOne, layer);
    // Makes sure the scene did split the root; a tree of one leaf would say nothing about how ends
    // are shared out.
    EXPECT_NE(expected.find("LEVY DOLNI"), std::string::npos);
    EXPECT_EQ(treeDump(atOnce, layer), expected);
    // Into a tree that holds ends already, the lines are filed one by one.
    atOnce->AddLines(lines.data(), lines.size());
    // A count of zero must leave a filled tree as it is, or the comparison below fails.
    oneByOne->AddLines(lines.data(), 0);
    for (TPolyElement* line : lines) {
      oneByOne->AddLine(line, true);
      oneByOne->AddLine(line, false);
    }
    // By now both trees hold each real line's ends twice; the first scene, for instance, has gone
    // from 3720 ends to 7440.
    EXPECT_EQ(treeDump(atOnce, layer), treeDump(oneByOne, layer));
    delete atOnce;
    delete oneByOne;
    delete bare;
  }
}

// The dump names even an empty list, so the comparison with a fresh cell also shows that no list
// was created for lines that had nothing to file.
TEST_F(LineEndTreeTest, LinesWithoutEndsLeaveAFreshTreeEmpty) {
  auto* cell = makeCell(0, 0, 1000, 1000);
  auto* bare = new TPolyLineElement;
  TPolyElement* lines[] = {nullptr, bare};
  cell->AddLines(lines, 0);
  cell->AddLines(lines, 2);
  TopologyNet net;
  auto* fresh = makeCell(0, 0, 1000, 1000);
  EXPECT_EQ(treeDump(cell, net.Layer()), treeDump(fresh, net.Layer()));
  delete fresh;
  delete cell;
  delete bare;
}

// The limit is tested from both sides: 256 ends keep the cell a leaf, and one more turns it into
// four sub-cells.
TEST_F(LineEndTreeTest, TheTwoHundredFiftySixthEndIsStoredAndTheNextSplits) {
  TopologyNet net;
  auto* cell = makeCell(0, 0, 1000, 1000);
  for (int i = 0; i < 128; ++i) {
    // x stays within 1 to 128 and y is 10 or 20, so all 256 ends belong to the lower left quarter,
    // below the halves at 500.
    TPolyLineElement* line = net.Line({{1.0 + i, 10}, {1.0 + i, 20}});
    cell->AddLine(line, true);
    cell->AddLine(line, false);
  }
  EXPECT_TRUE(cell->GetLast());
  EXPECT_EQ(cell->GetCount(), 256);
  TPolyLineElement* extra = net.Line({{900, 900}, {950, 950}});
  cell->AddLine(extra, true);
  ASSERT_FALSE(cell->GetLast());
  // A split cell still counts the ends of its whole subtree: 256 + 1.
  EXPECT_EQ(cell->GetCount(), 257);
  // The split hands the lists down to the sub-cells, so callers must check Begins() for null
  // before using it.
  EXPECT_EQ(cell->Begins(), nullptr);
  const char* names[4] = {"LEVY DOLNI", "LEVY HORNI", "PRAVY DOLNI", "PRAVY HORNI"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(cell->SubCell(i)->GetName(), names[i]);
  // Index 0 is the lower left quarter and takes the 256 old ends; index 3 is the upper right one
  // and takes the end at (900, 900).
  EXPECT_EQ(cell->SubCell(0)->GetCount(), 256);
  EXPECT_EQ(cell->SubCell(3)->GetCount(), 1);
  delete cell;
}

TEST_F(LineEndTreeTest, EndsAtOnePointBeyondTheLimitStayInOneLeaf) {
  // 300 spokes leave one point: the leaf keeps all 300 begins instead of
  // splitting until the stack runs out.
  TopologyNet net;
  auto* cell = makeCell(-100, -100, 100, 100);
  for (int i = 0; i < 300; ++i) {
    const double a = 2 * 3.14159265358979 * i / 300;
    cell->AddLine(net.Line({{0, 0}, {100 * std::cos(a), 100 * std::sin(a)}}), true);
  }
  EXPECT_EQ(cell->GetCount(), 300);
  // The point (0, 0) is the middle of the root, and an end on the middle goes right and up, so the
  // way down is through SubCell(3). If the root were still a leaf, the loop would not run.
  TSpaceLineBegEndCell* leaf = cell;
  while (!leaf->GetLast()) leaf = leaf->SubCell(3);
  EXPECT_EQ(leaf->GetCount(), 300);
  delete cell;
}

TEST_F(LineEndTreeTest, EndsCloserThanTheCellCanHalveStayInOneLeaf) {
  TopologyNet net;
  auto* cell = makeCell(0, 0, 1, 1);
  // The begins spread over about 6e-14 from x = 0.5. They are not equal, so a check for identical
  // points alone would not stop the splitting.
  for (int i = 0; i < 300; ++i) cell->AddLine(net.Line({{0.5 + i * 2e-16, 0.5}, {0.9, 0.9}}), true);
  // The count shows that no end was lost; how deep the tree went is left open.
  EXPECT_EQ(cell->GetCount(), 300);
  delete cell;
}

// Begin and end are separate entries even when they share the point (1, 1): the ring stands once
// in Begins() and once in Ends().
TEST_F(LineEndTreeTest, ClosedLineIsFiledTwiceInOneLeaf) {
  TopologyNet net;
  auto* cell = makeCell(0, 0, 10, 10);
  TPolyLineElement* ring = net.Line({{1, 1}, {1, 5}, {5, 5}, {1, 1}});
  cell->AddLine(ring, true);
  cell->AddLine(ring, false);
  ASSERT_NE(cell->Begins(), nullptr);
  ASSERT_NE(cell->Ends(), nullptr);
  EXPECT_EQ(cell->Begins()->At(0), ring);
  EXPECT_EQ(cell->Ends()->At(0), ring);
  delete cell;
}

TEST_F(LineEndTreeTest, EndOnTheHalfPointGoesRightAndUp) {
  TopologyNet net;
  auto* cell = makeCell(0, 0, 100, 100);
  // Fills the leaf to its limit with begins at x = 1 and y from 1 to 26.5, all in the lower left
  // quarter, so the next end causes the split.
  for (int i = 0; i < 256; ++i) cell->AddLine(net.Line({{1, 1 + i * 0.1}, {2, 2}}), true);
  cell->AddLine(net.Line({{50, 50}, {60, 60}}), true);
  ASSERT_FALSE(cell->GetLast());
  EXPECT_EQ(cell->SubCell(3)->GetCount(), 1); // right upper
  delete cell;
}

TEST_F(LineEndTreeTest, LineSearchCollectsEachLineOnceAndHonoursTheRectangle) {
  TopologyNet net;
  TPolyLineElement* a = net.Line({{0, 0}, {1, 1}});
  net.Line({{10, 10}, {11, 11}});
  auto* second = new TPolyLineString; // a second owner of line a
  second->AddAndUpdateRect(a);
  // Nested in the layer that is searched, so the walk meets line a twice, once directly and once
  // through this list.
  net.Layer()->AddElement(second);
  struct Case {
    double minX, minY, maxX, maxY;
    // A rectangle of four zeros sets no limit, so both lines are found. The second rectangle takes
    // in line a alone, the third neither line.
    int expected;
  } cases[] = {{0, 0, 0, 0, 2}, {-1, -1, 2, 2, 1}, {20, 20, 30, 30, 0}};
  for (const Case& c : cases) {
    auto* search = new THledacLinii;
    search->SetInput(net.Layer());
    search->SetRect(c.minX, c.minY, c.maxX, c.maxY);
    search->DoIt();
    // The list is read while the search still exists, and the test does not delete it separately.
    auto* list = static_cast<TEntity*>(search->GetOutput());
    EXPECT_EQ(list->Count(), c.expected);
    delete search;
  }
}

// The hole is an ordinary member of the layer marked by SetIsHole, so the flag alone decides
// between one area and two.
TEST_F(LineEndTreeTest, AreaSearchTakesHolesOnlyWhenAsked) {
  auto* layer = new TAreaString;
  auto* area = makePoly<TAreaElement>({{0, 0}, {0, 1}, {1, 1}});
  auto* hole = makePoly<TAreaElement>({{5, 5}, {5, 6}, {6, 6}});
  hole->SetIsHole(true);
  layer->AddElement(area);
  layer->AddElement(hole);
  for (bool include : {false, true}) {
    auto* search = new THledacPloch;
    search->SetIncludeHoles(include);
    search->SetInput(layer);
    search->DoIt();
    EXPECT_EQ(static_cast<TEntity*>(search->GetOutput())->Count(), include ? 2 : 1);
    delete search;
  }
  delete layer;
}

TEST_F(LineEndTreeTest, CollectingAreasOnceKeepsTheSearchOrderThroughNestedLists) {
  // Two lists share an area; the second reaches a hole and the shared area
  // again through a list of its own.
  auto* root = new TRectEntity;
  auto* first = new TAreaString;
  auto* second = new TAreaString;
  auto* nested = new TRectEntity;
  auto* shared = makePoly<TAreaElement>({{0, 0}, {0, 1}, {1, 1}});
  auto* holder = makePoly<TAreaElement>({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
  auto* hole = makePoly<TAreaElement>({{2, 2}, {2, 3}, {3, 3}});
  auto* last = makePoly<TAreaElement>({{20, 0}, {20, 1}, {21, 1}});
  hole->SetIsHole(true);
  first->AddElement(shared);
  first->AddElement(holder);
  nested->AddElement(hole);
  nested->AddElement(shared);
  second->AddElement(last);
  second->AddElement(nested);
  second->AddElement(shared);
  root->AddElement(first);
  root->AddElement(second);

  auto* search = new THledacPloch;
  // CollectAreasOnce takes holes without being asked, so the search needs this option for the two
  // results to match.
  search->SetIncludeHoles(true);
  search->SetInput(root);
  search->DoIt();
  auto* found = static_cast<TEntity*>(search->GetOutput());
  auto* collected = new TAreaString;
  CollectAreasOnce(root, collected);

  // First gives shared and holder; second gives last, then hole through nested. The two later
  // meetings with shared add nothing.
  const TElement* expected[] = {shared, holder, last, hole};
  ASSERT_EQ(collected->Count(), 4);
  ASSERT_EQ(found->Count(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(collected->At(i), expected[i]) << i;
    EXPECT_EQ(found->At(i), expected[i]) << i;
  }
  // The collected list also gets its box: 21 is the largest x of the area last.
  EXPECT_DOUBLE_EQ(collected->GetMaxX(), 21);
  delete search;
  delete collected;
  delete root;
}

// The line-end tree TReadLinesIntoQTree files over the lines under input.
TSpaceLineBegEndCell* readLinesIntoTree(TElement* input) {
  auto* read = new TReadLinesIntoQTree;
  read->SetInput(input);
  read->DoIt();
  // The tree outlives the reader and passes to the caller, who deletes it. Without an output the
  // result is null.
  auto* tree = static_cast<TSpaceLineBegEndCell*>(read->GetOutput());
  delete read;
  return tree;
}

TEST_F(LineEndTreeTest, ReadLinesFilesBothEndsAndLeafWalkCountsLeaves) {
  TopologyNet net;
  for (int i = 0; i < 200; ++i) net.Line({{i * 1.0, 0}, {i * 1.0, 10}});
  auto* tree = readLinesIntoTree(net.Layer());
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->GetName(), "QTREE");
  EXPECT_EQ(tree->GetCount(), 400);
  auto* leaves = new TProchazecListuQTree;
  leaves->SetInput(tree);
  leaves->DoIt();
  // Split once at the middle of the layer's box, the 400 ends fall 100 to a quarter, so no quarter
  // splits again.
  EXPECT_EQ(leaves->GetLeavesCount(), 4);
  delete leaves;
  delete tree;
}

// A message handled while the walk reports its progress frees a line the walk
// has already met: the tree is filed without it.
TEST_F(LineEndTreeTest, ReadLinesLeavesOutALineFreedDuringTheWalk) {
  // Posts itself again `hops` times first: the walk's start delivers what
  // was posted before it, and its progress what was posted meanwhile.
  struct TFreeLine : TMainThreadCall {
    TFreeLine(uint64_t h, int n) : handle(h), hops(n) {}
    void Run() override {
      // The first run, at the start of the walk, posts a second call; that one frees the line
      // during a progress report. The handle lookup gives null if the line is already gone.
      if (hops > 0)
        PostMainThreadCall(std::make_unique<TFreeLine>(handle, hops - 1));
      else if (TElement* line = TElement::FromHandle(handle))
        DestroyElement(line);
    }
    // Nothing to release, as the call holds a number and not the line.
    void Drop() override {}
    uint64_t handle;
    int hops;
  };
  TopologyNet net;
  // Keeps the handle, since a pointer could not be tested once the line is freed.
  const uint64_t first = net.Line({{0, 0}, {0, 10}})->Handle();
  for (int i = 1; i < 200; ++i) net.Line({{i * 1.0, 0}, {i * 1.0, 10}});
  PostMainThreadCall(std::make_unique<TFreeLine>(first, 1));
  auto* tree = readLinesIntoTree(net.Layer());
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(TElement::FromHandle(first), nullptr);
  // The walk goes on by position, so it may pass over the line that moved
  // into the freed one's place; none of the freed line's ends is filed.
  EXPECT_LE(tree->GetCount(), 398);
  // 199 remaining lines give 398 ends; one line passed over leaves 198 lines and 396 ends.
  EXPECT_GE(tree->GetCount(), 396);
  delete tree;
}

// A layer with no lines has no extent to build a root cell from, so the output stays null and
// there is no tree to delete.
TEST_F(LineEndTreeTest, ReadLinesWithoutAValidExtentDoesNothing) {
  auto* empty = new TPolyLineString;
  auto* read = new TReadLinesIntoQTree;
  read->SetInput(empty);
  read->DoIt();
  EXPECT_EQ(read->GetOutput(), nullptr);
  delete read;
  delete empty;
}

} // namespace
} // namespace kuv::test
