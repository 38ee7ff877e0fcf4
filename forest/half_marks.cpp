// The half merge-mark editor.
#include "forest/half_marks.h"

#include "drawing/device.h"
#include "drawing/input_events.h"
#include "drawing/page.h"
#include "editing/snapping.h"
#include "exchange/dired_elements.h"
#include "geometry/geometry_elements.h"
#include "geometry/plane_geometry.h"
#include "geometry/quad_tree.h"
#include "model/class_registry.h"
#include "platform/application.h"
#include "platform/ui_service.h"
#include "shell/ask_confirm.h"
#include "symbology/point_symbols.h"

#include <cmath>
#include <numbers>

namespace kuv {

namespace {

constexpr TColor kHalfMarkSilver = 0xC0C0C0;
constexpr double kHalfPi = std::numbers::pi / 2;

// A nil point gives nil, so XORDraw can pass FS2 straight in even when no partner was found.
TGeometry* pointGeometry(TDiredPointElement* point) {
  return point ? point->GetGeometry() : nullptr;
}

double directionOf(double x1, double y1, double x2, double y2) {
  double distance = 0, angle = 0;
  DistanceAndAngle({x1, y1}, {x2, y2}, distance, angle);
  return angle;
}

// The remainder folds the difference into the range from -pi to pi, so angles a full turn apart
// agree: 3/2 pi against -1/2 pi differs by 2 pi, which folds to 0.
bool sameAngle(double a, double b) {
  return std::fabs(std::remainder(a - b, 2 * std::numbers::pi)) < 1e-6;
}

} // namespace

// The angles must stand a quarter turn to either side of the direction d from the first point to
// the second: with d = 0, pi/2 at the first and -pi/2 at the second. Coinciding points have no
// direction and are refused.
bool IsHalfMarkPair(double x1, double y1, double a1, double x2, double y2, double a2) {
  if (x1 == x2 && y1 == y2) return false;
  const double d = directionOf(x1, y1, x2, y2);
  return sameAngle(a1, d + kHalfPi) && sameAngle(a2, d - kHalfPi);
}

KUV_IMPLEMENT_CLASS(TPulslucky, TGraphicEditor, "t_Sluckovani") {
  using T = TPulslucky;
  b.String<&T::GetDetLevel, &T::SetDetLevel>("DetLevel");
  b.String<&T::GetSLULevel, &T::SetSLULevel>("SLULevel");
  b.Integer<&T::GetPixelTolerance, &T::SetPixelTolerance>("PixelTolerance");
  b.Integer<&T::GetSlucka, &T::SetSlucka>("Slucka");
  b.Integer<&T::GetGroupColor, &T::SetGroupColor>("GroupColor");
  b.Integer<&T::GetGroup, &T::SetGroup>("Group");
  b.Float<&T::GetMinDistance, &T::SetMinDistance>("MinDistance");
}

TPulslucky::TPulslucky() {
  FColor = kHalfMarkSilver;
  auto* snap = new TPointLineSnapTool;
  snap->SetSnapToLine(true);
  snap->SetSnapToLinePoint(false);
  snap->SetSnapToLineBody(true);
  snap->SetSnapDistance(10);
  // The tool becomes a child of the editor; FSnapTool is only a shortcut to it, which ForgetChild
  // clears when the child goes.
  AddElement(snap);
  FSnapTool = snap;
}

// SetCursorIndex is called with the numbers 0 to 4, so the order of these names must stay in step
// with them.
void TPulslucky::RegisterCursors() {
  for (const char* name : {"NOSELECT", "PULSLU1", "PULSLU2", "PULSLUNEW", "PULSLUOLD"})
    NewCursorname(name);
}

void TPulslucky::ForgetChild(TElement* child) {
  TGraphicEditor::ForgetChild(child);
  if (!child) return;
  FLayers.Forget(child);
  if (child == FSnapTool.Get()) FSnapTool = nullptr;
}

TRectEntityQTree* TPulslucky::GetDetQT() const { return FLayers.DetQT.Get(); }
TRectEntityQTree* TPulslucky::GetSLUQT() const { return FLayers.SLUQT.Get(); }
TPointLineSnapTool* TPulslucky::GetSnapTool() const { return FSnapTool.Get(); }
TDiredPointElement* TPulslucky::GetS1() const { return FS1.Get(); }
TDiredPointElement* TPulslucky::GetS2() const { return FS2.Get(); }

// --- activation ---

void TPulslucky::On_Activate() {
  TGraphicEditor::On_Activate();
  // The mouse handlers return at once in this state, so none of them works with half-built trees;
  // gesEdit at the end lets them in.
  FEditorStatus = gesPrepare;
  FLayers.LookUp();
  FLayers.FreeTrees();
  // The old trees have just been freed, so the snap tool must let go of its one before a new one
  // is built.
  if (TPointLineSnapTool* snap = FSnapTool) snap->SetFrameQT(nullptr);
  if (FLayers.MarkLayer) {
    FLayers.BuildTrees(true);
    if (TPointLineSnapTool* snap = FSnapTool) snap->SetFrameQT(FLayers.DetQT);
  }
  GetQTFinder()->SetBusy(false);
  FStatus = ssFind;
  // A distance below 0.001 counts as not set and becomes 2.
  if (FMinDistance < 0.001) FMinDistance = 2;
  FLayers.LoadSymbols();
  FEditorStatus = gesEdit;
}

// --- following the mouse ---

bool TPulslucky::snapAt(double x, double y) {
  TPointLineSnapTool* snap = FSnapTool;
  if (!snap) return false;
  snap->SetX(x);
  snap->SetY(y);
  snap->DoIt();
  return snap->GetSnapped();
}

// Sets what the next click in ssFind will do. An existing mark wins over a line: the line is tried
// only when the finder has no output, so FSluFound and FSnapped are not both set.
void TPulslucky::ChangeCursor() {
  TFindRectEntityInQTreeByXY* finder = GetQTFinder();
  if (finder->GetBusy()) return;
  FSluFound = false;
  FSnapped = false;
  int32_t cursor = 0;
  finder->SetInput(FLayers.SLUQT.Get());
  // Clears the previous hit, which would otherwise be read again below when there is no tree and
  // the search is skipped.
  finder->SetOutput(nullptr);
  finder->SetX(FX);
  finder->SetY(FY);
  finder->SetTolerance(FLayers.ModelLength(FPixelTolerance));
  if (FLayers.SLUQT) finder->DoIt();
  if (auto* point = As<TDiredPointElement>(finder->GetOutput())) {
    FSluFound = true;
    cursor = point->FPresnost == 10 ? 1 : point->FPresnost == 11 ? 2 : 4;
  } else if (finder->GetOutput()) {
    FSluFound = true;
    cursor = 4;
  } else if (snapAt(FX, FY)) {
    FSnapped = true;
    cursor = 3;
  }
  SetCursorIndex(cursor);
}

// While the mouse stays on a line in ssFirst, the first point slides along it; leaving the line
// fixes that point and starts ssSecond. There the second point snaps to a line or follows the
// mouse, and FSnapped tells On_tm_MouseUp whether it may be stored.
void TPulslucky::ChangePosition() {
  FSnapped = false;
  if (snapAt(FX, FY)) {
    FSnapped = true;
    TPointLineSnapTool* snap = FSnapTool;
    if (FStatus == ssFirst) {
      FP1X = snap->GetSnapX();
      FP1Y = snap->GetSnapY();
    } else {
      FP2X = snap->GetSnapX();
      FP2Y = snap->GetSnapY();
      SetCursorIndex(2);
    }
  } else if (FStatus == ssFirst) {
    SetCursorIndex(2);
    FStatus = ssSecond;
    FP2X = FX;
    FP2Y = FY;
  } else {
    FP2X = FX;
    FP2Y = FY;
    SetCursorIndex(0);
  }
  XORDraw();
}

void TPulslucky::On_tm_MouseMove(TNelpaMessage*& message, bool&) {
  if (FEditorStatus == gesPrepare || (GetZeroActivity() && !GetHighActivity())) return;
  double x, y;
  if (!MouseModelPoint(message, x, y)) return;
  // Erases the old rubber drawing by repeating it, so it must run before FX, FY or the points
  // change; ChangePosition then draws the new one.
  if (FStatus != ssFind) XORDraw();
  FX = x;
  FY = y;
  if (FStatus == ssFind)
    ChangeCursor();
  else if (FStatus == ssFirst || FStatus == ssSecond)
    ChangePosition();
}

// --- clicks ---

void TPulslucky::On_tm_MouseUp(TNelpaMessage*& message, bool&) {
  if (FEditorStatus == gesPrepare || (GetZeroActivity() && !GetHighActivity())) return;
  auto* mouse = As<TNelpaMouseEvent>(message);
  if (!mouse) return;
  if (mouse->GetButton() != mbLeft) {
    if (FStatus != ssFind) {
      XORDraw();
      FStatus = ssFind;
    }
    SetHighActivity(false);
    return;
  }
  switch (FStatus) {
  case ssFind:
    if (FSnapped) {
      // High activity stays on through both placing steps, as these branches return before the
      // SetHighActivity(false) at the end.
      SetHighActivity(true);
      SetCursorIndex(1);
      FStatus = ssFirst;
      FP1X = FSnapTool->GetSnapX();
      FP1Y = FSnapTool->GetSnapY();
      XORDraw();
      return;
    }
    if (FSluFound) {
      FS1 = As<TDiredPointElement>(GetQTFinder()->GetOutput());
      // The partner must be known before DeleteSlu, which draws the pair and words its question by
      // FS2.
      FindSecondPoint();
      FStatus = ssOld;
      DeleteSlu();
    }
    break;
  case ssFirst:
    XORDraw();
    SetCursorIndex(2);
    FStatus = ssSecond;
    FP2X = FX;
    FP2Y = FY;
    XORDraw();
    return;
  case ssSecond:
    // A second point off any line is not accepted; the editor stays in ssSecond and waits for
    // another click.
    if (!FSnapped) return;
    // The erasing call needs the status still at ssSecond, as XORDraw chooses its shapes by it.
    XORDraw();
    SetCursorIndex(0);
    FStatus = ssFind;
    StoreSlu();
    break;
  default:
    break;
  }
  SetHighActivity(false);
}

// --- storing and deleting ---

TDiredPointElement* TPulslucky::newPoint(double x, double y, double angle, uint8_t presnost) {
  auto* geometry = new TPointElement;
  geometry->SetMinX(x);
  geometry->SetMinY(y);
  geometry->SetAngle(angle);
  auto* point = new TDiredPointElement;
  point->SetGeometry(geometry);
  point->FBarva = static_cast<int16_t>(FGroupColor);
  point->FZnacka = static_cast<int16_t>(FSlucka);
  point->FDruh = static_cast<int16_t>(FGroup);
  point->FPresnost = presnost;
  return point;
}

void TPulslucky::StoreSlu() {
  double distance = 0, angle = 0;
  DistanceAndAngle({FP1X, FP1Y}, {FP2X, FP2Y}, distance, angle);
  // A distance equal to the minimum passes: with 2, a pair 1.99 apart is refused and one exactly 2
  // apart is stored.
  if (FMinDistance > distance) {
    UI().ShowMessage("Příliš malá vzdálenost mezi body, operace stornována cenzurou");
    return;
  }
  if (FGroupColor == 0) FGroupColor = 13;
  TEntity* layer = FLayers.MarkLayer;
  if (!layer) return;
  // The 10 end goes in directly before the 11 end, and FindSecondPoint relies on their being
  // neighbours in the layer. The angles are those IsHalfMarkPair expects.
  for (TDiredPointElement* point :
       {newPoint(FP1X, FP1Y, angle + kHalfPi, 10), newPoint(FP2X, FP2Y, angle - kHalfPi, 11)}) {
    layer->AddElement(point);
    // Lets ChangeCursor find the new mark without the trees being built again.
    if (TRectEntityQTree* tree = FLayers.SLUQT) tree->Add(point);
    PostMsgToOwners(tm_Review, point, false);
  }
  ProcessMessages();
  PostMsg(tm_ModelChanged, nullptr, nullptr, false);
}

// Looks for the partner beside FS1 in the layer's list: a 10 at position 6 expects an 11 at
// position 7, and the reverse. FS2 stays nil when the neighbour is absent, has the wrong value or
// does not face FS1.
void TPulslucky::FindSecondPoint() {
  FS2 = nullptr;
  TDiredPointElement* first = FS1;
  TEntity* layer = FLayers.MarkLayer;
  if (!first || !layer) return;
  const int at = layer->IndexOf(first);
  if (at < 0) return;
  int other = -1;
  uint8_t wanted = 0;
  if (first->FPresnost == 10) {
    other = at + 1;
    wanted = 11;
  } else if (first->FPresnost == 11) {
    other = at - 1;
    wanted = 10;
  }
  if (other < 0 || other >= layer->Count()) return;
  auto* candidate = As<TDiredPointElement>(layer->At(other));
  if (!candidate || candidate->FPresnost != wanted) return;
  // A neighbour of another pair is no partner: the two must face each other.
  TDiredPointElement* a = wanted == 11 ? first : candidate;
  TDiredPointElement* b = wanted == 11 ? candidate : first;
  TGeometry* ga = pointGeometry(a);
  TGeometry* gb = pointGeometry(b);
  if (!ga || !gb ||
      !IsHalfMarkPair(ga->GetX(), ga->GetY(), ga->GetAngle(), gb->GetX(), gb->GetY(),
                      gb->GetAngle()))
    return;
  FS2 = candidate;
}

void TPulslucky::DeleteSlu() {
  // Shows the pair while the question is open; the same call after the answer erases it. The
  // status must be ssOld and both references unchanged between the two.
  XORDraw();
  const bool both = FS2.Get() != nullptr;
  const bool yes =
      AskConfirm(std::string(both ? "Byly nalezeny oba body" : "Byl nalezen pouze jeden bod ") +
                 " - Opravdu je chcete zrušit?");
  XORDraw();
  if (yes) {
    TDevice* device = GetDevice();
    for (TElementRef<TDiredPointElement>* ref : {&FS1, &FS2}) {
      TDiredPointElement* point = ref->Get();
      if (!point) continue;
      if (TGeometry* g = pointGeometry(point); g && device && FLayers.Symbols) {
        // Paints over the symbol in white copy mode while the point's geometry still exists.
        device->SetPen(TPen{clWhite, psSolid, 1, pmCopy});
        FLayers.Symbols->SetDevice(device);
        FLayers.Symbols->PaintSymbol(g->GetX(), g->GetY(), g->GetAngle(), clWhite, FSlucka);
      }
      *ref = nullptr;
      DestroyElement(point);
    }
    PostMsg(tm_ModelChanged, nullptr, nullptr, false);
  }
  FStatus = ssFind;
  SetCursorIndex(0);
}

// --- the rubber drawing ---

void TPulslucky::drawSymbol(double x, double y, double angle) {
  if (!FLayers.Symbols) return;
  FLayers.Symbols->SetDevice(GetDevice());
  FLayers.Symbols->PaintSymbol(x, y, angle, FColor, FSlucka);
}

// The pen works in xor mode, so a second call with the same state removes what the first drew.
// Every change to the status or coordinates therefore has to fall between an erasing and a drawing
// call.
void TPulslucky::XORDraw() {
  TDevice* device = GetDevice();
  if (!device) return;
  device->SetBrush(TBrush{FColor, bsClear});
  device->SetPen(TPen{FColor, psDot, 1, pmXor});
  switch (FStatus) {
  case ssFirst:
    device->MoveTo(FP1X, FP1Y);
    device->LineTo(FX, FY);
    // The direction runs back from the mouse, so the quarter turn is subtracted: with the mouse at
    // direction 0 from the point, pi - pi/2 gives pi/2, the angle that StoreSlu would store.
    drawSymbol(FP1X, FP1Y, directionOf(FX, FY, FP1X, FP1Y) - kHalfPi);
    break;
  case ssSecond: {
    device->MoveTo(FP1X, FP1Y);
    device->LineTo(FP2X, FP2Y);
    const double d = directionOf(FP1X, FP1Y, FP2X, FP2Y);
    drawSymbol(FP1X, FP1Y, d + kHalfPi);
    drawSymbol(FP2X, FP2Y, d - kHalfPi);
    break;
  }
  case ssOld: {
    TGeometry* a = pointGeometry(FS1);
    TGeometry* b = pointGeometry(FS2);
    if (a && b) {
      device->MoveTo(a->GetX(), a->GetY());
      device->LineTo(b->GetX(), b->GetY());
    }
    for (TGeometry* g : {a, b})
      if (g) drawSymbol(g->GetX(), g->GetY(), g->GetAngle());
    break;
  }
  default:
    break;
  }
}

void RegisterHalfMarkClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TPulslucky::StaticClass());
}

} // namespace kuv
