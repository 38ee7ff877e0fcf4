// The GPS logging element and the GPS frame tool.
#include "devices/serial/gps_tools.h"

#include "devices/serial/map_cross.h"

#include "drawing/device.h"
#include "drawing/page.h"
#include "geometry/wgs84_jtsk.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/property_access.h"
#include "platform/application.h"
#include "platform/graphics/canvas.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_layout_controls.h"
#include "platform/ui_service.h"

namespace kuv {

namespace {

// The text is chosen in order: until a valid sentence has arrived no port is shown, and port -1
// gets its own text. Otherwise the prefix, port and rate are joined, so "OK! COM" with port 3 at
// 4800 gives "OK! COM3, 4800".
std::string statusText(const TNmeaStatus& status, const char* prefix) {
  if (!status.ValidNmea) return "Trying to connect...";
  if (status.ComPort == -1) return "GpsGate Direct!";
  return std::string(prefix) + std::to_string(status.ComPort) + ", " +
         std::to_string(status.BaudRate);
}

} // namespace

// --- TGPSTool ------------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TGPSTool, TOwnerEntity, "GPS") {}

TGPSTool::TGPSTool() : FParser(std::make_unique<TNmeaParser>()) {
  // The callbacks must be in place before the port is enabled, because SetPortEnabled(true)
  // reports a first status, not yet valid, from inside the call. Port 0 makes the parser take the
  // port name and rate from the "GPS" list in the system register.
  FParser->ComStatus = [this](const TNmeaStatus& status) { ComStatus(status); };
  FParser->Satellites = [this](const TNmeaSatellites& satellites) { Satellites(satellites); };
  FParser->SetComPort(0);
  FParser->SetPortEnabled(true);
}

TGPSTool::~TGPSTool() {
  FParser->SetPortEnabled(false);
  FParser.reset();
}

void TGPSTool::ComStatus(const TNmeaStatus& status) {
  PostTextMsg(tm_AddToProtocol, statusText(status, "GPS OK! COM"), nullptr);
  ProcessMessages();
}

void TGPSTool::Satellites(const TNmeaSatellites& satellites) {
  for (int32_t i = 0; i < satellites.Count(); ++i) {
    const TNmeaSatellite& satellite = satellites.Item(i);
    // Each satellite becomes a protocol line of its own; messages are processed once, after the
    // whole list is posted.
    PostTextMsg(tm_AddToProtocol,
                "PRN: " + std::to_string(satellite.ID) + " SNR: " + std::to_string(satellite.SNR),
                nullptr);
  }
  ProcessMessages();
}

// --- TGPSManager_Frame ---------------------------------------------------------------------------

TGPSManager_Frame::TGPSManager_Frame() {
  SetBounds(0, 0, 260, 23);
  SetFontStyle(FontStyleBit(fsBold));
  // Sets owner, parent and bounds for every part of the frame. The left position counts within the
  // given parent, so l_gps at 2 lies inside Bevel1, not at 2 in the frame.
  auto child = [this](TGuiControl* control, TGuiControl* parent, int32_t left, int32_t width) {
    control->SetOwner(this);
    control->SetParentControl(parent);
    control->SetBounds(left, 0, width, 22);
    return control;
  };
  ToolBar1 = child(new TGuiControl(TGuiControlKind::Panel), this, 0, 70);
  ToolButton1 = new TGuiSpeedButton;
  child(ToolButton1, ToolBar1, 0, 70);
  ToolButton1->SetCaption("  GPS           ");
  // The button reaches the tool through a property name, so the frame needs no knowledge of the
  // tool's class. Renaming the property in the class table would break the button without a
  // compile error.
  ToolButton1->OnClick = [this] {
    if (TTool* tool = GetTool()) SetPropStringByName(tool, "Action_Run", "True");
  };
  p_GPS = child(new TGuiControl(TGuiControlKind::Panel), this, 72, 14);
  p_GPS->SetColor(clBlack);
  Bevel1 = child(new TGuiControl(TGuiControlKind::Panel), this, 88, 146);
  l_gps = child(new TGuiControl(TGuiControlKind::Label), Bevel1, 2, 140);
  l_gps->SetCaption("...");
  Button1 = new TGuiSpeedButton;
  child(Button1, this, 236, 23);
  Button1->SetCaption("+");
  Button1->OnClick = [this] {
    if (TTool* tool = GetTool()) SetPropStringByName(tool, "SendPoint", "True");
  };
}

// --- TGPSManagerFrame ----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TGPSManagerFrame, TNelpaFrame, "GPS") {
  using T = TGPSManagerFrame;
  b.Boolean<&T::GetRunning, &T::SetRunning>("Running");
  // The entries without a getter are commands, not state: writing them runs the action, and
  // Stored(false) marks them as not to be stored.
  b.Boolean<nullptr, &T::SetAction_Run>("Action_Run").Stored(false);
  b.Boolean<nullptr, &T::SetAction_Settings>("Action_Settings").Stored(false);
  b.Boolean<nullptr, &T::SetSendPoint>("SendPoint").Stored(false);
}

// A virtual call in a constructor would not reach a derived class's override, and the qualified
// name makes that plain.
TGPSManagerFrame::TGPSManagerFrame() : TNelpaFrame(TNoFrame{}) { TGPSManagerFrame::CreateFrame(); }

TGPSManagerFrame::~TGPSManagerFrame() {
  if (FParser) FParser->SetPortEnabled(false);
  FParser.reset();
}

void TGPSManagerFrame::CreateFrame() {
  // Without a running GUI no frame is made. The setters below then only keep the text and colour
  // in their fields.
  if (!GuiRunning()) return;
  auto* frame = new TGPSManager_Frame;
  frame->SetTool(this);
  FFrame = frame;
}

TGPSManager_Frame* TGPSManagerFrame::GetGFrame() const {
  return static_cast<TGPSManager_Frame*>(FFrame.Get());
}

void TGPSManagerFrame::RegisterCursors() { NewCursorname("XHAIR"); }

// Only the flag is cleared, nothing is drawn. If the redraw has wiped the cross, a second XOR at
// the old place would paint one instead of removing it.
void TGPSManagerFrame::On_tm_Review(TNelpaMessage*&, bool&) { FCursorVisible = false; }

void TGPSManagerFrame::setStatusText(const std::string& text) {
  FStatusText = text;
  if (TGPSManager_Frame* frame = GetGFrame()) frame->l_gps->SetCaption(text);
}

void TGPSManagerFrame::setIndicator(int32_t color) {
  FIndicatorColor = color;
  if (TGPSManager_Frame* frame = GetGFrame()) frame->p_GPS->SetColor(color);
}

void TGPSManagerFrame::SetRunning(bool value) {
  // FParser exists exactly while FRunning is true. This early return keeps that pairing, so the
  // stopping branch can use FParser without a null check.
  if (value == FRunning) return;
  if (value) {
    FParser = std::make_unique<TNmeaParser>();
    FParser->ComStatus = [this](const TNmeaStatus& status) { ComStatus(status); };
    FParser->Satellites = [this](const TNmeaSatellites& satellites) { Satellites(satellites); };
    FParser->GpsFix = [this](const TNmeaFix& fix) { GpsFix(fix); };
    // The state and the red indicator are set before the port is enabled, since enabling already
    // calls ComStatus. The colour then goes to yellow at the first valid sentence and to lime at a
    // fix.
    FRunning = true;
    FFixed = false;
    setIndicator(clRed);
    FParser->SetComPort(0);
    FParser->SetPortEnabled(true);
    return;
  }
  FParser->SetPortEnabled(false);
  FParser.reset();
  FRunning = false;
  setIndicator(clBlack);
  setStatusText(" ...");
  FFixed = false;
}

// The value is ignored: every write toggles between running and stopped.
void TGPSManagerFrame::SetAction_Run(bool) { SetRunning(!FRunning); }

void TGPSManagerFrame::ComStatus(const TNmeaStatus& status) {
  setStatusText(statusText(status, "OK! COM"));
  // A status that is not valid leaves the indicator's colour as it was.
  if (status.ValidNmea) setIndicator(clYellow);
  ProcessMessages();
}

void TGPSManagerFrame::Satellites(const TNmeaSatellites& satellites) {
  int32_t used = 0;
  // Counts the satellites used for the fix, so 5 used of 11 in view shows as "SAT 5/11".
  for (int32_t i = 0; i < satellites.Count(); ++i) used += satellites.Item(i).UsedForFix ? 1 : 0;
  setStatusText("SAT " + std::to_string(used) + "/" + std::to_string(satellites.Count()));
  ProcessMessages();
}

void TGPSManagerFrame::GpsFix(const TNmeaFix& fix) {
  setIndicator(clLime);
  setStatusText(fix.Position.LongitudeString(0) + ", " + fix.Position.LatitudeString(0));
  TDoubleCoord point;
  if (!Wgs84ToJtsk(fix.Position.Latitude, fix.Position.Longitude, point)) {
    // Outside the conversion's area there is no map position: nothing to send.
    FFixed = false;
    return;
  }
  // The map's axes run opposite to the converted coordinates, so both signs are turned: X 740000
  // becomes -740000 on the map.
  FLastRX = -point.X;
  FLastRY = -point.Y;
  // Set before the projection is looked up, so a point can be sent even when there is no device to
  // draw the cross on.
  FFixed = true;
  TDevice* device = GetDevice();
  TPageProjection* projection = device ? device->GetProjection() : nullptr;
  if (!projection) return;
  int32_t x = projection->GetPageX(FLastRX), y = projection->GetPageY(FLastRY);
  // At an unchanged pixel the cross is left alone, as one more XOR drawing would erase it.
  if (FCursorVisible && x == FLastX && y == FLastY) return;
  // A visible cross is drawn again at its old place, which removes it. This must come before
  // FLastX and FLastY take the new pixel, or the old cross would stay on the map.
  if (FCursorVisible)
    drawGPSCursor();
  else
    FCursorVisible = true;
  FLastX = x;
  FLastY = y;
  drawGPSCursor();
}

void TGPSManagerFrame::drawGPSCursor() { DrawXorCross(GetDevice(), FLastX, FLastY, 10); }

void TGPSManagerFrame::SetSendPoint(bool) {
  // Without a running receiver and a current fix nothing is sent, so coordinates left from an
  // earlier fix cannot go out.
  if (!FRunning || !FFixed) return;
  UI().Beep();
  // The event carries map coordinates, not pixels, and goes to each owner that is a TElement;
  // other owners are skipped.
  for (int i = 0, n = GetOwnersCount(); i < n; ++i)
    if (auto* owner = dynamic_cast<TElement*>(GetOwnerEntity(i)))
      PostExternalDeviceEvent(tm_ExternalDeviceDown, owner, 1, FLastRX, FLastRY);
}

void RegisterGpsClasses() {
  RegisterElementClass(&TNmeaPort::StaticClass());
  RegisterElementClass(&TGPSTool::StaticClass());
  RegisterElementClass(&TGPSManagerFrame::StaticClass());
}

} // namespace kuv
