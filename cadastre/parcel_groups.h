// Parcel groups rebuilt from the parcel parts by a grouping key, and the geometry of the groups
// rebuilt from the parcel boundary lines.
#pragma once

#include "model/element_ref.h"
#include "model/tools.h"

#include <cstdint>
#include <string>

namespace kuv {

class TEntity;
class TRectEntityQTree;
class Tgis_ParcelModel;

// Rebuilds the groups of every cadastral area of ParcelModel: each part of
// ARE_PAR whose ParZar is set joins the group whose comment is its key
// (reference area, optional KATPAR_KOD, SuperID, forest flag and named
// properties, owner), the others group 0 ("NPZ"); the groups are numbered
// and given their border lines (LIN_SKP) and areas, a group of separate
// areas splitting into one group per area. The model and the parcel layer
// are tested before the group layers are emptied, so a refused run changes
// nothing. QT, the quad tree over FrameAreas, is a child of the tool.
class TCreateSKPfromPAR : public TTool {
  KUV_CLASS(TCreateSKPfromPAR)
public:
  void DoIt() override;
  void PrepareQTree();
  void DoResetParZar();
  bool CheckParcelyHierarchy();
  bool ResetSkupinyParcel();
  void FindParcelyNoParZar();
  void CreateSKPGeometry();
  // The grouping key of a part.
  std::string KeyOf(TElement* part);

  TEntity* GetARE_PAR() const { return FARE_PAR.Get(); }
  void SetARE_PAR(TEntity* value) { FARE_PAR = value; }
  TEntity* GetLIN_PAR() const { return FLIN_PAR.Get(); }
  void SetLIN_PAR(TEntity* value) { FLIN_PAR = value; }
  TEntity* GetARE_SKP() const { return FARE_SKP.Get(); }
  void SetARE_SKP(TEntity* value) { FARE_SKP = value; }
  TEntity* GetLIN_SKP() const { return FLIN_SKP.Get(); }
  void SetLIN_SKP(TEntity* value) { FLIN_SKP = value; }
  Tgis_ParcelModel* GetParcelModel() const;
  void SetParcelModel(Tgis_ParcelModel* value);
  TEntity* GetFrameAreas() const { return FFrameAreas.Get(); }
  void SetFrameAreas(TEntity* value) { FFrameAreas = value; }
  TRectEntityQTree* GetQT() const;
  void SetQT(TRectEntityQTree* value);

  std::string FComment;
  int32_t FSKPColor = 0;
  bool FSimpleKatparMode = false;
  bool FResetParZar = false;
  bool FSolveParZar = false;
  bool FParzarByKATPAR_KOD13 = false;
  bool FUseKATPAR_KOD = false;
  bool FUseSuperID = false;
  bool FUsePUPFL = false;
  bool FUsePUPFLc = false;
  std::string FByPropertyList;
  std::string FNumberByProperty;

protected:
  void ForgetChild(TElement* child) override;

private:
  TElementRef<TEntity> FARE_PAR, FLIN_PAR, FARE_SKP, FLIN_SKP, FFrameAreas;
  TElementRef<TElement> FParcelModel;
  TElementRef<TElement> FQT;
};

// Rebuilds the areas and border lines of the existing groups from the
// parcel boundary lines (LIN_PAR), asking before it replaces geometry that
// LIN_SKP already holds.
class TCreateSKPGeometry : public TTool {
  KUV_CLASS(TCreateSKPGeometry)
public:
  void DoIt() override;
  void ResetAll();

  TEntity* GetLIN_PAR() const { return FLIN_PAR.Get(); }
  void SetLIN_PAR(TEntity* value) { FLIN_PAR = value; }
  TEntity* GetARE_SKP() const { return FARE_SKP.Get(); }
  void SetARE_SKP(TEntity* value) { FARE_SKP = value; }
  TEntity* GetLIN_SKP() const { return FLIN_SKP.Get(); }
  void SetLIN_SKP(TEntity* value) { FLIN_SKP = value; }
  Tgis_ParcelModel* GetParcelModel() const;
  void SetParcelModel(Tgis_ParcelModel* value);

  std::string FComment;
  int32_t FSKPColor = 0;
  bool FFreeEmptySKP = false;
  bool FUseParZar = false;

private:
  TElementRef<TEntity> FLIN_PAR, FARE_SKP, FLIN_SKP;
  TElementRef<TElement> FParcelModel;
};

void RegisterParcelGroupClasses();

} // namespace kuv
