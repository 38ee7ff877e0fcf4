// TFlowInfo: one open block (IF, FOR, WHILE, REPEAT, FUNCTION) of a running PEX script.
#include "script/flow_info.h"

#include "model/typed_values.h"
#include "script/command_line.h"

#include <algorithm>
#include <vector>

namespace kuv {

namespace {

const std::vector<std::string>& flowTypeNames() {
  static const std::vector<std::string> names{"fi_NULL",  "fi_IF",     "fi_FOR",
                                              "fi_While", "fi_Repeat", "fi_Function"};
  return names;
}

const std::vector<std::string>& flowStatusNames() {
  static const std::vector<std::string> names{"fi_IF_RUN",    "fi_IF_SKIP",   "fi_ELSE_RUN",
                                              "fi_ELSE_SKIP", "fi_FOR_Break", "fi_FOR_Continue",
                                              "fi_FOR_RUN",   "fi_Shadow"};
  return names;
}

} // namespace

KUV_IMPLEMENT_CLASS(TFlowInfo, TOwnerElement, "CmdLine") {
  using T = TFlowInfo;
  b.Enumeration<&T::GetFlowType, &T::SetFlowType>("FlowType", &flowTypeNames());
  b.Enumeration<&T::GetStatus, &T::SetStatus>("Status", &flowStatusNames());
}

// Each kept handle was set from an object of the getter's class.
TTypeElement* TFlowInfo::GetVariable() const { return static_cast<TTypeElement*>(FVariable.Get()); }
void TFlowInfo::SetVariable(TTypeElement* value) { FVariable.Set(value); }
TEntity* TFlowInfo::GetEntity() const { return static_cast<TEntity*>(FEntity.Get()); }
void TFlowInfo::SetEntity(TEntity* value) { FEntity.Set(value); }
TElement* TFlowInfo::Get_Element() const { return static_cast<TElement*>(F_Element.Get()); }
void TFlowInfo::Set_Element(TElement* value) { F_Element.Set(value); }
TCommandLine* TFlowInfo::GetaFunction() const {
  return FaFunction ? As<TCommandLine>(HandleToObject(FaFunction)) : nullptr;
}
void TFlowInfo::SetaFunction(TCommandLine* value) { FaFunction = ObjectToHandle(value); }

TElement* TFlowInfo::ChildAt(TEntity* entity, int index, uint64_t& handle) {
  handle = 0;
  if (!entity || index < 0 || index >= entity->Count()) return nullptr;
  TElement* child = entity->At(index);
  if (!child) return nullptr;
  const size_t k = static_cast<size_t>(index - FAheadFirst);
  // The same element is still there when no element has been freed since,
  // or when its handle still names it.
  if (index >= FAheadFirst && k < FAhead.size() && FAhead[k] == child &&
      (FAheadEpoch == HandledElementsFreed() || HandleToObject(FAheadHandles[k]) == child)) {
    handle = FAheadHandles[k];
    return child;
  }
  constexpr int ahead = 64;
  const int n = std::min(ahead, entity->Count() - index);
  FAhead.assign(entity->Elements().begin() + index, entity->Elements().begin() + index + n);
  FAheadHandles.resize(FAhead.size());
  FAheadEpoch = HandledElementsFreed();
  TElement::Handles(FAhead.data(), FAheadHandles.data(), FAhead.size());
  FAheadFirst = index;
  handle = FAheadHandles[0];
  return child;
}

bool TFlowInfo::NewFlowIsShadow() const {
  switch (FStatus) {
  case fi_Shadow:
    return true;
  case fi_FOR_Continue:
    return FFlowType == fi_FOR || FFlowType == fi_While || FFlowType == fi_Repeat;
  case fi_IF_SKIP:
  case fi_ELSE_SKIP:
    return FFlowType == fi_IF;
  default:
    return false;
  }
}

} // namespace kuv
