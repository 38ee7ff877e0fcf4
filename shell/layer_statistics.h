// Layer statistics: the counts and areas of the data's layers that the daily log compares.
#pragma once

#include "model/elements.h"

#include <cstdint>

namespace kuv {

// The statistics of one layer, named like the layer: its count and area (in
// hectares) when first measured and at the last update.
class TStatLayerInfo : public TOwnerElement {
  KUV_CLASS(TStatLayerInfo)
public:
  void CreateFor(TEntity* layer);
  void UpdateFor(TEntity* layer);

  bool GetIsNew() const { return FIsNew; }
  void SetIsNew(bool value) { FIsNew = value; }
  int32_t GetCount() const { return FCount; }
  void SetCount(int32_t value) { FCount = value; }
  int32_t GetNewCount() const { return FNewCount; }
  void SetNewCount(int32_t value) { FNewCount = value; }
  bool GetIsArea() const { return FIsArea; }
  void SetIsArea(bool value) { FIsArea = value; }
  double GetArea() const { return FArea; }
  void SetArea(double value) { FArea = value; }
  double GetNewArea() const { return FNewArea; }
  void SetNewArea(double value) { FNewArea = value; }

private:
  bool FIsArea = false;
  bool FIsNew = false;
  double FNewArea = 0;
  double FArea = 0;
  int32_t FCount = 0;
  int32_t FNewCount = 0;
};

// The statistics of all layers: one TStatLayerInfo child per layer. A child
// whose layer disappeared stays as it was.
class TStatLayerInfos : public TOwnerEntity {
  KUV_CLASS(TStatLayerInfos)
public:
  void CreateFor(TEntity* layers);
  void UpdateFor(TEntity* layers);
};

void RegisterLayerStatisticsClasses();

} // namespace kuv
