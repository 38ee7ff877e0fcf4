// The polyline and shape editors.
#include "editing/polyline_editor.h"

#include "drawing/device.h"
#include "drawing/input_events.h"
#include "drawing/page.h"
#include "editing/snapping.h"
#include "geometry/composite_geometries.h"
#include "geometry/coordinates.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/plane_geometry.h"
#include "geometry/quad_tree.h"
#include "model/class_registry.h"
#include "platform/application.h"
#include "platform/graphics/canvas.h"
#include "platform/gui/gui_menus.h"
#include "platform/gui/gui_view_controls.h"
#include "platform/number_text.h"
#include "platform/ui_service.h"
#include "shell/ask_confirm.h"
#include "shell/nelpa_dialog.h"

#include <cmath>

namespace kuv {

namespace {

// Virtual-key codes of the editor's keys.
enum : uint16_t {
  keyBack = 8,
  keyTab = 9,
  keyReturn = 13,
  keyShift = 16,
  keyEscape = 27,
  keySpace = 32,
  keyDelete = 46,
  keyR = 82,
  keyF3 = 114,
};

// The enumerators are bit positions, not masks: for position 2, a shift value of 4 gives (4 >> 2)
// & 1 = 1.
bool shiftHas(TShiftState shift, TShiftStateBit bit) { return (shift >> bit) & 1u; }

// Flips the orientation flag of the line in every owner that is an area built of lines.
void flipOrigins(TPolyElement* line) {
  for (int i = 0; i < line->GetOwnersCount(); ++i)
    if (auto* area = As<TPolyLineAreaElement>(line->GetOwnerEntity(i))) {
      const int index = area->IndexOf(line);
      // An area keeps one orientation flag per line, so reversing the vertices must toggle it. Two
      // calls cancel out, which RestoreObject relies on to undo a swap.
      if (index >= 0) area->SetOrigin(index, !area->GetOrigin(index));
    }
}

} // namespace

// --- TPolyElementEditor --------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TPolyElementEditor, TGraphicEditor, "t_GraphicEditors") {
  using T = TPolyElementEditor;
  b.Object<TPointLineSnapTool, &T::GetSnapTool, &T::SetSnapTool>("SnapTool");
  b.Object<TBooleanTool, &T::GetAllowDeleteTool, &T::SetAllowDeleteTool>("AllowDeleteTool");
  b.Object<TBooleanTool, &T::GetAllowChangeGeometryTool, &T::SetAllowChangeGeometryTool>(
      "AllowChangeGeometryTool");
  b.Boolean<&T::GetAllowSwapDirection, &T::SetAllowSwapDirection>("AllowSwapDirection");
  // Works as a command: it has a setter but no getter, and it is not stored with the other
  // properties.
  b.Boolean<nullptr, &T::SetDoSwapDirection>("DoSwapDirection").Stored(false);
}

TPolyElementEditor::TPolyElementEditor() {
  FColor = clSilver;
  // In gesEdit the mouse and key handlers respond at once; a derived class that must prepare
  // something first sets gesPrepare, which they ignore.
  FEditorStatus = gesEdit;
}

TPolyElementEditor::~TPolyElementEditor() {
  if (TQuickEntity* near = FNearLines) near->Clear();
}

// The order counts, because ChangeEditCursor and On_tm_DragOver choose cursors by index: 1 over a
// vertex, 2 over a segment.
void TPolyElementEditor::RegisterCursors() {
  NewCursorname("SELECTLINE");
  NewCursorname("MOVE_POINT");
  NewCursorname("INSERT_POINT");
  NewCursorname("SNAP_POINT");
}

// Clears the editor's references to a child that is going away. With FNearLines null, the next
// GetNearLines builds a new list instead of returning the lost one.
void TPolyElementEditor::ForgetChild(TElement* child) {
  TGraphicEditor::ForgetChild(child);
  if (!child) return;
  if (child == FGElement.Get()) FGElement = nullptr;
  if (child == FPolyElementBackUp.Get()) FPolyElementBackUp = nullptr;
  if (child == FNearLines.Get()) FNearLines = nullptr;
}

void TPolyElementEditor::SetSnapTool(TPointLineSnapTool* value) { exchangeTool(FSnapTool, value); }
void TPolyElementEditor::SetAllowDeleteTool(TBooleanTool* value) {
  exchangeTool(FAllowDeleteTool, value);
}
void TPolyElementEditor::SetAllowChangeGeometryTool(TBooleanTool* value) {
  exchangeTool(FAllowChangeGeometryTool, value);
}

// The edited line has no field of its own: it is the Output seen as a TPolyElement. The result is
// null when nothing is held or the Output is of another type, so callers test it.
TPolyElement* TPolyElementEditor::GetPolyElement() const { return As<TPolyElement>(FOutput.Get()); }

void TPolyElementEditor::SetPolyElement(TPolyElement* value) { setEdited(value); }

// Also forgets the actual vertex, so a caller that wants one chosen must set it after this call.
void TPolyElementEditor::SetPolyElementBackUp(TPolyElement* value) {
  ExchangeFieldElement(FPolyElementBackUp, value);
  FActualCrdIndex = -1;
}

// A feature brings its geometry along as the edited line, and the line becomes null if that
// geometry is no TPolyElement. Null clears just the feature; the line stays held until
// SetPolyElement(nullptr).
void TPolyElementEditor::SetGElement(TGeometryElement* value) {
  ExchangeFieldElement(FGElement, value);
  if (value) SetPolyElement(As<TPolyElement>(value->GetGeometry()));
}

// SnapToLine is the main switch, and at least one of the two targets must be on as well. With
// points off, switching the line body off therefore stops snapping altogether.
bool TPolyElementEditor::GetSnapping() const {
  TPointLineSnapTool* snap = FSnapTool;
  return snap && snap->GetSnapToLine() && (snap->GetSnapToLinePoint() || snap->GetSnapToLineBody());
}

TQuickEntity* TPolyElementEditor::GetNearLines() {
  if (TQuickEntity* near = FNearLines) return near;
  auto* near = new TQuickEntity;
  AddElement(near);
  FNearLines = near;
  return near;
}

TPageProjection* TPolyElementEditor::projection() const {
  TDevice* device = GetDevice();
  return device ? device->GetProjection() : nullptr;
}

// Turns a screen length into model units, so handles and mouse tolerances keep their size on
// screen at any scale. Without a projection it gives 0.
double TPolyElementEditor::modelLength(int32_t pixels) const {
  TPageProjection* p = projection();
  return p ? p->GetModelLength(pixels) : 0;
}

// Keeps the pixel position for placing the dialog and the model position for editing. Without a
// projection the model position stays as it was.
void TPolyElementEditor::setActFromPixel(int32_t x, int32_t y) {
  FMouseX = x;
  FMouseY = y;
  if (TPageProjection* p = projection()) {
    FActX = p->GetModelX(x);
    FActY = p->GetModelY(y);
  }
}

// Moves the actual point onto the snapped place and returns the snap status; 0 means the point was
// left alone. Callers must set FActX and FActY first and use them afterwards.
int32_t TPolyElementEditor::snapAct() {
  TPointLineSnapTool* snap = FSnapTool;
  if (!snap) return 0;
  snap->SetX(FActX);
  snap->SetY(FActY);
  snap->DoIt();
  if (!snap->GetSnapped()) return 0;
  FActX = snap->GetSnapX();
  FActY = snap->GetSnapY();
  return snap->GetSnapStatus();
}

// The second pass can deliver messages that handlers posted during the first.
void TPolyElementEditor::pumpTwice() {
  ProcessMessages();
  ProcessMessages();
}

// --- feedback ------------------------------------------------------------------------------------

void TPolyElementEditor::preparePen(int32_t width) {
  TDevice* device = GetDevice();
  // In XOR mode, drawing the same figure twice restores the pixels. Each change to the vertices,
  // the actual vertex, FHeaderAtTale or FCloseEnds therefore belongs between two XORDraw calls; a
  // change without the first call leaves traces on the map.
  device->SetPen(TPen{FColor, psSolid, width, pmXor});
  TBrush brush = device->GetBrush() ? *device->GetBrush() : TBrush{};
  brush.Style = bsClear;
  device->SetBrush(brush);
}

void TPolyElementEditor::drawLine(bool closed) {
  TDevice* device = GetDevice();
  TPolyElement* line = GetPolyElement();
  const int n = line->GetCoordsCount();
  for (int i = 0; i < n; ++i) {
    T2DCoordinate* v = line->GetCoordElement(i);
    if (!v) continue;
    i == 0 ? device->MoveTo(v->GetX(), v->GetY()) : device->LineTo(v->GetX(), v->GetY());
  }
  // Draws the closing edge without adding a vertex to the line.
  if (closed && n > 0) device->LineTo(line->GetX(0), line->GetY(0));
}

// h is half the side, in model units. For (10, 10) and h = 2 the path runs (12, 12), (8, 12), (8,
// 8), (12, 8) and back to (12, 12).
void TPolyElementEditor::DrawRect(double x, double y, double h) {
  TDevice* device = GetDevice();
  if (!device) return;
  device->MoveTo(x + h, y + h);
  device->LineTo(x - h, y + h);
  device->LineTo(x - h, y - h);
  device->LineTo(x + h, y - h);
  device->LineTo(x + h, y + h);
}

// Marks each vertex, adds a second square at the actual one and a larger one at the end where the
// line grows. The actual vertex and the growing end are drawn from fields, so these must not
// change while the handles are on screen.
void TPolyElementEditor::drawHandles() {
  TPolyElement* line = GetPolyElement();
  const int n = line->GetCoordsCount();
  const double h = modelLength(kHandleSize);
  for (int i = 0; i < n; ++i) DrawRect(line->GetX(i), line->GetY(i), h);
  if (FActualCrdIndex >= 0 && FActualCrdIndex < n)
    DrawRect(line->GetX(FActualCrdIndex), line->GetY(FActualCrdIndex), modelLength(2));
  // The line grows at vertex 0 when FHeaderAtTale is set, else at the last one. For an empty line
  // this gives 0 or -1, and the range test rejects both.
  const int end = FHeaderAtTale ? 0 : n - 1;
  if (end >= 0 && end < n) {
    const double x = line->GetX(end), y = line->GetY(end);
    DrawRect(x, y, modelLength(5));
    // The cross tells the user that dropping the end here will close the line.
    if (FCloseEnds) {
      const double c = modelLength(10);
      TDevice* device = GetDevice();
      device->MoveTo(x + c, y + c);
      device->LineTo(x - c, y - c);
      device->MoveTo(x - c, y + c);
      device->LineTo(x + c, y - c);
    }
  }
  PostMsgToOwners(tm_RePaint, nullptr, false);
}

void TPolyElementEditor::XORDraw() {
  TPolyElement* line = GetPolyElement();
  if (!line || !GetDevice() || line->GetCoordsCount() < 2) return;
  preparePen(3);
  drawLine(false);
}

// Moves the snap circle to a pixel position, drawing straight on the canvas. (0, 0) stands for no
// circle: SnapDraw(40, 30) shows one, SnapDraw(50, 30) erases it and draws the next, SnapDraw(0,
// 0) just erases.
void TPolyElementEditor::SnapDraw(int32_t aX, int32_t aY) {
  TDevice* device = GetDevice();
  TCanvas* canvas = device ? device->GetHandle() : nullptr;
  if (!canvas) return;
  canvas->SetPen(TPen{FColor, psDot, 1, pmXor});
  canvas->SetBrushStyle(bsClear);
  if (FSx != 0 || FSy != 0) {
    canvas->Ellipse(FSx - FSd, FSy - FSd, FSx + FSd, FSy + FSd);
  } else if (TPointLineSnapTool* snap = FSnapTool) {
    // The radius is refreshed only while no circle is shown; otherwise the erasing ellipse would
    // differ from the drawn one.
    if (TPageProjection* p = projection()) FSd = p->GetPageLength(snap->GetSnapDistance());
  }
  FSx = aX;
  FSy = aY;
  if (FSx != 0 || FSy != 0) canvas->Ellipse(FSx - FSd, FSy - FSd, FSx + FSd, FSy + FSd);
}

// --- cursor, mouse, drag -------------------------------------------------------------------------

bool TPolyElementEditor::NearTo(int anIndex) {
  TPolyElement* line = GetPolyElement();
  if (!line || anIndex < 0 || anIndex >= line->GetCoordsCount()) return false;
  // The same reach as the vertex test in ChangeEditCursor.
  return PointsAreNear(line->GetX(anIndex), line->GetY(anIndex), FActX, FActY,
                       2 * modelLength(kHandleSize));
}

// Finds what lies under the mouse and leaves the answer for the press and the drag: FMovedCrdIndex
// alone means that vertex, with FMovedBetween the segment from it to the next vertex, and -1
// neither. Vertices are tried first, then segments, and snapping comes last.
void TPolyElementEditor::ChangeEditCursor() {
  TPolyElement* line = GetPolyElement();
  const double h = modelLength(kHandleSize);
  FMovedCrdIndex = -1;
  FMovedBetween = false;
  int32_t cursor = 0;
  const int n = line ? line->GetCoordsCount() : 0;
  // The first hit ends the search, so on a line whose last vertex repeats the first, vertex 0 is
  // taken.
  for (int i = 0; i < n && FMovedCrdIndex < 0; ++i)
    if (PointsAreNear(line->GetX(i), line->GetY(i), FActX, FActY, 2 * h)) {
      FMovedCrdIndex = i;
      cursor = 1;
    }
  for (int i = 0; FMovedCrdIndex < 0 && i + 1 < n; ++i) {
    bool onSegment = false;
    double fx = 0, fy = 0, d = 0;
    ProjectPointOnLine(FActX, FActY, line->GetX(i), line->GetY(i), line->GetX(i + 1),
                       line->GetY(i + 1), onSegment, fx, fy, d);
    // The foot of the perpendicular must lie on the segment itself, and the reach is half that of
    // a vertex.
    if (onSegment && d < h) {
      FMovedCrdIndex = i;
      FMovedBetween = true;
      cursor = 2;
    }
  }
  if (FMovedCrdIndex < 0 && GetSnapping()) {
    // Besides choosing the cursor, this moves FActX and FActY to the snapped place, which is where
    // a following press adds its vertex.
    const int32_t status = snapAct();
    if (status == 1) cursor = 3;
    if (status == 2) cursor = 4;
  }
  SetCursorIndex(cursor);
}

void TPolyElementEditor::On_tm_MouseMove(TNelpaMessage*& message, bool&) {
  if (FEditorStatus == gesPrepare) return;
  auto* mouse = As<TNelpaMouseEvent>(message);
  if (!mouse) return;
  setActFromPixel(mouse->GetX(), mouse->GetY());
  if (GetActive() && GetPolyElement()) ChangeEditCursor();
}

void TPolyElementEditor::On_tm_MouseDown(TNelpaMessage*& message, bool&) {
  if (FEditorStatus == gesPrepare) return;
  auto* mouse = As<TNelpaMouseEvent>(message);
  if (!mouse) return;
  // Just the pixel position is taken. FActX and FActY stay as the last move left them, snapped
  // where snapping applied, and AddCrdToActualEnd uses those.
  FMouseX = mouse->GetX();
  FMouseY = mouse->GetY();
  if (FEditorStatus == gesEdit && mouse->GetButton() == mbRight) ExecuteDialog();
  if (mouse->GetButton() != mbLeft) return;
  if (GetSnapping()) SnapDraw(mouse->GetX(), mouse->GetY());
  if (FMovedCrdIndex == -1) {
    AddCrdToActualEnd();
    PostMsg(tm_EditorChanged, nullptr, nullptr, false);
    FModified = true;
    SendInfo();
    return;
  }
  // A press on a segment changes nothing yet: the vertex is inserted when a drag starts.
  if (FMovedBetween || FMovedCrdIndex == FActualCrdIndex) return;
  TPolyElement* line = GetPolyElement();
  if (!line) return;
  XORDraw();
  FActualCrdIndex = FMovedCrdIndex;
  // Choosing an end also makes it the growing end. With 4 vertices, 0 sets the flag, 3 clears it,
  // and 1 or 2 leave it alone.
  if (FActualCrdIndex == 0)
    FHeaderAtTale = true;
  else if (FActualCrdIndex == line->GetCoordsCount() - 1)
    FHeaderAtTale = false;
  XORDraw();
  PostMsg(tm_EditorChanged, nullptr, nullptr, false);
}

void TPolyElementEditor::On_tm_MouseUp(TNelpaMessage*&, bool&) {
  if (FEditorStatus == gesEdit && GetSnapping()) SnapDraw(0, 0);
}

void TPolyElementEditor::AddCrdToActualEnd() {
  TPolyElement* line = GetPolyElement();
  if (!line) return;
  // The feedback of an empty line is nothing: erasing and drawing it around
  // the first vertex shows that vertex's handles at once.
  XORDraw();
  // An empty line takes the other branch even when it grows at the front. Inserting at 0 shifts
  // the remaining vertices up by one, so the actual index is 0 there and the last index otherwise.
  if (FHeaderAtTale && line->GetCoordsCount() > 0) {
    line->InsertXY(0, FActX, FActY);
    FActualCrdIndex = 0;
  } else {
    line->AddXY(FActX, FActY);
    FActualCrdIndex = line->GetCoordsCount() - 1;
  }
  XORDraw();
}

void TPolyElementEditor::On_tm_StartDrag(TNelpaMessage*&, bool&) { FDragIsStarted = true; }

void TPolyElementEditor::DoStartDrag() {
  TPolyElement* line = GetPolyElement();
  if (!line || FMovedCrdIndex < 0) return;
  if (FMovedBetween) {
    XORDraw();
    // The segment is named by its first vertex: for index 1 the new vertex becomes number 2, and
    // the old 2 moves to 3.
    line->InsertXY(FMovedCrdIndex + 1, FActX, FActY);
    FActualCrdIndex = FMovedCrdIndex + 1;
    XORDraw();
  } else {
    FActualCrdIndex = FMovedCrdIndex;
  }
}

void TPolyElementEditor::On_tm_DragOver(TNelpaMessage*& message, bool& handled) {
  auto* mouse = As<TNelpaMouseEvent>(message);
  if (!mouse) return;
  // The start is carried out here, before setActFromPixel, so an inserted vertex first appears at
  // the point left by the last mouse move and then follows the drag.
  if (FDragIsStarted) {
    DoStartDrag();
    FDragIsStarted = false;
  }
  TPolyElement* line = GetPolyElement();
  if (!line) return;
  setActFromPixel(mouse->GetX(), mouse->GetY());
  if (GetSnapping()) {
    SnapDraw(mouse->GetX(), mouse->GetY());
    // Runs before the vertex is moved, so that the vertex lands on the snapped place while the
    // circle stays at the mouse.
    const int32_t status = snapAct();
    SetCursorIndex(status == 1 ? 3 : status == 2 ? 4 : 1);
  }
  XORDraw();
  // Reset after the erasing call, because the cross it controls is part of the drawn feedback.
  FCloseEnds = false;
  const int n = line->GetCoordsCount();
  // The other end of the line than the one dragged: an end dragged near it
  // closes the line at the drop.
  if (n >= 2 && (FActualCrdIndex == 0 || FActualCrdIndex == n - 1))
    FCloseEnds = NearTo(FActualCrdIndex == 0 ? n - 1 : 0);
  if (FActualCrdIndex >= 0 && FActualCrdIndex < n) {
    line->SetX(FActualCrdIndex, FActX);
    line->SetY(FActualCrdIndex, FActY);
    FModified = true;
  }
  XORDraw();
  PostMsg(tm_EditorChanged, nullptr, nullptr, false);
  SendInfo();
  handled = true;
}

// --- keys and the digitiser ----------------------------------------------------------------------

void TPolyElementEditor::On_tm_Keydown(TNelpaMessage*& message, bool&) {
  if (FEditorStatus == gesPrepare) return;
  auto* event = As<TNelpaKeyEvent>(message);
  if (!event) return;
  const uint16_t key = event->GetKey();
  const TShiftState shift = event->GetShift();
  const bool ctrl = shiftHas(shift, ssCtrl);
  // Outside gesEdit, only Ctrl+Enter and Esc do anything.
  if (FEditorStatus != gesEdit) {
    if (key == keyReturn && ctrl) {
      CheckAndStoreObject();
    } else if (key == keyEscape) {
      XORDraw();
      // Must come before SetGElement(nullptr), since releaseLine may need the feature to put it
      // back among its former owners.
      releaseLine();
      SetGElement(nullptr);
      SetPolyElementBackUp(nullptr);
      FModified = false;
      FSwap = false;
      On_Activate();
      pumpTwice();
    }
    return;
  }
  TPointLineSnapTool* snap = FSnapTool;
  // Handled ahead of the line test, so snapping can be switched with no line held.
  if (key == keyShift || key == keySpace) {
    if (!snap) return;
    if (key == keyShift)
      snap->SetSnapToLineBody(!snap->GetSnapToLineBody());
    else
      snap->SetSnapToLine(!snap->GetSnapToLine());
    return;
  }
  TPolyElement* line = GetPolyElement();
  if (!line || line->GetCoordsCount() < 1) return;
  const int n = line->GetCoordsCount();
  switch (key) {
  case keyBack:
    if (n < 2) return;
    XORDraw();
    // Removes the vertex at the growing end. n is the count before the removal: of 5 vertices,
    // number 4 goes and n - 2 = 3 becomes the actual one.
    line->FreeElementIndex(FHeaderAtTale ? 0 : n - 1);
    line->RecalculateRect();
    FActualCrdIndex = FHeaderAtTale ? 0 : n - 2;
    FModified = true;
    XORDraw();
    SendInfo();
    return;
  case keyTab:
    // Moving on to another line is refused while changes are pending or the editor may create
    // lines.
    if (FModified || FCanCreateNewObject) return;
    StoreObject();
    NextNearLine();
    return;
  case keyReturn:
    if (!ctrl) return;
    // Shift and Alt can be combined: the line is closed first, then reversed, then stored.
    if (shiftHas(shift, ssShift)) CloseObject();
    if (shiftHas(shift, ssAlt)) SwapDirection();
    CheckAndStoreObject();
    return;
  case keyEscape:
    ConfirmAndStore();
    return;
  case keyDelete:
    if (ctrl) {
      DeleteObject();
      SendInfo();
      return;
    }
    if (n < 2 || FActualCrdIndex < 0 || FActualCrdIndex >= n) return;
    DeletePoint();
    SendInfo();
    return;
  case keyR:
  // A single call toggles the feedback, for instance to bring it back after the image was drawn
  // over.
  case keyF3:
    XORDraw();
    return;
  default:
    return;
  }
}

void TPolyElementEditor::On_tm_ExternalDeviceDown(TNelpaMessage*& message, bool&) {
  if (FEditorStatus == gesPrepare) return;
  auto* event = As<TNelpaExternalDeviceEvent>(message);
  if (!event) return;
  switch (event->GetButton()) {
  case 1: {
    // The device reports model coordinates, so no pixel conversion takes place.
    FActX = event->GetX();
    FActY = event->GetY();
    if (GetSnapping() && snapAct() != 0) UI().Beep();
    AddCrdToActualEnd();
    PostMsg(tm_EditorChanged, nullptr, nullptr, false);
    FModified = true;
    return;
  }
  case 2:
    DeletePoint();
    return;
  case 3:
    DeleteObject();
    return;
  case 4:
    CheckAndStoreObject();
    return;
  default:
    return;
  }
}

// --- activation and review -----------------------------------------------------------------------

void TPolyElementEditor::On_Activate() {
  TGraphicEditor::On_Activate();
  SetActive(true);
}

void TPolyElementEditor::On_DeActivate() {
  // Made inactive first, so that mouse moves delivered by ProcessMessages no longer change the
  // cursor or the hit result.
  SetActive(false);
  if (TPointLineSnapTool* snap = FSnapTool) snap->SetFrameQT(nullptr);
  ProcessMessages();
  if (GetPolyElement()) XORDraw();
}

// More than a question: unless the editor is still preparing, it stores the held line, asking
// first if it was modified. Cancelling the question returns false and editing goes on.
bool TPolyElementEditor::IsPossibleToDeactivate() {
  if (FEditorStatus == gesPrepare) return false;
  return ConfirmAndStore();
}

void TPolyElementEditor::On_tm_Review(TNelpaMessage*&, bool&) {
  ProcessMessages();
  // The repainted image no longer contains the circle, so it is forgotten rather than erased;
  // erasing would draw it.
  FSx = 0;
  FSy = 0;
  XORDraw();
}

void TPolyElementEditor::On_tm_ElementSelected(TNelpaMessage*& message, bool& handled) {
  TInterfaceTool* select = FSelectTool;
  // Selections reported by other senders are left unhandled.
  if (!select || message->GetSender() != select) return;
  handled = true;
  SetInput(message->GetData());
  TElement* input = GetInput();
  FTakenFrom.clear();
  if (input) {
    // The owners must be noted before RemoveElementOwners takes the element away from them;
    // releaseLine uses this list to return it.
    for (int i = 0; i < input->GetOwnersCount(); ++i)
      if (TEntity* owner = input->GetOwnerEntity(i)) FTakenFrom.emplace_back(owner);
    RemoveElementOwners(input);
  }
  if (auto* feature = As<TGeometryElement>(input))
    SetGElement(feature);
  else
    setEdited(input);
  FActualCrdIndex = -1;
  FMovedCrdIndex = -1;
  FHeaderAtTale = false;
  FActiveSubTool = nullptr;
  TFrameTool::On_Activate();
  StartEditing();
  XORDraw();
}

// Asks for a redraw of the place where the line lay and lets it finish, so that the feedback drawn
// afterwards is not painted over.
void TPolyElementEditor::StartEditing() {
  if (TPolyElement* line = GetPolyElement()) PostMsgToOwners(tm_ReviewByElement, line, false);
  pumpTwice();
}

// Does nothing here; derived classes replace the held line with an empty one, and DeleteObject
// depends on that.
void TPolyElementEditor::CreateNewObject() {}

TElement* TPolyElementEditor::CreateObjectCopy() {
  TPolyElement* line = GetPolyElement();
  if (!line) return nullptr;
  auto* copy = As<TPolyElement>(CreateElementCopy(line));
  if (!copy) return nullptr;
  // Vertices are added by value, so later edits of the line do not reach the copy, which also
  // serves as the backup for RestoreObject.
  for (int i = 0; i < line->GetCoordsCount(); ++i) copy->AddXY(line->GetX(i), line->GetY(i));
  return copy;
}

// --- dialog and commands -------------------------------------------------------------------------

void TPolyElementEditor::ExecuteDialog() {
  TNelpaDialog* dialog = FDialog;
  if (!dialog) return;
  TPolyElement* line = GetPolyElement();
  dialog->SetCaption(GetNewObject() ? "Nová linie" : "Stará linie");
  dialog->SetInput(FGElement ? static_cast<TElement*>(FGElement.Get()) : line);
  // No screen position service: the dialog opens at the last mouse point of the window.
  dialog->SetLeft(FMouseX);
  dialog->SetTop(FMouseY);
  dialog->SetPropertyStringByName("SnapTool", ObjectToText(FSnapTool.Get()));
  dialog->SetPropertyStringByName("FreeToDelete", FFreeToDelete ? "True" : "False");
  dialog->SetPropertyStringByName("FreeToChangeGeometry", FFreeToChangeGeometry ? "True" : "False");
  dialog->SetPropertyStringByName("AllowSwapDirection", FAllowSwapDirection ? "True" : "False");
  // The flag travels both ways: the dialog starts with the editor's value, and its own value is
  // taken back after the run.
  dialog->SetModified(FModified);
  dialog->DoIt();
  dialog->SendStatus();
  FModified = dialog->GetModified();
  if (auto* feature = As<TGeometryElement>(dialog->GetOutput()))
    if (feature != FGElement.Get()) SetGElement(feature);
  // Results not listed, such as 2, end in ConfirmAndStore, whereas 6 simply returns to editing.
  switch (dialog->GetResult()) {
  case 1:
    StoreObject();
    break;
  case 3:
    DeleteObject();
    break;
  case 4:
    DeletePoint();
    break;
  case 5:
    CloseObject();
    break;
  case 6:
    break;
  case 7: {
    // The copy is made while the old line is still held. It then replaces that line in the
    // feature, and both permissions are tested again for the new geometry.
    auto* copy = As<TPolyElement>(CreateObjectCopy());
    SetPolyElement(copy);
    if (TGeometryElement* feature = FGElement) feature->SetGeometry(copy);
    TestForDelete();
    TestForChangeGeometry();
    break;
  }
  case 8:
    if (!FModified && !FCanCreateNewObject) {
      StoreObject();
      NextNearLine();
    }
    break;
  case 9:
    SwapDirection();
    break;
  default:
    ConfirmAndStore();
    break;
  }
}

// Lets the line go, first returning an element taken from the model to its noted owners if nothing
// else holds it. Emptying FTakenFrom beforehand, as DeleteObject does, prevents the return.
void TPolyElementEditor::releaseLine() {
  // The element taken from the model, or what replaced it when a copy was
  // made in its place (the line dialog's result 7).
  TElement* taken = GetInput();
  if (!taken && !FTakenFrom.empty())
    taken = FGElement ? static_cast<TElement*>(FGElement.Get()) : GetPolyElement();
  if (taken && !FTakenFrom.empty()) {
    // Held by nothing but the editor: nothing stored it, so it goes back.
    const int others = taken->GetOwnersCount() - (taken->IsMyOwner(this) ? 1 : 0);
    // With the editor as sole owner the count is 1 - 1 = 0 and the element goes back; once a layer
    // has adopted it, 2 - 1 = 1 and it stays there.
    if (others == 0)
      for (TElementRef<TEntity>& owner : FTakenFrom)
        if (TEntity* entity = owner) entity->AddElement(taken);
  }
  FTakenFrom.clear();
  SetPolyElement(nullptr);
}

// Serves unchanged lines as well: without a store tool, or with fewer than two vertices, nothing
// is stored and releaseLine returns a taken element to its owners.
void TPolyElementEditor::StoreObject() {
  if (TPolyElement* line = GetPolyElement()) {
    // The extent and label values must match the vertices before the store tool reads the line.
    line->RecalculateRect();
    line->CalculateLabelProps();
    if (TTool* store = FStoreTool; store && line->GetCoordsCount() >= 2) {
      store->SetInput(line);
      store->DoIt();
      PostMsg(tm_ModelChanged, nullptr, nullptr, false);
    }
    // Erases the feedback while the line is still held; after releaseLine there would be nothing
    // to draw.
    XORDraw();
    PostMsgToOwners(tm_Review, line, false);
  }
  releaseLine();
  FModified = false;
  FSwap = false;
  On_Activate();
  pumpTwice();
}

// Runs the dialog without its form, so the dialog can still supply another feature, then stores.
// The previous form setting is put back, and the dialog's result code is not consulted.
void TPolyElementEditor::CheckAndStoreObject() {
  if (TNelpaDialog* dialog = FDialog) {
    TPolyElement* line = GetPolyElement();
    dialog->SetInput(FGElement ? static_cast<TElement*>(FGElement.Get()) : line);
    const bool dontShow = dialog->GetDontShowForm();
    dialog->SetDontShowForm(true);
    dialog->DoIt();
    dialog->SetDontShowForm(dontShow);
    if (auto* feature = As<TGeometryElement>(dialog->GetOutput()))
      if (feature != FGElement.Get()) SetGElement(feature);
  }
  StoreObject();
}

// True means the line has been dealt with and the editor is free; false means the user cancelled
// and the line stays held with its changes.
bool TPolyElementEditor::ConfirmAndStore() {
  if (!FModified) {
    StoreObject();
    return true;
  }
  switch (AskConfirmWithCaption(GetName(), FConfirmText)) {
  case crAno:
    CheckAndStoreObject();
    return true;
  case crNe:
    XORDraw();
    RestoreObject();
    // StoreObject erases once more, so the restored line must be on screen by then. For a new line
    // RestoreObject leaves nothing held, and both later drawings do nothing.
    XORDraw();
    StoreObject();
    return true;
  default:
    return false;
  }
}

void TPolyElementEditor::RestoreObject() {
  if (GetNewObject()) {
    SetPolyElement(nullptr);
    return;
  }
  TPolyElement* backup = FPolyElementBackUp;
  TPolyElement* line = GetPolyElement();
  if (!backup || !line) return;
  // The vertices are replaced inside the same element, so owners that refer to the line keep it.
  line->FreeAll();
  for (int i = 0; i < backup->GetCoordsCount(); ++i) line->AddXY(backup->GetX(i), backup->GetY(i));
  line->RecalculateRect();
  // FSwap is set after an odd number of reversals. After two, the area flags are already back and
  // must not be flipped again.
  if (FSwap) flipOrigins(line);
  FActualCrdIndex = -1;
  FModified = false;
  FSwap = false;
}

void TPolyElementEditor::DeleteObject() {
  // Emptied first, so that no later releaseLine puts the deleted element back into the model.
  FTakenFrom.clear();
  CreateNewObject();
  PostMsg(tm_ModelChanged, nullptr, nullptr, false);
  ProcessMessages();
  if (GetInput()) On_Activate();
}

void TPolyElementEditor::DeletePoint() {
  TPolyElement* line = GetPolyElement();
  if (!line) return;
  const int n = line->GetCoordsCount();
  if (n < 2 || FActualCrdIndex < 0 || FActualCrdIndex >= n) return;
  XORDraw();
  line->FreeElementIndex(FActualCrdIndex);
  line->RecalculateRect();
  // Of 5 vertices, deleting number 4 moves the mark to 3, while deleting number 2 leaves it at 2,
  // now the vertex that followed.
  if (FActualCrdIndex >= line->GetCoordsCount()) FActualCrdIndex = line->GetCoordsCount() - 1;
  FModified = true;
  XORDraw();
}

void TPolyElementEditor::CloseObject() {
  TPolyElement* line = GetPolyElement();
  // Fewer than three vertices enclose nothing. A triangle becomes a line of 4 vertices, the last
  // at the place of the first.
  if (!line || line->GetCoordsCount() < 3) return;
  XORDraw();
  line->AddXY(line->GetX(0), line->GetY(0));
  FModified = true;
  XORDraw();
}

void TPolyElementEditor::SwapDirection() {
  TPolyElement* line = GetPolyElement();
  if (!line) return;
  XORDraw();
  const int n = line->GetCoordsCount();
  // Swaps pairs from both ends inwards: with 5 vertices, 0 with 4 and 1 with 3, while 2 stays.
  for (int i = 0; i < n / 2; ++i) line->ExchangeElementsIndex(i, n - 1 - i);
  flipOrigins(line);
  FModified = true;
  FSwap = !FSwap;
  XORDraw();
}

// Sends the two lengths joined by a colon: 12.5 and 3 give "12.5:3". With no line held the text
// stays "0:0".
void TPolyElementEditor::SendInfo() {
  // One fixed number format, whatever the user's locale: readers parse it back.
  std::string text = "0:0";
  if (TPolyElement* line = GetPolyElement())
    text = FloatToStrGeneral(line->GetLength(), '.') + ":" +
           FloatToStrGeneral(line->GetLastLength(), '.');
  PostTextMsgToOwners(tm_LengthChanged, text);
}

void TPolyElementEditor::FindNearLines() {
  TQuickEntity* near = GetNearLines();
  near->Clear();
  TFindRectEntityInQTreeByXY* finder = GetQTFinder();
  auto* tree = As<TQTree>(finder->GetInput());
  const double tolerance = finder->GetTolerance();
  // Written as a negation so that a NaN tolerance is refused too; the list then stays empty.
  if (!tree || !(tolerance > 0)) return;
  const double x = finder->GetX(), y = finder->GetY();
  TQTreeWalker walker;
  // The rectangle is the single point widened by the tolerance. The tree supplies candidates, and
  // IsHitByXY below decides whether the point really hits them.
  for (TElement* e = walker.GetFirstElementForRectangle(tree, x, y, x, y, tolerance); e;
       e = walker.GetNextElement()) {
    if (near->IndexOf(e) >= 0) continue;
    auto* entity = As<TRectEntity>(e);
    if (entity && entity->IsHitByXY(x, y, tolerance)) near->AddElement(entity);
  }
}

void TPolyElementEditor::NextNearLine() {}

// A new line, or a missing check tool, leaves both permissions granted. Otherwise the tool's
// answer sets both, so a line that may not be deleted may not change its geometry either.
void TPolyElementEditor::TestForDelete() {
  FFreeToDelete = true;
  FFreeToChangeGeometry = true;
  TBooleanTool* check = FAllowDeleteTool;
  if (!GetNewObject() && check) {
    check->SetInput(GetPolyElement());
    check->DoIt();
    FFreeToDelete = check->GetResult();
    FFreeToChangeGeometry = FFreeToDelete;
  }
}

void TPolyElementEditor::TestForChangeGeometry() {
  // Relies on TestForDelete having run just before: a refusal there stands, and this check can
  // only narrow a granted permission.
  if (!FFreeToDelete) return;
  FFreeToChangeGeometry = true;
  TBooleanTool* check = FAllowChangeGeometryTool;
  if (!GetNewObject() && check) {
    check->SetInput(GetPolyElement());
    check->DoIt();
    FFreeToChangeGeometry = check->GetResult();
  }
}

void TPolyElementEditor::CreatePopUp(int32_t aX, int32_t aY) {
  if (!GetDevice()) return;
  static TGuiMenu* menu = nullptr; // the application's; one menu serves every editor
  // The previous menu is freed at the next call instead of after the popup, because its action may
  // run later than this method.
  delete menu;
  menu = new TGuiMenu;
  const int sub = menu->AddSubmenu("");
  menu->AddItem(sub, "X=" + FloatToStrGeneral(FActX), nullptr);
  menu->AddItem(sub, "Y=" + FloatToStrGeneral(FActY), nullptr);
  // The action may run after this call has returned, so it holds a reference and tests it before
  // use.
  TElementRef<TPolyElementEditor> self(this);
  menu->AddItem(sub, "Potvrzení", [self] {
    if (TPolyElementEditor* editor = self) editor->ConfirmPopUp();
  });
  PopupGuiSubmenu(*menu, sub, aX, aY);
}

// Stores the held line directly, without running the dialog as CheckAndStoreObject does.
void TPolyElementEditor::ConfirmPopUp() {
  TPolyElement* line = GetPolyElement();
  if (!line) return;
  line->RecalculateRect();
  line->CalculateLabelProps();
  if (TTool* store = FStoreTool) {
    store->SetInput(line);
    store->DoIt();
  }
  XORDraw();
  PostMsgToOwners(tm_Review, line, false);
  ProcessMessages();
  releaseLine();
  On_Activate();
}

// --- TPolyLineEditor -----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TPolyLineEditor, TPolyElementEditor, "t_GraphicEditors") {
  b.Float<&TPolyLineEditor::GetLength, nullptr>("Length");
}

// The qualified call picks this class's version, so the editor starts out holding an empty line.
TPolyLineEditor::TPolyLineEditor() { TPolyLineEditor::CreateNewObject(); }

int32_t TPolyLineEditor::GetCursor() { return TPolyElementEditor::GetCursor(); }

double TPolyLineEditor::GetLength() {
  TPolyElement* line = GetPolyElement();
  return line ? line->GetLength() : 0;
}

void TPolyLineEditor::CreateNewObject() {
  // The old feedback needs the old line and vertex index, so it is erased before either is
  // replaced.
  if (GetPolyElement()) XORDraw();
  SetGElement(nullptr);
  SetPolyElement(new TPolyLineElement);
  FActualCrdIndex = -1;
  FMovedCrdIndex = -1;
}

void TPolyLineEditor::XORDraw() {
  TPolyElement* line = GetPolyElement();
  if (!line || !GetDevice()) return;
  preparePen(1);
  // A single vertex has no segment to draw but still gets its handles.
  if (line->GetCoordsCount() >= 2) drawLine(false);
  drawHandles();
}

void TPolyLineEditor::On_tm_DragDrop(TNelpaMessage*&, bool&) {
  TPolyElement* line = GetPolyElement();
  if (!line) return;
  if (GetSnapping()) SnapDraw(0, 0);
  // Set by the last On_tm_DragOver when the dragged end came near the other one; without it the
  // drop leaves the vertex where it is.
  if (!FCloseEnds) return;
  const int n = line->GetCoordsCount();
  if (n < 2 || (FActualCrdIndex != 0 && FActualCrdIndex != n - 1)) return;
  XORDraw();
  // The dragged end takes the other end's coordinates exactly.
  const int other = FActualCrdIndex == 0 ? n - 1 : 0;
  line->SetX(FActualCrdIndex, line->GetX(other));
  line->SetY(FActualCrdIndex, line->GetY(other));
  XORDraw();
}

// --- TShapeEditor --------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TShapeEditor, TPolyElementEditor, "t_GraphicEditors") {
  b.Float<&TShapeEditor::GetLength, nullptr>("Length");
  b.Float<&TShapeEditor::GetArea, nullptr>("Area");
}

TShapeEditor::TShapeEditor() { TShapeEditor::CreateNewObject(); }

int32_t TShapeEditor::GetCursor() { return TPolyElementEditor::GetCursor(); }

double TShapeEditor::GetLength() {
  TPolyElement* line = GetPolyElement();
  return line ? line->GetLength() : 0;
}

double TShapeEditor::GetArea() {
  TPolyElement* line = GetPolyElement();
  const double area = line ? std::fabs(line->GetArea()) : 0;
  // The sign depends on the direction of the line and is dropped: -12.5 gives 12.5. Tiny
  // remainders such as 3e-9 count as 0.
  return area < 1e-7 ? 0 : area;
}

void TShapeEditor::CreateNewObject() {
  if (GetPolyElement()) XORDraw();
  SetPolyElement(new TPolyLineElement);
  FActualCrdIndex = -1;
  FMovedCrdIndex = -1;
}

void TShapeEditor::XORDraw() {
  TPolyElement* line = GetPolyElement();
  if (!line || !GetDevice()) return;
  preparePen(1);
  const int n = line->GetCoordsCount();
  // The closing edge is drawn from three vertices on. With two it would run back over the same
  // segment, and XOR would erase it.
  if (n >= 2) drawLine(n > 2);
  drawHandles();
}

// Keeps the inherited length message from being sent for shapes.
void TShapeEditor::SendInfo() {}

void RegisterPolylineEditorClasses() {
  // Makes repeated calls harmless: the classes are registered once.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TPolyLineEditor::StaticClass());
  RegisterElementClass(&TShapeEditor::StaticClass());
}

} // namespace kuv
