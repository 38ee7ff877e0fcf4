// The renderer of error elements: the failing shape in a signal colour with vertex marks, the
// error position and the element's extent.
#pragma once

#include "drawing/interpret.h"

#include <cstdint>

namespace kuv {

// Draws TErrorGeometryElement on the device Reset gave it: the geometry in
// Color (grey when unset) with vertex squares, a red square at the error
// position and a red dotted frame round the extent. The marks are sized in
// device pixels (4 and 6) at every Reset, so they keep their size at any
// zoom. An element whose geometry is gone gets its frame only. Made by
// interpret scripts (by class name) and owned by its interpret layer.
class TErrorGeometryElementInterpret : public TRectInterpret {
  KUV_CLASS(TErrorGeometryElementInterpret)
public:
  bool QGoInside(TElement* element) override;
  bool QProcessBefore(TElement* element) override;
  void Process(TElement* element) override;
  bool IsItsClass(TElement* element) override;
  void Reset(TDevice* aDevice) override;
  bool CanUniGoInside(TElement* element) override;

  // A square of half side r round (x, y), model units; leaves the pen at (x, y).
  void DrawSquare(double x, double y, double r);

  int32_t GetColor() const { return FColor; }
  void SetColor(int32_t value) { FColor = value; }
  double GetSmallR() const { return FSmallR; }
  double GetBigR() const { return FBigR; }

private:
  int32_t FColor = 0;
  double FSmallR = 0;
  double FBigR = 0;
};

void RegisterErrorInterpretClasses();

} // namespace kuv
