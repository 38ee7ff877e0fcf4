// Kept handles: the object at hand while nothing is freed, nil once it is gone.
#include "script/kept_handle.h"

#include "model/tests/test_support.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

class KeptHandle : public test::ModelTest {};

TEST_F(KeptHandle, FreedElementReadsNil) {
  auto* kept = new TOwnerElement;
  TKeptHandle handle;
  handle.Set(kept);
  ASSERT_EQ(handle.Get(), kept);
  delete kept;
  EXPECT_EQ(handle.Get(), nullptr);
  // An element made after it (perhaps at the same address) is not it.
  auto* next = new TOwnerElement;
  next->Handle();
  EXPECT_EQ(handle.Get(), nullptr);
  delete next;
}

TEST_F(KeptHandle, ElementOutlivesOtherElementsFreed) {
  auto* kept = new TOwnerElement;
  auto* other = new TOwnerElement;
  other->Handle();
  TKeptHandle handle;
  handle.SetElement(kept->Handle(), kept);
  delete other;
  EXPECT_EQ(handle.Get(), kept);
  delete kept;
}

TEST_F(KeptHandle, FreedObjectThatIsNoElementReadsNil) {
  // Nothing counts the end of such objects: their handle is resolved each time.
  auto* object = new TPersistent;
  TKeptHandle handle;
  handle.Set(object);
  ASSERT_EQ(handle.Get(), object);
  delete object;
  EXPECT_EQ(handle.Get(), nullptr);
}

TEST_F(KeptHandle, HandleSetAloneIsResolved) {
  auto* kept = new TOwnerElement;
  TKeptHandle handle;
  handle.SetHandle(kept->Handle());
  EXPECT_EQ(handle.Get(), kept);
  handle.SetHandle(0);
  EXPECT_EQ(handle.Get(), nullptr);
  delete kept;
}

} // namespace
} // namespace kuv
