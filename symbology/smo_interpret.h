// The renderer of the SMO map-sheet hierarchy: sheet lines in the colour of their series and
// sheet names at the scales where they are readable.
#pragma once

#include "drawing/interpret.h"

namespace kuv {

// Draws SMO sheets (TSMO_2 and descendants, reached by class name) that
// overlap the visible rectangle, and walks on into the sheets below them.
// The universal renderer does not descend into a sheet it drew.
class TSMO_Interpret : public TRectInterpret {
  KUV_CLASS(TSMO_Interpret)
public:
  bool IsItsClass(TElement* element) override;
  bool QProcessBefore(TElement* element) override;
  bool QGoInside(TElement* element) override;
  bool CanUniGoInside(TElement* element) override;
  void Process(TElement* element) override;
};

void RegisterSmoInterpretClasses();

} // namespace kuv
