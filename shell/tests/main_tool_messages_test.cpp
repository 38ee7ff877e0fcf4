// The main tool's message table: status line, help, about, DDE end, map sheets, dropped files
// and the action-bar properties that only keep a value.
#include "model/tools.h"
#include "platform/handles.h"
#include "script/command_line.h"
#include "shell/main_tool.h"
#include "shell/options.h"
#include "shell/tests/main_tool_support.h"

#include <chrono>
#include <thread>

namespace kuv {
namespace {

// A tool that keeps the numbers and texts of the messages it gets.
class TRecordingTool : public TTool {
  KUV_CLASS(TRecordingTool)
public:
  // Takes every message as handled. A record is the message number as text, and a text message
  // adds a space and its text, so an empty text still leaves the trailing space that tells it from
  // a plain message.
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    auto* text = As<TNelpaTextMessage>(message);
    seen.push_back(std::to_string(message->GetMessage()) + (text ? " " + text->GetText() : ""));
    data.push_back(message->GetData());
    handled = true;
  }
  std::vector<std::string> seen;
  std::vector<TElement*> data;
};
KUV_IMPLEMENT_CLASS(TRecordingTool, TTool, "tests") {}

// A main tool that keeps the explore requests (39) it gets.
class TExploreRecordingMainTool : public TMainTool {
  KUV_CLASS(TExploreRecordingMainTool)
public:
  // Stops only tm_Explore, before the base class can act on it. Everything else goes on to
  // TMainTool, so the real handling of the map-sheets message still runs and its explore request
  // comes back here.
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    if (message && message->GetMessage() == tm_Explore) {
      explored.push_back(message->GetData());
      handled = true;
      return;
    }
    TMainTool::HandleMessage(message, handled);
  }
  std::vector<TElement*> explored;
};
KUV_IMPLEMENT_CLASS(TExploreRecordingMainTool, TMainTool, "tests") {}

using MainToolMessages = test::MainToolTest;

TEST_F(MainToolMessages, ShowTextPutsATextMessageIntoTheStatusLine) {
  sender->PostTextMsg(tm_ShowText, "Načítám", nullptr);
  deliverAll();
  EXPECT_EQ(tool->GetPropertyStringByName("Text"), "Načítám");
  sender->PostMsg(tm_ShowText, nullptr, nullptr, false); // no text: handled, nothing changes
  deliverAll();
  EXPECT_EQ(tool->GetText(), "Načítám");
  tool->SetPropertyStringByName("Text", "Hotovo");
  EXPECT_EQ(tool->GetText(), "Hotovo");
}

// Each row writes a value as text and reads the property back. ActualAction shows both outcomes: 9
// reads back as 4, while 4 and -3 read back as written. The other rows read back an empty, zero or
// False value whatever was written.
TEST_F(MainToolMessages, ActionBarPropertiesKeepOnlyTheirStoredValues) {
  const struct {
    const char* property;
    const char* written;
    const char* read;
  } cases[] = {
      {"ActualAction", "9", "4"},
      {"ActualAction", "4", "4"},
      {"ActualAction", "-3", "-3"},
      {"ActualActionVisible", "True", "False"},
      {"ActualActionScript", "akce.pex", ""},
      {"ActualActionCaption", "Akce", ""},
      {"ActualActionHint", "Nápověda", ""},
      {"ActualActionImageIndex", "5", "0"},
      {"ImageHeight", "16", "0"},
      {"ImageWidth", "16", "0"},
      {"MinProgress", "1", "0"},
      {"MaxProgress", "100", "0"},
      {"Progress", "50", "0"},
      {"ProgressVisible", "True", "False"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.property) + " := " + c.written);
    tool->SetPropertyStringByName(c.property, c.written);
    EXPECT_EQ(tool->GetPropertyStringByName(c.property), c.read);
  }
  // Write-only commands without effect take any value.
  tool->SetPropertyStringByName("NewImage", "obrazek.bmp");
  tool->SetPropertyStringByName("ShowActionCaptions", "True");
  EXPECT_TRUE(ui.Shown.empty());
}

TEST_F(MainToolMessages, HelpRunsTheHelpScriptWhenOneIsSet) {
  // The help script is given by its bare name, so the root folder has to be the test's own folder
  // for it to be found.
  SetRootFolder(folder.string());
  writeFile("napoveda.pex", "WORLD.ObjectModel.Name = 'napoveda'\r\n");
  sender->PostMsg(tm_Help, nullptr, nullptr, false);
  deliverAll();
  // The script file already exists here but the option is still blank, so an unchanged name shows
  // that the option decides, not the file.
  EXPECT_NE(World()->GetObjectModel()->GetName(), "napoveda");
  tool->Options()->FHelpScript = "napoveda.pex";
  sender->PostMsg(tm_Help, nullptr, nullptr, false);
  deliverAll();
  EXPECT_EQ(World()->GetObjectModel()->GetName(), "napoveda");
  EXPECT_TRUE(ui.Shown.empty());
}

TEST_F(MainToolMessages, EndOfDdeScriptFreesTheMainInterpreter) {
  tool->SetScriptReading(true);
  // The handle is kept instead of the pointer, because the interpreter is gone after the delivery
  // and only a handle can still be asked about it.
  uint64_t interpreter = tool->GetCommandLine()->Handle();
  sender->PostMsg(tm_EndOfDDEScript, nullptr, nullptr, false);
  deliverAll();
  EXPECT_FALSE(tool->GetScriptReading());
  EXPECT_EQ(ResolveHandle(interpreter), nullptr);
}

TEST_F(MainToolMessages, MapSheetsWithoutSheetsAskToExploreNothing) {
  auto* recording = new TExploreRecordingMainTool;
  // The fixture's tool pointer is dead from here on, so the rest of the test goes through
  // recording.
  World()->SetMainTool(recording); // frees the first main tool
  sender->PostMsg(tm_MapSheets, nullptr, nullptr, false);
  deliverAll();
  // The expected list holds one null pointer: a request is still sent, with no element as its
  // data. An empty list would mean no request at all.
  EXPECT_EQ(recording->explored, std::vector<TElement*>{nullptr});
}

TEST_F(MainToolMessages, DroppedFilesGoToTheEditorWhenThereIsOne) {
  sender->PostTextMsg(tm_DropFile, "/data/a.nel", nullptr); // no editor: ignored
  deliverAll();
  auto* editor = new TRecordingTool;
  editor->SetName("EDITOR");
  tool->AddTool(editor);
  sender->PostTextMsg(tm_DropFile, "/data/b.nel", nullptr);
  sender->PostTextMsg(tm_DropFile, "", nullptr);
  deliverAll();
  // The file dropped before the editor existed is not kept for it. The two later ones arrive in
  // the order they were posted, the empty one included.
  EXPECT_EQ(editor->seen, (std::vector<std::string>{"77 /data/b.nel", "77 "}));
}

TEST_F(MainToolMessages, AboutStartsThePanelWithTheProgramPathAndOne) {
  // A shell script stands in for the panel and writes its arguments one to a line. It writes to a
  // temporary name and renames the file at the end, so the waiting loop below cannot see a
  // half-written arguments.txt.
  writeFile("NELPAPanel.exe", "#!/bin/sh\nprintf '%s\\n' \"$@\" > arguments.tmp\n"
                              "mv arguments.tmp arguments.txt\n");
  std::filesystem::permissions(folder / "NELPAPanel.exe", std::filesystem::perms::owner_all);
  // Starting the panel moves the whole process into the program folder. The old folder is put back
  // because TearDown removes this one and later tests share the process.
  const std::filesystem::path previous = std::filesystem::current_path();
  sender->PostMsg(tm_About, nullptr, nullptr, false);
  deliverAll();
  EXPECT_EQ(std::filesystem::current_path(), folder);
  std::filesystem::current_path(previous);
  // The panel is a separate process, so its file may come late. The loop waits at most 500 times
  // 10 ms, about 5 seconds; after that the file reads as empty and the comparison fails instead of
  // the test hanging.
  for (int i = 0; i < 500 && !std::filesystem::exists(folder / "arguments.txt"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(readFile("arguments.txt"), (folder / "kuv").string() + "\n1\n");
}

} // namespace
} // namespace kuv
