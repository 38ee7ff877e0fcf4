// The short-line solver: which end of a short line moves, by the branches, angles, base and test
// lines at its nodes, and what a run leaves behind.
#include "processing/checks/short_line_solver.h"

#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/topology_nodes.h"
#include "platform/ui_service.h"
#include "processing/register_classes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kuv {
namespace {

using Vertices = std::vector<std::pair<double, double>>;

// Rejects the lines it was given: they become test lines.
class RejectLines : public TBooleanTool {
public:
  // Holds geometries, not features: the tests insert what geometry() returns, and DoIt looks up
  // its input by pointer.
  std::set<TElement*> rejected;
  void DoIt() override { SetResult(rejected.count(GetInput()) == 0); }
};

// Each test builds its network in lines and, where needed, base, then runs a solver over them. The
// user interface is headless, so a test can read the messages of a run through shown().
class ShortLineSolver : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterProcessingClasses();
    SetUserInterface(&ui);
  }
  void TearDown() override {
    lines.FreeAll();
    base.FreeAll();
    SetUserInterface(nullptr);
  }
  // The order of the vertices matters to the callers: end() tells the first vertex from the last,
  // so a line drawn towards a node is checked at its end and one drawn away from it at its
  // beginning.
  TGeometryElement* add(TEntity& layer, const Vertices& v) {
    auto* line = new TPolyLineElement;
    for (auto [x, y] : v) line->AddXY(x, y);
    auto* f = new TGeometryElement;
    f->SetGeometry(line);
    layer.AddElement(f);
    return f;
  }
  static TPolyLineElement* geometry(TGeometryElement* f) {
    return As<TPolyLineElement>(f->GetGeometry());
  }
  // The vertex of the line at its beginning or end.
  static std::pair<double, double> end(TGeometryElement* f, bool begin) {
    TPolyLineElement* l = geometry(f);
    const int i = begin ? 0 : l->GetCoordsCount() - 1;
    return {l->GetX(i), l->GetY(i)};
  }
  // The short line (0, 0)-(0.5, 0) between a node of 3 branches (west and north) and one of 4
  // (east, north and south).
  struct Crossing {
    TGeometryElement *shortLine, *west, *north, *east;
  };
  // Puts six lines into the layer but returns only four. West ends at (0, 0), while north and east
  // begin at their nodes, which is why the tests read west with end(..., false) and the others
  // with end(..., true).
  Crossing crossing() {
    Crossing c{};
    c.shortLine = add(lines, {{0, 0}, {0.5, 0}});
    c.west = add(lines, {{-10, 0}, {0, 0}});
    c.north = add(lines, {{0, 0}, {0, 10}});
    c.east = add(lines, {{0.5, 0}, {10, 0}});
    add(lines, {{0.5, 0}, {0.5, 10}});
    add(lines, {{0.5, -10}, {0.5, 0}});
    return c;
  }
  std::vector<std::string> shown() const {
    std::vector<std::string> texts;
    for (const auto& s : ui.Shown) texts.push_back(s.text);
    return texts;
  }
  // The marks of the two nodes after a dry run.
  std::pair<std::string, std::string> marks(TSolveShortLine& solver, TGeometryElement* shortLine) {
    // The test flag and the input stay set on the solver after this call, so a caller that wants a
    // real run next has to call SetTest(false) first but need not set the input again.
    solver.SetTest(true);
    solver.SetInput(geometry(shortLine));
    solver.DoIt();
    // ASSERT macros need a function returning void, so a missing node is recorded here and the
    // empty pair returned below lets the caller's comparison fail without dereferencing null.
    EXPECT_NE(solver.GetNode1(), nullptr);
    EXPECT_NE(solver.GetNode2(), nullptr);
    if (!solver.GetNode1() || !solver.GetNode2()) return {};
    return {solver.GetNode1()->GetName(), solver.GetNode2()->GetName()};
  }

  THeadlessUserInterface ui;
  TPolyLineCollection lines;
  TPolyLineCollection base;
};

TEST_F(ShortLineSolver, MovingNodeChosenByTheLinesAround) {
  struct Case {
    const char* what;
    Vertices atBegin; // far ends of the other lines at (0, 0)
    Vertices atEnd;   // far ends of the other lines at (0.5, 0)
    // Expected names of the beginning and end nodes. In these cases "2" is the node that moves and
    // "1" the one that stays; other tests also meet "3" for a node held by a test line and "0" at
    // both ends when neither can move.
    std::pair<std::string, std::string> marks;
  };
  const std::vector<Case> cases = {
      {"3 branches against 4: the 3-branch node",
       {{-10, 0}, {0, 10}},
       {{10, 0}, {0.5, 10}, {0.5, -10}},
       {"2", "1"}},
      {"4 branches against 3: the 3-branch node",
       {{-10, 0}, {0, 10}, {0, -10}},
       {{10, 0}, {0.5, 10}},
       {"1", "2"}},
      {"2 branches each: the straighter node", {{-10, 5}}, {{10.5, 0}}, {"1", "2"}},
      {"2 branches each, straighter at the beginning", {{-10, 0}}, {{10.5, 5}}, {"2", "1"}},
      {"2 branches each, a tie keeps the beginning", {{-10, 0}}, {{10.5, 0}}, {"2", "1"}},
  };
  for (const Case& c : cases) {
    TGeometryElement* shortLine = add(lines, {{0, 0}, {0.5, 0}});
    // Lines at the beginning run into the node and lines at the end run out of it. The short line
    // counts as a branch too, so one far end makes a node of 2 branches. A far end at (-10, 5)
    // bends against the short line, one at (10.5, 0) continues it straight.
    for (auto [x, y] : c.atBegin) add(lines, {{x, y}, {0, 0}});
    for (auto [x, y] : c.atEnd) add(lines, {{0.5, 0}, {x, y}});
    TSolveShortLine solver;
    solver.SetLines(&lines);
    EXPECT_EQ(marks(solver, shortLine), c.marks) << c.what;
    EXPECT_EQ(geometry(shortLine)->GetLength(), 0.5) << c.what << ": a dry run changes nothing";
    EXPECT_EQ(solver.GetNodes()->Count(), 2) << c.what;
    // The next case uses the same coordinates, so lines left over would add branches to its nodes
    // and change the choice.
    lines.FreeAll();
  }
}

TEST_F(ShortLineSolver, CollapsedLineGoesAndTheOthersFollow) {
  const auto [shortLine, west, north, east] = crossing();
  // The reference turns false once the feature is freed, so the test can ask about it after the
  // run without touching a dangling pointer.
  TElementRef<TGeometryElement> gone = shortLine;
  TSolveShortLine solver;
  solver.SetLines(&lines);
  solver.SetInput(geometry(shortLine));
  solver.DoIt();
  EXPECT_FALSE(gone) << "the feature of the collapsed line is freed";
  // Six lines came from crossing(), and only the short one goes.
  EXPECT_EQ(lines.Count(), 5);
  using P = std::pair<double, double>;
  EXPECT_EQ(end(west, false), P(0.5, 0));
  EXPECT_EQ(end(north, true), P(0.5, 0));
  // East began at the node that stays, so its vertex has to be where it was.
  EXPECT_EQ(end(east, true), P(0.5, 0));
  EXPECT_EQ(geometry(west)->GetMaxX(), 0.5) << "the extent follows the vertex";
  EXPECT_TRUE(shown().empty());
}

TEST_F(ShortLineSolver, TestLineHoldsItsNodeAndRefusesTheSwap) {
  TGeometryElement* shortLine = add(lines, {{0, 0}, {0.5, 0}});
  TGeometryElement* fixed = add(base, {{0, -10}, {0, 0}});
  add(lines, {{-10, 0}, {0, 0}});
  TGeometryElement* east = add(lines, {{0.5, 0}, {10, 0}});
  auto* test = new RejectLines;
  // The rejected line lies in the base layer. It makes the beginning a held node, marked "3", and
  // leaves the end as the one to move.
  test->rejected.insert(geometry(fixed));
  TSolveShortLine solver;
  solver.SetLines(&lines);
  solver.SetBaseLines(&base);
  solver.SetLineTestTool(test);
  EXPECT_EQ(marks(solver, shortLine), std::make_pair(std::string("3"), std::string("2")));
  EXPECT_EQ(solver.GetTestLin()->IndexOf(geometry(fixed)), 0);

  // The swap would move the node on the test line: refused, and the run becomes a dry one.
  solver.SetTest(false);
  // Without the swap the end would move, so asking for it means moving the held beginning.
  solver.SetSwap(true);
  solver.DoIt();
  EXPECT_EQ(shown(), std::vector<std::string>{"Nelze změnit pohyblivý uzel!"});
  EXPECT_FALSE(solver.GetSwap());
  EXPECT_TRUE(solver.GetTest());
  EXPECT_EQ(geometry(shortLine)->GetLength(), 0.5);

  // The refused run switched the solver to a dry run and dropped the swap, so clearing the test
  // flag is enough to get the ordinary solution.
  solver.SetTest(false);
  solver.DoIt();
  using P = std::pair<double, double>;
  EXPECT_EQ(end(east, true), P(0, 0)) << "the free end moves onto the test line";
  // Three ordinary lines less the collapsed one; the fixed line is in the other layer and is not
  // counted.
  EXPECT_EQ(lines.Count(), 2);
}

// A base line at each end holds both nodes even though no test tool is set. The dry run inside
// marks() shows nothing, so the single message expected below comes from the real run.
TEST_F(ShortLineSolver, BothEndsHeldCannotBeSolved) {
  TGeometryElement* shortLine = add(lines, {{0, 0}, {0.5, 0}});
  add(base, {{0, -10}, {0, 0}});
  add(base, {{0.5, 0}, {0.5, 10}});
  TSolveShortLine solver;
  solver.SetLines(&lines);
  solver.SetBaseLines(&base);
  EXPECT_EQ(marks(solver, shortLine), std::make_pair(std::string("0"), std::string("0")));
  solver.SetTest(false);
  solver.DoIt();
  EXPECT_EQ(shown(), std::vector<std::string>{"Nelze řešit automaticky!"});
  EXPECT_EQ(geometry(shortLine)->GetLength(), 0.5);
  // With BaseAdmin the base nodes are ordinary: one base line each, the beginning moves.
  solver.SetBaseAdmin(true);
  // The failed run left the test flag off, unlike a refused swap, so this run changes the geometry
  // straight away.
  solver.DoIt();
  using P = std::pair<double, double>;
  // The first base line ended at (0, 0) and is dragged along with the node: with BaseAdmin the
  // base layer is edited too.
  EXPECT_EQ(end(As<TGeometryElement>(base.At(0)), false), P(0.5, 0));
  EXPECT_EQ(lines.Count(), 0);
}

TEST_F(ShortLineSolver, SwapMovesTheOtherEndAndStaysSet) {
  using P = std::pair<double, double>;
  for (bool swap : {false, true}) {
    SCOPED_TRACE(swap ? "swapped" : "as chosen");
    // The 3-branch beginning is the one to move.
    const Crossing c = crossing();
    TElementRef<TGeometryElement> gone = c.shortLine;
    TSolveShortLine solver;
    solver.SetLines(&lines);
    solver.SetSwap(swap);
    solver.SetInput(geometry(c.shortLine));
    solver.DoIt();
    EXPECT_FALSE(gone);
    // As chosen, the beginning moves to (0.5, 0); swapped, the 4-branch end moves to (0, 0). West
    // and east meet at the target either way, one of them having moved there and the other having
    // stayed.
    const P target = swap ? P(0, 0) : P(0.5, 0);
    EXPECT_EQ(end(c.west, false), target);
    EXPECT_EQ(end(c.east, true), target);
    EXPECT_EQ(solver.GetSwap(), swap) << "a swap that was made stays asked for";
    EXPECT_FALSE(solver.GetTest());
    EXPECT_TRUE(shown().empty());
    lines.FreeAll();
  }
}

// The node with fewer base lines moves. With one on each side the beginning moves, even with 4
// branches against 2; with two on each side the straighter node moves, such as one whose base
// lines go to (0.5, 10) and (0.5, -10).
TEST_F(ShortLineSolver, WithBaseAdminTheBaseLinesChooseTheNode) {
  struct Line {
    double x, y; // the far end; the near one is the node
    bool isBase;
  };
  struct Case {
    const char* what;
    std::vector<Line> atBegin; // at (0, 0)
    std::vector<Line> atEnd;   // at (0.5, 0)
    std::pair<std::string, std::string> marks;
  };
  const std::vector<Case> cases = {
      {"fewer base lines at the end",
       {{-10, 0, true}, {0, 10, true}},
       {{10, 0, true}, {0.5, 10, false}},
       {"1", "2"}},
      {"fewer base lines at the beginning",
       {{-10, 0, true}, {0, 10, false}},
       {{10, 0, true}, {0.5, 10, true}},
       {"2", "1"}},
      {"one base line each: the beginning, fewer branches at the end or not",
       {{-10, 0, true}, {0, 10, false}, {0, -10, false}},
       {{10, 0, true}},
       {"2", "1"}},
      {"two base lines each, straighter at the end",
       {{-10, 0, true}, {0, 10, true}},
       {{0.5, 10, true}, {0.5, -10, true}},
       {"1", "2"}},
      {"two base lines each, straighter at the beginning",
       {{0, 10, true}, {0, -10, true}},
       {{10, 0, true}, {0.5, 10, true}},
       {"2", "1"}},
  };
  for (const Case& c : cases) {
    TGeometryElement* shortLine = add(lines, {{0, 0}, {0.5, 0}});
    // The flag only picks the layer; the drawing direction is the same for both kinds, into the
    // beginning and out of the end.
    for (const Line& l : c.atBegin) add(l.isBase ? base : lines, {{l.x, l.y}, {0, 0}});
    for (const Line& l : c.atEnd) add(l.isBase ? base : lines, {{0.5, 0}, {l.x, l.y}});
    TSolveShortLine solver;
    solver.SetLines(&lines);
    solver.SetBaseLines(&base);
    solver.SetBaseAdmin(true);
    EXPECT_EQ(marks(solver, shortLine), c.marks) << c.what;
    EXPECT_TRUE(shown().empty()) << c.what;
    lines.FreeAll();
    base.FreeAll();
  }
}

// All three cases use the same straight network of 2 branches at each node, where a tie would move
// the beginning. Only when the rejecting tool is applied to ordinary lines does the beginning
// become held and the end move instead.
TEST_F(ShortLineSolver, TestAllPutsOrdinaryLinesToTheTest) {
  struct Case {
    const char* what;
    bool testAll;
    bool withTool;
    std::pair<std::string, std::string> marks;
    bool rejectedIsTestLine;
  };
  const std::vector<Case> cases = {
      {"only base lines are tested", false, true, {"2", "1"}, false},
      {"every line is tested", true, true, {"3", "2"}, true},
      {"no test to apply", true, false, {"2", "1"}, false},
  };
  for (const Case& c : cases) {
    TGeometryElement* shortLine = add(lines, {{0, 0}, {0.5, 0}});
    TGeometryElement* rejected = add(lines, {{-10, 0}, {0, 0}});
    add(lines, {{0.5, 0}, {10, 0}});
    TSolveShortLine solver;
    solver.SetLines(&lines);
    solver.SetTestAll(c.testAll);
    if (c.withTool) {
      auto* test = new RejectLines;
      test->rejected.insert(geometry(rejected));
      solver.SetLineTestTool(test);
    }
    EXPECT_EQ(marks(solver, shortLine), c.marks) << c.what;
    // IndexOf is negative for a line not in the list. Together with the next check this shows that
    // the rejected line is in exactly one of the two lists.
    EXPECT_EQ(solver.GetTestLin()->IndexOf(geometry(rejected)) >= 0, c.rejectedIsTestLine)
        << c.what;
    EXPECT_EQ(solver.GetLin()->IndexOf(geometry(rejected)) >= 0, !c.rejectedIsTestLine) << c.what;
    lines.FreeAll();
  }
}

} // namespace
} // namespace kuv
