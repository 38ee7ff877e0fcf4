// Point symbols taken out of the DireD line features that carry one.
#pragma once

#include "model/technologies.h"

namespace kuv {

// For every DireD line feature of Input with a point symbol (Symbol above
// 0), a DireD point feature at the line's reference point (its label point):
// the symbol as Znacka, the line's colour, Group as the kind and the angle
// across the line. Output is a point collection, made as a child of the tool
// when none is set.
class TExtractSymbolsFromLines : public TTool {
  KUV_CLASS(TExtractSymbolsFromLines)
public:
  void DoIt() override;

  int32_t GetGroup() const { return FGroup; }
  void SetGroup(int32_t value) { FGroup = value; }

private:
  int32_t FGroup = 0;
};

void RegisterLineSymbolClasses();

} // namespace kuv
