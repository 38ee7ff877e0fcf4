// Measuring on the map: a temporary polyline whose length or area is reported after every
// change, and the monitor field that shows the latest report.
#pragma once

#include "editing/polyline_editor.h"
#include "shell/control_tool.h"

#include <string>

namespace kuv {

class TGuiControl;

// Digitises a temporary polyline with the polyline editor's handling and
// stores nothing. A finished measurement (the editor's dialog step) runs
// UserScript, starts over and returns to the tool it was flashed over.
class TMeasureTool : public TPolyElementEditor {
  KUV_CLASS(TMeasureTool)
public:
  TMeasureTool();
  void On_DeActivate() override;
  bool IsPossibleToDeactivate() override { return true; }
  void CreateNewObject() override;
  void ExecuteDialog() override;
  // A measurement holds nothing to store: Esc ends it without a question.
  bool ConfirmAndStore() override;

  double GetLength();
  double GetLastLength();
  double GetArea();
  const std::string& GetUserScript() const { return FUserScript; }
  void SetUserScript(const std::string& value) { FUserScript = value; }

protected:
  // Both reports: the value and the last segment's length, in one fixed
  // number format that the monitor reads back whatever the locale.
  void postReport(int32_t number, double value);

  std::string FUserScript;
};

// Reports the measured length (message 58).
class TMeasureLengthTool : public TMeasureTool {
  KUV_CLASS(TMeasureLengthTool)
public:
  void RegisterCursors() override;
  void XORDraw() override;
  void SendInfo() override;
};

// Reports the enclosed area (message 59); UsePattern hatches it.
class TMeasureAreaTool : public TMeasureTool {
  KUV_CLASS(TMeasureAreaTool)
public:
  void RegisterCursors() override;
  void XORDraw() override;
  void SendInfo() override;
  bool GetUsePattern() const { return FUsePattern; }
  void SetUsePattern(bool value);

private:
  bool FUsePattern = false;
};

// The hosted frame of the measure monitor: one label.
class TMeasureMonitor_FRAME : public TNelpa_Frame {
public:
  TMeasureMonitor_FRAME();
  TGuiControl* l_Text = nullptr;
};

// Shows the latest length or area report with a caption, a number pattern
// and a unit.
class TMeasureMonitorFrame : public TNelpaFrame {
  KUV_CLASS(TMeasureMonitorFrame)
public:
  TMeasureMonitorFrame();
  void HandleMessage(TNelpaMessage*& message, bool& handled) override;
  void CreateFrame() override;

  TMeasureMonitor_FRAME* GetMeasureFrame() const;
  // The label's text.
  std::string GetShownText() const;

  const std::string& GetLengthText() const { return FLengthText; }
  void SetLengthText(const std::string& value) { FLengthText = value; }
  const std::string& GetLengthFormat() const { return FLengthFormat; }
  void SetLengthFormat(const std::string& value) { FLengthFormat = value; }
  const std::string& GetAreaText() const { return FAreaText; }
  void SetAreaText(const std::string& value) { FAreaText = value; }
  const std::string& GetAreaFormat() const { return FAreaFormat; }
  void SetAreaFormat(const std::string& value) { FAreaFormat = value; }
  bool GetAreaInHA() const { return FAreaInHA; }
  void SetAreaInHA(bool value) { FAreaInHA = value; }

private:
  std::string FAreaText;
  std::string FLengthFormat;
  std::string FLengthText;
  std::string FAreaFormat;
  bool FAreaInHA = false;
};

// The number before the first ":" of a report, read in the reports' fixed
// format; 0 when it is no number.
double ReadMeasureReport(const std::string& text);

void RegisterMeasureToolClasses();

} // namespace kuv
