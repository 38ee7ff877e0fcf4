// Ownership, lookup, freeing and counting of elements and entities.
#include "model/elements.h"

#include "model/class_registry.h"
#include "model/messages.h"
#include "model/tests/test_support.h"
#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/handles.h"

#include <algorithm>
#include <initializer_list>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace kuv {
namespace {

// An owner element that counts the live instances of its class.
class TProbe : public TOwnerElement {
  KUV_CLASS(TProbe)
public:
  TProbe() { ++alive; }
  ~TProbe() override { --alive; }
  static inline int alive = 0;
};
KUV_IMPLEMENT_CLASS(TProbe, TOwnerElement, "tests") {}

// An entity that consents to freeing children it shares.
class TConsentingEntity : public TOwnerEntity {
  KUV_CLASS(TConsentingEntity)
public:
  bool CanFreeElement(TElement*) override { return true; }
};
KUV_IMPLEMENT_CLASS(TConsentingEntity, TOwnerEntity, "tests") {}

using Elements = test::ModelTest;

bool isLive(uint64_t handle) { return ResolveHandle(handle) != nullptr; }

TEST_F(Elements, FreeThroughFirstOwnerDetachesFreeThroughSecondDestroys) {
  TEntity a, b;
  auto* probe = new TProbe;
  a.AddElement(probe);
  b.AddElement(probe);
  EXPECT_EQ(probe->GetOwnersCount(), 2);
  EXPECT_FALSE(probe->IsPossibleToFree());

  a.FreeElement(probe);
  EXPECT_EQ(TProbe::alive, 1);
  EXPECT_EQ(probe->GetOwnersCount(), 1);
  EXPECT_EQ(a.GetCount(), 0);
  EXPECT_EQ(b.GetCount(), 1);

  b.FreeElement(probe);
  EXPECT_EQ(TProbe::alive, 0);
  EXPECT_EQ(b.GetCount(), 0);
}

// An owner entity that counts the live instances of its class.
class TProbeEntity : public TOwnerEntity {
  KUV_CLASS(TProbeEntity)
public:
  TProbeEntity() { ++alive; }
  ~TProbeEntity() override { --alive; }
  static inline int alive = 0;
};
KUV_IMPLEMENT_CLASS(TProbeEntity, TOwnerEntity, "tests") {}

// A shared owner entity is freed only when every owner consents, whichever
// owner frees it and whether through FreeElement or FreeAll; an empty owner
// entry met on the way is reported each time, as the owners are asked in
// order (a destroyed one reports it once more as it leaves its owners).
TEST_F(Elements, SharedEntityIsFreedOnlyWhenEveryOwnerConsents) {
  struct Case {
    const char* owners; // R refuses, C consents, N an empty entry
    int freeing;        // the position of the owner that frees it
    bool destroyed;
    size_t reported;
  };
  const Case cases[] = {
      {"RR", 0, false, 0}, {"RR", 1, false, 0},  {"CR", 0, false, 0},  {"CR", 1, false, 0},
      {"RC", 1, false, 0}, {"CC", 0, true, 0},   {"CC", 1, true, 0},   {"NR", 1, false, 1},
      {"NC", 1, true, 2},  {"CNR", 2, false, 1}, {"RNR", 0, false, 0}, {"RNR", 2, false, 0},
      {"CNC", 2, true, 2},
  };
  for (const Case& c : cases)
    for (bool all : {false, true}) {
      SCOPED_TRACE(std::string(c.owners) + " freed by " + std::to_string(c.freeing) +
                   (all ? " through FreeAll" : " through FreeElement"));
      auto* child = new TProbeEntity;
      std::vector<TEntity*> owners;
      for (const char* k = c.owners; *k; ++k) {
        if (*k == 'N') {
          child->PutOwner(child->GetOwnersCount(), nullptr);
          owners.push_back(nullptr);
          continue;
        }
        owners.push_back(*k == 'C' ? new TConsentingEntity : new TOwnerEntity);
        owners.back()->AddElement(child);
      }
      const size_t shown = ui.Shown.size();
      TEntity* freeing = owners[static_cast<size_t>(c.freeing)];
      if (all)
        freeing->FreeAll();
      else
        freeing->FreeElement(child);
      EXPECT_EQ(TProbeEntity::alive, c.destroyed ? 0 : 1);
      EXPECT_EQ(ui.Shown.size() - shown, c.reported);
      EXPECT_EQ(freeing->GetCount(), 0);
      if (!c.destroyed) {
        EXPECT_FALSE(child->IsMyOwner(freeing));
        delete child;
      }
      for (TEntity* owner : owners) delete owner;
      EXPECT_EQ(TProbeEntity::alive, 0);
    }
}

// An owner entity whose own rule may refuse to be freed (as a command line
// in use does), whatever its owners say.
class TRefusingEntity : public TOwnerEntity {
  KUV_CLASS(TRefusingEntity)
public:
  bool IsPossibleToFree() override { return false; }
};
KUV_IMPLEMENT_CLASS(TRefusingEntity, TOwnerEntity, "tests") {}

// The children of an entity that goes: freed when it was their last owner
// and their own rule allows it, otherwise left to the others, no longer
// listing it; alike when the entity is freed through another one (the
// children then wait in the tear-down's queue) and when it frees them itself.
TEST_F(Elements, ChildrenOfAFreedEntityGoOrStayByTheirOwnersAndTheirOwnRule) {
  for (bool inTearDown : {true, false}) {
    SCOPED_TRACE(inTearDown ? "freed through its owner" : "FreeAll");
    TEntity keeper; // the second owner of the shared child
    auto* holder = new TOwnerEntity;
    auto* sole = new TProbeEntity;
    auto* shared = new TProbeEntity;
    auto* refusing = new TRefusingEntity;
    auto* plain = new TProbe;
    for (TElement* child : std::initializer_list<TElement*>{sole, shared, refusing, plain})
      holder->AddElement(child);
    keeper.AddElement(shared);
    const uint64_t soleHandle = sole->Handle(), sharedHandle = shared->Handle();
    if (inTearDown) {
      TEntity top;
      top.AddElement(holder);
      top.FreeElement(holder);
    } else {
      holder->FreeAll();
      EXPECT_EQ(holder->GetCount(), 0);
      delete holder;
    }
    EXPECT_FALSE(isLive(soleHandle));
    EXPECT_TRUE(isLive(sharedHandle));
    EXPECT_EQ(TProbeEntity::alive, 1);
    EXPECT_EQ(TProbe::alive, 0);
    ASSERT_EQ(shared->GetOwnersCount(), 1);
    EXPECT_EQ(shared->GetOwnerEntity(0), &keeper);
    EXPECT_EQ(keeper.GetCount(), 1);
    EXPECT_TRUE(refusing->NoOwners()); // left alive, detached
    delete refusing;
    keeper.FreeAll();
    EXPECT_EQ(TProbeEntity::alive, 0);
  }
}

TEST_F(Elements, DestroyedOwnerElementLeavesNoEntryInItsOwners) {
  TEntity a, b;
  auto* probe = new TProbe;
  a.AddElement(probe);
  b.AddElement(probe);
  b.AddElement(probe);
  delete probe;
  EXPECT_EQ(a.GetCount(), 0);
  EXPECT_EQ(b.GetCount(), 0);
}

TEST_F(Elements, DestroyedOwnerEntityLeavesNoEntryInItsOwners) {
  TEntity a, b;
  auto* child = new TOwnerEntity;
  child->AddElement(new TProbe);
  a.AddElement(child);
  b.AddElement(child);
  delete child;
  EXPECT_EQ(a.GetCount(), 0);
  EXPECT_EQ(b.GetCount(), 0);
  EXPECT_EQ(TProbe::alive, 0);
}

TEST_F(Elements, ChildAddedTwiceToOneEntityNeedsTwoFrees) {
  TEntity a;
  auto* probe = new TProbe;
  a.AddElement(probe);
  a.AddElement(probe);
  EXPECT_EQ(a.GetCount(), 2);
  EXPECT_EQ(probe->GetOwnersCount(), 2);
  a.FreeElement(probe);
  EXPECT_EQ(TProbe::alive, 1);
  a.FreeElement(probe);
  EXPECT_EQ(TProbe::alive, 0);
  EXPECT_EQ(a.GetCount(), 0);
}

TEST_F(Elements, FreeAllOfDuplicatedConsentedChildFreesItOnce) {
  // The owner consents, so the first visit frees the child while a second
  // entry of it is still listed: the walk must not meet it again.
  {
    TConsentingEntity entity;
    auto* probe = new TProbe;
    entity.AddElement(new TProbe);
    entity.AddElement(probe);
    entity.AddElement(new TProbe);
    entity.AddElement(probe);
    EXPECT_EQ(TProbe::alive, 3);
  }
  EXPECT_EQ(TProbe::alive, 0);
}

TEST_F(Elements, FreeingSharedEntityKeepsItForTheOtherOwner) {
  TEntity a;
  {
    TEntity b;
    auto* shared = new TOwnerEntity;
    shared->AddElement(new TProbe);
    a.AddElement(shared);
    b.AddElement(shared);
  }
  ASSERT_EQ(a.GetCount(), 1);
  EXPECT_EQ(a.Get(0)->GetOwnersCount(), 1);
  EXPECT_EQ(TProbe::alive, 1);
}

// A plain element (no owner list) that counts its live instances.
class TPlainProbe : public TNameElement {
  KUV_CLASS(TPlainProbe)
public:
  TPlainProbe() { ++alive; }
  ~TPlainProbe() override { --alive; }
  static inline int alive = 0;
};
KUV_IMPLEMENT_CLASS(TPlainProbe, TNameElement, "tests") {}

TEST_F(Elements, PlainElementHeldByTwoEntitiesIsFreedByTheLastOnly) {
  // Each way an entity lets go of its children: the element stays while the
  // other entity holds it, and the other's freeing frees it once.
  enum How { Destroyed, FreeAll, FreeElement, Removed };
  for (How how : {Destroyed, FreeAll, FreeElement, Removed}) {
    SCOPED_TRACE(how);
    auto* keeper = new TEntity;
    auto* plain = new TPlainProbe;
    {
      TEntity first;
      first.AddElement(plain);
      keeper->AddElement(plain);
      if (how == FreeAll) first.FreeAll();
      if (how == FreeElement) first.FreeElement(plain);
      if (how == Removed) first.RemoveElement(plain);
    }
    EXPECT_EQ(TPlainProbe::alive, 1);
    ASSERT_EQ(keeper->GetCount(), 1);
    EXPECT_EQ(keeper->Get(0), plain);
    delete keeper;
    EXPECT_EQ(TPlainProbe::alive, 0);
  }
  // Held twice by one entity: the second free frees it.
  TEntity a;
  auto* plain = new TPlainProbe;
  a.AddElement(plain);
  a.AddElement(plain);
  a.FreeElement(plain);
  EXPECT_EQ(TPlainProbe::alive, 1);
  a.FreeElement(plain);
  EXPECT_EQ(TPlainProbe::alive, 0);
}

TEST_F(Elements, RemoveElementDetachesWithoutFreeing) {
  TEntity a;
  auto* probe = new TProbe;
  a.AddElement(probe);
  a.SetPropertyStringByName("ElementToRemove", ObjectToText(probe));
  EXPECT_EQ(a.GetCount(), 0);
  EXPECT_EQ(probe->GetOwnersCount(), 0);
  EXPECT_EQ(TProbe::alive, 1);
  delete probe;
}

TEST_F(Elements, ChildNamesMatchLocaleUpperCasedOwnerNamesMatchExactly) {
  TEntity root;
  auto* layer = new TOwnerEntity;
  layer->SetName("Vrstva");
  root.AddElement(layer);
  auto* part = new TNameElement;
  part->SetName("Část");
  root.AddElement(part);
  EXPECT_EQ(root.FindElementName("vrstva"), layer);
  EXPECT_EQ(root.FindElementName("ČÁST"), part);
  EXPECT_EQ(root.FindElementName("cast"), nullptr);

  auto* probe = new TProbe;
  layer->AddElement(probe);
  EXPECT_EQ(probe->FindOwnerName("Vrstva"), layer);
  EXPECT_EQ(probe->FindOwnerName("vrstva"), nullptr);
}

TEST_F(Elements, FindElementByPropertyComparesUpperCasedTexts) {
  TEntity root;
  auto* s = new TStringEntity;
  s->SetValue("Smrk");
  root.AddElement(s);
  EXPECT_EQ(root.FindElementByProperty("Value", "SMRK"), s);
  EXPECT_EQ(root.FindElementByProperty("Value", "Buk"), nullptr);
}

TEST_F(Elements, AliasIsPreferredOverChildOfTheSameName) {
  TNameEntity root;
  auto* named = new TNameElement;
  named->SetName("Data");
  root.AddElement(named);
  auto* aliased = new TNameElement;
  aliased->SetName("Other");
  root.SetElement("Data", aliased);
  EXPECT_EQ(root.GetElement("data"), aliased);
  EXPECT_EQ(root.GetElement("Other"), aliased);
  EXPECT_EQ(root.FindElementName("Data"), named);
}

TEST_F(Elements, SettingAnAliasAgainFreesThePreviousElement) {
  TNameEntity root;
  auto* first = new TProbe;
  root.SetElement("x", first);
  root.SetElement("x", new TProbe);
  EXPECT_EQ(TProbe::alive, 1);
  EXPECT_NE(root.GetElement("x"), nullptr);
}

TEST_F(Elements, AliasOfAFreedElementReadsNil) {
  TNameEntity root;
  auto* probe = new TProbe;
  root.SetElement("x", probe);
  delete probe;
  EXPECT_EQ(root.GetElement("x"), nullptr);
}

TEST_F(Elements, InsertWithoutListAcceptsOnlyIndexZero) {
  TEntity entity;
  auto* probe = new TProbe;
  entity.InsertElement(3, probe);
  EXPECT_EQ(entity.IndexOf(probe), -1);
  EXPECT_EQ(probe->GetOwnersCount(), 0);
  EXPECT_FALSE(entity.Elements().Exists());
  entity.InsertElement(0, probe);
  EXPECT_EQ(entity.IndexOf(probe), 0);
  EXPECT_EQ(probe->GetOwnersCount(), 1);
}

TEST_F(Elements, ListIndexErrorsOnceAListExists) {
  TEntity entity;
  EXPECT_EQ(entity.Get(0), nullptr); // creates the empty list
  EXPECT_THROW(entity.Get(0), EListError);
  auto* probe = new TProbe;
  EXPECT_THROW(entity.InsertElement(3, probe), EListError);
  EXPECT_EQ(probe->GetOwnersCount(), 0);
  entity.Put(0, probe); // an empty list appends at 0
  EXPECT_EQ(entity.At(0), probe);
  EXPECT_EQ(probe->GetOwnersCount(), 0); // Put keeps no books
  entity.Clear();
  delete probe;
}

// Releasing and clearing a list in each of its states: a list that never
// existed loses no entry (a load that counts removals stays quiet), any
// other one counts as a removal; clearing keeps the list, releasing ends it,
// and the entries' memory goes back either way (the leak check sees it).
TEST_F(Elements, ListsReleasedOrClearedInEveryState) {
  TEntity a, b;
  enum State { kNone, kEmpty, kOneEntry, kManyEntries };
  struct Case {
    State state;
    bool release;
    bool noted;
    bool existsAfter;
  } const cases[] = {
      {kNone, true, false, false},    {kEmpty, true, true, false},
      {kOneEntry, true, true, false}, {kManyEntries, true, true, false},
      {kNone, false, true, false},    {kEmpty, false, true, true},
      {kOneEntry, false, true, true}, {kManyEntries, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << (c.release ? " release" : " clear"));
    TSuperList list;
    TOwnerList owners;
    if (c.state != kNone) {
      list.Create();
      if (c.state == kEmpty) { // an owner list emptied of its one owner
        owners.Add(&a);
        owners.Remove(&a);
      }
    }
    for (int n = c.state == kOneEntry ? 1 : c.state == kManyEntries ? 9 : 0; n > 0; --n) {
      list.Add(&a);
      owners.Add(n % 2 ? &a : &b);
    }
    const uint64_t before = ListRemovals();
    if (c.release) {
      list.Release();
      owners.Release();
    } else {
      list.Clear();
      owners.Clear();
    }
    EXPECT_EQ(ListRemovals() != before, c.noted);
    EXPECT_EQ(list.Exists(), c.existsAfter);
    EXPECT_EQ(owners.Exists(), c.existsAfter);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(owners.Count(), 0);
    list.Add(&b); // usable again either way
    owners.Add(&b);
    EXPECT_EQ(list[0], &b);
    EXPECT_EQ(owners[0], &b);
  }
}

// Child and owner lists keep their entries in order however long they grow
// (each length past a size the list had) and however they shrink and grow again.
TEST_F(Elements, ListsKeepTheirEntriesThroughEveryGrowthAndShrink) {
  TEntity entity;
  std::vector<TOwnerEntity*> owners;
  auto* shared = new TProbe;
  std::vector<TElement*> expected;
  auto check = [&](const char* step) {
    ASSERT_EQ(entity.Count(), static_cast<int>(expected.size())) << step;
    for (int i = 0; i < entity.Count(); ++i) ASSERT_EQ(entity.At(i), expected[size_t(i)]) << step;
  };
  for (int n = 0; n < 300; ++n) {
    auto* probe = new TProbe;
    if (n % 3 == 0) {
      entity.InsertElement(0, probe);
      expected.insert(expected.begin(), probe);
    } else {
      entity.AddElement(probe);
      expected.push_back(probe);
    }
    ASSERT_NO_FATAL_FAILURE(check("growing"));
    owners.push_back(new TOwnerEntity);
    owners.back()->AddElement(shared);
    ASSERT_EQ(shared->GetOwnersCount(), n + 1);
    ASSERT_EQ(shared->GetOwnerEntity(n), owners.back());
  }
  while (entity.Count() > 40) {
    entity.FreeElementIndex(entity.Count() / 2);
    expected.erase(expected.begin() + static_cast<long>(expected.size() / 2));
  }
  ASSERT_NO_FATAL_FAILURE(check("shrunk"));
  for (int n = 0; n < 100; ++n) {
    auto* probe = new TProbe;
    entity.AddElement(probe);
    expected.push_back(probe);
  }
  ASSERT_NO_FATAL_FAILURE(check("grown again"));
  entity.FreeAll();
  EXPECT_EQ(TProbe::alive, 1);
  entity.AddElement(new TProbe);
  EXPECT_EQ(entity.Count(), 1);
  for (size_t i = owners.size(); i-- > 0;) {
    owners[i]->RemoveElement(shared);
    ASSERT_EQ(shared->GetOwnersCount(), static_cast<int>(i));
    delete owners[i];
  }
  delete shared;
}

TEST_F(Elements, RemoveAndFreeByIndexOutsideTheListDoNothing) {
  TEntity entity;
  entity.AddElement(new TProbe);
  entity.RemoveElementIndex(5);
  entity.FreeElementIndex(-1);
  entity.FreeElementIndex(1);
  EXPECT_EQ(entity.GetCount(), 1);
  entity.FreeElementIndex(0);
  EXPECT_EQ(TProbe::alive, 0);
}

TEST_F(Elements, AddAllFromAndAddAllFromRev) {
  TEntity source, target;
  TNameElement* names[3];
  for (int i = 0; i < 3; ++i) {
    auto* probe = new TProbe;
    probe->SetName(std::string(1, char('a' + i)));
    source.AddElement(probe);
    names[i] = probe;
  }
  target.SetPropertyStringByName("AddAllFrom", ObjectToText(names[0])); // not an entity
  EXPECT_EQ(target.GetCount(), 0);
  target.SetPropertyStringByName("AddAllFromRev", ObjectToText(&source));
  ASSERT_EQ(target.GetCount(), 3);
  EXPECT_EQ(target.At(0), names[2]);
  EXPECT_EQ(target.At(2), names[0]);
  source.SetPropertyStringByName("AddAllFrom", ObjectToText(&source)); // itself: once over
  EXPECT_EQ(source.GetCount(), 6);
  target.Clear();
  source.HardFreeAll();
  EXPECT_EQ(TProbe::alive, 0);
}

TEST_F(Elements, CreateElementWithUnknownClassAddsNothing) {
  TEntity entity;
  EXPECT_EQ(entity.CreateElement("TNothingAtAll", "x"), nullptr);
  EXPECT_EQ(entity.CreateElement("NameEntity", "x"), nullptr); // no retry with "T"
  EXPECT_EQ(entity.GetCount(), 0);
  EXPECT_TRUE(ui.Shown.empty());
  TElement* e = entity.CreateElement("tnameentity", "Layers");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->ClassName(), "TNameEntity");
  EXPECT_EQ(e->GetName(), "Layers");
  EXPECT_EQ(entity.IndexOf(e), 0);
}

TEST_F(Elements, WholeCountCountsSharedEntityPerHolderAndItsChildrenOnce) {
  TEntity root;
  auto* a = new TOwnerEntity;
  auto* b = new TOwnerEntity;
  auto* c = new TOwnerEntity;
  for (int i = 0; i < 3; ++i) c->AddElement(new TProbe);
  a->AddElement(c);
  b->AddElement(c);
  root.AddElement(a);
  root.AddElement(b);
  EXPECT_EQ(root.GetPropertyLongIntByName("WholeCount"), 7);
}

TEST_F(Elements, WholeSizeVisitsSharedChildrenOnce) {
  TEntity root;
  auto* shared = new TProbe;
  auto* a = new TOwnerEntity;
  a->AddElement(shared);
  root.AddElement(a);
  root.AddElement(shared);
  int32_t expected = root.GetSize() + a->GetSize() + shared->GetSize();
  EXPECT_EQ(root.GetWholeSize(), expected);
}

TEST_F(Elements, FreeAllProcessesMessagesOnlyAboveTwoHundredChildren) {
  for (int children : {200, 201}) {
    TEntity entity;
    for (int i = 0; i < children; ++i) entity.AddElement(new TNameElement);
    uint64_t before = ProcessMessagesCount();
    entity.FreeAll();
    EXPECT_EQ(ProcessMessagesCount() - before, children > 200 ? 1u : 0u) << children;
    EXPECT_EQ(entity.GetCount(), 0);
  }
}

TEST_F(Elements, FastFreeAllFreesTheWholeTree) {
  TEntity root;
  auto* a = new TOwnerEntity;
  a->AddElement(new TProbe);
  auto* inner = new TOwnerEntity;
  inner->AddElement(new TProbe);
  a->AddElement(inner);
  root.AddElement(a);
  root.AddElement(new TProbe);
  root.FastFreeAll();
  EXPECT_EQ(TProbe::alive, 0);
  EXPECT_EQ(root.GetCount(), 0);
}

TEST_F(Elements, SizesOfNamedElementsAndEntities) {
  TNameElement e;
  auto base = static_cast<int32_t>(sizeof(TNameElement));
  EXPECT_EQ(e.GetSize(), base + 1);
  e.SetName("abc");
  EXPECT_EQ(e.GetSize(), base + 4);
  TNameEntity n;
  auto entityBase = static_cast<int32_t>(sizeof(TNameEntity));
  EXPECT_EQ(n.GetSize(), entityBase);
  n.SetName("abc");
  EXPECT_EQ(n.GetSize(), entityBase + 4);
}

TEST_F(Elements, UnnamedElementReadsItsClassName) {
  TNameElement e;
  EXPECT_EQ(e.GetName(), "TNameElement");
  EXPECT_FALSE(e.StoreName());
  TElement plain;
  plain.SetName("ignored");
  EXPECT_EQ(plain.GetName(), "TElement");
}

TEST_F(Elements, OwnerEntitySeesThroughEnvelopesOwnerElementDoesNot) {
  TNameEntity top;
  top.SetName("Top");
  auto* envelope = new TEnvelopeEntity;
  top.AddElement(envelope);
  EXPECT_EQ(envelope->GetOwnersCount(), 0);
  EXPECT_EQ(envelope->FindOwnerClass(&TNameEntity::StaticClass()), &top);
  EXPECT_EQ(envelope->FindOwnerClass(&TEnvelopeEntity::StaticClass()), envelope);

  auto* entity = new TOwnerEntity;
  auto* element = new TProbe;
  envelope->AddElement(entity);
  envelope->AddElement(element);
  EXPECT_EQ(entity->FindOwnerClass(&TNameEntity::StaticClass()), &top);
  EXPECT_EQ(entity->FindOwnerName("Top"), &top);
  EXPECT_EQ(element->FindOwnerClass(&TNameEntity::StaticClass()), nullptr);
  EXPECT_EQ(element->FindOwnerClass(&TEnvelopeEntity::StaticClass()), envelope);
}

TEST_F(Elements, SearchesThroughOwners) {
  TNameEntity top;
  auto* middle = new TOwnerEntity;
  auto* leaf = new TProbe;
  top.AddElement(middle);
  middle->AddElement(leaf);
  EXPECT_EQ(leaf->FindClassInOwners(&TProbe::StaticClass()), leaf);
  EXPECT_EQ(leaf->FindClassInOwners(&TOwnerEntity::StaticClass()), middle);
  EXPECT_EQ(leaf->FindClassInOwners(&TStringEntity::StaticClass()), nullptr);
  EXPECT_EQ(leaf->FindClassWithOwnerInOwners(&TOwnerEntity::StaticClass(), &top), middle);
  EXPECT_EQ(leaf->FindFirstClassWithOwnerInOwners(&TProbe::StaticClass(), &top), nullptr);
  EXPECT_EQ(leaf->FindFirstClassWithOwnerInOwners(&TProbe::StaticClass(), middle), leaf);
}

// The owners are asked depth first, in order: the leaf is in x (held by
// top) and in y, and top is found before y. A loop of owners ends the search.
TEST_F(Elements, OwnerSearchesGoDepthFirstAndEndInALoopOfOwners) {
  TEntity holder;
  auto* top = new TConsentingEntity;
  auto* x = new TOwnerEntity;
  auto* y = new TConsentingEntity;
  auto* leaf = new TProbe;
  holder.AddElement(top);
  holder.AddElement(y);
  top->AddElement(x);
  x->AddElement(leaf);
  y->AddElement(leaf);
  EXPECT_EQ(leaf->FindClassInOwners(&TConsentingEntity::StaticClass()), top);
  EXPECT_EQ(leaf->FindClassWithOwnerInOwners(&TConsentingEntity::StaticClass(), &holder), top);

  auto* a = new TOwnerEntity;
  auto* b = new TOwnerEntity;
  auto* inner = new TProbe;
  holder.AddElement(a);
  a->AddElement(b);
  b->AddElement(a);
  b->AddElement(inner);
  EXPECT_EQ(inner->FindClassInOwners(&TStringEntity::StaticClass()), nullptr);
  EXPECT_EQ(inner->FindClassWithOwnerInOwners(&TStringEntity::StaticClass(), &holder), nullptr);
  EXPECT_EQ(inner->FindFirstClassWithOwnerInOwners(&TStringEntity::StaticClass(), &holder),
            nullptr);
  EXPECT_EQ(inner->FindClassWithOwnerInOwners(&TOwnerEntity::StaticClass(), &holder), a);
  b->RemoveElement(a);
}

// Draws below n from a fixed seed, the same in every run of the tests.
struct TDraws {
  uint32_t state;
  uint32_t operator()(uint32_t n) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % n;
  }
};

// The owner list of both kinds of owned element answers as a plain list of
// the owners would through every change: one owner, several, the same one
// twice, nil entries, owners inserted by position (a bad position raises
// and changes nothing), owners removed that are listed or not, and the list
// emptied and taken again.
TEST_F(Elements, OwnerListsAnswerAsAPlainListThroughEveryChange) {
  TEntity a, b, c;
  TEntity* const candidates[] = {&a, &b, &c, nullptr};
  TDraws next{12345u};
  // Short runs on new elements, so that a list starts out from one owner
  // again and again; every other run takes no nil owner.
  for (int run = 0; run < 400; ++run) {
    SCOPED_TRACE(run);
    auto* element = new TOwnerElement;
    auto* entity = new TOwnerEntity;
    std::vector<TEntity*> expected;
    for (int step = 0; step < 12; ++step) {
      SCOPED_TRACE(step);
      TEntity* owner = candidates[next(run % 2 ? 3 : 4)];
      switch (next(5)) {
      case 0:
      case 1:
        element->AddOwner(owner);
        entity->AddOwner(owner);
        expected.push_back(owner);
        break;
      case 2: {
        const int index = static_cast<int>(next(static_cast<uint32_t>(expected.size()) + 2));
        if (index > static_cast<int>(expected.size())) {
          EXPECT_THROW(element->PutOwner(index, owner), EListError);
          EXPECT_THROW(entity->PutOwner(index, owner), EListError);
          break;
        }
        element->PutOwner(index, owner);
        entity->PutOwner(index, owner);
        if (index == 0) // the first position appends
          expected.push_back(owner);
        else
          expected.insert(expected.begin() + index, owner);
        break;
      }
      case 3: {
        element->RemoveOwner(owner);
        // In half the runs the entity keeps its list's block (as a quad tree lets go).
        if (run % 4 < 2)
          entity->RemoveOwner(owner);
        else
          entity->RemoveOwnerKeepingRoom(owner);
        auto at = std::find(expected.begin(), expected.end(), owner);
        if (at != expected.end()) expected.erase(at);
        break;
      }
      default:
        for (TEntity* each : std::vector<TEntity*>(expected)) {
          element->RemoveOwner(each);
          entity->RemoveOwner(each);
        }
        expected.clear();
      }
      for (TElement* probed : {static_cast<TElement*>(element), static_cast<TElement*>(entity)}) {
        ASSERT_EQ(probed->GetOwnersCount(), static_cast<int>(expected.size()));
        ASSERT_EQ(probed->NoOwners(), expected.empty());
        for (size_t i = 0; i < expected.size(); ++i)
          ASSERT_EQ(probed->GetOwnerEntity(static_cast<int>(i)), expected[i]);
        for (TEntity* candidate : candidates)
          ASSERT_EQ(probed->IsMyOwner(candidate),
                    std::find(expected.begin(), expected.end(), candidate) != expected.end());
        auto firstEntity = std::find_if(expected.begin(), expected.end(),
                                        [](TEntity* listed) { return listed != nullptr; });
        ASSERT_EQ(probed->FindOwnerClass(&TEntity::StaticClass()),
                  firstEntity == expected.end() ? nullptr : *firstEntity);
      }
    }
    delete element;
    delete entity;
  }
}

// Dropping every owner of a set in one pass leaves the others as taking the
// set's entries out one by one leaves them: in order, the block kept, from
// one owner kept in place or several, the same one listed twice, nil owners.
TEST_F(Elements, DroppingOwnersInOnePassLeavesTheOthersAsOneByOne) {
  TEntity a, b, c, d;
  TEntity* const candidates[] = {&a, &b, &c, &d, nullptr};
  TDraws next{777u};
  for (int run = 0; run < 600; ++run) {
    SCOPED_TRACE(run);
    TOwnerEntity oneByOne, onePass;
    std::vector<TEntity*> listed;
    for (int n = 1 + static_cast<int>(next(9)); n > 0; --n) listed.push_back(candidates[next(5)]);
    for (TEntity* owner : listed) {
      oneByOne.AddOwner(owner);
      onePass.AddOwner(owner);
    }
    const uint32_t dropSet = next(32); // bit i: candidates[i]
    auto dropped = [&](const TElement* owner) {
      for (int i = 0; i < 5; ++i)
        if (candidates[i] == owner) return (dropSet >> i & 1) != 0;
      return false;
    };
    int expectedGone = 0;
    for (TEntity* owner : listed)
      if (dropped(owner)) {
        oneByOne.RemoveOwnerKeepingRoom(owner);
        ++expectedGone;
      }
    const uint64_t before = ListRemovals();
    EXPECT_EQ(onePass.RemoveOwnersKeepingRoom(dropped), expectedGone);
    EXPECT_NE(ListRemovals(), before);
    ASSERT_EQ(onePass.GetOwnersCount(), oneByOne.GetOwnersCount());
    for (int i = 0; i < onePass.GetOwnersCount(); ++i)
      EXPECT_EQ(onePass.GetOwnerEntity(i), oneByOne.GetOwnerEntity(i));
    onePass.AddOwner(&a); // usable again either way
    EXPECT_EQ(onePass.GetOwnerEntity(onePass.GetOwnersCount() - 1), &a);
    while (onePass.GetOwnersCount() > 0) onePass.RemoveOwner(onePass.GetOwnerEntity(0));
    while (oneByOne.GetOwnersCount() > 0) oneByOne.RemoveOwner(oneByOne.GetOwnerEntity(0));
  }
}

// Lists of every length up to past the few owners that are moved up one by
// one: taking out an owner anywhere (the first of two entries of the same
// one) keeps the rest in order.
TEST_F(Elements, RemovingAnOwnerKeepsTheOthersInOrderAtAnyLength) {
  std::vector<TEntity> owners(24);
  for (int length = 1; length <= 24; ++length)
    for (int taken = 0; taken < length; ++taken) {
      SCOPED_TRACE(std::to_string(length) + " owners, taken out at " + std::to_string(taken));
      TOwnerEntity element;
      std::vector<TEntity*> expected;
      for (int i = 0; i < length; ++i) expected.push_back(&owners[static_cast<size_t>(i)]);
      // The owner taken out is listed a second time at the end.
      expected.push_back(expected[static_cast<size_t>(taken)]);
      for (TEntity* owner : expected) element.AddOwner(owner);
      element.RemoveOwner(expected[static_cast<size_t>(taken)]);
      expected.erase(expected.begin() + taken);
      TEntity stranger;
      element.RemoveOwner(&stranger); // not listed: nothing changes
      ASSERT_EQ(element.GetOwnersCount(), static_cast<int>(expected.size()));
      for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(element.GetOwnerEntity(static_cast<int>(i)), expected[i]);
      while (!expected.empty()) {
        element.RemoveOwner(expected.back());
        expected.pop_back();
      }
      EXPECT_TRUE(element.NoOwners());
    }
}

TEST_F(Elements, OwnerEntityReportsANilOwnerEntry) {
  TOwnerEntity entity;
  entity.SetName("E");
  entity.PutOwner(0, nullptr);
  EXPECT_EQ(entity.GetOwnerEntity(0), nullptr);
  EXPECT_EQ(entity.GetOwnerEntity(1), nullptr);
  ASSERT_EQ(ui.Texts().size(), 1u);
  EXPECT_EQ(ui.Texts()[0], "TOwnerEntity(E).GetOwner: Objekt vlastníka je prázdný");
  entity.RemoveOwner(nullptr);
}

TEST_F(Elements, EnvelopeOfEntityCopiesOwnerlessChildren) {
  TNameEntity entity;
  entity.SetName("Layer");
  auto* plain = new TNameElement;
  plain->SetName("p");
  auto* owned = new TProbe;
  entity.AddElement(plain);
  entity.AddElement(owned);
  std::unique_ptr<TElement> envelope(entity.CreateEnvelope());
  auto* copy = As<TNameEntity>(envelope.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetName(), "Obálka: Layer");
  EXPECT_EQ(copy->GetID(), 0);
  ASSERT_EQ(copy->Count(), 2);
  EXPECT_NE(copy->At(0), plain);
  EXPECT_EQ(copy->At(0)->GetName(), "Obálka: p");
  EXPECT_EQ(copy->At(1), owned);
  EXPECT_EQ(owned->GetOwnersCount(), 2);
}

TEST_F(Elements, CreateSubEntityInsertsByNameAndFindsExisting) {
  TOwnerEntity entity;
  for (const char* name : {"b", "d", "a", "c"})
    entity.CreateSubEntity(&TOwnerEntity::StaticClass(), name);
  std::string order;
  for (TElement* e : entity.Elements()) order += e->GetName();
  EXPECT_EQ(order, "abcd");
  EXPECT_EQ(entity.CreateSubEntity(&TNameEntity::StaticClass(), "C"), entity.At(2));
  EXPECT_EQ(entity.CreateSubEntity(&TNameEntity::StaticClass(), "")->GetName(), "no name");
}

TEST_F(Elements, ExchangeFieldElementFreesTheHeldElement) {
  TEntity entity;
  TElement* field = nullptr;
  auto* first = new TProbe;
  entity.ExchangeFieldElement(field, first);
  EXPECT_EQ(field, first);
  entity.ExchangeFieldElement(field, first); // the held element itself: kept
  EXPECT_EQ(field, first);
  EXPECT_EQ(entity.GetCount(), 1);
  TElement* empty = nullptr;
  entity.ExchangeFieldElement(empty, first); // empty field, already a child: not added again
  EXPECT_EQ(entity.GetCount(), 1);
  auto* second = new TProbe;
  entity.ExchangeFieldElement(field, second);
  EXPECT_EQ(field, second);
  EXPECT_EQ(TProbe::alive, 1);
}

TEST_F(Elements, QuickEntityKeepsNoOwnerBooks) {
  TQuickEntity quick;
  TEntity holder;
  auto* probe = new TProbe;
  holder.AddElement(probe);
  quick.AddElement(probe);
  quick.InsertElement(0, probe);
  EXPECT_EQ(quick.GetCount(), 2);
  EXPECT_EQ(probe->GetOwnersCount(), 1);
  quick.SetPropertyStringByName("ClearIt", "True");
  EXPECT_EQ(quick.GetCount(), 0);
}

TEST_F(Elements, ExchangeAndGetElements) {
  TEntity source, target;
  TElement* e[4];
  for (auto*& x : e) {
    x = new TProbe;
    source.AddElement(x);
  }
  source.ExchangeElements(e[0], e[3]);
  EXPECT_EQ(source.At(0), e[3]);
  source.ExchangeElementsIndex(1, 2);
  EXPECT_EQ(source.At(1), e[2]);
  target.GetElements(&source, 1, 2);
  ASSERT_EQ(target.GetCount(), 2);
  EXPECT_EQ(target.At(0), e[2]);
  target.GetElements(&source, 2, 1);
  EXPECT_EQ(target.GetCount(), 2);
  EXPECT_EQ(source.GetClassCount(&TProbe::StaticClass()), 4);
}

TEST_F(Elements, HandleOfAFreedElementResolvesNil) {
  auto* probe = new TProbe;
  uint64_t h = probe->Handle();
  EXPECT_TRUE(isLive(h));
  EXPECT_EQ(probe->Handle(), h);
  delete probe;
  EXPECT_FALSE(isLive(h));
}

// Handles are remembered per thread for elements used over and over; an
// element made where a freed one lived is another element all the same.
TEST_F(Elements, ElementAtAFreedElementsAddressGetsItsOwnHandle) {
  alignas(TProbe) unsigned char place[sizeof(TProbe)];
  auto* first = new (place) TProbe;
  uint64_t h = first->Handle();
  EXPECT_EQ(TElement::FromHandle(h), first);
  EXPECT_EQ(first->Handle(), h);
  first->~TProbe();
  EXPECT_EQ(TElement::FromHandle(h), nullptr);

  auto* second = new (place) TProbe;
  TElement* const both[2] = {second, nullptr};
  uint64_t handles[2];
  TElement::Handles(both, handles, 2);
  EXPECT_NE(handles[0], h);
  EXPECT_EQ(handles[1], 0u);
  EXPECT_EQ(second->Handle(), handles[0]);
  EXPECT_EQ(TElement::FromHandle(handles[0]), second);
  EXPECT_EQ(TElement::FromHandle(h), nullptr);
  second->~TProbe();
}

// Handles taken many at once are each element's own, and each is dropped
// with its element (also for elements past the first batch, and for one
// that already had a handle or was being destroyed).
TEST_F(Elements, HandlesTakenManyAtOnceAreDroppedWithTheirElements) {
  for (size_t count : {size_t(1), size_t(63), size_t(64), size_t(65), size_t(300)}) {
    std::vector<TElement*> elements;
    for (size_t i = 0; i < count; ++i) elements.push_back(new TProbe);
    elements.insert(elements.begin() + static_cast<std::ptrdiff_t>(count / 2), nullptr);
    const uint64_t earlier = elements.back()->Handle();
    RetireElement(elements.front());
    std::vector<uint64_t> handles(elements.size());
    TElement::Handles(elements.data(), handles.data(), elements.size());
    EXPECT_EQ(handles.back(), earlier);
    EXPECT_EQ(TElement::FromHandle(handles.front()), nullptr); // being destroyed
    for (size_t i = 0; i < elements.size(); ++i) {
      if (!elements[i]) {
        EXPECT_EQ(handles[i], 0u);
        continue;
      }
      EXPECT_EQ(elements[i]->Handle(), handles[i]) << count << " at " << i;
      if (i > 0) {
        EXPECT_EQ(TElement::FromHandle(handles[i]), elements[i]) << count << " at " << i;
      }
    }
    for (TElement* e : elements) delete e;
    for (uint64_t h : handles) EXPECT_EQ(TElement::FromHandle(h), nullptr);
  }
}

// The same when the element is freed on another thread than the one that
// remembers its handle.
TEST_F(Elements, HandleRememberedOnAnotherThreadIsDroppedWithTheElement) {
  alignas(TProbe) unsigned char place[sizeof(TProbe)];
  auto* first = new (place) TProbe;
  uint64_t h = 0;
  std::thread([&] { h = first->Handle(); }).join();
  EXPECT_EQ(first->Handle(), h); // remembered here too
  first->~TProbe();
  auto* second = new (place) TProbe;
  uint64_t again = 0;
  TElement* found = nullptr;
  std::thread([&] {
    found = TElement::FromHandle(h);
    again = second->Handle();
  }).join();
  EXPECT_EQ(found, nullptr);
  EXPECT_NE(again, h);
  EXPECT_EQ(second->Handle(), again);
  second->~TProbe();
}

TEST_F(Elements, FromHandleIsNilForObjectsThatAreNoElements) {
  TObject plain;
  uint64_t h = ObjectToHandle(&plain);
  EXPECT_EQ(HandleToObject(h), &plain);
  EXPECT_EQ(TElement::FromHandle(h), nullptr);
  EXPECT_EQ(TElement::FromHandle(0), nullptr);
  EXPECT_EQ(TElement::FromHandle(12), nullptr);
}

// --- freeing: what an entity frees, and in what order --------------------------------------

// Each element kind an entity may be asked to free without holding it.
TEST_F(Elements, FreeElementOfAnElementTheEntityDoesNotHoldLeavesItAlone) {
  struct Case {
    const char* name;
    TElement* (*make)();
  };
  const Case cases[] = {
      {"no owner list", [] { return static_cast<TElement*>(new TNameElement); }},
      {"owner element", [] { return static_cast<TElement*>(new TProbe); }},
      {"owner entity", [] { return static_cast<TElement*>(new TOwnerEntity); }},
  };
  for (const Case& c : cases) {
    TNameEntity box, other;
    other.AddElement(new TProbe); // a list of its own, without the element
    TElement* inner = c.make();
    inner->SetName("Inner");
    box.AddElement(inner);
    other.SetPropertyStringByName("ElementToFree", ObjectToText(inner));
    ASSERT_EQ(box.GetCount(), 1) << c.name;
    EXPECT_EQ(box.At(0), inner) << c.name;
    EXPECT_EQ(inner->GetName(), "Inner") << c.name;
    EXPECT_EQ(other.GetCount(), 1) << c.name;
  }
}

TEST_F(Elements, EntityAskedToFreeItselfLeavesItselfAlone) {
  TNameEntity world;
  auto* self = new TOwnerEntity;
  self->AddElement(new TProbe);
  world.AddElement(self);
  self->SetPropertyStringByName("ElementToFree", ObjectToText(self));
  ASSERT_EQ(world.GetCount(), 1);
  EXPECT_EQ(world.At(0), self);
  EXPECT_EQ(self->GetCount(), 1);
}

TEST_F(Elements, SettingTheAliasToTheElementItNamesKeepsIt) {
  TNameEntity root;
  auto* probe = new TProbe;
  root.SetElement("x", probe);
  root.SetElement("x", probe);
  EXPECT_EQ(TProbe::alive, 1);
  EXPECT_EQ(root.GetElement("x"), probe);
  EXPECT_EQ(root.IndexOf(probe), 1); // after the alias table, once
  EXPECT_EQ(probe->GetOwnersCount(), 1);
}

// An entry that Put left empty: removing it by index drops it, and sorted
// insertion passes it over.
TEST_F(Elements, EmptyEntriesLeftByPutArePassedOver) {
  TEntity entity;
  auto* probe = new TProbe;
  entity.AddElement(probe);
  entity.Put(0, nullptr); // no books kept: the probe still names the entity
  entity.RemoveElementIndex(0);
  EXPECT_EQ(entity.GetCount(), 0);
  delete probe;

  TOwnerEntity sorted;
  auto* b = new TProbe;
  b->SetName("B");
  sorted.AddElement(b);
  sorted.Put(0, nullptr);
  sorted.AddElement(b);
  sorted.CreateSubEntity(&TNameElement::StaticClass(), "A");
  ASSERT_EQ(sorted.GetCount(), 3);
  EXPECT_EQ(sorted.At(0), nullptr);
  EXPECT_EQ(sorted.At(1)->GetName(), "A");
  EXPECT_EQ(sorted.At(2), b);
  delete b; // it still counts the emptied entry as one of its owners
}

// An element whose destructor adds a new child to the entity it names.
class TAdder : public TOwnerElement {
  KUV_CLASS(TAdder)
public:
  TEntity* target = nullptr;
  ~TAdder() override {
    if (target) target->AddElement(new TProbe);
  }
};
KUV_IMPLEMENT_CLASS(TAdder, TOwnerElement, "tests") {}

TEST_F(Elements, ChildAddedByADestructorWhileFreeAllRunsIsFreedToo) {
  for (int children : {1, 3, 250}) {
    {
      TEntity entity;
      for (int i = 0; i < children; ++i) {
        auto* adder = new TAdder;
        adder->target = &entity;
        entity.AddElement(adder);
      }
      entity.FreeAll();
      EXPECT_EQ(entity.GetCount(), 0) << children;
      EXPECT_EQ(TProbe::alive, 0) << children;
    }
    EXPECT_EQ(TProbe::alive, 0) << children;
  }
}

// An owner entity that writes its name into a log when its destructor starts.
std::vector<std::string> destroyed;
class TLogged : public TOwnerEntity {
  KUV_CLASS(TLogged)
public:
  ~TLogged() override { destroyed.push_back(GetName()); }
};
KUV_IMPLEMENT_CLASS(TLogged, TOwnerEntity, "tests") {}

TLogged* logged(TEntity* owner, const char* name) {
  auto* e = new TLogged;
  e->SetName(name);
  if (owner) owner->AddElement(e);
  return e;
}

// Each element's destruction starts before its children's, the children
// go from the last to the first, and a subtree is gone before its elder
// sibling starts; a child shared with an entity outside stays with it.
TEST_F(Elements, FreeingKeepsTheOrderOfDestruction) {
  destroyed.clear();
  TEntity outside;
  TLogged* p = logged(nullptr, "P");
  TLogged* a = logged(p, "A");
  logged(a, "A1");
  TLogged* a2 = logged(a, "A2");
  logged(a2, "A21");
  TLogged* b = logged(p, "B");
  logged(b, "B1");
  TLogged* shared = logged(b, "S");
  outside.AddElement(shared);
  logged(b, "B2");
  delete p;
  EXPECT_EQ(destroyed, (std::vector<std::string>{"P", "B", "B2", "B1", "A", "A2", "A21", "A1"}));
  ASSERT_EQ(outside.GetCount(), 1);
  EXPECT_EQ(shared->GetOwnersCount(), 1);
  EXPECT_EQ(shared->IsMyOwner(&outside), true);
  destroyed.clear();
}

// A chain of a million entities, each inside the one before, in the forms
// an entity tree takes: owner entities, entities without owner lists, and
// the three ways of freeing.
TEST_F(Elements, MillionDeepChainIsFreedWithoutRecursion) {
  constexpr int kDepth = 1000000;
  struct Case {
    const char* name;
    TEntity* (*make)();
    void (*free)(TEntity* root);
  };
  const Case cases[] = {
      {"owner entities, delete", [] { return static_cast<TEntity*>(new TOwnerEntity); },
       [](TEntity* root) { delete root; }},
      {"plain entities, delete", [] { return new TEntity; }, [](TEntity* root) { delete root; }},
      {"owner entities, FreeElement", [] { return static_cast<TEntity*>(new TOwnerEntity); },
       [](TEntity* root) {
         TEntity holder;
         holder.AddElement(root);
         holder.FreeElement(root);
       }},
      {"plain entities, HardFreeAll", [] { return new TEntity; },
       [](TEntity* root) {
         root->HardFreeAll();
         delete root;
       }},
      {"owner entities, FastFreeAll", [] { return static_cast<TEntity*>(new TOwnerEntity); },
       [](TEntity* root) {
         root->FastFreeAll();
         delete root;
       }},
  };
  for (const Case& c : cases) {
    TEntity* root = c.make();
    TEntity* last = root;
    for (int i = 1; i < kDepth; ++i) {
      TEntity* next = c.make();
      last->AddElement(next);
      last = next;
    }
    last->AddElement(new TProbe);
    c.free(root);
    EXPECT_EQ(TProbe::alive, 0) << c.name;
  }
}

// Messages that free their data, each the data of the one before.
TEST_F(Elements, MillionMessagesFreeingEachOtherAreFreedWithoutRecursion) {
  constexpr int kDepth = 1000000;
  auto* first = TNelpaMessage::CreateAll(0, nullptr, nullptr, nullptr, false);
  TNelpaMessage* last = first;
  for (int i = 1; i < kDepth; ++i) {
    auto* next = TNelpaMessage::CreateAll(i, nullptr, nullptr, nullptr, false);
    last->SetData(next);
    last->SetKillData(true);
    last = next;
  }
  last->SetData(new TProbe);
  last->SetKillData(true);
  DestroyElement(first);
  EXPECT_EQ(TProbe::alive, 0);
}

// A chain of a million entities, each inside the one before (owner entities,
// then envelopes, whose searches go on through the entity holding them),
// held by an outside entity and ending in a probe: counting, sizing,
// stamping and the searches up through the owners take no C++ stack in
// proportion to the depth.
TEST_F(Elements, MillionDeepChainIsWalkedWithoutRecursion) {
  constexpr int kDepth = 1000000;
  TEntity holder;
  auto* top = new TConsentingEntity;
  holder.AddElement(top);
  std::vector<TEntity*> chain{top};
  chain.reserve(kDepth);
  for (int i = 1; i < kDepth; ++i) {
    TEntity* next = i < kDepth / 2 ? static_cast<TEntity*>(new TOwnerEntity) : new TEnvelopeEntity;
    chain.back()->AddElement(next);
    chain.push_back(next);
  }
  auto* leaf = new TProbe;
  chain.back()->AddElement(leaf);

  EXPECT_EQ(top->GetWholeCount(), kDepth);

  int32_t size = leaf->GetSize();
  for (TEntity* e : chain) size += e->GetSize();
  EXPECT_EQ(top->GetWholeSize(), size);

  top->ResetID();
  const int32_t marker = CurrentVisitMarker();
  EXPECT_EQ(leaf->GetID(), marker);
  EXPECT_EQ(chain[kDepth / 2]->GetID(), marker);

  const TClass* topClass = &TConsentingEntity::StaticClass();
  EXPECT_EQ(leaf->FindClassInOwners(topClass), top);
  EXPECT_EQ(leaf->FindClassWithOwnerInOwners(topClass, &holder), top);
  EXPECT_EQ(leaf->FindFirstClassWithOwnerInOwners(topClass, &holder), top);
}

} // namespace
} // namespace kuv
