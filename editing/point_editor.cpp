// The point editor.
#include "editing/point_editor.h"

#include "drawing/input_events.h"
#include "drawing/interpret.h"
#include "drawing/page.h"
#include "editing/node_editor.h"
#include "editing/tombstones.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/plane_geometry.h"
#include "geometry/quad_tree.h"
#include "model/class_registry.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/date_time.h"
#include "shell/nelpa_dialog.h"

#include <cmath>
#include <numbers>

namespace kuv {

namespace {

// Sets the flag for the lifetime of a step and clears it however the step ends.
class TStepGuard {
public:
  // The flag is set to true and later to false, not put back to its former value, so a guard must
  // not be nested on a flag that is already set. The callers test the flag first.
  explicit TStepGuard(bool& flag) : FFlag(flag) { FFlag = true; }
  ~TStepGuard() { FFlag = false; }
  // A copy would clear the flag when it ended, while the first guard's step was still running.
  TStepGuard(const TStepGuard&) = delete;
  TStepGuard& operator=(const TStepGuard&) = delete;

private:
  // Held by reference, so the flag has to outlive the guard.
  bool& FFlag;
};

bool shiftHeld(TNelpaMessage* message) {
  auto* event = As<TNelpaShiftEvent>(message);
  // The shift state is a set of bits, tested at position ssShift. A message that is no shift event
  // counts as shift not held.
  return event && (event->GetShift() & (1u << ssShift)) != 0;
}

void setPenMode(TDevice* device, TPenMode mode) {
  if (!device) return;
  // Changes a copy of the present pen, so that its other settings survive the change of mode; a
  // device without a pen gets a default one.
  TPen pen = device->GetPen() ? *device->GetPen() : TPen{};
  pen.Mode = mode;
  device->SetPen(pen);
}

} // namespace

// Lets the editor treat a feature and a bare geometry alike. An element that is neither gives
// null, so callers have to check.
TGeometry* PointGeometryOf(TElement* element) {
  if (auto* feature = As<TGeometryElement>(element)) return feature->GetGeometry();
  return As<TGeometry>(element);
}

KUV_IMPLEMENT_CLASS(TPointEditor, TGraphicEditor, "t_GraphicEditors") {
  using T = TPointEditor;
  b.String<&T::GetInterpretName, &T::SetInterpretName>("InterpretName");
  b.String<&T::GetLevelName, &T::SetLevelName>("LevelName");
  b.Integer<&T::GetPixelTolerance, &T::SetPixelTolerance>("PixelTolerance");
}

// The order matters, because the cursors are chosen by index elsewhere: 0 and 1 for hovering over
// nothing or over a point, 2 and 3 for dragging a new or an old point.
void TPointEditor::RegisterCursors() {
  NewCursorname("POINTNEW");
  NewCursorname("POINTOLD");
  NewCursorname("POINTNEWMOVE");
  NewCursorname("POINTOLDMOVE");
}

void TPointEditor::ForgetChild(TElement* child) {
  TGraphicEditor::ForgetChild(child);
  // The tree is also a child of the editor, so the field must be cleared when that child goes.
  if (child && child == FLevelQT.Get()) FLevelQT = nullptr;
}

// --- properties ----------------------------------------------------------------------------------

std::string TPointEditor::GetInterpretName() const {
  TInterpret* renderer = GetInterpret();
  return renderer ? renderer->GetName() : std::string();
}

void TPointEditor::SetInterpretName(const std::string& value) {
  // The old renderer goes first, so a name that is unknown or names no renderer class leaves the
  // editor without one.
  SetInterpret(nullptr);
  const TClass* cls = GetRegisteredClass(value);
  if (!cls || !cls->InheritsFrom(&TInterpret::StaticClass())) return;
  auto* renderer = As<TInterpret>(cls->CreateInstance());
  if (!renderer) return;
  // Named by its class, so that the stored name makes the same renderer again.
  renderer->SetName(cls->Name());
  SetInterpret(renderer);
}

void TPointEditor::SetLevelName(const std::string& value) {
  FLevelName = value;
  // Looked up here and once more in On_Activate, so a layer that cannot be found yet may still be
  // found then.
  FLevel = FLevelName.empty() ? nullptr : FindLevel(FLevelName);
}

void TPointEditor::setLevelQT(TRectEntityQTree* tree) {
  // The exchange works on a plain pointer, so the old tree is copied out of the reference and the
  // field is set afterwards.
  TElement* present = FLevelQT.Get();
  ExchangeFieldElement(present, tree);
  FLevelQT = tree;
}

// --- activation ----------------------------------------------------------------------------------

void TPointEditor::PrepareQTree() {
  // Builds the search tree over the layer's elements, which hovering uses to find the point under
  // the mouse. The tree becomes the editor's before it is filled, and the progress display is
  // closed whether or not the filling throws.
  TEntity* level = FLevel;
  if (!level) return;
  StartProgress("Příprava vrstev...", 0, 100);
  auto* tree = new TRectEntityQTree;
  tree->SetName("LEVEL QT");
  setLevelQT(tree);
  try {
    FillTreeFrom(tree, level);
  } catch (...) {
    EndProgress();
    throw;
  }
  EndProgress();
}

void TPointEditor::On_Activate() {
  FLevel = FindLevel(FLevelName);
  // Without its layer the editor does not activate; IsPossibleToDeactivate lets it go without
  // further questions in that case.
  if (!FLevel) return;
  SetHighActivity(true);
  // While this status holds, mouse presses and releases are ignored, so no point can be picked
  // from a half-filled tree.
  FEditorStatus = gesPrepare;
  // Has to be asked before the base activation; an editor that is already active keeps its tree.
  if (!GetActive()) PrepareQTree();
  FEditorStatus = gesSelect;
  GetQTFinder()->SetBusy(false);
  TGraphicEditor::On_Activate();
  SetHighActivity(false);
}

bool TPointEditor::IsPossibleToDeactivate() {
  return !FLevel || TGraphicEditor::IsPossibleToDeactivate();
}

// --- feedback ------------------------------------------------------------------------------------

void TPointEditor::XORDraw() {
  TInterpret* renderer = GetInterpret();
  TDevice* device = GetDevice();
  if (!renderer || !GetPoint() || !device) return;
  setPenMode(device, pmNotXor);
  renderer->DoIt();
  PostMsgToOwners(tm_RePaint, nullptr, false);
}

// Draws the picked point over its present picture in copy mode, with Barva set to 0 for the time
// of the drawing. The colour is saved as a string and put back even if the renderer throws, so the
// model keeps its value.
void TPointEditor::paintOver() {
  TElement* point = GetPoint();
  TInterpret* renderer = GetInterpret();
  TDevice* device = GetDevice();
  if (!point || !renderer || !device || !point->HasPropertyByName("Barva")) return;
  const std::string colour = point->GetPropertyStringByName("Barva");
  point->SetPropertyLongIntByName("Barva", 0);
  setPenMode(device, pmCopy);
  renderer->SetInput(point);
  renderer->Reset(device);
  try {
    renderer->DoIt();
  } catch (...) {
    point->SetPropertyStringByName("Barva", colour);
    throw;
  }
  point->SetPropertyStringByName("Barva", colour);
}

void TPointEditor::On_tm_Resize(TNelpaMessage*& message, bool& handled) {
  TGraphicEditor::On_tm_Resize(message, handled);
  XORDraw();
}

// --- picking -------------------------------------------------------------------------------------

void TPointEditor::CHangeSelectCursor() {
  // Runs the finder at the mouse position. Its Output does more than choose the cursor:
  // On_tm_MouseDown takes it as the picked point without searching again.
  TFindRectEntityInQTreeByXY* finder = GetQTFinder();
  if (finder->GetBusy()) return;
  TDevice* device = GetDevice();
  TPageProjection* projection = device ? device->GetProjection() : nullptr;
  finder->SetInput(FLevelQT.Get());
  finder->SetX(FX);
  finder->SetY(FY);
  // The tolerance is given in pixels and turned into model length, so the reach on the screen
  // stays the same at each scale. Without a projection it is 0.
  finder->SetTolerance(projection ? projection->GetModelLength(FPixelTolerance) : 0);
  finder->DoIt();
  SetCursorIndex(finder->GetOutput() ? 1 : 0);
}

void TPointEditor::On_tm_MouseMove(TNelpaMessage*& message, bool& handled) {
  (void)handled;
  // A move that arrives while a drag or turning step pumps messages is passed over.
  if (FIsDraged) return;
  // The same mouse move searches for a point while selecting and turns the held point during
  // setup.
  if (FEditorStatus == gesSelect) {
    if (MouseModelPoint(message, FX, FY)) CHangeSelectCursor();
  } else if (FEditorStatus == gesSetup) {
    if (MouseModelPoint(message, FActX, FActY)) ChangeAngle();
  }
}

// Takes hold of a point with the left button, or opens the dialog for a temporary one with the
// right. With the left button, the finder's last hit is picked up; if there is none, the dialog
// silently makes a feature for a new point. The matching release or drop stores it.
void TPointEditor::On_tm_MouseDown(TNelpaMessage*& message, bool& handled) {
  if (FEditorStatus == gesPrepare || FEditorStatus == gesSetup || GetZeroActivity()) return;
  auto* mouse = As<TNelpaMouseEvent>(message);
  if (!mouse) return;
  handled = true;
  SetHighActivity(true);
  // The old position and angle are what a cancelled edit goes back to, so values from an earlier
  // point must not remain.
  FOldX = FOldY = FOldAngle = 0;
  double x = 0, y = 0;
  MouseModelPoint(message, x, y);
  TNelpaDialog* dialog = FDialog;
  if (mouse->GetButton() == mbLeft) {
    // Drag and turning steps return at once while the editor is busy, so none can touch the point
    // before it is set up.
    SetBusy(true);
    TElement* found = GetQTFinder()->GetOutput();
    SetInput(found);
    if (!found) {
      auto* geometry = new TPointElement;
      geometry->SetMinX(x);
      geometry->SetMinY(y);
      // A reference and not the bare pointer, because the dialog run may free the geometry; it
      // then reads null and is not destroyed twice.
      TElementRef<TElement> made(geometry);
      if (dialog) {
        // A feature left from an earlier run is no new point.
        dialog->SetOutput(nullptr);
        dialog->SetInput(geometry);
        dialog->SetDontShowForm(true);
        dialog->DoIt();
        dialog->SetInput(nullptr);
        SetPoint(dialog->GetOutput());
      }
      // A point that no feature took is not needed.
      if (TElement* left = made.Get(); left && left->GetOwnersCount() == 0) DestroyElement(left);
    } else {
      // Takes the point out of its owners while it is edited; putBack adds it to the layer and the
      // tree again.
      RemoveElementOwners(found);
      SetPoint(found);
      if (TGeometry* geometry = PointGeometryOf(found)) {
        FOldX = geometry->GetX();
        FOldY = geometry->GetY();
        FOldAngle = geometry->GetAngle();
      }
      paintOver();
    }
    // The renderer needs the held point as its input before the first XORDraw, since XORDraw only
    // runs it.
    if (TInterpret* renderer = GetInterpret()) {
      renderer->SetInput(GetPoint());
      renderer->Reset(GetDevice());
    }
    XORDraw();
    SetBusy(false);
  } else if (mouse->GetButton() == mbRight && dialog) {
    auto* geometry = new TPointElement;
    geometry->SetMinX(x);
    geometry->SetMinY(y);
    TElementRef<TElement> temporary(geometry);
    dialog->SetOutput(nullptr);
    dialog->SetInput(geometry);
    dialog->SetCaption("Vlastnost bodu");
    dialog->SetDontShowForm(false);
    dialog->DoIt();
    dialog->SetInput(nullptr);
    // The feature made for the temporary point goes with it; one that the
    // dialog's scripts put somewhere stays there.
    TElementRef<TElement> output(dialog->GetOutput());
    dialog->SetOutput(nullptr);
    if (TElement* feature = output.Get(); feature && feature->GetOwnersCount() == 0)
      DestroyElement(feature);
    if (TElement* left = temporary.Get(); left && left->GetOwnersCount() == 0) DestroyElement(left);
  }
  SetHighActivity(false);
}

// A release either ends the turning and stores the point, or runs the dialog silently to learn
// whether turning should follow. In the second case the point stays held and the next left release
// stores it.
void TPointEditor::On_tm_MouseUp(TNelpaMessage*& message, bool& handled) {
  if (FEditorStatus == gesPrepare) return;
  if (GetZeroActivity() && !GetHighActivity()) return;
  auto* mouse = As<TNelpaMouseEvent>(message);
  if (!mouse) return;
  handled = true;
  if (mouse->GetButton() != mbLeft) {
    SetHighActivity(false);
    return;
  }
  // Shift held at the release stores the point without showing the dialog.
  const bool shift = shiftHeld(message);
  if (FEditorStatus == gesSetup) {
    FEditorStatus = gesSelect;
    StorePoint(shift);
    SetHighActivity(false);
    return;
  }
  if (TNelpaDialog* dialog = FDialog; dialog && GetPoint()) {
    dialog->SetInput(GetPoint());
    dialog->SetDontShowForm(true);
    dialog->DoIt();
    // FDialog may be a dialog without this property, so its presence is checked before it is read.
    if (dialog->HasPropertyByName("AngleChange") &&
        dialog->GetPropertyBooleanByName("AngleChange")) {
      FEditorStatus = gesSetup;
      SetHighActivity(false);
      return;
    }
  }
  StorePoint(shift);
  SetHighActivity(false);
}

// --- moving and turning --------------------------------------------------------------------------

void TPointEditor::movePoint(double x, double y) {
  TGeometry* geometry = PointGeometryOf(GetPoint());
  if (!geometry) return;
  if (auto* point = As<TPointElement>(geometry)) {
    point->SetMinX(x);
    point->SetMinY(y);
  } else {
    geometry->Move(x - geometry->GetX(), y - geometry->GetY());
  }
}

void TPointEditor::On_tm_StartDrag(TNelpaMessage*& message, bool& handled) {
  (void)message;
  handled = true;
  SetCursorIndex(GetNewObject() ? 2 : 3);
}

void TPointEditor::On_tm_DragOver(TNelpaMessage*& message, bool& handled) {
  handled = true;
  if (GetBusy() || FIsDraged) return;
  double x = 0, y = 0;
  if (!MouseModelPoint(message, x, y)) return;
  // ProcessMessages below can deliver another drag message; the flag makes that nested call return
  // before it draws.
  TStepGuard step(FIsDraged);
  ProcessMessages();
  // Asked after the messages were pumped, because handling them may have let the point go.
  if (!GetPoint()) return;
  // Erases at the old place and draws at the new; the move has to stand between the two calls.
  XORDraw();
  movePoint(x, y);
  XORDraw();
}

void TPointEditor::On_tm_DragDrop(TNelpaMessage*& message, bool& handled) {
  handled = true;
  SetCursorIndex(GetNewObject() ? 0 : 1);
  FIsDraged = false;
  double x = 0, y = 0;
  if (MouseModelPoint(message, x, y) && GetPoint()) {
    XORDraw();
    movePoint(x, y);
    XORDraw();
  }
  // Storing comes after the last move, so the dialog and the layer get the point at its dropped
  // position.
  StorePoint(shiftHeld(message));
  SetHighActivity(false);
}

// Turns the held point towards the mouse, again between two XORDraw calls and under the flag that
// keeps out nested steps.
void TPointEditor::ChangeAngle() {
  if (GetBusy() || FIsDraged) return;
  TStepGuard step(FIsDraged);
  ProcessMessages();
  XORDraw();
  TGeometry* geometry = PointGeometryOf(GetPoint());
  if (!geometry) return;
  FX = FActX;
  FY = FActY;
  double direction = DirectionAngle(FX - geometry->GetX(), FY - geometry->GetY());
  // Due east is the direction 0.
  if (direction >= 2 * std::numbers::pi) direction -= 2 * std::numbers::pi;
  // The angle is measured a quarter turn from the direction: a direction of pi/2 gives 0, and a
  // direction of 2 pi is first brought to 0 and gives -pi/2.
  geometry->SetAngle(direction - std::numbers::pi / 2);
  XORDraw();
}

// --- storing -------------------------------------------------------------------------------------

void TPointEditor::putBack(TElement* point) {
  if (TEntity* level = FLevel) {
    if (auto* rect = As<TRectEntity>(level))
      rect->AddAndUpdateRect(point);
    else
      level->AddElement(point);
  }
  if (TRectEntityQTree* tree = FLevelQT)
    if (auto* rect = As<TRectEntity>(point)) tree->SetNextRectEntity(rect);
  // XORDraw leaves the device in not-xor mode, so ordinary drawing needs copy mode back.
  setPenMode(GetDevice(), pmCopy);
  PostMsgToOwners(tm_Review, point, false);
}

void TPointEditor::On_DeActivate() {
  // A point still held (while it turns) goes back to its place in the layer; a new one is
  // dropped.
  if (TElement* point = GetPoint()) {
    // Takes the feedback away while the renderer still has the point and before its old position
    // is restored.
    XORDraw();
    if (!GetNewObject()) {
      if (TGeometry* geometry = PointGeometryOf(point)) {
        movePoint(FOldX, FOldY);
        geometry->SetAngle(FOldAngle);
      }
      putBack(point);
    }
    SetInput(nullptr);
    SetPoint(nullptr);
    if (TInterpret* renderer = GetInterpret()) renderer->SetInput(nullptr);
  }
  if (FEditorStatus == gesSetup) FEditorStatus = gesSelect;
  FIsDraged = false;
  TGraphicEditor::On_DeActivate();
}

// Ends the edit of the held point. After the dialog, 1 stores it, 3 deletes it, 4 goes on to
// turning, and another result puts an old point back as it was and drops a new one. Except for 4,
// the editor then lets the point go.
void TPointEditor::StorePoint(bool DontShowDialog) {
  TElement* point = GetPoint();
  if (!point) {
    XORDraw();
    return;
  }
  const bool isNew = GetNewObject();
  TNelpaDialog* dialog = FDialog;
  if (dialog) {
    dialog->SetCaption(isNew ? "Nový" : "Starý");
    dialog->SetInput(point);
    dialog->SetDontShowForm(DontShowDialog);
    dialog->DoIt();
    dialog->SetInput(nullptr);
  } else {
    DontShowDialog = true;
  }
  // The dialog's scripts may have let the point go.
  point = GetPoint();
  XORDraw();
  // Without a shown dialog the result counts as 1, so the point is stored.
  const int32_t result = DontShowDialog ? 1 : (dialog ? dialog->GetResult() : 1);
  TGeometry* geometry = PointGeometryOf(point);
  bool store = false;
  // A confirmed dialog counts as a change even if the point did not move, since its properties may
  // differ.
  bool changed = isNew || (result == 1 && !DontShowDialog);
  if (point && result == 4) {
    FEditorStatus = gesSetup;
    // The feedback was erased after the dialog; drawing it again keeps the point visible and lets
    // the next turning step erase it.
    XORDraw();
    return;
  }
  if (point && result == 1) {
    store = true;
  } else if (point && result == 3) {
    // A new point was not yet in the layer, so its removal leaves nothing to record.
    if (!isNew) AddDeletedUUID(FLevel.Get(), point);
    PostMsg(tm_ModelChanged, nullptr, nullptr, false);
  } else if (point && !isNew) {
    if (geometry) {
      movePoint(FOldX, FOldY);
      geometry->SetAngle(FOldAngle);
    }
    store = true;
    changed = false;
  }
  if (store) {
    // With the dialog skipped, an old point counts as changed if its place or angle differs. One
    // picked at (10, 20) and released there unturned keeps its time stamp and user.
    if (!changed && geometry)
      changed = geometry->GetX() != FOldX || geometry->GetY() != FOldY ||
                geometry->GetAngle() != FOldAngle;
    if (auto* feature = As<TGeometryElement>(point); feature && changed) {
      // A feature that already has a UUID keeps it through later edits.
      if (feature->GetUUID().empty()) feature->CreateUUID();
      feature->SetTimeStamp(Now());
      feature->SetUID(World() ? World()->GetUID() : std::string());
    }
    putBack(point);
    PostMsg(tm_ModelChanged, nullptr, nullptr, false);
    ProcessMessages();
  }
  // Input, point and renderer are cleared together, after putBack, so nothing draws or moves the
  // stored point as the held one.
  SetInput(nullptr);
  SetPoint(nullptr);
  if (TInterpret* renderer = GetInterpret()) renderer->SetInput(nullptr);
}

void RegisterPointEditorClasses() {
  // Makes repeated calls harmless: the class is registered on the first one.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TPointEditor::StaticClass());
}

} // namespace kuv
