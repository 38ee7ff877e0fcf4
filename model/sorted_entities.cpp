// Entities that keep their children in key order.
#include "model/sorted_entities.h"

#include "model/class_registry.h"
#include "platform/locale_text.h"

namespace kuv {

void NearestRightSearch(int n, const std::function<int(int)>& compare, int& found, int& nearest) {
  found = -1;
  nearest = -1;
  if (n == 0) return;
  int c = compare(n - 1);
  if (c > 0) return;
  if (c == 0) {
    found = n - 1;
    return;
  }
  if (n == 1) {
    nearest = 0;
    return;
  }
  c = compare(0);
  if (c < 0) {
    nearest = 0;
    return;
  }
  if (c == 0) {
    found = 0;
    nearest = 1;
    return;
  }
  int lo = 0, hi = n - 1;
  for (;;) {
    nearest = hi;
    if (hi - lo <= 1) return;
    int mid = lo + (hi - lo) / 2;
    c = compare(mid);
    if (c < 0) {
      hi = mid;
    } else if (c > 0) {
      lo = mid;
    } else {
      found = mid;
      nearest = mid + 1;
      return;
    }
  }
}

namespace {

void insertAt(TEntity* entity, int nearest, TElement* element) {
  if (nearest < 0)
    entity->TEntity::AddElement(element);
  else
    entity->InsertElement(nearest, element);
}

} // namespace

// --- TSortedEntity ---------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TSortedEntity, TOwnerEntity, "e_Sort") {
  b.Boolean<&TSortedEntity::GetNoDuplicates, &TSortedEntity::SetNoDuplicates>("NoDuplicates");
}

void TSortedEntity::AddElement(TElement* element) {
  if (!element) return;
  if (FNoDuplicates && IndexOf(element) >= 0) return;
  std::string name = element->GetName();
  int found, nearest;
  NearestRightSearch(
      Count(), [&](int i) { return LocaleCompareText(name, At(i)->GetName()); }, found, nearest);
  insertAt(this, nearest, element);
  element->SetID(FIndex++);
}

TElement* TSortedEntity::FindElementName(const std::string& name) {
  int found, nearest;
  NearestRightSearch(
      Count(), [&](int i) { return LocaleCompareText(name, At(i)->GetName()); }, found, nearest);
  return found >= 0 ? At(found) : nullptr;
}

// --- TCustomSortedEntity, TSortedByPropertyEntity
// --------------------------------------------------

KUV_IMPLEMENT_CLASS(TCustomSortedEntity, TOwnerEntity, "e_Sort") {}

int32_t TCustomSortedEntity::FindIndex(const std::string& value, int32_t& nearestRight) {
  int found, nearest;
  NearestRightSearch(
      Count(), [&](int i) { return Compare(value, At(i)); }, found, nearest);
  nearestRight = nearest;
  return found;
}

int32_t TCustomSortedEntity::Compare(const std::string& value, TElement* element) {
  return LocaleCompareText(value, element->GetName());
}

KUV_IMPLEMENT_CLASS(TSortedByPropertyEntity, TCustomSortedEntity, "e_Sort") {
  b.String<&TSortedByPropertyEntity::GetPropertyName, &TSortedByPropertyEntity::SetPropertyName>(
      "PropertyName");
}

int32_t TSortedByPropertyEntity::Compare(const std::string& value, TElement* element) {
  return LocaleCompareText(value, element->GetPropertyStringByName(FPropertyName));
}

void TSortedByPropertyEntity::AddElement(TElement* element) {
  if (!element) return;
  int32_t nearest;
  FindIndex(element->GetPropertyStringByName(FPropertyName), nearest);
  insertAt(this, nearest, element);
}

TElement* TSortedByPropertyEntity::FindElementByProperty(const std::string& value) {
  int32_t nearest;
  int32_t found = FindIndex(value, nearest);
  return found >= 0 ? At(found) : nullptr;
}

void RegisterSortClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TSortedEntity::StaticClass());
  RegisterElementClass(&TSortedByPropertyEntity::StaticClass());
}

} // namespace kuv
