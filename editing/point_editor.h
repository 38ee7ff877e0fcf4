// The point editor: places, moves, turns and deletes the point features of one layer, drawing
// the edited point with the renderer that draws such points on the map.
#pragma once

#include "editing/graphic_editor.h"

#include <cstdint>
#include <string>

namespace kuv {

class TGeometry;
class TRectEntityQTree;

// Edits the points of the layer LevelName. At activation it builds the
// quad tree "LEVEL QT" of the layer (a child of the editor). A left press
// on empty map makes a new point through the dialog (run without its
// form); a press on a point takes it out of its layer and tree. Dragging
// moves the held point; the release or drop stores it through the dialog
// (Shift skips the dialog). The dialog may switch to turning (gesSetup):
// the symbol then points at the mouse until the next release. A right
// click shows the dialog to set the values new points take. The held point
// is drawn by the editor's renderer in NOT-XOR mode. A stored point that
// is new or changed gets a UUID (when it has none), the time and the
// world's user id; a deleted point leaves a tombstone in its layer. A point
// still held when the editor is deactivated goes back to its old place.
class TPointEditor : public TGraphicEditor {
  KUV_CLASS(TPointEditor)
public:
  void RegisterCursors() override;
  void On_tm_MouseDown(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseUp(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseMove(TNelpaMessage*& message, bool& handled) override;
  void On_tm_StartDrag(TNelpaMessage*& message, bool& handled) override;
  void On_tm_DragOver(TNelpaMessage*& message, bool& handled) override;
  void On_tm_DragDrop(TNelpaMessage*& message, bool& handled) override;
  void On_tm_Resize(TNelpaMessage*& message, bool& handled) override;
  void On_Activate() override;
  // Without its layer the editor is not preparing anything: it may be left
  // although it never became ready.
  bool IsPossibleToDeactivate() override;
  void On_DeActivate() override;
  void XORDraw() override;

  // Stores the held point as the dialog answers (without asking when
  // DontShowDialog), or deletes it, restores it, or starts turning it.
  void StorePoint(bool DontShowDialog);
  // Builds the tree "LEVEL QT" of the layer's points, replacing the previous one.
  void PrepareQTree();
  // Cursor 1 over a point of the tree at (X, Y), else 0.
  void CHangeSelectCursor();
  // Turns the held point towards (ActX, ActY).
  void ChangeAngle();

  // The renderer's Name (empty without one); writing makes a renderer of
  // that registered class, or none.
  std::string GetInterpretName() const;
  void SetInterpretName(const std::string& value);
  const std::string& GetLevelName() const { return FLevelName; }
  void SetLevelName(const std::string& value);
  int32_t GetPixelTolerance() const { return FPixelTolerance; }
  void SetPixelTolerance(int32_t value) { FPixelTolerance = value; }
  bool GetIsDraged() const { return FIsDraged; }
  TRectEntityQTree* GetLevelQT() const { return FLevelQT; }
  TEntity* GetLevel() const { return FLevel; }
  void SetLevel(TEntity* value) { FLevel = value; }
  double GetX() const { return FX; }
  void SetX(double value) { FX = value; }
  double GetY() const { return FY; }
  void SetY(double value) { FY = value; }
  double GetActX() const { return FActX; }
  void SetActX(double value) { FActX = value; }
  double GetActY() const { return FActY; }
  void SetActY(double value) { FActY = value; }
  double GetOldX() const { return FOldX; }
  double GetOldY() const { return FOldY; }
  double GetOldAngle() const { return FOldAngle; }
  // The point feature being edited (the Output); setting it lets the previous one go.
  TElement* GetPoint() const { return GetOutput(); }
  void SetPoint(TElement* value) { setEdited(value); }

protected:
  void ForgetChild(TElement* child) override;

private:
  void setLevelQT(TRectEntityQTree* tree);
  // Moves the held point's geometry to (x, y).
  void movePoint(double x, double y);
  // Adds the point to the layer and the tree and has the window draw it.
  void putBack(TElement* point);
  // Draws the held point once in the colour of palette index 0, hiding it on the map image.
  void paintOver();

  bool FIsDraged = false;
  std::string FLevelName;
  TElementRef<TEntity> FLevel;
  TElementRef<TRectEntityQTree> FLevelQT;
  int32_t FPixelTolerance = 0;
  double FY = 0, FX = 0;
  double FOldY = 0, FOldX = 0, FOldAngle = 0;
  double FActY = 0, FActX = 0;
};

// The geometry of a point feature (or the element itself when it is a geometry).
TGeometry* PointGeometryOf(TElement* element);

// Registers TPointEditor (idempotent).
void RegisterPointEditorClasses();

} // namespace kuv
