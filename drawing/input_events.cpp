// Input events: construction with number, sender, receiver and the event's own fields.
#include "drawing/input_events.h"

namespace kuv {

namespace {

// Number, sender and receiver of a new message; Data stays nil.
void addressMessage(TNelpaMessage* m, int32_t number, TElement* sender, TElement* receiver) {
  m->SetMessage(number);
  m->SetSender(sender);
  m->SetReceiver(receiver);
}

} // namespace

KUV_IMPLEMENT_CLASS(TNelpaShiftEvent, TNelpaMessage, "M_intera") {}

// The event is only built here and goes nowhere until the caller posts it; once posted, the
// dispatcher frees it, so the sender must not keep the pointer.
TNelpaShiftEvent* TNelpaShiftEvent::CreateAll(int32_t number, TElement* sender, TElement* receiver,
                                              TShiftState shift) {
  auto* e = new TNelpaShiftEvent;
  addressMessage(e, number, sender, receiver);
  e->FShift = shift;
  return e;
}

KUV_IMPLEMENT_CLASS(TNelpaMouseEvent, TNelpaShiftEvent, "M_intera") {}

TNelpaMouseEvent* TNelpaMouseEvent::CreateAll(int32_t number, TElement* sender, TElement* receiver,
                                              TShiftState shift, TMouseButton button, int32_t x,
                                              int32_t y, bool activeDevice) {
  auto* e = new TNelpaMouseEvent;
  addressMessage(e, number, sender, receiver);
  // The inherited field is filled directly because the base's CreateAll would allocate a plain
  // TNelpaShiftEvent, and As<TNelpaMouseEvent> in the viewer's handlers would then not match.
  e->FShift = shift;
  e->FButton = button;
  e->FX = x;
  e->FY = y;
  // The viewer's move and release handlers stop early when this is false, while its press handler
  // does not look at it.
  e->FActiveDevice = activeDevice;
  return e;
}

KUV_IMPLEMENT_CLASS(TNelpaKeyEvent, TNelpaShiftEvent, "M_intera") {}

TNelpaKeyEvent* TNelpaKeyEvent::CreateAll(int32_t number, TElement* sender, TElement* receiver,
                                          TShiftState shift, uint16_t key) {
  auto* e = new TNelpaKeyEvent;
  addressMessage(e, number, sender, receiver);
  e->FShift = shift;
  // TViewer compares this code with 116 and 117 to pick F5 and F6.
  e->FKey = key;
  return e;
}

KUV_IMPLEMENT_CLASS(TNelpaCursorEvent, TNelpaMessage, "M_intera") {}

TNelpaCursorEvent* TNelpaCursorEvent::CreateAll(int32_t number, TElement* sender,
                                                TElement* receiver, int32_t cursor) {
  auto* e = new TNelpaCursorEvent;
  addressMessage(e, number, sender, receiver);
  // TInterfaceTool::SetCursorIndex sends 0 here when its index falls outside the cursor list.
  e->FCursor = cursor;
  return e;
}

KUV_IMPLEMENT_CLASS(TNelpaExternalDeviceEvent, TNelpaMessage, "M_intera") {}

TNelpaExternalDeviceEvent* TNelpaExternalDeviceEvent::CreateAll(int32_t number, TElement* sender,
                                                                TElement* receiver, int32_t button,
                                                                double x, double y) {
  auto* e = new TNelpaExternalDeviceEvent;
  addressMessage(e, number, sender, receiver);
  e->FButton = button;
  // The point is stored as doubles with no conversion, so the caller must already have it in model
  // coordinates.
  e->FX = x;
  e->FY = y;
  return e;
}

} // namespace kuv
