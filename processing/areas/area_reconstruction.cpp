// Area layers rebuilt from their lines.
#include "processing/areas/area_reconstruction.h"

#include "geometry/areas_from_lines.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/line_extractor.h"
#include "geometry/quad_tree.h"
#include "model/class_registry.h"
#include "model/typed_values.h"
#include "platform/application.h"
#include "platform/ui_service.h"
#include "processing/areas/area_building.h"
#include "processing/areas/duplicate_cleanup.h"
#include "processing/areas/line_cleanup.h"
#include "processing/checks/layer_quad_tree.h"
#include "processing/checks/tool_children.h"

#include <string>
#include <vector>

namespace kuv {

// Gives area layers new geometry built from lines, in three tools that pair old and new objects
// through reference points. The helpers of area_building.h turn polylines into a list of areas, a
// quad tree is laid over one set of areas or features, and points looked up in it decide what
// belongs together. The reconstruction puts new areas into existing features, the integration
// copies features of two layers onto new areas, and the last tool creates features where points
// fall into areas. Trees and work lists are children of the tool. The long walks process messages,
// so they test their layer again after each such call.
KUV_IMPLEMENT_CLASS(TAreaLayerReconstruction, TTool, "AreaReconstruction") {
  using T = TAreaLayerReconstruction;
  b.Object<TEntity, &T::GetLines, &T::SetLines>("Lines");
  b.Object<TEntity, &T::GetAreas, &T::SetAreas>("Areas");
  b.String<&T::GetComment, &T::SetComment>("Comment");
}

KUV_IMPLEMENT_CLASS(TIntegrateAreaLayers, TTool, "AreaReconstruction") {
  using T = TIntegrateAreaLayers;
  b.Object<TEntity, &T::GetAreas1, &T::SetAreas1>("Areas1");
  b.Object<TEntity, &T::GetAreas2, &T::SetAreas2>("Areas2");
  b.Object<TEntity, &T::GetLines1, &T::SetLines1>("Lines1");
  b.Object<TEntity, &T::GetLines2, &T::SetLines2>("Lines2");
  b.Boolean<&T::GetCHangeGeometryOnly, &T::SetCHangeGeometryOnly>("CHangeGeometryOnly");
  b.String<&T::GetComment, &T::SetComment>("Comment");
}

KUV_IMPLEMENT_CLASS(TCreateAreasFromLinesAndPoints, TTool, "AreaReconstruction") {
  using T = TCreateAreasFromLinesAndPoints;
  b.String<&T::GetAreaClassName, &T::SetAreaClassName>("AreaClassName");
  b.Object<TEntity, &T::GetPointsEntity, &T::SetPointsEntity>("PointsEntity");
  // The null setter lets the entries be edited while the list itself cannot be replaced.
  b.Object<TStringListElement, &T::GetTransferModel, nullptr>("TransferModel");
  b.String<&T::GetComment, &T::SetComment>("Comment");
  b.String<&T::GetCommentAreas, &T::SetCommentAreas>("CommentAreas");
  b.String<&T::GetCommentModel, &T::SetCommentModel>("CommentModel");
  b.Boolean<&T::GetNoLines, &T::SetNoLines>("NoLines");
}

namespace {

// Runs a tool on the input and frees it.
void runOn(TTool* tool, TElement* input) {
  tool->SetInput(input);
  RunAndFree(tool);
}

} // namespace

// --- reconstruction ------------------------------------------------------------------------------

void TAreaLayerReconstruction::DoIt() {
  TTool::DoIt();
  const std::string refusal = "Rekonstrukce ploch vyžaduje funkčni vrstvu ";
  TEntity* lines = FLines;
  TEntity* areas = FAreas;
  // Both layers are checked before any work, since ReconstructLines edits Lines in place and
  // should not do so when there are no areas to rebuild.
  if (!lines || lines->Count() == 0) {
    UI().ShowMessage(refusal + "linií");
    return;
  }
  if (!areas || areas->Count() == 0) {
    UI().ShowMessage(refusal + "ploch");
    return;
  }
  StartProgress(FComment, 0, 0);
  // The line step comes first because BuildAreasFromLines expects clean lines.
  if (ReconstructLines()) ReconstructAreas();
  EndProgress();
}

bool TAreaLayerReconstruction::ReconstructLines() {
  TEntity* lines = FLines;
  if (!lines) return false;
  SetProgressText("Rekonstrukce linií ...čištění");
  // Each tool gets WithoutPrompt where it has one, so the chain runs through without a message
  // after each step. The tools must be created with new, as runOn frees them.
  auto* valid = new TClearNoValidLines;
  valid->SetWithoutPrompt(true);
  runOn(valid, lines);
  runOn(new TClearLines, lines);
  SetProgressText("Rekonstrukce linií ...odstranění duplicit");
  auto* duplicates = new TFreeDuplicateGeometryLines;
  duplicates->SetWithoutPrompt(true);
  runOn(duplicates, lines);
  // The validity pass runs again because the two tools in between have changed the layer. It needs
  // a new instance, the first one being freed by runOn.
  valid = new TClearNoValidLines;
  valid->SetWithoutPrompt(true);
  runOn(valid, lines);
  return true;
}

// Claims the new area under the part's reference point by setting its FixedAreaIndex to 1. An
// index other than 0 thus means that an earlier part took it, which keeps one new area out of two
// features. The old part is not touched here: the caller destroys it only after true, so a lost
// part keeps its shape.
bool TAreaLayerReconstruction::replacePart(TGeometryElement* feature, TAreaElement* part,
                                           TAreaElement*& found) {
  found = nullptr;
  auto* tree = As<TRectEntityQTree>(FindElementName("LEVEL QT"));
  const double x = part->GetX(), y = part->GetY();
  auto* area = As<TAreaElement>(FindInQTreeAt(FFinder, tree, x, y));
  if (!area || area->GetFixedAreaIndex() != 0) {
    PostTextMsg(8, "NewArea lost: " + feature->GetName(), nullptr);
    return false;
  }
  // The old reference point moves to the new area, so the next reconstruction searches from the
  // same place.
  area->SetAbsRef(x, y);
  area->SetFixedAreaIndex(1);
  found = area;
  return true;
}

bool TAreaLayerReconstruction::ReconstructAreas() {
  TEntity* lines = FLines;
  TElementRef<TEntity> areas = FAreas.Get();
  if (!lines || !areas) return false;
  const std::string prefix = "Rekonstrukce ploch ";
  SetProgressText(prefix + "...přeplochování");
  TEntity* built = BuildAreasFromLines(lines);
  if (!built) return false;
  AddElement(built);
  SetProgressText(prefix + "...tvorba QTree");
  // replacePart finds the tree by this name, so a tree from an earlier run, which lists the areas
  // of that run, has to go before the new one is added.
  if (TElement* old = FindElementName("LEVEL QT")) FreeElement(old);
  AddElement(NewLayerQTree(built, "LEVEL QT"));
  if (!FFinder) {
    auto* finder = new TFindRectEntityInQTreeByXY;
    AddElement(finder);
    FFinder = finder;
  }
  SetProgressText(prefix + "...Záměna ploch");
  // Every feature is looked at before the first one changes.
  for (int i = 0; i < areas->Count(); ++i) {
    auto* feature = As<TGeometryElement>(areas->At(i));
    if (!feature) {
      UI().ShowMessage("Vrstva ploch neobsahuje Geometry elementy, končíme...");
      return false;
    }
    TGeometry* geometry = feature->GetGeometry();
    // Multi-areas have to pass this test too. A feature without geometry is no error here and is
    // skipped by the second loop.
    if (geometry && !As<TAreaElement>(geometry)) {
      UI().ShowMessage("Vrstva ploch neobsahuje plochy jako geometrii, končíme...");
      return false;
    }
  }
  SetMaxProgress(areas->GetLastIndex());
  for (int i = 0; areas && i < areas->Count(); ++i) {
    SetProgress(i);
    ProcessMessages();
    // Handlers run by ProcessMessages can free or shorten the layer, so the index is tested again
    // before At.
    if (!areas || i >= areas->Count()) break;
    auto* feature = As<TGeometryElement>(areas->At(i));
    TGeometry* geometry = feature ? feature->GetGeometry() : nullptr;
    if (!geometry) continue;
    if (auto* multi = As<TMultiAreaElement>(geometry)) {
      // The parts are collected before the first is destroyed, because destroying one takes it out
      // of the multi-area and shifts the indexes behind it.
      std::vector<TAreaElement*> oldParts;
      for (int p = 0; p < multi->Count(); ++p)
        if (auto* part = As<TAreaElement>(multi->At(p))) oldParts.push_back(part);
      std::vector<TAreaElement*> newParts;
      for (auto it = oldParts.rbegin(); it != oldParts.rend(); ++it) {
        TAreaElement* found = nullptr;
        if (!replacePart(feature, *it, found)) continue;
        DestroyElement(*it);
        newParts.push_back(found);
      }
      if (newParts.empty()) continue;
      // newParts has one entry per replaced part, so this is a multi-area whose only part was
      // replaced: it becomes a plain area. With three parts of which one is lost, Count() is 1
      // here, and the two new areas join the old part in the multi-area.
      if (multi->Count() == 0 && newParts.size() == 1) {
        DestroyElement(multi);
        feature->AddGeometry(newParts[0]);
        continue;
      }
      for (TAreaElement* part : newParts) multi->AddAndUpdateRect(part);
      multi->ResetAndUpdate();
      feature->Update();
    } else {
      TAreaElement* found = nullptr;
      if (!replacePart(feature, As<TAreaElement>(geometry), found)) continue;
      DestroyElement(geometry);
      feature->AddGeometry(found);
    }
  }
  return true;
}

// --- integration ---------------------------------------------------------------------------------

void TIntegrateAreaLayers::SetAreas(TEntity* value) { AdoptToolChild(this, FAreas, value); }

// The previous collection is freed only when it is a child of this tool, since SetLines can also
// store an entity that belongs elsewhere. Lines met more than once are copied each time; the
// cleaning is left to CleanAndBuildAreas.
void TIntegrateAreaLayers::copyLines(TEntity* first, TEntity* second) {
  if (TElement* old = FLines.Get(); old && IndexOf(old) >= 0) FreeElement(old);
  auto* lines = new TPolyLineCollection;
  lines->SetName("Lines");
  AddElement(lines);
  FLines = lines;
  CopyLinesInto(first, lines, false);
  CopyLinesInto(second, lines, false);
  lines->ResetAndUpdate();
}

void TIntegrateAreaLayers::DoIt() {
  TTool::DoIt();
  if (!GetOutput()) {
    auto* output = new TOwnerEntity;
    AddElement(output);
    SetOutput(output);
  }
  if (FComment.empty()) FComment = "Area layers integration";
  TEntity* areas1 = FAreas1;
  TEntity* areas2 = FAreas2;
  if (!areas1 || areas1->Count() == 0) {
    UI().ShowMessage(FComment + " Areas1 " + "chybí nebo je prázdná!");
    return;
  }
  if (!areas2 || areas2->Count() == 0) {
    UI().ShowMessage(FComment + " Areas2 " + "chybí nebo je prázdná!");
    return;
  }
  TEntity* lines1 = FLines1;
  TEntity* lines2 = FLines2;
  // Lines1 and Lines2 count only as a pair. With neither set, the borders are taken from the areas
  // themselves; with just one set, the tool stops with a message.
  FNoLines = !lines1 && !lines2;
  if (!FNoLines && !(lines1 && lines2)) {
    UI().ShowMessage(FComment + " Lines " + "chybí nebo je prázdná!");
    return;
  }
  StartProgress(FComment, 0, 0);
  SetProgressText("Hledání linií..");
  if (FNoLines)
    copyLines(areas1, areas2);
  else
    copyLines(lines1, lines2);
  if (TEntity* lines = FLines; lines && lines->Count() > 0) makeAreas();
  EndProgress();
}

void TIntegrateAreaLayers::makeAreas() {
  auto* output = As<TEntity>(GetOutput());
  TEntity* lines = FLines;
  if (!output || !lines) return;
  // Trees of an earlier run are freed by name, as they would still list the features of that run.
  for (const char* name : {"QT 1", "QT 2"})
    if (TElement* old = FindElementName(name)) FreeElement(old);
  SetProgressText("Příprava QTree 1...");
  TRectEntityQTree* tree1 = NewLayerQTree(FAreas1, "QT 1");
  AddElement(tree1);
  SetProgressText("Příprava QTree 2...");
  TRectEntityQTree* tree2 = NewLayerQTree(FAreas2, "QT 2");
  AddElement(tree2);
  SetProgressText("Sofistikovaná tvorba ploch...");
  SetAreas(CleanAndBuildAreas(lines));
  TElementRef<TEntity> built = FAreas.Get();
  if (!built) return;
  SetProgressText("Sofistikovaná tvorba ploch ... FINÁLE");
  SetMaxProgress(built->GetLastIndex());
  TFindRectEntityInQTreeByXY finder;
  for (int i = 0; built && i < built->Count(); ++i) {
    SetProgress(i);
    ProcessMessages();
    if (!built || i >= built->Count()) break;
    auto* area = As<TAreaElement>(built->At(i));
    if (!area) continue;
    const double x = area->GetX(), y = area->GetY();
    // Where the layers overlap, the feature of Areas2 wins, because tree1 is asked only when tree2
    // finds nothing. An area whose reference point lies in neither layer, such as a gap enclosed
    // by both, gets no feature.
    TElement* found = FindInQTreeAt(&finder, tree2, x, y);
    if (!found) found = FindInQTreeAt(&finder, tree1, x, y);
    if (!As<TGeometryElement>(found)) continue;
    // A copy is needed because one source feature can be cut into several areas: split in three by
    // the other layer's borders, it yields three features with the same attributes and a geometry
    // each.
    auto* copy = As<TGeometryElement>(CreateElementCopy(found));
    if (!copy) continue;
    copy->SetGeometry(area);
    output->AddElement(copy);
  }
}

// --- areas from lines and points -----------------------------------------------------------------

TStringListElement* TCreateAreasFromLinesAndPoints::GetTransferModel() {
  if (!FTransferModel) {
    auto* model = new TStringListElement;
    model->SetName("TransferModel");
    AddElement(model);
    FTransferModel = model;
  }
  return FTransferModel;
}

void TCreateAreasFromLinesAndPoints::SetAreas(TEntity* value) {
  AdoptToolChild(this, FAreas, value);
}

// FError takes the code of a check before the check is made, so each early return leaves the
// matching number: an empty PointsEntity returns with 2, an unknown class with 3. The value 0 is
// set once all checks have passed.
void TCreateAreasFromLinesAndPoints::DoIt() {
  TTool::DoIt();
  FError = 1;
  auto* lines = As<TEntity>(GetInput());
  if (!lines) return;
  FLines = lines;
  if (lines->Count() == 0) return;
  TEntity* points = FPointsEntity;
  FError = 2;
  if (!points || points->Count() == 0) return;
  FError = 3;
  FAreaClass = GetRegisteredClass(FAreaClassName);
  if (!FAreaClass || !FAreaClass->InheritsFrom(&TGeometryElement::StaticClass())) return;
  FError = 4;
  if (GetOutput() && !As<TEntity>(GetOutput())) return;
  if (!GetOutput()) {
    auto* output = new TGeometryElementCollection;
    AddElement(output);
    SetOutput(output);
  }
  auto* output = As<TEntity>(GetOutput());
  FError = 0;
  if (FComment.empty()) FComment = GetName();
  StartProgress(FComment, 0, points->GetLastIndex());
  SetProgressText(FCommentAreas.empty() ? "Areas" : FCommentAreas);
  SetAreas(BuildAreasFromLines(lines));
  TEntity* areas = FAreas;
  if (!areas) return;
  SetProgressText(FCommentModel.empty() ? "Model" : FCommentModel);
  TRectEntityQTree* tree = NewLayerQTree(areas, "Areas QT");
  AddElement(tree);
  // Collects the areas that already have a feature. A second point in the same area is skipped
  // through IsMyOwner, so the first point met supplies the attributes.
  auto* used = new TOwnerEntity;
  used->SetName("SA");
  AddElement(used);
  TFindRectEntityInQTreeByXY finder;
  TStringListElement* transfer = GetTransferModel();
  TElementRef<TEntity> walked = points;
  for (int i = 0; walked && i < walked->Count(); ++i) {
    if (!ProgressEvery50(this, walked, i)) break;
    auto* point = As<TRectEntity>(walked->At(i));
    if (!point) continue;
    const double x = point->GetX(), y = point->GetY();
    auto* area = As<TAreaElement>(FindInQTreeAt(&finder, tree, x, y));
    if (!area || area->IsMyOwner(used)) continue;
    used->AddElement(area);
    area->SetAbsRef(x, y);
    auto* feature = As<TGeometryElement>(FAreaClass->CreateInstance());
    if (!feature) continue;
    TAreaElement* geometry = area;
    // With NoLines the feature gets a separate area made from the one bounded by polylines. The
    // reference point was set on the original, so it is set again on the new object.
    if (auto* bounded = As<TPolyLineAreaElement>(area); bounded && FNoLines) {
      geometry = bounded->CreateAreaElement();
      geometry->SetAbsRef(x, y);
    }
    feature->SetGeometry(geometry);
    output->AddElement(feature);
    for (int k = 0; k < transfer->Count(); ++k) {
      // The entry's name is the point's property and its string is the feature's property; an
      // entry with either side empty is skipped.
      const std::string from = transfer->GetNameAtIndex(k);
      const std::string to = transfer->GetString(k);
      if (!from.empty() && !to.empty())
        feature->SetPropertyStringByName(to, point->GetPropertyStringByName(from));
    }
  }
  if (auto* rect = As<TRectEntity>(output)) rect->ResetAndUpdate();
  // The areas are in use by the features, so they are taken out before the list is freed. Going
  // from the end keeps the remaining indexes valid.
  for (int i = used->Count() - 1; i >= 0; --i) used->RemoveElementIndex(i);
  FreeElement(used);
  FreeElement(tree);
}

// The static flag makes repeated calls harmless: only the first one registers the classes.
void RegisterAreaReconstructionClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const TClass* cls :
       {&TAreaLayerReconstruction::StaticClass(), &TIntegrateAreaLayers::StaticClass(),
        &TCreateAreasFromLinesAndPoints::StaticClass()})
    RegisterElementClass(cls);
}

} // namespace kuv
