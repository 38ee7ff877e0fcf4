// The view history and the named views of a project: the projection-info model and its entries.
#pragma once

#include "model/elements.h"

#include <cstdint>

namespace kuv {

class TProjection;

// One view: centre, scale and symbol scale (the angle is not kept). A named
// view carries its name as the element's name.
class TProjectionInfo : public TOwnerElement {
  KUV_CLASS(TProjectionInfo)
public:
  double GetX() const { return FX; }
  void SetX(double value) { FX = value; }
  double GetY() const { return Fy; }
  void SetY(double value) { Fy = value; }
  double GetScale() const { return FScale; }
  void SetScale(double value) { FScale = value; }
  double GetVirtualScale() const { return FVirtualScale; }
  void SetVirtualScale(double value) { FVirtualScale = value; }
  void Assign(double x, double y, double scale, double virtualScale);

private:
  double Fy = 0;
  double FScale = 0;
  double FX = 0;
  double FVirtualScale = 0;
};

// The history of views: its children are TProjectionInfo entries, the newest
// at index 0; ActualInfoIndex is the current one.
class TProjectionInfoEntity : public TOwnerEntity {
  KUV_CLASS(TProjectionInfoEntity)
public:
  int32_t GetActualInfoIndex() const { return FActualInfoIndex; }
  void SetActualInfoIndex(int32_t value) { FActualInfoIndex = value; }
  // The current entry is the newest.
  bool GetNoNext() const { return FActualInfoIndex <= 0; }
  // The current entry is the oldest.
  bool GetNoPrevious() const { return FActualInfoIndex >= Count() - 1; }
  // Records a view: newer entries than the current one are dropped, the view
  // becomes the newest entry and the current one.
  void SetNewProjection(TProjection* projection);
  // The current entry (an empty history first gets an entry at 0, 0, scale 0,
  // symbol scale 5000); nil when the index lies outside the history.
  TProjectionInfo* ActualProjectionInfo();
  void Next();
  void Previous();
  // Records the view when the current entry has a centre (X and Y not 0),
  // else overwrites the current entry with it.
  void ProjectionChange(double x, double y, double scale, double virtualScale);

private:
  void record(double x, double y, double scale, double virtualScale);

  int32_t FActualInfoIndex = 0;
};

// The root of the projection-info side file: the history ("Projections")
// and the named views ("Named Projections"), each made on first access.
class TProjectionInfoModel : public TOwnerEntity {
  KUV_CLASS(TProjectionInfoModel)
public:
  TProjectionInfoEntity* GetProjections();
  TOwnerEntity* GetNamedProjections();

private:
  TElementRef<TProjectionInfoEntity> FProjections;
  TElementRef<TOwnerEntity> FNamedProjections;
};

void RegisterProjectionInfoClasses();

} // namespace kuv
