// A forwarding device that records the pen strokes drawn on it as polylines.
#pragma once

#include "drawing/device.h"
#include "model/element_ref.h"

namespace kuv {

class TPolyLineElement;

// Anything that draws itself with pen strokes (stroke-font texts, point
// symbols, whole layers through their renderers) drawn onto this device
// comes out as TPolyLineElement lines, in model coordinates, added to Lines.
// Moves and lines are recorded, not passed on; every other operation
// (pens, brushes, measuring, polygons, bitmaps, the page and projection)
// goes to the inner device, whose page and projection convert the sizes.
class TPolyLine_Device : public TDevice_Device {
  KUV_CLASS(TPolyLine_Device)
public:
  // The entity receiving the lines, a child of the device; the one held
  // before is let go. Nil records nothing.
  TEntity* GetLines() const { return FLines.Get(); }
  void SetLines(TEntity* value);
  TPolyLineElement* GetActiveLine() const { return FActiveLine.Get(); }

  // Finishes the line being recorded and starts a new one at (X, Y).
  void MoveTo(double X, double Y) override;
  // The next vertex of the line being recorded.
  void LineTo(double X, double Y) override;
  // Forgets the line being recorded (it stays as it is in Lines).
  void Reset() override;
  // Finishes the line being recorded; a rectangle entity receiving the
  // lines grows to hold them.
  void Close() override;
  // A line of two vertices or more gets its rectangle and label point; a
  // shorter one is freed.
  void FinishLine();

private:
  TElementRef<TEntity> FLines;
  TElementRef<TPolyLineElement> FActiveLine;
};

void RegisterPolyLineDeviceClasses();

} // namespace kuv
