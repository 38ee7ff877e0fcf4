// The builders of the thematic layers that go with a stand map and build on the forest model:
// felling areas and points placed in their stand groups, district areas merged by district,
// and the coarse model whose units carry their own areas.
#pragma once

#include "forest/create_forest_model.h"

#include <cstdint>
#include <string>

namespace kuv {

// Felling points become TTEZBod points of PointsLayer; felling areas of
// AreasGroup become TTEZPlocha areas placed in the stand group under their
// reference point (searched in ForestModel when it is set) or, failing
// that, in the stand group their attributes name.
class TCreateTEZModel : public TCreateForestModel {
  KUV_CLASS(TCreateTEZModel)
public:
  void CreateModel() override;
  int32_t FAreasGroup = 0;
};

// Areas of AreasGroup become districts (Tgis_LS) of AreasLayer, one per
// value of RevPropertyName (the district's name compared without regard
// to case); areas of one district gather into a multi-part area.
class TCreateREV : public TCreateForestModel {
  KUV_CLASS(TCreateREV)
public:
  void CreateModel() override;
  int32_t FAreasGroup = 0;
  std::string FRevPropertyName;
};

// Areas of LHCGroup, OddeleniGroup and DilecGroup become the own areas of
// the forest management units, compartments and sub-compartments their
// attributes name.
class TCreateSimpleHighLevelForestModel : public TCreateForestModel {
  KUV_CLASS(TCreateSimpleHighLevelForestModel)
public:
  void CreateModel() override;
  int32_t FLHCGroup = 0;
  int32_t FOddeleniGroup = 0;
  int32_t FDilecGroup = 0;
};

void RegisterForestSideBuilderClasses();

} // namespace kuv
