// Joining, duplicating and cleaning forest models.
#include "forest/model_join.h"

#include "forest/forest_model.h"
#include "forest/forest_units.h"
#include "forest/unit_walk.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "platform/ui_service.h"

#include <unordered_set>
#include <vector>

namespace kuv {

// Joins forest models, rebuilds selected parts of one model inside another, and merges repeated
// units. Joining and duplicating both walk down from LHC through LS and Oddeleni to Dilec, and
// they count on each Create call of the target leaving its unit current for the next, so these
// calls must run from the top level down. Joining puts the source's own Dilec elements into the
// target, while duplicating makes new stands and groups and hands them the source geometry.
// Cleaning walks one model bottom-up and moves the contents of a repeated unit before freeing it.
// Helpers shared by the tools climb the owners and keep lists free of repeats.
KUV_IMPLEMENT_CLASS(TJoinForestModel, TTool, "gis_ForestUtils") {
  using T = TJoinForestModel;
  // ForestModel has no field of its own: its accessors go through the tool's Input, while
  // ForestModel1 is held in a reference.
  b.Object<Tgis_ForestModel, &T::GetForestModel, &T::SetForestModel>("ForestModel");
  b.Object<Tgis_ForestModel, &T::GetForestModel1, &T::SetForestModel1>("ForestModel1");
  b.Boolean<&T::GetCHeckLHCNumber, &T::SetCHeckLHCNumber>("CHeckLHCNumber");
}

KUV_IMPLEMENT_CLASS(TDuplicateForestModelForSelect, TJoinForestModel, "gis_ForestUtils") {
  using T = TDuplicateForestModelForSelect;
  b.Object<TEntity, &T::GetSelect, &T::SetSelect>("Select");
  b.Object<TEntity, &T::GetDETAreas, &T::SetDETAreas>("DETAreas");
  b.Object<TEntity, &T::GetZAKAreas, &T::SetZAKAreas>("ZAKAreas");
  b.Boolean<&T::GetSelectIsZAK, &T::SetSelectIsZAK>("SelectIsZAK");
}

KUV_IMPLEMENT_CLASS(TSolveForestModelMishMash, TTool, "gis_ForestUtils") {
  using T = TSolveForestModelMishMash;
  b.Object<Tgis_ForestModel, &T::GetForestModel, &T::SetForestModel>("ForestModel");
  b.Boolean<&T::GetFreeEmptyItems, &T::SetFreeEmptyItems>("FreeEmptyItems");
  b.Object<TEntity, &T::GetZAKAreas, &T::SetZAKAreas>("ZAKAreas");
  b.Object<TEntity, &T::GetDETAreas, &T::SetDETAreas>("DETAreas");
  b.Boolean<&T::GetSilentMode, &T::SetSilentMode>("SilentMode");
}

namespace {

// The first unit of class U above the unit, through the collections that
// hold it (the first holder on each level).
template <class U> U* unitAbove(TElement* element) {
  // Owners may form a ring. A unit met a second time fails the insert, which ends the climb with
  // nil instead of looping forever.
  std::unordered_set<const TElement*> seen;
  TElement* current = element;
  while (current && seen.insert(current).second) {
    TElement* next = nullptr;
    for (int i = 0; i < current->GetOwnersCount() && !next; ++i) {
      // An owner that is not a unit collection gives nil here, and the inner loop is then skipped.
      auto* list = As<Tgis_ForestModelCollection>(current->GetOwnerEntity(i));
      for (int j = 0; list && j < list->GetOwnersCount() && !next; ++j)
        next = As<Tgis_ItemsForestUnit>(list->GetOwnerEntity(j));
    }
    // The test follows the step up, so the climb starts with the holder and not with the element
    // passed in.
    if (auto* found = As<U>(next)) return found;
    current = next;
  }
  return nullptr;
}

// Copies the published properties of those names that both units have.
void copyPublished(TElement* from, TElement* to, std::initializer_list<const char*> names) {
  // A name that either side lacks is skipped without a message. The qualified TElement:: calls
  // bypass any override of HasPropertyByName, so only the base class's answer counts.
  for (const char* name : names)
    if (from->TElement::HasPropertyByName(name) && to->TElement::HasPropertyByName(name))
      to->SetPropertyStringByName(name, from->GetPropertyStringByName(name));
}

// Hands the source's properties element itself to the other unit. A source without properties
// leaves those of the target in place.
void shareProperties(Tgis_ForestUnit* from, Tgis_ForestUnit* to) {
  TElement* properties = from->GetProperties();
  if (properties && properties != to->GetProperties()) to->SetProperties(properties);
}

// True when the unit holds the geometry already, itself or as its parts.
bool holdsGeometry(Tgis_ForestUnit* unit, TGeometry* geometry) {
  TGeometry* current = unit->GetGeometry();
  if (!current) return false;
  if (current == geometry) return true;
  // Without a multi class, or when the current geometry is not of it, there are no parts to search
  // and only the identical geometry counts as held.
  const TClass* multi = unit->GetMultiElementClass();
  if (!multi || !current->InheritsFrom(multi)) return false;
  if (!geometry->InheritsFrom(multi)) return current->IndexOf(geometry) >= 0;
  // A multi geometry is held only if all its parts are: with parts A and B in the unit, a geometry
  // of A and C fails at C and is reported as not held.
  for (int i = 0; i < geometry->Count(); ++i)
    if (current->IndexOf(geometry->At(i)) < 0) return false;
  return true;
}

// The list may be nil, which lets callers pass optional area lists unchecked. Repeats are
// recognised by element identity, not by name or number.
void addOnce(TEntity* list, TElement* element) {
  if (list && element && list->IndexOf(element) < 0) list->AddElement(element);
}

} // namespace

// --- joining ------------------------------------------------------------------------

Tgis_ForestModel* TJoinForestModel::GetForestModel() const {
  return As<Tgis_ForestModel>(GetInput());
}
void TJoinForestModel::SetForestModel(Tgis_ForestModel* value) { SetInput(value); }

std::string TJoinForestModel::NumberToPropertyName(int32_t number) {
  if (number == 0) return "ForestModel1";
  if (number == 1) return "ForestModel";
  return {};
}

void TJoinForestModel::DoIt() {
  TTool::DoIt();
  Tgis_ForestModel* target = GetForestModel();
  Tgis_ForestModel* source = FForestModel1.Get();
  if (!target || !source) {
    UI().ShowMessage("Chybí jeden z modelů LHC pro spojení!");
    return;
  }
  // Walking a model while adding its own sub-compartments to it would
  // never end well: refused.
  if (target == source) {
    UI().ShowMessage("Model LHC nelze spojit se sebou samým!");
    return;
  }
  for (int l = 0; l < source->Count(); ++l) {
    auto* lhc = As<Tgis_LHC>(source->At(l));
    if (!lhc) continue;
    bool anyUnit = false;
    // Looked up again for each source LHC, because an earlier round may have created the first one
    // in an empty target.
    for (int i = 0; i < target->Count() && !anyUnit; ++i) anyUnit = As<Tgis_LHC>(target->At(i));
    // With the number check on, source LHC 7 goes under LHC 7 of the target. With it off, it goes
    // under the first LHC there, say 5, and its number is ignored. An empty target gets a new LHC
    // either way.
    if (FCHeckLHCNumber || !anyUnit) {
      target->CreateLHCCislo(lhc->GetCislo());
    } else {
      for (int i = 0; i < target->Count(); ++i)
        if (auto* first = As<Tgis_LHC>(target->At(i))) {
          target->SetActualLHC(first);
          break;
        }
    }
    Tgis_ForestModelCollection* districts = lhc->GetItems();
    for (int d = 0; districts && d < districts->Count(); ++d) {
      auto* ls = As<Tgis_LS>(districts->At(d));
      // A district that could not be created is skipped whole; otherwise its Oddeleni units would
      // be created under whichever LS was current before.
      if (!ls || !target->CreateLSCislo(ls->GetCislo())) continue;
      Tgis_ForestModelCollection* odds = ls->GetItems();
      for (int o = 0; odds && o < odds->Count(); ++o) {
        auto* odd = As<Tgis_Oddeleni>(odds->At(o));
        if (!odd) continue;
        // Created before the sub-compartments are looked at, so an Oddeleni without any still
        // appears in the target.
        auto* into = As<Tgis_Oddeleni>(target->CreateOddeleniCislo(odd->GetCislo()));
        Tgis_ForestModelCollection* dilce = odd->GetItems();
        // If both models share this very Oddeleni, its sub-compartments are already in place and
        // there is nothing to add.
        if (!into || into == odd || !dilce) continue;
        if (!into->GetItems()) into->SetItems(new Tgis_DilecCollection);
        Tgis_ForestModelCollection* intoDilce = into->GetItems();
        // The same elements are added, not copies, so a later change to one shows in both models.
        // Repeating the join adds none twice, but different elements with equal names stay side by
        // side.
        for (int i = 0; i < dilce->Count(); ++i) addOnce(intoDilce, dilce->At(i));
      }
    }
  }
  // Updating and sorting wait until everything is added, so the target's collections are not
  // reordered during the walk.
  target->UpdateAllUnits();
  target->SortAll();
}

// --- duplicating a selection --------------------------------------------------------

std::string TDuplicateForestModelForSelect::NumberToPropertyName(int32_t number) {
  // Replaces the numbering of the base class rather than extending it: 0 means Select here, and
  // ForestModel and ForestModel1 have no number.
  switch (number) {
  case 0:
    return "Select";
  case 1:
    return "DETAreas";
  case 2:
    return "ZAKAreas";
  case 3:
    return "SelectIsZAK";
  default:
    return {};
  }
}

void TDuplicateForestModelForSelect::DoIt() {
  TTool::DoIt();
  // Error holds a code in this tool: 0 for a normal end, 1 for no model, 2 for an element that is
  // no forest unit, 3 for the wrong kind of unit, 4 for duplicating a unit into itself.
  SetError(0);
  if (!GetForestModel()) {
    UI().ShowMessage("Chybí Forest Model!");
    SetError(1);
    return;
  }
  TEntity* select = FSelect.Get();
  // An empty selection is not an error: the run ends without a message and with code 0.
  if (!select || select->Count() == 0) return;
  // The selection is copied first because the run may lengthen it: if Select is also the DETAreas
  // list, each new group is appended to the list being read.
  std::vector<TElementRef<TElement>> elements;
  for (int i = 0; i < select->Count(); ++i) elements.emplace_back(select->At(i));
  for (const TElementRef<TElement>& element : elements)
    if (TElement* e = element.Get(); e && !duplicate(e)) break;
  // Also after a stop: what was made keeps its extents right.
  finish();
}

void TDuplicateForestModelForSelect::finish() {
  if (Tgis_ForestModel* target = GetForestModel()) target->UpdateAllUnits();
  // Only lists that are a TRectEntity are refreshed; others are left as they are.
  for (TEntity* areas : {FDETAreas.Get(), FZAKAreas.Get()})
    if (auto* rect = As<TRectEntity>(areas)) rect->Update();
}

// Finds or creates the path from LHC down to the stand, then the groups. True also covers elements
// that were skipped, so one incomplete element does not stop the rest; false follows a message and
// an error code.
bool TDuplicateForestModelForSelect::duplicate(TElement* element) {
  Tgis_ForestModel* target = GetForestModel();
  if (!As<Tgis_ForestUnit>(element)) {
    UI().ShowMessage("ForestModel neznámý typ výběru!");
    SetError(2);
    return false;
  }
  Tgis_Porost* stand = nullptr;
  if (FSelectIsZAK) {
    stand = As<Tgis_Porost>(element);
    if (!stand) {
      UI().ShowMessage("FM por Chybný typ výběru!");
      SetError(3);
      return false;
    }
  } else {
    if (!As<Tgis_PorostniSkupina>(element)) {
      UI().ShowMessage("FM psk Chybný typ výběru!");
      SetError(3);
      return false;
    }
    // A selected group brings its stand along, since the new group needs one to be created in.
    stand = unitAbove<Tgis_Porost>(element);
  }
  auto* lhc = unitAbove<Tgis_LHC>(element);
  auto* ls = unitAbove<Tgis_LS>(element);
  auto* odd = unitAbove<Tgis_Oddeleni>(element);
  auto* dilec = unitAbove<Tgis_Dilec>(element);
  // An element outside a whole hierarchy has no path to rebuild.
  if (!stand || !lhc || !ls || !odd || !dilec) return true;

  bool newUnit = false;
  if (!target->GetLHCCislo(lhc->GetCislo())) {
    target->CreateLHCCislo(lhc->GetCislo());
    newUnit = true;
  }
  Tgis_LHC* into = target->GetActualLHC();
  // The selection lies in the target itself. This is checked before any lower unit is created, so
  // the model gains none from the refused element.
  if (into == lhc) {
    UI().ShowMessage("Pokoušíte se duplikovat model LHC do sebe sama!");
    SetError(4);
    return false;
  }
  // Only an LHC created just now takes over these fields; one found in the target keeps its own.
  if (newUnit && into) {
    into->FNazev = lhc->FNazev;
    into->FLHC_TRM = lhc->FLHC_TRM;
  }
  target->CreateLSCislo(ls->GetCislo());
  target->CreateOddeleniCislo(odd->GetCislo());
  target->CreateDilecName(dilec->GetName());
  if (!target->GetActualDilec()) return true;

  // A stand already there is reused unchanged. When two groups of one stand are selected, the
  // first creates it and the second finds it.
  auto* newStand = target->GetPorostName(stand->GetName());
  if (!newStand) {
    newStand = As<Tgis_Porost>(target->CreatePorostName(stand->GetName()));
    if (!newStand) return true;
    newStand->FBarva = stand->FBarva;
    newStand->FZnacka = stand->FZnacka;
    copyPublished(stand, newStand, {"KVAL_P", "KATS", "ZVL_STATUT", "KAT_Poznamka"});
    shareProperties(stand, newStand);
    if (TGeometry* geometry = stand->GetGeometry()) {
      // A stand is listed in ZAKAreas only when it is new and has geometry.
      newStand->SetGeometry(geometry);
      addOnce(FZAKAreas.Get(), newStand);
    }
  }

  std::vector<TElementRef<Tgis_PorostniSkupina>> groups;
  if (!FSelectIsZAK) {
    // Never nil, as the kind was checked above. In this mode only the selected group is
    // duplicated, not its neighbours in the stand.
    groups.emplace_back(As<Tgis_PorostniSkupina>(element));
  } else if (Tgis_ForestModelCollection* items = stand->GetItems()) {
    for (int i = 0; i < items->Count(); ++i)
      if (auto* group = As<Tgis_PorostniSkupina>(items->At(i))) groups.emplace_back(group);
  }
  for (const auto& ref : groups) {
    Tgis_PorostniSkupina* group = ref.Get();
    if (!group) continue;
    target->GetSkupinaName(group->GetName());
    auto* newGroup = As<Tgis_PorostniSkupina>(target->CreateSkupinaName(group->GetName()));
    if (!newGroup || newGroup == group) continue;
    // Unlike the stand's fields, these are written on every run, so a repeated duplication
    // refreshes them from the source.
    newGroup->FVEK_ST = group->FVEK_ST;
    newGroup->FBarva = group->FBarva;
    newGroup->FZnacka = group->FZnacka;
    copyPublished(group, newGroup, {"LVS"});
    shareProperties(group, newGroup);
    // Duplicating the same selection again adds no second copy of a part.
    if (TGeometry* geometry = group->GetGeometry(); geometry && !holdsGeometry(newGroup, geometry))
      newGroup->AddGeometry(geometry);
    // New groups are listed even without geometry, in contrast to stands.
    addOnce(FDETAreas.Get(), newGroup);
  }
  return true;
}

// --- cleaning -----------------------------------------------------------------------

Tgis_ForestModel* TSolveForestModelMishMash::GetForestModel() const {
  return As<Tgis_ForestModel>(GetInput());
}
void TSolveForestModelMishMash::SetForestModel(Tgis_ForestModel* value) { SetInput(value); }

void TSolveForestModelMishMash::DoIt() {
  TTool::DoIt();
  SetError(0);
  FEmptyUnits = 0;
  Tgis_ForestModel* model = GetForestModel();
  if (!model) {
    UI().ShowMessage("Model LHC chybí nebo není modelem LHC!");
    return;
  }
  // The LHC units are only starting points: they are not compared with each other or freed here,
  // and the merging begins with their sub-units.
  std::vector<TElementRef<Tgis_LHC>> units;
  for (int i = 0; i < model->Count(); ++i)
    if (auto* lhc = As<Tgis_LHC>(model->At(i))) units.emplace_back(lhc);
  for (const auto& lhc : units)
    if (lhc.Get()) SolveForestUnit(lhc.Get());
  // Silent mode holds back only this closing count; the message about a missing model still
  // appears. Error is a counter here, the number of duplicates merged, and not a failure code.
  if (!FSilentMode)
    UI().ShowMessage("V modelu LHC bylo odstraněno " + std::to_string(GetError()) +
                     " duplicit a myšmašů a " + std::to_string(FEmptyUnits) +
                     " prázdných jednotek");
}

namespace {

// A sub-compartment keeps its first character upper-cased, a stand its first
// character lower-cased, blanks and NULs removed first; anything but a plain
// letter becomes "A" or "a".
void normaliseName(Tgis_ForestUnit* unit) {
  bool upper = As<Tgis_Dilec>(unit) != nullptr;
  if (!upper && !As<Tgis_Porost>(unit)) return;
  std::string name = unit->GetName();
  // Stays NUL when the name is empty or all blanks, which then falls through to "A" or "a".
  char first = 0;
  for (char c : name)
    if (c != ' ' && c != '\0') {
      first = c;
      break;
    }
  // Only one character survives: a sub-compartment " b2" becomes "B", a stand "Xy" becomes "x",
  // and a sub-compartment "7" becomes "A".
  char result;
  if (upper)
    result = (first >= 'a' && first <= 'z') ? char(first - 'a' + 'A')
                                            : (first >= 'A' && first <= 'Z' ? first : 'A');
  else
    result = (first >= 'A' && first <= 'Z') ? char(first - 'A' + 'a')
                                            : (first >= 'a' && first <= 'z' ? first : 'a');
  if (name != std::string(1, result)) unit->SetName(std::string(1, result));
}

} // namespace

// Walks depth first with its own stack, so deep models cannot exhaust the call stack. A unit is
// settled only after its sub-units, and the starting unit itself is never freed or listed.
void TSolveForestModelMishMash::SolveForestUnit(Tgis_ForestUnit* root) {
  auto* start = As<Tgis_ItemsForestUnit>(root);
  if (!start || start->GetNoItems()) return;
  struct Frame {
    TElementRef<Tgis_ItemsForestUnit> unit;
    TElementRef<Tgis_ForestModelCollection> items;
    // Going backwards keeps the index valid when an item is freed: with three items, freeing index
    // 2 leaves 0 and 1 where they were.
    int next; // walked from the last item to the first
  };
  // Holds the units open from the start down to the current one. Meeting one of them again means
  // the unit contains itself.
  std::unordered_set<const TElement*> onPath{start};
  std::unordered_set<const TElement*> reported;
  std::vector<Frame> stack;
  stack.push_back({start, start->GetItems(), start->GetItems()->Count() - 1});

  // What happens to a unit that stays once its own sub-units are done.
  auto survive = [&](Tgis_ForestUnit* x, Tgis_ForestModelCollection* parentItems) {
    auto* holder = As<Tgis_ItemsForestUnit>(x);
    // Judged after the sub-units are done, so emptiness climbs: a stand without geometry whose
    // last group was just freed is now empty and goes too.
    bool empty = (holder && holder->GetNoItems() && holder->GetNoGeometry()) ||
                 (As<Tgis_PorostniSkupina>(x) && x->GetNoGeometry());
    if (FFreeEmptyItems && empty && parentItems) {
      parentItems->FreeElement(x);
      ++FEmptyUnits;
      return;
    }
    if (x->GetNoGeometry()) return;
    if (As<Tgis_Porost>(x))
      addOnce(FZAKAreas.Get(), x);
    else if (As<Tgis_PorostniSkupina>(x))
      addOnce(FDETAreas.Get(), x);
  };

  while (!stack.empty()) {
    Frame& top = stack.back();
    Tgis_ItemsForestUnit* parent = top.unit.Get();
    Tgis_ForestModelCollection* items = top.items.Get();
    // The collection may have shrunk while a lower level was walked. With next at 4 and three
    // items left, the walk resumes at 2.
    if (items && top.next >= items->Count()) top.next = items->Count() - 1;
    if (!parent || !items || top.next < 0) {
      // Parent was copied out of the frame beforehand, because top refers into the stack and is
      // invalid after the pop.
      onPath.erase(parent);
      stack.pop_back();
      // The unit just finished lives in the items of the frame below.
      if (parent && !stack.empty())
        if (Tgis_ForestModelCollection* above = stack.back().items.Get()) survive(parent, above);
      continue;
    }
    // The index moves on before anything else happens, since x may be freed below and a push may
    // relocate the frame that top refers to.
    auto* x = As<Tgis_ForestUnit>(items->At(top.next--));
    if (!x) continue;
    if (onPath.count(x)) {
      if (reported.insert(x).second) ReportLoop(this, x);
      continue;
    }
    // Done before the lookup, so that x is searched for under the name it will keep.
    normaliseName(x);
    auto* numbered = As<Tgis_CisloForestUnit>(x);
    auto* numberedParent = As<Tgis_CisloForestUnit>(parent);
    // The number is the key when both the unit and its parent are numbered; in all other cases the
    // name is.
    Tgis_ForestUnit* first = numbered && numberedParent
                                 ? numberedParent->GetItemCislo(numbered->GetCislo())
                                 : parent->GetItemName(x->GetName());
    // The first unit of its key stays. If it has sub-units it is settled when its frame is popped,
    // otherwise at once.
    if (!first || first == x) {
      auto* holder = As<Tgis_ItemsForestUnit>(x);
      if (holder && !holder->GetNoItems()) {
        onPath.insert(holder);
        Tgis_ForestModelCollection* below = holder->GetItems();
        stack.push_back({holder, below, below->Count() - 1});
      } else {
        survive(x, items);
      }
      continue;
    }
    // A duplicate: its sub-units and geometry go over to the first unit
    // of the key, which the walk reaches later.
    if (auto* from = As<Tgis_ItemsForestUnit>(x); from && !from->GetNoItems()) {
      if (auto* to = As<Tgis_ItemsForestUnit>(first)) {
        to->CheckItems();
        Tgis_ForestModelCollection* source = from->GetItems();
        Tgis_ForestModelCollection* target = to->GetItems();
        if (target && target != source) {
          // The sub-units are listed first because removing them shrinks the source while it would
          // be walked.
          std::vector<TElement*> moving;
          for (int i = 0; i < source->Count(); ++i) moving.push_back(source->At(i));
          for (TElement* sub : moving) {
            // Added to the new holder before leaving the old one, so the sub-unit is never without
            // a collection in between.
            addOnce(target, sub);
            source->RemoveElement(sub);
          }
        }
      }
    }
    if (TGeometry* geometry = x->GetGeometry(); geometry && geometry != first->GetGeometry())
      first->AddGeometry(geometry);
    // Must come last: the sub-units and geometry are read from x until here.
    items->FreeElement(x);
    SetError(GetError() + 1);
  }
}

void RegisterModelJoinClasses() {
  // The flag makes repeated calls harmless: the classes are registered on the first call only.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TJoinForestModel::StaticClass());
  RegisterElementClass(&TDuplicateForestModelForSelect::StaticClass());
  RegisterElementClass(&TSolveForestModelMishMash::StaticClass());
}

} // namespace kuv
