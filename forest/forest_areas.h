// The thematic areas and points of a forest map: user and felling areas
// attached to a stand group, hatched areas with their label points, felling
// points and forest typology areas.
#pragma once

#include "exchange/dired_elements.h"
#include "forest/forest_units.h"

#include <cstdint>
#include <string>

namespace kuv {

// A user area of a stand group: one area part (a new geometry replaces the
// present one), its kind (also its feature group) and its number within
// the group, which is also its name.
class Tgis_UserAreaElement : public Tgis_PorostniSkupina {
  KUV_CLASS(Tgis_UserAreaElement)
public:
  // The stand group whose user collection holds the area; nil when none.
  virtual Tgis_PorostniSkupina* Get_Skupina();
  // Moves the area into the user collection of the group (created when the
  // group has none); nil only takes it out of its present collection. A
  // group that lies within the area itself is refused.
  virtual void Set_Skupina(Tgis_PorostniSkupina* value);
  virtual void SetUserID(int32_t value) { FUserID = value; }

  int32_t GetUserID() const { return FUserID; }
  int32_t GetDruh() const { return FDruh; }
  void SetDruh(int32_t value) { FDruh = value; }

  // The owning group's stand, so that the stand-group values resolve
  // through the owning group.
  Tgis_Porost* Get_Porost() override;
  // The owning group's designation; empty without one. Writing does nothing.
  std::string GetSkupina();
  void SetSkupina(const std::string&) {}

  std::string GetName() const override { return std::to_string(FUserID); }
  int32_t GetGroup() override { return FDruh; }
  void SetGroup(int32_t value) override { FDruh = value; }
  bool GetMultiElement() override { return false; }

  int32_t FDruh = 0;
  int32_t FUserID = 0;

protected:
  // The group owning the area through a collection of the class, and the
  // move into such a collection of another group.
  Tgis_PorostniSkupina* owningGroup(const TClass* collectionClass);
  void moveToGroup(const TClass* collectionClass, Tgis_PorostniSkupina* group);
};

// Felling area, named by its method and urgency ("TEZ 3:1"); held in the
// felling collection of its stand group.
class TTEZPlocha : public Tgis_UserAreaElement {
  KUV_CLASS(TTEZPlocha)
public:
  Tgis_PorostniSkupina* Get_Skupina() override;
  void Set_Skupina(Tgis_PorostniSkupina* value) override;
  std::string GetName() const override;
  int32_t GetGroup() override { return 135; }

  int32_t FZpusob = 0;     // felling method code
  int32_t FNalehavost = 0; // urgency code
};

// Hatched area of the hatch layer; it may hold several area parts.
class TSRFPlocha : public Tgis_ForestUnit {
  KUV_CLASS(TSRFPlocha)
public:
  int32_t GetGroup() override { return 144; }
};

// Felling point.
class TTEZBod : public TDiredPointElement {
  KUV_CLASS(TTEZBod)
public:
  int32_t FNalehavost = 0; // urgency code
};

// Label point of a hatched area.
class TSRFBod : public TDiredPointElement {
  KUV_CLASS(TSRFBod)
public:
  int32_t FVEK_ST = 0; // age class
};

// Forest typology area. Its Plocha is the area of its geometry in square
// metres; its official area is a plain value.
class Tgis_LT : public Tgis_ForestUnit {
  KUV_CLASS(Tgis_LT)
public:
  double GetPlocha() override;
  double GetVymera() override { return FVymera; }
  void SetVymera(double value) override { FVymera = value; }
  // PLT up to its first "-"; all of PLT without one.
  std::string GetPLT_() const;

  std::string FLT;  // forest type
  std::string FSLT; // forest type group
  int32_t FLES_OBL = 0;
  std::string FLO_CAST;
  int32_t FUdrzba = 0;
  std::string FZmena;
  std::string FTVL;
  std::string FPLT;
  std::string FPLT_Nazev;
  int32_t FCHS = 0;
  std::string FPCHS;
};

void RegisterForestAreaClasses();

} // namespace kuv
