// A headless run of one PEX script against a fresh world, with its protocol as text.
#include "app/tools/pex_session.h"

#include "app/all_classes.h"
#include "drawing/bitmap_devices.h"
#include "drawing/input_events.h"
#include "drawing/page.h"
#include "geometry/coordinate_systems.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/string_utils.h"
#include "model/technologies.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/graphics/bitmap.h"
#include "platform/process_switches.h"
#include "platform/threads.h"
#include "platform/ui_service.h"
#include "script/command_line.h"

#include <charconv>
#include <chrono>
#include <filesystem>
#include <thread>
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

// A probe device for scripts, which have no device class of their own: a
// white bitmap of Width x Height pixels at Resolution pixels a metre of
// paper, showing the model around (CenterX, CenterY) at Scale; SaveAs
// writes it as a PNG file. Every setting sets the bitmap up anew (white).
class TProbeDevice : public TBitmapDevice {
  KUV_CLASS(TProbeDevice)
public:
  TProbeDevice() {
    SetKillBitmap(true);
    setUp();
  }
  int32_t GetWidth() const { return FWidth; }
  void SetWidth(int32_t value) {
    FWidth = value > 0 ? value : 1;
    setUp();
  }
  int32_t GetHeight() const { return FHeight; }
  void SetHeight(int32_t value) {
    FHeight = value > 0 ? value : 1;
    setUp();
  }
  double GetResolution() const { return FResolution; }
  void SetResolution(double value) {
    FResolution = value > 0 ? value : 1;
    setUp();
  }
  double GetCenterX() const { return FCenterX; }
  void SetCenterX(double value) {
    FCenterX = value;
    setUp();
  }
  double GetCenterY() const { return FCenterY; }
  void SetCenterY(double value) {
    FCenterY = value;
    setUp();
  }
  double GetScale() const { return FScale; }
  void SetScale(double value) {
    FScale = value > 0 ? value : 1;
    setUp();
  }
  void SetSaveAs(const std::string& path) {
    if (FBitmap) SaveBitmapAsPng(*FBitmap, path);
  }

private:
  void setUp() {
    auto* bitmap = new TBitmap(FWidth, FHeight);
    bitmap->Clear(clWhite);
    SetBitmap(bitmap);
    GetPage()->SetResolution(FResolution, FResolution);
    GetProjection()->ChangeProjection({FCenterX, FCenterY}, FScale, GetPage());
  }

  int32_t FWidth = 200;
  int32_t FHeight = 200;
  double FResolution = 4000;
  double FCenterX = 0;
  double FCenterY = 0;
  double FScale = 1000;
};

KUV_IMPLEMENT_CLASS(TProbeDevice, TBitmapDevice, "PexSession") {
  using T = TProbeDevice;
  b.Integer<&T::GetWidth, &T::SetWidth>("Width");
  b.Integer<&T::GetHeight, &T::SetHeight>("Height");
  b.Float<&T::GetResolution, &T::SetResolution>("Resolution");
  b.Float<&T::GetCenterX, &T::SetCenterX>("CenterX");
  b.Float<&T::GetCenterY, &T::SetCenterY>("CenterY");
  b.Float<&T::GetScale, &T::SetScale>("Scale");
  b.String<nullptr, &T::SetSaveAs>("SaveAs").Stored(false);
}

namespace {

// A number in the shortest form that reads back the same, with a decimal point whatever the
// regional settings say: 1000 as "1000.0", 0.25 as "0.25".
std::string withDecimalPoint(double value) {
  char buffer[400];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string text(buffer, error == std::errc() ? end : buffer);
  if (text.find_first_of(".an") == std::string::npos) text += ".0";
  return text;
}

} // namespace

std::string ProtocolSpyLine(const TNelpaMessage& message) {
  std::string line = "spy " + std::to_string(message.GetMessage()) + ":";
  if (auto* text = As<TNelpaTextMessage>(&message))
    line += " " + text->GetText();
  else if (auto* device = As<TNelpaExternalDeviceEvent>(&message))
    line += " " + std::to_string(device->GetButton()) + " " + withDecimalPoint(device->GetX()) +
            " " + withDecimalPoint(device->GetY());
  else if (auto* mouse = As<TNelpaMouseEvent>(&message))
    line += " " + std::to_string(mouse->GetButton()) + " " + std::to_string(mouse->GetX()) + " " +
            std::to_string(mouse->GetY());
  return line;
}

// A probe entity for scripts: every message it receives goes into the protocol (message 8) as
// ProtocolSpyLine writes it. Made the owner of a tool, it shows what the tool tells its owners.
class TProtocolSpy : public TOwnerEntity {
  KUV_CLASS(TProtocolSpy)
public:
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    TOwnerEntity::HandleMessage(message, handled);
    if (message) PostTextMsg(tm_AddToProtocol, ProtocolSpyLine(*message), nullptr);
  }
};

KUV_IMPLEMENT_CLASS(TProtocolSpy, TOwnerEntity, "PexSession") {}

// A probe tool for scripts: its DoIt delivers the application's messages for Milliseconds (at
// least one round), so that what tools, timers and worker threads post meanwhile arrives.
class TWaitTool : public TTool {
  KUV_CLASS(TWaitTool)
public:
  int32_t GetMilliseconds() const { return FMilliseconds; }
  void SetMilliseconds(int32_t value) { FMilliseconds = value; }
  void DoIt() override {
    TTool::DoIt();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(FMilliseconds);
    do {
      ProcessMessages();
      if (PendingMessageCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < end);
  }

private:
  int32_t FMilliseconds = 0;
};

KUV_IMPLEMENT_CLASS(TWaitTool, TTool, "PexSession") {
  b.Integer<&TWaitTool::GetMilliseconds, &TWaitTool::SetMilliseconds>("Milliseconds");
}

namespace {

// The main tool of a session: keeps the protocol of the messages it gets
// (2, 8, 10 to 14, the shown texts 47, the script runs 113 and the WMS
// texts 119), in one order with the message boxes, and runs the script that
// message 113 names. (The shell's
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
    std::string script;
    if (auto* text = As<TNelpaTextMessage>(message)) {
      line += ": " + text->GetText();
      if (number == tm_Run) script = text->GetText();
    }
    note(line);
    handled = true;
    // The script that message 113 names runs to its end, as the program's main tool runs it;
    // a relative path counts from the session's root folder (the folder of its script).
    if (script.empty()) return;
    TCommandLineUse interpreter(new TCommandLine, true);
    interpreter->SetFileName(ExpandProgramPath(script));
    interpreter->DoIt();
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
  RegisterElementClass(&TProtocolSpy::StaticClass());
  RegisterElementClass(&TWaitTool::StaticClass());
  RegisterElementClass(&TProbeDevice::StaticClass());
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
