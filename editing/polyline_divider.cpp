// The polyline divider.
#include "editing/polyline_divider.h"

#include "drawing/device.h"
#include "drawing/input_events.h"
#include "editing/graphic_selectors.h"
#include "geometry/coordinates.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/quad_tree.h"
#include "model/class_registry.h"
#include "platform/application.h"
#include "platform/graphics/canvas.h"

#include <algorithm>

namespace kuv {

// One cut runs through FEditorStatus: a release in gesSelect takes the line found by the finder
// and enters gesSetup, mouse moves then choose the cut vertex, and the next release calls
// StoreObject, or dropLine for the right button. The feedback is XOR drawing, so whatever it
// depends on has to change between an erasing and a drawing XORDraw.
KUV_IMPLEMENT_CLASS(TPolyLineDivider, TPolyLineEditorNoFrame, "t_GraphicEditors") {}

TPolyLineDivider::TPolyLineDivider() { FEditorStatus = gesPrepare; }

void TPolyLineDivider::On_Activate() {
  // Set ahead of the inherited activation, so that it runs with the flag already false; dropLine
  // and StoreObject come back through here too.
  FCanCreateNewObject = false;
  TPolyLineEditorNoFrame::On_Activate();
}

void TPolyLineDivider::On_tm_MouseDown(TNelpaMessage*& message, bool& handled) {
  // Pick and cut both happen on the release, so the press is kept from the inherited handler in
  // these states.
  if (FEditorStatus == gesPrepare || FEditorStatus == gesSelect || FEditorStatus == gesSetup)
    return;
  TPolyLineEditorNoFrame::On_tm_MouseDown(message, handled);
}

void TPolyLineDivider::On_tm_MouseMove(TNelpaMessage*& message, bool& handled) {
  auto* mouse = As<TNelpaMouseEvent>(message);
  if (!mouse || FEditorStatus == gesPrepare) return;
  if (FEditorStatus == gesSetup) {
    TPolyElement* line = GetPolyElement();
    // StoreObject raises this flag while it cuts and pumps messages, so a move delivered meanwhile
    // draws nothing.
    if (!line || FIgnoreMouseMove) return;
    // Erases with the mouse point and vertex index that were drawn, before both change.
    XORDraw();
    setActFromPixel(mouse->GetX(), mouse->GetY());
    double best = -1;
    // End vertices are left out because a cut there would leave a part of one vertex: with 5
    // vertices, 1 to 3 are tried. Squared distances are enough to compare, and a tie keeps the
    // lower index.
    for (int i = 1; i <= line->GetCoordsCount() - 2; ++i) {
      const double dx = line->GetX(i) - FActX, dy = line->GetY(i) - FActY;
      const double d = dx * dx + dy * dy;
      if (best < 0 || d < best) {
        best = d;
        FActualPointIndex = i;
      }
    }
    XORDraw();
    return;
  }
  TPolyLineEditorNoFrame::On_tm_MouseMove(message, handled);
}

void TPolyLineDivider::On_tm_MouseUp(TNelpaMessage*& message, bool& handled) {
  auto* mouse = As<TNelpaMouseEvent>(message);
  if (!mouse || FEditorStatus == gesPrepare) return;
  if (FEditorStatus == gesSetup) {
    if (mouse->GetButton() == mbRight) {
      XORDraw();
      dropLine();
      return;
    }
    StoreObject();
    return;
  }
  if (FEditorStatus != gesSelect) {
    TPolyLineEditorNoFrame::On_tm_MouseUp(message, handled);
    return;
  }
  if (GetZeroActivity()) return;
  TElement* found = GetQTFinder()->GetOutput();
  TPolyElement* line = nullptr;
  auto* feature = As<TGeometryElement>(found);
  if (feature)
    line = As<TPolyLineElement>(feature->GetGeometry());
  else
    line = As<TPolyLineElement>(found);
  if (!line) return;
  SetHighActivity(true);
  SetInput(found);
  setActualLevelOf(found);
  SendProjectChange();
  // The line stays where it is: the editor becomes one more holder.
  if (feature)
    SetGElement(feature);
  else
    SetPolyElement(line);
  // CreateObjectCopy reads the held line, so the line has to be set first.
  SetPolyElementBackUp(As<TPolyElement>(CreateObjectCopy()));
  StartEditing();
  ProcessMessages();
  FEditorStatus = gesSetup;
  // Vertex 1 is the first interior one, so a cut is valid before the mouse moves.
  FActualPointIndex = 1;
  XORDraw();
}

void TPolyLineDivider::XORDraw() {
  TPolyElement* line = GetPolyElement();
  TDevice* device = GetDevice();
  // A line of two vertices has no interior vertex to cut at.
  if (!line || !device || line->GetCoordsCount() <= 2) return;
  preparePen(1);
  const int n = line->GetCoordsCount();
  const bool cutValid = FActualPointIndex > 0 && FActualPointIndex < n - 1;
  if (FEditorStatus == gesSetup && cutValid) {
    device->SetPen(TPen{FColor, psDot, 1, pmXor});
    device->MoveTo(line->GetX(FActualPointIndex), line->GetY(FActualPointIndex));
    device->LineTo(FActX, FActY);
    preparePen(1);
  }
  drawLine(false);
  const double h = modelLength(2);
  for (int i = 0; i < n; ++i) DrawRect(line->GetX(i), line->GetY(i), h);
  if (cutValid)
    DrawRect(line->GetX(FActualPointIndex), line->GetY(FActualPointIndex), modelLength(4));
}

void TPolyLineDivider::dropLine() {
  SetGElement(nullptr);
  SetPolyElement(nullptr);
  SetPolyElementBackUp(nullptr);
  SetInput(nullptr);
  FModified = false;
  FSwap = false;
  On_Activate();
  pumpTwice();
}

void TPolyLineDivider::StoreObject() {
  FIgnoreMouseMove = true;
  XORDraw();
  TElementRef<TPolyElement> line = GetPolyElement();
  const int cut = FActualPointIndex;
  if (line && line->GetCoordsCount() > 2 && cut > 0 && cut < line->GetCoordsCount() - 1) {
    TElementRef<TPolyElement> piece = new TPolyLineElement;
    // The cut vertex ends up in both parts, so they still touch. With 5 vertices and cut 2, the
    // piece gets 0, 1, 2; the loop below frees 1, then 0, and the line keeps 2, 3, 4.
    for (int i = 0; i <= cut; ++i) piece->AddXY(line->GetX(i), line->GetY(i));
    for (int i = cut - 1; i >= 0; --i) line->FreeElementIndex(i);
    line->RecalculateRect();
    line->CalculateLabelProps();
    line->SetAngle(0);
    piece->RecalculateRect();
    piece->CalculateLabelProps();
    // Where both parts lie, for the redraw.
    auto* changed = new TGeometryElementCollection;
    changed->SetName("2");
    changed->SetMinX(std::min(line->GetMinX(), piece->GetMinX()));
    changed->SetMinY(std::min(line->GetMinY(), piece->GetMinY()));
    changed->SetMaxX(std::max(line->GetMaxX(), piece->GetMaxX()));
    changed->SetMaxY(std::max(line->GetMaxY(), piece->GetMaxY()));
    // The editor lets go first, so the message goes to the line's remaining holders.
    SetGElement(nullptr);
    SetPolyElement(nullptr);
    SetPolyElementBackUp(nullptr);
    if (TPolyElement* held = line) held->PostMsgToOwners(tm_DivideGeometry, piece, false);
    // The holders must have handled the message before the ownership test below.
    ProcessMessages();
    // A piece that no holder of the line adopted is not kept.
    if (TPolyElement* orphan = piece; orphan && orphan->NoOwners()) delete orphan;
    FEditorStatus = gesSelect;
    PostMsg(tm_ModelChanged, nullptr, GetActualProject(), false);
    PostMsgToOwners(tm_ReviewByElement, changed, true);
  }
  // Repeated for the case where the cut was not valid: the line is then let go whole.
  SetGElement(nullptr);
  SetPolyElement(nullptr);
  SetPolyElementBackUp(nullptr);
  SetInput(nullptr);
  FModified = false;
  On_Activate();
  FIgnoreMouseMove = false;
  pumpTwice();
}

void RegisterPolylineDividerClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TPolyLineDivider::StaticClass());
}

} // namespace kuv
