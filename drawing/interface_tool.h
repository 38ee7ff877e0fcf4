// The interface tool: the base of every tool that drives a window or works inside one. It owns a
// renderer, answers the input events, keeps the tool's screen cursors and takes part in
// activation and in flashing one tool over another.
#pragma once

#include "drawing/device.h"
#include "model/messages.h"

#include <cstdint>
#include <string>

namespace kuv {

class TInterpret;
class TIntegerListElement;

// Reacts to the input events that its window posts to it; descendants
// override the handlers. The renderer is a child held in a field and is
// replaced only through SetInterpret, which hands the device and input over.
// The cursors a descendant registers are in the list from its first use.
class TInterfaceTool : public TDeviceTool {
  KUV_CLASS(TInterfaceTool)
public:
  TInterfaceTool();
  ~TInterfaceTool() override;

  // The child integer list "CURSORS" of screen cursor numbers; found or
  // created on first read.
  TIntegerListElement* GetCurs();
  TInterpret* GetInterpret() const { return FInterpret.Get(); }
  virtual void SetInterpret(TInterpret* value);
  virtual void RegisterCursors();
  // 0 (the platform's default) or n >= 1, the n-th cursor of the system register.
  virtual int32_t GetCursor();
  virtual void SetCursor(int32_t value);
  virtual void PostExternalDeviceEvent(int32_t Msg, TElement* Receiver, int32_t Button, double X,
                                       double Y);
  virtual void On_tm_Cursor(TNelpaMessage*& message, bool& handled);
  virtual void On_tm_Keydown(TNelpaMessage*& message, bool& handled);
  virtual void On_tm_MouseDown(TNelpaMessage*& message, bool& handled);
  virtual void On_tm_MouseUp(TNelpaMessage*& message, bool& handled);
  virtual void On_tm_MouseWheelDown(TNelpaMessage*& message, bool& handled);
  virtual void On_tm_MouseWheelUp(TNelpaMessage*& message, bool& handled);
  virtual void On_tm_MouseMove(TNelpaMessage*& message, bool& handled);
  virtual void On_tm_StartDrag(TNelpaMessage*& message, bool& handled);
  virtual void On_tm_DragOver(TNelpaMessage*& message, bool& handled);
  virtual void On_tm_DragDrop(TNelpaMessage*& message, bool& handled);
  virtual void On_tm_DragEnd(TNelpaMessage*& message, bool& handled);
  virtual void On_tm_ExternalDeviceMove(TNelpaMessage*& message, bool& handled);
  virtual void On_tm_ExternalDeviceDown(TNelpaMessage*& message, bool& handled);
  virtual void On_tm_Review(TNelpaMessage*& message, bool& handled);
  virtual void On_tm_ReviewByElement(TNelpaMessage*& message, bool& handled);
  virtual void On_tm_Resize(TNelpaMessage*& message, bool& handled);
  virtual void On_tm_BreakInterpret(TNelpaMessage*& message, bool& handled);
  virtual void On_tm_BreakAndReview(TNelpaMessage*& message, bool& handled);
  virtual void On_Activate();
  virtual void On_DeActivate();
  virtual bool IsPossibleToDeactivate();
  virtual void StartFlashTool();
  virtual void EndFlashTool();
  virtual void BeforeFlashReview();

  void HandleMessage(TNelpaMessage*& message, bool& handled) override;
  void SetInput(TElement* element) override;
  bool IsPossibleToQuit() override;
  void PostMouseEvent(int32_t Msg, TElement* Receiver, int32_t Button, uint32_t Shift, int32_t X,
                      int32_t Y, bool Active) override;
  void PostKeyEvent(int32_t Msg, TElement* Receiver, uint16_t Key, uint32_t Shift) override;

  // Posts message 4 (tool selected) to every owner with the tool as data.
  void Select();
  // The cursor number at that position of the list.
  int32_t GetCursors(int Index);
  // Appends a cursor by its name in the system register's cursor list.
  void NewCursorname(const std::string& name);
  void SetReRegisterCursors(bool value);
  // True when the list does not exist or is empty; true empties it.
  bool GetNoCursors() const;
  void SetNoCursors(bool value);

  int32_t GetCursorIndex() const { return FCursorIndex; }
  void SetCursorIndex(int32_t value);
  bool GetCanBeFlash() const { return FCanBeFlash; }
  void SetCanBeFlash(bool value) { FCanBeFlash = value; }
  bool GetAllowFlash() const { return FAllowFlash; }
  void SetAllowFlash(bool value) { FAllowFlash = value; }
  TInterfaceTool* GetFlashTool() const { return FFlashTool.Get(); }
  void SetFlashTool(TInterfaceTool* value) { FFlashTool = value; }
  bool GetShareInput() const { return FShareInput; }
  void SetShareInput(bool value) { FShareInput = value; }
  // The st_BUSY flag of the status: Active and Busy are one flag.
  bool GetActive() const { return GetBusy(); }
  void SetActive(bool value) { SetBusy(value); }

protected:
  void ForgetChild(TElement* child) override;
  // Runs RegisterCursors once, on the first use of the cursor list.
  void ensureCursorsRegistered();

  TElementRef<TInterpret> FInterpret;
  TElementRef<TIntegerListElement> FCurs;
  TElementRef<TInterfaceTool> FFlashTool;
  int32_t FCursorIndex = -1;
  bool FCanBeFlash = false;
  bool FAllowFlash = false;
  bool FShareInput = false;
  bool FCursorsRegistered = false;
};

// Shared by the tools that hold a renderer. The new renderer takes over the
// old one's device and input (without an old one, the given ones, failures
// ignored); the old one is freed; the new one is kept in the field and
// added as a child.
void HandOverInterpret(TTechnology* tool, TElementRef<TInterpret>& field, TInterpret* value,
                       TDevice* device, TElement* input);
// Message 9: a busy renderer gets BreakWork; handled unless there is no renderer.
void BreakRenderer(TInterpret* renderer, bool& handled);
// Message 36: a busy renderer gets st_BREAK_AND_DOIT; an idle one makes the
// tool post message 34 with the receiver, data and KillData flag of the
// message; handled unless there is no renderer.
void BreakAndReviewRenderer(TElement* tool, TInterpret* renderer, TNelpaMessage* message,
                            bool& handled);

// Hands the input and redraw messages (9, 34, 36, 50, 66 to 75) to the
// tool's handlers of those names; other numbers stay unhandled.
template <class T> void DispatchToolInput(T& tool, TNelpaMessage*& message, bool& handled) {
  switch (message->GetMessage()) {
  case tm_BreakInterpret:
    return tool.On_tm_BreakInterpret(message, handled);
  case tm_Review:
    return tool.On_tm_Review(message, handled);
  case tm_BreakAndReview:
    return tool.On_tm_BreakAndReview(message, handled);
  case tm_Resize:
    return tool.On_tm_Resize(message, handled);
  case tm_Keydown:
    return tool.On_tm_Keydown(message, handled);
  case tm_MouseDown:
    return tool.On_tm_MouseDown(message, handled);
  case tm_MouseUp:
    return tool.On_tm_MouseUp(message, handled);
  case tm_MouseMove:
    return tool.On_tm_MouseMove(message, handled);
  case tm_MouseWheelUp:
    return tool.On_tm_MouseWheelUp(message, handled);
  case tm_MouseWheelDown:
    return tool.On_tm_MouseWheelDown(message, handled);
  case tm_StartDrag:
    return tool.On_tm_StartDrag(message, handled);
  case tm_DragOver:
    return tool.On_tm_DragOver(message, handled);
  case tm_DragDrop:
    return tool.On_tm_DragDrop(message, handled);
  case tm_DragEnd:
    return tool.On_tm_DragEnd(message, handled);
  default:
    return;
  }
}

void RegisterInterfaceToolClasses();

} // namespace kuv
