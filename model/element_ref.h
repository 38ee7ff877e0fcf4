// References that do not own: TKeptHandle and TElementRef, the one way a field names an element
// it does not own.
#pragma once

#include <atomic>
#include <cstdint>

namespace kuv {

class TObject;
class TElement;

// References that do not own.
//
// A field, alias, envelope owner, message receiver or message data that
// names an element it does not own reads nil once that element is freed, and
// this is the one mechanism that sees to it: handles (platform/handles.h,
// the numbers that elements receive the first time they are referenced and
// that their destruction drops). Such a reference keeps the element's handle,
// never its address alone, and resolves it when read: fields as a
// TElementRef (below), script values as a TKeptHandle, a message's sender,
// receiver and data as the handles themselves. Nothing has to find and clear
// the references when an element goes; nothing is freed twice through one
// (a message frees its data only when the data still resolves), and a
// message is delivered only to a receiver that still resolves.
//
// An element is retired when its destruction begins (RetireElement: done by
// DestroyElement, through which the owner rules free, and by the destructors
// of entities and tools first thing): its handle then resolves to nothing,
// so an element being torn down reads as nil as well, and a message
// delivered meanwhile can neither reach it nor free it again.
//
// Reads stay cheap: besides the handle, a reference keeps the address it
// resolved last and the count of freed (or retired) elements with a handle
// at that moment (HandledElementsFreed). While that count is unchanged, no
// element that could be the one named has gone, and the address is used as
// it is: one relaxed atomic load and a comparison. Only after some element
// with a handle has gone is the handle looked up again.
//
// Owning is not the reference's business: entities own their children under
// the owner rules of elements.h. A field that names a child of its own
// entity is a reference too (the child list owns the child), so it reads nil
// once the child is freed, whichever way that happens.
//
// References are plain values inside their holders (copyable, registered
// nowhere). Like the rest of the world they are used by one thread at a time.

namespace detail {
// Counts the elements with a handle that have been freed, retired or had
// their handle dropped; kept in model/elements.cpp.
extern std::atomic<uint64_t> handledElementsFreed;
} // namespace detail

// How many elements that had a handle have been freed, retired or had their
// handle dropped so far. While the number stays the same, an element found
// through its handle earlier is still alive, so a reference may keep the
// pointer instead of resolving the handle again.
inline uint64_t HandledElementsFreed() {
  return detail::handledElementsFreed.load(std::memory_order_relaxed);
}

// A reference to any object, kept by handle (as script values keep them),
// together with the object the handle named when it was last resolved. Get
// resolves the handle again only after some element with a handle has been
// freed, and every time for an object that is no element, whose end nothing
// counts. A handle whose object is gone stays nil.
class TKeptHandle {
public:
  uint64_t Handle() const { return FHandle; }
  void Set(TObject* object);
  // Keeps a handle with the object it names, which the caller vouches for.
  void SetKnown(uint64_t handle, TObject* object);
  // As SetKnown for an element (or nil).
  void SetElement(uint64_t handle, TElement* element);
  // Keeps a handle whose object is not known yet.
  void SetHandle(uint64_t handle) {
    FHandle = handle;
    FEpoch = kUnknown;
  }
  TObject* Get() const {
    if (FEpoch == HandledElementsFreed()) return FObject;
    return refresh();
  }

private:
  static constexpr uint64_t kUnknown = UINT64_MAX;
  TObject* refresh() const;

  uint64_t FHandle = 0;
  mutable TObject* FObject = nullptr;
  mutable uint64_t FEpoch = kUnknown;
};

namespace detail {
constexpr uint64_t kLookUpEveryTime = UINT64_MAX;
// The handle of the object for a reference, with the count of freed elements
// it is good for (kLookUpEveryTime for an object that is no element, whose
// end nothing counts, and for an element being destroyed).
uint64_t KeepHandle(const TObject* object, uint64_t& epoch);
// Whether the object of the handle is still there (then the epoch is brought
// up to date for an element).
bool StillThere(uint64_t handle, uint64_t& epoch);
} // namespace detail

// The reference of a field that names an element of class T (or a
// descendant) that it does not own. It reads and assigns like a T*, and
// reads nil once the element is freed. T may also be a class of objects that
// are no elements (TObject for "any object"): such an object is looked up at
// every read. Reading needs no complete T; assigning does.
template <class T> class TElementRef {
public:
  using element_type = T;

  TElementRef() = default;
  TElementRef(T* element) { Set(element); } // NOLINT: reads like the pointer it replaces
  TElementRef& operator=(T* element) {
    Set(element);
    return *this;
  }

  T* Get() const {
    if (FEpoch != HandledElementsFreed() && !detail::StillThere(FHandle, FEpoch)) {
      FElement = nullptr;
      FHandle = 0;
      FEpoch = HandledElementsFreed();
    }
    return FElement;
  }
  operator T*() const { return Get(); } // NOLINT: reads like the pointer it replaces
  T* operator->() const { return Get(); }
  void Set(T* element) {
    FElement = element;
    FHandle = detail::KeepHandle(element, FEpoch);
  }
  // As Set, for a caller that knows the element's handle (0 for nil) and
  // that the element is not being destroyed: nothing is looked up.
  void SetKnown(T* element, uint64_t handle) {
    FElement = element;
    FHandle = handle;
    FEpoch = HandledElementsFreed();
  }
  // The handle kept (0 for nil); it stays the element's number after its end.
  uint64_t Handle() const { return FHandle; }

private:
  mutable T* FElement = nullptr;
  mutable uint64_t FHandle = 0;
  mutable uint64_t FEpoch = 0;
};

} // namespace kuv
