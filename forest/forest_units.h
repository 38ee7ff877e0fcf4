// The forest units: the levels of the forest hierarchy and the thematic areas of a forest map,
// each a feature drawn with its colour code and area symbol.
#pragma once

#include "geometry/features.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kuv {

class TAreaElement;
class Tgis_LHC;
class Tgis_LS;
class Tgis_Oddeleni;
class Tgis_Dilec;
class Tgis_Porost;
class Tgis_Taxator;

// The base of every forest unit: its colour code (Barva) and area symbol
// (Znacka). A unit may hold several area parts, gathered into one
// multi-part area. The hierarchy links are found through the owners at
// each call; levels a class does not know answer nil.
class Tgis_ForestUnit : public TPropertyGeometryElement {
  KUV_CLASS(Tgis_ForestUnit)
public:
  bool GetMultiElement() override { return true; }
  const TClass* GetMultiElementClass() override;
  // Forest units have no feature group of their own; writing is ignored.
  int32_t GetGroup() override { return -1; }
  void SetGroup(int32_t) override {}

  virtual Tgis_Dilec* Get_Dilec() { return nullptr; }
  virtual Tgis_LHC* Get_LHC() { return nullptr; }
  virtual Tgis_LS* Get_LS() { return nullptr; }
  virtual Tgis_Oddeleni* Get_Oddeleni() { return nullptr; }
  virtual Tgis_Porost* Get_Porost() { return nullptr; }
  virtual double GetPlocha() { return 0; }
  virtual double GetVymera() { return 0; }
  virtual void Set_Porost(Tgis_Porost*) {}
  virtual void SetPlocha(double) {}
  virtual void SetVymera(double) {}
  // Setters of derived codes: the written value is accepted and ignored.
  void IgnoreChar(char) {}
  void IgnoreSmallInt(int16_t) {}
  void IgnoreInteger(int32_t) {}
  void IgnoreByte(uint8_t) {}
  void IgnoreString(const std::string&) {}

  // The taxator values (forest/taxators.cpp): the effective taxator, its
  // name ("-" without one), its PIN (0 without one) and the level code of
  // its assignment; writing _Taxator assigns the unit.
  Tgis_Taxator* Get_Taxator();
  void Set_Taxator(Tgis_Taxator* value);
  std::string GetTaxator();
  int32_t GetTaxatorPIN();
  std::string GetTaxPro();
  void SetTaxatorForClass(Tgis_Taxator* Taxator, const TClass* UnitClass);

  // The unit's handle, looked up once and kept: a handle names its element
  // for the element's whole life, so the navigator can name a unit it moves
  // to without a lookup in the handle table each time.
  uint64_t KeptHandle() const {
    if (!FKeptHandle) FKeptHandle = Handle();
    return FKeptHandle;
  }

  // The name as it was set, without the class name that an empty one reads
  // as; what GetName answers unless a class says otherwise.
  const std::string& NameAsSet() const { return FName; }

  int32_t FBarva = 0;
  int32_t FZnacka = 0;
  double FVymera = 0; // official area as written; read back by typology areas only

private:
  mutable uint64_t FKeptHandle = 0;
};

// The list of the sub-units of a unit; it owns them. Each subclass answers
// its fixed name, and setting the name is ignored.
class Tgis_ForestModelCollection : public TOwnerEntity {
  KUV_CLASS(Tgis_ForestModelCollection)
public:
  std::string GetName() const override { return {}; }
  void SetName(const std::string&) override {}
  Tgis_ForestUnit* GetForestUnit(int aIndex);

  // How the area walk takes a child: a stand group of that very class, read
  // through its area geometry (nil without one); a stand without a geometry
  // of its own, summed over its groups; or anything else, which is asked.
  enum class TAreaKind : uint8_t { Other, Group, SummedStand };
  struct TAreaEntry {
    TAreaElement* area;
    TAreaKind kind;
  };
  // The entries of the children by position, so that the walk reaches the
  // groups' geometries without reading the groups. Made again whenever an
  // element list anywhere has changed since they were made (the count of
  // list changes tells): a child's class never changes, and its geometry
  // only with its child list.
  const TAreaEntry* AreaEntries();

private:
  std::vector<TAreaEntry> FAreaEntries;
  uint64_t FAreaEntriesAt = UINT64_MAX; // the list-change count they were made at
};

class Tgis_LSCollection : public Tgis_ForestModelCollection {
  KUV_CLASS(Tgis_LSCollection)
public:
  std::string GetName() const override { return "LS"; }
};
class Tgis_OddeleniCollection : public Tgis_ForestModelCollection {
  KUV_CLASS(Tgis_OddeleniCollection)
public:
  std::string GetName() const override { return "Oddeleni"; }
};
class Tgis_DilecCollection : public Tgis_ForestModelCollection {
  KUV_CLASS(Tgis_DilecCollection)
public:
  std::string GetName() const override { return "Dilce"; }
};
class Tgis_PorostCollection : public Tgis_ForestModelCollection {
  KUV_CLASS(Tgis_PorostCollection)
public:
  std::string GetName() const override { return "Porosty"; }
};
class Tgis_PorostniSkupinaCollection : public Tgis_ForestModelCollection {
  KUV_CLASS(Tgis_PorostniSkupinaCollection)
public:
  std::string GetName() const override { return "Skupiny"; }
};
// Felling areas of a stand group.
class Tgis_TezbaCollection : public Tgis_ForestModelCollection {
  KUV_CLASS(Tgis_TezbaCollection)
public:
  std::string GetName() const override { return "TEZ"; }
};
// User areas of a stand group.
class Tgis_UserCollection : public Tgis_ForestModelCollection {
  KUV_CLASS(Tgis_UserCollection)
public:
  std::string GetName() const override { return "USER"; }
  // The least positive number whose decimal text names no child (ignoring case).
  int32_t FindUserID();
};

// A unit with sub-units, held in one collection child of the class that the
// subclass names; the collection is created on first insertion.
class Tgis_ItemsForestUnit : public Tgis_ForestUnit {
  KUV_CLASS(Tgis_ItemsForestUnit)
public:
  virtual const TClass* CollectionClass() const { return nullptr; }
  virtual const TClass* GetItemClass() const { return nullptr; }
  // Sums over the sub-units, level by level.
  double GetPlocha() override;
  double GetVymera() override;

  // The first child of the collection class (nil when there is none). The
  // answer is kept while no element list anywhere changes (the count of
  // list changes tells), so that it never outlives the child and a find
  // reaches the sub-units without reading the unit's own child list.
  Tgis_ForestModelCollection* GetItems();
  // Frees the present collection and adopts the new one as a child.
  void SetItems(Tgis_ForestModelCollection* value);
  bool GetNoItems();
  void CheckItems();
  // A new sub-unit of that name appended to the collection (no search).
  Tgis_ForestUnit* CreateItemName(const std::string& Value);
  // The first sub-unit of that name, ignoring case; nil when none.
  Tgis_ForestUnit* GetItemName(const std::string& Value);
  // Rebuilds the extents below a unit without a geometry of its own; false
  // does nothing.
  void SetUpdateAll(bool value);

private:
  Tgis_ForestModelCollection* FKnownItems = nullptr;
  uint64_t FKnownItemsAt = UINT64_MAX; // the list-change count it was found at
};

// A unit with sub-units that is identified by its number, which is also
// its name.
class Tgis_CisloForestUnit : public Tgis_ItemsForestUnit {
  KUV_CLASS(Tgis_CisloForestUnit)
public:
  std::string GetName() const override;
  // A text that is not a whole integer leaves the number as it was.
  void SetName(const std::string& name) override;
  int32_t GetCislo() const { return FCislo; }
  void SetCislo(int32_t value) { FCislo = value; }
  Tgis_CisloForestUnit* CreateItemCislo(int32_t Value);
  Tgis_CisloForestUnit* GetItemCislo(int32_t Value);

protected:
  int32_t FCislo = 0;
};

// Forest management unit.
class Tgis_LHC : public Tgis_CisloForestUnit {
  KUV_CLASS(Tgis_LHC)
public:
  const TClass* CollectionClass() const override;
  const TClass* GetItemClass() const override;

  int32_t FROK = 0;
  int32_t FLHC_TRM = 0;
  std::string FLHC_TAX;
  std::string FNazev;
};

// District.
class Tgis_LS : public Tgis_CisloForestUnit {
  KUV_CLASS(Tgis_LS)
public:
  const TClass* CollectionClass() const override;
  const TClass* GetItemClass() const override;
  Tgis_LHC* Get_LHC() override;
  int32_t GetLHC();
  int32_t GetLHC_TRM();

  std::string FNazev;
  int32_t FLS = 0;
  std::string FLS_NAZ;
};

// Compartment.
class Tgis_Oddeleni : public Tgis_CisloForestUnit {
  KUV_CLASS(Tgis_Oddeleni)
public:
  const TClass* CollectionClass() const override;
  const TClass* GetItemClass() const override;
  Tgis_LS* Get_LS() override;
  Tgis_LHC* Get_LHC() override;
  int32_t GetLHC();
  int32_t GetLHC_TRM();
  int32_t GetLS_KOD();
};

// Sub-compartment, identified by its name (normally one letter).
class Tgis_Dilec : public Tgis_ItemsForestUnit {
  KUV_CLASS(Tgis_Dilec)
public:
  const TClass* CollectionClass() const override;
  const TClass* GetItemClass() const override;
  Tgis_Oddeleni* Get_Oddeleni() override;
  Tgis_LS* Get_LS() override;
  Tgis_LHC* Get_LHC() override;
  // First character of the name, a blank for an empty name.
  char GetDilec() const;
  // The compartment's number taken as a 16-bit value.
  int16_t GetOddeleni();
  int32_t GetLS_Kod();
  int32_t GetLHC();
};

// Stand. Its forest categories (KATS) and special statuses (ZVL_STATUT)
// are comma-separated lists; the first category is the main one.
class Tgis_Porost : public Tgis_ItemsForestUnit {
  KUV_CLASS(Tgis_Porost)
public:
  const TClass* CollectionClass() const override;
  const TClass* GetItemClass() const override;
  Tgis_Dilec* Get_Dilec() override;
  Tgis_Oddeleni* Get_Oddeleni() override;
  Tgis_LS* Get_LS() override;
  Tgis_LHC* Get_LHC() override;
  // The stand's own geometry when it has one, else the sum over the groups.
  double GetPlocha() override;
  // The fixed area of the stand's own geometry only.
  double GetVymera() override;

  char GetPorost() const;
  void SetPorost(char value);
  char GetDilec();
  int16_t GetOddeleni();
  int32_t GetLS_Kod();
  int32_t GetLHC();
  int32_t GetLHC_TRM();
  std::string GetKAT() const;
  // Makes a category the main one.
  void SetKAT(const std::string& value);
  void SetNextKAT(const std::string& value);
  void SetNextZVL_STATUT(const std::string& value);

  // The parcel group on which the stand lies (forest/stand_parcels.cpp):
  // the group holding the stand in its stand list; nil without one.
  // Writing moves the stand to the new group's list; anything but a parcel
  // group or nil is ignored.
  TElement* GetSkupinaParcel();
  void SetSkupinaParcel(TElement* value);
  // The group's number, cadastral area code and KATPAR_KOD (0 without a group).
  int32_t GetSK_PARC();
  int32_t GetKU_KOD();
  uint8_t GetKATPAR_KOD();
  // The group's owner and its number ("0" without an owner), forest manager.
  TElement* GetMajitel();
  std::string GetVLASTNIK();
  TElement* GetOLH();

  uint8_t FKVAL_P = 0;
  // Set when stand groups of the stand lie on parcel groups other than the stand's.
  bool FMultiKatastr = false;
  std::string FKATS;
  std::string FZVL_STATUT;
  std::string FKAT_Poznamka;
};

// Stand group: the area unit of the forest map. Its hatch number is also
// published as KOD_SRF. Where a property of its own is empty it shows the
// stand's value of that name.
class Tgis_PorostniSkupina : public Tgis_ForestUnit {
  KUV_CLASS(Tgis_PorostniSkupina)
public:
  int32_t GetGroup() override { return 110; }
  std::string GetPropertyStringByName(std::string_view name) override;
  Tgis_Porost* Get_Porost() override;
  // Moves the group to the stand's collection (removed, not freed, from the old).
  void Set_Porost(Tgis_Porost* value) override;
  Tgis_Dilec* Get_Dilec() override;
  Tgis_Oddeleni* Get_Oddeleni() override;
  Tgis_LS* Get_LS() override;
  Tgis_LHC* Get_LHC() override;
  double GetPlocha() override;
  double GetVymera() override;
  void SetVymera(double value) override { FVymera = value; }

  std::string GetSkupina() const { return GetName(); }
  void SetSkupina(const std::string& value) { SetName(value); }
  std::string GetPureSkupina() const;
  char GetPorost();
  char GetDilec();
  int16_t GetOddeleni();
  int32_t GetLS_Kod();
  int32_t GetLHC();
  int32_t GetLHC_TRM();
  int32_t GetKOD_SRF() const { return FZnacka; }
  void SetKOD_SRF(int32_t value) { FZnacka = value; }
  // The fixed-area index of the area geometry; the written value is kept only.
  uint8_t GetKVAL_P();
  void SetKVAL_P(uint8_t value) { FKVAL_P = value; }
  bool GetSameKVAL_P();
  // The stand's category values: read from the stand, written to it.
  std::string GetKATS();
  void SetKATS(const std::string& value);
  std::string GetKAT();
  void SetKAT(const std::string& value);
  void SetNextKAT(const std::string& value);
  std::string GetZVL_STATUT();
  void SetZVL_STATUT(const std::string& value);
  void SetNextZVL_STATUT(const std::string& value);
  std::string GetKAT_Poznamka();
  void SetKAT_Poznamka(const std::string& value);

  // The parcel group to which the group itself is linked, else the stand's
  // (forest/stand_parcels.cpp). Writing keeps the stand on the first group
  // it was given and links the group itself only when it lies elsewhere,
  // marking the stand MultiKatastr then.
  TElement* GetSkupinaParcel();
  void SetSkupinaParcel(TElement* value);
  // Values of that parcel group, its cadastral area, owner and forest
  // manager: 0, "0" or empty without them.
  int32_t GetSK_PARC();
  int32_t GetKU_KOD();
  uint8_t GetKATPAR_KOD();
  int32_t GetKU_KOD_();
  std::string GetKU_Nazev();
  int32_t GetORP();
  std::string GetORP_Nazev();
  std::string GetKraj();
  std::string GetKraj_Nazev();
  int32_t GetLV();
  int32_t GetLVc();
  TElement* GetMajitel();
  TElement* GetOLH();
  std::string GetVLASTNIK();
  int32_t GetMAJ_DRUH();
  std::string GetMAJ_KOD();
  std::string GetMAJ_Name();
  std::string GetMAJ_Adresa();
  std::string GetOLH_ID();
  std::string GetOLH_PR_TIT();
  std::string GetOLH_Name();
  std::string GetOLH_Adresa();

  uint8_t FVEK_ST = 0; // age class
  uint8_t FLVS = 0;
  uint8_t FKVAL_P = 0;
};

// Storey: a registered unit class with no members of its own.
class Tgis_Etaz : public Tgis_ForestUnit {
  KUV_CLASS(Tgis_Etaz)
};

void RegisterForestUnitClasses();

} // namespace kuv
