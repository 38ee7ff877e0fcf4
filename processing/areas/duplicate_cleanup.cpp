// The layer clean-up tools.
#include "processing/areas/duplicate_cleanup.h"

#include "exchange/dired_elements.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/quad_tree.h"
#include "model/class_registry.h"
#include "platform/application.h"
#include "platform/ui_service.h"
#include "processing/checks/identical_geometries.h"
#include "processing/checks/layer_quad_tree.h"
#include "shell/script_controls.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kuv {

// Removes from a layer the features that add nothing: those without geometry, lines sharing a
// geometry object, areas lying on other areas, and points or texts standing too close together.
// The area and point tools share a base and an order of work: check the layer, fill a quad tree,
// mark findings in ERR (to be destroyed) or ERR_N (only reported), free the tree, destroy what ERR
// holds. Destroying features after the search keeps the layer's indexes and the tree steady during
// the walk. Being in a work list is an owner relation, asked with IsMyOwner, so a list is emptied
// before it is freed when its contents must live on.
KUV_IMPLEMENT_CLASS(TFreeNoGeometryElements, TTool, "LayerCleanup") {}
KUV_IMPLEMENT_CLASS(TRemoveNoGeometryElements, TTool, "LayerCleanup") {}

KUV_IMPLEMENT_CLASS(TFreeDuplicateGeometryLines, TTool, "LayerCleanup") {
  using T = TFreeDuplicateGeometryLines;
  b.Boolean<&T::GetWithoutPrompt, &T::SetWithoutPrompt>("WithoutPrompt");
}

KUV_IMPLEMENT_CLASS(TFreeDuplicateGeometryBase, TTool, "LayerCleanup") {
  using T = TFreeDuplicateGeometryBase;
  b.Boolean<&T::GetWithoutPrompt, &T::SetWithoutPrompt>("WithoutPrompt");
  // A comma-separated list of the properties that sameAttributes compares.
  b.String<&T::GetParams, &T::SetParams>("Params");
}

// With the common base named as parent, WithoutPrompt and Params come from there and only the
// walking direction is added.
KUV_IMPLEMENT_CLASS(TFreeDuplicateGeometryAreas, TFreeDuplicateGeometryBase, "LayerCleanup") {
  using T = TFreeDuplicateGeometryAreas;
  b.Boolean<&T::GetDown, &T::SetDown>("down");
}

KUV_IMPLEMENT_CLASS(TFreeDuplicateGeometryPoints, TFreeDuplicateGeometryBase, "LayerCleanup") {
  using T = TFreeDuplicateGeometryPoints;
  b.Float<&T::GetTolerance, &T::SetTolerance>("Tolerance");
}

namespace {

// Walks the features of the layer from the last to the first and hands
// those without geometry to `drop`.
void dropNoGeometry(TElement* input, const std::function<void(TEntity*, TElement*)>& drop) {
  // Since drop takes the feature out of the layer, the backward walk leaves the indexes still to
  // come unchanged: dropping index 3 of five moves only index 4, which has been seen. The
  // reference and the count are tested again at each step, because drop may change more than one
  // entry.
  TElementRef<TEntity> layer = As<TEntity>(input);
  for (int i = layer ? layer->GetLastIndex() : -1; i >= 0; --i) {
    if (!layer) return;
    if (i >= layer->Count()) continue;
    auto* feature = As<TGeometryElement>(layer->At(i));
    if (feature && feature->GetNoGeometry()) drop(layer, feature);
  }
}

// Calls ring for the outline of the area and of each of its holes; the parts
// of a multi-area one by one.
template <class Ring> void forEachRing(TElement* geometry, const Ring& ring) {
  // Tested before the plain area, because callers here also pass multi-areas where a TAreaElement
  // is expected. The recursion then reaches the outline and the holes of each part.
  if (auto* multi = As<TMultiAreaElement>(geometry)) {
    for (int i = 0; i < multi->Count(); ++i)
      if (As<TAreaElement>(multi->At(i))) forEachRing(multi->At(i), ring);
    return;
  }
  auto* area = As<TAreaElement>(geometry);
  if (!area) return;
  ring(area);
  if (TRectEntity* holes = area->GetHoles())
    for (int i = 0; i < holes->Count(); ++i)
      if (auto* hole = As<TAreaElement>(holes->At(i))) ring(hole);
}

// Whether the point lies within the distance of the segment. The square of
// the distance decides where it is plainly nearer or farther; near the
// distance itself the distance is measured.
bool withinSegment(double px, double py, double ax, double ay, double bx, double by,
                   double distance) {
  const double dx = bx - ax, dy = by - ay;
  const double length2 = dx * dx + dy * dy;
  // t is the place of the nearest point along the segment, clamped to its ends; a segment of no
  // length gives 0, so the distance to its point is measured. For the segment (0,0)-(10,0) and the
  // point (13,4), t is 1.3 and becomes 1, leaving ex 3, ey 4 and square 25. With distance 5 the
  // limit is 25 too, neither shortcut applies, and hypot decides: 5 <= 5 is true.
  double t = length2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / length2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = px - (ax + t * dx), ey = py - (ay + t * dy);
  const double square = ex * ex + ey * ey, limit = distance * distance;
  if (square < 0.5 * limit) return true;
  if (square > 2 * limit) return false;
  return std::hypot(ex, ey) <= distance;
}

bool isArea(TElement* geometry) { return As<TAreaElement>(geometry) != nullptr; }
bool isPointOrText(TElement* geometry) {
  return As<TPointElement>(geometry) || As<TTextElement>(geometry);
}

// Gives null both for an element that is no feature and for a feature without geometry, so callers
// need a single test.
TGeometry* geometryOf(TElement* element) {
  auto* feature = As<TGeometryElement>(element);
  return feature ? feature->GetGeometry() : nullptr;
}

} // namespace

// Tests the vertices of the area and of its holes: each must lie within 1e-6 of a border of the
// other geometry or hit its inside, and the first that does neither ends the test. The result is
// not symmetric: a small area can lie on a large one but not the reverse. It is false when the
// first element is no area or the second no TRectEntity.
bool AreaLiesWhollyOn(TElement* area, TElement* other) {
  auto* target = As<TRectEntity>(other);
  if (!target || !As<TAreaElement>(area)) return false;
  // The segments of the other's rings, read once for all the vertices.
  std::vector<std::array<double, 4>> segments;
  forEachRing(other, [&](TPolyElement* ring) {
    const int n = ring->GetCoordsCount();
    for (int i = 0; i < n; ++i) {
      // The last vertex is joined to the first: with four vertices, i = 3 gives j = 0. If a ring
      // repeats its first vertex at the end, this segment has no length, which withinSegment
      // treats as a point.
      const int j = i + 1 < n ? i + 1 : 0;
      segments.push_back({ring->GetX(i), ring->GetY(i), ring->GetX(j), ring->GetY(j)});
    }
  });
  auto onBorder = [&](double x, double y) {
    for (const auto& [ax, ay, bx, by] : segments)
      if (withinSegment(x, y, ax, ay, bx, by, 1e-6)) return true;
    return false;
  };
  bool whole = true;
  forEachRing(area, [&](TPolyElement* ring) {
    for (int i = 0; whole && i < ring->GetCoordsCount(); ++i) {
      const double x = ring->GetX(i), y = ring->GetY(i);
      // The border is asked first, because a vertex on a shared outline need not count as a hit
      // with tolerance 0.
      whole = onBorder(x, y) || target->IsHitByXY(x, y, 0);
    }
  });
  return whole;
}

// --- features without geometry -------------------------------------------------------------------

void TFreeNoGeometryElements::DoIt() {
  TTool::DoIt();
  dropNoGeometry(GetInput(), [](TEntity*, TElement* feature) { DestroyElement(feature); });
}

// Only takes the features out of this layer, whereas TFreeNoGeometryElements destroys them.
void TRemoveNoGeometryElements::DoIt() {
  TTool::DoIt();
  dropNoGeometry(GetInput(),
                 [](TEntity* layer, TElement* feature) { layer->RemoveElement(feature); });
}

// --- lines ---------------------------------------------------------------------------------------

std::string TFreeDuplicateGeometryLines::NumberToPropertyName(int32_t number) {
  // An empty string means that no property belongs to the number.
  if (number == 0) return "WithoutPrompt";
  return {};
}

// Works in two passes. The first destroys line features whose geometry object also belongs to
// another feature of the layer; coordinates are not compared, so equal lines held as separate
// objects stay. The second removes repeated entries of one and the same feature.
void TFreeDuplicateGeometryLines::DoIt() {
  TTool::DoIt();
  TElementRef<TEntity> layer = As<TEntity>(GetInput());
  if (!layer || layer->Count() == 0) return;
  StartProgress("Odstranění duplicitních linií", 0, layer->GetLastIndex());
  SetProgressText("žádné duplicity...");
  int duplicates = 0;
  // Going backwards, the earliest feature survives: when those at 2 and 5 share a geometry, 5 is
  // destroyed, and at 2 no other owner in the layer is left.
  for (int i = layer->GetLastIndex(); i >= 0; --i) {
    SetProgress(i);
    if (i % 50 == 0) ProcessMessages();
    if (!layer) return;
    if (i >= layer->Count()) continue;
    auto* feature = As<TDiredLineElement>(layer->At(i));
    TGeometry* geometry = feature ? feature->GetGeometry() : nullptr;
    if (!geometry) continue;
    for (int k = 0; k < geometry->GetOwnersCount(); ++k) {
      TEntity* owner = geometry->GetOwnerEntity(k);
      // The feature is itself among the owners and is passed over. An owner outside this layer
      // does not make a duplicate.
      if (owner == feature || !owner->IsMyOwner(layer)) continue;
      DestroyElement(feature);
      ++duplicates;
      SetProgressText("duplicity: " + std::to_string(duplicates));
      // The feature has just been destroyed, so neither it nor its geometry may be used for
      // another turn of the loop.
      break;
    }
  }
  int repeated = 0;
  auto* scratch = new TOwnerEntity;
  // scratch takes each child once, and a child it already holds is counted as a repeat. A layer
  // listing A, B, A gives scratch A, B and repeated 1.
  for (int i = 0; i < layer->Count(); ++i) {
    TElement* child = layer->At(i);
    if (child->IsMyOwner(scratch))
      ++repeated;
    else
      scratch->AddElement(child);
  }
  // A layer without repeats is left as it is. Otherwise the order matters: scratch has to hold the
  // features before FreeAll empties the layer, as the refill comes from there.
  if (repeated >= 1) {
    layer->FreeAll();
    layer->SetAddAllFrom(scratch);
  }
  // The features belong to the layer, so they leave scratch before it is destroyed.
  for (int i = scratch->Count() - 1; i >= 0; --i) scratch->RemoveElementIndex(i);
  DestroyElement(scratch);
  if (!FWithoutPrompt)
    UI().ShowMessage(layer->GetName() + " Bylo odstraněno " + std::to_string(duplicates) +
                     " duplicit, " + std::to_string(repeated) + " násobných vlastnictví");
}

// --- the common part of areas and points ---------------------------------------------------------

TEntity* TFreeDuplicateGeometryBase::checkedLayer(bool (*accepts)(TElement*), const char* refusal) {
  // Judges the layer by its first feature alone, so callers still have to test the geometry of the
  // others. An empty layer gives null without a message; a missing or unsuitable one is reported
  // unless WithoutPrompt is set.
  auto* layer = As<TEntity>(GetInput());
  if (!layer) {
    if (!FWithoutPrompt) UI().ShowMessage(GetName() + "Input není nastaven nebo není entitou");
    return nullptr;
  }
  if (layer->Count() == 0) return nullptr;
  TGeometry* first = geometryOf(layer->At(0));
  if (!first || !accepts(first)) {
    if (!FWithoutPrompt) UI().ShowMessage(GetName() + refusal);
    return nullptr;
  }
  return layer;
}

// Compares the properties as strings, so "1" and "1.0" differ. The first difference decides.
bool TFreeDuplicateGeometryBase::sameAttributes(TElement* a, TElement* b) {
  for (const std::string& name : SplitCommaText(FParams))
    if (a->GetPropertyStringByName(name) != b->GetPropertyStringByName(name)) return false;
  return true;
}

// The list becomes a child of the tool, so it can be found by name and still has an owner when
// DoIt returns early.
TOwnerEntity* TFreeDuplicateGeometryBase::workList(const char* name) {
  auto* list = new TOwnerEntity;
  list->SetName(name);
  AddElement(list);
  return list;
}

TRectEntityQTree* TFreeDuplicateGeometryBase::levelTree() {
  auto* tree = new TRectEntityQTree;
  tree->SetName("LEVEL QT");
  AddElement(tree);
  return tree;
}

void TFreeDuplicateGeometryBase::fillLevelTree(TRectEntityQTree* tree, TEntity* layer) {
  FillLayerQTree(tree, layer);
}

// The count parameter only feeds the progress text; what is destroyed depends on marked alone.
void TFreeDuplicateGeometryBase::destroyMarked(TEntity* layer, TOwnerEntity* marked, int count) {
  // Taken out of a large layer one by one, each would be looked for in it
  // and the rest of the layer would close up behind it. The kept features
  // move forwards instead, in their order, and the marked ones, gathered at
  // the end, leave from there.
  if (layer && marked->Count() > 0) {
    const int count = layer->Count();
    int kept = 0;
    // For A, B, C, D, E with B and D marked, C changes places with B, then E with B, giving A, C,
    // E, D, B. kept is then 3, and the indexes 4 and 3 are removed.
    for (int i = 0; i < count; ++i) {
      TElement* feature = layer->At(i);
      if (feature && feature->IsMyOwner(marked)) continue;
      if (i != kept) layer->ExchangeElementsIndex(kept, i);
      ++kept;
    }
    for (int i = count - 1; i >= kept; --i) layer->RemoveElementIndex(i);
  }
  SetProgress(0);
  SetMaxProgress(marked->GetLastIndex());
  SetProgressText("Rušení duplicit: " + std::to_string(count));
  ProcessMessages();
  TElementRef<TOwnerEntity> list = marked;
  for (int i = marked->Count() - 1; i >= 0; --i) {
    SetProgress(i);
    ProcessMessages();
    // The list is a child of the tool and may be gone after messages were processed, hence the
    // test through the reference.
    if (!list) return;
    if (i >= list->Count()) continue;
    // Let go of here first, from the end: leaving the list itself, the
    // feature would be looked for from its front.
    TElement* feature = list->At(i);
    list->RemoveElementIndex(i);
    DestroyElement(feature);
  }
}

// --- areas ---------------------------------------------------------------------------------------

std::string TFreeDuplicateGeometryAreas::NumberToPropertyName(int32_t number) {
  switch (number) {
  case 0:
    return "Params";
  case 1:
    return "WithoutPrompt";
  case 2:
    return "Down";
  default:
    return {};
  }
}

// Searches twice before cleaning up. First, within each multi-area, parts lying on a sibling part
// are destroyed; then each feature is compared with its neighbours from the tree. A neighbour goes
// to ERR when it lies wholly on the feature and has the same attributes, and to ERR_N when its
// reference point is hit but one of these conditions fails.
void TFreeDuplicateGeometryAreas::DoIt() {
  TTool::DoIt();
  TElementRef<TEntity> layer = checkedLayer(isArea, "Vrstva neobsahuje plochy");
  if (!layer) return;
  StartProgress("Odstranění duplicitních ploch", 0, layer->GetLastIndex());
  SetProgressText("příprava ...");
  ProcessMessages();
  TRectEntityQTree* tree = levelTree();
  TOwnerEntity* err = workList("ERR");
  TOwnerEntity* errN = workList("ERR_N");
  // This list is only emptied at the end of a run, not freed, so a later run finds it by name.
  auto* internalErr = As<TOwnerEntity>(FindElementName("Internal Err"));
  if (!internalErr) internalErr = workList("Internal Err");
  fillLevelTree(tree, layer);
  int internal = 0;
  int external = 0;
  SetProgressText("Odstranění interních překryvů...");
  // The features the walk over the tree marks are listed in ERR and ERR_N
  // once it ends: listing a feature is a change of its owners, after which
  // the tree would read the extents of its entries anew at every leaf the
  // walk enters. Meanwhile they are known here, and kept by reference.
  std::unordered_set<const TElement*> pending;
  std::vector<std::pair<TElementRef<TElement>, bool>> found; // the feature, removable
  // pending covers the findings of the current walk, the lists those already entered. Testing
  // Count() first saves the owner lookup while a list is empty.
  auto marked = [&](TElement* e) {
    return pending.count(e) != 0 || (err->Count() > 0 && e->IsMyOwner(err)) ||
           (errN->Count() > 0 && e->IsMyOwner(errN));
  };
  auto mark = [&](TElement* e, bool removable) {
    pending.insert(e);
    found.emplace_back(TElementRef<TElement>(e), removable);
  };
  // Starting from -1, the pair differs from any real counts, so the first call writes the text
  // while progress is shown; later ones do so only when a number has changed.
  std::pair<int, int> shown{-1, -1};
  auto progress = [&](int i) {
    SetProgress(i);
    if (GetInProgress() && shown != std::pair{internal, external}) {
      shown = {internal, external};
      SetProgressText("internal: " + std::to_string(internal) +
                      "/ external: " + std::to_string(external));
    }
    ProcessMessages();
  };
  auto detachAll = [](TEntity* list) {
    for (int i = list->Count() - 1; i >= 0; --i) list->RemoveElementIndex(i);
  };
  // Areas with the same vertices lie wholly on each other whatever their
  // reference points (an imported area keeps a corner on its border, which
  // hits nothing): copies are found as such first, and of a pile of copies
  // the first met marks the rest at once.
  TIdenticalGeometries identical;
  for (TElement* feature : layer->Elements())
    if (auto* area = As<TAreaElement>(geometryOf(feature))) identical.Add(area);

  const int last = layer->GetLastIndex();
  for (int i = 0; i <= last && layer && i < layer->Count(); ++i) {
    progress(i);
    if (!layer || i >= layer->Count()) break;
    TElement* feature = layer->At(i);
    auto* multi = As<TMultiAreaElement>(geometryOf(feature));
    if (!multi || marked(feature)) continue;
    // The list holds the covered parts of one multi-area at a time, so those of the previous one
    // must leave first.
    detachAll(internalErr);
    const int parts = multi->Count();
    TIdenticalGeometries sameParts;
    for (int p = 0; parts >= 2 && p < parts; ++p)
      if (auto* part = As<TAreaElement>(multi->At(p))) sameParts.Add(part);
    for (int j = 0; parts >= 2 && j + 1 < parts; ++j) {
      auto* partJ = As<TAreaElement>(multi->At(j));
      // A part already found covered does not serve as a cover itself. With part 2 a copy of part
      // 0, j = 0 lists part 2, and j = 1 passes over it.
      if (!partJ || partJ->IsMyOwner(internalErr)) continue;
      bool covered = false;
      for (int k = j + 1; k < parts; ++k) {
        auto* partK = As<TAreaElement>(multi->At(k));
        if (!partK || partK->IsMyOwner(internalErr) || partK->IsMyOwner(errN)) continue;
        const bool copy = sameParts.Identical(partK, partJ);
        // The reference point is the quick test: unless it falls into partJ, the pair is taken as
        // not overlapping. Copies skip the test, since a reference point on the border hits
        // nothing.
        if (!copy && !partJ->IsHitByXY(partK->GetX(), partK->GetY(), 0)) continue;
        if (copy || AreaLiesWhollyOn(partK, partJ)) {
          internalErr->AddElement(partK);
          covered = true;
        } else {
          // The part overlaps its sibling but sticks out of it, so it is only reported.
          errN->AddElement(partK);
        }
      }
      if (covered) ++internal;
    }
    // Parts are destroyed after all pairs were compared, because the loops above rely on fixed
    // indexes. Each one also leaves this list when destroyed, so p is checked against the current
    // count.
    for (int p = internalErr->Count() - 1; p >= 0; --p)
      if (p < internalErr->Count()) DestroyElement(internalErr->At(p));
  }

  // The direction decides which of two copies survives: with copies at 2 and 7, the forward walk
  // keeps 2 and Down keeps 7.
  const int step = FDown ? -1 : 1;
  // One walker for all: the next reference lies mostly near the last one.
  TQTreeWalker walker;
  for (int i = FDown ? layer->GetLastIndex() : 0; layer && i >= 0 && i <= layer->GetLastIndex();
       i += step) {
    progress(i);
    if (!layer || i >= layer->Count()) break;
    TElement* r = layer->At(i);
    TGeometry* g = geometryOf(r);
    if (!g || marked(r)) continue;
    double minX, minY, maxX, maxY;
    g->GetExtent(minX, minY, maxX, maxY);
    // The tree only supplies candidates near the extent of g; the tests in the loop decide.
    for (TElement* c = walker.GetFirstElementForRectangle(tree, minX, minY, maxX, maxY, 1.0); c;
         c = walker.GetNextElement()) {
      if (c == r || marked(c)) continue;
      TGeometry* cg = geometryOf(c);
      if (!cg) continue;
      const bool copy = identical.Identical(g, cg);
      if (auto* multi = As<TMultiAreaElement>(cg)) {
        detachAll(internalErr);
        int hits = 0, parts = 0;
        for (int p = 0; p < multi->Count(); ++p) {
          auto* part = As<TAreaElement>(multi->At(p));
          if (!part) continue;
          ++parts;
          if (copy || g->IsHitByXY(part->GetX(), part->GetY(), 0)) {
            internalErr->AddElement(part);
            ++hits;
          }
        }
        if (hits == 0) continue;
        // A multi-area is removable only if every part was hit. With 2 hits out of 3 parts it goes
        // to ERR_N, and with none it was passed over above, as no overlap.
        mark(c, hits == parts && (copy || AreaLiesWhollyOn(multi, g)) && sameAttributes(r, c));
      } else if (copy || g->IsHitByXY(cg->GetX(), cg->GetY(), 0)) {
        mark(c, (copy || AreaLiesWhollyOn(cg, g)) && sameAttributes(r, c));
        ++external;
      }
    }
  }
  // A reference is empty when its feature was freed while messages were processed; such an entry
  // is skipped.
  for (auto& [feature, removable] : found)
    if (TElement* e = feature) (removable ? err : errN)->AddElement(e);
  found.clear();
  detachAll(internalErr);
  // The tree goes first: a feature destroyed while the tree lists it would
  // be looked for in every leaf that holds it.
  FreeElement(tree);
  destroyMarked(layer, err, external);
  // Read before ERR_N is emptied. The number includes parts of multi-areas entered by the first
  // search.
  const int unsolved = errN->Count();
  FreeElement(err);
  if (!FWithoutPrompt && layer)
    UI().ShowMessage(layer->GetName() + " Bylo odstraněno " + std::to_string(internal) +
                     " interních a " + std::to_string(external) + " externích překryvů. " +
                     std::to_string(unsolved) + " nelze řešit automaticky.");
  // Unsolved features stay in the layer, so they are taken out before the list is freed.
  detachAll(errN);
  FreeElement(errN);
}

// --- points --------------------------------------------------------------------------------------

std::string TFreeDuplicateGeometryPoints::NumberToPropertyName(int32_t number) {
  switch (number) {
  case 0:
    return "Params";
  case 1:
    return "Tolerance";
  case 2:
    return "WithOutPrompt";
  default:
    return {};
  }
}

// Follows the same order as the areas, with distance as the only geometric test. The feature met
// first stays, and its neighbours closer than Tolerance go to ERR when their attributes match and
// to ERR_N otherwise.
void TFreeDuplicateGeometryPoints::DoIt() {
  TTool::DoIt();
  TElementRef<TEntity> layer = checkedLayer(isPointOrText, "Vrstva neobsahuje body nebo texty");
  if (!layer) return;
  const std::string word = As<TPointElement>(geometryOf(layer->At(0))) ? "bodů" : "textů";
  StartProgress("Odstranění duplicitních " + word, 0, layer->GetLastIndex());
  SetProgressText("příprava ...");
  ProcessMessages();
  TRectEntityQTree* tree = levelTree();
  TOwnerEntity* err = workList("ERR");
  TOwnerEntity* errN = workList("ERR_N");
  fillLevelTree(tree, layer);
  int removable = 0;
  int kept = 0;
  SetProgressText("Odstranění interních překryvů...");
  // With 0 the strict comparison below would find nothing, not even points at the same place. The
  // property keeps the value 1 after the run.
  if (FTolerance == 0) FTolerance = 1;
  auto marked = [&](TElement* e) { return e->IsMyOwner(err) || e->IsMyOwner(errN); };
  const int last = layer->GetLastIndex();
  for (int i = 0; i <= last && layer && i < layer->Count(); ++i) {
    SetProgress(i);
    SetProgressText("nejde: " + std::to_string(kept) + "/ jde: " + std::to_string(removable));
    ProcessMessages();
    if (!layer || i >= layer->Count()) break;
    TElement* r = layer->At(i);
    TGeometry* p = geometryOf(r);
    if (!p || !isPointOrText(p) || marked(r)) continue;
    const double x = p->GetX(), y = p->GetY();
    TQTreeWalker walker;
    // The search rectangle is the point itself, widened by the tolerance.
    for (TElement* c = walker.GetFirstElementForRectangle(tree, x, y, x, y, FTolerance); c;
         c = walker.GetNextElement()) {
      if (c == r || marked(c)) continue;
      TGeometry* cg = geometryOf(c);
      // Narrows the candidates to a circle: with tolerance 1, an offset of 0.8 in both directions
      // is about 1.13 away and is passed over. The negated comparison also rejects a distance that
      // is not a number.
      if (!cg || !(std::hypot(cg->GetX() - x, cg->GetY() - y) < FTolerance)) continue;
      // Marked points no longer serve as a reference, so chains are not followed. With points at
      // 0, 0.8 and 1.6 on a line, equal attributes and tolerance 1, the first marks the second,
      // and the third stays because it is 1.6 from the first.
      if (sameAttributes(r, c)) {
        err->AddElement(c);
        ++removable;
      } else {
        errN->AddElement(c);
        ++kept;
      }
    }
  }
  FreeElement(tree); // first, as with areas
  destroyMarked(layer, err, removable);
  FreeElement(err);
  // Features whose attributes differ remain in the layer, so the list must let go of them before
  // it is freed.
  for (int i = errN->Count() - 1; i >= 0; --i) errN->RemoveElementIndex(i);
  FreeElement(errN);
  if (!FWithoutPrompt && layer)
    UI().ShowMessage(layer->GetName() + " Bylo odstraněno " + std::to_string(removable) +
                     " duplicit - " + std::to_string(kept) + " nelze řešit automaticky.");
}

// Registers the tools once, however often it is called. The common base of the area and point
// tools is not in the list.
void RegisterDuplicateCleanupClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const TClass* cls :
       {&TFreeNoGeometryElements::StaticClass(), &TRemoveNoGeometryElements::StaticClass(),
        &TFreeDuplicateGeometryLines::StaticClass(), &TFreeDuplicateGeometryAreas::StaticClass(),
        &TFreeDuplicateGeometryPoints::StaticClass()})
    RegisterElementClass(cls);
}

} // namespace kuv
