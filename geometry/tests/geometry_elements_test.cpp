// Geometry elements: identity, vertices and extents, lengths and areas, labels, hit tests, holes.
#include "geometry/geometry_elements.h"

#include "geometry/composite_geometries.h"
#include "geometry/plane_geometry.h"
#include "geometry/tests/geometry_test_support.h"
#include "model/class_registry.h"
#include "model/property_access.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/number_text.h"

#include <cmath>
#include <functional>
#include <memory>
#include <typeinfo>
#include <vector>

namespace kuv {
namespace {

constexpr double pi = 3.14159265358979323846;

using GeometryElements = test::GeometryTest;
using test::makePoly;

void expectRect(TRectEntity* e, double minX, double minY, double maxX, double maxY) {
  EXPECT_EQ(e->GetMinX(), minX);
  EXPECT_EQ(e->GetMinY(), minY);
  EXPECT_EQ(e->GetMaxX(), maxX);
  EXPECT_EQ(e->GetMaxY(), maxY);
}

TEST_F(GeometryElements, UUIDIsABracedUpperCaseGuidAndNewEachTime) {
  TPointElement p;
  EXPECT_EQ(p.GetUUID(), "");
  EXPECT_EQ(p.GetTimeStamp(), 0);
  p.CreateUUID();
  EXPECT_EQ(p.GetUUID(), "{00000000-0000-0000-0000-000000000001}");
  SetPropStringByName(&p, "NewUUID", "True");
  EXPECT_EQ(p.GetUUID(), "{00000000-0000-0000-0000-000000000002}");
  SetPropStringByName(&p, "NewUUID", "False");
  EXPECT_EQ(p.GetUUID(), "{00000000-0000-0000-0000-000000000002}");
}

TEST_F(GeometryElements, IsDoneLivesInTheID) {
  TPolyLineElement line;
  EXPECT_FALSE(line.GetIsDone());
  line.SetIsDone(true);
  EXPECT_EQ(line.GetID(), 0);
  EXPECT_TRUE(line.GetIsDone());
  line.SetIsDone(false);
  EXPECT_EQ(line.GetID(), -1);
}

TEST_F(GeometryElements, PointElementCollapsesOnItsMinimum) {
  TPointElement p;
  p.SetMinX(4);
  p.SetMinY(6);
  expectRect(&p, 4, 6, 4, 6);
  EXPECT_EQ(p.GetWidth(), 1e-5);
  SetPropStringByName(&p, "MinX", "7");
  EXPECT_EQ(p.GetMaxX(), 7);
  EXPECT_TRUE(p.IsHitByXY(7, 6, 0.1));
  EXPECT_FALSE(p.IsHitByXY(7, 6.2, 0.1));
  EXPECT_TRUE(p.IsHitByXY(7, 6.05, -0.1)); // the tolerance counts without its sign
}

TEST_F(GeometryElements, TextIsHitInsideItsRectangle) {
  TTextElement t;
  t.SetByDoubleRect({0, 0, 10, 2});
  EXPECT_TRUE(t.IsHitByXY(9, 1, 0));
  EXPECT_FALSE(t.IsHitByXY(11, 1, 5));
  T2DCoordinate c(5, 1);
  EXPECT_TRUE(t.IsHit(&c, 0));
  EXPECT_FALSE(t.IsHit(nullptr, 0));
}

TEST_F(GeometryElements, LengthHasNoClosingEdge) {
  std::unique_ptr<TPolyLineElement> line(makePoly({{0, 0}, {3, 4}, {3, 0}}));
  EXPECT_EQ(line->GetCoordsCount(), 3);
  EXPECT_EQ(line->GetLength(), 9);
  EXPECT_EQ(line->GetLastLength(), 4);
  TPolyLineElement single;
  single.AddXY(1, 1);
  EXPECT_EQ(single.GetLastLength(), 0);
  EXPECT_EQ(single.GetLength(), 0);
}

TEST_F(GeometryElements, AreaIsPositiveClockwise) {
  std::unique_ptr<TAreaElement> cw(makePoly<TAreaElement>({{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
  std::unique_ptr<TAreaElement> ccw(makePoly<TAreaElement>({{1, 0}, {1, 1}, {0, 1}, {0, 0}}));
  EXPECT_EQ(cw->TPolyElement::GetArea(), 1);
  EXPECT_EQ(ccw->TPolyElement::GetArea(), -1);
  EXPECT_EQ(cw->GetRealWholeArea(), 1);
  EXPECT_EQ(ccw->GetRealWholeArea(), -1);
  EXPECT_EQ(cw->GetWholeArea(), 1);
  EXPECT_EQ(ccw->GetWholeArea(), 1);
  EXPECT_EQ(ccw->GetSavedArea(), 1);
  EXPECT_EQ(ccw->GetArea(), 1);
  std::unique_ptr<TPolyLineElement> line(makePoly({{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
  EXPECT_EQ(line->GetAreaFromBegin(true), 1);
  EXPECT_EQ(line->GetAreaFromBegin(false), -1);
  EXPECT_EQ(line->GetSubAreaValue(true), 1); // (1-0)*(1+1)/2; no closing edge
  TAreaElement none;
  EXPECT_EQ(none.GetArea(), 0);
}

TEST_F(GeometryElements, HolesAreSubtractedWhateverTheirOrientation) {
  for (bool holeClockwise : {true, false}) {
    auto* outer = makePoly<TAreaElement>({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
    auto* hole = holeClockwise ? makePoly<TAreaElement>({{2, 2}, {2, 4}, {4, 4}, {4, 2}})
                               : makePoly<TAreaElement>({{4, 2}, {4, 4}, {2, 4}, {2, 2}});
    outer->AddHole(hole);
    SCOPED_TRACE(holeClockwise);
    EXPECT_TRUE(hole->GetIsHole());
    EXPECT_EQ(hole->GetHoleOwnerArea(), outer);
    EXPECT_EQ(outer->GetArea(), 96);
    EXPECT_EQ(outer->GetRealArea(), 96);
    EXPECT_EQ(outer->GetHolesEntity()->GetOwnerArea(), outer);
    expectRect(outer->GetHoles(), 2, 2, 4, 4);
    EXPECT_FALSE(outer->XYIsInside(3, 3)); // in the hole
    EXPECT_EQ(outer->GetHoleByXY(3, 3), hole);
    EXPECT_TRUE(outer->XYIsInside(6, 6));
    EXPECT_FALSE(outer->XYIsInside(0, 5)); // on the outer outline
    // On the hole's outline the point is outside the hole, so it counts as in the area.
    EXPECT_TRUE(outer->XYIsInside(2, 3));
    EXPECT_TRUE(outer->XYIsInsideNoHoles(3, 3));
    delete outer; // frees the holes entity and the hole
  }
}

TEST_F(GeometryElements, AreaIsHitOnlyWithTheToleranceSquareInsideItsRectangle) {
  std::unique_ptr<TAreaElement> area(makePoly<TAreaElement>({{0, 0}, {0, 10}, {10, 10}, {10, 0}}));
  EXPECT_TRUE(area->IsHitByXY(5, 5, 1));
  EXPECT_FALSE(area->IsHitByXY(0.5, 5, 1)); // inside, but nearer the edge than the tolerance
  EXPECT_FALSE(area->IsHitByXY(15, 5, 1));
}

TEST_F(GeometryElements, CopiedAreaSharesItsHolesEntityWithoutFreeingItTwice) {
  auto* outer = makePoly<TAreaElement>({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
  outer->AddHole(makePoly<TAreaElement>({{2, 2}, {2, 4}, {4, 4}, {4, 2}}));
  auto* copy = As<TAreaElement>(CreateElementCopy(outer)); // copies the Holes reference
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetHoles(), outer->GetHoles());
  delete copy; // the copy was given the entity last: it frees it
  EXPECT_EQ(outer->GetHoles(), nullptr);
  EXPECT_EQ(outer->GetArea(), 100);
  delete outer;

  auto* first = makePoly<TAreaElement>({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
  first->AddHole(makePoly<TAreaElement>({{2, 2}, {2, 4}, {4, 4}, {4, 2}}));
  auto* second = As<TAreaElement>(CreateElementCopy(first));
  delete first; // not the owner area any more: the entity stays with the copy
  ASSERT_NE(second->GetHoles(), nullptr);
  EXPECT_EQ(second->GetHoles()->Count(), 1);
  delete second;
}

TEST_F(GeometryElements, ResetIDsMarksTheHolesEntity) {
  auto* outer = makePoly<TAreaElement>({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
  auto* hole = makePoly<TAreaElement>({{2, 2}, {2, 4}, {4, 4}, {4, 2}});
  outer->AddHole(hole);
  outer->ResetID();
  EXPECT_EQ(outer->GetHoles()->GetID(), -2);
  EXPECT_EQ(hole->GetID(), CurrentVisitMarker());
  EXPECT_EQ(outer->GetID(), CurrentVisitMarker());
  delete outer;
}

TEST_F(GeometryElements, SwapBorderReversesTheVertices) {
  std::unique_ptr<TAreaElement> area(makePoly<TAreaElement>({{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
  T2DCoordinate* first = area->GetCoordElement(0);
  SetPropStringByName(area.get(), "SwapBorder", "True");
  EXPECT_EQ(area->GetCoordElement(3), first);
  EXPECT_EQ(area->GetX(0), 1);
  EXPECT_EQ(area->GetY(0), 0);
  EXPECT_EQ(area->TPolyElement::GetArea(), -1);
  EXPECT_EQ(first->GetOwnersCount(), 1);
}

TEST_F(GeometryElements, OrientedAccessCountsFromEitherEnd) {
  std::unique_ptr<TPolyLineElement> line(makePoly({{0, 0}, {1, 2}, {3, 4}}));
  double x, y;
  line->GetOrientedCoord(0, false, x, y);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 4);
  line->GetOrientedCoord(2, true, x, y);
  EXPECT_EQ(x, 3);
  line->GetOrientedCoord(3, true, x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(line->GetOrientedCoordElement(5, false), nullptr);
  EXPECT_EQ(line->GetCoordElement(-1), nullptr);
  EXPECT_EQ(line->GetX(7), 0);
  line->SetX(7, 5); // nothing
  EXPECT_EQ(line->GetCoordsCount(), 3);
}

TEST_F(GeometryElements, ExtentFollowsTheGeometrysOwnVertexOperations) {
  TPolyLineElement line;
  line.AddXY(1, 1);
  line.AddXY(4, 2);
  expectRect(&line, 1, 1, 4, 2);
  line.InsertXY(0, -2, 5);
  expectRect(&line, -2, 1, 4, 5);
  EXPECT_EQ(line.GetX(0), -2);
  line.SetX(0, 0); // the minimum moves inwards: the rectangle shrinks
  expectRect(&line, 0, 1, 4, 5);
  line.SetY(0, 3);
  expectRect(&line, 0, 1, 4, 3);
  line.SetY(2, 9);
  expectRect(&line, 0, 1, 4, 9);
  SetPropStringByName(&line, "Xi", "0"); // no such published property: nothing
  TPolyLineElement other;
  other.AddXY(10, -1);
  line.AddPolyLine(&other, true);
  expectRect(&line, 0, -1, 10, 9);
  EXPECT_EQ(line.GetCoordElement(3), other.GetCoordElement(0));
}

// Lines of a layer that hold one vertex element: moving it through any of them moves every
// holder's extent with it, however the vertex came to be shared.
TEST_F(GeometryElements, MovingASharedVertexMovesTheExtentOfEveryHolder) {
  enum Sharing { ByAddPolyLine, ByAddElement, ThreeHolders };
  for (Sharing sharing : {ByAddPolyLine, ByAddElement, ThreeHolders}) {
    for (bool throughFirst : {true, false}) {
      SCOPED_TRACE(testing::Message() << sharing << " " << throughFirst);
      auto* layer = new TEntity;
      auto* first = makePoly({{0, 0}, {10, 0}});
      auto* second = new TPolyLineElement;
      auto* third = makePoly({{10, 10}});
      for (TPolyElement* line : {first, second, third}) layer->AddElement(line);
      T2DCoordinate* shared = first->GetCoordElement(1);
      if (sharing == ByAddPolyLine) {
        auto* end = new TPolyLineElement;
        end->AddElement(shared);
        second->AddPolyLine(end, true);
        delete end;
      } else {
        second->AddElement(shared);
      }
      second->AddXY(10, 10);
      second->RecalculateRect();
      if (sharing == ThreeHolders) third->InsertElement(0, shared);
      third->RecalculateRect();
      ASSERT_EQ(shared->GetOwnersCount(), sharing == ThreeHolders ? 3 : 2);

      TPolyElement* mover = throughFirst ? static_cast<TPolyElement*>(first) : second;
      const int at = throughFirst ? 1 : 0;
      mover->SetX(at, 20);
      expectRect(first, 0, 0, 20, 0);
      expectRect(second, 10, 0, 20, 10);
      mover->SetY(at, -5);
      expectRect(first, 0, -5, 20, 0);
      expectRect(second, 10, -5, 20, 10);
      mover->SetX(at, 10); // inwards: the extents shrink again
      mover->SetY(at, 0);
      expectRect(first, 0, 0, 10, 0);
      expectRect(second, 10, 0, 10, 10);
      if (sharing == ThreeHolders)
        expectRect(third, 10, 0, 10, 10);
      else
        expectRect(third, 10, 10, 10, 10);
      layer->FreeElement(first);
      layer->FreeElement(third);
      second->SetX(0, 30); // the last holder alone
      expectRect(second, 10, 0, 30, 10);
      delete layer;
    }
  }
}

// Holders that the vertex met before it was shared are found in the world's tree: vertices of
// lines read from a store, say.
TEST_F(GeometryElements, SharedVertexFindsItsFirstHolderInTheWorld) {
  SetMainThread();
  auto* world = new TWorld;
  SetWorld(world);
  auto* layer = new TEntity;
  world->GetObjectModel()->AddElement(layer);
  auto* first = makePoly({{0, 0}, {10, 0}});
  auto* second = new TPolyLineElement;
  layer->AddElement(first);
  layer->AddElement(second);
  // As a reader shares it: the vertex goes to the second line as one of its children.
  second->AddElement(first->GetCoordElement(1));
  second->AddXY(10, 10);
  second->RecalculateRect();
  second->SetX(0, 25);
  expectRect(first, 0, 0, 25, 0);
  expectRect(second, 10, 0, 25, 10);
  first->SetY(1, 3);
  expectRect(second, 10, 3, 25, 10);
  delete world;
  SetWorld(nullptr);
}

TEST_F(GeometryElements, InsertOutsideTheVerticesFailsWithoutLeaking) {
  TPolyLineElement line;
  line.InsertXY(3, 1, 1); // no vertices yet: only index 0 is taken
  EXPECT_EQ(line.GetCoordsCount(), 0);
  line.AddXY(0, 0);
  EXPECT_THROW(line.InsertXY(5, 1, 1), EListError);
  EXPECT_EQ(line.GetCoordsCount(), 1);
}

TEST_F(GeometryElements, AddPolyLineSharesTheVerticesInEitherDirection) {
  std::unique_ptr<TPolyLineElement> source(makePoly({{0, 0}, {1, 0}, {2, 0}}));
  auto* forwards = new TPolyLineElement;
  auto* backwards = new TPolyLineElement;
  forwards->AddPolyLine(source.get(), true);
  backwards->AddPolyLine(source.get(), false);
  EXPECT_EQ(forwards->GetCoordElement(0), source->GetCoordElement(0));
  EXPECT_EQ(backwards->GetCoordElement(0), source->GetCoordElement(2));
  EXPECT_EQ(source->GetCoordElement(1)->GetOwnersCount(), 3);
  delete forwards;
  source.reset(); // the vertices live on in the last holder
  EXPECT_EQ(backwards->GetX(0), 2);
  EXPECT_EQ(backwards->GetX(2), 0);
  delete backwards;
}

TEST_F(GeometryElements, LabelSitsAtHalfTheLengthTurnedAQuarter) {
  std::unique_ptr<TPolyLineElement> line(makePoly({{0, 0}, {10, 0}}));
  double x, y, angle;
  line->GiveLabelProps(x, y, angle);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 0);
  EXPECT_NEAR(angle, 5 * pi / 2, 1e-15);
  line->GivePointPropsForLength(10, x, y, angle);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(angle, 0);
  std::unique_ptr<TPolyLineElement> bent(makePoly({{0, 0}, {0, 4}, {3, 4}}));
  bent->GivePointPropsForLength(5, x, y, angle);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 4);
  TPolyLineElement empty;
  empty.GivePointPropsForLength(1, x, y, angle);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(angle, 0);

  line->CalculateLabelProps(); // places the reference point without moving the rectangle
  expectRect(line.get(), 0, 0, 10, 0);
  EXPECT_EQ(line->GetAbsRefX(), 5);
  EXPECT_NEAR(line->GetAngle(), 5 * pi / 2, 1e-15);
}

TEST_F(GeometryElements, RecalculateRectShrinksAfterAVertexWasTakenOut) {
  std::unique_ptr<TPolyLineElement> line(makePoly({{0, 0}, {10, 10}, {4, 5}}));
  line->SetAbsRefX(5);
  line->FreeElementIndex(1);
  expectRect(line.get(), 0, 0, 10, 10);
  line->RecalculateRect();
  expectRect(line.get(), 0, 0, 4, 5);
  EXPECT_EQ(line->GetRelRefX(), 0.5);
}

// One vertex, (10, 0), held by two lines and through them by a line-bounded area and a
// multi-part line, none of them in any tree: whichever holder or call moves it, every extent
// follows, out and back in.
TEST_F(GeometryElements, EveryHolderFollowsAVertexHoweverItMoves) {
  struct Holders {
    TPolyLineElement* a = makePoly({{0, 0}, {10, 0}, {10, 10}});
    TPolyLineElement* b = new TPolyLineElement;
    TPolyLineAreaElement* area = new TPolyLineAreaElement;
    TMultiPolyLineElement* multi = new TMultiPolyLineElement;
    Holders() {
      b->AddXY(-5, 5);
      b->AddPolyLine(a, true); // (-5, 5), (0, 0), (10, 0), (10, 10)
      area->AddPolyLine(a, true);
      area->AddPolyLine(makePoly({{10, 10}, {0, 10}, {0, 0}}), true);
      multi->AddPolyLine(b, true);
    }
    ~Holders() { // each frees its lines
      delete multi;
      delete area;
    }
    T2DCoordinate* vertex() { return a->GetCoordElement(1); }
  };
  using Move = void (*)(Holders&, double x, double y);
  struct Way {
    const char* name;
    Move move;
  } ways[] = {
      {"Xi and Yi of the line",
       [](Holders& h, double x, double y) { h.a->SetX(1, x), h.a->SetY(1, y); }},
      {"Xi and Yi of the line that shares it",
       [](Holders& h, double x, double y) { h.b->SetX(2, x), h.b->SetY(2, y); }},
      {"the vertex's own X and Y",
       [](Holders& h, double x, double y) { h.vertex()->SetX(x), h.vertex()->SetY(y); }},
      {"the vertex's X and Y by name",
       [](Holders& h, double x, double y) {
         SetPropStringByName(h.vertex(), "X", FloatToStrGeneral(x));
         SetPropStringByName(h.vertex(), "Y", FloatToStrGeneral(y));
       }},
      {"Xi and Yi of the area bounded by the line",
       [](Holders& h, double x, double y) { h.area->SetX(1, x), h.area->SetY(1, y); }},
      {"Xi and Yi of the multi-part line",
       [](Holders& h, double x, double y) { h.multi->SetX(2, x), h.multi->SetY(2, y); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    Holders h;
    ASSERT_EQ(h.b->GetCoordElement(2), h.vertex());
    ASSERT_EQ(h.area->GetCoordElement(1), h.vertex());
    ASSERT_EQ(h.multi->GetCoordElement(2), h.vertex());
    way.move(h, 50, -5);
    EXPECT_EQ(h.vertex()->GetX(), 50);
    expectRect(h.a, 0, -5, 50, 10);
    expectRect(h.b, -5, -5, 50, 10);
    expectRect(h.area, 0, -5, 50, 10);
    expectRect(h.multi, -5, -5, 50, 10);
    way.move(h, 10, 0); // back inwards: the extents shrink again
    expectRect(h.a, 0, 0, 10, 10);
    expectRect(h.b, -5, 0, 10, 10);
    expectRect(h.area, 0, 0, 10, 10);
    expectRect(h.multi, -5, 0, 10, 10);
  }
}

TEST_F(GeometryElements, PolylineHitsAndRegions) {
  std::unique_ptr<TPolyLineElement> line(makePoly({{0, 0}, {10, 0}, {10, 10}}));
  EXPECT_TRUE(line->IsHitByXY(10.05, 10.05, 0.1)); // near a vertex
  EXPECT_TRUE(line->IsHitByXY(5, 0.05, 0.1));      // near a segment
  EXPECT_FALSE(line->IsHitByXY(5, 5, 1));
  EXPECT_FALSE(line->IsHitByXY(-1, 0.05, 0.1)); // beyond the segment's end
  EXPECT_TRUE(line->IsOverRegionEx(4, -1, 6, 1));
  EXPECT_FALSE(line->IsOverRegionEx(11, 3, 12, 4));
  EXPECT_FALSE(line->IsOverRegionEx(2, 2, 8, 8)); // inside the bend, away from both boxes
  std::unique_ptr<TPolyLineElement> diagonal(makePoly({{0, 0}, {10, 10}}));
  EXPECT_TRUE(diagonal->IsOverRegionEx(6, 0, 8, 2)); // segment boxes, not segments
  TPolyLineElement one;
  one.AddXY(0, 0);
  EXPECT_FALSE(one.IsOverRegionEx(-1, -1, 1, 1));
  EXPECT_EQ(line->GetSimpleGeometryByXY(5, 0, 0.1), line.get());
  EXPECT_EQ(line->GetSimpleGeometryByXY(5, 5, 0.1), nullptr);
}

TEST_F(GeometryElements, IsolationLooksForSharedChildGeometries) {
  TPolyLineString a, b;
  auto* line = new TPolyLineElement;
  a.AddElement(line);
  EXPECT_TRUE(a.IsIsolatedFrom(&b));
  b.AddElement(line);
  EXPECT_FALSE(a.IsIsolatedFrom(&b));
  EXPECT_TRUE(TPolyLineString().IsIsolatedFrom(&b));
}

// A store may load any child into a geometry: a child that is no vertex is passed over by every
// walk of the vertices, which join the vertices before and after it.
TEST_F(GeometryElements, ChildThatIsNoVertexIsPassedOver) {
  const std::initializer_list<std::pair<double, double>> ring = {
      {0, 0}, {0, 10}, {10, 10}, {10, 0}};
  for (int at = 0; at <= 4; ++at) {
    SCOPED_TRACE(at);
    std::unique_ptr<TAreaElement> clean(makePoly<TAreaElement>(ring));
    std::unique_ptr<TAreaElement> area(makePoly<TAreaElement>(ring));
    area->InsertElement(at, new TRectangle(TDoubleRect{100, 100, 200, 200}));
    ASSERT_EQ(area->Count(), 5);
    for (auto [x, y] : {std::pair{5.0, 5.0}, {0.0, 5.0}, {15.0, 5.0}, {5.0, 10.0}, {9.9, 0.1}}) {
      EXPECT_EQ(area->XYIsInside(x, y), clean->XYIsInside(x, y)) << x << "," << y;
      EXPECT_EQ(area->IsHitByXY(x, y, 0.05), clean->IsHitByXY(x, y, 0.05)) << x << "," << y;
    }
    // The area needs a vertex as its first child.
    EXPECT_EQ(area->GetArea(), at == 0 ? 0 : 100);
    EXPECT_EQ(area->GetRealWholeArea(), at == 0 ? 0 : 100);
    EXPECT_EQ(area->GetLength(), 30);
    EXPECT_EQ(area->GetLastLength(), clean->GetLastLength());
    double x, y, angle, cx, cy, cangle;
    area->GiveLabelProps(x, y, angle);
    clean->GiveLabelProps(cx, cy, cangle);
    EXPECT_EQ(x, cx);
    EXPECT_EQ(y, cy);
    EXPECT_EQ(angle, cangle);
    area->RecalculateRect();
    expectRect(area.get(), 0, 0, 10, 10);
    double nearest, second;
    int32_t count;
    HorizontalRayCrossings(area.get(), -5, 5, nearest, second, count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(nearest, 0);
    EXPECT_EQ(second, 10);

    std::unique_ptr<TPolyLineElement> line(makePoly(ring));
    line->InsertElement(at, new TRectangle(TDoubleRect{100, 100, 200, 200}));
    EXPECT_EQ(line->GetLength(), 30);
    EXPECT_EQ(line->GetSubAreaValue(true), clean->GetSubAreaValue(true));
    // The ring area either way round needs a vertex where it starts.
    EXPECT_EQ(line->GetAreaFromBegin(true), at == 0 ? 0 : 100);
    EXPECT_EQ(line->GetAreaFromBegin(false), at == 4 ? 0 : -100);
    EXPECT_TRUE(line->IsHitByXY(5, 10, 0.1)); // on the segment from (0, 10) to (10, 10)
    EXPECT_TRUE(line->IsOverRegionEx(4, 9, 6, 11));
    EXPECT_FALSE(line->IsOverRegionEx(150, 150, 160, 160));
  }
}

// A geometry makes its rectangle and reference point inside itself; one given
// to it is adopted. Whichever it holds, replacing, dropping and freeing let go
// of each exactly once (the sanitizer build reports a part freed that was
// never allocated, or an adopted one leaked), and the size counts every byte once.
TEST_F(GeometryElements, RectangleAndReferencePointMadeInsideOrAdoptedAreLetGoOnce) {
  const struct {
    const char* name;
    TGeometry* (*make)();
  } kinds[] = {
      {"point", []() -> TGeometry* { return new TPointElement; }},
      {"text", []() -> TGeometry* { return new TTextElement; }},
      {"line",
       []() -> TGeometry* {
         return makePoly<TPolyLineElement>({{0, 0}, {4, 2}});
       }},
      {"area",
       []() -> TGeometry* {
         return makePoly<TAreaElement>({{0, 0}, {0, 4}, {4, 4}, {4, 0}});
       }},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const int32_t bare = std::unique_ptr<TGeometry>(kind.make())->GetSize();
    std::unique_ptr<TGeometry> g(kind.make());
    g->SetByDoubleRect({1, 1, 3, 5});
    g->SetRelRefCoords(0.5, 1);
    EXPECT_EQ(g->GetSize(), bare) << "parts made inside are counted once";
    EXPECT_EQ(g->GetRefPosition(), 6);
    TRectangle* inner = g->GetRect();
    EXPECT_EQ(g->GetRect(), inner);

    auto* adopted = new TRectangle(TDoubleRect{0, 0, 8, 6});
    g->SetRect(adopted); // the inner rectangle goes
    EXPECT_EQ(g->GetRect(), adopted);
    expectRect(g.get(), 0, 0, 8, 6);
    EXPECT_EQ(g->GetSize(), bare + adopted->GetSize());
    g->SetRect(nullptr); // the adopted one is freed
    EXPECT_FALSE(g->GetIsValid()) << "a fresh empty one is made";
    g->SetByDoubleRect({0, 0, 10, 20});

    g->SetRefCoords(new T2DCoordinate(0.5, 0.5)); // the inner point goes
    EXPECT_EQ(g->GetRefPosition(), 5);
    g->SetRefCoords(nullptr);
    EXPECT_EQ(g->GetRefPosition(), 1) << "a fresh point at the lower-left corner";
    EXPECT_EQ(g->GetSize(), bare);

    // Freed holding an adopted rectangle and its own reference point, and the
    // other way round.
    g->SetRect(new TRectangle(TDoubleRect{0, 0, 1, 1}));
    g.reset();
    std::unique_ptr<TGeometry> other(kind.make());
    other->SetRefCoords(new T2DCoordinate(1, 1));
    other->SetByDoubleRect({0, 0, 2, 2});
    EXPECT_EQ(other->GetRefPosition(), 9);
  }
}

// Vertices added in one call make the same geometry as one AddXY and SetCS
// each: new plain vertices held by the geometry alone, the extent of the
// geometry and of the composite geometries made of it grown by them, and
// the line freed as one built vertex by vertex is.
TEST_F(GeometryElements, VerticesAddedAtOnceEqualThoseAddedOneByOne) {
  class TOtherLine : public TPolyLineElement {};
  struct Case {
    const char* name;
    std::function<TPolyElement*()> make;
    int before;   // vertices added one by one first
    int count;    // then this many at once
    bool chained; // the geometry is a part of a multi-part line
  };
  const Case cases[] = {
      {"empty", [] { return new TPolyLineElement; }, 0, 0, false},
      {"line", [] { return new TPolyLineElement; }, 0, 3, false},
      {"long line, several batches", [] { return new TPolyLineElement; }, 0, 150, false},
      {"line with vertices", [] { return new TPolyLineElement; }, 2, 5, false},
      {"area", [] { return new TAreaElement; }, 0, 4, false},
      {"other class", [] { return new TOtherLine; }, 0, 5, false},
      {"part of a chain", [] { return new TPolyLineElement; }, 1, 70, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> xy;
    for (int i = 0; i < c.before + c.count; ++i) {
      xy.push_back(i % 7 - 3.5 * (i % 3));
      xy.push_back(-i * 0.25 + (i % 5));
    }
    std::unique_ptr<TPolyElement> bulk(c.make()), single(c.make());
    TMultiPolyLineElement bulkChain, singleChain;
    for (TPolyElement* poly : {bulk.get(), single.get()})
      for (int i = 0; i < c.before; ++i) poly->AddXY(xy[2 * i], xy[2 * i + 1]);
    if (c.chained) {
      bulkChain.AddPolyLine(bulk.get(), true);
      singleChain.AddPolyLine(single.get(), true);
    }
    bulk->AddVerticesXY(xy.data() + 2 * c.before, c.count, 2);
    for (int i = c.before; i < c.before + c.count; ++i) {
      single->AddXY(xy[2 * i], xy[2 * i + 1]);
      static_cast<TCoordinate*>(single->At(single->Count() - 1))->SetCS(2);
    }
    ASSERT_EQ(bulk->Count(), single->Count());
    for (int i = 0; i < bulk->Count(); ++i) {
      auto* a = bulk->GetCoordElement(i);
      auto* b = single->GetCoordElement(i);
      ASSERT_TRUE(a && b);
      EXPECT_EQ(typeid(*a), typeid(T2DCoordinate));
      EXPECT_EQ(a->GetX(), b->GetX());
      EXPECT_EQ(a->GetY(), b->GetY());
      EXPECT_EQ(a->GetCS(), b->GetCS());
      EXPECT_EQ(a->GetCS(), i < c.before ? 0 : 2);
      EXPECT_TRUE(a->HeldOnlyBy(bulk.get()));
      EXPECT_FALSE(a->Flags() & TElement::flagHasHandle);
    }
    EXPECT_EQ(bulk->Flags() & TPolyElement::flagMixedVertices,
              single->Flags() & TPolyElement::flagMixedVertices);
    expectRect(bulk.get(), single->GetMinX(), single->GetMinY(), single->GetMaxX(),
               single->GetMaxY());
    if (c.chained)
      expectRect(&bulkChain, singleChain.GetMinX(), singleChain.GetMinY(), singleChain.GetMaxX(),
                 singleChain.GetMaxY());
    if (c.chained) {
      bulkChain.RemoveElement(bulk.get());
      singleChain.RemoveElement(single.get());
    }
  }
}

} // namespace
} // namespace kuv
