// The coordinate and scale monitors of the map window, and a control tool with X and Y fields.
#pragma once

#include "shell/control_tool.h"

#include <cstdint>
#include <string>

namespace kuv {

class TGuiComboBox;
class TGuiSpeedButton;
class TNelpaMouseEvent;

// The coordinate monitor's frame: "X:"/"Y:" captions and the two values.
// A click on a caption switches to WGS84 latitude and longitude, a click on
// a value switches the second mode (S-JTSK signs, or seconds in WGS84).
class TCoordMonitor_Frame : public TNelpa_Frame {
public:
  TCoordMonitor_Frame();
  void SetLabels();
  void LabelClick();
  void ValueClick();
  bool GetWGS84() const { return FWGS84; }
  void SetWGS84(bool value) { FWGS84 = value; }
  bool GetMod2() const { return FMod2; }
  void SetMod2(bool value) { FMod2 = value; }

  TGuiControl* Label1 = nullptr;
  TGuiControl* Label2 = nullptr;
  TGuiControl* l_X = nullptr;
  TGuiControl* l_Y = nullptr;

private:
  bool FWGS84 = false;
  bool FMod2 = false;
};

// Shows the model coordinates (or WGS84) of the mouse pointer.
class TCoordMonitorFrame : public TNelpaFrame {
  KUV_CLASS(TCoordMonitorFrame)
public:
  TCoordMonitorFrame();
  void CreateFrame() override;
  void On_tm_MouseMove(TNelpaMessage*& message, bool& handled) override;
  void On_tm_DragOver(TNelpaMessage*& message, bool& handled) override;
  TCoordMonitor_Frame* GetCoordFrame() const;

  int32_t GetiX() const { return FiX; }
  void SetiX(int32_t value) { FiX = value; }
  int32_t GetiY() const { return FiY; }
  void SetiY(int32_t value) { FiY = value; }
  double GetrX() const { return FrX; }
  void SetrX(double value) { FrX = value; }
  double GetrY() const { return FrY; }
  void SetrY(double value) { FrY = value; }

private:
  void Process(TNelpaMouseEvent* event);

  int32_t FiX = 0;
  int32_t FiY = 0;
  double FrX = 0;
  double FrY = 0;
};

// The scale monitor's frame: the scale and the symbol scale, each with a
// confirming button.
class TScaleMonitor_Frame : public TNelpa_Frame {
public:
  TScaleMonitor_Frame();
  void BitBtn1Click();
  void BitBtn2Click();

  TGuiComboBox* ed_Scale = nullptr;
  TGuiSpeedButton* BitBtn1 = nullptr;
  TGuiComboBox* ed_VirtualScale = nullptr;
  TGuiSpeedButton* BitBtn2 = nullptr;

private:
  void apply(TGuiComboBox* box, const char* property);
};

// Shows the current scale and symbol scale and applies typed ones.
class TScaleMonitorFrame : public TNelpaFrame {
  KUV_CLASS(TScaleMonitorFrame)
public:
  TScaleMonitorFrame();
  void CreateFrame() override;
  void On_tm_Review(TNelpaMessage*& message, bool& handled) override;
  TScaleMonitor_Frame* GetScaleFrame() const;
};

// A tool window with an X and a Y field.
class TTestControlTool : public TControlTool {
  KUV_CLASS(TTestControlTool)
public:
  void CreateControl() override;
  std::string GetText() const { return {}; }
  void SetText(const std::string&) {}
};

// A number with at most two decimals, no trailing zeros ("0.##").
std::string FormatMonitorNumber(double value);

void RegisterMonitorClasses();

} // namespace kuv
