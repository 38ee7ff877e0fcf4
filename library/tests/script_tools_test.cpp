/*
 * Tests the tools that work on trees of elements: mainly the groupper, which sorts elements into
 * named groups, then the search for block layers, messages and the running of scripts. A typical
 * groupper test makes elements from rows of named values, passes them on one at a time with
 * SetInput and DoIt, and compares the output tree written as one line of text. Several tests
 * change the tree between two DoIt calls, because groups must be found by their present names.
 * Grouped elements are usually held by the fixture's list too, so that an output can be deleted
 * before them.
 */
#include "library/script_tools.h"

#include "geometry/features.h"
#include "geometry/rect_entity.h"
#include "library/tests/library_fixture.h"
#include "model/property_sets.h"
#include "model/string_utils.h"
#include "model/typed_values.h"
#include "platform/locale_text.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace kuv {
namespace {

using Row = std::map<std::string, std::string>;

class ScriptTools : public test::LibraryTest {
protected:
  // An element whose properties by name are the row's values.
  static TDynamicProperties* item(const Row& row) {
    auto* element = new TDynamicProperties;
    for (const auto& [name, value] : row) element->SetPropertyStringByName(name, value);
    return element;
  }
  // The names say which properties of an element make up the key of the level; the values start
  // empty. The caller owns the list until it hands it to a groupper or a criterion entity.
  static TPropertyList* level(std::initializer_list<std::string> names) {
    auto* list = new TPropertyList;
    for (const std::string& name : names) list->AddNameString(name, "");
    return list;
  }
  // The tree below the entity as "name(child,child)" text; elements that
  // are no entity show as "-".
  static std::string tree(TElement* element) {
    auto* entity = As<TEntity>(element);
    // A row's element counts as a leaf whatever it may hold, so that a grouped row is one "-" and
    // the text shows nothing but the groups and their sizes.
    if (!entity || entity->Is<TDynamicProperties>()) return "-";
    std::string text = entity->GetName() + "(";
    // The comma goes before each child but the first. A root with a group A of two rows and a
    // group B of one gives "root(A(-,-),B(-))".
    for (int i = 0; i < entity->Count(); ++i) text += (i ? "," : "") + tree(entity->At(i));
    return text + ")";
  }
  // Groups the rows with the groupper, one DoIt each; the rows' elements
  // live in `items` (freed with it).
  std::string group(TGroupper& groupper, const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      TDynamicProperties* element = item(row);
      // The list becomes an owner before the groupper sees the element, so the element outlives
      // its group when a test deletes the output.
      items.AddElement(element);
      groupper.SetInput(element);
      groupper.DoIt();
    }
    TElement* root = groupper.GetOutput();
    root->SetName("root");
    return tree(root);
  }
  void TearDown() override {
    // The rows go before the base fixture is taken down. By then the tests have deleted their
    // output trees, and this list is what still holds the elements.
    items.FreeAll();
    LibraryTest::TearDown();
  }
  TOwnerEntity items;
};

// Four rows make three groups: "a" joins "A", since case does not count and the first spelling
// names the group, and the empty key goes to a group named "___". Groups stand in the order in
// which their keys first came.
TEST_F(ScriptTools, GroupperSortsByKeys) {
  TGroupper groupper;
  groupper.SetCriterion(level({"Type"}));
  EXPECT_EQ("root(A(-,-),B(-),___(-))",
            group(groupper, {{{"Type", "A"}}, {{"Type", "B"}}, {{"Type", "a"}}, {{"Type", ""}}}));
  EXPECT_EQ("TNameEntity", groupper.GetOwnerClass());
  EXPECT_TRUE(groupper.GetOutput()->Is<TOwnerEntity>());
  // The groupper leaves its output to the caller, so each test here deletes the tree itself.
  delete groupper.GetOutput();
}

TEST_F(ScriptTools, GroupperLevelsSocketsAndAssignments) {
  // Rows S/1, S/2 and N/1 on two levels give S with the groups 1 and 2, then N with its own group
  // 1. The same two names in a single level are joined instead, "S" and "1" to "S1". An assignment
  // copies a property of the element to the group, so the group of key A ends up named "first";
  // spaces around "=" do no harm. With empty set, the groups are made but the elements stay out of
  // them.
  const struct {
    std::string what;
    // These lists are handed over to a groupper, which frees its criterion, so a case can be run
    // just once.
    std::vector<TPropertyList*> levels; // one: the criterion itself
    std::vector<std::string> assignments;
    bool empty;
    std::vector<Row> rows;
    std::string tree;
  } cases[] = {
      {"two levels",
       {level({"Region"}), level({"District"})},
       {},
       false,
       {{{"Region", "S"}, {"District", "1"}},
        {{"Region", "S"}, {"District", "2"}},
        {{"Region", "N"}, {"District", "1"}}},
       "root(S(1(-),2(-)),N(1(-)))"},
      {"catenated key",
       {level({"Region", "District"})},
       {},
       false,
       {{{"Region", "S"}, {"District", "1"}}, {{"Region", "S"}, {"District", "1"}}},
       "root(S1(-,-))"},
      {"assignment",
       {level({"Type"})},
       {"Name = NAZEV"},
       false,
       {{{"Type", "A"}, {"NAZEV", "first"}}, {{"Type", "B"}, {"NAZEV", "second"}}},
       "root(first(-),second(-))"},
      {"failing assignment passed over",
       {level({"Type"})},
       {"NoSuch=NAZEV", "Name=NAZEV"},
       false,
       {{{"Type", "A"}, {"NAZEV", "x"}}},
       "root(x(-))"},
      {"DoItEmpty",
       {level({"Type"})},
       {},
       true,
       {{{"Type", "A"}}, {{"Type", "B"}}},
       "root(A(),B())"},
  };
  for (const auto& c : cases) {
    TGroupper groupper;
    if (c.levels.size() == 1) {
      groupper.SetCriterion(c.levels[0]);
    } else {
      // Several levels are wrapped in one entity, the outermost level first.
      auto* criterion = new TOwnerEntity;
      criterion->AddElement(new TStringElement); // not a level: passed over
      for (TPropertyList* l : c.levels) criterion->AddElement(l);
      groupper.SetCriterion(criterion);
    }
    for (const std::string& assignment : c.assignments) groupper.SetNextAssigment(assignment);
    groupper.FDoItEmpty = c.empty;
    EXPECT_EQ(c.tree, group(groupper, c.rows)) << c.what;
    delete groupper.GetOutput();
  }
}

// A socket is an entity between a group and its elements. The two rows of type A share one: the
// second A finds the group and its "Items" again, hence "A(Items(-,-))" and not two sockets.
TEST_F(ScriptTools, GroupperSocketsAndClasses) {
  TGroupper groupper;
  auto* byType = new TPropsAndClass;
  byType->AddNameString("Type", "");
  byType->FOwnerClassName = "TRectEntity";
  byType->FSocketName = "Items";
  byType->FSocketClassName = "TOwnerEntity";
  groupper.SetCriterion(byType);
  EXPECT_EQ("root(A(Items(-,-)),B(Items(-)))",
            group(groupper, {{{"Type", "A"}}, {{"Type", "B"}}, {{"Type", "A"}}}));
  TEntity* root = As<TEntity>(groupper.GetOutput());
  EXPECT_TRUE(root->At(0)->Is<TRectEntity>());
  // Child 0 of the root is the group A, and child 0 of that is its socket, so the class of the
  // socket is what is checked here.
  EXPECT_EQ(&TOwnerEntity::StaticClass(), As<TEntity>(root->At(0))->At(0)->ClassType());
  delete root;
  // Unknown classes fall back: no socket, TOwnerEntity groups.
  TGroupper fallback;
  auto* unknown = new TPropsAndClass;
  unknown->AddNameString("Type", "");
  unknown->FOwnerClassName = "TNoSuchClass";
  unknown->FSocketName = "Items";
  unknown->FSocketClassName = "TNoSuchClass";
  fallback.SetCriterion(unknown);
  EXPECT_EQ("root(A(-))", group(fallback, {{{"Type", "A"}}}));
  // The class fallen back to is TOwnerEntity, which differs from the TNameEntity that
  // GetOwnerClass gives on a fresh groupper.
  EXPECT_EQ(&TOwnerEntity::StaticClass(), As<TEntity>(fallback.GetOutput())->At(0)->ClassType());
  delete fallback.GetOutput();
}

// One rectangle from (1,2) to (3,4) is grouped by its own name below a root given beforehand. Its
// bounds must reach the group made for it and the root as well, though nothing here sets bounds on
// either of them.
TEST_F(ScriptTools, GroupperEnlargesRectanglesUpwards) {
  TGroupper groupper;
  groupper.SetCriterion(level({"Name"}));
  // The plain level names no class for its groups, so the groupper's own setting decides; without
  // rectangles as groups there would be no bounds to enlarge.
  groupper.SetOwnerClass("TRectEntity");
  auto* root = new TRectEntity;
  groupper.SetOutput(root);
  auto* rect = new TRectEntity;
  rect->SetName("R");
  rect->SetMinX(1);
  rect->SetMinY(2);
  rect->SetMaxX(3);
  rect->SetMaxY(4);
  items.AddElement(rect);
  groupper.SetInput(rect);
  groupper.DoIt();
  auto* groupRect = As<TRectEntity>(root->FindElementName("R"));
  ASSERT_NE(nullptr, groupRect);
  EXPECT_EQ(1, groupRect->GetMinX());
  EXPECT_EQ(4, groupRect->GetMaxY());
  EXPECT_EQ(1, root->GetMinX());
  EXPECT_EQ(4, root->GetMaxY());
  delete root;
}

// Both the input and the criterion are needed before DoIt makes an output. The first call lacks
// both, the second has a criterion but still no input.
TEST_F(ScriptTools, GroupperWithoutInputOrCriterionDoesNothing) {
  TGroupper groupper;
  groupper.DoIt();
  EXPECT_EQ(nullptr, groupper.GetOutput());
  groupper.SetCriterion(level({"Type"}));
  groupper.DoIt();
  EXPECT_EQ(nullptr, groupper.GetOutput());
  // A new criterion frees the one held.
  TPropertyList* second = level({"Type"});
  groupper.SetCriterion(second);
  // The criterion is held as a child of the groupper, so a count of 1 shows that the first one did
  // not stay beside the second.
  EXPECT_EQ(1, groupper.Count());
  EXPECT_EQ(second, groupper.GetCriterion());
}

TEST_F(ScriptTools, GroupperCacheSeesGroupsChangedBehindIt) {
  TGroupper groupper;
  groupper.SetCriterion(level({"Type"}));
  group(groupper, {{{"Type", "A"}}});
  auto* root = As<TEntity>(groupper.GetOutput());
  // The group is taken out and another of the same name put in its place.
  TElement* old = root->At(0);
  // The group is taken out of the root before it is freed, so that the root keeps no pointer to
  // it. The replacement may be given the same address by the allocator, which is why an address
  // alone does not tell one group from another.
  root->RemoveElement(old);
  delete old;
  auto* replacement = new TNameEntity;
  replacement->SetName("A");
  root->AddElement(replacement);
  group(groupper, {{{"Type", "A"}}});
  EXPECT_EQ(1, root->Count());
  // The row of the second call landed in the replacement, which the groupper neither made nor
  // named.
  EXPECT_EQ(1, replacement->Count());
  // A group renamed is no longer found by its old key.
  replacement->SetName("Z");
  // With the group now named "Z", key A matches nothing, and a new group A is added behind it.
  group(groupper, {{{"Type", "A"}}});
  EXPECT_EQ("root(Z(-),A(-))", tree(root));
  delete root;
}

// Groups found by name follow what happened to the tree between two
// elements: each case groups the keys, changes the tree (`spare` is a group
// named before the grouping began), then groups the last key.
TEST_F(ScriptTools, GroupperFindsGroupsByTheirPresentNames) {
  // Each case ends with one more key after the change. In the first, B has become C, so key "c"
  // adds a second element to that group; in the second, key B finds no group and makes a new one
  // at the end. The last case changes nothing: it shows that "čáp" finds "Čáp", so case is ignored
  // beyond ASCII too.
  const struct {
    const char* name;
    std::vector<std::string> keys;
    // A plain function pointer is enough because the lambdas capture nothing; what they need comes
    // as the two arguments.
    void (*change)(TEntity* root, TEntity* spare);
    std::string last, expected;
  } cases[] = {
      {"renamed into the key",
       {"A", "B"},
       [](TEntity* root, TEntity*) { root->At(1)->SetName("C"); },
       "c",
       "root(A(-),C(-,-))"},
      {"renamed away from the key",
       {"A", "B"},
       [](TEntity* root, TEntity*) { root->At(1)->SetName("C"); },
       "B",
       "root(A(-),C(-),B(-))"},
      {"renamed away after it was found again",
       {"A", "B", "B"},
       [](TEntity* root, TEntity*) { root->At(1)->SetName("C"); },
       "B",
       "root(A(-),C(-,-),B(-))"},
      {"renamed by a script after it was found again",
       {"A", "B", "B"},
       [](TEntity* root, TEntity*) { root->At(1)->SetPropertyStringByName("Name", "C"); },
       "B",
       "root(A(-),C(-,-),B(-))"},
      {"replaced by a group named before",
       {"A", "B"},
       [](TEntity* root, TEntity* spare) {
         // The spare got its name "D" before it entered the root, so no renaming takes place while
         // it is a child. Key "d" must find it all the same.
         TElement* old = root->At(1);
         root->RemoveElement(old);
         delete old;
         root->AddElement(spare);
       },
       "d",
       "root(A(-),D(-))"},
      {"another kind of child",
       {"A", "B"},
       [](TEntity* root, TEntity*) {
         // The class of the child differs from that of the groups, yet key "e" goes into it: the
         // name decides, not the class. It also shifts A and B by one place.
         auto* other = new TStringEntity;
         other->SetName("E");
         root->InsertElement(0, other);
       },
       "e",
       "root(E(-),A(-),B(-))"},
      {"two groups exchanged",
       {"A", "B"},
       [](TEntity* root, TEntity*) { root->ExchangeElementsIndex(0, 1); },
       "a",
       "root(B(-),A(-,-))"},
      {"moved to the front",
       {"A", "B", "C"},
       [](TEntity* root, TEntity*) {
         // The order becomes C, A, B, so B has moved from place 1 to place 2 when "b" looks for
         // it.
         TElement* moved = root->At(2);
         root->RemoveElement(moved);
         root->InsertElement(0, moved);
       },
       "b",
       "root(C(-),A(-),B(-,-))"},
      {"taken out, living on below another group",
       {"A", "B"},
       [](TEntity* root, TEntity* spare) {
         // The old group A stays alive and keeps its name, but it is now a grandchild of the root.
         // Key A must not follow it there and makes a new group at the end.
         TElement* moved = root->At(0);
         root->RemoveElement(moved);
         root->AddElement(spare);
         spare->AddElement(moved);
       },
       "A",
       "root(B(-),D(A(-)),A(-))"},
      {"a group of the same name put in front, another taken out",
       {"A", "B"},
       [](TEntity* root, TEntity*) {
         // The root goes from A, B to new A, A, B and then loses B, so it has two children as
         // before. The count gives no hint of the change. The last key goes to the first A, which
         // was empty; the older one keeps its single element.
         auto* other = new TNameEntity;
         other->SetName("A");
         root->InsertElement(0, other);
         TElement* taken = root->At(2);
         root->RemoveElement(taken);
         delete taken;
       },
       "A",
       "root(A(-),A(-))"},
      {"texts beyond ASCII",
       {"Čáp", "Kos"},
       [](TEntity*, TEntity*) {},
       "čáp",
       "root(Čáp(-,-),Kos(-))"},
  };
  for (const auto& c : cases) {
    auto* root = new TOwnerEntity;
    root->SetName("root");
    auto* spare = new TOwnerEntity;
    spare->SetName("D");
    TGroupper groupper;
    groupper.SetCriterion(level({"Type"}));
    groupper.SetOutput(root);
    // Groups a single element under the given key, the same way for the first keys and for the
    // last one.
    auto put = [&](const std::string& key) {
      TDynamicProperties* element = item({{"Type", key}});
      items.AddElement(element);
      groupper.SetInput(element);
      groupper.DoIt();
    };
    for (const std::string& key : c.keys) put(key);
    c.change(root, spare);
    put(c.last);
    EXPECT_EQ(c.expected, tree(root)) << c.name;
    // A spare that a change added to the root is freed with it, and one left unused has to be
    // deleted here. The question must be asked before the root goes, as the pointer could dangle
    // afterwards.
    if (spare->NoOwners()) delete spare;
    delete root;
  }
}

// An element that, when the groupper adds it to its group, puts the spare
// group in the place of the root's second group: a change of the tree that
// the groupper's own adding brings about.
class TGroupperSwapOnAdd : public TDynamicProperties {
public:
  // This runs whenever the element gets an owner, also when the fixture's list takes it. The swap
  // must therefore stay off until the test sets both pointers.
  void AddOwner(TEntity* entity) override {
    TDynamicProperties::AddOwner(entity);
    if (!root || !spare) return;
    // The root must have two children by now; here the groups A and B were made before this
    // element's turn.
    TElement* second = root->At(1);
    root->RemoveElement(second);
    delete second;
    root->AddElement(spare);
    // Clearing the pointer makes the swap happen once; a further owner would otherwise take out
    // another group.
    root = nullptr;
  }
  static inline TEntity* root = nullptr;
  static inline TEntity* spare = nullptr;
};

// The elements are made before the grouping, so that nothing but the
// groupper's own work changes lists while it runs.
TEST_F(ScriptTools, GroupperSeesTheTreeChangedWhileItAddsAnElement) {
  auto* root = new TOwnerEntity;
  root->SetName("root");
  auto* spare = new TOwnerEntity;
  spare->SetName("D");
  std::vector<TDynamicProperties*> elements;
  for (const char* key : {"A", "B", "C", "d", "b"}) {
    // The capital C alone gets the swapping class. It comes third, after the groups A and B exist
    // and before "d" and "b" test the outcome.
    auto* element = *key == 'C' ? new TGroupperSwapOnAdd : new TDynamicProperties;
    element->SetPropertyStringByName("Type", key);
    items.AddElement(element);
    elements.push_back(element);
  }
  TGroupper groupper;
  groupper.SetCriterion(level({"Type"}));
  groupper.SetOutput(root);
  // The pointers are set after the list has taken the elements, so that the swap waits for the
  // groupper.
  TGroupperSwapOnAdd::root = root;
  TGroupperSwapOnAdd::spare = spare;
  for (TDynamicProperties* element : elements) {
    groupper.SetInput(element);
    groupper.DoIt();
  }
  // Group C is already in the root when its element is added: A, B, C loses B and gains D. Then
  // "d" goes into D, and "b" finds nothing and gets a new group, named in its own spelling.
  EXPECT_EQ("root(A(-),C(-),D(-),b(-))", tree(root));
  // The pointers are static and would outlast the test, pointing to freed entities.
  TGroupperSwapOnAdd::root = TGroupperSwapOnAdd::spare = nullptr;
  delete root;
}

// Names changed between groups that the groupper makes itself: a name given
// elsewhere is seen however many groups were made after it. A step is a key
// to group, or "=" with the place of a root's child and its new name.
TEST_F(ScriptTools, GroupperSeesRenamesAmongTheGroupsItMakes) {
  // In the last case A is renamed to Q, D is made, and Q is renamed back to A before E is made.
  // Key A must then find its old group, giving "A(-,-)", while key Q finds none and makes a new
  // group at the end.
  const struct {
    const char* name;
    std::vector<std::vector<std::string>> steps;
    std::string expected;
  } cases[] = {
      {"renamed, then a group made",
       {{"A"}, {"A"}, {"B"}, {"=", "0", "Z"}, {"C"}, {"A"}},
       "root(Z(-,-),B(-),C(-),A(-))"},
      {"the group made last renamed",
       {{"A"}, {"B"}, {"=", "1", "Y"}, {"B"}, {"A"}},
       "root(A(-,-),Y(-),B(-))"},
      {"renamed into a key, then groups made",
       {{"A"}, {"B"}, {"=", "1", "C"}, {"D"}, {"E"}, {"c"}},
       "root(A(-),C(-,-),D(-),E(-))"},
      {"renamed after the groups were made",
       {{"A"}, {"B"}, {"C"}, {"A"}, {"=", "0", "Z"}, {"A"}},
       "root(Z(-,-),B(-),C(-),A(-))"},
      {"renamed twice between groups made",
       {{"A"}, {"B"}, {"C"}, {"=", "0", "Q"}, {"D"}, {"=", "0", "A"}, {"E"}, {"A"}, {"Q"}},
       "root(A(-,-),B(-),C(-),D(-),E(-),Q(-))"},
  };
  for (const auto& c : cases) {
    auto* root = new TOwnerEntity;
    root->SetName("root");
    TGroupper groupper;
    groupper.SetCriterion(level({"Type"}));
    groupper.SetOutput(root);
    for (const std::vector<std::string>& step : c.steps) {
      if (step[0] == "=") {
        // A place counts the root's children from 0 as they stand at that step, groups made by
        // earlier steps included.
        root->At(std::stoi(step[1]))->SetName(step[2]);
        continue;
      }
      TDynamicProperties* element = item({{"Type", step[0]}});
      items.AddElement(element);
      groupper.SetInput(element);
      groupper.DoIt();
    }
    EXPECT_EQ(c.expected, tree(root)) << c.name;
    delete root;
  }
}

// Many groups, keys of every length and case: each element lands in the
// first group whose name equals its key but for ASCII case, and the groups
// stand in the order of their first elements.
TEST_F(ScriptTools, GroupperManyKeys) {
  // 400 keys three times over, in another order each time, half of them in
  // upper case the second time.
  std::vector<std::string> keys;
  for (int pass = 0; pass < 3; ++pass) {
    for (int i = 0; i < 400; ++i) {
      // 7 has no common factor with 400, so within a pass k takes each value from 0 to 399 once;
      // the pass shifts the starting point by 13.
      const int k = (i * 7 + pass * 13) % 400;
      // The number at the end keeps the keys distinct, and the letters before it vary the length
      // from none to 22: k = 48 gives "kk48", as 48 % 23 is 2. In the second pass it becomes
      // "KK48".
      std::string key = std::string(static_cast<size_t>(k % 23), 'k') + std::to_string(k);
      keys.push_back(pass == 1 && k % 2 == 0 ? AsciiUpperCase(key) : key);
    }
  }
  // The empty key and "___" must share one group, and so must the two spellings ending in
  // 12345678. The shorter one ending in 1234567 needs its own. With the 400 above that makes 403
  // groups.
  keys.insert(keys.end(), {"", "___", "Skupina 12345678", "skupina 12345678", "Skupina 1234567"});
  std::vector<std::string> names;             // the groups expected, in order
  std::map<std::string, std::string> members; // by name: the keys of the group's elements
  for (const std::string& key : keys) {
    const std::string named = key.empty() ? "___" : key;
    // A plain search from the front gives the expected result independently of the way the
    // groupper looks up its groups.
    auto found = std::find_if(names.begin(), names.end(),
                              [&](const std::string& n) { return AsciiSameText(n, named); });
    if (found == names.end()) found = names.insert(names.end(), named);
    // The key is noted as it was given, not as the group is named, so the group "___" expects
    // ";___;": first the empty key, then the literal one.
    members[*found] += key + ";";
  }
  TGroupper groupper;
  groupper.SetCriterion(level({"Type"}));
  for (const std::string& key : keys) {
    TDynamicProperties* element = item({{"Type", key}});
    items.AddElement(element);
    groupper.SetInput(element);
    groupper.DoIt();
  }
  auto* root = As<TEntity>(groupper.GetOutput());
  // The sizes must agree before names is indexed by the root's children below.
  ASSERT_EQ(names.size(), static_cast<size_t>(root->Count()));
  for (int i = 0; i < root->Count(); ++i) {
    auto* group = As<TEntity>(root->At(i));
    ASSERT_EQ(names[i], group->GetName());
    std::string got;
    for (int k = 0; k < group->Count(); ++k)
      got += group->At(k)->GetPropertyStringByName("Type") + ";";
    EXPECT_EQ(members[names[i]], got) << names[i];
  }
  delete root;
}

// The groups go to the present output: another entity, nowhere while it is
// no entity, and to a new root once it is freed.
TEST_F(ScriptTools, GroupperFollowsItsOutput) {
  TGroupper groupper;
  groupper.SetCriterion(level({"Type"}));
  // Reads the output that is set at the moment of the call, so the lines below steer each key by
  // the SetOutput before it.
  auto put = [&](const std::string& key) {
    TDynamicProperties* element = item({{"Type", key}});
    items.AddElement(element);
    groupper.SetInput(element);
    groupper.DoIt();
  };
  auto* first = new TOwnerEntity;
  first->SetName("first");
  auto* second = new TOwnerEntity;
  second->SetName("second");
  auto* text = new TStringElement;
  groupper.SetOutput(first);
  put("A");
  groupper.SetOutput(second);
  put("B");
  // While the output is a text element, key C has nowhere to go and shows up in neither tree. Its
  // element is still freed by the fixture's list.
  groupper.SetOutput(text);
  put("C");
  // Back at the first root, A must join the group made there earlier, though another output was
  // used in between.
  groupper.SetOutput(first);
  put("A");
  put("D");
  EXPECT_EQ("first(A(-,-),D(-))", tree(first));
  EXPECT_EQ("second(B(-))", tree(second));
  // The groupper still has this root as its output when it is deleted. The next DoIt must notice
  // that and make a new one.
  delete first;
  put("E");
  TElement* made = groupper.GetOutput();
  ASSERT_NE(nullptr, made);
  made->SetName("made");
  EXPECT_EQ("made(E(-))", tree(made));
  delete made;
  delete second;
  delete text;
}

// The input reads nil once it is freed, whether it had a handle before it
// was given to the groupper or not.
TEST_F(ScriptTools, GroupperInputReadsNilOnceFreed) {
  for (const bool handled : {false, true}) {
    TGroupper groupper;
    groupper.SetCriterion(level({"Type"}));
    TDynamicProperties* element = item({{"Type", "A"}});
    // Asking for the handle here covers an element that already has one when SetInput gets it; the
    // other round covers one that has not.
    if (handled) element->Handle();
    groupper.SetInput(element);
    EXPECT_EQ(element, groupper.GetInput()) << handled;
    // This element was not put into the fixture's list, so deleting it here does not free it
    // twice.
    delete element;
    EXPECT_EQ(nullptr, groupper.GetInput()) << handled;
    groupper.DoIt();
    EXPECT_EQ(nullptr, groupper.GetOutput()) << handled;
  }
}

// A level's key and the values its items are left with are those of the
// level's own Element and Catenation, whatever kind its items are.
TEST_F(ScriptTools, GroupperKeysAsTheLevelReadsThem) {
  const struct {
    const char* name;
    std::vector<std::string> items; // names; "#" before one makes an integer item
    std::string delimiter;
    std::vector<Row> rows;
  } cases[] = {
      {"one text", {"Type"}, "", {{{"Type", "A"}}, {{"Type", "b"}}, {{"Type", ""}}}},
      {"negated", {"-Num"}, "", {{{"Num", "5"}}, {{"Num", "-3"}}, {{"Num", ""}}, {{"Num", "-"}}}},
      {"joined by a delimiter",
       {"Region", "-Num", "Missing"},
       " / ",
       {{{"Region", "S"}, {"Num", "1"}}, {{"Region", ""}, {"Num", "-2"}}}},
      {"an integer item among texts",
       {"Region", "#Num"},
       "-",
       {{{"Region", "S"}, {"Num", "007"}}, {{"Region", "S"}, {"Num", "x"}}}},
  };
  for (const auto& c : cases) {
    // Builds the level twice from one description: one for the groupper, which owns it, and one
    // that stays with the test as the measure. Sharing a single list would compare it with itself.
    auto makeLevel = [&c] {
      auto* list = new TPropertyList;
      list->SetDelimiter(c.delimiter);
      for (const std::string& name : c.items) {
        if (name[0] == '#') {
          TIntegerElement* number = TIntegerElement::CreateValue(0);
          number->SetName(name.substr(1));
          list->AddElement(number);
        } else {
          // The value "old" shows up in the comparison below if the groupper leaves an item
          // without its new value.
          list->AddNameString(name, "old");
        }
      }
      return list;
    };
    TPropertyList* levelUsed = makeLevel();
    std::unique_ptr<TPropertyList> reference(makeLevel());
    TGroupper groupper;
    groupper.SetCriterion(levelUsed);
    std::vector<std::string> keys;
    for (const Row& row : c.rows) {
      TDynamicProperties* element = item(row);
      items.AddElement(element);
      reference->SetElement(element);
      std::string key = reference->GetCatenation();
      // An empty catenation is looked for as "___", the name that the groupper gives to the group
      // of an empty key.
      keys.push_back(key.empty() ? "___" : key);
      groupper.SetInput(element);
      groupper.DoIt();
      // The values are compared after each row, since the next row overwrites them.
      for (int i = 0; i < reference->Count(); ++i)
        EXPECT_EQ(reference->GetString(i), levelUsed->GetString(i)) << c.name << " item " << i;
    }
    auto* root = As<TEntity>(groupper.GetOutput());
    for (const std::string& key : keys)
      EXPECT_NE(nullptr, root->FindElementName(key)) << c.name << ": " << key;
    delete root;
  }
}

TEST_F(ScriptTools, BlockNames) {
  // The folder is dropped and the name ends at the first dot, so "LES02.A.B" gives "LES02".
  // Without a dot the result is empty, even when the path has a file name.
  const struct {
    std::string path, block;
  } cases[] = {
      {"C:\\Data\\LES01.BLK", "LES01"},
      {"C:\\Data\\LES01", ""},
      {"LES02.A.B", "LES02"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.block, BlockNameOfPath(c.path)) << c.path;
}

// A layer as the block import leaves it: a collection with the texts
// BlockName and TYPE.
class TBlockLayerForTest : public TGeometryElementCollection {
  KUV_CLASS(TBlockLayerForTest)
public:
  std::string FBlockName, FTYPE;
};

KUV_IMPLEMENT_CLASS(TBlockLayerForTest, TGeometryElementCollection, "tests") {
  // The two texts are published under these names, so that they can be read by name without
  // knowledge of this class.
  b.FieldString<&TBlockLayerForTest::FBlockName>("BlockName");
  b.FieldString<&TBlockLayerForTest::FTYPE>("TYPE");
}

// Stand-ins of the classes that the tools know by name only.
class TRaster : public TRectEntity {
  KUV_CLASS(TRaster)
};
KUV_IMPLEMENT_CLASS(TRaster, TRectEntity, "tests") {}
class TInterpretLayer : public TOwnerEntity {
  KUV_CLASS(TInterpretLayer)
};
KUV_IMPLEMENT_CLASS(TInterpretLayer, TOwnerEntity, "tests") {}

// The box is one unit wide and high and starts at x, so that each layer can be recognised by its
// bounds. The caller owns the result.
TBlockLayerForTest* layer(const std::string& name, const std::string& block,
                          const std::string& type, double x) {
  auto* collection = new TBlockLayerForTest;
  collection->SetName(name);
  collection->FBlockName = block;
  collection->FTYPE = type;
  collection->SetMinX(x);
  collection->SetMinY(0);
  collection->SetMaxX(x + 1);
  collection->SetMaxY(1);
  return collection;
}

TEST_F(ScriptTools, FindAndGroupBlockLayers) {
  auto* layers = new TOwnerEntity;
  layers->AddElement(layer("L1", "C:\\Data\\LES01.BLK", "LIN", 0));
  auto* drawn = new TInterpretLayer; // stands for its children
  drawn->AddElement(layer("L2", "C:\\Data\\LES02.BLK", "LIN", 10));
  drawn->AddElement(layer("P1", "C:\\Data\\les01.blk", "PNT", 20));
  layers->AddElement(drawn);
  layers->AddElement(layer("X", "", "LIN", 30));
  auto* raster = new TRaster;
  raster->SetName("R");
  raster->SetMinX(-5);
  raster->SetMinY(-5);
  raster->SetMaxX(-4);
  raster->SetMaxY(-4);
  layers->AddElement(raster);
  auto* anything = new TNameEntity;
  anything->SetName("other");
  layers->AddElement(anything);
  // An empty filter lets each type or name pass, but X has no block name and is not found even
  // then. Case does not count: "lin" finds "LIN", and "LES01" finds P1 with its "les01.blk". Both
  // filters must match, so PNT with LES02 finds nothing. L2 and P1 come from inside the drawn
  // layer.
  const struct {
    std::string type, name, found;
  } cases[] = {
      {"", "", "L1,L2,P1"},
      {"lin", "", "L1,L2"},
      {"", "LES01", "L1,P1"},
      {"PNT", "LES02", ""},
  };
  for (const auto& c : cases) {
    // The output lives for one round and receives layers that their tree goes on owning; the next
    // round searches the same tree again.
    TNameEntity output;
    TTool* t = tool("TFindBlockLayer", layers, {});
    t->SetPropertyStringByName("LayerType", c.type);
    t->SetPropertyStringByName("LayerName", c.name);
    t->SetOutput(&output);
    t->DoIt();
    std::string found;
    for (int i = 0; i < output.Count(); ++i) found += (i ? "," : "") + output.At(i)->GetName();
    EXPECT_EQ(c.found, found) << c.type << " " << c.name;
    delete t;
  }
  auto* groups = new TRectEntity;
  TTool* t = tool("TBlockLayersTool", layers, {});
  t->SetOutput(groups);
  t->DoIt();
  std::string names;
  for (int i = 0; i < groups->Count(); ++i) names += (i ? "," : "") + groups->At(i)->GetName();
  // A group is named by type and block name joined with "_", in the spelling of the layer:
  // "PNT_les01". X without a block gives "LIN_", the raster goes to a fixed name, and the plain
  // entity makes no group.
  EXPECT_EQ("LIN_LES01,LIN_LES02,PNT_les01,LIN_,RAS_RAK", names);
  auto* lin01 = As<TRectEntity>(groups->FindElementName("LIN_LES01"));
  ASSERT_NE(nullptr, lin01);
  EXPECT_EQ(0, lin01->GetMinX());
  EXPECT_EQ(1, lin01->GetMaxX());
  // The output grows over its groups: -5 comes from the raster, and 31 from X, which starts at 30
  // and is one wide.
  EXPECT_EQ(-5, groups->GetMinX());
  EXPECT_EQ(31, groups->GetMaxX());
  delete t;
  // The groups go before the tree that also owns the layers in them.
  delete groups;
  delete layers;
}

TEST_F(ScriptTools, ShowMessageAndScriptTool) {
  call("TShowMessage", {"Hotovo"});
  // The size is asserted before the entry is read, as an index into an empty list would be
  // undefined.
  ASSERT_EQ(1u, ui.Shown.size());
  EXPECT_EQ("Hotovo", ui.Shown[0].text);
  std::filesystem::create_directories(folder / "X");
  write("X/start.pex", "TShowMessage('z rootu')\n");
  const std::string previous = RootFolder();
  // The script is given by a path relative to the root folder, so the root is pointed at the
  // test's folder. The old value is put back before the next ASSERT, which could leave the test
  // early.
  SetRootFolder(folder.string());
  call("TScriptTool", {"X\\start.pex"});
  SetRootFolder(previous);
  ASSERT_EQ(2u, ui.Shown.size());
  EXPECT_EQ("z rootu", ui.Shown[1].text);
}

// The script runs once for each child, with that child as the active element, so three children
// end up renamed.
TEST_F(ScriptTools, ForEachRunsScriptPerChild) {
  write("each.pex", "ACTIVEELEMENT.Name = 'seen'\n");
  auto* entity = new TNameEntity;
  for (int i = 0; i < 3; ++i) entity->AddElement(new TNameEntity);
  TTool* t = tool("TForEachDoScript", entity, {folder.string() + "/", "each.pex"});
  t->DoIt();
  for (int i = 0; i < 3; ++i) EXPECT_EQ("seen", entity->At(i)->GetName());
  // The tool's input is changed by the run: afterwards it is the last child, no longer the entity
  // that was given.
  EXPECT_EQ(entity->At(2), t->GetInput());
  delete t;
  auto* empty = new TNameEntity;
  t = tool("TForEachDoScript", empty, {folder.string() + "/", "missing.pex"});
  t->DoIt();
  // With no children the missing script is never asked for, so no message appears.
  EXPECT_TRUE(ui.Shown.empty());
  delete t;
  delete empty;
  delete entity;
}

} // namespace
} // namespace kuv
