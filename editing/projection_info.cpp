// The view history and the named views of a project.
#include "editing/projection_info.h"

#include "drawing/page.h"
#include "model/class_registry.h"

namespace kuv {

// Keeps a browsable list of page views, newest at index 0, each a centre with a scale and a
// virtual scale. Recording puts a view at the front, while stepping only moves the current index,
// up for older views and down for newer ones. The model element at the end finds or creates two
// children by name, this history and a plain container for named views, and caches both.
KUV_IMPLEMENT_CLASS(TProjectionInfo, TOwnerElement, "ProjectionInfo") {
  using T = TProjectionInfo;
  b.Float<&T::GetX, &T::SetX>("X");
  b.Float<&T::GetY, &T::SetY>("Y");
  b.Float<&T::GetScale, &T::SetScale>("Scale");
  b.Float<&T::GetVirtualScale, &T::SetVirtualScale>("VirtualScale");
}

void TProjectionInfo::Assign(double x, double y, double scale, double virtualScale) {
  FX = x;
  Fy = y;
  FScale = scale;
  FVirtualScale = virtualScale;
}

KUV_IMPLEMENT_CLASS(TProjectionInfoEntity, TOwnerEntity, "ProjectionInfo") {
  using T = TProjectionInfoEntity;
  b.Integer<&T::GetActualInfoIndex, &T::SetActualInfoIndex>("ActualInfoIndex");
  b.Boolean<&T::GetNoNext, nullptr>("NoNext").Stored(false);
  b.Boolean<&T::GetNoPrevious, nullptr>("NoPrevious").Stored(false);
  b.Object<TProjection, nullptr, &T::SetNewProjection>("NewProjection").Stored(false);
}

// Recording after stepping back drops the newer views. With five entries and index 2, entries 1
// and 0 are freed, the view that was current moves to 0, and the insert pushes it to 1. Freeing
// from the higher index down keeps the remaining indices valid.
void TProjectionInfoEntity::record(double x, double y, double scale, double virtualScale) {
  for (int i = FActualInfoIndex - 1; i >= 0; --i)
    if (i < Count()) FreeElementIndex(i);
  auto* entry = new TProjectionInfo;
  entry->Assign(x, y, scale, virtualScale);
  InsertElement(0, entry);
  FActualInfoIndex = 0;
}

// Unlike ProjectionChange, this adds an entry whatever the current one holds; null is ignored.
void TProjectionInfoEntity::SetNewProjection(TProjection* projection) {
  if (!projection) return;
  record(projection->GetCenter_X(), projection->GetCenter_Y(), projection->GetScale(),
         projection->GetVirtualScale());
}

TProjectionInfo* TProjectionInfoEntity::ActualProjectionInfo() {
  // An empty history is seeded with a placeholder centred on 0, 0, which ProjectionChange later
  // fills in place.
  if (Count() == 0) {
    auto* entry = new TProjectionInfo;
    entry->Assign(0, 0, 0, 5000);
    AddElement(entry);
  }
  // Callers must expect null, since an index outside the list is not corrected here.
  if (FActualInfoIndex < 0 || FActualInfoIndex >= Count()) return nullptr;
  return As<TProjectionInfo>(Get(FActualInfoIndex));
}

void TProjectionInfoEntity::Next() {
  if (!GetNoNext()) --FActualInfoIndex;
}

void TProjectionInfoEntity::Previous() {
  if (!GetNoPrevious()) ++FActualInfoIndex;
}

void TProjectionInfoEntity::ProjectionChange(double x, double y, double scale,
                                             double virtualScale) {
  TProjectionInfo* current = ActualProjectionInfo();
  // A current entry with either centre coordinate at exactly 0 is overwritten, and newer entries
  // then stay.
  if (current && current->GetX() != 0 && current->GetY() != 0)
    record(x, y, scale, virtualScale);
  else if (current)
    current->Assign(x, y, scale, virtualScale);
}

KUV_IMPLEMENT_CLASS(TProjectionInfoModel, TOwnerEntity, "ProjectionInfo") {
  using T = TProjectionInfoModel;
  b.Object<TProjectionInfoEntity, &T::GetProjections, nullptr>("Projections").Stored(false);
  b.Object<TOwnerEntity, &T::GetNamedProjections, nullptr>("NamedProjections").Stored(false);
}

TProjectionInfoEntity* TProjectionInfoModel::GetProjections() {
  if (!FProjections) {
    FProjections = As<TProjectionInfoEntity>(FindElementName("Projections"));
    if (!FProjections) {
      FProjections = new TProjectionInfoEntity;
      FProjections->SetName("Projections");
      AddElement(FProjections);
    }
  }
  return FProjections;
}

TOwnerEntity* TProjectionInfoModel::GetNamedProjections() {
  if (!FNamedProjections) {
    TElement* found = FindElementName("Named Projections");
    // Only an exact TOwnerEntity is accepted, so a child of a derived class under this name is
    // passed over and a new container added.
    FNamedProjections = found && found->ClassType() == &TOwnerEntity::StaticClass()
                            ? static_cast<TOwnerEntity*>(found)
                            : nullptr;
    if (!FNamedProjections) {
      FNamedProjections = new TOwnerEntity;
      FNamedProjections->SetName("Named Projections");
      AddElement(FNamedProjections);
    }
  }
  return FNamedProjections;
}

void RegisterProjectionInfoClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TProjectionInfo::StaticClass());
  RegisterElementClass(&TProjectionInfoEntity::StaticClass());
  RegisterElementClass(&TProjectionInfoModel::StaticClass());
}

} // namespace kuv
