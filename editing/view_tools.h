// The view tools of the map window: the standard viewer (band zoom, click to centre, F5 and F6)
// and the pan by dragging the picture.
#pragma once

#include "drawing/interactive_tool.h"
#include "drawing/interface_tool.h"

#include <cstdint>
#include <memory>

namespace kuv {

class TBitmap;

// Zooms to a rectangle dragged with the left button (a green XOR band while
// it is dragged), centres the view on a click, halves the scale with F5 and
// doubles it with F6. Flashed in over an editor, it hands control back after
// each single view change.
class TStandardViewer : public TInterfaceTool {
  KUV_CLASS(TStandardViewer)
public:
  void RegisterCursors() override;
  void On_tm_Keydown(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseDown(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseUp(TNelpaMessage*& message, bool& handled) override;
  void On_tm_StartDrag(TNelpaMessage*& message, bool& handled) override;
  void On_tm_DragOver(TNelpaMessage*& message, bool& handled) override;
  void On_tm_DragEnd(TNelpaMessage*& message, bool& handled) override;

  const TShiftRect& GetShiftRect() const { return ShiftRect; }

private:
  void drawBand();
  void setBandPen();
  void resetPen();
  // Messages 36 and 56 to the owners.
  void postViewChanged();
  // Message 4 with the flash partner, when the tool runs flashed in.
  void flashBack();

  TShiftRect ShiftRect;
};

// Pans the map by dragging its picture: a copy of the picture follows the
// mouse and the strips it uncovers take the page colour; the drop moves the
// view centre by the dragged length. Flashed in, it hands control back
// after each pan.
class TShiftImage : public TInterfaceTool {
  KUV_CLASS(TShiftImage)
public:
  TShiftImage();
  ~TShiftImage() override;

  void RegisterCursors() override;
  void On_tm_StartDrag(TNelpaMessage*& message, bool& handled) override;
  void On_tm_DragOver(TNelpaMessage*& message, bool& handled) override;
  void On_tm_DragDrop(TNelpaMessage*& message, bool& handled) override;
  void On_tm_DragEnd(TNelpaMessage*& message, bool& handled) override;

private:
  std::unique_ptr<TBitmap> FBitMap;
  int32_t FDX = 0;
  int32_t FDY = 0;
  int32_t FPrevX = 0;
  int32_t FPrevY = 0;
  bool FStartDrag = false;
  // The origin of the move was taken by a drag-over of this drag.
  bool FHasOrigin = false;
};

void RegisterViewToolClasses();

} // namespace kuv
