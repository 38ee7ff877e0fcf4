// References that do not own: resolving a kept handle again once elements have been freed.
#include "model/element_ref.h"

#include "model/elements.h"

namespace kuv {

void TKeptHandle::Set(TObject* object) { SetKnown(ObjectToHandle(object), object); }

void TKeptHandle::SetKnown(uint64_t handle, TObject* object) {
  FHandle = handle;
  FObject = object;
  auto* element = As<TElement>(object);
  FEpoch = !object || (element && !(element->Flags() & TElement::flagRetired))
               ? HandledElementsFreed()
               : kUnknown;
}

void TKeptHandle::SetElement(uint64_t handle, TElement* element) {
  FHandle = handle;
  FObject = element;
  // An element being destroyed is looked up, and so reads nil.
  FEpoch =
      element && (element->Flags() & TElement::flagRetired) ? kUnknown : HandledElementsFreed();
}

TObject* TKeptHandle::refresh() const {
  const uint64_t epoch = HandledElementsFreed();
  FObject = FHandle ? HandleToObject(FHandle) : nullptr;
  // The end of an object that is no element is counted nowhere: it is
  // looked up every time.
  FEpoch = !FObject || FObject->Is<TElement>() ? epoch : kUnknown;
  return FObject;
}

namespace detail {

uint64_t KeepHandle(const TObject* object, uint64_t& epoch) {
  if (!object) {
    epoch = 0;
    return 0;
  }
  const TElement* element = As<TElement>(object);
  epoch = element && !(element->Flags() & TElement::flagRetired) ? HandledElementsFreed()
                                                                 : kLookUpEveryTime;
  return element ? element->Handle() : ObjectToHandle(object);
}

bool StillThere(uint64_t handle, uint64_t& epoch) {
  if (!handle) {
    epoch = HandledElementsFreed();
    return true; // nil stays nil
  }
  const uint64_t now = HandledElementsFreed();
  if (!HandleToObject(handle)) return false;
  if (epoch != kLookUpEveryTime) epoch = now;
  return true;
}

} // namespace detail

} // namespace kuv
