// Forest unit geometry from the stand-group lines, the check that every stand group lies under
// one stand, and the selection of stand groups by number.
#pragma once

#include "model/element_ref.h"
#include "model/tools.h"

#include <cstdint>
#include <string>

namespace kuv {

class TClass;
class Tgis_ForestModel;

// Gives the units of one level (UnitClassName, as a rule the stands) new
// area geometry built from the lines of LIN_DET that border two units of
// that level; the border lines are copied into LIN_Unit by the line copy
// tool of the parcel library (reached by class name) unless LIN_Unit is
// nil. The scratch lines, areas and selector live only during DoIt.
class TCreateLHCGeometry : public TTool {
  KUV_CLASS(TCreateLHCGeometry)
public:
  void DoIt() override;

  TEntity* GetLIN_DET() const { return FLIN_DET.Get(); }
  void SetLIN_DET(TEntity* value) { FLIN_DET = value; }
  TEntity* GetARE_Unit() const { return FARE_Unit.Get(); }
  void SetARE_Unit(TEntity* value) { FARE_Unit = value; }
  TEntity* GetLIN_Unit() const { return FLIN_Unit.Get(); }
  void SetLIN_Unit(TEntity* value) { FLIN_Unit = value; }
  Tgis_ForestModel* GetForestModel() const;
  void SetForestModel(Tgis_ForestModel* value);
  const std::string& GetUnitClassName() const { return FUnitClassName; }
  void SetUnitClassName(const std::string& value) { FUnitClassName = value; }
  const std::string& GetFrameClassName() const { return FFrameClassName; }
  void SetFrameClassName(const std::string& value) { FFrameClassName = value; }
  const std::string& GetComment() const { return FComment; }
  void SetComment(const std::string& value) { FComment = value; }
  int32_t GetUnitColor() const { return FUnitColor; }
  void SetUnitColor(int32_t value) { FUnitColor = value; }
  bool GetFreeEmptyUnit() const { return FFreeEmptyUnit; }
  void SetFreeEmptyUnit(bool value) { FFreeEmptyUnit = value; }
  bool GetWithoutFinishPrompt() const { return FWithoutFinishPrompt; }
  void SetWithoutFinishPrompt(bool value) { FWithoutFinishPrompt = value; }
  bool GetDontRemoveOldGeometry() const { return FDontRemoveOldGeometry; }
  void SetDontRemoveOldGeometry(bool value) { FDontRemoveOldGeometry = value; }
  bool GetKURespect() const { return FKURespect; }
  void SetKURespect(bool value) { FKURespect = value; }
  bool GetNoLines() const { return FNoLines; }
  const TClass* GetUnitClass() const { return FUnitClass; }
  const TClass* GetFrameClass() const { return FFrameClass; }

  // Empties the layers (unless old geometry stays) and gives every unit of
  // the unit class its colour, hatch 1 and a place in ARE_Unit.
  void ResetAll();

private:
  TElementRef<TEntity> FLIN_DET, FARE_Unit, FLIN_Unit;
  TElementRef<TElement> FForestModel;
  std::string FUnitClassName, FFrameClassName, FComment;
  int32_t FUnitColor = 0;
  bool FFreeEmptyUnit = false, FWithoutFinishPrompt = false, FDontRemoveOldGeometry = false;
  bool FKURespect = false, FNoLines = false;
  const TClass* FUnitClass = nullptr;
  const TClass* FFrameClass = nullptr;
};

// Attaches every stand group of DetLayer to the stand under it and lists
// the groups under no stand and under several in Output (a new child of the
// tool on every run).
class TCheckForestConnection : public TTool {
  KUV_CLASS(TCheckForestConnection)
public:
  void DoIt() override;
  TEntity* GetDetLayer() const { return FDetLayer.Get(); }
  void SetDetLayer(TEntity* value) { FDetLayer = value; }
  Tgis_ForestModel* GetForestModel() const;
  void SetForestModel(Tgis_ForestModel* value);
  bool GetFixPorost() const { return FFixPorost; }
  void SetFixPorost(bool value) { FFixPorost = value; }

private:
  TElementRef<TEntity> FDetLayer;
  TElementRef<TElement> FForestModel;
  bool FFixPorost = false;
};

// Adds to Output (a new area collection when none) the stand groups of
// Input whose designation starts with a number from Min to Max.
class TSelectPorostniSkupinaNumber : public TTool {
  KUV_CLASS(TSelectPorostniSkupinaNumber)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  int32_t GetMin() const { return FMin; }
  void SetMin(int32_t value) { FMin = value; }
  int32_t GetMax() const { return FMax; }
  void SetMax(int32_t value) { FMax = value; }

private:
  int32_t FMin = 0, FMax = 0;
};

void RegisterUnitGeometryClasses();

} // namespace kuv
