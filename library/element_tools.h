// Script library: tools over the element tree (find or create, owner searches, properties by
// name, copies, moving a child, and sums and means of a property over the children).
#pragma once

#include "model/tools.h"
#include "script/object_model_procedures.h"

#include <cstdint>
#include <string>

namespace kuv {

// Output: the child of the input entity named ElementName, or a new one of
// class NameOfClass (looked up exactly as written) added as its last child;
// unchanged when the input is no entity or the class is unknown.
class TFindOrCreateElement : public TCreateElement {
  KUV_CLASS(TFindOrCreateElement)
public:
  void DoIt() override;
};

// Output: the element of class NameOfClass found up the input's owner chain
// with anOwner as owner (the first one found with aFirst), else nil. The
// owner is referred to by handle: a freed one reads nil.
class TFindClassInOwnersWithOwner : public TTool {
  KUV_CLASS(TFindClassInOwnersWithOwner)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  TEntity* GetanOwner() const;
  void SetanOwner(TEntity* value);
  std::string FNameOfClass;
  bool FaFirst = false;

private:
  uint64_t FanOwner = 0;
};

// "true" when anEntity is one of the input's owners, else "false".
class TIsMyOwner : public TResultTool {
  KUV_CLASS(TIsMyOwner)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  TEntity* GetanEntity() const;
  void SetanEntity(TEntity* value);

private:
  uint64_t FanEntity = 0;
};

// The input's property PropertyName as text (empty without input).
class TGetPropertyStringByName : public TResultTool {
  KUV_CLASS(TGetPropertyStringByName)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  std::string FPropertyName;
};

// Sets the input's property PropertyName from the text PropertyValue.
class TSetPropertyStringByName : public TTool {
  KUV_CLASS(TSetPropertyStringByName)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  std::string FPropertyName, FPropertyValue;
};

// Output: a copy of the input by its stored properties, owned by nobody
// (the caller adds it somewhere or frees it).
class TCreateElementCopy : public TTool {
  KUV_CLASS(TCreateElementCopy)
public:
  void DoIt() override;
};

// Moves anElement within the input entity: Where "D" down, "U" up by
// aNumber places, "F" first, "L" last (first letter, any case; empty is
// "D", aNumber 0 is 1). The element is referred to by handle.
class TMoveElement : public TTool {
  KUV_CLASS(TMoveElement)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  TElement* GetanElement() const;
  void SetanElement(TElement* value);
  std::string FWhere;
  int32_t FaNumber = 0;

private:
  uint64_t FanElement = 0;
};

// The sum of the input's children's property PropertyToSum ("." or ","
// decimals; other texts count 0), rounded to Digit when not 0.
class TSumProperty : public TResultTool {
  KUV_CLASS(TSumProperty)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  std::string FPropertyToSum;
  int32_t FDigit = 0;
};

// The mean of PropertyToAverage over the children, weighted by
// PropertyToWeight when given (a weight of 0 or less counts 1).
class TAverageProperty : public TResultTool {
  KUV_CLASS(TAverageProperty)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  std::string FPropertyToAverage, FPropertyToWeight;
  int32_t FDigit = 0;
};

// The direction, in [0, 2π), of the sum of the children's polar vectors
// (angle PropertyToAngle, length PropertyToValue).
class TSumVectors : public TResultTool {
  KUV_CLASS(TSumVectors)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  std::string FPropertyToAngle, FPropertyToValue;
  int32_t FDigit = 0;
};

} // namespace kuv
