// Persons and taxators, to whom forest units are assigned, and the link lists through which a
// parcel group holds the stands and stand groups that lie on it.
#pragma once

#include "model/elements.h"

#include <cstdint>
#include <string>

namespace kuv {

class Tgis_ForestUnit;
class TWorld;

// A person: first name and surname, with the full name read and written as
// one text. Its Name is its full name. Owned like any owner entity (the
// person and taxator collections hold them).
class TPersonElement : public TOwnerEntity {
  KUV_CLASS(TPersonElement)
public:
  std::string GetName() const override { return GetFullName(); }
  void SetName(const std::string& name) override { SetFullName(name); }
  bool StoreName() const override { return false; }

  std::string GetFirstName() const { return FFirstName; }
  void SetFirstName(const std::string& value);
  std::string GetSecondName() const { return FSecondName; }
  void SetSecondName(const std::string& value);
  // The leading name (the surname with SwapName), then a blank and the other
  // name when that is not empty.
  std::string GetFullName() const;
  // Split at the first blank after the leading blanks and control
  // characters; with SwapName the left part is the surname.
  void SetFullName(const std::string& value);

  bool FSwapName = false;
  std::string FComment;
  int32_t FPIN = 0;

private:
  std::string FFirstName;
  std::string FSecondName;
};

// A list of persons; it owns them.
class TPerson_Collection : public TOwnerEntity {
  KUV_CLASS(TPerson_Collection)
};

// A taxator: its children are the forest units assigned to it, so a unit
// belongs to a taxator exactly when the taxator is among its owners. The
// units stay owned by their collections too; removing a unit from a
// taxator never frees it.
class Tgis_Taxator : public TPersonElement {
  KUV_CLASS(Tgis_Taxator)
public:
  // Takes forest units only, each once. When an ancestor of the unit
  // belongs to another taxator, that taxator's assignment is split
  // (ResetFU). While a load is under way it only adds the unit.
  void AddElement(TElement* element) override;
  // Run by the taxator of an ancestor of aFU: the ancestor at the level that
  // aFU's level code names leaves this taxator, and every unit of aFU's
  // class below it that is left without a taxator comes to this taxator.
  void ResetFU(Tgis_ForestUnit* aFU);
};

// The list of taxators of a project (the first one among the children of
// "Data").
class Tgis_Taxator_Collection : public TPerson_Collection {
  KUV_CLASS(Tgis_Taxator_Collection)
public:
  // The first taxator of the list whose full name is the given one, read as
  // a full name is written (blanks between the names count once), without
  // regard to case; nil when there is none.
  Tgis_Taxator* FindTaxator(const std::string& name);
  // The taxator of that name, made and added to the list when there is
  // none; nil for a name of blanks only.
  Tgis_Taxator* FindOrCreateTaxator(const std::string& name);
};

// The taxator collection of the project: the first child of that class of
// the object model's "Data" element (its name compared without regard to
// case); nil when there is none.
Tgis_Taxator_Collection* FindTaxatorCollection(TWorld* world);

// The stands that lie on a parcel group; owned by the group. Its name is
// fixed.
class TForest_ParcelConnectionEntity : public TOwnerEntity {
  KUV_CLASS(TForest_ParcelConnectionEntity)
public:
  std::string GetName() const override { return "SKP_Porosty"; }
  void SetName(const std::string&) override {}
  bool StoreName() const override { return false; }
};

// The stand groups linked to a parcel group themselves; owned by the group.
// Its name is fixed.
class TForest_ParcelDetailConnectionEntity : public TOwnerEntity {
  KUV_CLASS(TForest_ParcelDetailConnectionEntity)
public:
  std::string GetName() const override { return "SKP_Skupiny"; }
  void SetName(const std::string&) override {}
  bool StoreName() const override { return false; }
};

// The taxator values of a forest unit. The hierarchy links follow the
// owners anew at each call.

// The unit's own taxator: its first owner that is a taxator; nil when none.
Tgis_Taxator* OwnTaxator(Tgis_ForestUnit* unit);
// The taxator that covers the unit: an assignment on a higher level hides
// the lower ones.
Tgis_Taxator* EffectiveTaxator(Tgis_ForestUnit* unit);
// The level at which the effective taxator is assigned: "ODD", "DIL",
// "POR", "PSK", or "?".
std::string TaxatorLevelCode(Tgis_ForestUnit* unit);
// Assigns the unit to value (nil releases it) and clears the own
// assignments of every unit below it.
void AssignTaxator(Tgis_ForestUnit* unit, Tgis_Taxator* value);
// Hands value down to every unit of class cls at or below unit that has no
// effective taxator.
void SetTaxatorForClass(Tgis_ForestUnit* unit, Tgis_Taxator* value, const TClass* cls);

// Declares the taxator values of a unit class as published, not stored
// properties (compartments, sub-compartments, stands and stand groups).
template <class C> void DeclareTaxatorProperties(TClassBuilder<C>& b) {
  b.template Object<Tgis_Taxator, &C::Get_Taxator, &C::Set_Taxator>("_Taxator").Stored(false);
  b.template String<&C::GetTaxator, nullptr>("Taxator").Stored(false);
  b.template Integer<&C::GetTaxatorPIN, nullptr>("TaxatorPIN").Stored(false);
  b.template String<&C::GetTaxPro, nullptr>("TaxPro").Stored(false);
}

void RegisterTaxatorClasses();

} // namespace kuv
