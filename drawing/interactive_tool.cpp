// The interactive tool's message dispatch and renderer hand-over, and the viewer's rubber band.
#include "drawing/interactive_tool.h"

#include "drawing/input_events.h"
#include "drawing/interface_tool.h"
#include "drawing/interpret.h"
#include "drawing/page.h"
#include "model/class_registry.h"
#include "platform/application.h"
#include "platform/graphics/canvas.h"

namespace kuv {

// Routes a window's messages to overridable handlers and forwards redraw and break requests to the
// renderer the tool holds. HandleMessage gives the base class the first try, then
// DispatchToolInput picks the handler by message number; renderer replacement and breaking use the
// helpers shared with the interface tool. The viewer builds zooming on top: press, move and
// release share ShiftRect, and each band drawn must be drawn once more at the same corners to
// vanish. The release turns the rectangle into a new view and asks the owners for a redraw.
KUV_IMPLEMENT_CLASS(TInteractiveTool, TDeviceTool, "Device") {}
KUV_IMPLEMENT_CLASS(TViewer, TInteractiveTool, "Device") {}

// The tool's own device and input matter only when no renderer is held yet; otherwise the new one
// takes those of the old.
void TInteractiveTool::SetInterpret(TInterpret* value) {
  HandOverInterpret(this, FInterpret, value, GetDevice(), GetInput());
}

// The empty handlers leave handled as HandleMessage set it, false, so an event that no descendant
// overrides counts as unhandled.
void TInteractiveTool::On_tm_Keydown(TNelpaMessage*&, bool&) {}
void TInteractiveTool::On_tm_MouseDown(TNelpaMessage*&, bool&) {}
void TInteractiveTool::On_tm_MouseUp(TNelpaMessage*&, bool&) {}
void TInteractiveTool::On_tm_MouseMove(TNelpaMessage*&, bool&) {}
void TInteractiveTool::On_tm_MouseWheelUp(TNelpaMessage*&, bool&) {}
void TInteractiveTool::On_tm_MouseWheelDown(TNelpaMessage*&, bool&) {}
void TInteractiveTool::On_tm_StartDrag(TNelpaMessage*&, bool&) {}
void TInteractiveTool::On_tm_DragOver(TNelpaMessage*&, bool&) {}
void TInteractiveTool::On_tm_DragDrop(TNelpaMessage*&, bool&) {}
void TInteractiveTool::On_tm_DragEnd(TNelpaMessage*&, bool&) {}
void TInteractiveTool::On_Activate() {}
void TInteractiveTool::On_DeActivate() {}

void TInteractiveTool::On_tm_Review(TNelpaMessage*& message, bool& handled) {
  TInterpret* renderer = FInterpret.Get();
  // Without an input or a renderer there is nothing to draw, and the message stays unhandled.
  if (!GetInput() || !renderer) return;
  renderer->On_tm_ReView(message, handled);
}

void TInteractiveTool::On_tm_Resize(TNelpaMessage*&, bool&) {}

void TInteractiveTool::On_tm_BreakInterpret(TNelpaMessage*&, bool& handled) {
  BreakRenderer(FInterpret.Get(), handled);
}

void TInteractiveTool::On_tm_BreakAndReview(TNelpaMessage*& message, bool& handled) {
  BreakAndReviewRenderer(this, FInterpret.Get(), message, handled);
}

void TInteractiveTool::HandleMessage(TNelpaMessage*& message, bool& handled) {
  handled = false;
  TDeviceTool::HandleMessage(message, handled);
  // The message is passed by reference, so the base class can clear it; the dispatch below reads
  // its number and needs it non-null.
  if (handled || !message) return;
  DispatchToolInput(*this, message, handled);
}

void TInteractiveTool::SetInput(TElement* element) {
  TDeviceTool::SetInput(element);
  if (TInterpret* renderer = FInterpret.Get()) {
    // The tool has already taken the new input. An ENelpa from the renderer is dropped so that it
    // does not reach the caller; other exceptions pass through.
    try {
      renderer->SetInput(element);
    } catch (const ENelpa&) {
    }
  }
}

void TInteractiveTool::PostMouseEvent(int32_t Msg, TElement* Receiver, int32_t Button,
                                      uint32_t Shift, int32_t X, int32_t Y, bool Active) {
  // TShiftState is 8 bits wide, so only the low byte of Shift survives the cast.
  TNelpaMouseEvent::CreateAll(Msg, this, Receiver, static_cast<TShiftState>(Shift),
                              static_cast<TMouseButton>(Button), X, Y, Active)
      ->Post();
}

void TInteractiveTool::PostKeyEvent(int32_t Msg, TElement* Receiver, uint16_t Key, uint32_t Shift) {
  TNelpaKeyEvent::CreateAll(Msg, this, Receiver, static_cast<TShiftState>(Shift), Key)->Post();
}

void TInteractiveTool::Select() { PostMsgToOwners(tm_ToolSelected, this, false); }

void TInteractiveTool::ForgetChild(TElement* child) {
  // The reference is dropped when the renderer leaves the children, so later redraws and breaks
  // find no renderer instead of a removed one.
  TDeviceTool::ForgetChild(child);
  if (child && child == FInterpret.Get()) FInterpret = nullptr;
}

// --- viewer ---

namespace {

constexpr uint16_t vkF5 = 116;
constexpr uint16_t vkF6 = 117;

TCanvas* canvasOf(TDevice* device) { return device ? device->GetHandle() : nullptr; }

} // namespace

void TViewer::On_tm_Keydown(TNelpaMessage*& message, bool& handled) {
  // Stays false even for F5 and F6, so the key remains open to others after the scale changes. A
  // scale number of 100 becomes 50 on F5 and 200 on F6.
  handled = false;
  auto* key = As<TNelpaKeyEvent>(message);
  if (!key) return;
  if (key->GetKey() == vkF5)
    SetScale(GetScale() / 2);
  else if (key->GetKey() == vkF6)
    SetScale(GetScale() * 2);
}

void TViewer::drawBand() {
  TCanvas* canvas = canvasOf(GetDevice());
  if (!canvas) return;
  // XOR makes a second identical drawing restore the pixels. This pen stays on the canvas
  // afterwards; only the brush is put back, and On_tm_MouseUp sets a plain pen again.
  canvas->SetPen(TPen{clGreen, psSolid, 3, pmXor});
  // The band is a frame: the area inside stays as it is.
  const TBrush brush = canvas->Brush();
  canvas->SetBrushStyle(bsClear);
  canvas->Rectangle(ShiftRect.Left, ShiftRect.Top, ShiftRect.Right, ShiftRect.Bottom);
  canvas->SetBrush(brush);
}

void TViewer::On_tm_MouseDown(TNelpaMessage*& message, bool& handled) {
  auto* mouse = As<TNelpaMouseEvent>(message);
  if (!mouse) return;
  // Position and button are copied first so that nothing after ProcessMessages, which can run
  // other handlers, depends on the event object.
  const int32_t x = mouse->GetX(), y = mouse->GetY();
  const bool left = mouse->GetButton() == mbLeft;
  ProcessMessages();
  // Posted before the button test, so a right or middle press also asks for the running drawing to
  // stop.
  PostMsgToOwners(tm_BreakInterpret, nullptr, false);
  if (!left) return;
  // The empty band is drawn at once because the first move begins by drawing the old band again to
  // erase it.
  ShiftRect = {x, y, x, y};
  drawBand();
  handled = true;
}

void TViewer::On_tm_MouseMove(TNelpaMessage*& message, bool& handled) {
  handled = false;
  auto* mouse = As<TNelpaMouseEvent>(message);
  // ssLeft is bit 3, so the mask is 8: a shift state of 9 (Shift and left button) passes, 1 (Shift
  // alone) does not.
  if (!mouse || !mouse->GetActiveDevice() || !(mouse->GetShift() & (1u << ssLeft))) return;
  // Erase with the old corner, move the corner, draw with the new one. Changing ShiftRect before
  // the first call would leave the old band on screen.
  drawBand();
  ShiftRect.Right = mouse->GetX();
  ShiftRect.Bottom = mouse->GetY();
  drawBand();
}

void TViewer::On_tm_MouseUp(TNelpaMessage*& message, bool& handled) {
  handled = true;
  auto* mouse = As<TNelpaMouseEvent>(message);
  if (!mouse || mouse->GetButton() != mbLeft) {
    handled = false;
    return;
  }
  if (!mouse->GetActiveDevice()) return;
  drawBand();
  // Replaces the XOR pen that drawBand left behind, so later drawing on this canvas does not start
  // with it.
  if (TCanvas* canvas = canvasOf(GetDevice())) canvas->SetPen(TPen{clBlack, psSolid, 1, pmCopy});
  TDevice* device = GetDevice();
  TPageProjection* projection = device ? device->GetProjection() : nullptr;
  if (projection) {
    // Up to 2 pixels of movement still count as a click: a press at 10,10 released at 12,12
    // centres the view, while a release at 13,10 zooms.
    if (ShiftRect.Right - ShiftRect.Left > 2 || ShiftRect.Bottom - ShiftRect.Top > 2)
      projection->SetModelView(projection->GetModelRect(ShiftRect.Left, ShiftRect.Top,
                                                        ShiftRect.Right, ShiftRect.Bottom));
    else
      projection->SetCenterPoint(projection->GetModelPoint(mouse->GetX(), mouse->GetY()));
  }
  // Posted after the projection has changed, so that the redraw shows the new view.
  PostMsgToOwners(tm_BreakAndReview, nullptr, false);
}

} // namespace kuv
