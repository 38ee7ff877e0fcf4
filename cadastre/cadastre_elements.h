// The cadastre elements: cadastral areas, parcel groups, parcels and parcel parts, each a
// feature drawn with its colour code and area symbol.
#pragma once

#include "geometry/features.h"

#include <cstdint>
#include <string>

namespace kuv {

// The base of the cadastre elements: number, colour code (Barva) and area
// symbol (Znacka). An element may hold several area parts, gathered into
// one multi-part area.
class Tgis_KatastralElement : public TPropertyGeometryElement {
  KUV_CLASS(Tgis_KatastralElement)
public:
  bool GetMultiElement() override { return true; }
  const TClass* GetMultiElementClass() override;

  int32_t GetCislo() const { return FCislo; }
  void SetCislo(int32_t value) { FCislo = value; }

  std::string FaID; // identifier taken over from imported cadastre data
  int32_t FCislo = 0;
  int32_t FBarva = 0;
  int32_t FZnacka = 0;
};

class Tgis_Parcela;

// The parcel list of a cadastral area ("PARCELY K"); it owns the parcels.
class Tgis_KParcely : public TAreaCollection {
  KUV_CLASS(Tgis_KParcely)
public:
  std::string GetName() const override { return "PARCELY K"; }
  void SetName(const std::string&) override {}
};

// Cadastral area; its name is its code. Its parcels are in its one
// Tgis_KParcely child, created on first insertion.
class Tgis_Katastr : public Tgis_KatastralElement {
  KUV_CLASS(Tgis_Katastr)
public:
  std::string GetName() const override { return std::to_string(FCislo); }
  void SetName(const std::string&) override {}
  Tgis_KParcely* GetParcely();
  // The first parcel with that number and subdivision and, unless the code
  // is negative, that former cadastral area; nil when none.
  Tgis_Parcela* GetParcelaCislo(int32_t aParcis, int32_t aParpod, int32_t aKATUZE_KOD_PUV);
  // The parcel found, or a new one appended to the parcel list.
  Tgis_Parcela* CreateParcelaCislo(int32_t aParcis, int32_t aParpod, int32_t aKATUZE_KOD_PUV);

  std::string FNazev;
};

// The base of group, parcel and part: the official area.
class Tgis_ParcelaElement : public Tgis_KatastralElement {
  KUV_CLASS(Tgis_ParcelaElement)
public:
  virtual double GetVymera() { return FVymera; }
  void SetVymera(double value) { FVymera = value; }

  double FVymera = 0;
};

// Parcel group.
class Tgis_SkupinaParcel : public Tgis_ParcelaElement {
  KUV_CLASS(Tgis_SkupinaParcel)
};

class Tgis_ParcelaCast;

// Parcel: a negative number marks a building parcel. Its parts are its
// Tgis_ParcelaCast children.
class Tgis_Parcela : public Tgis_ParcelaElement {
  KUV_CLASS(Tgis_Parcela)
public:
  // "125", "125/3", "-48/2".
  std::string GetName() const override;
  void SetName(const std::string& name) override;
  Tgis_Katastr* GetKatastr();
  Tgis_ParcelaCast* CreateParCast();
  int32_t PartCount() const;
  std::string GetPUPFL_Text() const { return FPUPFL ? "ANO" : "NE"; }
  void SetPUPFL_Text(const std::string& value);

  int32_t FPARPOD = 0;
  int32_t FKATUZE_KOD_PUV = 0;
  int32_t FLV = 0;
  int32_t FKultura = 0;
  bool FPUPFL = false;
};

// Parcel part: a child of its parcel. Values said to be the parcel's are
// read from and written to the owning parcel (0 or "NE" without one, and
// writes are dropped).
class Tgis_ParcelaCast : public Tgis_ParcelaElement {
  KUV_CLASS(Tgis_ParcelaCast)
public:
  // The parcel's name, with "." and the part's ordinal when the parcel has
  // more than one part; "?" without a parcel.
  std::string GetName() const override;
  void SetName(const std::string&) override {}
  Tgis_Parcela* GetParcela() const;
  // The code of the part's cadastral area, -1 without one.
  int32_t GetKU_KOD() const;
  int32_t GetLV() const;
  void SetLV(int32_t value);
  int32_t GetKultura() const;
  void SetKultura(int32_t value);
  std::string GetPUPFL_Text() const;
  // The parcel's flag: true for a text that begins with "A" or "a"; an
  // empty text changes nothing.
  void SetPUPFL_Text(const std::string& value);
  std::string GetPUPFLc_Text() const { return FPUPFLc ? "ANO" : "NE"; }
  void SetPUPFLc_Text(const std::string& value);
  int32_t GetPARCAST() const;

  int32_t FKulturaC = 0;
  bool FPUPFLc = false;
  int32_t FSuperID = 0;
  int32_t FATR_PUV = 0;
  std::string FZmena;
  std::string FPoznamka;
};

void RegisterCadastreElementClasses();

} // namespace kuv
