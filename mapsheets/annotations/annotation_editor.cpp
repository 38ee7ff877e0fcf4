// The label editor of the map window.
#include "mapsheets/annotations/annotation_editor.h"

#include "drawing/device.h"
#include "drawing/input_events.h"
#include "drawing/page.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/plane_geometry.h"
#include "geometry/quad_tree.h"
#include "mapsheets/annotations/annotation_tools.h"
#include "mapsheets/annotations/text_annotations.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/typed_values.h"
#include "model/worlds.h"
#include "platform/ui_service.h"
#include "shell/nelpa_dialog.h"
#include "symbology/annotation_interpret.h"
#include "symbology/bgi_text.h"
#include "symbology/stroke_font.h"

#include <exception>
#include <vector>

namespace kuv {

namespace {

// Sets the flag for the lifetime of a step and clears it however the step ends.
class TBusyStep {
public:
  explicit TBusyStep(bool& flag) : FFlag(flag) { FFlag = true; }
  ~TBusyStep() { FFlag = false; }
  // A copy would clear the flag at the end of its own life while the first step is still running.
  TBusyStep(const TBusyStep&) = delete;
  TBusyStep& operator=(const TBusyStep&) = delete;

private:
  bool& FFlag;
};

uint32_t shiftOf(TNelpaMessage* message) {
  auto* event = As<TNelpaShiftEvent>(message);
  return event ? event->GetShift() : 0;
}

// The key is a bit number, not a mask: key 2 tests the value 4.
bool held(uint32_t shift, int key) { return (shift & (1u << key)) != 0; }

// A label linked to another is kept among that label's children, so the first child label is the
// linked one; a null entity gives null.
TGeometryTextAnnotation* firstLinked(TEntity* A) {
  for (int i = 0; A && i < A->Count(); ++i)
    if (auto* linked = As<TGeometryTextAnnotation>(A->At(i))) return linked;
  return nullptr;
}

TGeometry* firstGeometry(TEntity* A) {
  for (int i = 0; A && i < A->Count(); ++i)
    if (auto* g = As<TGeometry>(A->At(i))) return g;
  return nullptr;
}

const TColor kHighlight = 0xAA00FF; // red 0xFF, green 0, blue 0xAA in the VCL's order
const TColor kGrey = 0xA0A0A0;

} // namespace

KUV_IMPLEMENT_CLASS(TGeometryTextAnnotationEditor, TStrokeTextEditor, "t_AnnotationEditor") {
  using T = TGeometryTextAnnotationEditor;
  b.String<&T::GetLevelName, &T::SetLevelName>("LevelName");
  b.FieldInteger<&T::FPixelTolerance>("PixelTolerance");
  b.FieldBoolean<&T::FNoGeometry>("NoGeometry");
  b.String<&T::GetStyles, &T::SetStyles>("Styles");
  b.String<&T::GetAltStyles, &T::SetAltStyles>("AltStyles");
  b.FieldBoolean<&T::FLink>("Link");
  b.String<&T::GetLinkLevelName, &T::SetLinkLevelName>("LinkLevelName");
  b.FieldFloat<&T::FLinkDistance>("LinkDistance");
  b.FieldBoolean<&T::FByText>("ByText");
  b.String<&T::GetByTextLevelName, &T::SetByTextLevelName>("ByTextLevelName");
  b.FieldString<&T::FAuxProjectsName>("AuxProjectsName");
  b.FieldString<&T::FAuxLevelName>("AuxLevelName");
  b.FieldString<&T::FAuxLinkLevelName>("AuxLinkLevelName");
  b.FieldString<&T::FAuxByTextLevelName>("AuxByTextLevelName");
}

// The order fixes the numbers passed to SetCursorIndex: 0 nothing under the pointer, 1 a label, 2
// a leader end, 3 a geometry to add or detach.
void TGeometryTextAnnotationEditor::RegisterCursors() {
  NewCursorname("NOSELECT");
  NewCursorname("EDITTEXT");
  NewCursorname("MOVE_POINT");
  NewCursorname("SELECTAREANEW");
}

// --- properties and owned helpers ----------------------------------------------------------------

TGeometryTextAnnotation* TGeometryTextAnnotationEditor::GetLabel() const {
  return As<TGeometryTextAnnotation>(GetInput());
}
TGeometryTextAnnotation* TGeometryTextAnnotationEditor::GetLinkGTA() const {
  return FLinkGTA.Get();
}
TAnnotationAbscissa* TGeometryTextAnnotationEditor::GetDragFous() const { return FDragFous.Get(); }

void TGeometryTextAnnotationEditor::SetLevelName(const std::string& value) {
  FLevelName = value;
  FLevel = value.empty() ? nullptr : FindLevel(value);
}
void TGeometryTextAnnotationEditor::SetLinkLevelName(const std::string& value) {
  FLinkLevelName = value;
  FLinkToLevel = value.empty() ? nullptr : FindLevel(value);
}
void TGeometryTextAnnotationEditor::SetByTextLevelName(const std::string& value) {
  FByTextLevelName = value;
  FByTextLevel = value.empty() ? nullptr : FindLevel(value);
}
void TGeometryTextAnnotationEditor::SetStyles(const std::string& value) {
  FStyles = value;
  styleList(FStylesList, value);
}
void TGeometryTextAnnotationEditor::SetAltStyles(const std::string& value) {
  FAltStyles = value;
  styleList(FStylesList1, value);
}

// Creates the list on first use as a child of the editor and afterwards refills the same one.
// FreeAll comes first so that a new text replaces the old values.
TIntegerListElement*
TGeometryTextAnnotationEditor::styleList(TElementRef<TIntegerListElement>& field,
                                         const std::string& values) {
  if (!field) {
    auto* list = new TIntegerListElement;
    AddElement(list);
    field = list;
  }
  field->FreeAll();
  field->SetValuesString(values);
  return field.Get();
}

TRectEntity* TGeometryTextAnnotationEditor::GetR() { return redrawArea(); }

TQuickEntity* TGeometryTextAnnotationEditor::scratch(TElementRef<TQuickEntity>& field) {
  if (!field) {
    auto* q = new TQuickEntity;
    AddElement(q);
    field = q;
  }
  return field.Get();
}

// The message carries the auxiliary project that holds the element, or null when it lies in the
// main level.
void TGeometryTextAnnotationEditor::postChanged(TElement* element) {
  PostMsg(tm_ModelChanged, nullptr, element ? FindProjectEntity(element) : nullptr, false);
}

// Asks the owners to repaint the area gathered in GetR, so UpdateR must have taken in the changed
// labels before this.
void TGeometryTextAnnotationEditor::postReview() {
  PostMsgToOwners(tm_ReviewByElement, GetR(), false);
}

// --- activation ----------------------------------------------------------------------------------

namespace {

void everyChild(TStrokeTextEditor*, TRectEntity* all, TEntity* level) {
  for (int i = 0; i < level->Count(); ++i) all->AddElement(level->At(i));
}

} // namespace

// Builds the search trees that the mouse handlers query. The second one is built only for ByText;
// if its level is missing, FByText is switched off and adding falls back to the candidate list
// made by PrepareAdding.
void TGeometryTextAnnotationEditor::PrepareQTree() {
  TEntity* level = FLevel.Get();
  if (!level) return;
  StartProgress("Příprava vrstev...", 0, 100);
  ExchangeFieldElement(FLevelQT, treeOver("LEVEL QT", level, FAuxProjectsName, FAuxLevelName,
                                          FAuxProjects, everyChild));
  EndProgress();
  if (!FByText) return;
  TEntity* byText = FByTextLevel.Get();
  if (!byText) {
    FByText = false;
    return;
  }
  StartProgress("Příprava ByText...", 0, 100);
  ExchangeFieldElement(FByTextLevelQT, treeOver("ByTextLEVEL QT", byText, FAuxProjectsName,
                                                FAuxByTextLevelName, FAuxProjects, everyChild));
  EndProgress();
}

void TGeometryTextAnnotationEditor::On_Activate() {
  FEditorStatus = gesPrepare;
  SetHighActivity(true);
  // An editor that is already active keeps its trees; the test has to come before the inherited
  // On_Activate.
  if (!GetActive()) PrepareQTree();
  FLink = FLink && FLinkToLevel;
  FEditorStatus = gesSelect;
  // CHangeSelectCursor returns at once while the finder is busy, so a flag left over would block
  // selection.
  GetQTFinder()->SetBusy(false);
  TStrokeTextEditor::On_Activate();
  // The distance is 2 unless the object model holds Setup, Annotation, LinkDistance; either way a
  // value set earlier through the property is replaced.
  FLinkDistance = 2;
  if (TWorld* world = World())
    if (TEntity* model = world->GetObjectModel())
      if (auto* setup = As<TEntity>(model->FindElementName("Setup")))
        if (auto* annotation = As<TEntity>(setup->FindElementName("Annotation")))
          if (auto* distance = As<TStringElement>(annotation->FindElementName("LinkDistance")))
            FLinkDistance = distance->GetAsFloat();
  SetHighActivity(false);
}

// --- drawing -------------------------------------------------------------------------------------

void TGeometryTextAnnotationEditor::drawOne(TGeometryTextAnnotation* A, bool xorMode) {
  // Draws one label through the shared font and text info, then its leaders. In XOR mode a second
  // call with nothing changed removes what the first one drew.
  TDevice* device = GetDevice();
  if (!device) return;
  TGeometryAnnotationCollection* layer = A->GetGACollection();
  if (!layer) {
    PostTextMsg(tm_AddToProtocol, "Annotation Text interpret - Lost collection !", nullptr);
    return;
  }
  TBGIFont* f = font();
  TBGIText* info = textInfo();
  TPen pen = device->GetPen() ? *device->GetPen() : TPen{};
  try {
    // The layout fills the font and text info for this label and must come before ZobrazText,
    // which is given no label of its own.
    LayoutAnnotation(A, *f, *info);
    info->Atributy &= static_cast<uint8_t>(~txtZmena);
    pen.Style = psSolid;
    if (xorMode) {
      pen.Mode = pmXor;
      pen.Color = 0x909090;
    } else {
      pen.Mode = pmCopy;
    }
    device->SetPen(pen);
    f->ZobrazText();
  } catch (const std::exception&) {
  }
  if (layer->FNoGeometry) return;
  const double half = pixels(5);
  for (int i = 0; i < A->Count(); ++i) {
    if (A->At(i)->ClassType() != &TAnnotationAbscissa::StaticClass()) continue;
    auto* leader = static_cast<TAnnotationAbscissa*>(A->At(i));
    device->MoveTo(leader->FX1, leader->FY1);
    device->LineTo(leader->FX2, leader->FY2);
    // In setup each leader end at FX1, FY1 gets a square of 5 pixels to each side, the same reach
    // that CHangeSetupCursor uses to grab it.
    if (FEditorStatus != gesSetup) continue;
    TPen thin = device->GetPen() ? *device->GetPen() : pen;
    thin.Width = 1;
    device->SetPen(thin);
    const double x = leader->FX1, y = leader->FY1;
    device->MoveTo(x - half, y - half);
    device->LineTo(x + half, y - half);
    device->LineTo(x + half, y + half);
    device->LineTo(x - half, y + half);
    device->LineTo(x - half, y - half);
  }
}

void TGeometryTextAnnotationEditor::DrawText(bool xorMode) {
  TGeometryTextAnnotation* A = label();
  if (!A) return;
  if (font()->GetChybaFontu()) {
    PostTextMsg(tm_AddToProtocol, "Annotation Text interpret - FontError !", nullptr);
    return;
  }
  drawOne(A, xorMode);
  // A hidden linked label is left out of normal drawing but takes part in the XOR outline.
  if (TGeometryTextAnnotation* linked = FLinkGTA.Get(); linked && (linked->FVisible || xorMode))
    drawOne(linked, xorMode);
}

void TGeometryTextAnnotationEditor::ReDraw(TColor color) {
  if (TDevice* device = GetDevice()) {
    TPen pen = device->GetPen() ? *device->GetPen() : TPen{};
    pen.Color = color;
    device->SetPen(pen);
  }
  DrawText(false);
}

// Calls come in pairs around a change. The erasing call must see the same position, angle and
// FEditorStatus as the drawing one, since the status decides whether the squares at the leader
// ends are drawn.
void TGeometryTextAnnotationEditor::XORDraw() { DrawText(true); }

// --- the label's bookkeeping ---------------------------------------------------------------------

void TGeometryTextAnnotationEditor::CHeckRectangle(TGeometryTextAnnotation* A) {
  // Needed after a change of text, style or angle, as the rectangle is derived from a fresh
  // layout; without a device nothing is measured and the old rectangle stays.
  if (!A || !GetDevice()) return;
  LayoutAnnotation(A, *font(), *textInfo());
  UpdateAnnotationRect(A, *textInfo());
}

// The qualifier reaches the free function; without it the method would call itself.
void TGeometryTextAnnotationEditor::CheckFousy(TGeometryTextAnnotation* A) { kuv::CheckFousy(A); }

void TGeometryTextAnnotationEditor::UpdateR(TGeometryTextAnnotation* A) {
  if (!A) return;
  // The area only grows here and On_tm_MouseDown resets it, so calls before and after a move cover
  // both the old and the new place. Leaders are added on their own because they may reach outside
  // the label.
  TRectangle* r = GetR()->GetRect();
  auto grow = [r](TRectEntity* e) {
    r->UpdateByXY(e->GetMinX(), e->GetMinY());
    r->UpdateByXY(e->GetMaxX(), e->GetMaxY());
  };
  grow(A);
  for (int i = 0; i < A->Count(); ++i)
    if (auto* leader = As<TAnnotationAbscissa>(A->At(i))) grow(leader);
}

// The layer is read before RemoveElementOwners detaches the label from its owners. Adding it again
// enters it in the tree with its present rectangle, so the rectangle must be up to date by then.
void TGeometryTextAnnotationEditor::reinsert(TGeometryTextAnnotation* A) {
  TEntity* layer = A->GetGACollection();
  if (!layer) layer = FLevel.Get();
  RemoveElementOwners(A);
  if (!layer) {
    PostTextMsg(tm_AddToProtocol, "Annotation Text interpret - Lost collection !", nullptr);
    return;
  }
  layer->AddElement(A);
  if (TRectEntityQTree* tree = FLevelQT.Get()) tree->SetNextRectEntity(A);
}

// Null means the main level or no project found. Otherwise the owner with the same name as the
// main level is taken as the label's layer, and the search climbs from it to an entity owned by
// FAuxProjects.
TEntity* TGeometryTextAnnotationEditor::FindProjectEntity(TElement* element) {
  TEntity* level = FLevel.Get();
  if (!element || (level && IsOwnedBy(element, level))) return nullptr;
  TEntity* layer = nullptr;
  for (int i = 0; i < element->GetOwnersCount() && !layer; ++i)
    if (TEntity* owner = element->GetOwnerEntity(i);
        owner && level && owner->GetName() == level->GetName())
      layer = owner;
  TEntity* projects = FAuxProjects.Get();
  if (!layer || !projects) return nullptr;
  return As<TEntity>(
      FindUpwards(layer, [projects](TElement* e) { return IsOwnedBy(e, projects); }));
}

bool TGeometryTextAnnotationEditor::IsLinked() {
  TGeometryTextAnnotation* A = label();
  return A && A->GetLinked();
}

// Tells whether another label in the same layer hangs on the same anchor; runDialog passes this as
// CanBeDeleted, so the last label on an anchor is kept. An anchor held by the label and its copy
// gives true, one held by the label alone gives false.
bool TGeometryTextAnnotationEditor::IsNextCopy() {
  TGeometryTextAnnotation* A = label();
  if (!A || A->Count() == 0) return false;
  TElement* anchor = FNoGeometry ? A->At(0) : firstGeometry(A);
  TGeometryAnnotationCollection* layer = A->GetGACollection();
  if (!anchor || !layer) return false;
  for (int i = 0; i < anchor->GetOwnersCount(); ++i) {
    TEntity* owner = anchor->GetOwnerEntity(i);
    if (owner != A && As<TGeometryTextAnnotation>(owner) && IsOwnedBy(owner, layer)) return true;
  }
  return false;
}

// --- mouse ---------------------------------------------------------------------------------------

void TGeometryTextAnnotationEditor::CHangeSelectCursor() {
  // Selection follows the pointer: the label found becomes the editor's input, and leaving it
  // clears both the input and the linked label.
  TFindRectEntityInQTreeByXY* finder = GetQTFinder();
  if (finder->GetBusy()) return;
  finder->SetInput(FLevelQT.Get());
  finder->SetX(FX);
  finder->SetY(FY);
  finder->SetTolerance(pixels(FPixelTolerance));
  // Cleared so that with no tree to search the result is null, not the label found last time.
  finder->SetOutput(nullptr);
  if (FLevelQT) finder->DoIt();
  auto* found = As<TGeometryTextAnnotation>(finder->GetOutput());
  SetInput(found);
  FLinkGTA = firstLinked(found);
  SetCursorIndex(found ? 1 : 0);
}

void TGeometryTextAnnotationEditor::ChangeAddCursor() {
  TGeometryTextAnnotation* A = label();
  if (auto* adding = As<TRectEntity>(FAddingElement.Get());
      adding && adding->IsHitByXY(FX, FY, 0)) {
    SetCursorIndex(3);
    return;
  }
  FAddingElement = nullptr;
  // Detaching and plain adding choose from the list filled by PrepareAdding; ByText searches its
  // own tree.
  if (FDisconect || !FByText) {
    TQuickEntity* candidates = scratch(FQAdd);
    for (int i = 0; i < candidates->Count(); ++i)
      if (auto* c = As<TRectEntity>(candidates->At(i)); c && c->IsHitByXY(FX, FY, 0)) {
        FAddingElement = c;
        break;
      }
  } else if (A && FByTextLevelQT) {
    TFindRectEntityInQTreeByXY* finder = GetQTFinder();
    finder->SetInput(FByTextLevelQT.Get());
    finder->SetX(FX);
    finder->SetY(FY);
    finder->SetTolerance(0);
    finder->SetOutput(nullptr);
    finder->DoIt();
    // A geometry counts only if the label does not hold it yet and the feature's property equals
    // the label's text exactly.
    if (auto* feature = As<TGeometryElement>(finder->GetOutput()))
      if (TGeometry* g = feature->GetSimpleGeometryByXY(FX, FY, 0);
          g && A->IndexOf(g) < 0 &&
          feature->GetPropertyStringByName(FByTextPropertyName) == A->GetText())
        FAddingElement = g;
  }
  SetCursorIndex(FAddingElement ? 3 : 1);
}

void TGeometryTextAnnotationEditor::CHangeSetupCursor() {
  TGeometryTextAnnotation* A = label();
  // Of several ends within reach the first child wins, as the loop stops once FDragFous is set.
  FDragFous = nullptr;
  const double near = pixels(5);
  for (int i = 0; A && i < A->Count() && !FDragFous; ++i)
    if (auto* leader = As<TAnnotationAbscissa>(A->At(i));
        leader && PointsAreNear(leader->FX1, leader->FY1, FX, FY, near))
      FDragFous = leader;
  SetCursorIndex(FDragFous ? 2 : 1);
}

void TGeometryTextAnnotationEditor::On_tm_MouseMove(TNelpaMessage*& message, bool& handled) {
  (void)handled;
  if (!MouseModelPoint(message, FX, FY) || !GetActive()) return;
  switch (FEditorStatus) {
  case gesSelect:
    CHangeSelectCursor();
    break;
  case gesEdit:
    if (TGeometryTextAnnotation* A = label()) {
      XORDraw();
      double distance = 0, angle = 0;
      DistanceAndAngle({A->GetAbsRefX(), A->GetAbsRefY()}, {FX, FY}, distance, angle);
      A->FAngle = angle;
      XORDraw();
    }
    break;
  case gesAdd:
    ChangeAddCursor();
    break;
  case gesSetup:
    CHangeSetupCursor();
    break;
  default:
    break;
  }
}

void TGeometryTextAnnotationEditor::On_tm_MouseDown(TNelpaMessage*& message, bool& handled) {
  (void)message;
  (void)handled;
  TGeometryTextAnnotation* A = label();
  // During rotation the outline is already on screen and the area already gathered, so a press
  // must not start over.
  if (!A || FEditorStatus == gesEdit) return;
  GetR()->GetRect()->Reset();
  UpdateR(A);
  if (!FNoGeometry) {
    for (int i = 0; i < A->Count(); ++i)
      if (auto* linked = As<TGeometryTextAnnotation>(A->At(i))) {
        UpdateR(linked);
        FLinkGTA = linked;
      }
    if (TGeometryTextAnnotation* master = A->GetMaster()) UpdateR(master);
  }
  ReDraw(kGrey);
  // This outline remains on screen; the first XORDraw of the drag or of On_tm_MouseUp takes it
  // away.
  XORDraw();
}

void TGeometryTextAnnotationEditor::On_tm_StartDrag(TNelpaMessage*& message, bool& handled) {
  TStrokeTextEditor::On_tm_StartDrag(message, handled);
}

void TGeometryTextAnnotationEditor::On_tm_DragOver(TNelpaMessage*& message, bool& handled) {
  (void)handled;
  // Drops a drag message that arrives while another is being handled; the guard object clears the
  // flag on the early return too.
  if (FDragBusy) return;
  TBusyStep busy(FDragBusy);
  TGeometryTextAnnotation* A = label();
  double a = 0, b = 0;
  if (!A || !MouseModelPoint(message, a, b)) return;
  if (FEditorStatus == gesSelect) {
    XORDraw();
    // FX and FY hold the previous point, so each message moves by one step: from x 100 to 103
    // shifts both labels by 3.
    A->Move(a - FX, b - FY);
    if (TGeometryTextAnnotation* linked = FLinkGTA.Get()) linked->Move(a - FX, b - FY);
    if (!FNoGeometry) CheckFousy(A);
    XORDraw();
  } else if (FEditorStatus == gesSetup && FDragFous) {
    XORDraw();
    TAnnotationAbscissa* leader = FDragFous.Get();
    // Relies on a leader being followed by its geometry in the child list: a leader at index 2
    // belongs to the geometry at 3. The end moves only while the pointer is inside that geometry,
    // whose reference point goes with it.
    const int i = A->IndexOf(leader);
    auto* g = i >= 0 && i + 1 < A->Count() ? As<TGeometry>(A->At(i + 1)) : nullptr;
    if (g && g->IsHitByXY(a, b, 0)) {
      leader->FX1 = a;
      leader->FY1 = b;
      g->SetAbsRef(a, b);
      CheckFousy(A);
    }
    XORDraw();
  }
  FX = a;
  FY = b;
}

void TGeometryTextAnnotationEditor::On_tm_DragEnd(TNelpaMessage*& message, bool& handled) {
  (void)message;
  (void)handled;
  TGeometryTextAnnotation* A = label();
  if (!A) return;
  SetCursorIndex(0);
  if (FEditorStatus == gesSetup) {
    XORDraw();
    FEditorStatus = gesSelect;
    UpdateR(A);
  } else {
    // The master is handled first, because reinsert takes the label away from its owners.
    if (TGeometryTextAnnotation* master = A->GetMaster()) {
      A->SetUnLink(true); // a moved linked label becomes independent
      CheckFousy(master);
      UpdateR(master);
    }
    reinsert(A);
    UpdateR(A);
  }
  XORDraw();
  postChanged(A);
  postReview();
  FDragBusy = false;
}

void TGeometryTextAnnotationEditor::On_tm_MouseUp(TNelpaMessage*& message, bool& handled) {
  (void)handled;
  TGeometryTextAnnotation* A = label();
  if (!A) return;
  auto* mouse = As<TNelpaMouseEvent>(message);
  const bool right = mouse && mouse->GetButton() == mbRight;
  XORDraw();
  switch (FEditorStatus) {
  case gesAdd:
    if (right) {
      FAddingElement = nullptr;
      scratch(FQAdd)->Clear();
    } else {
      FinishAdding();
      // The label is asked for again, since detaching makes the new copy the selected one.
      postChanged(label());
    }
    UpdateR(label());
    postReview();
    FEditorStatus = gesSelect;
    return;
  case gesEdit:
    if (right) {
      A->FAngle = FOldAngle;
      if (mouse) mouse->SetButton(mbLeft);
    } else {
      // The rectangle is measured at the new angle before the leaders are checked, and the tree
      // entry is made last so that it gets the new rectangle.
      CHeckRectangle(A);
      CheckFousy(A);
      reinsert(A);
      postChanged(A);
    }
    FEditorStatus = gesSelect;
    UpdateR(A);
    postReview();
    return;
  default:
    break;
  }
  FEditorStatus = gesSelect;
  XORDraw();
  if (right && GetDialog()) {
    // Set when the dialog's command has settled the editor's state; otherwise the click goes on to
    // modifierKeys.
    bool done = false;
    runDialog(message, done);
    if (done) return;
  }
  modifierKeys(shiftOf(message));
}

void TGeometryTextAnnotationEditor::modifierKeys(uint32_t shift) {
  TGeometryTextAnnotation* A = label();
  if (!A) return;
  if (FNoGeometry) {
    postReview();
    return;
  }
  const bool ctrl = held(shift, ssCtrl), alt = held(shift, ssAlt);
  // Both keys together are tested first, or the single-key branches would catch them.
  if (ctrl && alt) {
    A->FAltText = !A->FAltText;
    CHeckRectangle(A);
    CheckFousy(A);
    UpdateR(A);
    postChanged(A);
    postReview();
  } else if (ctrl) {
    A->FVisible = !A->FVisible;
    postChanged(A);
    postReview();
  } else if (held(shift, ssShift)) {
    XORDraw();
    FEditorStatus = gesSetup;
    XORDraw();
  } else if (alt) {
    XORDraw();
    SetAlternateStyle();
    postChanged(A);
  } else {
    postReview();
  }
}

void TGeometryTextAnnotationEditor::runDialog(TNelpaMessage* message, bool& done) {
  TGeometryTextAnnotation* A = label();
  TNelpaDialog* dialog = GetDialog();
  // Switches travel as text through named properties, so the editor depends on no dialog class
  // beyond TNelpaDialog.
  auto set = [dialog](const char* name, bool value) {
    dialog->SetPropertyStringByName(name, value ? "True" : "False");
  };
  set("IsVisible", A->FVisible);
  set("Fous", !A->FNoFous);
  set("NoGeometry", FNoGeometry);
  set("CanBeDeleted", IsNextCopy());
  set("CanBeLinked", FLink);
  set("Link", !IsLinked());
  set("ZeroAngle", A->FAngle == 0);
  dialog->DoIt();
  auto flag = [dialog](const char* name) {
    return dialog->GetPropertyStringByName(name) == "True";
  };
  switch (dialog->GetResult()) {
  case 1: {
    A->FVisible = flag("IsVisible");
    if (TGeometryTextAnnotation* linked = FLinkGTA.Get()) linked->FVisible = A->FVisible;
    // The box shows leaders wanted while the field stores leaders suppressed, so the flag is
    // inverted before comparing.
    if (!flag("Fous") != A->FNoFous) {
      A->FNoFous = !flag("Fous");
      CheckFousy(A);
      postReview();
    }
    // Only ticking acts: the box cannot say which angle to go back to, so unticking leaves FAngle
    // alone.
    if (flag("ZeroAngle") && A->FAngle != 0) {
      A->FAngle = 0;
      CHeckRectangle(A);
      CheckFousy(A);
      postReview();
      reinsert(A);
    }
    postChanged(A);
    return;
  }
  case 2:
    return;
  case 3:
    XORDraw();
    FEditorStatus = gesSetup;
    XORDraw();
    done = true;
    return;
  case 4:
    // FDisconect must be set before PrepareAdding, which reads it to choose the candidates.
    FDisconect = false;
    PrepareAdding();
    // With ByText the geometry is sought later under the pointer, so an empty list is no obstacle.
    if (FByText || scratch(FQAdd)->Count() > 0) {
      FEditorStatus = gesAdd;
      done = true;
      return;
    }
    UI().ShowMessage("Není co přidávat!!!");
    return;
  case 5:
    CreateCopy();
    postChanged(label());
    done = true;
    return;
  case 6:
    FDisconect = true;
    PrepareAdding();
    if (scratch(FQAdd)->Count() > 0) {
      FEditorStatus = gesAdd;
      done = true;
      return;
    }
    UI().ShowMessage("Není co odpojit, zbyla jen jedna plocha!!!");
    return;
  case 7: {
    // The project and the area have to be taken while the label still has its owners. After the
    // delete the message is posted directly, since postChanged would need the element.
    TEntity* project = FindProjectEntity(A);
    UpdateR(A);
    RemoveElementOwners(A);
    delete A;
    SetInput(nullptr);
    FLinkGTA = nullptr;
    postReview();
    PostMsg(tm_ModelChanged, nullptr, project, false);
    done = true;
    return;
  }
  case 8:
    LinkTo();
    return;
  case 9:
    // Kept so that a right click during rotation can bring the angle back.
    FOldAngle = A->FAngle;
    FEditorStatus = gesEdit;
    done = true;
    return;
  default:
    (void)message;
    return;
  }
}

// --- the commands --------------------------------------------------------------------------------

void TGeometryTextAnnotationEditor::PrepareAdding() {
  FAddingElement = nullptr;
  TQuickEntity* candidates = scratch(FQAdd);
  candidates->Clear();
  TGeometryTextAnnotation* A = label();
  if (!A) return;
  if (FDisconect) {
    for (int i = 0; i < A->Count(); ++i)
      if (As<TGeometry>(A->At(i))) candidates->AddElement(A->At(i));
    // One geometry must stay with the label, so a single one leaves the list empty and runDialog
    // reports that nothing can be detached.
    if (candidates->Count() < 2) candidates->Clear();
    return;
  }
  TGeometryAnnotationCollection* layer = A->GetGACollection();
  if (FByText) {
    FByTextPropertyName = layer ? layer->FPropertyName : std::string();
    return;
  }
  const TClass* cls = layer ? layer->GetElementClass() : nullptr;
  TGeometry* first = firstGeometry(A);
  if (!cls || !first) return;
  // Climbs from the label's first geometry to the feature of the layer's class; only a multi-area
  // feature has further parts to offer.
  auto* feature =
      As<TGeometryElement>(FindUpwards(first, [cls](TElement* e) { return e->InheritsFrom(cls); }));
  TGeometry* geometry = feature ? feature->GetGeometry() : nullptr;
  if (!As<TMultiAreaElement>(geometry)) return;
  for (int i = 0; i < geometry->Count(); ++i)
    if (auto* part = As<TGeometry>(geometry->At(i)); part && A->IndexOf(part) < 0)
      candidates->AddElement(part);
}

void TGeometryTextAnnotationEditor::FinishAdding() {
  TGeometryTextAnnotation* A = label();
  auto* adding = As<TGeometry>(FAddingElement.Get());
  if (A && adding) {
    if (FDisconect) {
      A->FNoAnchor = true;
      A->RemoveElement(adding);
      A->FNoAnchor = false;
      // Copied after the removal, so the original keeps the other geometries and the copy takes
      // the detached one as its child.
      auto* copy = As<TGeometryTextAnnotation>(CreateElementCopy(A));
      ReDraw(clBlack);
      if (copy) {
        if (TEntity* layer = A->GetGACollection()) layer->AddElement(copy);
        copy->AddElement(adding);
        // Moves the copy onto the geometry's reference point: from 20 to 50 is a move of 30.
        copy->Move(adding->GetAbsRefX() - copy->GetAbsRefX(),
                   adding->GetAbsRefY() - copy->GetAbsRefY());
        if (TRectEntityQTree* tree = FLevelQT.Get()) tree->SetNextRectEntity(copy);
        SetInput(copy);
        FLinkGTA = firstLinked(copy);
        ReDraw(kHighlight);
      }
    } else {
      for (int i = 0; i < adding->GetOwnersCount(); ++i)
        if (auto* other = As<TGeometryTextAnnotation>(adding->GetOwnerEntity(i));
            other && other != A) {
          // Added to the area before the geometry is taken away, while the old leader is still in
          // place.
          UpdateR(other);
          const bool noAnchor = other->FNoAnchor;
          other->FNoAnchor = true;
          other->RemoveElement(adding);
          other->FNoAnchor = noAnchor;
          // Stopping here also matters because RemoveElement changes the owner list being walked.
          break;
        }
      A->AddElement(adding);
      CheckFousy(A);
    }
  }
  FAddingElement = nullptr;
  scratch(FQAdd)->Clear();
}

void TGeometryTextAnnotationEditor::CreateCopy() {
  TGeometryTextAnnotation* A = label();
  if (!A) return;
  auto copyOf = [this](TGeometryTextAnnotation* source) {
    auto* C = As<TGeometryTextAnnotation>(CreateElementCopy(source));
    if (!C) return C;
    // Copy and source share one anchor, which is what IsNextCopy looks for.
    if (TElement* anchor =
            FNoGeometry ? (source->Count() ? source->At(0) : nullptr) : firstGeometry(source))
      C->AddElement(anchor);
    if (TEntity* layer = source->GetGACollection()) layer->AddElement(C);
    C->SetByDoubleRect(
        {source->GetMinX(), source->GetMinY(), source->GetMaxX(), source->GetMaxY()});
    C->SetAbsRef(source->GetAbsRefX(), source->GetAbsRefY());
    C->Move(10, 10);
    if (TRectEntityQTree* tree = FLevelQT.Get()) tree->SetNextRectEntity(C);
    return C;
  };
  TGeometryTextAnnotation* C = copyOf(A);
  ReDraw(clBlack);
  if (!C) return;
  SetInput(C);
  TGeometryTextAnnotation* linked = FLinkGTA.Get();
  // Cleared so that the copy is not drawn with the source's linked label if that one cannot be
  // copied.
  FLinkGTA = nullptr;
  if (linked)
    if (TGeometryTextAnnotation* L = copyOf(linked)) {
      C->AddElement(L);
      FLinkGTA = L;
    }
  ReDraw(kHighlight);
}

void TGeometryTextAnnotationEditor::LinkTo() {
  TGeometryTextAnnotation* A = label();
  TGeometry* first = firstGeometry(A);
  if (!first) return;
  TEntity* masters = FLinkToLevel.Get();
  // A label from an auxiliary project links to the level of that project, not to the main one.
  if (TEntity* project = FindProjectEntity(A))
    masters = FindLevelInEntity(project, FAuxLinkLevelName);
  TGeometryTextAnnotation* M = nullptr;
  if (masters)
    M = As<TGeometryTextAnnotation>(FindUpwards(first, [masters](TElement* e) {
      return As<TGeometryTextAnnotation>(e) && IsOwnedBy(e, masters);
    }));
  // The command is a toggle: a label already linked is released.
  if (A->GetLinked()) {
    A->SetUnLink(true);
    if (M) {
      CheckFousy(M);
      postReview();
    }
    return;
  }
  if (!M) return;
  // Puts the label to the left of its master at the same height: master at 100, width 12 and
  // distance 2 give 86.
  A->SetAbsRef(M->GetAbsRefX() - A->GetWidth() - FLinkDistance, M->GetAbsRefY());
  if (M->IndexOf(A) < 0) M->AddElement(A);
  A->FNoFous = true;
  CheckFousy(M);
  CheckFousy(A);
  if (TGeometryTextAnnotation* linked = FLinkGTA.Get()) UpdateR(linked);
  postReview();
}

void TGeometryTextAnnotationEditor::SetAlternateStyle() {
  TGeometryTextAnnotation* A = label();
  if (!A || FNoGeometry) return;
  TGeometryAnnotationCollection* layer = A->GetGACollection();
  // Style 0 on the label means that the layer's style applies.
  const int32_t style = A->FStyle != 0 ? A->FStyle : (layer ? layer->FStyle : 0);
  TIntegerListElement* list = FStylesList.Get();
  TIntegerListElement* list1 = FStylesList1.Get();
  if (!list || !list1 || list->Count() == 0 || list1->Count() == 0) return;
  auto find = [](TIntegerListElement* l, int32_t value) {
    for (int i = 0; i < l->Count(); ++i)
      if (l->GetInteger(i) == value) return i;
    return -1;
  };
  int32_t next = style;
  // The two lists are paired by position and the switch works both ways. With styles 1, 2 and
  // alternates 11, 12, style 2 is at index 1 and becomes 12; the next call finds 12 in the second
  // list and returns to 2. A missing partner leaves the style as it is.
  if (const int i = find(list, style); i >= 0) {
    if (i < list1->Count()) next = list1->GetInteger(i);
  } else if (const int j = find(list1, style); j >= 0) {
    if (j < list->Count()) next = list->GetInteger(j);
  } else {
    return;
  }
  if (next != style) {
    A->FStyle = next;
    CHeckRectangle(A);
    CheckFousy(A);
    UpdateR(A);
  }
  postReview();
}

void RegisterAnnotationEditorClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TGeometryTextAnnotationEditor::StaticClass());
}

} // namespace kuv
