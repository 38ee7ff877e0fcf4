// Holders of an element and freeing it out of all of them.
#include "model/element_holders.h"

#include "model/elements.h"
#include "model/tests/test_support.h"
#include "model/worlds.h"

#include <algorithm>

namespace kuv {
namespace {

// Checks that the holders of an element are found and that freeing it leaves no entry in them. The
// fixture makes a new world the current one for each test, because an element without an owner
// list can be found only by searching there. Entities under its object model are within reach of
// that search; those declared locally are found only through what the element itself records.
class ElementHolders : public test::ModelTest {
protected:
  void SetUp() override {
    test::ModelTest::SetUp();
    world = new TWorld;
    SetWorld(world);
    model = world->GetObjectModel();
  }
  void TearDown() override {
    delete world;
    test::ModelTest::TearDown();
  }

  TEntity* addEntity(TEntity* parent, const char* name) {
    auto* entity = new TOwnerEntity;
    entity->SetName(name);
    parent->AddElement(entity);
    return entity;
  }

  TWorld* world = nullptr;
  TObjectModel* model = nullptr;
};

TEST_F(ElementHolders, ElementWithoutOwnerListIsFoundInTheWorldOncePerEntry) {
  TEntity* a = addEntity(model, "A");
  TEntity* b = addEntity(model, "B");
  // A shared entity is visited once, however many paths reach it.
  TEntity* shared = addEntity(a, "Shared");
  b->AddElement(shared);
  auto* plain = new TNameElement;
  a->AddElement(plain);
  shared->AddElement(plain);
  shared->AddElement(plain);

  std::vector<TEntity*> holders = FindHolders(plain);
  // The search order is not checked, so both lists are sorted by address. The entity holding the
  // element twice is expected twice.
  std::sort(holders.begin(), holders.end());
  std::vector<TEntity*> expected{a, shared, shared};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(holders, expected);

  FreeElementEverywhere(plain);
  EXPECT_EQ(a->IndexOf(plain), -1);
  EXPECT_EQ(shared->GetCount(), 0);
  EXPECT_EQ(a->GetCount(), 1); // only Shared is left
}

TEST_F(ElementHolders, PlainEntityHeldInTheWorldLeavesNoEntry) {
  TEntity* a = addEntity(model, "A");
  TEntity* plain = new TEntity;
  plain->AddElement(new TOwnerElement);
  a->AddElement(plain);
  FreeElementEverywhere(plain);
  EXPECT_EQ(a->GetCount(), 0);
}

TEST_F(ElementHolders, OwnerElementIsFoundThroughItsOwnerList) {
  TEntity outside; // not in the world, still found through the owner list
  TEntity* a = addEntity(model, "A");
  auto* owned = new TOwnerElement;
  outside.AddElement(owned);
  a->AddElement(owned);
  // Here the order counts: the holders come in the order in which they took the element in.
  EXPECT_EQ(FindHolders(owned), (std::vector<TEntity*>{&outside, a}));
  FreeElementEverywhere(owned);
  EXPECT_EQ(outside.GetCount(), 0);
  EXPECT_EQ(a->GetCount(), 0);
}

TEST_F(ElementHolders, EnvelopeIsRemovedFromItsOwnerOutsideTheWorld) {
  TEntity outside;
  // An envelope records a single owner, which leads to the entity although the world does not
  // contain it.
  auto* envelope = new TEnvelopeEntity;
  outside.AddElement(envelope);
  FreeElementEverywhere(envelope);
  EXPECT_EQ(outside.GetCount(), 0);
}

TEST_F(ElementHolders, NilAndUnheldElements) {
  FreeElementEverywhere(nullptr);
  EXPECT_TRUE(FindHolders(nullptr).empty());
  auto* loose = new TNameElement;
  EXPECT_TRUE(FindHolders(loose).empty());
  // With no holder to remove it from, the element is still handed over here for freeing; the test
  // does not delete it.
  FreeElementEverywhere(loose);
}

} // namespace
} // namespace kuv
