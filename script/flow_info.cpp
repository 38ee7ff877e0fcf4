// TFlowInfo: one open block (IF, FOR, WHILE, REPEAT, FUNCTION) of a running PEX script.
#include "script/flow_info.h"

#include "model/typed_values.h"
#include "script/command_line.h"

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

TTypeElement* TFlowInfo::GetVariable() const { return As<TTypeElement>(HandleToObject(FVariable)); }
void TFlowInfo::SetVariable(TTypeElement* value) { FVariable = ObjectToHandle(value); }
TEntity* TFlowInfo::GetEntity() const { return As<TEntity>(HandleToObject(FEntity)); }
void TFlowInfo::SetEntity(TEntity* value) { FEntity = ObjectToHandle(value); }
TElement* TFlowInfo::Get_Element() const { return As<TElement>(HandleToObject(F_Element)); }
void TFlowInfo::Set_Element(TElement* value) { F_Element = ObjectToHandle(value); }
TCommandLine* TFlowInfo::GetaFunction() const {
  return FaFunction ? As<TCommandLine>(HandleToObject(FaFunction)) : nullptr;
}
void TFlowInfo::SetaFunction(TCommandLine* value) { FaFunction = ObjectToHandle(value); }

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
