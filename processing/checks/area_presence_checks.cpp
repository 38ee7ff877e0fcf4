// The checks of lines against areas and of missing areas.
#include "processing/checks/area_presence_checks.h"

#include "geometry/areas_from_lines.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/quad_tree.h"
#include "model/class_registry.h"
#include "network/spatial_analysis.h"
#include "platform/application.h"
#include "platform/ui_service.h"
#include "processing/checks/area_boundary_checks.h"
#include "processing/checks/layer_quad_tree.h"
#include "processing/checks/tool_children.h"

#include <string>

namespace kuv {

// --- lines against areas -------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCheck_LIN_ARE, TCheckTool, "AreaPresenceChecks") {
  using T = TCheck_LIN_ARE;
  b.Object<TEntity, &T::GetLines, &T::SetLines>("Lines");
  b.Object<TEntity, &T::GetAreas, &T::SetAreas>("Areas");
  b.Boolean<&T::GetInside, &T::SetInside>("Inside");
}

// The replaced tree is freed along with the change of owner, so a tree pointer taken before this
// call must not be used after it.
void TCheck_LIN_ARE::SetLevelQT(TRectEntityQTree* value) { AdoptToolChild(this, FLevelQT, value); }

void TCheck_LIN_ARE::DoIt() {
  TTool::DoIt();
  // Held through a reference and tested again on each pass of the loop below, since messages are
  // processed while the check runs.
  TElementRef<TEntity> lines = FLines.Get();
  if (!lines || lines->Count() == 0) {
    UI().ShowMessage(GetName() + ": vrstva Lines není definována nebo je prázdná!");
    return;
  }
  TEntity* areas = FAreas;
  if (!areas) {
    UI().ShowMessage(GetName() + ": Areas není definováno!");
    return;
  }
  StartProgress(GetName(), 0, lines->GetLastIndex());
  SetProgressText("Pracovní struktura ploch");
  ProcessMessages();
  // The tree has to stand before the first line is judged: judge returns without a verdict when it
  // is missing. It is rebuilt by each run that gets this far, so changes in Areas since the last
  // run are seen.
  SetLevelQT(NewLayerQTree(areas, "LEVEL QT"));
  SetProgressText("Line Checking...");
  for (int i = 0; lines && i < lines->Count(); ++i) {
    if (!ProgressEvery50(this, lines, i)) break;
    TElement* child = lines->At(i);
    // AddErrorElement takes the failing feature from Input, so Input must be the line before judge
    // is called.
    SetInput(child);
    if (auto* feature = As<TGeometryElement>(child)) judge(feature);
  }
}

// Decides in three steps, cheapest first: the owners of the line, the tree by extent, then the
// exact spatial relation for the candidates the tree yields. At most one failure is recorded per
// call.
void TCheck_LIN_ARE::judge(TGeometryElement* feature) {
  TGeometry* line = feature->GetGeometry();
  TEntity* areas = FAreas;
  TRectEntityQTree* tree = FLevelQT;
  if (!line || !areas || !tree) return;
  // A border line shares its geometry with the area, so the area is found among the owners of the
  // line without any spatial test. Such a line is left out in both modes, with Inside set or not.
  for (int i = 0; i < line->GetOwnersCount(); ++i) {
    TAreaElement* area = OwningArea(line->GetOwnerEntity(i));
    if (area && area->FindClassWithOwnerInOwners(&TGeometryElement::StaticClass(), areas)) return;
  }
  double minX, minY, maxX, maxY;
  line->GetExtent(minX, minY, maxX, maxY);
  TQTreeWalker walker;
  TElement* candidate = walker.GetFirstElementForRectangle(tree, minX, minY, maxX, maxY, 1.0);
  // No area near the line means it lies outside, which is a failure only when Inside is off.
  if (!candidate) {
    if (!FInside) AddErrorElement();
    return;
  }
  // Each candidate is tested on its own, so a line covered only by several areas together is not
  // inside. With three candidates of which the second contains the line, the third is never
  // related: with Inside one failure is recorded, without it none.
  bool inside = false;
  for (; candidate; candidate = walker.GetNextElement()) {
    auto* areaFeature = As<TGeometryElement>(candidate);
    TGeometry* geometry = areaFeature ? areaFeature->GetGeometry() : nullptr;
    if (!geometry) continue;
    TSpatialAnalysisTool relation;
    inside = relation.Relate(line, geometry) && relation.GetInside();
    if (!inside) continue;
    if (FInside) AddErrorElement();
    break;
  }
  if (!FInside && !inside) AddErrorElement();
}

// --- missing areas -------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCHeckAreaExists, TCheckTool, "AreaPresenceChecks") {
  using T = TCHeckAreaExists;
  b.Object<TEntity, &T::GetLines, &T::SetLines>("Lines");
  b.Object<TEntity, &T::GetAreas, &T::SetAreas>("Areas");
  b.Object<TEntity, &T::GetRefAreas, &T::SetRefAreas>("RefAreas");
  // 0 means no limit, as the size tests apply only above 0.
  b.Float<&T::GetMaxArea, &T::SetMaxArea>("MaxArea");
  b.Boolean<&T::GetRefCompareOnly, &T::SetRefCompareOnly>("RefCompareOnly");
}

void TCHeckAreaExists::SetLevelQT(TRectEntityQTree* value) {
  AdoptToolChild(this, FLevelQT, value);
}
void TCHeckAreaExists::SetRefQT(TRectEntityQTree* value) { AdoptToolChild(this, FRefQT, value); }
void TCHeckAreaExists::SetNewAreas(TAreaString* value) { AdoptToolChild(this, FNewAreas, value); }

TFindRectEntityInQTreeByXY* TCHeckAreaExists::GetQTFinder() {
  if (!FQTFinder) {
    auto* finder = new TFindRectEntityInQTreeByXY;
    AddElement(finder);
    FQTFinder = finder;
  }
  return FQTFinder;
}

// Making the carrier also makes it Input. Later calls return the same feature, whose geometry is
// exchanged for each area examined.
TGeometryElement* TCHeckAreaExists::GetGE() {
  if (!FGE) {
    auto* carrier = new TGeometryElement;
    carrier->SetName("G_E");
    AddElement(carrier);
    FGE = carrier;
    SetInput(carrier);
  }
  return FGE;
}

// CreateErrorElement takes the name of the error from here, so FNote and the geometry of the
// carrier must be set before record is called. In the comparing mode a note "Plots" and an area of
// 40 give "Plots Are: 40".
std::string TCHeckAreaExists::GetErrorMsg() {
  TGeometryElement* carrier = FGE;
  TGeometry* geometry = carrier ? carrier->GetGeometry() : nullptr;
  if (!geometry) return "Missing Are";
  return FNote + " Are: " + geometry->GetPropertyStringByName("Area");
}

TElement* TCHeckAreaExists::hit(TRectEntityQTree* tree, double x, double y) {
  return FindInQTreeAt(GetQTFinder(), tree, x, y);
}

void TCHeckAreaExists::record() {
  SetInput(GetGE());
  AddErrorElement();
}

void TCHeckAreaExists::DoIt() {
  TTool::DoIt();
  TEntity* lines = FLines;
  // Lines is needed only for building faces; the comparing mode works without it.
  if (!FRefCompareOnly && !(lines && lines->Count() > 0)) {
    UI().ShowMessage(GetName() + ": vrstva Lines není definována nebo je prázdná!");
    return;
  }
  TEntity* areas = FAreas;
  TEntity* refAreas = FRefAreas;
  // These two messages do not end the run: whatever layers are present are still worked on.
  if (!areas && FMaxArea == 0) PostTextMsg(8, GetName() + ": Areas není definováno!", nullptr);
  if (FRefCompareOnly && !refAreas)
    PostTextMsg(8, GetName() + ":Ref.Areas není definováno!", nullptr);
  StartProgress(GetName(), 0, 0);
  SetProgressText("Pracovní struktura ploch");
  ProcessMessages();
  if (areas) SetLevelQT(NewLayerQTree(areas, "LEVEL QT"));
  if (refAreas && refAreas->Count() > 0) SetRefQT(NewLayerQTree(refAreas, "Ref QT"));
  GetGE();
  if (!FRefCompareOnly) {
    SetProgressText("Pracovní přeplochování...");
    {
      TAreasFromClearLines builder;
      builder.SetInput(lines);
      builder.DoIt();
      // The check adopts the built areas before the builder goes out of scope, and the builder's
      // output is cleared so that it no longer refers to them.
      SetNewAreas(As<TAreaString>(builder.GetOutput()));
      builder.SetOutput(nullptr);
    }
    TElementRef<TAreaString> built = FNewAreas.Get();
    if (!built) return;
    SetMaxProgress(built->GetLastIndex());
    SetProgressText("Hledání chybějících ploch ...");
    for (int i = 0; built && i < built->Count(); ++i) {
      if (!ProgressEvery50(this, built, i)) break;
      auto* area = As<TAreaElement>(built->At(i));
      if (!area) continue;
      // examine records through the carrier, so the carrier has to hold the face first.
      GetGE()->SetGeometry(area);
      examine(area);
    }
    return;
  }
  if (areas) {
    const std::string name = refAreas ? refAreas->GetName() : std::string();
    SetProgressText("Hledání chybějících ploch ..." + name);
    // The note is the name of the layer searched, not the one walked, so the error says where the
    // area is missing. The second pass swaps the two roles.
    FNote = name;
    compare(areas, FRefQT);
  }
  if (refAreas) {
    const std::string name = areas ? areas->GetName() : std::string();
    SetProgressText("Hledání chybějících ploch ..." + name);
    FNote = name;
    compare(refAreas, FLevelQT);
  }
}

// Looks up the label point of a built face. With a tree of Areas, a hit there ends the matter, and
// with a reference tree too the point must be found in that one. Without a tree of Areas nothing
// is dropped by position; a reference hit only changes what is recorded.
void TCHeckAreaExists::examine(TGeometry* geometry) {
  auto* area = As<TAreaElement>(geometry);
  if (!area) return;
  FNote.clear();
  const double x = area->GetX(), y = area->GetY();
  TRectEntityQTree* level = FLevelQT;
  TRectEntityQTree* ref = FRefQT;
  TElement* reference = nullptr;
  if (level) {
    if (hit(level, x, y)) return;
    if (ref && !hit(ref, x, y)) return;
  } else if (ref) {
    reference = hit(ref, x, y);
  }
  // The limit itself still counts: with MaxArea 50 a face of 50 is recorded and one of 50.1 is
  // not.
  if (FMaxArea > 0 && area->GetArea() > FMaxArea) return;
  // A reference is remembered only when there is no tree of Areas. The carrier then takes the
  // geometry of the reference at the point in place of the built face, and the note tells the two
  // cases apart.
  if (auto* feature = As<TGeometryElement>(reference)) {
    GetGE()->SetGeometry(feature->GetSimpleGeometryByXY(x, y, 0));
    FNote = "Exists";
  } else {
    FNote = "Hole ";
  }
  record();
  SetProgressText(std::to_string(GetErrors()->Count()));
  ProcessMessages();
}

// Walks one layer and looks up each area's label point in the tree of the other. Without a tree
// nothing counts as found, so the areas within MaxArea are all recorded.
void TCHeckAreaExists::compare(TEntity* layer, TRectEntityQTree* tree) {
  TElementRef<TEntity> walked = layer;
  SetMaxProgress(layer->GetLastIndex());
  auto one = [&](TAreaElement* part) {
    if (tree && hit(tree, part->GetX(), part->GetY())) return;
    if (FMaxArea > 0 && part->GetArea() > FMaxArea) return;
    GetGE()->SetGeometry(part);
    record();
    SetProgressText(FNote + " " + std::to_string(GetErrors()->Count()));
  };
  for (int i = 0; walked && i < walked->Count(); ++i) {
    if (!ProgressEvery50(this, walked, i)) break;
    auto* feature = As<TGeometryElement>(walked->At(i));
    auto* area = feature ? As<TAreaElement>(feature->GetGeometry()) : nullptr;
    if (!area) continue;
    // The parts are judged singly, each by its own label point and size. With MaxArea 50, parts of
    // 30 and 80 that the other layer lacks give one error, for the part of 30.
    if (auto* multi = As<TMultiAreaElement>(area)) {
      for (int p = 0; p < multi->Count(); ++p)
        if (auto* part = As<TAreaElement>(multi->At(p))) one(part);
    } else {
      one(area);
    }
  }
}

void RegisterAreaPresenceCheckClasses() {
  // Later calls return at once, so the classes are registered a single time.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TCheck_LIN_ARE::StaticClass());
  RegisterElementClass(&TCHeckAreaExists::StaticClass());
}

} // namespace kuv
