// Script library: tools over the element tree (find or create, owner searches, properties by
// name, copies, moving a child, and sums and means of a property over the children).
#include "library/element_tools.h"

#include "geometry/plane_geometry.h"
#include "model/class_registry.h"
#include "platform/number_text.h"

#include <cmath>

namespace kuv {

namespace {

// Implements script tools that work on the element found through GetInput and leave their answer
// as an output element, as text in FResult, or as a change to the tree itself. References to
// further elements are kept as numeric handles, not pointers, and resolved again when a run needs
// them. The aggregate tools read child properties as text, turn them into numbers with
// propertyValue, combine them, and format the total through aggregateText. The KUV_IMPLEMENT_CLASS
// blocks register the fields under their script names, and NumberToPropertyName gives those names
// by position.
std::string floatText(double value) { return FloatToStrGeneral(value); }

template <class T> T* fromHandle(uint64_t handle) { return As<T>(TElement::FromHandle(handle)); }
// A null element becomes handle 0, the value the handle fields start with, so a cleared reference
// and one that was never set are the same state.
uint64_t handleOf(TElement* element) { return element ? element->Handle() : 0; }

} // namespace

// --- TFindOrCreateElement ----------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TFindOrCreateElement, TCreateElement, "t_PexPro1") {}

void TFindOrCreateElement::DoIt() {
  auto* entity = As<TEntity>(GetInput());
  if (!entity) return;
  const TClass* cls = GetRegisteredClass(FNameOfClass);
  if (!cls) return;
  if (TElement* found = entity->FindOrCreateElementName(cls, FElementName)) SetOutput(found);
}

// --- TFindClassInOwnersWithOwner, TIsMyOwner ---------------------------------------------------

KUV_IMPLEMENT_CLASS(TFindClassInOwnersWithOwner, TTool, "t_PexPro1") {
  using T = TFindClassInOwnersWithOwner;
  b.FieldString<&T::FNameOfClass>("NameOfClass");
  b.Object<TEntity, &T::GetanOwner, &T::SetanOwner>("anOwner");
  b.FieldBoolean<&T::FaFirst>("aFirst");
}

TEntity* TFindClassInOwnersWithOwner::GetanOwner() const { return fromHandle<TEntity>(FanOwner); }
void TFindClassInOwnersWithOwner::SetanOwner(TEntity* value) { FanOwner = handleOf(value); }

std::string TFindClassInOwnersWithOwner::NumberToPropertyName(int32_t number) {
  static const char* const names[] = {"NameOfClass", "anOwner", "aFirst"};
  return number >= 0 && number < 3 ? names[number] : std::string();
}

void TFindClassInOwnersWithOwner::DoIt() {
  // Clearing the output first means that a missing input, a missing owner or an unknown class ends
  // in nil and not in the element found by an earlier run.
  SetOutput(nullptr);
  TElement* input = GetInput();
  TEntity* owner = GetanOwner();
  const TClass* cls = GetRegisteredClass(FNameOfClass);
  if (!input || !owner || !cls) return;
  SetOutput(FaFirst ? input->FindFirstClassWithOwnerInOwners(cls, owner)
                    : input->FindClassWithOwnerInOwners(cls, owner));
}

KUV_IMPLEMENT_CLASS(TIsMyOwner, TResultTool, "t_PexPro1") {
  b.Object<TEntity, &TIsMyOwner::GetanEntity, &TIsMyOwner::SetanEntity>("anEntity");
}

TEntity* TIsMyOwner::GetanEntity() const { return fromHandle<TEntity>(FanEntity); }
void TIsMyOwner::SetanEntity(TEntity* value) { FanEntity = handleOf(value); }
std::string TIsMyOwner::NumberToPropertyName(int32_t) { return "anEntity"; }

void TIsMyOwner::DoIt() {
  // The answer is written on every path: a missing input or an entity that no longer resolves
  // gives "false", so no earlier result survives.
  TElement* input = GetInput();
  TEntity* entity = GetanEntity();
  FResult = input && entity && input->IsMyOwner(entity) ? "true" : "false";
}

// --- properties by name ------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TGetPropertyStringByName, TResultTool, "t_PexPro1") {
  b.FieldString<&TGetPropertyStringByName::FPropertyName>("PropertyName");
}

std::string TGetPropertyStringByName::NumberToPropertyName(int32_t) { return "PropertyName"; }

void TGetPropertyStringByName::DoIt() {
  TElement* input = GetInput();
  FResult = input ? input->GetPropertyStringByName(FPropertyName) : std::string();
}

KUV_IMPLEMENT_CLASS(TSetPropertyStringByName, TTool, "t_PexPro1") {
  using T = TSetPropertyStringByName;
  b.FieldString<&T::FPropertyName>("PropertyName");
  b.FieldString<&T::FPropertyValue>("PropertyValue");
}

// Any positive number selects PropertyValue, not just 1; a negative one gives an empty text.
std::string TSetPropertyStringByName::NumberToPropertyName(int32_t number) {
  if (number == 0) return "PropertyName";
  return number > 0 ? "PropertyValue" : std::string();
}

void TSetPropertyStringByName::DoIt() {
  if (TElement* input = GetInput()) input->SetPropertyStringByName(FPropertyName, FPropertyValue);
}

// --- TCreateElementCopy ------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCreateElementCopy, TTool, "t_PexPro1") {}

void TCreateElementCopy::DoIt() {
  SetOutput(nullptr);
  if (TElement* input = GetInput()) SetOutput(CreateElementCopy(input));
}

// --- TMoveElement ------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TMoveElement, TTool, "t_PexPro1") {
  using T = TMoveElement;
  b.Object<TElement, &T::GetanElement, &T::SetanElement>("anElement");
  b.FieldString<&T::FWhere>("Where");
  b.FieldInteger<&T::FaNumber>("aNumber");
}

TElement* TMoveElement::GetanElement() const { return TElement::FromHandle(FanElement); }
void TMoveElement::SetanElement(TElement* value) { FanElement = handleOf(value); }

std::string TMoveElement::NumberToPropertyName(int32_t number) {
  static const char* const names[] = {"anElement", "Where", "aNumber"};
  return number >= 0 && number < 3 ? names[number] : std::string();
}

void TMoveElement::DoIt() {
  auto* entity = As<TEntity>(GetInput());
  TElement* element = GetanElement();
  // IsMyOwner also accepts an owner further up the chain, so the index test below is still needed:
  // an element that sits deeper in the tree has no index among the direct children and is left
  // where it is.
  if (!entity || !element || !element->IsMyOwner(entity)) return;
  int index = entity->IndexOf(element);
  if (index < 0) return;
  // The defaults are written into the fields themselves, so after a run they read 1 and "D". A
  // non-empty Where is also what allows FWhere[0] to be examined below.
  if (FaNumber == 0) FaNumber = 1;
  if (FWhere.empty()) FWhere = "D";
  const int count = entity->Count();
  // Both lambdas take index by reference and expect it to be the element's position still, so they
  // must not be called after the exchange loops have changed it. They go on using the element
  // after RemoveElementIndex, which therefore has to detach it without destroying it.
  auto moveFirst = [&] {
    if (index == 0) return;
    entity->RemoveElementIndex(index);
    entity->InsertElement(0, element);
  };
  auto moveLast = [&] {
    if (index == count - 1) return;
    entity->RemoveElementIndex(index);
    entity->AddElement(element);
  };
  // Clearing bit 0x20 turns an ASCII lower-case letter into its capital: 'd' (0x64) becomes 'D'
  // (0x44). Only the first letter counts, so "down" works like "D", and an unknown letter moves
  // nothing.
  switch (FWhere[0] & ~0x20) {
  case 'D':
    // The sum is made in 64 bits because index plus a very large aNumber would overflow an int.
    // With 4 children and index 1, moving by 3 gives 4 and goes straight to the end, while moving
    // by 2 gives 3 and swaps 1 with 2, then 2 with 3. A negative aNumber makes the loop run zero
    // times.
    if (static_cast<int64_t>(index) + FaNumber >= count) {
      moveLast();
    } else {
      // Swapping with one neighbour at a time keeps the other children in their relative order;
      // index follows the element as it moves.
      for (int i = 0; i < FaNumber; ++i, ++index) entity->ExchangeElementsIndex(index, index + 1);
    }
    break;
  case 'U':
    // Reaching or passing position 0 is the same as moving first: from index 2 by 2 gives 0. From
    // index 3 by 2 gives 1, so two swaps leave the element at index 1.
    if (static_cast<int64_t>(index) - FaNumber <= 0) {
      moveFirst();
    } else {
      for (int i = 0; i < FaNumber; ++i, --index) entity->ExchangeElementsIndex(index, index - 1);
    }
    break;
  case 'F':
    moveFirst();
    break;
  case 'L':
    moveLast();
    break;
  default:
    break;
  }
}

// --- aggregates --------------------------------------------------------------------------------

namespace {

double propertyValue(TElement* child, const std::string& name) {
  return child ? StrToFloatAnySep(child->GetPropertyStringByName(name)) : 0;
}

std::string aggregateText(double value, int32_t digit) {
  // Digit 0 means no rounding at all. Otherwise only the low byte of the number is used, read as
  // signed: -2 stays -2, but 300 becomes 44.
  if (digit != 0)
    value = RoundToDigit(value,
                         static_cast<int8_t>(static_cast<uint8_t>(static_cast<uint32_t>(digit))));
  return floatText(value);
}

} // namespace

KUV_IMPLEMENT_CLASS(TSumProperty, TResultTool, "t_PexPro1") {
  b.FieldString<&TSumProperty::FPropertyToSum>("PropertyToSum");
  b.FieldInteger<&TSumProperty::FDigit>("Digit");
}

std::string TSumProperty::NumberToPropertyName(int32_t number) {
  if (number == 0) return "PropertyToSum";
  return number == 1 ? "Digit" : std::string();
}

void TSumProperty::DoIt() {
  // This stays the result when the input is no entity, has no children, or no property is named.
  FResult = "0";
  auto* entity = As<TEntity>(GetInput());
  if (!entity || entity->Count() == 0 || FPropertyToSum.empty()) return;
  double sum = 0;
  for (int i = 0; i < entity->Count(); ++i) sum += propertyValue(entity->At(i), FPropertyToSum);
  FResult = aggregateText(sum, FDigit);
}

KUV_IMPLEMENT_CLASS(TAverageProperty, TResultTool, "t_PexPro1") {
  using T = TAverageProperty;
  b.FieldString<&T::FPropertyToAverage>("PropertyToAverage");
  b.FieldString<&T::FPropertyToWeight>("PropertyToWeight");
  b.FieldInteger<&T::FDigit>("Digit");
}

std::string TAverageProperty::NumberToPropertyName(int32_t number) {
  // The positions differ from the registration order above: number 1 is Digit and number 2 is
  // PropertyToWeight.
  static const char* const names[] = {"PropertyToAverage", "Digit", "PropertyToWeight"};
  return number >= 0 && number < 3 ? names[number] : std::string();
}

void TAverageProperty::DoIt() {
  FResult = "0";
  auto* entity = As<TEntity>(GetInput());
  if (!entity || entity->Count() == 0 || FPropertyToAverage.empty()) return;
  double sum = 0, weights = 0;
  for (int i = 0; i < entity->Count(); ++i) {
    TElement* child = entity->At(i);
    double weight = 1;
    if (!FPropertyToWeight.empty()) {
      weight = propertyValue(child, FPropertyToWeight);
      // Replacing a weight of zero or less by 1 keeps such a child in the mean and keeps the
      // divisor from reaching zero. Values 10 and 20 with weights 3 and 0 give (30 + 20) / (3 + 1)
      // = 12.5. Without a weight property every child counts 1, which is the plain mean.
      if (weight <= 0) weight = 1;
    }
    sum += propertyValue(child, FPropertyToAverage) * weight;
    weights += weight;
  }
  FResult = aggregateText(sum / weights, FDigit);
}

KUV_IMPLEMENT_CLASS(TSumVectors, TResultTool, "t_PexPro1") {
  using T = TSumVectors;
  b.FieldString<&T::FPropertyToAngle>("PropertyToAngle");
  b.FieldString<&T::FPropertyToValue>("PropertyToValue");
  b.FieldInteger<&T::FDigit>("Digit");
}

std::string TSumVectors::NumberToPropertyName(int32_t number) {
  static const char* const names[] = {"PropertyToAngle", "PropertyToValue", "Digit"};
  return number >= 0 && number < 3 ? names[number] : std::string();
}

void TSumVectors::DoIt() {
  FResult = "0";
  auto* entity = As<TEntity>(GetInput());
  if (!entity || entity->Count() == 0 || FPropertyToAngle.empty() || FPropertyToValue.empty())
    return;
  // The vectors are laid end to end from the origin: each child's angle and length lead from the
  // current end to the next one, so the final end point is the vector sum.
  TDoubleCoord end{0, 0};
  for (int i = 0; i < entity->Count(); ++i) {
    TElement* child = entity->At(i);
    TDoubleCoord next;
    PolarPoint(end, propertyValue(child, FPropertyToAngle), propertyValue(child, FPropertyToValue),
               next);
    end = next;
  }
  constexpr double kTwoPi = 6.283185307179586;
  double distance = 0, angle = 0;
  DistanceAndAngle({0, 0}, end, distance, angle);
  // Whole turns are removed first, then a negative remainder is lifted by one turn: 7 becomes
  // about 0.717 and -1.5 about 4.783. The angles are in radians. The distance is computed along
  // with the angle but is not reported.
  angle -= std::trunc(angle / kTwoPi) * kTwoPi;
  if (angle < 0) angle += kTwoPi;
  FResult = aggregateText(angle, FDigit);
}

} // namespace kuv
