// The measuring tools and the measure monitor.
#include "editing/measure_tools.h"

#include "drawing/device.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/gui/gui_application.h"
#include "platform/number_pattern.h"
#include "platform/number_text.h"

#include <cmath>

namespace kuv {

// --- TMeasureTool ---

KUV_IMPLEMENT_CLASS(TMeasureTool, TPolyElementEditor, "t_GraphicEditors") {
  using T = TMeasureTool;
  // The three measures have no setter, because each is worked out from the polyline at the moment
  // it is read.
  b.Float<&T::GetLength, nullptr>("Length");
  b.Float<&T::GetLastLength, nullptr>("LastLength");
  b.Float<&T::GetArea, nullptr>("Area");
  b.String<&T::GetUserScript, &T::SetUserScript>("UserScript");
}

TMeasureTool::TMeasureTool() {
  SetCanCreateNewObject(true);
  SetPolyElement(new TPolyLineElement);
}

double TMeasureTool::GetLength() {
  TPolyElement* line = GetPolyElement();
  return line ? line->GetLength() : 0;
}

double TMeasureTool::GetLastLength() {
  TPolyElement* line = GetPolyElement();
  // With fewer than two vertices there is no segment, so the answer is 0 and the line is not
  // asked.
  return line && line->GetCoordsCount() >= 2 ? line->GetLastLength() : 0;
}

double TMeasureTool::GetArea() {
  // The sign is dropped and anything below 1e-7 becomes exactly 0. An area of -25 is given as 25,
  // and one of 3e-9 as 0.
  TPolyElement* line = GetPolyElement();
  const double area = line ? std::fabs(line->GetArea()) : 0;
  return area < 1e-7 ? 0 : area;
}

// The order matters. The old line is drawn once more while it is still set, which erases it from
// the screen; after the exchange its shape would be lost and its traces would stay. The indexes go
// to -1 because the new line has no vertices yet. The closing SendInfo reports the empty line, so
// a monitor does not keep the last measurement.
void TMeasureTool::CreateNewObject() {
  if (GetPolyElement()) XORDraw();
  SetGElement(nullptr);
  SetPolyElement(new TPolyLineElement);
  FActualCrdIndex = -1;
  FMovedCrdIndex = -1;
  SendInfo();
}

bool TMeasureTool::ConfirmAndStore() {
  CreateNewObject();
  FModified = false;
  return true;
}

// The script is posted and the queue is run before CreateNewObject, so that the script can still
// read Length and Area of the finished line. Without a main tool the script is skipped.
void TMeasureTool::ExecuteDialog() {
  if (!FUserScript.empty()) {
    if (TTechnology* mainTool = World()->GetMainTool()) {
      PostTextMsg(tm_Run, FUserScript, mainTool);
      ProcessMessages();
    }
  }
  CreateNewObject();
  if (GetCanBeFlash() && GetFlashTool()) {
    // The report that CreateNewObject has just posted is delivered before the owners are told to
    // change tools.
    ProcessMessages();
    PostMsgToOwners(tm_ToolSelected, GetFlashTool(), false);
  }
}

void TMeasureTool::On_DeActivate() {
  CreateNewObject();
  TPolyElementEditor::On_DeActivate();
}

void TMeasureTool::postReport(int32_t number, double value) {
  // The text is the value, a colon and the last segment, such as "125.5:40.25". ReadMeasureReport
  // splits at that colon and expects the same decimal point, so change both together.
  PostTextMsgToOwners(number, FloatToStrGeneral(value, '.') + ":" +
                                  FloatToStrGeneral(GetLastLength(), '.'));
}

// --- TMeasureLengthTool ---

KUV_IMPLEMENT_CLASS(TMeasureLengthTool, TMeasureTool, "t_GraphicEditors") {}

void TMeasureLengthTool::RegisterCursors() {
  for (const char* name :
       {"LINESELECT", "MOVE_POINT", "INSERT_POINT", "SNAP_LPOINT", "SNAP_LBODY", "NOSELECT"})
    NewCursorname(name);
}

void TMeasureLengthTool::XORDraw() {
  TPolyElement* line = GetPolyElement();
  if (!line || !GetDevice()) return;
  preparePen(1);
  if (line->GetCoordsCount() >= 2) drawLine(false);
  drawHandles();
}

void TMeasureLengthTool::SendInfo() { postReport(tm_LengthChanged, GetLength()); }

// --- TMeasureAreaTool ---

KUV_IMPLEMENT_CLASS(TMeasureAreaTool, TMeasureTool, "t_GraphicEditors") {
  using T = TMeasureAreaTool;
  b.Boolean<&T::GetUsePattern, &T::SetUsePattern>("UsePattern");
}

void TMeasureAreaTool::RegisterCursors() {
  for (const char* name :
       {"SELECTAREA", "MOVE_POINT", "INSERT_POINT", "SNAP_LPOINT", "SNAP_LBODY", "NOSELECT"})
    NewCursorname(name);
}

// The picture is erased with the old setting and drawn again with the new one. Changing the flag
// before the first call would draw a different shape over the old one and leave both on screen.
void TMeasureAreaTool::SetUsePattern(bool value) {
  if (GetActive()) XORDraw();
  FUsePattern = value;
  if (GetActive()) XORDraw();
}

void TMeasureAreaTool::XORDraw() {
  TPolyElement* line = GetPolyElement();
  TDevice* device = GetDevice();
  if (!line || !device || line->GetCoordsCount() == 0) return;
  preparePen(1);
  const int n = line->GetCoordsCount();
  // Three or more vertices make a polygon, two make a plain line, and a single one shows just its
  // handle.
  if (n > 2) {
    if (FUsePattern) {
      // The device's present brush is copied first, so that only style and colour differ from it.
      TBrush brush = device->GetBrush() ? *device->GetBrush() : TBrush{};
      brush.Style = bsDiagCross;
      brush.Color = FColor;
      device->SetBrush(brush);
    }
    device->Polygon(line);
  } else if (n == 2) {
    drawLine(false);
  }
  drawHandles();
}

void TMeasureAreaTool::SendInfo() { postReport(tm_AreaChanged, GetArea()); }

// --- the monitor ---

TMeasureMonitor_FRAME::TMeasureMonitor_FRAME() {
  SetBounds(0, 0, 104, 18);
  l_Text = new TGuiControl(TGuiControlKind::Label);
  l_Text->SetOwner(this);
  l_Text->SetParentControl(this);
  l_Text->SetBounds(0, 2, 104, 13);
}

KUV_IMPLEMENT_CLASS(TMeasureMonitorFrame, TNelpaFrame, "Monitors") {
  using T = TMeasureMonitorFrame;
  b.String<&T::GetLengthText, &T::SetLengthText>("LengthText");
  b.String<&T::GetLengthFormat, &T::SetLengthFormat>("LengthFormat");
  b.String<&T::GetAreaText, &T::SetAreaText>("AreaText");
  b.String<&T::GetAreaFormat, &T::SetAreaFormat>("AreaFormat");
  b.Boolean<&T::GetAreaInHA, &T::SetAreaInHA>("AreaInHA");
}

// The call is qualified because a constructor does not dispatch to overrides in derived classes.
TMeasureMonitorFrame::TMeasureMonitorFrame() : TNelpaFrame(TNoFrame{}) {
  TMeasureMonitorFrame::CreateFrame();
}

void TMeasureMonitorFrame::CreateFrame() {
  // Without a GUI, FFrame stays empty. GetMeasureFrame then returns null, which its callers test
  // for.
  if (!StartGui()) return;
  auto* frame = new TMeasureMonitor_FRAME;
  frame->SetTool(this);
  FFrame = frame;
}

TMeasureMonitor_FRAME* TMeasureMonitorFrame::GetMeasureFrame() const {
  return static_cast<TMeasureMonitor_FRAME*>(FFrame.Get());
}

std::string TMeasureMonitorFrame::GetShownText() const {
  TMeasureMonitor_FRAME* frame = GetMeasureFrame();
  return frame && frame->l_Text ? frame->l_Text->GetCaption() : std::string();
}

double ReadMeasureReport(const std::string& text) {
  // If there is no colon, find returns npos and substr takes the whole text. "125.5:40.25" gives
  // 125.5.
  std::string left = text.substr(0, text.find(':'));
  double value = 0;
  return TryStrToFloatText(left, '.', value) ? value : 0;
}

void TMeasureMonitorFrame::HandleMessage(TNelpaMessage*& message, bool& handled) {
  TNelpaFrame::HandleMessage(message, handled);
  // The base class gets the message by reference, so it may have dealt with it or cleared it.
  if (handled || !message) return;
  const int32_t number = message->GetMessage();
  if (number != tm_LengthChanged && number != tm_AreaChanged) return;
  auto* textMessage = As<TNelpaTextMessage>(message);
  if (!textMessage) return;
  double value = ReadMeasureReport(textMessage->GetText());
  std::string shown;
  if (number == tm_LengthChanged) {
    shown = FLengthText + " " + FormatFloatPattern(FLengthFormat, value) + " m";
  } else {
    std::string unit = " m2";
    if (FAreaInHA) {
      // The division comes before formatting, so AreaFormat applies to hectares: 25000 m2 becomes
      // 2.5 ha.
      value /= 10000;
      unit = " ha";
    }
    shown = FAreaText + " " + FormatFloatPattern(FAreaFormat, value) + unit;
  }
  if (TMeasureMonitor_FRAME* frame = GetMeasureFrame())
    if (frame->l_Text) frame->l_Text->SetCaption(shown);
}

void RegisterMeasureToolClasses() {
  // The flag makes repeated calls harmless, as the classes are registered just once.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TMeasureLengthTool::StaticClass());
  RegisterElementClass(&TMeasureAreaTool::StaticClass());
  RegisterElementClass(&TMeasureMonitorFrame::StaticClass());
}

} // namespace kuv
