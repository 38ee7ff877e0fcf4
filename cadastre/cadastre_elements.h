// The cadastre elements: cadastral areas, parcel groups, parcels and parcel parts, each a
// feature drawn with its colour code and area symbol, and the four lists that hold them.
#pragma once

#include "geometry/features.h"
#include "model/element_ref.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kuv {

class Tgis_Katastr;
class Tgis_Majitel;
class TGis_OLH;
class Tgis_Parcela;
class Tgis_ParcelaCast;
class Tgis_SkupinaParcel;
class TForest_ParcelConnectionEntity;
class TForest_ParcelDetailConnectionEntity;

// The base of the cadastre elements: number, identifier, colour code (Barva)
// and area symbol (Znacka), owner and forest manager. An element may hold
// several area parts, gathered into one multi-part area. Its name is its
// number; writing the name does nothing.
class Tgis_KatastralElement : public TPropertyGeometryElement {
  KUV_CLASS(Tgis_KatastralElement)
public:
  bool GetMultiElement() override { return true; }
  const TClass* GetMultiElementClass() override;
  std::string GetName() const override { return std::to_string(FCislo); }
  void SetName(const std::string&) override {}

  int32_t GetCislo() const { return FCislo; }
  void SetCislo(int32_t value);

  // The owner and the forest manager; the base takes them from the
  // element's own owners, the group, parcel and part by their rules.
  virtual Tgis_Majitel* GetMajitel();
  virtual void SetMajitel(Tgis_Majitel* value);
  virtual bool GetSameMajitel() { return true; }
  virtual TGis_OLH* GetOLH();
  virtual void SetOLH(TGis_OLH* value);
  virtual bool GetSameOLH() { return true; }

  std::string GetVlastnik();
  int32_t GetMAJ_DRUH();
  std::string GetMAJ_KOD();
  std::string GetMAJ_Name();
  std::string GetMAJ_Adresa();
  std::string GetOLH_ID();
  std::string GetOLH_PR_TIT();
  std::string GetOLH_Name();
  std::string GetOLH_Adresa();

  std::string FaID; // identifier taken over from imported cadastre data
  int32_t FBarva = 0;
  int32_t FZnacka = 0;

protected:
  // Called before a key (number, subdivision, former area) changes while
  // the element is listed, so that the lists can keep their indexes.
  virtual void KeyChanging() {}
  // Moves this element from the old holder's children to value's.
  void setHolder(TEntity* old, TEntity* value);

  int32_t FCislo = 0;
};

// The parcel list of a cadastral area ("PARCELY K"). Finding a parcel by its
// number goes through an index that gives the same answer as walking the
// list in order (the first match wins).
class Tgis_KParcely : public TAreaCollection {
  KUV_CLASS(Tgis_KParcely)
public:
  Tgis_KParcely();
  ~Tgis_KParcely() override;
  std::string GetName() const override { return "PARCELY K"; }
  void SetName(const std::string&) override {}

  // The first parcel in list order with that number and subdivision and,
  // unless aKATUZE_KOD_PUV is negative, that former area.
  Tgis_Parcela* FindParcela(int32_t aParcis, int32_t aParpod, int32_t aKATUZE_KOD_PUV);

  void AddElement(TElement* element) override;
  void InsertElement(int index, TElement* element) override;
  void RemoveElement(TElement* element) override;
  void RemoveElementIndex(int index) override;
  void Put(int index, TElement* element) override;
  void FreeElement(TElement* element) override;
  void FreeElementIndex(int index) override;
  void FreeAll() override;

  // A listed parcel is about to change its key.
  void ParcelKeyChanging(Tgis_Parcela* parcel);

private:
  struct Index;
  std::unique_ptr<Index> FIndex;
};

// The parcel groups of an area ("Skupiny parcel").
class Tgis_SkupinyParcel : public TAreaCollection {
  KUV_CLASS(Tgis_SkupinyParcel)
public:
  std::string GetName() const override { return "Skupiny parcel"; }
  void SetName(const std::string&) override {}
};

// The parcels of a group ("Parcely").
class Tgis_Parcely : public TAreaCollection {
  KUV_CLASS(Tgis_Parcely)
public:
  std::string GetName() const override { return "Parcely"; }
  void SetName(const std::string&) override {}
};

// The parts a group holds directly ("Parcely_Cast").
class Tgis_ParCasti : public TAreaCollection {
  KUV_CLASS(Tgis_ParCasti)
public:
  std::string GetName() const override { return "Parcely_Cast"; }
  void SetName(const std::string&) override {}
};

// Cadastral area; its name is its code. Its groups and parcels are in its
// one Tgis_SkupinyParcel and one Tgis_KParcely child, made on first use.
class Tgis_Katastr : public Tgis_KatastralElement {
  KUV_CLASS(Tgis_Katastr)
public:
  Tgis_KParcely* GetParcely();
  void SetParcely(Tgis_KParcely* value);
  void SetNextParcela(Tgis_Parcela* value);
  Tgis_SkupinyParcel* GetSkupinyParcel();
  void SetSkupinyParcel(Tgis_SkupinyParcel* value);
  void SetNextSkupinaParcel(Tgis_SkupinaParcel* value);
  bool GetNoParcela();
  bool GetNoSkupinaParcel();

  Tgis_Parcela* GetParcelaCislo(int32_t aParcis, int32_t aParpod, int32_t aKATUZE_KOD_PUV);
  // The parcel found, or a new one (a negative former code stored as 0) that
  // joins aSKP when aSKP lies in this area.
  Tgis_Parcela* CreateParcelaCislo(int32_t aParcis, int32_t aParpod, int32_t aKATUZE_KOD_PUV,
                                   Tgis_SkupinaParcel* aSKP = nullptr);
  Tgis_SkupinaParcel* GetSkupinaParcelCislo(int32_t aCislo);
  Tgis_SkupinaParcel* CreateSkupinaParcelCislo(int32_t aCislo);
  // By comment ignoring case; "" and "0" stand for group number 0.
  Tgis_SkupinaParcel* GetSkupinaParcelComment(const std::string& aComment);
  // A new commented group is numbered with the list's count after adding.
  Tgis_SkupinaParcel* CreateSkupinaParcelComment(const std::string& aComment);

  int32_t GetKU_KOD() const { return FCislo; }
  void SetKU_KOD(int32_t value) { SetCislo(value); }
  int32_t GetCislo_() const { return FCislo_; }
  void SetCislo_(int32_t value) { FCislo_ = value; }
  // Any assignment exchanges Cislo and Cislo_.
  void SetSwapCislo(bool);

  int32_t FCislo_ = 0;
  std::string FNazev;
  int32_t FORP = 0;
  std::string FORP_Nazev;
  std::string FKraj;
  std::string FKraj_Nazev;
  std::string FPoznamka;

private:
  TElementRef<Tgis_KParcely> FParcely;
  TElementRef<Tgis_SkupinyParcel> FSkupiny;
};

// The base of group, parcel and part: areas, the values of the cadastral
// area, group number and comment.
class Tgis_ParcelaElement : public Tgis_KatastralElement {
  KUV_CLASS(Tgis_ParcelaElement)
public:
  // Square metres of the own area geometry (0 without one).
  virtual double GetPlocha();
  virtual Tgis_Katastr* GetKatastr() = 0;
  virtual void SetKatastr(Tgis_Katastr*) {}
  virtual int32_t GetSKUPAR_CIS() = 0;
  virtual void SetSKUPAR_CIS(int32_t value) = 0;
  virtual std::string GetSKUPAR_Comment() { return ""; }
  virtual void SetSKUPAR_Comment(const std::string&) {}
  virtual double GetVymera() { return FVymera; }
  void SetVymera(double value) { FVymera = value; }
  virtual bool GetMultiparcela() { return false; }
  virtual double GetMultiVymera() { return 0; }

  double GetPlocha_ha() { return GetPlocha() / 10000; }
  void SetAddVymera(double value) { FVymera += value; }
  int32_t GetKU_KOD();
  int32_t GetKU_KOD_();
  std::string GetKU_Nazev();
  std::string GetKraj();
  std::string GetKraj_Nazev();
  std::string GetORP_Nazev();
  std::string GetKU_Poznamka();
  int32_t GetORP();
  Tgis_Majitel* GetKUMajitel();
  bool GetIsKUMajitel() { return GetKUMajitel() != nullptr; }
  TGis_OLH* GetKUOLH();
  bool GetIsKUOLH() { return GetKUOLH() != nullptr; }

  // The published element properties among group, parcel and part name
  // their base classes: the classes refer to each other.
  void SetKatastrRef(Tgis_KatastralElement* value);

  double FVymera = 0;
  int32_t FKATPAR_KOD = 0;
  uint8_t FKVAL_P = 0;
  std::string FTEL_ID;
};

// Parcel group: its parcels, the parts it holds directly and the stands and
// stand groups that lie on it.
class Tgis_SkupinaParcel : public Tgis_ParcelaElement {
  KUV_CLASS(Tgis_SkupinaParcel)
public:
  Tgis_Majitel* GetMajitel() override;
  void SetMajitel(Tgis_Majitel* value) override;
  bool GetSameMajitel() override;
  TGis_OLH* GetOLH() override;
  void SetOLH(TGis_OLH* value) override;
  bool GetSameOLH() override;
  Tgis_Katastr* GetKatastr() override;
  int32_t GetSKUPAR_CIS() override { return FCislo; }
  void SetSKUPAR_CIS(int32_t value) override { SetCislo(value); }
  std::string GetSKUPAR_Comment() override { return FComment; }
  void SetSKUPAR_Comment(const std::string& value) override { FComment = value; }

  Tgis_Parcely* GetParcely();
  void SetParcely(Tgis_Parcely* value);
  void SetNextParcela(Tgis_Parcela* value);
  Tgis_ParCasti* GetParCasti();
  void SetParCasti(Tgis_ParCasti* value);
  void SetNextParCast(Tgis_ParcelaCast* value);
  TForest_ParcelConnectionEntity* GetPorosty();
  void SetPorosty(TForest_ParcelConnectionEntity* value);
  TForest_ParcelDetailConnectionEntity* GetSkupiny();
  void SetSkupiny(TForest_ParcelDetailConnectionEntity* value);
  void SetNextPorost(TElement* value);
  void SetNextSkupina(TElement* value);
  // True frees both link entities; false does nothing.
  void SetDisconnect(bool value);
  bool GetForestConnected();
  bool GetNoParcela();
  bool GetNoParcast();
  bool GetNoPorosty();
  bool GetNoSkupiny();
  int32_t GetLV();
  int32_t GetLVc();

  // The first part of the own part list, else the first part of the first
  // parcel; nil when there is none.
  Tgis_ParcelaCast* GetFirstParCast();
  // In the group's own parcel list, all three values compared exactly.
  Tgis_Parcela* GetParcelaCislo(int32_t aParcis, int32_t aParpod, int32_t aKATUZE_KOD_PUV);
  Tgis_Parcela* CreateParcelaCislo(int32_t aParcis, int32_t aParpod, int32_t aKATUZE_KOD_PUV);
  void RemovePorost(TElement* aValue);
  void RemoveSkupina(TElement* aValue);
  void RemoveParcela(TElement* aValue);
  void RemoveParCast(TElement* aValue);

  void SetNextParcelaRef(Tgis_ParcelaElement* value);
  void SetNextParCastRef(Tgis_ParcelaElement* value);

  std::string FComment;

private:
  TElementRef<Tgis_Parcely> FParcely;
  TElementRef<Tgis_ParCasti> FParCasti;
  TElementRef<TForest_ParcelConnectionEntity> FPorosty;
  TElementRef<TForest_ParcelDetailConnectionEntity> FSkupiny;
};

// Parcel: a negative number marks a building parcel. Its parts are its
// Tgis_ParcelaCast children.
class Tgis_Parcela : public Tgis_ParcelaElement {
  KUV_CLASS(Tgis_Parcela)
public:
  // "125", "125/3", "-48/2".
  std::string GetName() const override;
  void SetName(const std::string& name) override;
  Tgis_Majitel* GetMajitel() override;
  void SetMajitel(Tgis_Majitel* value) override;
  bool GetSameMajitel() override;
  TGis_OLH* GetOLH() override;
  void SetOLH(TGis_OLH* value) override;
  bool GetSameOLH() override;
  double GetPlocha() override;
  Tgis_Katastr* GetKatastr() override;
  void SetKatastr(Tgis_Katastr* value) override;
  int32_t GetSKUPAR_CIS() override;
  void SetSKUPAR_CIS(int32_t) override {}
  std::string GetSKUPAR_Comment() override;
  bool GetMultiparcela() override { return PartCount() > 1; }
  double GetMultiVymera() override;

  int32_t GetPARPOD() const { return FPARPOD; }
  void SetPARPOD(int32_t value);
  int32_t GetKATUZE_KOD_PUV() const { return FKATUZE_KOD_PUV; }
  void SetKATUZE_KOD_PUV(int32_t value);
  int32_t GetPARCISAbs() const { return FCislo < 0 ? -FCislo : FCislo; }
  uint8_t GetPAR_SKU_KN() const;
  void SetPAR_SKU_KN(uint8_t value);
  Tgis_SkupinaParcel* GetSkupinaParcel();
  void SetSkupinaParcel(Tgis_SkupinaParcel* value);
  void SetSkupinaParcelRef(Tgis_ParcelaElement* value);
  std::string GetParZar_Text() const { return FParZar ? "ANO" : "NE"; }
  void SetParZar_Text(const std::string& value);
  std::string GetPUPFL_Text() const { return FPUPFL ? "ANO" : "NE"; }
  void SetPUPFL_Text(const std::string& value);

  Tgis_ParcelaCast* CreateParCast();
  int32_t PartCount() const;
  Tgis_ParcelaCast* GetParcastPKCislo(int32_t aPKCis, int32_t aPKPod, bool aGP, bool UseGP);
  Tgis_ParcelaCast* CreateParcastPKCislo(int32_t aPKCis, int32_t aPKPod);
  Tgis_ParcelaCast* GetParcastPKCisloDil(int32_t aPKCis, int32_t aPKPod, int32_t aPKDil, bool aGP,
                                         bool UseGP);
  Tgis_ParcelaCast* CreateParcastPKCisloDil(int32_t aPKCis, int32_t aPKPod, int32_t aPKDil);
  Tgis_ParcelaCast* GetParcastDil(int32_t aPKDil, bool aGP, bool UseGP);
  Tgis_ParcelaCast* CreateParcastDil(int32_t aPKDil);
  Tgis_ParcelaCast* GetNextParcastPKCislo(Tgis_ParcelaCast* aParcast, int32_t aPKCis,
                                          int32_t aPKPod, bool aGP, bool UseGP);
  Tgis_ParcelaCast* GetNextParcastPKCisloDil(Tgis_ParcelaCast* aParcast, int32_t aPKCis,
                                             int32_t aPKPod, int32_t aPKDil, bool aGP, bool UseGP);
  Tgis_ParcelaCast* GetNextParcastDil(Tgis_ParcelaCast* aParcast, int32_t aPKDil, bool aGP,
                                      bool UseGP);
  Tgis_ParcelaCast* GetParCastByXY(double aX, double aY);

  int32_t FLV = 0;
  int32_t FKultura = 0;
  bool FParZar = false;
  bool FPUPFL = false;
  bool FPK = false;

protected:
  void KeyChanging() override;

private:
  int32_t FPARPOD = 0;
  int32_t FKATUZE_KOD_PUV = 0;
};

// Parcel part: a child of its parcel. Values said to be the parcel's are
// read from and written to the owning parcel (0, "NE" or "?" without one,
// and writes are dropped).
class Tgis_ParcelaCast : public Tgis_ParcelaElement {
  KUV_CLASS(Tgis_ParcelaCast)
public:
  // The parcel's name, with "." and the part's ordinal when the parcel has
  // more than one child; "?" without a parcel. Writing names the parcel.
  std::string GetName() const override;
  void SetName(const std::string& name) override;
  Tgis_Majitel* GetMajitel() override;
  TGis_OLH* GetOLH() override;
  Tgis_Katastr* GetKatastr() override;
  void SetKatastr(Tgis_Katastr* value) override;
  int32_t GetSKUPAR_CIS() override;
  void SetSKUPAR_CIS(int32_t) override {}
  std::string GetSKUPAR_Comment() override;
  bool GetMultiparcela() override;
  double GetMultiVymera() override;

  Tgis_Parcela* GetParcela() const;
  void SetParcela(Tgis_Parcela* value);
  // The group holding the part directly in its part list.
  Tgis_SkupinaParcel* GetPCSkupinaParcel();
  void SetPCSkupinaParcel(Tgis_SkupinaParcel* value);
  // PCSkupinaParcel when set, else the parcel's group.
  Tgis_SkupinaParcel* GetSkupinaParcel();
  void SetSkupinaParcel(Tgis_SkupinaParcel* value);
  void SetSkupinaParcelRef(Tgis_ParcelaElement* value);
  void SetParcelaRef(Tgis_ParcelaElement* value);

  int32_t GetPARCIS() const;
  void SetPARCIS(int32_t value);
  int32_t GetPARPOD() const;
  void SetPARPOD(int32_t value);
  int32_t GetPARCISAbs() const;
  int32_t GetKATUZE_KOD_PUV() const;
  uint8_t GetPAR_SKU_KN() const;
  void SetPAR_SKU_KN(uint8_t value);
  int32_t GetLV() const;
  void SetLV(int32_t value);
  double GetPAR_Vymera() const;
  void SetPAR_Vymera(double value);
  int32_t GetKultura() const;
  void SetKultura(int32_t value);
  bool GetPUPFL() const;
  void SetPUPFL(bool value);
  std::string GetPUPFL_Text() const;
  void SetPUPFL_Text(const std::string& value);
  std::string GetParZar_Text() const { return FParZar ? "ANO" : "NE"; }
  void SetParZar_Text(const std::string& value);
  std::string GetPUPFLc_Text() const { return FPUPFLc ? "ANO" : "NE"; }
  void SetPUPFLc_Text(const std::string& value);
  bool GetPK() const { return FPKCIS > 0; }
  void SetPK(bool value);
  std::string GetPK_Text() const { return GetPK() ? "ANO" : "NE"; }
  std::string GetGP_Text() const { return FGP ? "ANO" : "NE"; }
  void SetGP_Text(const std::string& value);
  std::string GetNEP_TEXT() const { return FNEP ? "ANO" : "NE"; }
  void SetNEP_TEXT(const std::string& value);
  std::string GetParName() const;
  std::string GetParNameAbs() const;
  std::string GetParNameAbsDTTO() const;
  std::string GetPKName() const;
  void SetPKName(const std::string& value);
  std::string GetPKNameDtto() const;
  int32_t GetPARCAST() const;

  int32_t FLVC = 0;
  int32_t FKulturaC = 0;
  bool FParZar = false;
  bool FPUPFLc = false;
  int32_t FPKCIS = 0;
  int32_t FPKPOD = 0;
  int32_t FPK_Dil = 0;
  bool FGP = false;
  bool FNEP = false;
  int32_t FSuperID = 0;
  std::string FZmena;
  std::string FPoznamka;
  int32_t FATR_PUV = 0;
};

// "ANO" / "NE" flag texts: an empty text changes nothing; any other sets
// the flag exactly when its first character, upper-cased, is "A".
void SetFlagText(bool& flag, const std::string& value);

void RegisterCadastreElementClasses();

} // namespace kuv
