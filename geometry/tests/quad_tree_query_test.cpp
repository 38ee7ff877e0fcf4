// A query of a quad tree answers each element once, however many leaves hold it.
#include "geometry/quad_tree_query.h"

#include "geometry/tests/geometry_test_support.h"

#include <algorithm>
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

} // namespace
} // namespace kuv
