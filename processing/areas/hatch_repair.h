// Repair of a layer of hatched (or felling) areas from its own boundary lines, snapped to the
// stand division lines, with the borders between areas of one kind removed.
#pragma once

#include "model/element_ref.h"
#include "model/tools.h"

namespace kuv {

class TAreaCollection;
class TPolyLineCollection;

// Input is the layer. Small rebuilt features go to Err1 ("Malé plochy"),
// small areas in no former feature to Err3 ("Malé neplochy"), and former
// features no area falls into to Err2 ("Ztracené plochy"); those stay in the
// layer with their former geometry.
class TRepairSRF : public TTool {
  KUV_CLASS(TRepairSRF)
public:
  void DoIt() override;
  void FindRefLinesCopy();
  void FindLinesCopy();
  void ClearLines();
  void MakeNewAreas();
  void RemovePseudoBorders();
  void MakeClearAreas();
  void ConnectTEZ() {}

  TEntity* GetRefAreas() const { return FRefAreas; }
  void SetRefAreas(TEntity* value) { FRefAreas = value; }
  TEntity* GetDETLines() const { return FDETLines; }
  void SetDETLines(TEntity* value) { FDETLines = value; }
  double GetTolerance() const { return FTolerance; }
  void SetTolerance(double value) { FTolerance = value; }
  TEntity* GetErrors() const { return FErrors; }
  void SetErrors(TEntity* value) { FErrors = value; }
  TEntity* GetSRFAre() const { return As<TEntity>(GetInput()); }
  TPolyLineCollection* GetLines() const { return FLines; }
  TPolyLineCollection* GetRefLines() const { return FRefLines; }
  TEntity* GetNewAreas1() const { return FNewAreas1; }
  bool GetTEZ() const { return FTEZ; }
  void SetTEZ(bool value) { FTEZ = value; }
  TAreaCollection* GetErr1() const { return FErr1; }
  TAreaCollection* GetErr2() const { return FErr2; }
  TAreaCollection* GetErr3() const { return FErr3; }

private:
  TPolyLineCollection* copiedLines(TEntity* source, const char* name);
  // Destroys the lines of the list that are degenerate (shortBelow: also
  // two-vertex lines shorter than that).
  void dropBadLines(TPolyLineCollection* list, double shortBelow);

  TElementRef<TEntity> FRefAreas;
  TElementRef<TEntity> FDETLines;
  double FTolerance = 0;
  TElementRef<TEntity> FErrors;
  TElementRef<TPolyLineCollection> FLines;
  TElementRef<TPolyLineCollection> FRefLines;
  TElementRef<TEntity> FNewAreas1;
  bool FTEZ = false;
  TElementRef<TAreaCollection> FErr1;
  TElementRef<TAreaCollection> FErr2;
  TElementRef<TAreaCollection> FErr3;
};

void RegisterHatchRepairClasses();

} // namespace kuv
