// Recursors: the depth-first walk, its levels, pruning and the recursor that runs tools.
#include "model/recursors.h"

#include "model/class_registry.h"
#include "model/tests/deep_trees.h"
#include "model/tests/test_support.h"

#include <functional>
#include <set>

namespace kuv {
namespace {

// Writes "name@level" of each input into a shared log; its Output is the
// input unless the input's name is in `prune`.
class TLogTool : public TTool {
  KUV_CLASS(TLogTool)
public:
  // Both pointers must be set before the tool runs, because DoIt uses them without a check. The
  // log and the recursor stay the property of the test.
  std::vector<std::string>* log = nullptr;
  TRecursor* recursor = nullptr;
  std::set<std::string> prune;
  void DoIt() override {
    TElement* e = GetInput();
    // The level is read while the tool runs, so it is the level of the element now being offered.
    log->push_back(e->GetName() + "@" + std::to_string(recursor->GetLevel()));
    // An empty Output is how a tool used as the recursor's QGoInsideTool says that the element is
    // not to be entered.
    SetOutput(prune.count(e->GetName()) ? nullptr : e);
  }
};
KUV_IMPLEMENT_CLASS(TLogTool, TTool, "tests") {}

// A recursor that records every question and process call and answers as its
// base does, processing before when asked to.
class TTracingRecursor : public TRecursor {
  KUV_CLASS(TTracingRecursor)
public:
  std::vector<std::string> calls;
  bool processBefore = false;
  std::function<void(TElement*)> onProcess;
  void StartWalk() override { calls.push_back("start"); }
  bool QGoInside(TElement* e) override {
    calls.push_back("inside " + e->GetName());
    // The base class gives the answer, so the recorded walk has the shape that TRecursor itself
    // would give it.
    return TRecursor::QGoInside(e);
  }
  bool QProcessBefore(TElement* e) override {
    calls.push_back("before " + e->GetName());
    return processBefore;
  }
  bool QProcessAfter(TElement* e) override {
    calls.push_back("after " + e->GetName());
    // Never asks for processing afterwards, so each "process" entry in the log comes from the
    // question before the children.
    return false;
  }
  void Process(TElement* e) override {
    calls.push_back("process " + e->GetName());
    if (onProcess) onProcess(e);
  }
};
KUV_IMPLEMENT_CLASS(TTracingRecursor, TRecursor, "tests") {}

template <class T> T* named(const char* name) {
  auto* e = new T;
  e->SetName(name);
  return e;
}

// input { A { C }, B }
class Recursors : public test::ModelTest {
protected:
  void SetUp() override {
    ModelTest::SetUp();
    input = named<TOwnerEntity>("input");
    a = named<TOwnerEntity>("A");
    b = named<TOwnerElement>("B");
    c = named<TOwnerElement>("C");
    input->AddElement(a);
    input->AddElement(b);
    a->AddElement(c);
    // The tree hangs in holder, and logTool puts the tools in keep, so the tests need not delete
    // either by hand.
    holder.AddElement(input);
  }

  TLogTool* logTool(std::vector<std::string>& log, TRecursor& recursor) {
    auto* tool = new TLogTool;
    tool->log = &log;
    tool->recursor = &recursor;
    keep.AddElement(tool);
    return tool;
  }

  // Walks from the input with tools that log each element before and after
  // its children.
  void walkLogging(TRecursorWithTools& recursor, std::vector<std::string>& before,
                   std::vector<std::string>& after) {
    // Each tool gets the recursor it works for, since it reads the level from there.
    recursor.FBeforeTool = logTool(before, recursor);
    recursor.FAfterTool = logTool(after, recursor);
    recursor.SetInput(input);
    recursor.DoIt();
  }

  TEntity holder, keep;
  TOwnerEntity* input = nullptr;
  TOwnerEntity* a = nullptr;
  TOwnerElement* b = nullptr;
  TOwnerElement* c = nullptr;
};

using Log = std::vector<std::string>;

TEST_F(Recursors, ToolsRunBeforeAndAfterEachElementInWalkOrder) {
  TRecursorWithTools recursor;
  Log before, after;
  walkLogging(recursor, before, after);
  // The input is at level 1 and each step down adds 1, so C below A is at 3. An element comes
  // before its children here and after them in the second log.
  EXPECT_EQ(before, (Log{"input@1", "A@2", "C@3", "B@2"}));
  EXPECT_EQ(after, (Log{"C@3", "A@2", "B@2", "input@1"}));
  // The walk must bring the level back to its starting value once it has climbed out.
  EXPECT_EQ(recursor.GetLevel(), 1);
  EXPECT_FALSE(recursor.HasStatus(st_FOCUSED));
}

// An entity that a stored tree puts below itself is offered where the walk
// meets it again, but not gone into a second time.
TEST_F(Recursors, EntityThatHoldsItselfIsOfferedAgainButNotEntered) {
  // Makes two loops: A holds itself and also its own parent. A walk that entered them again would
  // not end.
  a->AddElement(a);
  a->AddElement(input);
  TRecursorWithTools recursor;
  Log before, after;
  walkLogging(recursor, before, after);
  EXPECT_EQ(before, (Log{"input@1", "A@2", "C@3", "A@3", "input@3", "B@2"}));
  EXPECT_EQ(after, (Log{"C@3", "A@3", "input@3", "A@2", "B@2", "input@1"}));
  // Takes the loops out again, so that the fixture is left with a plain tree when it is destroyed.
  a->RemoveElement(a);
  a->RemoveElement(input);
}

TEST_F(Recursors, GoInsideToolWithoutOutputKeepsTheWalkOut) {
  TRecursorWithTools recursor;
  Log before, inside;
  recursor.FBeforeTool = logTool(before, recursor);
  TLogTool* gate = logTool(inside, recursor);
  gate->prune = {"A"};
  // The tool is handed over as text, as a script would do it. With A pruned, C is never reached.
  recursor.SetPropertyStringByName("QGoInsideTool", ObjectToText(gate));
  recursor.SetInput(input);
  recursor.DoIt();
  EXPECT_EQ(before, (Log{"input@1", "A@2", "B@2"}));
  // B is offered by the walk but is no entity, so the tool is not run for it.
  EXPECT_EQ(inside, (Log{"input@1", "A@2"})); // asked for entities only
}

TEST_F(Recursors, WithoutInputNothingIsAsked) {
  TTracingRecursor recursor;
  // A level other than 1 shows that DoIt resets it even when there is no input. StartWalk is not
  // called in that case.
  recursor.SetLevel(5);
  recursor.DoIt();
  EXPECT_TRUE(recursor.calls.empty());
  EXPECT_EQ(recursor.GetLevel(), 1);
}

TEST_F(Recursors, NotInsideOffersOnlyTheInput) {
  TTracingRecursor recursor;
  // The input still gets its three questions, the one about going inside included, but its
  // children are not offered.
  recursor.SetPropertyStringByName("NotInside", "True");
  recursor.SetInput(input);
  recursor.DoIt();
  EXPECT_EQ(recursor.calls, (Log{"start", "before input", "inside input", "after input"}));
}

TEST_F(Recursors, QuestionsComeInOrderAndProcessRunsWhenAsked) {
  TTracingRecursor recursor;
  recursor.processBefore = true;
  recursor.SetInput(a);
  recursor.DoIt();
  // QGoInside is asked for C too, although C is no entity and has nothing below it.
  EXPECT_EQ(recursor.calls, (Log{"start", "before A", "process A", "inside A", "before C",
                                 "process C", "inside C", "after C", "after A"}));
}

TEST_F(Recursors, SharedChildIsVisitedOncePerPath) {
  auto* shared = named<TOwnerElement>("D");
  a->AddElement(shared);
  auto* e = named<TOwnerEntity>("E");
  input->AddElement(e);
  // D now hangs below both A and E. Only an entity met again below itself is held back, so D is
  // offered on each path, at level 3 both times.
  e->AddElement(shared);
  TRecursorWithTools recursor;
  Log before;
  recursor.FBeforeTool = logTool(before, recursor);
  recursor.SetInput(input);
  recursor.DoIt();
  EXPECT_EQ(before, (Log{"input@1", "A@2", "C@3", "D@3", "B@2", "E@2", "D@3"}));
}

TEST_F(Recursors, ChildrenRemovedDuringTheWalkEndItEarly) {
  TTracingRecursor recursor;
  recursor.processBefore = true;
  recursor.onProcess = [&](TElement* e) {
    // Frees the next sibling while the walk stands on A, so input shrinks from two children to
    // one. The walk must notice this and not use the freed B.
    if (e == a) input->FreeElement(b);
  };
  recursor.SetInput(input);
  EXPECT_NO_THROW(recursor.DoIt());
  EXPECT_EQ(recursor.calls.back(), "after input");
  // The space in " B" ties the match to the element's name, which follows the verb in each entry.
  for (const std::string& call : recursor.calls) EXPECT_EQ(call.find(" B"), std::string::npos);
}

TEST_F(Recursors, ChildrenAddedDuringTheWalkAreNotVisited) {
  TTracingRecursor recursor;
  recursor.processBefore = true;
  recursor.onProcess = [&](TElement* e) {
    // B is the last child, so the new one lands right where a walk that looked at the current
    // count would go on.
    if (e == b) input->AddElement(named<TOwnerElement>("late"));
  };
  recursor.SetInput(input);
  recursor.DoIt();
  for (const std::string& call : recursor.calls) EXPECT_EQ(call.find("late"), std::string::npos);
  EXPECT_EQ(input->GetCount(), 3);
}

// Counts what the walk offers and the deepest level it reached.
class TCountingRecursor : public TRecursor {
  KUV_CLASS(TCountingRecursor)
public:
  int64_t before = 0, after = 0;
  int32_t deepest = 0;
  bool QProcessBefore(TElement*) override {
    ++before;
    // Levels count from 1, so a chain of a million entities ends at level 1000000.
    deepest = std::max(deepest, GetLevel());
    return false;
  }
  bool QProcessAfter(TElement*) override {
    ++after;
    return false;
  }
};
KUV_IMPLEMENT_CLASS(TCountingRecursor, TRecursor, "tests") {}

TEST_F(Recursors, ChainAMillionDeepIsWalkedWithoutRecursion) {
  // One nested call per level would exhaust the call stack at this depth, so the walk has to keep
  // its place in some other way.
  constexpr int depth = 1000000;
  TEntity* chain = test::MakeChain<TEntity>(depth);
  TCountingRecursor recursor;
  recursor.SetInput(chain);
  recursor.DoIt();
  EXPECT_EQ(recursor.before, depth);
  EXPECT_EQ(recursor.after, depth);
  EXPECT_EQ(recursor.deepest, depth);
  EXPECT_EQ(recursor.GetLevel(), 1);
  // The chain is given to no owner, so the test has to free it.
  test::FreeTreeApart(chain);
}

TEST_F(Recursors, OnlyTheRecursorWithToolsIsRegistered) {
  EXPECT_EQ(GetRegisteredClass("TRecursor"), nullptr);
  TElement* e = CreateElementByClassName("RecursorWithTools");
  ASSERT_NE(e, nullptr);
  // The lookup by full name gives the unit under which the class is registered.
  EXPECT_EQ(NelpaClasses()->GetNelpaClassByName("TRecursorWithTools")->GetUnit_Name(), "T_Recurs");
  delete e;
}

} // namespace
} // namespace kuv
