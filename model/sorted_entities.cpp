// Sorted entities and sort tools: the nearest-right search over children, and sorting in place.
#include "model/sorted_entities.h"

#include "model/class_registry.h"
#include "model/sorted_search.h"
#include "model/string_utils.h"
#include "platform/locale_text.h"

#include <algorithm>
#include <cstddef>
#include <tuple>
#include <utility>
#include <vector>

namespace kuv {

namespace {

// The element's property as text; empty for a nil element.
std::string propertyText(TElement* element, std::string_view name) {
  return element ? element->GetPropertyStringByName(name) : std::string();
}

std::string nameOf(TElement* element) { return element ? element->GetName() : std::string(); }

// True when the element is a child of the entity. Elements that keep their
// owners answer from their owner list; others are looked for among the children.
bool isChildOf(TElement* element, TEntity* entity) {
  if (element->Is<TOwnerElement>() || element->Is<TOwnerEntity>())
    return element->IsMyOwner(entity);
  return entity->IndexOf(element) >= 0;
}

} // namespace

// --- TSortedEntity
// -----------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TSortedEntity, TOwnerEntity, "e_Sort") {
  b.Boolean<&TSortedEntity::GetNoDuplicates, &TSortedEntity::SetNoDuplicates>("NoDuplicates");
}

void TSortedEntity::AddElement(TElement* element) {
  if (!element) return;
  // A rejected element leaves before the counter moves, so it uses up no ID.
  if (FNoDuplicates && isChildOf(element, this)) return;
  std::string name = element->GetName();
  int found, nearest;
  // With children a, c, e the name d compares below e and above a, then above c, which leaves
  // nearest = 2: d goes in before e.
  NearestRightSearch(
      Count(), [&](int i) { return LocaleCompareText(name, nameOf(At(i))); }, found, nearest);
  // -1 covers an empty list, a name above the last one and a name equal to the last one. The call
  // is qualified because a plain AddElement would come back into this override.
  if (nearest < 0)
    TOwnerEntity::AddElement(element);
  else
    TOwnerEntity::InsertElement(nearest, element);
  // The first child gets 0. After 2147483647 the counter goes on at -2147483648, so past that
  // point a larger ID no longer means added later.
  element->SetID(FIndex);
  FIndex = static_cast<int32_t>(static_cast<uint32_t>(FIndex) + 1u); // wraps, never overflows
}

// Relies on the order AddElement keeps. Among equal names it returns the one the search meets
// first: of three children all named a, the one at index 2, because the last entry is tried first.
TElement* TSortedEntity::FindElementName(const std::string& name) {
  int found, nearest;
  NearestRightSearch(
      Count(), [&](int i) { return LocaleCompareText(name, nameOf(At(i))); }, found, nearest);
  return found >= 0 ? At(found) : nullptr;
}

// --- TCustomSortedEntity, TSortedByPropertyEntity
// -------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCustomSortedEntity, TOwnerEntity, "e_Sort") {}

// The search asks the virtual Compare, so a descendant changes the key by overriding Compare
// alone. It must then place its children by that same key, or the bisection goes the wrong way.
int32_t TCustomSortedEntity::FindIndex(const std::string& aValue, int32_t& NearestRight) {
  int found, nearest;
  NearestRightSearch(
      Count(), [&](int i) { return Compare(aValue, At(i)); }, found, nearest);
  NearestRight = nearest;
  return found;
}

int32_t TCustomSortedEntity::Compare(const std::string& aValue, TElement* aElement) {
  return LocaleCompareText(aValue, nameOf(aElement));
}

KUV_IMPLEMENT_CLASS(TSortedByPropertyEntity, TCustomSortedEntity, "e_Sort") {
  using T = TSortedByPropertyEntity;
  // Setting the name does not re-sort the children already there, so it has to be set before the
  // first one is added.
  b.String<&T::GetPropertyName, &T::SetPropertyName>("PropertyName");
}

void TSortedByPropertyEntity::AddElement(TElement* element) {
  if (!element) return;
  int32_t nearest;
  // Only the position matters here; the index of an equal child is ignored, so children with equal
  // texts are all kept. FindIndex ends in this class's Compare, which gives adding and finding the
  // same key.
  FindIndex(element->GetPropertyStringByName(FPropertyName), nearest);
  if (nearest < 0)
    TCustomSortedEntity::AddElement(element);
  else
    TCustomSortedEntity::InsertElement(nearest, element);
}

TElement* TSortedByPropertyEntity::FindElementByProperty(const std::string& aValue) {
  int32_t nearest;
  int32_t found = FindIndex(aValue, nearest);
  return found >= 0 ? At(found) : nullptr;
}

int32_t TSortedByPropertyEntity::Compare(const std::string& aValue, TElement* aElement) {
  return LocaleCompareText(aValue, propertyText(aElement, FPropertyName));
}

// --- the sort tools
// ------------------------------------------------------------------------------------------

namespace {

// The scratch order of a sort: element references with insertion and access
// by position in O(log n), so that inserting n children one by one costs
// O(n log n) besides the comparisons (a plain list would move O(n^2)
// references). The references sit in blocks of at most maxBlock entries; a
// Fenwick tree over the block sizes finds the block of a position.
class SortSequence {
public:
  int size() const { return FTotal; }

  // Needs 0 <= index < size(); the position after the last entry has no block.
  TElement* at(int index) const {
    auto [block, offset] = locate(index);
    return FBlocks[static_cast<size_t>(block)][static_cast<size_t>(offset)];
  }

  // Inserts before position index (index == size() appends).
  void insert(int index, TElement* element) {
    if (FBlocks.empty()) {
      // One entry more than maxBlock is reserved because a block holds 1025 entries for a moment
      // before it is split.
      FBlocks.emplace_back().reserve(maxBlock + 1);
      rebuild();
    }
    int block, offset;
    // The end is handled apart because locate would step past the last block for index == size().
    if (index >= FTotal) {
      block = static_cast<int>(FBlocks.size()) - 1;
      offset = static_cast<int>(FBlocks.back().size());
    } else {
      std::tie(block, offset) = locate(index);
    }
    auto& entries = FBlocks[static_cast<size_t>(block)];
    entries.insert(entries.begin() + offset, element);
    ++FTotal;
    if (entries.size() > maxBlock) {
      // split recounts all the blocks, the new entry included, so the tree is adjusted by hand
      // only in the other branch.
      split(block);
    } else {
      // i & (~i + 1) is the lowest set bit of i, and adding it leads to the next node whose sum
      // includes this block. With 8 blocks, an entry added to block 2 raises nodes 3, 4 and 8.
      for (size_t i = static_cast<size_t>(block) + 1; i < FTree.size(); i += i & (~i + 1))
        ++FTree[i];
    }
  }

  template <class F> void forEach(F f) const {
    for (const auto& entries : FBlocks)
      for (TElement* e : entries) f(e);
  }

private:
  static constexpr size_t maxBlock = 1024;

  // The block holding position index and the offset in it.
  std::pair<int, int> locate(int index) const {
    // Skips whole runs of blocks, the longest first. With block sizes 3, 2, 4 the tree holds 3, 5,
    // 4 from node 1 on: for index 6, step 2 skips 5 entries and leaves rest 1, step 1 would skip 4
    // and is refused, giving block 2, offset 1. The number of blocks skipped is also the 0-based
    // index of the block wanted.
    size_t position = 0;
    int rest = index;
    for (size_t step = FTopStep; step > 0; step >>= 1) {
      size_t next = position + step;
      if (next < FTree.size() && FTree[next] <= rest) {
        position = next;
        rest -= FTree[next];
      }
    }
    return {static_cast<int>(position), rest};
  }

  void split(int block) {
    auto& full = FBlocks[static_cast<size_t>(block)];
    // The upper half is copied out before the block is cut: of 1025 entries 512 stay and 513 move.
    std::vector<TElement*> upper(full.begin() + static_cast<std::ptrdiff_t>(full.size() / 2),
                                 full.end());
    full.resize(full.size() / 2);
    upper.reserve(maxBlock + 1);
    // This insertion may move the blocks in memory, so the reference full must not be used after
    // it.
    FBlocks.insert(FBlocks.begin() + block + 1, std::move(upper));
    rebuild();
  }

  // Rebuilds in one pass over the blocks: each node adds its own block, then hands its finished
  // sum to its parent. It runs for the first insertion and for splits, the two cases where the
  // number of blocks changes.
  void rebuild() {
    FTree.assign(FBlocks.size() + 1, 0);
    for (size_t i = 1; i < FTree.size(); ++i) {
      FTree[i] += static_cast<int>(FBlocks[i - 1].size());
      size_t parent = i + (i & (~i + 1));
      if (parent < FTree.size()) FTree[parent] += FTree[i];
    }
    // The largest power of two below the tree's size, where locate begins: 4 for 5 blocks.
    FTopStep = 1;
    while (FTopStep * 2 < FTree.size()) FTopStep *= 2;
  }

  std::vector<std::vector<TElement*>> FBlocks;
  std::vector<int> FTree; // 1-based Fenwick tree of the block sizes
  size_t FTopStep = 1;
  int FTotal = 0;
};

// Empties the scratch list however the sort ends.
struct ScratchClearer {
  TQuickEntity* scratch;
  ~ScratchClearer() { scratch->Clear(); }
};

// Compares instead of subtracting: 2000000000 minus -2000000000 does not fit in 32 bits and would
// come out with the wrong sign.
int32_t order(int64_t a, int64_t b) { return a < b ? -1 : a > b ? 1 : 0; }

} // namespace

KUV_IMPLEMENT_CLASS(TSortElements, TTool, "t_Sort") {
  using T = TSortElements;
  b.String<&T::GetPropertyName, &T::SetPropertyName>("PropertyName");
  b.String<&T::GetPropertyName1, &T::SetPropertyName1>("PropertyName1");
  b.Boolean<&T::GetDown, &T::SetDown>("Down");
}

// With a constant 1 each child lands after the last, so the base class leaves the order as it is,
// or reverses it when Down is set.
int32_t TSortElements::CompareElements(TElement*, TElement*) { return 1; }
int32_t TSortElements::DownPropertyNumber() { return 1; }

std::string TSortElements::NumberToPropertyName(int32_t number) {
  // Tested first, so with the base number 1 the second argument means Down; PropertyName1 is
  // reached only where an override moves Down elsewhere.
  if (number == DownPropertyNumber()) return "Down";
  if (number == 0) return "PropertyName";
  if (number == 1) return "PropertyName1";
  return {};
}

TQuickEntity* TSortElements::scratch() {
  if (!FQE) {
    FQE = new TQuickEntity;
    AddElement(FQE);
  }
  return FQE;
}

void TSortElements::ForgetChild(TElement* child) {
  TTool::ForgetChild(child);
  // Without this the next scratch() would hand out a list that is no longer the tool's child.
  if (child && child == FQE) FQE = nullptr;
}

void TSortElements::DoIt() {
  auto* input = As<TEntity>(GetInput());
  if (!input || input->Count() == 0) return;
  TQuickEntity* list = scratch();
  ScratchClearer clearer{list};
  list->Clear();

  // The order is worked out completely before Input is written to, so an exception from a
  // comparison ends the sort with no child moved by it.
  SortSequence sorted;
  int count = input->Count();
  for (int i = 0; i < count; ++i) {
    TElement* element = input->At(i);
    int found, nearest;
    NearestRightSearch(
        sorted.size(), [&](int k) { return CompareElements(element, sorted.at(k)); }, found,
        nearest);
    sorted.insert(nearest < 0 ? sorted.size() : nearest, element);
  }
  sorted.forEach([&](TElement* e) { list->AddElement(e); });

  // A property getter that changed the children must not make Put fail.
  int n = std::min(list->Count(), input->Count());
  // Keys 3, 1, 2 are held as 1, 2, 3. With Down the smallest is put at position 2 first, which
  // gives 3, 2, 1.
  for (int i = 0; i < n; ++i) input->Put(FDown ? n - 1 - i : i, list->At(i));
}

KUV_IMPLEMENT_CLASS(TSortElementsByString, TSortElements, "t_Sort") {}

int32_t TSortElementsByString::CompareElements(TElement* E1, TElement* E2) {
  return LocaleCompareText(propertyText(E1, FPropertyName), propertyText(E2, FPropertyName));
}

KUV_IMPLEMENT_CLASS(TSortElementsByInteger, TSortElements, "t_Sort") {}

namespace {

int32_t integerOf(TElement* element, const std::string& name) {
  return element ? element->GetPropertyLongIntByName(name) : 0;
}

} // namespace

int32_t TSortElementsByInteger::CompareElements(TElement* E1, TElement* E2) {
  return order(integerOf(E1, FPropertyName), integerOf(E2, FPropertyName));
}

KUV_IMPLEMENT_CLASS(TSortElementsBy2Integers, TSortElements, "t_Sort") {}

int32_t TSortElementsBy2Integers::CompareElements(TElement* E1, TElement* E2) {
  int32_t first = order(integerOf(E1, FPropertyName), integerOf(E2, FPropertyName));
  if (first != 0) return first;
  // The second property is read only when the first one ties.
  return order(integerOf(E1, FPropertyName1), integerOf(E2, FPropertyName1));
}

// Leaves number 1 free to name PropertyName1.
int32_t TSortElementsBy2Integers::DownPropertyNumber() { return 2; }

KUV_IMPLEMENT_CLASS(TSortElementsByFloat, TSortElements, "t_Sort") {}

int32_t TSortElementsByFloat::CompareElements(TElement* E1, TElement* E2) {
  // Reading the texts as numbers puts 9 before 10, which a comparison by characters would reverse.
  double a = StrToFloatAnySep(propertyText(E1, FPropertyName));
  double b = StrToFloatAnySep(propertyText(E2, FPropertyName));
  if (a > b) return 1;
  if (a == b) return 0;
  return -1;
}

void RegisterSortClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TSortedEntity::StaticClass());
  RegisterElementClass(&TSortedByPropertyEntity::StaticClass());
}

void RegisterSortToolClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const TClass* cls :
       {&TSortElementsByString::StaticClass(), &TSortElementsByInteger::StaticClass(),
        &TSortElementsBy2Integers::StaticClass(), &TSortElementsByFloat::StaticClass()})
    RegisterElementClass(cls);
}

} // namespace kuv
