// Technologies: the tool list, the active tool, quitting sub-tools, pipelines, selection and
// activity questions.
#include "model/technologies.h"

#include "model/meta_models.h"
#include "model/tests/deep_trees.h"
#include "model/tests/tool_test_support.h"
#include "platform/handles.h"

namespace kuv {
namespace {

using test::Delivered;

// A tool that records what it was run with and answers a preset output.
class TStepTool : public TTool {
  KUV_CLASS(TStepTool)
public:
  // Handed out as the output by each run. It stays null unless the test sets it, and a run then
  // sets a null output.
  TElement* result = nullptr;
  TElement* seenInput = nullptr;
  TParameters* seenParameters = nullptr;
  int runs = 0;
  // The input and parameters are copied while the tool runs, because the owner may change them
  // afterwards. The result is set last and becomes what the owner can read through GetOutput.
  void DoIt() override {
    TTool::DoIt();
    ++runs;
    seenInput = GetInput();
    seenParameters = GetParameters();
    SetOutput(result);
  }
};
KUV_IMPLEMENT_CLASS(TStepTool, TTool, "tests") {}

// A tool that answers the activity and quit questions as told and counts them.
class TAnsweringTool : public TTool {
  KUV_CLASS(TAnsweringTool)
public:
  bool mayQuit = true;
  // Counts over the whole life of the tool and is not reset, so tests compare running totals.
  int quitAsked = 0;
  bool IsPossibleToQuit() override {
    ++quitAsked;
    return mayQuit;
  }
};
KUV_IMPLEMENT_CLASS(TAnsweringTool, TTool, "tests") {}

class Technologies : public test::ToolTest {
protected:
  // Creates the tool on the heap and hands it to the technology. The returned pointer is borrowed:
  // the caller must not delete it unless it has first taken the tool out of the technology.
  template <class T = TStepTool> T* addTool(TTechnology& technology, const char* name) {
    auto* tool = new T;
    tool->SetName(name);
    technology.AddTool(tool);
    return tool;
  }
  TEntity keep; // holds models that outlive the tools built from them
};

// No call picks the active tool here. Adding A to an empty list makes it active at index 0, and
// adding B leaves that choice alone.
TEST_F(Technologies, FirstToolOfANewTechnologyIsActive) {
  TTechnology technology;
  EXPECT_TRUE(technology.NoTools());
  EXPECT_EQ(technology.GetActiveTool(), nullptr);
  TStepTool* first = addTool(technology, "A");
  addTool(technology, "B");
  EXPECT_EQ(technology.GetActiveToolIndex(), 0);
  EXPECT_EQ(technology.GetActiveTool(), first);
  // As a property the active tool is the text form of the object reference, which other tests
  // write back through the same kind of property.
  EXPECT_EQ(technology.GetPropertyStringByName("ActiveTool"), ObjectToText(first));
}

TEST_F(Technologies, ActiveToolIndexOutsideTheListBecomesMinusOne) {
  // With two tools the valid indexes are 0 and 1, so 2 is the nearest one outside. An index
  // outside is not clamped to the nearest tool: 5 gives -1, not 1, and the active tool is then
  // null.
  const std::pair<int32_t, int32_t> cases[] = {{5, -1}, {-3, -1}, {2, -1}, {1, 1}, {0, 0}};
  for (const auto& [index, expected] : cases) {
    SCOPED_TRACE(index);
    TTechnology technology;
    addTool(technology, "A");
    TStepTool* b = addTool(technology, "B");
    technology.SetActiveToolIndex(index);
    EXPECT_EQ(technology.GetActiveToolIndex(), expected);
    EXPECT_EQ(technology.GetActiveTool(), expected == 1   ? b
                                          : expected == 0 ? technology.GetTool(0)
                                                          : nullptr);
  }
}

TEST_F(Technologies, ActiveToolIsSetByTheToolsPosition) {
  TTechnology technology;
  addTool(technology, "A");
  TStepTool* b = addTool(technology, "B");
  technology.SetActiveTool(b);
  EXPECT_EQ(technology.GetActiveToolIndex(), 1);
  // The stranger was never added, so its position in the list is -1. Writing it as the active tool
  // therefore drops the earlier choice of B instead of keeping it.
  TStepTool stranger;
  technology.SetPropertyStringByName("ActiveTool", ObjectToText(&stranger));
  EXPECT_EQ(technology.GetActiveToolIndex(), -1);
}

TEST_F(Technologies, SubToolFindsTheTechnologyAmongItsOwners) {
  TTechnology technology;
  technology.SetName("Technologie");
  TStepTool* tool = addTool(technology, "A");
  // The direct owner of a tool is the tool list, not the technology, so both searches have to
  // climb past the list to succeed.
  EXPECT_EQ(tool->FindOwnerClass(&TTechnology::StaticClass()), &technology);
  EXPECT_EQ(tool->FindOwnerName("Technologie"), &technology);
  // The tool is named "A", so finding it by "a" shows that the lookup ignores case.
  EXPECT_EQ(technology.GetToolByName("a"), tool);
}

TEST_F(Technologies, SubToolThatQuitsIsFreedByTheTechnology) {
  auto* technology = new TTechnology;
  world->AddElement(technology);
  TStepTool* quitter = addTool(*technology, "A");
  TStepTool* stays = addTool(*technology, "B");
  // The handle is taken while the tool is alive. Once the tool is freed its pointer must not be
  // touched, but the handle can still be asked and resolves to null.
  uint64_t handle = quitter->Handle();
  // The message is posted, not handled on the spot. Quitting takes two rounds because the first
  // message posts the second one, so a single ProcessMessages would leave the tool in the list.
  world->PostMsg(tm_QuitTask, quitter, nullptr, false);
  ProcessMessages(); // QuitTask: the tool posts EndTask to its owner, the tool list
  ProcessMessages(); // EndTask reaches the technology through the list
  EXPECT_EQ(ResolveHandle(handle), nullptr);
  EXPECT_EQ(technology->GetTools()->GetCount(), 1);
  EXPECT_EQ(technology->GetTool(0), stays);
}

TEST_F(Technologies, RemovedToolLivesFreedToolDies) {
  TTechnology technology;
  TStepTool* removed = addTool(technology, "A");
  TStepTool* freed = addTool(technology, "B");
  uint64_t freedHandle = freed->Handle();
  // Both properties take the tool out of the list, but they differ in ownership. ToolToRemove
  // leaves the tool alive with no owner, so the test has to delete it; ToolToFree destroys it.
  technology.SetPropertyStringByName("ToolToRemove", ObjectToText(removed));
  technology.SetPropertyStringByName("ToolToFree", ObjectToText(freed));
  EXPECT_TRUE(technology.NoTools());
  EXPECT_EQ(ResolveHandle(freedHandle), nullptr);
  EXPECT_TRUE(removed->NoOwners());
  delete removed;
}

TEST_F(Technologies, CreateToolTakesRegisteredNamesOnly) {
  TTechnology technology;
  // The class name is matched without regard to case, and the created tool reports the registered
  // spelling. The leading T is part of the name, so "SeqTechnology" further down finds nothing.
  TTool* tool = technology.CreateTool("tseqtechnology", "Sled");
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->ClassName(), "TSeqTechnology");
  EXPECT_EQ(tool->GetName(), "Sled");
  EXPECT_EQ(technology.CreateTool("SeqTechnology", "Bez T"), nullptr);
  EXPECT_EQ(technology.CreateTool("TNothing", "Nic"), nullptr);
  // One tool after three calls: a failed creation returns null and leaves nothing in the list.
  EXPECT_EQ(technology.GetTools()->GetCount(), 1);
}

TEST_F(Technologies, ExchangeFieldToolFreesTheToolTheFieldHeld) {
  TTechnology technology;
  TTool* field = nullptr;
  auto* first = new TStepTool;
  // With a null field there is nothing to free. The tool is added to the list and the field is set
  // to it, so the two change together.
  technology.ExchangeFieldTool(field, first);
  EXPECT_EQ(field, first);
  EXPECT_EQ(technology.GetTools()->IndexOf(first), 0);

  // Passing the tool that the field already holds must change nothing. Freeing the old tool
  // without this comparison would destroy the one just passed in, and adding it again would make
  // the count 2.
  technology.ExchangeFieldTool(field, first); // the same tool stays
  EXPECT_EQ(field, first);
  EXPECT_EQ(technology.GetTools()->GetCount(), 1);

  uint64_t firstHandle = first->Handle();
  auto* second = new TStepTool;
  technology.ExchangeFieldTool(field, second);
  // The old tool is freed and also leaves the list, so the second tool takes over index 0 and the
  // count stays at 1.
  EXPECT_EQ(ResolveHandle(firstHandle), nullptr);
  EXPECT_EQ(field, second);
  EXPECT_EQ(technology.GetTools()->GetCount(), 1);
  EXPECT_EQ(technology.GetTool(0), second);
}

TEST_F(Technologies, SequenceHandsEachOutputToTheNextTool) {
  TSeqTechnology sequence;
  TNameElement input, middle, last;
  TStepTool* a = addTool(sequence, "A");
  TStepTool* b = addTool(sequence, "B");
  // The chain runs input to A, middle to B, then last out of the sequence. Three different
  // elements are used so that a tool given the wrong one is noticed.
  a->result = &middle;
  b->result = &last;
  sequence.SetInput(&input);
  sequence.DoIt();

  EXPECT_EQ(a->seenInput, &input);
  EXPECT_EQ(b->seenInput, &middle);
  EXPECT_EQ(sequence.GetOutput(), &last);
  // The sequence's own input moves along with the run. It ends as the last output, so a caller
  // that needs the original input must keep it elsewhere.
  EXPECT_EQ(sequence.GetInput(), &last);
  // The active index follows the tool being run and stays on the last one, which is index 1 of two
  // tools.
  EXPECT_EQ(sequence.GetActiveToolIndex(), 1);
  EXPECT_TRUE(sequence.HasStatus(st_FOCUSED));
  // Each tool runs with the parameter list of the sequence in place of its own, so the tools can
  // pass values to each other through it.
  EXPECT_EQ(a->seenParameters, sequence.GetParameters());
  EXPECT_EQ(b->seenParameters, sequence.GetParameters());
}

TEST_F(Technologies, SequenceRunAgainKeepsTheSharedParameterList) {
  auto* sequence = new TSeqTechnology;
  TStepTool* a = addTool(*sequence, "A");
  TStepTool* b = addTool(*sequence, "B");
  TParameters* own = a->GetParameters();
  // The first run replaces the tool's own list, so only its handle can tell afterwards that the
  // list was destroyed.
  uint64_t ownHandle = own->Handle();
  sequence->DoIt();
  EXPECT_EQ(ResolveHandle(ownHandle), nullptr); // the tool's own list was released
  // In the second run the tools already hold the shared list. It must not be released as if it
  // were a tool's own list, since the sequence and the other tool still use it.
  sequence->DoIt();
  TParameters* shared = sequence->GetParameters();
  EXPECT_EQ(a->GetParameters(), shared);
  EXPECT_EQ(b->GetParameters(), shared);
  // The three owners are the sequence, A and B. A second run that added owners again would give a
  // higher count.
  EXPECT_EQ(shared->GetOwnersCount(), 3);
  EXPECT_EQ(a->runs, 2);
  delete sequence; // frees the shared list once, with its last owner
}

TEST_F(Technologies, EmptySequenceOnlyFocuses) {
  TSeqTechnology sequence;
  TNameElement input;
  sequence.SetInput(&input);
  // With no tools nothing moves: the input stays in place and is not passed through as the output.
  // The focused status is set all the same.
  sequence.DoIt();
  EXPECT_TRUE(sequence.HasStatus(st_FOCUSED));
  EXPECT_EQ(sequence.GetOutput(), nullptr);
  EXPECT_EQ(sequence.GetInput(), &input);
  EXPECT_EQ(sequence.GetCount(), 0);
}

TEST_F(Technologies, SelectionRunsTheToolAtSelIndexOrTheElseTool) {
  // The index counts from 0 over the tool list, and one outside it falls to the else tool. If
  // there is none, nothing runs and the output keeps its former value.
  struct Case {
    const char* what;
    int32_t selIndex;
    bool withElse;
    const char* runs; // "A", "B", "Else" or "" for none
  };
  const Case cases[] = {
      {"first", 0, true, "A"},
      {"second", 1, true, "B"},
      {"beyond the list", 7, true, "Else"},
      {"negative", -1, true, "Else"},
      {"beyond the list without else", 7, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TSelectTechnology selection;
    TNameElement input, previous, fromA, fromB, fromElse;
    TStepTool* a = addTool(selection, "A");
    TStepTool* b = addTool(selection, "B");
    a->result = &fromA;
    b->result = &fromB;
    TStepTool* otherwise = nullptr;
    if (c.withElse) {
      otherwise = new TStepTool;
      otherwise->result = &fromElse;
      selection.SetElseTool(otherwise);
    }
    selection.SetPropertyStringByName("SelIndex", std::to_string(c.selIndex));
    selection.SetInput(&input);
    // A known output is set beforehand so that an output left alone can be told from one
    // overwritten with null. The last case, index 7 without an else tool, expects this element
    // back.
    selection.SetOutput(&previous);
    selection.DoIt();

    std::string ran = c.runs;
    EXPECT_EQ(a->runs, ran == "A" ? 1 : 0);
    EXPECT_EQ(b->runs, ran == "B" ? 1 : 0);
    if (otherwise) {
      EXPECT_EQ(otherwise->runs, ran == "Else" ? 1 : 0);
    }
    TElement* expected = ran == "A"      ? &fromA
                         : ran == "B"    ? &fromB
                         : ran == "Else" ? &fromElse
                                         : &previous;
    EXPECT_EQ(selection.GetOutput(), expected);
    // Unlike a sequence, a selection does not take the focused status when it runs.
    EXPECT_FALSE(selection.HasStatus(st_FOCUSED));
  }
}

TEST_F(Technologies, ElseToolIsAChildOutsideTheToolList) {
  TSelectTechnology selection;
  auto* otherwise = new TStepTool;
  selection.SetElseTool(otherwise);
  // Setting null is ignored, so the else tool cannot be cleared this way; it goes when the tool
  // itself is freed.
  selection.SetElseTool(nullptr);
  EXPECT_EQ(selection.GetElseTool(), otherwise);
  // The tool is owned as a child element but is missing from the tool list, so code that walks the
  // list alone does not meet it.
  EXPECT_GE(selection.IndexOf(otherwise), 0);
  EXPECT_TRUE(selection.NoTools());

  selection.FreeElement(otherwise); // the field does not outlive the tool
  EXPECT_EQ(selection.GetElseTool(), nullptr);
}

TEST_F(Technologies, ReadyForZeroActivityAsksEveryTool) {
  TTechnology technology;
  TStepTool* busy = addTool(technology, "A");
  TStepTool* idle = addTool(technology, "B");
  busy->SetHighActivity(true);
  // One busy tool makes the answer false, but the walk does not stop there. The idle tool behind
  // it and the technology itself are marked too, so after a refusal the marks stay until
  // EndZeroActivity clears them.
  EXPECT_FALSE(technology.ReadyForZeroActivity());
  EXPECT_TRUE(technology.GetZeroActivity());
  EXPECT_TRUE(busy->GetZeroActivity());
  EXPECT_TRUE(idle->GetZeroActivity());

  technology.EndZeroActivity();
  EXPECT_FALSE(technology.GetZeroActivity());
  EXPECT_FALSE(busy->GetZeroActivity());
  EXPECT_FALSE(idle->GetZeroActivity());

  busy->SetHighActivity(false);
  EXPECT_TRUE(technology.ReadyForZeroActivity());
}

TEST_F(Technologies, QuitQuestionStopsAtTheFirstRefusal) {
  TTechnology technology;
  // A technology without tools has nobody to refuse, so it may quit.
  EXPECT_TRUE(technology.IsPossibleToQuit());
  auto* first = addTool<TAnsweringTool>(technology, "A");
  auto* second = addTool<TAnsweringTool>(technology, "B");
  EXPECT_TRUE(technology.IsPossibleToQuit());
  EXPECT_EQ(second->quitAsked, 1);
  first->mayQuit = false;
  // A refuses, so B is not asked again and its count stays at 1 while A's reaches 2. This differs
  // from the zero-activity question, which goes on past a refusal.
  EXPECT_FALSE(technology.IsPossibleToQuit());
  EXPECT_EQ(first->quitAsked, 2);
  EXPECT_EQ(second->quitAsked, 1);
}

TEST_F(Technologies, ReplacedToolListIsFreedAndTheNewOneKeptOutsideTheChildren) {
  TTechnology technology;
  addTool(technology, "A");
  uint64_t oldList = technology.GetTools()->Handle();
  auto* replacement = new TTools;
  technology.SetTools(replacement);
  EXPECT_EQ(ResolveHandle(oldList), nullptr);
  EXPECT_EQ(technology.GetTools(), replacement);
  // The new list belongs to the technology but is not counted among its child elements, hence
  // index -1 and count 0.
  EXPECT_EQ(technology.IndexOf(replacement), -1);
  EXPECT_EQ(technology.GetCount(), 0);

  uint64_t replacementHandle = replacement->Handle();
  // Null is accepted here and frees the current list. NoTools must still answer true afterwards.
  technology.SetTools(nullptr);
  EXPECT_EQ(ResolveHandle(replacementHandle), nullptr);
  EXPECT_TRUE(technology.NoTools());
}

TToolModel* toolModel(const std::string& className, const std::string& name) {
  auto* model = new TToolModel;
  model->SetName(name);
  model->SetElementClassName(className);
  return model;
}

// Adds a sub-tool model to the model's "TOOLS" and answers it.
TToolModel* subModel(TToolModel* model, const std::string& className, const std::string& name) {
  // Setting the new tool name is what creates the sub-model, and it lands at the end of the list.
  // GetLastTool must therefore be read before another one is added.
  model->SetNewToolName(name);
  TToolModel* sub = model->GetLastTool();
  sub->SetElementClassName(className);
  return sub;
}

// A technology among its own tools is asked once in each walk; the walk
// goes on with the other tools and tells the main tool of the loop.
TEST_F(Technologies, ATechnologyThatHoldsItselfIsWalkedOnce) {
  TTechnology loop;
  loop.SetName("Kruh");
  // The technology becomes the first entry of its own list, ahead of A, so each walk meets the
  // loop before it reaches the answering tool.
  loop.AddTool(&loop);
  auto* answering = addTool<TAnsweringTool>(loop, "A");
  EXPECT_TRUE(loop.IsPossibleToQuit());
  EXPECT_EQ(answering->quitAsked, 1);
  answering->mayQuit = false;
  // The refusal comes from the tool behind the loop entry, which shows that the walk skips the
  // entry and does not end at it.
  EXPECT_FALSE(loop.IsPossibleToQuit());
  EXPECT_TRUE(loop.ReadyForZeroActivity());
  EXPECT_TRUE(answering->GetZeroActivity());
  loop.EndZeroActivity();
  EXPECT_FALSE(answering->GetZeroActivity());
  loop.UpdateModel();
  ProcessMessages();
  // Five walks, five messages: two quit questions, ReadyForZeroActivity, EndZeroActivity and
  // UpdateModel.
  EXPECT_EQ(test::DeliveredTexts(tm_AddToProtocol),
            std::vector<std::string>(5, "Tool: Kruh contains itself"));
  // The technology lives on the stack and must leave its own list before its destructor runs, or
  // the list would still hold the object being destroyed.
  loop.RemoveTool(&loop);
}

// Tools a file nests a hundred thousand deep: each walk goes 256 levels
// down, tells the main tool once where it stopped, and ends.
TEST_F(Technologies, ToolsNestedAHundredThousandDeepAreWalked256LevelsDown) {
  constexpr int depth = 100000;
  // The vector gives direct access to any level, so the checks at 256 and 257 need no walk of
  // their own.
  std::vector<TTechnology*> chain{new TTechnology};
  for (int i = 1; i < depth; ++i) {
    auto* next = new TTechnology;
    next->SetName("T" + std::to_string(i));
    chain.back()->AddTool(next);
    chain.push_back(next);
  }
  auto* deepest = addTool<TAnsweringTool>(*chain.back(), "konec");
  deepest->mayQuit = false;
  // The tool at the very bottom would refuse, but the walk stops long before it. The answer is
  // true because nobody who was reached objected.
  EXPECT_TRUE(chain[0]->IsPossibleToQuit());
  EXPECT_EQ(deepest->quitAsked, 0);
  EXPECT_TRUE(chain[0]->ReadyForZeroActivity());
  // chain[0] is level 0, so level 256 is the last one marked and level 257 stays untouched.
  EXPECT_TRUE(chain[256]->GetZeroActivity());
  EXPECT_FALSE(chain[257]->GetZeroActivity());
  chain[0]->EndZeroActivity();
  EXPECT_FALSE(chain[256]->GetZeroActivity());
  chain[0]->UpdateModel();
  ProcessMessages();
  // Four walks, one message each: the quit question, ReadyForZeroActivity, EndZeroActivity and
  // UpdateModel. T256 is the last tool reached, the one whose own tools are left out.
  EXPECT_EQ(test::DeliveredTexts(tm_AddToProtocol),
            std::vector<std::string>(4, "Tool: T256 is nested deeper than 256 levels"));
  test::FreeTreeApart(chain[0]);
}

// A tool model among its own sub-models builds its tool once; models nested
// a hundred thousand deep build 256 levels of tools. Both are told.
TEST_F(Technologies, ToolModelsThatHoldThemselvesOrNestTooDeepBuildWhatTheyCan) {
  TToolModel* loop = toolModel("TTechnology", "Kruh");
  loop->GetModelTools()->AddElement(loop);
  keep.AddElement(loop);
  auto* built = As<TTechnology>(mainTool->CreateToolByModel(loop));
  ASSERT_NE(built, nullptr);
  EXPECT_TRUE(built->NoTools());
  // The model is taken out of its own sub-models once the build is done, which leaves keep as its
  // holder.
  loop->GetModelTools()->RemoveElement(loop);

  TToolModel* top = toolModel("TTechnology", "M0");
  TToolModel* last = top;
  for (int i = 1; i < 100000; ++i) last = subModel(last, "TTechnology", "M" + std::to_string(i));
  keep.AddElement(top);
  auto* deep = As<TTechnology>(mainTool->CreateToolByModel(top));
  ASSERT_NE(deep, nullptr);
  // Counting starts at 1 for the top tool and adds one for each step down, so M0 to M255 make 256.
  // The message below names M256, the first model left out, whereas the walks name the last tool
  // reached.
  int levels = 1;
  for (TTechnology* t = deep; !t->NoTools(); ++levels) t = As<TTechnology>(t->GetTool(0));
  EXPECT_EQ(levels, 256);
  ProcessMessages();
  EXPECT_EQ(test::DeliveredTexts(tm_AddToProtocol),
            (std::vector<std::string>{"Tool model: Kruh contains itself",
                                      "Tool model: M256 is nested deeper than 256 levels"}));
}

TEST_F(Technologies, ModelWithUnknownAndNonToolClassesBuildsTheRest) {
  // Of the five sub-models A and D become tools. B names an unknown class, C a class that is not a
  // tool, and E no class at all. Each is skipped alone and the order of the rest is kept, so D
  // moves up to index 1.
  TToolModel* model = toolModel("TSeqTechnology", "Postup");
  TToolModel* first = subModel(model, "TResultTool", "A");
  // A property stored in the model is set on the tool built from it, which is read back below as
  // GetResult.
  first->GetModelProperties()->SetPropertyStringByName("Result", "hotovo");
  subModel(model, "TNothing", "B");
  subModel(model, "TNameEntity", "C");
  subModel(model, "tbooleantool", "D");
  subModel(model, "", "E");
  keep.AddElement(model);

  TTool* built = mainTool->CreateToolByModel(model);
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->ClassName(), "TSeqTechnology");
  EXPECT_EQ(built->GetName(), "Postup");
  EXPECT_EQ(built->GetSelfModel(), model);
  EXPECT_EQ(mainTool->GetToolByName("Postup"), built);

  auto* sequence = As<TSeqTechnology>(built);
  ASSERT_EQ(sequence->GetTools()->GetCount(), 2);
  TTool* a = sequence->GetTool(0);
  TTool* d = sequence->GetTool(1);
  EXPECT_EQ(a->ClassName(), "TResultTool");
  EXPECT_EQ(a->GetName(), "A");
  EXPECT_EQ(As<TResultTool>(a)->GetResult(), "hotovo");
  EXPECT_EQ(a->GetSelfModel(), first);
  EXPECT_EQ(d->ClassName(), "TBooleanTool");
  EXPECT_EQ(d->GetName(), "D");

  ProcessMessages();
  // Only two of the three skipped models are reported: an empty class name is passed over
  // silently.
  ASSERT_EQ(Delivered().size(), 2u);
  EXPECT_EQ(Delivered()[0].number, tm_AddToProtocol);
  EXPECT_EQ(Delivered()[0].text, "Unknown class: TNothing");
  // The sender is the sequence whose tools were being built, not the main tool that started the
  // build.
  EXPECT_EQ(Delivered()[0].sender, sequence);
  EXPECT_EQ(Delivered()[1].text, "Class: TNameEntity is not a Tool");
}

TEST_F(Technologies, ModelWithoutClassBuildsNothing) {
  TTechnology technology;
  EXPECT_EQ(technology.CreateToolByModel(nullptr), nullptr);
  TToolModel model;
  EXPECT_EQ(technology.CreateToolByModel(&model), nullptr);
  model.SetElementClassName("TNothing");
  EXPECT_EQ(technology.CreateToolByModel(&model), nullptr);
  EXPECT_TRUE(technology.NoTools());
  ProcessMessages();
  // Three calls return null but only the unknown class is reported. A null model and a model
  // without a class name say nothing.
  ASSERT_EQ(Delivered().size(), 1u);
  EXPECT_EQ(Delivered()[0].text, "Unknown class: TNothing");
}

TEST_F(Technologies, ToolBuiltFromAModelIsAttachedToTheNamedProperty) {
  TToolModel* model = toolModel("TSelectTechnology", "Volba");
  // The property name is looked up on the tool that will own the new one, here the outer selection
  // built from "Volba".
  subModel(model, "TTool", "Jinak")->SetAttachToPropertyName("ElseTool");
  // The local selection is destroyed at the end of the test body, before the members of the
  // fixture, so the model outlives the tools built from it.
  keep.AddElement(model);
  TSelectTechnology selection;
  selection.SetPropertyStringByName("NewToolByModel", ObjectToText(model));
  auto* built = As<TSelectTechnology>(selection.GetTool(0));
  ASSERT_NE(built, nullptr);
  ASSERT_NE(built->GetElseTool(), nullptr);
  EXPECT_EQ(built->GetElseTool()->GetName(), "Jinak");
  // The built tool is in the tool list and in the property at once, unlike a tool given straight
  // to SetElseTool, which stays out of the list.
  EXPECT_EQ(built->GetElseTool(), built->GetTool(0));
}

TEST_F(Technologies, DynamicTechnologyBuildsAndDropsItsToolsOnRequest) {
  TToolModel* model = toolModel("TTechnology", "Okno");
  model->SetDynamicTool(true);
  TToolModel* sub = subModel(model, "TTool", "Krok");
  // The model starts with "False" so that the "True" found after the tools are dropped can only
  // have come from the tool.
  sub->GetModelProperties()->SetPropertyStringByName("Client", "False");
  keep.AddElement(model);
  TTechnology holder;
  auto* dynamic = As<TTechnology>(holder.CreateToolByModel(model));
  ASSERT_NE(dynamic, nullptr);
  EXPECT_TRUE(dynamic->GetDynamicTool());
  // A dynamic technology is created without its sub-tools; they wait for CreateDynamicPart.
  EXPECT_TRUE(dynamic->NoTools());

  dynamic->CreateDynamicPart();
  ASSERT_EQ(dynamic->GetTools()->GetCount(), 1);
  TTool* step = dynamic->GetTool(0);
  step->SetClient(true);
  uint64_t stepHandle = step->Handle();

  // Before the tools go, their changed property values are written back to their models. That is
  // how the client setting survives until the next build.
  dynamic->DestroyDynamicPart();
  EXPECT_TRUE(dynamic->NoTools());
  EXPECT_EQ(ResolveHandle(stepHandle), nullptr);
  auto* client = As<TPropertyModel>(sub->GetModelProperties()->At(0));
  EXPECT_EQ(client->GetValue(), "True"); // kept in the model for the next build
  EXPECT_EQ(sub->GetOwnersCount(), 1);   // the model outlives the tool

  dynamic->CreateDynamicPart();
  EXPECT_TRUE(dynamic->GetTool(0)->GetClient());
}

} // namespace
} // namespace kuv
