// TFlowInfo: one open block (IF, FOR, WHILE, REPEAT, FUNCTION) of a running PEX script.
#include "script/flow_info.h"

#include "model/typed_values.h"
#include "script/command_line.h"

#include <algorithm>
#include <vector>

namespace kuv {

namespace {

// Holds the state of one open script block and supplies a FOR loop with the children of its entity
// together with their handles. The inline ChildAt answers from the record of taken children when
// it can; otherwise takeChild revalidates the one entry or takes a whole run of children again.
// That record is the shared one when ShareLoopChildren has set it, else the block's own. The
// objects a block refers to are kept as handles, and the getters turn these back into objects.
const std::vector<std::string>& flowTypeNames() {
  static const std::vector<std::string> names{"fi_NULL",  "fi_IF",     "fi_FOR",
                                              "fi_While", "fi_Repeat", "fi_Function"};
  return names;
}

const std::vector<std::string>& flowStatusNames() {
  // The position is the enumerator's value, so the order must follow TFlowInfoStatus: fi_IF_RUN is
  // 0 and fi_Shadow is 7.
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
void TFlowInfo::SetEntity(TEntity* value) { FEntity.Set(value); }
TElement* TFlowInfo::Get_Element() const { return static_cast<TElement*>(F_Element.Get()); }
void TFlowInfo::Set_Element(TElement* value) { F_Element.Set(value); }
TCommandLine* TFlowInfo::GetaFunction() const {
  // Handle 0 stands for no function.
  return FaFunction ? As<TCommandLine>(HandleToObject(FaFunction)) : nullptr;
}
void TFlowInfo::SetaFunction(TCommandLine* value) { FaFunction = ObjectToHandle(value); }

TElement* TFlowInfo::takeChild(TEntity* entity, int index, uint64_t& handle) {
  // Cleared first, so that a nil answer comes with handle 0 and not with one from an earlier call.
  handle = 0;
  if (!entity || index < 0 || index >= entity->Count()) return nullptr;
  TElement* child = entity->At(index);
  if (!child) return nullptr;
  TLoopChildren& taken = FShared ? *FShared : FOwn;
  const uint64_t entityHandle = FEntity.Get() == entity ? FEntity.Handle() : entity->Handle();
  // The record may still describe another entity, as a shared one outlives the block. The three
  // vectors are emptied together because they are read by the same index or run.
  if (taken.entity != entityHandle) {
    taken.entity = entityHandle;
    taken.children.clear();
    taken.handles.clear();
    taken.runEpochs.clear();
  }
  const auto k = static_cast<size_t>(index);
  const size_t run = k / TLoopChildren::Run;
  // The same element is still there when no element has been freed since,
  // or when its handle still names it.
  if (k < taken.children.size() && taken.children[k] == child &&
      (taken.runEpochs[run] == HandledElementsFreed() ||
       HandleToObject(taken.handles[k]) == child)) {
    // Only this one entry has been confirmed, so the run's epoch is left as it was; its neighbours
    // still have to pass their own check.
    handle = taken.handles[k];
    return child;
  }
  // Index 70 lies in run 1, which starts at 64; with 100 children the run ends at 100, not 128.
  const size_t first = run * TLoopChildren::Run;
  const size_t end = std::min(first + TLoopChildren::Run, static_cast<size_t>(entity->Count()));
  // The vectors only grow here. Runs jumped over are filled with nil children, which never match a
  // real child, so they are taken when first asked for. For end 100 there are (100 + 63) / 64 = 2
  // epochs.
  if (taken.children.size() < end) {
    taken.children.resize(end, nullptr);
    taken.handles.resize(end, 0);
    taken.runEpochs.resize((end + TLoopChildren::Run - 1) / TLoopChildren::Run, 0);
  }
  const auto& elements = entity->Elements();
  std::copy(elements.begin() + static_cast<std::ptrdiff_t>(first),
            elements.begin() + static_cast<std::ptrdiff_t>(end),
            taken.children.begin() + static_cast<std::ptrdiff_t>(first));
  // Marks the whole run as fresh, which is valid because all its children and handles are replaced
  // in this pass.
  taken.runEpochs[run] = HandledElementsFreed();
  TElement::Handles(taken.children.data() + first, taken.handles.data() + first, end - first);
  handle = taken.handles[k];
  return child;
}

} // namespace kuv
