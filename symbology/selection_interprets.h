// Renderers that mark selected things: an inverting highlight of a geometry or feature, and
// the eight grab handles round an element selected on a page layout.
#pragma once

#include "drawing/interpret.h"
#include "platform/graphic_objects.h"

namespace kuv {

class TPolyElement;

// Highlights polylines, areas, points and texts (a feature by its geometry)
// with an inverting pen, so that drawing the same highlight again on the
// unchanged picture removes it. A window creates one for each highlight,
// sets the element as Input, resets it on its device, runs it and frees it.
// Layers and lists are walked into, geometries are not. Color 0 stands for
// "not set": it becomes silver at the first drawing, so a black highlight
// cannot be asked for.
class TSelectedGeometryInterpret : public TRectInterpret {
  KUV_CLASS(TSelectedGeometryInterpret)
public:
  bool IsItsClass(TElement* element) override;
  bool QProcessBefore(TElement* element) override;
  bool QGoInside(TElement* element) override;
  bool CanUniGoInside(TElement* element) override;
  // The base reset; then the model lengths of 4 and 6 pixels.
  void Reset(TDevice* aDevice) override;
  void Process(TElement* element) override;

  TColor GetColor() const { return FColor; }
  void SetColor(TColor value) { FColor = value; }
  double GetBigR() const { return FBigR; }
  double GetSmallR() const { return FSmallR; }

private:
  // A square of half-side r round (x, y) with a solid pen one pixel wide,
  // ending with a move to (x, y).
  void markerSquare(double x, double y, double r);
  void setPen(TPenStyle style, int32_t width);
  void setBrush(TColor color, TBrushStyle style);
  void drawPolyline(TPolyElement* line);

  TColor FColor = 0;
  double FBigR = 0;
  double FSmallR = 0;
};

// Draws the eight grab handles of a page-layout selection marker
// (TSelectedElement): black squares of 11 pixels with a grey edge at the
// corners and the middles of the sides of its rectangle. A marker of zero
// size gets all eight on one point.
class TSelectedElementInterpret : public TRectInterpret {
  KUV_CLASS(TSelectedElementInterpret)
public:
  bool IsItsClass(TElement* element) override;
  bool QProcessBefore(TElement* element) override;
  bool QGoInside(TElement* element) override;
  void Process(TElement* element) override;
};

void RegisterSelectionInterpretClasses();

} // namespace kuv
