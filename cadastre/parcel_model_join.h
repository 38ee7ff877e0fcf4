// Script tools over whole cadastre models: joining one into another, duplicating a selection of
// parcel parts with what they hang on, cleaning a model of empty units, and bringing a stored
// model up to the current structure.
#pragma once

#include "model/element_ref.h"
#include "model/tools.h"

#include <cstdint>
#include <string>

namespace kuv {

class TEntity;
class TGis_OLHs;
class Tgis_Majitel;
class Tgis_Majitele;
class Tgis_ParcelModel;

// Copies every cadastral area, parcel, part and group of ParcelModel1 into
// ParcelModel (the Input), found by number or, for parts, by position; the
// parts share the source's geometry and attribute set. Owners are copied
// into the owner list of the target's project data.
class TJoinParcelModel : public TTool {
  KUV_CLASS(TJoinParcelModel)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  // Majitele := the owner list of the project data ("Data", any case) that
  // holds the target model; none without one.
  void FindMajitele();

  Tgis_ParcelModel* GetParcelModel() const;
  void SetParcelModel(Tgis_ParcelModel* value);
  Tgis_ParcelModel* GetParcelModel1() const;
  void SetParcelModel1(Tgis_ParcelModel* value);
  Tgis_Majitele* GetMajitele() const;
  void SetMajitele(Tgis_Majitele* value);
  bool GetForestOnly() const { return FForestOnly; }
  void SetForestOnly(bool value) { FForestOnly = value; }
  bool GetSKPOnly() const { return FSKPOnly; }
  void SetSKPOnly(bool value) { FSKPOnly = value; }

protected:
  TElementRef<TElement> FParcelModel1;
  TElementRef<TElement> FMajitele;
  bool FForestOnly = false;
  bool FSKPOnly = false;
};

// Copies the parcel parts of Select into ParcelModel with their cadastral
// area, parcel and group (found by number or made), sharing geometry and
// attribute set; the new parts join PARAreas. A part of the target model
// itself stops the run.
class TDuplicateParcelModelForSelect : public TJoinParcelModel {
  KUV_CLASS(TDuplicateParcelModelForSelect)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  // The owner of Majitele with the owner's number, made with its values when
  // absent; none without Majitele or owner.
  Tgis_Majitel* GetMajitelCopy(Tgis_Majitel* aMajitel);

  TEntity* GetSelect() const { return FSelect.Get(); }
  void SetSelect(TEntity* value) { FSelect = value; }
  TEntity* GetPARAreas() const { return FPARAreas.Get(); }
  void SetPARAreas(TEntity* value) { FPARAreas = value; }

private:
  TElementRef<TEntity> FSelect;
  TElementRef<TEntity> FPARAreas;
};

// Frees the parts without geometry (and an owner left without anything),
// the parcels without parts, the groups without parcels and parts and the
// cadastral areas left empty; the surviving parts join PARAreas.
class TSolveParcelModelMishMash : public TTool {
  KUV_CLASS(TSolveParcelModelMishMash)
public:
  void DoIt() override;

  Tgis_ParcelModel* GetParcelModel() const;
  void SetParcelModel(Tgis_ParcelModel* value);
  TEntity* GetPARAreas() const { return FPARAreas.Get(); }
  void SetPARAreas(TEntity* value) { FPARAreas = value; }
  bool GetSilentMode() const { return FSilentMode; }
  void SetSilentMode(bool value) { FSilentMode = value; }
  bool GetFreeEmptyItems() const { return FFreeEmptyItems; }
  void SetFreeEmptyItems(bool value) { FFreeEmptyItems = FFreeEmptyMajitel = value; }
  bool GetFreeEmptyMajitel() const { return FFreeEmptyMajitel; }
  void SetFreeEmptyMajitel(bool value) { FFreeEmptyMajitel = value; }
  int32_t GetEmptyUnits() const { return FEmptyUnits; }

private:
  TElementRef<TEntity> FPARAreas;
  bool FSilentMode = false;
  bool FFreeEmptyItems = false;
  bool FFreeEmptyMajitel = false;
  int32_t FEmptyUnits = 0;
};

// One step of the model structure per run, by the model's Version: parcels
// drawn as areas become parcels with one part per area (to 2), then the
// parts' forest-manager attributes become forest managers (to 3).
class TUpgradeParcelModel : public TTool {
  KUV_CLASS(TUpgradeParcelModel)
public:
  void DoIt() override;

  Tgis_ParcelModel* GetParcelModel() const;
  void SetParcelModel(Tgis_ParcelModel* value);
  TEntity* GetAreas() const { return FAreas.Get(); }
  void SetAreas(TEntity* value) { FAreas = value; }
  TGis_OLHs* GetOLHs() const;
  void SetOLHs(TGis_OLHs* value);

private:
  void ToVersion2(Tgis_ParcelModel* model, TEntity* areas);
  void ToVersion3(Tgis_ParcelModel* model, TEntity* areas);

  TElementRef<TElement> FParcelModel;
  TElementRef<TEntity> FAreas;
  TElementRef<TElement> FOLHs;
};

void RegisterParcelModelJoinClasses();

} // namespace kuv
