/*
 * Runs the element tools by class name with text arguments and compares the child order, Output or
 * Result they leave. Elements travel as arguments through ObjectToText. Tests that need the tool
 * afterwards take it from tool(), call DoIt themselves and delete it; the others use call or
 * callRow and see just the result text. Input entities come from entityOf, where names and order
 * matter, or from valuesEntity, where property values matter, and each test deletes the ones it
 * builds.
 */
#include "library/element_tools.h"

#include "library/tests/library_fixture.h"
#include "model/property_sets.h"
#include "model/typed_values.h"

#include <vector>

namespace kuv {
namespace {

class ElementTools : public test::LibraryTest {
protected:
  // An entity with children named by the texts, each with the property
  // values given (through a dynamic property list).
  TNameEntity* entityOf(const std::vector<std::string>& names) {
    // The caller deletes the entity. The children are added to it and are not deleted separately.
    auto* entity = new TNameEntity;
    entity->SetName("E");
    for (const std::string& name : names) {
      auto* child = new TOwnerEntity;
      child->SetName(name);
      entity->AddElement(child);
    }
    return entity;
  }
  static std::vector<std::string> namesOf(TEntity* entity) {
    std::vector<std::string> names;
    for (int i = 0; i < entity->Count(); ++i) names.push_back(entity->At(i)->GetName());
    return names;
  }
};

TEST_F(ElementTools, MoveElementWithinItsEntity) {
  using Names = std::vector<std::string>;
  // The moves stop at the ends: C going up 5 places lands first. An empty direction with number 0
  // still moves A one place down, "F" and "last" go to the ends despite the number 0, and the
  // unknown "x" changes nothing.
  const struct {
    std::string element, where, number;
    Names result;
  } cases[] = {
      {"C", "up", "5", {"C", "A", "B", "D"}},   {"C", "u", "1", {"A", "C", "B", "D"}},
      {"A", "", "0", {"B", "A", "C", "D"}},     {"B", "d", "2", {"A", "C", "D", "B"}},
      {"D", "d", "1", {"A", "B", "C", "D"}},    {"C", "F", "0", {"C", "A", "B", "D"}},
      {"B", "last", "0", {"A", "C", "D", "B"}}, {"B", "x", "1", {"A", "B", "C", "D"}},
  };
  for (const auto& c : cases) {
    // A new entity for each case, because a move changes the order the next case would start from.
    TNameEntity* entity = entityOf({"A", "B", "C", "D"});
    TElement* element = entity->FindElementName(c.element);
    TTool* t = tool("TMoveElement", entity, {ObjectToText(element), c.where, c.number});
    t->DoIt();
    EXPECT_EQ(c.result, namesOf(entity)) << c.element << " " << c.where << " " << c.number;
    delete t;
    delete entity;
  }
  // An element that is not a child changes nothing.
  TNameEntity* entity = entityOf({"A", "B"});
  TNameEntity stranger;
  call("TMoveElement", entity, {ObjectToText(&stranger), "F", "1"});
  EXPECT_EQ((Names{"A", "B"}), namesOf(entity));
  delete entity;
}

// Only the element is given, and the properties are read after DoIt, so the run itself must also
// leave the defaults in place.
TEST_F(ElementTools, DefaultsOfMoveElementAreKept) {
  TNameEntity* entity = entityOf({"A", "B"});
  TTool* t = tool("TMoveElement", entity, {ObjectToText(entity->At(0))});
  t->DoIt();
  EXPECT_EQ("D", t->GetPropertyStringByName("Where"));
  EXPECT_EQ("1", t->GetPropertyStringByName("aNumber"));
  delete t;
  delete entity;
}

// An entity whose children are string lists with the items named, so that
// GetPropertyStringByName reads the texts.
TEntity* valuesEntity(const std::vector<std::vector<std::pair<std::string, std::string>>>& rows) {
  auto* entity = new TNameEntity;
  for (const auto& row : rows) {
    auto* child = new TDynamicProperties;
    for (const auto& [name, value] : row) child->SetPropertyStringByName(name, value);
    entity->AddElement(child);
  }
  return entity;
}

TEST_F(ElementTools, Aggregates) {
  using Rows = std::vector<std::vector<std::pair<std::string, std::string>>>;
  // Numbers are read with a comma or a point, and "x" adds nothing: 1,5 + 2.5 = 4. In the weighted
  // average the weight 0 counts as 1: (10 * 1 + 20 * 3) / 4 = 17,5. Two vectors of length 1 at
  // angles 0 and pi/2 add up to the direction pi/4, 0,785398163397448. A single vector at angle 4
  // keeps 4, so the result is not brought into the range up to pi.
  const struct {
    std::string tool;
    Rows rows;
    std::vector<std::string> arguments;
    std::string result;
  } cases[] = {
      {"TSumProperty", {{{"V", "1,5"}}, {{"V", "2.5"}}, {{"V", "x"}}}, {"V"}, "4"},
      {"TSumProperty", {{{"V", "1,234"}}, {{"V", "1"}}}, {"V", "-2"}, "2,22999995015562"},
      {"TSumProperty", {}, {"V"}, "0"},
      {"TSumProperty", {{{"V", "1"}}}, {""}, "0"},
      {"TAverageProperty",
       {{{"V", "10"}, {"W", "0"}}, {{"V", "20"}, {"W", "3"}}},
       {"V", "0", "W"},
       "17,5"},
      {"TAverageProperty", {{{"V", "10"}}, {{"V", "20"}}}, {"V"}, "15"},
      {"TAverageProperty", {}, {"V"}, "0"},
      {"TSumVectors",
       {{{"A", "0"}, {"L", "1"}}, {{"A", "1,5707963267948966"}, {"L", "1"}}},
       {"A", "L"},
       "0,785398163397448"},
      {"TSumVectors", {{{"A", "0"}, {"L", "1"}}}, {"A", "L"}, "0"},
      {"TSumVectors", {{{"A", "3,14159265358979"}, {"L", "1"}}}, {"A", "L"}, "3,14159265358979"},
      {"TSumVectors", {{{"A", "4"}, {"L", "1"}}}, {"A", "L"}, "4"},
      {"TSumVectors", {{{"A", "0"}, {"L", "1"}}}, {"A", ""}, "0"},
  };
  for (const auto& c : cases) {
    TEntity* entity = valuesEntity(c.rows);
    EXPECT_EQ(c.result, callRow(c.tool, entity, c.arguments)) << c.tool;
    delete entity;
  }
}

TEST_F(ElementTools, FindOrCreateAndOwners) {
  TNameEntity* entity = entityOf({"A"});
  TTool* t = tool("TFindOrCreateElement", entity, {"TNameEntity", "B"});
  t->DoIt();
  ASSERT_NE(nullptr, t->GetOutput());
  EXPECT_EQ(entity->At(1), t->GetOutput());
  // The second run must find the B made by the first one, so the count stays 2.
  t->DoIt();
  EXPECT_EQ(2, entity->Count());
  delete t;
  // Without the leading T the class is not found; Output stays as it was.
  t = tool("TFindOrCreateElement", entity, {"NameEntity", "C"});
  t->SetOutput(entity);
  t->DoIt();
  EXPECT_EQ(entity, t->GetOutput());
  EXPECT_EQ(2, entity->Count());
  delete t;

  // The relation holds from child to owner only: an entity is not its own owner, and the argument
  // "0" names no owner at all.
  EXPECT_EQ("true", call("TIsMyOwner", entity->At(0), {ObjectToText(entity)}));
  EXPECT_EQ("false", call("TIsMyOwner", entity, {ObjectToText(entity)}));
  EXPECT_EQ("false", call("TIsMyOwner", entity->At(0), {"0"}));
  delete entity;
}

// The tool outlives the entity it refers to. Its reference must then read as nil, and DoIt must
// still give "false".
TEST_F(ElementTools, OwnerReferenceOfAFreedEntityReadsNil) {
  auto* owner = new TNameEntity;
  TTool* t = tool("TIsMyOwner", nullptr, {ObjectToText(owner)});
  EXPECT_EQ(owner, static_cast<TIsMyOwner*>(t)->GetanEntity());
  delete owner;
  EXPECT_EQ(nullptr, static_cast<TIsMyOwner*>(t)->GetanEntity());
  t->DoIt();
  EXPECT_EQ("false", static_cast<TIsMyOwner*>(t)->GetResult());
  delete t;
}

TEST_F(ElementTools, PropertiesByNameAndCopies) {
  TNameEntity* entity = entityOf({"A"});
  call("TSetPropertyStringByName", entity->At(0), {"Name", "Nové"});
  EXPECT_EQ("Nové", call("TGetPropertyStringByName", entity->At(0), {"Name"}));
  // Without an input element the result is an empty text.
  EXPECT_EQ("", call("TGetPropertyStringByName", {"Name"}));
  TTool* t = tool("TCreateElementCopy", entity->At(0), {});
  t->DoIt();
  TElement* copy = t->GetOutput();
  ASSERT_NE(nullptr, copy);
  EXPECT_NE(entity->At(0), copy);
  EXPECT_EQ("Nové", copy->GetName());
  // The copy belongs to no entity, even though its source is a child of one, so the test has to
  // delete it itself.
  EXPECT_EQ(0, copy->GetOwnersCount());
  delete copy;
  delete t;
  delete entity;
}

} // namespace
} // namespace kuv
