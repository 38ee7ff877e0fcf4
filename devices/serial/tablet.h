// The digitising tablet: a serial port that reads its configuration file when switched on and
// turns the tablet's reports into cursor positions and buttons.
#pragma once

#include "devices/serial/serial_port.h"
#include "devices/serial/tablet_config.h"

#include <functional>

namespace kuv {

// The handler of a tablet report: tablet units, the button and whether it changed.
using TTabletActionProcedure =
    std::function<void(double aX, double aY, int32_t Button, bool ButtonChanged)>;

class TTablet : public TSerialPort {
  KUV_CLASS(TTablet)
public:
  TTablet();

  std::string GetConfigFile() const { return FConfigFile; }
  void SetConfigFile(const std::string& value) { FConfigFile = value; }
  int32_t GetMoveTolerance() const { return FDecoder.MoveTolerance; }
  void SetMoveTolerance(int32_t value) { FDecoder.MoveTolerance = value < 1 ? 1 : value; }

  // Switching on reads the configuration file, opens the port and sends the
  // initialisation commands; the tablet stays off when the file is missing
  // or unreadable.
  void SetActive(bool value) override;
  // Parses the oldest queued cluster.
  void OnDataReceived(TObject* sender) override;
  // Reads ConfigFile into the configuration and the port's line settings;
  // false after a message box when it is missing or unreadable.
  bool ReadConfigFile();
  // Sends the pieces of the init text, 100 ms apart.
  void SendInitString();

  const TTabletConfig& Config() const { return FDecoder.Config; }
  TTabletDecoder& Decoder() { return FDecoder; }

  TTabletActionProcedure onTabletAction;

private:
  std::string FConfigFile;
  TTabletDecoder FDecoder;
  bool FProcessing = false;
};

void RegisterTabletClasses();

} // namespace kuv
