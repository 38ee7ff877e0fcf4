// Tools by which scripts create, run, free, add and find elements, and exchange an element's class.
#include "script/object_model_procedures.h"

#include "model/class_registry.h"
#include "model/element_holders.h"
#include "model/technologies.h"

#include <algorithm>
#include <vector>

namespace kuv {

namespace {

// The property name of a positional argument, from a table of names.
std::string nameAt(int32_t number, std::initializer_list<const char*> names) {
  // Positions count from 0: with two names, 1 gives the second, while 2 and -1 give an empty
  // string. The size is cast to a signed type so that the comparison with number stays signed.
  if (number < 0 || number >= static_cast<int32_t>(names.size())) return {};
  return *(names.begin() + number);
}

TElement* newElementOf(const TClass* cls) {
  // The class check is what makes the static_cast below valid, since CreateInstance can also be
  // asked for classes that are not elements.
  if (!cls || !cls->IsElementClass()) return nullptr;
  return static_cast<TElement*>(cls->CreateInstance());
}

} // namespace

// --- creating
// -------------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCreateElement, TTool, "t_ObjectModel") {
  b.FieldString<&TCreateElement::FNameOfClass>("NameOfClass");
  b.FieldString<&TCreateElement::FElementName>("ElementName");
}

std::string TCreateElement::NumberToPropertyName(int32_t number) {
  return nameAt(number, {"NameOfClass", "ElementName"});
}

// Until the caller adds the returned element somewhere, nothing owns it. TCreateElement adds it at
// once; TCreate passes that duty on through Output.
TElement* TCreateElement::createNamed() {
  TElement* element = newElementOf(GetRegisteredClass(FNameOfClass));
  if (element) element->SetName(FElementName);
  return element;
}

void TCreateElement::DoIt() {
  auto* entity = As<TEntity>(GetInput());
  // Tested before anything is created, so a wrong input cannot leave behind a new element without
  // an owner.
  if (!entity) return;
  TElement* element = createNamed();
  if (!element) return;
  entity->AddElement(element);
  SetOutput(element);
}

KUV_IMPLEMENT_CLASS(TCreate, TCreateElement, "t_ObjectModel") {}

void TCreate::DoIt() {
  // Input is not consulted, unlike in TCreateElement. A class that cannot be created leaves Output
  // unchanged.
  if (TElement* element = createNamed()) SetOutput(element);
}

KUV_IMPLEMENT_CLASS(TCreateTool, TTool, "t_ObjectModel") {
  b.FieldString<&TCreateTool::FNameOfTool>("NameOfTool");
  b.FieldString<&TCreateTool::FElementName>("ElementName");
}

std::string TCreateTool::NumberToPropertyName(int32_t number) {
  return nameAt(number, {"NameOfTool", "ElementName"});
}

void TCreateTool::DoIt() {
  auto* technology = As<TTechnology>(GetInput());
  if (!technology) return;
  const TClass* cls = GetRegisteredClass(FNameOfTool);
  // Only descendants of TTool pass, because the instance is cast to TTool without a further check
  // and goes into a tool list.
  if (!cls || !cls->InheritsFrom(&TTool::StaticClass())) return;
  auto* tool = static_cast<TTool*>(cls->CreateInstance());
  if (!tool) return;
  tool->SetName(FElementName);
  technology->AddTool(tool);
  SetOutput(tool);
}

// --- running and freeing ----------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDoIt, TTool, "t_ObjectModel") {}

void TDoIt::DoIt() {
  auto* tool = As<TTool>(GetInput());
  if (!tool) return;
  // By handle: the tool's run may have freed it.
  const uint64_t handle = ObjectToHandle(tool);
  tool->DoIt();
  // If the run freed the tool, the handle no longer yields it, and Output keeps its earlier value
  // instead of being read from a dead object.
  if (auto* alive = As<TTool>(HandleToObject(handle))) SetOutput(alive->GetOutput());
}

KUV_IMPLEMENT_CLASS(TFree, TTool, "t_ObjectModel") {}

void TFree::DoIt() {
  TElement* element = GetInput();
  if (!element) return;
  SetInput(nullptr); // never left pointing at the freed element
  // Output may refer to the same element, so it is cleared as well. The local pointer still names
  // the element for the call that frees it.
  SetOutput(nullptr);
  FreeElementEverywhere(element);
}

KUV_IMPLEMENT_CLASS(TFreeAll, TTool, "t_ObjectModel") {}

void TFreeAll::DoIt() {
  auto* entity = As<TEntity>(GetInput());
  if (!entity) return;
  entity->FreeAll();
  // Output could still refer to one of the children just freed.
  SetOutput(nullptr);
}

KUV_IMPLEMENT_CLASS(TAddElement, TTool, "t_ObjectModel") {
  b.FieldObject<TElement, &TAddElement::FElementToAdd>("ElementToAdd");
}

std::string TAddElement::NumberToPropertyName(int32_t number) {
  return nameAt(number, {"ElementToAdd"});
}

void TAddElement::DoIt() {
  auto* entity = As<TEntity>(GetInput());
  if (!entity) return;
  entity->AddElement(FElementToAdd);
  // Set even when ElementToAdd is nil, so the call's value is then nil rather than an older
  // Output.
  SetOutput(FElementToAdd);
}

// --- finding ------------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TFindOwnerByClass, TTool, "t_ObjectModel") {
  b.FieldString<&TFindOwnerByClass::FOwnerClass>("OwnerClass");
}

std::string TFindOwnerByClass::NumberToPropertyName(int32_t number) {
  return nameAt(number, {"OwnerClass"});
}

void TFindOwnerByClass::DoIt() {
  TElement* element = GetInput();
  const TClass* cls = GetRegisteredClass(FOwnerClass);
  if (!element || !cls) return;
  // A search that finds nothing sets Output to nil, whereas the early return above leaves it
  // alone. The caller can therefore see an older Output only when the input or the class was
  // missing.
  SetOutput(element->FindOwnerClass(cls));
}

KUV_IMPLEMENT_CLASS(TFindOwnerByName, TTool, "t_ObjectModel") {
  b.FieldString<&TFindOwnerByName::FOwnerName>("OwnerName");
}

std::string TFindOwnerByName::NumberToPropertyName(int32_t number) {
  return nameAt(number, {"OwnerName"});
}

void TFindOwnerByName::DoIt() {
  if (TElement* element = GetInput()) SetOutput(element->FindOwnerName(FOwnerName));
}

KUV_IMPLEMENT_CLASS(TFindElementByName, TTool, "t_ObjectModel") {
  b.FieldString<&TFindElementByName::FElementName>("ElementName");
}

std::string TFindElementByName::NumberToPropertyName(int32_t number) {
  return nameAt(number, {"ElementName"});
}

void TFindElementByName::DoIt() {
  if (auto* entity = As<TEntity>(GetInput())) SetOutput(entity->FindElementName(FElementName));
}

KUV_IMPLEMENT_CLASS(TFindElementByClass, TTool, "t_ObjectModel") {
  b.FieldString<&TFindElementByClass::FClassOfElement>("ClassOfElement");
}

std::string TFindElementByClass::NumberToPropertyName(int32_t number) {
  return nameAt(number, {"ClassOfElement"});
}

void TFindElementByClass::DoIt() {
  auto* entity = As<TEntity>(GetInput());
  const TClass* cls = GetRegisteredClass(FClassOfElement);
  if (!entity || !cls) return;
  SetOutput(entity->FindElementClass(cls));
}

KUV_IMPLEMENT_CLASS(TFindElementByProperty, TTool, "t_ObjectModel") {
  b.FieldString<&TFindElementByProperty::FPropertyName>("PropertyName");
  b.FieldString<&TFindElementByProperty::FPropertyValue>("PropertyValue");
}

std::string TFindElementByProperty::NumberToPropertyName(int32_t number) {
  return nameAt(number, {"PropertyName", "PropertyValue"});
}

void TFindElementByProperty::DoIt() {
  // Cleared before the input is checked, so here an unsuitable input also ends with nil, unlike in
  // the other find tools.
  SetOutput(nullptr);
  auto* entity = As<TEntity>(GetInput());
  if (!entity) return;
  // A single positional argument lands in PropertyName, which is number 0, so with no
  // PropertyValue that text is taken as the value to look for. A call with just "red" finds the
  // first child that has any property equal to "red"; with "Color" and "red", only the property
  // Color is compared.
  if (FPropertyValue.empty())
    SetOutput(entity->FindElementByProperty(FPropertyName));
  else if (FPropertyName.empty())
    SetOutput(entity->FindElementByProperty(FPropertyValue));
  else
    SetOutput(entity->FindElementByProperty(std::string_view(FPropertyName), FPropertyValue));
}

// --- exchanging the class ------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TExchangeElementClass, TResultTool, "t_ExchangeClass") {
  using T = TExchangeElementClass;
  b.String<&T::GetSrcClassName, &T::SetSrcClassName>("SrcClassName");
  b.String<&T::GetDstClassName, &T::SetDstClassName>("DstClassName");
}

std::string TExchangeElementClass::NumberToPropertyName(int32_t number) {
  return nameAt(number, {"SrcClassName", "DstClassName"});
}

void TExchangeElementClass::SetSrcClassName(const std::string& name) {
  FSrcClassName = name;
  // The name is resolved once, here, and DoIt works from the class pointer alone. An unknown name
  // raises at the assignment, not during the run.
  SrcClass = FindRegisteredClass(name);
}

void TExchangeElementClass::SetDstClassName(const std::string& name) {
  FDstClassName = name;
  DstClass = FindRegisteredClass(name);
}

void TExchangeElementClass::DoIt() {
  // Each code is set before the check it belongs to, so an early return leaves the letter of the
  // check that failed. An input of the wrong class passes "I", gets "S" and stops there; "D" also
  // remains after a complete exchange.
  FResult = "I";
  TElement* old = GetInput();
  if (!old) return;
  FResult = "S";
  if (!SrcClass || !old->InheritsFrom(SrcClass)) return;
  FResult = "D";
  if (!DstClass) return;
  TElement* replacement = newElementOf(DstClass);
  // Nothing has been touched up to this point, so a class that cannot be instantiated leaves the
  // old element in all its places.
  if (!replacement) return;

  // Every place the old element stands in, an owner listed twice included.
  bool placed = false;
  for (TEntity* holder : FindHolders(old)) {
    // Looked up afresh on every pass, because earlier passes may have changed this holder; one
    // that no longer contains the old element is skipped.
    int index = holder->IndexOf(old);
    if (index < 0) continue;
    // The new element goes in first, while the index is still valid, and pushes the old one back
    // by one place: [a, old, b] becomes [a, new, old, b] and, after the removal, [a, new, b].
    holder->InsertElement(index, replacement);
    holder->RemoveElement(old);
    placed = true;
  }
  auto* oldEntity = As<TEntity>(old);
  auto* newEntity = As<TEntity>(replacement);
  if (oldEntity && newEntity) {
    // Children are handed over only when both elements are entities. The loop that follows runs
    // backwards and limits its index to the current count, in case a removal takes out more than
    // one entry: if five children shrink to two after index 4, the next index is 1, not 3.
    newEntity->SetAddAllFrom(oldEntity);
    // The children now belong to the new element: the old one lets go of
    // them before it goes, so none is freed with it whatever its owners say.
    for (int i = oldEntity->Count() - 1; i >= 0; i = std::min(i - 1, oldEntity->Count() - 1))
      if (oldEntity->At(i)) oldEntity->RemoveElementIndex(i);
    // The loop passes over nil entries, so the list is cleared of whatever is left.
    oldEntity->Clear();
  }
  // The name has to be read while the old element still exists, so this comes before the delete.
  replacement->SetName(old->GetName());
  SetInput(nullptr);                       // never left pointing at the freed element
  if (old->IsPossibleToFree()) delete old; // one in use goes when its use ends
  // Held nowhere, the new element could be reached by nobody.
  if (!placed) delete replacement;
}

void RegisterObjectModelProceduresClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const TClass* cls :
       {&TCreateElement::StaticClass(), &TCreate::StaticClass(), &TCreateTool::StaticClass(),
        &TDoIt::StaticClass(), &TFree::StaticClass(), &TFreeAll::StaticClass(),
        &TAddElement::StaticClass(), &TFindOwnerByClass::StaticClass(),
        &TFindOwnerByName::StaticClass(), &TFindElementByClass::StaticClass(),
        &TFindElementByName::StaticClass(), &TFindElementByProperty::StaticClass(),
        &TExchangeElementClass::StaticClass()})
    RegisterElementClass(cls);
}

} // namespace kuv
