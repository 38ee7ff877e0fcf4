// Walks over the parcel groups of a cadastre model: the search for groups with suspicious
// areas, the levelling of a group's registered area over the stand groups or the areas of a
// layer that lie on it, and the consistency check of the model and its parcel-part layer.
#pragma once

#include "model/element_ref.h"
#include "model/tools.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace kuv {

class TAreaElement;
class TEntity;
class TRectEntity;
class TRectEntityQTree;
class Tgis_Katastr;
class Tgis_ParcelModel;
class Tgis_SkupinaParcel;

// Walks the cadastral areas and their groups of the parcel model in Input:
// ProcessBefore once, ProcessKU per area, ProcessSKP per group. The search
// itself finds groups with zero-area or divided parcels, groups drawn as
// several areas and groups whose registered area (ha) deviates from their
// drawn area, and can recompute the registered area and quality code. The
// findings are lists (rectangle entities) under OE, the output named "SKP".
class TFindSKPInParcelModel : public TTool {
  KUV_CLASS(TFindSKPInParcelModel)
public:
  void DoIt() override;
  virtual void ProcessSKP(Tgis_SkupinaParcel* aSKP);
  virtual void ProcessKU(Tgis_Katastr*) {}
  virtual void ProcessBefore() {}

  // The output list: made on first read, owned by the tool and its Output.
  TOwnerEntity* GetOE();
  const std::string& GetPText() const { return FPText; }
  void SetPText(const std::string& value) { FPText = value; }
  // Named "Multi Parcela" instead when ByMultiParcela is on as it is made.
  TRectEntity* GetSKPZero();
  TRectEntity* GetSKPMulti() { return list(FSKPMulti, "Multi"); }
  TRectEntity* GetSKPDeviation() { return list(FSKPDeviation, "Deviation"); }

  std::string FComment;
  int32_t FaPlochaDigit = 0;
  int32_t FaSKPDigit = 0;
  bool FByZeroParcela = false;
  bool FByMultiParcela = false;
  bool FByMultiArea = false;
  bool FByDeviation = false;
  bool FReset_KVALP_Vymera = false;
  bool FDontUsePARVYM = false;

protected:
  // The finding list held by ref: a rectangle entity child of OE, made on
  // first read.
  TRectEntity* list(TElementRef<TRectEntity>& ref, const std::string& name);
  // The group's registered area summed from its parcels (or their parts)
  // and its own parts; only own parts with ParZar when ownOnlyParZar.
  double SumVymera(Tgis_SkupinaParcel* aSKP, bool ownOnlyParZar);
  // RoundToDigit with the digit kept in its range.
  static double Round(double value, int32_t digit);
  // The start of a levelling step: the inherited tests, the digits'
  // defaults (aDigit -2, aSKPDigit -4), the registered area rounded and the
  // progress text. False when the group went away while messages ran.
  bool BeginLevelling(TElementRef<Tgis_SkupinaParcel>& aSKP, int32_t& aDigit);

private:
  TElementRef<TOwnerEntity> FOE;
  TElementRef<TRectEntity> FSKPZero, FSKPMulti, FSKPDeviation;
  std::string FPText;
};

// Levels each group over the area pieces of the stand groups linked to it.
class TVyrovnani_SKP_DET : public TFindSKPInParcelModel {
  KUV_CLASS(TVyrovnani_SKP_DET)
public:
  void ProcessSKP(Tgis_SkupinaParcel* aSKP) override;
  TRectEntity* GetSKPNoDet() { return list(FSKPNoDet, "CHybí DET"); }
  TRectEntity* GetSKPPart() { return list(FSKPPart, "Část SKP"); }
  TRectEntity* GetSKPZeroArea() { return list(FSKPZeroArea, "Plocha 0"); }
  // The area pieces of the stand groups on the group in hand.
  const std::vector<TAreaElement*>& GetQE() const { return FQE; }

  int32_t FaDigit = 0;
  bool FFillVymeraByPlocha = false;

private:
  std::vector<TAreaElement*> FQE;
  TElementRef<TRectEntity> FSKPNoDet, FSKPPart, FSKPZeroArea;
};

// Levels each group over the areas of the layer Ares whose reference points
// lie in it, found through a quad tree over the layer.
class TVyrovnani_SKP_ARES : public TFindSKPInParcelModel {
  KUV_CLASS(TVyrovnani_SKP_ARES)
public:
  void DoIt() override;
  void ProcessSKP(Tgis_SkupinaParcel* aSKP) override;
  // Lists the areas of Ares that no group took.
  void FindNotSolvedAres();

  TEntity* GetAres() const { return FAres.Get(); }
  void SetAres(TEntity* value) { FAres = value; }
  TRectEntityQTree* GetQTree() const;
  TRectEntity* GetSKPNoARES() { return list(FSKPNoARES, "CHybí AREs"); }
  TRectEntity* GetSKPNotSolvedAres() { return list(FSKPNotSolvedAres, "Neošetřené plochy"); }
  TRectEntity* GetSKPPostError() { return list(FSKPPostError, "Post Error"); }
  TRectEntity* GetSKPSolvedAres() { return list(FSKPSolvedAres, "Solved"); }
  TRectEntity* GetSKPPart() { return list(FSKPPart, "Část SKP"); }
  TRectEntity* GetSKPZeroArea() { return list(FSKPZeroArea, "Plocha 0"); }
  const std::vector<TAreaElement*>& GetQE() const { return FQE; }

  int32_t FaDigit = 0;
  bool FFillVymeraByPlocha = false;

private:
  std::vector<TAreaElement*> FQE;
  TElementRef<TEntity> FAres;
  TElementRef<TElement> FQTree;
  TElementRef<TRectEntity> FSKPNoARES, FSKPNotSolvedAres, FSKPPostError, FSKPSolvedAres;
  TElementRef<TRectEntity> FSKPPart, FSKPZeroArea;
  // What "Solved" holds in this run, for the test of each area met.
  std::unordered_set<TElement*> FSolved;
};

// The consistency check of a parcel model and its parcel-part layer
// (ARE_PAR): each kind of finding is a list named by it under OE.
class TKontrola_SKP : public TFindSKPInParcelModel {
  KUV_CLASS(TKontrola_SKP)
public:
  void ProcessSKP(Tgis_SkupinaParcel* aSKP) override;
  void ProcessKU(Tgis_Katastr* aKU) override;
  void ProcessBefore() override;

  TEntity* GetARE_PAR() const { return FARE_PAR.Get(); }
  void SetARE_PAR(TEntity* value) { FARE_PAR = value; }
  TEntity* GetARE_DET() const { return FARE_DET.Get(); }
  void SetARE_DET(TEntity* value) { FARE_DET = value; }

  TRectEntity* GetEr_EmptyKU() { return named("Prázdné KU!"); }
  TRectEntity* GetEr_KUNoPAR() { return named("KU bez PARcel!"); }
  TRectEntity* GetEr_KUNoSKP() { return named("KU bez SKP!"); }
  TRectEntity* GetEr_KUNumbering() { return named("Číslování SKP!"); }
  TRectEntity* GetEr_MultiPARCheckSum() { return named("MultiPAR SUM!"); }
  TRectEntity* GetEr_PARNoKU() { return named("PAR bez KU!"); }
  TRectEntity* GetEr_PARNoSKP() { return named("PAR bez SKP!"); }
  TRectEntity* GetEr_EmptySKP() { return named("Prázdná SKP!"); }
  TRectEntity* GetEr_SKPNoPar() { return named("SKP neobsahuje PARcely!"); }
  TRectEntity* GetEr_SKPNoDET() { return named("SKP nemá DET!"); }
  TRectEntity* GetEr_SKPParzar() { return named("SKP obsahuje PARZAR NE!"); }
  TRectEntity* GetEr_SKP_PARCheckSum() { return named("SKP:PAR SUM!"); }
  TRectEntity* GetEr_SKPKvalp() { return named("SKP Chybná KVAL_P!"); }
  TRectEntity* GetEr_SKP0Parzar() { return named("SKP0 obsahuje PARZAR ANO!"); }
  TRectEntity* GetEr_SKP0Geometry() { return named("SKP0 má Geometrii!"); }
  TRectEntity* GetEr_SKP0DET() { return named("SKP0 má DET!"); }
  TRectEntity* GetEr_SKPPart() { return named("SKP část!"); }
  TRectEntity* GetEr_SKPDETKvalp() { return named("SKP:DET nesoulad KVAL_P!"); }
  TRectEntity* GetEr_SKP_DETCheckSum() { return named("SKP:DET SUM!"); }

private:
  TRectEntity* named(const std::string& name);
  // Adds a sum record of that name holding the elements to the list.
  void AddSumRecord(TRectEntity* list, const std::string& name,
                    const std::vector<TElement*>& elements);

  TElementRef<TEntity> FARE_PAR, FARE_DET;
};

void RegisterParcelGroupCheckClasses();

} // namespace kuv
