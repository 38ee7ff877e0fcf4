// Coordinate grids that a model or a script puts into a drawing (crosses or lines at a fixed
// spacing) and their renderers.
#pragma once

#include "drawing/interpret.h"
#include "platform/graphic_objects.h"

#include <cstdint>

namespace kuv {

// A grid of crosses: spacing Width along X and Height along Y (model
// units), arm pairs Size long, drawn in Color with a pen PenWidth model
// units wide. Step sets both spacings.
class TCross : public TElement {
  KUV_CLASS(TCross)
public:
  void SetStep(double value) { FWidth = FHeight = value; }

  double FWidth = 0;
  double FHeight = 0;
  TColor FBarva = clBlack;
  double FSirkaKrizku = 0;
  double FPenWidth = 0;
};

// A grid of lines: spacing Width along X and Height along Y (model units),
// in Color with a pen PenWidth pixels wide.
class TLines : public TElement {
  KUV_CLASS(TLines)
public:
  double FWidth = 0;
  double FHeight = 0;
  TColor FColor = clBlack;
  int32_t FPenWidth = 0;
};

// The grid renderers take the visible model rectangle afresh at every pass.
// A grid whose spacing is not positive, or finer than a thousandth of the
// visible extent, is not drawn: a message box says so at every pass.
class TInterpretKrizku : public TInterpret {
  KUV_CLASS(TInterpretKrizku)
public:
  // Rect := the projection's model view; then the base pass.
  void DoIt() override;
  bool IsItsClass(TElement* element) override;
  bool QProcessBefore(TElement* element) override;
  void Process(TElement* element) override;

  TDoubleRect Rect;
  double PolomerKrizku = 0;
};

class TLinesInterpret : public TInterpret {
  KUV_CLASS(TLinesInterpret)
public:
  void DoIt() override;
  bool IsItsClass(TElement* element) override;
  bool QProcessBefore(TElement* element) override;
  void Process(TElement* element) override;

  TDoubleRect Rect;
};

void RegisterGridInterpretClasses();

} // namespace kuv
