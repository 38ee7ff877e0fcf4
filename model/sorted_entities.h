// Sorted entities (children kept in text order for binary search) and the tools that sort the
// children of an entity by a property.
#pragma once

#include "model/tools.h"

#include <cstdint>
#include <string>

namespace kuv {

class TQuickEntity;

// An entity whose children stay in ascending order of their names, compared
// by the locale collation without regard to case, as long as they are added
// through AddElement; FindElementName then finds a child by binary search.
// Children placed by other means (InsertElement, Put, the store) are not
// re-sorted, and the search then gives no reliable answer. Each added child
// gets the next value of a counter as its ID, so IDs record the order of
// adding. Equal names are not kept in the order of adding.
class TSortedEntity : public TOwnerEntity {
  KUV_CLASS(TSortedEntity)
public:
  // Places the element by its name and numbers it; nil does nothing. With
  // NoDuplicates an element that already is a child is not added again (two
  // different elements of the same name both are).
  void AddElement(TElement* element) override;
  // The child of that name by binary search; nil when there is none.
  TElement* FindElementName(const std::string& name) override;

  bool GetNoDuplicates() const { return FNoDuplicates; }
  void SetNoDuplicates(bool value) { FNoDuplicates = value; }

protected:
  int32_t FIndex = 0;
  bool FNoDuplicates = false;
};

// An entity searched by binary search over a text key of its children, by
// the locale collation without regard to case. It does not keep its children
// in order itself; descendants do.
class TCustomSortedEntity : public TOwnerEntity {
  KUV_CLASS(TCustomSortedEntity)
public:
  // The index of a child whose key equals aValue (-1: none); NearestRight
  // receives where aValue belongs (-1: after the last child).
  virtual int32_t FindIndex(const std::string& aValue, int32_t& NearestRight);
  // The order of aValue against the key of aElement: its Name.
  virtual int32_t Compare(const std::string& aValue, TElement* aElement);
};

// Children kept in ascending order of the text of their property
// PropertyName (as long as they are added through AddElement).
class TSortedByPropertyEntity : public TCustomSortedEntity {
  KUV_CLASS(TSortedByPropertyEntity)
public:
  // Places the element by its PropertyName text; nil does nothing. Neither
  // duplicates are checked nor IDs given.
  void AddElement(TElement* element) override;
  using TCustomSortedEntity::FindElementByProperty;
  // The child whose PropertyName text equals aValue; nil when none.
  TElement* FindElementByProperty(const std::string& aValue) override;
  // The order of aValue against aElement's PropertyName text.
  int32_t Compare(const std::string& aValue, TElement* aElement) override;

  const std::string& GetPropertyName() const { return FPropertyName; }
  void SetPropertyName(const std::string& value) { FPropertyName = value; }

protected:
  std::string FPropertyName;
};

// Reorders the children of Input in place by one property, ascending or
// (Down) descending. Each child is inserted into a scratch list by the
// nearest-right search with CompareElements, and the sorted references are
// written back over Input's children by position, ownership untouched. Equal
// keys land after the equal child the search meets first, so the order of
// equal children is not kept. Input without children, or no entity, is left
// alone; Output is not set. The scratch list is a child of the tool, created
// on first use and empty between runs.
class TSortElements : public TTool {
  KUV_CLASS(TSortElements)
public:
  // The order of E1 against E2 (<0, 0 or >0); always 1 here.
  virtual int32_t CompareElements(TElement* E1, TElement* E2);
  // The positional argument that sets Down.
  virtual int32_t DownPropertyNumber();

  void DoIt() override;
  // "Down" for DownPropertyNumber, else "PropertyName" for 0 and
  // "PropertyName1" for 1.
  std::string NumberToPropertyName(int32_t number) override;

  const std::string& GetPropertyName() const { return FPropertyName; }
  void SetPropertyName(const std::string& value) { FPropertyName = value; }
  const std::string& GetPropertyName1() const { return FPropertyName1; }
  void SetPropertyName1(const std::string& value) { FPropertyName1 = value; }
  bool GetDown() const { return FDown; }
  void SetDown(bool value) { FDown = value; }

protected:
  void ForgetChild(TElement* child) override;
  TQuickEntity* scratch();

  TElementRef<TQuickEntity> FQE;
  std::string FPropertyName;
  std::string FPropertyName1;
  bool FDown = false;
};

// By the text of PropertyName, in the locale collation without regard to case.
class TSortElementsByString : public TSortElements {
  KUV_CLASS(TSortElementsByString)
public:
  int32_t CompareElements(TElement* E1, TElement* E2) override;
};

// By PropertyName read as a 32-bit integer (0 when it is none).
class TSortElementsByInteger : public TSortElements {
  KUV_CLASS(TSortElementsByInteger)
public:
  int32_t CompareElements(TElement* E1, TElement* E2) override;
};

// By PropertyName, then PropertyName1, each read as a 32-bit integer; the
// positional arguments are (PropertyName, PropertyName1, Down).
class TSortElementsBy2Integers : public TSortElements {
  KUV_CLASS(TSortElementsBy2Integers)
public:
  int32_t CompareElements(TElement* E1, TElement* E2) override;
  int32_t DownPropertyNumber() override;
};

// By PropertyName read as a number with either decimal separator; a text
// that is not a number reads as 0.
class TSortElementsByFloat : public TSortElements {
  KUV_CLASS(TSortElementsByFloat)
public:
  int32_t CompareElements(TElement* E1, TElement* E2) override;
};

// Register the classes of the sorted-entities unit and of the sort-tools unit
// (idempotent).
void RegisterSortClasses();
void RegisterSortToolClasses();

} // namespace kuv
