// The polyline and shape editors: drawing and reshaping one line geometry with XOR feedback,
// snapping, the line dialog and the store tool.
#pragma once

#include "editing/graphic_editor.h"

#include <cstdint>

namespace kuv {

class TBooleanTool;
class TGeometryElement;
class TPageProjection;
class TPointLineSnapTool;
class TPolyElement;
class TQuickEntity;

// Handle half-size in pixels, the same everywhere.
inline constexpr int32_t kHandleSize = 3;

// Edits one polyline (the Output, PolyElement), or the line of a feature
// (GElement). Clicks add vertices at the active end (the last vertex, or
// the first while HeaderAtTale), drags move the vertex under the cursor or
// insert one on the segment under it, keys and the line dialog delete,
// close, reverse and store. The line and the feature are children of the
// editor while edited; the backup, the snap tool and the check tools too.
// Storing hands the line to the store tool; a line that nothing took is
// let go then: a new line is freed, and one taken from the model goes back
// to the entities it was taken from.
class TPolyElementEditor : public TGraphicEditor {
  KUV_CLASS(TPolyElementEditor)
public:
  TPolyElementEditor();
  ~TPolyElementEditor() override;

  void RegisterCursors() override;
  void On_tm_Keydown(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseDown(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseUp(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseMove(TNelpaMessage*& message, bool& handled) override;
  void On_tm_StartDrag(TNelpaMessage*& message, bool& handled) override;
  void On_tm_DragOver(TNelpaMessage*& message, bool& handled) override;
  void On_tm_ExternalDeviceDown(TNelpaMessage*& message, bool& handled) override;
  void On_tm_Review(TNelpaMessage*& message, bool& handled) override;
  void On_Activate() override;
  void On_DeActivate() override;
  bool IsPossibleToDeactivate() override;
  void XORDraw() override;
  void StartEditing() override;
  void CreateNewObject() override;
  TElement* CreateObjectCopy() override;
  void ExecuteDialog() override;
  void On_tm_ElementSelected(TNelpaMessage*& message, bool& handled) override;

  virtual void ChangeEditCursor();
  virtual void ConfirmPopUp();
  virtual void SendInfo();
  virtual void DoStartDrag();
  virtual void AddCrdToActualEnd();
  // The popup menu with "X=", "Y=" and "Potvrzení" at a screen point.
  virtual void CreatePopUp(int32_t aX, int32_t aY);
  virtual bool ConfirmAndStore();
  virtual void RestoreObject();
  virtual void StoreObject();
  virtual void CheckAndStoreObject();
  virtual void DeleteObject();
  virtual void DeletePoint();
  virtual void CloseObject();
  virtual void SwapDirection();
  virtual void FindNearLines();
  virtual void NextNearLine();
  virtual void TestForDelete();
  virtual void TestForChangeGeometry();

  // Whether vertex anIndex lies within two handle sizes of (ActX, ActY).
  bool NearTo(int anIndex);
  // The outline of a square of half side h (model units) around (x, y).
  void DrawRect(double x, double y, double h);
  // Erases the snap circle shown and draws one at the page pixel (none at 0, 0).
  void SnapDraw(int32_t aX, int32_t aY);

  TPointLineSnapTool* GetSnapTool() const { return FSnapTool; }
  void SetSnapTool(TPointLineSnapTool* value);
  TBooleanTool* GetAllowDeleteTool() const { return FAllowDeleteTool; }
  void SetAllowDeleteTool(TBooleanTool* value);
  TBooleanTool* GetAllowChangeGeometryTool() const { return FAllowChangeGeometryTool; }
  void SetAllowChangeGeometryTool(TBooleanTool* value);
  bool GetAllowSwapDirection() const { return FAllowSwapDirection; }
  void SetAllowSwapDirection(bool value) { FAllowSwapDirection = value; }
  void SetDoSwapDirection(bool value) {
    if (value) SwapDirection();
  }
  bool GetSwap() const { return FSwap; }
  void SetSwap(bool value) { FSwap = value; }
  TPolyElement* GetPolyElement() const;
  void SetPolyElement(TPolyElement* value);
  TPolyElement* GetPolyElementBackUp() const { return FPolyElementBackUp; }
  void SetPolyElementBackUp(TPolyElement* value);
  TGeometryElement* GetGElement() const { return FGElement; }
  void SetGElement(TGeometryElement* value);
  double GetActX() const { return FActX; }
  void SetActX(double value) { FActX = value; }
  double GetActY() const { return FActY; }
  void SetActY(double value) { FActY = value; }
  int32_t GetSx() const { return FSx; }
  void SetSx(int32_t value) { FSx = value; }
  int32_t GetSy() const { return FSy; }
  void SetSy(int32_t value) { FSy = value; }
  int32_t GetSd() const { return FSd; }
  bool GetSnapping() const;
  bool GetFreeToDelete() const { return FFreeToDelete; }
  bool GetFreeToChangeGeometry() const { return FFreeToChangeGeometry; }
  // Created on first use as a child of the editor.
  TQuickEntity* GetNearLines();
  int32_t GetActualCrdIndex() const { return FActualCrdIndex; }
  int32_t GetMovedCrdIndex() const { return FMovedCrdIndex; }
  bool GetMovedBetween() const { return FMovedBetween; }
  bool GetHeaderAtTale() const { return FHeaderAtTale; }
  bool GetCloseEnds() const { return FCloseEnds; }

protected:
  void ForgetChild(TElement* child) override;
  // The window's projection; nil without a device.
  TPageProjection* projection() const;
  // Pixels as model units at the present scale (0 without a projection).
  double modelLength(int32_t pixels) const;
  // The page pixel as a model point in (ActX, ActY).
  void setActFromPixel(int32_t x, int32_t y);
  // Snaps (ActX, ActY); the snap status (0 when nothing snapped).
  int32_t snapAct();
  // The pen and brush of the feedback on the device: the editor's colour, XOR.
  void preparePen(int32_t width);
  // The polyline through all vertices.
  void drawLine(bool closed);
  // The handles, the actual vertex, the end with its cross, then message 52.
  void drawHandles();
  // Lets the edited line go: back to the owners it was taken from when
  // nothing else took it, else released.
  void releaseLine();
  // Pumps pending messages twice.
  static void pumpTwice();

  double FActX = 0;
  double FActY = 0;
  TElementRef<TPointLineSnapTool> FSnapTool;
  int32_t FSy = 0;
  int32_t FSx = 0;
  int32_t FSd = 0;
  TElementRef<TGeometryElement> FGElement;
  TElementRef<TPolyElement> FPolyElementBackUp;
  bool FFreeToChangeGeometry = false;
  bool FFreeToDelete = false;
  TElementRef<TBooleanTool> FAllowDeleteTool;
  TElementRef<TBooleanTool> FAllowChangeGeometryTool;
  bool FAllowSwapDirection = false;
  TElementRef<TQuickEntity> FNearLines;
  bool FSwap = false;
  bool FDragIsStarted = false;
  int32_t FActualCrdIndex = -1;
  int32_t FMovedCrdIndex = -1;
  bool FMovedBetween = false;
  bool FHeaderAtTale = false;
  bool FCloseEnds = false;
  // The last mouse pixel, where the dialog opens.
  int32_t FMouseX = 0;
  int32_t FMouseY = 0;
  // The entities the edited element was taken from, so that a line let go
  // without a store tool returns there.
  std::vector<TElementRef<TEntity>> FTakenFrom;
};

// Draws an open polyline; dragging one end onto the other shows a cross and
// the drop closes the line exactly.
class TPolyLineEditor : public TPolyElementEditor {
  KUV_CLASS(TPolyLineEditor)
public:
  TPolyLineEditor();
  int32_t GetCursor() override;
  void On_tm_DragDrop(TNelpaMessage*& message, bool& handled) override;
  void XORDraw() override;
  void CreateNewObject() override;
  double GetLength();
};

// Draws a closed polygon.
class TShapeEditor : public TPolyElementEditor {
  KUV_CLASS(TShapeEditor)
public:
  TShapeEditor();
  int32_t GetCursor() override;
  void XORDraw() override;
  void CreateNewObject() override;
  void SendInfo() override;
  double GetLength();
  // The absolute area; below 1e-7 it reads 0.
  double GetArea();
};

// Registers the polyline and shape editors (idempotent).
void RegisterPolylineEditorClasses();

} // namespace kuv
