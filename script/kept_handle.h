// TKeptHandle: an object reference kept by handle, with the object at hand while no element is
// freed.
#pragma once

#include "model/elements.h"

#include <cstdint>

namespace kuv {

// An object reference kept by handle, as script values keep them, together
// with the object the handle named when it was last resolved. Get resolves
// the handle again only after some element with a handle has been destroyed
// (HandledElementsFreed), and every time for an object that is no element,
// whose end nothing counts. A plain value inside its holder; the object is
// not owned. A handle whose object is gone stays nil.
class TKeptHandle {
public:
  uint64_t Handle() const { return FHandle; }
  void Set(TObject* object) { SetKnown(ObjectToHandle(object), object); }
  // Keeps a handle with the object it names, which the caller vouches for.
  void SetKnown(uint64_t handle, TObject* object) {
    FHandle = handle;
    FObject = object;
    FEpoch = !object || object->Is<TElement>() ? HandledElementsFreed() : kUnknown;
  }
  // As SetKnown for an element.
  void SetElement(uint64_t handle, TElement* element) {
    FHandle = handle;
    FObject = element;
    FEpoch = HandledElementsFreed();
  }
  // Keeps a handle whose object is not known yet.
  void SetHandle(uint64_t handle) {
    FHandle = handle;
    FEpoch = kUnknown;
  }
  TObject* Get() const {
    if (FHandle == 0) return nullptr;
    const uint64_t epoch = HandledElementsFreed();
    if (FEpoch == epoch) return FObject;
    FObject = HandleToObject(FHandle);
    FEpoch = !FObject || FObject->Is<TElement>() ? epoch : kUnknown;
    return FObject;
  }

private:
  static constexpr uint64_t kUnknown = UINT64_MAX;
  uint64_t FHandle = 0;
  mutable TObject* FObject = nullptr;
  mutable uint64_t FEpoch = kUnknown;
};

} // namespace kuv
