// Moving selected line features between layers without breaking the boundaries of reference
// areas.
#pragma once

#include "model/technologies.h"

#include <string>

namespace kuv {

class TClass;

// Moves each feature listed in Input from SourceLayer to DestinationLayer
// and takes it out of Input, unless its geometry is part of an area of a
// RefAreaClass feature of RefAreasLayer (or it is no feature with geometry):
// those stay, are counted in ErrorCount and remain in Input.
class TSafeTransferLinesFromTo : public TTool {
  KUV_CLASS(TSafeTransferLinesFromTo)
public:
  void DoIt() override;

  TEntity* GetSourceLayer() const { return FSourceLayer; }
  void SetSourceLayer(TEntity* value) { FSourceLayer = value; }
  TEntity* GetDestinationLayer() const { return FDestinationLayer; }
  void SetDestinationLayer(TEntity* value) { FDestinationLayer = value; }
  TEntity* GetRefAreasLayer() const { return FRefAreasLayer; }
  void SetRefAreasLayer(TEntity* value) { FRefAreasLayer = value; }
  const std::string& GetRefAreaClassName() const { return FRefAreaClassName; }
  // Also sets RefAreaClass (nil for a name not registered).
  void SetRefAreaClassName(const std::string& value);
  const TClass* GetRefAreaClass() const { return FRefAreaClass; }
  int32_t GetErrorCount() const { return FErrorCount; }

private:
  TElementRef<TEntity> FSourceLayer;
  TElementRef<TEntity> FDestinationLayer;
  TElementRef<TEntity> FRefAreasLayer;
  std::string FRefAreaClassName;
  const TClass* FRefAreaClass = nullptr;
  int32_t FErrorCount = 0;
};

void RegisterLineTransferClasses();

} // namespace kuv
