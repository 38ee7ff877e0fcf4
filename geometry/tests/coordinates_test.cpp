// Points and rectangles: values, duplicates, holders, the empty rectangle and its growth.
#include "geometry/coordinates.h"

#include "geometry/tests/geometry_test_support.h"
#include "model/element_ref.h"
#include "model/property_access.h"

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace kuv {
namespace {

using Coordinates = test::GeometryTest;

TEST_F(Coordinates, PlanePointKeepsXYAndIgnoresZ) {
  T2DCoordinate c;
  EXPECT_EQ(c.GetX(), 0);
  c.SetX(3);
  c.SetY(4);
  c.SetZ(5);
  EXPECT_EQ(c.GetZ(), -1);
  c.SetCS(7);
  TCoordinate* copy = c.CreateDuplicate();
  EXPECT_EQ(copy->ClassType(), &T2DCoordinate::StaticClass());
  EXPECT_EQ(copy->GetX(), 3);
  EXPECT_EQ(copy->GetY(), 4);
  EXPECT_EQ(copy->GetCS(), 7);
  TDoubleRect region = copy->GetRegion();
  EXPECT_EQ(region.MinX, 3);
  EXPECT_EQ(region.MaxY, 4);
  delete copy;

  T3DCoordinate p;
  p.SetZ(9);
  TCoordinate* copy3 = p.CreateDuplicate();
  EXPECT_EQ(copy3->GetZ(), 9);
  delete copy3;
}

TEST_F(Coordinates, SharedVertexIsFreedByItsLastHolder) {
  auto* a = new TPolyLineElement;
  auto* b = new TPolyLineElement;
  auto* vertex = new T2DCoordinate(1, 2);
  a->AddElement(vertex);
  b->AddElement(vertex);
  EXPECT_EQ(vertex->GetOwnersCount(), 2);
  delete a; // must not free the vertex b still holds
  EXPECT_EQ(vertex->GetOwnersCount(), 1);
  EXPECT_EQ(b->GetX(0), 1);
  b->FreeElement(vertex);
  EXPECT_EQ(b->Count(), 0);
  delete b;
}

TEST_F(Coordinates, VertexHeldTwiceByOneLineIsFreedOnce) {
  auto* ring = new TPolyLineElement;
  auto* vertex = new T2DCoordinate(0, 0);
  ring->AddElement(vertex);
  ring->AddXY(1, 0);
  ring->AddElement(vertex);
  delete ring; // ASan reports a double free if the vertex is deleted twice
}

TEST_F(Coordinates, SystemNumberAndHoldersKeepApart) {
  TEntity a, b;
  auto* vertex = new T2DCoordinate(1, 2);
  a.AddElement(vertex);
  vertex->SetCS(255);
  b.AddElement(vertex);
  EXPECT_EQ(vertex->GetCS(), 255);
  EXPECT_EQ(vertex->GetOwnersCount(), 2);
  vertex->SetCS(3);
  EXPECT_EQ(vertex->GetOwnersCount(), 2);
  EXPECT_EQ(GetPropStringByName(vertex, "CS"), "3");
  uint64_t handle = vertex->Handle(); // the model's own flag bit stays apart too
  EXPECT_NE(handle, 0u);
  EXPECT_EQ(vertex->GetCS(), 3);
  a.FreeElement(vertex);
  EXPECT_EQ(vertex->GetOwnersCount(), 1);
}

TEST_F(Coordinates, VertexHeldManyTimesGoesWithItsLastHold) {
  TEntity other;
  auto* holder = new TEntity;
  auto* vertex = new T2DCoordinate(1, 2);
  for (int i = 0; i < 20000; ++i) holder->AddElement(vertex);
  other.AddElement(vertex);
  EXPECT_EQ(vertex->GetOwnersCount(), 20001);
  delete holder; // lets go of all its holds; the other keeps the vertex
  EXPECT_EQ(vertex->GetOwnersCount(), 1);
  EXPECT_EQ(vertex->GetX(), 1);
  other.FreeElement(vertex);
  EXPECT_EQ(other.Count(), 0);
}

// Told of every watched element destroyed while it is on.
class CoordinatesFreeWatch : public TElementWatch {
public:
  void ElementDestroyed(TElement* element) override { destroyed.push_back(element); }
  std::vector<TElement*> destroyed;
};

// A line freed whole returns its plain vertices to the pool in batches; the
// others in between go their own way: a vertex with a handle (named by a
// script afterwards), one of a descendant class, one watched by a load, one
// another line still holds, and one the line holds twice.
TEST_F(Coordinates, FreedLineSparesWhatOthersStillReachAndForgetsItsNamedVertices) {
  for (const bool atOnce : {false, true})
    for (int vertices : {7, 63, 64, 65, 66, 200, 300}) {
      SCOPED_TRACE(vertices);
      SCOPED_TRACE(atOnce ? "made at once" : "made one by one");
      auto* line = new TPolyLineElement;
      TPolyLineElement other;
      std::vector<double> xy;
      for (int i = 0; i < vertices; ++i) xy.insert(xy.end(), {double(i), double(-i)});
      if (atOnce)
        line->AddVerticesXY(xy.data(), vertices, 0);
      else
        for (int i = 0; i < vertices; ++i) line->AddXY(xy[2 * i], xy[2 * i + 1]);
      const int last = vertices - 1;
      const uint64_t named = line->GetCoordElement(last / 2)->Handle();
      const uint64_t namedLast = line->GetCoordElement(last)->Handle();
      auto* deep = new T3DCoordinate;
      deep->SetZ(7);
      line->AddElement(deep);
      T2DCoordinate* kept = line->GetCoordElement(last / 3);
      other.AddElement(kept);
      T2DCoordinate* watched = line->GetCoordElement(0);
      watched->SetFlag(TElement::flagWatched, true);
      line->AddElement(line->GetCoordElement(last)); // closes a ring
      ASSERT_EQ(TElement::FromHandle(named), line->GetCoordElement(last / 2));

      CoordinatesFreeWatch watch;
      TElementWatch* previous = SetElementWatch(&watch);
      delete line;
      SetElementWatch(previous);

      EXPECT_EQ(TElement::FromHandle(named), nullptr);
      EXPECT_EQ(TElement::FromHandle(namedLast), nullptr);
      EXPECT_EQ(watch.destroyed, std::vector<TElement*>{watched});
      ASSERT_EQ(other.Count(), 1);
      EXPECT_EQ(kept->GetOwnersCount(), 1);
      EXPECT_EQ(other.GetX(0), last / 3);
      EXPECT_EQ(other.GetY(0), -(last / 3));
    }
}

// The vertices a line makes at once each keep holds of their own: one taken
// out and held by another line, one shared, one freed by the line alone,
// and the line freed while the others still hold some of them.
TEST_F(Coordinates, VerticesMadeAtOnceKeepTheirHoldsEachOnItsOwn) {
  for (int vertices : {4, 5, 30, 256, 257, 600}) {
    SCOPED_TRACE(vertices);
    std::vector<double> xy;
    for (int i = 0; i < vertices; ++i) xy.insert(xy.end(), {double(i), double(i % 3)});
    auto* line = new TPolyLineElement;
    line->AddVerticesXY(xy.data(), vertices, 4);
    TPolyLineElement other;

    T2DCoordinate* moved = line->GetCoordElement(1);
    line->RemoveElement(moved);
    EXPECT_TRUE(moved->NoOwners());
    other.AddElement(moved);
    EXPECT_TRUE(moved->HeldOnlyBy(&other));
    T2DCoordinate* shared = line->GetCoordElement(line->Count() - 2);
    other.AddElement(shared);
    EXPECT_EQ(shared->GetOwnersCount(), 2);
    line->FreeElementIndex(line->Count() - 1);
    ASSERT_EQ(line->Count(), vertices - 2);
    EXPECT_TRUE(line->GetCoordElement(0)->HeldOnlyBy(line));

    moved->SetX(1000); // the other line follows, the first one does not hold it any more
    EXPECT_EQ(other.GetMaxX(), 1000);
    EXPECT_LT(line->GetMaxX(), 1000);

    delete line;
    ASSERT_EQ(other.Count(), 2);
    EXPECT_TRUE(moved->HeldOnlyBy(&other));
    EXPECT_TRUE(shared->HeldOnlyBy(&other));
    EXPECT_EQ(other.GetX(0), 1000);
    EXPECT_EQ(other.GetX(1), vertices - 2);
    EXPECT_EQ(shared->GetCS(), 4);
    other.FreeElementIndex(0);
    EXPECT_EQ(other.GetX(0), vertices - 2);
  }
}

// A point that lives inside another object or on the stack keeps its holds
// aside, and they go with it.
TEST_F(Coordinates, PointOutsideThePoolsKeepsItsHoldsAndTakesThemAlong) {
  TEntity a, b;
  {
    T2DCoordinate point(1, 2);
    EXPECT_TRUE(point.NoOwners());
    point.AddOwner(&a);
    EXPECT_TRUE(point.HeldOnlyBy(&a));
    point.AddOwner(&b);
    EXPECT_EQ(point.GetOwnersCount(), 2);
    point.RemoveOwner(&a);
    EXPECT_TRUE(point.HeldOnlyBy(&b));
  }
  for (int i = 0; i < 2; ++i) {
    T2DCoordinate point(3, 4); // where the one before lay, as likely as not
    EXPECT_TRUE(point.NoOwners());
    point.AddOwner(&a);
  }
  TRectangle rect;
  EXPECT_TRUE(rect.GetMin()->NoOwners());
}

TEST_F(Coordinates, NewRectangleIsEmptyUntilThePointsComeIn) {
  TRectangle r;
  EXPECT_FALSE(r.IsValid());
  EXPECT_EQ(r.GetMinX(), 1e30);
  EXPECT_EQ(r.GetMaxY(), -1e30);
  r.UpdateByXY(3, 4);
  EXPECT_TRUE(r.IsValid());
  EXPECT_EQ(r.GetMinX(), 3);
  EXPECT_EQ(r.GetMaxX(), 3);
  EXPECT_EQ(r.GetMinY(), 4);
  EXPECT_EQ(r.GetMaxY(), 4);
  TRectangle empty;
  r.UpdateByRectangle(&empty);
  EXPECT_EQ(r.GetMinX(), 3);
  EXPECT_EQ(r.GetMaxX(), 3);
  r.UpdateByDoubleRect({-1, 0, 5, 10});
  EXPECT_EQ(r.GetMinX(), -1);
  EXPECT_EQ(r.GetMaxY(), 10);
  r.Reset();
  EXPECT_FALSE(r.IsValid());
}

// Another rectangle is taken in as its two corners would be by UpdateByXY,
// minimum then maximum, to the sign of a zero; an invalid one changes nothing.
TEST_F(Coordinates, RectangleTakesInAnotherAsItsTwoCornersOneAfterTheOther) {
  const struct {
    const char* name;
    TDoubleRect start; // MinX above MaxX: a new, empty rectangle
    TDoubleRect added;
  } cases[] = {
      {"into an empty one", {1, 1, -1, -1}, {-1, 2, 5, 7}},
      {"growing", {0, 0, 4, 4}, {-1, 2, 5, 7}},
      {"inside", {0, 0, 4, 4}, {1, 1, 2, 2}},
      {"zeros of both signs", {-1, -1, -1, -1}, {0.0, 0.0, -0.0, -0.0}},
      {"zeros the other way", {1, 1, 1, 1}, {-0.0, -0.0, 0.0, 0.0}},
      {"empty", {0, 0, 4, 4}, {1e30, 1e30, -1e30, -1e30}},
      {"beyond the limits", {0, 0, 4, 4}, {-1e30, 0, 1, 1}},
  };
  auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TRectangle taken, byCorners;
    for (TRectangle* r : {&taken, &byCorners})
      if (c.start.MinX <= c.start.MaxX) {
        r->UpdateByXY(c.start.MinX, c.start.MinY);
        r->UpdateByXY(c.start.MaxX, c.start.MaxY);
      }
    TRectangle added(c.added);
    taken.UpdateByRectangle(&added);
    if (added.IsValid()) {
      byCorners.UpdateByXY(c.added.MinX, c.added.MinY);
      byCorners.UpdateByXY(c.added.MaxX, c.added.MaxY);
    }
    EXPECT_TRUE(same(taken.GetMinX(), byCorners.GetMinX()));
    EXPECT_TRUE(same(taken.GetMinY(), byCorners.GetMinY()));
    EXPECT_TRUE(same(taken.GetMaxX(), byCorners.GetMaxX()));
    EXPECT_TRUE(same(taken.GetMaxY(), byCorners.GetMaxY()));
  }
}

TEST_F(Coordinates, RectangleSortsWhenACornerIsReplaced) {
  TRectangle r(TDoubleRect{0, 0, 4, 4});
  r.SetMin(new T2DCoordinate(6, 1));
  EXPECT_EQ(r.GetMinX(), 4);
  EXPECT_EQ(r.GetMaxX(), 6);
  EXPECT_EQ(r.GetMinY(), 1);
  r.SetMax(nullptr); // read again it comes back at 0, 0
  EXPECT_EQ(r.GetMaxX(), 0);
}

// A plane point that counts its living instances.
class TCountedCorner : public T2DCoordinate {
  KUV_CLASS(TCountedCorner)
public:
  TCountedCorner(double x, double y) : T2DCoordinate(x, y) { ++alive; }
  ~TCountedCorner() override { --alive; }
  static inline int alive = 0;
};
KUV_IMPLEMENT_CLASS(TCountedCorner, T2DCoordinate, "tests") {}

TEST_F(Coordinates, RectangleReadsItsAdoptedCornerAndFreesItOnlyWhenReplaced) {
  TCountedCorner::alive = 0;
  {
    TRectangle r(TDoubleRect{0, 0, 4, 4});
    auto* corner = new TCountedCorner(-2, -1);
    r.SetMin(corner);
    ASSERT_EQ(r.GetMin(), corner);
    corner->SetX(-3); // the rectangle reads the corner it was given, as it is now
    double minX, minY, maxX, maxY;
    r.GetExtent(minX, minY, maxX, maxY);
    EXPECT_EQ(minX, -3);
    EXPECT_EQ(minY, -1);
    EXPECT_EQ(maxX, 4);
    EXPECT_EQ(r.GetMinX(), -3);
    r.SetMin(nullptr);
    EXPECT_EQ(TCountedCorner::alive, 0);
    EXPECT_EQ(r.GetMinX(), 0); // made anew at 0, 0
    EXPECT_EQ(r.GetMinY(), 0);
    r.GetMin()->SetX(2); // the corner made by the rectangle is its own
    EXPECT_EQ(r.GetMinX(), 2);
    r.SetMax(new TCountedCorner(9, 9));
    r.SetMin(new TCountedCorner(1, 1));
    EXPECT_EQ(TCountedCorner::alive, 2);
    r.GetExtent(minX, minY, maxX, maxY);
    EXPECT_EQ(minX, 1);
    EXPECT_EQ(maxY, 9);
  }
  EXPECT_EQ(TCountedCorner::alive, 0); // freed with the rectangle
}

TEST_F(Coordinates, RectangleArithmetic) {
  TRectangle unit(TDoubleRect{0, 0, 1, 1});
  TDoubleRect widened = unit.AsDoubleRect();
  EXPECT_EQ(widened.MinX, -10);
  EXPECT_EQ(widened.MinY, -10);
  EXPECT_EQ(widened.MaxX, 11);
  EXPECT_EQ(widened.MaxY, 11);
  TDoubleCoord center = unit.GetCenterCoord();
  EXPECT_EQ(center.X, 0.5);

  TRectangle square(TDoubleRect{0, 0, 2, 2});
  square.GrowbyKoef(3);
  EXPECT_EQ(square.GetMinX(), -1);
  EXPECT_EQ(square.GetMinY(), -1);
  EXPECT_EQ(square.GetMaxX(), 3);
  EXPECT_EQ(square.GetMaxY(), 3);

  TRectangle narrow(TDoubleRect{0, 0, 2, 1});
  narrow.Grow(-5, 0);
  EXPECT_EQ(narrow.GetWidth(), 0);
  EXPECT_EQ(narrow.GetMinX(), 2.5);
  EXPECT_EQ(narrow.Dimension(), 1);

  TRectangle left(TDoubleRect{0, 0, 1, 1}), right(TDoubleRect{1, 0, 2, 1});
  EXPECT_TRUE(left.IsOverlap(&right));
  TRectangle apart(TDoubleRect{1.5, 0, 2, 1});
  EXPECT_FALSE(left.IsOverlap(&apart));

  TRectangle* copy = square.CreateDuplicate();
  EXPECT_EQ(copy->GetMaxX(), 3);
  TRectangle assigned;
  assigned.Assign(copy);
  EXPECT_EQ(assigned.GetMinY(), -1);
  delete copy;
}

// A line whose vertices it made itself lets them go from its child list
// without reading them. Whatever later gives one of them something its
// destruction has to respect makes the line read them again: a handle, a
// second holder, a second entry, another class, or a watch on when it is
// freed. Each case starts from such a line (70 vertices, past a batch of
// 64), does one of those and frees the line: what others still reach stays,
// what was named is forgotten, what has a destructor runs it, and nothing
// goes twice (the sanitizer build hands every vertex back to the system).
TEST_F(Coordinates, LineLetsGoOfItsOwnVerticesUnreadOnlyWhileNothingElseReachesThem) {
  using Check = std::function<void()>;
  struct Case {
    const char* name;
    std::function<Check(TPolyLineElement*)> apply;
    bool watchOn = false;
  };
  static CoordinatesFreeWatch watch;
  const std::vector<Case> cases = {
      {"handle",
       [](TPolyLineElement* line) {
         const uint64_t handle = line->GetCoordElement(2)->Handle();
         return Check([handle] { EXPECT_EQ(TElement::FromHandle(handle), nullptr); });
       }},
      {"handles taken together",
       [](TPolyLineElement* line) {
         TElement* named[2] = {line->GetCoordElement(0), line->GetCoordElement(69)};
         auto handles = std::make_shared<std::vector<uint64_t>>(2);
         TElement::Handles(named, handles->data(), 2);
         return Check([handles] {
           for (uint64_t handle : *handles) EXPECT_EQ(TElement::FromHandle(handle), nullptr);
         });
       }},
      {"reference",
       [](TPolyLineElement* line) {
         auto ref = std::make_shared<TElementRef<T2DCoordinate>>(line->GetCoordElement(5));
         return Check([ref] { EXPECT_EQ(ref->Get(), nullptr); });
       }},
      {"another line",
       [](TPolyLineElement* line) {
         auto other = std::make_shared<TPolyLineElement>();
         other->AddElement(line->GetCoordElement(40));
         return Check([other] {
           ASSERT_EQ(other->Count(), 1);
           EXPECT_EQ(other->GetX(0), 39); // InsertXY put one before it
           EXPECT_EQ(other->GetCoordElement(0)->GetOwnersCount(), 1);
         });
       }},
      {"another line takes them all",
       [](TPolyLineElement* line) {
         auto other = std::make_shared<TPolyLineElement>();
         other->AddPolyLine(line, false);
         return Check([other] {
           ASSERT_EQ(other->Count(), 71);
           EXPECT_EQ(other->GetX(0), 69);
           EXPECT_EQ(other->GetY(69), -0.5);
         });
       }},
      {"an entity",
       [](TPolyLineElement* line) {
         auto entity = std::make_shared<TEntity>();
         entity->AddElement(line->GetCoordElement(64));
         return Check([entity] {
           ASSERT_EQ(entity->Count(), 1);
           EXPECT_EQ(static_cast<T2DCoordinate*>(entity->At(0))->GetY(), -63);
         });
       }},
      {"listed twice",
       [](TPolyLineElement* line) {
         line->AddElement(line->GetCoordElement(0)); // closes a ring
         return Check([] {});
       }},
      {"inserted twice",
       [](TPolyLineElement* line) {
         line->InsertElement(3, line->GetCoordElement(66));
         return Check([] {});
       }},
      {"another class",
       [](TPolyLineElement* line) {
         line->AddElement(new TCountedCorner(1, 1));
         return Check([] { EXPECT_EQ(TCountedCorner::alive, 0); });
       }},
      {"another class inserted",
       [](TPolyLineElement* line) {
         line->InsertElement(10, new TCountedCorner(1, 1));
         return Check([] { EXPECT_EQ(TCountedCorner::alive, 0); });
       }},
      {"watched",
       [](TPolyLineElement* line) {
         TElement* watched = line->GetCoordElement(33);
         watched->SetFlag(TElement::flagWatched, true);
         return Check([watched] { EXPECT_EQ(watch.destroyed, std::vector<TElement*>{watched}); });
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCountedCorner::alive = 0;
    watch.destroyed.clear();
    auto* line = new TPolyLineElement;
    for (int i = 0; i < 70; ++i) line->AddXY(i, -i);
    line->InsertXY(1, 0.5, -0.5);
    ASSERT_FALSE(line->Flags() & TPolyElement::flagMixedVertices);
    const Check check = c.apply(line);
    TElementWatch* previous = c.watchOn ? SetElementWatch(&watch) : nullptr;
    delete line;
    if (c.watchOn) SetElementWatch(previous);
    check();
  }
}

} // namespace
} // namespace kuv
