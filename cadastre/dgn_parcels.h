// The parcel model from a cadastral drawing: boundary lines on levels, areas built from them,
// parcels from the number texts lying in the areas, and the fitting of drawings in a local
// stable-cadastre system to the sheet corners.
#pragma once

#include "model/element_ref.h"
#include "model/tools.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kuv {

class TAreaElement;
class TEntity;
class TMaps_SK;
class TTransformationTable;
class TTransformation_Kolinearni2D;
class Tgis_ParcelModel;
class TtmpText;

// Made by scripts by class name, configured and run once (DoIt). The model
// and the layers are the script's; the tool owns what it reads (DGN, Areas,
// Texts) as children and frees it with itself. Every failing step sets Error
// 1 and shows its message; DoIt stops before the next step.
class TCreateParcelModelFromDGN : public TTool {
  KUV_CLASS(TCreateParcelModelFromDGN)
public:
  void DoIt() override;

  virtual void PrepareLines();
  virtual void CreateAreas();
  virtual void CreateParcels();
  virtual void AssignParcelArea(TtmpText* aText, int32_t aCislo, int32_t aPodlomeni,
                                TAreaElement* aArea);
  virtual void CHeckProperties();
  virtual void OpenFile();
  virtual void ReadData();
  virtual void CreateModel();
  virtual void Finish();

  // Fits the lines of LIN_PAR and the texts to the sheet corners when the
  // data need it. Every position is computed first and moved only when all
  // succeed; otherwise nothing moves and Error is 1, with a message naming
  // the first point that failed.
  void Transform();
  // The level "Level <aName>" of DGN; nil without one.
  TEntity* GetLevel(const std::string& aName);

  Tgis_ParcelModel* GetParcelModel() const;
  void SetParcelModel(Tgis_ParcelModel* value);
  TEntity* GetARE_PAR() const { return FARE_PAR.Get(); }
  void SetARE_PAR(TEntity* value) { FARE_PAR = value; }
  TEntity* GetLIN_PAR() const { return FLIN_PAR.Get(); }
  void SetLIN_PAR(TEntity* value) { FLIN_PAR = value; }
  TEntity* GetLIN_PARSLU() const { return FLIN_PARSLU.Get(); }
  void SetLIN_PARSLU(TEntity* value) { FLIN_PARSLU = value; }
  TMaps_SK* GetGusterberg() const;
  void SetGusterberg(TMaps_SK* value);
  TMaps_SK* GetStepan() const;
  void SetStepan(TMaps_SK* value);

  TEntity* GetDGN() const { return FDGN.Get(); }
  void SetDGN(TEntity* value) { adopt(FDGN, value); }
  TEntity* GetAreas() const { return FAreas.Get(); }
  void SetAreas(TEntity* value) { adopt(FAreas, value); }
  TEntity* GetTexts() const { return FTexts.Get(); }
  void SetTexts(TEntity* value) { adopt(FTexts, value); }
  TTransformationTable* GetTrafoTable();
  TTransformation_Kolinearni2D* GetTrafo();

  std::string FParcelyLevels;
  std::string FKatastrLevels;
  std::string FTextParcelyLevel;
  std::string FTextStavebniLevel;
  std::string FTextKatastrLevel;
  std::string FFileName;
  bool FWithOutDialog = false;
  int32_t FLin_ParcelaGroup = 0, FLin_ParcelaColor = 0, FLin_ParcelaSymbol = 0;
  int32_t FLin_KatastrGroup = 0, FLin_KatastrColor = 0, FLin_KatastrSymbol = 0;
  int32_t FLin_BudovaGroup = 0, FLin_BudovaColor = 0, FLin_BudovaSymbol = 0;
  int32_t FLin_DPMGroup = 0, FLin_DPMColor = 0, FLin_DPMSymbol = 0;
  int32_t FAre_ParcelaColor = 0;
  int32_t FKU_KOD = 0;
  int32_t FCoordinateSystem = 0;
  bool FTrafoRequired = false;
  bool FTrafoFinished = false;
  std::string FUserDialog;
  bool FTest = false;
  int32_t FTXErr = 0;

protected:
  void ForgetChild(TElement* child) override;
  // Fails with the message: Error 1 and a message box.
  void Fail(const std::string& text);
  // Posts the UserDialog script to the main tool and lets it run.
  void RunUserDialog();

private:
  void adopt(TElementRef<TEntity>& field, TEntity* value);

  TElementRef<TEntity> FARE_PAR;
  TElementRef<TEntity> FLIN_PAR;
  TElementRef<TEntity> FLIN_PARSLU;
  TElementRef<TMaps_SK> FGusterberg;
  TElementRef<TMaps_SK> FStepan;
  TElementRef<TEntity> FDGN;
  TElementRef<TEntity> FAreas;
  TElementRef<TEntity> FTexts;
  TElementRef<TTransformationTable> FTrafoTable;
  TElementRef<TTransformation_Kolinearni2D> FTrafo;
};

// The parcel number and subdivision of a parcel text ("12/3", "-12"): each
// part an integer, 0 when it is none; subdivision 0 without "/".
void SplitParcelText(const std::string& aText, int32_t& aCislo, int32_t& aPodlomeni);

// An integer text (optional sign and digits, nothing else); aDefault for anything else.
int32_t ParcelTextToInt(std::string_view aText, int32_t aDefault);

// Whether the path (as scripts write it) names a plain file.
bool RegularFileExists(const std::string& aFileName);

void RegisterDgnParcelClasses();

} // namespace kuv
