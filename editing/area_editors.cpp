// The area editors.
#include "editing/area_editors.h"

#include "drawing/input_events.h"
#include "drawing/page.h"
#include "editing/pick_up.h"
#include "editing/tombstones.h"
#include "geometry/areas_from_lines.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/line_extractor.h"
#include "model/class_registry.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/date_time.h"
#include "platform/ui_service.h"
#include "shell/nelpa_dialog.h"

#include <algorithm>
#include <vector>

namespace kuv {

namespace {

// Handles left clicks that pick, build, store or delete areas. A mouse release becomes the model
// point FX, FY; the editor finds the area there, hatches it, runs the dialog and hatches it again
// to wipe the first drawing. One editor builds a new area on the spot from lines collected in the
// frame under the point; the other prepares candidate areas for the view at activation. Drawing
// and dialogs pump messages, so fields must be read anew after them. If an exception escapes a
// click, both editors let go of input and area before passing it on.
constexpr TColor kAreaFeedbackGrey = RGB(170, 170, 170);

// Sets HighActivity for the handling of one click and clears it on every way out.
class THighActivityScope {
public:
  // The flag is cleared at the end, not put back to its former value, so scopes on one tool must
  // not be nested.
  explicit THighActivityScope(TTool* tool) : FTool(tool) { FTool->SetHighActivity(true); }
  ~THighActivityScope() { FTool->SetHighActivity(false); }
  THighActivityScope(const THighActivityScope&) = delete;
  THighActivityScope& operator=(const THighActivityScope&) = delete;

private:
  TTool* FTool;
};

// Draws one area in XOR mode with the hatch; a line-built area is drawn
// through a plain copy with its holes, freed afterwards. Then message 52 to
// the editor's owners and the pending messages.
void drawHatchedArea(TGraphicEditor* editor, TAreaElement* area, TBrushStyle hatch) {
  TDevice* device = editor->GetDevice();
  if (!device || !area) return;
  // Colour 0 is black, and XOR with 0 changes no pixel. The grey is kept in the editor, so the
  // second drawing uses the same colour.
  if (editor->GetColor() == 0) editor->SetColor(kAreaFeedbackGrey);
  const TColor color = editor->GetColor();
  TAreaElement* plain = nullptr;
  if (auto* lineArea = As<TPolyLineAreaElement>(area)) plain = lineArea->CreateAreaElement();
  device->SetBrush(TBrush{color, hatch});
  // Drawing twice restores the picture: on a channel of 255 the grey 170 gives 255 xor 170 = 85,
  // and then 85 xor 170 = 255.
  device->SetPen(TPen{color, psSolid, 3, pmXor});
  try {
    device->PolyPolygon(plain ? plain : area);
  } catch (...) {
    DestroyElement(plain);
    throw;
  }
  editor->PostMsgToOwners(tm_RePaint, nullptr, false);
  // Handlers run here and may let go of area, so only the copy made above is touched afterwards.
  ProcessMessages();
  DestroyElement(plain);
}

// The first area under (x, y) among the elements under input; nil for none.
TAreaElement* pickAreaAt(TElement* input, double x, double y) {
  if (!input) return nullptr;
  auto* pick = new TPickUpAreaElement;
  TAreaElement* picked = nullptr;
  try {
    pick->SetTolerance(0);
    pick->SetX(x);
    pick->SetY(y);
    pick->SetInput(input);
    pick->DoIt();
    picked = As<TAreaElement>(pick->GetOutput());
  } catch (...) {
    delete pick;
    throw;
  }
  delete pick;
  return picked;
}

// A picked area becomes the Output and is reported to the editor's owners (message 7).
void reportPicked(TGraphicEditor* editor, TAreaElement* picked) {
  if (!picked) return;
  // Set before the message goes out, so that an owner answering it finds the area in Output.
  editor->SetOutput(picked);
  editor->PostMsgToOwners(tm_ElementSelected, picked, false);
}

// The mouse pixel of a release, or nil for another message.
TNelpaMouseEvent* leftRelease(TNelpaMessage* message) {
  auto* mouse = As<TNelpaMouseEvent>(message);
  return mouse && mouse->GetButton() == mbLeft ? mouse : nullptr;
}

// Places the dialog at the mouse pixel of the window and runs it modally.
void runDialogAt(TNelpaDialog* dialog, int32_t mouseX, int32_t mouseY) {
  dialog->SetLeft(mouseX);
  dialog->SetTop(mouseY);
  dialog->DoIt();
}

// A changed feature carries its identity (made when it has none), the time and the user.
void stampFeature(TGeometryElement* feature) {
  if (!feature) return;
  if (feature->GetUUID().empty()) feature->CreateUUID();
  feature->SetTimeStamp(Now());
  feature->SetUID(World() ? World()->GetUID() : std::string());
}

} // namespace

// --- TPolyLineAreaEditor -------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TPolyLineAreaEditor, TGraphicEditor, "t_GraphicEditors") {
  using T = TPolyLineAreaEditor;
  b.String<&T::GetLevelName, &T::SetLevelName>("LevelName");
  b.String<&T::GetWorkingLinesLevels, &T::SetWorkingLinesLevels>("WorkingLinesLevels");
  b.String<&T::GetCopyLinesLevels, &T::SetCopyLinesLevels>("CopyLinesLevels");
  b.Object<TTool, &T::GetNeighbourhoodTool, &T::SetNeighbourhoodTool>("NeighbourhoodTool");
  b.String<&T::GetNeighbourhoodWorkingLinesLevels, &T::SetNeighbourhoodWorkingLinesLevels>(
      "NeighbourhoodWorkingLinesLevels");
  b.String<&T::GetNeighbourhoodCopyLinesLevels, &T::SetNeighbourhoodCopyLinesLevels>(
      "NeighbourhoodCopyLinesLevels");
}

TPolyLineAreaEditor::TPolyLineAreaEditor() = default;
TPolyLineAreaEditor::~TPolyLineAreaEditor() = default;

void TPolyLineAreaEditor::RegisterCursors() { NewCursorname("SELECTAREA"); }

void TPolyLineAreaEditor::SetNeighbourhoodTool(TTool* value) {
  exchangeTool(FNeighbourhoodTool, value);
}

// This editor may count among the owners of what it holds in these fields, which
// restoreReleasedLines allows for, so they must not be assigned directly.
void TPolyLineAreaEditor::SetArea(TAreaElement* value) { ExchangeFieldElement(FArea, value); }
void TPolyLineAreaEditor::setLines(TRectEntity* value) { ExchangeFieldElement(FLines, value); }
void TPolyLineAreaEditor::setAreas(TEntity* value) { ExchangeFieldElement(FAreas, value); }
void TPolyLineAreaEditor::setNeighbourhoodFrames(TEntity* value) {
  ExchangeFieldElement(FNeighbourhoodFrames, value);
}

// Nothing is prepared at activation: the editor is ready for clicks at once.
void TPolyLineAreaEditor::On_Activate() {
  // While the status is gesPrepare, On_tm_MouseUp ignores clicks that arrive during the inherited
  // activation.
  FEditorStatus = gesPrepare;
  TGraphicEditor::On_Activate();
  FEditorStatus = gesEdit;
}

void TPolyLineAreaEditor::XORDraw() {
  if (TAreaElement* area = FArea) drawHatchedArea(this, area, bsBDiagonal);
}

void TPolyLineAreaEditor::On_tm_MouseUp(TNelpaMessage*& message, bool& handled) {
  (void)handled;
  if (GetZeroActivity() || FEditorStatus == gesPrepare) return;
  TNelpaMouseEvent* mouse = leftRelease(message);
  if (!mouse) return;
  THighActivityScope busy(this);
  const int32_t mouseX = mouse->GetX(), mouseY = mouse->GetY();
  try {
    handleClick(mouseX, mouseY);
  } catch (...) {
    setLines(nullptr);
    setAreas(nullptr);
    setNeighbourhoodFrames(nullptr);
    SetInput(nullptr);
    // Must come before SetArea(nullptr): the owners of FArea decide whether the lines go back, and
    // without an area the list is dropped and the lines stay out of their layers.
    restoreReleasedLines();
    SetArea(nullptr);
    throw;
  }
}

void TPolyLineAreaEditor::handleClick(int32_t mouseX, int32_t mouseY) {
  if (TPageProjection* projection = GetDevice() ? GetDevice()->GetProjection() : nullptr) {
    FX = projection->GetModelX(mouseX);
    FY = projection->GetModelY(mouseY);
  }
  FindFrame();
  if (!FFrame) return;
  PickArea();
  SetInput(FArea.Get());
  if (GetNewObject()) {
    CollectLines();
    BuildAreaAtPoint();
    if (FArea) ReleaseAreaLines();
    setLines(nullptr);
  }
  if (!FArea) return;
  if (FDialog) {
    const bool isNew = GetNewObject();
    // Drawing and the dialog pump messages: the area and the dialog are read anew after each.
    XORDraw();
    if (TNelpaDialog* dialog = FDialog; dialog && FArea) {
      dialog->SetCaption(isNew ? "Nová plocha" : "Stará plocha");
      dialog->SetPropertyStringByName("Frame", ObjectToText(FFrame.Get()));
      dialog->SetInput(FArea.Get());
      runDialogAt(dialog, mouseX, mouseY);
    }
    XORDraw();
    TNelpaDialog* dialog = FDialog;
    if (TAreaElement* area = FArea; area && dialog && dialog->GetResult() == mrOk) {
      // Only a new area is stored. Once the store has given it an owner, restoreReleasedLines
      // leaves its lines where they are.
      if (TTool* store = FStoreTool; store && isNew) {
        store->SetPropertyStringByName("FrameSelector", ObjectToText(GetFrameSelector()));
        store->SetInput(area);
        store->DoIt();
      }
      PostMsgToOwners(tm_ReviewByElement, FArea.Get(), false);
      PostMsg(tm_ModelChanged, nullptr, nullptr, false);
      ProcessMessages();
    }
  }
  SetInput(nullptr);
  restoreReleasedLines();
  SetArea(nullptr);
}

// Puts the lines that ReleaseAreaLines took out back into their layers when nobody but this editor
// holds the area. A cancelled new area has one owner, this editor: 1 - 1 = 0 holders, and the
// lines return. If a layer holds it too, 2 - 1 = 1 and they stay with the area. The swap empties
// the list in either case, so nothing carries over to the next click.
void TPolyLineAreaEditor::restoreReleasedLines() {
  std::vector<std::pair<TElementRef<TElement>, TElementRef<TEntity>>> released;
  released.swap(FReleased);
  TAreaElement* area = FArea;
  if (!area) return;
  const int holders = area->GetOwnersCount() - (area->IsMyOwner(this) ? 1 : 0);
  if (holders > 0) return;
  for (auto& [lineRef, layerRef] : released) {
    TElement* line = lineRef;
    TEntity* layer = layerRef;
    // Lines or layers that have gone meanwhile are skipped, and a line already back in its layer
    // is not added twice.
    if (line && layer && !line->IsMyOwner(layer)) layer->AddElement(line);
  }
}

void TPolyLineAreaEditor::FindFrame() { FFrame = TFrameTool::FindFrame(FX, FY); }

void TPolyLineAreaEditor::PickArea() {
  TEntity* frame = FFrame;
  TElement* input = frame;
  // A level name that is not found gives nil and so no area; the search does not fall back to the
  // whole frame.
  if (frame && !FLevelName.empty()) input = frame->FindElementName(FLevelName);
  TAreaElement* picked = pickAreaAt(input, FX, FY);
  SetArea(picked);
  reportPicked(this, picked);
}

void TPolyLineAreaEditor::CollectLines() {
  auto* lines = new TRectEntity;
  lines->SetName("Founded lines");
  setLines(lines);
  ExtractLevelLines(FFrame, FWorkingLinesLevels, FCopyLinesLevels);
  if (TTool* tool = FNeighbourhoodTool) {
    auto* frames = new TOwnerEntity;
    setNeighbourhoodFrames(frames);
    tool->SetInput(FFrame.Get());
    tool->SetOutput(frames);
    tool->DoIt();
    // The frames found, as references: extracting may change the list.
    std::vector<TElementRef<TEntity>> found;
    for (TElement* e : frames->Elements())
      if (auto* frame = As<TEntity>(e)) found.emplace_back(frame);
    for (TElementRef<TEntity>& ref : found)
      if (TEntity* frame = ref)
        ExtractLevelLines(frame, FNeighbourhoodWorkingLinesLevels, FNeighbourhoodCopyLinesLevels);
    tool->SetOutput(nullptr);
    setNeighbourhoodFrames(nullptr);
  }
  if (TRectEntity* collected = FLines) {
    // The lines' extents come first, as the collection's own extent is worked out from them.
    for (TElement* e : collected->Elements())
      if (auto* line = As<TRectEntity>(e)) line->ResetAndUpdate();
    collected->Update();
  }
}

// Adds to FLines the lines of the named levels under frame: copies for the levels in copy, the
// lines themselves for those in working. Names without a level in this frame are skipped. One
// extractor serves both lists, so SetCopyLines has to be set again for each.
void TPolyLineAreaEditor::ExtractLevelLines(TEntity* frame, const std::string& working,
                                            const std::string& copy) {
  TRectEntity* lines = FLines;
  if (!frame || !lines) return;
  auto* extractor = new TLineExtractor;
  try {
    auto extract = [&](const std::string& list, bool copies) {
      extractor->SetCopyLines(copies);
      for (const std::string& name : SplitLevelNames(list))
        if (TElement* level = frame->FindElementName(name)) {
          extractor->SetInput(level);
          extractor->SetOutput(lines);
          extractor->DoIt();
        }
    };
    extract(copy, true);
    extract(working, false);
    extractor->SetOutput(nullptr);
  } catch (...) {
    delete extractor;
    throw;
  }
  delete extractor;
}

void TPolyLineAreaEditor::BuildAreaAtPoint() {
  TRectEntity* lines = FLines;
  if (!lines || lines->NoElements()) {
    PostTextMsg(tm_AddToProtocol, GetName() + ": No lines for Area Found! ", nullptr);
    return;
  }
  auto* tool = new TCreateAreasFromLinesTool;
  try {
    tool->SetInput(lines);
    tool->DoIt();
    // The field takes the areas before the tool drops them, so they are never without a holder.
    setAreas(As<TEntity>(tool->GetOutput()));
    tool->SetOutput(nullptr);
  } catch (...) {
    delete tool;
    throw;
  }
  delete tool;
  if (TEntity* areas = FAreas) {
    TAreaElement* found = nullptr;
    for (TElement* e : areas->Elements()) {
      auto* area = As<TAreaElement>(e);
      if (area && area->IsHitByXY(FX, FY, 0)) {
        found = area;
        break;
      }
    }
    if (found) {
      // Held in FArea before setAreas(nullptr) lets the other areas go, so the chosen one outlives
      // its list.
      SetArea(found);
      SetOutput(found);
    }
  }
  setAreas(nullptr);
}

// Takes the boundary lines of the outer ring and the holes out of each owner that is not an area.
// A line with the owners layer, FLines, area is walked from the end: i = 2 is an area and stays, i
// = 1 is FLines and is left unrecorded, i = 0 is the layer and goes into FReleased for
// restoreReleasedLines.
void TPolyLineAreaEditor::ReleaseAreaLines() {
  FReleased.clear();
  TAreaElement* area = FArea;
  if (!area) return;
  std::vector<TAreaElement*> rings{area};
  if (TRectEntity* holes = area->GetHoles())
    for (TElement* e : holes->Elements())
      if (auto* hole = As<TAreaElement>(e)) rings.push_back(hole);
  for (TAreaElement* ring : rings)
    for (TElement* e : ring->Elements()) {
      if (!As<TPolyElement>(e)) continue;
      // Backwards, because RemoveElement shortens the owner list; the check inside covers a
      // removal that drops more than one owner.
      for (int i = e->GetOwnersCount() - 1; i >= 0; --i) {
        if (i >= e->GetOwnersCount()) continue;
        TEntity* owner = e->GetOwnerEntity(i);
        if (!owner || As<TAreaElement>(owner)) continue;
        if (owner != FLines.Get()) FReleased.emplace_back(TElementRef<TElement>(e), owner);
        owner->RemoveElement(e);
      }
    }
  // Only now, for the loop tells the temporary collection from real layers by comparing with
  // FLines.
  setLines(nullptr);
}

// --- TPolyLineAreaEditorNoFrame ------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TPolyLineAreaEditorNoFrame, TGraphicEditor, "t_GraphicEditors") {
  using T = TPolyLineAreaEditorNoFrame;
  b.String<&T::GetOldAreasLevel, &T::SetOldAreasLevel>("OldAreasLevel");
  b.String<&T::GetNewAreasLevel, &T::SetNewAreasLevel>("NewAreasLevel");
  b.String<&T::GetFrameAreasLevel, &T::SetFrameAreasLevel>("FrameAreasLevel");
  b.String<&T::GetLinesLevel, &T::SetLinesLevel>("LinesLevel");
  b.Boolean<&T::GetKillGeometryOnly, &T::SetKillGeometryOnly>("KillGeometryOnly");
}

TPolyLineAreaEditorNoFrame::TPolyLineAreaEditorNoFrame() = default;
TPolyLineAreaEditorNoFrame::~TPolyLineAreaEditorNoFrame() = default;

void TPolyLineAreaEditorNoFrame::RegisterCursors() { NewCursorname("SELECTAREA"); }

// The level is looked up when the name is set, not at the click: a level made later is found only
// when the name is set again. While it is nil, On_tm_MouseUp ignores clicks.
void TPolyLineAreaEditorNoFrame::SetOldAreasLevel(const std::string& value) {
  FOldAreasLevel = value;
  FOldAreas = FindLevel(value);
}

void TPolyLineAreaEditorNoFrame::SetNewAreasLevel(const std::string& value) {
  FNewAreasLevel = value;
  SetNewAreas(FindLevel(value));
}

void TPolyLineAreaEditorNoFrame::SetFrameAreasLevel(const std::string& value) {
  FFrameAreasLevel = value;
  FFrameAreas = FindLevel(value);
}

void TPolyLineAreaEditorNoFrame::SetLinesLevel(const std::string& value) {
  FLinesLevel = value;
  FLines = FindLevel(value);
}

void TPolyLineAreaEditorNoFrame::SetArea(TAreaElement* value) {
  ExchangeFieldElement(FArea, value);
}
void TPolyLineAreaEditorNoFrame::SetGArea(TGeometryElement* value) {
  ExchangeFieldElement(FGArea, value);
}
void TPolyLineAreaEditorNoFrame::SetNewAreas(TEntity* value) {
  ExchangeFieldElement(FNewAreas, value);
}

void TPolyLineAreaEditorNoFrame::On_Activate() {
  FEditorStatus = gesPrepare;
  TGraphicEditor::On_Activate();
  // Runs before gesEdit is set, so clicks cannot reach a half-built set of areas.
  PrepareAreas();
  FEditorStatus = gesEdit;
}

void TPolyLineAreaEditorNoFrame::PrepareAreas() {
  TPageProjection* projection = GetDevice() ? GetDevice()->GetProjection() : nullptr;
  if (!projection) return;
  TDoubleRect view = projection->GetModelView();
  if (TEntity* frames = FFrameAreas; frames && !frames->NoElements()) {
    // Frames are tested against the view as it was, not as it grows. With a view from 0 to 100, a
    // frame from 90 to 150 widens it to 150, but a frame from 140 to 200 is not drawn in.
    const TDoubleRect seen = view;
    for (TElement* e : frames->Elements()) {
      auto* frame = As<TRectEntity>(e);
      if (!frame || !frame->GetIsValid() ||
          !frame->IsOverRegionEx(seen.MinX, seen.MinY, seen.MaxX, seen.MaxY))
        continue;
      double a, b, c, d;
      frame->GetExtent(a, b, c, d);
      view.MinX = std::min(view.MinX, a);
      view.MinY = std::min(view.MinY, b);
      view.MaxX = std::max(view.MaxX, c);
      view.MaxY = std::max(view.MaxY, d);
    }
    // A margin in model units, added only when there are frames: 0 to 150 becomes -10 to 160.
    view.MinX -= 10;
    view.MinY -= 10;
    view.MaxX += 10;
    view.MaxY += 10;
  }
  TEntity* level = FLines;
  if (!level || level->NoElements()) return;
  auto* inView = new TRectEntity;
  for (TElement* e : level->Elements()) {
    auto* line = As<TRectEntity>(e);
    if (line && line->IsOverRegionEx(view.MinX, view.MinY, view.MaxX, view.MaxY))
      inView->AddAndUpdateRect(line);
  }
  StartProgress("Příprava plochování ve výřezu", 0, 100);
  auto* tool = new TAreasFromClearLines;
  try {
    tool->SetInput(inView);
    tool->DoIt();
    SetNewAreas(As<TEntity>(tool->GetOutput()));
    tool->SetOutput(nullptr);
  } catch (...) {
    delete tool;
    DestroyElement(inView);
    EndProgress();
    throw;
  }
  delete tool;
  DestroyElement(inView);
  EndProgress();
}

void TPolyLineAreaEditorNoFrame::XORDraw() {
  TAreaElement* area = FArea;
  if (!area) return;
  TGeometryElement* feature = FGArea;
  // A feature with several parts is hatched as a whole, the clicked part apart from the others.
  // The wiping call must find the same parts and the same FArea, or some hatch would remain.
  auto* multi = feature ? As<TMultiAreaElement>(feature->GetGeometry()) : nullptr;
  if (!multi) return drawHatchedArea(this, area, bsBDiagonal);
  // The parts as references: drawing pumps messages.
  std::vector<TElementRef<TAreaElement>> parts;
  for (TElement* e : multi->Elements())
    if (auto* part = As<TAreaElement>(e)) parts.emplace_back(part);
  for (TElementRef<TAreaElement>& ref : parts)
    if (TAreaElement* part = ref)
      drawHatchedArea(this, part, part == FArea.Get() ? bsBDiagonal : bsDiagCross);
}

void TPolyLineAreaEditorNoFrame::On_tm_MouseUp(TNelpaMessage*& message, bool& handled) {
  (void)handled;
  if (GetZeroActivity() || FEditorStatus == gesPrepare) return;
  TNelpaMouseEvent* mouse = leftRelease(message);
  if (!mouse || !FOldAreas || !FNewAreas) return;
  THighActivityScope busy(this);
  const int32_t mouseX = mouse->GetX(), mouseY = mouse->GetY();
  try {
    handleClick(mouseX, mouseY);
  } catch (...) {
    SetInput(nullptr);
    SetArea(nullptr);
    SetGArea(nullptr);
    throw;
  }
}

void TPolyLineAreaEditorNoFrame::handleClick(int32_t mouseX, int32_t mouseY) {
  if (TPageProjection* projection = GetDevice() ? GetDevice()->GetProjection() : nullptr) {
    FX = projection->GetModelX(mouseX);
    FY = projection->GetModelY(mouseY);
  }
  // Old features are searched for a new object too; FindNewArea then replaces FArea with the
  // candidate, or nil, while the old feature remains the input.
  FindOldArea();
  SetInput(FGArea.Get());
  if (GetNewObject()) FindNewArea();
  if (!FArea) return;
  if (FDialog) {
    const bool isNew = GetNewObject();
    // Drawing and the dialog pump messages: the area and the dialog are read anew after each.
    XORDraw();
    if (TNelpaDialog* dialog = FDialog; dialog && FArea) {
      dialog->SetInput(FArea.Get());
      // Nil leaves it to the dialog to supply the feature for a new area; storeResult takes it
      // from the dialog's output.
      dialog->SetOutput(isNew ? nullptr : FGArea.Get());
      runDialogAt(dialog, mouseX, mouseY);
    }
    XORDraw();
    TNelpaDialog* dialog = FDialog;
    if (dialog && FArea && dialog->GetResult() == mrOk)
      storeResult();
    else if (dialog && FArea && dialog->GetResult() == 3 && !isNew)
      deleteArea();
  }
  SetInput(nullptr);
  SetArea(nullptr);
  SetGArea(nullptr);
}

void TPolyLineAreaEditorNoFrame::FindOldArea() {
  SetGArea(nullptr);
  TEntity* old = FOldAreas;
  if (!old) return;
  for (TElement* e : old->Elements()) {
    auto* feature = As<TGeometryElement>(e);
    if (!feature || !feature->PointIsInside(FX, FY) || !feature->IsHitByXY(FX, FY, 0)) continue;
    SetGArea(feature);
    SetArea(As<TAreaElement>(feature->GetSimpleGeometryByXY(FX, FY, 0)));
    return;
  }
}

void TPolyLineAreaEditorNoFrame::FindNewArea() {
  TAreaElement* picked = pickAreaAt(FNewAreas.Get(), FX, FY);
  SetArea(picked);
  reportPicked(this, picked);
}

void TPolyLineAreaEditorNoFrame::storeResult() {
  TNelpaDialog* dialog = FDialog;
  SetGArea(As<TGeometryElement>(dialog ? dialog->GetOutput() : nullptr));
  TGeometryElement* feature = FGArea;
  if (!feature) return;
  stampFeature(feature);
  // An edited feature is in the level already and must not be added twice. A level with an extent
  // of its own is grown to cover the new one.
  if (TEntity* old = FOldAreas; old && !feature->IsMyOwner(old)) {
    if (auto* rect = As<TRectEntity>(old))
      rect->AddAndUpdateRect(feature);
    else
      old->AddElement(feature);
  }
  PostMsgToOwners(tm_ReviewByElement, feature, false);
  PostMsg(tm_ModelChanged, nullptr, nullptr, false);
  ProcessMessages();
}

void TPolyLineAreaEditorNoFrame::deleteArea() {
  TGeometryElement* feature = FGArea;
  TAreaElement* area = FArea;
  if (!feature || !area) return;
  // Stands in the message for what is removed: its extent is taken before anything is destroyed,
  // and it lives until the message has been handled.
  auto* region = new TRectEntity;
  auto* multi = As<TMultiAreaElement>(feature->GetGeometry());
  // With three parts one is destroyed and two stay; Update follows the removal so that the
  // feature's extent no longer counts it. A last part falls through to the cases below.
  if (multi && multi->Count() > 1) {
    // One part goes; the feature keeps the others and is changed.
    region->UpdateRect(area);
    SetArea(nullptr);
    DestroyElement(area);
    feature->Update();
    stampFeature(feature);
  } else if (FKillGeometryOnly) {
    region->UpdateRect(area);
    SetArea(nullptr);
    // The feature itself stays in its layers, with its identity, but without geometry.
    feature->SetGeometry(nullptr);
    stampFeature(feature);
  } else {
    region->UpdateRect(feature);
    SetArea(nullptr);
    SetGArea(nullptr);
    // The layers that held the feature remember it as deleted.
    AddDeletedUUIDToOwners(feature);
    // Only after the layers have noted the deletion, as they are found through the feature's
    // owners; the editor's own fields were cleared first as well.
    DestroyElement(area);
    DestroyElement(feature);
  }
  PostMsgToOwners(tm_ReviewByElement, region, false);
  PostMsg(tm_ModelChanged, nullptr, nullptr, false);
  ProcessMessages();
  // The posted message carries region, so it goes only after ProcessMessages.
  DestroyElement(region);
}

void RegisterAreaEditorClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TPolyLineAreaEditor::StaticClass());
  RegisterElementClass(&TPolyLineAreaEditorNoFrame::StaticClass());
}

} // namespace kuv
