// Temporary texts: the lettering of a foreign drawing kept as it looked there, and their renderer.
#pragma once

#include "drawing/interpret.h"
#include "geometry/rect_entity.h"

#include <cstdint>
#include <string>

namespace kuv {

// A text of an imported drawing. Created by an importer (the DGN import, the
// cadastral-map builders) and owned by the layer it is added to; it holds no
// children. The rectangle is the extent read from the source and the
// reference point the anchor. TextSize stays 0 until the text is first drawn,
// when the renderer derives it from TextHeight and stores it here.
class TtmpText : public TRectEntity {
  KUV_CLASS(TtmpText)
public:
  std::string FText; // lines separated by "\r\n"
  int32_t FFontCode = 0;
  std::string FFontName;
  uint8_t FFontStyle = 0; // 1 bold, 2 italic, 4 underline, 8 strike-out
  int32_t FTextColor = 0;
  double FTextHeight = 0; // model units
  double FTextSize = 0;   // font size at 1:10000
  double FTextAngle = 0;  // radians, counter-clockwise
};

// Draws temporary texts (exactly that class, not its descendants): a red
// cross at the anchor, the stored extent in green, and the text in its
// font, rotated and broken into its lines so that the last line's base line
// passes through the anchor.
class TTMPTextInterpret : public TInterpret {
  KUV_CLASS(TTMPTextInterpret)
public:
  bool IsItsClass(TElement* element) override;
  bool QProcessBefore(TElement* element) override;
  void Process(TElement* element) override;
};

// The screen's resolution that the font size of a temporary text is derived with.
constexpr double kTmpTextScreenPixelsPerInch = 96;

void RegisterTmpTextClasses();

} // namespace kuv
