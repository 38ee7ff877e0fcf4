// Builders of the thematic layers imported beside the stand map: hatched areas with their label
// points, and forest typology areas.
#pragma once

#include "forest/model_from_layer.h"

#include <cstdint>

namespace kuv {

class TGeometryElement;

// Hatched areas of the feature group AreasGroup become TSRFPlocha units of AreasLayer and every
// point becomes a TSRFBod of PointsLayer; each takes its source's geometry and the plain transfer
// (TransferModel). Error ends 0 when every layer found was built into its target.
class TCreateSRFModel : public TCreateModelFromLayer {
  KUV_CLASS(TCreateSRFModel)
public:
  void CreateModel() override;

  int32_t GetAreasGroup() const { return FAreasGroup; }
  void SetAreasGroup(int32_t value) { FAreasGroup = value; }

protected:
  // Each item N=V of TransferModel in order: aTarget's property V takes aSource's value of N.
  // Nothing with an empty list.
  void PlainTransfer(TGeometryElement* aSource, TGeometryElement* aTarget);

  int32_t FAreasGroup = 0;
};

// Typology areas of the feature group AreasGroup become Tgis_LT units; the line layer must be
// present and goes into LinesLayer first. A unit reaches AreasLayer only through a non-empty
// TransferModel, whose "DYNAMIC" items copy into its attribute set.
class TCreateTYPModel : public TCreateModelFromLayer {
  KUV_CLASS(TCreateTYPModel)
public:
  void CreateModel() override;

  int32_t GetAreasGroup() const { return FAreasGroup; }
  void SetAreasGroup(int32_t value) { FAreasGroup = value; }

private:
  int32_t FAreasGroup = 0;
};

void RegisterSideBuilderClasses();

} // namespace kuv
