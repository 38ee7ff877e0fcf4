// The repair of hatched area layers.
#include "processing/areas/hatch_repair.h"

#include "forest/forest_areas.h"
#include "forest/forest_line_tests.h"
#include "geometry/areas_from_lines.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/line_extractor.h"
#include "geometry/quad_tree.h"
#include "model/class_registry.h"
#include "network/pseudo_node_joining.h"
#include "platform/application.h"
#include "processing/areas/area_building.h"
#include "processing/checks/error_solvers.h"
#include "processing/checks/layer_quad_tree.h"

#include <string>
#include <vector>

namespace kuv {

// Rebuilds the areas of a layer from copies of its own boundary lines. The lines are snapped and
// cleaned against the division lines, areas are built from them a first time, lines the border
// test picks out are released, and a second build supplies the features that replace the layer's
// content. The steps hand their work on through the line lists and error lists held in fields, so
// they depend on the order DoIt gives them. Attributes come from the former feature found at each
// new area's point.
KUV_IMPLEMENT_CLASS(TRepairSRF, TTool, "HatchRepair") {
  using T = TRepairSRF;
  b.Object<TEntity, &T::GetRefAreas, &T::SetRefAreas>("RefAreas");
  b.Object<TEntity, &T::GetDETLines, &T::SetDETLines>("DETLines");
  b.Float<&T::GetTolerance, &T::SetTolerance>("Tolerance");
  b.Object<TEntity, &T::GetErrors, &T::SetErrors>("Errors");
}

namespace {

// The comparison is a strict less-than, so an area of exactly 50 is not small.
constexpr double kSmallArea = 50;

TAreaCollection* errorList(TEntity* errors, const char* name) {
  auto* list = new TAreaCollection;
  list->SetName(name);
  errors->AddElement(list);
  return list;
}

// The former feature whose geometry holds the point.
TGeometryElement* formerAt(TFindRectEntityInQTreeByXY& finder, TRectEntityQTree* tree, double x,
                           double y) {
  // Nil when nothing is found there or the find is no geometry element; both build steps rely on
  // this to recognise ground outside the former features.
  return As<TGeometryElement>(FindInQTreeAt(&finder, tree, x, y));
}

// A copy of the feature on the new area.
TGeometryElement* copyOn(TGeometryElement* feature, TAreaElement* area) {
  auto* copy = As<TGeometryElement>(CreateElementCopy(feature));
  if (copy) copy->SetGeometry(area);
  return copy;
}

// Works on the list itself: no output is read back, and callers go on with the same list.
void runJoin(TEntity* lines) {
  TJoinSimpleLines join;
  join.SetInput(lines);
  join.DoIt();
}

} // namespace

void TRepairSRF::DoIt() {
  TTool::DoIt();
  // Zero counts as not set. The value is kept in the field, as ClearLines uses it for snapping and
  // halves it for its last length limit.
  if (FTolerance == 0) FTolerance = 0.001;
  auto* layer = As<TEntity>(GetInput());
  if (!layer || layer->Count() == 0) return;
  // The first feature alone decides the kind of the whole layer; a first feature of neither kind
  // ends the run before anything is built.
  if (As<TTEZPlocha>(layer->At(0)))
    FTEZ = true;
  else if (!As<TSRFPlocha>(layer->At(0)))
    return;
  StartProgress("Oprava " + layer->GetName(), 0, 0);
  auto step = [this](const char* text, void (TRepairSRF::*work)()) {
    SetProgressText(text);
    ProcessMessages();
    (this->*work)();
  };
  step("Hledání ref. linií", &TRepairSRF::FindRefLinesCopy);
  step("Hledání hranic ploch...", &TRepairSRF::FindLinesCopy);
  step("přerovnání linií...", &TRepairSRF::ClearLines);
  step("první přeplochování z kapsy vyhání...", &TRepairSRF::MakeNewAreas);
  step("Odstranění pseudohranic...", &TRepairSRF::RemovePseudoBorders);
  step("Konečná tvorba ploch...", &TRepairSRF::MakeClearAreas);
  ConnectTEZ();
  EndProgress();
}

// A missing or empty source still gives a list, only an empty one. ClearLines needs both lists to
// exist, so a run without DETLines goes on with no fixed lines.
TPolyLineCollection* TRepairSRF::copiedLines(TEntity* source, const char* name) {
  auto* lines = new TPolyLineCollection;
  lines->SetName(name);
  AddElement(lines);
  if (source && source->Count() > 0) {
    CopyLinesInto(source, lines, true);
    lines->ResetAndUpdate();
  }
  return lines;
}

void TRepairSRF::FindRefLinesCopy() { FRefLines = copiedLines(FDETLines, "RefLines"); }

void TRepairSRF::FindLinesCopy() { FLines = copiedLines(GetSRFAre(), "Lines"); }

void TRepairSRF::dropBadLines(TPolyLineCollection* list, double shortBelow) {
  // Processing messages can run other code, so the list is held by a reference that is tested
  // again, along with the index, on each pass.
  TElementRef<TPolyLineCollection> held = list;
  for (int i = list->Count() - 1; i >= 0; --i) {
    if (!held) return;
    if (i >= held->Count()) continue;
    auto* line = As<TPolyLineElement>(held->At(i));
    if (!line) continue;
    const int n = line->GetCoordsCount();
    const double length = line->GetLength();
    // With shortBelow 0.0005, a two-vertex line of length 0.0004 goes, while a three-vertex line
    // of that length stays. With 0 only degenerate lines go.
    if (n < 2 || length <= 0 || (shortBelow > 0 && n == 2 && length < shortBelow)) {
      DestroyElement(line);
      ProcessMessages();
    }
  }
}

void TRepairSRF::ClearLines() {
  TPolyLineCollection* lines = FLines;
  TPolyLineCollection* refLines = FRefLines;
  if (!lines || !refLines) return;
  {
    TSolveCriticalLinePointDistances solver;
    solver.SetTolerance(FTolerance);
    for (int i = 0; i < lines->Count(); ++i) {
      solver.SetInput(lines->At(i));
      solver.DoIt();
    }
  }
  // The reference lines must be in order before the cleaner below takes them as its fixed lines.
  dropBadLines(refLines, 0);
  runJoin(refLines);
  runJoin(lines);
  lines->ResetAndUpdate();
  {
    TClearLines cleaner;
    cleaner.SetFixedLines(refLines);
    cleaner.SetSelfTest(true);
    cleaner.SetSnapDistance(FTolerance);
    cleaner.SetInput(lines);
    cleaner.DoIt();
  }
  {
    TClearLines ends;
    ends.SetOnlyEnds(true);
    ends.SetSelfTest(false);
    ends.SetSnapDistance(FTolerance);
    ends.SetInput(lines);
    ends.DoIt();
  }
  // The scratch entity owns the lines while the list is emptied, then gives them back once each,
  // at their first position: a, b, a becomes a, b.
  auto* scratch = new TOwnerEntity;
  for (int i = 0; i < lines->Count(); ++i) scratch->AddElement(lines->At(i));
  lines->FreeAll();
  for (int i = 0; i < scratch->Count(); ++i)
    if (lines->IndexOf(scratch->At(i)) < 0) lines->AddElement(scratch->At(i));
  // Emptied before it is destroyed, so that the lines now back in the list do not go with it.
  for (int i = scratch->Count() - 1; i >= 0; --i) scratch->RemoveElementIndex(i);
  DestroyElement(scratch);
  dropBadLines(lines, FTolerance / 2);
  runJoin(lines);
}

void TRepairSRF::MakeNewAreas() {
  auto* layer = GetSRFAre();
  TPolyLineCollection* lines = FLines;
  if (!layer || !lines) return;
  auto* errors = new TOwnerEntity;
  errors->SetName("Chyby");
  AddElement(errors);
  // Replaces whatever was set through Errors; the three lists below are members of this new
  // entity.
  FErrors = errors;
  FErr1 = errorList(errors, "Malé plochy");
  FErr3 = errorList(errors, "Malé neplochy");
  FErr2 = errorList(errors, "Ztracené plochy");
  TEntity* built = BuildAreasFromLines(lines);
  if (built) AddElement(built);
  auto* newAreas = new TAreaCollection;
  AddElement(newAreas);
  FNewAreas1 = newAreas;
  TRectEntityQTree* tree = NewLayerQTree(layer, "SRF QT");
  AddElement(tree);
  TFindRectEntityInQTreeByXY finder;
  auto* used = new TOwnerEntity;
  SetProgress(0);
  // If nothing was built the loop is skipped, and every former feature ends up in Err2.
  SetMaxProgress(built ? built->GetLastIndex() : 0);
  for (int i = 0; built && i < built->Count(); ++i) {
    auto* area = As<TAreaElement>(built->At(i));
    if (!area) continue;
    TGeometryElement* former = formerAt(finder, tree, area->GetX(), area->GetY());
    if (!former) continue;
    SetProgress(i);
    ProcessMessages();
    // Several new areas may fall into one former feature: it is marked once, but each area gets
    // its own copy.
    if (!former->IsMyOwner(used)) used->AddElement(former);
    if (TGeometryElement* copy = copyOn(former, area)) newAreas->AddAndUpdateRect(copy);
  }
  for (int i = 0; i < layer->Count(); ++i)
    if (!layer->At(i)->IsMyOwner(used)) FErr2->AddElement(layer->At(i));
  for (int i = used->Count() - 1; i >= 0; --i) used->RemoveElementIndex(i);
  DestroyElement(used);
  FreeElement(tree);
}

void TRepairSRF::RemovePseudoBorders() {
  TPolyLineCollection* lines = FLines;
  TPolyLineCollection* refLines = FRefLines;
  if (!lines) return;
  TSRFBorderTestTool test;
  test.SetTEZ(FTEZ);
  for (int i = lines->Count() - 1; i >= 0; --i) {
    if (i >= lines->Count()) continue;
    TElement* line = lines->At(i);
    // A line that is also a member of the reference list is a division line and stays, whatever
    // the areas beside it are.
    if (refLines && line->IsMyOwner(refLines)) continue;
    test.SetInput(line);
    test.DoIt();
    if (test.GetResult()) lines->FreeElement(line);
  }
}

// All early returns come before the layer is emptied, so a run that stops here leaves its features
// in place.
void TRepairSRF::MakeClearAreas() {
  auto* layer = GetSRFAre();
  TPolyLineCollection* lines = FLines;
  if (!layer || !lines || !FErr1 || !FErr2 || !FErr3) return;
  TEntity* built = BuildAreasFromLines(lines);
  if (!built) return;
  AddElement(built);
  TRectEntityQTree* tree = NewLayerQTree(layer, "SRF QT");
  AddElement(tree);
  TFindRectEntityInQTreeByXY finder;
  SetMaxProgress(built->GetLastIndex());
  auto* result = new TAreaCollection;
  AddElement(result);
  for (int i = 0; i < built->Count(); ++i) {
    auto* area = As<TAreaElement>(built->At(i));
    if (!area) continue;
    TGeometryElement* former = formerAt(finder, tree, area->GetX(), area->GetY());
    // An area of 30 goes to Err3 when no former feature is found, otherwise its copy goes to both
    // the result and Err1. A larger area without a former feature is dropped.
    const bool small = area->GetArea() < kSmallArea;
    if (!former) {
      if (small) FErr3->AddElement(area);
      continue;
    }
    SetProgress(i);
    ProcessMessages();
    TGeometryElement* copy = copyOn(former, area);
    if (!copy) continue;
    result->AddAndUpdateRect(copy);
    if (small) FErr1->AddElement(copy);
  }
  FreeElement(tree);
  // The former features that no area fell into stay in the layer as they were.
  std::vector<TElementRef<TElement>> lost;
  // Collected before the layer is emptied, because membership in it is what is tested: a feature
  // taken out since the first build is not brought back.
  for (int i = 0; i < FErr2->Count(); ++i)
    if (layer->IndexOf(FErr2->At(i)) >= 0) lost.emplace_back(FErr2->At(i));
  layer->FreeAll();
  layer->SetAddAllFrom(result);
  for (const TElementRef<TElement>& feature : lost)
    if (feature) layer->AddElement(feature.Get());
  if (auto* rect = As<TRectEntity>(layer)) rect->ResetAndUpdate();
  SetProgress(0);
  // Freed only after the layer has taken over the copies.
  FreeElement(result);
  FreeElement(built);
}

void RegisterHatchRepairClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TRepairSRF::StaticClass());
}

} // namespace kuv
