// Selectors: which elements of a three-level tree each variant selects, and their failures.
#include "script/selectors.h"

#include "model/class_registry.h"
#include "model/tests/test_support.h"
#include "platform/handles.h"
#include "script/operator_tree.h"
#include "script/register_classes.h"
#include "script/syntax.h"

#include <functional>

namespace kuv {
namespace {

// Tree nodes and leaves with a published Hit that the conditions test.
class TSelNode : public TOwnerEntity {
  KUV_CLASS(TSelNode)
public:
  int32_t FHit = 0;
};
KUV_IMPLEMENT_CLASS(TSelNode, TOwnerEntity, "tests") { b.FieldInteger<&TSelNode::FHit>("Hit"); }

class TSelLeaf : public TOwnerElement {
  KUV_CLASS(TSelLeaf)
public:
  int32_t FHit = 0;
};
KUV_IMPLEMENT_CLASS(TSelLeaf, TOwnerElement, "tests") { b.FieldInteger<&TSelLeaf::FHit>("Hit"); }

// The tree (Hit in brackets), held by `holder` so that Root has an owner:
//   Root [0]                    depth 1
//     A [1]       C [1, leaf]   depth 2
//       A1 [1, leaf] A2 [0, leaf]
//     B [0]
//       B1 [1, leaf] B2 [1]     depth 3
class Selectors : public test::ModelTest {
protected:
  void SetUp() override {
    test::ModelTest::SetUp();
    RegisterScriptClasses();
    root = node(&holder, "Root", 0);
    TEntity* a = node(root, "A", 1);
    leaf(a, "A1", 1);
    leaf(a, "A2", 0);
    TEntity* b = node(root, "B", 0);
    leaf(b, "B1", 1);
    node(b, "B2", 1);
    leaf(root, "C", 1);
  }

  static TEntity* node(TEntity* parent, const char* name, int hit) {
    auto* n = new TSelNode;
    n->SetName(name);
    n->FHit = hit;
    parent->AddElement(n);
    return n;
  }
  static void leaf(TEntity* parent, const char* name, int hit) {
    auto* l = new TSelLeaf;
    l->SetName(name);
    l->FHit = hit;
    parent->AddElement(l);
  }

  // Runs the selector on the input and answers the names it selected; the
  // output is taken and freed.
  static std::string run(TSelector& selector, TElement* input) {
    selector.SetInput(input);
    selector.DoIt();
    auto* output = As<TEntity>(selector.GetOutput());
    std::string names;
    if (!output) return "(no output)";
    for (TElement* e : output->Elements()) names += (names.empty() ? "" : " ") + e->GetName();
    selector.SetOutput(nullptr);
    delete output;
    return names;
  }

  // The message and position of the SyntaxExcept that the call raises.
  static std::string syntaxError(const std::function<void()>& call) {
    try {
      call();
    } catch (const SyntaxExcept& e) {
      return std::string(e.what()) + " @" + std::to_string(e.Pos);
    }
    return "";
  }

  TOwnerEntity holder;
  TEntity* root = nullptr;
};

struct SelectorCase {
  const char* className;
  int maxLevel;
  bool onlyLevel;
  const char* selected;
};

TEST_F(Selectors, EachVariantSelectsItsShareOfTheTree) {
  const SelectorCase cases[] = {
      {"TAllSelector", 0, false, "A A1 B1 B2 C"},
      {"TFirstSelector", 0, false, "A B1 B2 C"}, // nothing below A; B's children still tested
      {"TAbsFirstSelector", 0, false, "A"},
      {"TLevelSelector", 0, false, ""}, // only the input is tested
      {"TLevelSelector", 2, false, "A C"},
      {"TLevelSelector", 2, true, "A C"},
      {"TLevelSelector", 3, false, "A A1 B1 B2 C"},
      {"TLevelSelector", 3, true, "A1 B1 B2"},
  };
  for (const SelectorCase& c : cases) {
    SCOPED_TRACE(std::string(c.className) + " " + std::to_string(c.maxLevel));
    auto* selector = static_cast<TSelector*>(CreateElementByClassName(c.className));
    ASSERT_NE(selector, nullptr);
    selector->SetPropertyStringByName("Condition", "HIT = 1");
    if (c.maxLevel) selector->SetPropertyIntByName("Maxlevel", c.maxLevel);
    if (c.onlyLevel) selector->SetPropertyStringByName("OnlyLevel", "True");
    EXPECT_EQ(run(*selector, root), c.selected);
    delete selector;
  }
}

TEST_F(Selectors, SelectedInputAndElementsWithoutOwners) {
  // Root matches now; the first selectors stop at it.
  static_cast<TSelNode*>(root)->FHit = 1;
  const SelectorCase withOwner[] = {
      {"TAllSelector", 0, false, "Root A A1 B1 B2 C"},
      {"TFirstSelector", 0, false, "Root"},
      {"TAbsFirstSelector", 0, false, "Root"},
      {"TLevelSelector", 0, false, "Root"},
  };
  for (const SelectorCase& c : withOwner) {
    SCOPED_TRACE(c.className);
    auto* selector = static_cast<TSelector*>(CreateElementByClassName(c.className));
    selector->FCond = "HIT = 1";
    EXPECT_EQ(run(*selector, root), c.selected);
    delete selector;
  }
  // An input that no entity holds is selected by TAllSelector only (and then
  // belongs to the output alone, which frees it).
  const SelectorCase withoutOwner[] = {
      {"TAllSelector", 0, false, "Loose"},
      {"TFirstSelector", 0, false, ""},
      {"TAbsFirstSelector", 0, false, ""},
      {"TLevelSelector", 0, false, ""},
  };
  for (const SelectorCase& c : withoutOwner) {
    SCOPED_TRACE(c.className);
    auto* loose = new TSelNode;
    loose->SetName("Loose");
    loose->FHit = 1;
    uint64_t looseHandle = loose->Handle();
    auto* selector = static_cast<TSelector*>(CreateElementByClassName(c.className));
    selector->FCond = "HIT = 1";
    EXPECT_EQ(run(*selector, loose), c.selected);
    delete selector;
    if (ResolveHandle(looseHandle)) delete loose;
  }
}

TEST_F(Selectors, OutputIsKeptBetweenRunsSoElementsComeTwice) {
  TAllSelector selector;
  selector.FCond = "Name = 'B1' OR Name = 'C'";
  selector.SetInput(root);
  selector.DoIt();
  TOwnerEntity* output = selector.GetSelectedElements();
  EXPECT_EQ(output->GetName(), "Selected elements");
  selector.DoIt();
  EXPECT_EQ(selector.GetOutput(), output);
  EXPECT_EQ(run(selector, root), "B1 C B1 C B1 C");
  // The output was one more owner: freeing it left the tree whole.
  EXPECT_EQ(root->GetCount(), 3);
}

TEST_F(Selectors, ConditionIsCompiledAnewForEveryRun) {
  TAbsFirstSelector selector;
  selector.FCond = "HIT = 1";
  EXPECT_EQ(run(selector, root), "A");
  TCondition* first = selector.GetConditionTree();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(selector.GetParameters()->IndexOf(first), 0);
  selector.FCond = "Name = 'C'";
  EXPECT_EQ(run(selector, root), "C");
  EXPECT_EQ(selector.GetParameters()->GetCount(), 1); // the old tree was freed
  EXPECT_EQ(selector.GetTools()->GetCount(), 1);      // one "Condition Creator"
  EXPECT_EQ(selector.GetTools()->At(0)->GetName(), "Condition Creator");
}

TEST_F(Selectors, BlankOrWrongConditionsRaiseAndLeaveAnEmptyOutput) {
  for (const char* blank : {"", "   "}) {
    TLevelSelector selector;
    selector.FCond = blank;
    selector.SetInput(root);
    EXPECT_EQ(syntaxError([&] { selector.DoIt(); }), "Ocekavam indentifikator @1");
    auto* output = As<TOwnerEntity>(selector.GetOutput());
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->GetCount(), 0);
    delete output;
  }
  TFirstSelector selector;
  selector.FCond = "HIT = 1";
  EXPECT_EQ(run(selector, root), "A B1 B2 C");
  TCondition* kept = selector.GetConditionTree();
  selector.FCond = "HIT =";
  selector.SetInput(root);
  EXPECT_EQ(syntaxError([&] { selector.DoIt(); }), "Ocekavam vyraz @6");
  EXPECT_EQ(selector.GetConditionTree(), kept); // the previous tree stays
  delete selector.GetOutput();
}

TEST_F(Selectors, WithoutInputNothingHappens) {
  TAllSelector selector;
  selector.FCond = ""; // not even checked
  selector.DoIt();
  EXPECT_EQ(selector.GetOutput(), nullptr);
}

} // namespace
} // namespace kuv
