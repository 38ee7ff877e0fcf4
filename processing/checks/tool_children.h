// Working objects that a tool keeps as children in fields of its own.
#pragma once

#include "model/element_ref.h"
#include "model/tools.h"
#include "platform/application.h"

namespace kuv {

// Replaces the child held in the field: the old one is freed, the new one adopted.
template <class T> void AdoptToolChild(TTool* tool, TElementRef<T>& field, T* value) {
  if (value == field.Get()) return;
  if (T* old = field) tool->FreeElement(old);
  field = value;
  if (value) tool->AddElement(value);
}

// At every 50th index of a walk over the list: the progress goes there and
// pending messages run. False when the list went, or lost the index, meanwhile.
template <class T> bool ProgressEvery50(TTool* tool, const TElementRef<T>& list, int index) {
  if (index % 50 == 0) {
    tool->SetProgress(index);
    ProcessMessages();
  }
  return list && index < list->Count();
}

} // namespace kuv
