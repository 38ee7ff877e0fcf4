// The quad tree against a scan of every indexed element, over random inserts, moves, divisions and
// removals, and queries after every kind of move of an indexed element.
#include "geometry/quad_tree.h"

#include "geometry/features.h"
#include "geometry/tests/geometry_test_support.h"
#include "model/messages.h"
#include "model/worlds.h"
#include "platform/application.h"

#include <functional>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace kuv {
namespace {

using test::makePoly;

std::set<TElement*> walkSet(TQTree* tree, double x1, double y1, double x2, double y2,
                            double tolerance) {
  std::set<TElement*> found;
  TQTreeWalker walker;
  for (TElement* e = walker.GetFirstElementForRectangle(tree, x1, y1, x2, y2, tolerance); e;
       e = walker.GetNextElement())
    found.insert(e);
  return found;
}

// Takes the element out of every leaf of a tree that holds it.
void unindex(TElement* element) {
  std::vector<TQTree*> leaves;
  for (int i = 0; i < element->GetOwnersCount(); ++i)
    if (auto* leaf = As<TQTree>(element->GetOwnerEntity(i))) leaves.push_back(leaf);
  for (TQTree* leaf : leaves) leaf->RemoveElement(element);
}

bool isIndexed(TElement* element) {
  for (int i = 0; i < element->GetOwnersCount(); ++i)
    if (As<TQTree>(element->GetOwnerEntity(i))) return true;
  return false;
}

class QuadTreeRandom : public test::GeometryTest {
protected:
  void SetUp() override {
    GeometryTest::SetUp();
    SetMainThread();
    world = new TWorld;
    SetWorld(world);
    world->AttachToApplication();
    rects = new TEntity;
    lines = new TPolyLineCollection;
    tree = new TRectEntityQTree;
    world->GetObjectModel()->AddElement(rects);
    world->GetObjectModel()->AddElement(lines);
    world->GetObjectModel()->AddElement(tree);
  }
  void TearDown() override {
    ClearMessageQueue();
    delete world;
    SetWorld(nullptr);
    GeometryTest::TearDown();
  }

  // Every element of both layers that is in the tree.
  std::vector<TRectEntity*> indexed() const {
    std::vector<TRectEntity*> all;
    for (TEntity* layer : {rects, static_cast<TEntity*>(lines)})
      for (int i = 0; i < layer->Count(); ++i)
        if (auto* e = As<TRectEntity>(layer->At(i)); e && isIndexed(e)) all.push_back(e);
    return all;
  }

  // The walk, the rectangle test and the point lookup against a scan.
  void expectQueriesAgree(double x1, double y1, double x2, double y2, double tolerance,
                          const std::string& where) {
    std::set<TElement*> expected;
    bool pointInside = false;
    for (TRectEntity* e : indexed()) {
      if (e->IsOverRegion(x1 - tolerance, y1 - tolerance, x2 + tolerance, y2 + tolerance))
        expected.insert(e);
      pointInside = pointInside || e->PointIsInside(x1, y1);
    }
    ASSERT_EQ(walkSet(tree, x1, y1, x2, y2, tolerance), expected) << where;
    ASSERT_EQ(tree->HasElementOverRectangle(x1 - tolerance, y1 - tolerance, x2 + tolerance,
                                            y2 + tolerance),
              !expected.empty())
        << where;
    TFindRectEntityInQTreeByXY finder;
    finder.SetInput(tree);
    finder.SetX(x1);
    finder.SetY(y1);
    finder.DoIt();
    auto* hit = As<TRectEntity>(finder.GetOutput());
    if (tree->XYIsIn(x1, y1)) {
      ASSERT_EQ(hit != nullptr, pointInside) << where;
    }
    if (hit) {
      ASSERT_TRUE(hit->PointIsInside(x1, y1)) << where;
    }
  }

  TWorld* world = nullptr;
  TEntity* rects = nullptr;
  TPolyLineCollection* lines = nullptr;
  TRectEntityQTree* tree = nullptr;
};

// Straight axis-parallel polylines: their extent is the line itself, so the
// leaves' own test and the scan's rectangle test see the same thing.
TPolyLineElement* straightLine(double x, double y, double length, bool horizontal, int vertices) {
  std::vector<std::pair<double, double>> points;
  for (int i = 0; i < vertices; ++i) {
    const double along = length * i / (vertices - 1);
    points.push_back(horizontal ? std::pair{x + along, y} : std::pair{x, y + along});
  }
  auto* line = new TPolyLineElement;
  for (auto [px, py] : points) line->AddXY(px, py);
  return line;
}

TEST_F(QuadTreeRandom, EveryQueryEqualsAScanThroughInsertsMovesDivisionsAndRemovals) {
  std::mt19937_64 random(18);
  std::uniform_real_distribution<double> unit(0, 1);
  // Near a corner of S-JTSK, with a few far away, several identical and
  // many without width or height.
  auto place = [&](double& x, double& y) {
    const int kind = static_cast<int>(unit(random) * 20);
    if (kind == 0) {
      x = -700000 + 4.0e6 * (unit(random) - 0.5);
      y = -1100000 + 4.0e6 * (unit(random) - 0.5);
    } else {
      x = -700000 - unit(random) * 5000;
      y = -1100000 - unit(random) * 4000;
    }
  };
  auto size = [&] {
    const double r = unit(random);
    return r < 0.25 ? 0.0 : r < 0.9 ? unit(random) * 40 : unit(random) * 2000;
  };
  const TDoubleRect twin{-701234.5, -1101234.25, -701200.5, -1101200.25};

  auto insertRect = [&] {
    auto* e = new TRectEntity;
    if (unit(random) < 0.08) {
      e->SetByDoubleRect(twin);
    } else {
      double x, y;
      place(x, y);
      e->SetByDoubleRect({x, y, x + size(), y + size()});
    }
    rects->AddElement(e);
    tree->SetNextRectEntity(e);
  };
  auto insertLine = [&] {
    double x, y;
    place(x, y);
    auto* feature = new TGeometryElement;
    feature->SetGeometry(straightLine(x, y, size() + 1, unit(random) < 0.5, 3 + (random() % 5)));
    lines->AddElement(feature);
    tree->SetNextRectEntity(feature);
  };
  auto pick = [&](TEntity* layer) -> TRectEntity* {
    if (layer->Count() == 0) return nullptr;
    return As<TRectEntity>(layer->At(static_cast<int>(random() % layer->Count())));
  };
  auto moveRect = [&] {
    TRectEntity* e = pick(rects);
    if (!e || !isIndexed(e)) return;
    unindex(e);
    if (unit(random) < 0.5) {
      e->Move(size() - 20, size() - 20);
    } else {
      double x, y;
      place(x, y);
      e->SetByDoubleRect({x, y, x + size(), y + size()});
    }
    tree->SetNextRectEntity(e);
  };
  auto divide = [&] {
    auto* feature = As<TGeometryElement>(pick(lines));
    auto* line = feature ? As<TPolyLineElement>(feature->GetGeometry()) : nullptr;
    if (!line || line->Count() < 3 || !isIndexed(feature)) return;
    const int cut = 1 + static_cast<int>(random() % (line->Count() - 2));
    auto* piece = new TPolyLineElement;
    for (int i = cut; i < line->Count(); ++i) {
      auto* point = As<TCoordinate>(line->At(i));
      piece->AddXY(point->GetX(), point->GetY());
    }
    while (line->Count() > cut + 1) line->FreeElementIndex(line->Count() - 1);
    line->RecalculateRect();
    line->PostMsgToOwners(tm_DivideGeometry, piece, false);
    ProcessMessages();
  };
  auto remove = [&] {
    TEntity* layer = unit(random) < 0.5 ? rects : static_cast<TEntity*>(lines);
    TRectEntity* e = pick(layer);
    if (!e) return;
    unindex(e);
    layer->FreeElement(e);
  };

  for (int i = 0; i < 400; ++i) insertRect();
  for (int i = 0; i < 100; ++i) insertLine();
  const std::vector<std::function<void()>> steps{insertRect, insertRect, insertLine, moveRect,
                                                 moveRect,   divide,     remove};
  for (int round = 0; round < 60; ++round) {
    for (int s = 0; s < 25; ++s) steps[random() % steps.size()]();
    for (int q = 0; q < 30; ++q) {
      double x, y;
      place(x, y);
      const int shape = q % 4; // a point, a line, a box, a large box
      const double w = shape == 0 ? 0 : shape == 3 ? unit(random) * 3000 : unit(random) * 100;
      const double h = shape <= 1 ? 0 : shape == 3 ? unit(random) * 3000 : unit(random) * 100;
      const double tolerance = q % 3 == 0 ? 0 : unit(random) * 5;
      ASSERT_NO_FATAL_FAILURE(
          expectQueriesAgree(x, y, x + w, y + h, tolerance,
                             "round " + std::to_string(round) + " query " + std::to_string(q)));
    }
    // The twins: a query over their box finds every one of them.
    ASSERT_NO_FATAL_FAILURE(expectQueriesAgree(twin.MinX, twin.MinY, twin.MinX, twin.MinY, 0,
                                               "twins of round " + std::to_string(round)));
  }
  EXPECT_GT(tree->GetLeavesCount(), 10);
}

// Each way an indexed element's extent can change, followed by the remove
// and add that re-index it: a query at the new place finds it, one at the
// old place does not.
TEST_F(QuadTreeRandom, ReindexedElementIsFoundAfterEveryKindOfMove) {
  struct Move {
    const char* name;
    std::function<void(TRectEntity*)> apply;
  };
  const std::vector<Move> moves{
      {"Move", [](TRectEntity* e) { e->Move(5000, -3000); }},
      {"SetDeltaX", [](TRectEntity* e) { e->SetDeltaX(5000); }},
      {"SetX", [](TRectEntity* e) { e->SetX(e->GetX() + 5000); }},
      {"SetByDoubleRect",
       [](TRectEntity* e) {
         e->SetByDoubleRect({-695000, -1103000, -694990, -1102990});
       }},
      {"SetRect",
       [](TRectEntity* e) {
         e->SetRect(new TRectangle({-695000, -1103000, -694990, -1102990}));
       }},
      {"SetMinX and SetMaxX",
       [](TRectEntity* e) {
         e->SetMaxX(-694990);
         e->SetMinX(-695000);
       }},
  };
  for (const Move& move : moves) {
    SCOPED_TRACE(move.name);
    for (int i = 0; i < 300; ++i) { // enough for the root to split
      auto* other = new TRectEntity;
      const double x = -700000 + (i % 20) * 400, y = -1100000 - (i / 20) * 400;
      other->SetByDoubleRect({x, y, x + 10, y + 10});
      rects->AddElement(other);
      tree->SetNextRectEntity(other);
    }
    auto* e = new TRectEntity;
    e->SetByDoubleRect({-700100, -1100100, -700090, -1100090});
    rects->AddElement(e);
    tree->SetNextRectEntity(e);
    ASSERT_FALSE(tree->GetIsLeaf());
    unindex(e);
    move.apply(e);
    tree->SetNextRectEntity(e);
    double x1, y1, x2, y2;
    e->GetExtent(x1, y1, x2, y2);
    EXPECT_EQ(walkSet(tree, x1, y1, x2, y2, 0).count(e), 1u);
    EXPECT_EQ(walkSet(tree, -700100, -1100100, -700090, -1100090, 0).count(e), 0u);
    ASSERT_NO_FATAL_FAILURE(expectQueriesAgree(x1, y1, x2, y2, 0, move.name));
    tree->Empty();
    rects->FreeAll();
  }
}

// A walk reads each element's extent as it is then, however the extent
// changed since the last walk over the same leaf, and even when the caller
// changes the next elements between two steps of the walk.
TEST_F(QuadTreeRandom, WalkSeesEveryKindOfChangeMadeSinceTheLastWalk) {
  struct Change {
    const char* name;
    std::function<void(TRectEntity* box, TGeometryElement* feature)> apply;
  };
  // Made before any walk: only installing them changes an extent.
  static TRectangle* spareRect = nullptr;
  static TGeometry* spareLine = nullptr;
  static T2DCoordinate* corner = nullptr;
  spareRect = new TRectangle({20, 20, 30, 30});
  spareLine = makePoly({{10, 10}, {12, 10}});
  corner = new T2DCoordinate(150, 150);
  const std::vector<Change> changes{
      {"Move into", [](TRectEntity* e, TGeometryElement*) { e->Move(-100, 0); }},
      {"rectangle moved", [](TRectEntity* e, TGeometryElement*) { e->GetRect()->Move(-100, 0); }},
      {"SetByDoubleRect",
       [](TRectEntity* e, TGeometryElement*) {
         e->SetByDoubleRect({10, 10, 12, 12});
       }},
      {"SetRect", [](TRectEntity* e, TGeometryElement*) { e->SetRect(spareRect); }},
      {"corner adopted", [](TRectEntity* e, TGeometryElement*) { e->GetRect()->SetMax(corner); }},
      {"adopted corner moved", [](TRectEntity*, TGeometryElement*) { corner->SetX(11); }},
      {"geometry replaced", [](TRectEntity*, TGeometryElement* f) { f->SetGeometry(spareLine); }},
      {"geometry's vertex moved",
       [](TRectEntity*, TGeometryElement* f) {
         auto* line = As<TPolyLineElement>(f->GetGeometry());
         As<TCoordinate>(line->At(0))->SetX(150);
         line->RecalculateRect();
       }},
      {"geometry freed",
       [](TRectEntity*, TGeometryElement* f) { f->FreeElement(f->GetGeometry()); }}};

  auto* tree = new TRectEntityQTree;
  tree->SetQWidth(256);
  world->GetObjectModel()->AddElement(tree);
  std::vector<TRectEntity*> entries;
  for (int i = 0; i < 20; ++i) {
    auto* e = new TRectEntity;
    e->SetByDoubleRect({100.0 + i, 100, 101.0 + i, 101});
    rects->AddElement(e);
    entries.push_back(e);
  }
  auto* feature = new TGeometryElement;
  feature->SetGeometry(makePoly({{120, 120}, {130, 125}}));
  feature->GetRect(); // the feature's own rectangle too, for when it loses its geometry
  lines->AddElement(feature);
  entries.push_back(feature);
  for (TRectEntity* e : entries) tree->Add(e);
  ASSERT_TRUE(tree->GetIsLeaf());

  auto scan = [&](double x1, double y1, double x2, double y2) {
    std::set<TElement*> expected;
    for (TRectEntity* e : entries)
      if (e->IsOverRegion(x1, y1, x2, y2)) expected.insert(e);
    return expected;
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    walkSet(tree, 0, 0, 256, 256, 0); // every extent read
    change.apply(entries[5], feature);
    for (auto [x1, y1, x2, y2] : {std::tuple{0.0, 0.0, 50.0, 50.0},
                                  {95.0, 95.0, 140.0, 140.0},
                                  {140.0, 140.0, 256.0, 256.0},
                                  {11.0, 0.0, 11.0, 256.0}})
      EXPECT_EQ(walkSet(tree, x1, y1, x2, y2, 0), scan(x1, y1, x2, y2)) << x1 << " " << y1;
  }

  // Between two steps of a walk: the next entries move in and out.
  for (int i = 0; i < 20; ++i) entries[i]->SetByDoubleRect({100.0 + i, 100, 101.0 + i, 101});
  TQTreeWalker walker;
  std::vector<TElement*> found;
  TElement* e = walker.GetFirstElementForRectangle(tree, 99, 99, 105.5, 102, 0);
  ASSERT_EQ(e, entries[0]);
  entries[3]->Move(0, 50);           // out of the search
  entries[12]->Move(-10, 0);         // into it
  rects->RemoveElement(entries[19]); // a list changes
  for (; e; e = walker.GetNextElement()) found.push_back(e);
  EXPECT_EQ(found, (std::vector<TElement*>{entries[0], entries[1], entries[2], entries[4],
                                           entries[5], entries[12]}));
  rects->AddElement(entries[19]);
}

} // namespace
} // namespace kuv
