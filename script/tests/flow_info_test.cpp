// Blocks of a running script: the children a FOR loop takes, with handles taken ahead.
#include "script/flow_info.h"

#include "model/tests/test_support.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

class FlowInfo : public test::ModelTest {
protected:
  void SetUp() override {
    ModelTest::SetUp();
    for (int i = 0; i < 150; ++i) entity.AddElement(new TOwnerElement);
  }
  // The child at index as ChildAt gives it, checked against its handle.
  TElement* child(int index) {
    uint64_t handle = 0;
    TElement* found = block.ChildAt(&entity, index, handle);
    EXPECT_EQ(static_cast<TObject*>(found), HandleToObject(handle)) << index;
    return found;
  }

  TOwnerEntity entity;
  TFlowInfo block;
};

TEST_F(FlowInfo, ChildrenComeWithTheirOwnHandles) {
  for (int i = 0; i < entity.Count(); ++i) EXPECT_EQ(child(i), entity.At(i)) << i;
  EXPECT_EQ(child(entity.Count()), nullptr);
  EXPECT_EQ(child(-1), nullptr);
}

// The body of a loop may free children and put new ones in their places
// (possibly at the same addresses): the handles taken ahead must not name
// them.
TEST_F(FlowInfo, ChildReplacedSinceTheHandlesWereTakenGetsItsOwn) {
  ASSERT_EQ(child(0), entity.At(0));
  for (int index : {1, 5, 63, 64}) {
    entity.FreeElementIndex(index);
    entity.InsertElement(index, new TOwnerElement);
    EXPECT_EQ(child(index), entity.At(index)) << index;
  }
  // Going back re-takes handles from there.
  EXPECT_EQ(child(2), entity.At(2));
}

// A FOR line keeps the children its loop took for its next run: the next
// loop's block finds them, over the same entity changed meanwhile or over
// another entity, each child with its own handle.
TEST_F(FlowInfo, ChildrenKeptForTheNextLoopHoldOnlyForTheSameChildren) {
  TLoopChildren kept;
  auto loop = [&](TEntity& over, const char* what) {
    TFlowInfo next;
    next.SetEntity(&over);
    next.ShareLoopChildren(&kept);
    for (int i = 0; i < over.Count(); ++i) {
      uint64_t handle = 0;
      TElement* found = next.ChildAt(&over, i, handle);
      EXPECT_EQ(found, over.At(i)) << what << " " << i;
      EXPECT_EQ(static_cast<TObject*>(found), HandleToObject(handle)) << what << " " << i;
    }
  };
  loop(entity, "first");
  loop(entity, "unchanged");
  for (int index : {0, 70, 149}) {
    entity.FreeElementIndex(index);
    entity.InsertElement(index, new TOwnerElement);
  }
  loop(entity, "replaced");
  entity.AddElement(new TOwnerElement);
  loop(entity, "grown");
  TOwnerEntity other;
  for (int i = 0; i < 70; ++i) other.AddElement(new TOwnerElement);
  loop(other, "other");
  loop(entity, "back");
}

} // namespace
} // namespace kuv
