// The digitising tablet.
#include "devices/serial/tablet.h"

#include "model/class_registry.h"
#include "platform/application.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/ui_service.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace kuv {

namespace {

// Runs a digitising tablet on top of a serial port. Switching on reads the configuration file,
// applies its line settings, opens the port and sends the initialisation text piece by piece.
// Received clusters are then taken off the port's queue and fed to the decoder, which calls back
// into the tablet's action handler. The line settings have to be in place before the port opens.
std::string trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// Waits the time, delivering the main thread's messages meanwhile.
void waitDelivering(int ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

} // namespace

KUV_IMPLEMENT_CLASS(TTablet, TSerialPort, "Tablet") {
  using T = TTablet;
  b.String<&T::GetConfigFile, &T::SetConfigFile>("ConfigFile");
  b.Integer<&T::GetMoveTolerance, &T::SetMoveTolerance>("MoveTolerance");
}

TTablet::TTablet() {
  // The handler is looked up at each report, so it can be set or cleared later; without one the
  // report goes nowhere.
  FDecoder.OnAction = [this](double x, double y, int32_t button, bool changed) {
    if (onTabletAction) onTabletAction(x, y, button, changed);
  };
}

bool TTablet::ReadConfigFile() {
  FDecoder.Config.BinarniFormat = false;
  std::string path = ResolvePath(FConfigFile);
  std::error_code ignored;
  std::string bytes;
  if (FConfigFile.empty() || !std::filesystem::is_regular_file(path, ignored) ||
      !ReadWholeFile(path, bytes)) {
    UI().ShowMessage("konfigurační soubor tabletu není: " + FConfigFile);
    return false;
  }
  // Parsed into a local object, so a faulty file leaves the port's line settings as they were.
  TTabletConfig config;
  std::string error;
  if (!ParseTabletConfig(SplitTextLines(bytes), config, error)) {
    UI().ShowMessage("konfigurační soubor tabletu je chybný: " + FConfigFile + " (" + error + ")");
    return false;
  }
  SetCommPort(config.KanalStr);
  SetBaudRate(config.BaudRate);
  // A negative parity or stop bits value keeps the port's present setting.
  if (config.ParityType >= 0) SetParityType(static_cast<uint8_t>(config.ParityType));
  SetDataBits(config.DataBits);
  if (config.StopBits >= 0) SetStopBits(static_cast<uint8_t>(config.StopBits));
  FDecoder.Config = config;
  return true;
}

void TTablet::SetActive(bool value) {
  if (!value) {
    TSerialPort::SetActive(false);
    return;
  }
  FDecoder.ClearWords();
  // Runs the tolerance through its setter again, which raises anything below 1 to 1.
  SetMoveTolerance(GetMoveTolerance());
  if (!ReadConfigFile()) return;
  TSerialPort::SetActive(true);
  SendInitString();
}

void TTablet::SendInitString() {
  if (!GetActive()) return;
  // The escapes are already expanded here, so a #059 in the file separates pieces just as a
  // semicolon does.
  std::string rest = FDecoder.Config.InitStr;
  while (!rest.empty()) {
    waitDelivering(100);
    size_t semicolon = rest.find(';');
    std::string piece = trimmed(rest.substr(0, semicolon));
    rest = semicolon == std::string::npos ? "" : trimmed(rest.substr(semicolon + 1));
    if (!piece.empty()) SendString(piece);
  }
}

void TTablet::OnDataReceived(TObject*) {
  // A call that arrives while a report is still being handled only resets the decoder's partial
  // words; its cluster stays queued.
  if (FProcessing) {
    FDecoder.ClearWords();
    return;
  }
  FProcessing = true;
  // Clears the flag on every way out, early returns included.
  struct TDone {
    bool& flag;
    ~TDone() { flag = false; }
  } done{FProcessing};
  TSerialCluster* cluster = firstCluster();
  if (!cluster) return;
  // Reading a cluster is what removes it from the queue, so one with line errors is read and its
  // bytes dropped.
  if (cluster->GetCCError() != 0) {
    ReadNextClusterAsString();
    return;
  }
  FDecoder.Feed(ReadNextClusterAsString());
}

void RegisterTabletClasses() { RegisterElementClass(&TTablet::StaticClass()); }

} // namespace kuv
