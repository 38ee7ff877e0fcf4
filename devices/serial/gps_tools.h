// The GPS receiver in the system: a logging element and the map editor's frame tool that follows
// the position with a cross and sends it to the editing tools.
#pragma once

#include "devices/serial/nmea.h"
#include "shell/control_tool.h"

#include <memory>
#include <string>

namespace kuv {

class TGuiSpeedButton;

// Logs the receiver's status and satellites to the main tool.
class TGPSTool : public TOwnerEntity {
  KUV_CLASS(TGPSTool)
public:
  TGPSTool();
  ~TGPSTool() override;
  TNmeaParser* GetParser() const { return FParser.get(); }

private:
  void ComStatus(const TNmeaStatus& status);
  void Satellites(const TNmeaSatellites& satellites);

  std::unique_ptr<TNmeaParser> FParser;
};

// The GPS frame: the run button, the indicator, the status label and "+".
class TGPSManager_Frame : public TNelpa_Frame {
public:
  TGPSManager_Frame();
  TGuiControl* ToolBar1 = nullptr;
  TGuiSpeedButton* ToolButton1 = nullptr;
  TGuiControl* p_GPS = nullptr;
  TGuiControl* Bevel1 = nullptr;
  TGuiControl* l_gps = nullptr;
  TGuiSpeedButton* Button1 = nullptr;
};

class TGPSManagerFrame : public TNelpaFrame {
  KUV_CLASS(TGPSManagerFrame)
public:
  TGPSManagerFrame();
  ~TGPSManagerFrame() override;

  bool GetRunning() const { return FRunning; }
  void SetRunning(bool value);
  void SetAction_Run(bool value);
  void SetAction_Settings(bool) {}
  void SetSendPoint(bool value);

  void RegisterCursors() override;
  void On_tm_Review(TNelpaMessage*& message, bool& handled) override;
  void CreateFrame() override;

  void ComStatus(const TNmeaStatus& status);
  void Satellites(const TNmeaSatellites& satellites);
  void GpsFix(const TNmeaFix& fix);

  TGPSManager_Frame* GetGFrame() const;
  TNmeaParser* GetParser() const { return FParser.get(); }
  // What the frame shows, kept also without a frame.
  const std::string& GetStatusText() const { return FStatusText; }
  int32_t GetIndicatorColor() const { return FIndicatorColor; }
  bool GetFixed() const { return FFixed; }
  double GetLastRX() const { return FLastRX; }
  double GetLastRY() const { return FLastRY; }

private:
  void setStatusText(const std::string& text);
  void setIndicator(int32_t color);
  void drawGPSCursor();

  std::unique_ptr<TNmeaParser> FParser;
  bool FRunning = false;
  bool FFixed = false;
  double FLastRX = 0, FLastRY = 0;
  int32_t FLastX = 0, FLastY = 0;
  bool FCursorVisible = false;
  std::string FStatusText = "...";
  int32_t FIndicatorColor = 0;
};

void RegisterGpsClasses();

} // namespace kuv
