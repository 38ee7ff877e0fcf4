// Object-model tools of scripts: creating, running, freeing, adding, finding and exchanging
// classes.
#include "script/object_model_procedures.h"

#include "model/class_registry.h"
#include "model/technologies.h"
#include "model/tests/test_support.h"
#include "model/worlds.h"
#include "platform/handles.h"
#include "script/command_line.h"
#include "script/register_classes.h"

namespace kuv {
namespace {

// A tool that counts its runs and answers its input as output.
class TRecordingTool : public TTool {
  KUV_CLASS(TRecordingTool)
public:
  // Passing the input on as output lets a test follow an element through a technology, and the
  // count shows whether the tool ran at all.
  void DoIt() override {
    ++runs;
    SetOutput(GetInput());
  }
  int runs = 0;
};
KUV_IMPLEMENT_CLASS(TRecordingTool, TTool, "tests") {}

// Classes to exchange: an entity and its replacement.
class TOldLayer : public TOwnerEntity {
  KUV_CLASS(TOldLayer)
};
KUV_IMPLEMENT_CLASS(TOldLayer, TOwnerEntity, "tests") {}
class TNewLayer : public TOwnerEntity {
  KUV_CLASS(TNewLayer)
};
KUV_IMPLEMENT_CLASS(TNewLayer, TOwnerEntity, "tests") {}

class ObjectModelProcedures : public test::ModelTest {
protected:
  void SetUp() override {
    test::ModelTest::SetUp();
    // The tools are created by class name further down, so their classes must be registered before
    // call() is used. The same holds for the test classes registered next.
    RegisterScriptClasses();
    for (const TClass* cls :
         {&TRecordingTool::StaticClass(), &TOldLayer::StaticClass(), &TNewLayer::StaticClass()})
      RegisterElementClass(cls);
    world = new TWorld;
    SetWorld(world);
    // The model belongs to the world and is freed with it, so the tests hang their elements below
    // it and do not free them one by one.
    model = world->GetObjectModel();
  }
  void TearDown() override {
    delete world;
    test::ModelTest::TearDown();
  }

  // Runs a tool of the class as a script call does: input, positional
  // arguments, DoIt; answers the Output (the tool is freed).
  TElement* call(const char* className, TElement* input, std::vector<std::string> arguments = {}) {
    // The cast is not checked: className must name a registered class that descends from TTool.
    auto* tool = static_cast<TTool*>(CreateElementByClassName(className));
    tool->SetInput(input);
    for (size_t i = 0; i < arguments.size(); ++i)
      tool->SetPropertyNumber(static_cast<int32_t>(i), arguments[i]);
    tool->DoIt();
    // Taken before the tool is freed. The output is an element the tool only points to, so it can
    // be used after the tool is gone.
    TElement* output = tool->GetOutput();
    delete tool;
    return output;
  }

  // The parent holds the new element, so the caller gets a pointer to use but must not delete it
  // while the parent still holds it.
  TElement* named(TEntity* parent, const char* className, const char* name) {
    return parent->CreateElement(className, name);
  }

  TWorld* world = nullptr;
  TObjectModel* model = nullptr;
};

TEST_F(ObjectModelProcedures, CreateElementAddsANamedChild) {
  // The tool takes the class and the name. A further argument does no harm.
  TElement* foo = call("TCreateElement", model, {"TNameEntity", "Foo", "ignored"});
  ASSERT_NE(foo, nullptr);
  EXPECT_EQ(foo->ClassName(), "TNameEntity");
  EXPECT_EQ(foo->GetName(), "Foo");
  EXPECT_EQ(model->FindElementName("Foo"), foo);
}

TEST_F(ObjectModelProcedures, CreateElementWithoutAnEntityOrAClassDoesNothing) {
  TElement* leaf = named(model, "TOwnerElement", "Leaf");
  EXPECT_EQ(call("TCreateElement", leaf, {"TNameEntity", "Foo"}), nullptr);
  EXPECT_EQ(call("TCreateElement", nullptr, {"TNameEntity", "Foo"}), nullptr);
  EXPECT_EQ(call("TCreateElement", model, {"TNoSuchClass", "Foo"}), nullptr);
  // Leaf is the one child, so none of the three refused calls left a half-made element in the
  // model.
  EXPECT_EQ(model->GetCount(), 1);
}

TEST_F(ObjectModelProcedures, CreateMakesAnElementNoEntityHolds) {
  TElement* foo = call("TCreate", nullptr, {"TNameEntity", "Foo"});
  ASSERT_NE(foo, nullptr);
  EXPECT_EQ(foo->GetName(), "Foo");
  // Nothing holds the element, so whoever called the tool has to free it. TCreateElement differs
  // here, as its input entity holds the result.
  EXPECT_TRUE(foo->NoOwners());
  delete foo;
}

TEST_F(ObjectModelProcedures, CreateToolAddsOnlyToolsToATechnology) {
  TTechnology technology;
  TElement* tool = call("TCreateTool", &technology, {"TRecordingTool", "Echo"});
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(technology.GetToolByName("Echo"), tool);
  // The class exists but is not a tool. In the next call the class fits but the input is not a
  // technology. Both answer nil.
  EXPECT_EQ(call("TCreateTool", &technology, {"TNameEntity", "NoTool"}), nullptr);
  EXPECT_EQ(call("TCreateTool", model, {"TRecordingTool", "Echo"}), nullptr);
  // Still one tool: the refused element was not left in the technology's list.
  EXPECT_EQ(technology.GetTools()->GetCount(), 1);
}

TEST_F(ObjectModelProcedures, DoItRunsTheInputToolAndAnswersItsOutput) {
  TSeqTechnology technology;
  auto* echo = new TRecordingTool;
  technology.AddTool(echo);
  TElement* leaf = named(model, "TOwnerElement", "Leaf");
  technology.SetInput(leaf);
  // The input of TDoIt is the technology itself. Running it passes leaf through the echo tool, and
  // TDoIt answers what the technology then has as output.
  EXPECT_EQ(call("TDoIt", &technology), leaf);
  EXPECT_EQ(echo->runs, 1);
  EXPECT_EQ(call("TDoIt", leaf), nullptr); // no tool
}

TEST_F(ObjectModelProcedures, FreeLeavesNoEntryInTheEntitiesThatHeldTheInput) {
  // A plain element keeps no owner list; an owner element is held twice.
  TEntity* a = static_cast<TEntity*>(named(model, "TOwnerEntity", "A"));
  TEntity* b = static_cast<TEntity*>(named(model, "TOwnerEntity", "B"));
  // With no owner list, this element cannot tell which entities hold it, so the tool has to clear
  // the entries in A and B by another way than for the owner element below.
  auto* plain = new TNameElement;
  a->AddElement(plain);
  b->AddElement(plain);
  auto* owned = new TOwnerElement;
  a->AddElement(owned);
  b->AddElement(owned);
  // Handles are taken while the elements live. Afterwards the pointers must not be used, but a
  // handle can still be asked and gives nil for a freed object.
  uint64_t plainHandle = plain->Handle(), ownedHandle = owned->Handle();

  auto* tool = new TFree;
  tool->SetInput(plain);
  tool->DoIt();
  // The tool forgets the freed element. Without this, the second DoIt would work on a pointer to
  // freed memory.
  EXPECT_EQ(tool->GetInput(), nullptr);
  tool->DoIt(); // run again: nothing left to free
  delete tool;
  EXPECT_EQ(call("TFree", owned), nullptr);

  EXPECT_EQ(ResolveHandle(plainHandle), nullptr);
  EXPECT_EQ(ResolveHandle(ownedHandle), nullptr);
  EXPECT_EQ(a->GetCount(), 0);
  EXPECT_EQ(b->GetCount(), 0);
}

TEST_F(ObjectModelProcedures, FreeAllEmptiesTheInputEntity) {
  TEntity* a = static_cast<TEntity*>(named(model, "TOwnerEntity", "A"));
  named(a, "TOwnerElement", "x");
  named(a, "TOwnerElement", "y");
  // The children go, but the input entity stays and can still be asked for its count below.
  EXPECT_EQ(call("TFreeAll", a), nullptr);
  EXPECT_EQ(a->GetCount(), 0);
}

TEST_F(ObjectModelProcedures, AddElementTakesTheElementReferenceText) {
  TEntity* a = static_cast<TEntity*>(named(model, "TOwnerEntity", "A"));
  TElement* leaf = named(model, "TOwnerElement", "Leaf");
  // An element is passed as text, since arguments of a script call are texts. ObjectToText makes a
  // text that the tool turns back into the same object.
  EXPECT_EQ(call("TAddElement", a, {ObjectToText(leaf)}), leaf);
  EXPECT_EQ(a->IndexOf(leaf), 0);
  // The element is added, not moved: the model still holds it and A is its second owner.
  EXPECT_EQ(leaf->GetOwnersCount(), 2);
  // "0" stands for no object. The tool answers nil and adds no empty entry, so the count stays 1.
  EXPECT_EQ(call("TAddElement", a, {"0"}), nullptr);
  EXPECT_EQ(a->GetCount(), 1);
}

struct FindCase {
  const char* tool;
  const char* start; // "A" (the entity) or "Leaf" (its child)
  std::vector<std::string> arguments;
  const char* found; // name of the answer, "" for nil
};

TEST_F(ObjectModelProcedures, FindToolsAnswerOwnersAndChildren) {
  // The tree is model, then A, then Leaf and abc. Searches for owners go up from Leaf, and those
  // for elements look among the children of A.
  TEntity* a = static_cast<TEntity*>(named(model, "TOwnerEntity", "A"));
  TElement* leaf = named(a, "TOwnerElement", "Leaf");
  named(a, "TOldLayer", "abc");
  leaf->SetPropertyStringByName("Name", "Leaf");
  const FindCase cases[] = {
      {"TFindOwnerByClass", "Leaf", {"TOwnerEntity"}, "A"},
      {"TFindOwnerByClass", "Leaf", {"TWorld"}, ""},
      {"TFindOwnerByClass", "Leaf", {"TNoSuchClass"}, ""},
      {"TFindOwnerByName", "Leaf", {"A"}, "A"},
      {"TFindOwnerByName", "Leaf", {"B"}, ""},
      {"TFindElementByName", "A", {"leaf"}, "Leaf"},
      {"TFindElementByName", "Leaf", {"Leaf"}, ""},
      {"TFindElementByClass", "A", {"TOldLayer"}, "abc"},
      {"TFindElementByClass", "A", {"TNoSuchClass"}, ""},
      {"TFindElementByProperty", "A", {"abc"}, "abc"},
      {"TFindElementByProperty", "A", {"Name", "leaf"}, "Leaf"},
      {"TFindElementByProperty", "A", {"_ClassName", "TOldLayer"}, "abc"},
      {"TFindElementByProperty", "A", {"", "Leaf"}, "Leaf"},
      {"TFindElementByProperty", "A", {"Name", "nobody"}, ""},
  };
  // For TFindElementByProperty a single argument is the value, looked for in Name. An empty
  // property name means Name too. "leaf" finds Leaf, so case does not count. Unknown classes and
  // names give nil and raise nothing.
  for (const FindCase& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.arguments[0]);
    TElement* start = std::string(c.start) == "A" ? static_cast<TElement*>(a) : leaf;
    TElement* found = call(c.tool, start, c.arguments);
    // Nil is turned into "", the mark for "not found" in the table, so a miss and a hit can be
    // compared in the same way.
    EXPECT_EQ(found ? found->GetName() : "", c.found);
  }
}

TEST_F(ObjectModelProcedures, FindToolsKeepTheirOutputOnUnsuitableInput) {
  TElement* leaf = named(model, "TOwnerElement", "Leaf");
  auto* byName = new TFindElementByName;
  // An output from before shows what a run on a wrong input does with it. TFindElementByName
  // leaves it alone, while TFindElementByProperty clears it before looking at the input. A caller
  // that uses one of these tools again has to know which.
  byName->SetOutput(leaf);
  byName->SetInput(leaf); // no entity
  byName->DoIt();
  EXPECT_EQ(byName->GetOutput(), leaf);
  delete byName;
  auto* byProperty = new TFindElementByProperty;
  byProperty->SetOutput(leaf);
  byProperty->SetInput(leaf);
  byProperty->DoIt();
  EXPECT_EQ(byProperty->GetOutput(), nullptr); // cleared first
  delete byProperty;
}

TEST_F(ObjectModelProcedures, ExchangeReplacesTheElementInEveryPlace) {
  TEntity* a = static_cast<TEntity*>(named(model, "TOwnerEntity", "A"));
  TEntity* b = static_cast<TEntity*>(named(model, "TOwnerEntity", "B"));
  // Puts the old layer at place 1 in A, so the test can see that the replacement takes the same
  // place and is not added at the end.
  named(a, "TOwnerElement", "first");
  auto* old = new TOldLayer;
  old->SetName("Roads");
  a->AddElement(old);
  b->AddElement(old);
  // The children must move to the replacement as the same objects and in the same order, so their
  // pointers are kept for comparing.
  TElement* child1 = named(old, "TOwnerElement", "c1");
  TElement* child2 = named(old, "TOwnerElement", "c2");
  uint64_t oldHandle = old->Handle();

  auto* tool =
      static_cast<TExchangeElementClass*>(CreateElementByClassName("TExchangeElementClass"));
  tool->SetInput(old);
  // Argument 0 is the class to replace and argument 1 the class to put in its place.
  tool->SetPropertyNumber(0, "TOldLayer");
  tool->SetPropertyNumber(1, "TNewLayer");
  tool->DoIt();
  EXPECT_EQ(tool->GetResult(), "D");
  delete tool;

  EXPECT_EQ(ResolveHandle(oldHandle), nullptr);
  ASSERT_EQ(a->GetCount(), 2);
  TElement* replacement = a->At(1);
  EXPECT_EQ(replacement->ClassName(), "TNewLayer");
  EXPECT_EQ(replacement->GetName(), "Roads");
  EXPECT_EQ(b->GetCount(), 1);
  // Both entities hold one and the same replacement, not one new element each.
  EXPECT_EQ(b->At(0), replacement);
  auto* entity = static_cast<TEntity*>(replacement);
  ASSERT_EQ(entity->GetCount(), 2);
  EXPECT_EQ(entity->At(0), child1);
  EXPECT_EQ(entity->At(1), child2);
  // One owner is left, the replacement. The old layer's hold on the child is gone, so freeing the
  // old layer did not take the child with it.
  EXPECT_EQ(child1->GetOwnersCount(), 1);
}

TEST_F(ObjectModelProcedures, ExchangeOfAPlainEntityFindsItsHoldersInTheWorld) {
  TEntity* a = static_cast<TEntity*>(named(model, "TOwnerEntity", "A"));
  // Such an entity does not know its holders. It hangs below A in the current world, and that is
  // where the tool finds the place to change.
  auto* old = new TEntity; // keeps no owner list
  a->AddElement(old);
  auto* tool = new TExchangeElementClass;
  tool->SetSrcClassName("TEntity");
  tool->SetDstClassName("TNewLayer");
  tool->SetInput(old);
  tool->DoIt();
  EXPECT_EQ(tool->GetResult(), "D");
  delete tool;
  ASSERT_EQ(a->GetCount(), 1);
  EXPECT_EQ(a->At(0)->ClassName(), "TNewLayer");
}

TEST_F(ObjectModelProcedures, ExchangeAnswersWhyNothingChanged) {
  TEntity* a = static_cast<TEntity*>(named(model, "TOwnerEntity", "A"));
  TElement* other = named(a, "TNewLayer", "other");
  auto* tool = new TExchangeElementClass;
  tool->SetSrcClassName("TOldLayer");
  tool->DoIt();
  // "I" answers a run without an input.
  EXPECT_EQ(tool->GetResult(), "I");
  tool->SetInput(other);
  tool->DoIt();
  // "S" answers an input whose class is not the source class: other is a TNewLayer, while
  // TOldLayer is asked for.
  EXPECT_EQ(tool->GetResult(), "S");
  TElement* old = named(a, "TOldLayer", "old");
  tool->SetInput(old);
  // The input now fits, but there is nothing to put in its place. The result is "D" and the old
  // element stays at place 1, so the class of the element, not the letter, tells whether it was
  // exchanged.
  tool->DoIt(); // no destination class
  EXPECT_EQ(tool->GetResult(), "D");
  EXPECT_EQ(a->At(1), old);
  try {
    // The name is looked up when it is set, so a wrong one raises here and not in DoIt. The catch
    // lets the test compare the message too.
    tool->SetDstClassName("TNoSuchClass");
    ADD_FAILURE() << "an unknown class name must raise";
  } catch (const EClassNotFound& e) {
    EXPECT_STREQ(e.what(), "Nelpa nenašel třídu TNoSuchClass");
  }
  delete tool;
}

} // namespace
} // namespace kuv

namespace kuv {
namespace {

TEST_F(ObjectModelProcedures, ScriptFreeLeavesNoEntryInTheEntitiesThatHeldTheElement) {
  // FREE and a call of TFree, each on a plain element held by two entities.
  const char* lines[] = {"FINDELEMENTBYNAME(Plain).FREE()", "FINDELEMENTBYNAME(Plain).TFree()"};
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    // Both entities are made anew for each line and freed at the end of the round, so the second
    // line does not meet what the first left behind.
    TEntity* a = static_cast<TEntity*>(named(model, "TOwnerEntity", "A"));
    TEntity* b = static_cast<TEntity*>(named(model, "TOwnerEntity", "B"));
    auto* plain = new TNameElement;
    plain->SetName("Plain");
    a->AddElement(plain);
    b->AddElement(plain);
    uint64_t handle = plain->Handle();
    TCommandLine interpreter;
    // The search by name in the script starts from the active element, so Plain is found in A. B
    // holds it too, though the script does not mention B.
    interpreter.SetActiveElement(a);
    interpreter.SetLine(line);
    interpreter.DoIt();
    // Nothing shown means the line ran without a report. Without this check, a line that failed
    // would be seen only by the handle still resolving.
    EXPECT_TRUE(ui.Shown.empty());
    EXPECT_EQ(ResolveHandle(handle), nullptr);
    EXPECT_EQ(a->GetCount(), 0);
    EXPECT_EQ(b->GetCount(), 0);
    model->FreeElement(a);
    model->FreeElement(b);
  }
}

} // namespace
} // namespace kuv
