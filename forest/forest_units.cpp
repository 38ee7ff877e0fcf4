// The forest units and the collections of their sub-units.
#include "forest/forest_units.h"

#include "forest/taxators.h"
#include "geometry/composite_geometries.h"
#include "geometry/coordinates.h"
#include "model/class_registry.h"
#include "model/extent_changes.h"
#include "model/string_utils.h"
#include "platform/locale_text.h"
#include "platform/number_text.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace kuv {

KUV_IMPLEMENT_CLASS(Tgis_ForestUnit, TPropertyGeometryElement, "gis_Forest") {
  using T = Tgis_ForestUnit;
  b.FieldInteger<&T::FBarva>("Barva");
  b.FieldInteger<&T::FZnacka>("Znacka");
  // Both areas are worked out on reading, from geometry or from sub-units, and so are declared as
  // not stored.
  b.Float<&T::GetPlocha, &T::SetPlocha>("Plocha").Stored(false);
  b.Float<&T::GetVymera, &T::SetVymera>("Vymera").Stored(false);
}

const TClass* Tgis_ForestUnit::GetMultiElementClass() { return &TMultiAreaElement::StaticClass(); }

// --- collections --------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(Tgis_ForestModelCollection, TOwnerEntity, "gis_Forest") {}
// The collections add no properties of their own; what counts is their class. GetItems finds a
// unit's collection by exact class, and parentThrough climbs the hierarchy by it.
KUV_IMPLEMENT_CLASS(Tgis_LSCollection, Tgis_ForestModelCollection, "gis_Forest") {}
KUV_IMPLEMENT_CLASS(Tgis_OddeleniCollection, Tgis_ForestModelCollection, "gis_Forest") {}
KUV_IMPLEMENT_CLASS(Tgis_DilecCollection, Tgis_ForestModelCollection, "gis_Forest") {}
KUV_IMPLEMENT_CLASS(Tgis_PorostCollection, Tgis_ForestModelCollection, "gis_Forest") {}
KUV_IMPLEMENT_CLASS(Tgis_PorostniSkupinaCollection, Tgis_ForestModelCollection, "gis_Forest") {}
KUV_IMPLEMENT_CLASS(Tgis_TezbaCollection, Tgis_ForestModelCollection, "gis_Forest") {}
KUV_IMPLEMENT_CLASS(Tgis_UserCollection, Tgis_ForestModelCollection, "gis_Forest") {}

// An index out of range and an element that is not a forest unit both give nil.
Tgis_ForestUnit* Tgis_ForestModelCollection::GetForestUnit(int aIndex) {
  return aIndex >= 0 && aIndex < Count() ? As<Tgis_ForestUnit>(At(aIndex)) : nullptr;
}

// Gives one entry per child in collection order, so an index serves for both. The entries are kept
// until ExtentChanges moves, and the pointer must not be held across a change of an element list,
// as the entries are then made anew.
const Tgis_ForestModelCollection::TAreaEntry* Tgis_ForestModelCollection::AreaEntries() {
  const uint64_t changes = ExtentChanges();
  if (FAreaEntriesAt == changes) return FAreaEntries.data();
  static const TClass* const skupina = &Tgis_PorostniSkupina::StaticClass();
  FAreaEntries.resize(static_cast<size_t>(Count()));
  for (int i = 0; i < Count(); ++i) {
    TElement* child = At(i);
    TAreaEntry& entry = FAreaEntries[static_cast<size_t>(i)];
    // A nil child keeps this entry, so the positions of the others do not shift.
    entry = {nullptr, TAreaKind::Other};
    if (!child) continue;
    // The class is compared exactly. A subclass may answer its area in another way, so it stays
    // Other and is asked itself.
    if (child->ClassType() == skupina) {
      auto* group = static_cast<Tgis_PorostniSkupina*>(child);
      // A group without an area geometry gets a nil area, which groupArea counts as 0.
      entry = {As<TAreaElement>(group->GetGeometry()), TAreaKind::Group};
    } else if (auto* stand = As<Tgis_Porost>(child); stand && stand->GetNoGeometry()) {
      // A stand with its own geometry stays Other, because it answers its area from that geometry
      // instead of from its groups.
      entry.kind = TAreaKind::SummedStand;
    }
  }
  // Finding geometries changes no list; should it, the entries are made again at the next call.
  FAreaEntriesAt = changes;
  return FAreaEntries.data();
}

// Gives the lowest number from 1 up that no child bears as its name. With children "1", "2" and
// "4" the limit is 4 and the result 3.
int32_t Tgis_UserCollection::FindUserID() {
  // Only the numbers 1..Count()+1 matter: one of them is free.
  const int limit = Count() + 1;
  // One place more than the limit, so that the numbers index directly; place 0 is not used.
  std::vector<bool> used(static_cast<size_t>(limit) + 1, false);
  for (int i = 0; i < Count(); ++i) {
    TElement* child = At(i);
    if (!child) continue;
    const std::string name = child->GetName();
    // An int32 has at most ten digits, so a longer name cannot matter. A name with a leading zero
    // is not counted: "007" does not take 7.
    if (name.empty() || name.size() > 10 || name[0] == '0') continue;
    bool digits = true;
    for (char c : name) digits = digits && c >= '0' && c <= '9';
    int32_t value = 0;
    // The range test comes before the indexing, since a name may hold a number far beyond the
    // table.
    if (digits && TryStrToInt32Text(name, value) && value >= 1 && value <= limit)
      used[static_cast<size_t>(value)] = true;
  }
  for (int n = 1; n < limit; ++n)
    if (!used[static_cast<size_t>(n)]) return n;
  // Reached when 1 to Count() are all taken. Count() children cannot bear Count() + 1 different
  // numbers, so this one is free.
  return limit;
}

// --- walks over the hierarchy -------------------------------------------------------

namespace {

// Keeps the units on the path of a walk; a unit met again below itself is
// skipped, and said once per walk. Walks leave units in the order they
// entered them. A path is searched in place while it is as short as the
// levels of a model; a longer one (a stored file may nest units deeper) is
// kept in a set as well.
struct TForestWalkGuard {
  // Up to this length a linear search of the path is used; from 17 units on the set answers
  // instead.
  static constexpr size_t kShortPath = 16;
  // The message about a repeated unit goes to the owners of this element, the one the walk began
  // at.
  TElement* Root;
  std::vector<const TElement*> Path;
  std::unordered_set<const TElement*> LongPath; // the path while it is long
  bool Reported = false;

  // True puts the unit on the path, and the caller must call Leave when it is done with it. False
  // means the unit is on the path already and must not be descended into.
  bool Enter(const TElement* unit) {
    const bool again = Path.size() <= kShortPath
                           ? std::find(Path.begin(), Path.end(), unit) != Path.end()
                           : LongPath.count(unit) > 0;
    if (again) {
      // The flag lasts as long as the guard, so a large tangle of units gives one message per
      // walk.
      if (!Reported) {
        Reported = true;
        Root->PostTextMsgToOwners(8, "Forest unit " + unit->GetName() +
                                         " lies below itself; it is skipped.");
      }
      return false;
    }
    Path.push_back(unit);
    // On reaching 17 units the whole path is copied into the set; after that each new unit is
    // added singly. From here on the two hold the same units.
    if (Path.size() == kShortPath + 1)
      LongPath.insert(Path.begin(), Path.end());
    else if (Path.size() > kShortPath + 1)
      LongPath.insert(unit);
    return true;
  }
  void Leave(const TElement* unit) {
    // A unit that is not the last on the path is ignored, which keeps path and set in step.
    if (Path.empty() || Path.back() != unit) return;
    if (Path.size() > kShortPath) LongPath.erase(unit);
    Path.pop_back();
    // Back at 16 units the set is emptied. The next crossing to 17 fills it again from the whole
    // path, so nothing stale may stay in it.
    if (Path.size() <= kShortPath && !LongPath.empty()) LongPath.clear();
  }
};

// The same walk sums both areas. Plocha comes from the geometry's GetArea divided by 10000, Vymera
// from its GetFixedArea.
enum class TForestArea { Plocha, Vymera };

// The unit when its area is the sum over its sub-units; nil for one that
// answers its area itself.
Tgis_ItemsForestUnit* summedUnit(TElement* element, TForestArea kind) {
  auto* unit = As<Tgis_ItemsForestUnit>(element);
  if (!unit) return nullptr;
  // A stand answers Vymera itself in every case, and Plocha when it has a geometry. This choice
  // must match Tgis_Porost::GetPlocha and GetVymera, or a stand's area in a sum would differ from
  // what the stand itself answers.
  if (As<Tgis_Porost>(element) && (kind == TForestArea::Vymera || !unit->GetNoGeometry()))
    return nullptr;
  return unit;
}

double leafArea(TElement* element, TForestArea kind) {
  // An element that is not a forest unit adds nothing to the sum.
  auto* unit = As<Tgis_ForestUnit>(element);
  if (!unit) return 0;
  return kind == TForestArea::Plocha ? unit->GetPlocha() : unit->GetVymera();
}

// The area a stand group of that very class answers, from its area geometry.
double groupArea(TAreaElement* area, TForestArea kind) {
  // Used both by the stand group's own getters and by the walk, so a group has the same area alone
  // and within a sum.
  if (!area) return 0;
  return kind == TForestArea::Plocha ? area->GetArea() / 10000 : area->GetFixedArea();
}

// Runs ahead of the area walk over the same units in the same order and
// tells the area geometries of the stand groups it meets, so that the walk
// can ask for their memory before it needs it: the reads of several groups
// then overlap instead of each waiting for the one before it. Only hints
// come of it: it keeps no guard against a unit that holds itself below, but
// goes no deeper than kMaxDepth, so it always ends; and it ends at once when
// an element list has changed since it started, as what it holds may be gone.
class TGroupAreaCursor {
public:
  TGroupAreaCursor(Tgis_ForestModelCollection* items, TForestArea kind)
      : FKind(kind), FChanges(ExtentChanges()) {
    // A nil collection leaves the stack empty, and the first Next then returns false.
    if (items) FStack.push_back({items, 0});
  }
  // Whether no element list has changed since the cursor started.
  bool Current() const { return ExtentChanges() == FChanges; }
  // The next group's area geometry (nil for a group without one); false at the end.
  bool Next(TAreaElement*& area) {
    using TAreaKind = Tgis_ForestModelCollection::TAreaKind;
    // Once a list has changed, the collections on the stack may no longer exist, so they are
    // dropped without being touched.
    if (!Current()) FStack.clear();
    while (!FStack.empty()) {
      // Both names refer into FStack, which the push_back below may move. So the index is advanced
      // first, and neither name is used after the push.
      auto& [items, next] = FStack.back();
      if (next >= items->Count()) {
        FStack.pop_back();
        continue;
      }
      const int index = next++;
      const Tgis_ForestModelCollection::TAreaEntry& entry = items->AreaEntries()[index];
      if (entry.kind == TAreaKind::Group) {
        // A group without area is reported too, with nil. Leaving it out would put the cursor out
        // of step with the walk, which calls Step for each group.
        area = entry.area;
        return true;
      }
      // At the depth limit groups are still reported, but nothing deeper is entered.
      if (FStack.size() >= kMaxDepth) continue;
      TElement* child = items->At(index);
      // The entry already tells that this is a stand without geometry, so the class test is
      // spared. For Vymera summedUnit is asked, and it gives nil for a stand.
      Tgis_ItemsForestUnit* sub =
          entry.kind == TAreaKind::SummedStand && FKind == TForestArea::Plocha
              ? static_cast<Tgis_ItemsForestUnit*>(child)
              : summedUnit(child, FKind);
      if (sub)
        if (Tgis_ForestModelCollection* below = sub->GetItems()) FStack.push_back({below, 0});
    }
    return false;
  }

private:
  static constexpr size_t kMaxDepth = 16;
  std::vector<std::pair<Tgis_ForestModelCollection*, int>> FStack;
  TForestArea FKind;
  uint64_t FChanges;
};

// Asks for the memory of the groups ahead of the walk: the area geometry of
// the group kAhead groups on (its first lines and those its area is kept
// in), and the vertex list of the group half as far on, whose geometry was
// asked for before.
class TGroupAreaPrefetch {
public:
  TGroupAreaPrefetch(Tgis_ForestModelCollection* items, TForestArea kind)
      : FCursor(items, kind), FKind(kind) {
    // Looks up the first eight groups before the walk begins. Each later Step adds one, so the
    // lead stays at eight until the cursor ends.
    for (int i = 0; i < kAhead; ++i) Step();
  }
  // Called as the walk adds up a group.
  void Step() {
    if (FEnded) return;
    TAreaElement* area = nullptr;
    if (!FCursor.Next(area)) {
      // From here on the ring is not read again, so an old pointer in it does no harm.
      FEnded = true; // the geometries kept may be gone too when a list changed
      return;
    }
    // One hint for every 64 bytes of the object, the usual size of a cache line. A group without
    // area is skipped here but still takes its place in the ring.
    if (area)
      for (size_t offset = 0; offset < sizeof(TAreaElement); offset += 64)
        __builtin_prefetch(reinterpret_cast<const char*>(area) + offset);
    // The ring holds the last eight areas; group n, counted from 0, lies in slot n % 8.
    FRing[FAt % kAhead] = area;
    ++FAt;
    // The vertex list is asked for only in the Plocha walk.
    if (FKind != TForestArea::Plocha) return;
    // Suppose group 10 was just put in slot 2. FAt is then 11, and slot (11 + 4) % 8 = 7 holds
    // group 7, while the walk is at group 2. Unlike the hints above, reading Elements() touches
    // the geometry itself, so it must still exist; Next has just found the lists unchanged.
    if (TAreaElement* nearer = FRing[(FAt + kAhead / 2) % kAhead])
      __builtin_prefetch(nearer->Elements().begin());
  }

private:
  static constexpr int kAhead = 8;
  TGroupAreaCursor FCursor;
  TForestArea FKind;
  // Starts out nil, so the first steps find no nearer group and ask for nothing.
  TAreaElement* FRing[kAhead] = {};
  // Unsigned, so a wrap is well defined, and since 8 divides its range the slots go on in order.
  unsigned FAt = 0;
  bool FEnded = false;
};

// The sum over the sub-units in collection order, each level adding up the
// totals of the level below; no recursion.
double sumBelow(Tgis_ItemsForestUnit* root, TForestArea kind) {
  // One level of the walk: the unit, its collection, the index of the next child and the total so
  // far.
  struct Frame {
    Tgis_ItemsForestUnit* unit;
    Tgis_ForestModelCollection* items;
    int next;
    double sum;
  };
  TForestWalkGuard guard{root, {}, {}};
  // The root goes on the path too, so a unit that holds the root somewhere below does not start it
  // again.
  guard.Enter(root);
  std::vector<Frame> stack;
  stack.push_back({root, root->GetItems(), 0, 0.0});
  TGroupAreaPrefetch ahead(stack.back().items, kind);
  double result = 0;
  while (!stack.empty()) {
    // This reference ends with the next push or pop, since either may move or remove the frame.
    // That is why the index is advanced before a child is pushed.
    Frame& top = stack.back();
    // A unit without a collection ends here at once with a total of 0.
    if (!top.items || top.next >= top.items->Count()) {
      // Copied out because the pop destroys the frame. A stand with groups of 1.5 and 2.5 hands
      // 4.0 to its sub-compartment in a single addition; the grouping fixes how floating-point
      // rounding falls.
      const double total = top.sum;
      guard.Leave(top.unit);
      stack.pop_back();
      if (stack.empty())
        result = total;
      else
        stack.back().sum += total;
      continue;
    }
    using TAreaKind = Tgis_ForestModelCollection::TAreaKind;
    const int index = top.next++;
    // Asked for in every turn: it costs one comparison while the lists stand, and gives fresh
    // entries if they changed.
    const Tgis_ForestModelCollection::TAreaEntry* entries = top.items->AreaEntries();
    const TAreaKind entryKind = entries[index].kind;
    if (entryKind == TAreaKind::Group) {
      // Moves the look-ahead on by one group for each group added up.
      ahead.Step();
      top.sum += groupArea(entries[index].area, kind);
      continue;
    }
    TElement* child = top.items->At(index);
    if (entryKind == TAreaKind::SummedStand && kind == TForestArea::Plocha) {
      auto* stand = static_cast<Tgis_ItemsForestUnit*>(child);
      // When Enter refuses the stand, it adds nothing to the sum and the walk goes on with the
      // next child.
      if (guard.Enter(stand)) stack.push_back({stand, stand->GetItems(), 0, 0.0});
    } else if (Tgis_ItemsForestUnit* sub = summedUnit(child, kind)) {
      if (guard.Enter(sub)) stack.push_back({sub, sub->GetItems(), 0, 0.0});
    } else {
      // The rest answer for themselves: stands with a geometry, stands in a Vymera walk, and units
      // without sub-units.
      top.sum += leafArea(child, kind);
    }
  }
  return result;
}

// A nil element gives nil, which lets calls be chained without a test between them.
template <class T> T* firstOwner(TElement* element) {
  return element ? static_cast<T*>(element->FindOwnerClass(&T::StaticClass())) : nullptr;
}

// The unit of class P owning the first collection of class C that holds the unit.
template <class C, class P> P* parentThrough(TElement* unit) {
  // Climbs in two steps, first to the collection, then to its owner. An Oddeleni goes through a
  // Tgis_OddeleniCollection to its Tgis_LS. If either is missing the result is nil.
  return firstOwner<P>(firstOwner<C>(unit));
}

// The first character of a name as set; a blank for an empty one (which
// would read as the class name).
char firstCharOf(const std::string& name) { return name.empty() ? ' ' : name[0]; }

// A unit outside the hierarchy has no parent, and its number then reads as 0.
int32_t cisloOf(Tgis_CisloForestUnit* unit) { return unit ? unit->GetCislo() : 0; }

int32_t lhcTrmOf(Tgis_LHC* unit) { return unit ? unit->FLHC_TRM : 0; }

// Adds the item at the end of a comma-separated list unless it occurs in it.
void appendListItem(std::string& list, const std::string& item) {
  if (list.find(item) != std::string::npos) return;
  list = list.empty() ? item : list + "," + item;
}

} // namespace

// --- units with sub-units -----------------------------------------------------------

KUV_IMPLEMENT_CLASS(Tgis_ItemsForestUnit, Tgis_ForestUnit, "gis_Forest") {
  using T = Tgis_ItemsForestUnit;
  b.Object<Tgis_ForestModelCollection, &T::GetItems, &T::SetItems>("Items").Stored(false);
  b.Boolean<&T::GetNoItems, nullptr>("NoItems").Stored(false);
  // Has no getter: it works as a command, and writing true rebuilds the rectangles.
  b.Boolean<nullptr, &T::SetUpdateAll>("UpdateAll").Stored(false);
}

Tgis_ForestModelCollection* Tgis_ItemsForestUnit::GetItems() {
  // Every change of an element list moves the count: while it stands, the
  // collection found is still the unit's child (it cannot go without
  // leaving the list) and no other has come before it.
  const uint64_t changes = ExtentChanges();
  // Nil is kept as a result too, so a unit without a collection is not searched again until a list
  // changes.
  if (FKnownItemsAt == changes) return FKnownItems;
  Tgis_ForestModelCollection* found = nullptr;
  // A unit class without a collection class has no items. Otherwise the first child of exactly
  // that class is taken.
  if (const TClass* cls = CollectionClass())
    for (int i = 0; i < Count() && !found; ++i)
      if (TElement* child = At(i); child && child->ClassType() == cls)
        found = static_cast<Tgis_ForestModelCollection*>(child);
  FKnownItems = found;
  FKnownItemsAt = changes;
  return found;
}

void Tgis_ItemsForestUnit::SetItems(Tgis_ForestModelCollection* value) {
  Tgis_ForestModelCollection* old = GetItems();
  // Needed before the freeing below: setting the collection the unit already has would free it and
  // then add it again.
  if (old == value) return;
  // The replaced collection is freed, not handed back. A nil value thus leaves the unit without
  // items.
  if (old) FreeElement(old);
  if (value) AddElement(value);
}

bool Tgis_ItemsForestUnit::GetNoItems() {
  Tgis_ForestModelCollection* items = GetItems();
  // A missing collection and an empty one count alike.
  return !items || items->Count() == 0;
}

// Makes the collection when it is first needed, so callers can fill GetItems() right after. A unit
// without a collection class stays as it is, and those callers must still test for nil.
void Tgis_ItemsForestUnit::CheckItems() {
  if (GetItems()) return;
  const TClass* cls = CollectionClass();
  if (!cls) return;
  AddElement(static_cast<TElement*>(cls->CreateInstance()));
}

// Adds a new sub-unit without looking for one of the same name. A caller that wants names to be
// unique asks GetItemName first.
Tgis_ForestUnit* Tgis_ItemsForestUnit::CreateItemName(const std::string& Value) {
  const TClass* cls = GetItemClass();
  CheckItems();
  Tgis_ForestModelCollection* items = GetItems();
  if (!cls || !items) return nullptr;
  auto* unit = static_cast<Tgis_ForestUnit*>(cls->CreateInstance());
  unit->SetName(Value);
  items->AddElement(unit);
  return unit;
}

namespace {

// The name of a sub-compartment, stand or stand group, read in place: their
// classes answer the name as set (the class name when it is empty). Nil for
// other elements, whose names are asked for.
const std::string* nameInPlace(const TElement* element) {
  static const TClass* const dilec = &Tgis_Dilec::StaticClass();
  static const TClass* const porost = &Tgis_Porost::StaticClass();
  static const TClass* const skupina = &Tgis_PorostniSkupina::StaticClass();
  const TClass* cls = element->ClassType();
  // Exact classes again, as a subclass could form its name differently. Numbered units make theirs
  // from the number and have to be asked.
  if (cls != skupina && cls != porost && cls != dilec) return nullptr;
  const std::string& name = static_cast<const Tgis_ForestUnit*>(element)->NameAsSet();
  return name.empty() ? nullptr : &name;
}

} // namespace

// Gives the first child in list order whose name matches. If that child is not a forest unit the
// result is nil, and later children are not tried.
Tgis_ForestUnit* Tgis_ItemsForestUnit::GetItemName(const std::string& Value) {
  Tgis_ForestModelCollection* items = GetItems();
  if (!items) return nullptr;
  for (TElement* child : items->Elements()) {
    if (!child) continue;
    const std::string* name = nameInPlace(child);
    if (name ? LocaleSameText(*name, Value) : LocaleSameText(child->GetName(), Value))
      return As<Tgis_ForestUnit>(child);
  }
  return nullptr;
}

// Tgis_Porost comes here just when it has no geometry of its own.
double Tgis_ItemsForestUnit::GetPlocha() { return sumBelow(this, TForestArea::Plocha); }

double Tgis_ItemsForestUnit::GetVymera() { return sumBelow(this, TForestArea::Vymera); }

void Tgis_ItemsForestUnit::SetUpdateAll(bool value) {
  // A unit with its own geometry keeps its rectangle, and one without items has nothing to rebuild
  // it from.
  if (!value || !GetNoGeometry() || GetNoItems()) return;
  // Depth first without recursion: a unit's rectangle is rebuilt after
  // those of all its sub-units.
  struct Frame {
    Tgis_ItemsForestUnit* unit;
    Tgis_ForestModelCollection* items;
    int next;
  };
  TForestWalkGuard guard{this, {}, {}};
  guard.Enter(this);
  std::vector<Frame> stack;
  // Emptied first, so that the extent of sub-units since moved or removed does not linger in it.
  GetRect()->Reset();
  stack.push_back({this, GetItems(), 0});
  while (!stack.empty()) {
    Frame& top = stack.back();
    // No test for nil is needed: a frame is pushed only for a unit that GetNoItems has found to
    // have items.
    if (top.next >= top.items->Count()) {
      Tgis_ItemsForestUnit* done = top.unit;
      guard.Leave(done);
      stack.pop_back();
      // The unit's rectangle is complete now, so its parent can take it in. Doing this on entry
      // would pass on an empty one.
      if (!stack.empty()) stack.back().unit->UpdateRect(done);
      continue;
    }
    TElement* child = top.items->At(top.next++);
    auto* sub = As<Tgis_ItemsForestUnit>(child);
    // Units that carry a geometry or have no items are not entered; their rectangle is taken as it
    // stands in the branch below.
    if (sub && sub->GetNoGeometry() && !sub->GetNoItems()) {
      // Refused units keep their rectangle, as the reset comes after this test.
      if (!guard.Enter(sub)) continue;
      sub->GetRect()->Reset();
      stack.push_back({sub, sub->GetItems(), 0});
    } else if (child) {
      top.unit->UpdateRect(child);
    }
  }
}

// --- numbered units -----------------------------------------------------------------

KUV_IMPLEMENT_CLASS(Tgis_CisloForestUnit, Tgis_ItemsForestUnit, "gis_Forest") {
  using T = Tgis_CisloForestUnit;
  b.Integer<&T::GetCislo, &T::SetCislo>("Cislo");
}

// The name is formed from the number, so searches by name and by number agree.
std::string Tgis_CisloForestUnit::GetName() const { return std::to_string(FCislo); }

void Tgis_CisloForestUnit::SetName(const std::string& name) {
  int32_t value;
  // A text that is not a number changes nothing: "17" sets 17, while "A" leaves the old number.
  if (TryStrToInt32Text(name, value)) FCislo = value;
}

// Like CreateItemName, this does not look for an existing unit of the number; GetItemCislo does
// that.
Tgis_CisloForestUnit* Tgis_CisloForestUnit::CreateItemCislo(int32_t Value) {
  const TClass* cls = GetItemClass();
  CheckItems();
  Tgis_ForestModelCollection* items = GetItems();
  if (!cls || !items) return nullptr;
  auto* unit = As<Tgis_CisloForestUnit>(static_cast<TElement*>(cls->CreateInstance()));
  if (!unit) return nullptr;
  unit->SetCislo(Value);
  items->AddElement(unit);
  return unit;
}

Tgis_CisloForestUnit* Tgis_CisloForestUnit::GetItemCislo(int32_t Value) {
  Tgis_ForestModelCollection* items = GetItems();
  if (!items) return nullptr;
  // The items are nearly always of the item class: that is told at once.
  static const TClass* const numbered = &Tgis_CisloForestUnit::StaticClass();
  const TClass* itemClass = GetItemClass();
  // Worked out once before the loop. It is false for an Oddeleni, whose items are Dilec units and
  // have no number.
  const bool itemsNumbered = itemClass && itemClass->InheritsFrom(numbered);
  for (TElement* child : items->Elements()) {
    if (!child) continue;
    const TClass* cls = child->ClassType();
    // A child of exactly the item class uses the answer found above, others are tested by
    // inheritance. What passes is a numbered unit, which the cast below relies on.
    if (cls == itemClass ? !itemsNumbered : !cls->InheritsFrom(numbered)) continue;
    auto* unit = static_cast<Tgis_CisloForestUnit*>(child);
    if (unit->GetCislo() == Value) return unit;
  }
  return nullptr;
}

KUV_IMPLEMENT_CLASS(Tgis_LHC, Tgis_CisloForestUnit, "gis_Forest") {
  using T = Tgis_LHC;
  // Another name for Cislo. It is not stored, since the number is stored under Cislo already.
  b.Integer<&T::GetCislo, &T::SetCislo>("LHC_KOD").Stored(false);
  b.FieldString<&T::FNazev>("Nazev");
  b.FieldInteger<&T::FLHC_TRM>("LHC_TRM");
  b.FieldInteger<&T::FROK>("ROK");
  b.FieldString<&T::FLHC_TAX>("LHC_TAX");
}
// These pairs of overrides define the hierarchy: LHC holds LS, LS holds Oddeleni, then come Dilec,
// Porost and PorostniSkupina. The two of a pair must fit together, and parentThrough must name the
// same collection class.
const TClass* Tgis_LHC::CollectionClass() const { return &Tgis_LSCollection::StaticClass(); }
const TClass* Tgis_LHC::GetItemClass() const { return &Tgis_LS::StaticClass(); }

KUV_IMPLEMENT_CLASS(Tgis_LS, Tgis_CisloForestUnit, "gis_Forest") {
  using T = Tgis_LS;
  // Both names read and write Cislo, and REV_NAZ below does the same for Nazev. Each value is
  // stored once, under its main name.
  b.Integer<&T::GetCislo, &T::SetCislo>("LS_KOD").Stored(false);
  b.Integer<&T::GetCislo, &T::SetCislo>("REVIR").Stored(false);
  b.FieldString<&T::FNazev>("Nazev");
  b.FieldString<&T::FNazev>("REV_NAZ").Stored(false);
  b.FieldInteger<&T::FLS>("LS");
  b.FieldString<&T::FLS_NAZ>("LS_NAZ");
  // Read through the owners at each call, so the value follows the unit when it moves to another
  // parent.
  b.Integer<&T::GetLHC, nullptr>("LHC");
  b.Integer<&T::GetLHC_TRM, nullptr>("LHC_TRM");
}
const TClass* Tgis_LS::CollectionClass() const { return &Tgis_OddeleniCollection::StaticClass(); }
const TClass* Tgis_LS::GetItemClass() const { return &Tgis_Oddeleni::StaticClass(); }
Tgis_LHC* Tgis_LS::Get_LHC() { return parentThrough<Tgis_LSCollection, Tgis_LHC>(this); }
int32_t Tgis_LS::GetLHC() { return cisloOf(Get_LHC()); }
int32_t Tgis_LS::GetLHC_TRM() { return lhcTrmOf(Get_LHC()); }

KUV_IMPLEMENT_CLASS(Tgis_Oddeleni, Tgis_CisloForestUnit, "gis_Forest") {
  using T = Tgis_Oddeleni;
  b.Integer<&T::GetCislo, &T::SetCislo>("Oddeleni").Stored(false);
  b.Integer<&T::GetCislo, &T::SetCislo>("ODD").Stored(false);
  b.Integer<&T::GetLHC, nullptr>("LHC");
  b.Integer<&T::GetLHC_TRM, nullptr>("LHC_TRM");
  b.Integer<&T::GetLS_KOD, nullptr>("LS_KOD");
  DeclareTaxatorProperties(b);
}
const TClass* Tgis_Oddeleni::CollectionClass() const {
  return &Tgis_DilecCollection::StaticClass();
}
const TClass* Tgis_Oddeleni::GetItemClass() const { return &Tgis_Dilec::StaticClass(); }
Tgis_LS* Tgis_Oddeleni::Get_LS() { return parentThrough<Tgis_OddeleniCollection, Tgis_LS>(this); }
// Each level asks the one above it, and a gap anywhere on the way gives nil.
Tgis_LHC* Tgis_Oddeleni::Get_LHC() {
  Tgis_LS* ls = Get_LS();
  return ls ? ls->Get_LHC() : nullptr;
}
int32_t Tgis_Oddeleni::GetLHC() { return cisloOf(Get_LHC()); }
int32_t Tgis_Oddeleni::GetLHC_TRM() { return lhcTrmOf(Get_LHC()); }
int32_t Tgis_Oddeleni::GetLS_KOD() { return cisloOf(Get_LS()); }

KUV_IMPLEMENT_CLASS(Tgis_Dilec, Tgis_ItemsForestUnit, "gis_Forest") {
  using T = Tgis_Dilec;
  b.Char<&T::GetDilec, &T::IgnoreChar>("Dilec").Stored(false);
  b.Char<&T::GetDilec, &T::IgnoreChar>("DIL").Stored(false);
  // Not a field of the unit but the number of its parent, 0 when it has none.
  b.Integer<&T::GetOddeleni, &T::IgnoreSmallInt>("Oddeleni", TOrdType::otSWord).Stored(false);
  b.Integer<&T::GetLS_Kod, &T::IgnoreInteger>("LS_Kod").Stored(false);
  b.Integer<&T::GetLHC, &T::IgnoreInteger>("LHC").Stored(false);
  DeclareTaxatorProperties(b);
}
const TClass* Tgis_Dilec::CollectionClass() const { return &Tgis_PorostCollection::StaticClass(); }
const TClass* Tgis_Dilec::GetItemClass() const { return &Tgis_Porost::StaticClass(); }
Tgis_Oddeleni* Tgis_Dilec::Get_Oddeleni() {
  return parentThrough<Tgis_DilecCollection, Tgis_Oddeleni>(this);
}
Tgis_LS* Tgis_Dilec::Get_LS() {
  Tgis_Oddeleni* odd = Get_Oddeleni();
  return odd ? odd->Get_LS() : nullptr;
}
Tgis_LHC* Tgis_Dilec::Get_LHC() {
  Tgis_Oddeleni* odd = Get_Oddeleni();
  return odd ? odd->Get_LHC() : nullptr;
}
// Just the first character counts: "Bx" gives B, and an empty name gives a blank.
char Tgis_Dilec::GetDilec() const { return firstCharOf(FName); }
// Narrowed to 16 bits, so numbers from -32768 to 32767 come through unchanged.
int16_t Tgis_Dilec::GetOddeleni() { return static_cast<int16_t>(cisloOf(Get_Oddeleni())); }
int32_t Tgis_Dilec::GetLS_Kod() { return cisloOf(Get_LS()); }
int32_t Tgis_Dilec::GetLHC() { return cisloOf(Get_LHC()); }

// --- stands -------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(Tgis_Porost, Tgis_ItemsForestUnit, "gis_Forest") {
  using T = Tgis_Porost;
  b.Char<&T::GetPorost, &T::SetPorost>("Porost").Stored(false);
  b.Char<&T::GetPorost, &T::SetPorost>("POR").Stored(false);
  b.Char<&T::GetDilec, &T::IgnoreChar>("Dilec").Stored(false);
  b.Integer<&T::GetOddeleni, &T::IgnoreSmallInt>("Oddeleni", TOrdType::otSWord).Stored(false);
  b.Integer<&T::GetLS_Kod, &T::IgnoreInteger>("LS_Kod").Stored(false);
  b.Integer<&T::GetLHC, &T::IgnoreInteger>("LHC").Stored(false);
  b.Integer<&T::GetLHC_TRM, nullptr>("LHC_TRM");
  b.FieldInteger<&T::FKVAL_P>("KVAL_P", TOrdType::otUByte);
  b.FieldString<&T::FKATS>("KATS");
  // KAT is the first item of KATS, so it is not stored a second time.
  b.String<&T::GetKAT, &T::SetKAT>("KAT").Stored(false);
  // Each write adds one item to KATS, which lets several values arrive one after another through a
  // single property.
  b.String<nullptr, &T::SetNextKAT>("NextKAT");
  b.FieldString<&T::FZVL_STATUT>("ZVL_STATUT");
  b.String<nullptr, &T::SetNextZVL_STATUT>("NextZVL_STATUT");
  b.FieldString<&T::FKAT_Poznamka>("KAT_Poznamka");
  DeclareTaxatorProperties(b);
  b.Object<TElement, &T::GetSkupinaParcel, &T::SetSkupinaParcel>("SkupinaParcel").Stored(false);
  b.Integer<&T::GetSK_PARC, &T::IgnoreInteger>("SK_PARC").Stored(false);
  b.Integer<&T::GetKU_KOD, &T::IgnoreInteger>("KU_KOD").Stored(false);
  b.Integer<&T::GetKATPAR_KOD, &T::IgnoreByte>("KATPAR_KOD", TOrdType::otUByte).Stored(false);
  b.Object<TElement, &T::GetMajitel, nullptr>("Majitel").Stored(false);
  b.String<&T::GetVLASTNIK, &T::IgnoreString>("VLASTNIK").Stored(false);
  b.Object<TElement, &T::GetOLH, nullptr>("OLH").Stored(false);
  b.FieldBoolean<&T::FMultiKatastr>("MultiKatastr");
}
const TClass* Tgis_Porost::CollectionClass() const {
  return &Tgis_PorostniSkupinaCollection::StaticClass();
}
const TClass* Tgis_Porost::GetItemClass() const { return &Tgis_PorostniSkupina::StaticClass(); }
Tgis_Dilec* Tgis_Porost::Get_Dilec() {
  return parentThrough<Tgis_PorostCollection, Tgis_Dilec>(this);
}
Tgis_Oddeleni* Tgis_Porost::Get_Oddeleni() {
  Tgis_Dilec* dilec = Get_Dilec();
  return dilec ? dilec->Get_Oddeleni() : nullptr;
}
Tgis_LS* Tgis_Porost::Get_LS() {
  Tgis_Dilec* dilec = Get_Dilec();
  return dilec ? dilec->Get_LS() : nullptr;
}
Tgis_LHC* Tgis_Porost::Get_LHC() {
  Tgis_Oddeleni* odd = Get_Oddeleni();
  return odd ? odd->Get_LHC() : nullptr;
}

double Tgis_Porost::GetPlocha() {
  // There are three cases: an area geometry answers, a geometry of another kind gives 0, and with
  // no geometry the groups are summed.
  if (TGeometry* geometry = GetGeometry()) {
    auto* area = As<TAreaElement>(geometry);
    return area ? area->GetArea() / 10000 : 0;
  }
  return Tgis_ItemsForestUnit::GetPlocha();
}

// The groups are not summed here, so a stand without an area geometry has 0. summedUnit counts on
// this for Vymera.
double Tgis_Porost::GetVymera() {
  auto* area = As<TAreaElement>(GetGeometry());
  return area ? area->GetFixedArea() : 0;
}

char Tgis_Porost::GetPorost() const { return firstCharOf(FName); }
// Replaces the whole name by this one character.
void Tgis_Porost::SetPorost(char value) { SetName(std::string(1, value)); }
char Tgis_Porost::GetDilec() {
  Tgis_Dilec* dilec = Get_Dilec();
  return dilec ? dilec->GetDilec() : ' ';
}
int16_t Tgis_Porost::GetOddeleni() { return static_cast<int16_t>(cisloOf(Get_Oddeleni())); }
int32_t Tgis_Porost::GetLS_Kod() { return cisloOf(Get_LS()); }
int32_t Tgis_Porost::GetLHC() { return cisloOf(Get_LHC()); }
int32_t Tgis_Porost::GetLHC_TRM() { return lhcTrmOf(Get_LHC()); }

// Without a comma find gives npos and substr takes the whole text, so "10,21" gives "10" and "10"
// gives itself.
std::string Tgis_Porost::GetKAT() const { return FKATS.substr(0, FKATS.find(',')); }

// Makes the value the first item, which is the one GetKAT reads, and keeps the others in their
// order.
void Tgis_Porost::SetKAT(const std::string& value) {
  const size_t at = FKATS.find(value);
  if (at == 0) return;
  if (at == std::string::npos) {
    FKATS = FKATS.empty() ? value : value + "," + FKATS;
    return;
  }
  std::string rest = FKATS;
  if (size_t comma = FKATS.find(',', at); comma != std::string::npos) {
    // Takes the item out with the comma after it. In "10,21,32" the value "21" is at 3 and its
    // comma at 5, so three characters go, "10,32" is left, and the result is "21,10,32".
    rest.erase(at, comma - at + 1);
  } else {
    // The last item has no comma after it, so the one before it goes instead: "32" in "10,21,32"
    // leaves "10,21" and gives "32,10,21".
    size_t before = FKATS.rfind(',', at);
    rest.erase(before == std::string::npos ? 0 : before);
  }
  FKATS = value + "," + rest;
}

void Tgis_Porost::SetNextKAT(const std::string& value) { appendListItem(FKATS, value); }
void Tgis_Porost::SetNextZVL_STATUT(const std::string& value) {
  appendListItem(FZVL_STATUT, value);
}

// --- stand groups -------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(Tgis_PorostniSkupina, Tgis_ForestUnit, "gis_Forest") {
  using T = Tgis_PorostniSkupina;
  // Five names for one value, none of them stored.
  for (const char* name : {"Skupina", "PSK", "BZL", "OP", "JP"})
    b.String<&T::GetSkupina, &T::SetSkupina>(name).Stored(false);
  b.String<&T::GetPureSkupina, nullptr>("PureSkupina");
  b.FieldInteger<&T::FVEK_ST>("VEK_ST", TOrdType::otUByte);
  b.FieldInteger<&T::FLVS>("LVS", TOrdType::otUByte);
  b.Integer<&T::GetKOD_SRF, &T::SetKOD_SRF>("KOD_SRF").Stored(false);
  b.Char<&T::GetPorost, &T::IgnoreChar>("Porost").Stored(false);
  b.Char<&T::GetDilec, &T::IgnoreChar>("Dilec").Stored(false);
  b.Integer<&T::GetOddeleni, &T::IgnoreSmallInt>("Oddeleni", TOrdType::otSWord).Stored(false);
  b.Integer<&T::GetLS_Kod, &T::IgnoreInteger>("LS_Kod").Stored(false);
  b.Integer<&T::GetLHC, &T::IgnoreInteger>("LHC").Stored(false);
  b.Integer<&T::GetLHC_TRM, nullptr>("LHC_TRM");
  // The value is read from the area geometry, not from a field of the group, so a group without
  // one answers 0.
  b.Integer<&T::GetKVAL_P, &T::SetKVAL_P>("KVAL_P", TOrdType::otUByte);
  b.Boolean<&T::GetSameKVAL_P, nullptr>("SameKVAL_P");
  // From here to KAT_Poznamka the values are those of the stand, so all groups of one stand share
  // them.
  b.String<&T::GetKATS, &T::SetKATS>("KATS");
  b.String<&T::GetKAT, &T::SetKAT>("KAT").Stored(false);
  b.String<nullptr, &T::SetNextKAT>("NextKAT");
  b.String<&T::GetZVL_STATUT, &T::SetZVL_STATUT>("ZVL_STATUT");
  b.String<nullptr, &T::SetNextZVL_STATUT>("NextZVL_STATUT");
  b.String<&T::GetKAT_Poznamka, &T::SetKAT_Poznamka>("KAT_Poznamka");
  // Declared anew because, unlike in the base class, it is not marked as not stored.
  b.Float<&T::GetVymera, &T::SetVymera>("Vymera");
  DeclareTaxatorProperties(b);
  b.Object<TElement, &T::GetSkupinaParcel, &T::SetSkupinaParcel>("SkupinaParcel").Stored(false);
  b.Integer<&T::GetSK_PARC, &T::IgnoreInteger>("SK_PARC").Stored(false);
  b.Integer<&T::GetKU_KOD, &T::IgnoreInteger>("KU_KOD").Stored(false);
  b.Integer<&T::GetKATPAR_KOD, &T::IgnoreByte>("KATPAR_KOD", TOrdType::otUByte).Stored(false);
  b.Integer<&T::GetKU_KOD_, nullptr>("KU_KOD_").Stored(false);
  b.String<&T::GetKU_Nazev, nullptr>("KU_Nazev").Stored(false);
  b.Integer<&T::GetORP, nullptr>("ORP").Stored(false);
  b.String<&T::GetORP_Nazev, nullptr>("ORP_Nazev").Stored(false);
  b.String<&T::GetKraj, nullptr>("Kraj").Stored(false);
  b.String<&T::GetKraj_Nazev, nullptr>("Kraj_Nazev").Stored(false);
  b.Integer<&T::GetLV, nullptr>("LV").Stored(false);
  b.Integer<&T::GetLVc, nullptr>("LVc").Stored(false);
  b.Object<TElement, &T::GetMajitel, nullptr>("Majitel").Stored(false);
  b.Object<TElement, &T::GetOLH, nullptr>("OLH").Stored(false);
  b.String<&T::GetVLASTNIK, &T::IgnoreString>("VLASTNIK");
  b.Integer<&T::GetMAJ_DRUH, nullptr>("MAJ_DRUH").Stored(false);
  b.String<&T::GetMAJ_KOD, nullptr>("MAJ_KOD").Stored(false);
  b.String<&T::GetMAJ_Name, nullptr>("MAJ_Name").Stored(false);
  b.String<&T::GetMAJ_Adresa, nullptr>("MAJ_Adresa").Stored(false);
  b.String<&T::GetOLH_ID, nullptr>("OLH_ID").Stored(false);
  b.String<&T::GetOLH_PR_TIT, nullptr>("OLH_PR_TIT").Stored(false);
  b.String<&T::GetOLH_Name, nullptr>("OLH_Name").Stored(false);
  b.String<&T::GetOLH_Adresa, nullptr>("OLH_Adresa").Stored(false);
}

// A value that is empty in the group is looked up in its stand, so an import can read stand data
// from the group. Without a stand the empty value is returned.
std::string Tgis_PorostniSkupina::GetPropertyStringByName(std::string_view name) {
  std::string value = Tgis_ForestUnit::GetPropertyStringByName(name);
  if (!value.empty()) return value;
  Tgis_Porost* stand = Get_Porost();
  return stand ? stand->GetPropertyStringByName(name) : value;
}

Tgis_Porost* Tgis_PorostniSkupina::Get_Porost() {
  return parentThrough<Tgis_PorostniSkupinaCollection, Tgis_Porost>(this);
}

void Tgis_PorostniSkupina::Set_Porost(Tgis_Porost* value) {
  Tgis_Porost* current = Get_Porost();
  // Spares taking the group out and putting it back in, which would move it to the end of its
  // collection.
  if (value == current) return;
  if (current)
    if (auto* items = firstOwner<Tgis_PorostniSkupinaCollection>(this)) items->RemoveElement(this);
  // A nil stand just detaches the group.
  if (!value) return;
  // A new stand may have no collection yet, and GetItems would then give nil.
  value->CheckItems();
  if (Tgis_ForestModelCollection* items = value->GetItems()) items->AddElement(this);
}

Tgis_Dilec* Tgis_PorostniSkupina::Get_Dilec() {
  Tgis_Porost* stand = Get_Porost();
  return stand ? stand->Get_Dilec() : nullptr;
}
Tgis_Oddeleni* Tgis_PorostniSkupina::Get_Oddeleni() {
  Tgis_Dilec* dilec = Get_Dilec();
  return dilec ? dilec->Get_Oddeleni() : nullptr;
}
Tgis_LS* Tgis_PorostniSkupina::Get_LS() {
  Tgis_Porost* stand = Get_Porost();
  return stand ? stand->Get_LS() : nullptr;
}
// Goes up by way of the compartment, so a group whose chain breaks below the LHC gets nil.
Tgis_LHC* Tgis_PorostniSkupina::Get_LHC() {
  Tgis_Oddeleni* odd = Get_Oddeleni();
  return odd ? odd->Get_LHC() : nullptr;
}

double Tgis_PorostniSkupina::GetPlocha() {
  return groupArea(As<TAreaElement>(GetGeometry()), TForestArea::Plocha);
}

double Tgis_PorostniSkupina::GetVymera() {
  return groupArea(As<TAreaElement>(GetGeometry()), TForestArea::Vymera);
}

std::string Tgis_PorostniSkupina::GetPureSkupina() const {
  // The part before the first dot without blanks at its ends: "12 .3" gives "12", and a name
  // without a dot is taken whole.
  return TrimSpaces(FName.substr(0, FName.find('.')));
}

// A group outside any stand gives a blank, the same as a stand with an empty name.
char Tgis_PorostniSkupina::GetPorost() {
  Tgis_Porost* stand = Get_Porost();
  return stand ? stand->GetPorost() : ' ';
}
char Tgis_PorostniSkupina::GetDilec() {
  Tgis_Dilec* dilec = Get_Dilec();
  return dilec ? dilec->GetDilec() : ' ';
}
int16_t Tgis_PorostniSkupina::GetOddeleni() {
  return static_cast<int16_t>(cisloOf(Get_Oddeleni()));
}
int32_t Tgis_PorostniSkupina::GetLS_Kod() { return cisloOf(Get_LS()); }
int32_t Tgis_PorostniSkupina::GetLHC() { return cisloOf(Get_LHC()); }
int32_t Tgis_PorostniSkupina::GetLHC_TRM() { return lhcTrmOf(Get_LHC()); }

uint8_t Tgis_PorostniSkupina::GetKVAL_P() {
  auto* area = As<TAreaElement>(GetGeometry());
  return area ? area->GetFixedAreaIndex() : 0;
}

// False also stands for a group without an area geometry, not just for one whose area answers so.
bool Tgis_PorostniSkupina::GetSameKVAL_P() {
  auto* area = As<TAreaElement>(GetGeometry());
  return area ? area->GetSameFAI() : false;
}

std::string Tgis_PorostniSkupina::GetKATS() {
  Tgis_Porost* stand = Get_Porost();
  return stand ? stand->FKATS : std::string();
}
// Writes to the stand, so the change shows in its other groups as well. For a group that has no
// stand yet the value is lost, so Set_Porost must come before such writes.
void Tgis_PorostniSkupina::SetKATS(const std::string& value) {
  if (Tgis_Porost* stand = Get_Porost()) stand->FKATS = value;
}
std::string Tgis_PorostniSkupina::GetKAT() {
  Tgis_Porost* stand = Get_Porost();
  return stand ? stand->GetKAT() : std::string();
}
// Reorders the stand's list in the way described at its own SetKAT.
void Tgis_PorostniSkupina::SetKAT(const std::string& value) {
  if (Tgis_Porost* stand = Get_Porost()) stand->SetKAT(value);
}
void Tgis_PorostniSkupina::SetNextKAT(const std::string& value) {
  if (Tgis_Porost* stand = Get_Porost()) stand->SetNextKAT(value);
}
std::string Tgis_PorostniSkupina::GetZVL_STATUT() {
  Tgis_Porost* stand = Get_Porost();
  return stand ? stand->FZVL_STATUT : std::string();
}
void Tgis_PorostniSkupina::SetZVL_STATUT(const std::string& value) {
  if (Tgis_Porost* stand = Get_Porost()) stand->FZVL_STATUT = value;
}
// Appends to the stand's list, where an item that occurs already is not added a second time,
// whichever group it comes from.
void Tgis_PorostniSkupina::SetNextZVL_STATUT(const std::string& value) {
  if (Tgis_Porost* stand = Get_Porost()) stand->SetNextZVL_STATUT(value);
}
std::string Tgis_PorostniSkupina::GetKAT_Poznamka() {
  Tgis_Porost* stand = Get_Porost();
  return stand ? stand->FKAT_Poznamka : std::string();
}
void Tgis_PorostniSkupina::SetKAT_Poznamka(const std::string& value) {
  if (Tgis_Porost* stand = Get_Porost()) stand->FKAT_Poznamka = value;
}

KUV_IMPLEMENT_CLASS(Tgis_Etaz, Tgis_ForestUnit, "gis_Forest") {}

void RegisterForestUnitClasses() {
  // The flag makes further calls return at once, so the list below is registered one time.
  static bool done = false;
  if (done) return;
  done = true;
  // The collections of a stand group's areas, then the hierarchy from the
  // bottom up; the abstract bases are not registered.
  for (const TClass* cls :
       {&Tgis_UserCollection::StaticClass(), &Tgis_TezbaCollection::StaticClass(),
        &Tgis_ForestUnit::StaticClass(), &Tgis_Etaz::StaticClass(),
        &Tgis_PorostniSkupina::StaticClass(), &Tgis_PorostniSkupinaCollection::StaticClass(),
        &Tgis_Porost::StaticClass(), &Tgis_PorostCollection::StaticClass(),
        &Tgis_Dilec::StaticClass(), &Tgis_DilecCollection::StaticClass(),
        &Tgis_Oddeleni::StaticClass(), &Tgis_OddeleniCollection::StaticClass(),
        &Tgis_LS::StaticClass(), &Tgis_LSCollection::StaticClass(), &Tgis_LHC::StaticClass()})
    RegisterElementClass(cls);
}

} // namespace kuv
