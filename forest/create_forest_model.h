// The builder of the forest model from an imported stand map: border lines and stand-group (or
// stand) areas carrying the path of their unit as attributes, or border lines and label points.
#pragma once

#include "forest/model_from_layer.h"
#include "model/element_ref.h"

#include <cstdint>
#include <string>
#include <unordered_set>

namespace kuv {

class TForestModelSelector;
class TGeometry;
class TGeometryElement;
class Tgis_ForestModel;
class Tgis_ForestUnit;

// Every area of the stand-group or stand group finds or creates its path in
// ForestModel (the tool's Output), gives its geometry to the unit, passes
// its values on through TransferModel, lands in AreasLayer and, with a
// ParcelModel, links the unit to the parcel group its attributes name
// (filling the parcel groups when the parcel model starts empty). The
// parcel model is reached through the parcel side (forest/parcel_side.h).
class TCreateForestModel : public TCreateModelFromLayer {
  KUV_CLASS(TCreateForestModel)
public:
  void CreateModel() override;
  // The build from the border lines in LinesLayer and the label points of
  // the data: each point takes the area around it.
  void CreateModelFromLinesAndPoints();

  Tgis_ForestModel* GetForestModel() const;
  void SetForestModel(Tgis_ForestModel* value);
  TEntity* GetParcelModel() const { return FParcelModel.Get(); }
  void SetParcelModel(TEntity* value) { FParcelModel = value; }
  int32_t GetSkupinaGroup() const { return FSkupinaGroup; }
  void SetSkupinaGroup(int32_t value) { FSkupinaGroup = value; }
  int32_t GetPorostGroup() const { return FPorostGroup; }
  void SetPorostGroup(int32_t value) { FPorostGroup = value; }
  std::string FLHCPropertyName, FLSPropertyName, FOddeleniPropertyName, FDilecPropertyName,
      FPorostPropertyName, FSkupinaPropertyName, FKatastrPropertyName, FSkupinaParcelPropertyName,
      FLHCTranslateString;
  bool FLHCTranslate = false;
  bool FJPRL_Translate_SK = false;
  bool FCreateByLinesAndPoints = false;
  bool FUseAttributes = false;
  bool FSKPByComment = false;

  // Made on first use and owned by the tool.
  TForestModelSelector* GetFMSelector();
  TElement* GetPMSelector();

protected:
  void ForgetChild(TElement* child) override;
  // The error group of that name under Errs, made when there is none.
  TEntity* ErrorGroup(const std::string& aName);
  // The values a transfer hands on to the parcel group.
  struct TParcelValues {
    std::string FixedArea = "0", FixedAreaIndex = "0", KATPAR_KOD = "0";
  };
  // Applies TransferModel from the source feature to the unit; the geometry
  // receives FixedArea and FixedAreaIndex.
  TParcelValues TransferToUnit(TGeometryElement* aSource, Tgis_ForestUnit* aUnit,
                               TGeometry* aGeometry);
  // Links the unit to the parcel group that the source's attributes name;
  // with aFill the group also receives the values and the geometry.
  void LinkParcelGroup(TGeometryElement* aSource, Tgis_ForestUnit* aUnit, bool aFill,
                       const TParcelValues& aValues, TGeometry* aGeometry);
  // Finds or creates the path in ForestModel, level by level, and answers
  // the unit to receive the area: the stand, or with aSkupina the stand
  // group of that designation in it.
  Tgis_ForestUnit* CreatePath(int32_t aLHC, int32_t aLS, int32_t aOddeleni,
                              const std::string& aDilec, const std::string& aPorost,
                              const std::string* aSkupina);
  // Grows the rectangles from the current stand (for a group) or
  // sub-compartment up to the model so that they hold the unit.
  void GrowExtents(Tgis_ForestUnit* aUnit, bool aGroup);
  // The units of AreasLayer during a run, for telling at once whether a unit is there already;
  // read again from the layer when its count shows a change made elsewhere.
  struct TAreasLayerUnits {
    std::unordered_set<const TElement*> Units;
    int Count = -1;
  };
  // Adds the unit to AreasLayer unless it is there already.
  void AddToAreasLayer(Tgis_ForestUnit* aUnit, TAreasLayerUnits& aUnits);
  // The progress of a pass over aCount items: the maximum is set for more
  // than 50 items, the position at every 50th item; pending messages are
  // processed after each.
  void StartItems(int aCount);
  void NextItem(int aIndex);
  // Moves the lines of LIN into LinesLayer; false when the data has no line layer.
  bool TransferLines();

private:
  TElementRef<TEntity> FParcelModel;
  TElementRef<TForestModelSelector> FFMSelector;
  TElementRef<TElement> FPMSelector;
  int32_t FSkupinaGroup = 0;
  int32_t FPorostGroup = 0;
};

void RegisterCreateForestModelClasses();

} // namespace kuv
