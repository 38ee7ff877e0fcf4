// The condition recursor: which elements its tools see and where it descends, on a three-level
// tree.
#include "script/custom_recursor.h"

#include "model/class_registry.h"
#include "model/property_access.h"
#include "script/syntax.h"
#include "script/tests/world_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kuv {
namespace {

// A node of the test tree with the number the conditions read.
class TWalkNode : public TOwnerEntity {
  KUV_CLASS(TWalkNode)
public:
  int32_t FKod = 0;
};

// Registering FKod as "KOD" is what lets a condition text such as "KOD > 2" read the number.
KUV_IMPLEMENT_CLASS(TWalkNode, TOwnerEntity, "tests") { b.FieldInteger<&TWalkNode::FKod>("KOD"); }

// Notes the name of every input it runs on.
class TNameNoter : public TTool {
  KUV_CLASS(TNameNoter)
public:
  void DoIt() override {
    TTool::DoIt();
    seen.push_back(GetInput()->GetName());
    SetOutput(GetInput());
  }
  std::vector<std::string> seen;
};

KUV_IMPLEMENT_CLASS(TNameNoter, TTool, "tests") {}

// root(1) -> A(2) -> a1(4), a2(5); root -> B(3) -> b1(6). Nodes free with the root.
class CustomRecursor : public test::WorldFixture {
protected:
  void SetUp() override {
    WorldFixture::SetUp();
    root = node(nullptr, "root", 1);
    TWalkNode* a = node(root, "A", 2);
    node(a, "a1", 4);
    node(a, "a2", 5);
    TWalkNode* b = node(root, "B", 3);
    node(b, "b1", 6);
    recursor.FBeforeTool = &before;
    recursor.FAfterTool = &after;
    recursor.SetInput(root);
  }
  void TearDown() override {
    // The recursor is a fixture member and outlives this call, so its input is cleared before the
    // tree it names is freed.
    recursor.SetInput(nullptr);
    delete root;
    WorldFixture::TearDown();
  }
  TWalkNode* node(TWalkNode* parent, const char* name, int32_t kod) {
    auto* n = new TWalkNode;
    n->SetName(name);
    n->FKod = kod;
    // The root comes with a null parent and stays unattached, which is why TearDown deletes it
    // itself.
    if (parent) parent->AddElement(n);
    return n;
  }

  TWalkNode* root = nullptr;
  TCustomRecursor recursor;
  TNameNoter before, after;
};

using TNames = std::vector<std::string>;

TEST_F(CustomRecursor, ConditionsChooseWhereEachToolRunsAndWhereTheWalkDescends) {
  // First row traced: B (3) passes "KOD > 2" and is noted, but "KOD <> 3" stops the descent there,
  // so b1 is missing. Before-names come parent first, after-names children first. An empty before
  // or after text means that tool does not run, while an empty go-inside text descends everywhere.
  const struct {
    const char* before;
    const char* after;
    const char* goInside;
    TNames seenBefore;
    TNames seenAfter;
  } cases[] = {
      {"KOD > 2", "KOD < 3", "KOD <> 3", {"a1", "a2", "B"}, {"A", "root"}},
      {"KOD > 0", "", "", {"root", "A", "a1", "a2", "B", "b1"}, {}},
      {"", "KOD > 0", "", {}, {"a1", "a2", "A", "b1", "B", "root"}},
      {"KOD > 0", "", "KOD = 1", {"root", "A", "B"}, {}},
      {"KOD > 0", "", "KOD = 0", {"root"}, {}},
      {"", "", "KOD <> 2", {}, {}},
      {"", "", "", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " / " + c.after + " / " + c.goInside);
    // A new recursor for each row, because an empty text keeps the earlier condition: reused, the
    // second row would still run the after tool under "KOD < 3".
    TCustomRecursor fresh;
    fresh.FBeforeTool = &before;
    fresh.FAfterTool = &after;
    fresh.FBeforeCondition = c.before;
    fresh.FAfterCondition = c.after;
    fresh.FGoInsideCondition = c.goInside;
    fresh.SetInput(root);
    before.seen.clear();
    after.seen.clear();
    fresh.DoIt();
    EXPECT_EQ(before.seen, c.seenBefore);
    EXPECT_EQ(after.seen, c.seenAfter);
  }
}

TEST_F(CustomRecursor, GoInsideToolIsAskedOnlyWhereTheGoInsideConditionHolds) {
  TNameNoter goInside;
  recursor.FQGoInsideTool = &goInside;
  recursor.FBeforeCondition = "KOD > 0";
  recursor.DoIt();
  // With no go-inside condition the tool is not asked, yet the walk still reaches all six nodes.
  EXPECT_TRUE(goInside.seen.empty());
  EXPECT_EQ(before.seen.size(), 6u);

  recursor.FGoInsideCondition = "KOD < 3";
  before.seen.clear();
  recursor.DoIt();
  // "KOD < 3" holds for root (1) and A (2) only. B (3) is visited but not entered, so b1 drops out
  // of the before-names.
  EXPECT_EQ(goInside.seen, (TNames{"root", "A"}));
  EXPECT_EQ(before.seen, (TNames{"root", "A", "a1", "a2", "B"}));
}

TEST_F(CustomRecursor, EmptyTextKeepsTheConditionOfTheEarlierRun) {
  recursor.FBeforeCondition = "KOD = 4";
  recursor.DoIt();
  recursor.FBeforeCondition = "";
  recursor.DoIt();
  // The list is not cleared between the runs, so a1 appears once for each.
  EXPECT_EQ(before.seen, (TNames{"a1", "a1"}));
  recursor.FBeforeCondition = "KOD = 6";
  recursor.DoIt();
  EXPECT_EQ(before.seen.back(), "b1");
}

TEST_F(CustomRecursor, SyntaxErrorRaisesFromDoItBeforeAnyToolRuns) {
  recursor.FBeforeCondition = "KOD > 0";
  // Only the after text is broken. The valid before text would match root at once, so an empty
  // list shows that the error comes ahead of the walk.
  recursor.FAfterCondition = "KOD = = 1";
  EXPECT_THROW(recursor.DoIt(), SyntaxExcept);
  EXPECT_TRUE(before.seen.empty());
  EXPECT_TRUE(after.seen.empty());
}

TEST_F(CustomRecursor, ScriptsConfigureItByNameAndItsSelectionStartsEmpty) {
  std::unique_ptr<TElement> created(CreateElementByClassName("TCustomRecursor"));
  auto* byName = As<TCustomRecursor>(created.get());
  ASSERT_NE(byName, nullptr);
  EXPECT_TRUE(SetPropStringByName(byName, "BeforeCondition", "KOD >= 5"));
  EXPECT_TRUE(SetPropObjectByName(byName, "BeforeTool", &before));
  byName->SetInput(root);
  byName->DoIt();
  EXPECT_EQ(before.seen, (TNames{"a2", "b1"}));

  std::unique_ptr<TOwnerEntity> selected(byName->GetSelectedElements());
  EXPECT_EQ(selected->GetName(), "Selected elements");
  EXPECT_EQ(selected->Count(), 0);
  EXPECT_EQ(byName->GetSelectedElements(), selected.get());
  // Locals are destroyed in reverse order, so the selection goes before the recursor; the output
  // is cleared while both still exist.
  byName->SetOutput(nullptr);
}

} // namespace
} // namespace kuv
