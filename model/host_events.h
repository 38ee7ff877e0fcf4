// The event types by which a host program that embeds the system hooks the main tool.
#pragma once

#include "model/object.h"

#include <cstdint>
#include <string>

namespace kuv {

// A host registers a TMethodCode whose Function is one of these functions
// and stores a TMethod (that code, and its own object as Data) in the main
// tool's event property; callers take the function with MethodFunction and
// call it with the method's Data first.

// Progress of an operation: the reporting element's reference reduced to 32
// bits, the message number (10 start, 11 value, 12 maximum, 13 end, 14 text),
// the process name, the text, minimum, maximum and position.
using TOnProgressEvent = void (*)(TObject* data, int32_t id, int32_t event, const std::string& name,
                                  const std::string& text, int32_t minValue, int32_t maxValue,
                                  int32_t progress);
// A folder choice in place of the system's dialog; true when chosen.
using TOnSelectDirectoryEvent = bool (*)(TObject* data, const std::string& caption,
                                         const std::string& root, std::string& directory);
// A file choice in place of the system's dialog; true when a file was chosen.
using TOnSelectFileEvent = bool (*)(TObject* data, const std::string& caption,
                                    const std::string& directory, const std::string& filter,
                                    std::string& fileName);
// A download in place of the system's own; true when done.
using TOnDownloadURLEvent = bool (*)(TObject* data, const std::string& url,
                                     const std::string& path);

// The function of a method value as F; nullptr for an empty method, one whose
// code has no function, or one whose code is of another event type.
template <class F> F MethodFunction(const TMethod& method) {
  if (method.IsEmpty() || !method.Code->Function || method.Code->Type != EventTypeOf<F>())
    return nullptr;
  return reinterpret_cast<F>(const_cast<void*>(method.Code->Function));
}

} // namespace kuv
