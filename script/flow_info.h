// TFlowInfo: one open block (IF, FOR, WHILE, REPEAT, FUNCTION) of a running PEX script.
#pragma once

#include "model/elements.h"
#include "script/kept_handle.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kuv {

class TCommandLine;
class TTypeElement;

// The children of the entity that a FOR loop went over, with their handles,
// taken in aligned runs of TLoopChildren::Run as the loop reaches them. A
// FOR line's compiled form keeps one from one run of the script to the
// next, so that a loop over the same children takes no handle again. An
// entry holds for the child at its index while no element with a handle has
// been freed since its run was taken (the run's count of freed elements),
// and otherwise while its handle still names that child.
struct TLoopChildren {
  static constexpr size_t Run = 64;
  uint64_t entity = 0; // the handle of the entity the children are of
  std::vector<TElement*> children;
  std::vector<uint64_t> handles;
  std::vector<uint64_t> runEpochs; // HandledElementsFreed when each run was taken
};

enum TFlowInfoType : uint8_t { fi_NULL, fi_IF, fi_FOR, fi_While, fi_Repeat, fi_Function };

enum TFlowInfoStatus : uint8_t {
  fi_IF_RUN,
  fi_IF_SKIP,
  fi_ELSE_RUN,
  fi_ELSE_SKIP,
  fi_FOR_Break,
  fi_FOR_Continue,
  fi_FOR_RUN,
  fi_Shadow,
};

// Created by the interpreter's flow control when a block opens, as the last
// child of its "Flow_Infos" entity (the stack of open blocks); freed when its
// END or UNTIL closes it, or when the next run starts. The entity, element,
// variable and function it names are kept by handle, so a loop whose entity
// the body freed simply ends.
class TFlowInfo : public TOwnerElement {
  KUV_CLASS(TFlowInfo)
public:
  TFlowInfoType GetFlowType() const { return FFlowType; }
  void SetFlowType(TFlowInfoType value) { FFlowType = value; }
  TFlowInfoStatus GetStatus() const { return FStatus; }
  void SetStatus(TFlowInfoStatus value) { FStatus = value; }
  TTypeElement* GetVariable() const;
  void SetVariable(TTypeElement* value);
  TEntity* GetEntity() const { return static_cast<TEntity*>(FEntity.Get()); }
  void SetEntity(TEntity* value);
  TElement* Get_Element() const;
  void Set_Element(TElement* value);
  int32_t GetActualIndex() const { return FActualIndex; }
  void SetActualIndex(int32_t value) { FActualIndex = value; }
  int32_t GetFirstLine() const { return FFirstLine; }
  void SetFirstLine(int32_t value) { FFirstLine = value; }
  const std::string& GetCondition() const { return FCondition; }
  void SetCondition(const std::string& value) { FCondition = value; }
  bool Get_In() const { return F_In; }
  void Set_In(bool value) { F_In = value; }
  TCommandLine* GetaFunction() const;
  void SetaFunction(TCommandLine* value);

  // True when the lines inside this block are not to run.
  bool NewFlowIsShadow() const {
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

  // The child of entity at index (nil past the end), with its handle. A FOR
  // loop takes the handles of the next few children at once, so a loop over
  // a large entity does not look each one up alone; a child replaced or
  // freed since is looked up again.
  [[gnu::always_inline]] TElement* ChildAt(TEntity* entity, int index, uint64_t& handle) {
    // A child taken before, while no element with a handle has been freed
    // since, is at hand.
    const TLoopChildren& taken = FShared ? *FShared : FOwn;
    const auto k = static_cast<size_t>(index);
    if (index >= 0 && k < taken.children.size() && entity && index < entity->Count() &&
        taken.entity == FEntity.Handle() && FEntity.Get() == entity) {
      TElement* child = entity->At(index);
      if (child && taken.children[k] == child &&
          taken.runEpochs[k / TLoopChildren::Run] == HandledElementsFreed()) {
        handle = taken.handles[k];
        return child;
      }
    }
    return takeChild(entity, index, handle);
  }
  // Keeps the children taken by ChildAt in that record (owned by the
  // caller, living longer than the block) instead of the block's own.
  void ShareLoopChildren(TLoopChildren* shared) { FShared = shared; }

private:
  // ChildAt, when the child is not at hand.
  TElement* takeChild(TEntity* entity, int index, uint64_t& handle);

  TFlowInfoStatus FStatus = fi_IF_RUN;
  TFlowInfoType FFlowType = fi_NULL;
  int32_t FActualIndex = 0;
  int32_t FFirstLine = 0;
  TKeptHandle FEntity;
  TKeptHandle FVariable;
  std::string FCondition;
  TKeptHandle F_Element;
  bool F_In = false;
  uint64_t FaFunction = 0;
  // The children taken by ChildAt: the shared record, else the own one.
  TLoopChildren* FShared = nullptr;
  TLoopChildren FOwn;
};

} // namespace kuv
