// The interface tool: cursors announced to its owners, activation, the renderer hand-over and the
// redraw and break requests it passes to the renderer.
#include "drawing/interface_tool.h"

#include "drawing/device.h"
#include "drawing/input_events.h"
#include "drawing/interpret.h"
#include "drawing/nelpa_form.h"
#include "drawing/register_classes.h"
#include "geometry/register_classes.h"
#include "model/meta_models.h"
#include "model/tests/tool_test_support.h"
#include "model/typed_values.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_test_input.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace kuv {
namespace {

// What an owner of the tool received: number, cursor, receiver and data.
struct TSeen {
  int32_t number;
  // Holds -100 when the message is not a cursor event, a value none of the announced cursors has.
  int32_t cursor;
  TElement* receiver;
  TElement* data;
  // Lets whole lists be compared in one check. The pointers are compared by address, so the very
  // same receiver and data are required.
  bool operator==(const TSeen&) const = default;
};
std::vector<TSeen> seen;

class TSeeingOwner : public TOwnerEntity {
  KUV_CLASS(TSeeingOwner)
public:
  // Notes the messages in order of arrival and handles them, which lets a test check both what was
  // posted and that nothing else was.
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    auto* cursor = As<TNelpaCursorEvent>(message);
    seen.push_back({message->GetMessage(), cursor ? cursor->GetCursor() : -100,
                    message->GetReceiver(), message->GetData()});
    handled = true;
  }
};
KUV_IMPLEMENT_CLASS(TSeeingOwner, TOwnerEntity, "tests") {}

// A tool whose cursors are named by the test.
std::vector<std::string> cursorNames;
class TCursorTool : public TInterfaceTool {
  KUV_CLASS(TCursorTool)
public:
  // Reads the global list when the tool asks for its cursors, so a test has to fill cursorNames
  // before that happens.
  void RegisterCursors() override {
    for (const std::string& name : cursorNames) NewCursorname(name);
  }
};
KUV_IMPLEMENT_CLASS(TCursorTool, TInterfaceTool, "tests") {}

// A renderer that counts its passes.
class TCountingInterpret : public TInterpret {
  KUV_CLASS(TCountingInterpret)
public:
  // Counts instead of drawing, so these tests need neither a page nor a script.
  void DoIt() override { ++passes; }
  int passes = 0;
};
KUV_IMPLEMENT_CLASS(TCountingInterpret, TInterpret, "tests") {}

class InterfaceTool : public test::ToolTest {
protected:
  void SetUp() override {
    ToolTest::SetUp();
    RegisterGeometryClasses();
    RegisterDrawingClasses();
    SetWorld(world);
    // Both lists are global and would carry over from the test before.
    seen.clear();
    cursorNames.clear();
    TStringListElement* cursors = world->GetSystemRegister()->GetCursors();
    // A cursor's number is its place in this list counted from one: ARROW is 1 and ZOOM is 2. 0
    // stands for a name that is not found.
    cursors->AddNameString("ARROW", "cur/arrow.cur");
    cursors->AddNameString("ZOOM", "cur/zoom.cur");
    owner = new TSeeingOwner;
    world->AddElement(owner);
  }
  void TearDown() override {
    SetWorld(nullptr);
    ToolTest::TearDown();
  }
  // Makes a tool under the recording owner, which then receives what the tool announces and
  // through which a test frees it.
  template <class T = TCursorTool> T* newTool(const char* name = "T") {
    auto* tool = new T;
    tool->SetName(name);
    owner->AddElement(tool);
    return tool;
  }
  TSeeingOwner* owner = nullptr;
};

TEST_F(InterfaceTool, ActivationAnnouncesTheFirstCursor) {
  struct Case {
    std::vector<std::string> names;
    int32_t announced;
    std::vector<std::string> protocol;
  };
  // The first name alone decides. "zoom" finds ZOOM without regard to case and gives 2; MISSING
  // gives 0 although a known name follows it. An empty list also gives 0, and it is the one case
  // with a protocol text.
  const Case cases[] = {
      {{}, 0, {"a tool T has no cursors !"}},
      {{"zoom", "ARROW"}, 2, {}},
      {{"MISSING", "ZOOM"}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names.size());
    seen.clear();
    test::Delivered().clear();
    cursorNames = c.names;
    TCursorTool* tool = newTool();
    // Until it is activated the tool has no cursor chosen.
    EXPECT_EQ(tool->GetCursorIndex(), -1);
    tool->On_Activate();
    ProcessMessages();
    // Exactly one message, addressed to the owner: activation must not announce a cursor twice.
    EXPECT_EQ(seen, (std::vector<TSeen>{{tm_Cursor, c.announced, owner, nullptr}}));
    EXPECT_EQ(test::DeliveredTexts(tm_AddToProtocol), c.protocol);
    EXPECT_TRUE(tool->GetActive());
    EXPECT_TRUE(tool->GetBusy());
    EXPECT_EQ(tool->GetCursor(), c.announced);
    tool->On_DeActivate();
    EXPECT_FALSE(tool->GetActive());
    owner->FreeElement(tool);
  }
}

// The rows run on one tool, each starting from the index the row before left.
TEST_F(InterfaceTool, CursorIndexPostsOnlyChanges) {
  cursorNames = {"ARROW", "ZOOM", "OTHER"};
  TCursorTool* tool = newTool();
  EXPECT_EQ(tool->GetCursors(0), 1);
  EXPECT_EQ(tool->GetCursors(1), 2);
  EXPECT_EQ(tool->GetCursors(2), 0);
  struct Case {
    int32_t set, index;
    std::vector<int32_t> posted;
  };
  // With three names the valid indexes are 0 to 2. 3 and -5 are both turned into -1, which
  // announces cursor 0. Repeating 1, or setting -1 when it is -1 already, changes nothing and
  // posts nothing.
  const Case cases[] = {
      {1, 1, {2}}, {1, 1, {}}, {3, -1, {0}}, {-1, -1, {}}, {0, 0, {1}}, {-5, -1, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    seen.clear();
    tool->SetCursorIndex(c.set);
    ProcessMessages();
    EXPECT_EQ(tool->GetCursorIndex(), c.index);
    std::vector<int32_t> posted;
    for (const TSeen& s : seen) posted.push_back(s.cursor);
    EXPECT_EQ(posted, c.posted);
  }
  tool->SetReRegisterCursors(true);
  // Registering again does not add to the old entries: there are still three names, not six.
  EXPECT_EQ(tool->GetCurs()->Count(), 3);
  tool->SetNoCursors(true);
  EXPECT_TRUE(tool->GetNoCursors());
  EXPECT_EQ(tool->GetCursor(), 0);
}

TEST_F(InterfaceTool, BreakAndReviewOnAnIdleRendererPostsOneReview) {
  TCursorTool* tool = newTool();
  auto* renderer = new TCountingInterpret;
  tool->SetInterpret(renderer);
  auto* data = new TOwnerEntity;
  world->AddElement(data);
  // Handed to the tool directly, so the one message the owner sees later is the review that the
  // tool posts. It carries the data of this request.
  TNelpaMessage* request = TNelpaMessage::CreateAll(tm_BreakAndReview, owner, owner, data, false);
  bool handled = false;
  tool->HandleMessage(request, handled);
  delete request;
  EXPECT_TRUE(handled);
  ProcessMessages();
  EXPECT_EQ(seen, (std::vector<TSeen>{{tm_Review, -100, owner, data}}));
}

TEST_F(InterfaceTool, BreakAndReviewOnABusyRendererOnlyAddsItsFlag) {
  TCursorTool* tool = newTool();
  auto* renderer = new TCountingInterpret;
  tool->SetInterpret(renderer);
  // A renderer in the middle of its work cannot be started again from here, so the request has to
  // be left with it as a flag.
  renderer->SetBusy(true);
  renderer->SetIdle(true);
  const TToolStatus before = renderer->GetStatus();
  TNelpaMessage* request = TNelpaMessage::CreateAll(tm_BreakAndReview, owner, tool, nullptr, false);
  bool handled = false;
  tool->HandleMessage(request, handled);
  delete request;
  EXPECT_TRUE(handled);
  // The status is a set of bits. Comparing the whole value shows that one bit was added and the
  // busy and idle bits set above survived.
  EXPECT_EQ(renderer->GetStatus(), before | (1u << st_BREAK_AND_DOIT));
  seen.clear();
  ProcessMessages();
  // No review is posted for a busy renderer; the flag is the whole effect.
  EXPECT_TRUE(seen.empty());
}

TEST_F(InterfaceTool, BreakInterpretNeedsARenderer) {
  TCursorTool* tool = newTool();
  auto run = [&] {
    TNelpaMessage* request =
        TNelpaMessage::CreateAll(tm_BreakInterpret, owner, tool, nullptr, false);
    bool handled = false;
    tool->HandleMessage(request, handled);
    delete request;
    return handled;
  };
  // Without a renderer the request stays unhandled.
  EXPECT_FALSE(run());
  auto* renderer = new TCountingInterpret;
  tool->SetInterpret(renderer);
  EXPECT_TRUE(run());
  // The request counts as handled, but a renderer that is not busy gets no break mark, which could
  // otherwise stop its next pass.
  EXPECT_FALSE(renderer->GetBreakWork());
  renderer->SetBusy(true);
  EXPECT_TRUE(run());
  EXPECT_TRUE(renderer->GetBreakWork());
}

TEST_F(InterfaceTool, ReplacingTheRendererKeepsDeviceAndInput) {
  TCursorTool* tool = newTool();
  auto* device = new TDevice;
  auto* input = new TOwnerEntity;
  world->AddElement(input);
  tool->SetDevice(device);
  tool->SetInput(input);
  auto* first = new TCountingInterpret;
  tool->SetInterpret(first);
  // The first renderer has nothing to take over from, so it gets the device and input of the tool.
  EXPECT_EQ(first->GetDevice(), device);
  EXPECT_EQ(first->GetInput(), input);
  // The new renderer takes what the old one has, not what the tool has.
  auto* device2 = new TDevice;
  first->SetDevice(device2);
  // This reference turns null when its element is freed, which makes it possible to check the old
  // renderer's end without touching freed memory.
  TElementRef<TCountingInterpret> firstRef = first;
  auto* second = new TCountingInterpret;
  tool->SetInterpret(second);
  EXPECT_EQ(firstRef.Get(), nullptr);
  EXPECT_EQ(tool->GetInterpret(), second);
  EXPECT_EQ(second->GetDevice(), device2);
  EXPECT_EQ(second->GetInput(), input);
  // The tool holds the new renderer as one of its elements.
  EXPECT_GE(tool->IndexOf(second), 0);
  // A new input reaches the renderer too.
  auto* other = new TOwnerEntity;
  world->AddElement(other);
  tool->SetInput(other);
  EXPECT_EQ(second->GetInput(), other);
  // Null is a valid value and leaves the tool without a renderer.
  tool->SetInterpret(nullptr);
  EXPECT_EQ(tool->GetInterpret(), nullptr);
}

TEST_F(InterfaceTool, ReviewDrawsOnlyWhenNotIdleWithInputAndRenderer) {
  struct Case {
    bool idle, input;
    int passes;
  };
  // The first row has all that a pass needs; each of the others takes one thing away, first by
  // setting the tool idle, then by leaving out the input.
  const Case cases[] = {{false, true, 1}, {true, true, 0}, {false, false, 0}};
  auto* input = new TOwnerEntity;
  world->AddElement(input);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.idle);
    TCursorTool* tool = newTool();
    auto* renderer = new TCountingInterpret;
    tool->SetInterpret(renderer);
    if (c.input) tool->SetInput(input);
    tool->SetIdle(c.idle);
    // Goes through the queue to the tool itself, so the pass happens inside ProcessMessages and
    // not here.
    TNelpaMessage::CreateAll(tm_Review, owner, tool, nullptr, false)->Post();
    ProcessMessages();
    EXPECT_EQ(renderer->passes, c.passes);
    owner->FreeElement(tool);
  }
}

TEST_F(InterfaceTool, FreeingAFlashPartnerClearsTheOther) {
  TCursorTool* under = newTool("under");
  TCursorTool* over = newTool("over");
  under->SetAllowFlash(true);
  over->SetCanBeFlash(true);
  // The partners point to each other and neither owns the other. When one is freed, the other's
  // pointer has to be cleared or it would lead to a dead tool.
  under->SetFlashTool(over);
  over->SetFlashTool(under);
  owner->FreeElement(under);
  EXPECT_EQ(over->GetFlashTool(), nullptr);
}

TEST_F(InterfaceTool, PostedEventsComeFromTheTool) {
  TCursorTool* tool = newTool();
  tool->PostMouseEvent(tm_MouseDown, owner, mbRight, 1u << ssCtrl, 4, 5, true);
  tool->PostKeyEvent(tm_Keydown, owner, 0x2E, 0);
  tool->PostExternalDeviceEvent(tm_ExternalDeviceDown, owner, 2, 1.5, 2.5);
  // The announcement carries the tool as its data, unlike the three input events before it, so the
  // owner knows which tool was selected.
  tool->Select();
  ProcessMessages();
  EXPECT_EQ(seen, (std::vector<TSeen>{{tm_MouseDown, -100, owner, nullptr},
                                      {tm_Keydown, -100, owner, nullptr},
                                      {tm_ExternalDeviceDown, -100, owner, nullptr},
                                      {tm_ToolSelected, -100, owner, tool}}));
}

// What the tool of a form received as text messages 77.
class TDropTool : public TInterfaceTool {
  KUV_CLASS(TDropTool)
public:
  // Notes dropped files and keys in one list, so their order relative to each other can be
  // checked, then hands the message on so that the tool behaves as usual.
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    if (auto* text = As<TNelpaTextMessage>(message); text && text->GetMessage() == tm_DropFile)
      dropped.push_back(text->GetText() + (text->GetSender() == this ? "" : " (other sender)"));
    if (auto* key = As<TNelpaKeyEvent>(message))
      dropped.push_back("key " + std::to_string(key->GetKey()) + "/" +
                        std::to_string(key->GetShift()));
    TInterfaceTool::HandleMessage(message, handled);
  }
  std::vector<std::string> dropped;
};
KUV_IMPLEMENT_CLASS(TDropTool, TInterfaceTool, "tests") {}

TEST_F(InterfaceTool, DroppedFilesReachTheFormsTool) {
  struct Case {
    bool accept;
    std::vector<std::string> files, messages;
  };
  // One message per file, then one with an empty text that marks the end: three files give four
  // messages and an empty drop gives one. A form that does not accept drops sends not even the end
  // mark.
  const Case cases[] = {
      {true, {"/d/a.nel", "/d/b c.pex", "/d/c"}, {"/d/a.nel", "/d/b c.pex", "/d/c", ""}},
      {true, {}, {""}},
      {false, {"/d/a.nel"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files.size());
    TDropTool* tool = newTool<TDropTool>();
    // A new form for each row, so that the accept setting and the tool of one row do not reach the
    // next.
    TNELPAForm form;
    EXPECT_EQ(form.GetCaption(), "NELPAForm");
    EXPECT_TRUE(form.GetKeyPreview());
    form.SetTool(tool);
    form.SetAcceptDropFiles(c.accept);
    form.FilesDropped(c.files);
    ProcessMessages();
    EXPECT_EQ(tool->dropped, c.messages);
    // The form still exists and was not told that its tool is going; it has to find that out by
    // itself at the next drop.
    owner->FreeElement(tool);
    // A form whose tool is gone posts nothing.
    form.FilesDropped(c.files);
    ProcessMessages();
  }
}

TEST_F(InterfaceTool, SizeMoveIsSetBeforeTheNotificationsFire) {
  TNELPAForm form;
  std::vector<std::string> events;
  // The handler writes down the flag as it is at the moment of the call, so the texts show whether
  // the form changed it before or after notifying.
  form.OnStartSizeMove = [&](TNELPAForm* sender) {
    events.push_back(std::string("start ") + (sender->GetSizeMove() ? "moving" : "still"));
  };
  // Runs before the end handler is assigned, so the start can leave no entry but its own.
  form.StartSizeMove();
  form.OnEndSizeMove = [&](TNELPAForm* sender) {
    events.push_back(std::string("end ") + (sender->GetSizeMove() ? "moving" : "still"));
  };
  form.EndSizeMove();
  EXPECT_EQ(events, (std::vector<std::string>{"start moving", "end still"}));
}

// With the windowing layer running, the form's window hands its keys, drops
// and size-moves to the form, which posts them to its tool.
TEST_F(InterfaceTool, WindowInputReachesTheFormsTool) {
  // Must be set before the toolkit starts, since the platform is chosen then. The offscreen one
  // needs no display.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The test cannot run if the toolkit was already started without windows in this process, and
  // this is no failure of the form.
  if (!StartGui()) GTEST_SKIP() << "a windowless toolkit application runs already";
  TDropTool* tool = newTool<TDropTool>();
  {
    // The inner block destroys the form and its window before the tool they refer to is freed.
    TNELPAForm form;
    ASSERT_NE(form.Window(), nullptr);
    form.SetCaption("Mapa");
    EXPECT_EQ(form.Window()->GetCaption(), "Mapa");
    form.SetTool(tool);
    form.SetAcceptDropFiles(true);
    form.Window()->SetVisible(true);
    int sizeMoves = 0;
    // Counts the notifications: moving and resizing the window in one go must end in a single one.
    form.OnEndSizeMove = [&](TNELPAForm*) { ++sizeMoves; };
    SendKeyToForm(*form.Window(), 'A', 1u << ssShift);
    SendFilesToForm(*form.Window(), {"/d/a.nel", "/d/b.pex"});
    SendSizeMoveToForm(*form.Window(), 5, 5, 300, 200);
    // The form posts to its tool, so nothing is in the list before this call.
    ProcessMessages();
    // 'A' is key 65 and shift alone is 1. The empty text closes the drop of two files.
    EXPECT_EQ(tool->dropped, (std::vector<std::string>{"key 65/1", "/d/a.nel", "/d/b.pex", ""}));
    EXPECT_EQ(sizeMoves, 1);
    EXPECT_FALSE(form.GetSizeMove());
  }
  owner->FreeElement(tool);
}

} // namespace
} // namespace kuv
