// Tests of the segment view of lines, the segment list and the tools that build it.
#include "geometry/line_segments.h"

#include "geometry/tests/geometry_test_support.h"

namespace kuv {

// A feature-like owner that publishes the register its lines were imported from.
class TRegisteredOwner : public TRectEntity {
  KUV_CLASS(TRegisteredOwner)
public:
  TElement* GetObjectRegister() const { return FRegister; }
  void SetObjectRegister(TElement* value) { FRegister = value; }
  // The element keeps only a pointer here: the source filter test creates the register itself and
  // deletes it separately after the owner.
  TElement* FRegister = nullptr;
};

KUV_IMPLEMENT_CLASS(TRegisteredOwner, TRectEntity, "SegmentsTest") {
  using T = TRegisteredOwner;
  b.Object<TElement, &T::GetObjectRegister, &T::SetObjectRegister>("ObjectRegister");
}

namespace test {
namespace {

class LineSegmentsTest : public GeometryTest {};

// Runs the segment tool over one line and hands out its list. The output is fetched before the
// tool is deleted and outlives it, so the caller must delete the list. The line stays with the
// caller too.
TLinesAbscEntity* segmentsOf(TPolyLineElement* line) {
  auto* tool = new TCreateLinesAbscEntity;
  tool->SetInput(line);
  tool->DoIt();
  auto* list = static_cast<TLinesAbscEntity*>(tool->GetOutput());
  delete tool;
  return list;
}

// Makes one loose segment, which is the stretch from vertex index to vertex index + 1. It reads
// its ends from the line, so a changed vertex shows in it at once.
TTopLinAbscissa* segment(TPolyLineElement* line, int index) {
  auto* absc = new TTopLinAbscissa;
  absc->SetLine(line);
  absc->SetIndex(index);
  return absc;
}

// Line a has six vertices and so gives items 0 to 4; b adds two more. Dividing a's segment 2 and
// inserting the new half at position 3 must shift a's old segments 3 and 4 to 4 and 5, while b's
// restart at 0 stays as it is.
TEST_F(LineSegmentsTest, InsertAbscRenumbersTheRestOfItsRunOnly) {
  auto* a = makePoly({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}});
  auto* b = makePoly({{0, 1}, {1, 1}, {2, 1}});
  TLinesAbscEntity* list = segmentsOf(a);
  for (int i = 0; i < 2; ++i) list->AddElement(segment(b, i));
  TTopLinAbscissa* added = nullptr;
  // The division at x = 2.5 yields the second half in added, which the list does not hold until
  // InsertAbsc places it right behind the first half.
  list->GetAbsc(2)->CreateDividedWith(2.5, 0, added);
  list->InsertAbsc(3, added);
  const int expected[8] = {0, 1, 2, 3, 4, 5, 0, 1};
  ASSERT_EQ(list->Count(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(list->GetIndex(i), expected[i]) << i;
  EXPECT_TRUE(list->IsChanged());
  EXPECT_DOUBLE_EQ(list->GetAbsc(3)->GetX1(), 2.5);
  EXPECT_DOUBLE_EQ(list->GetAbsc(2)->GetX2(), 2.5);
  // Asked from item 1, the answer is a list position: a's run fills positions 0 to 5 and b starts
  // at 6.
  EXPECT_EQ(list->GetLastAbscIndexForSameLine(1), 5);
  delete list;
  delete a;
  delete b;
}

// The list starts with three segments of a and two of b. Deleting item 0 takes the vertex (0, 0)
// out of a itself, so a's remaining segments drop from 1 and 2 to 0 and 1, and b's numbers must
// not move.
TEST_F(LineSegmentsTest, DeleteAbscOfTheFirstItemRemovesTheFirstVertex) {
  auto* a = makePoly({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
  auto* b = makePoly({{0, 1}, {1, 1}, {2, 1}});
  TLinesAbscEntity* list = segmentsOf(a);
  for (int i = 0; i < 2; ++i) list->AddElement(segment(b, i));
  list->DeleteAbsc(0);
  ASSERT_EQ(list->Count(), 4);
  EXPECT_EQ(a->GetCoordsCount(), 3);
  EXPECT_DOUBLE_EQ(a->GetX(0), 1);
  const int expected[4] = {0, 1, 0, 1};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list->GetIndex(i), expected[i]) << i;
  EXPECT_DOUBLE_EQ(list->GetAbsc(0)->GetX1(), 1);
  delete list;
  delete a;
  delete b;
}

// Three kinds of end are told apart: the end of a run of items of one line, the end of the line
// itself, and an end marked by hand. Line a has three segments but only two are listed, so item 1
// ends its run without ending the line.
TEST_F(LineSegmentsTest, GiveEndPropsTellsRunLineAndLogicalEnds) {
  auto* a = makePoly({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
  auto* b = makePoly({{0, 1}, {1, 1}, {2, 1}, {3, 1}});
  auto* list = new TLinesAbscEntity;
  list->AddElement(segment(a, 0));
  list->AddElement(segment(a, 1)); // run ends here: the next item is b's
  list->AddElement(segment(b, 0));
  list->AddElement(segment(b, 1));
  list->AddElement(segment(b, 2)); // the list's last item and b's last segment
  // The mark sits on item 3 but is reported for item 2: a new end at an item means that the item
  // before it is the last of its part.
  list->GetAbsc(3)->SetIsNewEnd(true);
  struct Case {
    int index;
    bool runEnd, physicaly, logicaly;
  } cases[] = {{0, false, false, false},
               {1, true, false, false},
               {2, false, false, true},
               {3, false, false, false},
               {4, true, true, false}};
  for (const Case& c : cases) {
    bool runEnd = false, physicaly = false, logicaly = false;
    list->GiveEndProps(c.index, runEnd, physicaly, logicaly);
    EXPECT_EQ(runEnd, c.runEnd) << c.index;
    EXPECT_EQ(physicaly, c.physicaly) << c.index;
    EXPECT_EQ(logicaly, c.logicaly) << c.index;
  }
  delete list;
  delete a;
  delete b;
}

// The first argument true selects the segment's beginning, so vertex 0 of the moving line is the
// one that may be shifted onto its foot on the target. The snap distance is 0.01. A foot at
// 10.00005 is within the 0.0001 allowance past the end and is used as it is, not pulled back to
// 10.
TEST_F(LineSegmentsTest, JoinToAbscMovesOnlyEndsWhoseFootLiesOnTheOtherSegment) {
  struct Case {
    double x, y;
    bool joined;
    double px, py;
  } cases[] = {
      {5, 0.004, true, 5, 0},        // onto the middle
      {10, 0, false, 0, 0},          // coincides with an end exactly
      {10.0002, 0.001, false, 0, 0}, // foot beyond the end by more than 0.0001
      {10.00005, 0.001, true, 10.00005, 0},
      {5, 0.02, false, 0, 0}, // farther than the snap distance
  };
  // Both lines are built anew for each case, because a successful join changes the moving line's
  // vertex and marks its end as fixed.
  for (const Case& c : cases) {
    auto* target = makePoly({{0, 0}, {10, 0}});
    auto* moving = makePoly({{c.x, c.y}, {c.x, 5}});
    TTopLinAbscissa* a = segment(moving, 0);
    TTopLinAbscissa* b = segment(target, 0);
    double px = 0, py = 0;
    EXPECT_EQ(a->JoinToAbsc(true, b, 0.01, px, py), c.joined) << c.x << " " << c.y;
    if (c.joined) {
      EXPECT_NEAR(moving->GetX(0), c.px, 1e-12);
      EXPECT_NEAR(moving->GetY(0), c.py, 1e-12);
      EXPECT_TRUE(a->GetFixedBegin());
      // A fixed end does not move again.
      EXPECT_FALSE(a->JoinToAbsc(true, b, 0.01, px, py));
    } else {
      EXPECT_DOUBLE_EQ(moving->GetY(0), c.y);
    }
    delete a;
    delete b;
    delete moving;
    delete target;
  }
}

// The beginning of the other segment is tested against the stored one with a limit of 0.01. At
// (0.002, 0.005) the point is near the segment but also only about 0.0054 from its end (0, 0),
// which raises danger; at (5, 0.005) both ends are far away.
TEST_F(LineSegmentsTest, RelationToPointFindsEndsNearTheInside) {
  auto* stored = makePoly({{0, 0}, {10, 0}});
  struct Case {
    double x, y;
    bool nearPoint, danger;
  } cases[] = {{5, 0.005, true, false}, {0.002, 0.005, true, true}, {5, 0.5, false, false}};
  for (const Case& c : cases) {
    auto* other = makePoly({{c.x, c.y}, {c.x, 3}});
    TTopLinAbscissa* a = segment(stored, 0);
    TTopLinAbscissa* b = segment(other, 0);
    bool nearPoint = false, danger = false;
    double px, py, fx = 0, fy = 0;
    a->RelationToPoint(b, true, 0.01, nearPoint, danger, px, py, fx, fy);
    EXPECT_EQ(nearPoint, c.nearPoint) << c.x;
    EXPECT_EQ(danger, c.danger) << c.x;
    if (nearPoint) {
      // The stored line is level, so the foot has the same X as the tested point.
      EXPECT_NEAR(fx, c.x, 1e-12);
    }
    delete a;
    delete b;
    delete other;
  }
  delete stored;
}

// The stored lines lie 0.001 above and below the fresh one, well within the tolerance of 0.01, so
// only the source filter decides. With a null reference the plain line counts as the same source
// and is left out; with the register as reference the registered line is left out instead.
TEST_F(LineSegmentsTest, SourceFilterTreatsTwoMissingRegistersAsTheSameSource) {
  auto* fresh = makePoly({{0, 0}, {10, 0}});
  auto* storedPlain = makePoly({{0, 0.001}, {10, 0.001}});
  auto* storedRegistered = makePoly({{0, -0.001}, {10, -0.001}});
  auto* owner = new TRegisteredOwner;
  auto* registerElement = new TRectEntity;
  owner->SetObjectRegister(registerElement);
  // The register is set on the owner alone, so the line's source can be found only through the
  // entity that holds the line.
  owner->AddElement(storedRegistered);
  auto* tree = new TQTreeTopLin;
  tree->SetNextRectEntity(storedPlain);
  tree->SetNextRectEntity(storedRegistered);
  struct Case {
    bool onlyDifferent;
    TElement* ref;
    int storedSegments;
  } cases[] = {{false, nullptr, 2}, {true, nullptr, 1}, {true, registerElement, 1}};
  for (const Case& c : cases) {
    // The tool adds to the list it is given and returns that same list, so each case needs a new
    // one.
    TLinesAbscEntity* list = segmentsOf(fresh);
    auto* makeTree = new TCreateLinQTreeAbsc;
    makeTree->SetInput(list);
    makeTree->DoIt();
    auto* abscTree = static_cast<TQTreeTopLinAbsc*>(makeTree->GetOutput());
    delete makeTree;
    auto* add = new TAddLinesIntoLinesAbscEntity;
    add->SetInput(tree);
    add->SetLinesAbsc(list);
    add->SetQTreeAbsc(abscTree);
    add->SetTolerance(0.01);
    add->SetCompareOnlyDifferentSource(c.onlyDifferent);
    add->SetRefContainer(c.ref);
    add->DoIt();
    EXPECT_EQ(add->GetOutput(), list);
    EXPECT_EQ(list->Count(), 1 + c.storedSegments) << c.onlyDifferent << " " << c.ref;
    if (c.onlyDifferent) {
      // Item 0 is the fresh line's single segment, so item 1 is the first one added from the tree.
      EXPECT_EQ(list->GetLine(1), c.ref ? storedPlain : storedRegistered);
    }
    delete add;
    delete abscTree;
    delete list;
  }
  delete tree;
  delete owner;
  delete registerElement;
  delete fresh;
}

} // namespace
} // namespace test
} // namespace kuv
