// Script tools over whole forest models: joining one into another, duplicating the hierarchy above
// a selection of stands or stand groups, and cleaning a model of duplicates and stray names.
#pragma once

#include "forest/forest_model.h"
#include "model/element_ref.h"
#include "model/tools.h"

#include <cstdint>
#include <string>

namespace kuv {

class Tgis_ForestModel;
class Tgis_ForestUnit;

// Adds the sub-compartments of ForestModel1 to ForestModel (the Input),
// shared by reference. A model is never joined into itself.
class TJoinForestModel : public TTool {
  KUV_CLASS(TJoinForestModel)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;

  Tgis_ForestModel* GetForestModel() const;
  void SetForestModel(Tgis_ForestModel* value);
  Tgis_ForestModel* GetForestModel1() const { return FForestModel1.Get(); }
  void SetForestModel1(Tgis_ForestModel* value) { FForestModel1 = value; }
  bool GetCHeckLHCNumber() const { return FCHeckLHCNumber; }
  void SetCHeckLHCNumber(bool value) { FCHeckLHCNumber = value; }

protected:
  TElementRef<Tgis_ForestModel> FForestModel1;
  bool FCHeckLHCNumber = false;
};

// Builds in ForestModel the hierarchy above the selected stands (SelectIsZAK)
// or stand groups of another model, with new stands and stand groups that
// share the source geometry.
class TDuplicateForestModelForSelect : public TJoinForestModel {
  KUV_CLASS(TDuplicateForestModelForSelect)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;

  TEntity* GetSelect() const { return FSelect.Get(); }
  void SetSelect(TEntity* value) { FSelect = value; }
  TEntity* GetDETAreas() const { return FDETAreas.Get(); }
  void SetDETAreas(TEntity* value) { FDETAreas = value; }
  TEntity* GetZAKAreas() const { return FZAKAreas.Get(); }
  void SetZAKAreas(TEntity* value) { FZAKAreas = value; }
  bool GetSelectIsZAK() const { return FSelectIsZAK; }
  void SetSelectIsZAK(bool value) { FSelectIsZAK = value; }

private:
  // One selected element; false ends the run (the message is shown).
  bool duplicate(TElement* element);
  void finish();

  TElementRef<TEntity> FSelect;
  TElementRef<TEntity> FDETAreas;
  TElementRef<TEntity> FZAKAreas;
  bool FSelectIsZAK = false;
};

// Normalises the names of sub-compartments and stands, merges units that
// occur twice under one parent (counted in Error), optionally frees empty
// units (counted in EmptyUnits), and gathers the stands and stand groups
// with geometry into ZAKAreas and DETAreas.
class TSolveForestModelMishMash : public TTool {
  KUV_CLASS(TSolveForestModelMishMash)
public:
  void DoIt() override;
  // Cleans the sub-units of the unit, all levels down, without recursion; a
  // unit that holds itself below is skipped and reported once.
  void SolveForestUnit(Tgis_ForestUnit* unit);

  Tgis_ForestModel* GetForestModel() const;
  void SetForestModel(Tgis_ForestModel* value);
  bool GetFreeEmptyItems() const { return FFreeEmptyItems; }
  void SetFreeEmptyItems(bool value) { FFreeEmptyItems = value; }
  TEntity* GetDETAreas() const { return FDETAreas.Get(); }
  void SetDETAreas(TEntity* value) { FDETAreas = value; }
  TEntity* GetZAKAreas() const { return FZAKAreas.Get(); }
  void SetZAKAreas(TEntity* value) { FZAKAreas = value; }
  bool GetSilentMode() const { return FSilentMode; }
  void SetSilentMode(bool value) { FSilentMode = value; }
  int32_t GetEmptyUnits() const { return FEmptyUnits; }

private:
  TElementRef<TEntity> FDETAreas;
  TElementRef<TEntity> FZAKAreas;
  bool FFreeEmptyItems = false;
  bool FSilentMode = false;
  int32_t FEmptyUnits = 0;
};

void RegisterModelJoinClasses();

} // namespace kuv
