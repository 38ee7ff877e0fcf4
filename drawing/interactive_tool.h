// The light interaction base of the view-window tools, and the viewer: zoom to a dragged
// rectangle, centre on a click, F5 and F6.
#pragma once

#include "drawing/device.h"

#include <cstdint>

namespace kuv {

class TInterpret;

// Receives the input messages of its window and passes redraw and break
// requests to its renderer. Unlike the interface tool it keeps no cursor
// list. The renderer is a child held in a field and replaced only through
// SetInterpret, which hands the device and input over. The hosting window
// tool (Manager) sets Device, Manager and Input and calls On_Activate and
// On_DeActivate.
class TInteractiveTool : public TDeviceTool {
  KUV_CLASS(TInteractiveTool)
public:
  // No icon of its own: reads nothing, writing does nothing.
  void* GetIcon() const { return nullptr; }
  void SetIcon(void*) {}
  TDeviceTool* GetManager() const { return FManager.Get(); }
  void SetManager(TDeviceTool* value) { FManager = value; }
  TInterpret* GetInterpret() const { return FInterpret.Get(); }
  virtual void SetInterpret(TInterpret* value);
  // 0 (the default cursor) or n >= 1, the n-th cursor of the system register.
  virtual int32_t GetCursor() const { return 0; }
  virtual void On_tm_Keydown(TNelpaMessage*& message, bool& handled);
  virtual void On_tm_MouseDown(TNelpaMessage*& message, bool& handled);
  virtual void On_tm_MouseUp(TNelpaMessage*& message, bool& handled);
  virtual void On_tm_MouseMove(TNelpaMessage*& message, bool& handled);
  virtual void On_tm_MouseWheelUp(TNelpaMessage*& message, bool& handled);
  virtual void On_tm_MouseWheelDown(TNelpaMessage*& message, bool& handled);
  virtual void On_tm_StartDrag(TNelpaMessage*& message, bool& handled);
  virtual void On_tm_DragOver(TNelpaMessage*& message, bool& handled);
  virtual void On_tm_DragDrop(TNelpaMessage*& message, bool& handled);
  virtual void On_tm_DragEnd(TNelpaMessage*& message, bool& handled);
  // Passes the message to the renderer when there are an input and a renderer.
  virtual void On_tm_Review(TNelpaMessage*& message, bool& handled);
  // Leaves the message unhandled.
  virtual void On_tm_Resize(TNelpaMessage*& message, bool& handled);
  virtual void On_tm_BreakInterpret(TNelpaMessage*& message, bool& handled);
  virtual void On_tm_BreakAndReview(TNelpaMessage*& message, bool& handled);
  virtual void On_Activate();
  virtual void On_DeActivate();

  void HandleMessage(TNelpaMessage*& message, bool& handled) override;
  void SetInput(TElement* element) override;
  void PostMouseEvent(int32_t Msg, TElement* Receiver, int32_t Button, uint32_t Shift, int32_t X,
                      int32_t Y, bool Active) override;
  void PostKeyEvent(int32_t Msg, TElement* Receiver, uint16_t Key, uint32_t Shift) override;
  // Posts message 4 (tool selected) to every owner with the tool as data.
  void Select();

protected:
  void ForgetChild(TElement* child) override;

  TElementRef<TDeviceTool> FManager;
  TElementRef<TInterpret> FInterpret;
};

// A pixel rectangle of the rubber band.
struct TShiftRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// The standard view window's first tool, shown as "Prohlížeč": a drag of
// the left button zooms to the dragged rectangle (drawn as a green XOR band
// while it is dragged), a click centres the view, F5 halves and F6 doubles
// the scale number.
class TViewer : public TInteractiveTool {
  KUV_CLASS(TViewer)
public:
  std::string GetName() const override { return "Prohlížeč"; }
  int32_t GetCursor() const override { return 1; }
  void On_tm_Keydown(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseDown(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseUp(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseMove(TNelpaMessage*& message, bool& handled) override;

  const TShiftRect& GetShiftRect() const { return ShiftRect; }

protected:
  // Draws ShiftRect on the device's canvas with the band's pen (XOR, green,
  // solid, 3 pixels); drawn twice, it is gone.
  void drawBand();

  TShiftRect ShiftRect;
};

} // namespace kuv
