// Two small map tools that report what the user does instead of editing features: the simple
// graphic editor (clicks as model points to scripts and callbacks) and the rectangle editor (a
// dragged rubber band as a model rectangle).
#pragma once

#include "drawing/interface_tool.h"
#include "model/stored_scripts.h"
#include "platform/pixel_types.h"

#include <cstdint>
#include <string>

namespace kuv {

struct TDoubleRect;

// The handler of a reported mouse event: the data object of the method,
// the model point, the event's pixel and the button (0 left, 1 right, 2 middle).
using TOn_CoordsClick = void (*)(TObject* data, double X, double Y, TPoint aMouse, int32_t aButton);
// The handler of a dragged rectangle: the data object, the model rectangle
// (put in order) and the pixel rectangle as it was dragged.
using TOn_RectChange = void (*)(TObject* data, const TDoubleRect& aRealRect, const TRect& aRect);

// Reports presses and releases to the scripts it names (message 113, run by
// the main tool after the handler; they read X, Y and MB) and, with moves,
// to its callbacks. It edits nothing. Made by name from tool models.
class TSimpleGraphicEditor : public TInterfaceTool {
  KUV_CLASS(TSimpleGraphicEditor)
public:
  void On_tm_MouseDown(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseUp(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseMove(TNelpaMessage*& message, bool& handled) override;

  // X, Y := the model point of the event's pixel, MB := its button.
  void ProcessMouseEvent(TNelpaMessage* message);

  double GetX() const { return FX; }
  void SetX(double value) { FX = value; }
  double GetY() const { return FY; }
  void SetY(double value) { FY = value; }
  int32_t GetMB() const { return FMB; }
  void SetMB(int32_t value) { FMB = value; }
  const std::string& GetOnMouseDownScript() const { return FOnMouseDownScript.Get(); }
  void SetOnMouseDownScript(const std::string& value) { FOnMouseDownScript.Set(value); }
  const std::string& GetOnMouseUpScript() const { return FOnMouseUpScript.Get(); }
  void SetOnMouseUpScript(const std::string& value) { FOnMouseUpScript.Set(value); }
  TMethod GetOn_MouseDown() const { return FOn_MouseDown; }
  void SetOn_MouseDown(const TMethod& value) { FOn_MouseDown = value; }
  TMethod GetOn_MouseUp() const { return FOn_MouseUp; }
  void SetOn_MouseUp(const TMethod& value) { FOn_MouseUp = value; }
  TMethod GetOn_MouseMove() const { return FOn_MouseMove; }
  void SetOn_MouseMove(const TMethod& value) { FOn_MouseMove = value; }

private:
  void report(TNelpaMessage* message, TStoredScript& script, const TMethod& callback);
  void call(const TMethod& callback, TNelpaMessage* message);

  double FY = 0, FX = 0;
  TStoredScript FOnMouseUpScript;
  TStoredScript FOnMouseDownScript;
  int32_t FMB = 0;
  TMethod FOn_MouseUp, FOn_MouseDown, FOn_MouseMove;
};

// Lets the user drag a lime rubber band (XOR, so drawing it twice erases
// it) and reports it at the drag's end; as a flash tool it then hands the
// input back to the tool it was flashed in over.
class TSimpleRectEditor : public TInterfaceTool {
  KUV_CLASS(TSimpleRectEditor)
public:
  void RegisterCursors() override;
  void On_tm_MouseDown(TNelpaMessage*& message, bool& handled) override;
  void On_tm_StartDrag(TNelpaMessage*& message, bool& handled) override;
  void On_tm_DragOver(TNelpaMessage*& message, bool& handled) override;
  void On_tm_DragEnd(TNelpaMessage*& message, bool& handled) override;

  TMethod GetOn_RectChange() const { return FOn_RectChange; }
  void SetOn_RectChange(const TMethod& value) { FOn_RectChange = value; }

  // The rubber band as dragged, in page pixels.
  TRect ShiftRect{};

private:
  void drawBand();

  TMethod FOn_RectChange;
};

void RegisterSimpleEditorClasses();

} // namespace kuv
