// The simple graphic editor and the rectangle editor.
#include "editing/simple_editors.h"

#include "drawing/input_events.h"
#include "drawing/page.h"
#include "geometry/geometry_types.h"
#include "model/class_registry.h"
#include "model/host_events.h"
#include "platform/application.h"
#include "platform/graphic_objects.h"
#include "platform/graphics/canvas.h"

#include <algorithm>

namespace kuv {

// --- TSimpleGraphicEditor -------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TSimpleGraphicEditor, TInterfaceTool, "GraphicEditors") {
  using T = TSimpleGraphicEditor;
  // X, Y and MB are published because the posted scripts read the event through them.
  b.Float<&T::GetX, &T::SetX>("X");
  b.Float<&T::GetY, &T::SetY>("Y");
  b.Integer<&T::GetMB, &T::SetMB>("MB");
  b.String<&T::GetOnMouseDownScript, &T::SetOnMouseDownScript>("OnMouseDownScript");
  b.String<&T::GetOnMouseUpScript, &T::SetOnMouseUpScript>("OnMouseUpScript");
  b.Method<TOn_CoordsClick, &T::GetOn_MouseDown, &T::SetOn_MouseDown>("On_MouseDown");
  b.Method<TOn_CoordsClick, &T::GetOn_MouseUp, &T::SetOn_MouseUp>("On_MouseUp");
  b.Method<TOn_CoordsClick, &T::GetOn_MouseMove, &T::SetOn_MouseMove>("On_MouseMove");
}

void TSimpleGraphicEditor::ProcessMouseEvent(TNelpaMessage* message) {
  auto* mouse = As<TNelpaMouseEvent>(message);
  if (!mouse) return;
  // Without a projection X and Y keep their previous values, while MB is still updated below.
  if (TPageProjection* projection = GetDevice() ? GetDevice()->GetProjection() : nullptr) {
    const TDoubleCoord p = projection->GetModelPoint(mouse->GetX(), mouse->GetY());
    FX = p.X;
    FY = p.Y;
  }
  FMB = static_cast<int32_t>(mouse->GetButton());
}

void TSimpleGraphicEditor::call(const TMethod& callback, TNelpaMessage* message) {
  auto* mouse = As<TNelpaMouseEvent>(message);
  TOn_CoordsClick function = MethodFunction<TOn_CoordsClick>(callback);
  // This test comes before the event is processed, so a move without a callback leaves X, Y and MB
  // at their former values.
  if (!mouse || !function) return;
  // Converted again even after report() did so, because its ProcessMessages() may have let other
  // code change X, Y and MB.
  ProcessMouseEvent(message);
  function(callback.Data, FX, FY, TPoint{mouse->GetX(), mouse->GetY()}, FMB);
}

// The script runs later, when the main tool takes message 113; it reads
// the position and button that the event left in X, Y and MB.
void TSimpleGraphicEditor::report(TNelpaMessage* message, TStoredScript& script,
                                  const TMethod& callback) {
  if (!script.Get().empty()) {
    ProcessMouseEvent(message);
    // Messages are pumped just when a script was really posted; the callback below runs in either
    // case.
    if (PostStoredScript(this, script)) ProcessMessages();
  }
  call(callback, message);
}

void TSimpleGraphicEditor::On_tm_MouseDown(TNelpaMessage*& message, bool&) {
  report(message, FOnMouseDownScript, FOn_MouseDown);
}

void TSimpleGraphicEditor::On_tm_MouseUp(TNelpaMessage*& message, bool&) {
  report(message, FOnMouseUpScript, FOn_MouseUp);
}

void TSimpleGraphicEditor::On_tm_MouseMove(TNelpaMessage*& message, bool&) {
  call(FOn_MouseMove, message);
}

// --- TSimpleRectEditor ------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TSimpleRectEditor, TInterfaceTool, "GraphicEditors") {
  using T = TSimpleRectEditor;
  b.Method<TOn_RectChange, &T::GetOn_RectChange, &T::SetOn_RectChange>("On_RectChange");
}

void TSimpleRectEditor::RegisterCursors() { NewCursorname("SELECTPOINT"); }

// Toggles the band: a call with an unchanged ShiftRect erases what the previous one drew. The
// clear brush leaves the inside of the rectangle unpainted.
void TSimpleRectEditor::drawBand() {
  TCanvas* canvas = GetDevice() ? GetDevice()->GetHandle() : nullptr;
  if (!canvas) return;
  canvas->SetPen(TPen{clLime, psSolid, 3, pmXor});
  canvas->SetBrushStyle(bsClear);
  canvas->Rectangle(ShiftRect);
}

void TSimpleRectEditor::On_tm_MouseDown(TNelpaMessage*& message, bool& handled) {
  auto* mouse = As<TNelpaMouseEvent>(message);
  if (!mouse || mouse->GetButton() != mbLeft) return;
  ProcessMessages();
  // Both corners start at the pressed pixel: a press at 40, 30 gives 40, 30, 40, 30. Dragging then
  // moves just Right and Bottom.
  ShiftRect = TRect{mouse->GetX(), mouse->GetY(), mouse->GetX(), mouse->GetY()};
  handled = true;
}

void TSimpleRectEditor::On_tm_StartDrag(TNelpaMessage*&, bool& handled) {
  ProcessMessages();
  handled = true;
}

void TSimpleRectEditor::On_tm_DragOver(TNelpaMessage*& message, bool& handled) {
  auto* mouse = As<TNelpaMouseEvent>(message);
  if (!mouse) return;
  // This call must come before the corner changes, since it needs the old rectangle to erase the
  // old band.
  drawBand();
  ShiftRect.Right = mouse->GetX();
  ShiftRect.Bottom = mouse->GetY();
  drawBand();
  PostMsgToOwners(tm_RePaint, nullptr, false);
  handled = true;
}

void TSimpleRectEditor::On_tm_DragEnd(TNelpaMessage*&, bool& handled) {
  handled = true;
  // Takes the last band off the page before the result is reported.
  drawBand();
  PostMsgToOwners(tm_RePaint, nullptr, false);
  ProcessMessages();
  if (TCanvas* canvas = GetDevice() ? GetDevice()->GetHandle() : nullptr)
    canvas->SetPen(TPen{clBlack, psSolid, 1, pmCopy});
  // Puts the corners in order for the model conversion. A drag from 200, 150 to 50, 80 gives the
  // band 50, 80, 200, 150, while the callback also gets the unsorted ShiftRect and can tell the
  // direction from it.
  const TRect band{
      std::min(ShiftRect.Left, ShiftRect.Right), std::min(ShiftRect.Top, ShiftRect.Bottom),
      std::max(ShiftRect.Left, ShiftRect.Right), std::max(ShiftRect.Top, ShiftRect.Bottom)};
  TPageProjection* projection = GetDevice() ? GetDevice()->GetProjection() : nullptr;
  // The callback is skipped when there is no projection, as no model rectangle could be computed.
  if (TOn_RectChange function = MethodFunction<TOn_RectChange>(FOn_RectChange);
      function && projection)
    function(FOn_RectChange.Data,
             projection->GetModelRect(band.Left, band.Top, band.Right, band.Bottom), ShiftRect);
  // Done after the callback, so the result is delivered before another tool is selected.
  if (GetCanBeFlash() && GetFlashTool()) {
    ProcessMessages();
    PostMsgToOwners(tm_ToolSelected, GetFlashTool(), false);
  }
}

// The static flag makes repeated calls harmless.
void RegisterSimpleEditorClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TSimpleGraphicEditor::StaticClass());
  RegisterElementClass(&TSimpleRectEditor::StaticClass());
}

} // namespace kuv
