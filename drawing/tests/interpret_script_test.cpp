// Interpret scripts: which renderer draws an element, insertion by inheritance, passes, and the
// editing cursor with its error codes.
#include "drawing/interpret_script.h"

#include "drawing/interpret.h"
#include "drawing/tests/drawing_test_support.h"
#include "geometry/composite_geometries.h"
#include "geometry/geometry_elements.h"

namespace kuv {
namespace {

// A renderer with a name, to tell renderers apart.
TInterpret* renderer(const std::string& name) {
  // Each caller hands the result straight to a script call, and no test here deletes it, so it
  // must be created with new.
  auto* r = new TInterpret;
  r->SetName(name);
  return r;
}

// A missing renderer becomes the text "nil", so a failed comparison prints a readable name instead
// of dereferencing null.
std::string rendererName(TInterpret* r) { return r ? r->GetName() : "nil"; }

class InterpretScript : public test::DrawingTest {
protected:
  void TearDown() override {
    // The script goes first, so whatever the base fixture tears down is still there while the
    // script's destructor runs.
    delete script;
    DrawingTest::TearDown();
  }
  // GoogleTest builds a new fixture object for each test, so a test starts with an empty script
  // that has no passes yet.
  TInterpretScript* script = new TInterpretScript;
};

// Only the polyline class has a node. The area matches nothing and gets null, so the script has no
// fallback renderer.
TEST_F(InterpretScript, ElementOfAClassWithoutNodeGetsNoRenderer) {
  script->SetNewClassAndInterpret(&TPolyLineElement::StaticClass(), renderer("lines"));
  TAreaElement area;
  TPolyLineElement line;
  EXPECT_EQ(script->InterpretForElement(&area), nullptr);
  EXPECT_EQ(rendererName(script->InterpretForElement(&line)), "lines");
}

// TPolyLineAreaElement descends from TAreaElement, so both nodes fit the first element and the
// deeper one must win. Adding the descendant first is the harder order: the later ancestor node
// has to take the existing node below it.
TEST_F(InterpretScript, MostSpecificClassNodeDecidesWhateverTheOrderOfAdding) {
  for (bool ancestorFirst : {true, false}) {
    SCOPED_TRACE(ancestorFirst);
    // A local script keeps the second round from finding the nodes that the first round added.
    TInterpretScript s;
    auto addAncestor = [&] {
      s.SetNewClassAndInterpret(&TAreaElement::StaticClass(), renderer("areas"));
    };
    auto addDescendant = [&] {
      s.SetNewClassAndInterpret(&TPolyLineAreaElement::StaticClass(), renderer("topo"));
    };
    if (ancestorFirst) {
      addAncestor();
      addDescendant();
    } else {
      addDescendant();
      addAncestor();
    }
    TPolyLineAreaElement topo;
    TAreaElement area;
    EXPECT_EQ(rendererName(s.InterpretForElement(&topo)), "topo");
    EXPECT_EQ(rendererName(s.InterpretForElement(&area)), "areas");
    // One top-level node: the descendant's lies below the ancestor's.
    EXPECT_EQ(s.GetInstances()->Count(), 1);
  }
}

TEST_F(InterpretScript, InstanceNodeOverridesItsClassNodeForThatElementOnly) {
  TAreaElement special, plain;
  script->SetNewClassAndInterpret(&TAreaElement::StaticClass(), renderer("areas"));
  TISInstance* node = script->CreateAndAddInstance(&special, renderer("special"));
  // The node's owner is the instance list of the TAreaElement class node, not the pass.
  // CreateAndAddInstance looked up the class node that fits the element and put the new node below
  // it.
  EXPECT_EQ(node->GetOwnerEntity(0), As<TISClass>(script->GetInstances()->At(0))->GetInstances());
  EXPECT_EQ(rendererName(script->InterpretForElement(&special)), "special");
  EXPECT_EQ(rendererName(script->InterpretForElement(&plain)), "areas");
  // Neither the element nor the node was given a name. The node builds its own from the class name
  // and, after the colon, the renderer's name.
  EXPECT_EQ(node->GetName(), "TAreaElement(TAreaElement):special");
}

// The class node has one child, which belongs to another element. When no child fits, the search
// comes back to the class node's own renderer instead of ending with null.
TEST_F(InterpretScript, ExactClassWithUnmatchedChildrenGetsItsOwnRenderer) {
  TAreaElement other, area;
  script->SetNewClassAndInterpret(&TAreaElement::StaticClass(), renderer("areas"));
  script->CreateAndAddInstance(&other, renderer("other"));
  EXPECT_EQ(rendererName(script->InterpretForElement(&area)), "areas");
}

// The TAreaElement node is made by name only and so has no renderer. TPolyElement is a more
// general class that does have one, yet the answer is null: the nearest node decides even when it
// has nothing to give, and the search does not climb on to the ancestor.
TEST_F(InterpretScript, ClassNodeWithoutRendererGivesNilToItsDescendants) {
  script->SetNewClassName("TAreaElement");
  script->SetNewClassAndInterpret(&TPolyElement::StaticClass(), renderer("features"));
  TPolyLineAreaElement topo;
  EXPECT_EQ(script->InterpretForElement(&topo), nullptr);
}

TEST_F(InterpretScript, EditingOperationsSetTheirErrorCodes) {
  TAreaElement area;
  struct Case {
    const char* what;
    std::function<void()> run;
    // In this table, 1 is a search that found nothing, 2 a class that cannot be resolved, 3 an
    // operation that needs a node while the cursor stands on the script, 4 a null element and 8 a
    // pass out of range.
    int32_t error;
  };
  const Case cases[] = {
      {"find an unlisted class", [&] { script->SetFindClassName("TPolyLineElement"); }, 1},
      {"find an unregistered class", [&] { script->SetFindClassName("TNoSuchClass"); }, 2},
      {"add an unregistered class", [&] { script->SetNewClassName("TNoSuchClass"); }, 2},
      {"nil class", [&] { script->SetNewClass(nullptr); }, 2},
      {"element of the script", [&] { script->GetActualElement(); }, 3},
      {"renderer of the script", [&] { script->SetActualInterpretName("TInterpret"); }, 3},
      {"nil element", [&] { script->SetActualElement(nullptr); }, 4},
      {"pass out of range", [&] { script->SetPass(5); }, 8},
      {"find an element without node", [&] { script->SetFindElement(&area); }, 1},
      {"find a renderer name", [&] { script->SetFindInterpretName("NOBODY"); }, 1},
  };
  // Two passes exist, so index 5 is out of range while pass 0 stays valid as the current one.
  script->SetPassesCount(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The code is cleared before each case, so the code of the case before cannot satisfy the
    // check.
    script->SetError(0);
    c.run();
    EXPECT_EQ(script->GetError(), c.error);
    EXPECT_TRUE(script->GetIsError());
    // After each of these errors the cursor stands on the script itself, not on some node.
    EXPECT_EQ(script->GetActualItem(), script);
  }
  // The refused SetPass(5) did not move the current pass.
  EXPECT_EQ(script->GetPass(), 0);
}

TEST_F(InterpretScript, FindClassNameStopsAtTheNearestNode) {
  script->SetNewClassName("TAreaElement");
  script->SetActualInterpretName("TInterpret");
  EXPECT_EQ(script->GetError(), 0);
  EXPECT_EQ(script->GetActualInterpretName(), "TInterpret");
  // No node exists for this class, but its ancestor TAreaElement has one. The search settles there
  // and counts as a success, with error 0.
  script->SetFindClassName("TPolyLineAreaElement");
  EXPECT_EQ(script->GetError(), 0);
  EXPECT_EQ(script->GetActualClassName(), "TAreaElement");
  // TElement is more general than the only node, and a node covers its own class and descendants,
  // so nothing is found.
  script->SetFindClassName("TElement");
  EXPECT_EQ(script->GetError(), 1);
}

TEST_F(InterpretScript, ActualItemEditsThroughTheCursor) {
  TAreaElement area;
  TPolyLineElement line;
  script->SetNewElement(&area);
  EXPECT_EQ(script->GetActualElement(), &area);
  // The cursor is on an element node that was added without any class node, and its class name
  // then reads "NIL".
  EXPECT_EQ(script->GetActualClassName(), "NIL");
  // The call is made for its side effect: asking for the renderer's name on a node without a
  // renderer sets code 5.
  script->GetActualInterpretName();
  EXPECT_EQ(script->GetError(), 5);
  script->SetActualInterpretName("TNoSuchRenderer");
  EXPECT_EQ(script->GetError(), 2);
  EXPECT_EQ(script->GetActualInterpret(), nullptr);
  // NoRect is set while the node still has no renderer. The renderer created by the next call must
  // come out with it already set.
  script->SetNoRect(true);
  script->SetActualInterpretName("TInterpret");
  ASSERT_NE(script->GetActualInterpret(), nullptr);
  EXPECT_TRUE(script->GetActualInterpret()->GetNoRect());
  // The node is moved to another element and keeps its renderer, so the area loses its drawing and
  // the line gains it.
  script->SetActualElement(&line);
  EXPECT_EQ(script->GetError(), 0);
  EXPECT_EQ(script->InterpretForElement(&area), nullptr);
  EXPECT_NE(script->InterpretForElement(&line), nullptr);
  // Letter case does not matter in this search.
  script->SetFindInterpretName("tinterpret");
  EXPECT_EQ(script->GetActualElement(), &line);
  // Deleting the only node empties the pass, sends the cursor back to the script and leaves code
  // 3.
  script->SetDeleteActualItem(true);
  EXPECT_EQ(script->GetError(), 3);
  EXPECT_EQ(script->GetActualItem(), script);
  EXPECT_EQ(script->GetInstances()->Count(), 0);
}

TEST_F(InterpretScript, ReclassingANestedNodeKeepsTheTreeFree) {
  script->SetNewClassName("TAreaElement");
  // This class descends from the one just added, so its node goes below the TAreaElement node.
  script->SetNewClassName("TPolyLineAreaElement");
  // The nested node moves to the top and takes its former parent below it.
  script->SetActualClassName("TPolyElement");
  EXPECT_EQ(script->GetError(), 0);
  TISInstances* pass = script->GetInstances();
  ASSERT_EQ(pass->Count(), 1);
  auto* top = As<TISClass>(pass->At(0));
  EXPECT_EQ(top->GetElementClassName(), "TPolyElement");
  ASSERT_EQ(top->GetInstances()->Count(), 1);
  EXPECT_EQ(As<TISClass>(top->GetInstances()->At(0))->GetElementClassName(), "TAreaElement");
  // Its only child has moved out, so the former parent now has no instances of its own.
  EXPECT_TRUE(As<TISClass>(top->GetInstances()->At(0))->GetNoInstance());
}

TEST_F(InterpretScript, PassesAreNamedAndCountedByPassesCount) {
  script->SetPassesCount(3);
  ASSERT_EQ(script->GetPassesCount(), 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(script->PassList(i)->GetName(), "Pass " + std::to_string(i));
  script->SetPass(2);
  // The node goes into the pass that is current, here pass 2, and InterpretForElement also
  // searches the current pass only. That is why pass 0 answers null for the same element below.
  script->SetNewClassAndInterpret(&TAreaElement::StaticClass(), renderer("second"));
  TAreaElement area;
  EXPECT_NE(script->InterpretForElement(&area), nullptr);
  script->SetPass(0);
  EXPECT_EQ(script->InterpretForElement(&area), nullptr);
  // Shrinking to one pass cuts off the end of the list, so the node in pass 2 is gone and the
  // still empty pass 0 remains.
  script->SetPassesCount(1);
  EXPECT_EQ(script->GetPassesCount(), 1);
  EXPECT_EQ(script->InterpretForElement(&area), nullptr);
}

TEST_F(InterpretScript, ReadingInstancesOfAnEmptyScriptCreatesPassZero) {
  EXPECT_EQ(script->GetPassesCount(), 0);
  // An error code is planted beforehand to show that creating the pass neither sets nor clears it.
  script->SetError(4);
  script->GetInstances();
  EXPECT_EQ(script->GetPassesCount(), 1);
  EXPECT_EQ(script->GetError(), 4);
  EXPECT_EQ(script->GetName(), "Interpret Script");
}

TEST_F(InterpretScript, ElementFreedAfterItsNodeWasMadeReadsNil) {
  auto* area = new TAreaElement;
  script->SetNewElement(area);
  TISInstance* node = script->GetActualItem();
  // The node outlives its element. It must notice the deletion, so that both the node and the
  // cursor read null instead of a dangling pointer.
  delete area;
  EXPECT_EQ(node->GetElement(), nullptr);
  EXPECT_EQ(script->GetActualElement(), nullptr);
}

} // namespace
} // namespace kuv
