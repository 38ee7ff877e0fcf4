// Persons, taxators and the taxator rules of the forest hierarchy; the forest-parcel link lists.
#include "forest/taxators.h"

#include "forest/forest_areas.h"
#include "forest/forest_units.h"
#include "model/class_registry.h"
#include "model/loading_scope.h"
#include "model/worlds.h"
#include "platform/locale_text.h"

#include <functional>
#include <unordered_set>
#include <vector>

namespace kuv {

namespace {

// Keeps persons and taxators, and decides which taxator applies to a forest unit. A taxator's list
// holds the units assigned to it directly, and OwnTaxator finds that assignment through the owner
// search. EffectiveTaxator adds the hierarchy, in which an assignment higher up wins over a lower
// one. AssignTaxator therefore clears what lies below the unit, while AddElement and ResetFU break
// up an ancestor's assignment when a unit beneath it gets a different taxator. Both rest on the
// helpers that climb and walk the hierarchy.
std::string taxTrim(const std::string& text) {
  // Tabs and line ends are not trimmed, only spaces and NUL characters.
  auto skip = [](char c) { return c == ' ' || c == '\0'; };
  size_t begin = 0, end = text.size();
  while (begin < end && skip(text[begin])) ++begin;
  while (end > begin && skip(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// --- the hierarchy, followed through the owners --------------------------------------

enum class TaxLevel { Other, Compartment, SubCompartment, Stand, StandGroup };

TaxLevel taxLevelOf(const Tgis_ForestUnit* unit) {
  if (As<Tgis_Oddeleni>(unit)) return TaxLevel::Compartment;
  if (As<Tgis_Dilec>(unit)) return TaxLevel::SubCompartment;
  if (As<Tgis_Porost>(unit)) return TaxLevel::Stand;
  // The user and felling areas derive from the stand group but keep the
  // base rules.
  if (As<Tgis_PorostniSkupina>(unit) && !As<Tgis_UserAreaElement>(unit))
    return TaxLevel::StandGroup;
  return TaxLevel::Other;
}

// The unit whose collection holds unit; nil when there is none.
Tgis_ItemsForestUnit* taxParentUnit(Tgis_ForestUnit* unit) {
  TEntity* items = unit->FindOwnerClass(&Tgis_ForestModelCollection::StaticClass());
  if (!items) return nullptr;
  return As<Tgis_ItemsForestUnit>(items->FindOwnerClass(&Tgis_ItemsForestUnit::StaticClass()));
}

// A parent of another class counts as none, so a climb through an unexpected nesting ends in null.
template <class P> P* taxParentAs(Tgis_ForestUnit* unit) { return As<P>(taxParentUnit(unit)); }

// The ancestor of the given level: the compartment of a sub-compartment,
// stand or stand group, the sub-compartment of a stand or stand group, the
// stand of a stand group. Each step goes one level up, so this ends.
Tgis_ForestUnit* taxAncestorAt(Tgis_ForestUnit* unit, TaxLevel level) {
  Tgis_ForestUnit* at = unit;
  // The comparison relies on TaxLevel being declared from the top of the hierarchy down. From a
  // stand group to the compartment, from runs StandGroup, Stand, SubCompartment, Compartment and
  // then stops.
  for (TaxLevel from = taxLevelOf(unit); at && from > level;) {
    switch (from) {
    case TaxLevel::StandGroup:
      at = taxParentAs<Tgis_Porost>(at);
      from = TaxLevel::Stand;
      break;
    case TaxLevel::Stand:
      at = taxParentAs<Tgis_Dilec>(at);
      from = TaxLevel::SubCompartment;
      break;
    case TaxLevel::SubCompartment:
      at = taxParentAs<Tgis_Oddeleni>(at);
      from = TaxLevel::Compartment;
      break;
    default:
      return nullptr;
    }
  }
  // If no step was taken, the unit is already at or above the level, and the answer is null rather
  // than the unit itself.
  return at == unit ? nullptr : at;
}

// Walks the units below root in collection order, root first, without
// recursion. visit answers whether to go below the unit it was given. A
// unit met again on its own path (a unit made its own descendant) is
// skipped, and the walk says so once.
void taxWalkUnits(Tgis_ForestUnit* root, const std::function<bool(Tgis_ForestUnit*)>& visit) {
  struct Frame {
    Tgis_ItemsForestUnit* unit;
    int next;
  };
  std::vector<Frame> path;
  // Holds just the units on the current path, so a unit reached through two separate branches is
  // visited in both.
  std::unordered_set<const TElement*> onPath;
  bool told = false;
  auto enter = [&](Tgis_ForestUnit* unit) {
    if (!visit(unit)) return;
    auto* items = As<Tgis_ItemsForestUnit>(unit);
    if (!items) return;
    path.push_back({items, 0});
    onPath.insert(items);
  };
  enter(root);
  while (!path.empty()) {
    Frame& top = path.back();
    Tgis_ForestModelCollection* items = top.unit->GetItems();
    // The collection and its count are read again on each round, since visit may have changed
    // them.
    if (!items || top.next >= items->Count()) {
      onPath.erase(top.unit);
      path.pop_back();
      continue;
    }
    // The index moves on before the sub-unit is entered, so the walk resumes with the next one.
    // Entering can also grow the vector and move its frames, so top must not be used after that
    // call.
    auto* sub = As<Tgis_ForestUnit>(items->At(top.next++));
    if (!sub) continue;
    if (onPath.count(sub)) {
      if (!told) {
        told = true;
        root->PostTextMsg(8,
                          "The forest unit " + sub->GetName() +
                              " is among its own sub-units; it is skipped there.",
                          nullptr);
      }
      continue;
    }
    enter(sub);
  }
}

void taxAssignOwn(Tgis_ForestUnit* unit, Tgis_Taxator* value) {
  Tgis_Taxator* old = OwnTaxator(unit);
  if (value == old) return;
  // The old taxator lets go first; AddElement then evaluates the unit's effective taxator without
  // the old assignment in the way.
  if (old) old->RemoveElement(unit);
  if (value) value->AddElement(unit);
}

} // namespace

// --- TPersonElement ------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TPersonElement, TOwnerEntity, "e_People") {
  using T = TPersonElement;
  b.String<&T::GetFirstName, &T::SetFirstName>("FirstName");
  b.String<&T::GetSecondName, &T::SetSecondName>("SecondName");
  // Not stored, because it is put together from the two names and SwapName.
  b.String<&T::GetFullName, &T::SetFullName>("FullName").Stored(false);
  b.FieldBoolean<&T::FSwapName>("SwapName");
  b.FieldString<&T::FComment>("Comment");
  b.FieldInteger<&T::FPIN>("PIN");
}

void TPersonElement::SetFirstName(const std::string& value) { FFirstName = taxTrim(value); }

void TPersonElement::SetSecondName(const std::string& value) { FSecondName = taxTrim(value); }

std::string TPersonElement::GetFullName() const {
  const std::string& lead = FSwapName ? FSecondName : FFirstName;
  const std::string& other = FSwapName ? FFirstName : FSecondName;
  // An empty second part adds no trailing blank.
  return other.empty() ? lead : lead + " " + other;
}

void TPersonElement::SetFullName(const std::string& value) {
  size_t begin = 0;
  while (begin < value.size() && static_cast<unsigned char>(value[begin]) <= ' ') ++begin;
  // The first blank after the leading ones splits the name, and the setters trim the rest: " A  B
  // C" gives "A" and "B C".
  size_t blank = value.find(' ', begin);
  std::string left = value.substr(begin, blank == std::string::npos ? blank : blank - begin);
  std::string rest = blank == std::string::npos ? std::string() : value.substr(blank + 1);
  // With swapped names the first word is the second name, matching the order in which GetFullName
  // puts them together.
  if (FSwapName) {
    SetSecondName(left);
    SetFirstName(rest);
  } else {
    SetFirstName(left);
    SetSecondName(rest);
  }
}

KUV_IMPLEMENT_CLASS(TPerson_Collection, TOwnerEntity, "e_People") {}

// --- Tgis_Taxator --------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(Tgis_Taxator, TPersonElement, "e_People") {}

void Tgis_Taxator::AddElement(TElement* element) {
  auto* unit = As<Tgis_ForestUnit>(element);
  // Elements other than forest units are ignored, and a unit already in the list is not added
  // twice.
  if (!unit || IndexOf(unit) >= 0) return;
  TPersonElement::AddElement(unit);
  // A load only sets what the file holds.
  if (IsLoadUnderWay()) return;
  Tgis_Taxator* effective = EffectiveTaxator(unit);
  // Higher levels win, so an ancestor's taxator would still hide the new assignment. That taxator
  // has to give up the ancestor.
  if (effective && effective != this) effective->ResetFU(unit);
}

// Replaces this taxator's assignment of an ancestor by assignments at the level of aFU. Suppose a
// compartment with stands S1, S2 and S3 belongs to A, and S2 is added to B. A gets ResetFU(S2),
// the level code is "ODD", the compartment leaves A, and S1 and S3 are assigned to A one by one.
// S2 already has B and is passed over.
void Tgis_Taxator::ResetFU(Tgis_ForestUnit* aFU) {
  if (!aFU) return;
  const std::string code = TaxatorLevelCode(aFU);
  TaxLevel level;
  if (code == "ODD")
    level = TaxLevel::Compartment;
  else if (code == "DIL")
    level = TaxLevel::SubCompartment;
  else if (code == "POR")
    level = TaxLevel::Stand;
  else
    return;
  Tgis_ForestUnit* ancestor = taxAncestorAt(aFU, level);
  // Nothing is split unless the ancestor is assigned to this very taxator.
  if (!ancestor || ancestor->ClassType() == aFU->ClassType() || IndexOf(ancestor) < 0) return;
  RemoveElement(ancestor);
  // This must follow the removal: SetTaxatorForClass fills only units without an effective
  // taxator, and with the ancestor still assigned they would all inherit one.
  SetTaxatorForClass(ancestor, this, aFU->ClassType());
}

KUV_IMPLEMENT_CLASS(Tgis_Taxator_Collection, TPerson_Collection, "e_People") {}

Tgis_Taxator* Tgis_Taxator_Collection::FindTaxator(const std::string& name) {
  // The name as a taxator would hold it: blanks between the names count once.
  TPersonElement scratch;
  scratch.SetFullName(name);
  const std::string wanted = scratch.GetFullName();
  for (int i = 0; i < Count(); ++i) {
    auto* taxator = As<Tgis_Taxator>(At(i));
    // The first match in collection order wins. The full name is trimmed because an empty leading
    // name leaves a blank at its start.
    if (taxator && LocaleSameText(taxTrim(taxator->GetFullName()), wanted)) return taxator;
  }
  return nullptr;
}

Tgis_Taxator* Tgis_Taxator_Collection::FindOrCreateTaxator(const std::string& name) {
  TPersonElement scratch;
  scratch.SetFullName(name);
  // A blank name ends here, before the search, so it neither matches a nameless taxator nor
  // creates one.
  if (scratch.GetFullName().empty()) return nullptr;
  if (Tgis_Taxator* found = FindTaxator(name)) return found;
  auto* taxator = new Tgis_Taxator;
  taxator->SetFullName(name);
  AddElement(taxator);
  return taxator;
}

Tgis_Taxator_Collection* FindTaxatorCollection(TWorld* world) {
  // A missing world, object model or "Data" entity each leads to null.
  TObjectModel* objects = world ? world->GetObjectModel() : nullptr;
  auto* data = objects ? As<TEntity>(objects->FindElementName("Data")) : nullptr;
  return data ? data->FindElement<Tgis_Taxator_Collection>() : nullptr;
}

// --- link lists ----------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TForest_ParcelConnectionEntity, TOwnerEntity, "e_People") {}
KUV_IMPLEMENT_CLASS(TForest_ParcelDetailConnectionEntity, TOwnerEntity, "e_People") {}

// --- taxator values of the forest units ----------------------------------------------

Tgis_Taxator* OwnTaxator(Tgis_ForestUnit* unit) {
  // Accepts null, so callers can pass the result of an ancestor lookup unchecked.
  return unit ? As<Tgis_Taxator>(unit->FindOwnerClass(&Tgis_Taxator::StaticClass())) : nullptr;
}

// The chain goes at most three levels up, one class level at each step.
Tgis_Taxator* EffectiveTaxator(Tgis_ForestUnit* unit) {
  if (!unit) return nullptr;
  Tgis_ForestUnit* above = nullptr;
  switch (taxLevelOf(unit)) {
  case TaxLevel::SubCompartment:
    // The compartment is asked first: if it has taxator A and the sub-compartment B, the answer is
    // A.
    if (Tgis_Taxator* t = OwnTaxator(taxAncestorAt(unit, TaxLevel::Compartment))) return t;
    return OwnTaxator(unit);
  case TaxLevel::Stand:
    above = taxAncestorAt(unit, TaxLevel::SubCompartment);
    break;
  case TaxLevel::StandGroup:
    above = taxAncestorAt(unit, TaxLevel::Stand);
    break;
  default:
    return OwnTaxator(unit);
  }
  // The recursion reaches the top before any own assignment counts. Without a parent, above is
  // null, the call returns null and the unit's own taxator decides.
  if (Tgis_Taxator* t = EffectiveTaxator(above)) return t;
  return OwnTaxator(unit);
}

// Names the level whose assignment decides the effective taxator, in the same top-down order as
// EffectiveTaxator. A stand group under an assigned compartment answers "ODD"; one with only its
// own taxator answers "PSK". A compartment answers "ODD" even when it has no taxator.
std::string TaxatorLevelCode(Tgis_ForestUnit* unit) {
  if (!unit) return "?";
  switch (taxLevelOf(unit)) {
  case TaxLevel::Compartment:
    return "ODD";
  case TaxLevel::SubCompartment:
    if (OwnTaxator(taxAncestorAt(unit, TaxLevel::Compartment))) return "ODD";
    return EffectiveTaxator(unit) ? "DIL" : "?";
  case TaxLevel::Stand: {
    Tgis_ForestUnit* dilec = taxAncestorAt(unit, TaxLevel::SubCompartment);
    if (EffectiveTaxator(dilec)) return TaxatorLevelCode(dilec);
    return EffectiveTaxator(unit) ? "POR" : "?";
  }
  case TaxLevel::StandGroup: {
    Tgis_ForestUnit* stand = taxAncestorAt(unit, TaxLevel::Stand);
    if (EffectiveTaxator(stand)) return TaxatorLevelCode(stand);
    return EffectiveTaxator(unit) ? "PSK" : "?";
  }
  default:
    return "?";
  }
}

void AssignTaxator(Tgis_ForestUnit* unit, Tgis_Taxator* value) {
  if (!unit) return;
  taxAssignOwn(unit, value);
  // The unit's assignment replaces every assignment below it.
  taxWalkUnits(unit, [unit](Tgis_ForestUnit* below) {
    // The walk starts with the unit itself, whose new assignment must stay.
    if (below != unit) taxAssignOwn(below, nullptr);
    return true;
  });
}

void SetTaxatorForClass(Tgis_ForestUnit* unit, Tgis_Taxator* value, const TClass* cls) {
  if (!unit) return;
  taxWalkUnits(unit, [value, cls](Tgis_ForestUnit* below) {
    if (below->ClassType() != cls) return true;
    // Units that already have a taxator, their own or an inherited one, are left alone.
    if (!EffectiveTaxator(below)) AssignTaxator(below, value);
    // No need to go deeper: AssignTaxator has walked the units below, or they inherit from this
    // one.
    return false;
  });
}

Tgis_Taxator* Tgis_ForestUnit::Get_Taxator() { return EffectiveTaxator(this); }
void Tgis_ForestUnit::Set_Taxator(Tgis_Taxator* value) { AssignTaxator(this, value); }

std::string Tgis_ForestUnit::GetTaxator() {
  Tgis_Taxator* taxator = EffectiveTaxator(this);
  // A unit without a taxator reads "-" here and 0 as its PIN.
  return taxator ? taxator->GetName() : "-";
}

int32_t Tgis_ForestUnit::GetTaxatorPIN() {
  Tgis_Taxator* taxator = EffectiveTaxator(this);
  return taxator ? taxator->FPIN : 0;
}

std::string Tgis_ForestUnit::GetTaxPro() { return TaxatorLevelCode(this); }

void Tgis_ForestUnit::SetTaxatorForClass(Tgis_Taxator* Taxator, const TClass* UnitClass) {
  // The qualifier is needed because the plain name would find this member instead of the free
  // function.
  kuv::SetTaxatorForClass(this, Taxator, UnitClass);
}

void RegisterTaxatorClasses() {
  // Later calls return at once, so the classes are registered a single time.
  static bool done = false;
  if (done) return;
  done = true;
  // The person collection is a base only.
  for (const TClass* cls :
       {&TPersonElement::StaticClass(), &TForest_ParcelConnectionEntity::StaticClass(),
        &TForest_ParcelDetailConnectionEntity::StaticClass(), &Tgis_Taxator::StaticClass(),
        &Tgis_Taxator_Collection::StaticClass()})
    RegisterElementClass(cls);
}

} // namespace kuv
