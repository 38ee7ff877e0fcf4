// The file selection tool: the headless dialog's answers and the main tool's host hook.
#include "script/select_file_dialog.h"

#include "model/class_registry.h"
#include "model/host_events.h"
#include "model/property_access.h"
#include "model/technologies.h"
#include "model/typed_values.h"
#include "script/tests/world_fixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

namespace kuv {
namespace {

// A main tool that carries nothing but the published file-selection event.
class THookedMainTool : public TTechnology {
  KUV_CLASS(THookedMainTool)
public:
  TMethod GetOn_SelectFile_Event() const { return FHook; }
  void SetOn_SelectFile_Event(const TMethod& value) { FHook = value; }
  TMethod FHook;
};

KUV_IMPLEMENT_CLASS(THookedMainTool, TTechnology, "tests") {
  using T = THookedMainTool;
  // The selection tool cannot know this local class, so the event has to be reachable through its
  // published name.
  b.Method<TOnSelectFileEvent, &T::GetOn_SelectFile_Event, &T::SetOn_SelectFile_Event>(
      "On_SelectFile_Event");
}

// What the host hook was asked, and what it answers.
struct THostCall {
  // Here fileName is the name as it was passed in, before the hook replaces it.
  std::string caption, directory, filter, fileName;
};
std::vector<THostCall> hostCalls;
// The hook is a plain function without an object, so its answer and its record of calls are shared
// globals. SetUp clears the calls but not this flag, so a test that relies on the answer sets it
// first.
bool hostAnswer = true;

bool hostSelectFile(TObject*, const std::string& caption, const std::string& directory,
                    const std::string& filter, std::string& fileName) {
  // The call is recorded first because fileName is also the way the answer goes back. On refusal
  // it stays untouched, so the caller's name survives.
  hostCalls.push_back({caption, directory, filter, fileName});
  if (hostAnswer) fileName = "C:\\Host\\chosen.txt";
  return hostAnswer;
}
TMethodCode hostSelectFileCode{"Test.SelectFile", &hostSelectFile};

std::vector<std::string> fileNames(TStringListElement* files) {
  std::vector<std::string> names;
  for (int i = 0; i < files->Count(); ++i) names.push_back(files->GetNameAtIndex(i));
  return names;
}

// Tests fill the tool's fields, run DoIt and then look at which side was asked: the headless
// dialog records its requests in ui.FileRequests and takes queued answers from ui.FileAnswers,
// while the host hook records in hostCalls. Without a call to hook() no host function is
// installed.
class SelectFileDialog : public test::WorldFixture {
protected:
  void SetUp() override {
    WorldFixture::SetUp();
    hostCalls.clear();
    dialog.FCaption = "Vyber soubor";
    dialog.FFilter = "Texty|*.txt";
    dialog.FInitialDir = folder.string();
    dialog.FFileName = "puvodni.txt";
  }
  // Each call installs a new main tool, and mainTool then points to the latest one.
  void hook() {
    mainTool = new THookedMainTool;
    world->SetMainTool(mainTool);
    RegisterMethodCode(hostSelectFileCode);
    // The object part is null because hostSelectFile ignores its first argument.
    mainTool->SetOn_SelectFile_Event(TMethod{&hostSelectFileCode, nullptr});
  }

  TSelectFileDialog dialog;
  THookedMainTool* mainTool = nullptr;
};

TEST_F(SelectFileDialog, FilesBeforeAnyRunIsAnEmptyChildNamedFiles) {
  TStringListElement* files = dialog.GetFiles();
  EXPECT_EQ(files->GetName(), "FILES");
  EXPECT_EQ(files->Count(), 0);
  // The accessor, the lookup by child name and the published property must all give the same
  // object.
  EXPECT_EQ(dialog.FindElementName("FILES"), files);
  EXPECT_EQ(GetPropObjectByName(&dialog, "Files"), files);
}

TEST_F(SelectFileDialog, DialogIsSetUpFromTheProperties) {
  dialog.FMultiSelect = true;
  dialog.DoIt();
  ASSERT_EQ(ui.FileRequests.size(), 1u);
  const TOpenFileRequest& request = ui.FileRequests[0];
  EXPECT_EQ(request.Title, "Vyber soubor");
  EXPECT_EQ(request.Filter, "Texty|*.txt");
  EXPECT_EQ(request.InitialDir, folder.string());
  EXPECT_EQ(request.FileName, "puvodni.txt");
  EXPECT_TRUE(request.MultiSelect);
}

TEST_F(SelectFileDialog, WindowsFolderOfAScriptResolvesToTheExistingFolder) {
  write("data.txt", "");
  std::string windows = folder.string();
  // A folder such as /tmp/ab becomes C:\TMP\AB, so finding it again means dropping the drive,
  // turning the separators and ignoring case.
  for (char& ch : windows) ch = ch == '/' ? '\\' : static_cast<char>(std::toupper(ch));
  dialog.FInitialDir = "C:" + windows;
  dialog.DoIt();
  ASSERT_EQ(ui.FileRequests.size(), 1u);
  EXPECT_EQ(ui.FileRequests[0].InitialDir, folder.string());
}

// With several files chosen, FileName takes the first and Files takes them all. Cancelling keeps
// the old FileName but empties Files.
TEST_F(SelectFileDialog, AnswerOfTheDialogFillsFileNameFilesAndResult) {
  const struct {
    const char* name;
    bool multiSelect;
    std::vector<std::string> answer; // empty: cancelled
    bool result;
    std::string fileName;
    std::vector<std::string> files;
  } cases[] = {
      {"cancel", false, {}, false, "puvodni.txt", {}},
      {"one file", false, {"/d/a.txt"}, true, "/d/a.txt", {"/d/a.txt"}},
      {"several", true, {"/d/a.txt", "/d/b.txt"}, true, "/d/a.txt", {"/d/a.txt", "/d/b.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSelectFileDialog tool;
    tool.FFileName = "puvodni.txt";
    tool.FMultiSelect = c.multiSelect;
    // The leftover entry and the true result make the cancel case meaningful: DoIt has to clear
    // both, not merely leave them alone.
    tool.GetFiles()->AddStringList({"earlier"});
    tool.FResult = true;
    ui.FileAnswers.push_back(c.answer);
    tool.DoIt();
    EXPECT_EQ(tool.FResult, c.result);
    EXPECT_EQ(tool.FFileName, c.fileName);
    EXPECT_EQ(fileNames(tool.GetFiles()), c.files);
  }
}

TEST_F(SelectFileDialog, HookOfTheMainToolAnswersInsteadOfTheDialog) {
  for (bool answer : {true, false}) {
    SCOPED_TRACE(answer);
    hook();
    hostCalls.clear();
    hostAnswer = answer;
    TSelectFileDialog tool;
    tool.FCaption = "Titulek";
    tool.FInitialDir = "C:\\Data";
    tool.FFilter = "*.pex";
    tool.FFileName = "a.pex";
    // Starting from the opposite value shows that DoIt stores the hook's answer in both rounds.
    tool.FResult = !answer;
    tool.GetFiles()->AddStringList({"earlier"});
    tool.DoIt();
    EXPECT_TRUE(ui.FileRequests.empty());
    ASSERT_EQ(hostCalls.size(), 1u);
    EXPECT_EQ(hostCalls[0].caption, "Titulek");
    // The hook gets the directory exactly as the script wrote it, with drive and backslashes.
    EXPECT_EQ(hostCalls[0].directory, "C:\\Data");
    EXPECT_EQ(hostCalls[0].filter, "*.pex");
    EXPECT_EQ(hostCalls[0].fileName, "a.pex");
    EXPECT_EQ(tool.FResult, answer);
    EXPECT_EQ(tool.FFileName, answer ? "C:\\Host\\chosen.txt" : "a.pex");
    // Unlike the dialog, the hook leaves Files as it was, even when it accepts and FileName
    // changes.
    EXPECT_EQ(fileNames(tool.GetFiles()), (std::vector<std::string>{"earlier"}));
  }
}

TEST_F(SelectFileDialog, MainToolWithoutHookShowsTheDialog) {
  hook();
  // The main tool still publishes the event, but with no method assigned. An empty event must
  // therefore count as no hook.
  mainTool->SetOn_SelectFile_Event(TMethod{});
  dialog.DoIt();
  EXPECT_TRUE(hostCalls.empty());
  EXPECT_EQ(ui.FileRequests.size(), 1u);
}

TEST_F(SelectFileDialog, ScriptsCreateItByNameAndReadTheChoiceFromItsProperties) {
  std::unique_ptr<TElement> created(CreateElementByClassName("TSelectFileDialog"));
  auto* tool = As<TSelectFileDialog>(created.get());
  ASSERT_NE(tool, nullptr);
  // Properties are set and read as text under their published names, so the boolean MultiSelect is
  // given as "True" and Result reads back the same way.
  SetPropStringByName(tool, "Caption", "Otevri");
  SetPropStringByName(tool, "MultiSelect", "True");
  ui.FileAnswers.push_back({"/d/x.txt"});
  tool->DoIt();
  EXPECT_EQ(GetPropStringByName(tool, "Result"), "True");
  EXPECT_EQ(GetPropStringByName(tool, "FileName"), "/d/x.txt");
  ASSERT_EQ(ui.FileRequests.size(), 1u);
  EXPECT_EQ(ui.FileRequests[0].Title, "Otevri");
  EXPECT_TRUE(ui.FileRequests[0].MultiSelect);
}

} // namespace
} // namespace kuv
