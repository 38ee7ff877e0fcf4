// The polyline divider: cuts a line feature of a layer in two at the interior vertex nearest to
// the mouse.
#pragma once

#include "editing/layer_line_editor.h"

#include <cstdint>

namespace kuv {

// Picks a line of the layer LevelName as the layer line editor does (its
// trees, tolerance and projects apply), lets the mouse choose the cut vertex
// and cuts there at the click. The picked line stays in its layer and tree
// while it is chosen; the part before the cut vertex becomes a new line,
// adopted with a copy of the feature by the layer and the tree through
// message 64; the picked line keeps the rest. The right button, or Esc,
// leaves it untouched.
class TPolyLineDivider : public TPolyLineEditorNoFrame {
  KUV_CLASS(TPolyLineDivider)
public:
  TPolyLineDivider();

  void On_tm_MouseDown(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseUp(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseMove(TNelpaMessage*& message, bool& handled) override;
  void On_Activate() override;
  void XORDraw() override;
  void StoreObject() override;

  int32_t GetActualPointIndex() const { return FActualPointIndex; }

protected:
  // Lets the held line go (it stays in its layer) and waits for the next pick.
  void dropLine();

  int32_t FActualPointIndex = 0;
  bool FIgnoreMouseMove = false;
};

void RegisterPolylineDividerClasses();

} // namespace kuv
