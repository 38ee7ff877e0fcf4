// A flat copy of a parcel part's values, attached as the attribute set of a feature in another
// layer so that it carries the part's data without depending on the parcel model.
#pragma once

#include "model/property_sets.h"

#include <cstdint>
#include <string>

namespace kuv {

class Tgis_ParcelaCast;

class Tgis_ParcelaCast_Props : public TProperties {
  KUV_CLASS(Tgis_ParcelaCast_Props)
public:
  // Copies from a parcel part or another set; any other source is ignored.
  void Assign(TElement* source);
  void SetAssignBy(TElement* value) { Assign(value); }

  int32_t GetPARCISAbs() const { return FPARCIS < 0 ? -FPARCIS : FPARCIS; }
  bool GetPK() const { return FPKCIS > 0; }
  std::string GetPK_Text() const { return flagText(GetPK()); }
  uint8_t GetPAR_SKU_KN() const;
  std::string GetParName() const;
  std::string GetParNameAbs() const;
  std::string GetParNameAbsDTTO() const;
  std::string GetPKName() const;
  std::string GetPKNameDtto() const;
  std::string GetParZar_Text() const { return flagText(FParZar); }
  std::string GetPUPFL_Text() const { return flagText(FPUPFL); }
  std::string GetPUPFLc_Text() const { return flagText(FPUPFLc); }
  std::string GetGP_Text() const { return flagText(FGP); }
  std::string GetNEP_TEXT() const { return flagText(FNEP); }
  int32_t GetPARCAST() const { return 1; }

  std::string FaID;
  double FVymera = 0, FPAR_Vymera = 0;
  int32_t FKU_KOD = 0, FKU_KOD_ = 0, FORP = 0, FKATPAR_KOD = 0, FSKUPAR_CIS = 0;
  int32_t FKATUZE_KOD_PUV = 0, FPARCIS = 0, FPARPOD = 0, FLV = 0, FLVC = 0, FKultura = 0;
  int32_t FPKCIS = 0, FPKPOD = 0, FPK_Dil = 0, FSuperID = 0, FATR_PUV = 0, FMAJ_DRUH = 0;
  uint8_t FKVAL_P = 0;
  std::string FKU_Nazev, FORP_Nazev, FKraj, FKraj_Nazev, FSKUPAR_Comment, FTEL_ID, FZmena;
  std::string FPoznamka, FVlastnik, FMAJ_KOD, FMAJ_Name, FMAJ_Adresa;
  bool FParZar = false, FPUPFL = false, FPUPFLc = false, FGP = false, FNEP = false;

private:
  static std::string flagText(bool flag) { return flag ? "ANO" : "NE"; }
  void assignPart(Tgis_ParcelaCast* part);
};

void RegisterParcelPartPropsClasses();

} // namespace kuv
