// The main tool: protocol, progress dispatch, Done, quit, options, root folder and events.
#include "shell/main_tool.h"

#include "model/host_events.h"
#include "model/property_access.h"
#include "model/string_utils.h"
#include "model/tools.h"
#include "platform/handles.h"
#include "platform/threads.h"
#include "script/command_line.h"
#include "shell/options.h"
#include "shell/progress_monitor.h"
#include "shell/tests/main_tool_support.h"
#include "shell/text_protocol.h"

namespace kuv {
namespace {

using MainTool = test::MainToolTest;

TEST_F(MainTool, CreateWorldMakesItTheWorldsMainTool) {
  ASSERT_NE(World(), nullptr);
  EXPECT_EQ(World()->GetMainTool(), tool);
  EXPECT_GE(World()->IndexOf(tool), 0);
  // Only the plain constructor fills DataDirectory.
  EXPECT_EQ(tool->Options()->FDataDirectory, "");
  // A second main tool on the stack, not the world's. It takes the current folder of the process
  // as its data folder, while the one from CreateWorld left the option blank.
  TMainTool plain;
  EXPECT_EQ(plain.Options()->FDataDirectory, std::filesystem::current_path().string());
}

// The protocol does not exist until the first message is delivered. Four texts are posted and
// three lines result, since the empty text adds none; the order of posting is kept.
TEST_F(MainTool, ProtocolKeepsTheTextsOfMessage8InOrder) {
  EXPECT_EQ(tool->GetProtocol(), nullptr);
  for (const char* text : {"první", "", "druhý", "Chyba: třetí"})
    sender->PostTextMsg(tm_AddToProtocol, text, nullptr);
  deliverAll();
  TTextProtocol* protocol = tool->GetProtocol();
  ASSERT_NE(protocol, nullptr);
  EXPECT_EQ(protocol->Lines(), (std::vector<std::string>{"první", "druhý", "Chyba: třetí"}));
  EXPECT_EQ(tool->GetPropertyStringByName("Protocol"), ObjectToText(protocol));
}

// The object is made on the message itself, not on its text, so a message without text leaves a
// protocol that exists but is empty.
TEST_F(MainTool, PlainMessage8CreatesTheProtocolWithoutALine) {
  sender->PostMsg(tm_AddToProtocol, nullptr, nullptr, false);
  deliverAll();
  ASSERT_NE(tool->GetProtocol(), nullptr);
  EXPECT_TRUE(tool->GetProtocol()->Lines().empty());
}

TEST_F(MainTool, NoProtocolIgnoresMessage8) {
  tool->SetPropertyStringByName("NoProtocol", "True");
  sender->PostTextMsg(tm_AddToProtocol, "ztracený", nullptr);
  deliverAll();
  EXPECT_EQ(tool->GetProtocol(), nullptr);
}

TEST_F(MainTool, FreedProtocolIsForgottenAndTheNextTextStartsANewOne) {
  sender->PostTextMsg(tm_AddToProtocol, "a", nullptr);
  deliverAll();
  TTextProtocol* first = tool->GetProtocol();
  ASSERT_NE(first, nullptr);
  delete first; // as when its window is closed: it posts Done
  // Checked before the posted Done is delivered: the main tool has to drop its pointer as soon as
  // the protocol is freed, not when the message arrives.
  EXPECT_EQ(tool->GetProtocol(), nullptr);
  // Delivers the Done of the freed protocol while there is none, so that it cannot be confused
  // with the one the next text starts.
  deliverAll();
  sender->PostTextMsg(tm_AddToProtocol, "b", nullptr);
  deliverAll();
  ASSERT_NE(tool->GetProtocol(), nullptr);
  EXPECT_EQ(tool->GetProtocol()->Lines(), std::vector<std::string>{"b"});
}

TEST_F(MainTool, DoneFromAnotherSenderForgetsNothing) {
  sender->PostTextMsg(tm_AddToProtocol, "a", nullptr);
  auto* worker = new TTool;
  World()->GetWorkPlace()->AddElement(worker);
  worker->StartProgress("Práce", 0, 10);
  deliverAll();
  TTextProtocol* protocol = tool->GetProtocol();
  TProgressMonitor* monitor = tool->GetProgressMonitor();
  // The sender is neither the protocol nor the monitor, so its Done must leave both pointers as
  // they were. Done counts only when it comes from the tool it ends.
  sender->PostMsg(tm_Done, nullptr, nullptr, false);
  deliverAll();
  EXPECT_EQ(tool->GetProtocol(), protocol);
  EXPECT_EQ(tool->GetProgressMonitor(), monitor);
  // Ends the open progress, so the fixture does not tear the world down with a record still
  // running.
  worker->EndProgress();
  deliverAll();
}

// The worker only posts messages; the monitor and its record appear during deliverAll. The record
// is found by the worker's handle and gathers what the messages bring: the start gives 1 to 9,
// SetProgress gives 5, and the later maximum replaces 9 with 20 while the minimum and the progress
// stay.
TEST_F(MainTool, ProgressGoesToTheMonitorWhichQuitsAfterTheLastEnd) {
  auto* worker = new TTool;
  World()->GetWorkPlace()->AddElement(worker);
  worker->StartProgress("Výpočet", 1, 9);
  worker->SetProgress(5);
  worker->SetMaxProgress(20);
  worker->SetProgressText("krok 5");
  deliverAll();

  TProgressMonitor* monitor = tool->GetProgressMonitor();
  EXPECT_EQ(tool->GetTools()->IndexOf(monitor), 0);
  TProcessMonitor* record = monitor->GetProcessMonitor(worker->Handle());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->GetProcess(), worker);
  EXPECT_EQ(record->FProcessName, "Výpočet");
  EXPECT_EQ(record->FMinProgress, 1);
  EXPECT_EQ(record->FMaxProgress, 20);
  EXPECT_EQ(record->FProgress, 5);
  EXPECT_EQ(record->FText, "krok 5");
  EXPECT_TRUE(record->GaugeVisible);

  // Taken before the end, since the monitor pointer must not be used once the last record is gone.
  uint64_t monitorHandle = monitor->Handle();
  worker->EndProgress();
  deliverAll();
  EXPECT_EQ(ResolveHandle(monitorHandle), nullptr); // Done, QuitTask, EndTask: freed
  // Has to come before the next check: reading the progress monitor creates one when there is
  // none, and the tool would then no longer be without tools.
  EXPECT_TRUE(tool->NoTools());
  EXPECT_NE(tool->GetProgressMonitor(), nullptr); // the next need makes a new one
}

// The gauge follows the range. 0 to 0 hides it, a maximum of 10 shows it, and a maximum of -5 is
// stored as 0, which brings back the empty range and hides it again.
TEST_F(MainTool, ProgressWithoutARangeHidesTheGaugeUntilAMaximumComes) {
  auto* first = new TTool;
  auto* second = new TTool;
  World()->GetWorkPlace()->AddElement(first);
  World()->GetWorkPlace()->AddElement(second);
  first->StartProgress("A", 0, 0);
  second->StartProgress("B", 0, 5);
  deliverAll();
  TProgressMonitor* monitor = tool->GetProgressMonitor();
  // Both workers share one monitor, each with a record of its own.
  ASSERT_EQ(monitor->GetTools()->GetCount(), 2);
  TProcessMonitor* a = monitor->GetProcessMonitor(first->Handle());
  EXPECT_FALSE(a->GaugeVisible);
  first->SetMaxProgress(10);
  deliverAll();
  EXPECT_TRUE(a->GaugeVisible);
  EXPECT_EQ(a->FMaxProgress, 10);
  first->SetMaxProgress(-5);
  deliverAll();
  EXPECT_FALSE(a->GaugeVisible);
  EXPECT_EQ(a->FMaxProgress, 0);

  // Messages from a sender without a record change nothing.
  auto* stranger = new TTool;
  World()->GetWorkPlace()->AddElement(stranger);
  // Puts the stranger in progress without StartProgress, so it reports values although no record
  // was made for it. Those values must not end up in the record of another worker.
  stranger->SetInProgress(true);
  stranger->SetProgress(3);
  stranger->SetProgressText("cizí");
  deliverAll();
  EXPECT_EQ(a->FProgress, 0);
  EXPECT_EQ(a->FText, "");

  first->EndProgress();
  deliverAll();
  // Ending one record leaves the monitor alive as long as another is open; only the end of B lets
  // it quit.
  EXPECT_EQ(monitor->GetTools()->GetCount(), 1); // B still runs
  stranger->SetInProgress(false);
  second->EndProgress();
  deliverAll();
}

TEST_F(MainTool, FreedReporterStillEndsItsRecord) {
  auto* worker = new TTool;
  World()->GetWorkPlace()->AddElement(worker);
  worker->StartProgress("Krátká", 0, 3);
  deliverAll();
  TProgressMonitor* monitor = tool->GetProgressMonitor();
  ASSERT_EQ(monitor->GetTools()->GetCount(), 1);
  uint64_t monitorHandle = monitor->Handle();
  // Nothing calls EndProgress here, so freeing the worker has to post the end. That message is
  // delivered after its sender is gone, and the record must still be found and closed; otherwise
  // the monitor would stay for good.
  World()->GetWorkPlace()->FreeElement(worker); // ends its progress as it goes
  deliverAll();
  EXPECT_EQ(ResolveHandle(monitorHandle), nullptr);
}

// One call of the progress callback, with the fields in the order of its parameters after the data
// object. The defaulted comparison covers all the fields, so whole lists of calls can be compared
// at once.
struct HostCall {
  int32_t id, event;
  std::string name, text;
  int32_t minValue, maxValue, progress;
  bool operator==(const HostCall&) const = default;
};
// The callback is a plain function and cannot capture anything, so it leaves its results in these
// two variables. They outlive a test, which is why the list is cleared before use.
std::vector<HostCall> hostCalls;
TObject* hostData = nullptr;

void hostProgress(TObject* data, int32_t id, int32_t event, const std::string& name,
                  const std::string& text, int32_t minValue, int32_t maxValue, int32_t progress) {
  hostData = data;
  hostCalls.push_back({id, event, name, text, minValue, maxValue, progress});
}
// A TMethod holds the address of this record, so the record has to live longer than any tool the
// method is set on.
TMethodCode hostProgressCode{"Host.Progress", &hostProgress};

// With the host's event set, the five calls of the worker come out as five callbacks in the same
// order, and the built-in monitor is not used.
TEST_F(MainTool, HostProgressEventTakesEveryProgressMessage) {
  hostCalls.clear();
  RegisterMethodCode(hostProgressCode);
  tool->SetOn_Progress_Event(TMethod{&hostProgressCode, sender});
  auto* worker = new TTool;
  World()->GetWorkPlace()->AddElement(worker);
  worker->StartProgress("Import", 2, 8);
  worker->SetProgress(4);
  worker->SetMaxProgress(12);
  worker->SetProgressText("řádek 4");
  worker->EndProgress();
  deliverAll();

  // The event carries a 32-bit number while a handle has 64 bits, so only the low half is passed.
  // A handle of 0x100000005 would arrive as 5. The step through the unsigned type cuts the value
  // before it is taken as signed.
  auto id = static_cast<int32_t>(static_cast<uint32_t>(worker->Handle()));
  // Each callback fills only the fields its message is about and leaves the rest empty or 0.
  // SetMaxProgress(12) therefore gives a minimum of 0, not the 2 of the start, and a host has to
  // remember the earlier values itself. The text comes as event 14 and the end as 13, so the
  // numbers do not follow the order of the calls.
  const std::vector<HostCall> expected = {
      {id, 10, "Import", "", 2, 8, 0},  {id, 11, "", "", 0, 0, 4}, {id, 12, "", "", 0, 12, 0},
      {id, 14, "", "řádek 4", 0, 0, 0}, {id, 13, "", "", 0, 0, 0},
  };
  EXPECT_EQ(hostCalls, expected);
  EXPECT_EQ(hostData, sender);
  EXPECT_TRUE(tool->NoTools()); // no progress monitor was made
}

// A tool that refuses to quit.
class TStubbornTool : public TTool {
  KUV_CLASS(TStubbornTool)
public:
  // A single sub-tool answering false is enough to stop the main tool from quitting.
  bool IsPossibleToQuit() override { return false; }
};
KUV_IMPLEMENT_CLASS(TStubbornTool, TTool, "tests") {}

TEST_F(MainTool, QuitWritesTheOptionsAsksAndTerminatesOnYes) {
  tool->Options()->FScriptDirectory = "Skripty";
  tool->Options()->FAutoSave = true;
  // One answer for each of the two quit messages. Neither No nor Cancel may terminate, and each
  // message asks anew.
  ui.ChoiceAnswers = {TYesNoCancel::No, TYesNoCancel::Cancel};
  for (int i = 0; i < 2; ++i) sender->PostMsg(tm_QuitTask, nullptr, nullptr, false);
  deliverAll();
  EXPECT_EQ(ui.Texts(),
            std::vector<std::string>(2, "Opravdu ukončit aplikaci ?")); // No, then Cancel
  EXPECT_FALSE(Terminated());
  // The file is there although both questions were refused, so the options are written before the
  // answer is known.
  std::string ini = readFile("kuv.INI");
  EXPECT_NE(ini.find("ScriptDirectory=Skripty"), std::string::npos);
  EXPECT_NE(ini.find("AutoSave=True"), std::string::npos);
  // The test never set the code page: options left at their initial value are written too.
  EXPECT_NE(ini.find("CodePage=cpIBM"), std::string::npos);

  ui.ChoiceAnswers = {TYesNoCancel::Yes};
  sender->PostMsg(tm_QuitTask, nullptr, nullptr, false);
  deliverAll();
  EXPECT_TRUE(Terminated());
}

TEST_F(MainTool, QuitRefusedByASubToolWritesAndAsksNothing) {
  tool->AddTool(new TStubbornTool);
  // Yes is queued on purpose: if the question were asked in spite of the refusal, the application
  // would terminate and the test would fail.
  ui.ChoiceAnswers = {TYesNoCancel::Yes};
  sender->PostMsg(tm_QuitTask, nullptr, nullptr, false);
  deliverAll();
  EXPECT_TRUE(ui.Shown.empty());
  EXPECT_FALSE(Terminated());
  EXPECT_FALSE(std::filesystem::exists(folder / "kuv.INI"));
}

// A failed write is reported but does not hold the application back: the error is shown first,
// then the usual question, and Yes still terminates.
TEST_F(MainTool, QuitGoesOnWhenTheOptionsCannotBeWritten) {
  Application().Arguments = {"nikde.ini"};
  // Neither folder on this path exists, so the file cannot be created there. The argument above
  // does not help, as it names no existing file.
  SetRootFolder((folder / "missing" / "folder").string());
  ui.ChoiceAnswers = {TYesNoCancel::Yes};
  sender->PostMsg(tm_QuitTask, nullptr, nullptr, false);
  deliverAll();
  ASSERT_EQ(ui.Shown.size(), 2u);
  EXPECT_EQ(ui.Shown[0].kind, TShownText::Error);
  EXPECT_EQ(ui.Shown[1].text, "Opravdu ukončit aplikaci ?");
  EXPECT_TRUE(Terminated());
}

// ROOT.INI lies beside the program and moves everything else to the folder it names. The working
// directory is that folder with a slash added, and the ini file is looked for there.
// ExpandProgramPath only joins the two parts with a slash and keeps the backslashes of the given
// path.
TEST_F(MainTool, RootFolderComesFromRootIni) {
  writeFile("ROOT.INI", "[options]\r\nRootDirectory=/srv/kuv\r\n");
  tool->LoadOptions();
  EXPECT_EQ(RootFolder(), "/srv/kuv");
  EXPECT_EQ(ExpandProgramPath("Skripty\\Start.pex"), "/srv/kuv/Skripty\\Start.pex");
  EXPECT_EQ(tool->GetWorkingDirectory(), "/srv/kuv/");
  EXPECT_EQ(tool->GetIniFileName(), "/srv/kuv/kuv.INI");
}

// Without the file the root folder stays blank, and the working directory falls back to the folder
// of the program file.
TEST_F(MainTool, WithoutRootIniTheRootFolderStaysEmpty) {
  tool->LoadOptions();
  EXPECT_EQ(RootFolder(), "");
  EXPECT_EQ(tool->GetWorkingDirectory(), folder.string() + "/");
}

TEST_F(MainTool, IniFileIsTheFirstIniArgumentOnlyWhenItExists) {
  writeFile("other.ini", "");
  std::string other = (folder / "other.ini").string();
  std::string fallback = folder.string() + "/kuv.INI";
  // Arguments that are not ini files are passed over, as projekt.nel is in the second row. Only
  // the first ini argument counts: in the third row missing.ini does not exist, so the default is
  // used although other.ini follows it and does. The last row finds other.ini on disk in spite of
  // the letter case and gives the name back as it was written.
  const struct {
    std::vector<std::string> arguments;
    std::string expected;
  } cases[] = {
      {{}, fallback},
      {{"projekt.nel", other}, other},
      {{"start.pex", (folder / "missing.ini").string(), other}, fallback},
      {{(folder / "OTHER.INI").string()}, (folder / "OTHER.INI").string()},
  };
  for (const auto& c : cases) {
    Application().Arguments = c.arguments;
    EXPECT_EQ(tool->GetIniFileName(), c.expected);
  }
}

TEST_F(MainTool, OptionsAreReadFromTheIniFileAfterLastIndex) {
  writeFile("kuv.INI", "[Options]\r\nScriptDirectory=C:\\KUV\\Skripty\r\nAutoSave=True\r\n"
                       "AutoSaveInterval=15\r\nCodePage=cpWindows\r\nNo_BDE=False\r\n"
                       "LastIndex=99\r\n");
  // Set beforehand to a value that the file does not mention, to tell a kept option from one that
  // loading has blanked.
  tool->Options()->FStartScript = "start.pex";
  tool->LoadOptions();
  TOptions* options = tool->Options();
  EXPECT_EQ(options->FScriptDirectory, "C:\\KUV\\Skripty");
  EXPECT_TRUE(options->FAutoSave);
  EXPECT_EQ(options->FAutoSaveInterval, 15);
  EXPECT_EQ(options->GetCodePage(), TCodePage::cpWindows);
  EXPECT_TRUE(options->GetNo_BDE());             // turned on by any write
  EXPECT_EQ(options->FStartScript, "start.pex"); // absent key: kept
  // Options are looked up by name without regard to letter case, and the value comes back as text.
  EXPECT_EQ(tool->OptionPropString("autosaveinterval"), "15");
  EXPECT_TRUE(tool->OptionBooleanProp("AutoSave"));
  EXPECT_FALSE(tool->OptionBooleanProp("EditorOn"));
  // An unknown name answers False, just like an option that is off; it raises no error.
  EXPECT_FALSE(tool->OptionBooleanProp("NoSuchOption"));
  // The script directory is given with a closing backslash that the stored option does not have.
  EXPECT_EQ(tool->GetScriptDirectory(), "C:\\KUV\\Skripty\\");
}

// The tool owns its options as a child element. A new object written to the property frees the old
// one and is added as the last child. Once that is freed as well, the next read makes another, so
// Options() does not give null.
TEST_F(MainTool, SettingOptionsReplacesTheChild) {
  TOptions* first = tool->Options();
  uint64_t firstHandle = first->Handle();
  auto* second = new TOptions;
  tool->SetPropertyStringByName("Options", ObjectToText(second));
  EXPECT_EQ(ResolveHandle(firstHandle), nullptr);
  EXPECT_EQ(tool->Options(), second);
  EXPECT_EQ(tool->IndexOf(second), tool->GetCount() - 1);
  tool->FreeElement(second);
  EXPECT_NE(tool->Options(), nullptr); // a new blank one
}

TEST_F(MainTool, ThreadEndShowsAMessage) {
  TMethod handler = tool->GetOnThreadTerminate();
  // The handler is taken apart and called by hand, as a finished thread would do it: the bound
  // object goes first and the thread second. No thread is needed for the message, so null will do.
  auto fn = MethodFunction<void (*)(TObject*, TObject*)>(handler);
  ASSERT_NE(fn, nullptr);
  fn(handler.Data, nullptr);
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{" Thread end!"});
}

// The thread tools of scripts report their threads' ends to the main tool
// that CreateWorld made.
TEST_F(MainTool, ScriptThreadEndShowsTheMainToolsMessage) {
  writeFile("job.pex", "WORLD.ObjectModel.CREATEELEMENT(TNameEntity, Done)\r\n");
  writeFile("run.pex", "TPEX_('" + (folder / "job.pex").string() + "')\r\n");
  // The outer script starts job.pex in a thread of its own, and the job leaves an element named
  // Done as its mark. Full paths are used because this test sets no root folder.
  tool->SetExecuteScript((folder / "run.pex").string());
  // Without this wait the checks below would race with the thread, and both the element and the
  // message might not be there yet.
  WaitForThreads();
  EXPECT_NE(World()->GetObjectModel()->FindElementName("Done"), nullptr);
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{" Thread end!"});
}

// Builds the answer from all its inputs, so one comparison shows that each argument arrived in its
// place. The file name goes both in and out.
bool hostSelectFile(TObject*, const std::string& caption, const std::string& directory,
                    const std::string& filter, std::string& fileName) {
  fileName = directory + "\\" + caption + "|" + filter + "|" + fileName;
  return true;
}
TMethodCode hostSelectFileCode{"Host.SelectFile", &hostSelectFile};

TEST_F(MainTool, SelectFileEventIsAPublishedMethodProperty) {
  int index = GetPropIndexByName(tool, "On_SelectFile_Event");
  ASSERT_GE(index, 0);
  const TPropInfo& info = tool->ClassType()->Prop(index);
  EXPECT_EQ(info.Kind, tkMethod);
  EXPECT_TRUE(tool->GetOn_SelectFile_Event().IsEmpty());

  // The method is set below through its text form, so its code has to be registered first for the
  // text to lead back to the same function.
  RegisterMethodCode(hostSelectFileCode);
  TMethod method{&hostSelectFileCode, sender};
  tool->SetPropertyStringByName("On_SelectFile_Event", MethodToText(method));
  TMethod read = tool->GetOn_SelectFile_Event();
  EXPECT_EQ(read, method);
  std::string fileName = "a.pex";
  auto fn = MethodFunction<TOnSelectFileEvent>(read);
  ASSERT_NE(fn, nullptr);
  EXPECT_TRUE(fn(read.Data, "Vyber", "C:\\Data", "*.pex", fileName));
  // The directory, a backslash and the caption, then the filter and the name that was passed in,
  // with bars between them.
  EXPECT_EQ(fileName, "C:\\Data\\Vyber|*.pex|a.pex");
}

} // namespace
} // namespace kuv

namespace kuv {
namespace {

struct ScriptRun {
  const char* scriptDirectory;
  const char* messageText;
};

// The script renames whatever is the script sender, so the sender's new name proves both that the
// file ran and for whom. The sender is set only for the run and is null again afterwards.
TEST_F(MainTool, Message113RunsTheScriptFileWithItsSenderAsScriptSender) {
  // Written "\" separated and in other letter case than the files on disk.
  std::filesystem::create_directories(folder / "Skripty" / "Denni");
  writeFile("Skripty/Denni/Oznac.pex", "WORLD.MainTool.ScriptSender.Name = 'Hotovo'\r\n");
  SetRootFolder(folder.string());
  // "$script" stands for the script directory, in any letter case. In the first row it gives
  // SKRIPTY\DENNI\oznac.PEX, which is found on disk as Skripty/Denni/Oznac.pex. The last row has
  // no "$script" and is taken from the root folder.
  const ScriptRun runs[] = {
      {"SKRIPTY", "$script\\DENNI\\oznac.PEX"},
      {"skripty\\", "$SCRIPTdenni\\OZNAC.pex"}, // the folder's own backslash joins them
      {"", "Skripty\\Denni\\Oznac.pex"},
  };
  for (const ScriptRun& run : runs) {
    SCOPED_TRACE(run.messageText);
    // Puts the name back for each row; otherwise the "Hotovo" of the previous run would let the
    // check pass without the script having run.
    sender->SetName("Sender");
    tool->Options()->FScriptDirectory = run.scriptDirectory;
    sender->PostTextMsg(tm_Run, run.messageText, nullptr);
    deliverAll();
    EXPECT_EQ(sender->GetName(), "Hotovo");
    EXPECT_EQ(tool->GetScriptSender(), nullptr);
  }
  EXPECT_TRUE(ui.Shown.empty());
}

TEST_F(MainTool, Message113WithoutTextIsIgnoredAndAMissingFileIsReported) {
  // A script sender set beforehand shows the difference between the two cases: a message without
  // text leaves it alone, while one naming a missing file clears it even though no script runs.
  tool->SetScriptSender(sender);
  sender->PostMsg(tm_Run, nullptr, nullptr, false);
  deliverAll();
  EXPECT_EQ(tool->GetScriptSender(), sender);
  EXPECT_TRUE(ui.Shown.empty());

  SetRootFolder(folder.string());
  sender->PostTextMsg(tm_Run, "nikde.pex", nullptr);
  deliverAll();
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_NE(ui.Shown[0].text.find("nenalezen"), std::string::npos);
  EXPECT_EQ(tool->GetScriptSender(), nullptr);
}

// The outer script copies the work place's name only after the inner one has changed it. If the
// inner script were put off until later, the object model would get the old name. The property is
// written as OUTER.PEX, so letter case does not matter here either.
TEST_F(MainTool, ScriptsNestThroughExecuteScript) {
  // The inner script has run to its end before the outer one goes on.
  writeFile("outer.pex", "WORLD.MainTool.ExecuteScript = 'inner.pex'\r\n"
                         "WORLD.ObjectModel.Name = WORLD.WorkPlace.Name\r\n");
  writeFile("inner.pex", "WORLD.WorkPlace.Name = 'vnitrni'\r\n");
  SetRootFolder(folder.string());
  tool->SetPropertyStringByName("ExecuteScript", "OUTER.PEX");
  EXPECT_EQ(World()->GetObjectModel()->GetName(), "vnitrni");
  EXPECT_TRUE(ui.Shown.empty());
}

// Reading the interpreter twice gives the same object, and it is also found by name among the
// tools. Setting another one frees the first and hands the new one to the main tool, so the test
// does not delete it.
TEST_F(MainTool, MainInterpreterIsASubToolMadeOnFirstRead) {
  TCommandLine* interpreter = tool->GetCommandLine();
  ASSERT_NE(interpreter, nullptr);
  EXPECT_EQ(interpreter->GetName(), "Hlavní interpret jazyka PEX");
  EXPECT_EQ(tool->GetCommandLine(), interpreter);
  EXPECT_EQ(tool->GetToolByName("Hlavní interpret jazyka PEX"), interpreter);
  uint64_t firstHandle = interpreter->Handle();
  auto* replacement = new TCommandLine;
  tool->SetCommandLine(replacement);
  EXPECT_EQ(ResolveHandle(firstHandle), nullptr);
  EXPECT_EQ(tool->GetCommandLine(), replacement);
  tool->FreeTool(replacement);
  EXPECT_NE(tool->GetCommandLine(), nullptr); // made anew, never left dangling
}

} // namespace
} // namespace kuv
