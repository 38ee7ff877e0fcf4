// The task models and the message group.
#include "editing/task_form.h"

#include "model/class_registry.h"
#include "model/messages.h"
#include "model/typed_values.h"

namespace kuv {

KUV_IMPLEMENT_CLASS(TTaskModel, TInheritanceModel, "Models") {
  b.Object<TStringListElement, &TTaskModel::GetTasks, nullptr>("Tasks").Stored(false);
}

TStringListElement* TTaskModel::GetTasks() {
  for (int32_t i = 0; i < Count(); ++i)
    if (auto* list = As<TStringListElement>(Get(i)); list && list->GetName() == "TASKS")
      return list;
  auto* list = new TStringListElement;
  list->SetName("TASKS");
  AddElement(list);
  return list;
}

KUV_IMPLEMENT_CLASS(TTaskModelEntity, TInheritanceModelEntity, "Models") {
  b.Object<TTaskModel, &TTaskModelEntity::GetActualTaskModel, nullptr>("ActualTaskModel")
      .Stored(false);
}

const TClass* TTaskModelEntity::GetItemClass() { return &TTaskModel::StaticClass(); }

TTaskModel* TTaskModelEntity::GetActualTaskModel() const { return As<TTaskModel>(GetActualItem()); }

KUV_IMPLEMENT_CLASS(TGroup, TOwnerEntity, "Models") {}

void TGroup::HandleMessage(TNelpaMessage*& message, bool& handled) {
  if (!message) return;
  // The children at the start: a child freed meanwhile is skipped.
  std::vector<TElementRef<TElement>> children;
  for (int32_t i = 0; i < Count(); ++i) children.emplace_back(Get(i));
  for (const TElementRef<TElement>& ref : children) {
    TElement* child = ref.Get();
    if (!child || child == message->GetSender()) continue;
    child->HandleMessage(message, handled);
    if (handled || !message) return;
  }
}

void RegisterTaskClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TTaskModel::StaticClass());
  RegisterElementClass(&TTaskModelEntity::StaticClass());
  RegisterElementClass(&TGroup::StaticClass());
}

} // namespace kuv
