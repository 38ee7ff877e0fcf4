// The polyline divider: cuts a line feature of a layer in two at the interior vertex nearest to
// the mouse.
#pragma once

#include "editing/polyline_editor.h"

#include <cstdint>
#include <string>

namespace kuv {

class TRectEntityQTree;

// Picks a line of the layer LevelName through a quad tree of the layer
// (LEVEL QT, a child of the divider, built at the first activation and
// following the lines the cuts add), lets the mouse choose the cut vertex and
// cuts there at the click. The picked line stays in its layer and tree while
// it is chosen; the part before the cut vertex becomes a new line, adopted
// with a copy of the feature by the layer and the tree through message 64;
// the picked line keeps the rest. The right button, or Esc, leaves it
// untouched.
class TPolyLineDivider : public TPolyLineEditor {
  KUV_CLASS(TPolyLineDivider)
public:
  TPolyLineDivider();

  void RegisterCursors() override;
  void On_tm_MouseDown(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseUp(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseMove(TNelpaMessage*& message, bool& handled) override;
  void On_Activate() override;
  void XORDraw() override;
  void StoreObject() override;
  // Builds LEVEL QT from the layer.
  virtual void PrepareQTree();

  const std::string& GetLevelName() const { return FLevelName; }
  // Also resolves Level at once.
  void SetLevelName(const std::string& value);
  int32_t GetPixelTolerance() const { return FPixelTolerance; }
  void SetPixelTolerance(int32_t value) { FPixelTolerance = value; }
  TEntity* GetLevel() const { return FLevel.Get(); }
  TRectEntityQTree* GetLevelQT() const { return FLevelQT.Get(); }
  // Replaces the present tree, which is freed, as the divider's child.
  void SetLevelQT(TRectEntityQTree* value);
  int32_t GetActualPointIndex() const { return FActualPointIndex; }

protected:
  // Lets the held line go (it stays in its layer) and waits for the next pick.
  void dropLine();

  std::string FLevelName;
  TElementRef<TEntity> FLevel;
  TElementRef<TRectEntityQTree> FLevelQT;
  int32_t FPixelTolerance = 0;
  int32_t FActualPointIndex = 0;
  bool FIgnoreMouseMove = false;
};

void RegisterPolylineDividerClasses();

} // namespace kuv
