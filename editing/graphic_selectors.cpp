// The graphic selectors.
#include "editing/graphic_selectors.h"

#include "drawing/input_events.h"
#include "drawing/interpret.h"
#include "drawing/page.h"
#include "editing/graphic_editor.h"
#include "editing/pick_up.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/quad_tree.h"
#include "geometry/quad_tree_query.h"
#include "model/class_registry.h"
#include "network/spatial_analysis.h"
#include "platform/application.h"
#include "platform/graphics/canvas.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace kuv {

namespace {

// Turns clicks and rubber-band drags on the map into selections. A click reaches ProcessSelect,
// from a picker run inside one frame or from the quad-tree finder's last hover result, while a
// drag ends in ProcessSelectForRect. Selected elements are either members of the named select
// level or, without such a name, the single Output. Highlights are XOR drawings, so the code must
// draw exactly what changed, once, and draw the old selection again before letting go of it.
// highlight() runs pending messages, which may free elements, so references are held across it and
// read again afterwards.
bool shiftHeld(TNelpaMessage* message, TShiftStateBit bit) {
  auto* event = As<TNelpaShiftEvent>(message);
  // `bit` is a bit position, not a mask: position 2 tests the value 4. A message that is no shift
  // event counts as key not held.
  return event && (event->GetShift() & (1u << bit)) != 0;
}

// Accepts nil for either argument and answers false, so callers can pass a reference that may have
// gone nil.
bool isChildOf(TEntity* entity, TElement* element) {
  return entity && element && entity->IndexOf(element) >= 0;
}

// Recomputes the extent of a select level that is a rectangle entity.
void resetExtent(TEntity* level) {
  if (auto* rect = As<TRectEntity>(level)) rect->ResetAndUpdate();
}

} // namespace

KUV_IMPLEMENT_CLASS(TGraphicSelector, TFrameTool, "t_GraphicSelectors") {
  using T = TGraphicSelector;
  b.String<&T::GetLevelName, &T::SetLevelName>("LevelName");
  b.String<&T::GetLocalLevelName, &T::SetLocalLevelName>("LocalLevelName");
  b.String<&T::GetSelectLevelName, &T::SetSelectLevelName>("SelectLevelName");
  b.Integer<&T::GetPixelTolerance, &T::SetPixelTolerance>("PixelTolerance");
  b.Boolean<&T::GetMultiSelect, &T::SetMultiSelect>("MultiSelect");
  b.Boolean<&T::GetInterpretAlways, &T::SetInterpretAlways>("InterpretAlways");
  b.String<&T::GetOnSelectScript, &T::SetOnSelectScript>("OnSelectScript");
  b.String<&T::GetDialogScript, &T::SetDialogScript>("DialogScript");
  b.Float<&T::GetSelX, &T::SetSelX>("SelX");
  b.Float<&T::GetSelY, &T::SetSelY>("SelY");
}

TEntity* TGraphicSelector::FindLevel(const std::string& aLevel) { return FindLevelByPath(aLevel); }

bool TGraphicSelector::toModel(int32_t x, int32_t y, double& mx, double& my) const {
  TDevice* device = GetDevice();
  TPageProjection* p = device ? device->GetProjection() : nullptr;
  // `mx` and `my` are left untouched here, so a caller must test the result before using them.
  if (!p) return false;
  mx = p->GetModelX(x);
  my = p->GetModelY(y);
  return true;
}

double TGraphicSelector::modelLength(int32_t pixels) const {
  TDevice* device = GetDevice();
  TPageProjection* p = device ? device->GetProjection() : nullptr;
  return p ? p->GetModelLength(pixels) : 0;
}

void TGraphicSelector::highlight(TElement* element) {
  TInterpret* renderer = GetInterpret();
  if (!renderer || !element) return;
  // The renderer is shared, so each drawing binds it to the device again, sets its own input, runs
  // and closes the pass. The repaint is posted only after that.
  renderer->Reset(GetDevice());
  renderer->SetInput(element);
  renderer->DoIt();
  renderer->Close();
  PostMsgToOwners(tm_RePaint, nullptr, false);
  // Handlers of pending messages run before this returns. Raw element pointers that a caller took
  // earlier may be stale afterwards.
  ProcessMessages();
}

void TGraphicSelector::postOnSelectScript() {
  if (!FOnSelectScript.empty()) PostTextMsg(tm_Run, FOnSelectScript, nullptr);
}

void TGraphicSelector::ProcessSelect(TElement* SelectedElement, bool MultiSel) {
  // The handlers below process pending messages: the element may go meanwhile.
  TElementRef<TElement> selected = SelectedElement;
  if (!FSelectLevelName.empty()) {
    TElementRef<TEntity> level = FindLevel(FSelectLevelName);
    // A level that is named but not found ends the click; it does not fall back to the single
    // selection.
    if (!level) return;
    bool changed = false;
    if (!MultiSel) {
      // Drawing the whole level a second time in XOR wipes its highlights, so this must come
      // before the members are removed.
      highlight(level.Get());
      // Read again from the reference, because highlight() ran pending messages and the level may
      // be gone.
      if (TEntity* s = level) {
        changed = s->Count() > 0;
        // Members leave the level; one that nothing else holds is freed.
        for (int i = s->Count() - 1; i >= 0; --i)
          if (i < s->Count()) s->FreeElementIndex(i);
      }
    }
    // For a level holding A and B, a plain click on A empties it and then adds A, leaving {A}.
    // With MultiSel the same click leaves {B}. A click on nothing only does the emptying, and
    // MultiSel on nothing changes nothing.
    if (TElement* e = selected; e && level) {
      if (!isChildOf(level, e))
        level->AddElement(e);
      else
        level->RemoveElement(e);
      changed = true;
      resetExtent(level);
      // One drawing serves both cases: it shows the highlight of an element just added and wipes
      // that of one just removed.
      highlight(e);
    }
    // Not posted when a click on nothing met an empty level.
    if (changed) PostMsg(tm_ModelChanged, nullptr, nullptr, false);
    return;
  }
  // Picking the present Output again, or nothing when there is none, stops here. Going on would
  // post the script once more without any change of selection.
  if (selected.Get() == GetOutput()) return;
  if (FInterpretAlways) {
    // The old Output is drawn first to wipe its highlight; once SetOutput has run it could no
    // longer be found. Without InterpretAlways, Output is not changed here and the callers set it.
    highlight(GetOutput());
    SetOutput(selected);
    highlight(selected);
  }
  postOnSelectScript();
}

// The base tracks and draws the band for every selector with MultiSelect, but a band selects
// something only where this is overridden.
void TGraphicSelector::ProcessSelectForRect(double, double, double, double, int32_t) {}

// --- the rubber band ---------------------------------------------------------------------------

void TGraphicSelector::drawBand() {
  TDevice* device = GetDevice();
  TCanvas* canvas = device ? device->GetHandle() : nullptr;
  if (!canvas) return;
  canvas->SetPen(TPen{clRed, psSolid, 1, pmXor});
  canvas->SetBrushStyle(bsClear);
  // The corners are ordered for drawing only. FShR keeps the press point in Left and Top even when
  // the drag goes up or left.
  canvas->Rectangle(std::min(FShR.Left, FShR.Right), std::min(FShR.Top, FShR.Bottom),
                    std::max(FShR.Left, FShR.Right), std::max(FShR.Top, FShR.Bottom));
}

void TGraphicSelector::On_tm_MouseDown(TNelpaMessage*& message, bool& handled) {
  (void)handled;
  auto* mouse = As<TNelpaMouseEvent>(message);
  if (!mouse || !FMultiSelect) return;
  // Both corners start at the press point. On_tm_StartDrag does not read its own message and
  // relies on the Left and Top stored here.
  FShR = {mouse->GetX(), mouse->GetY(), mouse->GetX(), mouse->GetY()};
}

void TGraphicSelector::On_tm_StartDrag(TNelpaMessage*& message, bool& handled) {
  (void)message;
  (void)handled;
  if (!FMultiSelect) return;
  FDragging = true;
  // The band starts as a small visible rectangle: a press at (100, 50) gives (100, 50) to (102,
  // 52). On_tm_DragOver wipes exactly this one first.
  FShR.Right = FShR.Left + 2;
  FShR.Bottom = FShR.Top + 2;
  drawBand();
}

void TGraphicSelector::On_tm_DragOver(TNelpaMessage*& message, bool& handled) {
  (void)handled;
  auto* mouse = As<TNelpaMouseEvent>(message);
  if (!mouse || !FDragging) return;
  // The old outline must be wiped while FShR still holds its corners; moving the corner first
  // would leave it on the screen.
  drawBand();
  FShR.Right = mouse->GetX();
  FShR.Bottom = mouse->GetY();
  drawBand();
}

void TGraphicSelector::On_tm_DragEnd(TNelpaMessage*& message, bool& handled) {
  (void)handled;
  auto* mouse = As<TNelpaMouseEvent>(message);
  if (!mouse || !FDragging) return;
  FDragging = false;
  // Wipes the last outline before the conversion below can return, so a missing projection does
  // not leave a band behind.
  drawBand();
  double pressX = 0, pressY = 0, releaseX = 0, releaseY = 0;
  if (!toModel(FShR.Left, FShR.Top, pressX, pressY) ||
      !toModel(mouse->GetX(), mouse->GetY(), releaseX, releaseY))
    return;
  // Any drag direction gives the same rectangle, lower corner first.
  const int32_t mode = shiftHeld(message, ssShift) ? 1 : (shiftHeld(message, ssCtrl) ? 2 : 0);
  // Shift is tested before Ctrl, so holding both gives mode 1. Taking minimum and maximum after
  // the conversion keeps the order right whichever way the model axes run.
  ProcessSelectForRect(std::min(pressX, releaseX), std::min(pressY, releaseY),
                       std::max(pressX, releaseX), std::max(pressY, releaseY), mode);
}

// --- life cycle --------------------------------------------------------------------------------

void TGraphicSelector::On_tm_Review(TNelpaMessage*& message, bool& handled) {
  (void)message;
  (void)handled;
  // The selection is dropped without drawing it, and the script is posted even if nothing was
  // selected.
  SetOutput(nullptr);
  postOnSelectScript();
}

void TGraphicSelector::On_Activate() {
  TFrameTool::On_Activate();
  SetOutput(nullptr);
  postOnSelectScript();
}

void TGraphicSelector::On_DeActivate() {
  // Passing nil wipes the highlight of the Output and clears it. This has to happen while Output
  // is still set, so before the SetOutput below.
  if (FSelectLevelName.empty() && FInterpretAlways && GetOutput())
    ProcessSelect(nullptr, FMultiSelect);
  TFrameTool::On_DeActivate();
  SetOutput(nullptr);
  SetCursorIndex(-1);
  postOnSelectScript();
}

bool TGraphicSelector::IsPossibleToDeactivate() {
  // Asking is not free of effects: the selector is deactivated, its Output cleared and pending
  // messages run before the answer, which is always true.
  On_DeActivate();
  ProcessMessages();
  return true;
}

// --- the frame selectors -----------------------------------------------------------------------

void TGraphicSelector::pickInFrame(TNelpaMessage* message, bool& handled, TPickUpGeometry* picker,
                                   int32_t tolerancePixels, const char* prefix) {
  // Set before any test, so clicks with other buttons and clicks outside a frame are consumed too.
  handled = true;
  // Frees the picker on each way out, the early returns and exceptions included.
  struct TFreePicker {
    TPickUpGeometry* tool;
    ~TFreePicker() { delete tool; }
  } owned{picker};
  auto* mouse = As<TNelpaMouseEvent>(message);
  if (!mouse || mouse->GetButton() != mbLeft || !GetFrameSelector()) return;
  const bool multi = FMultiSelect && shiftHeld(message, ssShift);
  try {
    double x = 0, y = 0;
    if (!toModel(mouse->GetX(), mouse->GetY(), x, y)) return;
    TEntity* frame = FindFrame(x, y);
    if (!frame) return;
    TElement* input = frame;
    if (!FLocalLevelName.empty()) {
      input = frame->FindElementName(FLocalLevelName);
      if (!input) return;
    }
    picker->SetTolerance(modelLength(tolerancePixels));
    picker->SetX(x);
    picker->SetY(y);
    picker->SetInput(input);
    picker->DoIt();
    TElementRef<TElement> picked = picker->GetOutput();
    // Must run before SetOutput: ProcessSelect compares the pick with the previous Output and
    // would otherwise take it as already selected. A nil pick is passed on too, which empties the
    // select level on a plain click.
    ProcessSelect(picked, multi);
    if (TElement* e = picked) {
      SetOutput(e);
      PostMsgToOwners(tm_ElementSelected, e, false);
    }
  } catch (const std::exception& e) {
    PostTextMsg(tm_AddToProtocol, std::string(prefix) + e.what(), nullptr);
  }
}

KUV_IMPLEMENT_CLASS(TPolyLineSelector, TGraphicSelector, "t_GraphicSelectors") {}

void TPolyLineSelector::RegisterCursors() { NewCursorname("LINESELECT"); }

void TPolyLineSelector::On_tm_MouseUp(TNelpaMessage*& message, bool& handled) {
  pickInFrame(message, handled, new TPickUpPolyLineElement, FPixelTolerance, "Line selector: ");
}

KUV_IMPLEMENT_CLASS(TAreaSelector, TGraphicSelector, "t_GraphicSelectors") {}

void TAreaSelector::RegisterCursors() { NewCursorname("AREASELECT"); }

void TAreaSelector::On_tm_MouseUp(TNelpaMessage*& message, bool& handled) {
  // Zero pixels are passed, so PixelTolerance has no effect on picking areas.
  pickInFrame(message, handled, new TPickUpAreaElement, 0, "Area selector: ");
}

KUV_IMPLEMENT_CLASS(TPointSelector, TGraphicSelector, "t_GraphicSelectors") {}

void TPointSelector::RegisterCursors() { NewCursorname("POINTSELECT"); }

void TPointSelector::On_tm_MouseUp(TNelpaMessage*& message, bool& handled) {
  pickInFrame(message, handled, new TPickUpPointElement, FPixelTolerance, "Point selector: ");
}

// --- the selectors without a frame -------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TGraphicSelectorNoFrame, TGraphicSelector, "t_GraphicSelectors") {
  using T = TGraphicSelectorNoFrame;
  b.String<&T::GetCursor0Name, &T::SetCursor0Name>("Cursor0Name");
  b.String<&T::GetCursor1Name, &T::SetCursor1Name>("Cursor1Name");
  b.String<&T::GetCursor2Name, &T::SetCursor2Name>("Cursor2Name");
}

void TGraphicSelectorNoFrame::RegisterCursors() {
  // The defaults are written into the fields, so the getters return "NOSELECT" afterwards. The
  // order of registration matters, as levelCursor answers with the positions 0, 1 and 2.
  for (std::string* name : {&FCursor0Name, &FCursor1Name, &FCursor2Name})
    if (name->empty()) *name = "NOSELECT";
  NewCursorname(FCursor0Name);
  NewCursorname(FCursor1Name);
  NewCursorname(FCursor2Name);
}

TFindRectEntityInQTreeByXY* TGraphicSelectorNoFrame::GetQTFinder() {
  // The reference reads nil once the finder is freed, in which case a new one is made.
  if (TFindRectEntityInQTreeByXY* finder = FQTFinder) return finder;
  auto* finder = new TFindRectEntityInQTreeByXY;
  AddElement(finder);
  FQTFinder = finder;
  return finder;
}

void TGraphicSelectorNoFrame::SetLevelQT(TRectEntityQTree* value) {
  ExchangeFieldElement(FLevelQT, value);
}

void TGraphicSelectorNoFrame::On_Activate() {
  SetError(0);
  SetHighActivity(true);
  // Both levels are looked up by name here and kept. A LevelName changed later takes effect at the
  // next activation.
  FLevel = FindLevel(FLevelName);
  FSelectLevel = FindLevel(FSelectLevelName);
  // The error does not stop the activation: without a select level the selector still works with
  // the single Output.
  if (!FLevel || !FSelectLevel) SetError(1);
  PrepareQTree();
  // hoverFind refuses to search while the finder is busy, so a flag left set would block hovering
  // and thereby clicks.
  GetQTFinder()->SetBusy(false);
  TGraphicSelector::On_Activate();
  SetHighActivity(false);
}

void TGraphicSelectorNoFrame::PrepareQTree() {
  if (TEntity* level = FLevel) SetLevelQT(NewLevelTree(this, level));
}

TRectEntityQTree* NewLevelTree(TTool* reporter, TEntity* level) {
  reporter->StartProgress("Příprava vrstev...", 0, 0);
  auto* tree = new TRectEntityQTree;
  tree->SetName("LEVEL QT");
  TAddEntityToQTree filler;
  filler.SetInput(level);
  filler.SetOutput(tree);
  // Until the return the tree belongs to this function. A failed filling frees it and closes the
  // progress before the exception goes on.
  try {
    filler.DoIt();
  } catch (...) {
    delete tree;
    reporter->EndProgress();
    throw;
  }
  reporter->EndProgress();
  return tree;
}

TElement* TGraphicSelectorNoFrame::hoverFind(TNelpaMessage* message, bool& ran) {
  // Keeps "did not search" apart from "searched and found nothing": in the first case the mouse
  // handlers leave the cursor as it is, in the second they set index 0.
  ran = false;
  auto* mouse = As<TNelpaMouseEvent>(message);
  double mx = 0, my = 0;
  if (!mouse || !toModel(mouse->GetX(), mouse->GetY(), mx, my)) return nullptr;
  TFindRectEntityInQTreeByXY* finder = GetQTFinder();
  if (finder->GetBusy()) return nullptr;
  // Set on each search, since an activation may have exchanged the tree.
  finder->SetInput(FLevelQT.Get());
  finder->SetX(mx);
  finder->SetY(my);
  finder->SetTolerance(modelLength(FPixelTolerance));
  finder->DoIt();
  ran = true;
  return finder->GetOutput();
}

int32_t TGraphicSelectorNoFrame::levelCursor(TElement* found, TEntity* selectLevel) {
  if (!found) return 0;
  // A nil select level has no members, so a found element then gives 1.
  return isChildOf(selectLevel, found) ? 2 : 1;
}

void TGraphicSelectorNoFrame::On_tm_MouseMove(TNelpaMessage*& message, bool& handled) {
  (void)handled;
  bool ran = false;
  TElement* found = hoverFind(message, ran);
  if (!ran) return;
  // With a live select level, membership decides between 1 and 2; without one, the found element
  // is compared with Output.
  int32_t index = 0;
  if (!found)
    index = 0;
  else if (TEntity* level = FSelectLevel)
    index = levelCursor(found, level);
  else
    index = found == GetOutput() ? 2 : 1;
  SetCursorIndex(index);
}

bool TGraphicSelectorNoFrame::servesAnEditor() {
  // A tool lives in its technology's tool list, whose owner is the technology.
  for (int i = 0; i < GetOwnersCount(); ++i) {
    TEntity* owner = GetOwnerEntity(i);
    // An envelope is only the list between tool and technology, so the search goes one owner
    // further up.
    if (auto* list = As<TEnvelopeEntity>(owner)) owner = list->Owner();
    if (auto* editor = As<TGraphicEditor>(owner); editor && editor->GetSelectTool() == this)
      return true;
  }
  return false;
}

void TGraphicSelectorNoFrame::On_tm_MouseUp(TNelpaMessage*& message, bool& handled) {
  auto* mouse = As<TNelpaMouseEvent>(message);
  if (!mouse || !FLevel) return;
  handled = true;
  if (mouse->GetButton() == mbLeft) {
    // The click's own coordinates are not used. The reference guards the element while
    // ProcessSelect runs pending messages.
    TElementRef<TElement> found = GetQTFinder()->GetOutput();
    ProcessSelect(found, FMultiSelect && shiftHeld(message, ssShift));
    // Follows ProcessSelect, which needs the previous Output. A click on nothing clears it.
    SetOutput(found);
    // As the select tool of an editor (the element killer, say) it hands the pick over as the
    // frame selectors do: otherwise the editor would never get anything to work on.
    if (TElement* picked = found; picked && servesAnEditor())
      PostMsgToOwners(tm_ElementSelected, picked, false);
  } else if (!FDialogScript.empty()) {
    PostTextMsg(tm_Run, FDialogScript, nullptr);
  }
}

void TGraphicSelectorNoFrame::ProcessSelectForRect(double X1, double Y1, double X2, double Y2,
                                                   int32_t Mode) {
  if (!FMultiSelect) return;
  TElementRef<TEntity> level = FindLevel(FSelectLevelName);
  TRectEntityQTree* tree = FLevelQT;
  if (!level || !tree) return;
  auto* band = new TAreaElement;
  band->AddXY(X1, Y1);
  band->AddXY(X2, Y1);
  band->AddXY(X2, Y2);
  band->AddXY(X1, Y2);
  TSpatialAnalysisTool relation;
  std::vector<TElementRef<TElement>> found;
  TQTreeQuery query;
  // The tree yields candidates for the rectangle; Relate then tests the geometry itself. Hits are
  // collected first, so the level is not changed while the query is still walking the tree.
  for (TElement* e = query.First(tree, X1, Y1, X2, Y2, 0); e; e = query.Next()) {
    TGeometry* geometry = nullptr;
    if (auto* feature = As<TGeometryElement>(e))
      geometry = feature->GetGeometry();
    else
      geometry = As<TGeometry>(e);
    if (geometry && relation.Relate(band, geometry)) found.emplace_back(e);
  }
  delete band;

  auto* changed = new TQuickEntity;
  // Runs from the last hit to the first, and not at all when there are none. Inserting at the
  // front restores the order: hits A, B, C build C, then B C, then A B C.
  for (size_t i = found.size(); i-- > 0;) {
    TElement* p = found[i];
    if (!p) continue;
    const bool selected = isChildOf(level, p);
    bool keep = true;
    // Take a level {A} and a band over A and B. Mode 1 toggles both and leaves {B}; mode 2 removes
    // A and leaves it empty; mode 0 adds B and gives {A, B}.
    switch (Mode) {
    case 1:
      selected ? level->RemoveElement(p) : level->AddElement(p);
      break;
    case 2:
      if (selected)
        level->RemoveElement(p);
      else
        keep = false;
      break;
    default:
      if (selected)
        keep = false;
      else
        level->AddElement(p);
      break;
    }
    // Holds just the elements whose state flipped. Drawing an unchanged one in XOR would turn its
    // highlight the wrong way.
    if (keep) changed->InsertElement(0, p);
  }
  if (changed->Count() > 0) {
    if (TInterpret* renderer = GetInterpret()) {
      renderer->Reset(GetDevice());
      renderer->SetInput(changed);
      renderer->DoIt();
      renderer->Close();
      PostMsgToOwners(tm_RePaint, nullptr, false);
    }
    PostMsg(tm_ModelChanged, nullptr, nullptr, false);
    // The temporary list lets go of the elements before pending handlers run, as these may free
    // them.
    changed->Clear();
    ProcessMessages();
    // The level is read again, because it may have gone during ProcessMessages.
    if (TEntity* s = level) resetExtent(s);
  }
  changed->Clear();
  delete changed;
}

// --- lines without a frame ---------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TPolyLineSelectorNoFrame, TGraphicSelectorNoFrame, "t_GraphicSelectors") {}

// Replaces the base registration, so the Cursor0Name to Cursor2Name properties are not consulted.
// The order is again nothing, unselected, selected.
void TPolyLineSelectorNoFrame::RegisterCursors() {
  NewCursorname("NOSELECT");
  NewCursorname("LINESELECT");
  NewCursorname("LINESELECTED");
}

void TPolyLineSelectorNoFrame::On_tm_MouseMove(TNelpaMessage*& message, bool& handled) {
  (void)handled;
  bool ran = false;
  // Unlike the base, this looks the select level up by name on each move and never compares with
  // Output.
  TElement* found = hoverFind(message, ran);
  if (!ran) return;
  // Without a select level nothing can be selected: a feature shows as unselected.
  SetCursorIndex(levelCursor(found, FindLevel(FSelectLevelName)));
}

void TPolyLineSelectorNoFrame::On_tm_MouseUp(TNelpaMessage*& message, bool& handled) {
  // Returns before `handled` is set, so a click without both levels stays unhandled.
  if (!FLevel || !FSelectLevel) return;
  TGraphicSelectorNoFrame::On_tm_MouseUp(message, handled);
}

// --- selectors carrying trees ------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TQTreeSelector, TGraphicSelector, "t_GraphicSelectors") {}
KUV_IMPLEMENT_CLASS(TDoubleQTreeSelector, TQTreeSelector, "t_GraphicSelectors") {}

// Stores a reference only. Unlike SetLevelQT, it does not make the tree a child, so whoever owns
// the tree must keep it alive.
void TQTreeSelector::SetQTree(TRectEntityQTree* value) { FQTree = value; }
void TDoubleQTreeSelector::SetQTree1(TRectEntityQTree* value) { FQTree1 = value; }

void RegisterGraphicSelectorClasses() {
  static bool done = false;
  // Repeated calls return here, so each class is registered once.
  if (done) return;
  done = true;
  RegisterElementClass(&TGraphicSelectorNoFrame::StaticClass());
  RegisterElementClass(&TPolyLineSelectorNoFrame::StaticClass());
  RegisterElementClass(&TQTreeSelector::StaticClass());
  RegisterElementClass(&TDoubleQTreeSelector::StaticClass());
  RegisterElementClass(&TPolyLineSelector::StaticClass());
  RegisterElementClass(&TAreaSelector::StaticClass());
  RegisterElementClass(&TPointSelector::StaticClass());
}

} // namespace kuv
