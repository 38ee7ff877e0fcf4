// Selection of features by areas and by a rectangle.
#include "processing/areas/spatial_selection.h"

#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/quad_tree.h"
#include "model/class_registry.h"
#include "network/spatial_analysis.h"
#include "platform/application.h"
#include "platform/ui_service.h"

#include <algorithm>
#include <vector>

namespace kuv {

namespace {

// The Output of the tool as an entity, a new owner entity when it has none.
TEntity* resultOf(TTool* tool) {
  // Only a missing Output is replaced. One that is not an entity stays in place, and the cast
  // gives nil.
  if (!tool->GetOutput()) {
    auto* result = new TOwnerEntity;
    tool->SetOutput(result);
  }
  return As<TEntity>(tool->GetOutput());
}

// The common start: the Input as a non-empty entity, nil (with its message
// for a missing or wrong Input) otherwise.
TEntity* selectionInput(TTool* tool, const std::string& comment) {
  TElement* input = tool->GetInput();
  if (!input) {
    UI().ShowMessage(comment + " Chybí Input!");
    return nullptr;
  }
  auto* entity = As<TEntity>(input);
  if (!entity) {
    UI().ShowMessage(comment + " Input není entita!");
    return nullptr;
  }
  return entity->Count() > 0 ? entity : nullptr;
}

bool pointInArea(TGeometry* area, double x, double y) { return area->IsHitByXY(x, y, 0); }
} // namespace

// --- TSelectGeometryElementsByAreas --------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TSelectGeometryElementsByAreas, TTool, "SelectByLocation") {
  using T = TSelectGeometryElementsByAreas;
  b.Object<TEntity, &T::GetAreas, &T::SetAreas>("Areas").Stored(false);
  b.String<&T::GetComment, &T::SetComment>("Comment");
  b.Boolean<&T::GetStrictlyInside, &T::SetStrictlyInside>("StrictlyInside");
}

std::string TSelectGeometryElementsByAreas::NumberToPropertyName(int32_t number) {
  // The position numbers map to property names; a number outside 0 to 2 gives an empty name.
  switch (number) {
  case 0:
    return "Areas";
  case 1:
    return "Output";
  case 2:
    return "StrictlyInside";
  default:
    return {};
  }
}

TEntity* TSelectGeometryElementsByAreas::GetResultElements() { return resultOf(this); }

bool TSelectGeometryElementsByAreas::meets(TGeometry* geometry, TGeometry* candidate,
                                           TSpatialAnalysisTool& relation) {
  // Only area geometry can select; candidates of another kind in the Areas layer are passed over.
  auto* area = As<TAreaElement>(candidate);
  if (!area) return false;
  if (auto* asArea = As<TAreaElement>(geometry)) {
    // The area relation takes a multi-area as a whole; only the strict test below looks at its
    // parts.
    if (!FStrictlyInside) return relation.Relate_Area_Area(asArea, area);
    if (auto* multi = As<TMultiAreaElement>(asArea)) {
      // One part is enough: a multi-area of three parts is selected when just the second has its
      // reference point in the area.
      for (int i = 0; i < multi->Count(); ++i)
        if (auto* part = As<TRectEntity>(multi->At(i)))
          if (pointInArea(area, part->GetX(), part->GetY())) return true;
      return false;
    }
    // Strictness concerns the reference point, not the outline: an area reaching beyond the filter
    // area still passes when its point lies within.
    return pointInArea(area, asArea->GetX(), asArea->GetY());
  }
  if (auto* line = As<TPolyLineElement>(geometry)) {
    if (FStrictlyInside) return pointInArea(area, line->GetX(), line->GetY());
    return relation.Relate_Line_Area(line, area);
  }
  // What is neither area nor line has just its reference point to test, so StrictlyInside changes
  // nothing here.
  return pointInArea(area, geometry->GetX(), geometry->GetY());
}

void TSelectGeometryElementsByAreas::DoIt() {
  TTool::DoIt();
  TEntity* input = selectionInput(this, FComment);
  if (!input) return;
  TEntity* areas = FAreas;
  if (!areas) {
    UI().ShowMessage(FComment + "Chybí Plochy pro filtrování!");
    return;
  }
  if (areas->Count() == 0) return;
  if (FComment.empty()) FComment = "Filtrování " + input->GetName() + " podle " + areas->GetName();
  // Message handling below can run other code that frees these layers. The references then read
  // nil, where plain pointers would dangle.
  TElementRef<TEntity> heldInput = input;
  TElementRef<TEntity> heldAreas = areas;
  StartProgress(FComment, 0, input->GetLastIndex());
  SetProgressText("Příprava...");
  ProcessMessages();
  auto* tree = new TRectEntityQTree;
  tree->SetName("Filter QT");
  AddElement(tree);
  TElementRef<TRectEntityQTree> heldTree = tree;
  {
    TAddEntityToQTree adder;
    // The inner tool follows this tool's progress setting, so a silent run stays silent while the
    // tree is filled.
    adder.SetNoProgress(GetNoProgress());
    adder.SetInput(heldAreas);
    adder.SetOutput(tree);
    adder.DoIt();
    // Detaches the tree before the adder is destroyed; it goes on as a child of this tool.
    adder.SetOutput(nullptr);
  }
  // Messages have been processed since the references were taken, so both are tested again before
  // use.
  if (!heldInput || !heldTree) return;
  SetProgressText("Filtrování...");
  TSpatialAnalysisTool relation;
  TEntity* result = GetResultElements();
  TElementRef<TEntity> heldResult = result;
  // The features met are added after the walk: a change of a child list
  // makes the tree's walks read its leaves anew. A feature freed meanwhile
  // (while messages run) reads nil and is left out.
  std::vector<TElementRef<TElement>> selected;
  // Lives outside the loop and is only cleared for each feature, which spares a new allocation
  // every time.
  std::vector<TElement*> seen;
  for (int i = 0; heldInput && heldTree && heldResult && i < heldInput->Count(); ++i) {
    if (i % 50 == 0) {
      SetProgress(i);
      ProcessMessages();
      // Handlers may have freed a layer or shortened the input, so everything is tested again
      // before At(i) is used.
      if (!heldInput || !heldTree || !heldResult || i >= heldInput->Count()) break;
    }
    auto* feature = As<TGeometryElement>(heldInput->At(i));
    TGeometry* geometry = feature ? feature->GetGeometry() : nullptr;
    if (!geometry) continue;
    double minX, minY, maxX, maxY;
    geometry->GetExtent(minX, minY, maxX, maxY);
    seen.clear();
    TQTreeWalker walker;
    // The extent gives only a coarse choice of candidates; meets() then decides on the actual
    // geometry.
    for (TElement* found = walker.GetFirstElementForRectangle(heldTree, minX, minY, maxX, maxY, 0);
         found; found = walker.GetNextElement()) {
      // The walk can return the same area again, and the costly relation need not be computed
      // twice for it.
      if (std::find(seen.begin(), seen.end(), found) != seen.end()) continue;
      seen.push_back(found);
      auto* areaFeature = As<TGeometryElement>(found);
      if (!areaFeature || !meets(geometry, areaFeature->GetGeometry(), relation)) continue;
      selected.emplace_back(feature);
      // The first area met settles it, so a feature lying across three areas is still selected
      // once.
      break;
    }
  }
  if (heldResult)
    for (TElementRef<TElement>& feature : selected)
      if (feature) heldResult->AddElement(feature);
  // The extent is refreshed once after all additions. The cast is needed because an Output
  // supplied by the caller may be an entity without an extent.
  if (auto* rect = As<TRectEntity>(heldResult.Get())) rect->ResetAndUpdate();
}

// --- TSelectGeometryElementsByRect ---------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TSelectGeometryElementsByRect, TTool, "SelectByLocation") {
  using T = TSelectGeometryElementsByRect;
  b.Object<TElement, &T::GetRectElement, &T::SetRectElement>("RectElement").Stored(false);
  b.Float<&T::GetMinX, &T::SetMinX>("MinX");
  b.Float<&T::GetMinY, &T::SetMinY>("MinY");
  b.Float<&T::GetMaxX, &T::SetMaxX>("MaxX");
  b.Float<&T::GetMaxY, &T::SetMaxY>("MaxY");
  b.String<&T::GetComment, &T::SetComment>("Comment");
}

std::string TSelectGeometryElementsByRect::NumberToPropertyName(int32_t number) {
  switch (number) {
  case 0:
    return "RectElement";
  case 1:
    // Position 1 depends on RectElement. When it is set, the bounds come from it and Output
    // follows at once; otherwise positions 1 to 4 are the bounds and Output is 5.
    return FRectElement ? "Output" : "MinX";
  case 2:
    return "MinY";
  case 3:
    return "MaxX";
  case 4:
    return "MaxY";
  case 5:
    return "Output";
  default:
    return {};
  }
}

TEntity* TSelectGeometryElementsByRect::GetResultElements() { return resultOf(this); }

void TSelectGeometryElementsByRect::DoIt() {
  TTool::DoIt();
  TEntity* input = selectionInput(this, FComment);
  if (!input) return;
  if (TElement* element = FRectElement) {
    auto* rect = As<TRectEntity>(element);
    // A RectElement without an extent ends the run silently; the typed bounds are not used in its
    // place.
    if (!rect) return;
    // Overwrites the bound properties, which keep these values after the run. If RectElement is
    // later cleared, the next run uses them.
    rect->GetExtent(FMinX, FMinY, FMaxX, FMaxY);
  }
  // All four must be exactly 0 to count as unset. Bounds 0, 0, 0, 10 are accepted and select what
  // touches that vertical segment.
  if (FMinX == 0 && FMinY == 0 && FMaxX == 0 && FMaxY == 0) return;
  TEntity* result = GetResultElements();
  for (int i = 0; i < input->Count(); ++i) {
    auto* rect = As<TRectEntity>(input->At(i));
    if (!rect) continue;
    double minX, minY, maxX, maxY;
    rect->GetExtent(minX, minY, maxX, maxY);
    // Two extents meet when they overlap on both axes, edges included. With X bounds 0 to 10, an
    // element from 10 to 15 passes and one from 10.5 to 15 does not. The bounds are not sorted, so
    // each minimum must not exceed its maximum.
    if (minX <= FMaxX && maxX >= FMinX && minY <= FMaxY && maxY >= FMinY) result->AddElement(rect);
  }
  if (auto* rect = As<TRectEntity>(result)) rect->Update();
}

void RegisterSpatialSelectionClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TSelectGeometryElementsByAreas::StaticClass());
  RegisterElementClass(&TSelectGeometryElementsByRect::StaticClass());
}

} // namespace kuv
