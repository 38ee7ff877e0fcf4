// Who owns and who manages the land: persons, ownership records and title deeds from the cadastre
// data, the owners the parcel model shows, and the forest managers, each with its list.
#pragma once

#include "model/element_ref.h"
#include "model/elements.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace kuv {

// A person or organisation of the cadastre's person table. A joint marital
// property ("BSM") has its two partner persons among its owners; a person
// holds its ownership records as children.
class Tgis_Person : public TOwnerEntity {
  KUV_CLASS(Tgis_Person)
public:
  // With AutoName the name fields, else aID; writing sets aID unless
  // AutoName is on.
  std::string GetName() const override;
  void SetName(const std::string& name) override;

  Tgis_Person* GetPartner1() { return partner(FID_JE_1_PARTNER_BSM); }
  Tgis_Person* GetPartner2() { return partner(FID_JE_2_PARTNER_BSM); }
  // JMENO, PRIJMENI and NAZEV joined by blanks, trimmed.
  std::string GetJmeno_Full() const;
  // Street, house number, part of municipality, municipality and city
  // district, each after a blank when present; not trimmed.
  std::string GetAdresa_Full() const;

  std::string FaID;
  std::string FID_JE_1_PARTNER_BSM;
  std::string FID_JE_2_PARTNER_BSM;
  std::string FOPSUB_TYPE;
  int32_t FCHAROS_KOD = 0;
  int32_t FICO = 0;
  int32_t FDOPLNEK_ICO = 0;
  std::string FNAZEV, FNAZEV_U;
  std::string FRODNE_CISLO;
  std::string FTITUL_PRED_JMENEM, FTITUL_ZA_JMENEM;
  std::string FJMENO, FJMENO_U;
  std::string FPRIJMENI, FPRIJMENI_U;
  std::string FCISLO_DOMOVNI, FCISLO_ORIENTACNI;
  std::string FNAZEV_ULICE;
  std::string FCAST_OBCE, FOBEC, FMESTSKA_CAST, FOKRES;
  std::string FSTAT, FPSC;
  int32_t FCP_CE = 0;
  bool FAutoName = false;

private:
  Tgis_Person* partner(const std::string& id);
};

// A list of persons.
class Tgis_People : public TOwnerEntity {
  KUV_CLASS(Tgis_People)
};

// A person's share in a title deed; holds the title deed as a child.
class Tgis_Vlastnictvi : public TOwnerEntity {
  KUV_CLASS(Tgis_Vlastnictvi)
public:
  // With AutoName "TYPRAV_KOD-PODIL_CITATEL/PODIL_JMENOVATEL".
  std::string GetName() const override;
  void SetName(const std::string& name) override;

  int32_t FPODIL_CITATEL = 0;
  int32_t FPODIL_JMENOVATEL = 0;
  int32_t FTYPRAV_KOD = 0;
  std::string FTEL_ID;
  std::string FOPSUB_ID;
  bool FAutoName = false;
};

// A title deed; holds the owner made for it as a child.
class tgis_Tel : public TOwnerEntity {
  KUV_CLASS(tgis_Tel)
public:
  // With AutoName "KATUZE_KOD-CISLO_TEL".
  std::string GetName() const override;
  void SetName(const std::string& name) override;

  int32_t FKATUZE_KOD = 0;
  int32_t FCISLO_TEL = 0;
  bool FAutoName = false;
};

// An owner as the parcel model shows it; holds the parts and areas it owns.
// Cislo is the owner kind (first character) followed by the owner code.
class Tgis_Majitel : public TOwnerEntity {
  KUV_CLASS(Tgis_Majitel)
public:
  std::string GetName() const override;
  void SetName(const std::string&) override {}

  const std::string& GetCislo() const { return FCislo; }
  // Tells the owner lists that hold the owner (their look-up is keyed by it).
  void SetCislo(const std::string& value);
  // Derived from Cislo unless FixMaj keeps the stored values.
  int32_t GetMAJ_DRUH() const;
  void SetMAJ_DRUH(int32_t value) { FMAJ_DRUH = value; }
  std::string GetMAJ_KOD() const;
  void SetMAJ_KOD(const std::string& value) { FMAJ_KOD = value; }
  // Jmeno and Prijmeni (swapped with SwapJmeno) with one blank between.
  std::string GetFullName() const;
  // The title deed among the owners; nil without one.
  tgis_Tel* GetTel();
  bool GetMultimajitel();
  // Fills number, names and address from a person or from the person of an
  // ownership record; anything else changes nothing.
  void SetBy(TElement* value);

  int32_t FMAJ_DRUH = 0;
  std::string FMAJ_KOD;
  std::string FJmeno, FPrijmeni, FAdresa, FComment;
  bool FSwapJmeno = false;
  bool FFullNameToName = false;
  bool FAdresaToName = false;
  bool FFixMaj = false;

private:
  std::string FCislo;
};

// The first child of each key of a list, kept beside it so that a look-up by
// key walks nothing: with each key, how many children have it. It stands for
// the list while the list's count is the one it was built or kept at; the
// list keeps it on appending (Added), drops it on any other change it makes
// (Invalidate), and a child tells it when its key changes; a change of the
// count made otherwise makes it be built anew at the next look-up. A key
// that several children have is looked for in the list (their order may have
// changed since).
class TChildKeyIndex {
public:
  // The key of a child, nil for children that have none.
  using TKeyOf = const std::string* (*)(TElement* child);
  explicit TChildKeyIndex(TKeyOf keyOf) : FKeyOf(keyOf) {}

  // The first child of the list with the key, or nil.
  TElement* Find(TEntity* list, const std::string& key);
  // After the child was appended to the list.
  void Added(TEntity* list, TElement* child);
  void Invalidate();

private:
  void build(TEntity* list);

  struct TEntry {
    TElementRef<TElement> First;
    int32_t Children = 0;
  };
  TKeyOf FKeyOf;
  std::unordered_map<std::string, TEntry> FEntries;
  int32_t FCount = -1; // the list's count it stands for; -1: none
};

// The owner list; the owner found or created last is ActualMajitel. Its
// owners are looked up by Cislo through an index (TChildKeyIndex).
class Tgis_Majitele : public TOwnerEntity {
  KUV_CLASS(Tgis_Majitele)
public:
  Tgis_Majitele();
  void AddElement(TElement* element) override;
  void InsertElement(int index, TElement* element) override;
  void Put(int index, TElement* element) override;
  // An owner of the list changed its Cislo.
  void CisloChanged() { FByCislo.Invalidate(); }

  Tgis_Majitel* GetMajitelCislo(const std::string& value);
  Tgis_Majitel* CreateMajitelCislo(const std::string& value);
  // The list's own copy of an owner (the owner itself when it is a member).
  Tgis_Majitel* CreateMajitelByMajitel(Tgis_Majitel* value);

  Tgis_Majitel* GetActualMajitel() const { return FActual.Get(); }
  void SetActualMajitel(Tgis_Majitel* value) { FActual = value; }
  void SetFindMajitelCislo(const std::string& value) { GetMajitelCislo(value); }
  void SetSortByCislo(bool value);

private:
  TElementRef<Tgis_Majitel> FActual;
  TChildKeyIndex FByCislo;
};

// A forest manager; holds the elements it manages. Its name is OLH_ID.
class TGis_OLH : public TOwnerEntity {
  KUV_CLASS(TGis_OLH)
public:
  std::string GetName() const override { return FOLH_ID; }
  std::string GetFullName() const { return FJmeno + " " + FPrijmeni; }

  std::string FOLH_ID;
  std::string FOLH_PR_TIT;
  std::string FJmeno, FPrijmeni, FAdresa, FComment;
};

// The forest-manager list; the manager found or created last is ActualOLH.
class TGis_OLHs : public TOwnerEntity {
  KUV_CLASS(TGis_OLHs)
public:
  TGis_OLH* GetOLH_ID(const std::string& value);
  TGis_OLH* CreateOLH_ID(const std::string& value);
  TGis_OLH* CreateOLHByOLH(TGis_OLH* value);

  TGis_OLH* GetActualOLH() const { return FActual.Get(); }
  void SetActualOLH(TGis_OLH* value) { FActual = value; }
  // Accepted and ignored.
  void SetFindOLH_ID(const std::string&) {}

private:
  TElementRef<TGis_OLH> FActual;
};

void RegisterOwnerClasses();

} // namespace kuv
