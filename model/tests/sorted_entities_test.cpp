// Sorted entities: order by name or property, numbering, duplicates and lookups.
#include "model/sorted_entities.h"

#include "model/tests/test_support.h"
#include "model/typed_values.h"

namespace kuv {
namespace {

using SortedEntities = test::ModelTest;

TElement* named(const char* name) {
  auto* e = new TNameElement;
  e->SetName(name);
  return e;
}

TEST_F(SortedEntities, ChildrenStayInNameOrderAndAreNumberedByArrival) {
  TSortedEntity sorted;
  TElement* b = named("b");
  TElement* a = named("A");
  TElement* c = named("c");
  sorted.AddElement(b);
  sorted.AddElement(a);
  sorted.AddElement(c);
  ASSERT_EQ(sorted.Count(), 3);
  EXPECT_EQ(sorted.At(0), a);
  EXPECT_EQ(sorted.At(1), b);
  EXPECT_EQ(sorted.At(2), c);
  EXPECT_EQ(a->GetID(), 1);
  EXPECT_EQ(b->GetID(), 0);
  EXPECT_EQ(c->GetID(), 2);
  EXPECT_EQ(sorted.FindElementName("B"), b);
  EXPECT_EQ(sorted.FindElementName("d"), nullptr);
}

TEST_F(SortedEntities, NoDuplicatesSkipsTheSameElementButNotTheSameName) {
  TSortedEntity sorted;
  sorted.SetNoDuplicates(true);
  TElement* a = named("a");
  sorted.AddElement(a);
  sorted.AddElement(a);
  EXPECT_EQ(sorted.Count(), 1);
  TElement* other = named("a");
  sorted.AddElement(other);
  EXPECT_EQ(sorted.Count(), 2);
  EXPECT_EQ(other->GetID(), 1); // the skipped add did not advance the counter
}

TEST_F(SortedEntities, FindsAmongManyChildrenByBinarySearch) {
  TSortedEntity sorted;
  for (int i = 99; i >= 0; --i) {
    char name[8];
    std::snprintf(name, sizeof name, "n%03d", i);
    sorted.AddElement(named(name));
  }
  for (int i = 0; i < 100; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "N%03d", i);
    TElement* found = sorted.FindElementName(name);
    ASSERT_NE(found, nullptr) << name;
    EXPECT_EQ(sorted.IndexOf(found), i);
  }
}

TEST_F(SortedEntities, ByPropertyKeepsTheOrderOfThePropertyText) {
  TSortedByPropertyEntity sorted;
  sorted.SetPropertyName("Value");
  for (const char* value : {"pine", "Beech", "oak"}) {
    auto* item = new TStringElement;
    item->SetAsString(value);
    sorted.AddElement(item);
  }
  ASSERT_EQ(sorted.Count(), 3);
  EXPECT_EQ(sorted.At(0)->GetPropertyStringByName("Value"), "Beech");
  EXPECT_EQ(sorted.At(2)->GetPropertyStringByName("Value"), "pine");
  EXPECT_EQ(sorted.FindElementByProperty(std::string("OAK")), sorted.At(1));
}

} // namespace
} // namespace kuv
