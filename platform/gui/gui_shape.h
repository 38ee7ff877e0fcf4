// A filled shape over a panel: a rectangle painted with a brush colour and hatch pattern.
#pragma once

#include "platform/gui/gui_controls.h"

#include <cstdint>

namespace kuv {

// The hatch patterns of a brush, under their VCL names.
enum class TGuiBrushStyle : uint8_t {
  bsSolid,
  bsClear,
  bsHorizontal,
  bsVertical,
  bsFDiagonal,
  bsBDiagonal,
  bsCross,
  bsDiagCross
};

// A rectangle filling its bounds with the brush: the pattern's lines in
// the brush colour over what lies beneath (bsClear paints nothing).
class TGuiShape : public TGuiControl {
public:
  TGuiShape();
  TGuiBrushStyle GetBrushStyle() const { return FStyle; }
  void SetBrushStyle(TGuiBrushStyle value);
  // Red in the low byte.
  int32_t GetBrushColor() const { return FBrushColor; }
  void SetBrushColor(int32_t value);

private:
  void apply();
  TGuiBrushStyle FStyle = TGuiBrushStyle::bsSolid;
  int32_t FBrushColor = 0xFFFFFF;
};

} // namespace kuv
