// The main tool's start-up: order of the steps, the start scripts, plug-ins, cursors, picture
// formats and the options read from the ini file.
#include "drawing/nelpa_form.h"
#include "model/class_registry.h"
#include "model/meta_models.h"
#include "model/store_tools.h"
#include "model/typed_values.h"
#include "platform/picture_formats.h"
#include "platform/screen_cursors.h"
#include "shell/main_tool.h"
#include "shell/main_window_hook.h"
#include "shell/options.h"
#include "shell/tests/main_tool_support.h"
#include "shell/text_protocol.h"

namespace kuv {
namespace {

// A main window that records what the main tool asks of it.
class TRecordingWindow : public TMainWindowLink {
public:
  // The caption ends in a space because the main tool's caption string continues from it: "KUV
  // verze 1.0 " becomes "KUV verze 1.0 - ".
  TRecordingWindow() { form.SetCaption("KUV verze 1.0 "); }
  TNELPAForm& Form() override { return form; }
  std::string GetStatusText() override { return statuses.empty() ? "" : statuses.back(); }
  // Each text is kept instead of replacing the last one, so a test can compare the whole sequence;
  // GetStatusText answers with the newest.
  void SetStatusText(const std::string& text) override { statuses.push_back(text); }
  void SetScriptDialogDirectory(const std::string& folder) override { dialogFolder = folder; }

  TNELPAForm form;
  std::vector<std::string> statuses;
  std::string dialogFolder;
};

TRecordingWindow* lastWindow = nullptr;

// The hook gets only the tool and no context of the test, so the new window is handed over through
// lastWindow. TearDown resets that pointer but does not delete the window.
TMainWindowLink* makeRecordingWindow(TMainTool&) { return lastWindow = new TRecordingWindow; }

// Tests write ini files, scripts and lists into the folder, let the main tool read them, and judge
// the result by the object model, the protocol lines and the recorded messages.
class StartUp : public test::MainToolTest {
protected:
  // The program's folder is the root, as when the program runs.
  void SetUp() override {
    MainToolTest::SetUp();
    // The trailing slash is part of the root: texts expected below read folder + "/Plugin.NEL".
    SetRootFolder(folder.string() + "/");
  }
  void TearDown() override {
    // The hook, the window pointer and the cursors are global and outlive a test. A hook left
    // behind would give the headless test a window.
    SetMainWindowHook(nullptr);
    lastWindow = nullptr;
    ClearScreenCursors();
    MainToolTest::TearDown();
  }

  // A script that adds an element of that name to the object model.
  void writeScript(const std::string& file, const std::string& element) {
    // The name goes into the script without quotes. Callers prefix it with "ran_", the mark by
    // which ranScripts finds it again.
    writeFile(file, "WORLD.ObjectModel.CREATEELEMENT(TOwnerEntity, " + element + ")\r\n");
  }

  // The names of the elements that the scripts added, in order.
  std::vector<std::string> ranScripts() {
    std::vector<std::string> names;
    TObjectModel* model = World()->GetObjectModel();
    for (int i = 0; i < model->Count(); ++i) {
      // Elements without the prefix are passed over. Four characters are cut, so "ran_SysReg"
      // comes back as "SysReg".
      std::string name = model->At(i)->GetName();
      if (name.starts_with("ran_")) names.push_back(name.substr(4));
    }
    return names;
  }

  std::vector<std::string> protocolLines() {
    // Waiting messages are delivered first, as a report may still be in the queue. A tool without
    // a protocol gives an empty list.
    deliverAll();
    TTextProtocol* protocol = tool->GetProtocol();
    return protocol ? protocol->Lines() : std::vector<std::string>{};
  }
};

TEST_F(StartUp, DoItRunsTheStepsInOrderAndLeavesTheIntroWaiting) {
  SetMainWindowHook(&makeRecordingWindow);
  // Only SysReg.Pex and Model.Pex are looked for in ScriptDirectory; start.pex lies in the root
  // itself.
  writeFile("kuv.INI", "[Options]\r\nScriptDirectory=Skripty\r\nStartScript=start.pex\r\n");
  std::filesystem::create_directories(folder / "Skripty");
  writeScript("start.pex", "ran_start");
  writeScript("Skripty/SysReg.Pex", "ran_SysReg");
  writeScript("Skripty/Model.Pex", "ran_Model");
  tool->DoIt();

  // Each script adds one element, so the order of the elements is the order in which the scripts
  // ran.
  EXPECT_EQ(ranScripts(), (std::vector<std::string>{"start", "SysReg", "Model"}));
  ASSERT_NE(lastWindow, nullptr);
  EXPECT_EQ(tool->MainWindow(), lastWindow);
  EXPECT_EQ(lastWindow->form.GetTool(), tool);
  EXPECT_FALSE(lastWindow->form.GetIsPossibleToClose());
  // The whole list is compared, so a status text that is added, dropped or moved fails here.
  EXPECT_EQ(lastWindow->statuses,
            (std::vector<std::string>{"Kontrola Parametrů", "Inicializace registru NELPA",
                                      "Inicializace Plug - Ins", "Inicializace O.K."}));
  EXPECT_EQ(tool->GetPropertyStringByName("Text"), "Inicializace O.K.");
  EXPECT_EQ(tool->GetCaptionString(), "KUV verze 1.0 - ");
  EXPECT_EQ(lastWindow->dialogFolder, "Skripty");
  // The ini file names no data directory, and the current folder is what the option then holds.
  EXPECT_EQ(tool->Options()->FDataDirectory, std::filesystem::current_path().string());
  EXPECT_TRUE(ui.Shown.empty());
  // The project intro (114) waits in the queue, to the main tool.
  EXPECT_EQ(PendingMessageCount(), 1u);
}

TEST_F(StartUp, WithoutAWindowHookTheStartUpRunsHeadless) {
  // No hook is set, so no window exists; the tool still keeps the last status as its own text,
  // while the caption string stays empty.
  tool->DoIt();
  deliverAll();
  EXPECT_EQ(tool->MainWindow(), nullptr);
  EXPECT_EQ(tool->GetText(), "Inicializace O.K.");
  EXPECT_EQ(tool->GetCaptionString(), "");
  const std::string scripts = folder.string() + "/\\"; // no ScriptDirectory: "\\"
  EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Nelze nalézt soubor " + scripts + "SysReg.Pex",
                                                  "Nelze nalézt soubor " + scripts + "Model.Pex"}));
}

TEST_F(StartUp, DailyLogThatCannotBeWrittenIsReportedAndTheStartGoesOn) {
  // The root is gone; the ini file named on the command line still switches the log on.
  writeFile("jinde.ini", "[Options]\r\nLOG=True\r\n");
  // The ini file is found by its full path on the command line, independent of the root, which the
  // next line points at a folder that does not exist.
  Application().Arguments = {(folder / "jinde.ini").string()};
  SetRootFolder((folder / "chybi").string());
  EXPECT_NO_THROW(tool->DoIt());
  const std::string failure = "Unable to write to " + (folder / "chybi" / "KUV").string();
  // Only the beginning is compared, since the rest of the message is not fixed here. The failure
  // is also what remains after DoIt, in place of the usual "Inicializace O.K.".
  EXPECT_TRUE(tool->GetText().starts_with(failure)) << tool->GetText();
  std::vector<std::string> lines = protocolLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], tool->GetText());
}

TEST_F(StartUp, CommandLineScriptIsTheFirstPexArgumentThatExistsElseTheStartScript) {
  writeScript("a.pex", "ran_a");
  writeScript("B.PEX", "ran_B");
  writeScript("start.pex", "ran_start");
  // Each row gives the command line, the StartScript option and the scripts that must run. An
  // argument without the .pex ending is passed over, in either letter case, so "projekt.npr"
  // leaves the choice to "B.PEX". A missing first .pex falls back to the option even when a later
  // one exists.
  const struct {
    std::vector<std::string> arguments;
    std::string startScript;
    std::vector<std::string> ran;
  } cases[] = {
      {{}, "start.pex", {"start"}},
      {{}, "", {}},
      {{"projekt.npr", "B.PEX"}, "start.pex", {"B"}},
      {{"a.PEX", "B.PEX"}, "start.pex", {"a"}},
      {{"chybi.pex", "a.pex"}, "start.pex", {"start"}}, // the first one decides
      {{"chybi.pex"}, "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? std::string("no arguments") : c.arguments[0]);
    // The model is emptied for each row; otherwise ranScripts would also report the elements of
    // earlier rows.
    World()->GetObjectModel()->FreeAll();
    ui.Clear();
    Application().Arguments.clear();
    // Scripts that exist get a full path, because a bare name would count from the current folder.
    // The .npr and "chybi" names stay as they are.
    for (const std::string& argument : c.arguments)
      Application().Arguments.push_back(argument.ends_with(".npr") || argument.starts_with("chybi")
                                            ? argument
                                            : (folder / argument).string());
    tool->Options()->FStartScript = c.startScript;
    tool->RunStartScripts();
    EXPECT_EQ(ranScripts(), c.ran);
  }
}

TEST_F(StartUp, CommandLineScriptCountsFromTheCurrentFolderNotFromTheRoot) {
  std::filesystem::create_directories(folder / "root");
  std::filesystem::create_directories(folder / "here");
  // Both folders hold a start.pex, and the element's name tells which of the two ran.
  writeScript("here/start.pex", "ran_here");
  writeScript("root/start.pex", "ran_root");
  SetRootFolder((folder / "root").string());
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder / "here");
  Application().Arguments = {"start.pex"};
  tool->RunStartScripts();
  // The current folder belongs to the whole process, so it is put back for the tests that follow.
  std::filesystem::current_path(previous);
  EXPECT_EQ(ranScripts(), std::vector<std::string>{"here"});
}

TEST_F(StartUp, PluginsLoadOnlyWithTheProgramsIdentityAndAbiTag) {
  const std::string plugins = KUV_TEST_PLUGINS;
  auto* list = new TStringListElement;
  for (const char* kind : {"good", "identity", "abi", "failing"})
    list->AddNameString(std::string("Plug-in ") + kind,
                        plugins + "/libkuv_test_plugin_" + kind + ".so");
  list->AddNameString("Plug-in missing", plugins + "/libkuv_test_plugin_none.so");
  // The list is stored as Plugin.NEL in the root, where LoadplugIns reads it. Saver and list are
  // deleted separately, since the saver does not own its input.
  TSave* saver = TSave::CreateAll((folder / "Plugin.NEL").string());
  saver->SetInput(list);
  saver->DoIt();
  delete saver;
  delete list;
  // The save's report must have arrived before the protocol is deleted; left in the queue, it
  // would turn up among the four lines counted below.
  deliverAll();
  delete tool->GetProtocol(); // the save's own report
  deliverAll();

  tool->LoadplugIns();
  EXPECT_NE(GetRegisteredClass("TPluginGood"), nullptr);
  for (const char* refused : {"TPluginIdentity", "TPluginAbi", "TPluginFailing"})
    EXPECT_EQ(GetRegisteredClass(refused), nullptr) << refused;
  // The list read from the file is now in the world under the name PLUGIN, with its entries in the
  // stored order.
  auto* loaded = As<TStringListElement>(World()->FindElementName("PLUGIN"));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetNameAtIndex(0), "Plug-in good");

  std::vector<std::string> lines = protocolLines();
  ASSERT_EQ(lines.size(), 4u);
  const std::string prefix = "Plug-In file: " + plugins + "/libkuv_test_plugin_";
  EXPECT_EQ(lines[0], prefix + "identity.so not loaded: its internal name is not LEN!");
  EXPECT_EQ(lines[1],
            prefix + "abi.so not loaded: it was built for another program (kuv-elements-0 other)!");
  EXPECT_TRUE(lines[2].starts_with(prefix + "failing.so not loaded: ")) << lines[2];
  // The wording comes from the system's loader, so only the name of the function it could not find
  // is checked.
  EXPECT_NE(lines[2].find("kuvTestPluginMissingFunction"), std::string::npos) << lines[2];
  EXPECT_EQ(lines[3], prefix + "none.so not found!");
  EXPECT_TRUE(ui.Shown.empty());

  // Listed twice, or loaded at the next start: the same library, nothing new.
  tool->LoadplugIns();
  EXPECT_NE(GetRegisteredClass("TPluginGood"), nullptr);
}

TEST_F(StartUp, UnreadablePluginListIsShownAndAnExistingListStillServes) {
  writeFile("Plugin.NEL", "no element store");
  auto* existing = new TStringListElement;
  // LoadplugIns looks the list up by this name, so the entry is still tried after the file has
  // failed to load.
  existing->SetName("PLUGIN");
  existing->AddNameString("Chybí", (folder / "chybi.so").string());
  World()->AddElement(existing);
  tool->LoadplugIns();
  // The two failures take different ways: an unreadable list is shown to the user, a missing
  // plug-in goes to the protocol.
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Chyba inicializace Plug Ins: " + folder.string() +
                                                 "/Plugin.NEL"});
  EXPECT_EQ(protocolLines(),
            std::vector<std::string>{"Plug-In file: " + folder.string() + "/chybi.so not found!"});
}

// A cursor file of one 32 x 32 image with its hot spot.
std::string curFile(uint16_t hotX, uint16_t hotY) {
  std::string bytes = {0, 0, 2, 0, 1, 0, 32, 32, 0, 0};
  // Both coordinates are written low byte first: a hotX of 3 gives the bytes 3 and 0.
  bytes += {char(hotX & 0xff), char(hotX >> 8), char(hotY & 0xff), char(hotY >> 8)};
  // The explicit length is needed because the literal contains zero bytes; without it the string
  // would end at the first of them.
  bytes += std::string("\x30\x01\0\0\x16\0\0\0", 8);
  return bytes + std::string(0x130, '\0');
}

TEST_F(StartUp, CursorsAreInstalledByTheirPlaceInTheListAndAMissingOneKeepsItsNumber) {
  writeFile("old.cur", curFile(1, 1));
  // Number 2 is occupied beforehand, so the missing second entry of the list can be seen to leave
  // it alone.
  ASSERT_TRUE(LoadScreenCursor(2, (folder / "old.cur").string()));
  writeFile("first.cur", curFile(3, 4));
  writeFile("third.ani", std::string("RIFF\x10\0\0\0ACONanih", 16));
  writeFile("text.cur", "not a cursor");
  TStringListElement* list = World()->GetSystemRegister()->GetCursors();
  // Numbers count from 1 by place in the list: "third.ani" becomes cursor 3 although the entry
  // before it fails. The bare names are looked up in the root.
  for (const char* name : {"first.cur", "missing.cur", "third.ani", "text.cur"})
    list->AddNameString(name, name);
  tool->LoadCursors();

  ASSERT_NE(ScreenCursor(1), nullptr);
  EXPECT_EQ(ScreenCursor(1)->HotX, 3);
  EXPECT_EQ(ScreenCursor(1)->HotY, 4);
  ASSERT_NE(ScreenCursor(2), nullptr);
  EXPECT_EQ(ScreenCursor(2)->FileName, (folder / "old.cur").string()); // as it was
  ASSERT_NE(ScreenCursor(3), nullptr);
  EXPECT_EQ(ScreenCursor(3)->Bytes.size(), 16u);
  // A file that exists but holds no cursor is refused, and its number stays empty.
  EXPECT_EQ(ScreenCursor(4), nullptr);
  EXPECT_EQ(protocolLines(), (std::vector<std::string>{
                                 "Cursor file: " + folder.string() + "/missing.cur not found",
                                 "Cursor file: " + folder.string() + "/text.cur is no cursor"}));
}

TEST_F(StartUp, PictureFormatsJAndPAreRegisteredWithTheirDescriptions) {
  TOldMainTool::RegisterImageFormats();
  bool jpeg = false, png = false;
  for (const TPictureFormat& format : PictureFormats()) {
    // All three fields must match in the same entry; the loop tolerates other registered formats
    // and any order.
    jpeg |= format.Extension == "j" && format.Description == "JPEG image " && format.Kind == "JPEG";
    png |= format.Extension == "p" && format.Description == "Portable Network Graphics" &&
           format.Kind == "PNG";
  }
  EXPECT_TRUE(jpeg);
  EXPECT_TRUE(png);
}

} // namespace
} // namespace kuv
