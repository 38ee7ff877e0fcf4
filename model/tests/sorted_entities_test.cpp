// Sorted entities and sort tools: collation order, numbering, binary search, and sorting in place
// by text, integer, two integers and float.
#include "model/sorted_entities.h"

#include "model/class_registry.h"
#include "model/sorted_search.h"
#include "model/tests/test_support.h"
#include "model/typed_values.h"
#include "platform/locale_text.h"

#include <algorithm>
#include <cstdio>
#include <random>

namespace kuv {
namespace {

using Names = std::vector<std::string>;

template <class T> T* named(const std::string& name) {
  auto* e = new T;
  e->SetName(name);
  return e;
}

Names childNames(TEntity& entity) {
  Names names;
  for (TElement* e : entity.Elements()) names.push_back(e->GetName());
  return names;
}

using SortedEntities = test::ModelTest;

// Czech collation: "č" between "c" and "d", "ch" between "h" and "i".
const std::pair<Names, Names> czechCases[] = {
    {{"d", "č", "c"}, {"c", "č", "d"}},
    {{"i", "ch", "h"}, {"h", "ch", "i"}},
    {{"ch", "c", "Č", "h", "D", "i"}, {"c", "Č", "D", "h", "ch", "i"}},
    {{"Chrudim", "Cheb", "Hodonín", "Čáslav", "Igla"},
     {"Čáslav", "Hodonín", "Cheb", "Chrudim", "Igla"}},
};

TEST_F(SortedEntities, CzechCollationOrdersTheChildren) {
  for (const auto& [given, expected] : czechCases) {
    SCOPED_TRACE(given[0]);
    TSortedEntity sorted;
    for (const std::string& name : given) sorted.AddElement(named<TNameElement>(name));
    // Each AddElement puts the child in its place, so the order is right without a separate
    // sorting step.
    EXPECT_EQ(childNames(sorted), expected);
    for (const std::string& name : given) {
      // Searching in upper case must follow the same collation as the insertion. The check for
      // null has to stop the test before the next line uses the result.
      ASSERT_NE(sorted.FindElementName(LocaleUpperCase(name)), nullptr) << name;
      EXPECT_EQ(sorted.FindElementName(name)->GetName(), name);
    }
  }
}

TEST_F(SortedEntities, NoDuplicatesRefusesTheSameElementOnly) {
  TSortedEntity sorted;
  sorted.SetPropertyStringByName("NoDuplicates", "True");
  auto* first = named<TOwnerElement>("Smrk");
  sorted.AddElement(first);
  sorted.AddElement(first);
  EXPECT_EQ(sorted.GetCount(), 1);
  auto* twin = named<TOwnerElement>("Smrk");
  sorted.AddElement(twin);
  // Elements are compared by identity, not by name, so a second "Smrk" is let in.
  EXPECT_EQ(sorted.GetCount(), 2);
  EXPECT_EQ(twin->GetID(), 1); // the refused add did not count

  auto* entity = named<TNameEntity>("Buk"); // keeps no owner list
  sorted.AddElement(entity);
  // The refusal must work for this element too, so it cannot rest on the owner list of the child.
  sorted.AddElement(entity);
  EXPECT_EQ(sorted.GetCount(), 3);

  sorted.AddElement(nullptr);
  EXPECT_EQ(sorted.GetCount(), 3);

  sorted.SetNoDuplicates(false);
  sorted.AddElement(first);
  EXPECT_EQ(sorted.GetCount(), 4);
  // With the check off, the same element is held twice and records one owner entry for each time
  // it was added.
  EXPECT_EQ(first->GetOwnersCount(), 2);
}

// 10,000 names in a shuffled order.
Names shuffledNames(int count) {
  Names names;
  char buffer[32];
  for (int i = 0; i < count; ++i) {
    // Padding with zeros to five digits makes the text order equal to the number order, up to
    // 99999.
    std::snprintf(buffer, sizeof buffer, "prvek %05d", i);
    names.push_back(buffer);
  }
  // The seed is fixed, so a failure can be repeated with the same order of names.
  std::mt19937 random(20240607);
  std::shuffle(names.begin(), names.end(), random);
  return names;
}

TEST_F(SortedEntities, BinarySearchFindsEachOfTenThousandChildren) {
  TSortedEntity sorted;
  Names names = shuffledNames(10000);
  for (const std::string& name : names) sorted.AddElement(named<TNameElement>(name));
  ASSERT_EQ(sorted.GetCount(), 10000);
  for (int i = 1; i < sorted.Count(); ++i)
    ASSERT_LT(LocaleCompareText(sorted.At(i - 1)->GetName(), sorted.At(i)->GetName()), 0);
  for (const std::string& name : names) {
    TElement* found = sorted.FindElementName(name);
    ASSERT_NE(found, nullptr) << name;
    ASSERT_EQ(found->GetName(), name);
  }
  // Sorts behind the last name, "prvek 09999", while the next one sorts before the first. Both
  // ends of the search are tried with a name that is absent.
  EXPECT_EQ(sorted.FindElementName("prvek 10000"), nullptr);
  EXPECT_EQ(sorted.FindElementName("prvek"), nullptr);
}

// Counts the comparisons of its searches.
class TCountingSortedEntity : public TSortedByPropertyEntity {
  KUV_CLASS(TCountingSortedEntity)
public:
  // Reset before each search, since adding the children may compare as well.
  int comparisons = 0;
  // Only counts and passes the question on, so the order and the results are those of the base
  // class.
  int32_t Compare(const std::string& aValue, TElement* aElement) override {
    ++comparisons;
    return TSortedByPropertyEntity::Compare(aValue, aElement);
  }
};
KUV_IMPLEMENT_CLASS(TCountingSortedEntity, TSortedByPropertyEntity, "tests") {}

TEST_F(SortedEntities, SortedByPropertyFindsByValueInLogarithmicComparisons) {
  TCountingSortedEntity sorted;
  // Has to be set before the first child is added, because a child's place depends on the value of
  // this property.
  sorted.SetPropertyStringByName("PropertyName", "Value");
  Names values = shuffledNames(10000);
  for (const std::string& value : values) {
    auto* item = new TStringEntity;
    item->SetValue(value);
    sorted.AddElement(item);
  }
  for (const std::string& value : values) {
    sorted.comparisons = 0;
    TElement* found = sorted.FindElementByProperty(value);
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(As<TStringEntity>(found)->GetValue(), value);
    // Ten thousand children lie between 2^13 = 8192 and 2^14 = 16384, hence at most 14 halvings. A
    // linear search would go far over the limit.
    ASSERT_LE(sorted.comparisons, 16); // two ends and at most 14 halvings
  }
  // Unlike TSortedEntity, this class leaves the ID of its children alone.
  EXPECT_EQ(sorted.At(0)->GetID(), -1); // no numbering
  EXPECT_EQ(sorted.FindElementByProperty("chybí"), nullptr);
}

TEST_F(SortedEntities, CustomSortedEntitySearchesByName) {
  TCustomSortedEntity entity;
  // The names are given in sorted order already, so the binary search has what it needs.
  for (const char* name : {"a", "b", "d"}) entity.AddElement(named<TNameElement>(name));
  int32_t nearest = 0;
  EXPECT_EQ(entity.FindIndex("B", nearest), 1);
  // An absent name gives -1, and nearest receives the place where it would be inserted: "c"
  // belongs at 2, before "d".
  EXPECT_EQ(entity.FindIndex("c", nearest), -1);
  EXPECT_EQ(nearest, 2);
  EXPECT_EQ(entity.FindIndex("e", nearest), -1);
  // Nothing stands to the right of "e", so nearest is -1 and means the end of the list.
  EXPECT_EQ(nearest, -1);
}

TEST_F(SortedEntities, ChildrenStayInNameOrderAndAreNumberedByArrival) {
  TSortedEntity sorted;
  TElement* b = named<TNameElement>("b");
  TElement* a = named<TNameElement>("A");
  TElement* c = named<TNameElement>("c");
  // The ID counts arrivals from 0 and not positions: b gets 0, A gets 1 and c gets 2, while A ends
  // up first in the list.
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
  TElement* a = named<TNameElement>("a");
  sorted.AddElement(a);
  sorted.AddElement(a);
  EXPECT_EQ(sorted.Count(), 1);
  TElement* other = named<TNameElement>("a");
  sorted.AddElement(other);
  EXPECT_EQ(sorted.Count(), 2);
  EXPECT_EQ(other->GetID(), 1); // the skipped add did not advance the counter
}

TEST_F(SortedEntities, FindsAmongManyChildrenByBinarySearch) {
  TSortedEntity sorted;
  // Adding from the highest name down makes each new child go to the front.
  for (int i = 99; i >= 0; --i) {
    char name[8];
    std::snprintf(name, sizeof name, "n%03d", i);
    sorted.AddElement(named<TNameElement>(name));
  }
  for (int i = 0; i < 100; ++i) {
    char name[8];
    // The upper-case N shows that the search ignores case, just as the ordering does.
    std::snprintf(name, sizeof name, "N%03d", i);
    TElement* found = sorted.FindElementName(name);
    ASSERT_NE(found, nullptr) << name;
    EXPECT_EQ(sorted.IndexOf(found), i);
  }
}

TEST_F(SortedEntities, ByPropertyKeepsTheOrderOfThePropertyText) {
  TSortedByPropertyEntity sorted;
  // Set before adding, as the order is built while the children arrive.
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

// --- sort tools
// ------------------------------------------------------------------------------------------

struct SortCase {
  const char* what;
  const char* toolClass;
  std::vector<const char*> arguments; // positional
  Names values;                       // Value of each child, in the given order
  // Used as the second key by the tool that sorts on two integers.
  Names names;                        // Name of each child (empty: none)
  Names expected;                     // Values after sorting
};

TEST_F(SortedEntities, SortToolsOrderTheChildrenInPlace) {
  // As text "100" comes before "9", as integers after it. The integer extremes differ by more than
  // 32 bits can hold, so a comparison by subtraction would put them in the wrong order. The text
  // "x" counts as 0 and falls between -1 and 5. In the rows with two keys only the first key is
  // compared, so the order among ties is left to the next test.
  const SortCase cases[] = {
      {"text", "TSortElementsByString", {"Value"}, {"10", "9", "100"}, {}, {"10", "100", "9"}},
      {"integer", "TSortElementsByInteger", {"Value"}, {"10", "9", "100"}, {}, {"9", "10", "100"}},
      {"integer extremes",
       "TSortElementsByInteger",
       {"Value"},
       {"2147483647", "-2147483648", "0"},
       {},
       {"-2147483648", "0", "2147483647"}},
      {"not a number reads 0",
       "TSortElementsByInteger",
       {"Value"},
       {"5", "x", "-1"},
       {},
       {"-1", "x", "5"}},
      {"float",
       "TSortElementsByFloat",
       {"Value"},
       {"2,5", "10", "2.25", "-1"},
       {},
       {"-1", "2.25", "2,5", "10"}},
      {"text down",
       "TSortElementsByString",
       {"Value", "True"},
       {"b", "a", "c"},
       {},
       {"c", "b", "a"}},
      {"czech text",
       "TSortElementsByString",
       {"Value"},
       {"ch", "h", "C", "č", "i", "d"},
       {},
       {"C", "č", "d", "h", "ch", "i"}},
      {"two integers",
       "TSortElementsBy2Integers",
       {"Value", "Name"},
       {"1", "1", "0", "1"},
       {"5", "2", "9", "-3"},
       {"0", "1", "1", "1"}},
      {"two integers down",
       "TSortElementsBy2Integers",
       {"Value", "Name", "True"},
       {"1", "0"},
       {"1", "2"},
       {"1", "0"}},
  };
  for (const SortCase& c : cases) {
    SCOPED_TRACE(c.what);
    TNameEntity input;
    for (size_t i = 0; i < c.values.size(); ++i) {
      auto* item = new TStringEntity;
      item->SetValue(c.values[i]);
      if (!c.names.empty()) item->SetName(c.names[i]);
      input.AddElement(item);
    }
    auto* tool = As<TSortElements>(CreateElementByClassName(c.toolClass));
    ASSERT_NE(tool, nullptr);
    // The place in the list is the property number: 0 is the property to sort by, and the last
    // number the tool knows is Down.
    for (size_t i = 0; i < c.arguments.size(); ++i)
      tool->SetPropertyNumber(static_cast<int32_t>(i), c.arguments[i]);
    tool->SetInput(&input);
    tool->DoIt();
    Names sorted;
    for (TElement* e : input.Elements()) sorted.push_back(As<TStringEntity>(e)->GetValue());
    EXPECT_EQ(sorted, c.expected);
    // The result is the new order of the input's own children, so Output stays empty.
    EXPECT_EQ(tool->GetOutput(), nullptr);
    delete tool;
  }
}

TEST_F(SortedEntities, TwoIntegerSortUsesTheSecondKeyOnTies) {
  TNameEntity input;
  for (const char* name : {"5", "2", "-3"}) {
    auto* item = named<TStringEntity>(name);
    // The first key is the same for each child, so the names alone decide, read as numbers: -3, 2,
    // 5.
    item->SetValue("1");
    input.AddElement(item);
  }
  TSortElementsBy2Integers tool;
  tool.SetPropertyName("Value");
  tool.SetPropertyName1("Name");
  tool.SetInput(&input);
  tool.DoIt();
  EXPECT_EQ(childNames(input), (Names{"-3", "2", "5"}));
}

TEST_F(SortedEntities, FloatTextsWithEitherSeparatorAreEqual) {
  TStringEntity comma, point;
  comma.SetValue("2,5");
  point.SetValue("2.5");
  TSortElementsByFloat tool;
  tool.SetPropertyName("Value");
  // Both texts are read as the number 2.5, so they compare as equal although they differ as text.
  EXPECT_EQ(tool.CompareElements(&comma, &point), 0);
  point.SetValue("2.6");
  EXPECT_EQ(tool.CompareElements(&comma, &point), -1);
  EXPECT_EQ(tool.CompareElements(&point, &comma), 1);
}

TEST_F(SortedEntities, PositionalArgumentsOfTheSortTools) {
  struct Case {
    const char* toolClass;
    std::vector<const char*> names; // for numbers 0, 1, 2, 3
  };
  const Case cases[] = {
      {"TSortElementsByString", {"PropertyName", "Down", "", ""}},
      {"TSortElementsByInteger", {"PropertyName", "Down", "", ""}},
      {"TSortElementsByFloat", {"PropertyName", "Down", "", ""}},
      {"TSortElementsBy2Integers", {"PropertyName", "PropertyName1", "Down", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toolClass);
    auto* tool = As<TSortElements>(CreateElementByClassName(c.toolClass));
    ASSERT_NE(tool, nullptr);
    // The tool with two keys has one more name, which moves Down from number 1 to 2. Numbers
    // outside the known ones give an empty name.
    for (int32_t n = 0; n < 4; ++n) EXPECT_EQ(tool->NumberToPropertyName(n), c.names[size_t(n)]);
    EXPECT_EQ(tool->NumberToPropertyName(-1), "");
    delete tool;
  }
}

TEST_F(SortedEntities, SortLeavesOwnershipAndAnEmptyScratchList) {
  TNameEntity input;
  TEntity other;
  for (const char* value : {"c", "a", "b"}) {
    auto* item = new TStringEntity;
    item->SetValue(value);
    input.AddElement(item);
    // The children have two owners before the sort, so a change in the owner lists would show.
    other.AddElement(item);
  }
  TSortElementsByString tool;
  tool.SetPropertyName("Value");
  tool.SetInput(&input);
  tool.DoIt();
  // The tool keeps its scratch list as its own child. After the run it must be empty, so that the
  // sorted elements are not held by it.
  ASSERT_EQ(tool.GetCount(), 1); // the scratch list
  auto* scratch = As<TQuickEntity>(tool.At(0));
  ASSERT_NE(scratch, nullptr);
  EXPECT_EQ(scratch->GetCount(), 0);
  for (TElement* e : input.Elements()) {
    // Still the two entities from above: sorting neither loses an owner nor leaves the scratch
    // list behind as a third.
    EXPECT_EQ(e->GetOwnersCount(), 2);
    EXPECT_TRUE(e->IsMyOwner(&input));
  }
  tool.DoIt();
  // The second run uses the same scratch list again and does not add another.
  EXPECT_EQ(tool.GetCount(), 1);
}

TEST_F(SortedEntities, SortOfNoEntityOrNoChildrenDoesNothing) {
  TSortElementsByString tool;
  tool.SetPropertyName("Value");
  // Three inputs that give nothing to sort: none at all, an element that is no entity, and an
  // entity without children.
  tool.DoIt();
  TNameElement notAnEntity;
  tool.SetInput(&notAnEntity);
  tool.DoIt();
  TNameEntity empty;
  tool.SetInput(&empty);
  tool.DoIt();
  EXPECT_EQ(tool.GetCount(), 0); // no scratch list was needed
  EXPECT_EQ(empty.GetCount(), 0);
}

// The sort as the search defines it, on a plain list: the order the tool must give.
std::vector<TElement*> referenceSort(TEntity& input, TSortElements& tool) {
  std::vector<TElement*> list;
  for (TElement* e : input.Elements()) {
    int found, nearest;
    NearestRightSearch(
        static_cast<int>(list.size()),
        [&](int k) { return tool.CompareElements(e, list[static_cast<size_t>(k)]); }, found,
        nearest);
    // A negative nearest means that nothing lies to the right, so the element goes to the end.
    // Otherwise it is inserted before the element at that index.
    list.insert(nearest < 0 ? list.end() : list.begin() + nearest, e);
  }
  return list;
}

TEST_F(SortedEntities, LargeSortPlacesEqualKeysAsTheSearchDoes) {
  TNameEntity input;
  std::mt19937 random(7);
  for (int i = 0; i < 6000; ++i) {
    auto* item = new TStringEntity;
    // 6000 children share at most 700 keys, more than eight to a key on average, so the places of
    // equal keys matter.
    item->SetValue(std::to_string(random() % 700)); // many equal keys
    input.AddElement(item);
  }
  TSortElementsByInteger tool;
  tool.SetPropertyName("Value");
  // Must be worked out before DoIt, which reorders the very children it reads.
  std::vector<TElement*> expected = referenceSort(input, tool);
  tool.SetInput(&input);
  tool.DoIt();
  std::vector<TElement*> actual(input.Elements().begin(), input.Elements().end());
  // Compares the elements by pointer, so two children with equal keys in swapped places would fail
  // the test.
  EXPECT_TRUE(actual == expected);

  tool.SetDown(true);
  // Has to come between the two runs: the second sort starts from the order the first one left,
  // and the reference must start from the same.
  std::vector<TElement*> expectedDown = referenceSort(input, tool);
  // CompareElements does not take Down into account, so the reference still comes out ascending.
  // The tool's descending order is its exact reverse, with equal keys reversed as well.
  std::reverse(expectedDown.begin(), expectedDown.end());
  tool.DoIt();
  std::vector<TElement*> actualDown(input.Elements().begin(), input.Elements().end());
  EXPECT_TRUE(actualDown == expectedDown);
}

TEST_F(SortedEntities, SortClassesAreRegisteredByTheirUnits) {
  const std::pair<const char*, const char*> registered[] = {
      {"TSortedEntity", "e_Sort"},
      {"TSortedByPropertyEntity", "e_Sort"},
      {"TSortElementsByString", "t_Sort"},
      {"TSortElementsByInteger", "t_Sort"},
      {"TSortElementsBy2Integers", "t_Sort"},
      {"TSortElementsByFloat", "t_Sort"},
  };
  for (const auto& [name, unit] : registered) {
    // Stops the test if the class is not found, since the next line uses the result directly.
    ASSERT_NE(NelpaClasses()->GetNelpaClassByName(name), nullptr) << name;
    EXPECT_EQ(NelpaClasses()->GetNelpaClassByName(name)->GetUnit_Name(), unit);
  }
  // The two base classes are left out of the registry, so they cannot be looked up by name.
  EXPECT_EQ(GetRegisteredClass("TCustomSortedEntity"), nullptr);
  EXPECT_EQ(GetRegisteredClass("TSortElements"), nullptr);
}

} // namespace
} // namespace kuv
