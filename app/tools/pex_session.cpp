// A headless run of one PEX script against a fresh world, with its protocol as text.
#include "app/tools/pex_session.h"

#include "app/all_classes.h"
#include "geometry/coordinate_systems.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/string_utils.h"
#include "model/technologies.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/process_switches.h"
#include "platform/threads.h"
#include "platform/ui_service.h"
#include "script/command_line.h"

#include <filesystem>
#include <vector>

namespace kuv {

namespace {

std::string withoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

// The protocol: message boxes and the messages that reach the main tool.
struct TProtocol {
  std::vector<std::string> lines;
};
TProtocol* currentProtocol = nullptr;

void note(const std::string& line) {
  if (currentProtocol) currentProtocol->lines.push_back(withoutCarriageReturns(line));
}

class TProtocolUI : public TUserInterface {
public:
  void ShowMessage(const std::string& text) override { note("box: " + text); }
  void ShowError(const std::string& text) override { note("error box: " + text); }
  bool AskYesNo(const std::string& text) override {
    note("question: " + text);
    return false;
  }
  TYesNoCancel AskYesNoCancel(const std::string& text) override {
    note("question: " + text);
    return TYesNoCancel::Cancel;
  }
  int AskConfirm(const std::string& caption, const std::string& text) override {
    note("confirm: " + caption + ": " + text);
    return crStorno;
  }
  bool AskOpenFile(const TOpenFileRequest& request, std::vector<std::string>& files) override {
    note("open file: " + request.Title);
    files.clear();
    return false;
  }
  bool AskSaveFile(const TSaveFileRequest& request, std::string& file) override {
    note("save file: " + request.Title);
    file.clear();
    return false;
  }
  void Beep() override {}
};

} // namespace

// A probe tool for scripts: its DoIt writes its Text, Count and input into
// the protocol (message 8), answers Text and Count joined by ":" as its
// Result and its input as its Output. A Text of "fail" makes DoIt raise.
class TEchoTool : public TResultTool {
  KUV_CLASS(TEchoTool)
public:
  const std::string& GetText() const { return FText; }
  void SetText(const std::string& value) { FText = value; }
  int32_t GetEchoCount() const { return FCount; }
  void SetEchoCount(int32_t value) { FCount = value; }
  std::string NumberToPropertyName(int32_t aNumber) override {
    return aNumber == 0 ? "Text" : aNumber == 1 ? "Count" : std::string();
  }
  void DoIt() override {
    TResultTool::DoIt();
    if (FText == "fail") throw ENelpa("echo failed");
    TElement* input = GetInput();
    PostTextMsg(tm_AddToProtocol,
                "echo Text=" + FText + " Count=" + std::to_string(FCount) +
                    " Input=" + (input ? input->GetName() : std::string("nil")),
                nullptr);
    SetResult(FText + ":" + std::to_string(FCount));
    SetOutput(input);
  }

private:
  std::string FText;
  int32_t FCount = 0;
};

KUV_IMPLEMENT_CLASS(TEchoTool, TResultTool, "PexSession") {
  using T = TEchoTool;
  b.String<&T::GetText, &T::SetText>("Text");
  b.Integer<&T::GetEchoCount, &T::SetEchoCount>("Count");
}

namespace {

// The main tool of a session: keeps the protocol of the messages it gets
// (2, 8, 10 to 14, the shown texts 47, the script runs 113 and the WMS
// texts 119), in one order with the message boxes. (The shell's
// TMainTool belongs to a library above this one, keeps the texts of message
// 8 apart from the boxes, and answers message 2 by writing its options file
// and asking whether to quit.)
class TProtocolMainTool : public TTechnology {
  KUV_CLASS(TProtocolMainTool)
public:
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    TTechnology::HandleMessage(message, handled);
    if (!message) return;
    const int32_t number = message->GetMessage();
    const bool kept = number == tm_QuitTask || number == tm_AddToProtocol ||
                      (number >= tm_StartProgress && number <= tm_ProgressText) ||
                      number == tm_ShowText || number == tm_Run || number == tm_WMSInfo;
    if (!kept) return;
    std::string line = "msg " + std::to_string(number);
    if (auto* text = As<TNelpaTextMessage>(message)) line += ": " + text->GetText();
    note(line);
    handled = true;
  }
};

} // namespace

KUV_IMPLEMENT_CLASS(TProtocolMainTool, TTechnology, "PexSession") {}

void RegisterPexSessionClasses() {
  RegisterAllClasses();
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TEchoTool::StaticClass());
}

std::string RunPexSession(const std::string& file) {
  RegisterPexSessionClasses();
  SetMainThread();
  // Messages posted before the session belong to the world that is there now.
  ProcessMessages();
  TProtocol protocol;
  TProtocol* previousProtocol = currentProtocol;
  currentProtocol = &protocol;
  TProtocolUI ui;
  SetUserInterface(&ui);
  const std::string previousRoot = RootFolder();
  // Rasters are shown, as in the program, whose option RASTER starts on.
  const bool previousRaster = RasterSwitch();
  SetRasterSwitch(true);
  TWorld* previousWorld = World();

  const std::filesystem::path path = std::filesystem::absolute(file);
  SetRootFolder(path.parent_path().string() + "/");
  auto* world = new TWCSWorld;
  SetWorld(world);
  world->AttachToApplication();
  // By handle: the script may free the world (WORLD.FREE()).
  const uint64_t worldHandle = world->Handle();
  auto* mainTool = new TProtocolMainTool;
  mainTool->SetName("MainTool");
  world->SetMainTool(mainTool);

  std::vector<std::string> result;
  {
    TCommandLineUse interpreter(new TCommandLine, true);
    interpreter->SetFileName(path.string());
    interpreter->DoIt();
    // Deliver what the script left posted (smart mode goes on from here).
    for (int round = 0; round < 100000 && PendingMessageCount() > 0; ++round) ProcessMessages();
    result = interpreter->GetResultLines();
  }
  WaitForThreads(); // threads the script started end before the world goes
  ProcessMessages();

  delete As<TWorld>(HandleToObject(worldHandle));
  SetWorld(previousWorld);
  if (previousWorld) previousWorld->AttachToApplication();
  SetRootFolder(previousRoot);
  SetRasterSwitch(previousRaster);
  SetUserInterface(nullptr);
  currentProtocol = previousProtocol;

  std::string out;
  for (const std::string& line : protocol.lines) out += line + "\n";
  for (const std::string& line : result) out += "result: " + withoutCarriageReturns(line) + "\n";
  // The script's folder reads the same wherever the scripts lie.
  const std::string folder = path.parent_path().string();
  for (size_t at = out.find(folder); at != std::string::npos; at = out.find(folder, at))
    out.replace(at, folder.size(), "$DIR");
  return out;
}

} // namespace kuv
