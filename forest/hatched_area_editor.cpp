// The hatched and felling area editor.
#include "forest/hatched_area_editor.h"

#include "drawing/device.h"
#include "drawing/input_events.h"
#include "drawing/page.h"
#include "editing/tombstones.h"
#include "exchange/dired_elements.h"
#include "forest/tool_steps.h"
#include "geometry/areas_from_lines.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/line_extractor.h"
#include "geometry/quad_tree.h"
#include "model/class_registry.h"
#include "model/worlds.h"
#include "network/geometry_operations.h"
#include "network/pseudo_node_joining.h"
#include "platform/application.h"
#include "platform/date_time.h"
#include "shell/nelpa_dialog.h"

#include <unordered_set>
#include <vector>

namespace kuv {

namespace {

// Stands in when FColor is 0. All three channels hold 0xAA, so the value is the same grey in
// either byte order.
constexpr TColor kHatchFeedbackGrey = 0xAAAAAA;

// The extent of an entity.
void extentOf(TRectEntity* e, double& x1, double& y1, double& x2, double& y2) {
  e->GetExtent(x1, y1, x2, y2);
}

} // namespace

// The level names go through their setters, so loading one also looks up its layer at once.
// On_Activate repeats that lookup.
KUV_IMPLEMENT_CLASS(TEditorSRFPloch, TGraphicEditor, "t_SRFEditor") {
  using T = TEditorSRFPloch;
  b.String<&T::GetFrameLevelName, &T::SetFrameLevelName>("FrameLevelName");
  b.String<&T::GetTargetLevelName, &T::SetTargetLevelName>("TargetLevelName");
  b.String<&T::GetConstructLevelName, &T::SetConstructLevelName>("ConstructLevelName");
  b.Boolean<&T::GetConstructLevelCopy, &T::SetConstructLevelCopy>("ConstructLevelCopy");
  b.String<&T::GetSluLevelName, &T::SetSluLevelName>("SluLevelName");
  b.Integer<&T::GetDefSluGroup, &T::SetDefSluGroup>("DefSluGroup");
  b.Integer<&T::GetDefSluColor, &T::SetDefSluColor>("DefSluColor");
  b.Integer<&T::GetDefSluSymbol, &T::SetDefSluSymbol>("DefSluSymbol");
  b.Integer<&T::GetDefSluSymbolExtra, &T::SetDefSluSymbolExtra>("DefSluSymbolExtra");
}

TEditorSRFPloch::TEditorSRFPloch() = default;

void TEditorSRFPloch::RegisterCursors() {
  // The order counts: ChangeCursor picks by position, 0 over a target area, 1 over a frame area
  // and 2 over neither.
  for (const char* name : {"SELECTAREA", "SELECTAREANEW", "NOSELECT"}) NewCursorname(name);
}

// Drops the editor's reference to a child that is leaving, so no field keeps pointing at it.
// FFrame, FBigFrame, FGArea and the four levels are not compared, because they are assigned
// without being added as children.
void TEditorSRFPloch::ForgetChild(TElement* child) {
  TGraphicEditor::ForgetChild(child);
  if (!child) return;
  for (TElementRef<TRectEntityQTree>* tree : {&FFrameQT, &FTargetQT, &FConstructQT, &FSluQT})
    if (child == tree->Get()) *tree = nullptr;
  if (child == FLines.Get()) FLines = nullptr;
  if (child == FAreas.Get()) FAreas = nullptr;
  if (child == FArea.Get()) FArea = nullptr;
  if (child == FFrameFinder.Get()) FFrameFinder = nullptr;
}

// The name is kept even when FindLevel yields no layer, so a later activation can look it up
// again. An empty name clears the level without a search.
void TEditorSRFPloch::setLevel(std::string& name, TElementRef<TEntity>& level,
                               const std::string& value) {
  name = value;
  level = value.empty() ? nullptr : FindLevel(value);
}

void TEditorSRFPloch::SetFrameLevelName(const std::string& value) {
  setLevel(FFrameLevelName, FFrameLevel, value);
}
void TEditorSRFPloch::SetTargetLevelName(const std::string& value) {
  setLevel(FTargetLevelName, FTargetLevel, value);
}
void TEditorSRFPloch::SetConstructLevelName(const std::string& value) {
  setLevel(FConstructLevelName, FConstructLevel, value);
}
void TEditorSRFPloch::SetSluLevelName(const std::string& value) {
  setLevel(FSluLevelName, FSluLevel, value);
}

TAreaElement* TEditorSRFPloch::GetFrame() const { return FFrame.Get(); }
TGeometryElement* TEditorSRFPloch::GetBigFrame() const { return FBigFrame.Get(); }
TAreaElement* TEditorSRFPloch::GetArea() const { return FArea.Get(); }
TGeometryElement* TEditorSRFPloch::GetGArea() const { return FGArea.Get(); }
TRectEntity* TEditorSRFPloch::GetLines() const { return FLines.Get(); }
TEntity* TEditorSRFPloch::GetAreas() const { return FAreas.Get(); }
TRectEntityQTree* TEditorSRFPloch::GetFrameQT() const { return FFrameQT.Get(); }
TRectEntityQTree* TEditorSRFPloch::GetTargetQT() const { return FTargetQT.Get(); }
TRectEntityQTree* TEditorSRFPloch::GetConstructQT() const { return FConstructQT.Get(); }
TRectEntityQTree* TEditorSRFPloch::GetSluQT() const { return FSluQT.Get(); }

// Made on first use and kept as a child. It is separate from GetQTFinder so that a frame lookup
// leaves the target finder's output untouched, which handleClick still reads.
TFindRectEntityInQTreeByXY* TEditorSRFPloch::GetFrameFinder() {
  if (!FFrameFinder) {
    auto* finder = new TFindRectEntityInQTreeByXY;
    AddElement(finder);
    FFrameFinder = finder;
  }
  return FFrameFinder.Get();
}

void TEditorSRFPloch::setLines(TRectEntity* value) { ExchangeFieldElement(FLines, value); }
void TEditorSRFPloch::setAreas(TEntity* value) { ExchangeFieldElement(FAreas, value); }
void TEditorSRFPloch::setArea(TAreaElement* value) {
  // Setting the area that is already held does nothing, so it is never exchanged for itself.
  if (value == FArea.Get()) return;
  ExchangeFieldElement(FArea, value);
}

// --- activation ---

void TEditorSRFPloch::PrepareQTrees() {
  // The old trees go first, even when nothing is built afterwards. Without both the frame and the
  // target level there are then no trees at all, ChangeCursor finds nothing and clicks are
  // ignored. The construction and SLU levels may be missing; their trees then stay null and
  // FindLinesInQT skips them.
  for (TElementRef<TRectEntityQTree>* tree : {&FFrameQT, &FTargetQT, &FConstructQT, &FSluQT})
    ExchangeFieldElement(*tree, static_cast<TRectEntityQTree*>(nullptr));
  if (!FFrameLevel || !FTargetLevel) return;
  StartProgress("Příprava vrstev...", 0, 100);
  try {
    // The tree is handed to its field before it is filled, so it already belongs to the editor if
    // the filling throws.
    auto build = [this](TEntity* layer, const char* name, TElementRef<TRectEntityQTree>& field) {
      if (!layer) return;
      auto* tree = new TRectEntityQTree;
      tree->SetName(name);
      ExchangeFieldElement(field, tree);
      RunToolOnce(new TAddEntityToQTree, [&](TAddEntityToQTree* adder) {
        adder->SetInput(layer);
        adder->SetOutput(tree);
        adder->DoIt();
      });
    };
    build(FFrameLevel, "Frame QT", FFrameQT);
    build(FTargetLevel, "Target QT", FTargetQT);
    build(FConstructLevel, "Construct QT", FConstructQT);
    build(FSluLevel, "SLU QT", FSluQT);
  } catch (...) {
    // The progress display is closed on failure too, so each StartProgress has its EndProgress.
    EndProgress();
    throw;
  }
  EndProgress();
}

void TEditorSRFPloch::On_Activate() {
  // While the state is gesPrepare both mouse handlers return early, so no click can reach trees
  // that are half built.
  FEditorStatus = gesPrepare;
  TGraphicEditor::On_Activate();
  // Each name is set to itself just to look its layer up again. This must come before
  // PrepareQTrees, which reads the level references.
  SetFrameLevelName(FFrameLevelName);
  SetTargetLevelName(FTargetLevelName);
  SetConstructLevelName(FConstructLevelName);
  SetSluLevelName(FSluLevelName);
  PrepareQTrees();
  // ChangeCursor returns at once while either finder is busy, so the flags are cleared before
  // mouse moves count again.
  GetQTFinder()->SetBusy(false);
  GetFrameFinder()->SetBusy(false);
  FEditorStatus = gesSelect;
}

// --- the cursor ---

void TEditorSRFPloch::ChangeCursor() {
  TFindRectEntityInQTreeByXY* target = GetQTFinder();
  TFindRectEntityInQTreeByXY* frame = GetFrameFinder();
  if (target->GetBusy() || frame->GetBusy()) return;
  FTargetFound = FFrameFound = false;
  int32_t cursor = 2;
  auto look = [this](TFindRectEntityInQTreeByXY* finder, TRectEntityQTree* tree) {
    // Cleared before the tree is checked, so a missing tree or a miss cannot leave an earlier hit
    // behind.
    finder->SetOutput(nullptr);
    if (!tree) return false;
    finder->SetInput(tree);
    finder->SetX(FX);
    finder->SetY(FY);
    finder->SetTolerance(0);
    finder->DoIt();
    return finder->GetOutput() != nullptr;
  };
  // The target layer is asked first. Where a target area lies inside a frame area, the point
  // counts as a target, and a click edits that area instead of building a new one.
  if (look(target, FTargetQT)) {
    FTargetFound = true;
    cursor = 0;
  } else if (look(frame, FFrameQT)) {
    FFrameFound = true;
    cursor = 1;
  }
  SetCursorIndex(cursor);
}

void TEditorSRFPloch::On_tm_MouseMove(TNelpaMessage*& message, bool&) {
  // In gesEdit the moves are ignored, so FX, FY and the found flags stay as the last click left
  // them while an area is being grown.
  if (FEditorStatus != gesSelect) return;
  if (!MouseModelPoint(message, FX, FY)) return;
  ChangeCursor();
}

// --- collecting lines and building cells ---

void TEditorSRFPloch::FindLinesInEntity(TElement* entity, bool copy) {
  TRectEntity* lines = FLines;
  if (!entity || !lines) return;
  RunToolOnce(new TLineExtractor, [&](TLineExtractor* extractor) {
    extractor->SetCopyLines(copy);
    extractor->SetInput(entity);
    extractor->SetOutput(lines);
    extractor->DoIt();
    // The lines belong to the editor, so they are taken back from the tool before it goes.
    extractor->SetOutput(nullptr);
  });
}

// Gathers the hits in a scratch entity so that a single extractor run covers them all. The scratch
// is destroyed on both the normal and the failing path.
void TEditorSRFPloch::FindLinesInQT(TRectEntityQTree* tree, bool copy) {
  TAreaElement* frame = FFrame;
  if (!tree || !frame) return;
  double x1, y1, x2, y2;
  extentOf(frame, x1, y1, x2, y2);
  auto* scratch = new TQuickEntity;
  std::unordered_set<TElement*> seen;
  TQTreeWalker walker;
  // The search rectangle is the frame's extent widened by 5 model units on each side: a frame
  // spanning 100 to 200 in x is searched from 95 to 205. The set keeps an element that the walker
  // returns twice from contributing its lines twice.
  for (TElement* e =
           walker.GetFirstElementForRectangle(tree, x1 - 5.0, y1 - 5.0, x2 + 5.0, y2 + 5.0, 0);
       e; e = walker.GetNextElement())
    if (seen.insert(e).second) scratch->AddElement(e);
  try {
    FindLinesInEntity(scratch, copy);
  } catch (...) {
    DestroyElement(scratch);
    throw;
  }
  DestroyElement(scratch);
}

// Replaces Lines with a new collection and fills it from four sources. FFrame must be set before,
// since it supplies the border and limits the tree searches; with no frame the collection stays
// empty and MakeArea reports it.
void TEditorSRFPloch::FindLines() {
  auto* lines = new TPolyLineString;
  lines->SetName("Founded lines");
  setLines(lines);
  FindLinesInEntity(FFrame.Get(), true);
  FindLinesInQT(FSluQT, true);
  // Target lines go in as themselves, so they keep their present area owners. deleteArea counts
  // those owners to tell a shared border from one that stands alone.
  FindLinesInQT(FTargetQT, false);
  FindLinesInQT(FConstructQT, FConstructLevelCopy);
  // The lines are updated before the collection that holds them.
  for (TElement* e : lines->Elements())
    if (auto* line = As<TRectEntity>(e)) line->ResetAndUpdate();
  lines->ResetAndUpdate();
}

// Turns all of Lines into cells, keeps them in Areas and takes the first cell that contains (FX,
// FY) as the area. If no cell contains the point, FArea stays as it was, which is null after the
// previous endClick, and runDialog then shows nothing.
void TEditorSRFPloch::MakeArea() {
  TRectEntity* lines = FLines;
  if (!lines || lines->NoElements()) {
    PostTextMsg(tm_AddToProtocol, GetName() + ": No lines for Area Found! ", nullptr);
    return;
  }
  RunToolOnce(new TCreateAreasFromLinesTool, [&](TCreateAreasFromLinesTool* tool) {
    tool->SetInput(lines);
    tool->DoIt();
    setAreas(As<TEntity>(tool->GetOutput()));
    tool->SetOutput(nullptr);
  });
  if (TEntity* areas = FAreas)
    for (TElement* e : areas->Elements())
      if (auto* area = As<TAreaElement>(e); area && area->IsHitByXY(FX, FY, 0)) {
        setArea(area);
        SetOutput(area);
        return;
      }
}

// Merges the area with the cell under the click. A click outside the frame, on the present area or
// where no other cell lies changes nothing.
void TEditorSRFPloch::ExpandArea() {
  TAreaElement* frame = FFrame;
  TAreaElement* area = FArea;
  TEntity* areas = FAreas;
  if (!frame || !area || !areas || !frame->IsHitByXY(FX, FY, 0)) return;
  // The area does not grow where a target area already lies. The flag is fresh, because
  // handleClick has just called ChangeCursor for this point.
  if (FTargetFound) {
    GetQTFinder()->SetOutput(nullptr);
    return;
  }
  TAreaElement* cell = nullptr;
  for (TElement* e : areas->Elements())
    if (auto* a = As<TAreaElement>(e); a && a != area && a->IsHitByXY(FX, FY, 0)) {
      cell = a;
      break;
    }
  if (!cell) return;
  TGeometry* united = nullptr;
  RunToolOnce(new TGeometryUnion, [&](TGeometryUnion* tool) {
    tool->SetGeometry1(area);
    tool->SetGeometry2(cell);
    tool->DoIt();
    united = As<TGeometry>(tool->GetOutput());
    // The cells take the union over before the tool lets go of it.
    if (united) areas->AddElement(united);
    tool->SetOutput(nullptr);
  });
  auto* grown = As<TAreaElement>(united);
  // A union that is not a single area element is thrown away, and the area stays as it was.
  if (!grown) {
    if (united) areas->FreeElement(united);
    return;
  }
  // The editor switches to the union before its two parts are freed, so FArea never refers to a
  // freed cell. Areas ends up one shorter: of 5 cells, one union is added and two parts are freed,
  // leaving 4.
  setArea(grown);
  SetOutput(grown);
  areas->FreeElement(cell);
  areas->FreeElement(area);
}

// The effect depends on FArea. With an area set, its border lines are taken out of Lines and out
// of layers such as the construction layer, so only areas own them. With none, Lines alone is
// dropped and the layers keep their lines.
void TEditorSRFPloch::ClearLines() {
  // The area's border lines leave every owner that is no area.
  if (TAreaElement* area = FArea) {
    std::vector<TElement*> borders;
    for (TElement* e : area->Elements())
      if (As<TPolyElement>(e)) borders.push_back(e);
    // Owners are walked from last to first, because RemoveElement shortens the list being walked.
    for (TElement* line : borders)
      for (int i = line->GetOwnersCount() - 1; i >= 0; --i)
        if (TEntity* owner = line->GetOwnerEntity(i); owner && !As<TAreaElement>(owner))
          owner->RemoveElement(line);
  }
  setLines(nullptr);
}

// --- the rubber drawing ---

void TEditorSRFPloch::XORDraw() {
  TAreaElement* area = FArea;
  TDevice* device = GetDevice();
  if (!area || !device) return;
  if (FColor == 0) FColor = kHatchFeedbackGrey;
  TAreaElement* plain = nullptr;
  // An area made of polylines is drawn through a temporary plain area, which is destroyed
  // afterwards even if the drawing throws.
  if (auto* lineArea = As<TPolyLineAreaElement>(area)) plain = lineArea->CreateAreaElement();
  device->SetBrush(TBrush{FColor, bsBDiagonal});
  device->SetPen(TPen{FColor, psSolid, 3, pmXor});
  try {
    device->PolyPolygon(plain ? plain : area);
  } catch (...) {
    DestroyElement(plain);
    throw;
  }
  DestroyElement(plain);
  PostMsgToOwners(tm_RePaint, nullptr, false);
  ProcessMessages();
}

// --- clicks ---

void TEditorSRFPloch::findFrameAt(double x, double y) {
  FFrame = nullptr;
  FBigFrame = nullptr;
  TFindRectEntityInQTreeByXY* finder = GetFrameFinder();
  finder->SetOutput(nullptr);
  if (TRectEntityQTree* tree = FFrameQT) {
    finder->SetInput(tree);
    finder->SetX(x);
    finder->SetY(y);
    finder->SetTolerance(0);
    finder->DoIt();
  }
  auto* big = As<TGeometryElement>(finder->GetOutput());
  FBigFrame = big;
  if (big) FFrame = As<TAreaElement>(big->GetSimpleGeometryByXY(x, y, 0));
}

void TEditorSRFPloch::On_tm_MouseUp(TNelpaMessage*& message, bool&) {
  if (FEditorStatus == gesPrepare) return;
  auto* mouse = As<TNelpaMouseEvent>(message);
  if (!mouse || mouse->GetButton() != mbLeft) return;
  // The flags come from the last ChangeCursor call, so in gesSelect a click counts only if the
  // last mouse move found something.
  if (!FTargetFound && !FFrameFound) return;
  const bool shift = (mouse->GetShift() & (1u << ssShift)) != 0;
  try {
    handleClick(mouse->GetX(), mouse->GetY(), shift);
  } catch (...) {
    // A failure anywhere in the click still releases the collected lines and cells and returns the
    // state to gesSelect before the exception goes on.
    endClick();
    throw;
  }
}

// In gesSelect a click starts an area, from a target or from a frame. In gesEdit it grows the area
// begun by an earlier Shift-click. Shift keeps the area open for more clicks; without it the
// dialog follows.
void TEditorSRFPloch::handleClick(int32_t mouseX, int32_t mouseY, bool shift) {
  if (FEditorStatus == gesEdit) {
    // Erases the outline left by the previous Shift-click. ExpandArea may replace the area, after
    // which the old outline could no longer be undone.
    XORDraw();
    // On_tm_MouseMove does not update the point in gesEdit, so it is computed from the click here.
    if (TPageProjection* p = GetDevice() ? GetDevice()->GetProjection() : nullptr) {
      FX = p->GetModelX(mouseX);
      FY = p->GetModelY(mouseY);
    }
    // The click's own look at the target layer decides.
    ChangeCursor();
    ExpandArea();
    if (shift) {
      XORDraw();
      return;
    }
    runDialog(mouseX, mouseY);
    return;
  }
  if (FTargetFound) {
    auto* target = As<TGeometryElement>(GetQTFinder()->GetOutput());
    FGArea = target;
    setArea(target ? As<TAreaElement>(target->GetGeometry()) : nullptr);
    // A set Input marks an existing area: runDialog and storeArea both take a null Input to mean a
    // new one.
    SetInput(target);
    SetOutput(target);
    // The frame is looked up at the area's own reference point and not at the mouse position.
    if (TAreaElement* area = FArea) findFrameAt(area->GetAbsRefX(), area->GetAbsRefY());
  } else {
    findFrameAt(FX, FY);
    FindLines();
    MakeArea();
    // The outline is drawn once and left standing; the next click erases it.
    if (FArea && shift) {
      FEditorStatus = gesEdit;
      XORDraw();
      return;
    }
  }
  runDialog(mouseX, mouseY);
}

void TEditorSRFPloch::runDialog(int32_t mouseX, int32_t mouseY) {
  FEditorStatus = gesEdit;
  TNelpaDialog* dialog = FDialog;
  if (FArea && dialog) {
    XORDraw();
    const bool isNew = GetInput() == nullptr;
    // XORDraw processes messages, which may change the editor, so the dialog and the area are
    // checked again. The same is done after the second XORDraw.
    dialog = FDialog;
    if (dialog && FArea) {
      dialog->SetCaption(isNew ? "Nová plocha" : "Stará plocha");
      // A new area is passed as bare geometry, because its feature comes back later as the
      // dialog's output. An existing one is passed as its feature.
      dialog->SetInput(isNew ? static_cast<TElement*>(FArea.Get()) : FGArea.Get());
      dialog->SetPropertyStringByName("BigFrame", ObjectToText(FBigFrame.Get()));
      dialog->SetPropertyStringByName("Frame", ObjectToText(FFrame.Get()));
      dialog->SetLeft(mouseX);
      dialog->SetTop(mouseY);
      dialog->DoIt();
    }
    XORDraw();
    dialog = FDialog;
    if (dialog && FArea) {
      switch (dialog->GetResult()) {
      case 1:
        storeArea(dialog);
        break;
      case 3:
        if (!isNew) deleteArea(dialog);
        break;
      case 4: {
        double x1, y1, x2, y2;
        // The extent is read before the conversion and used for the redraw after it.
        extentOf(FArea.Get(), x1, y1, x2, y2);
        borderToSlu();
        redrawExtent(x1, y1, x2, y2);
        break;
      }
      default:
        break;
      }
    }
  }
  // Reached for every result, and also when there was no area or no dialog, so the state always
  // leaves gesEdit here.
  endClick();
}

void TEditorSRFPloch::endClick() {
  setAreas(nullptr);
  SetInput(nullptr);
  SetOutput(nullptr);
  FGArea = nullptr;
  // The area is let go before ClearLines on purpose. After a cancelled click, construction lines
  // used as themselves then stay in their layer.
  setArea(nullptr);
  ClearLines();
  FEditorStatus = gesSelect;
}

void TEditorSRFPloch::storeArea(TNelpaDialog* dialog) {
  if (!GetInput()) {
    // Runs while FArea is still set, so the new area's border lines leave the construction layer
    // and Lines and remain with the areas.
    ClearLines();
    FGArea = As<TGeometryElement>(dialog->GetOutput());
    if (TGeometryElement* feature = FGArea) {
      if (auto* layer = As<TRectEntity>(FTargetLevel.Get()))
        layer->AddAndUpdateRect(feature);
      else if (TEntity* entity = FTargetLevel)
        entity->AddElement(feature);
      // Extending the tree lets the next click find the new feature without rebuilding the trees.
      if (TRectEntityQTree* tree = FTargetQT) tree->Extend(feature);
    }
  }
  TGeometryElement* feature = FGArea;
  if (!feature) return;
  // An existing UUID is kept, so an edited feature keeps its identity; the UID and the time stamp
  // are renewed at each store.
  if (feature->GetUUID().empty()) feature->CreateUUID();
  feature->SetUID(World() ? World()->GetUID() : std::string());
  feature->SetTimeStamp(Now());
  PostMsgToOwners(tm_ReviewByElement, feature, false);
  PostMsg(tm_ModelChanged, nullptr, nullptr, false);
  ProcessMessages();
}

void TEditorSRFPloch::deleteArea(TNelpaDialog* dialog) {
  TGeometryElement* feature = FGArea;
  TAreaElement* area = FArea;
  if (!feature || !area) return;
  if (dialog->GetPropertyBooleanByName("ReturnLines")) {
    // Lines of the outer ring and of the holes are collected alike.
    std::vector<TPolyElement*> borders;
    auto collect = [&borders](TEntity* ring) {
      for (TElement* e : ring->Elements())
        if (auto* line = As<TPolyElement>(e)) borders.push_back(line);
    };
    collect(area);
    for (TElement* e : area->Elements())
      if (auto* holes = As<THolesEntity>(e))
        for (TElement* hole : holes->Elements())
          if (auto* ring = As<TEntity>(hole)) collect(ring);
    TEntity* construct = FConstructLevel;
    for (TPolyElement* line : borders) {
      // The count includes the area being deleted. A border shared with a neighbour has 2 area
      // owners and stays with the neighbour; one with a count of 1 goes to the construction layer.
      // This must happen before the feature is destroyed, so that the line has another owner by
      // then.
      int areas = 0;
      for (int i = 0; i < line->GetOwnersCount(); ++i)
        if (As<TAreaElement>(line->GetOwnerEntity(i))) ++areas;
      if (areas > 1 || !construct || line->IsMyOwner(construct)) continue;
      construct->AddElement(line);
      if (TRectEntityQTree* tree = FConstructQT) tree->Extend(line);
    }
    if (auto* layer = As<TRectEntity>(construct)) layer->ResetAndUpdate();
  }
  // The deleted feature is recorded while it still exists.
  if (auto* layer = As<TGeometryElementCollection>(FTargetLevel.Get()))
    AddDeletedUUID(layer, feature);
  double x1, y1, x2, y2;
  extentOf(feature, x1, y1, x2, y2);
  // Every reference to the feature and its area is dropped before the feature is destroyed. Its
  // extent was read above for the redraw that follows.
  SetInput(nullptr);
  SetOutput(nullptr);
  FGArea = nullptr;
  setArea(nullptr);
  DestroyElement(feature);
  redrawExtent(x1, y1, x2, y2);
}

void TEditorSRFPloch::redrawExtent(double x1, double y1, double x2, double y2) {
  auto* extent = new TRectEntity;
  extent->SetMinX(x1);
  extent->SetMinY(y1);
  extent->SetWidth(x2 - x1);
  extent->SetHeight(y2 - y1);
  // The posted message carries a pointer to this rectangle, so it stays a child of the editor
  // until ProcessMessages has run.
  AddElement(extent);
  PostMsgToOwners(tm_ReviewByElement, extent, false);
  PostMsg(tm_ModelChanged, nullptr, nullptr, false);
  ProcessMessages();
  FreeElement(extent);
}

// Copies the area's border, removes what already runs along the frame border or an SLU line, joins
// the rest and stores each remaining line as an SLU feature. Working on copies leaves the area's
// own border untouched.
void TEditorSRFPloch::borderToSlu() {
  TAreaElement* area = FArea;
  if (!area) return;
  auto* pieces = new TPolyLineCollection;
  AddElement(pieces);
  try {
    RunToolOnce(new TLineExtractor, [&](TLineExtractor* extractor) {
      extractor->SetCopyLines(true);
      extractor->SetInput(area);
      extractor->SetOutput(pieces);
      extractor->DoIt();
      extractor->SetOutput(nullptr);
    });
    pieces->ResetAndUpdate();
    auto* fixed = new TPolyLineString;
    fixed->SetName("FL");
    // The fixed lines take the place of Lines, because FindLinesInEntity and FindLinesInQT append
    // there. endClick releases them.
    setLines(fixed);
    FindLinesInEntity(FFrame.Get(), true);
    FindLinesInQT(FSluQT, true);
    for (TElement* e : fixed->Elements())
      if (auto* line = As<TRectEntity>(e)) line->ResetAndUpdate();
    fixed->ResetAndUpdate();
    RunToolOnce(new TClearLines, [&](TClearLines* clear) {
      clear->SetInput(pieces);
      clear->SetFixedLines(fixed);
      clear->SetSnapDistance(0.01);
      clear->DoIt();
    });
    // Walked backwards because FreeElement shortens the collection. A piece is dropped when its
    // reference point lies within 0.01 of a fixed line; CalculateLabelProps has to run first to
    // provide that point.
    for (int i = pieces->Count() - 1; i >= 0; --i) {
      auto* line = As<TPolyElement>(pieces->At(i));
      if (!line) continue;
      line->CalculateLabelProps();
      const double x = line->GetAbsRefX(), y = line->GetAbsRefY();
      bool onFixed = false;
      for (TElement* e : fixed->Elements())
        if (auto* f = As<TGeometry>(e); f && f->IsHitByXY(x, y, 0.01)) {
          onFixed = true;
          break;
        }
      if (onFixed) pieces->FreeElement(line);
    }
    // Joining comes after the removal, so pieces along fixed lines are not merged into lines that
    // should stay.
    RunToolOnce(new TJoinSimpleLines, [&](TJoinSimpleLines* join) {
      join->SetInput(pieces);
      join->DoIt();
    });
    // The lines to keep are listed first, so pieces is not being walked while its lines are given
    // to features. Lines with fewer than two points or shorter than 0.001 are left out, for
    // example one of length 0.0005.
    std::vector<TPolyElement*> kept;
    for (TElement* e : pieces->Elements())
      if (auto* line = As<TPolyElement>(e);
          line && line->GetCoordsCount() > 1 && line->GetLength() >= 0.001)
        kept.push_back(line);
    for (TPolyElement* line : kept) {
      auto* feature = new TDiredLineElement;
      feature->SetGeometry(line);
      // The defaults are 32-bit properties but the feature's fields take 16 bits, so values must
      // lie between -32768 and 32767 to survive the cast.
      feature->FDruh = static_cast<int16_t>(FDefSluGroup);
      feature->FBarva = static_cast<int16_t>(FDefSluColor);
      feature->FZnacka = static_cast<int16_t>(FDefSluSymbol);
      feature->FSymbol = static_cast<int16_t>(FDefSluSymbolExtra);
      if (TEntity* slu = FSluLevel) slu->AddElement(feature);
      if (TRectEntityQTree* tree = FSluQT) tree->Extend(feature);
      // With neither an SLU layer nor an SLU tree to take it, the feature has no owner and is
      // destroyed here.
      if (!feature->GetOwnersCount()) DestroyElement(feature);
    }
  } catch (...) {
    FreeElement(pieces);
    throw;
  }
  FreeElement(pieces);
}

// Calls after the first do nothing, so the class is registered once.
void RegisterHatchedAreaEditorClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TEditorSRFPloch::StaticClass());
}

} // namespace kuv
