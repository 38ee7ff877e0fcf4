// The frame selector over the forest model.
#include "forest/forest_model_selector.h"

#include "forest/forest_model.h"
#include "forest/forest_units.h"
#include "model/class_registry.h"
#include "model/extent_changes.h"
#include "model/worlds.h"

namespace kuv {

// Finds the forest unit of a chosen class under a point by descending from the model's top units
// and testing real geometry only at the level of that class. DoIt needs the model, FFrameClass and
// the point set beforehand, and leaves its answer in Output and the reference frame. The extents
// met on the way are cached in a tree of nodes, each checked against the ExtentChanges count
// before use. The separate chain of current units takes no part in the search.
KUV_IMPLEMENT_CLASS(TForestModelSelector, TFrameSelector, "gis_ForestSelector") {
  using T = TForestModelSelector;
  b.Object<Tgis_ForestModel, &T::GetForestModel, &T::SetForestModel>("ForestModel");
  b.String<&T::GetFrameClassName, &T::SetFrameClassName>("FrameClassName");
  b.String<&T::GetReferenceFrameClassName, &T::SetReferenceFrameClassName>(
      "ReferenceFrameClassName");
  b.Object<Tgis_ForestUnit, &T::GetActualFrame, &T::SetActualFrame>("ActualFrame").Stored(false);
  b.Object<Tgis_ForestUnit, &T::GetActualReferenceFrame, &T::SetActualReferenceFrame>(
       "ActualReferenceFrame")
      .Stored(false);
  b.Object<Tgis_LHC, &T::GetActualLHC, &T::SetActualLHC>("ActualLHC").Stored(false);
  b.Object<Tgis_LS, &T::GetActualLS, &T::SetActualLS>("ActualLS").Stored(false);
  b.Object<Tgis_Oddeleni, &T::GetActualOddeleni, &T::SetActualOddeleni>("ActualOddeleni")
      .Stored(false);
  b.Object<Tgis_Dilec, &T::GetActualDilec, &T::SetActualDilec>("ActualDilec").Stored(false);
  b.Object<Tgis_Porost, &T::GetActualPorost, &T::SetActualPorost>("ActualPorost").Stored(false);
  b.Object<Tgis_PorostniSkupina, &T::GetActualSkupina, &T::SetActualSkupina>("ActualSkupina")
      .Stored(false);
}

// A virtual call made during construction does not reach an override in a derived class; the
// qualified name makes that plain.
TForestModelSelector::TForestModelSelector() { TForestModelSelector::FindInput(); }

void TForestModelSelector::SetFrameClassName(const std::string& value) {
  FFrameClassName = value;
  // The name is resolved once, at assignment, so the class has to be registered by then.
  // SetFrameClass changes only the class and leaves the stored name alone.
  FFrameClass = GetRegisteredClass(value);
}

void TForestModelSelector::SetReferenceFrameClassName(const std::string& value) {
  FReferenceFrameClassName = value;
  FReferenceFrameClass = GetRegisteredClass(value);
}

void TForestModelSelector::SetForestModel(Tgis_ForestModel* value) { FForestModel = value; }

void TForestModelSelector::SetActualReferenceFrame(Tgis_ForestUnit* value) {
  FActualReferenceFrame = value;
}

// Each level of the chain clears the levels below it.
void TForestModelSelector::SetActualLHC(Tgis_LHC* value) {
  FLHC = value;
  SetActualLS(nullptr);
}
void TForestModelSelector::SetActualLS(Tgis_LS* value) {
  FLS = value;
  SetActualOddeleni(nullptr);
}
void TForestModelSelector::SetActualOddeleni(Tgis_Oddeleni* value) {
  FOddeleni = value;
  SetActualDilec(nullptr);
}
void TForestModelSelector::SetActualDilec(Tgis_Dilec* value) {
  FDilec = value;
  SetActualPorost(nullptr);
}
void TForestModelSelector::SetActualPorost(Tgis_Porost* value) {
  FPorost = value;
  FSkupina = nullptr;
}

void TForestModelSelector::SetActualSkupina(Tgis_PorostniSkupina* value) { FSkupina = value; }

Tgis_ForestUnit* TForestModelSelector::GetActualFrame() const {
  return As<Tgis_ForestUnit>(GetOutput());
}

void TForestModelSelector::SetActualFrame(Tgis_ForestUnit* value) { SetOutput(value); }

void TForestModelSelector::FindInput() {
  Tgis_ForestModel* before = FForestModel.Get();
  FForestModel = nullptr;
  FForestModel = As<Tgis_ForestModel>(FindDataModel(Tgis_ForestModel::StaticClass()));
  // An output from another model would be out of place; when the same model is found again, the
  // output is kept.
  if (FForestModel.Get() != before) SetOutput(nullptr);
}

TElement* FindDataModel(const TClass& cls) {
  TWorld* world = World();
  TObjectModel* objects = world ? world->GetObjectModel() : nullptr;
  auto* data = objects ? As<TEntity>(objects->FindElementName("Data")) : nullptr;
  if (!data) return nullptr;
  // A match directly under "Data" wins over one inside a group, even if the group comes earlier.
  if (TElement* found = data->FindElementClass(&cls)) return found;
  for (TElement* child : data->Elements())
    if (auto* group = As<TEntity>(child))
      if (TElement* found = group->FindElementClass(&cls)) return found;
  return nullptr;
}

namespace {

bool holds(TElement* element, double x, double y) {
  auto* rect = As<TRectEntity>(element);
  if (!rect) return false;
  double x1, y1, x2, y2;
  rect->GetExtent(x1, y1, x2, y2);
  // The edges count as inside, so a point on the border shared by two extents is held by both.
  return x >= x1 && x <= x2 && y >= y1 && y <= y2;
}

bool hit(TElement* element, double x, double y) {
  auto* unit = As<TGeometryElement>(element);
  return unit && !unit->GetNoGeometry() && unit->IsHitByXY(x, y, 0);
}

} // namespace

void TForestModelSelector::refresh(Tgis_ItemsForestUnit* aUnit, TUnitNode& node) {
  const uint64_t now = ExtentChanges();
  // A new node carries UINT64_MAX, which differs from the running count, so it is read on first
  // use. Afterwards equal counts mean that the stored boxes still hold.
  if (node.at == now) return;
  // Clearing the boxes also frees the nodes below them, so the whole branch is read afresh as
  // walks enter it.
  node.boxes.clear();
  node.unitClass = aUnit->ClassType();
  node.itemClass = aUnit->GetItemClass();
  Tgis_ForestModelCollection* items = aUnit->GetItems();
  node.noItems = !items || items->Count() == 0;
  for (int i = 0; items && i < items->Count(); ++i) {
    TElement* sub = items->At(i);
    if (!sub) continue;
    // An element that is no rectangle entity holds no point.
    auto* feature = As<TGeometryElement>(sub);
    if (feature && feature->GetNoGeometry()) feature = nullptr;
    // The starting box is inverted: no x is both at least 1 and at most 0. An element without an
    // extent therefore fails the box test for any point.
    TUnitBox box{1, 1, 0, 0, sub, feature, As<Tgis_ItemsForestUnit>(sub), nullptr};
    if (auto* rect = As<TRectEntity>(sub)) rect->GetExtent(box.minX, box.minY, box.maxX, box.maxY);
    // A box owns its lower node through a unique_ptr and so can be moved but not copied.
    node.boxes.push_back(std::move(box));
  }
  // Reading changed something: the node is read again next time.
  node.at = ExtentChanges() == now ? now : UINT64_MAX;
}

// A forest unit knows its handle: naming it needs no look-up.
void TForestModelSelector::keepReferenceFrame(Tgis_ForestUnit* unit) {
  if (unit && !(unit->Flags() & TElement::flagRetired))
    FActualReferenceFrame.SetKnown(unit, unit->KeptHandle());
  else
    FActualReferenceFrame = unit;
}

void TForestModelSelector::keepOutput(Tgis_ForestUnit* unit) {
  // A live unit is written straight to FOutput, past SetOutput; DoIt has already cleared the old
  // output through SetOutput by then.
  if (unit && !(unit->Flags() & TElement::flagRetired))
    FOutput.SetKnown(unit, unit->KeptHandle());
  else
    SetOutput(unit);
}

void TForestModelSelector::DoIt() {
  Tgis_ForestModel* model = FForestModel.Get();
  // The busy test comes before the cache is touched: a nested call returns here and can't empty
  // FRoots under a running walk. Without a model or class the previous output stays.
  if (GetBusy() || !model || !FFrameClass) return;
  // Nodes of units that may be gone are let go between walks.
  if (const uint64_t now = ExtentChanges(); FRootsAt != now) {
    FRoots.clear();
    FRootsAt = now;
  }
  // When the last result still lies under the point, both it and the reference frame are kept and
  // no walk is needed. The cheap extent test runs before the geometry test.
  if (Tgis_ForestUnit* frame = GetActualFrame();
      frame && holds(frame, FX, FY) && hit(frame, FX, FY))
    return;
  SetBusy(true);
  SetOutput(nullptr);
  FActualReferenceFrame = nullptr;
  for (int i = 0; i < model->Count(); ++i) {
    auto* lhc = As<Tgis_ItemsForestUnit>(model->At(i));
    if (!lhc) continue;
    // A top unit of the reference class is entered even if its extent misses the point; walk does
    // the same for lower levels through enterAll.
    if (lhc->ClassType() == FReferenceFrameClass || holds(lhc, FX, FY))
      if (Tgis_ForestUnit* found = GetFrameByXY(lhc, FX, FY)) {
        keepOutput(found);
        SetBusy(false);
        return;
      }
  }
  // A failed walk may have passed a reference unit; it is cleared so that a miss leaves neither
  // result set.
  FActualReferenceFrame = nullptr;
  SetBusy(false);
}

// The hierarchy has a fixed depth (unit, district, compartment,
// sub-compartment, stand, group), which bounds the recursion.
Tgis_ForestUnit* TForestModelSelector::GetFrameByXY(Tgis_ItemsForestUnit* aUnit, double X,
                                                    double Y) {
  if (!aUnit) return nullptr;
  // The map creates the node on first use. References into an unordered_map stay valid when it
  // grows, so the walk can hold on to the node.
  return walk(aUnit, FRoots[aUnit], X, Y);
}

Tgis_ForestUnit* TForestModelSelector::walk(Tgis_ItemsForestUnit* aUnit, TUnitNode& node, double X,
                                            double Y) {
  refresh(aUnit, node);
  if (node.noItems) return nullptr;
  // Noted on the way down, before a hit is certain; a later reference unit replaces it if this
  // branch finds nothing.
  if (node.unitClass == FReferenceFrameClass) keepReferenceFrame(aUnit);
  const TClass* itemClass = node.itemClass;
  const bool enterAll = itemClass == FReferenceFrameClass;
  for (TUnitBox& box : node.boxes) {
    if (!enterAll && !(X >= box.minX && X <= box.maxX && Y >= box.minY && Y <= box.maxY)) continue;
    // The item class of the unit decides for all its boxes whether to descend or to test geometry.
    if (itemClass != FFrameClass) {
      if (!box.inner) return nullptr;
      // Nodes are made only for branches actually entered, so untouched parts of the forest cost
      // nothing.
      if (!box.below) box.below = std::make_unique<TUnitNode>();
      // A miss goes on to the next sibling, because extents may overlap. With boxes spanning x 0
      // to 10 and 5 to 15, a point at x = 7 can enter both, and the first real hit in collection
      // order wins.
      if (Tgis_ForestUnit* found = walk(box.inner, *box.below, X, Y)) return found;
    } else if (box.feature && box.feature->IsHitByXY(X, Y, 0)) {
      return As<Tgis_ForestUnit>(box.unit);
    }
  }
  return nullptr;
}

void RegisterForestModelSelectorClasses() {
  // Later calls return at once, so the class is registered a single time.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TForestModelSelector::StaticClass());
}

} // namespace kuv
