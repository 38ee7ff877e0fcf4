// The table of live object handles: how object references travel as text.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kuv {

// A handle is a process-unique positive 64-bit number that an object receives
// the first time it is referenced as text. The table maps handles to live
// objects; the object's destructor drops its entry, so a stale, unknown or
// malformed number resolves to nullptr and never to an address. Handles are
// scattered over a large range, so small numbers such as 12 never name an
// object. All functions are thread-safe.

// The object's handle, assigning one when it has none. nullptr gives 0.
uint64_t AcquireHandle(const void* object);

// The handles of several objects at once (nullptr entries give 0).
void AcquireHandles(const void* const* objects, uint64_t* handles, size_t count);

// The object with that handle, nullptr when there is none (0 included).
void* ResolveHandle(uint64_t handle);

// Forgets the object's handle, if it has one.
void DropHandle(const void* object);

// The object's handle resolves to nothing from now on, while the object
// keeps it (AcquireHandle answers the same number) until DropHandle: an
// object that is being destroyed is no longer found, yet still told apart
// by its number. Nothing when it has no handle.
void RetireHandle(const void* object);

// Number of live handles (for tests and diagnostics).
uint64_t LiveHandleCount();

} // namespace kuv
