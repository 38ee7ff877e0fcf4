// A query of a quad tree answers each element once, however many leaves hold it.
#include "geometry/quad_tree_query.h"

#include "geometry/tests/geometry_test_support.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

namespace kuv {
namespace {

class QuadTreeQuery : public test::GeometryTest {};

TEST_F(QuadTreeQuery, AnElementInManyLeavesComesBackOnce) {
  auto* tree = new TRectEntityQTree;
  tree->SetQXMin(0);
  tree->SetQYMin(0);
  tree->SetQWidth(16);
  tree->SetMaxLeafCount(1);
  auto* wide = new TRectEntity;
  wide->SetByDoubleRect({1, 1, 15, 15});
  auto* small = new TRectEntity;
  small->SetByDoubleRect({1, 1, 2, 2});
  auto* far = new TRectEntity;
  far->SetByDoubleRect({14, 14, 15, 15});
  auto* layer = new TNameEntity; // holds the elements beside the leaves
  for (TRectEntity* e : {small, far, wide}) layer->AddElement(e);
  tree->Add(small);
  tree->Add(far);
  tree->Add(wide);
  ASSERT_FALSE(tree->GetIsLeaf());
  TQTreeWalker walker;
  int walked = 0;
  for (TElement* e = walker.GetFirstElementForRectangle(tree, 0, 0, 16, 16, 0); e;
       e = walker.GetNextElement())
    walked += e == wide;
  ASSERT_GT(walked, 1) << "the fixture stores the wide element in several leaves";

  TQTreeQuery query;
  std::vector<TElement*> found;
  for (TElement* e = query.First(tree, 0, 0, 16, 16, 0); e; e = query.Next()) found.push_back(e);
  EXPECT_EQ(found.size(), 3u);
  EXPECT_EQ(std::count(found.begin(), found.end(), wide), 1);
  // A new query starts afresh.
  found.clear();
  for (TElement* e = query.First(tree, 0, 0, 3, 3, 0); e; e = query.Next()) found.push_back(e);
  EXPECT_EQ(std::count(found.begin(), found.end(), wide), 1);
  EXPECT_EQ(std::count(found.begin(), found.end(), small), 1);
  EXPECT_EQ(std::count(found.begin(), found.end(), far), 0);
  delete tree;
  delete layer;
}

// Many elements over many small leaves, asked over windows of every size: the
// query answers what the walk answers, in the walk's order, each at its first
// leaf; a later smaller query forgets the elements of the larger one before.
TEST_F(QuadTreeQuery, AnswersTheWalkWithoutRepeatsAtEverySize) {
  auto* tree = new TRectEntityQTree;
  tree->SetMaxLeafCount(2);
  auto* layer = new TNameEntity;
  uint64_t seed = 99;
  auto next = [&seed] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(seed >> 11) / 9007199254740992.0;
  };
  for (int i = 0; i < 3000; ++i) {
    auto* e = new TRectEntity;
    const double x = next() * 1000, y = next() * 1000;
    e->SetByDoubleRect({x, y, x + next() * 40, y + next() * 40});
    layer->AddElement(e);
    tree->Extend(e);
  }
  TQTreeWalker walker;
  TQTreeQuery query;
  for (const double side : {1000.0, 5.0, 300.0, 60.0, 1000.0}) {
    for (int q = 0; q < 20; ++q) {
      const double x = next() * (1000 - side * 0.5), y = next() * (1000 - side * 0.5);
      std::vector<TElement*> expected;
      std::set<TElement*> seen;
      for (TElement* e = walker.GetFirstElementForRectangle(tree, x, y, x + side, y + side, 0.5); e;
           e = walker.GetNextElement())
        if (seen.insert(e).second) expected.push_back(e);
      std::vector<TElement*> found;
      for (TElement* e = query.First(tree, x, y, x + side, y + side, 0.5); e; e = query.Next())
        found.push_back(e);
      ASSERT_EQ(found, expected) << "window " << side << " at " << x << ", " << y;
    }
  }
  delete tree;
  delete layer;
}

} // namespace
} // namespace kuv
