// The thematic areas and points of a forest map.
#include "forest/forest_areas.h"

#include "geometry/geometry_elements.h"
#include "model/class_registry.h"

#include <unordered_set>
#include <vector>

namespace kuv {

// --- user and felling areas ---------------------------------------------------------

KUV_IMPLEMENT_CLASS(Tgis_UserAreaElement, Tgis_PorostniSkupina, "gis_ForestAreas") {
  using T = Tgis_UserAreaElement;
  // The group is read from the owner chain and writing it moves the area between collections, so
  // ownership is what records it and the property is not stored.
  b.Object<Tgis_PorostniSkupina, &T::Get_Skupina, &T::Set_Skupina>("_Skupina").Stored(false);
  b.Integer<&T::GetDruh, &T::SetDruh>("Druh");
  b.Integer<&T::GetUserID, &T::SetUserID>("UserID");
  // Five property names share one getter and one setter. The setter ignores its value, so writing
  // any of them leaves the area where it is.
  for (const char* name : {"Skupina", "PSK", "BZL", "OP", "JP"})
    b.String<&T::GetSkupina, &T::SetSkupina>(name).Stored(false);
}

namespace {

// The element lies at or below the area: among its owners, or their owners.
// A set of the elements met keeps the walk finite in any owner graph.
bool forestAreasLiesWithin(TElement* element, const TElement* area) {
  // Walks upwards with an explicit stack instead of recursion, so a deep owner chain costs no call
  // depth.
  std::vector<TElement*> todo{element};
  std::unordered_set<const TElement*> met;
  while (!todo.empty()) {
    TElement* e = todo.back();
    todo.pop_back();
    // Tested before the owners are followed, so an element counts as lying within itself.
    // moveToGroup therefore also refuses the area as its own group.
    if (e == area) return true;
    if (!met.insert(e).second) continue;
    for (int i = 0; i < e->GetOwnersCount(); ++i)
      if (TEntity* owner = e->GetOwnerEntity(i)) todo.push_back(owner);
  }
  return false;
}

} // namespace

Tgis_PorostniSkupina* Tgis_UserAreaElement::owningGroup(const TClass* collectionClass) {
  TEntity* collection = FindOwnerClass(collectionClass);
  if (!collection) return nullptr;
  return As<Tgis_PorostniSkupina>(collection->FindOwnerClass(&Tgis_PorostniSkupina::StaticClass()));
}

// Works in a fixed order: refuse a cyclic move, leave the present collection, then join the new
// one. A refused move returns before anything is changed, and a null group ends after the removal.
void Tgis_UserAreaElement::moveToGroup(const TClass* collectionClass, Tgis_PorostniSkupina* group) {
  // A group inside the area itself would make the area its own descendant.
  if (group && forestAreasLiesWithin(group, this)) return;
  // Setting the group that already holds the area returns here, so the area is not taken out and
  // added again.
  if (TEntity* present = FindOwnerClass(collectionClass)) {
    if (group && As<Tgis_PorostniSkupina>(
                     present->FindOwnerClass(&Tgis_PorostniSkupina::StaticClass())) == group)
      return;
    present->RemoveElement(this);
  }
  if (!group) return;
  TEntity* target = nullptr;
  // The first child of the wanted class is reused, so a new collection is made only for a group
  // without one. The cast relies on collectionClass being derived from TEntity.
  for (int i = 0; i < group->Count() && !target; ++i)
    if (TElement* child = group->At(i); child && child->InheritsFrom(collectionClass))
      target = static_cast<TEntity*>(child);
  if (!target) {
    target = static_cast<TEntity*>(collectionClass->CreateInstance());
    group->AddElement(target);
  }
  target->AddElement(this);
}

// A user area is itself a stand group by inheritance, so Get_Skupina can return another area. For
// area A held by area B in group G, the loop steps from B to G and asks G for its stand. A ring of
// areas gives null.
Tgis_Porost* Tgis_UserAreaElement::Get_Porost() {
  // Areas may be held by areas: climb them without recursion, each met once.
  std::unordered_set<Tgis_UserAreaElement*> met{this};
  Tgis_PorostniSkupina* group = Get_Skupina();
  while (auto* area = As<Tgis_UserAreaElement>(group)) {
    if (!met.insert(area).second) return nullptr;
    group = area->Get_Skupina();
  }
  // The loop has ended, so this group is no user area and the call cannot come back into this
  // override.
  return group ? group->Get_Porost() : nullptr;
}

std::string Tgis_UserAreaElement::GetSkupina() {
  Tgis_PorostniSkupina* group = Get_Skupina();
  return group ? group->GetSkupina() : std::string();
}

Tgis_PorostniSkupina* Tgis_UserAreaElement::Get_Skupina() {
  return owningGroup(&Tgis_UserCollection::StaticClass());
}

void Tgis_UserAreaElement::Set_Skupina(Tgis_PorostniSkupina* value) {
  moveToGroup(&Tgis_UserCollection::StaticClass(), value);
}

KUV_IMPLEMENT_CLASS(TTEZPlocha, Tgis_UserAreaElement, "gis_ForestAreas") {
  using T = TTEZPlocha;
  b.FieldInteger<&T::FZpusob>("Zpusob");
  b.FieldInteger<&T::FNalehavost>("Nalehavost");
}

// Get_Porost and GetSkupina of the base class call this virtual method, so for a felling area they
// resolve through the felling collection without overrides of their own.
Tgis_PorostniSkupina* TTEZPlocha::Get_Skupina() {
  return owningGroup(&Tgis_TezbaCollection::StaticClass());
}

void TTEZPlocha::Set_Skupina(Tgis_PorostniSkupina* value) {
  moveToGroup(&Tgis_TezbaCollection::StaticClass(), value);
}

std::string TTEZPlocha::GetName() const {
  return "TEZ " + std::to_string(FZpusob) + ":" + std::to_string(FNalehavost);
}

// --- hatched areas and points -------------------------------------------------------

KUV_IMPLEMENT_CLASS(TSRFPlocha, Tgis_ForestUnit, "gis_ForestAreas") {}

KUV_IMPLEMENT_CLASS(TTEZBod, TDiredPointElement, "gis_ForestAreas") {
  b.FieldInteger<&TTEZBod::FNalehavost>("Nalehavost");
}

KUV_IMPLEMENT_CLASS(TSRFBod, TDiredPointElement, "gis_ForestAreas") {
  b.FieldInteger<&TSRFBod::FVEK_ST>("VEK_ST");
}

// --- typology areas -----------------------------------------------------------------

KUV_IMPLEMENT_CLASS(Tgis_LT, Tgis_ForestUnit, "gis_ForestAreas") {
  using T = Tgis_LT;
  b.Float<&T::GetPlocha, &T::SetPlocha>("Plocha");
  b.Float<&T::GetVymera, &T::SetVymera>("Vymera");
  b.FieldString<&T::FLT>("LT");
  b.FieldString<&T::FSLT>("SLT");
  b.FieldInteger<&T::FLES_OBL>("LES_OBL");
  b.FieldString<&T::FLO_CAST>("LO_CAST");
  b.FieldInteger<&T::FUdrzba>("Udrzba");
  b.FieldString<&T::FZmena>("Zmena");
  b.FieldString<&T::FTVL>("TVL");
  b.FieldString<&T::FPLT>("PLT");
  // Computed from PLT, so it has no setter and is not stored.
  b.String<&T::GetPLT_, nullptr>("PLT_").Stored(false);
  b.FieldString<&T::FPLT_Nazev>("PLT_Nazev");
  b.FieldInteger<&T::FCHS>("CHS");
  b.FieldString<&T::FPCHS>("PCHS");
}

// Gives 0 when the geometry is absent or is not an area.
double Tgis_LT::GetPlocha() {
  auto* area = As<TAreaElement>(GetGeometry());
  return area ? area->GetArea() : 0;
}

// Without a "-" find returns npos, and substr then takes the whole string. "AB-3" gives "AB",
// while "-3" gives an empty string.
std::string Tgis_LT::GetPLT_() const { return FPLT.substr(0, FPLT.find('-')); }

void RegisterForestAreaClasses() {
  // Later calls return at once, so the classes are registered a single time.
  static bool done = false;
  if (done) return;
  done = true;
  for (const TClass* cls : {&Tgis_UserAreaElement::StaticClass(), &TTEZPlocha::StaticClass(),
                            &TSRFPlocha::StaticClass(), &TTEZBod::StaticClass(),
                            &TSRFBod::StaticClass(), &Tgis_LT::StaticClass()})
    RegisterElementClass(cls);
}

} // namespace kuv
