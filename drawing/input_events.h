// Input events: the mouse, keyboard, cursor and external-device messages that windows post to
// tools.
#pragma once

#include "model/messages.h"

#include <cstdint>

namespace kuv {

// The modifier keys and mouse buttons held during an input event, by bit.
enum TShiftStateBit : uint8_t {
  ssShift = 0,
  ssAlt = 1,
  ssCtrl = 2,
  ssLeft = 3,
  ssRight = 4,
  ssMiddle = 5,
  ssDouble = 6,
};

// A set of TShiftStateBit members: one bit per member.
using TShiftState = uint8_t;

// The mouse button of a mouse event.
enum TMouseButton : uint8_t { mbLeft = 0, mbRight = 1, mbMiddle = 2 };

// An input message that carries the modifiers held. Like every element
// message it is made by its sender, posted, and freed by the dispatcher
// after delivery; the events carry no data element.
class TNelpaShiftEvent : public TNelpaMessage {
  KUV_CLASS(TNelpaShiftEvent)
public:
  static TNelpaShiftEvent* CreateAll(int32_t number, TElement* sender, TElement* receiver,
                                     TShiftState shift);

  TShiftState GetShift() const { return FShift; }
  void SetShift(TShiftState value) { FShift = value; }

protected:
  TShiftState FShift = 0;
};

// A mouse, wheel or drag event (messages 67 to 75) at a pixel of the
// window's image.
class TNelpaMouseEvent : public TNelpaShiftEvent {
  KUV_CLASS(TNelpaMouseEvent)
public:
  static TNelpaMouseEvent* CreateAll(int32_t number, TElement* sender, TElement* receiver,
                                     TShiftState shift, TMouseButton button, int32_t x, int32_t y,
                                     bool activeDevice);

  TMouseButton GetButton() const { return FButton; }
  void SetButton(TMouseButton value) { FButton = value; }
  int32_t GetX() const { return FX; }
  void SetX(int32_t value) { FX = value; }
  int32_t GetY() const { return FY; }
  void SetY(int32_t value) { FY = value; }
  // False for input that reached the window before it became active.
  bool GetActiveDevice() const { return FActiveDevice; }
  void SetActiveDevice(bool value) { FActiveDevice = value; }

private:
  TMouseButton FButton = mbLeft;
  bool FActiveDevice = false;
  int32_t FX = 0;
  int32_t FY = 0;
};

// A key event (message 66) with the key's 16-bit virtual key code.
class TNelpaKeyEvent : public TNelpaShiftEvent {
  KUV_CLASS(TNelpaKeyEvent)
public:
  static TNelpaKeyEvent* CreateAll(int32_t number, TElement* sender, TElement* receiver,
                                   TShiftState shift, uint16_t key);

  uint16_t GetKey() const { return FKey; }
  void SetKey(uint16_t value) { FKey = value; }

private:
  uint16_t FKey = 0;
};

// Asks the window to show a screen cursor (message 78): 0 is the platform's
// default cursor, n >= 1 the n-th cursor of the system register.
class TNelpaCursorEvent : public TNelpaMessage {
  KUV_CLASS(TNelpaCursorEvent)
public:
  static TNelpaCursorEvent* CreateAll(int32_t number, TElement* sender, TElement* receiver,
                                      int32_t cursor);

  int32_t GetCursor() const { return FCursor; }
  void SetCursor(int32_t value) { FCursor = value; }

private:
  int32_t FCursor = 0;
};

// A button pressed or a move on an outside pointing device (messages 80 and
// 82), at a point in model coordinates.
class TNelpaExternalDeviceEvent : public TNelpaMessage {
  KUV_CLASS(TNelpaExternalDeviceEvent)
public:
  static TNelpaExternalDeviceEvent* CreateAll(int32_t number, TElement* sender, TElement* receiver,
                                              int32_t button, double x, double y);

  int32_t GetButton() const { return FButton; }
  void SetButton(int32_t value) { FButton = value; }
  double GetX() const { return FX; }
  void SetX(double value) { FX = value; }
  double GetY() const { return FY; }
  void SetY(double value) { FY = value; }

private:
  int32_t FButton = 0;
  double FX = 0;
  double FY = 0;
};

} // namespace kuv
