// Comparison of element trees: matching modes, statuses, differences, stop classes and progress.
#include "model/tree_comparison.h"

#include "model/class_registry.h"
#include "model/property_access.h"
#include "model/tests/deep_trees.h"
#include "model/tests/tool_test_support.h"
#include "model/typed_values.h"

#include <string>
#include <vector>

namespace kuv {
namespace {

using test::Delivered;

// Compares pairs of element trees with TCompareModel and checks the tree of result nodes that
// comes out. A test builds two trees below the shared holder, makes a model, sets the matching
// mode, script or stop classes, and then calls run. Assigning Model2 is what starts the
// comparison, so all settings must be in place before it. The results are read as "name:status"
// lines, one level at a time, and progress messages are read from the delivery log of the base
// fixture.
class TreeComparison : public test::ToolTest {
protected:
  // Trees hang below `holder`, so they outlive the comparison model.
  TOwnerEntity* tree(const std::string& name) {
    auto* root = new TOwnerEntity;
    root->SetName(name);
    holder.AddElement(root);
    return root;
  }
  // Returns the new element so that calls can be nested: add(add(one, "A"), "X") hangs X below A.
  static TStringEntity* add(TEntity* parent, const std::string& name,
                            const std::string& value = "") {
    auto* e = new TStringEntity;
    e->SetName(name);
    e->SetValue(value);
    parent->AddElement(e);
    return e;
  }
  // The comparison model is a child of the holder too, so a test that wants it gone early frees it
  // with holder.FreeElement.
  TCompareModel* model() {
    auto* m = new TCompareModel;
    holder.AddElement(m);
    return m;
  }
  // A compare-script entry for the class, filled through its published properties.
  static void describe(TCompareClassModels* script, const char* className,
                       std::vector<const char*> keys, std::vector<const char*> properties) {
    // Writing NewClassName adds an entry and makes it the actual one, which the next line fetches.
    // The order of the two cannot be swapped.
    SetPropStringByName(script, "NewClassName", className);
    TObject* entry = GetPropObjectByName(script, "ActualClassModel");
    // A failed ASSERT leaves only this helper, not the calling test, which runs on with an
    // incomplete script.
    ASSERT_NE(entry, nullptr) << className;
    // Each write appends one name instead of replacing the last. Key properties decide which
    // elements belong together; the other properties are then compared within a pair.
    for (const char* key : keys) SetPropStringByName(entry, "NextKeyProperty", key);
    for (const char* property : properties) SetPropStringByName(entry, "NextProperty", property);
  }
  // Model1 has to come first, because setting Model2 runs the comparison at once with whatever
  // Model1 is by then.
  static void run(TCompareModel* m, TElement* model1, TElement* model2) {
    SetPropObjectByName(m, "Model1", model1);
    SetPropObjectByName(m, "Model2", model2);
  }
  static std::vector<TCompareNode*> nodes(TCompareNode* node) {
    std::vector<TCompareNode*> list;
    for (TElement* e : node->GetNodes()->Elements()) list.push_back(As<TCompareNode>(e));
    return list;
  }
  // "name:status" of each node below, in order.
  static std::vector<std::string> summary(TCompareNode* node) {
    std::vector<std::string> lines;
    for (TCompareNode* n : nodes(node))
      lines.push_back(n->GetName() + ":" + GetPropStringByName(n, "Status"));
    return lines;
  }
  using Lines = std::vector<std::string>;

  // Destroyed after TearDown, so the trees and the comparison model go only when the world has
  // already been deleted.
  TNameEntity holder;
};

// Without a chosen mode, elements are matched by name, ignoring case and position. "A" pairs with
// "a", and A1 and A2 pair although the second tree has them swapped.
TEST_F(TreeComparison, EqualNamesGiveANodeForEveryElementAllOk) {
  TOwnerEntity* one = tree("lhc");
  TOwnerEntity* two = tree("lhc");
  TStringEntity* a1 = add(one, "A");
  add(a1, "A1");
  add(a1, "A2");
  add(one, "B");
  TStringEntity* a2 = add(two, "a");
  add(a2, "A2");
  add(a2, "A1");
  add(two, "B");
  TCompareModel* m = model();
  run(m, one, two);
  EXPECT_EQ(m->GetStatus(), TCompareStatus::csOK);
  EXPECT_EQ(m->GetGlobalStatus(), TCompareStatus::csOK);
  EXPECT_EQ(m->GetDifferences(), 0);
  EXPECT_EQ(m->GetName(), "lhc");
  // Nodes take their names and their order from the first tree; the other spelling is kept in
  // Model2Name.
  EXPECT_EQ(summary(m), (Lines{"A:csOK", "B:csOK"}));
  TCompareNode* a = nodes(m)[0];
  EXPECT_EQ(a->GetModel1(), a1);
  EXPECT_EQ(a->GetModel2(), a2);
  EXPECT_EQ(a->GetModel2Name(), "a");
  EXPECT_EQ(summary(a), (Lines{"A1:csOK", "A2:csOK"}));
  EXPECT_EQ(GetPropStringByName(m, "Comment"), "Comparing elements: ");
  EXPECT_EQ(GetPropStringByName(m, "DifferencesText"), "Difs: ");
}

// Nodes of the first tree come first, then those found only in the second. A node with one side
// missing gets no nodes below it, so Y and Z appear nowhere.
TEST_F(TreeComparison, RemovedElementIsNotDescendedIntoAndAddedOneComesLast) {
  TOwnerEntity* one = tree("one");
  TOwnerEntity* two = tree("two");
  add(add(one, "A"), "X");
  add(add(one, "B"), "Y");
  add(add(two, "C"), "Z");
  add(add(two, "A"), "X");
  TCompareModel* m = model();
  run(m, one, two);
  EXPECT_EQ(summary(m), (Lines{"A:csOK", "B:csRightNotFound", "C:csLeftNotFound"}));
  std::vector<TCompareNode*> list = nodes(m);
  EXPECT_EQ(list[1]->GetModel2(), nullptr);
  EXPECT_EQ(list[1]->GetNodes()->Count(), 0);
  EXPECT_EQ(list[2]->GetModel1(), nullptr);
  EXPECT_EQ(list[2]->GetNodes()->Count(), 0);
  // The global status covers the whole subtree: the root reports a difference because of B and C,
  // while A, with nothing wrong below it, stays csOK.
  EXPECT_EQ(m->GetGlobalStatus(), TCompareStatus::csDifference);
  EXPECT_EQ(list[0]->GetGlobalStatus(), TCompareStatus::csOK);
  // Missing and added elements change the statuses but are not counted as differences.
  EXPECT_EQ(m->GetDifferences(), 0);
}

// The second tree's children must be looked at even when the element of the first tree has none,
// or New would go unnoticed.
TEST_F(TreeComparison, AddedElementsBelowAChildlessElementAreFound) {
  TOwnerEntity* one = tree("one");
  TOwnerEntity* two = tree("two");
  add(one, "A");
  add(add(two, "A"), "New");
  TCompareModel* m = model();
  run(m, one, two);
  ASSERT_EQ(summary(m), (Lines{"A:csOK"}));
  EXPECT_EQ(summary(nodes(m)[0]), (Lines{"New:csLeftNotFound"}));
}

TEST_F(TreeComparison, NameAndClassMatchTheFirstOfTheSameClass) {
  TOwnerEntity* one = tree("one");
  TOwnerEntity* two = tree("two");
  add(one, "A", "1");
  auto* plain = new TNameEntity;
  plain->SetName("a");
  // This element has the right name but the wrong class and stands before the right one, so the
  // search has to pass over it and leave it to be reported as added.
  two->AddElement(plain);
  TStringEntity* same = add(two, "a", "2");
  TCompareModel* m = model();
  m->SetCompareType(TCompareType::ctCompareNameAndClass);
  run(m, one, two);
  std::vector<TCompareNode*> list = nodes(m);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->GetModel2(), same);
  // The values "1" and "2" differ, but this mode looks at name and class only.
  EXPECT_EQ(list[0]->GetStatus(), TCompareStatus::csOK);
  EXPECT_EQ(list[1]->GetModel2(), plain);
  EXPECT_EQ(list[1]->GetStatus(), TCompareStatus::csLeftNotFound);
}

TEST_F(TreeComparison, KeyPropertiesMarkAddedRemovedAndChangedElements) {
  TOwnerEntity* one = tree("stands");
  TOwnerEntity* two = tree("stands");
  add(one, "1a", "smrk");
  add(one, "1b", "buk");
  add(one, "2a", "dub");
  add(two, "2A", "dub");
  add(two, "1a", "jedle");
  add(two, "3c", "borovice");
  TCompareModel* m = model();
  auto* script = As<TCompareClassModels>(GetPropObjectByName(m, "CompareScript"));
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(script->GetName(), "Compare Script");
  // In ctCompareAll mode the script needs an entry for the roots' class too. This one has no keys
  // and no properties, so the roots are paired without comparing anything.
  describe(script, "TOwnerEntity", {}, {});
  describe(script, "TStringEntity", {"Name"}, {"Value"});
  SetPropStringByName(m, "CompareType", "ctCompareAll");
  run(m, one, two);
  EXPECT_EQ(summary(m),
            (Lines{"1a:csDifference", "1b:csRightNotFound", "2a:csOK", "3c:csLeftNotFound"}));
  TCompareNode* changed = nodes(m)[0];
  // "s" (115) against "j" (106).
  EXPECT_EQ(changed->GetErrProps()->GetStringByName("Value"), "9");
  EXPECT_EQ(changed->GetErrProps()->GetName(), "Differences");
  // Only properties that differ are listed, so there is one entry, for Value.
  EXPECT_EQ(changed->GetErrProps()->Count(), 1);
  // Only 1a counts, as the pair whose values differ; 1b and 3c have no partner.
  EXPECT_EQ(m->GetDifferences(), 1);
  EXPECT_EQ(m->GetGlobalStatus(), TCompareStatus::csDifference);
}

// The value is the difference between the first characters that differ: "1" (49) against "3" (51)
// gives -2. When one text ends first the result is -1, whatever the next character is, as ""
// against "x" shows. Case is ignored for the ASCII letters here but not for "č" and "Č", whose
// codes are 1 apart.
TEST_F(TreeComparison, ComparisonValueOfTexts) {
  struct Case {
    const char* one;
    const char* two;
    const char* value; // nullptr: equal
  };
  const Case cases[] = {
      {"abc", "ABC", nullptr}, {"1", "3", "-2"}, {"a", "ab", "-1"},         {"b", "a", "1"},
      {"č", "Č", "1"},         {"", "x", "-1"},  {"Lesy", "lesy", nullptr},
  };
  for (const Case& c : cases) {
    TOwnerEntity* one = tree("one");
    TOwnerEntity* two = tree("two");
    add(one, "k", c.one);
    add(two, "k", c.two);
    TCompareModel* m = model();
    describe(m->GetCompareScript(), "TOwnerEntity", {}, {});
    describe(m->GetCompareScript(), "TStringEntity", {"Name"}, {"Value"});
    m->SetCompareType(TCompareType::ctCompareAll);
    run(m, one, two);
    // Uses at, so a comparison that gave no node throws here instead of reading past the end.
    TCompareNode* node = nodes(m).at(0);
    if (!c.value) {
      EXPECT_EQ(node->GetStatus(), TCompareStatus::csOK) << c.one << " " << c.two;
    } else {
      EXPECT_EQ(node->GetStatus(), TCompareStatus::csDifference) << c.one << " " << c.two;
      EXPECT_EQ(node->GetErrProps()->GetStringByName("Value"), c.value) << c.one << " " << c.two;
    }
  }
}

// By default a differing pair ends the descent and counts as one difference. With
// CompareThruDifference the run goes on to R below it and the count stays 0. The global status
// reports the difference either way.
TEST_F(TreeComparison, DifferingPairIsDescendedIntoOnlyThroughDifferences) {
  struct Case {
    bool thru;
    int differences;
    Lines below;
  };
  const Case cases[] = {
      {false, 1, {}},
      {true, 0, {"R:csOK"}},
  };
  for (const Case& c : cases) {
    TOwnerEntity* one = tree("one");
    TOwnerEntity* two = tree("two");
    add(add(one, "Q", "1"), "R", "x");
    add(add(two, "Q", "3"), "R", "x");
    TCompareModel* m = model();
    describe(m->GetCompareScript(), "TOwnerEntity", {}, {});
    describe(m->GetCompareScript(), "TStringEntity", {"Name"}, {"Value"});
    m->SetCompareType(TCompareType::ctCompareAll);
    m->SetCompareThruDifference(c.thru);
    run(m, one, two);
    TCompareNode* q = nodes(m).at(0);
    EXPECT_EQ(q->GetStatus(), TCompareStatus::csDifference) << c.thru;
    EXPECT_EQ(q->GetErrProps()->GetStringByName("Value"), "-2") << c.thru;
    EXPECT_EQ(m->GetDifferences(), c.differences) << c.thru;
    EXPECT_EQ(summary(q), c.below) << c.thru;
    EXPECT_EQ(m->GetGlobalStatus(), TCompareStatus::csDifference) << c.thru;
  }
}

// A stop class ends the descent after the pair itself is compared. R and S below Q do not match,
// so any step into Q would spoil the global csOK.
TEST_F(TreeComparison, StopClassIsComparedButNotDescendedInto) {
  TOwnerEntity* one = tree("one");
  TOwnerEntity* two = tree("two");
  add(add(one, "Q"), "R");
  add(add(two, "Q"), "S");
  TCompareModel* m = model();
  TCompareStops* stops = m->GetStopClasses();
  EXPECT_EQ(stops->GetName(), "STOPC");
  describe(stops, "TStringEntity", {}, {});
  run(m, one, two);
  ASSERT_EQ(summary(m), (Lines{"Q:csOK"}));
  EXPECT_EQ(nodes(m)[0]->GetNodes()->Count(), 0);
  // The roots are named "one" and "two", so csOK also shows that they are paired as given,
  // whatever their names.
  EXPECT_EQ(m->GetGlobalStatus(), TCompareStatus::csOK);
}

// A stored tree may hold an element below itself: the run compares it where
// it meets it again, but does not go into it a second time.
TEST_F(TreeComparison, ElementThatHoldsItselfIsComparedButNotDescendedIntoAgain) {
  TOwnerEntity* roots[] = {tree("lhc"), tree("lhc")};
  std::vector<TStringEntity*> loops;
  for (TOwnerEntity* root : roots) {
    TStringEntity* a = add(root, "A");
    add(a, "A1");
    // Two kinds of loop: A below itself, and the root below its own child. The run has to
    // recognise both.
    a->AddElement(a);
    a->AddElement(root);
    loops.push_back(a);
  }
  TCompareModel* m = model();
  run(m, roots[0], roots[1]);
  EXPECT_EQ(m->GetGlobalStatus(), TCompareStatus::csOK);
  ASSERT_EQ(summary(m), (Lines{"A:csOK"}));
  TCompareNode* a = nodes(m)[0];
  ASSERT_EQ(summary(a), (Lines{"A1:csOK", "A:csOK", "lhc:csOK"}));
  for (TCompareNode* again : {nodes(a)[1], nodes(a)[2]})
    EXPECT_EQ(again->GetNodes()->Count(), 0) << again->GetName();
  EXPECT_EQ(nodes(a)[1]->GetModel2(), loops[1]);
  EXPECT_EQ(nodes(a)[2]->GetModel2(), roots[1]);
  // The loops are taken out by hand, so the holder is left with plain trees to free.
  for (int i = 0; i < 2; ++i) {
    loops[i]->RemoveElement(loops[i]);
    loops[i]->RemoveElement(roots[i]);
  }
}

// The TOwnerEntity entry also serves the TStringEntity elements, so P is paired, but nothing in
// the script covers the TNameEntity children. They stay unmatched on both sides, although both are
// called N, and P gets csClassNotFound.
TEST_F(TreeComparison, ChildOfAClassWithoutEntryFindsNoMatch) {
  TOwnerEntity* one = tree("one");
  TOwnerEntity* two = tree("two");
  TStringEntity* parent1 = add(one, "P");
  TStringEntity* parent2 = add(two, "P");
  auto* plain1 = new TNameEntity;
  plain1->SetName("N");
  parent1->AddElement(plain1);
  auto* plain2 = new TNameEntity;
  plain2->SetName("N");
  parent2->AddElement(plain2);
  TCompareModel* m = model();
  describe(m->GetCompareScript(), "TOwnerEntity", {"Name"}, {});
  m->SetCompareType(TCompareType::ctCompareAll);
  run(m, one, two);
  TCompareNode* p = nodes(m).at(0);
  EXPECT_EQ(p->GetStatus(), TCompareStatus::csClassNotFound);
  EXPECT_EQ(summary(p), (Lines{"N:csRightNotFound", "N:csLeftNotFound"}));
  EXPECT_EQ(nodes(p)[1]->GetModel2(), plain2);
}

// With no keys, any element of the same class fits. "a" pairs with "b" and not with the
// TNameEntity of its own name, and "c" is left over as added.
TEST_F(TreeComparison, EmptyKeyListMatchesTheFirstChildOfTheSameClass) {
  TOwnerEntity* one = tree("one");
  TOwnerEntity* two = tree("two");
  add(one, "a");
  auto* plain = new TNameEntity;
  plain->SetName("a");
  two->AddElement(plain);
  TStringEntity* first = add(two, "b");
  add(two, "c");
  TCompareModel* m = model();
  describe(m->GetCompareScript(), "TOwnerEntity", {}, {});
  m->SetCompareType(TCompareType::ctCompareAll);
  run(m, one, two);
  EXPECT_EQ(nodes(m).at(0)->GetModel2(), first);
  EXPECT_EQ(summary(m), (Lines{"a:csOK", "a:csLeftNotFound", "c:csLeftNotFound"}));
}

TEST_F(TreeComparison, SecondRunStartsAfresh) {
  TOwnerEntity* one = tree("one");
  TOwnerEntity* two = tree("two");
  add(one, "A");
  add(two, "A");
  add(two, "B");
  TCompareModel* m = model();
  run(m, one, two);
  const Lines expected = {"A:csOK", "B:csLeftNotFound"};
  EXPECT_EQ(summary(m), expected);
  Delivered().clear();
  // Setting the same tree again is enough to start a second run, whose nodes must replace the
  // first ones and not join them.
  m->SetModel2(two);
  EXPECT_EQ(summary(m), expected);
  EXPECT_EQ(m->GetNodes()->Count(), 2);
  // The model holds the compared trees among its own children, so a second run must not add the
  // same tree again.
  int twos = 0;
  for (TElement* e : m->Elements()) twos += e == two;
  EXPECT_EQ(twos, 1);
  // Progress ran to 100 again, not beyond.
  int last = 0;
  for (const auto& d : Delivered())
    if (d.number == tm_Progress) last = d.progress;
  EXPECT_EQ(last, 100);
}

// A TNameElement keeps no list of its owners, so the comparison cannot rely on one to tell whether
// an element has been matched.
TEST_F(TreeComparison, MatchedElementsWithoutOwnerListsAreNotReportedAsAdded) {
  TOwnerEntity* one = tree("one");
  TOwnerEntity* two = tree("two");
  for (TOwnerEntity* root : {one, two}) {
    auto* leaf = new TNameElement;
    leaf->SetName("leaf");
    root->AddElement(leaf);
  }
  TCompareModel* m = model();
  run(m, one, two);
  EXPECT_EQ(summary(m), (Lines{"leaf:csOK"}));
  // The leaves keep no owner list: the comparison lets go of them unfreed.
  holder.FreeElement(m);
  ASSERT_EQ(one->Count(), 1);
  EXPECT_EQ(one->At(0)->GetName(), "leaf");
  EXPECT_EQ(two->At(0)->GetName(), "leaf");
}

// The compared elements are string lists themselves, the same type as the list of differences. The
// model must write into a list of its own, so both originals keep their single entry.
TEST_F(TreeComparison, DifferencesNeverGoIntoAComparedStringList) {
  auto* one = new TStringListElement;
  auto* two = new TStringListElement;
  one->SetName("list");
  two->SetName("list");
  one->AddNameString("x", "1");
  two->AddNameString("x", "2");
  holder.AddElement(one);
  holder.AddElement(two);
  TCompareModel* m = model();
  describe(m->GetCompareScript(), "TStringListElement", {}, {"ValuesString"});
  m->SetCompareType(TCompareType::ctCompareAll);
  run(m, one, two);
  EXPECT_EQ(m->GetStatus(), TCompareStatus::csDifference);
  EXPECT_EQ(one->Count(), 1);
  EXPECT_EQ(two->Count(), 1);
  TStringListElement* errors = m->GetErrProps();
  EXPECT_NE(errors, one);
  // "1" (49) against "2" (50) gives -1.
  EXPECT_EQ(errors->GetStringByName("ValuesString"), "-1");
}

TEST_F(TreeComparison, ProgressReportsTheDifferencesAndEnds) {
  TOwnerEntity* one = tree("one");
  TOwnerEntity* two = tree("two");
  add(add(one, "Q", "1"), "R");
  add(two, "Q", "2");
  TCompareModel* m = model();
  describe(m->GetCompareScript(), "TOwnerEntity", {}, {});
  describe(m->GetCompareScript(), "TStringEntity", {"Name"}, {"Value"});
  m->SetCompareType(TCompareType::ctCompareAll);
  // No ProcessMessages call is needed after this, since the end of progress delivers what is still
  // queued.
  run(m, one, two);
  std::vector<std::string> seen;
  for (const auto& d : Delivered()) {
    if (d.number == tm_StartProgress)
      seen.push_back("start " + d.processName + std::to_string(d.minimum) + ".." +
                     std::to_string(d.maximum));
    if (d.number == tm_ProgressText) seen.push_back("text " + d.text);
    if (d.number == tm_Progress) seen.push_back("at " + std::to_string(d.progress));
    if (d.number == tm_EndProgress) seen.push_back("end");
  }
  // The process name already ends in a space, and the range is appended directly to it. Q is the
  // one difference counted, and R below it is not reached.
  EXPECT_EQ(seen, (Lines{"start Comparing elements: 0..100", "text Difs:  1", "at 100", "end"}));
}

// The script answers with the entry of the closest class. An answer given earlier must not stick:
// a TStringEntity entry added later takes over, and removing it brings the general entry back.
TEST_F(TreeComparison, ScriptAnswersAnEntryAddedAfterItWasAsked) {
  TCompareModel* m = model();
  TCompareClassModels* script = m->GetCompareScript();
  describe(script, "TOwnerEntity", {"Name"}, {});
  TStringEntity probe;
  TCompareClassModel* general = script->CheckClassModel(&probe);
  ASSERT_NE(general, nullptr);
  EXPECT_EQ(general->GetElementClassName(), "TOwnerEntity");
  describe(script, "TStringEntity", {"Value"}, {});
  TCompareClassModel* special = script->CheckClassModel(&probe);
  ASSERT_NE(special, nullptr);
  EXPECT_EQ(special->GetElementClassName(), "TStringEntity");
  // The actual item is the entry described last, so this removes the one for TStringEntity.
  SetPropStringByName(script, "DeleteActualItem", "True");
  EXPECT_EQ(script->CheckClassModel(&probe), general);
}

TEST_F(TreeComparison, FreeingTheComparisonKeepsTheComparedTrees) {
  TOwnerEntity* one = tree("one");
  TOwnerEntity* two = tree("two");
  TStringEntity* a1 = add(one, "A");
  TStringEntity* a2 = add(two, "A");
  TCompareModel* m = model();
  run(m, one, two);
  // Two owners: the parent in the tree and the comparison, which holds the elements it compared.
  // Freeing the comparison must give up only its own share.
  EXPECT_EQ(a1->GetOwnersCount(), 2);
  holder.FreeElement(m);
  EXPECT_EQ(a1->GetOwnersCount(), 1);
  EXPECT_EQ(a2->GetOwnersCount(), 1);
  EXPECT_EQ(one->GetOwnersCount(), 1);
  EXPECT_EQ(one->Count(), 1);
}

// Far deeper than a comparison calling itself per level could go on any
// thread's stack; a million levels compare as well, but take two nodes
// and two compared elements per level, more memory than a test should.
TEST_F(TreeComparison, DeepChainsAreComparedWithoutRecursion) {
  constexpr int depth = 200000;
  TOwnerEntity* one = test::MakeChain<TOwnerEntity>(depth);
  TOwnerEntity* two = test::MakeChain<TOwnerEntity>(depth);
  // Every level gets the same name, so each pair matches. The walk follows the first child in a
  // loop, because recursion would run out of stack at this depth.
  for (TEntity* chain : {one, two})
    for (TEntity* e = chain; e; e = e->Count() ? static_cast<TEntity*>(e->At(0)) : nullptr)
      e->SetName("x");
  // Kept out of the holder, since the model and both chains are freed together by FreeTreeApart at
  // the end.
  auto* m = new TCompareModel;
  run(m, one, two);
  EXPECT_EQ(m->GetStatus(), TCompareStatus::csOK);
  EXPECT_EQ(m->GetGlobalStatus(), TCompareStatus::csOK);
  // Starts at 1 for the root pair, and each node below adds one, so a full comparison ends at
  // exactly 200000.
  int levels = 1;
  for (TCompareNode* node = m; node->GetNodes()->Count() > 0; ++levels) {
    ASSERT_EQ(node->GetNodes()->Count(), 1);
    node = node->GetCompareNode(0);
    // ASSERT ends the test at the first bad level instead of printing a failure for each one that
    // follows.
    ASSERT_EQ(node->GetStatus(), TCompareStatus::csOK);
  }
  EXPECT_EQ(levels, depth);
  test::FreeTreeApart(m); // the nodes hold both chains as well
}

TEST_F(TreeComparison, ClassesAreCreatedByName) {
  for (const char* name : {"TCompareModel", "TCompareNode", "TCompareNodes"}) {
    TElement* e = CreateElementByClassName(name);
    ASSERT_NE(e, nullptr) << name;
    EXPECT_EQ(e->ClassName(), name);
    delete e;
  }
  // The node list has a fixed name: setting another has no effect on what GetName returns.
  TCompareNodes nodesList;
  nodesList.SetName("anything");
  EXPECT_EQ(nodesList.GetName(), "NODES");
}

} // namespace
} // namespace kuv
