// The polyline recording device.
#include "mapsheets/annotations/polyline_device.h"

#include "geometry/geometry_elements.h"
#include "geometry/rect_entity.h"
#include "model/class_registry.h"

namespace kuv {

// Turns pen moves into polylines that the Lines entity holds from their first vertex on. Because a
// line joins Lines before it is known to be drawable, MoveTo and Close both run FinishLine, which
// completes it or takes it out again; the caller must therefore end with Close, or the last line
// stays without its rectangle.
KUV_IMPLEMENT_CLASS(TPolyLine_Device, TDevice_Device, "d_PolyLineDevice") {
  using T = TPolyLine_Device;
  b.Object<TEntity, &T::GetLines, &T::SetLines>("Lines");
}

void TPolyLine_Device::SetLines(TEntity* value) { ExchangeFieldElement(FLines, value); }

void TPolyLine_Device::MoveTo(double X, double Y) {
  TEntity* lines = FLines.Get();
  if (!lines) return;
  FinishLine();
  auto* line = new TPolyLineElement;
  lines->AddElement(line);
  FActiveLine = line;
  line->AddXY(X, Y);
}

void TPolyLine_Device::LineTo(double X, double Y) {
  if (TPolyLineElement* line = FActiveLine.Get()) line->AddXY(X, Y);
}

void TPolyLine_Device::FinishLine() {
  TPolyLineElement* line = FActiveLine.Get();
  if (!line) return;
  // A line that passes stays active, so a LineTo after Close still extends it.
  if (line->GetCoordsCount() > 1) {
    line->RecalculateRect();
    line->CalculateLabelProps();
    return;
  }
  FActiveLine = nullptr;
  // Lines frees what it holds; a line no longer there is deleted directly.
  if (TEntity* lines = FLines.Get(); lines && lines->IndexOf(line) >= 0)
    lines->FreeElement(line);
  else
    delete line;
}

void TPolyLine_Device::Reset() { FActiveLine = nullptr; }

void TPolyLine_Device::Close() {
  TEntity* lines = FLines.Get();
  if (!lines) return;
  FinishLine();
  if (auto* rect = As<TRectEntity>(lines)) rect->Update();
}

void RegisterPolyLineDeviceClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TPolyLine_Device::StaticClass());
}

} // namespace kuv
