// Script-built windows: form tools, control tools, frames and the control group, offscreen.
#include "shell/form_tool.h"

#include "drawing/nelpa_form.h"
#include "model/loading_scope.h"
#include "model/property_access.h"
#include "model/store_tools.h"
#include "model/stored_scripts.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_menus.h"
#include "platform/gui/gui_test_input.h"
#include "platform/handles.h"
#include "platform/paths.h"
#include "shell/control_group.h"
#include "shell/control_tool.h"
#include "shell/options.h"
#include "shell/project_records.h"
#include "shell/tests/gui_test_support.h"
#include "shell/text_protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace kuv {
namespace {

// Control elements of the tests: a label (no window) and an edit box.
class TTestLabel : public TControlTool {
  KUV_CLASS(TTestLabel)
public:
  // A virtual call in a constructor reaches this class's own override, so the control exists as
  // soon as the tool does.
  TTestLabel() { CreateControl(); }
  void CreateControl() override {
    // The check keeps a repeated call from replacing a control that already exists.
    if (!GetControl()) SetControl(new TGuiControl(TGuiControlKind::Label));
  }
  std::string GetCaption() const override { return GetControl()->GetCaption(); }
  void SetCaption(const std::string& value) override { GetControl()->SetCaption(value); }
};
KUV_IMPLEMENT_CLASS(TTestLabel, TControlTool, "tests") {}

class TTestEdit : public TControlTool {
  KUV_CLASS(TTestEdit)
public:
  TTestEdit() { CreateControl(); }
  void CreateControl() override {
    if (!GetControl()) SetControl(new TGuiControl(TGuiControlKind::Edit));
  }
  // Returning the control makes the Font_ properties work on it. The label above does not override
  // this.
  TGuiControl* GetFont() const override { return GetControl(); }
};
KUV_IMPLEMENT_CLASS(TTestEdit, TControlTool, "tests") {}

// A tool that records the messages 54, 55 and 77 it gets.
class TRecordingTool : public TTool {
  KUV_CLASS(TRecordingTool)
public:
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    auto* text = As<TNelpaTextMessage>(message);
    // Text messages are noted as number and text, such as "77 /d/a.nel", and others as the number
    // alone.
    got.push_back(std::to_string(message->GetMessage()) + (text ? " " + text->GetText() : ""));
    // Marking the message handled stops it from being offered to the tools that follow.
    handled = true;
  }
  std::vector<std::string> got;
};
KUV_IMPLEMENT_CLASS(TRecordingTool, TTool, "tests") {}

class FormToolTest : public test::WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    // SetUp runs before each test, but the class registry outlives them, so the flag lets the
    // classes be registered once per program run.
    static bool registered = false;
    if (!registered) {
      RegisterElementClass(&TTestLabel::StaticClass());
      RegisterElementClass(&TTestEdit::StaticClass());
      RegisterElementClass(&TRecordingTool::StaticClass());
      registered = true;
    }
  }

  // The main tool takes the new tool over at once, which lets it receive posted messages and
  // spares the tests from deleting it.
  template <class T> T* newTool() {
    auto* t = new T;
    tool->AddTool(t);
    return t;
  }
};

TEST_F(FormToolTest, CreateScriptRunsOnceForEachNewPath) {
  std::string a = markerScript("a.pex", "A");
  std::string b = markerScript("b.pex", "B");
  auto* form = newTool<TFormTool>();
  struct Step {
    // The counts are running totals. Setting a again adds nothing, an empty path runs nothing but
    // is remembered, and so setting b after it counts as a change and raises B from 1 to 2.
    std::string path;
    int a, b;
  } steps[] = {{a, 1, 0}, {a, 1, 0}, {b, 1, 1}, {"", 1, 1}, {b, 1, 2}};
  for (const Step& step : steps) {
    form->SetOnCreateScript(step.path);
    // Run before the setter returned.
    EXPECT_EQ(marks("A"), step.a) << step.path;
    EXPECT_EQ(marks("B"), step.b) << step.path;
    EXPECT_EQ(form->GetOnCreateScript(), step.path);
  }
}

TEST_F(FormToolTest, CloseAlwaysSucceedsAndTheCloseScriptRunsAfterwards) {
  auto* form = newTool<TFormTool>();
  form->SetOnCloseScript(markerScript("close.pex", "Closed"));
  form->SetVisible(true);
  ASSERT_TRUE(form->GetVisible());
  EXPECT_TRUE(SendCloseToForm(*form->GetaForm()->Window()));
  EXPECT_FALSE(form->GetVisible());
  // Closing hides the window at once, but the script is merely queued; it runs when the messages
  // are delivered.
  EXPECT_EQ(marks("Closed"), 0);
  deliverAll();
  EXPECT_EQ(marks("Closed"), 1);
  // The tool and its form survive and show again.
  form->PostMsg(tm_Show, form, nullptr, false);
  deliverAll();
  EXPECT_TRUE(form->GetVisible());
}

TEST_F(FormToolTest, ShowAndResizeScriptsRunBeforeTheHandlerReturns) {
  auto* form = newTool<TFormTool>();
  form->SetOnShowScript(markerScript("show.pex", "Shown"));
  form->SetOnResizeScript(markerScript("resize.pex", "Resized"));
  form->SetVisible(true);
  EXPECT_EQ(marks("Shown"), 1);
  // Showing the window may already have caused a resize, so the check is against this count and
  // not against zero.
  int before = marks("Resized");
  // The width has to change really, since setting the same one would give no resize. The script
  // has run when the setter returns; nothing is delivered here.
  form->SetWidth(form->GetWidth() + 40);
  EXPECT_EQ(marks("Resized"), before + 1);
}

TEST_F(FormToolTest, FormPropertiesReadAndWriteTheWindow) {
  auto* form = newTool<TFormTool>();
  struct Case {
    const char* name;
    const char* value;
  } cases[] = {{"Caption", "Okno"},
               {"Left", "40"},
               {"Top", "30"},
               {"Width", "333"},
               {"Height", "222"},
               {"StayOnTop", "True"},
               {"AcceptDropFiles", "True"},
               {"AlphaBlend", "True"},
               {"AlphaBlendValue", "128"},
               {"ManualSetting", "True"}};
  for (const Case& c : cases) {
    // Each value goes in as text and must come back in the same spelling, so a property that reads
    // but ignores writes fails here.
    form->SetPropertyStringByName(c.name, c.value);
    EXPECT_EQ(form->GetPropertyStringByName(c.name), c.value) << c.name;
  }
  // The window itself is asked as well, because a tool that merely stored the values would pass
  // the loop above.
  EXPECT_EQ(form->GetaForm()->Window()->GetWidth(), 333);
  EXPECT_TRUE(form->GetaForm()->Window()->GetAcceptDrops());
  EXPECT_EQ(form->GetCursor(), 0);
}

TEST_F(FormToolTest, ControlsAddedToAFormToolArePlacedOnItsForm) {
  auto* form = newTool<TFormTool>();
  auto* label = new TTestLabel;
  // Adding the sub-tool also places its control: the form's window becomes both its owner, which
  // frees it, and its parent, in which it is shown.
  form->SetToolToAdd(label);
  TGuiForm* window = form->GetaForm()->Window();
  EXPECT_EQ(label->GetOwner(), window);
  EXPECT_EQ(label->GetParent(), window);
  // A label cannot be a parent: the edit added to it stays without one.
  auto* edit = new TTestEdit;
  label->SetToolToAdd(edit);
  EXPECT_EQ(edit->GetParent(), nullptr);
  EXPECT_FALSE(edit->GetControl()->HasParent());
  // Ownership does not depend on being shown: the edit's control belongs to the label's control
  // although it has no parent.
  EXPECT_EQ(edit->GetOwner(), label->GetControl());
}

TEST_F(FormToolTest, AtSignAddressesTheControlsOwnProperties) {
  auto* form = newTool<TFormTool>();
  auto* edit = new TTestEdit;
  form->SetToolToAdd(edit);
  // Set directly on the control, so reading it with the at sign proves that the name goes to the
  // control and not to the element.
  edit->GetControl()->SetHint("Zadejte jméno");
  EXPECT_EQ(edit->GetPropertyStringByName("@Hint"), "Zadejte jméno");
  EXPECT_EQ(edit->GetPropertyStringByName("Hint"), ""); // the element has no such property
  edit->SetPropertyStringByName("@TabOrder", "4");
  EXPECT_EQ(edit->GetPropertyStringByName("@TabOrder"), "4");
  // The edit's Text is the same value as the caption of its control.
  edit->SetPropertyStringByName("@Text", "abc");
  EXPECT_EQ(edit->GetControl()->GetCaption(), "abc");
  // A property the control does not have, or a value it cannot take.
  edit->SetPropertyStringByName("@Bogus", "1");
  edit->SetPropertyStringByName("@Left", "vlevo");
  // A failed write is reported to the user with the name, without its at sign, and the value; the
  // calls return normally.
  EXPECT_EQ(shown(), (std::vector<std::string>{"Error filling property Bogus by string 1",
                                               "Error filling property Left by string vlevo"}));
  // The element's own properties, with and without a font.
  struct Case {
    const char* name;
    const char* value;
  } cases[] = {{"Left", "17"},
               {"Width", "90"},
               {"Align", "alBottom"},
               {"AnchorRight", "True"},
               {"AnchorLeft", "False"},
               {"Font_Height", "-15"},
               {"Font_Name", "DejaVu Sans"},
               {"Enabled", "False"},
               {"DestroyControl", "True"}};
  for (const Case& c : cases) {
    edit->SetPropertyStringByName(c.name, c.value);
    EXPECT_EQ(edit->GetPropertyStringByName(c.name), c.value) << c.name;
  }
  // The loop switched the right anchor on and the left one off. The top one was not written and
  // has to survive, so each property must change its own bit alone.
  EXPECT_EQ(edit->GetControl()->GetAnchors(), akTop | akRight);
}

TEST_F(FormToolTest, ControlToolWithoutControlReadsEmptyAndIgnoresWrites) {
  auto* label = new TTestLabel;
  tool->AddTool(label);
  delete label->GetControl(); // its owner freed it
  // The tool notices that its control is gone instead of keeping a dead pointer; the calls below
  // depend on that.
  EXPECT_EQ(label->GetControl(), nullptr);
  label->SetPropertyStringByName("Left", "5");
  label->SetPropertyStringByName("@Hint", "x");
  // Without a control each kind of property has its own empty value: 0 for numbers, False for
  // switches and an empty text for strings.
  EXPECT_EQ(label->GetPropertyStringByName("Left"), "0");
  EXPECT_EQ(label->GetPropertyStringByName("Visible"), "False");
  EXPECT_EQ(label->GetPropertyStringByName("@Hint"), "");
  EXPECT_EQ(label->GetPropertyStringByName("Font_Name"), "");
}

TEST_F(FormToolTest, FreeingTheFormToolFreesItsControlsButNotTheirTools) {
  auto* form = newTool<TFormTool>();
  auto* edit = new TTestEdit;
  form->SetToolToAdd(edit);
  // The form leaves the main tool first, because the test deletes it itself and it must not be
  // freed a second time.
  tool->RemoveTool(form);
  // The edit's tool is moved to the main tool, so deleting the form does not take it along. Its
  // control remains owned by the form's window and goes with it.
  form->RemoveTool(edit);
  tool->AddTool(edit);
  delete form;
  EXPECT_EQ(edit->GetControl(), nullptr);
  EXPECT_EQ(edit->GetPropertyStringByName("Width"), "0");
}

TEST_F(FormToolTest, ControlGroupShowsItsSubToolsNotItself) {
  auto* group = newTool<TControlGroup>();
  auto* first = new TRecordingTool;
  auto* second = new TRecordingTool;
  group->AddTool(first);
  group->AddTool(second);
  group->SetPropertyStringByName("Visible", "True");
  deliverAll();
  // Setting Visible on the group is passed on as message 54 to each sub-tool, even though the
  // recording tools mark what they get as handled.
  EXPECT_EQ(first->got, (std::vector<std::string>{"54"}));
  EXPECT_EQ(second->got, (std::vector<std::string>{"54"}));
  // The group's own window is never shown, so the property stays False although it was just
  // written as True.
  EXPECT_EQ(group->GetPropertyStringByName("Visible"), "False");
  EXPECT_EQ(group->Form()->GetCaption(), "ControlGroupForm");
  EXPECT_EQ(group->Form()->GetTool(), group);
  group->SetVisible(false);
  deliverAll();
  EXPECT_EQ(first->got, (std::vector<std::string>{"54", "55"}));
}

// Every message but 2 is offered to the sub-tools in order, skipping its
// sender, until one handles it; the form's Quit action ends the group.
TEST_F(FormToolTest, ControlGroupPassesMessagesAndQuitsOnItsAction) {
  auto* group = newTool<TControlGroup>();
  auto* first = new TRecordingTool;
  auto* second = new TRecordingTool;
  group->AddTool(first);
  group->AddTool(second);
  // The first tool is the sender and the group the receiver, so the message must skip the first
  // and reach the second.
  first->PostTextMsg(tm_DropFile, "/d/a.nel", group);
  deliverAll();
  EXPECT_TRUE(first->got.empty());
  EXPECT_EQ(second->got, (std::vector<std::string>{"77 /d/a.nel"}));
  // Kept as a handle because the group is freed by the delivery below, after which its pointer may
  // not be used.
  uint64_t handle = group->Handle();
  group->Form()->Quit->Execute();
  deliverAll();
  EXPECT_EQ(ResolveHandle(handle), nullptr); // the main tool freed the group
}

TEST_F(FormToolTest, FrameDropsPostEachFileAndShowIt) {
  for (bool withTool : {true, false}) {
    SCOPED_TRACE(withTool);
    // Texts shown in the previous pass would otherwise count in this one.
    ui.Clear();
    auto* recorder = newTool<TRecordingTool>();
    // The frame lives on the stack and ends with each pass, so the second pass starts with one
    // that does not accept files.
    TNelpa_Frame frame;
    EXPECT_EQ(frame.GetWidth(), 320);
    EXPECT_EQ(frame.GetHeight(), 240);
    if (withTool) frame.SetTool(recorder);
    SendFilesToControl(frame, {"/d/a.nel"});
    EXPECT_TRUE(shown().empty()); // not accepting yet
    frame.SetAcceptDropFiles(true);
    SendFilesToControl(frame, {"/d/a.nel", "/d/b.pex", "/d/c"});
    // Dropping merely posts; the files are shown and recorded when the messages are delivered.
    deliverAll();
    // Each file is shown with or without a tool on the frame; the tool decides just whether
    // message 77 has a receiver.
    EXPECT_EQ(shown(), (std::vector<std::string>{"/d/a.nel", "/d/b.pex", "/d/c"}));
    if (withTool)
      EXPECT_EQ(recorder->got, (std::vector<std::string>{"77 /d/a.nel", "77 /d/b.pex", "77 /d/c"}));
    else
      EXPECT_TRUE(recorder->got.empty());
  }
}

TEST_F(FormToolTest, FrameToolPlacesItsFrameOnTheForm) {
  auto* form = newTool<TFormTool>();
  auto* frameTool = new TNelpaFrame;
  form->SetToolToAdd(frameTool);
  EXPECT_EQ(frameTool->GetOwner(), form->GetaForm()->Window());
  frameTool->SetPropertyStringByName("Align", "alClient");
  form->SetPropertyStringByName("Width", "400");
  // The frame fills its form, so widening the form to 400 must widen the frame without a call to
  // it.
  EXPECT_EQ(frameTool->GetPropertyStringByName("Width"), "400");
}

// Loading a stored form tool keeps the create script's path and runs
// nothing; setting it afterwards works as ever.
TEST_F(FormToolTest, LoadingAFormToolRunsNoScript) {
  std::string script = markerScript("create.pex", "Created");
  auto* stored = new TFormTool;
  stored->SetName("Okno");
  {
    // The inner block ends the scope right after the setter, so saving and loading run under
    // normal conditions.
    TLoadScope quiet; // keeps the value without running it
    stored->SetOnCreateScript(script);
  }
  EXPECT_EQ(marks("Created"), 0);
  std::string file = (folder / "form.nel").string();
  auto* saver = TSave::CreateAll(file);
  saver->SetInput(stored);
  saver->DoIt();
  delete saver;
  // Neither the saver nor the stored form was added to a tool, so the test frees both; the form
  // loaded below is a separate object and is deleted at the end.
  delete stored;

  TElement* loaded = LoadElementFile(file);
  ASSERT_NE(loaded, nullptr);
  auto* form = As<TFormTool>(loaded);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->GetOnCreateScript(), script);
  deliverAll();
  EXPECT_EQ(marks("Created"), 0);
  // A different path set outside loading runs at once, so the quiet state did not stick to the
  // loaded form.
  form->SetOnCreateScript(markerScript("other.pex", "Other"));
  EXPECT_EQ(marks("Other"), 1);
  delete form;
}

// A loaded form's events run the scripts it names only from the script
// folder or the open project's folder, judged after ".." and links are
// resolved; any other script never runs and the protocol names it once.
TEST_F(FormToolTest, LoadedFormRunsScriptsOnlyFromTheScriptAndProjectFolders) {
  namespace fs = std::filesystem;
  // The two permitted places are set up here: skripty as the script folder and projekt as the
  // folder of the open project file. jinde belongs to neither.
  tool->Options()->FScriptDirectory = "skripty";
  for (const char* dir : {"skripty", "projekt", "jinde"}) fs::create_directories(folder / dir);
  tool->Options()->FProjectFile = (folder / "projekt" / "P.NPR").string();
  tool->SetProject(new TNELPALHCProject);
  struct Case {
    std::string script; // "#" stands for the event: S show, R resize, C close
    bool runs;
  } cases[] = {
      {(folder / "skripty" / "a#.pex").string(), true},
      {"$SCRIPT\\b#.pex", true},
      {(folder / "projekt" / "c#.pex").string(), true},
      {(folder / "jinde" / "d#.pex").string(), false},
      {(folder / "skripty" / ".." / "jinde" / "e#.pex").string(), false},
      {(folder / "skripty" / "odkaz#.pex").string(), false}, // a link to jinde
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case has its own mark, such as Case1S for the show script of the first, so runs of
    // earlier cases do not disturb the counts.
    const std::string mark = "Case" + std::to_string(++n);
    // Puts the event's letter in place of the number sign: a#.pex becomes aS.pex for the show
    // script.
    auto path = [&](char event) {
      std::string p = c.script;
      p.replace(p.find('#'), 1, 1, event);
      return p;
    };
    for (char event : {'S', 'R', 'C'}) {
      // The stored path may start with $SCRIPT or contain "..", so it is turned into a real file
      // name first, and the script is written where the form will look for it.
      const std::string file = ResolvePath(tool->ScriptFileOf(path(event)));
      const std::string text =
          "WORLD.ObjectModel.CREATEELEMENT(TNameEntity, " + mark + event + ")\r\n";
      if (c.script.find("odkaz") != std::string::npos) {
        // The text goes into jinde and skripty gets a link to it. By its path alone the script
        // would seem permitted; following the link shows that it is not.
        std::ofstream(folder / "jinde" / fs::path(file).filename(), std::ios::binary) << text;
        fs::create_symlink(folder / "jinde" / fs::path(file).filename(), file);
      } else {
        std::ofstream(file, std::ios::binary) << text;
      }
    }
    auto* stored = new TFormTool;
    // Saving and loading again matters here, because the folder rule applies to scripts that come
    // with a loaded form. Scripts set from code, as in the tests above, run from the test folder.
    stored->SetOnShowScript(path('S'));
    stored->SetOnResizeScript(path('R'));
    stored->SetOnCloseScript(path('C'));
    const std::string store = (folder / (mark + ".nel")).string();
    auto* saver = TSave::CreateAll(store);
    saver->SetInput(stored);
    saver->DoIt();
    delete saver;
    delete stored;
    auto* form = As<TFormTool>(LoadElementFile(store));
    ASSERT_NE(form, nullptr) << c.script;
    tool->AddTool(form);
    // Showing, widening and closing set off the three events in turn; the close script waits for
    // the delivery.
    form->SetVisible(true);
    form->SetWidth(form->GetWidth() + 40);
    EXPECT_TRUE(SendCloseToForm(*form->GetaForm()->Window()));
    deliverAll();
    const int expected = c.runs ? 1 : 0;
    EXPECT_EQ(marks(mark + "S"), expected) << c.script;
    // One case can cause several resizes, so the count is reduced to whether the script ran at
    // all.
    EXPECT_EQ(marks(mark + "R") > 0 ? 1 : 0, expected) << c.script;
    EXPECT_EQ(marks(mark + "C"), expected) << c.script;
    TTextProtocol* protocol = tool->GetProtocol();
    const std::vector<std::string> none;
    // The protocol may not exist while nothing has been written to it; an empty list then stands
    // in. It is a named variable, so it outlives the reference.
    const std::vector<std::string>& lines = protocol ? protocol->Lines() : none;
    // A refused script must appear exactly once, even when its event came several times, and under
    // the path as stored, not the resolved one. A permitted script must not appear.
    for (char event : {'S', 'R', 'C'})
      EXPECT_EQ(std::count(lines.begin(), lines.end(), RefusedScriptText(path(event))),
                c.runs ? 0 : 1)
          << path(event);
  }
}

} // namespace
} // namespace kuv
