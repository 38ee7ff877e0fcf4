// The check of area features lying on other area features of the same layer.
#pragma once

#include "processing/checks/check_framework.h"

#include <string>

namespace kuv {

class TAreaElement;
class TOwnerEntity;

// A layer check: one DoIt walks the features of Areas (from the last to the
// first with Down) and records, for each feature, the parts of its own
// multi-area that lie on later parts ("interní překryv!") and the other
// features that lie on it, wholly, partly (a multi-area with only some parts
// on it) or, with Relations, by the relation test. A feature reported once is
// neither examined nor reported again in the run. The error elements are
// made through a carrier feature (a child of the check, its Input) that takes
// each overlapping geometry and the name of its feature, so each is named
// "feature name" + " " + NextErrText. The scratch list of parts "Internal
// Err" and the carrier stay children of the check; the run's quad tree and
// list of reported features go with the run.
class TCheck_ARE_Overlay : public TCheckTool {
  KUV_CLASS(TCheck_ARE_Overlay)
public:
  void DoIt() override;
  std::string GetErrorMsg() override;

  TEntity* GetAreas() const { return FAreas; }
  void SetAreas(TEntity* value) { FAreas = value; }
  bool GetDown() const { return FDown; }
  void SetDown(bool value) { FDown = value; }
  bool GetRelations() const { return FRelations; }
  void SetRelations(bool value) { FRelations = value; }
  const std::string& GetNextErrText() const { return FNextErrText; }
  void SetNextErrText(const std::string& value) { FNextErrText = value; }

private:
  TOwnerEntity* internalList();
  TGeometryElement* carrier();
  // The carrier takes the geometry and the feature's name, and the failure is recorded.
  void record(TGeometry* geometry, const std::string& featureName);

  TElementRef<TEntity> FAreas;
  bool FDown = false;
  bool FRelations = false;
  std::string FNextErrText;
  TElementRef<TOwnerEntity> FInternal;
  TElementRef<TGeometryElement> FCarrier;
};

void RegisterOverlayCheckClasses();

} // namespace kuv
