// Tools: status bits, task messages, progress reports, activity, parameters and positional
// arguments.
#include "model/tools.h"

#include "model/class_registry.h"
#include "model/meta_models.h"
#include "model/tests/tool_test_support.h"
#include "platform/handles.h"

#include <thread>

namespace kuv {
namespace {

using test::Delivered;

// A tool that may refuse to quit.
class TStubbornTool : public TTool {
  KUV_CLASS(TStubbornTool)
public:
  // True by default, so the tool quits like any other until a test clears the flag.
  bool mayQuit = true;
  bool IsPossibleToQuit() override { return mayQuit; }
};
KUV_IMPLEMENT_CLASS(TStubbornTool, TTool, "tests") {}

// A tool whose positional argument 0 is its Name.
class TNamedByArgument : public TTool {
  KUV_CLASS(TNamedByArgument)
public:
  // Only number 0 names a property. For other numbers the empty name stands for "no such
  // argument": writes are then dropped and reads give an empty text.
  std::string NumberToPropertyName(int32_t number) override { return number == 0 ? "Name" : ""; }
};
KUV_IMPLEMENT_CLASS(TNamedByArgument, TTool, "tests") {}

// Adds nothing to the fixture. It gives the tests their suite name and hands them the world, the
// recording main tool and a delivery log emptied in SetUp.
class Tools : public test::ToolTest {};

// A tool may have several owners. Quitting has to clear the focus bit and send tm_EndTask to each
// of them, in the order in which they took the tool.
TEST_F(Tools, DoItFocusesAndQuittingClearsItAndTellsEachOwner) {
  auto* first = new test::TRecordingOwner;
  auto* second = new test::TRecordingOwner;
  world->AddElement(first);
  world->AddElement(second);
  auto* tool = new TTool;
  first->AddElement(tool);
  second->AddElement(tool);
  // The status starts at zero, so the focus bit seen further down can only come from DoIt.
  EXPECT_EQ(tool->GetStatus(), 0);

  tool->DoIt();
  EXPECT_TRUE(tool->HasStatus(st_FOCUSED));

  world->PostMsg(tm_QuitTask, tool, nullptr, false);
  ProcessMessages(); // the tool handles QuitTask and posts EndTask
  ProcessMessages(); // the owners receive EndTask
  EXPECT_FALSE(tool->HasStatus(st_FOCUSED));
  // Exactly two entries, one per owner. The main tool writes to the same log, so a copy sent to it
  // would show up here as a third.
  ASSERT_EQ(Delivered().size(), 2u);
  EXPECT_EQ(Delivered()[0].number, tm_EndTask);
  EXPECT_EQ(Delivered()[0].handler, first);
  EXPECT_EQ(Delivered()[0].sender, tool);
  EXPECT_EQ(Delivered()[1].number, tm_EndTask);
  EXPECT_EQ(Delivered()[1].handler, second);
}

// IsPossibleToQuit decides before anything changes: when it answers false, the focus bit stays and
// no tm_EndTask is posted.
TEST_F(Tools, ToolThatMayNotQuitStaysFocusedAndTellsNobody) {
  auto* owner = new test::TRecordingOwner;
  world->AddElement(owner);
  auto* tool = new TStubbornTool;
  tool->mayQuit = false;
  owner->AddElement(tool);
  tool->DoIt();
  world->PostMsg(tm_QuitTask, tool, nullptr, false);
  ProcessMessages();
  // The second round matters even though nothing is expected: a tm_EndTask posted while
  // tm_QuitTask was handled would only reach the owner, and so the log, now.
  ProcessMessages();
  EXPECT_TRUE(tool->HasStatus(st_FOCUSED));
  EXPECT_TRUE(Delivered().empty());
}

// BreakWork is one property over two bits. Reading gives true if either is set, writing "True"
// sets st_BREAK alone, and writing "False" clears both.
TEST_F(Tools, BreakWorkReadsEitherBreakBitAndFalseClearsBoth) {
  struct Case {
    const char* what;
    std::vector<TToolStatusBit> setBefore;
    const char* write; // nullptr: no write
    bool reads;
    bool breakBit, breakAndDoItBit;
  };
  const Case cases[] = {
      {"fresh", {}, nullptr, false, false, false},
      {"true sets st_BREAK", {}, "True", true, true, false},
      {"only st_BREAK_AND_DOIT", {st_BREAK_AND_DOIT}, nullptr, true, false, true},
      {"false clears both", {st_BREAK, st_BREAK_AND_DOIT}, "False", false, false, false},
      {"true keeps st_BREAK_AND_DOIT", {st_BREAK_AND_DOIT}, "True", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTool tool;
    // The starting bits are set directly, not through the property, so a row can begin with
    // st_BREAK_AND_DOIT, which writing BreakWork does not set.
    for (TToolStatusBit bit : c.setBefore) tool.SetStatus(bit, true);
    if (c.write) tool.SetPropertyStringByName("BreakWork", c.write);
    EXPECT_EQ(tool.GetPropertyStringByName("BreakWork"), c.reads ? "True" : "False");
    EXPECT_EQ(tool.HasStatus(st_BREAK), c.breakBit);
    EXPECT_EQ(tool.HasStatus(st_BREAK_AND_DOIT), c.breakAndDoItBit);
  }
}

TEST_F(Tools, StatusPropertiesMapToTheirBits) {
  // The property names do not always match the enumerators: "InProgress" is st_Progress and
  // "NoProgress" is st_NoProgress.
  const std::pair<const char*, TToolStatusBit> cases[] = {
      {"Busy", st_BUSY},
      {"Idle", st_IDLE},
      {"ZeroActivity", st_ZeroActivity},
      {"HighActivity", st_HighActivity},
      {"InProgress", st_Progress},
      {"NoProgress", st_NoProgress},
  };
  for (const auto& [property, bit] : cases) {
    SCOPED_TRACE(property);
    TTool tool;
    tool.SetPropertyStringByName(property, "True");
    // A TToolStatusBit is a bit position, not a mask. Comparing the whole status word with 1
    // shifted by it also proves that the write touched no other bit.
    EXPECT_EQ(tool.GetStatus(), 1u << bit);
    tool.SetPropertyStringByName(property, "False");
    EXPECT_EQ(tool.GetStatus(), 0);
  }
}

// The five progress calls give five messages in call order, each sent by the tool and addressed to
// the main tool of the world.
TEST_F(Tools, ProgressReachesTheMainToolInOrder) {
  auto* tool = new TTool;
  world->AddElement(tool);
  tool->StartProgress("Import", 0, 9);
  EXPECT_TRUE(tool->GetInProgress());
  tool->SetProgress(5);
  tool->SetMaxProgress(9);
  tool->SetProgressText("x");
  tool->EndProgress();
  EXPECT_FALSE(tool->GetInProgress());
  ProcessMessages();

  EXPECT_EQ(Numbers(), (std::vector<int32_t>{tm_StartProgress, tm_Progress, tm_MaxProgress,
                                             tm_ProgressText, tm_EndProgress}));
  for (const test::TDelivered& d : Delivered()) {
    EXPECT_EQ(d.handler, mainTool);
    EXPECT_EQ(d.receiver, mainTool);
    EXPECT_EQ(d.sender, tool);
  }
  // Each kind of message fills only some fields of the record: the start carries name and range,
  // tm_Progress the position, tm_MaxProgress the maximum and tm_ProgressText the text.
  const auto& start = Delivered()[0];
  EXPECT_EQ(start.processName, "Import");
  EXPECT_EQ(start.minimum, 0);
  EXPECT_EQ(start.maximum, 9);
  EXPECT_EQ(Delivered()[1].progress, 5);
  EXPECT_EQ(Delivered()[2].maximum, 9);
  EXPECT_EQ(Delivered()[3].text, "x");
}

// StartProgress and EndProgress run the message queue themselves, while SetProgress only posts.
// The tool was never added to the world, yet its reports still reach the main tool.
TEST_F(Tools, StartAndEndOfProgressDeliverPendingMessages) {
  TTool tool;
  tool.StartProgress("Kontrola", 1, 3);
  EXPECT_EQ(Numbers(), std::vector<int32_t>{tm_StartProgress});
  tool.SetProgress(2);
  // Still one entry: the position 2 waits in the queue until EndProgress delivers it, ahead of the
  // end message.
  EXPECT_EQ(Delivered().size(), 1u);
  tool.EndProgress();
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{tm_StartProgress, tm_Progress, tm_EndProgress}));
}

// Reports need a started progress, and StartProgress does not start one while NoProgress is set.
// The later calls then do nothing, so callers need not check first.
TEST_F(Tools, ProgressOutsideStartAndEndPostsNothing) {
  struct Case {
    const char* what;
    bool noProgress;
    bool start;
  };
  const Case cases[] = {
      {"NoProgress set", true, true},
      {"never started", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTool tool;
    tool.SetNoProgress(c.noProgress);
    if (c.start) tool.StartProgress("Import", 0, 9);
    tool.SetProgress(5);
    tool.SetMaxProgress(9);
    tool.SetProgressText("x");
    tool.EndProgress();
    // Both checks are needed. An empty queue shows that nothing was left waiting, and the empty
    // log shows that StartProgress or EndProgress did not deliver something on their own.
    EXPECT_EQ(PendingMessageCount(), 0u);
    ProcessMessages();
    EXPECT_TRUE(Delivered().empty());
    EXPECT_FALSE(tool.GetInProgress());
  }
}

// SetUp made the test's thread the main one, so the worker's StartProgress has to leave the tool
// out of progress and the calls after it silent.
TEST_F(Tools, ToolStartedOnAnotherThreadReportsNoProgress) {
  TTool tool;
  uint64_t before = ProcessMessagesCount();
  std::thread worker([&] {
    tool.StartProgress("Import", 0, 9);
    tool.SetProgress(5);
    tool.SetMaxProgress(9);
    tool.SetProgressText("x");
    tool.EndProgress();
  });
  // Joining first means that the tool and the counters are read only after the worker has finished
  // with them.
  worker.join();
  EXPECT_FALSE(tool.GetInProgress());
  EXPECT_EQ(PendingMessageCount(), 0u);
  EXPECT_EQ(ProcessMessagesCount(), before); // it did not pump the queue either
  ProcessMessages();
  EXPECT_TRUE(Delivered().empty());
}

TEST_F(Tools, ToolFreedInProgressEndsItsProgress) {
  auto* tool = new TTool;
  // The start message is delivered inside this call, so the only message the deletion still has to
  // add is the end.
  tool->StartProgress("Import", 0, 9);
  delete tool; // delivers the end of progress on its way
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{tm_StartProgress, tm_EndProgress}));
}

// ReadyForZeroActivity answers false during high activity but remembers the request in the
// ZeroActivity bit. When high activity ends, that bit decides whether the main tool gets
// tm_ReadyForZeroActivity.
TEST_F(Tools, HighActivityEndingTellsTheMainToolOnlyWhenAskedForZeroActivity) {
  for (bool asked : {true, false}) {
    SCOPED_TRACE(asked ? "asked" : "not asked");
    // The fixture empties the log once per test, so the second round would otherwise still see the
    // message of the first.
    Delivered().clear();
    TTool tool;
    tool.SetHighActivity(true);
    if (asked) {
      EXPECT_FALSE(tool.ReadyForZeroActivity());
    }
    EXPECT_EQ(tool.GetZeroActivity(), asked);
    tool.SetPropertyStringByName("HighActivity", "False");
    ProcessMessages();
    EXPECT_EQ(Numbers(),
              asked ? std::vector<int32_t>{tm_ReadyForZeroActivity} : std::vector<int32_t>{});
    EXPECT_TRUE(tool.ReadyForZeroActivity());
    // The request has to be ended explicitly; afterwards the flag reads false in both rounds.
    tool.EndZeroActivity();
    EXPECT_FALSE(tool.GetZeroActivity());
  }
}

TEST_F(Tools, PositionalArgumentsGoToTheNamedPropertyOnly) {
  TNamedByArgument tool;
  tool.SetPropertyNumber(0, "Kniha");
  EXPECT_EQ(tool.GetName(), "Kniha");
  EXPECT_EQ(tool.GetPropertyNumber(0), "Kniha");

  // Number 1 has no property name, so the value is dropped and the Name written through number 0
  // stays.
  tool.SetPropertyNumber(1, "Jiná");
  EXPECT_EQ(tool.GetName(), "Kniha");
  EXPECT_EQ(tool.GetPropertyNumber(1), "");

  TTool plain;
  // A marker value: if a number were taken for a property index and "9" written there, Error or
  // the name could change. The checks after the loop compare both.
  plain.SetError(3);
  for (int32_t number : {-1, 0, 1, 7}) {
    plain.SetPropertyNumber(number, "9");
    EXPECT_EQ(plain.GetPropertyNumber(number), "");
  }
  EXPECT_EQ(plain.GetError(), 3);
  EXPECT_EQ(plain.GetName(), "TTool");
}

// NextParameter takes an object in its text form and adds it to the tool's parameter list.
// GetNameParameter then finds it by name, ignoring case, or gives nullptr.
TEST_F(Tools, NamedParameterIsFoundByItsName) {
  TTool tool;
  EXPECT_TRUE(tool.NoParameters());
  auto* layer = new TNameEntity;
  layer->SetName("Layer");
  tool.SetPropertyStringByName("NextParameter", ObjectToText(layer));
  EXPECT_FALSE(tool.NoParameters());
  EXPECT_EQ(tool.GetNameParameter("Layer"), layer);
  EXPECT_EQ(tool.GetNameParameter("layer"), layer);
  EXPECT_EQ(tool.GetNameParameter("Jiný"), nullptr);
}

// The first GetParameters call makes the list and adds it to the tool as a child; later calls
// return the same one. AddParameter fills that list, and FreeParameters leaves the tool without
// parameters.
TEST_F(Tools, ParameterListIsCreatedOnceAsAChild) {
  TTool tool;
  TParameters* list = tool.GetParameters();
  EXPECT_EQ(tool.GetParameters(), list);
  EXPECT_EQ(tool.IndexOf(list), 0);
  tool.AddParameter(new TNameElement);
  EXPECT_EQ(list->GetCount(), 1);
  tool.FreeParameters();
  EXPECT_TRUE(tool.NoParameters());
}

TEST_F(Tools, SettingParametersFreesThePreviousList) {
  TTool tool;
  // The handle is kept instead of the pointer because the list is about to be freed: ResolveHandle
  // can still be asked about it and gives nullptr once the object is gone.
  uint64_t old = tool.GetParameters()->Handle();
  auto* given = new TParameters;
  tool.SetParameters(given);
  EXPECT_EQ(ResolveHandle(old), nullptr);
  EXPECT_EQ(tool.GetParameters(), given);
  // One child: the given list took the place of the old one and was not added beside it.
  EXPECT_EQ(tool.GetCount(), 1);
}

// Freeing the previous list before taking the new one would destroy it here, as both are the same
// object. The owner count of 1 shows that it was not added a second time either.
TEST_F(Tools, SettingTheListTheToolAlreadyHasKeepsItAlive) {
  TTool tool;
  TParameters* list = tool.GetParameters();
  uint64_t handle = list->Handle();
  tool.SetParameters(list);
  EXPECT_EQ(ResolveHandle(handle), list);
  EXPECT_EQ(tool.GetParameters(), list);
  EXPECT_EQ(list->GetOwnersCount(), 1);
}

TEST_F(Tools, ParameterListFreedFromOutsideIsMadeAnew) {
  TTool tool;
  TParameters* list = tool.GetParameters();
  // The list is freed through the tool's child list, not through FreeParameters, so the tool must
  // notice the loss and not hand out the old pointer.
  tool.FreeElement(list);
  TParameters* fresh = tool.GetParameters();
  fresh->AddElement(new TNameElement);
  EXPECT_EQ(tool.GetCount(), 1);
  // The new list is checked by its place among the children. Comparing it with the old pointer
  // would prove nothing, as a new object may get the same address.
  EXPECT_EQ(tool.At(0), fresh);

  tool.FreeAll();
  EXPECT_NE(tool.GetParameters(), nullptr);
  EXPECT_EQ(tool.GetCount(), 1);
}

// Both classes publish "Result", but TResultTool keeps the text as it is, while TBooleanTool turns
// "True" into a bool.
TEST_F(Tools, ResultToolsKeepTheirAnswer) {
  TResultTool text;
  text.SetPropertyStringByName("Result", "42");
  EXPECT_EQ(text.GetResult(), "42");
  TBooleanTool flag;
  flag.SetPropertyStringByName("Result", "True");
  EXPECT_TRUE(flag.GetResult());
}

TEST_F(Tools, ToolClassesAreCreatedByName) {
  for (const char* name :
       {"TTool", "TResultTool", "TBooleanTool", "TToolProperties", "TProgressMessage",
        "TTechnology", "TSeqTechnology", "TSelectTechnology"}) {
    SCOPED_TRACE(name);
    TElement* e = CreateElementByClassName(name);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->ClassName(), name);
    EXPECT_EQ(NelpaClasses()->GetNelpaClassByName(name)->GetUnit_Name(), "Tools");
    // CreateElementByClassName leaves the new element to the caller.
    delete e;
  }
  // These two are not in the class registry, so they cannot be created from a name.
  for (const char* name : {"TParameters", "TTools"}) EXPECT_EQ(GetRegisteredClass(name), nullptr);
}

// A tool model with property models given as (name, value, link only).
struct TModelValue {
  const char* name;
  const char* value;
  bool linkOnly = false;
};

TToolModel* toolModel(const std::string& className, const std::string& name,
                      std::initializer_list<TModelValue> values) {
  auto* model = new TToolModel;
  model->SetName(name);
  model->SetElementClassName(className);
  for (const TModelValue& v : values) {
    // Appends a property model, which GetLastPropertyModel then returns, so the value and the link
    // flag must follow before the next name. The models keep the order of the values, and the
    // tests index them by it.
    model->SetNewPropertyName(v.name);
    model->GetLastPropertyModel()->SetValue(v.value);
    model->GetLastPropertyModel()->SetLinkOnly(v.linkOnly);
  }
  return model;
}

// Building a tool that has no model is not an error for the caller: the tool only posts a protocol
// line with its name and class.
TEST_F(Tools, ToolWithoutModelSaysSo) {
  TTool tool;
  tool.SetName("Kontrola");
  tool.CreateSelfByModel();
  ProcessMessages();
  ASSERT_EQ(Delivered().size(), 1u);
  EXPECT_EQ(Delivered()[0].number, tm_AddToProtocol);
  EXPECT_EQ(Delivered()[0].text, "Tool: Kontrola class: TTool Has no model!");
}

// Building copies Client and MuteFileEvents into the tool but skips the link-only Error, which
// stays 0 instead of 7. UpdateModel goes the other way and does write link-only entries, so Error
// becomes "5" in the model.
TEST_F(Tools, ModelSetsPropertiesThatAreNotLinkOnly) {
  TTool tool;
  TToolModel* model = toolModel(
      "TTool", "Kontrola", {{"Client", "True"}, {"Error", "7", true}, {"MuteFileEvents", "3"}});
  model->SetDynamicTool(true);
  tool.SetSelfModel(model);
  tool.CreateSelfByModel();
  EXPECT_TRUE(tool.GetClient());
  EXPECT_EQ(tool.GetMuteFileEvents(), 3);
  EXPECT_EQ(tool.GetError(), 0);
  EXPECT_TRUE(tool.GetDynamicTool());
  EXPECT_TRUE(Delivered().empty());

  tool.SetClient(false);
  tool.SetError(5);
  tool.UpdateModel();
  TModelProperties* properties = model->GetModelProperties();
  EXPECT_EQ(As<TPropertyModel>(properties->At(0))->GetValue(), "False");
  EXPECT_EQ(As<TPropertyModel>(properties->At(1))->GetValue(), "5");
  EXPECT_EQ(As<TPropertyModel>(properties->At(2))->GetValue(), "3");
}

// A property the model names twice is a sequence of settings: one current value cannot stand
// for both, so updating the model from the tool leaves them as they were.
TEST_F(Tools, UpdatedModelKeepsAPropertyItNamesTwice) {
  TTool tool;
  TToolModel* model = toolModel(
      "TTool", "Kontrola", {{"Error", "7", true}, {"MuteFileEvents", "3"}, {"Error", "8", true}});
  tool.SetSelfModel(model);
  tool.CreateSelfByModel();
  // Error is named twice, so "7" and "8" both survive the update, while MuteFileEvents is named
  // once and goes from "3" to "4".
  tool.SetError(5);
  tool.SetMuteFileEvents(4);
  tool.UpdateModel();
  TModelProperties* properties = model->GetModelProperties();
  EXPECT_EQ(As<TPropertyModel>(properties->At(0))->GetValue(), "7");
  EXPECT_EQ(As<TPropertyModel>(properties->At(1))->GetValue(), "4");
  EXPECT_EQ(As<TPropertyModel>(properties->At(2))->GetValue(), "8");
}

TEST_F(Tools, ModelLinksRunWhenTheToolIsBuilt) {
  TEntity holder;
  auto* tool = new TTool;
  tool->SetName("Kontrola");
  holder.AddElement(tool);
  TToolModel* model = toolModel("TTool", "Kontrola", {{"Name", "", true}});
  tool->SetSelfModel(model);

  // A string entity whose model has the property model "Value".
  auto* target = new TStringEntity;
  target->SetName("Cíl");
  holder.AddElement(target);
  auto* targetModel = new TElementModel;
  targetModel->SetName("Cíl");
  targetModel->SetElementClassName("TStringEntity");
  target->AddElement(targetModel);
  targetModel->SetNewPropertyName("Value");

  // The link runs from the tool's "Name" model to the target's "Value" model. It has to be in
  // place before CreateSelfByModel, which carries the tool's name over to the target.
  model->GetLastPropertyModel()->SetNewDestinationLink(targetModel->GetLastPropertyModel());
  tool->CreateSelfByModel();
  EXPECT_EQ(tool->GetName(), "Kontrola"); // link only: not written
  EXPECT_EQ(target->GetValue(), "Kontrola");
}

// The model is a child of the tool. Setting the same one again neither frees nor duplicates it,
// while setting another frees the old one, also when it arrives as text through the property.
TEST_F(Tools, SelfModelIsTheFirstModelChildAndReplacingFreesIt) {
  TTool tool;
  EXPECT_EQ(tool.GetSelfModel(), nullptr);
  auto* first = new TToolModel;
  tool.SetSelfModel(first);
  tool.SetSelfModel(first);
  EXPECT_EQ(tool.GetSelfModel(), first);
  EXPECT_EQ(tool.GetCount(), 1);
  uint64_t firstHandle = first->Handle();
  auto* second = new TToolModel;
  tool.SetPropertyStringByName("SelfModel", ObjectToText(second));
  EXPECT_EQ(ResolveHandle(firstHandle), nullptr);
  EXPECT_EQ(tool.GetSelfModel(), second);
}

} // namespace
} // namespace kuv
