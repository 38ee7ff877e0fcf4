// Entities that keep their children in key order and find them by binary search.
#pragma once

#include "model/elements.h"

#include <functional>
#include <string>
#include <string_view>

namespace kuv {

// The nearest-right search over n children in ascending key order: compare(i)
// gives the order of the key against child i (<0, 0, >0). Found is the index
// of an equal child (-1 when none); nearest is where a new child with the key
// goes (-1: append at the end). Equal keys land after the equal child the
// search met first, so insertion is not stable.
void NearestRightSearch(int n, const std::function<int(int)>& compare, int& found, int& nearest);

// An entity whose children stay in ascending name order (the locale's
// collation without regard to case) as long as they are added through
// AddElement; each added child gets the next number of the entity's counter
// as its ID. With NoDuplicates on, an element that is already a child is not
// added again. Children placed otherwise (inserted at an index, loaded from a
// store) are not re-sorted, and the name search then gives no reliable result.
class TSortedEntity : public TOwnerEntity {
  KUV_CLASS(TSortedEntity)
public:
  void AddElement(TElement* element) override;
  // The child of that name by binary search, nil when none.
  TElement* FindElementName(const std::string& name) override;

  bool GetNoDuplicates() const { return FNoDuplicates; }
  void SetNoDuplicates(bool value) { FNoDuplicates = value; }

private:
  int32_t FIndex = 0;
  bool FNoDuplicates = false;
};

// The base of entities searched by a key of their own choosing; it does not
// itself keep its children in order.
class TCustomSortedEntity : public TOwnerEntity {
  KUV_CLASS(TCustomSortedEntity)
public:
  // The found index (-1 when none) and the nearest-right position.
  virtual int32_t FindIndex(const std::string& value, int32_t& nearestRight);
  // The text order of the value against the element's Name.
  virtual int32_t Compare(const std::string& value, TElement* element);
};

// An entity whose children stay in ascending order of the text of one
// property (PropertyName) as long as they are added through AddElement.
class TSortedByPropertyEntity : public TCustomSortedEntity {
  KUV_CLASS(TSortedByPropertyEntity)
public:
  void AddElement(TElement* element) override;
  TElement* FindElementByProperty(const std::string& value) override;
  using TEntity::FindElementByProperty;
  int32_t Compare(const std::string& value, TElement* element) override;

  const std::string& GetPropertyName() const { return FPropertyName; }
  void SetPropertyName(const std::string& value) { FPropertyName = value; }

private:
  std::string FPropertyName;
};

void RegisterSortClasses();

} // namespace kuv
