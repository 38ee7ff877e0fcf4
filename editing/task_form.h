// The task models offered to scripts and the group that shares the messages sent to it.
#pragma once

#include "model/meta_models.h"

namespace kuv {

class TStringListElement;

// An entry of the task model tree; its tasks are the child list "TASKS".
class TTaskModel : public TInheritanceModel {
  KUV_CLASS(TTaskModel)
public:
  // The child string list "TASKS", found among the children or made and
  // added on first use.
  TStringListElement* GetTasks();
};

// The root of the task model tree.
class TTaskModelEntity : public TInheritanceModelEntity {
  KUV_CLASS(TTaskModelEntity)
public:
  const TClass* GetItemClass() override;
  TTaskModel* GetActualTaskModel() const;
};

// Hands every message sent to it to its children in order, but never back
// to the sender, until one marks it handled.
class TGroup : public TOwnerEntity {
  KUV_CLASS(TGroup)
public:
  void HandleMessage(TNelpaMessage*& message, bool& handled) override;
};

void RegisterTaskClasses();

} // namespace kuv
