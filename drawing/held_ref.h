// THeldRef: how the drawing classes name an element they do not own (by its handle).
#pragma once

#include "model/elements.h"
#include "platform/handles.h"

#include <cstdint>

namespace kuv {

// A reference to an element of class T that the holder does not own. It
// keeps the element's handle and the address it resolved last, and looks the
// handle up again only after some element with a handle has been freed; an
// element that is gone reads nil.
template <class T> class THeldRef {
public:
  THeldRef() = default;
  THeldRef(T* element) { Set(element); } // NOLINT: reads like the pointer it replaces
  THeldRef& operator=(T* element) {
    Set(element);
    return *this;
  }
  T* Get() const {
    if (FHandle == 0) return nullptr;
    if (FEpoch != HandledElementsFreed()) {
      FEpoch = HandledElementsFreed();
      if (ResolveHandle(FHandle) == nullptr) {
        FHandle = 0;
        FElement = nullptr;
      }
    }
    return FElement;
  }
  operator T*() const { return Get(); } // NOLINT: reads like the pointer it replaces
  T* operator->() const { return Get(); }
  void Set(T* element) {
    FElement = element;
    FHandle = element ? static_cast<const TElement*>(element)->Handle() : 0;
    FEpoch = HandledElementsFreed();
  }

private:
  mutable T* FElement = nullptr;
  mutable uint64_t FHandle = 0;
  mutable uint64_t FEpoch = 0;
};

} // namespace kuv
