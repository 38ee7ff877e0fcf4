// The forest units: the levels of the forest hierarchy and the thematic areas of a forest map,
// each a feature drawn with its colour code and area symbol.
#pragma once

#include "geometry/features.h"

#include <cstdint>
#include <string>

namespace kuv {

// The base of every forest unit: its colour code (Barva) and area symbol
// (Znacka). A unit may hold several area parts, gathered into one
// multi-part area.
class Tgis_ForestUnit : public TPropertyGeometryElement {
  KUV_CLASS(Tgis_ForestUnit)
public:
  bool GetMultiElement() override { return true; }
  const TClass* GetMultiElementClass() override;

  int32_t FBarva = 0;
  int32_t FZnacka = 0;
};

// The list of the sub-units of a unit; it owns them. Each subclass answers
// its fixed name, and setting the name is ignored.
class Tgis_ForestModelCollection : public TOwnerEntity {
  KUV_CLASS(Tgis_ForestModelCollection)
public:
  std::string GetName() const override { return {}; }
  void SetName(const std::string&) override {}
  Tgis_ForestUnit* GetForestUnit(int aIndex);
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

// A unit with sub-units, held in one collection child of the class that the
// subclass names; the collection is created on first insertion.
class Tgis_ItemsForestUnit : public Tgis_ForestUnit {
  KUV_CLASS(Tgis_ItemsForestUnit)
public:
  virtual const TClass* CollectionClass() const { return nullptr; }
  virtual const TClass* GetItemClass() const { return nullptr; }

  // The first child of the collection class (nil when there is none); found
  // anew at each call, so that it never outlives the child.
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
};

// Compartment.
class Tgis_Oddeleni : public Tgis_CisloForestUnit {
  KUV_CLASS(Tgis_Oddeleni)
public:
  const TClass* CollectionClass() const override;
  const TClass* GetItemClass() const override;
};

// Sub-compartment, identified by its name (normally one letter).
class Tgis_Dilec : public Tgis_ItemsForestUnit {
  KUV_CLASS(Tgis_Dilec)
public:
  const TClass* CollectionClass() const override;
  const TClass* GetItemClass() const override;
};

// Stand.
class Tgis_Porost : public Tgis_ItemsForestUnit {
  KUV_CLASS(Tgis_Porost)
public:
  const TClass* CollectionClass() const override;
  const TClass* GetItemClass() const override;
};

// Stand group: the area unit of the forest map. Its hatch number is also
// published as KOD_SRF.
class Tgis_PorostniSkupina : public Tgis_ForestUnit {
  KUV_CLASS(Tgis_PorostniSkupina)
public:
  int32_t GetGroup() override { return 110; }

  uint8_t FVEK_ST = 0; // age class
};

void RegisterForestUnitClasses();

} // namespace kuv
