// The root of the forest management model and its navigator: the chain of current units and the
// find and find-or-create operations that move along it.
#pragma once

#include "exchange/islh_models.h"
#include "geometry/rect_entity.h"
#include "model/element_ref.h"

#include <cstdint>
#include <string>

namespace kuv {

class Tgis_LHC;
class Tgis_LS;
class Tgis_Oddeleni;
class Tgis_Dilec;
class Tgis_Porost;
class Tgis_PorostniSkupina;
class Tgis_ItemsForestUnit;

// Its children are the forest management units; it owns nothing else. The
// chain of current units holds no ownership and reads nil for a unit that
// was freed. Created by scripts (or loaded) among the children of the
// object model's "Data" element.
class Tgis_ForestModel : public TRectEntity, public TForestModelSink {
  KUV_CLASS(Tgis_ForestModel)
public:
  Tgis_LHC* GetActualLHC() const { return FLHC.Get(); }
  void SetActualLHC(Tgis_LHC* value);
  Tgis_LS* GetActualLS() const { return FLS.Get(); }
  void SetActualLS(Tgis_LS* value);
  Tgis_Oddeleni* GetActualOddeleni() const { return FOddeleni.Get(); }
  void SetActualOddeleni(Tgis_Oddeleni* value);
  Tgis_Dilec* GetActualDilec() const { return FDilec.Get(); }
  void SetActualDilec(Tgis_Dilec* value);
  Tgis_Porost* GetActualPorost() const { return FPorost.Get(); }
  void SetActualPorost(Tgis_Porost* value);
  Tgis_PorostniSkupina* GetActualSkupina() const { return FSkupina.Get(); }
  void SetActualSkupina(Tgis_PorostniSkupina* value);

  Tgis_LHC* GetLHCCislo(int32_t Value);
  Tgis_LS* GetLSCislo(int32_t Value);
  Tgis_Oddeleni* GetOddeleniCislo(int32_t Value);
  Tgis_Dilec* GetDilecName(const std::string& Value);
  Tgis_Porost* GetPorostName(const std::string& Value);
  Tgis_PorostniSkupina* GetSkupinaName(const std::string& Value);

  TElement* CreateLHCCislo(int32_t Value) override;
  TElement* CreateLSCislo(int32_t Value) override;
  TElement* CreateOddeleniCislo(int32_t Value) override;
  TElement* CreateDilecName(const std::string& Value) override;
  TElement* CreatePorostName(const std::string& Value) override;
  TElement* CreateSkupinaName(const std::string& Value) override;
  TElement* CurrentDilec() override;
  void UpdateAllUnits() override;
  TElement* StandGroupAt(double x, double y) override;

  // The value is ignored: every assignment rebuilds the extents.
  void SetUpdateAll(bool) { UpdateAllUnits(); }
  // Sorts every level in place: units, districts and compartments by number,
  // sub-compartments and stands by name ignoring case, stand groups by age
  // class. A unit that holds itself below is skipped and reported once.
  void SortAll();
  // The value is ignored: every assignment sorts.
  void SetSort(bool) { SortAll(); }
  // The compartments of all districts of the current unit (the first unit
  // becomes current when there is none).
  int32_t GetOddCount();
  // A new "ODDS" list, owned by the caller, holding those compartments.
  TEntity* FindOdds();
  bool GetAutoCreate() const { return FAutoCreate; }
  void SetAutoCreate(bool value) { FAutoCreate = value; }
  int32_t GetLHC_Cislo() const;
  void SetLHC_Cislo(int32_t value);
  int32_t GetLHC_ROK() const;
  int32_t GetLS_Cislo() const;
  void SetLS_Cislo(int32_t value);
  int32_t GetOddeleni_Cislo() const;
  void SetOddeleni_Cislo(int32_t value);
  std::string GetDilec_Name() const;
  void SetDilec_Name(const std::string& value);
  std::string GetPorost_Name() const;
  void SetPorost_Name(const std::string& value);
  std::string GetSkupina_Name() const;
  void SetSkupina_Name(const std::string& value);

  // The whole path at once: unit, district, compartment, sub-compartment,
  // stand (and group), each found or created in the one before.
  Tgis_Porost* CreatePorost(int32_t aLHC, int32_t aLS, int32_t aOddeleni, const std::string& aDilec,
                            const std::string& aPorost);
  Tgis_PorostniSkupina* CreateSkupina(int32_t aLHC, int32_t aLS, int32_t aOddeleni,
                                      const std::string& aDilec, const std::string& aPorost,
                                      const std::string& aSkupina);

private:
  TElementRef<Tgis_LHC> FLHC;
  TElementRef<Tgis_LS> FLS;
  TElementRef<Tgis_Oddeleni> FOddeleni;
  TElementRef<Tgis_Dilec> FDilec;
  TElementRef<Tgis_Porost> FPorost;
  TElementRef<Tgis_PorostniSkupina> FSkupina;
  bool FAutoCreate = false;
};

void RegisterForestModelClasses();

} // namespace kuv
