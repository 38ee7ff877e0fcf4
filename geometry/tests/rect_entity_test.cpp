// Rectangle entities: the reference-point rules, positions, alignment, moves and region tests.
#include "geometry/rect_entity.h"

#include "geometry/geometry_elements.h"
#include "geometry/tests/geometry_test_support.h"
#include "model/class_registry.h"
#include "model/property_access.h"

#include <initializer_list>

namespace kuv {
namespace {

using RectEntities = test::GeometryTest;

// The bounds go in as minimum corner first, then maximum corner. The entity's reference fraction
// is not passed, so a fresh entity keeps its default, the minimum corner.
void place(TRectEntity& e, double minX, double minY, double maxX, double maxY) {
  e.SetByDoubleRect({minX, minY, maxX, maxY});
}

TEST_F(RectEntities, RefPositionFiveCentresATenByTwentyEntityOnItsReferencePoint) {
  TRectEntity e;
  place(e, 0, 0, 10, 20);
  e.SetRefPosition(5);
  EXPECT_EQ(e.GetMinX(), -5);
  EXPECT_EQ(e.GetMinY(), -10);
  EXPECT_EQ(e.GetMaxX(), 5);
  EXPECT_EQ(e.GetMaxY(), 10);
  EXPECT_EQ(e.GetX(), 0);
  EXPECT_EQ(e.GetY(), 0);
  EXPECT_EQ(e.GetRefPosition(), 5);
  EXPECT_EQ(e.GetHorizAllign(), "CENTER");
  EXPECT_EQ(e.GetVertAllign(), "CENTER");
}

// Positions run up the Y axis first and then across X, so the number is 1 + 3 * (2 * relX) + 2 *
// relY: fractions 0.5 and 1 give 1 + 3 + 2 = 6. Y grows upwards, which is why fraction 0 reads as
// DOWN and 1 as TOP.
TEST_F(RectEntities, EveryRefPositionReadsBackAndKeepsTheReferencePoint) {
  const struct {
    int position;
    double relX, relY;
    const char *horiz, *vert;
  } grid[] = {{1, 0, 0, "LEFT", "DOWN"},         {2, 0, 0.5, "LEFT", "CENTER"},
              {3, 0, 1, "LEFT", "TOP"},          {4, 0.5, 0, "CENTER", "DOWN"},
              {5, 0.5, 0.5, "CENTER", "CENTER"}, {6, 0.5, 1, "CENTER", "TOP"},
              {7, 1, 0, "RIGHT", "DOWN"},        {8, 1, 0.5, "RIGHT", "CENTER"},
              {9, 1, 1, "RIGHT", "TOP"}};
  for (const auto& row : grid) {
    TRectEntity e;
    place(e, 0, 0, 10, 20);
    e.SetRefPosition(static_cast<TRefPosition>(row.position));
    SCOPED_TRACE(row.position);
    EXPECT_EQ(e.GetRefPosition(), row.position);
    EXPECT_EQ(e.GetRelRefX(), row.relX);
    EXPECT_EQ(e.GetRelRefY(), row.relY);
    EXPECT_EQ(e.GetHorizAllign(), row.horiz);
    EXPECT_EQ(e.GetVertAllign(), row.vert);
    EXPECT_EQ(e.GetX(), 0);
    EXPECT_EQ(e.GetY(), 0);
    EXPECT_EQ(e.GetWidth(), 10);
  }
}

// Position 0 is only a reading, given when the fractions match none of the nine grid points.
// Setting 0 or 12 leaves the entity at 9, with its minimum X still at 0 - 1 * 10 = -10.
TEST_F(RectEntities, RefPositionZeroAndOffGridFractions) {
  TRectEntity e;
  place(e, 0, 0, 10, 20);
  e.SetRefPosition(9);
  e.SetRefPosition(0);
  e.SetRefPosition(12);
  EXPECT_EQ(e.GetRefPosition(), 9);
  EXPECT_EQ(e.GetMinX(), -10);
  e.SetRelRefX(0.25);
  EXPECT_EQ(e.GetRefPosition(), 0);
  EXPECT_EQ(e.GetHorizAllign(), "OTHER");
}

TEST_F(RectEntities, AlignmentTextsAreReadInAnyCase) {
  TRectEntity e;
  place(e, 0, 0, 10, 20);
  e.SetHorizAllign("right");
  EXPECT_EQ(e.GetRelRefX(), 1);
  EXPECT_EQ(e.GetMinX(), -10);
  // An unknown text is ignored and the fraction stays at 1 from the call before.
  e.SetHorizAllign("middle");
  EXPECT_EQ(e.GetRelRefX(), 1);
  e.SetVertAllign("Top");
  EXPECT_EQ(e.GetRelRefY(), 1);
}

// Two kinds of setter are told apart here: SetAbsRefX and SetAbsRefY move the point within a fixed
// rectangle, while SetX and SetDeltaY carry the rectangle along.
TEST_F(RectEntities, AbsRefPlacesThePointAndXMovesTheEntity) {
  TRectEntity e;
  place(e, 0, 0, 10, 20);
  e.SetAbsRefX(4);
  e.SetAbsRefY(5);
  EXPECT_EQ(e.GetMinX(), 0);
  // The fraction is the distance from the minimum divided by the extent: 4 / 10 = 0.4 for X and 5
  // / 20 = 0.25 for Y.
  EXPECT_EQ(e.GetRelRefX(), 0.4);
  EXPECT_EQ(e.GetRelRefY(), 0.25);
  // The point goes from 4 to 14, so the rectangle shifts by the same 10.
  e.SetX(14);
  EXPECT_EQ(e.GetMinX(), 10);
  EXPECT_EQ(e.GetX(), 14);
  // The argument is the distance from the minimum edge to the point, so 5 of a width of 10 gives
  // fraction 0.5. With the point held at 14, the minimum becomes 14 - 5 = 9.
  e.SetDeltaRefX(5);
  EXPECT_EQ(e.GetRelRefX(), 0.5);
  EXPECT_EQ(e.GetX(), 14); // the rectangle moved around the point
  EXPECT_EQ(e.GetMinX(), 9);
  e.SetDeltaY(2);
  EXPECT_EQ(e.GetMinY(), 2);
}

TEST_F(RectEntities, AbsRefAtOnceIsXThenY) {
  // Both setters at once place the point where the two one after the other
  // do: inside, outside, on a flat or empty extent, and on a geometry.
  struct TCase {
    double minX, minY, maxX, maxY; // nothing placed when minX > maxX
    double x, y;
  };
  for (const TCase& c : std::initializer_list<TCase>{
           {0, 0, 10, 20, 4, 5}, {-3, 7, 5, 9, 12, -1}, {2, 1, 2, 8, 2, 3}, {1, 1, 0, 0, 4, 5}}) {
    SCOPED_TRACE(c.x);
    TRectEntity one, both;
    TPolyLineElement oneLine, bothLine;
    for (TRectEntity* e : {static_cast<TRectEntity*>(&one), static_cast<TRectEntity*>(&both)})
      if (c.minX <= c.maxX) place(*e, c.minX, c.minY, c.maxX, c.maxY);
    // The polylines get both corners as points in every row, including the last one, where the
    // entities stay empty.
    for (TPolyLineElement* line : {&oneLine, &bothLine}) {
      line->AddXY(c.minX, c.minY);
      line->AddXY(c.maxX, c.maxY);
    }
    one.SetAbsRefX(c.x);
    one.SetAbsRefY(c.y);
    both.SetAbsRef(c.x, c.y);
    oneLine.SetAbsRefX(c.x);
    oneLine.SetAbsRefY(c.y);
    bothLine.SetAbsRef(c.x, c.y);
    EXPECT_EQ(one.GetRelRefX(), both.GetRelRefX());
    EXPECT_EQ(one.GetRelRefY(), both.GetRelRefY());
    EXPECT_EQ(oneLine.GetRelRefX(), bothLine.GetRelRefX());
    EXPECT_EQ(oneLine.GetRelRefY(), bothLine.GetRelRefY());
    EXPECT_EQ(oneLine.GetMinX(), bothLine.GetMinX());
    EXPECT_EQ(oneLine.GetMaxY(), bothLine.GetMaxY());
  }
}

// With no extent to shift, each setter makes the minimum and maximum of its axis equal to the
// given value. After both calls the entity counts as valid, though it is only a point.
TEST_F(RectEntities, XOfAnEmptyEntityCollapsesItOnThePoint) {
  TRectEntity e;
  EXPECT_FALSE(e.GetIsValid());
  e.SetX(3);
  e.SetY(4);
  EXPECT_EQ(e.GetMinX(), 3);
  EXPECT_EQ(e.GetMaxX(), 3);
  EXPECT_EQ(e.GetMinY(), 4);
  EXPECT_TRUE(e.GetIsValid());
}

TEST_F(RectEntities, PointEntityHasATinyWidth) {
  TRectEntity e;
  place(e, 5, 5, 5, 5);
  e.SetRelRefX(1);
  EXPECT_EQ(e.GetWidth(), 1e-5);
  // Expected from the current minimum rather than from 5, so the check holds wherever the fraction
  // change left the rectangle.
  EXPECT_EQ(e.GetX(), e.GetMinX() + 1e-5);
}

TEST_F(RectEntities, StoredPropertiesRestoreExtentAndReferencePoint) {
  TRectEntity e;
  place(e, 2, 3, 2, 7); // width 0
  e.SetAbsRefY(5);
  e.SetIndex(4);
  TElement* copy = CreateElementCopy(&e); // by the stored properties, in order
  auto* c = As<TRectEntity>(copy);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetIndex(), 4);
  EXPECT_EQ(c->GetMinX(), 2);
  // The stored width of a flat entity is the tiny 1e-5 and not 0, so the copy comes back that much
  // wider than its source.
  EXPECT_EQ(c->GetMaxX(), 2 + 1e-5);
  EXPECT_EQ(c->GetMaxY(), 7);
  EXPECT_EQ(c->GetAbsRefY(), 5);
  delete copy;
}

// The point stays at 0 with fraction 0.5, so growth is shared by both sides: -5..5 becomes
// -10..10.
TEST_F(RectEntities, WidthKeepsTheReferencePointInTheWorld) {
  TRectEntity e;
  place(e, 0, 0, 10, 10);
  e.SetRefPosition(5);
  double x = e.GetX();
  e.SetWidth(20);
  EXPECT_EQ(e.GetX(), x);
  EXPECT_EQ(e.GetMaxX() - e.GetMinX(), 20);
}

// Edges count as part of the rectangle, so touching at the corner (10, 10) is already an overlap.
// IsInsideRegion asks whether the entity lies in the region, RegionIsInside the reverse.
TEST_F(RectEntities, RegionTests) {
  TRectEntity e;
  place(e, 0, 0, 10, 10);
  EXPECT_TRUE(e.IsInsideRegion(0, 0, 10, 10));
  EXPECT_FALSE(e.IsInsideRegion(1, 0, 10, 10));
  EXPECT_TRUE(e.RegionIsInside(2, 2, 3, 3));
  EXPECT_FALSE(e.RegionIsInside(-1, 2, 3, 3));
  EXPECT_TRUE(e.IsOverRegion(10, 10, 20, 20));
  EXPECT_FALSE(e.IsOverRegion(10.5, 10, 20, 20));
  EXPECT_TRUE(e.IsOverRegionEx(10, 0, 11, 1));
  EXPECT_TRUE(e.PointIsInside(10, 0));
  EXPECT_TRUE(e.IsHitByXY(5, 5, 0));
  EXPECT_FALSE(e.IsHit(nullptr, 1));
  // Rectangles sharing just an edge give an all-zero result, not a flat one at X = 10, although
  // IsOverRegion accepts such contact.
  TDoubleRect shared = e.InterSectByRect({10, 0, 20, 10});
  EXPECT_EQ(shared.MinX, 0);
  EXPECT_EQ(shared.MaxX, 0);
  EXPECT_EQ(shared.MaxY, 0);
  // The larger minimum and the smaller maximum are taken on each axis: X from max(0, 5) to min(10,
  // 20), Y from max(0, -5) to min(10, 5).
  TDoubleRect overlap = e.InterSectByRect({5, -5, 20, 5});
  EXPECT_EQ(overlap.MinX, 5);
  EXPECT_EQ(overlap.MaxX, 10);
  EXPECT_EQ(overlap.MinY, 0);
  EXPECT_EQ(overlap.MaxY, 5);
  EXPECT_EQ(e.GetMaxLength(), 10);
}

TEST_F(RectEntities, UpdateGrowsByChildrenWithoutResetting) {
  TRectEntity e;
  place(e, 0, 0, 1, 1);
  auto* child = new TRectEntity;
  place(*child, 5, 5, 6, 6);
  e.AddAndUpdateRect(child);
  EXPECT_EQ(e.GetMaxX(), 6);
  e.AddElement(new T2DCoordinate(-3, 2));
  // Update keeps the old rectangle and only widens it, so minimum Y stays 0 although the children
  // start at 5 and 2. ResetAndUpdate drops the old extent, leaving the children's minimum of 2.
  e.Update();
  EXPECT_EQ(e.GetMinX(), -3);
  EXPECT_EQ(e.GetMinY(), 0);
  e.ResetAndUpdate();
  EXPECT_EQ(e.GetMinY(), 2);
  SetPropStringByName(&e, "UpdateNoReset", "False");
  EXPECT_FALSE(e.GetIsValid());
  e.UpdateRect(nullptr);
  auto* empty = new TRectEntity;
  // UpdateRect only reads the element and does not adopt it, so the test deletes it itself.
  e.UpdateRect(empty); // an empty rectangle adds nothing
  EXPECT_FALSE(e.GetIsValid());
  delete empty;
}

TEST_F(RectEntities, UpdateRectTellsPointsFromEntitiesWhicheverClassesCameBefore) {
  auto* plain = new T2DCoordinate(1, 2);
  auto* high = new T3DCoordinate;
  high->SetX(-2);
  high->SetY(3);
  auto* entity = new TRectEntity;
  place(*entity, 4, -1, 5, 0);
  auto* line = test::makePoly({{7, 7}, {8, 9}});
  auto* emptyList = new TAreaString;
  auto* plainEntity = new TOwnerEntity;
  struct Case {
    TElement* element;
    // When false, the element has no extent to offer and the four zeros after it are fillers that
    // are never compared.
    bool grows;
    double minX, minY, maxX, maxY;
  } cases[] = {
      {plain, true, 1, 2, 1, 2}, {high, true, -2, 3, -2, 3},     {entity, true, 4, -1, 5, 0},
      {line, true, 7, 7, 8, 9},  {emptyList, false, 0, 0, 0, 0}, {plainEntity, false, 0, 0, 0, 0},
  };
  // More classes than are kept in mind at once, in turn, twice.
  for (int round = 0; round < 2; ++round)
    for (const Case& c : cases) {
      // A new entity for each element makes the result that element's own extent; a coordinate
      // gives equal minimum and maximum.
      TRectEntity grown;
      grown.UpdateRect(c.element);
      ASSERT_EQ(grown.GetIsValid(), c.grows) << c.element->ClassType()->Name();
      if (!c.grows) continue;
      EXPECT_EQ(grown.GetMinX(), c.minX);
      EXPECT_EQ(grown.GetMinY(), c.minY);
      EXPECT_EQ(grown.GetMaxX(), c.maxX);
      EXPECT_EQ(grown.GetMaxY(), c.maxY);
    }
  // The elements serve both rounds, so they can be freed only after the loops end.
  for (const Case& c : cases) delete c.element;
}

// Setting position 9 holds the source's point at (1, 2) and shifts its rectangle to -1..1 by 0..2.
// The target takes that shifted rectangle but still reads position 1, its default.
TEST_F(RectEntities, AssignCopiesIndexAndRectangleButNotTheReferencePoint) {
  TRectEntity source, target;
  place(source, 1, 2, 3, 4);
  source.SetIndex(8);
  source.SetRefPosition(9);
  target.Assign(&source);
  EXPECT_EQ(target.GetIndex(), 8);
  EXPECT_EQ(target.GetMinX(), source.GetMinX());
  EXPECT_EQ(target.GetRefPosition(), 1);
  T2DCoordinate other;
  // A source of another class leaves the index as it was.
  target.Assign(&other);
  EXPECT_EQ(target.GetIndex(), 8);
}

TEST_F(RectEntities, ReplacingRectangleAndReferenceFreesTheOldOnes) {
  TRectEntity e;
  e.GetRect();
  // The entity takes over the object passed in, so the test never deletes it; the same goes for
  // the coordinate given to SetRefCoords.
  e.SetRect(new TRectangle(TDoubleRect{0, 0, 2, 2}));
  EXPECT_EQ(e.GetMaxX(), 2);
  e.SetRect(nullptr);
  EXPECT_FALSE(e.GetIsValid()); // a fresh empty one
  // These coordinates are fractions of the extent, not world positions, so (0.5, 0.5) reads as
  // position 5.
  e.SetRefCoords(new T2DCoordinate(0.5, 0.5));
  EXPECT_EQ(e.GetRefPosition(), 5);
}

} // namespace
} // namespace kuv
