// The area overlay check: internal overlaps of multi-areas and features lying on features.
#include "processing/checks/overlay_check.h"

#include "geometry/composite_geometries.h"
#include "geometry/geometry_elements.h"
#include "geometry/quad_tree.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "network/spatial_analysis.h"
#include "platform/application.h"
#include "processing/checks/identical_geometries.h"
#include "processing/checks/layer_quad_tree.h"

#include <memory>
#include <unordered_set>
#include <vector>

namespace kuv {

namespace {

const std::string kExternal = "externí překryv!";

// Takes every member out of the list without freeing it.
void detachAll(TEntity* list) {
  while (list->Count() > 0) list->RemoveElementIndex(list->Count() - 1);
}

// Also answers for a multi-area, which is an area too; nil for a feature with any other geometry
// or with none.
TAreaElement* areaOf(TElement* element) {
  auto* feature = As<TGeometryElement>(element);
  return feature ? As<TAreaElement>(feature->GetGeometry()) : nullptr;
}

// The parts of a multi-area, in order.
std::vector<TAreaElement*> partsOf(TMultiAreaElement* multi) {
  // Members that are no areas are dropped, so the count may be below multi->Count(). DoIt measures
  // a full overlap against this shorter count.
  std::vector<TAreaElement*> parts;
  for (int i = 0; i < multi->Count(); ++i)
    if (auto* part = As<TAreaElement>(multi->At(i))) parts.push_back(part);
  return parts;
}

// Tests only whether the element's X, Y point lies in the area, with tolerance 0. The answer
// depends on the order: a small area inside a large one hits it, while the large one's point may
// lie outside the small one.
bool referenceHits(TRectEntity* element, TAreaElement* area) {
  return area->IsHitByXY(element->GetX(), element->GetY(), 0);
}

} // namespace

KUV_IMPLEMENT_CLASS(TCheck_ARE_Overlay, TCheckTool, "CheckOverlay") {
  using T = TCheck_ARE_Overlay;
  b.Object<TEntity, &T::GetAreas, &T::SetAreas>("Areas").Stored(false);
  b.Boolean<&T::GetDown, &T::SetDown>("Down");
  b.Boolean<&T::GetRelations, &T::SetRelations>("Relations");
}

// Joins the Input's name with the current text: a feature "P1" with an internal overlap gives "P1
// interní překryv!". Both must therefore be set before the error is recorded.
std::string TCheck_ARE_Overlay::GetErrorMsg() {
  TElement* input = GetInput();
  return (input ? input->GetName() : std::string()) + " " + FNextErrText;
}

// Made at the first call and used again by later runs; the reference finds it while it exists.
// carrier() works the same way.
TOwnerEntity* TCheck_ARE_Overlay::internalList() {
  if (TOwnerEntity* list = FInternal) return list;
  auto* list = new TOwnerEntity;
  list->SetName("Internal Err");
  AddElement(list);
  FInternal = list;
  return list;
}

TGeometryElement* TCheck_ARE_Overlay::carrier() {
  if (TGeometryElement* feature = FCarrier) return feature;
  auto* feature = new TGeometryElement;
  AddElement(feature);
  FCarrier = feature;
  return feature;
}

// The caller sets FNextErrText first. The carrier must have its geometry and name and be the Input
// before AddErrorElement runs, since GetErrorMsg reads the name from the Input. The next call
// overwrites the carrier.
void TCheck_ARE_Overlay::record(TGeometry* geometry, const std::string& featureName) {
  TGeometryElement* feature = carrier();
  feature->SetGeometry(geometry);
  feature->SetName(featureName);
  SetInput(feature);
  AddErrorElement();
}

// Files the geometries of all features first, then walks the features. Each one is checked for
// overlaps among its own parts and then against the features that the tree finds around its
// extent.
void TCheck_ARE_Overlay::DoIt() {
  TTool::DoIt();
  TEntity* areas = FAreas;
  if (!areas) {
    PostTextMsg(tm_AddToProtocol, GetName() + "Input není nastaven nebo není entitou", nullptr);
    return;
  }
  if (areas->Count() == 0) return;
  // Only the first feature decides whether the layer counts as one of areas; later features
  // without an area are skipped one by one.
  if (!areaOf(areas->At(0))) {
    PostTextMsg(tm_AddToProtocol, GetName() + "Vrstva neobsahuje plochy", nullptr);
    return;
  }
  StartProgress("Kontrola duplicitních ploch", 0, areas->GetLastIndex());
  SetProgressText("příprava ...");
  ProcessMessages();
  TLayerQuadTree tree(areas, "LEVEL QT", GetNoProgress());
  TOwnerEntity* internal = internalList();
  TGeometryElement* holder = carrier();
  SetInput(holder);
  // Keeps the layer's features by address, and only for this run. A feature enters it when it is
  // found lying on another, not when it is the one examined.
  std::unordered_set<TElement*> reported; // the features already reported ("ERR")
  std::unique_ptr<TSpatialAnalysisTool> relation;
  // Without Relations this stays empty, and the test on() falls back to the reference point.
  if (FRelations) relation = std::make_unique<TSpatialAnalysisTool>();
  int counter = 0;
  // Geometries with the same vertices lie on each other whatever their
  // reference points (an imported area keeps a corner on its border, which
  // hits nothing): copies are found as such first, and of a pile of copies
  // the first met reports the rest at once.
  TIdenticalGeometries identical;
  // Must be complete before the walk, since a geometry not filed is identical only to itself.
  for (TElement* feature : areas->Elements())
    if (TAreaElement* area = areaOf(feature)) identical.Add(area);
  // Answers whether other lies on area. The exact comparison comes first because copies must be
  // found even where a reference point on the border hits nothing.
  const auto on = [&](TAreaElement* area, TAreaElement* other) {
    if (identical.Identical(area, other)) return true;
    return relation ? relation->Relate(area, other) : referenceHits(other, area);
  };

  // The bounds are read anew at each step because the messages handled in the body may shorten the
  // list; the same reason stands behind the second test of i before At.
  for (int i = FDown ? areas->GetLastIndex() : 0; i >= 0 && i <= areas->GetLastIndex();
       i += FDown ? -1 : 1) {
    SetProgress(i);
    SetProgressText("Duplicity: " + std::to_string(counter));
    ProcessMessages();
    if (i > areas->GetLastIndex()) break;
    TElement* r = areas->At(i);
    // Of three copies A, B and C, A reports B and C and the walk then passes over both, which
    // makes two records and not six.
    if (reported.count(r)) continue;
    TAreaElement* g = areaOf(r);
    if (!g) continue;
    const std::string rName = r->GetName();

    if (auto* multi = As<TMultiAreaElement>(g)) {
      // Empties the scratch list of the previous feature, because membership in it marks the parts
      // already found for this one.
      detachAll(internal);
      holder->SetGeometry(nullptr);
      const std::vector<TAreaElement*> parts = partsOf(multi);
      TIdenticalGeometries sameParts;
      if (parts.size() > 1)
        for (TAreaElement* part : parts) sameParts.Add(part);
      // Takes each pair once, so three parts give 0-1, 0-2 and 1-2. The bound is written as j + 1
      // because size() - 1 would wrap round for an empty list.
      for (size_t j = 0; parts.size() > 1 && j + 1 < parts.size(); ++j) {
        // A part already found on an earlier one does not start a comparison of its own: three
        // equal parts give one record, for part 0.
        if (parts[j]->IsMyOwner(internal)) continue;
        bool hit = false;
        for (size_t k = j + 1; k < parts.size(); ++k)
          if (sameParts.Identical(parts[k], parts[j]) || referenceHits(parts[k], parts[j])) {
            if (!parts[k]->IsMyOwner(internal)) internal->AddElement(parts[k]);
            hit = true;
          }
        if (!hit) continue;
        FNextErrText = "interní překryv!";
        record(parts[j], rName);
        ++counter;
      }
    }

    // Without a tree only the internal overlaps are checked.
    if (!tree.Tree()) continue;
    double minX, minY, maxX, maxY;
    g->GetExtent(minX, minY, maxX, maxY);
    // The tree walk is finished before any error is recorded, so recording does not happen in the
    // middle of it.
    std::vector<TElement*> candidates;
    TQTreeWalker walk;
    for (TElement* c = walk.GetFirstElementForRectangle(tree.Tree(), minX, minY, maxX, maxY, 1.0);
         c; c = walk.GetNextElement())
      candidates.push_back(c);
    for (TElement* c : candidates) {
      if (c == r || reported.count(c)) continue;
      TAreaElement* other = areaOf(c);
      if (!other) continue;
      if (auto* multi = As<TMultiAreaElement>(other)) {
        detachAll(internal);
        const std::vector<TAreaElement*> parts = partsOf(multi);
        // Only whole geometries of features were filed, so on() would not know the parts of a
        // copied multi-area. The copy is recognised as a whole, and then all its parts count as
        // lying on g.
        const bool copy = identical.Identical(g, multi);
        std::vector<TAreaElement*> lying;
        for (TAreaElement* part : parts)
          if (copy || on(g, part)) {
            lying.push_back(part);
            if (!part->IsMyOwner(internal)) internal->AddElement(part);
          }
        if (lying.empty()) continue;
        // Three lying parts of three give the full text, two of three the partial one. Each lying
        // part is recorded separately, but the feature enters the reported set once.
        FNextErrText = (lying.size() == parts.size() ? " úplný " : " částečný ") + kExternal;
        for (TAreaElement* part : lying) {
          record(part, c->GetName());
          ++counter;
        }
        reported.insert(c);
      } else if (on(g, other)) {
        reported.insert(c);
        FNextErrText = (relation ? " rel " : " úplný ") + kExternal;
        record(other, c->GetName());
        ++counter;
      }
    }
  }
  // The relation tool is no longer needed and is freed before the closing progress.
  relation.reset();
  SetProgress(0);
  SetMaxProgress(static_cast<int32_t>(reported.size()) - 1);
  SetProgressText("Hledání duplicit: " + std::to_string(counter));
  ProcessMessages();
  // Only runs the progress down over the number of reported features and handles messages; no
  // feature is touched. With nothing reported the loop is not entered.
  for (int i = static_cast<int>(reported.size()) - 1; i >= 0; --i) {
    SetProgress(i);
    ProcessMessages();
  }
}

void RegisterOverlayCheckClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TCheck_ARE_Overlay::StaticClass());
}

} // namespace kuv
